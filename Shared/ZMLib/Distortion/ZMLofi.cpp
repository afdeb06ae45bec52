/*
 * Implements the lo-fi degrader. setParameter turns each value, held to 0 .. 1, into a
 * quantisation step, a hold length, a noise weight or a distortion amount. For each sample,
 * run<Mixed> blends noise into the input, then holds, quantises and blends in the distortion path,
 * in that order. blockprocess runs the mixed variant with the base's dry and wet gains.
 * blockprocessWet writes only the processed signal and draws noise from a second generator with
 * its own state. Both variants share the held values, the hold countdown and the path's filters.
 */
#include "Shared/ZMLib/Distortion/ZMLofi.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Distortion/ZMDirtPath.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr float kBrokenLevel = 1e30f;

// One step of the positive 31-bit state: r 16807 remainder 2^31 - 1.
inline std::int32_t nextPositive(std::int32_t r) {
    // The 64-bit product cannot overflow, and a state in 1 .. 2^31 - 2 stays in that range because
    // the modulus is prime.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(r) * 16807 % kModulus);
}

}  // namespace

ZMLofi::ZMLofi(int id, ZMSystemInfo& info)
    : ZMEffect(id, 4, info, nullptr),
      highLeft(std::make_unique<ZMBsmallfilter>(1, 0.0f, info)),
      highRight(std::make_unique<ZMBsmallfilter>(1, 0.0f, info)),
      lowLeft(std::make_unique<ZMBsmallfilter>(0, 0.0f, info)),
      lowRight(std::make_unique<ZMBsmallfilter>(0, 0.0f, info)) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Lofi");
    const char* const names[4] = {"Bit", "SampleRate", "Noise", "Distortion"};
    nameParameters(names, 4);
    for (unsigned i = 0; i < 4; ++i) {
        values[i] = 0.0f;
        defaults[i] = 0.5f;
    }
    // Each construction advances the library-wide seed, so instances built one after another start
    // from successive states.
    ZMLIB::randStart = zmRandNext(ZMLIB::randStart);
    noiseState = ZMLIB::randStart;
    // The second state: the seed's low 31 bits, kept off 0 and 2^31 - 1
    // (the fixed points of the step).
    wetState = static_cast<std::int32_t>(static_cast<std::uint32_t>(noiseState) & 0x7FFFFFFFu);
    if (wetState == 0 || wetState == kModulus)
        wetState = 1;
    reset();
}

ZMLofi::~ZMLofi() = default;

// Sets the derived settings to step 1, no hold, no noise and distortion 0.5, without touching the
// stored parameter values.
void ZMLofi::reset() {
    heldLeft = heldRight = 0.0f;
    countdown = 0;
    hold = 0;
    step = 1.0f;
    noise = 0.0f;
    distortion = 0.5f;
    ZMDirtPath::resetFilters(*highLeft, *lowLeft);
    ZMDirtPath::resetFilters(*highRight, *lowRight);
}

void ZMLofi::restartSignal() {
    heldLeft = heldRight = 0.0f;
    for (ZMBsmallfilter* f : {highLeft.get(), highRight.get(), lowLeft.get(), lowRight.get()})
        f->reset();
}

void ZMLofi::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    const float x = ZMClampUnit(value);
    switch (index) {
    case 0:
        // Bit 0.5 gives step 0.175; Bit 0 gives step 0, which turns quantisation off.
        step = 0.35f * x;
        break;
    case 1:
        // SampleRate 0.5 holds each capture for 40 samples; 0 captures on every sample.
        hold = static_cast<int>(80.0f * x);
        break;
    case 2:
        // The weight is squared: Noise 0.5 weights the noise 0.25 and the input 0.75.
        noise = x * x;
        break;
    case 3:
        distortion = x;
        break;
    default:
        break;
    }
}

template <bool Mixed>
void ZMLofi::run(float* left, float* right, int count) {
    ZMDenormalGuard guard;
    const float g = noise, keep = 1.0f - noise;
    const float q = step;
    const bool quantise = q > 0.0f;
    const double d = distortion;
    const double dirt = 0.1 * d, clean = 1.0 - d;
    const float dry = dryGain, wet = wetGain;
    std::int32_t r = Mixed ? noiseState : wetState;
    ZMDirtPath::Channel pathLeft(*highLeft, *lowLeft), pathRight(*highRight, *lowRight);
    for (int i = 0; i < count; ++i) {
        float n;
        if constexpr (Mixed) {
            r = zmRandNext(r);
            n = static_cast<float>(r) * 0x1p-31f;
        } else {
            r = nextPositive(r);
            // The state range 1 .. 2^31 - 2 maps to about -1 .. 1.
            n = static_cast<float>(r) * 0x1p-30f - 1.0f;
        }
        const float inLeft = left[i], inRight = right[i];
        float a = g * n + keep * (inLeft + 1e-10f);
        // The right channel takes 1 - n, so the two sides get different noise.
        float b = g * (1.0f - n) + keep * (inRight + 1e-10f);
        if (countdown <= 0) {
            countdown = hold;
            heldLeft = a;
            heldRight = b;
        } else {
            a = heldLeft;
            b = heldRight;
        }
        --countdown;
        if (quantise) {
            // With step 0.175, 0.4 becomes trunc(2.29) x 0.175 = 0.35.
            a = std::trunc(a / q) * q;
            b = std::trunc(b / q) * q;
        }
        // Distortion 0.5 gives 0.05 of the path output plus 0.5 of the held value.
        const float outLeft = static_cast<float>(dirt * pathLeft.run(a) + clean * a);
        const float outRight = static_cast<float>(dirt * pathRight.run(b) + clean * b);
        if constexpr (Mixed) {
            left[i] = (inLeft + 1e-10f) * dry + wet * outLeft;
            right[i] = (inRight + 1e-10f) * dry + wet * outRight;
        } else {
            left[i] = outLeft;
            right[i] = outRight;
        }
    }
    (Mixed ? noiseState : wetState) = r;
    pathLeft.keep();
    pathRight.keep();
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), kBrokenLevel))
        restartSignal();
}

void ZMLofi::blockprocess(float* left, float* right, int count) {
    if (wetGain == 0.0f || count < 1)
        return;
    run<true>(left, right, count);
}

void ZMLofi::blockprocessWet(float* left, float* right, int count) {
    if (count < 1)
        return;
    run<false>(left, right, count);
}

void ZMLofi::getParameterValueString(unsigned index, float value, char* out) {
    switch (index) {
    case 0:
        ZMFormatValueText(out, "%3d", static_cast<int>(32.0f * ZMClampUnit(value)));
        break;
    case 1:
    case 2:
        ZMFormatValueText(out, "%3.2f", static_cast<double>(100.0f * value));
        break;
    default:
        break;
    }
}
