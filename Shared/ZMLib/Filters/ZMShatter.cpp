/*
 * Runs the shatter effect one sample at a time. A triangle LFO sets the drive. The summed input
 * passes through a peak follower, a 90 Hz state-variable smoother and a second peak follower, and
 * that level times the drive is v. v picks a note and a grid position, and bilinear reads of the
 * two grids there give the frequency coefficient G and damping Q for each channel's low-pass.
 * setParameter precomputes the LFO rate, base note and depth, and onSRATEChange the rate constants
 * and the smoother's 90 Hz coefficients. Both channels share the control state but keep their own
 * filter and power state.
 */
#include "Shared/ZMLib/Filters/ZMShatter.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Frequency coefficients, rows 0 ... 5 (columns 6 ... 10 of rows 0 ... 4 are
// never read and hold 0).
const float stextedit169table[kShatterGridEntries] = {
    0, 0.066284f, 0.12543f, 0.17898f, 0.22806f, 0.27351f, 0, 0, 0, 0, 0,  //
    0, 0.12644f,  0.24129f, 0.34661f, 0.44406f, 0.53503f, 0, 0, 0, 0, 0,  //
    0, 0.16304f,  0.31311f, 0.45193f, 0.58111f, 0.70214f, 0, 0, 0, 0, 0,  //
    0, 0.19119f,  0.36907f, 0.5347f,  0.68937f, 0.83435f, 0, 0, 0, 0, 0,  //
    0, 0.21465f,  0.41618f, 0.60484f, 0.78128f, 0.94639f, 0, 0, 0, 0, 0,  //
    0, 0.23504f,  0.4575f,  0.6666f,  0.86224f, 1.0446f,
};
// Dampings, rows 0 ... 5.
const float sftable202table[kShatterGridEntries] = {
    3.7269f,  3.5091f,  3.316f,   3.148f,   2.9997f,  2.8671f,  0, 0, 0, 0, 0,  //
    1.5819f,  1.5045f,  1.4292f,  1.3585f,  1.2916f,  1.2278f,  0, 0, 0, 0, 0,  //
    1.0124f,  0.96883f, 0.92355f, 0.87778f, 0.83174f, 0.78546f, 0, 0, 0, 0, 0,  //
    0.71453f, 0.68496f, 0.6546f,  0.62169f, 0.58672f, 0.54995f, 0, 0, 0, 0, 0,  //
    0.51669f, 0.49996f, 0.47872f, 0.45411f, 0.42664f, 0.39665f, 0, 0, 0, 0, 0,  //
    0.37716f, 0.36611f, 0.35109f, 0.33253f, 0.31089f, 0.2865f,
};

namespace {

constexpr unsigned kParams = 2;
constexpr const char* kNames[kParams] = {"F", "filt"};
constexpr float kDefaults[kParams] = {1.0f, 0.55f};
constexpr float kHugeState = 1e30f;
// Keeps the column index at most 4, so the read of column + 1 stays within column 5.
constexpr float kLastColumn = 4.9f;
// Highest grid index, 60 = 11 x 5 + 5.
constexpr int kLastEntry = kShatterGridEntries - 1;

// Also true for NaN, because every comparison with NaN is false.
inline bool broken(float v) {
    return !(std::fabs(v) <= kHugeState);
}

// x held to lo ... hi; NaN gives lo.
inline float hold(float x, float lo, float hi) {
    // The negated test sends NaN to lo, so a NaN position still gives a valid table index.
    if (!(x > lo))
        return lo;
    return x < hi ? x : hi;
}

// t[k] and t[k + 1] are two columns of one row; t[k11] and t[k12] are the same columns one row (11
// entries) further on, indexes the caller has already limited.
inline float bilinear(const float* t, int k, int k11, int k12, float w00, float w01, float w10, float w11) {
    return w00 * t[k] + w01 * t[k + 1] + w10 * t[k11] + w11 * t[k12];
}

}  // namespace

// dry and wet stay 0 here, so the output is silent until setdrywet; envelopeLimit 1 caps the
// second peak before it scales v.
ZMShatter::ZMShatter(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), static_cast<int>(kParams), info, list) {
    std::snprintf(effectName, sizeof effectName, "%s", "shatter");
    envelopeLimit = 1.0f;
    onSRATEChange();
    startParameters(kNames, kDefaults, kParams);
}

