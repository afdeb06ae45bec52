/*
 * Three tape and vinyl effects that share one recording core, ZMVinylEffect. The core holds two
 * channel buffers sized to kBufferSteps steps of the current tempo, and it resizes them whenever
 * the tempo or sample rate changes. Each run, prepareWithTotalRunTime resets the write index and
 * grows the buffers to the run length. Each blockprocessWet then records every input sample and
 * replaces it with an interpolated read at a moving read position, which is never allowed past the
 * newest recorded sample. The variants differ only in how that position moves: VINYLSTOP slows
 * down through one to three stages with gliding speed changes, VINYLSCRATCH follows a periodic
 * motion from zmScratchAlgo1, and VINYL ("TapeStop") uses ramped per-channel speeds plus a shared
 * sine LFO. After any block whose input held non-finite values, those values are cleared from the
 * recording.
 */
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/DSP/ZMWaveShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

// One entry per option of the scratch motion attribute; ZMVinylScratch::blockprocessWet passes the
// entry's phase, rate, offset, depth and waveform fields to zmScratchAlgo1.
const ZMVinylMotion sVinylMotions[kZMNumVinylMotions] = {
    {0.5f, 0.82833314f, 0.88000005f, 0.0f, 0}, {0.07f, 0.915f, 1.24f, 0.0f, 1},
    {0.249f, 0.63f, 1.28f, 0.0f, 0},           {0.0f, 1.06f, 0.8f, 0.0f, 1},
    {0.175f, 1.095f, 0.36f, 0.0f, 1},
};

// Per play mode, speed = ramped value x mult + base, so a value in 0 ... 1 gives 0 ... 1, 0 ... 2,
// -1 ... 1 and -1 ... 2 in the four modes; the value text uses the same pair.
const float s_SpeedMult[kZMNumVinylPlayModes] = {1.0f, 2.0f, 2.0f, 3.0f};
const float s_SpeedBase[kZMNumVinylPlayModes] = {0.0f, 0.0f, -1.0f, -1.0f};

