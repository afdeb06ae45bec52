#pragma once
// Stereo multi-type filter embedded by value in effect modules. Five types,
// chosen per call:
//   0 state-variable high-pass (two poles),
//   1 two-pole resonant filter,
//   2 four-pole state-variable low-pass (two cascaded stages),
//   3 tuned comb resonator (delay of half a period, soft-saturating
//     feedback, one-pole low-pass in the loop),
//   4 four-pole ladder low-pass with a cubic soft clip.
// Any other type passes audio unchanged.
//
// The owner calls prepare when a run starts, clock once per control period
// with the current cutoff and resonance, and blockprocessReal (stereo) or
// blockprocessRealMono on each block. Cutoff arguments up to 1 are
// normalised ((0.9 x + 0.1)^3 x 20000 Hz), above 1 they are Hz; resonance
// arguments are 0 to 1. Coefficients are recomputed only when the mapped
// cutoff or the scaled resonance change; types 0, 2 and 3 then glide
// linearly to the new values over the clock's sample count, types 1 and 4
// switch at once. At the end of each block, recursion states that are not
// finite or beyond 1e30 are cleared; a comb channel whose loop state is
// such has its buffer cleared as well, so bad input never stays latched.
//
// Threads: construction, setSysinfo and onSRATEChange on the main thread
// while the owner does not process; everything else on the audio thread,
// where nothing allocates.
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"

#include <optional>

class ZMSystemInfo;

class ZMDirectFilter {
public:
    static constexpr unsigned kCombCapacity = 1600;
    static constexpr int kNumTypes = 5;

    // Where a cutoff and resonance fall on the coefficient grids.
    struct GridPosition {
        float column;          // b = cutoff x 20 / sample rate
        int columnIndex;       // d, 0 to 10
        float columnFraction;  // tb
        float row;             // l
        int rowIndex;          // o
        float rowFraction;     // tl
    };

    // [main] Builds a complete filter: both comb buffers registered with the
    // info's memory manager, type 0 at 20 Hz and resonance 0.
    explicit ZMDirectFilter(ZMSystemInfo& info);
    // [main] Builds a filter without system info or buffers; setSysinfo
    // completes it. The first clock recomputes the coefficients.
    ZMDirectFilter();
    // [main] Frees the right, then the left comb buffer.
    virtual ~ZMDirectFilter();
    ZMDirectFilter(const ZMDirectFilter&) = delete;
    ZMDirectFilter& operator=(const ZMDirectFilter&) = delete;

    // [main] Stores the info, creates the comb buffers and runs onSRATEChange.
    // A second call only stores the info and reruns onSRATEChange.
    void setSysinfo(ZMSystemInfo* info);
    // [main] Resets the coefficient fields as the default constructor does; the
    // buffers are not touched.
    void contructorInit();
    // [main] Recomputes the sample-rate constants, sizes the comb buffers for
    // the rate (int(1600 x rate / 44100) samples) and zeroes their whole
    // capacity.
    void onSRATEChange();

    // [audio] Starts a run: coefficients of the type without a glide, every
    // state cleared except the type-1 state and the comb write position; type 3
    // also zeroes the comb buffers.
    void prepare(int type, float cutoff, float resonance);
    // [audio] Control-rate update: changed coefficients are reached at the last
    // of `samples` samples.
    void clock(int type, float cutoff, float resonance, int samples);
    // [audio] Coefficients of the type from the stored cutoff and resonance.
    void calcFinalCoeff(int type);

    // [audio] Filters a stereo block in place with the current type.
    void blockprocessReal(float* left, float* right, int count);
    // [audio] blockprocessReal on two distinct blocks of finite samples, with
    // types 0, 2 and 3 running left and right side by side: the same output (a
    // NaN in the input may come out with another sign).
    void blockprocessRealFinite(float* left, float* right, int count);
    // [audio] The same on one channel with the left state; the comb does not
    // clamp its input here.
    void blockprocessRealMono(float* samples, int count);
    // [audio] clock(type, cutoff, resonance, count), then blockprocessReal.
    void blockprocessWet(float* left, float* right, int count, int type, float cutoff, float resonance);
    // [audio] Flag 0 clears the type-0 state of both channels; other flags do
    // nothing.
    void resetMode(int flag);

    // [any] Cutoff argument to Hz: (0.9 x + 0.1)^3 x 20000 up to 1, Hz above.
    static float mapCutoff(float cutoff);
    // [any] Resonance as stored for a type (type 0: 0.9 r, type 2: 0.75 r).
    static float scaleResonance(int type, float resonance);
    // [any] Grid position for a type (0 or 2) at a cutoff in Hz and a stored
    // resonance.
    static GridPosition gridPosition(int type, float cutoffHz, float resonance, float sampleRate);

