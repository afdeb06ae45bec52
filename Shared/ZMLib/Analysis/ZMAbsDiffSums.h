#pragma once
// Sums of absolute values and of absolute differences over float buffers: the
// kernel of the period searches. The same sums come in three forms that differ
// only in the order of addition: one running sum in index order (the
// reference), four partial sums (SSE) and eight partial sums (AVX, where the
// processor has it). Results agree to rounding; none of them allocates.

// How a sum is formed. Best is Eight where the processor runs AVX, else Four.
enum class ZMSumLanes { One, Four, Eight, Best };

// [any] The sum over k < n of |a[k] - b[k]|, in single precision. Eight falls
// back to Four where AVX is not available.
float ZMAbsDiffSum(const float* a, const float* b, unsigned n, ZMSumLanes lanes = ZMSumLanes::Best);

// [any] The sum over k < n of |x[k]|, in single precision (Best lanes).
float ZMAbsSum(const float* x, unsigned n);