namespace {

// sin(kFourPi t) in zmScratchAlgo1 completes two cycles per unit of t.
constexpr float kFourPi = 12.566371f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

const char* const kStageNames[ZMVinylStop::kNumStageOptions] = {"1 Stage", "2 Stages", "3 Stages"};
const char* const kMotionNames[kZMNumVinylMotions] = {"1 ", "2 ", "3 ", "4 ", "5 "};
const char* const kPlayModeNames[kZMNumVinylPlayModes] = {"Stop Play", "Stop Playx2", "Reverse Play", "Reverse Playx2"};

// Examples: -3 gives 0, and 7 with a count of 3 gives 2; options are clamped both when stored and
// when used as a table index.
int clampOption(int value, int count) {
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

template <int N>
void appendNames(const char* const (&names)[N], std::vector<std::string>& out) {
    for (const char* n : names)
        out.emplace_back(n);
}

void appendMixerModes(std::vector<std::string>& out) {
    appendNames(ZMDryWetMixer::kModeNames, out);
}

// Text of a stage speed of VINYLSTOP and of the scratch module's parameters.
void stageSpeedText(unsigned index, float value, char* text) {
    // Stage 0 reads 0 ... 100 % and later stages 0 ... 200 %, matching the doubling in stageSpeed;
    // any other index leaves text untouched.
    if (index == ZMVinylStop::kSpeedStage0)
        ZMFormatValueText(text, "%3.2f%%", static_cast<double>(value * 100.0f));
    else if (index <= ZMVinylStop::kSpeedStage3)
        ZMFormatValueText(text, "%3.2f%%", static_cast<double>(value * 200.0f));
}

// Samples a run of runSamples records (its whole part), as an unsigned
// count; not a number or below 0 gives 0.
unsigned long runLengthSamples(double runSamples) {
    // A NaN fails the comparison and yields 0; the cap keeps the cast in range and bounds the
    // growth in startRecording.
    if (!(runSamples > 0.0))
        return 0;
    if (runSamples >= static_cast<double>(ZMVinylEffect::kMaxRecordingSamples))
        return ZMVinylEffect::kMaxRecordingSamples;
    return static_cast<unsigned long>(runSamples);
}

}  // namespace

// Before rampTime the result is a ramp over x = time / rampTime (mode 0 gives 1.5 x squared, so x
// 0.5 gives 0.375; mode 2 falls from 1; other modes hold 1), and after it the result is offset +
// depth x the chosen wave.
float zmScratchAlgo1(float time, float rampTime, int rampMode, float phase, float rate, float offset, float depth,
                     int waveform) {
    if (time < rampTime) {
        const float x = time / rampTime;
        if (rampMode == 0)
            return 1.5f * x * x;
        if (rampMode == 2)
            return 1.0f - x;
        return 1.0f;
    }
    const float t = time * rate + phase;
    float v = 0.0f;
    switch (waveform) {
    case 0:
        v = zmtri__(t);
        break;
    case 1:
        v = std::sin(kFourPi * t);
        break;
    case 2:
        v = zmpowi__(t);
        break;
    case 3:
        v = zmsqri__(t);
        break;
    case 4:
        v = t;
        break;
    // An unknown waveform leaves v at 0, so the result is just offset.
    default:
        break;
    }
    return offset + depth * v;
}

// ---- Shared core

ZMVinylEffect::ZMVinylEffect(long id, QXSystemInfo& info, ZMArray<float>& left, ZMArray<float>& right)
    : ZMEffect(static_cast<int>(id), kNumParams, info, nullptr),
      qxInfo(&info),
      bufferLeft(left),
      bufferRight(right) {
    // Registering lets tempo changes reach onBPMChange; the qualified call sizes the buffers once
    // at construction.
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
    ZMVinylEffect::onSRATEChange();
}

ZMVinylEffect::~ZMVinylEffect() {
    // Unregistering keeps the manager from calling into a destroyed effect.
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMVinylEffect::onBPMChange() {
    // Zero, negative or NaN step lengths leave the buffers as they are.
    const double steps = static_cast<double>(kBufferSteps) * qxInfo->samplesPerStep;
    if (!(steps > 0.0))
        return;
    const double limit = static_cast<double>(kMaxRecordingSamples - kGuardSamples);
    // Example: 1000.3 samples of steps becomes 1001 plus kGuardSamples; taking the minimum with
    // limit first keeps the total at or below kMaxRecordingSamples.
    const unsigned long wanted = static_cast<unsigned long>(std::ceil(std::min(steps, limit))) + kGuardSamples;
    // A failed growth leaves that buffer as it was; the recording then uses
    // the smaller capacity.
    bufferLeft.resize(wanted);
    bufferRight.resize(wanted);
    // Capacities never shrink, so the write index stays inside; bound it
    // all the same against a buffer that could not be made at all.
    if (writeIndex > recordingCapacity())
        writeIndex = 0;
}

void ZMVinylEffect::onSRATEChange() {
    // A sample-rate change resizes through the same step-length calculation as a tempo change.
    onBPMChange();
}

unsigned long ZMVinylEffect::recordingCapacity() const {
    // Returns 0 when either buffer is unallocated, so every blockprocessWet returns early; the
    // smaller capacity keeps one index valid for both channels.
    if (bufferLeft.data() == nullptr || bufferRight.data() == nullptr)
        return 0;
    return std::min(bufferLeft.capacity(), bufferRight.capacity());
}

void ZMVinylEffect::startRecording(double runSamples) {
    // Writing restarts at the buffer start each run; buffers only grow here, so an existing larger
    // capacity is kept.
    writeIndex = 0;
    const unsigned long wanted = runLengthSamples(runSamples);
    if (recordingCapacity() < wanted) {
        bufferLeft.resize(wanted);
        bufferRight.resize(wanted);
    }
}

void ZMVinylEffect::clearRecordedNonFinite(unsigned long count, unsigned long capacity) {
    float* const buffers[2] = {bufferLeft.data(), bufferRight.data()};
    // Once the block is at least as long as the buffer, every stored sample may be from this
    // block, so both whole buffers are cleared.
    if (count >= capacity) {
        for (float* b : buffers)
            clearNonFinite(b, capacity);
        return;
    }
    const unsigned long end = std::min<unsigned long>(writeIndex, capacity);
    // Up to the write index, and the end of the buffer before a wrap.
    const unsigned long head = std::min(count, end);
    // Example: capacity 100, writeIndex 10, count 25 clears samples 0 ... 9 (head 10) and samples
    // 85 ... 99 (the 15 written before the wrap).
    for (float* b : buffers) {
        clearNonFinite(b + (end - head), head);
        if (count > head)
            clearNonFinite(b + (capacity - (count - head)), count - head);
    }
}

// ---- VINYLSTOP

ZMVinylStop::ZMVinylStop(long id, QXSystemInfo& info, ZMArray<float>& left, ZMArray<float>& right)
    : ZMVinylEffect(id, info, left, right) {}

void ZMVinylStop::setAttribute(int index, int value) {
    if (index == kStagesAttribute)
        stageOption = clampOption(value, kNumStageOptions);
    else if (index == kMixModeAttribute)
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
}

int ZMVinylStop::getAttribute(int index) const {
    if (index == kStagesAttribute)
        return stageOption;
    if (index == kMixModeAttribute)
        return mixerMode;
    return 0;
}

void ZMVinylStop::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == kStagesAttribute)
        appendNames(kStageNames, out);
    else if (index == kMixModeAttribute)
        appendMixerModes(out);
}

