#pragma once
// Drum reverb of the effect library and its five variants.
//
// ZMDrumverb: a mono sum of the input passes a pre-delay, two six-stage
// all-pass diffusers (the early part, E_A and E_B) and a two-branch tank of
// three modulated, damped all-passes each (the late part, N_A and N_B) whose
// long final delays feed both branches through a sum and difference. A low
// shelf and a tangent one-pole high cut sit at the entry of each branch; the
// output blends early and late parts in mid/side form. One size value "SZ"
// scales every delay, the pre-delay, the all-pass gain and the LFO depth;
// "tail_el" sets the decay and the early/late balance; "locut" and "hicut"
// the filters. Every value text is "todo".
//
// Every delay glides to a new length over 16 ms of control ticks (the
// pre-delay over 22 ms) and is then followed per sample; the feedback gains
// are not smoothed. The mix follows a sine law of m^2 and starts at 0: a new
// module is silent until setdrywet.
//
// The five variants run this network unchanged and add a stage on its wet
// mix, described by one row of the variant table (kVariants): their
// parameter names and defaults, the stored mix, whether "thr" is the high
// cut, whether the right output uses the smoothed or the current early and
// late gains. All variants fix the low shelf at locut 0.2; those whose "thr"
// is not the high cut fix it at hicut 0.8.
//
// Library conventions (Effects/LibraryConventions.md) 3, 4, 6 and 7: values
// are stored as given and held to 0 .. 1 (NaN as 0) where delays, note-table
// reads and gains come from them. onSRATEChange sizes every line (22000
// samples at 44.1 kHz, grown only), clears it and keeps the filter
// coefficients until the parameters are sent again.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <memory>

// One row of the variant table.
struct ZMDrumverbVariant {
    const char* names[4];
    float defaults[4];
    float storedMix;
    bool fixedLowShelf;  // low shelf at locut 0.2 (else parameter 2)
    bool fixedHighCut;   // high cut at hicut 0.8 (else parameter 3, or "thr")
    bool rightSmoothed;  // right output with the smoothed early/late gains
};

class ZMDrumverb : public ZMEffect, public ZMAligned {
public:
    enum Kind { kPlain, kPump, kGated, kScratch, kFilter, kFlange, kKinds };
    static const ZMDrumverbVariant kVariants[kKinds];

    static constexpr int kLines = 21;
    static constexpr int kPreDelay = 0;  // line 1
    static constexpr int kLongA = 16;    // line 17
    static constexpr int kLongB = 20;    // line 21
    // Per-sample smoother slots after the 21 delays.
    enum Smoother { kCubeH = 21, kEarly, kLate, kWet, kDry, kSmoothers, kLanes = 28 };
    static constexpr int kChunk = 64;  // samples the network renders before the stage runs
    static constexpr float kHalfRoot = 0.707106769f;

    // [main]
    ZMDrumverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMDrumverb() override;

