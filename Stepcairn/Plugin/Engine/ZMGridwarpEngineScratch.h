#pragma once
// The scratch into which ZMGridwarpEngine::read reads a whole engine
// section before applying it. Held by the engine, built with it, so that a
// read allocates nothing. Only the engine's own sources include this.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

struct ZMGridwarpEngine::SectionScratch {
    static constexpr int kNumSlots = kNumSlotLanes * kNumUserSlots;

    // [main] Six 1 x 16 size-locked lists, not registered for the grid
    // operations.
    explicit SectionScratch(QXSystemInfo& info);

    ZMListLine lists[kNumLanes];  // by lane
    float random[kNumRandomSettings];
    int order[kNumLanes];
    bool orderValid;
    float mixes[kNumLanes];
    float tempo;
    bool tempoDropped;
    ZM_SLM_SPECIAL slots[kNumSlots];  // in section order: slot, then lane
};
