#include "Shared/ZMLib/Analysis/ZMYinAnalyse.h"

#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr float kWindowSeconds = 0.013786848f;     // 608 / 44100
constexpr float kMinLagSeconds = 0.0006802721f;    // 30 / 44100
constexpr float kQuietPerSecond = 0.00029478458f;  // 13 / 44100
constexpr float kHighestRate = 1.0e7f;
// A lag is compared only when the block's first sample lies at most this much
// above the sample at the lag.
constexpr float kCandidateLimit = 0.05f;
constexpr float kInitialBest = 1000000.0f;

void fill(std::uint32_t* out, std::uint64_t from, std::uint64_t to, std::uint32_t value) {
    if (from < to)
        std::fill(out + from, out + to, value);
}

// The lag from minLag to window - 1 whose window differs least from the
// block's first; 0 when none was compared (or none beat the initial best).
int bestLag(const float* block, int window, int minLag, ZMSumLanes lanes) {
    const float first = block[0];
    float best = kInitialBest;
    int lag = 0;
    for (int i = minLag; i < window; ++i) {
        if (!(first - block[i] <= kCandidateLimit))
            continue;
        const float e = ZMAbsDiffSum(block, block + i, static_cast<unsigned>(window), lanes);
        if (e < best) {
            best = e;
            lag = i;
        }
    }
    return lag;
}

}  // namespace

ZMYinAnalyseConstants ZMYinAnalyseConstantsFor(float sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate > kHighestRate || sampleRate <= 0.0f)
        return {0, 0, 0.0f};
    return {static_cast<int>(sampleRate * kWindowSeconds), static_cast<int>(sampleRate * kMinLagSeconds),
            sampleRate * kQuietPerSecond};
}

void doYinAnalyse(const float* samples, std::uint32_t* periodStarts, std::uint64_t frames, int mode, float sampleRate,
                  ZMSumLanes lanes) {
    if (!periodStarts || frames == 0)
        return;
    const ZMYinAnalyseConstants c = ZMYinAnalyseConstantsFor(sampleRate);
    if (!samples || c.window <= 0) {
        fill(periodStarts, 0, frames, 0);
        return;
    }
    // Modes 1 and 3 skip quiet blocks, modes 2 and 3 spread; other values
    // (negative ones, 4 and above) do neither.
    const bool skipQuiet = (mode | kYinSpread) == (kYinSkipQuiet | kYinSpread);
    const bool spread = ZMYinSpreads(mode);
    const std::int64_t window = c.window;
    const std::int64_t block = 2 * window;
    const std::int64_t minLag = c.minLag;

    float* copy = ZMAlocAlignedFloat(static_cast<unsigned long>(block + 4));
    // Every recorded start advances the position by more than minLag frames.
    const std::uint64_t startCapacity = spread ? frames / static_cast<std::uint64_t>(minLag + 1) + 1 : 0;
    std::uint32_t* starts = spread ? new (std::nothrow) std::uint32_t[startCapacity] : nullptr;
    if (!copy || (spread && !starts)) {
        ZMDeAlocAligned(copy);
        delete[] starts;
        fill(periodStarts, 0, frames, 0);
        return;
    }
    std::memset(copy, 0, sizeof(float) * static_cast<std::size_t>(block + 4));

    std::uint64_t startCount = 0;
    std::int64_t h = 0;
    std::uint64_t pending = 0;
    bool pendingSet = true;
    const std::int64_t lastBlock = static_cast<std::int64_t>(frames) - block;
    while (h < lastBlock) {
        std::memcpy(copy, samples + h, sizeof(float) * static_cast<std::size_t>(block));
        const bool quiet = skipQuiet && ZMAbsSum(copy, static_cast<unsigned>(block)) < c.quietLevel;
        const std::int64_t lag = (!quiet && minLag < window) ? bestLag(copy, c.window, c.minLag, lanes) : 0;
        const auto at = static_cast<std::uint64_t>(h);
        if (lag > minLag) {
            fill(periodStarts, at, at + static_cast<std::uint64_t>(lag), static_cast<std::uint32_t>(at));
            if (spread)
                starts[startCount++] = static_cast<std::uint32_t>(at);
            pendingSet = false;
            h += lag;
        } else {
            // An undetected (or quiet) block joins the run of undetected frames.
            if (!pendingSet) {
                pending = at;
                pendingSet = true;
            }
            fill(periodStarts, at, at + static_cast<std::uint64_t>(block), static_cast<std::uint32_t>(pending));
            h += block;
        }
    }
    if (!pendingSet)
        pending = static_cast<std::uint64_t>(h);
    fill(periodStarts, static_cast<std::uint64_t>(h), frames, static_cast<std::uint32_t>(pending));

    if (spread && startCount > 0) {
        // The first recorded start is not used: q frames of 0 come first.
        const std::uint64_t q = frames / startCount;
        fill(periodStarts, 0, std::min(q, frames), 0);
        std::uint64_t k = 1;
        for (std::uint64_t i = q; i < frames; i += q + 1, ++k)
            fill(periodStarts, i, std::min(i + q + 1, frames), starts[std::min(k, startCount - 1)]);
    }
    delete[] starts;
    ZMDeAlocAligned(copy);
}
