/*
 * Two-stage dynamics processor. Per sample, blockprocess saturates the input and splits it with a
 * one-pole low-pass into low and high bands. Each band's gain comes from an envelope that follows
 * a soft-knee map of that band's level in the channel sum. The result is split again, and a second
 * knee pulls each band towards 0 dB, blended by "Max". setParameter turns the parameters into knee
 * centres, widths, ratio and time coefficients; the threshold gain, the ratio and the dry/wet
 * gains are ramps that clock steps and blockprocess advances per sample.
 */
#include "Shared/ZMLib/Dynamics/ZMQCompMax.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kDbToExponent = 0.11513064f;  // ln 10 / 20 for the time laws
// exp(dB * kDbToGain) gives the linear gain 10^(dB / 20).
constexpr float kDbToGain = 0.1151292f;

// Envelope step towards target: attack when rising, else release.
inline float follow(float e, float target, float attack, float release) {
    const float d = target - e;
    // The coefficient is the fraction of the remaining gap closed per sample, so values stay
    // between e and the target for coefficients in 0 to 1.
    return e + (d > 0.0f ? attack : release) * d;
}

inline float kneeCurve(float level, float centre, float halfWidth, float inverseHalfWidth) {
    // In the quadratic zone, q = k / 4 makes the result C + H k² / 4. This equals C at k = 0 and C
    // + H at k = 2. Above that, q stays 0.5 and the result is the level itself, so the curve is
    // continuous.
    const float d = level - centre + halfWidth;
    const float k = (d > 0.0f ? d : 0.0f) * inverseHalfWidth;
    const float q = (k < 2.0f ? k : 2.0f) * 0.25f;
    return centre + halfWidth * (k - 4.0f * q + 4.0f * q * q);
}

}  // namespace

ZMQCompMax::ZMQCompMax(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      g0Ramp(&info, -1e-7f, 1e-7f),
      rRamp(&info, -1e-7f, 1e-7f),
      wetLeft(&info, -1e-7f, 1e-7f),
      dryLeft(&info, -1e-7f, 1e-7f),
      wetRight(&info, -1e-7f, 1e-7f),
      dryRight(&info, -1e-7f, 1e-7f) {
    std::snprintf(effectName, kZMEffectNameSize, "Compressor");
    mix = 1.0f;
    rRamp.current = 0.2f;
    // The splitter and stage-2 attack must exist before startParameters runs setParameter and
    // before the first block.
    onSRATEChange();
    const char* const names[4] = {"Comp", "Max", "Attack", "Release"};
    const float starts[4] = {0.0f, 0.5f, 0.5398f, 0.37f};
    startParameters(names, starts, 4);
}

float ZMQCompMax::halfTimeCoefficient(float seconds, float sampleRate) {
    const float samples = seconds * sampleRate;
    // A step of ln 2 / N roughly halves the gap to the target in N samples. Lengths under one
    // sample are held to one: at 48 kHz, 1 ms is 48 samples and gives about 0.0144.
    return 0.693147f / (samples > 1.0f ? samples : 1.0f);
}

void ZMQCompMax::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    const float lo = 0.000040690105f * sr;
    const float hi = 0.46382192f * sr;
    // The 500 Hz split is held inside a band that scales with the sample rate; at 48 kHz that band
    // is about 2 Hz to 22 kHz, so 500 stays.
    const float hz = 500.0f < lo ? lo : (500.0f > hi ? hi : 500.0f);
    const float t = ZMKernels::tangentWarp(hz, sr, 1.333333f);
    // A one-pole with these coefficients has a DC gain of a / (1 - b) = 0.5.
    splitB = (1.0f - t) / (1.0f + t);
    splitA = t / (1.0f + t);
    attack2Coef = halfTimeCoefficient(0.0011219266f, sr);
}

