#pragma once
// DELAY module (FX id 3, internal name "PitchDelay"): a stereo
// tempo-synchronised feedback delay whose echoes can be pitch-shifted on
// every pass. The input passes a ZMDirectFilter on its way into the lines;
// each channel has its own delay time, a note value from one of two
// tempo-division lists or a free time. It is a tail module: its echoes keep
// sounding after its run, until its output has stayed quiet long enough.
//
// blockprocessWet leaves dry plus echoes in the buffers (the dry signal is
// scaled only in the "Dry + Feed" output mode); the effect run plays it
// without its own mixer. All control work runs inside the module every 32
// samples of its own processing (selfclock); clock() does nothing.
//
// Parameters: 0 "DelayL", 1 "DelayR" (delay times by the sync modes),
// 2 "Feedback", 3 "Pitch" (pitch-shift amount and the feed filter's
// cutoff), 4 "Mix" (level, or pan position in the panned modes).
// Attributes: 0 and 1 the left and right sync mode ("Sync", "SyncTP",
// "Free"), 3 the feed filter and pitch option (19 options), 4 the output
// mode (ZMTailEffect::OutputMode).
//
// The pitch shifter reads each line at two phases 1024 samples apart that
// sweep over 2048 samples, each weighted by a triangular window; at rest
// phase A sits at 1024, so an echo comes back after the delay time with the
// gain 0.9921875 (the window's value there).
//
// Threads: construction and destruction on the main thread. onBPMChange
// resizes the lines: on the audio thread for a host tempo change (growing
// them is the one allocation allowed there), on the main thread only under
// the plug-in object's lock-flag handshake. Everything else on the audio
// thread, except names, option lists and value texts, which the editor
// reads on the main thread.
#include "Shared/ZMLib/DSP/ZMDSPWindow.h"
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"
#include "Shared/ZMLib/DSP/ZMPitchTaps.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include <string>
#include <vector>

// [any] Delay time in samples of a sync mode at a parameter value x (brought
// into 0 ... 1, NaN as 0): modes 0 and 1 pick an entry of s_SyncList64 or
// s_SyncListTP64 (x x (count - 1) rounded half up) and take its length at the
// double samples per beat, truncated; while that is below 1028 samples the next
// longer entry is taken, never going past entry 1. Mode 2 ("Free") gives
// long((1 - x) x (samples per beat - 1020) + 1028): 1028 samples at x = 1,
// about one beat at x = 0. Other modes give 0.
long getSamplesForSyncMode(unsigned mode, const ZMSystemInfo& info, float value);

// [main] From the editor. The value text of a delay parameter: the entry name
// in modes 0 and 1 (the same choice as getSamplesForSyncMode); in mode 2 the
// free time in whole milliseconds t of the same sample count, written "%2.2f
// ms" below 100 ms, "%2.0f ms" below 1000 ms and "%2.2f s" of t / 1000 above;
// "." in other modes. Mode 2 writes into one static buffer that the next call
// overwrites.
const char* getTextForSyncMode(unsigned mode, float value, const ZMSystemInfo& info);

class ZMPitchDelayQSTEPCAIRN : public ZMTailEffect {
public:
    static constexpr int kFxId = 3;
    static constexpr int kNumParams = 5;

    // The delay time of channel c is parameter c, its sync mode attribute c.
    enum Param : unsigned { kDelayLeft = 0, kDelayRight = 1, kFeedback = 2, kPitch = 3, kMix = kMixParam };
    enum Attribute : int { kSyncLeftAttribute = 0, kSyncRightAttribute = 1, kFilterAttribute = 3 };
    static constexpr int kNumSyncModes = 3;
    static constexpr int kNumFilterOptions = 19;
    static constexpr int kFirstUnshiftedOption = 13;                 // "LP" ... "HP Q" (and beyond) never shift
    static constexpr int kChunk = 32;                                // samples per control tick
    static constexpr int kPhaseSpan = ZMPitchTaps::kPhaseSpan;       // range of the two read phases
    static constexpr int kReadOffset = ZMPitchTaps::kPhaseDistance;  // a delay length is the delay time plus this
    static constexpr int kMinSyncSamples = 1028;  // synced times shorter than this take a longer entry

    // [main] Feeding, silent, prepared, with empty lines of eight beats; both
    // sync modes "Sync", filter option "Pitch" (the feed filter stays a
    // high-pass until the first setAttribute(3, ...)), output mode "Wet";
    // parameters 0.75, 0.75, 0.5, 0.75, 0.75. Joins the tempo-client list. The
    // FX bank passes id 3 and no list (the list is not used).
    ZMPitchDelayQSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list and frees the lines.
    ~ZMPitchDelayQSTEPCAIRN() override;

    // Line length N = int(8 x samples per beat): the lines grow (keeping
    // their contents, the new space zeroed) or only shorten their length in
    // use; the write index is wrapped into N and the stored delay lengths
    // are limited to N, so that no write or read leaves the lines. A failed
    // growth keeps the old length. See the header comment for threads.
    void onBPMChange() override;
    // [main, handshake] onBPMChange, and the output limiter's coefficients for
    // the new rate.
    void onSRATEChange() override;