void ZMShatter::onSRATEChange() {
    const float rate = systemInfo->sampleRate;
    const float samplesPerMs = systemInfo->samplesPerMs;
    lfoGainScale = 0.625f;
    lfoFloor = -0.8f;
    inverseRate = 1.0f / rate;
    // releaseStep is this rate times the new peak, so any peak falls linearly to 0 in 33.3 ms
    // (1600 samples at 48 kHz); the 1e-9 keeps the divisor nonzero when samplesPerMs is 0.
    releaseRate1 = 1.0f / (33.333336f * samplesPerMs + 1e-9f);
    releaseRate2 = 1.0f / (50.0f * samplesPerMs + 1e-9f);
    // Column w = Hz x 20 / rate, so at 48 kHz one column spans 2400 Hz.
    gridScale = 20.0f / rate;
    // One-pole rate for the power V: at 48 kHz powerRate is 0.03125 and powerKeep 0.96875.
    powerRate = 1500.0f / rate;
    powerKeep = 1.0f - powerRate;
    // 90 Hz on row 0 (column 10 is half the sample rate).
    const float t = 1800.0f / rate;
    // At 48 kHz t is 0.0375, so c = 0 and d = 0.0375: g90 = 0.0375 x 0.066284 = 0.0024857 and q90
    // = 0.9625 x 3.7269 + 0.0375 x 3.5091 = 3.7187.
    const int c = std::clamp(static_cast<int>(hold(t - 0.5f, 0.0f, 4.0f)), 0, 4);
    const float d = t - static_cast<float>(c);
    g90 = (1.0f - d) * stextedit169table[c] + d * stextedit169table[c + 1];
    q90 = (1.0f - d) * sftable202table[c] + d * sftable202table[c + 1];
}

void ZMShatter::setParameter(unsigned index, float value) {
    if (index >= kParams)
        return;
    const float x = ZMClampUnit(value);
    values[index] = x;
    if (index == 0) {
        F = x;
        // 2^(9 x - 4) Hz written with ln 2: x = 0 gives 1/16 Hz, x = 0.5 gives 1.414 Hz and x = 1
        // gives 32 Hz.
        lfoRate = std::exp((9.0f * x - 4.0f) * 0.6931472f);
    } else {
        filt = x;
        oneMinusFilt = 1.0f - x;
        // The default filt 0.55 gives depth 27 and base note 93; baseNote + depth is 120 for any
        // filt.
        depth = 60.0f * oneMinusFilt;
        baseNote = 120.0f - depth;
    }
}

void ZMShatter::setdrywet(float value) {
    mix = ZMClampUnit(value);
    drywet = mix;
    // Equal-power law: mix 0.5 gives about 0.7071 for both gains, and mix 0 gives wet 0.
    dry = std::sin((1.0f - mix) * 1.570796f);
    wet = std::sin(mix * 1.570796f);
}

void ZMShatter::clock() {}

bool ZMShatter::needsClock() const {
    return true;
}

