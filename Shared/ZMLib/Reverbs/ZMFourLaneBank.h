#pragma once
// Four-lane delay banks of the prime-length reverbs: four lines with one
// length and one write index, each lane with its own read distance that
// moves along a per-sample ramp. A read at distance q from the write index
// p takes the whole sample at trunc(float(p) - q), wrapped once into the
// line (a negative index gets the length added).
//
// ZMFourLaneTank is the sixteen-line feedback network built from four such
// banks (left all-passes, left tank lines, right all-passes, right tank
// lines): per side and lane an all-pass (coefficient 0.667) fed with the
// input plus the lane's feedback, a tank line, a one-pole damping filter;
// then a Householder reflection (x - half the sum of four) with the rotation
// (k + 1) on the left and (k + 3) on the right, and a sum-and-difference
// stage scaled by 0.70710677 that gives the feedback of the next sample.
// The sample step takes a flush policy applied to the values written and to
// the damping states (ZMNoFlush leaves them). Header-only.
//
// Threads: size on the main thread; everything else on the audio thread
// (nothing allocates).
#include "Shared/ZMLib/Reverbs/ZMCombAllpassNetwork.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

struct ZMFourLaneBank {
    static constexpr int kLanes = 4;

    ZMFourLaneBank(ZMMemoryManager* m, bool reg)
        : lines{ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true), ZMArray<float>(m, reg, true),
                ZMArray<float>(m, reg, true)} {}

    // trunc(float(p) - q) wrapped once into the line.
    static int readIndex(int p, float q, int length) {
        int i = static_cast<int>(static_cast<float>(p) - q);
        if (i < 0)
            i += length;
        return i;
    }

    // [main] n samples per line: a line whose capacity is short is allocated
    // anew (zeroed), the others keep their memory and contents; a write index
    // at or past n goes to 0. False when a line could not be had.
    bool size(int n) {
        bool ok = n > 0;
        for (ZMArray<float>& line : lines) {
            if (!ok)
                break;
            const unsigned long want = static_cast<unsigned long>(n);
            ok = (line.capacity() < want ? line.alloc(want) : line.resize(want)) && line.data() != nullptr;
        }
        length = ok ? n : 0;
        if (writeIndex >= length)
            writeIndex = 0;
        return ok;
    }

    // [audio] Zeroes the lines over their whole capacity.
    void clear() {
        for (ZMArray<float>& line : lines)
            if (line.capacity() != 0 && line.data())
                std::memset(line.data(), 0, line.capacity() * sizeof(float));
    }

    // [audio] Aims each lane's ramp at its target over 1/r samples; a step
    // strictly inside +-snap snaps onto the target.
    void aim(float r, float snap) {
        for (int k = 0; k < kLanes; ++k) {
            step[k] = (target[k] - current[k]) * r;
            if (-snap < step[k] && step[k] < snap) {
                step[k] = 0.0f;
                current[k] = target[k];
            }
        }
    }

    // [audio] Moves every lane's distance by its step.
    void advanceRamps() {
        for (int k = 0; k < kLanes; ++k)
            current[k] += step[k];
    }

    // trunc(write index - distance) of four distances, wrapped into the line
    // (an index still outside it reads 0).
    [[gnu::always_inline]] static inline __m128i readIndex4(int write, __m128 distance, int length) {
        const __m128i n = _mm_set1_epi32(length);
        __m128i i = _mm_cvttps_epi32(_mm_sub_ps(_mm_set1_ps(static_cast<float>(write)), distance));
        i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), n));
        // Unsigned i < length, with length positive: 0 <= i < length.
        const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(-1)), _mm_cmplt_epi32(i, n));
        return _mm_and_si128(i, inside);
    }

    // Whether every distance of a run of m samples, moving from current by
    // step a sample, stays at least m + 2 samples back and inside the line
    // (a distance moves by at most a small fraction of a sample from the
    // straight line between its ends; NaN fails). In such a run no read meets
    // a value written in the run: all reads may come first (readRun), then
    // the recursion, then all writes (writeRun).
    [[gnu::always_inline]] static inline bool runStaysApart(__m128 current, __m128 step, int m, int length) {
        const __m128 end = _mm_add_ps(current, _mm_mul_ps(step, _mm_set1_ps(static_cast<float>(m))));
        const __m128 low = _mm_min_ps(current, end);
        const __m128 high = _mm_max_ps(current, end);
        const __m128 ok = _mm_and_ps(_mm_cmpge_ps(low, _mm_set1_ps(static_cast<float>(m + 2))),
                                     _mm_cmple_ps(high, _mm_set1_ps(static_cast<float>(length) - 0.5f)));
        return _mm_movemask_ps(ok) == 0xF;
    }

    // The reads of a run that stays apart: m samples, each lane's distance
    // moved by its step before the read, into read[0 .. m). The write index
    // runs as a float vector up to the line's end.
    [[gnu::always_inline]] inline void readRun(__m128& current, __m128 step, int write, __m128* read, int m) const {
        const float* const l0 = lines[0].data();
        const float* const l1 = lines[1].data();
        const float* const l2 = lines[2].data();
        const float* const l3 = lines[3].data();
        const int len = length;
        const __m128i lenv = _mm_set1_epi32(len);
        __m128 c = current;
        const __m128 st = step;
        int w = write;
        for (int j = 0; j < m;) {
            const int end = j + std::min(m - j, len - w);
            __m128 position = _mm_set1_ps(static_cast<float>(w));
            w += end - j;
            if (w >= len)
                w = 0;
            for (; j < end; ++j) {
                c = _mm_add_ps(c, st);
                __m128i i = _mm_cvttps_epi32(_mm_sub_ps(position, c));
                position = _mm_add_ps(position, _mm_set1_ps(1.0f));
                i = _mm_add_epi32(i, _mm_and_si128(_mm_srai_epi32(i, 31), lenv));
                const auto at01 = static_cast<unsigned long long>(_mm_cvtsi128_si64(i));
                const auto at23 = static_cast<unsigned long long>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(i, i)));
                // Four loads into one vector (with AVX, a load and three
                // inserts from memory).
                read[j] = _mm_setr_ps(l0[static_cast<unsigned>(at01)], l1[at01 >> 32], l2[static_cast<unsigned>(at23)],
                                      l3[at23 >> 32]);
            }
        }
        current = c;
    }

    // The writes of a run: from[0 .. m) (lane k to line k) from the write
    // index on, which moves past them.
    [[gnu::always_inline]] inline void writeRun(int& write, const __m128* from, int m) {
        const int len = length;
        int w = write;
        for (int j = 0; j < m;) {
            const int end = j + std::min(m - j, len - w);
            float* l0 = lines[0].data() + w;
            float* l1 = lines[1].data() + w;
            float* l2 = lines[2].data() + w;
            float* l3 = lines[3].data() + w;
            w += end - j;
            if (w >= len)
                w = 0;
            // Four samples at a time, turned round into four lanes.
            for (; j + 4 <= end; j += 4, from += 4, l0 += 4, l1 += 4, l2 += 4, l3 += 4) {
                __m128 r0 = from[0];
                __m128 r1 = from[1];
                __m128 r2 = from[2];
                __m128 r3 = from[3];
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(l0, r0);
                _mm_storeu_ps(l1, r1);
                _mm_storeu_ps(l2, r2);
                _mm_storeu_ps(l3, r3);
            }
            for (; j < end; ++j, ++from) {
                const __m128 v = *from;
                _mm_store_ss(l0++, v);
                _mm_store_ss(l1++, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
                _mm_store_ss(l2++, _mm_movehl_ps(v, v));
                _mm_store_ss(l3++, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)));
            }
        }
        write = w;
    }

    // One sample: v written at the write index, then each lane read at its
    // distance; the write index moves on.
    [[gnu::always_inline]] inline __m128 writeReadSample(int& write, __m128 v, __m128 distance) {
        const int w = write;
        alignas(16) int at[kLanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), readIndex4(w, distance, length));
        alignas(16) float value[kLanes];
        _mm_store_ps(value, v);
        for (int k = 0; k < kLanes; ++k)
            lines[k].data()[w] = value[k];
        float r[kLanes];
        for (int k = 0; k < kLanes; ++k)
            r[k] = lines[k].data()[at[k]];
        write = w + 1 >= length ? 0 : w + 1;
        return _mm_setr_ps(r[0], r[1], r[2], r[3]);
    }

    ZMArray<float> lines[kLanes];
    int writeIndex = 0;
    int length = 0;
    float current[kLanes] = {};
    float target[kLanes] = {};
    float step[kLanes] = {};
};

