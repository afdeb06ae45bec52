#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <immintrin.h>

namespace {

constexpr float kDampScale = 0.4f;
constexpr float kRoomScale = 0.28f;
constexpr float kRoomOffset = 0.7f;
constexpr float kSmallFilterX = 0.11f;  // damping q = 0.89
// The width ramp snaps when its step falls inside this uneven band.
constexpr float kWidthSnapLow = -1e-7f;
constexpr float kWidthSnapHigh = 1e-8f;
// Buffer values below kTinyValue are set to zero, so that a decaying tail
// never leaves denormals circulating; values that are not finite (bad
// input) or beyond kHugeValue are dropped too: the module is never
// prepared while it serves as a tail, so they would ring for ever.
constexpr float kTinyValue = 1e-15f;
constexpr float kHugeValue = 1e30f;

inline float flushTiny(float v) {
    const float m = std::fabs(v);
    return (m >= kTinyValue && m <= kHugeValue) ? v : 0.0f;
}

// flushTiny on four lanes (NaN fails both compares and becomes 0 too).
inline __m128 flushTiny4(__m128 v) {
    const __m128 m = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    const __m128 keep = _mm_and_ps(_mm_cmpge_ps(m, _mm_set1_ps(kTinyValue)), _mm_cmple_ps(m, _mm_set1_ps(kHugeValue)));
    return _mm_and_ps(keep, v);
}

inline int advanceIndex(int i, int length) {
    return ++i >= length ? 0 : i;
}

}  // namespace

ZMReverb3SL::ZMReverb3SL(int idArg, ZMSystemInfo& info)
    : ZMTailEffect(idArg, kNumParams, info, nullptr, false),
      gainLeft(&info, kZMSnapBoundFloat),
      gainRight(&info, kZMSnapBoundFloat),
      feedRamp(&info, kZMSnapBoundFloat),
      dryFeedRamp(&info, kZMSnapBoundFloat),
      filterRamp(&info, kZMSnapBoundFloat) {
    for (int side = 0; side < 2; ++side) {
        Channel& c = channels[side];
        const int spread = side == 0 ? 0 : kStereoSpread;
        for (int k = 0; k < kNumCombs; ++k) {
            c.combLength[k] = kCombLengths[k] + spread;
            c.combs[k].alloc(static_cast<unsigned long>(c.combLength[k]));
        }
        for (int k = 0; k < kNumAllpasses; ++k) {
            c.allpassLength[k] = kAllpassLengths[k] + spread;
            c.allpasses[k].alloc(static_cast<unsigned long>(c.allpassLength[k]));
        }
    }
    filterLeft = std::make_unique<ZMBsmallfilter>(1, kSmallFilterX, info);
    filterRight = std::make_unique<ZMBsmallfilter>(1, kSmallFilterX, info);
    filterLeft->f = 0.1;
    filterRight->f = 0.1;
    feed = false;
    reset();
    clock();
    wetScale = kWetScale;

    std::snprintf(effectName, kZMEffectNameSize, "%s", "Reverb");
    const char* const names[kLevel] = {"Size", "Damp", "Width", "Filter"};
    for (unsigned i = 0; i < kLevel; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
    const float defaultValues[kNumParams] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < kNumParams; ++i)
        defaults[i] = defaultValues[i];
}

ZMReverb3SL::~ZMReverb3SL() {
    filterRight.reset();
    filterLeft.reset();
}

void ZMReverb3SL::clearBuffers() {
    for (Channel& c : channels) {
        for (ZMArray<float>& b : c.combs)
            if (!b.empty())
                std::memset(b.data(), 0, b.size() * sizeof(float));
        for (ZMArray<float>& b : c.allpasses)
            if (!b.empty())
                std::memset(b.data(), 0, b.size() * sizeof(float));
    }
}

void ZMReverb3SL::mute() {
    for (Channel& c : channels) {
        for (int k = 0; k < kNumCombs; ++k) {
            c.combIndex[k] = 0;
            c.combStore[k] = 0.0f;
        }
        for (int& i : c.allpassIndex)
            i = 0;
    }
    clearBuffers();
}

void ZMReverb3SL::reset() {
    for (ZMBsmallfilter* f : {filterLeft.get(), filterRight.get()}) {
        f->reset();
        f->f = 0.0;
    }
    mute();
}

