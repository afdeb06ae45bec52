/*
 * Answers the plug-in's transport queries from relaxed atomics and stores the host's settings the
 * same way. Each query checks its out pointers before availability, so a null pointer gets
 * kAAXErrorNullObject even while the transport is switched off, and nothing is written on any
 * failure.
 */
#include "Host/AAXHostTransport.h"

#include <cmath>
#include <limits>

AAX_Result AAXHostTransport::QueryTempo(double* bpm) const {
    if (!bpm)
        return kAAXErrorNullObject;
    // The tempo needs both switches on; the other queries check only the overall one.
    if (!available() || !tempoAvailable_.load(std::memory_order_relaxed))
        return kAAXErrorNotAvailable;
    *bpm = tempo_.load(std::memory_order_relaxed);
    return kAAXSuccess;
}

AAX_Result AAXHostTransport::QueryPlaying(bool* playing) const {
    if (!playing)
        return kAAXErrorNullObject;
    if (!available())
        return kAAXErrorNotAvailable;
    *playing = playing_.load(std::memory_order_relaxed);
    return kAAXSuccess;
}

AAX_Result AAXHostTransport::QueryMeter(std::int32_t* numerator, std::int32_t* denominator) const {
    if (!numerator || !denominator)
        return kAAXErrorNullObject;
    if (!available())
        return kAAXErrorNotAvailable;
    *numerator = numerator_.load(std::memory_order_relaxed);
    *denominator = denominator_.load(std::memory_order_relaxed);
    return kAAXSuccess;
}

AAX_Result AAXHostTransport::QueryTickPosition(std::int64_t* ticks) const {
    if (!ticks)
        return kAAXErrorNullObject;
    if (!available())
        return kAAXErrorNotAvailable;
    *ticks = ticks_.load(std::memory_order_relaxed);
    return kAAXSuccess;
}

AAX_Result AAXHostTransport::QueryTicksPerQuarter(std::int64_t* ticks) const {
    if (!ticks)
        return kAAXErrorNullObject;
    // The resolution is a constant, yet it is still refused while the transport is unavailable.
    if (!available())
        return kAAXErrorNotAvailable;
    *ticks = AAX_TICKS_PER_QUARTER;
    return kAAXSuccess;
}

AAX_Result AAXHostTransport::QueryLoop(bool* looping, std::int64_t* loopStartTick, std::int64_t* loopEndTick) const {
    if (!looping || !loopStartTick || !loopEndTick)
        return kAAXErrorNullObject;
    if (!available())
        return kAAXErrorNotAvailable;
    *looping = looping_.load(std::memory_order_relaxed);
    *loopStartTick = loopStart_.load(std::memory_order_relaxed);
    *loopEndTick = loopEnd_.load(std::memory_order_relaxed);
    return kAAXSuccess;
}

// The two values are stored separately, so a reader on another thread may briefly see the new
// numerator with the old denominator; setLoop has the same property.
void AAXHostTransport::setMeter(std::int32_t numerator, std::int32_t denominator) {
    numerator_.store(numerator, std::memory_order_relaxed);
    denominator_.store(denominator, std::memory_order_relaxed);
}

void AAXHostTransport::setQuarterPosition(double quarters) {
    // Example: 1.5 quarters becomes 1.5 times AAX_TICKS_PER_QUARTER, then rounded to the nearest
    // whole tick.
    double ticks = quarters * static_cast<double>(AAX_TICKS_PER_QUARTER);
    constexpr double limit = 9.0e18;
    // A NaN or infinite input, or an overflowing product, moves the position to tick 0.
    if (!std::isfinite(ticks))
        ticks = 0.0;
    // Clamping to ±9e18 keeps the value inside int64_t's range, so llround cannot overflow.
    ticks = ticks < -limit ? -limit : ticks > limit ? limit : ticks;
    setTickPosition(std::llround(ticks));
}

void AAXHostTransport::setLoop(bool looping, std::int64_t startTick, std::int64_t endTick) {
    looping_.store(looping, std::memory_order_relaxed);
    loopStart_.store(startTick, std::memory_order_relaxed);
    loopEnd_.store(endTick, std::memory_order_relaxed);
}