void ZMQCompMax::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float sr = systemInfo->sampleRate;
    switch (index) {
    case 0: {
        // NaN and negative values act as 0, so the knee keeps a width.
        const float cc = (x > 0.0f ? x : 0.0f) + 0.081f;
        s = std::sqrt(cc);
        T = -24.0f * s;
        // At Comp 0: cc = 0.081, s ≈ 0.285, T ≈ -6.8 dB, r ≈ 0.36. At Comp 1: s ≈ 1.04, T ≈ -25
        // dB, r ≈ 0.96.
        const float r = 0.8f * (1.0f - std::exp2(-4.0f * cc)) + 0.2f;
        rRamp.setTarget(r);
        // Unclamped, g0 equals r * T, so a level below the knee gives 0 dB. Above it, the output
        // level is T + (1 - r)(level - T). g0 is held at -18 dB or above.
        const float g0 = -24.0f * s * r;
        g0Ramp.setTarget(g0 > -18.0f ? g0 : -18.0f);
        Wh = 4.8f * s > 0.0f ? 4.8f * s : 0.0f;
        // The stage-2 knee takes the already clamped target. At Comp 0, g0 ≈ -2.47, so T2 ≈ -1.23
        // and W2h ≈ 0.25.
        T2 = 0.5f * g0Ramp.target;
        W2h = -0.1f * g0Ramp.target > 0.00001f ? -0.1f * g0Ramp.target : 0.00001f;
        WhInv = 1.0f / Wh;
        W2hInv = 1.0f / W2h;
        break;
    }
    case 1:
        maxAmount = std::isfinite(x) ? x : 0.0f;  // stored as given; a broken amount acts as 0
        break;
    case 2:
        if (std::isfinite(x))
            attackCoef = halfTimeCoefficient(std::exp((40.0f * x - 60.0f) * kDbToExponent), sr);
        break;
    case 3:
        if (std::isfinite(x))
            releaseCoef = halfTimeCoefficient(std::exp((27.0f * x - 27.0f) * kDbToExponent), sr);
        break;
    default:
        break;
    }
}

void ZMQCompMax::setdrywet(float x) {
    mix = x;
    // The same dry and wet targets go to both channels; the mix stored here is not used in
    // blockprocess.
    const ZMKernels::ZMSineLawGains g = ZMKernels::sineLawGains(x);
    dryLeft.setTarget(g.dry);
    wetLeft.setTarget(g.wet);
    dryRight.setTarget(g.dry);
    wetRight.setTarget(g.wet);
}

void ZMQCompMax::clock() {
    // Each of the six ramps is passed the control tick. The knee centres, widths and time
    // coefficients change at once in setParameter and are not ramped.
    g0Ramp.clock();
    rRamp.clock();
    wetLeft.clock();
    dryLeft.clock();
    wetRight.clock();
    dryRight.clock();
}

float ZMQCompMax::knee(float level, float centre, float halfWidth) {
    // The reciprocal is recomputed on each call; the four-argument form lets blockprocess reuse a
    // stored one.
    return knee(level, centre, halfWidth, 1.0f / halfWidth);
}

float ZMQCompMax::knee(float level, float centre, float halfWidth, float inverseHalfWidth) {
    return kneeCurve(level, centre, halfWidth, inverseHalfWidth);
}

void ZMQCompMax::restartSignalState() {
    stage1 = Splitter{};
    stage2 = Splitter{};
    env1 = BandEnvelope{};
    env2 = BandEnvelope{};
    g2High = g2Low = 1.0f;
}