bool ZMReverb3SL::prepare() {
    for (ZMBsmallfilter* f : {filterLeft.get(), filterRight.get()}) {
        f->reset();
        f->f = 0.0;
    }
    gainLeft.jumpTo(0.0);
    gainRight.jumpTo(0.0);
    dryFeedRamp.jumpTo(0.0);
    filterRamp.jumpTo(0.0);
    controlCounter = 0;
    feedRamp.jumpTo(feed ? 1.0 : 0.0);
    clearBuffers();
    return true;
}

void ZMReverb3SL::clock() {}

void ZMReverb3SL::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    const float v = ZMClampUnit(value);
    switch (index) {
    case kSize:
        combFeedback = kRoomScale * v + kRoomOffset;
        break;
    case kDamp:
        damp1 = kDampScale * v;
        break;
    case kWidth:
        widthTarget = v;
        break;
    default:
        break;
    }
}

void ZMReverb3SL::setAttribute(int index, int value) {
    if (index == kOutputModeAttribute)
        outputMode = clampOutputMode(value);
}

int ZMReverb3SL::getAttribute(int index) const {
    return index == kOutputModeAttribute ? outputMode : 0;
}

void ZMReverb3SL::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == kOutputModeAttribute)
        appendOutputModeNames(out);
}

void ZMReverb3SL::getParameterValueString(unsigned index, float value, char* text) {
    if (index < static_cast<unsigned>(kNumParams))
        ZMFormatValueText(text, "%3.2f", static_cast<double>(value) * 100.0);
}

void ZMReverb3SL::selfclock() {
    damp2 = 1.0f - damp1;

    widthStep = (widthTarget - widthCurrent) * systemInfo->cRateInv;
    if (widthStep > kWidthSnapLow && widthStep < kWidthSnapHigh) {
        widthStep = 0.0f;
        widthCurrent = widthTarget;
    }

    double gl = 0.0, gr = 0.0;
    outputGains(outputMode, values[kLevel], gl, gr);
    gainLeft.setTarget(gl);
    gainRight.setTarget(gr);
    gainLeft.clock();
    gainRight.clock();

    feedRamp.setTarget(feed ? 1.0 : 0.0);
    dryFeedRamp.setTarget(outputMode == kOutputDryFeed ? 1.0 : 0.0);
    const double c = static_cast<double>(ZMClampUnit(values[kFilter]));
    filterRamp.setTarget(c * c * c * c);
    feedRamp.clock();
    dryFeedRamp.clock();
    filterRamp.clock();
}

float ZMReverb3SL::processChannel(Channel& c, float in) {
    float sum = 0.0f;
    for (int k = 0; k < kNumCombs; ++k) {
        const int i = advanceIndex(c.combIndex[k], c.combLength[k]);
        c.combIndex[k] = i;
        float* buffer = c.combs[k].data();
        const float out = buffer[i];
        c.combStore[k] = flushTiny(c.combStore[k] * damp1 + out * damp2);
        buffer[i] = flushTiny(c.combStore[k] * combFeedback + in);
        sum += out;
    }
    float a = sum;
    for (int k = 0; k < kNumAllpasses; ++k) {
        const int i = advanceIndex(c.allpassIndex[k], c.allpassLength[k]);
        c.allpassIndex[k] = i;
        float* buffer = c.allpasses[k].data();
        const float b = buffer[i];
        buffer[i] = flushTiny(b * kAllpassFeedback + a);
        a = b - a;
    }
    return a;
}

float ZMReverb3SL::processleft(float in) {
    return processChannel(channels[0], in);
}

float ZMReverb3SL::processright(float in) {
    return processChannel(channels[1], in);
}

