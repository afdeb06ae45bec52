/*
 * Builds and drives one lane's FX bank. The constructor sizes the shared vinyl recording buffers
 * from the tempo, builds the run and every module in declaration order, fills the four user slots
 * from the LOOPER's attributes and hands the run its three tail modules. prepare maps a step's
 * index to a record and the record's type to a module, then starts the run. process feeds the run
 * in pieces that fit an int. The bank's own chunk record is a single tag word.
 */
#include "Stepcairn/Plugin/Effects/ZM_SpecialEffects.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"

#include <algorithm>
#include <climits>

namespace {

// Samples of the recording buffers at construction: 32 beats.
unsigned long beatsBuffer(const QXSystemInfo& info, float extra) {
    // For example, 22050 samples per beat gives 705600 samples, or 705602 for the left buffer. A
    // result of zero or less gives an empty buffer.
    const float samples = info.samplesPerBeatF * 32.0f + extra;
    return samples > 0.0f ? static_cast<unsigned long>(static_cast<int>(samples)) : 0ul;
}

}  // namespace

ZM_SpecialEffects::ZM_SpecialEffects(QXSystemInfo& info)
    : vinylBuffer1(beatsBuffer(info, 2.0f)),
      vinylBuffer2(beatsBuffer(info, 0.0f)),
      systemInfo(&info),
      run(info),
      reverb2(kFXReverb2, info),
      reverb(kFXReverb, info, nullptr),
      grain(kFXGrain, info, nullptr),
      delay(kFXDelay, info, nullptr),
      distortion(kFXDistortion, info, nullptr),
      distortion2(kFXDistortion2, info, nullptr),
      tonalizer(kFXTonalizer, info, nullptr),
      looper(kFXLooper, info, nullptr),
      amp(kFXAmp, info, nullptr),
      phaser(kFXPhaser, info),
      vinylStop(kFXVinylStop, info, vinylBuffer1, vinylBuffer2),
      vinylScratch(kFXVinylScratch, info, vinylBuffer1, vinylBuffer2),
      vowelFilter(kFXVowelFilter, info, nullptr),
      filter(kFXFilter, info, nullptr),
      vinyl(kFXVinyl, info, vinylBuffer1, vinylBuffer2),
      chaosSynth(kFXChaosSynth, info),
      ringModulator(kFXRingModulator, info, nullptr) {
    // Each slot is reset first and then takes keys with the LOOPER's current choices for the
    // indexes that have options; its type stays 0.
    for (ZM_SLM_SPECIAL& slot : userSlots) {
        slot = ZM_SLM_SPECIAL{};
        slot.createAttributes(&looper, true);
    }
    // Done last, once the three tail modules exist.
    run.setTailEffects(&delay, &reverb, &reverb2);
}

ZM_SpecialEffects::~ZM_SpecialEffects() = default;

ZMEffect* ZM_SpecialEffects::idx2FX(int fx) {
    switch (fx) {
    case kFXLooper:
        return &looper;
    case kFXFilter:
        return &filter;
    case kFXVowelFilter:
        return &vowelFilter;
    case kFXDistortion:
        return &distortion;
    case kFXDistortion2:
        return &distortion2;
    case kFXReverb:
        return &reverb;
    case kFXGrain:
        return &grain;
    case kFXTonalizer:
        return &tonalizer;
    case kFXPhaser:
        return &phaser;
    case kFXAmp:
        return &amp;
    case kFXVinylStop:
        return &vinylStop;
    case kFXVinylScratch:
        return &vinylScratch;
    case kFXVinyl:
        return &vinyl;
    case kFXChaosSynth:
        return &chaosSynth;
    case kFXReverb2:
        return &reverb2;
    case kFXRingModulator:
        return &ringModulator;
    case kFXDelay:
    default:
        return &delay;
    }
}

ZM_SLM_SPECIAL* ZM_SpecialEffects::slotForIndex(unsigned index) {
    // Indexes above 23 are treated as U4.
    const unsigned i = std::min(index, kLastIndex);
    if (i < static_cast<unsigned>(kNumPresets))
        return presetTable != nullptr ? &presetTable[i] : nullptr;
    return &userSlots[i - kNumPresets];
}

void ZM_SpecialEffects::prepare(double runSamples, unsigned index) {
    ZM_SLM_SPECIAL* slot = slotForIndex(index);
    // With no slot, which happens for a preset index while there is no table, a null module is
    // passed, and that makes the run idle.
    ZMEffect* module = slot != nullptr ? idx2FX(slot->type) : nullptr;
    run.prepare(runSamples, module, slot, false);
}

void ZM_SpecialEffects::process(float* left, float* right, unsigned count) {
    while (count > 0) {
        // run.process takes an int, so a count above INT_MAX is fed in pieces, with both pointers
        // advanced after each piece.
        const unsigned n = std::min(count, static_cast<unsigned>(INT_MAX));
        run.process(left, right, static_cast<int>(n));
        left += n;
        right += n;
        count -= n;
    }
}

int ZM_SpecialEffects::read(ZMChunk& chunk, bool) {
    chunk.getInt();  // the tag; any value is taken
    // The skip flag is not used, and only running out of chunk refuses the read.
    return chunk.hasOverrun() ? kReadRefused : kReadOk;
}

void ZM_SpecialEffects::write(ZMChunk& chunk) {
    chunk.addInt(kRecordTag);
}