    // [main] Line lengths and rate constants; the filters stay.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Delay targets and glides, feedback gains, the held quadrature.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix m: dry sin((1 - m^2) pi/2), wet sin(m^2 pi/2).
    void setdrywet(float m) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] Ring length at a rate factor (rate / 44100).
    static int ringLength(float sampleRateFactor);
    // [any] Per-sample smoother values (delays in samples, then h^3, early,
    // late, wet and dry gains).
    float smoothed(int slot) const { return value[slot]; }
    // [any] Delay line k's glide.
    const ZMKernels::ZMGlide& glide(int k) const { return glides[k]; }
    // [any] LFO phase (0 .. 1).
    float lfo() const { return lfoPhase; }

    // Parameter copies and the mix.
    float raw[4] = {0.1296f, 0.16f, 0.0f, 1.0f};
    float mix = 1.0f;
    float mixSquared = 1.0f;
    // Size and decay.
    float sizeFactor = 1.0f;  // d
    float sizeK = 0.0f;       // k_sz
    float tailRatio = 1.0f;   // r_t
    float decay = 1.0f;       // T
    float note0 = 8.1758f;    // frequency of MIDI note 0
    float earlyGain = 0.0f;   // g_e
    float lateGain = 0.0f;    // g_l
    float h = 0.333333f;
    float hCube = 0.0370370001f;
    float depth = 8.0f;     // D_m, samples
    float preDelay = 0.0f;  // pre-delay target, samples
    // Filters.
    float locutHz = 82.4f;
    float hicutHz = 19900.0f;
    ZMKernels::ZMBiquadCoefficients shelf{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float k0 = 1.0f, k1 = 0.0f, k0b = 1.0f, k1b = 0.0f;
    // Gains of the mix.
    float dryTarget = 0.0f;
    float wetTarget = 0.0f;
    // Feedback gains.
    float gainA = 0.0f;
    float gainB = 0.0f;
    // Latest signals, for tests.
    float earlyA = 0.0f, earlyB = 0.0f, tankA = 0.0f, tankB = 0.0f;
    float rate = 44100.0f;

protected:
    // [main] A variant's core: buffers, smoothers and rate constants; the
    // variant then starts its parameters.
    ZMDrumverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list, Kind kind);
    // [audio] The stage after the network on one chunk: inputs in place in
    // left/right, the wet mixes (mix_L, mix_R) and the smoothed wet and dry
    // gains in the chunk arrays.
    virtual void runStage(float* left, float* right, int n);
    // [audio] Clears every signal state after a broken signal.
    virtual void restartSignal();
    // [audio, main] The high cut at x (0 .. 1).
    void setHighCut(float x);
    // [audio, main] The low shelf at x (0 .. 1).
    void setLowShelf(float x);
    // [audio, main] SZ and tail_el.
    void setSizeOrTail(unsigned index, float x);
    // [audio, main] Starts the parameters from the variant row.
    void startVariant();

    const Kind kind;
    alignas(16) float mixL[kChunk];
    alignas(16) float mixR[kChunk];
    alignas(16) float wetS[kChunk];
    alignas(16) float dryS[kChunk];

private:
    struct Line {
        explicit Line(ZMMemoryManager* m) : buffer(m, true, true) {}
        ZMArray<float> buffer;
    };
    void updateRate();
    // Clears the all-pass, filter, LFO and feedback states (not the lines).
    void clearStates();
    void runNetwork(const float* left, const float* right, int n);

    ZMKernels::ZMGlide glides[kLines];
    alignas(16) float value[kLanes] = {};
    alignas(16) float increment[kLanes] = {};
    struct ShelfState {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        float hx1 = 0.0f, hy1 = 0.0f;
    };
    ShelfState branchA, branchB;
    float reads[kLines] = {};   // r1: each all-pass's previous read
    float damped[kLines] = {};  // z1: each damped all-pass's one-pole output
    float lfoPhase = 0.0f;
    float quadCoef = 0.0f;
    ZMKernels::ZMQuadratureAllpass quadrature;
    float quad = 0.0f;  // Q, held for the control period
    float fedA = 0.0f, fedB = 0.0f;
    float early = 0.0f;  // pre-delay output of the previous sample
    int write = 0;       // every line writes once per sample, so one position serves all
    int length = 22000;
    std::unique_ptr<Line> lines[kLines];
};

// The trigger envelope of the pumping, scratch and filter-sweep reverbs.
// [audio] A plain value.
struct ZMDrumTrigger {
    static constexpr float kThreshold = 0.12589256f;
    float envelope = 0.0f;
    float fall = 0.0f;
    float a = 0.0f;  // smoothed gate
    float k = 0.0f;  // 1 / (E samples)
    float attack = 0.0f;
    float release = 0.0f;
    // [audio] One sample of L + R: the gate (1 while the envelope is above 0.5).
    float gate(float sum) {
        const float t = sum > kThreshold ? 1.0f : 0.0f;
        const float e = envelope - fall;
        envelope = e > 0.0f ? e : 0.0f;
        if (t > envelope) {
            envelope = t;
            fall = t * k;
        }
        return envelope > 0.5f ? 1.0f : 0.0f;
    }
    // [audio] The smoothed gate follows g.
    float follow(float g) {
        const float d = g - a;
        a += d * (d > 0.0f ? attack : release);
        return a;
    }
    // [any] Envelope length E ms and release T_r s at the sample rate.
    void setTimes(float envelopeMs, float releaseSeconds, float sampleRate);
    // [any] Attack coefficient at the sample rate (half-way in 1.12 ms).
    static float attackCoefficient(float sampleRate);
    // [any] 0.6931470036506653 / max(seconds x rate, 1).
    static float releaseCoefficient(float seconds, float sampleRate);
};