namespace {

// One sample of the sixteen combs at offset q of the lanes' pointers p (left
// combs 0-3, 4-7, right 0-3, 4-7), their damping states in store: the
// outputs summed in comb order into sumL[q] and sumR[q].
[[gnu::always_inline]] inline void combSample(float* const* p, int q, float input, __m128* store, __m128 d1, __m128 d2,
                                              __m128 feedback, float* sumL, float* sumR) {
    const __m128 x = _mm_set1_ps(input);
    alignas(16) float outs[2 * ZMReverb3SL::kNumCombs];
    for (int g = 0; g < 4; ++g) {
        float* const* pg = p + 4 * g;
        const __m128 out = _mm_setr_ps(pg[0][q], pg[1][q], pg[2][q], pg[3][q]);
        store[g] = flushTiny4(_mm_add_ps(_mm_mul_ps(store[g], d1), _mm_mul_ps(out, d2)));
        alignas(16) float w[4];
        _mm_store_ps(w, flushTiny4(_mm_add_ps(_mm_mul_ps(store[g], feedback), x)));
        pg[0][q] = w[0];
        pg[1][q] = w[1];
        pg[2][q] = w[2];
        pg[3][q] = w[3];
        _mm_store_ps(outs + 4 * g, out);
    }
    float* sums[2] = {sumL, sumR};
    for (int side = 0; side < 2; ++side) {
        float sum = 0.0f;
        for (int k = 0; k < ZMReverb3SL::kNumCombs; ++k)
            sum += outs[side * ZMReverb3SL::kNumCombs + k];
        sums[side][q] = sum;
    }
}

}  // namespace

[[gnu::always_inline]] inline void ZMReverb3SL::runCombs(const float* in, float* sumL, float* sumR, int n) {
    // Lanes: left combs 0-3, left 4-7, right 0-3, right 4-7. Every comb is
    // longer than a control period, so a run wraps each buffer at most once.
    constexpr int kLanes = 2 * kNumCombs;
    float* base[kLanes];
    int index[kLanes];
    int length[kLanes];
    __m128 store[4];
    for (int side = 0; side < 2; ++side) {
        Channel& c = channels[side];
        for (int k = 0; k < kNumCombs; ++k) {
            base[side * kNumCombs + k] = c.combs[k].data();
            index[side * kNumCombs + k] = c.combIndex[k];
            length[side * kNumCombs + k] = c.combLength[k];
        }
        store[2 * side] = _mm_loadu_ps(c.combStore);
        store[2 * side + 1] = _mm_loadu_ps(c.combStore + 4);
    }
    const __m128 d1 = _mm_set1_ps(damp1);
    const __m128 d2 = _mm_set1_ps(damp2);
    const __m128 feedback = _mm_set1_ps(combFeedback);
    float* sums[2] = {sumL, sumR};

    for (int t = 0; t < n;) {
        // The stretch up to the next wrap of any buffer.
        int span = n - t;
        float* p[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            const int next = advanceIndex(index[j], length[j]);
            span = std::min(span, length[j] - next);
            p[j] = base[j] + next;
        }
        int q = 0;
        // Four samples at a time: each comb's four outputs are read at
        // once (and summed across the combs in comb order), turned into
        // four vectors of one sample each for the damping recursion, and
        // the four values written back are turned round the same way.
        for (; q + 4 <= span; q += 4) {
            const float* x = in + t + q;
            const __m128 x0 = _mm_set1_ps(x[0]);
            const __m128 x1 = _mm_set1_ps(x[1]);
            const __m128 x2 = _mm_set1_ps(x[2]);
            const __m128 x3 = _mm_set1_ps(x[3]);
            for (int side = 0; side < 2; ++side) {
                __m128 sum = _mm_setzero_ps();
                for (int h = 0; h < 2; ++h) {
                    const int g = 2 * side + h;
                    float* const* pg = p + 4 * g;
                    __m128 c0 = _mm_loadu_ps(pg[0] + q);
                    __m128 c1 = _mm_loadu_ps(pg[1] + q);
                    __m128 c2 = _mm_loadu_ps(pg[2] + q);
                    __m128 c3 = _mm_loadu_ps(pg[3] + q);
                    sum = _mm_add_ps(sum, c0);
                    sum = _mm_add_ps(sum, c1);
                    sum = _mm_add_ps(sum, c2);
                    sum = _mm_add_ps(sum, c3);
                    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
                    __m128 st = store[g];
                    st = flushTiny4(_mm_add_ps(_mm_mul_ps(st, d1), _mm_mul_ps(c0, d2)));
                    c0 = flushTiny4(_mm_add_ps(_mm_mul_ps(st, feedback), x0));
                    st = flushTiny4(_mm_add_ps(_mm_mul_ps(st, d1), _mm_mul_ps(c1, d2)));
                    c1 = flushTiny4(_mm_add_ps(_mm_mul_ps(st, feedback), x1));
                    st = flushTiny4(_mm_add_ps(_mm_mul_ps(st, d1), _mm_mul_ps(c2, d2)));
                    c2 = flushTiny4(_mm_add_ps(_mm_mul_ps(st, feedback), x2));
                    st = flushTiny4(_mm_add_ps(_mm_mul_ps(st, d1), _mm_mul_ps(c3, d2)));
                    c3 = flushTiny4(_mm_add_ps(_mm_mul_ps(st, feedback), x3));
                    store[g] = st;
                    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
                    _mm_storeu_ps(pg[0] + q, c0);
                    _mm_storeu_ps(pg[1] + q, c1);
                    _mm_storeu_ps(pg[2] + q, c2);
                    _mm_storeu_ps(pg[3] + q, c3);
                }
                _mm_storeu_ps(sums[side] + t + q, sum);
            }
        }
        // The rest one sample at a time.
        for (; q < span; ++q)
            combSample(p, q, in[t + q], store, d1, d2, feedback, sumL + t, sumR + t);
        for (int j = 0; j < kLanes; ++j)
            index[j] = static_cast<int>(p[j] - base[j]) + span - 1;
        t += span;
    }

    for (int side = 0; side < 2; ++side) {
        Channel& c = channels[side];
        for (int k = 0; k < kNumCombs; ++k)
            c.combIndex[k] = index[side * kNumCombs + k];
        _mm_storeu_ps(c.combStore, store[2 * side]);
        _mm_storeu_ps(c.combStore + 4, store[2 * side + 1]);
    }
}

