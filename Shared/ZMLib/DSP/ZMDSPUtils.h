#pragma once
// Small free DSP helpers of the library: rate conversion by linear
// interpolation, buffer clipping, a shaping curve and glide counting over
// step values. All are plain functions without state; any thread (none
// allocates).

// [any] Length of n samples after conversion from one rate to another: int(n x
// toRate / fromRate), 0 when fromRate is 0.
int getconvertsize(float fromRate, float toRate, int n);

// [any] Converts n samples of src from fromRate to toRate into dst by linear
// interpolation (the sample after the last one is src[0]); writes
// getconvertsize(fromRate, toRate, n) samples when the rates differ and
// fromRate is not 0, nothing otherwise. dst must hold that many samples.
// Returns 1.
int samplerateconverter(float fromRate, float toRate, float* src, float* dst, int n);

// [any] Clamps every sample to -0.999 .. 0.999 in place.
void clipBuffer(float* buf, unsigned n);

// [any] Sets every sample that is not finite (NaN or an infinity) to 0 in
// place; finite samples stay as they are, bit for bit. A buffer without such a
// sample is only read. Returns true when it changed a sample.
bool clearNonFinite(float* buf, unsigned long n);
// [any] Whether any of the first n samples of left or right is not finite; a
// branch-free scan of both, cheap enough to run over every block.
bool anyNonFinite(const float* left, const float* right, unsigned long n);
// [any] Whether any of the first n samples of left or right is not finite or
// above limit in size (limit finite and not negative); branch-free as well.
bool anyNonFiniteOrAbove(const float* left, const float* right, unsigned long n, float limit);

// [any] 15 above 10, -15 below -10, else 1 - 0.25 x |x|.
float processShaped(float x);

// [any] Counts consecutive entries equal to 8 from index int(start) upward
// while the index stays below end (a negative start counts from 0).
float ivrelGlide(float end, float start, float* steps);
// [any] The same, counting entries equal to 7 or 8.
float ivrelGlide2(float end, float start, float* steps);
