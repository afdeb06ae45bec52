/*
 * Runs a stereo filter of six state-variable sections per channel, grouped as low-, band- and
 * high-pass cascades, then blends the cascades by the type and the result with the dry input by
 * the mix. setParameter turns cutoff and resonance into a grid cell and bilinear weights
 * (updateWeights), which set g at once and the top half of the damping. clock() completes the
 * damping, copies g to g' and starts per-sample ramps of type and mix for one control period.
 * blockprocess reads these values, advances the ramps each sample and restarts any channel whose
 * states broke. Lookups read the copies of the grids taken at construction.
 */
#include "Shared/ZMLib/Filters/ZMZAPClassic.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kNames[ZMZAPClassic::kNumParams] = {"f", "typ10", "res"};
constexpr int kLastEntry = kFilterTableEntries - 1;
// States beyond this magnitude (or not finite) count as broken.
constexpr float kHugeState = 1e30f;

using Section = ZMZAPClassic::Section;

// One state-variable section: band-pass from the previous high-pass output,
// then low-pass, then the new high-pass output.
inline void run(Section& s, float c, float q, float x) {
    // Order matters: band integrates the previous call's high-pass output, low integrates the new
    // band, and only then is high formed, so the next call reads a high one sample old.
    s.band += c * s.high;
    s.low += c * s.band;
    s.high = x - q * s.band - s.low;
}

// A ramp step that stops at its target (no step: the value stays).
inline float ramp(float current, float step, float target) {
    // Example: current 0.98, step 0.03, target 1 gives 1, not 1.01, and later calls stay at 1
    // because min keeps it there.
    const float next = current + step;
    if (step > 0.0f)
        return std::min(next, target);
    return step < 0.0f ? std::max(next, target) : current;
}

// Control-rate step toward a target; tiny steps snap.
inline void startRamp(float& current, float& step, float target, float perSample) {
    // Example: current 0, target 2, perSample 1/64 gives step 0.03125, which reaches 2 after 64
    // samples; a distance so small that the step falls inside ±1e-10 sets current to target at
    // once.
    step = (target - current) * perSample;
    if (step > -1e-10f && step < 1e-10f) {
        step = 0.0f;
        current = target;
    }
}

}  // namespace

ZMZAPClassic::ZMZAPClassic(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, kNumParams, info, list) {
    std::snprintf(effectName, sizeof effectName, "%s", "zapclassic");
    for (int i = 0; i < kFilterTableEntries; ++i) {
        frequencyGrid[i] = s121FILTER1[static_cast<std::size_t>(i)][0];
        dampingGrid[i] = s121FILTER2[static_cast<std::size_t>(i)][0];
    }
    onSRATEChange();
    for (unsigned i = 0; i < kNumParams; ++i) {
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", kNames[i]);
        defaults[i] = 1.0f;
        setParameter(i, 1.0f);
    }
}

ZMZAPClassic::~ZMZAPClassic() = default;

void ZMZAPClassic::onSRATEChange() {
    // Converts hertz to grid columns: at 48000 Hz the scale is 20 / 48000, so 12000 Hz lands at
    // column position 5.
    gridScale = (2.0f / systemInfo->sampleRate) * 10.0f;
}

float ZMZAPClassic::frequencyAt(int i) const {
    return frequencyGrid[std::min(i, kLastEntry)];
}

float ZMZAPClassic::dampingAt(int i) const {
    return dampingGrid[std::min(i, kLastEntry)];
}

void ZMZAPClassic::setParameter(unsigned index, float value) {
    if (index >= kNumParams)
        return;
    const float v = ZMClampUnit(value);
    values[index] = v;
    switch (index) {
    case 0: {
        cutoff = v;
        const float hz = 20000.0f * v * v * v;
        gridPosition = hz * gridScale;
        // Example at 48000 Hz, v = 1: 20000 Hz gives position 8.333, u = 7, column 7 and fraction
        // 1.333, so the weights extrapolate past column 8. Below 0.5 the cast truncates toward
        // zero, giving u = 0 and a fraction equal to the position; from u = 10 on, the column is
        // 10 and the fraction 0.
        const int u = static_cast<int>(gridPosition - 0.5f);
        column = std::clamp(u, 0, 10);
        columnFraction = u >= 10 ? 0.0f : gridPosition - static_cast<float>(u);
        updateWeights();
        break;
    }
    case 1:
        type = v;
        typeTarget = 2.0f * v;
        break;
    default: {
        resonance = v;
        const float r = std::pow(v, 0.84f) * 9.4f;
        // Example v = 1: r = 9.4, row 8, fraction 1.4, row11 = 88; updateWeights adds the cutoff's
        // column to this.
        const int row = static_cast<int>(r - 0.5f);
        rowFraction = r - static_cast<float>(row);
        row11 = row * kFilterTableSide;
        updateWeights();
        break;
    }
    }
}

