/*
 * Runs the lo-fi chain one sample at a time. A shared phase decides when both channels capture
 * their input, and each capture is driven, soft-clipped and quantised into a held value. The held
 * value then passes two 33 Hz high-pass sections, with the ring factor and compensation between
 * them, before the constant-power mix. setParameter derives the values that blockprocess reads,
 * and setdrywet sets a target that clock turns into a per-sample mixStep.
 */
#include "Shared/ZMLib/Distortion/ZMLofizer.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kHighPassHz = 33.0f;
constexpr float kRampSnap = 1e-7f;
constexpr float kBrokenLevel = 1e30f;
constexpr float kGlideMs = 22.0f;

}  // namespace

ZMLofizer::ZMLofizer(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "ZMLofizer");
    // Must run before any block: invTp1 starts at 0, which would hold both high-pass outputs at 0.
    onSRATEChange();
    const char* const names[4] = {"reduct", "crush", "sinize", "distort"};
    const float starts[4] = {0.0f, 0.0f, 0.4398f, 0.7798f};
    startParameters(names, starts, 4);
}

void ZMLofizer::onSRATEChange() {
    const float fs = systemInfo->sampleRate;
    // At 48 kHz, w = 3.14159 x 33 / 48000 = 0.00216 and the higher terms are negligible, so invTp1
    // = 0.99785 and tm1 = -0.99784.
    const float w = 3.14159f * std::min(kHighPassHz, fs) / fs;
    const float t = w + w * w * w * (0.333333f + 1.333333f * w * w);
    invTp1 = 1.0f / (t + 1.0f);
    tm1 = t - 1.0f;
}

float ZMLofizer::quantised(float shaped) const {
    return std::trunc(shaped * levels) / levels;
}

void ZMLofizer::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    const float x = ZMClampUnit(value);
    switch (index) {
    case 0: {
        reduct = x;
        const float r = 1.0f - x;
        // At x = 0 the step is 1.01, so the phase runs 1.01, 2.02 (wrapped to 0), 1.01 and
        // captures every second sample; at x = 1 the step is 0.01, about one capture per 200
        // samples.
        increment = r * r + 0.01f;
        break;
    }
    case 1: {
        crush = x;
        const float r = 1.0f - x;
        const float range = x == 0.0f ? 80.0f : 40.0f;
        // exp of this factor gives the header's 10^(.../20): x = 0 gives 10005 levels, any x above
        // 0 starts from 105, and x = 1 gives 6, so a capture of at most 2/3 lands on one of -4/6
        // ... 4/6.
        levels = std::exp(r * r * range * 0.1151292f) + 5.0f;
        // Re-quantising the stored captures makes a new crush heard at once rather than at the
        // next capture.
        for (Channel& c : channels)
            c.held = quantised(c.shaped);
        break;
    }
    case 2:
        sinize = x;
        oscillatorHz = (x * x * x + 0.0001f) * 0.5f * systemInfo->sampleRate;
        break;
    case 3: {
        distort = x;
        drive = 12.0f * x + 1.0f;
        const float r = 1.0f - x;
        outputCompensation = r * r * 0.666f + 0.3333f;
        break;
    }
    default:
        break;
    }
}

void ZMLofizer::setdrywet(float x) {
    requestedMix = x;
    if (!std::isfinite(x) || x == glideTarget)
        return;
    glideTarget = x;
    glideCountdown = kGlideMs * systemInfo->cTicksPerMs;
    if (!(glideCountdown > 0.0f)) {
        glide = x;
        glideStep = 0.0f;
        return;
    }
    // clock subtracts this step once per tick, so glide reaches x as the countdown runs out.
    glideStep = (glide - x) / glideCountdown;
}

void ZMLofizer::clock() {
    if (glide != glideTarget) {
        glide -= glideStep;
        glideCountdown -= 1.0f;
        if (!(glideCountdown > 0.0f)) {
            glide = glideTarget;
            glideStep = 0.0f;
        }
    }
    // cRateInv scales the gap to glide into the step that blockprocess adds per sample; a step
    // under 1e-7 snaps mix to glide, so blocks compute the sine gains once.
    mixStep = (glide - mix) * systemInfo->cRateInv;
    if (mixStep > -kRampSnap && mixStep < kRampSnap) {
        mixStep = 0.0f;
        mix = glide;
    }
}

void ZMLofizer::restartSignal() {
    for (Channel& c : channels)
        c = Channel{};
}

void ZMLofizer::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    const float* const sine = audiotable[eSineTable];
    const float* const sineStep = audiotablestep[eSineTable];
    const float oscillatorStep = oscillatorHz / systemInfo->sampleRate;
    const bool ring = sinize > 0.0f;
    const float compensation = outputCompensation;
    const float a1 = invTp1, b1 = tm1;
    float* const buffers[2] = {left, right};
    const bool gliding = mixStep != 0.0f;
    float wetLevel = 0.0f, dryLevel = 0.0f;
    for (int i = 0; i < count; ++i) {
        phase += increment;
        if (phase >= 2.0f)
            phase = 0.0f;
        const int k = static_cast<int>(phase);
        oscillatorPhase += oscillatorStep;
        while (oscillatorPhase > 1.0f)
            oscillatorPhase -= 1.0f;
        const float position = oscillatorPhase * 1024.0f;
        // The mask maps a phase of exactly 1.0 (position 1024) to entry 0.
        const int j = static_cast<int>(position) & 1023;
        const float s = sine[j] + (position - std::floor(position)) * sineStep[j];
        const float m = ring ? 0.5f * s + 0.5f : 1.0f;
        // The mix gains follow the per-sample ramp; a mix at rest gives the
        // same two values on every sample, worked out once.
        if (gliding || i == 0) {
            mix += mixStep;
            wetLevel = std::sin(mix * kHalfPi);
            dryLevel = std::sin((1.0f - mix) * kHalfPi);
        }
        for (int ch = 0; ch < 2; ++ch) {
            Channel& c = channels[ch];
            const float x = buffers[ch][i];
            // k changes only when the phase crosses 1 or wraps, and a capture happens only on the
            // change to 1, so both channels capture on the same sample.
            if (k != c.previousK) {
                c.previousK = k;
                if (k == 1) {
                    const float a = std::min(std::fabs(x) * drive, 1.0f);
                    // Example: x = 0.05 with the default drive 10.3576 gives a = 0.5179 and shaped
                    // 0.4716.
                    const float shaped = a - a * a * a / 3.0f;
                    c.shaped = x < 0.0f ? -shaped : shaped;
                    c.held = quantised(c.shaped);
                }
            }
            const float v1 = (c.held - b1 * c.highPass1) * a1;
            const float y1 = v1 - c.highPass1;
            c.highPass1 = v1;
            const float v2 = (y1 * compensation * m - b1 * c.highPass2) * a1;
            const float y = v2 - c.highPass2;
            c.highPass2 = v2;
            buffers[ch][i] = y * wetLevel + x * dryLevel;
        }
    }
    // The block already written stays; only the channel states restart (captures, previousK,
    // filter states), while phase and mix do not.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), kBrokenLevel))
        restartSignal();
}

void ZMLofizer::getParameterValueString(unsigned, float value, char* out) {
    ZMPercentText(100.0f * value, out);
}
