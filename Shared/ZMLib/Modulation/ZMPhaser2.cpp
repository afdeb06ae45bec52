/*
 * Holds two note-driven phasers on ZMNoteSweep, which turns a note into two all-pass coefficients,
 * the second 3.50995 semitones lower, and holds the values the chains read through it. ZMPhaser2
 * steps a sine LFO per control tick and keeps both coefficients for the whole period. Its left
 * input runs through one chain to both outputs. ZMStereoPhaser steps its LFO every sample, ramps
 * sweep and gains per tick and runs one chain per channel on shared coefficients.
 */
#include "Shared/ZMLib/Modulation/ZMPhaser2.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kSecondGroup = 3.50995f;  // semitones below the first group

float heldNote(float note) {
    // NaN fails the first test and becomes 4.
    if (!(note > 4.0f))
        return 4.0f;
    return note < 127.0f ? note : 127.0f;
}

float advancePhase(float phase, float step) {
    phase += step;
    // A phase of exactly 1 stays; ZMWaveTableRead reads it as point 0.
    while (phase > 1.0f)
        phase -= 1.0f;
    return phase;
}

const char* const kNoteSweepNames[3] = {"F", "color", "depth"};

}  // namespace

void ZMNoteSweep::setSampleRate(float sampleRate) {
    feedbackGain = 0.70710677f;
    float p = ZMKernels::poleFromT(2.0f - std::cos(1005.3097f / sampleRate));
    // Holding the pole to 0..1 keeps smoothing in 0..1 too.
    p = p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
    smoothing = 1.0f - p;
    nyquist = 0.5f * sampleRate;
    angular = 3.141593f / sampleRate;
}

void ZMNoteSweep::coefficients(const ZMSystemInfo& info, float note, float& a, float& b) const {
    note = heldNote(note);
    // The note is held before the second group is taken, so b's note runs from 0.49 to 123.49.
    a = ZMKernels::allpassCoefficient(ZMKernels::noteFrequency(info, note), nyquist, angular);
    b = ZMKernels::allpassCoefficient(ZMKernels::noteFrequency(info, note - kSecondGroup), nyquist, angular);
}

// ----------------------------------------------------------------------------

ZMPhaser2::ZMPhaser2(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, 3, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "ZMPhaser2");
    nameParameters(kNoteSweepNames, 3);
    const float start[3] = {0.6299f, 0.4499f, 0.49f};
    for (unsigned i = 0; i < 3; ++i) {
        defaults[i] = start[i];
        setParameter(i, start[i]);
    }
    // setParameter reads no sample-rate values, so the sweep can be set up last.
    onSRATEChange();
}

void ZMPhaser2::onSRATEChange() {
    sweep.setSampleRate(systemInfo->sampleRate);
}

void ZMPhaser2::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        // 0.6299 gives 8 x 0.2499 = 2.0 Hz; 0.5 gives 1 Hz.
        rate = 8.0f * u * u * u;
        break;
    case 1:
        baseNote = 36.0f * u + 46.0f;
        // Both note cases rebuild center from baseNote and amplitude, so their order is free.
        center = baseNote + amplitude;
        break;
    default:
        // Start values give baseNote 62.2 and range 35.5: center 79.96, amplitude 17.76.
        range = 48.0f * u + 12.0f;
        amplitude = 0.5f * range;
        center = amplitude + baseNote;
        break;
    }
}

void ZMPhaser2::clock() {
    lfoPhase = advancePhase(lfoPhase, rate * systemInfo->cPeriod);
    const float lfo = ZMWaveTableRead(eSineTable, lfoPhase);
    note = heldNote(lfo * amplitude + center);
    // coefA and coefB then serve every sample until the next clock.
    sweep.coefficients(*systemInfo, note, coefA, coefB);
}

void ZMPhaser2::setdrywet(float x) {
    // sin(1.570796 - 0.785398 x) and sin(0.785398 x): the sine law over half
    // the range.
    drywet = ZMClampUnit(x);
    const ZMKernels::ZMSineLawGains gains = ZMKernels::sineLawGains(0.5f * drywet);
    dry = gains.dry;
    wet = gains.wet;
}