// Every stage gets an equal share of the run; the stage, its counter, the run clock and the glide
// all restart, so each run begins at speed 1.
bool ZMVinylStop::prepareWithTotalRunTime(double runSamples, bool) {
    startRecording(runSamples);
    readPosition = 0.0;
    stage = 0;
    const double stages = static_cast<double>(stageOption + 1);
    const double length = runSamples / stages;
    // Example: 48000 samples with option 1 (two stages) gives 24000; the length is capped to the
    // 32-bit unsigned range and is 0 for a run that is not positive.
    stageLength = length > 0.0 ? static_cast<unsigned>(std::min(length, 4294967295.0)) : 0u;
    stageCounter = 0;
    rate = 1.0f;
    // At least 1, so a period's remaining length is computed against a real run end.
    runLength = runSamples >= 1.0 ? static_cast<unsigned long>(std::min(runSamples, 4294967295.0)) : 1ul;
    runElapsed = 0;
    glide = 1.0f;
    glideStep = 0.0f;
    glideLeft = 0;
    return true;
}

float ZMVinylStop::stageSpeed(unsigned s) const {
    // Stage 0 gives 0 ... 1 and later stages 0 ... 2.
    const float v = ZMClampUnit(values[s]);
    return s == 0 ? v : 2.0f * v;
}

