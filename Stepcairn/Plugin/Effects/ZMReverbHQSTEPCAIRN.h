#pragma once
// REVERB module (FX id 6, internal name "Reverb HQ"): a stereo
// feedback-delay-network reverb of 16 delay lines whose lengths are rounded
// down to primes, in four banks of four lanes. Per side, four all-pass
// diffusers feed four longer tank lines; the tank outputs pass a damping
// filter, a Householder mix with a lane rotation and a 45-degree butterfly
// between the sides, and return as feedback. The wet sum passes an output
// gain or pan stage and the module's own ZMDirectFilter. It is a tail
// module: when its run ends the input fades out and the tank rings on until
// the reverb has been quiet for 44100 samples.
//
// blockprocessWet leaves dry plus reverb in the buffers (the dry signal is
// scaled only in the "Dry + Feed" output mode); the effect run plays it
// without its own mixer. The module runs its control tick itself every 32
// samples (a counter that persists across calls); the wet signal is
// gathered in chunks on the same grid: the output filter moves once per
// control period, each call's part of a period is filtered and added, and
// each whole period is silence-tested, so the output does not depend on how
// calls cut the periods. Once the tail is unfed and silent a call leaves
// the rest dry.
//
// Parameters (defaults in brackets): 0 "Size" [0.61] (line lengths and the
// decay time; glides over 35 ms), 1 "Reverb Time" [0.5] (time factor 0.5 to
// 2; glides over 25 ms), 2 "Reflectivity" [0.5489] (damping and tank input
// gain; glides over 25 ms), 3 "Cutoff" [1] (output filter), 4 "Output"
// [0.5] (level, pan position or dry level by the output mode). Attributes:
// 3 the output filter ("HP" "BP" "LP" "Comb" and their "+" forms with more
// resonance), 4 the output mode (ZMTailEffect::OutputMode).
//
// Threads: construction, destruction and onSRATEChange on the main thread
// (onSRATEChange under the plug-in object's lock-flag handshake: it may
// reallocate the lines); everything else on the audio thread, where nothing
// allocates, except names, option lists and value texts, which the editor
// reads on the main thread.
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"
#include "Shared/ZMLib/Reverbs/ZMFourLaneBank.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include <cstdint>
#include <string>
#include <vector>

class ZMReverbHQSTEPCAIRN : public ZMTailEffect, public ZMAligned {
public:
    static constexpr int kFxId = 6;
    static constexpr int kNumParams = 5;

    enum Param : unsigned { kSize = 0, kReverbTime = 1, kReflectivity = 2, kCutoff = 3, kOutput = kMixParam };
    enum Attribute : int { kFilterAttribute = 3 };
    static constexpr int kLanes = 4;
    static constexpr int kLadder = 8;  // ladder positions of the line lengths
    static constexpr int kNumFilterOptions = 8;
    static constexpr int kChunk = 32;                    // wet chunk and control period, samples
    static constexpr float kDiffusionSamples = 3500.0f;  // line capacity at 44.1 kHz
    static constexpr float kTankSamples = 8900.0f;
    static constexpr float kAllpass = 0.667f;
    static constexpr float kButterfly = 0.70710677f;
    static constexpr int kPrimeLimit = 44099;  // longer lengths are used unrounded
    // Ratios of the diffusion to the tank lengths, one per ladder position.
    static constexpr float kLadderRatios[kLadder] = {0.217824772f, 0.23602207f, 0.255739599f, 0.277104348f,
                                                     0.300253928f, 0.32533744f, 0.352516413f, 0.381965995f};

    // The four banks, by side.
    enum BankIndex : int { kLeftDiffusion = 0, kLeftTank = 1, kRightDiffusion = 2, kRightTank = 3 };

    // [main] Feeding, silent, with an empty tank, the output filter "HP" and
    // the defaults set; the size glides from its smallest value to the default
    // over the first 35 ms. Joins the tempo-client list (tempo is ignored). The
    // FX bank passes id 6 and no list.
    ZMReverbHQSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list, frees the lines and the filter.
    ~ZMReverbHQSTEPCAIRN() override;

    // [main, handshake] Lines sized for the sample rate (a line whose capacity
    // is too small is reallocated), write indexes kept inside them, the line
    // lengths recomputed for the rate, the lines cleared and the module
    // prepared; whether it is fed stays as it was.
    void onSRATEChange() override;
    // [any] Nothing: the reverb does not follow the tempo.
    void onBPMChange() override;