void ZMPhaser2::blockprocess(float* left, float* right, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    for (int j = 0; j < count; ++j) {
        const float i = left[j];
        // The right input is ignored; both outputs get the same result.
        const float y = chain.run(i, coefA, coefB, sweep);
        left[j] = right[j] = y * wet + i * dry;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        chain.clear();
}

void ZMPhaser2::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "todo");
}

// ----------------------------------------------------------------------------

ZMStereoPhaser::ZMStereoPhaser(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 3, info, list),
      amplitude(&info, 1e-7f),
      center(&info, 1e-7f),
      dry(&info, 1e-7f),
      wet(&info, 1e-7f) {
    std::snprintf(effectName, kZMEffectNameSize, "Phaser");
    nameParameters(kNoteSweepNames, 3);
    // The first ramps glide from these values to the parameter targets.
    amplitude.jumpTo(6.0f);
    center.jumpTo(52.0f);
    crossfade = ZMKernels::ZMGlide{0.000321f, 0.0f, 0.000123f, 0.0f};
    onSRATEChange();
    const float start[3] = {0.249692f, 0.5f, 0.51f};
    for (unsigned i = 0; i < 3; ++i) {
        defaults[i] = start[i];
        setParameter(i, start[i]);
    }
}

void ZMStereoPhaser::onSRATEChange() {
    sweep.setSampleRate(systemInfo->sampleRate);
}

void ZMStereoPhaser::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        // 0.05 to 0.7 Hz; 0.249692 gives 0.212 Hz.
        rate = 0.65f * u + 0.05f;
        break;
    case 1:
        baseNote = 36.0f * u + 46.0f;
        // Uses amplitude's target, so center aims at the final sweep; start values give 64 + 18.24
        // = 82.24.
        center.setTarget(baseNote + amplitude.target);
        break;
    default: {
        const float half = 0.5f * (48.0f * u + 12.0f);
        amplitude.setTarget(half);
        center.setTarget(half + baseNote);
        break;
    }
    }
}

void ZMStereoPhaser::gainTargets() {
    // Gains follow the glide's current value, not its target.
    const ZMKernels::ZMSineLawGains g = ZMKernels::sineLawGains(crossfade.current);
    dry.setTarget(g.dry);
    wet.setTarget(g.wet);
}

void ZMStereoPhaser::clock() {
    amplitude.clock();
    center.clock();
    crossfade.clock();
    // Comes after crossfade.clock and before the gain ramps, so they head for the glide's new
    // position.
    gainTargets();
    dry.clock();
    wet.clock();
}

void ZMStereoPhaser::setdrywet(float x) {
    const float u = ZMClampUnit(x);
    drywet = u;
    const float target = 0.5f * u;
    // An unchanged target must not restart the glide in flight.
    if (target == crossfade.target)
        return;
    crossfade.setTarget(target, 22.0f, *systemInfo);
    gainTargets();
}

void ZMStereoPhaser::blockprocess(float* left, float* right, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    // The LFO is stepped each sample here, so the step is rate / sample rate.
    const float step = rate / systemInfo->sampleRate;
    for (int j = 0; j < count; ++j) {
        const float amp = amplitude.advance();
        const float mid = center.advance();
        const float d = dry.advance();
        const float w = wet.advance();
        lfoPhase = advancePhase(lfoPhase, step);
        float a;
        float b;
        // coefficients() holds the swept note to 4..127.
        sweep.coefficients(*systemInfo, ZMWaveTableRead(eSineTable, lfoPhase) * amp + mid, a, b);
        const float il = left[j];
        const float ir = right[j];
        // The chains share a and b and differ only in input and state.
        left[j] = chainLeft.run(il, a, b, sweep) * w + il * d;
        right[j] = chainRight.run(ir, a, b, sweep) * w + ir * d;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        chainLeft.clear();
        chainRight.clear();
    }
}

void ZMStereoPhaser::getParameterValueString(unsigned, float x, char* text) {
    ZMPercentText(100.0f * x, text);
}
