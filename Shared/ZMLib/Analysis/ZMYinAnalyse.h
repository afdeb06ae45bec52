#pragma once
// Offline period analysis of a whole mono sample. The sample is walked in
// blocks of two windows; in each block the lag whose shifted window differs
// least (sum of absolute differences) from the block's first window is a
// period, and the sample is cut into periods. The result holds, for every
// frame, the index of the first frame of the period that contains it: the
// sampler's grain readers start their grains there, and the sampler caches the
// table beside the sample.
#include "Shared/ZMLib/Analysis/ZMAbsDiffSums.h"

#include <cstdint>

// The block constants for one sample rate (single precision, as the analysis
// uses them): 608, 30 and 13.0 at 44,100 Hz.
struct ZMYinAnalyseConstants {
    int window;        // W: frames of the compared window; a block is 2 W
    int minLag;        // S: lags from S to W - 1 are tried, a period is longer than S
    float quietLevel;  // a block whose summed |x| is below this is quiet
};

// [any] The constants at sampleRate. A rate that is not finite, that lies above
// 10^7 Hz or is too low for a window of one frame (below about 73 Hz) gives a
// window of 0: such a rate is not analysed.
ZMYinAnalyseConstants ZMYinAnalyseConstantsFor(float sampleRate);

// Modes of doYinAnalyse: bit 0 skips quiet blocks, bit 1 spreads the period
// starts evenly over the sample at the end. Only the values 0 to 3 use them.
constexpr int kYinSkipQuiet = 1;
constexpr int kYinSpread = 2;

// [any] Whether mode spreads the starts (modes 2 and 3): only then can a frame
// hold a start later than itself.
constexpr bool ZMYinSpreads(int mode) {
    return (mode | kYinSkipQuiet) == (kYinSkipQuiet | kYinSpread);
}

// [main] Writes periodStarts[0 .. frames - 1] (the element after them is the
// caller's). Undetected blocks, quiet blocks in the skipping modes and the tail
// after the last whole block hold the first frame of their run of undetected
// frames (0 before the first period). With spreading, n recorded period
// starts and q = frames / n, the first q elements hold 0 and then stretches of
// q + 1 elements hold the starts 1, 2, ... n - 1; without any start the
// unspread result stays. A rate without constants (see above) or working
// storage that cannot be allocated leaves every element 0. lanes chooses the
// form of the difference sums (all find the same periods but for exact ties
// within rounding). Allocates its working storage.
void doYinAnalyse(const float* samples, std::uint32_t* periodStarts, std::uint64_t frames, int mode, float sampleRate,
                  ZMSumLanes lanes = ZMSumLanes::Best);
