/*
 * Implements the level module's signal path: each wet sample is quantised by the smoothed crush
 * step with one of four curves, then held for a length set by the Samplerate value and hold mode,
 * then panned and scaled by the smoothed volume. setParameter turns each normalised value into a
 * smoother target, clock recomputes the smoothers' steps each control period, and blockprocessWet
 * advances each smoother once per sample. prepare clears the hold so the next block captures its
 * first sample fresh. The attribute setters clamp into the same option lists that
 * getAttributeOptions reports.
 */
#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/Text/ZMStringUtils.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr const char* kCurveNames[] = {"Normal", "Hi", "Low", "Clip"};
constexpr const char* kHoldNames[] = {"Normal", "Dynamic", "Absurd"};
constexpr int kNumCurves = 4;
constexpr int kNumHoldModes = 3;

// Quantisation steps at or below this are treated as off: the step's
// reciprocal would overflow, and no such step is audible.
constexpr float kMinCrushStep = 1e-30f;
// Longest hold in samples (a hold this long is far beyond anything the
// parameter range asks for; it only keeps the conversion defined).
constexpr double kMaxHold = 1e9;
constexpr float kAbsurdDecay = 0.95f;
constexpr float kWholeFloats = 8388608.0f;  // 2^23

// Brings an out-of-list value to the nearest option: -2 gives 0, and 7 with a count of 4 gives 3.
int clampOption(int value, int count) {
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

void appendAll(std::vector<std::string>& out, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        out.emplace_back(names[i]);
}

}  // namespace

ZMAmperSTEPCAIRN::ZMAmperSTEPCAIRN(long idArg, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(idArg), kNumParams, info, list),
      smoothers{ZMParamSmoother(&info), ZMParamSmoother(&info), ZMParamSmoother(&info), ZMParamSmoother(&info)} {
    ZMStrCpy(effectName, "Amper", sizeof effectName);
    ZMStrCpy(paramNames[kVolume], "Volume", kZMParamNameSize);
    ZMStrCpy(paramNames[kPan], "Pan", kZMParamNameSize);
    ZMStrCpy(paramNames[kCrush], "Crush", kZMParamNameSize);
    ZMStrCpy(paramNames[kSamplerate], "Samplerate", kZMParamNameSize);
    // The class-qualified calls give the smoothers their starting targets through this class's
    // mapping.
    ZMAmperSTEPCAIRN::setParameter(kVolume, 0.5f);
    ZMAmperSTEPCAIRN::setParameter(kPan, 0.5f);
    ZMAmperSTEPCAIRN::setParameter(kCrush, 0.0f);
    ZMAmperSTEPCAIRN::setParameter(kSamplerate, 0.0f);
}

ZMAmperSTEPCAIRN::~ZMAmperSTEPCAIRN() = default;

void ZMAmperSTEPCAIRN::setParameter(unsigned index, float value) {
    if (index >= numParams)
        return;
    values[index] = value;
    const double v = value;
    switch (index) {
    case kVolume:
        smoothers[kVolume].setTarget(2.0 * v);
        break;
    case kPan:
        smoothers[kPan].setTarget(v);
        break;
    case kCrush:
        // A cubic curve keeps small settings fine-grained: v = 0.5 gives a step of 0.05, and v = 1
        // gives the largest step, 0.4.
        smoothers[kCrush].setTarget(0.4 * v * v * v);
        break;
    case kSamplerate:
        smoothers[kSamplerate].setTarget(v);
        break;
    default:
        break;
    }
}