#if ZM_AVX_BUILDS
// The reads of a staged run (ZMFourLaneBank::readRun) for two banks at once, lanes 0 to 3 bank a
// and 4 to 7 bank b, each sample's eight reads gathered from the lines'
// element offsets from base: the same distances, positions, wraps and
// indexes as one bank at a time (a run splits where either bank wraps; the
// position restarts from the write index, an integer, so it matches).
[[gnu::noinline]] ZM_TARGET_AVX2 inline void ZMGatherTwoBanks(const float* base, const std::int32_t* offsetA,
                                                              const std::int32_t* offsetB, int lengthA, int lengthB,
                                                              int wA, int wB, __m128& currentA, __m128& currentB,
                                                              const __m128& stepA, const __m128& stepB, __m128* readA,
                                                              __m128* readB, int m) {
    __m256 c = _mm256_set_m128(currentB, currentA);
    const __m256 st = _mm256_set_m128(stepB, stepA);
    const __m256i len = _mm256_set_m128i(_mm_set1_epi32(lengthB), _mm_set1_epi32(lengthA));
    const __m256i offset = _mm256_set_m128i(_mm_load_si128(reinterpret_cast<const __m128i*>(offsetB)),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(offsetA)));
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int j = 0; j < m;) {
        const int end = j + std::min({m - j, lengthA - wA, lengthB - wB});
        __m256 position = _mm256_set_m128(_mm_set1_ps(static_cast<float>(wB)), _mm_set1_ps(static_cast<float>(wA)));
        wA += end - j;
        if (wA >= lengthA)
            wA = 0;
        wB += end - j;
        if (wB >= lengthB)
            wB = 0;
        // Where every distance stays below the write index plus one through
        // the run (a distance moves by at most |step| a sample, plus far
        // less than 0.5 of rounding over a run), no index falls below 0 and
        // none needs wrapping (NaN takes the wrapping loop).
        const __m256 reach = _mm256_add_ps(_mm256_add_ps(c, _mm256_mul_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), st),
                                                                          _mm256_set1_ps(static_cast<float>(end - j)))),
                                           _mm256_set1_ps(0.5f));
        if (_mm256_movemask_ps(_mm256_cmp_ps(reach, position, _CMP_LE_OQ)) == 0xFF) {
            for (; j < end; ++j) {
                c = _mm256_add_ps(c, st);
                const __m256i i = _mm256_cvttps_epi32(_mm256_sub_ps(position, c));
                position = _mm256_add_ps(position, one);
                const __m256 r = _mm256_i32gather_ps(base, _mm256_add_epi32(i, offset), 4);
                readA[j] = _mm256_castps256_ps128(r);
                readB[j] = _mm256_extractf128_ps(r, 1);
            }
            continue;
        }
        for (; j < end; ++j) {
            c = _mm256_add_ps(c, st);
            __m256i i = _mm256_cvttps_epi32(_mm256_sub_ps(position, c));
            position = _mm256_add_ps(position, one);
            i = _mm256_add_epi32(i, _mm256_and_si256(_mm256_srai_epi32(i, 31), len));
            const __m256 r = _mm256_i32gather_ps(base, _mm256_add_epi32(i, offset), 4);
            readA[j] = _mm256_castps256_ps128(r);
            readB[j] = _mm256_extractf128_ps(r, 1);
        }
    }
    currentA = _mm256_castps256_ps128(c);
    currentB = _mm256_extractf128_ps(c, 1);
}
#endif

