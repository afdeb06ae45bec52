#pragma once
// ZAP filter: a stereo multimode filter module with ten types and two modes.
//
// Types: 0/1 high-pass two/four poles, 2/3 band-pass two/four poles, 4/5
// low-pass two/four poles, 6 feedback comb, 7 notch (a high part at twice
// and a low part at half the cutoff, summed), 8/9 band-/low-pass after a
// sample-and-hold clocked at twice the cutoff. In single mode one filter
// follows the cutoff; in formant mode two filters run in parallel on a
// formant pair that the cutoff sweeps through nine vowel points, summed and
// scaled by 0.7. Every state-variable section takes its frequency
// coefficient F and damping q from a bilinear lookup in the 11 x 11 grids
// s121FILTER1 / s121FILTER2 (column: frequency, row: resonance).
//
// Parameters (all 0 ... 1, anything else is clamped, NaN gives 0): 0 "cut"
// cutoff (fc = 16011 x (0.87 (0.13 + cut))^3 Hz, glided over 24 ms of
// ticks), 1 "res" resonance, 2 "ft10" type (trunc(min(10 v + 0.001, 9))), 3
// "vm" mode (formant from 0.4995). The mix (setdrywet) ramps over one control
// period; at mix 0 the filter stops and passes blocks unchanged.
//
// Driving: the owner sets parameters, calls clock() once per control period
// of the system information (cRate samples) and filters stereo blocks in
// place with blockprocess, which mixes dry and filtered signal itself and
// soft-limits the result to -1 ... 1. The module registers for no tempo or
// sample-rate change: its owner calls onSRATEChange.
//
// Coefficients: on every tick where the cutoff glide moves, every section's
// column and the lead section of every type (its F and half its q) are
// recomputed; the other coefficients of the selected type and mode follow on
// each tick. Type and mode switch at once; states of unselected types stay
// frozen. States that go non-finite (or beyond 1e30) in a block start again
// from rest at its end, so bad input never silences the filter for good.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; the rest on the owner's audio thread,
// where nothing allocates.
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMZAPFilter : public ZMEffect {
public:
    static constexpr int kNumTypes = 10;
    static constexpr int kNumModes = 2;
    static constexpr int kCombType = 6;
    static constexpr int kNotchType = 7;
    static constexpr int kSingle = 0;
    static constexpr int kFormant = 1;
    static constexpr int kMaxSections = 4;

    // A linear glide toward a target over 24 ms of control ticks.
    struct Glide {
        float current = 0.0f;
        float step = 0.0f;
        float lastTarget = 0.0f;
        float ticksLeft = 0.0f;
    };

    // One state-variable section: its grid position, weights, coefficients
    // (shared by both channels) and per-channel states.
    struct Section {
        float columnPosition = 0.0f;
        int column = 0;
        float columnFraction = 0.0f;   // a
        float columnFractionC = 0.0f;  // 1 - a, 0 until the first column is computed
        float rowPosition = 0.0f;
        int row = 0;
        float rowFraction = 0.0f;   // b
        float rowFractionC = 1.0f;  // 1 - b
        int rowOffset = 0;          // 11 x row
        int index = 0;              // column + 11 x row
        float w00 = 0.0f, w01 = 0.0f, w10 = 0.0f, w11 = 0.0f;
        float F = 0.0f;
        float q = 0.0f;
        float qPart = 0.0f;  // lead sections: w00 G2[k] + w01 G2[k + 1]
        float band[2] = {0.0f, 0.0f};
        float low[2] = {0.0f, 0.0f};
        float high[2] = {0.0f, 0.0f};
    };

    // A stereo feedback comb with a loop low-pass.
    struct Comb {
        // [main] Both lines registered with the manager (cleared with every
        // other DSP state) and 16-byte aligned; sized by onSRATEChange.
        explicit Comb(ZMMemoryManager* manager) : left(manager, true, true), right(manager, true, true) {}
        ZMArray<float> left;
        ZMArray<float> right;
        Glide delay;  // current delay in samples
        float delayTarget = 0.0f;
        int writePosition = 0;
        float loopLeft = 0.0f;  // loop low-pass states
        float loopRight = 0.0f;
        float outLeft = 0.0f;    // last left loop output
        float readRight = 0.0f;  // last right read
    };

    // A sample-and-hold stage; the formant types run two in series.
    struct Hold {
        float phase[2] = {0.0f, 0.0f};  // [1]: the right channel's own phase (second formant stage)
        float increment = 0.0f;
        int lastWhole[2] = {0, 0};
        float held[2] = {0.0f, 0.0f};
    };

    // [main] Four parameters at their defaults ("cut" 0, "res" 1, "ft10" 0.11,
    // "vm" 0.1499), mix target 1; the six comb buffers registered with the
    // info's memory manager and sized for its sample rate.
    ZMZAPFilter(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main] Frees the comb buffers (they leave the memory manager's list).
    ~ZMZAPFilter() override;

    // [main] Sample-rate constants and comb lengths from the system information;
    // clears the combs. Allocates only when a line has to grow. Current delays
    // and targets are limited to the new length - 2 and write positions are
    // re-bounded.
    void onSRATEChange() override;
    // [audio] Filters count samples of both channels in place (mixed and
    // limited); nothing happens for count <= 0, a null buffer, or a stopped
    // filter (mix current and step 0).
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] Stores the value clamped to 0 ... 1 and acts on it; an index
    // of 4 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio] Does nothing: no state is cleared.
    void reset() override;
    // [audio] One control tick: mix ramp, cutoff glide and coefficients.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [audio, main] Mix target, clamped to 0 ... 1; the base's dry and wet
    // gains are left untouched.
    void setdrywet(float mix) override;
    // [main] Writes the empty text.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests.
    int getType() const { return type; }
    int getMode() const { return mode; }
    float getCutoffHz() const { return fc; }
    float getResonanceShape() const { return shape; }
    const Glide& getCutoffGlide() const { return cutoff; }
    float getMixCurrent() const { return mixCurrent; }
    float getMixStep() const { return mixStep; }
    float getGainTarget() const { return gainTarget; }
    float getGainCurrent() const { return gainCurrent; }
    float getFormantA() const { return formantA; }
    float getFormantB() const { return formantB; }
    float getLoopK() const { return loopK; }
    // Section k of a type in a mode (k below kMaxSections).
    const Section& getSection(int forMode, int forType, int k) const { return sections[forMode][forType][k]; }
    // Single mode's comb (branch 0) or formant mode's comb A (0) and B (1).
    const Comb& getComb(int forMode, int branch) const { return combOf(forMode, branch); }
    const Hold& getHold(int forMode, int forType, int stage) const { return holds[forMode][forType - 8][stage]; }
    // [audio] Test seam: sets a hold stage's increment (the tick sets it again
    // when the cutoff moves).
    void setHoldIncrement(int forMode, int forType, int stage, float increment) {
        holds[forMode][forType - 8][stage].increment = increment;
    }

private:
    void setCutoffValues();
    void setRows();
    void updateLead(Section& s) const;
    void completeSelected();
    void completeDamping(Section& s) const;
    void clampCombDelays(Comb& comb, int length) const;
    Comb& combOf(int forMode, int branch) { return forMode == kSingle ? singleComb : formantComb[branch]; }
    const Comb& combOf(int forMode, int branch) const { return forMode == kSingle ? singleComb : formantComb[branch]; }
    void settleSelected();

    // The sample loop around a type's kernel: mix ramp (and in single mode
    // the input gain ramp), the kernel's filtered pair, the output stage.
    template <bool WithGain, class Kernel>
    void run(float* left, float* right, int count, Kernel kernel);
    void runSingle(float* left, float* right, int count);
    void runFormant(float* left, float* right, int count);

    const ZMFilterTable* frequencyGrid;
    const ZMFilterTable* dampingGrid;
    int type = 1;
    int mode = 0;
    float cutTarget = 0.0f;
    float resonance = -1.0f;  // none yet: the constructor's first setParameter computes the rows
    float mixTarget = 1.0f;
    float mixCurrent = 0.0f;
    float mixStep = 0.0f;
    Glide cutoff;
    float w = 0.0f;
    float x = 0.0f;
    float fc = 0.0f;
    float shape = 0.0f;  // resonance^0.84
    float gainTarget = 0.0f;
    float gainCurrent = 0.0f;
    float gainStep = 0.0f;
    float formantA = 0.0f;
    float formantB = 0.0f;
    float columnScale = 0.0f;  // 20 / sample rate
    float holdScale = 0.0f;    // 2 / sample rate
    float samplesPerMs = 0.0f;
    float loopK = 0.0f;
    float loopNorm = 0.0f;  // 1 / (K + 1)
    float loopKm1 = 0.0f;   // K - 1
    float combFeedback = 0.0f;
    int singleLength = 0;
    int formantLength = 0;
    Section sections[kNumModes][kNumTypes][kMaxSections];
    Comb singleComb;
    Comb formantComb[2];
    Hold holds[kNumModes][2][2];       // [mode][type 8, 9][stage]
    float lastOut[2] = {0.0f, 0.0f};   // last filtered pair (formant mode: scaled)
    float lastSums[2] = {0.0f, 0.0f};  // last formant sums, unscaled
};