void ZMQCompMax::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    // The state lives in locals for the loop (the output stores could
    // otherwise alias the members) and goes back after it.
    ZMSampleRamp<float> ramps[6] = {g0Ramp, rRamp, wetLeft, dryLeft, wetRight, dryRight};
    float s1[2] = {stage1.lp[0], stage1.lp[1]};
    float s2[2] = {stage2.lp[0], stage2.lp[1]};
    float e1h = env1.high, e1l = env1.low, e2h = env2.high, e2l = env2.low;
    float g2h = g2High, g2l = g2Low;
    const float a = splitA, b = splitB;
    const float t = T, wh = Wh, whInv = WhInv, t2 = T2, w2h = W2h, w2hInv = W2hInv;
    const float attack = attackCoef, release = releaseCoef, attack2 = attack2Coef, amount = maxAmount;
    for (int i = 0; i < count; ++i) {
        const float xL = left[i];
        const float xR = right[i];
        const float g0 = ramps[0].advance();
        const float r = ramps[1].advance();
        const float wL = ramps[2].advance();
        const float dL = ramps[3].advance();
        const float wR = ramps[4].advance();
        const float dR = ramps[5].advance();

        // Stage 1: saturation, split, band compression on the channel sum.
        const float d[2] = {saturate(xL), saturate(xR)};
        float lp1[2], hp1[2];
        for (int c = 0; c < 2; ++c) {
            // The same low-pass runs per channel, and the high band is the remainder, so low plus
            // high rebuilds the saturated input.
            s1[c] = b * s1[c] + a * d[c];
            lp1[c] = s1[c];
            hp1[c] = d[c] - lp1[c];
        }
        // Both bands are measured on the mean of the two channels, so both channels get the same
        // gains. The 1e-8 keeps the gainToDb argument above zero in silence.
        const float levelHigh = ZMKernels::gainToDb(std::fabs(0.5f * (hp1[0] + hp1[1])) + 1e-8f);
        const float levelLow = ZMKernels::gainToDb(std::fabs(0.5f * (lp1[0] + lp1[1])) + 1e-8f);
        e1h = follow(e1h, r * kneeCurve(levelHigh, t, wh, whInv), attack, release);
        e1l = follow(e1l, r * kneeCurve(levelLow, t, wh, whInv), attack, release);
        // The gain in dB is g0 minus the envelope, and the envelope follows r times the knee
        // output.
        float gHigh = std::exp((g0 - e1h) * kDbToGain);
        float gLow = std::exp((g0 - e1l) * kDbToGain);
        // For gains in 0 to 1, this map keeps 0 and 1 fixed and lifts values between, e.g. 0.5
        // becomes 0.75.
        gHigh *= 2.0f - std::fabs(gHigh);
        gLow *= 2.0f - std::fabs(gLow);
        float y[2];
        for (int c = 0; c < 2; ++c)
            y[c] = gHigh * hp1[c] + gLow * lp1[c];

        // Stage 2: the maximiser on the same split.
        float lp2[2], hp2[2];
        for (int c = 0; c < 2; ++c) {
            s2[c] = b * s2[c] + a * y[c];
            lp2[c] = s2[c];
            hp2[c] = y[c] - lp2[c];
        }
        const float level2High = ZMKernels::gainToDb(std::fabs(0.5f * (hp2[0] + hp2[1])) + 1e-8f);
        const float level2Low = ZMKernels::gainToDb(std::fabs(0.5f * (lp2[0] + lp2[1])) + 1e-8f);
        // The gain in dB is minus the envelope. Below the knee it lifts by -T2 (about 1.23 dB at
        // Comp 0); above it, it cancels the level, so the band sits at 0 dB.
        e2h = follow(e2h, kneeCurve(level2High, t2, w2h, w2hInv), attack2, release);
        e2l = follow(e2l, kneeCurve(level2Low, t2, w2h, w2hInv), attack2, release);
        g2h = std::exp(-e2h * kDbToGain);
        g2l = std::exp(-e2l * kDbToGain);
        // Amount 0 leaves stage 2 at unity; amount 1 applies its full gain.
        const float gmHigh = 1.0f + amount * (g2h - 1.0f);
        const float gmLow = 1.0f + amount * (g2l - 1.0f);

        // The dry term uses the unsaturated input, so a fully dry mix passes the input unchanged.
        left[i] = wL * (gmHigh * hp2[0] + gmLow * lp2[0]) + dL * xL;
        right[i] = wR * (gmHigh * hp2[1] + gmLow * lp2[1]) + dR * xR;
    }
    // The ramps were copied by value, so their advanced positions must be written back here, or
    // each block would restart from the old values.
    g0Ramp.current = ramps[0].current;
    rRamp.current = ramps[1].current;
    wetLeft.current = ramps[2].current;
    dryLeft.current = ramps[3].current;
    wetRight.current = ramps[4].current;
    dryRight.current = ramps[5].current;
    stage1.lp[0] = s1[0];
    stage1.lp[1] = s1[1];
    stage2.lp[0] = s2[0];
    stage2.lp[1] = s2[1];
    env1 = {e1h, e1l};
    env2 = {e2h, e2l};
    g2High = g2h;
    g2Low = g2l;
    // Only the splitters, envelopes and stage-2 gains are cleared; the written block, the ramps
    // and the parameters stay as they are.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignalState();
}

void ZMQCompMax::getParameterValueString(unsigned, float, char* text) {
    // Index and value are ignored.
    ZMFormatValueText(text, "%s", "todo");
}
