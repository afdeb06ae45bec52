#pragma once
// The host's transport: tempo, meter, position in ticks, play and loop state.
// The host sets it between blocks; the plug-in reads it during a block from
// the real-time thread. Every value is a relaxed atomic, so a read from
// another thread sees either the old or the new value, never a torn one.
// The host's queries can be made to fail as a whole (no transport answer) or
// for the tempo alone.
#include "Platform/AAX/AAX_IHostTransport.h"

#include <atomic>

class AAXHostTransport final : public AAX_IHostTransport {
public:
    // ---- The plug-in's queries.
    // [any]
    AAX_Result QueryTempo(double* bpm) const override;
    AAX_Result QueryPlaying(bool* playing) const override;
    AAX_Result QueryMeter(std::int32_t* numerator, std::int32_t* denominator) const override;
    AAX_Result QueryTickPosition(std::int64_t* ticks) const override;
    AAX_Result QueryTicksPerQuarter(std::int64_t* ticks) const override;
    AAX_Result QueryLoop(bool* looping, std::int64_t* loopStartTick, std::int64_t* loopEndTick) const override;

    // ---- Settings.
    // [any] Normally the thread that drives the blocks.
    void setTempo(double bpm) { tempo_.store(bpm, std::memory_order_relaxed); }
    void setPlaying(bool playing) { playing_.store(playing, std::memory_order_relaxed); }
    void setMeter(std::int32_t numerator, std::int32_t denominator);
    void setTickPosition(std::int64_t ticks) { ticks_.store(ticks, std::memory_order_relaxed); }
    // Position in quarter notes, rounded to the nearest tick.
    void setQuarterPosition(double quarters);
    void setLoop(bool looping, std::int64_t startTick, std::int64_t endTick);
    // False: every query answers kAAXErrorNotAvailable.
    void setAvailable(bool available) { available_.store(available, std::memory_order_relaxed); }
    // False: the tempo query alone answers kAAXErrorNotAvailable.
    void setTempoAvailable(bool available) { tempoAvailable_.store(available, std::memory_order_relaxed); }

    // [any]
    double tempo() const { return tempo_.load(std::memory_order_relaxed); }
    bool playing() const { return playing_.load(std::memory_order_relaxed); }
    std::int64_t tickPosition() const { return ticks_.load(std::memory_order_relaxed); }

private:
    bool available() const { return available_.load(std::memory_order_relaxed); }

    std::atomic<double> tempo_{120.0};
    std::atomic<bool> playing_{false};
    std::atomic<std::int32_t> numerator_{4};
    std::atomic<std::int32_t> denominator_{4};
    std::atomic<std::int64_t> ticks_{0};
    std::atomic<bool> looping_{false};
    std::atomic<std::int64_t> loopStart_{0};
    std::atomic<std::int64_t> loopEnd_{0};
    std::atomic<bool> available_{true};
    std::atomic<bool> tempoAvailable_{true};
};