#if ZM_AVX_BUILDS
namespace {

// flushTiny4 on eight lanes.
ZM_TARGET_AVX inline __m256 flushTiny8(__m256 v) {
    const __m256 m = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
    const __m256 keep = _mm256_and_ps(_mm256_cmp_ps(m, _mm256_set1_ps(kTinyValue), _CMP_GE_OS),
                                      _mm256_cmp_ps(m, _mm256_set1_ps(kHugeValue), _CMP_LE_OS));
    return _mm256_and_ps(keep, v);
}

// _MM_TRANSPOSE4_PS in each half of four eight-lane vectors.
ZM_TARGET_AVX inline void transpose4x2(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

}  // namespace

ZM_TARGET_AVX void ZMReverb3SL::runCombsAvx(const float* in, float* sumL, float* sumR, int n) {
    // runCombs with the two groups of four combs of a side in the two halves
    // of eight-lane vectors: the damping recursion and the turns are the
    // same arithmetic lane by lane, the sums are taken on the four-lane
    // reads in the same order as there.
    constexpr int kLanes = 2 * kNumCombs;
    float* base[kLanes];
    int index[kLanes];
    int length[kLanes];
    __m128 store[4];
    for (int side = 0; side < 2; ++side) {
        Channel& c = channels[side];
        for (int k = 0; k < kNumCombs; ++k) {
            base[side * kNumCombs + k] = c.combs[k].data();
            index[side * kNumCombs + k] = c.combIndex[k];
            length[side * kNumCombs + k] = c.combLength[k];
        }
        store[2 * side] = _mm_loadu_ps(c.combStore);
        store[2 * side + 1] = _mm_loadu_ps(c.combStore + 4);
    }
    const __m128 d1 = _mm_set1_ps(damp1);
    const __m128 d2 = _mm_set1_ps(damp2);
    const __m128 feedback = _mm_set1_ps(combFeedback);
    const __m256 d1w = _mm256_set1_ps(damp1);
    const __m256 d2w = _mm256_set1_ps(damp2);
    const __m256 feedbackw = _mm256_set1_ps(combFeedback);
    float* sums[2] = {sumL, sumR};

    for (int t = 0; t < n;) {
        int span = n - t;
        float* p[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            const int next = advanceIndex(index[j], length[j]);
            span = std::min(span, length[j] - next);
            p[j] = base[j] + next;
        }
        int q = 0;
        if (q + 4 <= span) {
            __m256 st[2] = {_mm256_setr_m128(store[0], store[1]), _mm256_setr_m128(store[2], store[3])};
            for (; q + 4 <= span; q += 4) {
                const float* x = in + t + q;
                const __m256 x0 = _mm256_broadcast_ss(x);
                const __m256 x1 = _mm256_broadcast_ss(x + 1);
                const __m256 x2 = _mm256_broadcast_ss(x + 2);
                const __m256 x3 = _mm256_broadcast_ss(x + 3);
                for (int side = 0; side < 2; ++side) {
                    float* const* pa = p + 8 * side;
                    float* const* pb = pa + 4;
                    const __m128 a0 = _mm_loadu_ps(pa[0] + q);
                    const __m128 a1 = _mm_loadu_ps(pa[1] + q);
                    const __m128 a2 = _mm_loadu_ps(pa[2] + q);
                    const __m128 a3 = _mm_loadu_ps(pa[3] + q);
                    const __m128 b0 = _mm_loadu_ps(pb[0] + q);
                    const __m128 b1 = _mm_loadu_ps(pb[1] + q);
                    const __m128 b2 = _mm_loadu_ps(pb[2] + q);
                    const __m128 b3 = _mm_loadu_ps(pb[3] + q);
                    __m128 sum = _mm_add_ps(_mm_setzero_ps(), a0);
                    sum = _mm_add_ps(sum, a1);
                    sum = _mm_add_ps(sum, a2);
                    sum = _mm_add_ps(sum, a3);
                    sum = _mm_add_ps(sum, b0);
                    sum = _mm_add_ps(sum, b1);
                    sum = _mm_add_ps(sum, b2);
                    sum = _mm_add_ps(sum, b3);
                    _mm_storeu_ps(sums[side] + t + q, sum);
                    __m256 c0 = _mm256_setr_m128(a0, b0);
                    __m256 c1 = _mm256_setr_m128(a1, b1);
                    __m256 c2 = _mm256_setr_m128(a2, b2);
                    __m256 c3 = _mm256_setr_m128(a3, b3);
                    transpose4x2(c0, c1, c2, c3);
                    __m256 s = st[side];
                    s = flushTiny8(_mm256_add_ps(_mm256_mul_ps(s, d1w), _mm256_mul_ps(c0, d2w)));
                    c0 = flushTiny8(_mm256_add_ps(_mm256_mul_ps(s, feedbackw), x0));
                    s = flushTiny8(_mm256_add_ps(_mm256_mul_ps(s, d1w), _mm256_mul_ps(c1, d2w)));
                    c1 = flushTiny8(_mm256_add_ps(_mm256_mul_ps(s, feedbackw), x1));
                    s = flushTiny8(_mm256_add_ps(_mm256_mul_ps(s, d1w), _mm256_mul_ps(c2, d2w)));
                    c2 = flushTiny8(_mm256_add_ps(_mm256_mul_ps(s, feedbackw), x2));
                    s = flushTiny8(_mm256_add_ps(_mm256_mul_ps(s, d1w), _mm256_mul_ps(c3, d2w)));
                    c3 = flushTiny8(_mm256_add_ps(_mm256_mul_ps(s, feedbackw), x3));
                    st[side] = s;
                    transpose4x2(c0, c1, c2, c3);
                    _mm_storeu_ps(pa[0] + q, _mm256_castps256_ps128(c0));
                    _mm_storeu_ps(pa[1] + q, _mm256_castps256_ps128(c1));
                    _mm_storeu_ps(pa[2] + q, _mm256_castps256_ps128(c2));
                    _mm_storeu_ps(pa[3] + q, _mm256_castps256_ps128(c3));
                    _mm_storeu_ps(pb[0] + q, _mm256_extractf128_ps(c0, 1));
                    _mm_storeu_ps(pb[1] + q, _mm256_extractf128_ps(c1, 1));
                    _mm_storeu_ps(pb[2] + q, _mm256_extractf128_ps(c2, 1));
                    _mm_storeu_ps(pb[3] + q, _mm256_extractf128_ps(c3, 1));
                }
            }
            for (int side = 0; side < 2; ++side) {
                store[2 * side] = _mm256_castps256_ps128(st[side]);
                store[2 * side + 1] = _mm256_extractf128_ps(st[side], 1);
            }
        }
        for (; q < span; ++q)
            combSample(p, q, in[t + q], store, d1, d2, feedback, sumL + t, sumR + t);
        for (int j = 0; j < kLanes; ++j)
            index[j] = static_cast<int>(p[j] - base[j]) + span - 1;
        t += span;
    }

    for (int side = 0; side < 2; ++side) {
        Channel& c = channels[side];
        for (int k = 0; k < kNumCombs; ++k)
            c.combIndex[k] = index[side * kNumCombs + k];
        _mm_storeu_ps(c.combStore, store[2 * side]);
        _mm_storeu_ps(c.combStore + 4, store[2 * side + 1]);
    }
}

ZM_TARGET_AVX void ZMReverb3SL::runAllpassAvx(ZMArray<float>& buffer, int& index, int length, float* a, int n) {
    // runAllpass eight samples at a time, then four, then one.
    const __m256 halfw = _mm256_set1_ps(kAllpassFeedback);
    const __m128 half = _mm_set1_ps(kAllpassFeedback);
    for (int t = 0; t < n;) {
        const int next = advanceIndex(index, length);
        const int span = std::min(n - t, length - next);
        float* b = buffer.data() + next;
        float* x = a + t;
        int q = 0;
        for (; q + 8 <= span; q += 8) {
            const __m256 bv = _mm256_loadu_ps(b + q);
            const __m256 av = _mm256_loadu_ps(x + q);
            _mm256_storeu_ps(b + q, flushTiny8(_mm256_add_ps(_mm256_mul_ps(bv, halfw), av)));
            _mm256_storeu_ps(x + q, _mm256_sub_ps(bv, av));
        }
        for (; q + 4 <= span; q += 4) {
            const __m128 bv = _mm_loadu_ps(b + q);
            const __m128 av = _mm_loadu_ps(x + q);
            _mm_storeu_ps(b + q, flushTiny4(_mm_add_ps(_mm_mul_ps(bv, half), av)));
            _mm_storeu_ps(x + q, _mm_sub_ps(bv, av));
        }
        for (; q < span; ++q) {
            const float bv = b[q];
            b[q] = flushTiny(bv * kAllpassFeedback + x[q]);
            x[q] = bv - x[q];
        }
        index = next + span - 1;
        t += span;
    }
}
#endif

[[gnu::always_inline]] inline void ZMReverb3SL::runAllpass(ZMArray<float>& buffer, int& index, int length, float* a,
                                                           int n) {
    // Every all-pass is longer than a control period: its reads within a run
    // come from before the run, so the samples run four at a time.
    const __m128 half = _mm_set1_ps(kAllpassFeedback);
    for (int t = 0; t < n;) {
        const int next = advanceIndex(index, length);
        const int span = std::min(n - t, length - next);
        float* b = buffer.data() + next;
        float* x = a + t;
        int q = 0;
        for (; q + 4 <= span; q += 4) {
            const __m128 bv = _mm_loadu_ps(b + q);
            const __m128 av = _mm_loadu_ps(x + q);
            _mm_storeu_ps(b + q, flushTiny4(_mm_add_ps(_mm_mul_ps(bv, half), av)));
            _mm_storeu_ps(x + q, _mm_sub_ps(bv, av));
        }
        for (; q < span; ++q) {
            const float bv = b[q];
            b[q] = flushTiny(bv * kAllpassFeedback + x[q]);
            x[q] = bv - x[q];
        }
        index = next + span - 1;
        t += span;
    }
}

template <bool Wide>
[[gnu::always_inline]] inline void ZMReverb3SL::processRunBody(float* left, float* right, int n) {
    if (n <= 0)
        return;
    double gm[kControlPeriod], gg[kControlPeriod], gf[kControlPeriod], gr[kControlPeriod], gc[kControlPeriod];
    float w1[kControlPeriod], w2[kControlPeriod];
    float in[kControlPeriod];
    alignas(16) float outL[kControlPeriod];
    alignas(16) float outR[kControlPeriod];

    // The width and the period's magnitudes run in locals (stores through
    // left and right could otherwise reach them).
    float width = widthCurrent;
    const float widthInc = widthStep;
    const float scale = wetScale;
    for (int i = 0; i < n; ++i) {
        const double m = gainLeft.advance();
        const double g = gainRight.advance();
        width += widthInc;
        const double f = feedRamp.advance();
        const double r = dryFeedRamp.advance();
        const float w = width;
        w1[i] = (0.5f * w + 0.5f) * scale;
        w2[i] = (0.5f - 0.5f * w) * scale;
        in[i] = static_cast<float>((left[i] + right[i]) * kInputGain * f * (1.0 + (m - 1.0) * r));
        gm[i] = m;
        gg[i] = g;
        gf[i] = f;
        gr[i] = r;
        gc[i] = filterRamp.advance();
    }
    widthCurrent = width;
    wet1 = w1[n - 1];
    wet2 = w2[n - 1];
    lastInput = in[n - 1];

#if ZM_AVX_BUILDS
    if constexpr (Wide)
        runCombsAvx(in, outL, outR, n);
    else
        runCombs(in, outL, outR, n);
#else
    runCombs(in, outL, outR, n);
#endif
    for (int side = 0; side < 2; ++side) {
        Channel& c = channels[side];
        float* a = side == 0 ? outL : outR;
        for (int k = 0; k < kNumAllpasses; ++k) {
#if ZM_AVX_BUILDS
            if constexpr (Wide) {
                runAllpassAvx(c.allpasses[k], c.allpassIndex[k], c.allpassLength[k], a, n);
                continue;
            }
#endif
            runAllpass(c.allpasses[k], c.allpassIndex[k], c.allpassLength[k], a, n);
        }
    }

    // Left and right side by side in double lanes (left low): the dry
    // scaling, the wet gain and the two high-pass output filters, whose
    // states stay in registers for the run.
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d tiny = _mm_set1_pd(1e-10);
    const __m128d q = _mm_set_pd(filterRight->q, filterLeft->q);
    __m128d low = _mm_set_pd(filterRight->low, filterLeft->low);
    __m128d high = _mm_set_pd(filterRight->high, filterLeft->high);
    __m128d band = _mm_set_pd(filterRight->band, filterLeft->band);
    double fL = filterLeft->f;
    double fR = filterRight->f;
    bool cleared = false;
    double sumL = periodSumL;
    double sumR = periodSumR;
    for (int i = 0; i < n; ++i) {
        const __m128d mg = _mm_set_pd(gg[i], gm[i]);
        const __m128d f = _mm_set1_pd(gf[i]);
        const __m128d r = _mm_set1_pd(gr[i]);
        float oL = outL[i];
        float oR = outR[i];
        if (std::fabs(oL) < kOutputFloor)
            oL = 0.0f;
        if (std::fabs(oR) < kOutputFloor)
            oR = 0.0f;

        const __m128d dry = _mm_mul_pd(_mm_set_pd(static_cast<double>(right[i]), static_cast<double>(left[i])),
                                       _mm_add_pd(one, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(mg, one), f), r)));

