#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The coefficient tables' row that the sample rates use, columns 0 to 5.
constexpr float kTableB[ZMModelAmpASLM::kTableColumns] = {0.0f,         0.214646995f, 0.416182995f,
                                                          0.604835987f, 0.781283021f, 0.946390986f};
constexpr float kTableD[ZMModelAmpASLM::kTableColumns] = {0.516691983f, 0.499962002f, 0.478720993f,
                                                          0.454108f,    0.426640004f, 0.396649003f};
constexpr float kTableF[ZMModelAmpASLM::kTableColumns] = {9.99999997e-07f, 0.693767011f, 1.19351006f,
                                                          1.50759995f,     1.50759995f,  1.50759995f};
constexpr float kTableH[ZMModelAmpASLM::kTableColumns] = {2.01375008f,  1.31211996f,  0.808731019f,
                                                          0.493236989f, 0.493236989f, 0.493236989f};

constexpr float kDriveScale = 1.527575f;
constexpr float kLevelScale = 0.5656f;
constexpr float kInputShelfHz = 1432.4652f;
constexpr float kInputShelfGain = -0.7473631f;
constexpr float kOutputShelfHz = 510.45413f;
constexpr float kOutputShelfGain = 0.989535f;
constexpr float kOutputLowPassHz = 5500.0f;
constexpr float kInputAverage = 0.2777778f;
constexpr float kBlockerScale = 816.814697f;
constexpr float kDriveLimit = 20.0f;
constexpr float kExpLimit = 80.0f;
// Clipper arguments: the interpolation of values within +-20 stays within
// +-23.74; beyond +-30 the curve is flat at its ends anyway.
constexpr float kClipLimit = 30.0f;
constexpr double kRampSnap = 1e-7;

// Spline weights of the fourfold interpolation and of the decimator.
constexpr float kW0 = 0.867f;
constexpr float kW1 = 0.226563f;
constexpr float kW2 = 0.023438f;
constexpr float kW3 = 0.07f;
constexpr float kHalfA = 0.5625f;
constexpr float kHalfB = 0.0625f;

// tan approximation of the prewarped one-poles.
float tanApprox(float x) {
    return x + x * x * x * (0.333332986f + 0.133332998f * x * x);
}

// The fast exponential for a finite v within +-kExpLimit: there the upper
// word stays a positive 32-bit integer and the value a finite float.
inline float expBits(float v) {
    const double r = 1485963.0 * static_cast<double>(v) + 1072632447.0;
    const std::int32_t upper = static_cast<std::int32_t>(r);
    return static_cast<float>(
        std::bit_cast<double>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(upper)) << 32));
}

// The clipper for |v| up to 24 (the interpolated values of driven samples
// held within +-20), where every argument of expBits stays within its
// bound.
inline float clipBounded(float v) {
    const float ev = expBits(v);
    const float p = v * (1.0f + expBits(-0.75f * std::sqrt(std::fabs(v))));
    return (ev - expBits(-p)) / (ev + 1.0f / ev);
}

#if defined(__SSE2__)
// The same two functions on four lanes at once, with the same operations
// (so the same results).
inline __m128 expBits4(__m128 v) {
    const __m128d scale = _mm_set1_pd(1485963.0);
    const __m128d offset = _mm_set1_pd(1072632447.0);
    const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), scale), offset);
    const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), scale), offset);
    // Each truncated word becomes the upper half of a double whose lower
    // half is 0.
    const __m128i zero = _mm_setzero_si128();
    const __m128d dLow = _mm_castsi128_pd(_mm_unpacklo_epi32(zero, _mm_cvttpd_epi32(low)));
    const __m128d dHigh = _mm_castsi128_pd(_mm_unpacklo_epi32(zero, _mm_cvttpd_epi32(high)));
    return _mm_movelh_ps(_mm_cvtpd_ps(dLow), _mm_cvtpd_ps(dHigh));
}