void ZMAmperSTEPCAIRN::setAttribute(int index, int value) {
    switch (index) {
    case kCurveAttribute:
        crushCurve = clampOption(value, kNumCurves);
        break;
    case kHoldAttribute:
        holdMode = clampOption(value, kNumHoldModes);
        break;
    case kMixModeAttribute:
        mixMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMAmperSTEPCAIRN::getAttribute(int index) const {
    switch (index) {
    case kCurveAttribute:
        return crushCurve;
    case kHoldAttribute:
        return holdMode;
    case kMixModeAttribute:
        return mixMode;
    default:
        return 0;
    }
}

void ZMAmperSTEPCAIRN::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kCurveAttribute:
        appendAll(out, kCurveNames, kNumCurves);
        break;
    case kHoldAttribute:
        appendAll(out, kHoldNames, kNumHoldModes);
        break;
    case kMixModeAttribute:
        appendAll(out, ZMDryWetMixer::kModeNames, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

void ZMAmperSTEPCAIRN::clock() {
    for (ZMParamSmoother& s : smoothers)
        s.clock();
}

// A cleared holdCount makes the first sample of the run take a new held value.
bool ZMAmperSTEPCAIRN::prepare() {
    if (!keepSmoothing) {
        for (ZMParamSmoother& s : smoothers)
            s.snap();
    }
    heldL = 0.0f;
    heldR = 0.0f;
    holdCount = 0;
    return true;
}

bool ZMAmperSTEPCAIRN::needsClock() const {
    return true;
}

// Truncation toward zero in floating point: equal to the integer form
// wherever that is defined, and defined for every step. Floats of 2^23 and
// above are whole already (and NaN stays NaN), so only smaller magnitudes
// go through the integer conversion.
inline float ZMAmperSTEPCAIRN::quantise(float x, float inverseStep, float step) const {
    // Example: x = 0.37 with a step of 0.25 (inverse 4) gives y = 1.48, truncated to 1, so the
    // result is 0.25.
    const float y = x * inverseStep;
    const float whole = std::fabs(y) < kWholeFloats ? static_cast<float>(static_cast<std::int32_t>(y)) : y;
    return whole * step;
}

inline float ZMAmperSTEPCAIRN::crush(float x, float inv, float step) const {
    const float sign = x > 0.0f ? 1.0f : -1.0f;
    switch (crushCurve) {
    // Quantises the square root and squares it back, so steps are finer near zero: x = 0.36 with a
    // step of 0.25 gives sqrt 0.6, then 0.5, then 0.25.
    case kCurveHi: {
        const float r = quantise(std::sqrt(std::fabs(x)), inv, step);
        return sign * r * r;
    }
    case kCurveLow:
        return sign * std::sqrt(std::fabs(quantise(x * x, inv, step)));
    case kCurveClip: {
        // The input is boosted by k before quantising and clamped to ±1, then divided back: with a
        // step of 0.25, k = 6 and x = 0.5 gives 3, clamped to 1, so the output is about 0.167.
        const float k = 20.0f * step + 1.0f;
        float y = quantise(x * k, inv, step);
        y = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
        return y / k;
    }
    default:
        return quantise(x, inv, step);
    }
}

int ZMAmperSTEPCAIRN::holdLength(float left) const {
    const double r = values[kSamplerate];
    // Normal and Absurd use 200 r^2: r = 0.5 gives 50 samples. Dynamic scales the length with the
    // left input: r = 0.5 and left = 0.2 give 20. The raw stored value is used, not the smoother.
    const double length = holdMode == kHoldDynamic ? 200.0 * r * std::fabs(static_cast<double>(left)) : 200.0 * r * r;
    // Zero, negative and NaN lengths all give 0, which makes every sample a fresh capture.
    if (!(length > 0.0))
        return 0;
    return static_cast<int>(length < kMaxHold ? length : kMaxHold);
}

void ZMAmperSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
    ZMParamSmoother& volume = smoothers[kVolume];
    ZMParamSmoother& pan = smoothers[kPan];
    ZMParamSmoother& crushStep = smoothers[kCrush];
    ZMParamSmoother& rate = smoothers[kSamplerate];
    float lastStep = 0.0f;
    float lastInverse = 0.0f;
    for (int i = 0; i < count; ++i) {
        float l = left[i];
        float r = right[i];

        const float q = static_cast<float>(crushStep.advance());
        // Steps at or below the threshold skip crushing entirely. The reciprocal is recomputed
        // only when the smoothed step changes.
        if (q > kMinCrushStep) {
            if (q != lastStep) {
                lastStep = q;
                lastInverse = 1.0f / q;
            }
            l = crush(l, lastInverse, q);
            r = crush(r, lastInverse, q);
        }

        rate.advance();
        // A capture sets holdCount to the length L, and L - 1 decrements follow before the next
        // capture. Each captured value therefore lasts L samples: 50 gives 50, while 0 or 1 gives
        // no hold.
        if (holdCount <= 1) {
            holdCount = holdLength(l);
            heldL = l;
            heldR = r;
        } else {
            --holdCount;
        }
        // The decay applies on every sample, the capture sample included, so held values fade by
        // 5% per sample until the next capture.
        if (holdMode == kHoldAbsurd) {
            heldL *= kAbsurdDecay;
            heldR *= kAbsurdDecay;
        }
        l = heldL;
        r = heldR;

        const double p = pan.advance();
        // Balance pan: only the far side is attenuated. p = 0.75 gives a left gain of 0.5 and a
        // right gain of 1, and p = 0.5 leaves both at 1.
        const float gainL = p > 0.5 ? static_cast<float>(2.0 - 2.0 * p) : 1.0f;
        const float gainR = p < 0.5 ? static_cast<float>(2.0 * p) : 1.0f;
        const float v = static_cast<float>(volume.advance());
        left[i] = gainL * v * l;
        right[i] = gainR * v * r;
    }
}

void ZMAmperSTEPCAIRN::getParameterValueString(unsigned index, float value, char* out) {
    switch (index) {
    case kVolume:
        // Volume shows 200 v, matching its gain of 2 v: 0.5 reads as "100.00%".
        ZMFormatValueText(out, "%3.2f%%", static_cast<double>(value * 200.0f));
        break;
    case kPan:
    case kCrush:
    case kSamplerate:
        ZMFormatValueText(out, "%3.2f%%", static_cast<double>(value * 100.0f));
        break;
    default:
        break;
    }
}
