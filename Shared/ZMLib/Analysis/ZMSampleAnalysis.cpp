/*
 * Implements the buffer tools declared in the matching header. Fades, normalisation and DC removal
 * rewrite the caller's buffer in place. The two captures allocate ZMWaveCycle records and append
 * them to the caller's vector, which then holds them. The repeat searches share bestRepeat, which
 * sums absolute differences between the opening n samples and the n samples at each offset. The
 * pitched capture builds its own ZMPitchDetector, primes it, and then feeds it one sample per
 * capture position.
 */
#include "Shared/ZMLib/Analysis/ZMSampleAnalysis.h"

#include "Shared/ZMLib/Analysis/ZMAbsDiffSums.h"
#include "Shared/ZMLib/Analysis/ZMPitchDetector.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

namespace {

constexpr int kMinHalfWave = 5;
constexpr double kSilentLevel = 0.0001;
constexpr std::size_t kSilentRun = 200;
// Number of samples fed to the detector before the first capture position, so the detector always
// runs this far ahead of position k.
constexpr std::size_t kDetectorLead = 12789;
constexpr int kCaptures = 16;
constexpr int kCaptureBaseNote = 12;
constexpr float kCaptureRate = 44100.0f;
constexpr float kNormalizeFloor = 0.000001f;
constexpr float kNoRepeat = 1000000.0f;
constexpr float kFastStop = 200.0f;

// The offset from `from` to `to - 1` whose stretch of n samples differs least
// from the first n (a later one wins only with a smaller sum, and a sum must be
// below 1,000,000); candidates that skip(i) refuses are not compared. work,
// when given, receives each compared sum. -1 when no candidate counts.
template <class Skip>
int bestRepeat(const float* x, int n, int from, int to, float* work, Skip skip) {
    // Starting the best sum here means a sum of 1,000,000 or more never counts, and found stays
    // -1.
    float best = kNoRepeat;
    int found = -1;
    for (int i = from; i < to; ++i) {
        if (skip(i))
            continue;
        // Reads x[i .. i + n - 1], so x must hold to - 1 + n samples.
        const float d = ZMAbsDiffSum(x, x + i, static_cast<unsigned>(n));
        if (work)
            work[i] = d;
        // Strict less-than keeps the earlier offset when two sums are equal.
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

}  // namespace

ZMWaveCycle::ZMWaveCycle(int lengthArg) : length(lengthArg) {
    // The element after length is zeroed; the zero-crossing capture stores a copy of the
    // half-wave's last sample there.
    if (lengthArg >= 0)
        samples = new float[static_cast<std::size_t>(lengthArg) + 1]();
}

ZMWaveCycle::~ZMWaveCycle() {
    delete[] samples;
}

void sinefade(float* x, std::size_t n, bool fadeIn) {
    if (!x || n == 0)
        return;
    const double a0 = fadeIn ? 0.0 : std::numbers::pi / 2.0;
    // Example: with n = 2, step is pi / 4, so a fade in applies gains 0 and 0.707 and a fade out
    // applies 1 and 0.707.
    const double step = (std::numbers::pi / 2.0) / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(static_cast<double>(x[i]) * std::sin(a0 + static_cast<double>(i) * step));
}

void normalize(float* x, std::size_t n, float target) {
    if (!x)
        return;
    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    // A near-silent peak would produce a huge gain, and dividing by an infinite peak would scale
    // every finite sample to 0.
    if (!(peak > kNormalizeFloor) || !std::isfinite(peak))
        return;
    const float gain = target / peak;
    for (std::size_t i = 0; i < n; ++i)
        x[i] *= gain;
}

void removeDC(float* x, std::size_t n) {
    if (!x || n == 0)
        return;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += x[i];
    const double mean = sum / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(static_cast<double>(x[i]) - mean);
}

bool doWaveTableCatch(const float* x, std::size_t n, ZMWaveCycles* out) {
    if (!x || !out)
        return true;
    float previous = 0.0f;
    // previous starts at 0, so x[0] never starts a half-wave, and an exact zero never counts as a
    // sign change.
    for (std::size_t i = 0; i < n; previous = x[i], ++i) {
        if (!(previous * x[i] < 0.0f))
            continue;
        // A half-wave starts at i and runs to the next sign change.
        std::size_t end = i + 1;
        // Example: for x = {-1, 1, 2, 3, 4, 5, -1}, i = 1 and end stops at 6, giving length 5,
        // samples[5] = 5 and polarity -1.
        while (end < n && !(x[end] * x[end - 1] < 0.0f))
            ++end;
        // No later sign change can exist, so the half-wave that runs into the end of the data is
        // dropped.
        if (end >= n)
            break;
        const std::size_t length = end - i;
        if (length < static_cast<std::size_t>(kMinHalfWave))
            continue;
        auto* cycle = new ZMWaveCycle(static_cast<int>(length));
        float sum = 0.0f;
        for (std::size_t k = 0; k < length; ++k) {
            cycle->samples[k] = x[i + k];
            sum += std::fabs(x[i + k]);
        }
        cycle->samples[length] = x[end - 1];
        cycle->level = sum / static_cast<float>(length);
        cycle->polarity = x[end] > 0.0f ? 1.0f : -1.0f;
        out->push_back(cycle);
    }
    return true;
}

bool doWaveTableCatchPitched(const float* x, std::size_t n, ZMSystemInfo& info, ZMWaveCycles* out) {
    if (!x || !out)
        return true;
    // Runs of silence longer than the detector's reach are collapsed.
    std::vector<float> kept;
    kept.reserve(n);
    std::size_t silentRun = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Each silent sample waits until its run ends; the last sample of the run decides. A run
        // of 3 is copied whole, while a run of 250 keeps only its last sample.
        const bool silent = std::fabs(static_cast<double>(x[i])) < kSilentLevel;
        silentRun = silent ? silentRun + 1 : 0;
        const bool runGoesOn = silent && i + 1 < n && std::fabs(static_cast<double>(x[i + 1])) < kSilentLevel;
        if (silent && runGoesOn) {
            continue;  // decided at the run's last sample
        }
        if (silent && silentRun < kSilentRun) {
            // A short run is copied whole.
            for (std::size_t k = i + 1 - silentRun; k <= i; ++k)
                kept.push_back(x[k]);
        } else {
            kept.push_back(x[i]);
        }
    }
    const std::size_t m = kept.size();
    // Too short to prime the detector and still leave a capture position.
    if (m <= kDetectorLead)
        return true;

    ZMPitchDetector detector(info, kCaptureBaseNote);
    detector.analyse(kept.data(), static_cast<int>(kDetectorLead));
    detector.selectionMode = ZMPitchDetector::kPickLoudest;
    const std::size_t stride = std::max<std::size_t>(m / kCaptures, 1);
    // At step k the detector has seen kDetectorLead + k + 1 kept samples. Example: m = 20,000
    // gives a stride of 1,250, and since k stays below 7,211 the captures fall at k = 0, 1,250,
    // ..., 6,250, which is six captures.
    for (std::size_t k = 0; k + kDetectorLead < m; ++k) {
        detector.analyse(&kept[kDetectorLead + k], 1);
        if (k % stride != 0)
            continue;
        // The detector's note is offset by 36 and clamped to the note table; only column 0 is
        // read.
        const int entry = std::clamp(detector.currentNote + 36, 0, ZMSystemInfo::kNumNoteFreqs - 1);
        const float frequency = info.noteFreqs[entry][0];
        // Uses the fixed rate whatever info's rate is. Example: 440 Hz gives 100 samples, since
        // 100.2 truncates to 100.
        const int length = static_cast<int>(kCaptureRate / frequency);
        // The copy below reads up to kept[k + length - 2].
        if (length < 2 || k + static_cast<std::size_t>(length) - 2 >= m)
            continue;
        auto* cycle = new ZMWaveCycle(length);
        std::copy(kept.begin() + static_cast<std::ptrdiff_t>(k),
                  kept.begin() + static_cast<std::ptrdiff_t>(k + static_cast<std::size_t>(length) - 1), cycle->samples);
        // Only length - 1 samples are copied, so the last one is duplicated; samples[length] stays
        // 0.
        cycle->samples[length - 1] = cycle->samples[length - 2];
        cycle->level = 1.0f;
        cycle->polarity = 1.0f;
        out->push_back(cycle);
    }
    return true;
}

float getIntegralAlignedBuffer(const float* x, unsigned n) {
    return x ? ZMAbsSum(x, n) : 0.0f;
}

float getMaxPeak(const float* x, unsigned n) {
    float peak = 0.0f;
    for (unsigned i = 0; x && i < n; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

void getBlockedIntegral(const float* x, int n, float* out, int blockLength) {
    if (!x || !out || blockLength < 1 || n < 1)
        return;
    // Samples after the last whole block are ignored. Example: n = 10 with blockLength 4 fills
    // out[0] and out[1] and leaves two samples unused.
    const int blocks = n / blockLength;
    for (int k = 0; k < blocks; ++k)
        out[k] = ZMAbsSum(x + static_cast<std::ptrdiff_t>(k) * blockLength, static_cast<unsigned>(blockLength));
}

float compareBuffer(const float* x, unsigned n) {
    if (n == 0 || !x)
        return std::numeric_limits<float>::quiet_NaN();
    // Compares the first half of x with the second half, so x must hold 2n samples.
    return ZMAbsDiffSum(x, x + n, n) / static_cast<float>(n);
}

unsigned getRepeatPositionSSE(const float* x, unsigned first, unsigned n) {
    if (!x || first >= n)
        return 0;
    // One-sided: only candidates well below the first sample are skipped.
    const int found = bestRepeat(x, static_cast<int>(n), static_cast<int>(first), static_cast<int>(n), nullptr,
                                 [x](int i) { return x[0] - x[i] > 0.05f; });
    return found < 0 ? 0u : static_cast<unsigned>(found);
}

int getRepeatposition(const float* x, float* work, int first, int n) {
    if (!x || !work || n < 1)
        return -1;
    // Zeroing work first makes skipped candidates read 0.
    std::fill(work, work + n, 0.0f);
    // A first that is at or beyond n leaves the loop empty, which returns -1.
    return bestRepeat(x, n, std::max(first, 0), n, work, [x](int i) { return std::fabs(x[0] - x[i]) > 0.1f; });
}

int getRepeatpositionFast(const float* x, float* work, int first, int n) {
    if (!x || !work || n < 1)
        return -1;
    std::fill(work, work + n, 0.0f);
    if (first < 0)
        first = 0;
    if (first >= n)
        return -1;
    // Coarse: every second candidate over every second sample, each sum
    // given up once it passes the early stop.
    float best = kNoRepeat;
    int coarse = first;
    for (int i = first; i < n; i += 2) {
        float sum = 0.0f;
        // Reads x[i + j] up to x[i + n - 2]; a sum that breaks early is partial, so work at the
        // coarse offsets holds sums cut off near 200.
        for (int j = 0; j < n; j += 2) {
            sum += std::fabs(x[j] - x[i + j]);
            if (sum > kFastStop)
                break;
        }
        work[i] = sum;
        if (sum < best) {
            best = sum;
            coarse = i;
        }
    }
    // Fine: the full sums around the coarse winner.
    return bestRepeat(x, n, std::max(coarse - 3, first), std::min(coarse + 3, n), work, [](int) { return false; });
}