inline __m128 clipBounded4(__m128 v) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 ev = expBits4(v);
    const __m128 root = _mm_sqrt_ps(_mm_andnot_ps(sign, v));
    const __m128 t = expBits4(_mm_mul_ps(_mm_set1_ps(-0.75f), root));
    const __m128 p = _mm_mul_ps(v, _mm_add_ps(_mm_set1_ps(1.0f), t));
    const __m128 numerator = _mm_sub_ps(ev, expBits4(_mm_xor_ps(p, sign)));
    const __m128 denominator = _mm_add_ps(ev, _mm_div_ps(_mm_set1_ps(1.0f), ev));
    return _mm_div_ps(numerator, denominator);
}
#endif

// The clipper on four values within +-24, as the sample loop runs it: one
// 4-lane vector where the build has SSE2, else the scalar clipper four times.
inline void clipBoundedFour(const float m[4], float z[4]) {
#if defined(__SSE2__)
    _mm_storeu_ps(z, clipBounded4(_mm_loadu_ps(m)));
#else
    for (int k = 0; k < 4; ++k)
        z[k] = clipBounded(m[k]);
#endif
}

}  // namespace

float ZMModelAmpASLM::fastExp(float v) {
    float x = v;
    if (!(x > -kExpLimit))
        x = std::isnan(v) ? 0.0f : -kExpLimit;
    else if (x > kExpLimit)
        x = kExpLimit;
    return expBits(x);
}

float ZMModelAmpASLM::clip(float v) {
    float x = v;
    if (!(x > -kClipLimit))
        x = std::isnan(v) ? 0.0f : -kClipLimit;
    else if (x > kClipLimit)
        x = kClipLimit;
    return clipBounded(x);
}

void ZMModelAmpASLM::clipFour(const float in[4], float out[4]) {
    clipBoundedFour(in, out);
}

ZMModelAmpASLM::ZMModelAmpASLM(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      drive(&info, kRampSnap),
      level(&info, kRampSnap) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "ZMModelAmpASLM");
    onSRATEChange();
    std::snprintf(paramNames[kDrive], kZMParamNameSize, "%s", "Drv01");
    defaults[kDrive] = 0.56f;
    setParameter(kDrive, 0.56f);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMModelAmpASLM::~ZMModelAmpASLM() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMModelAmpASLM::onSRATEChange() {
    const float fs = systemInfo->sampleRate;
    inputShelf.set(tanApprox(3.14159298f / fs * std::min(kInputShelfHz, fs)));
    outputShelf.set(tanApprox(3.14159298f / fs * std::min(kOutputShelfHz, fs)));
    outputLowPass.set(tanApprox(3.14159012f / fs * std::min(fs, kOutputLowPassHz)));
    blockerCoefficient = kBlockerScale / fs;

    // The straight line through columns h and h + 1, read at q (beyond
    // column h + 1 when the weight exceeds 1).
    tablePosition = std::clamp(100000.0f / fs, 0.0f, kMaxTablePosition);
    const int e = static_cast<int>(tablePosition - 0.5f);
    tableColumn = std::clamp(e, 0, kTableColumns - 2);
    tableWeight = e >= 10 ? 0.0f : tablePosition - static_cast<float>(e);
    const float w = tableWeight;
    const int h = tableColumn;
    coefB = (1.0f - w) * kTableB[h] + w * kTableB[h + 1];
    coefD = (1.0f - w) * kTableD[h] + w * kTableD[h + 1];
    coefF = (1.0f - w) * kTableF[h] + w * kTableF[h + 1];
    coefH = (1.0f - w) * kTableH[h] + w * kTableH[h + 1];
}

void ZMModelAmpASLM::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    if (index != kDrive)
        return;
    driveValue = ZMClampUnit(value);
    driveDb = 48.0f * driveValue + 6.0f;
    drive.setTarget(std::pow(10.0, static_cast<double>(driveDb) / 20.0) * static_cast<double>(kDriveScale));
    levelDb = 1.0f - 15.0f * driveValue;
    level.setTarget(std::pow(10.0, static_cast<double>(levelDb) / 20.0) * static_cast<double>(kLevelScale));
}

void ZMModelAmpASLM::clock() {
    drive.clock();
    level.clock();
}

bool ZMModelAmpASLM::needsClock() const {
    return true;
}

void ZMModelAmpASLM::setdrywet(float) {}