    // [audio] Read access for owners and tests.
    unsigned getType() const { return type; }
    float getCutoff() const { return cutoffHz; }
    float getResonance() const { return resonanceStored; }
    float getA() const { return coeffA; }
    float getAIncrement() const { return coeffAInc; }
    float getB() const { return coeffB; }
    float getBIncrement() const { return coeffBInc; }
    float getTargetF(int forType) const { return forType == 2 ? type2F : type0F; }
    float getTargetQ(int forType) const { return forType == 2 ? type2Q : type0Q; }
    float getCombDelayTarget() const { return combDelayTarget; }
    float getCombFeedback() const { return combFeedback; }
    unsigned getCombLength() const { return combLength; }
    unsigned getCombWritePosition() const { return combWritePos; }
    float getCombLowpassA() const { return combLpA; }
    float getCombLowpassB() const { return combLpB; }
    float getCombLowpassE() const { return combLpE; }
    // Type-1 coefficients b0, b1, a1, a2.
    void getBiquad(float& b0, float& b1, float& a1, float& a2) const;
    // Ladder coefficients r, p, k.
    void getLadder(float& r, float& p, float& k) const;
    const ZMArray<float>* getCombBuffer(int channel) const;
    ZMSystemInfo* getSysinfo() const { return sysinfo; }

    // [audio] blockprocessRealFinite's side-by-side forms run with AVX where
    // the processor has it (the same output as the x86-64 baseline); false
    // keeps them on the baseline, true returns to AVX if the processor has
    // it. Tests compare the two.
    void useAvx(bool on);
    bool usesAvx() const { return avxPath; }

private:
    // Per-channel state of a two-pole state-variable stage.
    struct SvfState {
        float band = 0.0f;
        float low = 0.0f;
        float high = 0.0f;
    };
    // Per-channel state of the ladder.
    struct LadderState {
        float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f, y4 = 0.0f;
        float xPrev = 0.0f, y1Prev = 0.0f, y2Prev = 0.0f, y3Prev = 0.0f;
    };
    // Per-channel state of the two-pole filter.
    struct BiquadState {
        float x1 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    // Per-channel state of the comb loop's low-pass.
    struct CombState {
        float v = 0.0f;
        float vPrev = 0.0f;
        float out = 0.0f;
    };

    void createBuffers();
    void clearSampleRateConstants();
    void clearRunState();
    float combDelayLimit() const;
    bool combReady() const;
    void flushTinyStates();

    template <bool Stereo>
    void process(float* left, float* right, int count);
    // Types 0 and 2 on two distinct blocks, left and right side by side.
    void processSvfPair(float* left, float* right, int count);
    // Type 3 (stereo, buffers ready) on two distinct blocks, left and right
    // side by side.
    void processCombPair(float* left, float* right, int count);
    // The two, compiled for the baseline and for AVX.
    void processPairBaseline(float* left, float* right, int count);
#if ZM_AVX_BUILDS
    void processPairAvx(float* left, float* right, int count);
#endif

    ZMSystemInfo* sysinfo = nullptr;
    const ZMFilterTable* dampingTable = &s121FILTER2;
    const ZMFilterTable* frequencyTable = &s121FILTER1;
    float lastRawCutoff = 0.0f;

    LadderState ladder[2];
    float ladderR = 0.0f, ladderP = 0.0f, ladderK = 0.0f;

    float coeffA = 0.0f, coeffAInc = 0.0f;
    float coeffB = 0.0f, coeffBInc = 0.0f;
    unsigned type = 0;
    float cutoffHz = -1.0f;
    float resonanceStored = -1.0f;
    float columnScale = 0.0f;
    float type0F = 0.0f, type0Q = 0.0f;
    SvfState svf0[2];
    float sampleRate = 0.0f;
    float maxCutoff = 0.0f, minCutoff = 0.0f;
    float twoPiOverRate = 0.0f;
    float quarterTurn = 1.5707965f;

    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    BiquadState biquad[2];

    float type2F = 0.0f, type2Q = 0.0f;
    SvfState svf2[2][2];  // [channel][stage]

    float combFeedback = 0.0f;
    float combDelayTarget = 0.0f;
    float samplesPerMs = 0.0f;
    unsigned combWritePos = 0;
    unsigned combLength = kCombCapacity;
    float combLpA = 0.0f, combLpB = 0.0f, combLpE = 0.0f;
    CombState comb[2];

    std::optional<ZMArray<float>> combBuffer[2];
    bool avxPath = ZMCpuHasAvx();
};
