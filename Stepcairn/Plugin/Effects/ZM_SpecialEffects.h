#pragma once
// The FX bank of one FX lane: one instance of each of the 17 effect modules,
// one effect run that plays whichever module the current step selects, four
// user slots U1 to U4 and a pointer to the lane's table of 20 factory
// presets. A step starts a run through prepare (preset or user slot index);
// the lane is rendered through process. The run keeps the bank's DELAY,
// REVERB and REVERB 2 modules ringing after their own runs (tail modules),
// underneath whatever module plays next.
//
// Construction order matters and follows the declaration order below: the
// two shared recording buffers of the vinyl modules first, then the run,
// then the modules (whose constructors register the tempo clients REVERB,
// GRAIN, DELAY, DISTORTION, DISTORTION2, TONALIZER, LOOPER, PHASER,
// VINYLSTOP, VINYLSCRATCH, VOWELFILTER, FILTER, VINYL in this order), then
// the user slots, whose attribute choices come from the LOOPER.
//
// Chunk record: one int, 102. The user slots travel in the engine's
// section (writeSlm and readSlm slot by slot).
//
// Threads: construction and destruction on the main thread; prepare and
// process on the audio thread. The editor edits the user slots on the main
// thread without a lock; the engine sets presetTable only while it builds
// its tables. Tempo and sample-rate changes reach the modules through the
// tempo-client list (main thread under the plug-in object's lock-flag
// handshake, or the audio thread for a host tempo change).
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"
#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"
#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"
#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include <string>

class QXSystemInfo;

class ZM_SpecialEffects : public ZMChunkableClass {
public:
    static constexpr int kNumPresets = 20;   // indices 0 to 19
    static constexpr int kNumUserSlots = 4;  // indices 20 to 23: U1 to U4
    static constexpr unsigned kLastIndex = kNumPresets + kNumUserSlots - 1;
    static constexpr int kRecordTag = 102;
    static constexpr int kReadOk = 1;
    static constexpr int kReadRefused = 0;

    // A recording buffer of the vinyl modules, allocated (zeroed) as it is
    // built, not registered with the memory manager.
    class VinylBuffer : public ZMArray<float> {
    public:
        explicit VinylBuffer(unsigned long samples) { alloc(samples); }
    };

    // [main] Buffers of 32 beats (+ 2 for the left one), the run, the 17
    // modules, the four user slots (type 0, attribute choices of the LOOPER
    // with its current values) and the run's tail modules. No preset table.
    explicit ZM_SpecialEffects(QXSystemInfo& info);
    // [main] The slots, the modules in reverse order (each leaving the
    // tempo-client list), the run, then the buffers.
    ~ZM_SpecialEffects() override;
    ZM_SpecialEffects(const ZM_SpecialEffects&) = delete;
    ZM_SpecialEffects& operator=(const ZM_SpecialEffects&) = delete;

    // [any] The bank's module with FX id fx; any id outside 0 to 16 gives the
    // DELAY module.
    ZMEffect* idx2FX(int fx);

    // [audio, main] The main thread for the editor. The record that index
    // plays: 0 to 19 the preset table's row (null while there is no table), 20
    // to 23 user slot index - 20; larger indexes count as 23.
    ZM_SLM_SPECIAL* slotForIndex(unsigned index);

    // [audio] Starts a run of runSamples samples of the record of index (as
    // slotForIndex): the record's type selects the module as idx2FX does. A
    // preset index without a preset table makes the run idle (only the tails
    // sound). The run's fadeIn, fadeOut and continuesPrevious flags are the
    // caller's.
    void prepare(double runSamples, unsigned index);
    // [audio] Renders count samples of the lane in place through the run.
    void process(float* left, float* right, unsigned count);

    // [audio, main] The audio thread for a program slot. Reads the record's one
    // word: kReadOk, or kReadRefused when the chunk ended before it.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] Appends the int 102.
    void write(ZMChunk& chunk) override;

    // [any] The display name of FX id fx (s_FXNames).
    static std::string getFXName(unsigned fx) { return ::getFXName(fx); }

    // ---- In construction order.
    VinylBuffer vinylBuffer1;                                   // left recording of the vinyl modules
    VinylBuffer vinylBuffer2;                                   // right recording of the vinyl modules
    QXSystemInfo* systemInfo;                                   // borrowed
    ZM_EffectRun run;                                           // plays the current module
    ZMReverb3SL reverb2;                                        // FX 15 REVERB 2 (tail)
    alignas(ZMAligned::kAlignment) ZMReverbHQSTEPCAIRN reverb;  // FX 6 REVERB (tail)
    ZMBeatStretcherQVSTEPCAIRN grain;                           // FX 7 GRAIN
    ZMPitchDelayQSTEPCAIRN delay;                               // FX 3 DELAY (tail)
    ZMMetalAmpQSTEPCAIRN distortion;                            // FX 4 DISTORTION
    ZMModelAmpASLM distortion2;                                 // FX 5 DISTORTION2
    ZMTonalizerSTEPCAIRN tonalizer;                             // FX 8 TONALIZER
    ZMPanLooperSTEPCAIRN looper;                                // FX 0 LOOPER
    ZMAmperSTEPCAIRN amp;                                       // FX 10 AMP
    ZMQuorvexPhaser phaser;                                     // FX 9 PHASER
    ZMVinylStop vinylStop;                                      // FX 11 VINYLSTOP
    ZMVinylScratch vinylScratch;                                // FX 12 VINYLSCRATCH
    alignas(ZMAligned::kAlignment) ZMVowelFilter vowelFilter;   // FX 2 VOWELFILTER
    ZMMultiModeFilter filter;                                   // FX 1 FILTER
    ZMVinylStopUser vinyl;                                      // FX 13 VINYL
    ZMToneAdaptor chaosSynth;                                   // FX 14 CHAOSSYNTH
    ZMWarpiRing ringModulator;                                  // FX 16 RINGMODULATOR
    // The lane's 20 factory presets (borrowed; set by the engine).
    ZM_SLM_SPECIAL* presetTable = nullptr;
    ZM_SLM_SPECIAL userSlots[kNumUserSlots];  // U1 to U4
};