struct ZMFourLaneTank {
    static constexpr int kLanes = ZMFourLaneBank::kLanes;
    static constexpr float kAllpass = 0.667f;
    static constexpr float kCross = 0.70710677f;
    enum Bank : int { kLeftAllpass = 0, kLeftDelay = 1, kRightAllpass = 2, kRightDelay = 3 };

    ZMFourLaneTank(ZMMemoryManager* m, bool reg)
        : banks{ZMFourLaneBank(m, reg), ZMFourLaneBank(m, reg), ZMFourLaneBank(m, reg), ZMFourLaneBank(m, reg)} {}

    // [audio] Zeroes the lines and the newer all-pass registers.
    void clearLines() {
        for (ZMFourLaneBank& b : banks)
            b.clear();
        std::memset(allpassNewer, 0, sizeof allpassNewer);
    }

    // [audio] clearLines and every register, damping state and feedback.
    void clearAll() {
        clearLines();
        std::memset(allpassOlder, 0, sizeof allpassOlder);
        std::memset(dampState, 0, sizeof dampState);
        std::memset(feedback, 0, sizeof feedback);
    }

    bool ready() const {
        for (const ZMFourLaneBank& b : banks)
            if (b.length <= 0)
                return false;
        return true;
    }

    // [audio] The input half of a sample, one side: x = in + feedback into
    // the all-pass, y = 0.667 x + the all-pass value two samples back; the
    // all-pass line takes x - 0.667 y, the tank line y.
    template <class Flush>
    [[gnu::always_inline]] static inline void feedLanes(float in, __m128 feedbackLanes, __m128 older, __m128& toAllpass,
                                                        __m128& toTank) {
        const __m128 allpass = _mm_set1_ps(kAllpass);
        const __m128 x = _mm_add_ps(_mm_set1_ps(in), feedbackLanes);
        const __m128 y = _mm_add_ps(_mm_mul_ps(allpass, x), older);
        toAllpass = Flush::four(_mm_sub_ps(x, _mm_mul_ps(allpass, y)));
        toTank = Flush::four(y);
    }

