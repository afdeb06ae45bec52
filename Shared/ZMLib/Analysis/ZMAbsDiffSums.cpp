/*
 * Computes the absolute-value sums with one, four or eight running partial sums. ZMAbsDiffSum
 * picks the form from the lanes argument and from whether the processor reported AVX at start-up.
 * Each lane form finishes the elements left after its last full group with a scalar tail in index
 * order.
 */
#include "Shared/ZMLib/Analysis/ZMAbsDiffSums.h"

#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"

#include <cmath>

#if defined(__SSE__) || defined(__x86_64__)
#include <immintrin.h>
// SSE intrinsics are compiled where the target has SSE or is x86-64; otherwise the plain four-sum
// form below stands in.
#define ZM_SUMS_SSE 1
#else
#define ZM_SUMS_SSE 0
#endif

namespace {

// Read once at static initialisation; the AVX path is taken only where this is true.
[[maybe_unused]] const bool s_hasAvx = ZMCpuHasAvx();

float absDiffSumOne(const float* a, const float* b, unsigned n) {
    float sum = 0.0f;
    for (unsigned k = 0; k < n; ++k)
        sum += std::fabs(a[k] - b[k]);
    return sum;
}

#if ZM_SUMS_SSE
float absDiffSumFour(const float* a, const float* b, unsigned n) {
    // Clearing the sign bit with andnot against -0.0 gives the absolute value in each lane.
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 acc = _mm_setzero_ps();
    unsigned k = 0;
    for (; k + 4 <= n; k += 4)
        acc = _mm_add_ps(acc, _mm_andnot_ps(sign, _mm_sub_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k))));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc);
    // Pairwise reduction of the lanes, then the elements past the last full group of four; for n =
    // 10 the tail covers elements 8 and 9.
    float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; k < n; ++k)
        sum += std::fabs(a[k] - b[k]);
    return sum;
}
#else
// Four partial sums in plain code: the same order of addition as the SSE form.
float absDiffSumFour(const float* a, const float* b, unsigned n) {
    float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned k = 0;
    for (; k + 4 <= n; k += 4)
        for (unsigned l = 0; l < 4; ++l)
            acc[l] += std::fabs(a[k + l] - b[k + l]);
    float sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    for (; k < n; ++k)
        sum += std::fabs(a[k] - b[k]);
    return sum;
}
#endif

#if ZM_AVX_BUILDS
ZM_TARGET_AVX float absDiffSumEight(const float* a, const float* b, unsigned n) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    __m256 acc0 = _mm256_setzero_ps();
    __m256 acc1 = _mm256_setzero_ps();
    unsigned k = 0;
    // Two accumulators hide the latency of the additions.
    for (; k + 16 <= n; k += 16) {
        acc0 =
            _mm256_add_ps(acc0, _mm256_andnot_ps(sign, _mm256_sub_ps(_mm256_loadu_ps(a + k), _mm256_loadu_ps(b + k))));
        acc1 = _mm256_add_ps(
            acc1, _mm256_andnot_ps(sign, _mm256_sub_ps(_mm256_loadu_ps(a + k + 8), _mm256_loadu_ps(b + k + 8))));
    }
    // Example n = 37: two 16-element passes reach 32, no 8-element pass fits, and elements 32 to
    // 36 go to the tail.
    for (; k + 8 <= n; k += 8)
        acc0 =
            _mm256_add_ps(acc0, _mm256_andnot_ps(sign, _mm256_sub_ps(_mm256_loadu_ps(a + k), _mm256_loadu_ps(b + k))));
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, _mm256_add_ps(acc0, acc1));
    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; k < n; ++k)
        sum += std::fabs(a[k] - b[k]);
    return sum;
}
#endif

}  // namespace

float ZMAbsDiffSum(const float* a, const float* b, unsigned n, ZMSumLanes lanes) {
    switch (lanes) {
    case ZMSumLanes::One:
        return absDiffSumOne(a, b, n);
    case ZMSumLanes::Four:
        return absDiffSumFour(a, b, n);
    case ZMSumLanes::Eight:
    // Eight and Best share the AVX check below; without AVX both use four partial sums.
    case ZMSumLanes::Best:
        break;
    }
#if ZM_AVX_BUILDS
    if (s_hasAvx)
        return absDiffSumEight(a, b, n);
#endif
    return absDiffSumFour(a, b, n);
}

float ZMAbsSum(const float* x, unsigned n) {
    float sum = 0.0f;
    unsigned k = 0;
#if ZM_SUMS_SSE
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 acc = _mm_setzero_ps();
    for (; k + 4 <= n; k += 4)
        acc = _mm_add_ps(acc, _mm_andnot_ps(sign, _mm_loadu_ps(x + k)));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc);
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
    for (; k < n; ++k)
        sum += std::fabs(x[k]);
    return sum;
}
