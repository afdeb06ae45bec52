#pragma once
// The comb-and-all-pass network of the Freeverb-design reverbs: per channel
// eight parallel feedback combs, each with a one-pole damping low-pass in
// its loop, whose summed outputs pass four all-passes (gain 0.5) in series.
// The right channel's lines are 23 samples longer than the left ones. Every
// line is a buffer of its own, exactly as long as its delay, 16-byte
// aligned.
//
// The sample steps take a flush policy: Flush::one(v) (four(), eight() on
// vectors) is applied to each damping state and to each value written to a
// line (ZMNoFlush leaves them as they are). Header-only, so that the steps inline into their callers.
//
// Threads: allocate on the main thread; every other member on the audio
// thread (nothing allocates).
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"

#include <immintrin.h>

#include <algorithm>

#include <cstdint>
#include <cstring>

// Leaves values as they are.
struct ZMNoFlush {
    static float one(float v) { return v; }
    static __m128 four(__m128 v) { return v; }
#if ZM_AVX_BUILDS
    ZM_TARGET_AVX static __m256 eight(__m256 v) {
        return v;
    }
#endif
};

struct ZMCombAllpassNetwork {
    static constexpr int kNumCombs = 8;
    static constexpr int kNumAllpasses = 4;
    static constexpr int kStereoSpread = 23;
    static constexpr int kCombLengths[kNumCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpassLengths[kNumAllpasses] = {556, 441, 341, 225};
    static constexpr float kInputGain = 0.015f;
    static constexpr float kAllpassFeedback = 0.5f;

    // One channel's combs and all-passes.
    struct Channel {
        Channel(ZMMemoryManager* m, bool reg)
            : combs{ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true),
                    ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true),
                    ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true)},
              allpasses{ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true),
                        ZMArray<float>(m, reg, true)} {}
        ZMArray<float> combs[kNumCombs];
        int combIndex[kNumCombs] = {};
        float combStore[kNumCombs] = {};
        ZMArray<float> allpasses[kNumAllpasses];
        int allpassIndex[kNumAllpasses] = {};
        int combLength[kNumCombs] = {};
        int allpassLength[kNumAllpasses] = {};
    };

    // [main] Lines not yet allocated; registered with m (fill 0) when reg.
    ZMCombAllpassNetwork(ZMMemoryManager* m, bool reg) : channels{Channel(m, reg), Channel(m, reg)} {
        for (int side = 0; side < 2; ++side) {
            const int spread = side == 0 ? 0 : kStereoSpread;
            for (int k = 0; k < kNumCombs; ++k)
                channels[side].combLength[k] = kCombLengths[k] + spread;
            for (int k = 0; k < kNumAllpasses; ++k)
                channels[side].allpassLength[k] = kAllpassLengths[k] + spread;
        }
    }

    // [main] Allocates every line zeroed: for comb i the right comb, then the
    // left one; then for all-pass i the left one, then the right one (the
    // order of their registrations). False when one could not be had.
    bool allocate() {
        bool ok = true;
        for (int k = 0; k < kNumCombs; ++k)
            for (int side : {1, 0}) {
                Channel& c = channels[side];
                ok = c.combs[k].alloc(static_cast<unsigned long>(c.combLength[k])) && ok;
            }
        for (int k = 0; k < kNumAllpasses; ++k)
            for (int side : {0, 1}) {
                Channel& c = channels[side];
                ok = c.allpasses[k].alloc(static_cast<unsigned long>(c.allpassLength[k])) && ok;
            }
        return ok;
    }

    // [audio] Zeroes every line over its length, every damping state and
    // every position.
    void mute() {
        for (Channel& c : channels) {
            for (int k = 0; k < kNumCombs; ++k) {
                c.combIndex[k] = 0;
                c.combStore[k] = 0.0f;
                if (!c.combs[k].empty())
                    std::memset(c.combs[k].data(), 0, c.combs[k].size() * sizeof(float));
            }
            for (int k = 0; k < kNumAllpasses; ++k) {
                c.allpassIndex[k] = 0;
                if (!c.allpasses[k].empty())
                    std::memset(c.allpasses[k].data(), 0, c.allpasses[k].size() * sizeof(float));
            }
        }
    }

    static int advance(int i, int length) { return ++i >= length ? 0 : i; }

    // [audio] count clearing steps: each of the 24 lines advances its
    // position and writes 0 there (the damping states stay).
    void clearSteps(int count) {
        for (Channel& c : channels) {
            for (int k = 0; k < kNumCombs; ++k) {
                float* b = c.combs[k].data();
                int i = c.combIndex[k];
                for (int s = 0; s < count; ++s) {
                    i = advance(i, c.combLength[k]);
                    b[i] = 0.0f;
                }
                c.combIndex[k] = i;
            }
            for (int k = 0; k < kNumAllpasses; ++k) {
                float* b = c.allpasses[k].data();
                int i = c.allpassIndex[k];
                for (int s = 0; s < count; ++s) {
                    i = advance(i, c.allpassLength[k]);
                    b[i] = 0.0f;
                }
                c.allpassIndex[k] = i;
            }
        }
    }

    // [audio] One sample of a channel fed in, each position advanced before
    // its access: the eight combs (read, damping state = damp1 state + damp2
    // read, write state x feedback + in), their reads summed in comb order,
    // then the all-passes (read b, write 0.5 b + a, out b - a).
    template <class Flush = ZMNoFlush>
    [[gnu::always_inline]] static inline float run(Channel& c, float in, float feedback, float damp1, float damp2) {
        float sum = 0.0f;
        for (int k = 0; k < kNumCombs; ++k) {
            const int i = advance(c.combIndex[k], c.combLength[k]);
            c.combIndex[k] = i;
            float* buffer = c.combs[k].data();
            const float out = buffer[i];
            c.combStore[k] = Flush::one(c.combStore[k] * damp1 + out * damp2);
            buffer[i] = Flush::one(c.combStore[k] * feedback + in);
            sum += out;
        }
        float a = sum;
        for (int k = 0; k < kNumAllpasses; ++k) {
            const int i = advance(c.allpassIndex[k], c.allpassLength[k]);
            c.allpassIndex[k] = i;
            float* buffer = c.allpasses[k].data();
            const float b = buffer[i];
            buffer[i] = Flush::one(b * kAllpassFeedback + a);
            a = b - a;
        }
        return a;
    }

    // Zero for a value whose exponent bits are all zero (zero or denormal).
    static float flushSubnormal(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return (bits & 0x7F800000u) == 0 ? 0.0f : v;
    }

    // [audio] One sample of a channel, each line accessed at its position and
    // advanced afterwards; zero or denormal values become 0 where they are
    // read from a comb, as new damping states and where they are read from an
    // all-pass.
    static float runAccessFirst(Channel& c, float in, float feedback, float damp1, float damp2) {
        float sum = 0.0f;
        for (int k = 0; k < kNumCombs; ++k) {
            int& i = c.combIndex[k];
            float* buffer = c.combs[k].data();
            const float out = flushSubnormal(buffer[i]);
            c.combStore[k] = flushSubnormal(c.combStore[k] * damp1 + out * damp2);
            buffer[i] = c.combStore[k] * feedback + in;
            i = advance(i, c.combLength[k]);
            sum += out;
        }
        float a = sum;
        for (int k = 0; k < kNumAllpasses; ++k) {
            int& i = c.allpassIndex[k];
            float* buffer = c.allpasses[k].data();
            const float b = flushSubnormal(buffer[i]);
            buffer[i] = b * kAllpassFeedback + a;
            i = advance(i, c.allpassLength[k]);
            a = b - a;
        }
        return a;
    }

    // The block forms below take runs of n samples, n below every line's
    // length (a control period): each comb and all-pass reads only values
    // written before the run, so the samples run four (or eight) at a time.
    // They give the same output as run, sample for sample.

    // One sample of the sixteen combs at offset q of the lanes' pointers p (left
    // combs 0-3, 4-7, right 0-3, 4-7), their damping states in store: the
    // outputs summed in comb order into sumL[q] and sumR[q].
    template <class Flush>
    [[gnu::always_inline]] static inline void combSample(float* const* p, int q, float input, __m128* store, __m128 d1,
                                                         __m128 d2, __m128 feedback, float* sumL, float* sumR) {
        const __m128 x = _mm_set1_ps(input);
        alignas(16) float outs[2 * kNumCombs];
        for (int g = 0; g < 4; ++g) {
            float* const* pg = p + 4 * g;
            const __m128 out = _mm_setr_ps(pg[0][q], pg[1][q], pg[2][q], pg[3][q]);
            store[g] = Flush::four(_mm_add_ps(_mm_mul_ps(store[g], d1), _mm_mul_ps(out, d2)));
            alignas(16) float w[4];
            _mm_store_ps(w, Flush::four(_mm_add_ps(_mm_mul_ps(store[g], feedback), x)));
            pg[0][q] = w[0];
            pg[1][q] = w[1];
            pg[2][q] = w[2];
            pg[3][q] = w[3];
            _mm_store_ps(outs + 4 * g, out);
        }
        float* sums[2] = {sumL, sumR};
        for (int side = 0; side < 2; ++side) {
            float sum = 0.0f;
            for (int k = 0; k < kNumCombs; ++k)
                sum += outs[side * kNumCombs + k];
            sums[side][q] = sum;
        }
    }

    template <class Flush>
    [[gnu::always_inline]] inline void runCombs(const float* in, float* sumL, float* sumR, int n) {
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
                const int next = advance(index[j], length[j]);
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
                        st = Flush::four(_mm_add_ps(_mm_mul_ps(st, d1), _mm_mul_ps(c0, d2)));
                        c0 = Flush::four(_mm_add_ps(_mm_mul_ps(st, feedback), x0));
                        st = Flush::four(_mm_add_ps(_mm_mul_ps(st, d1), _mm_mul_ps(c1, d2)));
                        c1 = Flush::four(_mm_add_ps(_mm_mul_ps(st, feedback), x1));
                        st = Flush::four(_mm_add_ps(_mm_mul_ps(st, d1), _mm_mul_ps(c2, d2)));
                        c2 = Flush::four(_mm_add_ps(_mm_mul_ps(st, feedback), x2));
                        st = Flush::four(_mm_add_ps(_mm_mul_ps(st, d1), _mm_mul_ps(c3, d2)));
                        c3 = Flush::four(_mm_add_ps(_mm_mul_ps(st, feedback), x3));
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
                combSample<Flush>(p, q, in[t + q], store, d1, d2, feedback, sumL + t, sumR + t);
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

    // _MM_TRANSPOSE4_PS in each half of four eight-lane vectors.
    ZM_TARGET_AVX static inline void transpose4x2Avx(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
        const __m256 t1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps(r0, r1);
        const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
        r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }

    template <class Flush>
    [[gnu::noinline]] ZM_TARGET_AVX void runCombsAvx(const float* in, float* sumL, float* sumR, int n) {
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
                const int next = advance(index[j], length[j]);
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
                        transpose4x2Avx(c0, c1, c2, c3);
                        __m256 s = st[side];
                        s = Flush::eight(_mm256_add_ps(_mm256_mul_ps(s, d1w), _mm256_mul_ps(c0, d2w)));
                        c0 = Flush::eight(_mm256_add_ps(_mm256_mul_ps(s, feedbackw), x0));
                        s = Flush::eight(_mm256_add_ps(_mm256_mul_ps(s, d1w), _mm256_mul_ps(c1, d2w)));
                        c1 = Flush::eight(_mm256_add_ps(_mm256_mul_ps(s, feedbackw), x1));
                        s = Flush::eight(_mm256_add_ps(_mm256_mul_ps(s, d1w), _mm256_mul_ps(c2, d2w)));
                        c2 = Flush::eight(_mm256_add_ps(_mm256_mul_ps(s, feedbackw), x2));
                        s = Flush::eight(_mm256_add_ps(_mm256_mul_ps(s, d1w), _mm256_mul_ps(c3, d2w)));
                        c3 = Flush::eight(_mm256_add_ps(_mm256_mul_ps(s, feedbackw), x3));
                        st[side] = s;
                        transpose4x2Avx(c0, c1, c2, c3);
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
                combSample<Flush>(p, q, in[t + q], store, d1, d2, feedback, sumL + t, sumR + t);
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

    template <class Flush>
    [[gnu::noinline]] ZM_TARGET_AVX static void runAllpassAvx(ZMArray<float>& buffer, int& index, int length, float* a,
                                                              int n) {
        // runAllpass eight samples at a time, then four, then one.
        const __m256 halfw = _mm256_set1_ps(kAllpassFeedback);
        const __m128 half = _mm_set1_ps(kAllpassFeedback);
        for (int t = 0; t < n;) {
            const int next = advance(index, length);
            const int span = std::min(n - t, length - next);
            float* b = buffer.data() + next;
            float* x = a + t;
            int q = 0;
            for (; q + 8 <= span; q += 8) {
                const __m256 bv = _mm256_loadu_ps(b + q);
                const __m256 av = _mm256_loadu_ps(x + q);
                _mm256_storeu_ps(b + q, Flush::eight(_mm256_add_ps(_mm256_mul_ps(bv, halfw), av)));
                _mm256_storeu_ps(x + q, _mm256_sub_ps(bv, av));
            }
            for (; q + 4 <= span; q += 4) {
                const __m128 bv = _mm_loadu_ps(b + q);
                const __m128 av = _mm_loadu_ps(x + q);
                _mm_storeu_ps(b + q, Flush::four(_mm_add_ps(_mm_mul_ps(bv, half), av)));
                _mm_storeu_ps(x + q, _mm_sub_ps(bv, av));
            }
            for (; q < span; ++q) {
                const float bv = b[q];
                b[q] = Flush::one(bv * kAllpassFeedback + x[q]);
                x[q] = bv - x[q];
            }
            index = next + span - 1;
            t += span;
        }
    }

#endif

    template <class Flush>
    [[gnu::always_inline]] static inline void runAllpass(ZMArray<float>& buffer, int& index, int length, float* a,
                                                         int n) {
        // Every all-pass is longer than a control period: its reads within a run
        // come from before the run, so the samples run four at a time.
        const __m128 half = _mm_set1_ps(kAllpassFeedback);
        for (int t = 0; t < n;) {
            const int next = advance(index, length);
            const int span = std::min(n - t, length - next);
            float* b = buffer.data() + next;
            float* x = a + t;
            int q = 0;
            for (; q + 4 <= span; q += 4) {
                const __m128 bv = _mm_loadu_ps(b + q);
                const __m128 av = _mm_loadu_ps(x + q);
                _mm_storeu_ps(b + q, Flush::four(_mm_add_ps(_mm_mul_ps(bv, half), av)));
                _mm_storeu_ps(x + q, _mm_sub_ps(bv, av));
            }
            for (; q < span; ++q) {
                const float bv = b[q];
                b[q] = Flush::one(bv * kAllpassFeedback + x[q]);
                x[q] = bv - x[q];
            }
            index = next + span - 1;
            t += span;
        }
    }

    // The coefficients of the block forms: comb feedback, and the damping
    // (state = damp1 state + damp2 read).
    float combFeedback = 0.84f;
    float damp1 = 0.0f;
    float damp2 = 0.0f;

    // Longest run the block forms take.
    static constexpr int kMaxRun = 64;

    // [audio] n <= kMaxRun samples of both channels fed in[i]: each
    // channel's network output into outL and outR (the same as run, sample
    // for sample).
    template <class Flush = ZMNoFlush>
    void runBlock(const float* in, float* outL, float* outR, int n) {
        runCombs<Flush>(in, outL, outR, n);
        for (int side = 0; side < 2; ++side) {
            Channel& c = channels[side];
            for (int k = 0; k < kNumAllpasses; ++k)
                runAllpass<Flush>(c.allpasses[k], c.allpassIndex[k], c.allpassLength[k], side == 0 ? outL : outR, n);
        }
    }

    Channel channels[2];
};
