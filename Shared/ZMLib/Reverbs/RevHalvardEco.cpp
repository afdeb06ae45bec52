/*
 * Implements two prime-length reverbs over a ZMFourLaneTank of four banks, all-pass and delay for
 * each side. Construction sizes the lines through onSRATEChange, clears them, sends the default
 * parameters and registers with the BPM change manager. Room Size is taken up by glideTick on each
 * clock, which runs computeLengths (room time, note spread, prime lengths, read targets), then
 * computeGains (decay time, line gains), then computeDamping. Reverb Time enters at computeGains
 * and Reflectivity at computeDamping. blockprocess steps the tank once per sample and crossfades
 * dry into wet, and it clears the tank after a non-finite or huge output.
 */
#include "Shared/ZMLib/Reverbs/RevHalvardEco.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMPrimeTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The tank is fed 0.25 of the input, and in the Shot variant this is the gain of an open Input.
constexpr float kInputScale = 0.25f;
// The glide lasts kGlideMs times cTicksPerMs control ticks.
constexpr float kGlideMs = 35.0f;
// Upper clamp, in seconds, on the decay time that computeGains derives.
constexpr float kMaxDecay = 60.0f;
constexpr float kDampScale = 0.575646f;
constexpr float kLengthSnap = 1e-8f;
// A per-sample mix step smaller than this in magnitude snaps the mix straight to its target.
constexpr double kMixSnap = 1e-8;
// primeLength returns raw lengths above this unrounded, so its tables are indexed only up to here.
constexpr int kPrimeLimit = 44099;
// If ratio times kDelaySamples goes above this, sizeLines leaves every line at length 0.
constexpr float kLongestLine = 16777216.0f;
// Shot's mix pointers aim here until setdrywet, so its output stays 0 until then.
const float kNullFloat = 0.0f;

// computeLengths takes the reciprocal of this as a period, and setReverbTime divides it by
// noteZeroFrequency.
float semi(const ZMSystemInfo& info, float y) {
    return ZMKernels::noteEntry(info, y);
}

}  // namespace

// This constructor leaves finishConstruction to the most derived constructor, so the virtual calls
// inside that step reach that class's overrides.
RevHalvardEco::RevHalvardEco(long idArg, ZMSystemInfo& info, ZMPowerSyncList* syncList, int numParamsArg)
    : ZMEffect(static_cast<int>(idArg), numParamsArg, info, syncList),
      tank(info.memoryManager, true) {
    std::snprintf(effectName, kZMEffectNameSize, "Reverb HQ");
}

RevHalvardEco::RevHalvardEco(long idArg, ZMSystemInfo& info, ZMPowerSyncList* syncList)
    : RevHalvardEco(idArg, info, syncList, 3) {
    const char* const names[3] = {"Room Size", "Reverb Time", "Reflectivity"};
    const float starts[3] = {0.61f, 0.5f, 0.5489f};
    finishConstruction(names, starts, 3);
}

// The order matters: the lines must have sizes and targets before unprepare zeroes them, and both
// must happen before the first parameters arrive.
void RevHalvardEco::finishConstruction(const char* const* names, const float* starts, unsigned count) {
    onSRATEChange();
    unprepare();
    startParameters(names, starts, count);
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->addClient(this);
}

RevHalvardEco::~RevHalvardEco() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

// Even-numbered banks get the all-pass length and odd ones the delay length. At ratio 2 that gives
// 7000 and 17800 samples. A NaN or infinite ratio fails the workable test and gives 0. Each bank's
// size call comes before the && so that every bank is tried even after one fails.
bool RevHalvardEco::sizeLines() {
    // Lengths no allocation could hold (or not finite) leave the lines
    // unsized.
    const float ratio = systemInfo->sampleRateFactor;
    const bool workable = ratio > 0.0f && ratio * kDelaySamples <= kLongestLine;
    const int allpassLength = workable ? static_cast<int>(kAllpassSamples * ratio) : 0;
    const int delayLength = workable ? static_cast<int>(kDelaySamples * ratio) : 0;
    bool ok = true;
    for (int b = 0; b < 4; ++b)
        ok = tank.banks[b].size(b % 2 == 0 ? allpassLength : delayLength) && ok;
    return ok;
}