void ZMVinylStop::blockprocessWet(float* left, float* right, int count) {
    const unsigned long capacity = recordingCapacity();
    // With no samples or no buffer the block passes through unchanged.
    if (count <= 0 || capacity == 0)
        return;
    // The input is checked before the loop overwrites it with the read signal.
    const bool badInput = anyNonFinite(left, right, static_cast<unsigned long>(count));
    float* bufL = bufferLeft.data();
    float* bufR = bufferRight.data();

    float r = glide;
    double p = readPosition;

    for (int i = 0; i < count; ++i) {
        if (runElapsed % kPeriod == 0) {
            // A control period starts (every 32 samples from the run
            // start): the glide to the target spreads over the whole period
            // (the run's last one may be shorter), however the period is
            // cut into calls; it keeps applying for the whole period, also
            // after a stage change.
            const unsigned long remaining = runElapsed < runLength ? runLength - runElapsed : kPeriod;
            const unsigned period = static_cast<unsigned>(std::min<unsigned long>(remaining, kPeriod));
            const float target = stageSpeed(stage);
            // The glide starts from the previous period's target, not from the glided value.
            // Example: rate 1 and target 0.5 over a 32-sample period gives glideStep 0.015625,
            // reaching 0.5 after 32 samples.
            r = rate;
            rate = target;
            glideStep = (r - target) / static_cast<float>(period);
            glideLeft = period;
        }
        ++runElapsed;
        if (glideLeft > 0) {
            r -= glideStep;
            --glideLeft;
        }
        // When wrapWriteIndex reports a wrap, the read position is remapped by wrapPosition
        // against the same capacity.
        if (wrapWriteIndex(capacity))
            p = wrapPosition(p, capacity);
        // The sample is recorded before the read, and the read is bounded by writeIndex.
        record(left[i], right[i]);
        float outL = readAt(bufL, p, writeIndex);
        float outR = readAt(bufR, p, writeIndex);
        if (r < kFadeSpeed) {
            // A speed carried below 0 by the glide counts as standstill, so
            // the fade never amplifies.
            const float s = r > 0.0f ? 5.0f * r : 0.0f;
            // The fade is quadratic: r 0.1 gives s 0.5 and a gain of 0.25.
            outL *= s * s;
            outR *= s * s;
        }
        left[i] = outL;
        right[i] = outR;

        // At the end of a stage the speed jumps to the next stage's value, and stage 3 is held
        // after that; a stageLength of 0 (a run shorter than its stage count) advances the stage
        // on every sample.
        if (++stageCounter >= stageLength) {
            stage = std::min(stage + 1u, 3u);
            r = stageSpeed(stage);
            rate = r;
            stageCounter = 0;
        }

        ++writeIndex;
        // A NaN or negative position is reset to 0, and the position never passes the newest
        // recorded sample.
        p += static_cast<double>(r);
        if (!(p >= 0.0))
            p = 0.0;
        else if (p > static_cast<double>(writeIndex))
            p = static_cast<double>(writeIndex);
    }
    glide = r;
    readPosition = p;
    // Non-finite samples written by this block are removed from the recording so later reads do
    // not replay them.
    if (badInput)
        clearRecordedNonFinite(static_cast<unsigned long>(count), capacity);
}

void ZMVinylStop::getParameterValueString(unsigned index, float value, char* text) {
    stageSpeedText(index, value, text);
}

// ---- VINYLSCRATCH

ZMVinylScratch::ZMVinylScratch(long id, QXSystemInfo& info, ZMArray<float>& left, ZMArray<float>& right)
    : ZMVinylEffect(id, info, left, right) {}

void ZMVinylScratch::setAttribute(int index, int value) {
    if (index == kMotionAttribute)
        motion = clampOption(value, kZMNumVinylMotions);
    else if (index == kMixModeAttribute)
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
}

int ZMVinylScratch::getAttribute(int index) const {
    if (index == kMotionAttribute)
        return motion;
    if (index == kMixModeAttribute)
        return mixerMode;
    return 0;
}

void ZMVinylScratch::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == kMotionAttribute)
        appendNames(kMotionNames, out);
    else if (index == kMixModeAttribute)
        appendMixerModes(out);
}

bool ZMVinylScratch::prepareWithTotalRunTime(double runSamples, bool) {
    startRecording(runSamples);
    readPosition = 0.0;
    // The motion phase advances 3 per second, for example 6.25e-5 per sample at 48000 Hz; it is
    // kept in double so it stays precise over long runs.
    phaseIncrement = 3.0f / systemInfo->sampleRate;
    phase = 0.0;
    return true;
}

void ZMVinylScratch::blockprocessWet(float* left, float* right, int count) {
    const unsigned long capacity = recordingCapacity();
    if (count <= 0 || capacity == 0)
        return;
    const bool badInput = anyNonFinite(left, right, static_cast<unsigned long>(count));
    float* bufL = bufferLeft.data();
    float* bufR = bufferRight.data();
    // The motion is clamped again so the table index stays in range.
    const ZMVinylMotion& m = sVinylMotions[clampOption(motion, kZMNumVinylMotions)];
    double p = readPosition;

    for (int i = 0; i < count; ++i) {
        if (wrapWriteIndex(capacity))
            p = wrapPosition(p, capacity);
        record(left[i], right[i]);
        // newest holds the index just written, which bounds the read.
        const unsigned newest = writeIndex;
        ++writeIndex;
        // Below the start, or past the recording: start again from its
        // beginning.
        if (!(p >= 0.0) || std::trunc(p) > static_cast<double>(writeIndex))
            p = 0.0;
        left[i] = readAt(bufL, p, newest);
        right[i] = readAt(bufR, p, newest);

        phase += static_cast<double>(phaseIncrement);
        // With rampTime 0 and a positive phase, zmScratchAlgo1 always takes its periodic branch.
        const float speed =
            zmScratchAlgo1(static_cast<float>(phase), 0.0f, 0, m.phase, m.rate, m.offset, m.depth, m.waveform);
        // The speed may be negative; the reset check on the next sample catches a position that
        // falls below 0.
        p += static_cast<double>(speed);
    }
    readPosition = p;
    if (badInput)
        clearRecordedNonFinite(static_cast<unsigned long>(count), capacity);
}