        const float wL = oL * w1[i] + oR * w2[i];
        const float wR = oR * w1[i] + oL * w2[i];

        const double c = gc[i];
        if (c <= 1.0) {
            fL = c;
            fR = c;
        }
        const __m128d u = _mm_mul_pd(_mm_set_pd(static_cast<double>(wR), static_cast<double>(wL)),
                                     _mm_add_pd(_mm_mul_pd(_mm_sub_pd(one, mg), r), mg));
        __m128d y;
        if (fL != 0.0) {
            const __m128d fc = _mm_set_pd(fR, fL);
            high = _mm_sub_pd(_mm_sub_pd(_mm_add_pd(u, tiny), low), _mm_mul_pd(q, band));
            band = _mm_add_pd(_mm_add_pd(band, tiny), _mm_mul_pd(high, fc));
            low = _mm_add_pd(_mm_sub_pd(low, tiny), _mm_mul_pd(band, fc));
            y = high;
        } else {
            // Coefficient 0: unfiltered. Run with f = 0 the filter's
            // anti-denormal offsets would integrate into an offset that
            // grows for as long as the tail plays.
            low = high = band = _mm_setzero_pd();
            cleared = true;
            y = u;
        }
        // Each side's dry and wet parts rounded to float, then added.
        const __m128 out = _mm_add_ps(_mm_cvtpd_ps(dry), _mm_cvtpd_ps(y));
        _mm_store_ss(left + i, out);
        _mm_store_ss(right + i, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));

        sumL += std::fabs(oL);
        sumR += std::fabs(oR);
    }
    periodSumL = sumL;
    periodSumR = sumR;
    if (cleared) {
        filterLeft->reset();
        filterRight->reset();
    }
    alignas(16) double lane[2];
    _mm_store_pd(lane, low);
    filterLeft->low = lane[0];
    filterRight->low = lane[1];
    _mm_store_pd(lane, high);
    filterLeft->high = lane[0];
    filterRight->high = lane[1];
    _mm_store_pd(lane, band);
    filterLeft->band = lane[0];
    filterRight->band = lane[1];
    filterLeft->f = fL;
    filterRight->f = fR;
}

