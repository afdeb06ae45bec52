/*
 * Ring modulator effect: each sample passes through a compensated soft-saturation drive, then its
 * gain is modulated by a carrier oscillator whose frequency an LFO can scale. Four parameter
 * smoothers carry Drive, Ring Amt, Ring Freq and Lfo Speed. setParameter sets their targets,
 * clock() steps them once per control tick, and blockprocessWet reads one value from each per
 * sample. prepare() snaps the smoothers and zeroes both phases, so each run starts from the same
 * carrier position. The right channel can use the same carrier at a phase offset chosen by the
 * stereo width attribute.
 */
#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/DSP/ZMWaveShapes.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kInvTwoPi = 1.0f / kTwoPi;

// Right-channel carrier offsets of the width options.
constexpr float kWidthOffsets[ZMWarpiRing::kNumWidths] = {0.0f, 7.0f * kPi / 4.0f, 3.0f * kPi / 2.0f, kPi};

const char* const kWidthNames[ZMWarpiRing::kNumWidths] = {"Off", "Lo Width", "MID Width", "HI Width"};
const char* const kShapeNames[ZMWarpiRing::kNumShapes] = {"Sine", "Triangular", "Parabol"};
const char* const kLfoNames[ZMWarpiRing::kNumLfoModes] = {"OFF", "LO Amt Sine", "HI Amt Sine", "LO Amt Square",
                                                          "HI Amt Square"};

// Brings an option index into 0 ... count - 1, for example clampOption(7, 4) gives 3 and -2 gives
// 0.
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

// Frequency factor of the LFO on the carrier, by mode, for the LFO phase
// (radians) and its sine.
float lfoFactor(int mode, float phase, float s) {
    // Sine modes swing the carrier factor over 0.75 ... 1.75 (Lo) or 0.3 ... 2.7 (Hi). Square
    // modes use the high factor while the LFO phase is in its first half (up to pi).
    switch (mode) {
    case ZMWarpiRing::LfoOff:
        return 1.0f;
    case ZMWarpiRing::LfoLoSine:
        return 0.5f * s + 1.25f;
    case ZMWarpiRing::LfoHiSine:
        return 1.2f * s + 1.5f;
    case ZMWarpiRing::LfoLoSquare:
        return phase <= kPi ? 2.0f : 0.75f;
    case ZMWarpiRing::LfoHiSquare:
        return phase <= kPi ? 2.5f : 0.3f;
    default:
        return s + 1.0f;
    }
}

}  // namespace