void ZMVinylScratch::getParameterValueString(unsigned index, float value, char* text) {
    stageSpeedText(index, value, text);
}

// ---- VINYL

ZMVinylStopUser::ZMVinylStopUser(long id, QXSystemInfo& info, ZMArray<float>& left, ZMArray<float>& right)
    : ZMVinylEffect(id, info, left, right),
      amountRamp(&info, kZMSnapBound),
      leftRamp(&info, kZMSnapBound),
      rightRamp(&info, kZMSnapBound) {
    // The effect and parameter names are written once into fixed-size buffers.
    std::snprintf(effectName, kZMEffectNameSize, "%s", "TapeStop");
    const char* const names[kMix] = {"Speed Left", "Speed Right", "Lfo Amount", "Lfo Speed"};
    for (unsigned i = 0; i < kMix; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
}

void ZMVinylStopUser::setParameter(unsigned index, float value) {
    // The base stores the raw value, while the ramps get the clamped one; the LFO speed has no
    // ramp and is read at each block.
    ZMEffect::setParameter(index, value);
    const double v = static_cast<double>(ZMClampUnit(value));
    if (index == kSpeedLeft)
        leftRamp.setTarget(v);
    else if (index == kSpeedRight)
        rightRamp.setTarget(v);
    else if (index == kLfoAmount)
        amountRamp.setTarget(v);
}

void ZMVinylStopUser::setAttribute(int index, int value) {
    switch (index) {
    case kPlayModeLeftAttribute:
        leftMode = clampOption(value, kZMNumVinylPlayModes);
        break;
    case kPlayModeRightAttribute:
        rightMode = clampOption(value, kZMNumVinylPlayModes);
        break;
    case kStoredAttribute:
        // This attribute is stored as given, without clamping, and has no option list.
        attribute2 = value;
        break;
    case kMixModeAttribute:
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMVinylStopUser::getAttribute(int index) const {
    switch (index) {
    case kPlayModeLeftAttribute:
        return leftMode;
    case kPlayModeRightAttribute:
        return rightMode;
    case kStoredAttribute:
        return attribute2;
    case kMixModeAttribute:
        return mixerMode;
    default:
        return 0;
    }
}

void ZMVinylStopUser::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == kPlayModeLeftAttribute || index == kPlayModeRightAttribute)
        appendNames(kPlayModeNames, out);
    else if (index == kMixModeAttribute)
        appendMixerModes(out);
}

bool ZMVinylStopUser::prepareWithTotalRunTime(double runSamples, bool) {
    startRecording(runSamples);
    readLeft = 0.0;
    readRight = 0.0;
    speedLeft = 1.0;
    speedRight = 1.0;
    lfoPhase = 0.0f;
    // The ramps are snapped to the current settings so a new run does not glide in from the
    // previous run's values.
    amountRamp.current = static_cast<double>(ZMClampUnit(values[kLfoAmount]));
    leftRamp.current = static_cast<double>(ZMClampUnit(values[kSpeedLeft]));
    rightRamp.current = static_cast<double>(ZMClampUnit(values[kSpeedRight]));
    return true;
}

void ZMVinylStopUser::clock() {
    // Each control tick lets all three ramps recompute their steps.
    amountRamp.clock();
    leftRamp.clock();
    rightRamp.clock();
}

void ZMVinylStopUser::blockprocessWet(float* left, float* right, int count) {
    const unsigned long capacity = recordingCapacity();
    if (count <= 0 || capacity == 0)
        return;
    const bool badInput = anyNonFinite(left, right, static_cast<unsigned long>(count));
    float* bufL = bufferLeft.data();
    float* bufR = bufferRight.data();

    // The LFO rate spans 0.1 ... 30.1 Hz; a value of 0.5 gives 15.1 Hz, or about 0.001977 radians
    // per sample at 48000 Hz.
    const float lfoRate = ZMClampUnit(values[kLfoSpeed]) * 30.0f + 0.1f;
    const float lfoIncrement = lfoRate * kTwoPi / systemInfo->sampleRate;
    const int lm = clampOption(leftMode, kZMNumVinylPlayModes);
    const int rm = clampOption(rightMode, kZMNumVinylPlayModes);
    const float multL = s_SpeedMult[lm], baseL = s_SpeedBase[lm];
    const float multR = s_SpeedMult[rm], baseR = s_SpeedBase[rm];
    double pL = readLeft, pR = readRight;

    for (int i = 0; i < count; ++i) {
        // The right ramp advances before the output and the left ramp after it; each advances once
        // per sample before the speeds are computed.
        rightRamp.advance();
        if (wrapWriteIndex(capacity)) {
            pL = wrapPosition(pL, capacity);
            pR = wrapPosition(pR, capacity);
        }
        record(left[i], right[i]);
        float outL = readAt(bufL, pL, writeIndex);
        float outR = readAt(bufR, pR, writeIndex);
        // Fades by the speeds of the previous sample.
        const double absL = std::fabs(speedLeft), absR = std::fabs(speedRight);
        if (absL < kFadeSpeed)
            outL *= static_cast<float>(5.0 * absL);
        if (absR < kFadeSpeed)
            outR *= static_cast<float>(5.0 * absR);
        left[i] = outL;
        right[i] = outR;

        leftRamp.advance();
        speedLeft = static_cast<double>(static_cast<float>(leftRamp.current) * multL + baseL);
        speedRight = static_cast<double>(static_cast<float>(rightRamp.current) * multR + baseR);

        lfoPhase += lfoIncrement;
        if (lfoPhase >= kTwoPi)
            lfoPhase -= kTwoPi;
        // One LFO value moves both channels.
        const double s = static_cast<double>(std::sin(lfoPhase));
        const double amount = amountRamp.advance();

        // Example: amount 0.2, sine 1 and speed 1 move the position by 1.2 samples.
        pL = pL + amount * s + speedLeft;
        pR = pR + amount * s + speedRight;
        // A NaN or negative position goes to 0, and a position more than one past the newest
        // sample is pulled back to writeIndex.
        const double newestNext = static_cast<double>(writeIndex) + 1.0;
        if (!(pL >= 0.0))
            pL = 0.0;
        else if (pL > newestNext)
            pL = static_cast<double>(writeIndex);
        if (!(pR >= 0.0))
            pR = 0.0;
        else if (pR > newestNext)
            pR = static_cast<double>(writeIndex);
        ++writeIndex;
    }
    readLeft = pL;
    readRight = pR;
    if (badInput)
        clearRecordedNonFinite(static_cast<unsigned long>(count), capacity);
}

void ZMVinylStopUser::getParameterValueString(unsigned index, float value, char* text) {
    switch (index) {
    case kSpeedLeft:
        getParameterValueStringSpeed(leftMode, value, text);
        break;
    case kSpeedRight:
        getParameterValueStringSpeed(rightMode, value, text);
        break;
    case kLfoAmount:
        ZMFormatValueText(text, "%3.2f%%", static_cast<double>(value * 100.0f));
        break;
    case kLfoSpeed:
        // Shows the same rate formula that blockprocessWet uses, applied to the unclamped value.
        ZMFormatValueText(text, "%3.2f%% hz", static_cast<double>(value * 30.0f + 0.1f));
        break;
    default:
        break;
    }
}

void ZMVinylStopUser::getParameterValueStringSpeed(int mode, float value, char* text) const {
    const int m = clampOption(mode, kZMNumVinylPlayModes);
    // Example: Reverse Play with value 0.25 gives 0.25 x 2 - 1 = -0.5, shown as "-50.00%".
    ZMFormatValueText(text, "%3.2f%%", static_cast<double>((value * s_SpeedMult[m] + s_SpeedBase[m]) * 100.0f));
}