    // [audio] Stores the value; "Size" also sets the size target 0.99 v + 0.01
    // (v brought into 0 ... 1, NaN as 0).
    void setParameter(unsigned index, float value) override;
    // [audio] 3: the filter option brought into 0 to 7; 4: the output mode
    // brought into 0 to 5; others ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored value of 3 and 4, else 0.
    int getAttribute(int index) const override;
    // [main] Appends the options of 3 and 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    using ZMEffect::getParameterValueString;
    // [main] "%3.2f" of v x 100 for 0 to 4; other indexes leave the text
    // unchanged.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // [audio] The effect run never prepares a tail module. Clears the lines,
    // the tank state and both feedback vectors; output and feed ramps to 0
    // (they fade in within a control period), filter crossfade 1, tank input
    // gain and the two 25 ms glides at their parameters, output filter
    // restarted. Returns true.
    bool prepare() override;
    // [audio] Zero-fills all 16 lines and clears the all-pass state; write
    // indexes and read distances stay.
    void unprepare() override;
    // [audio] Both do nothing (the module clocks itself).
    void clock() override;
    void reset() override;
    // [any] True.
    bool needsClock() const override { return true; }

    // [audio] Processes count samples in place (any count): dry plus reverb.
    void blockprocessWet(float* left, float* right, int count) override;

    // [any] The note-frequency table read at a fractional position (entry k is
    // MIDI note k - 36), linear between entries.
    float noteFrequency(float position) const;

    // [audio] Read access for owners and tests.
    float getSizeCurrent() const { return sizeCurrent; }
    double getShortestTankDelay() const { return a0; }              // a0, seconds
    float getDecayTime() const { return decayTime; }                // RT
    float getDecayTimeLimited() const { return decayTimeLimited; }  // RT'
    float getTimeFactor() const { return timeFactor; }
    float getLongLength(int position) const { return longLength[position]; }
    float getShortLength(int position) const { return shortLength[position]; }
    // The rounded length of a lane (the prime it plays), its read distance
    // now and the distance it heads for.
    float getLaneLength(int bank, int lane) const { return laneLengths[bank][lane].length; }
    float getReadDistance(int bank, int lane) const { return banks[bank].current[lane]; }
    float getTargetDistance(int bank, int lane) const { return banks[bank].target[lane]; }
    int getBankLength(int bank) const { return banks[bank].length; }
    float getDampA(int side, int lane) const { return dampA[side][lane]; }
    float getDampB(int side, int lane) const { return dampB[side][lane]; }
    const ZMParamSmoother& getGainRamp(int channel) const { return channel == 0 ? gainLeft : gainRight; }
    const ZMParamSmoother& getFeedRamp() const { return feedRamp; }
    const ZMParamSmoother& getDryFeedRamp() const { return dryFeedRamp; }
    const ZMParamSmoother& getCrossfade() const { return crossfade; }
    const ZMParamSmoother& getInputGainRamp() const { return inputGain; }
    int getKindInUse() const { return kindInUse; }
    float getResonance() const { return resonance; }
    int getControlCounter() const { return controlCounter; }
    const ZMDirectFilter& getOutputFilter() const { return outputFilter; }

    // [audio] The processing runs with AVX where the processor has it, its
    // line reads gathered with AVX2 where that is there too (the same output
    // as the x86-64 baseline); false keeps it on the baseline, true returns
    // to the vector forms the processor has. Tests compare them.
    void useAvx(bool on);
    bool usesAvx() const { return avxPath; }
    // [audio] True while the line reads are gathered (AVX2).
    bool usesGather() const { return gatherPath && gatherReady; }
    // [audio] False keeps the AVX form's reads one line at a time (tests
    // compare that form too); true gathers them again where AVX2 is there.
    void useGather(bool on) { gatherPath = on && avxPath && ZMCpuHasAvx2(); }
    // [audio] The staged runs (all reads of a run, the recursion, then all
    // writes) apply only while every lane reads further back than the run is
    // long; otherwise a run goes one sample at a time. True forces every run
    // onto the sample-by-sample form, which the staged form must match: tests
    // hold one to the other.
    void runSampleBySample(bool on) { sampleBySample = on; }

private:
    // A 25 ms glide of a parameter (Reverb Time, Reflectivity).
    struct Glide {
        float target = 0.0f;
        float step = 0.0f;
        float current = 0.0f;
        int stepsLeft = 0;
        float ticksPerMs = 0.0f;