// Ducks the reverb while the input hits: "thr" is the high cut, "len" the
// envelope length 26 .. 59 ms and release 20 ms .. 0.89 s.
class ZMPumpVerb : public ZMDrumverb {
public:
    // [main]
    ZMPumpVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    void onSRATEChange() override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    float envelopeMs = 26.0f;
    float releaseSeconds = 0.02f;
    ZMDrumTrigger trigger;

protected:
    void runStage(float* left, float* right, int n) override;
    void restartSignal() override;
};

// Lets the reverb through only while the input hits: "thr" is the high cut,
// "len" the gate hold 20 ms .. 3.16 s; the gate opens and closes over 2.8 ms.
class ZMGatedVerb : public ZMDrumverb {
public:
    // [main]
    ZMGatedVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    void onSRATEChange() override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    float releaseSeconds = 0.02f;
    float attack = 0.0f, release = 0.0f, gateCoef = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;

protected:
    void runStage(float* left, float* right, int n) override;
    void restartSignal() override;
};

// Records the wet mix into two rings and plays it through a head whose speed
// follows the hit's smoothed gate through one of four curves ("thr"); "len"
// sets the release and the playback length (12.6 ms .. 2.24 s).
class ZMScratchVerb : public ZMDrumverb {
public:
    static constexpr int kRing = 196000;  // floats per ring: one second at the highest rate
    // [main]
    ZMScratchVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    void onSRATEChange() override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [any] Ring length in use (the sample rate, held to the rings).
    int ringInUse() const { return ringUsed; }

    ZMDrumTrigger trigger;
    float previousGate = 0.0f;
    float playGate = 0.0f;    // last gate seen by the playback restart
    float recordGate = 0.0f;  // last gate seen by the recorder
    float writePos = 0.0f;
    float playPos = 0.0f;
    float playLength = 555.0f;  // L
    float releaseSeconds = 1.0f;
    float curveTarget = 0.0f;
    float curveIndex = 0.0f, curveStep = 0.0f;
    float highpassG = 0.0f, highpassInv = 1.0f, highpassM = 0.0f;
    float hpL = 0.0f, hpR = 0.0f;
    float lastFade = 0.0f;
    long restarts = 0;  // recording restarts, for tests

    // [audio]
    void clock() override;

protected:
    void runStage(float* left, float* right, int n) override;
    void restartSignal() override;

private:
    int ringUsed = 44100;
    std::unique_ptr<float[]> ringL, ringR;
};

// Sweeps a state-variable band-pass over the wet mix with the hit's smoothed
// gate through one of four curves ("thr"); "len" the envelope and release.
class ZMFilterVerb : public ZMDrumverb {
public:
    // [main]
    ZMFilterVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    void onSRATEChange() override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;

    ZMDrumTrigger trigger;
    float envelopeMs = 26.0f;
    float releaseSeconds = 0.02f;
    float curveTarget = 0.0f;
    float curveIndex = 0.0f, curveStep = 0.0f;
    float scale = 20.0f / 44100.0f;
    float centreHz = 0.0f;  // last centre frequency, for tests
    int column = 0;         // last column, for tests
    int highestColumn = 0;  // highest column used, for tests
    float bandL = 0.0f, lowL = 0.0f, highL = 0.0f;
    float bandR = 0.0f, lowR = 0.0f, highR = 0.0f;

    // [audio]
    void clock() override;

protected:
    void runStage(float* left, float* right, int n) override;
    void restartSignal() override;
};

// Mixes the wet mix with a copy delayed by about 2 thr^2 + len ms, nudged
// by an input level follower.
class ZMFlangeVerb : public ZMDrumverb {
public:
    // [main]
    ZMFlangeVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    void onSRATEChange() override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;

    static constexpr float kFollowThreshold = 0.0158489365f;
    float follower = 0.0f;
    float attack = 0.0f, fall = 0.0f;
    float thrSquared = 0.0f, sum = 0.0f;  // targets of A and B
    float smoothA = 0.0f, stepA = 0.0f, smoothB = 0.0f, stepB = 0.0f;
    float delaySamples = 0.0f;  // last delay, for tests
    int flangeWrite = 0;
    int flangeLength = 44100;

    // [audio]
    void clock() override;

protected:
    void runStage(float* left, float* right, int n) override;
    void restartSignal() override;

private:
    ZMArray<float> bufL, bufR;
};