    // [audio] The output half of a sample on the tank reads of both sides:
    // damping (feed x read - pole x state), then the Householder reflection
    // with the rotations and the cross stage into the next feedback (the
    // sums in lane order).
    template <class Flush>
    [[gnu::always_inline]] static inline void mixLanes(__m128 tankL, __m128 tankR, __m128 feedL, __m128 feedR,
                                                       __m128 poleL, __m128 poleR, __m128& dampL, __m128& dampR,
                                                       __m128& feedbackL, __m128& feedbackR) {
        const __m128 yL = Flush::four(_mm_sub_ps(_mm_mul_ps(feedL, tankL), _mm_mul_ps(poleL, dampL)));
        const __m128 yR = Flush::four(_mm_sub_ps(_mm_mul_ps(feedR, tankR), _mm_mul_ps(poleR, dampR)));
        dampL = yL;
        dampR = yR;
        // Both sides' sums at once: lane 0 the left, lane 1 the right.
        const __m128 lanes01 = _mm_unpacklo_ps(yL, yR);
        const __m128 lanes23 = _mm_unpackhi_ps(yL, yR);
        __m128 sums = _mm_add_ps(_mm_setzero_ps(), lanes01);
        sums = _mm_add_ps(sums, _mm_movehl_ps(lanes01, lanes01));
        sums = _mm_add_ps(sums, lanes23);
        sums = _mm_add_ps(sums, _mm_movehl_ps(lanes23, lanes23));
        const __m128 halves = _mm_mul_ps(sums, _mm_set1_ps(0.5f));
        // hL[k] = left lane (k + 1) & 3, hR[k] = right lane (k + 3) & 3, each
        // less half its side's sum.
        const __m128 hL = _mm_sub_ps(_mm_shuffle_ps(yL, yL, _MM_SHUFFLE(0, 3, 2, 1)),
                                     _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(0, 0, 0, 0)));
        const __m128 hR = _mm_sub_ps(_mm_shuffle_ps(yR, yR, _MM_SHUFFLE(2, 1, 0, 3)),
                                     _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(1, 1, 1, 1)));
        const __m128 cross = _mm_set1_ps(kCross);
        feedbackL = _mm_mul_ps(_mm_add_ps(hL, hR), cross);
        feedbackR = _mm_mul_ps(_mm_sub_ps(hL, hR), cross);
    }

    // [audio] One sample, one read and one write per line: side s takes x[s]
    // (already scaled); feedback then holds the values that enter the lanes
    // at the next sample.
    template <class Flush = ZMNoFlush>
    [[gnu::always_inline]] inline void step(const float* x) {
        __m128 tank[2];
        for (int s = 0; s < 2; ++s) {
            ZMFourLaneBank& a = banks[s == 0 ? kLeftAllpass : kRightAllpass];
            ZMFourLaneBank& d = banks[s == 0 ? kLeftDelay : kRightDelay];
            a.advanceRamps();
            d.advanceRamps();
            __m128 toAllpass, toTank;
            feedLanes<Flush>(x[s], _mm_loadu_ps(feedback[s]), _mm_loadu_ps(allpassOlder[s]), toAllpass, toTank);
            const __m128 taps = a.writeReadSample(a.writeIndex, toAllpass, _mm_loadu_ps(a.current));
            std::memcpy(allpassOlder[s], allpassNewer[s], sizeof allpassOlder[s]);
            _mm_storeu_ps(allpassNewer[s], taps);
            tank[s] = d.writeReadSample(d.writeIndex, toTank, _mm_loadu_ps(d.current));
        }
        __m128 dampL = _mm_loadu_ps(dampState[0]);
        __m128 dampR = _mm_loadu_ps(dampState[1]);
        __m128 fbL, fbR;
        mixLanes<Flush>(tank[0], tank[1], _mm_loadu_ps(dampFeed[0]), _mm_loadu_ps(dampFeed[1]),
                        _mm_loadu_ps(dampPole[0]), _mm_loadu_ps(dampPole[1]), dampL, dampR, fbL, fbR);
        _mm_storeu_ps(dampState[0], dampL);
        _mm_storeu_ps(dampState[1], dampR);
        _mm_storeu_ps(feedback[0], fbL);
        _mm_storeu_ps(feedback[1], fbR);
    }

    ZMFourLaneBank banks[4];
    float allpassNewer[2][kLanes] = {};
    float allpassOlder[2][kLanes] = {};
    float dampState[2][kLanes] = {};
    float feedback[2][kLanes] = {};
    float dampPole[2][kLanes] = {};  // a
    float dampFeed[2][kLanes] = {};  // b
};