    // [audio] The effect run never prepares a tail module; construction does,
    // on the main thread. Starts the module afresh: write index 0, lines
    // cleared, phases at rest, both delay lengths from the left delay, ramps at
    // their starts, feed filter prepared. Returns true.
    bool prepare() override;
    // [audio] Both do nothing (the module clocks itself).
    void clock() override;
    void reset() override;

    // [audio] Attribute 0 and 1: sync mode brought into 0 to 2; 3: the option
    // is stored (a negative one as 0) and sets the feed filter type (options 19
    // to 22 type 0, 23 to 26 type 1, higher ones keep the type); 4: the output
    // mode brought into 0 to 5. Others are ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored value of 0, 1, 3 and 4, else 0.
    int getAttribute(int index) const override;
    // [main] Appends the options of 0, 1, 3 and 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Processes count samples in place (any count): dry plus echoes.
    // The pitch step, the input chunk and the silence test (the echoes' mean
    // magnitude over each 32 samples) follow the module's own 32-sample grid,
    // so the output does not depend on how calls cut it; once the tail is unfed
    // and silent the call leaves the rest dry.
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] getTextForSyncMode for 0 and 1 (by each channel's sync mode),
    // "%3.2f" of v x 100 for 2 to 4; other indexes leave the text unchanged.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // [any] The delay length (delay time plus 1024 samples, at most the line
    // length) of a sync mode and a parameter value at the current tempo.
    float delayLengthFor(int syncMode, float value) const;

    // [audio] Read access for owners and tests.
    unsigned getLineLength() const { return lineLength; }
    unsigned getWriteIndex() const { return writeIndex; }
    const ZMArray<float>& getLine(int channel) const { return channel == 0 ? lineLeft : lineRight; }
    float getDelayLength(int channel) const { return delayLength[channel == 0 ? 0 : 1]; }
    const ZMParamSmoother& getDelayCrossfade(int channel) const { return delayFade[channel == 0 ? 0 : 1]; }
    const ZMParamSmoother& getFilterCrossfade() const { return filterFade; }
    const ZMParamSmoother& getFeedRamp() const { return feedRamp; }
    const ZMParamSmoother& getDryFeedRamp() const { return dryFeedRamp; }
    const ZMParamSmoother& getGainRamp(int channel) const { return channel == 0 ? gainLeft : gainRight; }
    const ZMDirectFilter& getFeedFilter() const { return feedFilter; }
    int getFilterTypeInUse() const { return filterTypeInUse; }
    double getPhaseA() const { return phaseA; }
    double getPhaseB() const { return phaseB; }
    int getChunkPosition() const { return chunkPos; }

    // [audio] The processing runs with AVX where the processor has it (the
    // same output as the x86-64 baseline); false keeps it on the baseline,
    // true returns to AVX if the processor has it. Tests compare the two.
    void useAvx(bool on);
    bool usesAvx() const { return avxPath; }

private:
    // blockprocessWet's body, compiled for the baseline and for AVX.
    void processBody(float* left, float* right, int count);
    void processBaseline(float* left, float* right, int count);
#if ZM_AVX_BUILDS
    void processAvx(float* left, float* right, int count);
#endif
    // The control tick, after every 32 samples processed.
    void selfclock();
    // Copies count input samples into the chunk at the chunk position,
    // filters them and applies the filter crossfade.
    void loadChunk(const float* left, const float* right, int count);
    // Per-sample phase step of a control period, from the values at its
    // start.
    double pitchStep() const;
    float filterCutoff() const;
    float filterResonance() const;

    double chunkStep = 0.0;  // phase step of the current control period
    double chunkSumL = 0.0;  // echo magnitudes summed over the current period
    double chunkSumR = 0.0;
    int outputMode = 0;
    int syncMode[2] = {0, 0};
    int filterType = 0;
    int filterOption = 0;
    int filterTypeInUse = 0;

    alignas(16) float chunkL[kChunk] = {};
    alignas(16) float chunkR[kChunk] = {};
    int chunkPos = 0;  // position in the chunk, also the control counter

    ZMParamSmoother gainLeft;
    ZMParamSmoother gainRight;
    ZMParamSmoother feedRamp;
    ZMParamSmoother dryFeedRamp;
    ZMParamSmoother filterFade;
    ZMParamSmoother delayFade[2];
    ZMParamSmoother feedback;

    ZMDSPWindow window;
    // Not registered with the memory manager: only prepare clears them.
    ZMArray<float> lineLeft{nullptr, false, true};
    ZMArray<float> lineRight{nullptr, false, true};
    unsigned lineLength = 0;  // N; the lines hold N + 1 floats
    unsigned writeIndex = 0;

    float delayLength[2] = {0.0f, 0.0f};
    ZMPitchTaps::ZMTapLimiter limiters[2];
    ZMDirectFilter feedFilter;
    double phaseA = 1024.0;
    double phaseB = 0.0;
    bool avxPath = ZMCpuHasAvx();
};
