#include "Host/AAXHostTransport.h"

#include <cmath>
#include <limits>

AAX_Result AAXHostTransport::GetCurrentTempo(double* bpm) const
{
    if (!bpm)
        return AAX_ERROR_NULL_OBJECT;
    if (!available() || !tempoAvailable_.load(std::memory_order_relaxed))
        return AAX_ERROR_NOT_AVAILABLE;
    *bpm = tempo_.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::IsTransportPlaying(bool* playing) const
{
    if (!playing)
        return AAX_ERROR_NULL_OBJECT;
    if (!available())
        return AAX_ERROR_NOT_AVAILABLE;
    *playing = playing_.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const
{
    if (!numerator || !denominator)
        return AAX_ERROR_NULL_OBJECT;
    if (!available())
        return AAX_ERROR_NOT_AVAILABLE;
    *numerator = numerator_.load(std::memory_order_relaxed);
    *denominator = denominator_.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetCurrentTickPosition(std::int64_t* ticks) const
{
    if (!ticks)
        return AAX_ERROR_NULL_OBJECT;
    if (!available())
        return AAX_ERROR_NOT_AVAILABLE;
    *ticks = ticks_.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetTicksPerQuarter(std::int64_t* ticks) const
{
    if (!ticks)
        return AAX_ERROR_NULL_OBJECT;
    if (!available())
        return AAX_ERROR_NOT_AVAILABLE;
    *ticks = AAX_TICKS_PER_QUARTER;
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetCurrentLoopPosition(bool* looping, std::int64_t* loopStartTick,
                                                    std::int64_t* loopEndTick) const
{
    if (!looping || !loopStartTick || !loopEndTick)
        return AAX_ERROR_NULL_OBJECT;
    if (!available())
        return AAX_ERROR_NOT_AVAILABLE;
    *looping = looping_.load(std::memory_order_relaxed);
    *loopStartTick = loopStart_.load(std::memory_order_relaxed);
    *loopEndTick = loopEnd_.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}

void AAXHostTransport::setMeter(std::int32_t numerator, std::int32_t denominator)
{
    numerator_.store(numerator, std::memory_order_relaxed);
    denominator_.store(denominator, std::memory_order_relaxed);
}

void AAXHostTransport::setQuarterPosition(double quarters)
{
    double ticks = quarters * static_cast<double>(AAX_TICKS_PER_QUARTER);
    constexpr double limit = 9.0e18;
    if (!std::isfinite(ticks))
        ticks = 0.0;
    ticks = ticks < -limit ? -limit : ticks > limit ? limit : ticks;
    setTickPosition(std::llround(ticks));
}

void AAXHostTransport::setLoop(bool looping, std::int64_t startTick, std::int64_t endTick)
{
    looping_.store(looping, std::memory_order_relaxed);
    loopStart_.store(startTick, std::memory_order_relaxed);
    loopEnd_.store(endTick, std::memory_order_relaxed);
}
