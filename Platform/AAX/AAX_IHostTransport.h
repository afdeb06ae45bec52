#pragma once
// The host's transport as a plug-in reads it. Positions are in ticks; the host
// runs at AAX_TICKS_PER_QUARTER ticks per quarter note. Every query answers
// kAAXSuccess or an error when the host cannot tell (the output is then left
// alone). The queries may be made from any thread, normally the real-time
// thread during a block; they do not allocate or lock.
#include "Platform/AAX/AAX_Types.h"

constexpr std::int64_t AAX_TICKS_PER_QUARTER = 960000;

class AAX_IHostTransport {
public:
    virtual ~AAX_IHostTransport() = default;
    // [any] Beats per minute.
    virtual AAX_Result QueryTempo(double* bpm) const = 0;
    // [any]
    virtual AAX_Result QueryPlaying(bool* playing) const = 0;
    // [any]
    virtual AAX_Result QueryMeter(std::int32_t* numerator, std::int32_t* denominator) const = 0;
    // [any] Position of the current block's first sample.
    virtual AAX_Result QueryTickPosition(std::int64_t* ticks) const = 0;
    // [any]
    virtual AAX_Result QueryTicksPerQuarter(std::int64_t* ticks) const = 0;
    // [any]
    virtual AAX_Result QueryLoop(bool* looping, std::int64_t* loopStartTick, std::int64_t* loopEndTick) const = 0;
};
