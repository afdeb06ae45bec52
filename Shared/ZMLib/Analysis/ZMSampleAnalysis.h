#pragma once
// Free functions on mono float sample buffers that the caller owns: fades,
// peak normalisation and DC removal; the capture of single wave cycles out of
// a recording (between zero crossings, or at the pitch the band pitch
// detector finds); sums and peaks; and the searches for the offset at which a
// buffer best repeats its beginning. None keeps state between calls.
#include <cstddef>
#include <vector>

class ZMSystemInfo;

// One captured cycle. Owns its samples: deleting the record frees them.
struct ZMWaveCycle {
    // [any] Allocates length + 1 zeroed samples (none for a length below 0).
    explicit ZMWaveCycle(int length);
    // [any] Frees the samples.
    ~ZMWaveCycle();
    ZMWaveCycle(const ZMWaveCycle&) = delete;
    ZMWaveCycle& operator=(const ZMWaveCycle&) = delete;

    float level = 0.0f;        // mean |x| of the cycle (1 for pitched captures)
    int length = 0;            // samples of the cycle
    float polarity = 1.0f;     // +1 or -1: the sign of the sample after a half-wave (1 for pitched captures)
    float* samples = nullptr;  // length + 1 floats
};

// The capture output: records appended in order, owned by the caller.
using ZMWaveCycles = std::vector<ZMWaveCycle*>;

// [any] x[i] *= sin(a0 + i (pi / 2) / n) in double precision, a0 = 0 for a fade
// in (from 0 up to one step short of 1) and pi / 2 for a fade out (from 1 down
// to one step short of 0).
void sinefade(float* x, std::size_t n, bool fadeIn);
// [any] Scales x so that its peak becomes target (the factor computed in
// float); a peak of 0.000001 or less (or no finite peak) changes nothing.
void normalize(float* x, std::size_t n, float target);
// [any] Subtracts the mean (summed and subtracted in double).
void removeDC(float* x, std::size_t n);

// [main] Captures every half-wave of 5 samples or more between two sign
// changes: the half-wave's samples, a copy of its last, its mean |x| and the
// sign of the sample that ended it. Exact zeros neither start nor end a
// half-wave; the stretch before the first sign change and a half-wave that the
// data ends are not captured. Allocates the records; returns true.
bool doWaveTableCatch(const float* x, std::size_t n, ZMWaveCycles* out);
// [main] Collapses every run of 200 or more silent samples (|x| below 0.0001)
// to its last sample, then runs a band pitch detector (base note 12, loudest
// band) 12,789 samples ahead of a capture position that visits 16 evenly
// spaced places; at each it captures one cycle of the detected note (length
// 44100 / frequency whatever the rate, level and polarity 1). Fewer than
// 12,790 kept samples capture nothing. Allocates; returns true.
bool doWaveTableCatchPitched(const float* x, std::size_t n, ZMSystemInfo& info, ZMWaveCycles* out);

// [any] The sum of |x[i]| for i < n.
float getIntegralAlignedBuffer(const float* x, unsigned n);
// [any] The largest |x[i]|; 0 for n = 0.
float getMaxPeak(const float* x, unsigned n);
// [any] out[k] = the sum of |x| over block k of blockLength samples, for the
// n / blockLength whole blocks of x. A blockLength below 1 does nothing.
void getBlockedIntegral(const float* x, int n, float* out, int blockLength);
// [any] The mean |x[i] - x[i + n]| over i < n (x holds 2n samples); not a number
// for n = 0.
float compareBuffer(const float* x, unsigned n);

// Repeat searches: the offset i (first <= i < n) whose stretch x[i .. i + n - 1]
// differs least from x[0 .. n - 1] (sum of absolute differences); an equal
// sum keeps the earlier offset, and a sum must be below 1,000,000 to count.
// x holds 2n - 1 samples.
//
// [any] Candidates more than 0.05 below x[0] are skipped. 0 when there is
// none.
unsigned getRepeatPositionSSE(const float* x, unsigned first, unsigned n);
// [any] Candidates more than 0.1 away from x[0] are skipped; work (n floats)
// receives each compared candidate's sum, 0 elsewhere. -1 when there is none.
int getRepeatposition(const float* x, float* work, int first, int n);
// [any] A coarse pass over every second candidate and sample (a candidate's
// sum stops once it exceeds 200), then the full sums of the candidates within
// 3 of the coarse winner (first when none won). work (n floats) receives the
// sums. -1 when first is not below n or no candidate counts.
int getRepeatpositionFast(const float* x, float* work, int first, int n);