void ZMZAPClassic::updateWeights() {
    k = row11 + column;
    const float fc = columnFraction;
    const float fr = rowFraction;
    w00 = (1.0f - fc) * (1.0f - fr);
    w01 = fc * (1.0f - fr);
    w10 = (1.0f - fc) * fr;
    w11 = fc * fr;
    g = w00 * frequencyAt(k) + w01 * frequencyAt(k + 1) + w10 * frequencyAt(k + 11) + w11 * frequencyAt(k + 12);
    // Only the top-row half of the damping is formed here; clock() adds the bottom row, so d moves
    // only at a clock while g moves at once.
    dampingPart = w00 * dampingAt(k) + w01 * dampingAt(k + 1);
}

void ZMZAPClassic::clock() {
    const float perSample = systemInfo->cRateInv;
    startRamp(mixCurrent, mixStep, mixTarget, perSample);
    startRamp(typeCurrent, typeStep, typeTarget, perSample);
    d = dampingPart + w10 * dampingAt(k + 11) + w11 * dampingAt(k + 12);
    gPrime = g;
}

bool ZMZAPClassic::needsClock() const {
    return true;
}

void ZMZAPClassic::setdrywet(float mix) {
    mixTarget = ZMClampUnit(mix);
}

void ZMZAPClassic::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "");
}

void ZMZAPClassic::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    const float c = g;
    const float cHigh = gPrime;
    const float q = d;
    const float mixEnd = mixTarget;
    const float typeEnd = typeTarget;
    float mix = mixCurrent;
    float typePos = typeCurrent;
    float* channels[2] = {left, right};
    // The ramps are shared: run them once per sample, both channels inside.
    for (int i = 0; i < count; ++i) {
        mix = ramp(mix, mixStep, mixEnd);
        typePos = ramp(typePos, typeStep, typeEnd);
        // Example typePos 0.5: tLo 0, tHi 1, tF 0.5, halfway between low- and band-pass. At 2, tLo
        // and tHi are both 2 and tF is 0, which gives pure high-pass. The offsets make any whole
        // position pick the same entry for both indexes.
        const int tLo = static_cast<int>(typePos + 1e-7f);
        const int tHi = static_cast<int>(typePos + 0.999999f);
        const float tF = typePos - static_cast<float>(static_cast<int>(typePos));
        const int mLo = static_cast<int>(mix + 1e-7f);
        const int mHi = static_cast<int>(mix + 0.999999f);
        const float mF = mix - static_cast<float>(static_cast<int>(mix));
        for (int ch = 0; ch < 2; ++ch) {
            Section* s = sections[ch];
            const float x = channels[ch][i];
            run(s[kA], c, kFirstDamping, x);
            run(s[kB], c, q, s[kA].low);
            run(s[kC], c, q, x);
            run(s[kD], c, q, s[kC].band);
            run(s[kE], cHigh, q, x);
            run(s[kF], cHigh, q, s[kE].high);
            const float responses[4] = {s[kB].low, s[kD].band, s[kF].high, s[kF].high};
            const float wet = responses[tLo] + tF * (responses[tHi] - responses[tLo]);
            const float mixList[3] = {x, wet, wet};
            channels[ch][i] = mixList[mLo] + mF * (mixList[mHi] - mixList[mLo]);
        }
    }
    mixCurrent = mix;
    typeCurrent = typePos;

    // A channel with any broken value in any section restarts all six of its sections; the other
    // channel keeps its state. The negated <= counts NaN as broken too.
    for (auto& channel : sections) {
        bool broken = false;
        for (const Section& s : channel)
            broken = broken || !(std::fabs(s.band) <= kHugeState) || !(std::fabs(s.low) <= kHugeState)
                     || !(std::fabs(s.high) <= kHugeState);
        if (broken)
            std::fill(std::begin(channel), std::end(channel), Section{});
    }
}