void RevHalvardEco::onSRATEChange() {
    const ZMSystemInfo& info = *systemInfo;
    sizeScale = 0.002994012f;
    noteZeroFrequency = info.noteFreqs[36][0];
    invSampleRate = 1.0f / info.sampleRate;
    // playState 1 makes both blockprocess methods return without touching the buffers.
    playState = sizeLines() ? 0 : 1;
    // Lengths, gains and damping for the new rate from the glide's current
    // value (at construction too, so that a size set before the first tick
    // that starts no glide still has lengths); the read distances jump to
    // their targets so that none stays past a shrunken line.
    computeLengths();
    computeGains();
    for (ZMFourLaneBank& b : tank.banks)
        for (int k = 0; k < kLanes; ++k) {
            b.current[k] = b.target[k];
            b.step[k] = 0.0f;
        }
}

// NaN and negative w give 2. Otherwise w is truncated to an int n and mapped through the two
// tables.
float RevHalvardEco::primeLength(float w) const {
    if (!(w >= 0.0f))
        return 2.0f;
    if (w > static_cast<float>(kPrimeLimit))
        return w;
    const int n = static_cast<int>(w);
    const int i = static_cast<int>(sroundPrime136table[static_cast<std::size_t>(n)]);
    return sDataList135table[static_cast<std::size_t>(i)];
}

void RevHalvardEco::computeLengths() {
    const ZMSystemInfo& info = *systemInfo;
    const float fs = info.sampleRate;
    const float s = sizeCurrent;
    roomTime = static_cast<float>(std::pow(10.0, 0.05 * (20.0 * static_cast<double>(s) + 14.0))) * sizeScale;
    baseNote = 39.884094f * std::log10(0.12231219f / roomTime + 1.2231218e-9f);
    const float shortNote = 39.884094f * std::log10(0.088954322f / roomTime + 1.2231218e-9f);
    noteStep = (shortNote - baseNote) * 0.125f;
    float period[8];
    for (int j = 0; j < 8; ++j)
        period[j] = 1.0f / semi(info, static_cast<float>(j) * noteStep + baseNote + 36.0f);
    for (int side = 0; side < 2; ++side) {
        ZMFourLaneBank& a = tank.banks[side == 0 ? ZMFourLaneTank::kLeftAllpass : ZMFourLaneTank::kRightAllpass];
        ZMFourLaneBank& d = tank.banks[side == 0 ? ZMFourLaneTank::kLeftDelay : ZMFourLaneTank::kRightDelay];
        for (int k = 0; k < kLanes; ++k) {
            const int j = kLanePeriods[side][k];
            // A lane's delay comes from its period and its all-pass from that period scaled by
            // kAllpassFactors, and both are held in samples.
            delayLength[side][k] = primeLength(fs * period[j]);
            allpassLength[side][k] = primeLength(fs * (period[j] * kAllpassFactors[j]));
            delaySeconds[side][k] = delayLength[side][k] * invSampleRate;
            // Targets stay inside the lines whatever the rate.
            d.target[k] = std::min(delayLength[side][k] - invSampleRate, static_cast<float>(d.length - 1));
            a.target[k] = std::min(allpassLength[side][k] - invSampleRate, static_cast<float>(a.length - 1));
        }
    }
}

void RevHalvardEco::computeGains() {
    // T = 40 × timeRatio × roomTime, clamped to between one sample period and 60 s. Each line then
    // gets logGain = −3 × seconds / T, which is −60 dB per T seconds. For example, a 0.05 s line
    // with T = 2 gets logGain −0.075 and gain 0.841.
    float t = 40.0f * timeRatio * roomTime;
    if (t > kMaxDecay)
        t = kMaxDecay;
    else
        t = std::max(t, invSampleRate);
    decayTime = t;
    const float inv = 1.0f / t;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < kLanes; ++k) {
            logGain[side][k] = (-3.0f * delaySeconds[side][k]) * inv;
            lineGain[side][k] = std::pow(10.0f, logGain[side][k]);
        }
    computeDamping();
}