void ZMModelAmpASLM::blockprocessWet(float* left, float* right, int count) {
    const float B = coefB, D = coefD, F = coefF, H = coefH;
    const float blocker = blockerCoefficient;
    // Working copies, so that the states stay in registers while the
    // buffers are written.
    const OnePole inShelf = inputShelf, outShelf = outputShelf, outLowPass = outputLowPass;
    ZMParamSmoother g = drive, out = level;
    State s = state;

    for (int i = 0; i < count; ++i) {
        const float x = left[i];
        const float gain = static_cast<float>(g.advance());

        // Input shelf and average.
        const float s1 = x + kInputShelfGain * inShelf.run(x, s.inputShelf);
        const float u = kInputAverage * (s1 + s.shelfPrevious);
        s.shelfPrevious = s1;

        // Filter A, averaged, then filter B.
        s.bandA += B * s.highA;
        s.lowA += B * s.bandA;
        s.highA = u - D * s.bandA - s.lowA;
        const float a = 0.5f * (s.lowA + s.lowAPrevious);
        s.lowAPrevious = s.lowA;
        s.bandB = (a - s.lowB - H * s.bandB) * F + s.bandB;
        s.lowB = s.bandB * F + s.lowB;
        if (!std::isfinite(s.lowB)) {
            // A non-finite input must not leave the filters stuck.
            s = State{};
            static_cast<void>(out.advance());
            left[i] = 0.0f;
            right[i] = 0.0f;
            continue;
        }

        // Drive, held within +-20.
        const float d = std::clamp(s.lowB * gain, -kDriveLimit, kDriveLimit);

        // Fourfold upsampling; the oversampled stream runs one input
        // sample late.
        const float x0 = d, x1 = s.driven[0], x2 = s.driven[1], x3 = s.driven[2];
        const float m0 = -kW2 * x0 + kW1 * x1 + kW0 * x2 - kW3 * x3;
        const float m1 = kHalfA * (x1 + x2) - kHalfB * (x0 + x3);
        const float m2 = -kW3 * x0 + kW0 * x1 + kW1 * x2 - kW2 * x3;
        const float m3 = x1;
        s.driven[2] = x2;
        s.driven[1] = x1;
        s.driven[0] = x0;

        // The clipper on the four oversampled values as one 4-lane vector.
        alignas(16) const float m[4] = {m0, m1, m2, m3};
        alignas(16) float z[4];
        clipBoundedFour(m, z);
        const float z0 = z[0], z1 = z[1], z2 = z[2], z3 = z[3];

        // Decimation: a symmetric 15-tap filter over this and the previous
        // three samples' clipped values.
        float y = 0.25f
                  * (s.z0Previous + kW0 * (s.z1History[0] + s.z3History[1]) + kW1 * (s.z1History[1] + s.z3History[0])
                     - kW2 * (s.z1History[2] + z3) - kW3 * (z1 + s.z3History[2])
                     + kHalfA * (s.z2History[0] + s.z2History[1]) - kHalfB * (z2 + s.z2History[2]));
        s.z0Previous = z0;
        s.z1History[2] = s.z1History[1];
        s.z1History[1] = s.z1History[0];
        s.z1History[0] = z1;
        s.z2History[2] = s.z2History[1];
        s.z2History[1] = s.z2History[0];
        s.z2History[0] = z2;
        s.z3History[2] = s.z3History[1];
        s.z3History[1] = s.z3History[0];
        s.z3History[0] = z3;

        // Output level, shelf, low-pass and blocker.
        y *= static_cast<float>(out.advance());
        const float o1 = y + kOutputShelfGain * outShelf.run(y, s.outputShelf);
        const float o2 = outLowPass.run(o1, s.outputLowPass);
        const float result = o2 - s.blockerSum1;
        const float sum = blocker * s.blockerPrevious + s.blockerSum2;
        s.blockerSum2 = s.blockerSum1;
        s.blockerSum1 = sum;
        s.blockerPrevious = result;

        left[i] = result;
        right[i] = result;
    }

    state = s;
    drive = g;
    level = out;
}

void ZMModelAmpASLM::getParameterValueString(unsigned, float, char* out) {
    ZMFormatValueText(out, "%s", "todo");
}