ZMWarpiRing::ZMWarpiRing(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      smoothers{ZMParamSmoother(&info), ZMParamSmoother(&info), ZMParamSmoother(&info), ZMParamSmoother(&info)} {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Ring");
    const char* const names[kMix] = {"Drive", "Ring Amt", "Ring Freq", "Lfo Speed"};
    for (unsigned i = 0; i < kMix; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
    // Parameters 0 to 3 go through setParameter so that their smoothers get targets before the
    // first prepare.
    setParameter(kDrive, 0.5f);
    setParameter(kRingAmount, 0.5f);
    setParameter(kRingFreq, 0.0f);
    setParameter(kLfoSpeed, 0.0f);
}

void ZMWarpiRing::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    // Index 4, the mix, has no smoother: only the base class stores it.
    if (index < kMix)
        smoothers[index].setTarget(ZMClampUnit(value));
}

void ZMWarpiRing::setAttribute(int index, int value) {
    switch (index) {
    case kStereoWidthAttribute:
        stereoWidth = clampOption(value, kNumWidths);
        break;
    case kCarrierShapeAttribute:
        carrierShape = clampOption(value, kNumShapes);
        break;
    case kLfoModeAttribute:
        lfoMode = clampOption(value, kNumLfoModes);
        break;
    case kMixModeAttribute:
        mixMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMWarpiRing::getAttribute(int index) const {
    switch (index) {
    case kStereoWidthAttribute:
        return stereoWidth;
    case kCarrierShapeAttribute:
        return carrierShape;
    case kLfoModeAttribute:
        return lfoMode;
    case kMixModeAttribute:
        return mixMode;
    default:
        return 0;
    }
}

void ZMWarpiRing::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kStereoWidthAttribute:
        appendNames(kWidthNames, out);
        break;
    case kCarrierShapeAttribute:
        appendNames(kShapeNames, out);
        break;
    case kLfoModeAttribute:
        appendNames(kLfoNames, out);
        break;
    case kMixModeAttribute:
        appendNames(ZMDryWetMixer::kModeNames, out);
        break;
    default:
        break;
    }
}

void ZMWarpiRing::clock() {
    for (ZMParamSmoother& s : smoothers)
        s.clock();
}

// Snapping avoids a glide from stale smoother values at the start of a run.
bool ZMWarpiRing::prepare() {
    for (ZMParamSmoother& s : smoothers)
        s.snap();
    carrierPhase = 0.0f;
    lfoPhase = 0.0f;
    return true;
}

bool ZMWarpiRing::needsClock() const {
    return true;
}

float ZMWarpiRing::carrierFrequency(float e, float m) {
    if (e >= 0.3f)
        return (9000.0f * e - 2700.0f) * m + 31.0f;
    return 99.99f * e * m + 1.0f;
}

float ZMWarpiRing::carrier(float phase, int shape) {
    switch (shape) {
    case ShapeSine:
        return std::sin(phase);
    case ShapeTriangular:
        return __zmtri__(phase * kInvTwoPi);
    case ShapeParabol: {
        const float c = __zmtri__(phase * kInvTwoPi);
        // Squares the triangle's magnitude but keeps its sign, so the shape stays bipolar.
        return c * std::fabs(c);
    }
    default:
        return 0.0f;
    }
}

void ZMWarpiRing::blockprocessWet(float* left, float* right, int count) {
    const float invRate = 1.0f / systemInfo->sampleRate;
    const float widthOffset = kWidthOffsets[stereoWidth];
    ZMParamSmoother& drive = smoothers[kDrive];
    ZMParamSmoother& ringAmt = smoothers[kRingAmount];
    ZMParamSmoother& ringFreq = smoothers[kRingFreq];
    ZMParamSmoother& lfoSpeed = smoothers[kLfoSpeed];

    for (int i = 0; i < count; ++i) {
        // Drive: a soft saturation whose level loss is compensated.
        const float d = static_cast<float>(drive.advance());
        // d = 0 gives t = 0.99, u = 0 and k = 0, which passes the sample unchanged. d = 1 gives k
        // of about 198 and a compensation of about 0.167. d = 0.5 gives k of about 5.77 and a
        // compensation of about 0.53.
        const float t = 0.99f * (1.0f - d) * (1.0f - d);
        const float u = 0.99f - t;
        const float k = 2.0f * u / (t + 0.00999999f);
        const float compensation = 1.0f - 0.85f * u * u;
        float l = left[i];
        float r = right[i];
        l = (k + 1.0f) * l / (std::fabs(l) * k + 1.0f) * compensation;
        r = (k + 1.0f) * r / (std::fabs(r) * k + 1.0f) * compensation;

        // LFO on the carrier frequency.
        const float lfoRate = static_cast<float>(lfoSpeed.advance()) * 250.0f + 0.1f;
        // The increment is in radians per sample: rate / fs, as the header describes.
        lfoPhase += lfoRate * invRate;
        if (lfoPhase >= kTwoPi)
            lfoPhase -= kTwoPi;
        const float m = lfoFactor(lfoMode, lfoPhase, std::sin(lfoPhase));

        // Carrier.
        const float f = carrierFrequency(static_cast<float>(ringFreq.advance()), m);
        carrierPhase += f * invRate;
        if (carrierPhase >= kTwoPi)
            carrierPhase -= kTwoPi;
        const float cl = carrier(carrierPhase, carrierShape);
        float cr = cl;
        if (stereoWidth != WidthOff) {
            // The phase and the offset are each below 2 pi, so one subtraction keeps the sum in
            // range.
            float p = carrierPhase + widthOffset;
            if (p >= kTwoPi)
                p -= kTwoPi;
            cr = carrier(p, carrierShape);
        }

        // Ring modulation.
        const float a = static_cast<float>(ringAmt.advance());
        // a = 0 leaves the driven signal at unity gain, and a = 1 multiplies it fully by the
        // carrier. With a = 0.5 and a carrier of -1, the gain is 0.
        left[i] = l * ((1.0f - a) + a * cl);
        right[i] = r * ((1.0f - a) + a * cr);
    }
}

void ZMWarpiRing::getParameterValueString(unsigned index, float value, char* out) {
    switch (index) {
    case kDrive:
    case kRingAmount:
        ZMFormatValueText(out, "%3.2f%%", static_cast<double>(value * 100.0f));
        break;
    case kRingFreq: {
        // Uses the same mapping as carrierFrequency with m = 1: 9000 v - 2669 equals (9000 v -
        // 2700) + 31. The shown value therefore ignores the LFO.
        const float f = value < 0.3f ? 99.99f * value + 1.0f : 9000.0f * value - 2669.0f;
        // Values from 100 Hz up are shown without decimals, lower ones with one. For example, 0.1
        // gives about 11.0.
        if (f >= 100.0f)
            ZMFormatValueText(out, "%4.f%%HZ", static_cast<double>(f));
        else
            ZMFormatValueText(out, "%2.1f%%HZ", static_cast<double>(f));
        break;
    }
    case kLfoSpeed:
        ZMFormatValueText(out, "%4.1f%%HZ", static_cast<double>(value * 250.0f + 0.1f));
        break;
    default:
        break;
    }
}