// dampFactor is never positive, so multiplying by a negative logGain gives a pole of 0 or more. At
// Reflectivity 1 the pole is 0. At 0 the factor is −5.82, so a logGain of −0.075 gives a pole of
// 0.437.
void RevHalvardEco::computeDamping() {
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < kLanes; ++k) {
            const float a = std::clamp(logGain[side][k] * dampFactor, 0.0f, 1.0f);
            tank.dampPole[side][k] = a;
            tank.dampFeed[side][k] = (1.0f - a) * lineGain[side][k];
        }
}

void RevHalvardEco::setReverbTime(float x) {
    reverbTime = x;
    // x = 0 gives note 24 and x = 1 gives note 48, each divided by the frequency of note 36 taken
    // from the table.
    timeRatio = semi(*systemInfo, 24.0f * x + 24.0f) / noteZeroFrequency;
    computeGains();
}

// The raw value is stored and the clamped one is used. Room Size only sets roomSize, and the next
// clock takes it up.
void RevHalvardEco::setParameter(unsigned index, float value) {
    if (index >= 3)
        return;
    values[index] = value;
    const float x = ZMClampUnit(value);
    switch (index) {
    case 0:
        roomSize = x;
        break;
    case 1:
        setReverbTime(x);
        break;
    default:
        reflectivity = x;
        dampRatio = 0.91f * x + 0.09f;
        dampFactor = (1.0f - 1.0f / dampRatio) * kDampScale;
        computeDamping();
        break;
    }
}

// A new target restarts the glide from the current value. sizeCurrent starts at 0, so the first
// tick glides up to the default 0.61. With 1 tick per ms, going from 0.61 to 0.26 takes 35 ticks
// of 0.01 each, and the last tick snaps exactly.
void RevHalvardEco::glideTick() {
    if (roomSize != sizeTarget) {
        sizeTarget = roomSize;
        sizeTicksLeft = kGlideMs * systemInfo->cTicksPerMs;
        sizeStep = (sizeCurrent - sizeTarget) / sizeTicksLeft;
    }
    if (sizeCurrent != sizeTarget) {
        sizeCurrent -= sizeStep;
        sizeTicksLeft -= 1.0f;
        if (!(sizeTicksLeft > 0.0f)) {
            sizeCurrent = sizeTarget;
            sizeStep = 0.0f;
        }
        computeLengths();
        computeGains();
    }
    const float r = systemInfo->cRateInv;
    for (ZMFourLaneBank& b : tank.banks)
        b.aim(r, kLengthSnap);
}

void RevHalvardEco::clock() {
    // The step spreads the remaining distance over cRate samples. For example, target 1, current 0
    // and cRate 64 give a step of 1/64.
    mixStep = (mixTarget - mixCurrent) * (1.0 / static_cast<double>(systemInfo->cRate));
    if (-kMixSnap < mixStep && mixStep < kMixSnap) {
        mixStep = 0.0;
        mixCurrent = mixTarget;
    }
    glideTick();
}

void RevHalvardEco::unprepare() {
    tank.clearLines();
}

void RevHalvardEco::restartSignal() {
    tank.clearAll();
}

void RevHalvardEco::setdrywet(float x) {
    mixTarget = static_cast<double>(ZMClampUnit(x));
}

void RevHalvardEco::getParameterValueString(unsigned index, float value, char* text) {
    if (index < 3)
        std::snprintf(text, kZMValueTextSize, "%8.2f", 100.0f * value);
}

void RevHalvardEco::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !left || !right)
        return;
    ZMDenormalGuard guard;
    const float(*fb)[kLanes] = tank.feedback;
    for (int i = 0; i < count; ++i) {
        const float x[2] = {left[i] * kInputScale, right[i] * kInputScale};
        tank.step(x);
        // Each output sums four feedback taps, two taken from each side's lanes.
        const float wetL = fb[0][3] + fb[1][0] + fb[1][1] + fb[0][2];
        const float wetR = fb[0][1] + fb[0][0] + fb[1][2] + fb[1][3];
        mixCurrent += mixStep;
        const float m = static_cast<float>(mixCurrent);
        // m = 0 passes the dry signal and m = 1 passes the wet one.
        left[i] = left[i] + (wetL - left[i]) * m;
        right[i] = right[i] + (wetR - right[i]) * m;
    }
    // The whole block has already been written by this point, and only the tank's state is
    // cleared.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