// The body compiled twice: for the x86-64 baseline, and with AVX, whose
// three-operand forms of the same instructions save the register copies and
// whose combs run eight lanes at a time (the arithmetic is the same, so is
// the output).
void ZMReverb3SL::processRunBaseline(float* left, float* right, int n) {
    processRunBody<false>(left, right, n);
}

#if ZM_AVX_BUILDS
ZM_TARGET_AVX void ZMReverb3SL::processRunAvx(float* left, float* right, int n) {
    processRunBody<true>(left, right, n);
}
#endif

void ZMReverb3SL::processRun(float* left, float* right, int n) {
#if ZM_AVX_BUILDS
    if (avxPath) {
        processRunAvx(left, right, n);
        return;
    }
#endif
    processRunBaseline(left, right, n);
}

void ZMReverb3SL::useAvx(bool on) {
    avxPath = on && ZMCpuHasAvx();
}

void ZMReverb3SL::blockprocessWet(float* left, float* right, int count) {
    ZM_GUARD(count < 0 || !left || !right);
    // A decayed tail that is not fed plays nothing more: the dry signal
    // passes, and the state waits for the next feed.
    if (!feed && silent)
        return;
    // Runs up to each control tick: between ticks the damping and the
    // feedback stay put, so the combs and all-passes take the run at once.
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, kControlPeriod - controlCounter);
        processRun(left + done, right + done, n);
        done += n;
        controlCounter += n;
        if (controlCounter >= kControlPeriod && endPeriod())
            return;
    }
}