void ZMShatter::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    const float* triangle = audiotable[eTriTable];
    const float* triangleStep = audiotablestep[eTriTable];
    const float phaseStep = lfoRate * inverseRate;
    Channel& cL = channels[0];
    Channel& cR = channels[1];
    for (int i = 0; i < count; ++i) {
        const float xL = left[i];
        const float xR = right[i];

        // The phase wraps only above 1, so it can stay at exactly 1; p is then 1024, and the &
        // 1023 mask reads entry 0.
        lfoPhase += phaseStep;
        while (lfoPhase > 1.0f)
            lfoPhase -= 1.0f;
        const float p = 1024.0f * lfoPhase;
        const int n = static_cast<int>(p);
        lfoValue = triangle[n & 1023] + (p - static_cast<float>(n)) * triangleStep[n & 1023];
        // Clamping to ±0.8 and shifting maps the LFO onto 0 ... 1: -0.8 and below give 0, 0 gives
        // 0.5, and 0.8 and above give (0.8 + 0.8) x 0.625 = 1.
        const float e = std::clamp(lfoValue, lfoFloor, -lfoFloor);
        drive = (e - lfoFloor) * lfoGainScale;

        // The channels are summed without rectifying, so only positive sums raise the peak, and
        // each new peak restarts the release from its own height.
        const float s = xL + xR;
        peak1 = std::max(peak1 - releaseStep1, 0.0f);
        if (s > peak1) {
            peak1 = s;
            releaseStep1 = releaseRate1 * s;
        }
        // Averaging this sample's peak with the last one smooths it over two taps before the 90 Hz
        // smoother.
        const float m = (peak1 + previousPeak1) * half;
        previousPeak1 = peak1;

        // Band and low advance from last sample's high, then the new high is formed; the
        // smoother's low output feeds the second follower.
        envBand += g90 * envHigh;
        envLow += g90 * envBand;
        envHigh = m - q90 * envBand - envLow;

        const float y = envLow;
        peak2 = std::max(peak2 - releaseStep2, 0.0f);
        if (y > peak2) {
            peak2 = y;
            releaseStep2 = releaseRate2 * y;
        }

        // std::min passes a NaN peak2 through and hold turns it into 0, so v stays 0 ... 1 and
        // noteIndex stays finite.
        v = hold(std::min(peak2, envelopeLimit), 0.0f, 1.0f) * drive;
        // v = 0 gives baseNote + 36, and v = 1 gives 156 for any filt.
        noteIndex = baseNote + 36.0f + depth * v;
        const float hz = ZMKernels::noteEntry(*systemInfo, noteIndex);
        const float w = hold(hz * gridScale, 0.0f, kLastColumn);
        // v 0 ... 1 maps r to 5 ... 0: row 5 at rest, row 0 at full level.
        const float u = 0.5f - 0.5f * v;
        const float r = 10.0f * u;
        // Both indexes truncate x - 0.5, so row and column stay 0 ... 4. For example, v = 0 gives
        // r = 5, row 4 and fr = 1, so only w10 and w11 are nonzero and the read takes row 5 alone.
        const int column = static_cast<int>(w - 0.5f);
        const float fc = w - static_cast<float>(column);
        const int row = static_cast<int>(r - 0.5f);
        const float fr = r - static_cast<float>(row);
        const int k = 11 * row + column;
        // With row and column at most 4, k is at most 48 and k + 12 at most 60; the min holds both
        // second-row indexes within the table.
        const int k11 = std::min(k + 11, kLastEntry);
        const int k12 = std::min(k + 12, kLastEntry);
        const float w00 = (1.0f - fc) * (1.0f - fr);
        const float w01 = fc * (1.0f - fr);
        const float w10 = (1.0f - fc) * fr;
        const float w11 = fc * fr;
        const float G = bilinear(stextedit169table, k, k11, k12, w00, w01, w10, w11);
        const float Q = bilinear(sftable202table, k, k11, k12, w00, w01, w10, w11);
        grid = {w, r, k, G, Q};

        // u = 0.5 (v = 0) gives 0.25 and u = 0 (v = 1) gives 0.5, so at rest the two-sample sum of
        // driven input is scaled to half its average.
        const float inScale = 0.5f / (2.0f * u + 1.0f);
        float* out[2] = {left + i, right + i};
        const float in[2] = {xL, xR};
        Channel* chs[2] = {&cL, &cR};
        for (int c = 0; c < 2; ++c) {
            Channel& ch = *chs[c];
            const float driven = drive * in[c];
            const float filterIn = (driven + ch.previousDriven) * inScale;
            ch.previousDriven = driven;
            // Band and low advance from last sample's high before the high is re-formed, the usual
            // state-variable order.
            ch.band += G * ch.high;
            const float U = Q * ch.band;
            // V is a one-pole mean of U^2 held to 0 ... 1. The term (V - 1 - V^2 / 2) U equals -U
            // (1 - V + V^2 / 2): V = 0 gives the plain damping -Q band, and V = 1 halves it.
            ch.power = hold(ch.power * powerKeep + U * U * powerRate, 0.0f, 1.0f);
            ch.low += G * ch.band;
            ch.high = filterIn - ch.low + (ch.power - 1.0f - 0.5f * ch.power * ch.power) * U;
            *out[c] = ch.low * wet + in[c] * dry;
        }
    }
    // Each channel is checked and reset on its own. The shared follower and smoother states are
    // reset together below, while the LFO phase, drive and v keep their values.
    for (Channel& ch : channels) {
        if (broken(ch.previousDriven) || broken(ch.band) || broken(ch.power) || broken(ch.low) || broken(ch.high))
            ch = Channel();
    }
    if (broken(peak1) || broken(releaseStep1) || broken(previousPeak1) || broken(envBand) || broken(envLow)
        || broken(envHigh) || broken(peak2) || broken(releaseStep2)) {
        peak1 = releaseStep1 = previousPeak1 = 0.0f;
        envBand = envLow = envHigh = 0.0f;
        peak2 = releaseStep2 = 0.0f;
    }
}

// Percent text of 100 x value, for any index.
void ZMShatter::getParameterValueString(unsigned, float value, char* text) {
    ZMPercentText(100.0f * value, text);
}