RevHalvardEcoShot::RevHalvardEcoShot(long idArg, ZMSystemInfo& info, ZMPowerSyncList* syncList)
    : RevHalvardEco(idArg, info, syncList, 4),
      mixFrom{&kNullFloat, &kNullFloat},
      mixTo{&kNullFloat, &kNullFloat} {
    const char* const names[4] = {"Room Size", "Reverb Time", "Reflectivity", "Input"};
    const float starts[4] = {0.61f, 0.5f, 0.5489f, 1.0f};
    finishConstruction(names, starts, 4);
}

// The parameters are sent again so that the Reflectivity steps and the gains follow the new rate,
// and the lines are cleared last.
void RevHalvardEcoShot::onSRATEChange() {
    RevHalvardEco::onSRATEChange();
    for (unsigned i = 0; i < numParams; ++i)
        setParameter(i, values[i]);
    unprepare();
}

// Indices 0 and 1 go to the base class. Input is only stored here and is read in blockprocess. For
// Reflectivity, 0.5489 gives q = 548, reflectivity 0.548 and dampRatio 0.5887.
void RevHalvardEcoShot::setParameter(unsigned index, float value) {
    if (index >= 4)
        return;
    if (index < 2) {
        RevHalvardEco::setParameter(index, value);
        return;
    }
    values[index] = value;
    if (index == 2) {
        const int q = static_cast<int>(ZMClampUnit(value) * 999.999939f);
        reflectivity = static_cast<float>(q) * 0.001f;
        dampRatio = static_cast<float>(q) * 0.000910000061f + 0.09f;
        dampFactor = (1.0f - 1.0f / dampRatio) * kDampScale;
        computeDamping();
    }
}

// Zeroing periodPosition makes the next sample read the Input switch again.
void RevHalvardEcoShot::clock() {
    glideTick();
    periodPosition = 0;
}

// Only v = 1 gives i = 1, which selects the two wet rows with f = 0, so the output is fully wet.
// Any other v crossfades dry into wet by v, so 0.3 gives dry + 0.3 × (wet − dry).
void RevHalvardEcoShot::setdrywet(float x) {
    const float v = ZMClampUnit(x);
    const int i = v >= 1.0f ? 1 : 0;
    const float f = v - static_cast<float>(i);
    for (int c = 0; c < 2; ++c) {
        mixFrom[c] = mixRows[i][c];
        mixTo[c] = mixRows[i + 1][c];
        mixFraction[c] = f;
    }
}

void RevHalvardEcoShot::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !left || !right)
        return;
    ZMDenormalGuard guard;
    // A control period is cRateInt samples, with a minimum of 1.
    const int period = std::max(1, systemInfo->cRateInt);
    const float(*fb)[kLanes] = tank.feedback;
    for (int i = 0; i < count; ++i) {
        // The input switch is read once per control period.
        if (periodPosition == 0)
            periodInputGain = values[3] > 0.5f ? kInputScale : 0.0f;
        if (++periodPosition >= period)
            periodPosition = 0;
        // The dry and wet values are kept in members because mixRows and the mix pointers read
        // them through addresses.
        dryL = left[i];
        dryR = right[i];
        const float x[2] = {left[i] * periodInputGain, right[i] * periodInputGain};
        tank.step(x);
        wetL = fb[0][3] + fb[1][0] + fb[1][1] + fb[0][2];
        wetR = fb[0][1] + fb[0][0] + fb[1][2] + fb[1][3];
        const float aL = *mixFrom[0];
        const float aR = *mixFrom[1];
        left[i] = aL + (*mixTo[0] - aL) * mixFraction[0];
        right[i] = aR + (*mixTo[1] - aR) * mixFraction[1];
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}
