/*
 * Computes the chain's sample-rate-dependent coefficients and gives the scalar forms of the fast
 * exponential and the shaper; the inline sample loop only reads the values set here.
 */
#include "Shared/ZMLib/Distortion/ZMModelAmpCore.h"

namespace {

constexpr float kInputShelfHz = 1432.4652f;
constexpr float kOutputShelfHz = 510.45413f;
constexpr float kOutputLowPassHz = 5500.0f;
constexpr float kBlockerScale = 816.814697f;

// tan approximation of the pre-warped one-poles.
float tanApprox(float x, float fifth) {
    // With fifth = kFifthTerm this is the tangent series x + x^3/3 + 2x^5/15, cut after the fifth
    // power.
    return x + x * x * x * (0.333332986f + fifth * x * x);
}

// v held within +-limit, NaN as 0.
float held(float v, float limit) {
    // The negated comparison catches NaN as well as values at or below -limit: held(NaN, 80) is 0
    // and held(-100, 80) is -80.
    if (!(v > -limit))
        return std::isnan(v) ? 0.0f : -limit;
    return v > limit ? limit : v;
}

}  // namespace

void ZMModelAmpCore::setSampleRate(float fs, float outputFifth) {
    inputShelf.set(tanApprox(3.14159298f / fs * std::min(kInputShelfHz, fs), kFifthTerm));
    outputShelf.set(tanApprox(3.14159298f / fs * std::min(kOutputShelfHz, fs), kFifthTerm));
    outputLowPass.set(tanApprox(3.14159012f / fs * std::min(fs, kOutputLowPassHz), outputFifth));
    blockerCoefficient = kBlockerScale / fs;

    // The straight line through knots h and h + 1, read at the position
    // (beyond knot h + 1 when the weight exceeds 1).
    position = std::clamp(100000.0f / fs, 0.0f, kMaxCurvePosition);
    // At 48000 Hz the position is 2.0833, g is 1 and the weight 1.0833, so coefA is -0.0833 x
    // 0.2146 + 1.0833 x 0.4162, about 0.433.
    const int g = static_cast<int>(position - 0.5f);
    knot = std::clamp(g, 0, kKnots - 2);
    weight = g >= 10 ? 0.0f : position - static_cast<float>(g);
    const float w = weight;
    const int h = knot;
    coefA = (1.0f - w) * kCurveA[h] + w * kCurveA[h + 1];
    coefB = (1.0f - w) * kCurveB[h] + w * kCurveB[h + 1];
    coefC = (1.0f - w) * kCurveC[h] + w * kCurveC[h + 1];
    coefD = (1.0f - w) * kCurveD[h] + w * kCurveD[h + 1];
}

float ZMModelAmpCore::fexp(float v) {
    return fexpBounded(held(v, kExpLimit));
}

float ZMModelAmpCore::shaper(float v) {
    const float x = held(v, kShaperLimit);
    const float ev = fexpBounded(x);
    const float p = x * (1.0f + fexpBounded(-0.75f * std::sqrt(std::fabs(x))));
    return (ev - fexpBounded(-p)) / (ev + 1.0f / ev);
}
