/*
 * onSRATEChange derives the feedback smoothing and every all-pass coefficient from the sample
 * rate, setParameter turns F into an oscillator increment per sample and Dir into 0 or 1, and
 * setdrywet sets the gains. Each sample adds the fed-back shifted signal to the input, runs the
 * input stages and both chains, steps the oscillator and forms a new shifted signal, which the
 * next sample feeds back. A broken output zeroes the signal memories but keeps the coefficients,
 * phase and gains.
 */
#include "Shared/ZMLib/Modulation/ZMShepherdPhaser.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kFullTurn = 6.283186f;
// Break frequencies in Hz of the first five stages of each chain; the sixth coefficient of each
// chain is set from an angle in onSRATEChange.
constexpr float kBreaksA[5] = {5.4135f, 41.118f, 167.359f, 671.372f, 2694.36f};
constexpr float kBreaksB[5] = {18.786f, 83.5065f, 335.134f, 1344.41f, 5471.87f};

// Coefficient (t - 1) / (t + 1) of an angle taken as given.
float angleCoefficient(float o) {
    // The form (t - 1) / (t + 1) maps t = 1 to 0 and sends t towards -1 as t nears 0.
    const float t = ZMKernels::tangentSeries(o, 0.133333f);
    return (t - 1.0f) / (t + 1.0f);
}

}  // namespace

ZMShepherdPhaser::ZMShepherdPhaser(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, 2, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "ZMShepherdPhaser_");
    // Coefficients are set here from the rate at construction, before any parameter is stored.
    onSRATEChange();
    const char* const names[2] = {"F", "Dir"};
    const float starts[2] = {1.0f, 1.0f};
    startParameters(names, starts, 2);
}

void ZMShepherdPhaser::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    feedbackGain = 0.6929647f;
    const float t = 2.0f - std::cos(753.9823f / sr);
    // t = 2 - cos(...) is at least 1, so t^2 - 1 is zero only when the cosine is exactly 1; then p
    // falls back to t, and the clamp keeps smoothing = 1 - p inside 0..1.
    float p = t * t - 1.0f > 0.0f ? ZMKernels::poleFromT(t) : t;
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    smoothing = 1.0f - p;
    nyquist = 0.5f * sr;
    angular = 3.141593f / sr;
    // The four input stages share one coefficient, while each chain stage gets its own.
    inputCoefficient = ZMKernels::allpassCoefficient(900.0f, nyquist, angular);
    for (int k = 0; k < 5; ++k) {
        chainA[k] = ZMKernels::allpassCoefficient(kBreaksA[k], nyquist, angular);
        chainB[k] = ZMKernels::allpassCoefficient(kBreaksB[k], nyquist, angular);
    }
    chainA[5] = angleCoefficient(37626.547f / sr);
    chainB[5] = angleCoefficient(130538.52f / sr);
}

void ZMShepherdPhaser::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    if (index == 0)
        increment = (2.0f * u + 0.05f) / systemInfo->sampleRate;
    else
        direction = static_cast<int>(u + 0.500001f);
}

void ZMShepherdPhaser::setdrywet(float x) {
    drywet = x;
    const float u = ZMClampUnit(x);
    // Example: mix 1 gives a = 0.5 x pi/2 = pi/4, so dry and wet are both 0.707; mix 0 gives dry 1
    // and wet 0.
    const float a = std::sqrt(0.25f * u) * 1.570796f;
    dry = std::sin(1.570796f - a);
    wet = std::sin(a);
}

void ZMShepherdPhaser::blockprocess(float* l, float* r, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    for (int j = 0; j < count; ++j) {
        const float in = l[j];
        // shifted still holds the previous sample's result, so the feedback is one sample late;
        // averaging it with the one before smooths it ahead of the high-pass.
        const float s = shifted * feedbackGain;
        const float avg = 0.5f * (previousFeedback + s);
        previousFeedback = s;
        lowPart += (avg - lowPart) * smoothing;
        // avg minus its one-pole low-passed part is the high-passed feedback.
        float h = avg - lowPart;
        h = h > 2.0f ? 2.0f : (h < -2.0f ? -2.0f : h);
        float x = h + in;
        for (ZMKernels::ZMQuadratureAllpass& stage : inputStages)
            x = stage.run(x, inputCoefficient);
        // Both chains take the same input, so their first stages hold the
        // same previous input.
        float a = x;
        float b = x;
        for (int k = 0; k < 6; ++k) {
            a = stagesA[k].run(a, chainA[k]);
            b = stagesB[k].run(b, chainB[k]);
        }
        phase += increment;
        while (phase >= 1.0f)
            phase -= 1.0f;
        const float theta = phase * kFullTurn;
        const float sine = std::sin(theta);
        // cos(theta) is taken as sin(theta + pi/2), wrapped under a full turn; the sentinel
        // -1234.1234 lies outside that range, so the first sample always computes it, and while
        // increment is 0 it is not recomputed.
        float argument = theta + kQuarterTurn;
        if (argument > kFullTurn)
            argument -= kFullTurn;
        if (argument != quadratureArgument) {
            quadratureArgument = argument;
            quadrature = std::sin(argument);
        }
        const float product = sine * a;
        shifted = direction == 0 ? quadrature * b - product : quadrature * b + product;
        const float out = in * dry + shifted * wet;
        l[j] = out;
        r[j] = out;
    }
    // shifted and lowPart are tested as well because they carry state into the next block.
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(shifted)
        || !std::isfinite(lowPart))
        restartSignal();
}

void ZMShepherdPhaser::restartSignal() {
    // Only the signal memories are zeroed; the oscillator phase and the cached quadrature value
    // carry on.
    for (ZMKernels::ZMQuadratureAllpass& s : inputStages)
        s = {};
    for (int k = 0; k < 6; ++k)
        stagesA[k] = stagesB[k] = {};
    previousFeedback = lowPart = shifted = 0.0f;
}

void ZMShepherdPhaser::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}