        void tick(float value);
        void jumpTo(float value);
    };
    // How a lane's length follows the ladder: a length up to the prime
    // table's end plays the largest prime not above it, a longer one plays
    // unrounded; a lane takes whichever of the two changed (the prime
    // checked second) and otherwise keeps its length.
    struct LaneLength {
        float overflow = 0.0f;
        float lastOverflow = -1234.1234f;
        float prime = 0.0f;
        float lastPrime = -1234.1234f;
        float length = 0.0f;
    };
    void selfclock();
    // Line lengths, read-distance targets and decay exponents from the
    // current size.
    void computeLengths();
    void roundLane(LaneLength& lane, float length) const;
    float noteFrequencyAt(float position) const;
    // RT and RT' from the time factor and a0.
    void updateDecayTime();
    // Tank gains and damping coefficients of both sides.
    void updateGains();
    // Finishes n wet samples of the current control period: output filter,
    // added to the output through the filter crossfade; at the period's end
    // the silence test over the whole period's magnitudes.
    void finishChunk(float* left, float* right, int n, bool periodEnd);
    // Runs n samples of the current control period (n at most to the
    // tick): dry scaling in place, the wet samples into wetL and wetR,
    // their magnitudes added to chunkSumL and chunkSumR.
    void runSegment(float* left, float* right, int n);
    void runSegmentBody(float* left, float* right, int n, bool gather);
    void runSegmentBaseline(float* left, float* right, int n);
#if ZM_AVX_BUILDS
    void runSegmentAvx(float* left, float* right, int n);
#endif
    bool linesReady() const;
    // Each line's start as an element offset from the first line's, for the
    // gathered reads; gatherReady while every offset with its line fits in
    // 32-bit indexes.
    void updateGatherOffsets();

    // Two 25 ms glides.
    Glide timeGlide;
    Glide reflectivityGlide;
    int kindInUse = 0;
    int controlCounter = 0;
    double chunkSumL = 0.0;  // wet magnitudes summed over the current period
    double chunkSumR = 0.0;
    float resonance = 0.5f;
    int lastAppliedType = 0;
    int outputMode = 0;
    int filterType = 0;
    ZMDirectFilter outputFilter;

    ZMParamSmoother gainLeft;
    ZMParamSmoother gainRight;
    ZMParamSmoother feedRamp;
    ZMParamSmoother dryFeedRamp;
    ZMParamSmoother crossfade;
    ZMParamSmoother inputGain;

    // Size glide.
    float sizeTarget = 0.0f;
    float sizeCurrent = 0.0f;
    float sizeStep = 0.0f;
    float sizeLastTarget = -1.0f;
    float sizeStepsLeft = 0.0f;

    double a0 = 0.0;
    float decayTime = 0.0f;
    float decayTimeLimited = 0.0f;
    float timeFactor = 0.0f;
    float longLength[kLadder] = {};
    float shortLength[kLadder] = {};

    const float* primeRound = nullptr;  // largest prime not above n: index into primeList
    const float* primeList = nullptr;
    float samplePeriod = 0.0f;
    float sampleRate = 0.0f;

    // Four lines with one write index each, 16-byte aligned, not cleared by
    // the memory manager (the module clears them itself).
    ZMFourLaneBank banks[4] = {ZMFourLaneBank(nullptr, false), ZMFourLaneBank(nullptr, false),
                               ZMFourLaneBank(nullptr, false), ZMFourLaneBank(nullptr, false)};
    LaneLength laneLengths[4][kLanes];
    float diffusionPrev1[2][kLanes] = {};  // diffusion outputs one and two samples back
    float diffusionPrev2[2][kLanes] = {};
    float decayExponent[2][kLanes] = {};
    float dampA[2][kLanes] = {};
    float dampB[2][kLanes] = {};
    // What dampA and dampB were last computed from (with decayExponent,
    // whose every change clears gainsKnown): the same inputs give the
    // same gains, so a tick with them keeps the gains.
    bool gainsKnown = false;
    // Whether the lanes' targets and decay exponents hold for their lengths
    // at the current rate (see computeLengths).
    bool lengthsKnown = false;
    std::uint32_t gainsDecayBits = 0;
    int gainsReflectivity = 0;
    float dampState[2][kLanes] = {};
    float feedbackVec[2][kLanes] = {};

    bool avxPath = false;
    bool gatherPath = false;
    bool gatherReady = false;
    bool linesOk = false;  // linesReady(), as onSRATEChange (which alone moves the lines) left it
    alignas(16) std::int32_t gatherOffset[4][kLanes] = {};
    bool sampleBySample = false;

    alignas(16) float wetL[kChunk] = {};
    alignas(16) float wetR[kChunk] = {};
};