bool ZMReverb3SL::endPeriod() {
    // The silence test over each whole period of the module's own grid, so
    // that it does not depend on how calls cut them.
    controlCounter = 0;
    trackSilence(periodSumL, periodSumR, kControlPeriod);
    periodSumL = 0.0;
    periodSumR = 0.0;
    selfclock();
    return !feed && silent;
}

void ZMReverb3SL::blockprocessWetPerSample(float* left, float* right, int count) {
    ZM_GUARD(count < 0 || !left || !right);
    if (!feed && silent)
        return;
    for (int i = 0; i < count; ++i) {
        const double m = gainLeft.advance();
        const double g = gainRight.advance();
        widthCurrent += widthStep;
        const double f = feedRamp.advance();
        const double r = dryFeedRamp.advance();
        const float w = widthCurrent;
        wet1 = (0.5f * w + 0.5f) * wetScale;
        wet2 = (0.5f - 0.5f * w) * wetScale;

        const float u = static_cast<float>((left[i] + right[i]) * kInputGain * f * (1.0 + (m - 1.0) * r));
        lastInput = u;
        float oL = processleft(u);
        float oR = processright(u);
        if (std::fabs(oL) < kOutputFloor)
            oL = 0.0f;
        if (std::fabs(oR) < kOutputFloor)
            oR = 0.0f;

        left[i] = static_cast<float>(left[i] * (1.0 + (m - 1.0) * f * r));
        right[i] = static_cast<float>(right[i] * (1.0 + (g - 1.0) * f * r));

        const float wL = oL * wet1 + oR * wet2;
        const float wR = oR * wet1 + oL * wet2;

        const double c = filterRamp.advance();
        if (c <= 1.0) {
            filterLeft->f = c;
            filterRight->f = c;
        }
        const double inL = static_cast<double>(wL) * ((1.0 - m) * r + m);
        const double inR = static_cast<double>(wR) * ((1.0 - g) * r + g);
        if (filterLeft->f != 0.0) {
            left[i] += static_cast<float>(filterLeft->process(inL));
            right[i] += static_cast<float>(filterRight->process(inR));
        } else {
            // Unfiltered, as in processRun.
            filterLeft->reset();
            filterRight->reset();
            left[i] += static_cast<float>(inL);
            right[i] += static_cast<float>(inR);
        }

        periodSumL += std::fabs(oL);
        periodSumR += std::fabs(oR);

        if (++controlCounter >= kControlPeriod && endPeriod())
            return;
    }
}
