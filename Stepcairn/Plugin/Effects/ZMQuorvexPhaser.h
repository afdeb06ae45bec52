#pragma once
// Stereo phaser (FX id 9, internal name "Phaser"): per channel a chain of
// three to eight first-order all-pass stages with feedback from the chain's
// output to its input, a dry part of 0.75, and a sweep that "Phase" sets
// directly or that an LFO drives (tempo-synchronised or free). The right
// channel's sweep runs ahead of the left by up to 90 degrees. With four
// parameters the module gets no mixer from the effect run: its own output
// is the run's output.
//
// Parameters: 0 "Phase", 1 "Feedback", 2 "Depth", 3 "Width".
// Attributes: 0 stages (option + 3), 1 "Normal"/"Invert", 2 phase mode,
// 4 mixer mode (stored and reported only); options outside a list are
// brought into it.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the module does not process; everything else on the audio thread,
// except names, option lists and value texts, which the editor reads on the
// main thread. Nothing here allocates after construction.
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <string>
#include <vector>

// An N-lane coefficient ramp: targets, current values and per-sample
// increments, each in its own 16-byte aligned heap block owned by the ramp.
// The owner sets the targets, computes the increments at each control tick
// and advances the currents once per sample.
template <int N>
class ZMETOASSE {
public:
    static constexpr int kLanes = N;

    // [main] Three zeroed blocks of N floats; throws std::bad_alloc when a
    // block cannot be allocated.
    explicit ZMETOASSE(ZMSystemInfo* info = nullptr);
    // [main] Frees the three blocks.
    ~ZMETOASSE();
    ZMETOASSE(const ZMETOASSE&) = delete;
    ZMETOASSE& operator=(const ZMETOASSE&) = delete;

    float* target;
    float* current;
    float* increment;
    ZMSystemInfo* systemInfo;  // supplies the reciprocal of the control rate
};

class ZMQuorvexPhaser : public ZMEffect {
public:
    static constexpr int kFxId = 9;
    static constexpr int kNumParams = 4;

    enum Param : unsigned { kPhase = 0, kFeedback = 1, kDepth = 2, kWidth = 3 };
    enum Attribute : int { kStagesAttribute = 0, kInvertAttribute = 1, kPhaseModeAttribute = 2 };
    static constexpr int kMaxStages = 8;
    static constexpr int kMinStages = 3;

    enum PhaseMode { PhaseDirect = 0, PhaseLfoSync = 1, PhaseLfoFree = 2, kNumPhaseModes = 3 };

    // [main] Four parameters set to 0.2, 0.7, 0.7 and 0.7, then the width
    // offset back to 0 (parameter 3 keeps its 0.7 until it is set again); 3
    // stages, "Normal", "Phase Direct", phase 0. Registers the all-pass states
    // and feedback samples with the memory manager and joins the tempo-client
    // list. The FX bank passes id 9.
    ZMQuorvexPhaser(int id, ZMSystemInfo& info);
    // [main] Leaves the memory manager and the tempo-client list.
    ~ZMQuorvexPhaser() override;

    // [main] Sweep range 880 / fs to 3200 / fs.
    void onSRATEChange() override;
    // [audio] Stores the value and converts it (brought into 0 ... 1): "Phase"
    // by the phase mode (direct position, synced LFO note value or free LFO
    // rate), "Feedback" 0.9 v, "Depth" v, "Width" v x pi / 2.
    void setParameter(unsigned index, float value) override;
    // [audio] 0 stages, 1 invert, 2 phase mode, 4 mixer mode, each brought into
    // its list; nothing is recomputed (stages and invert act from the next
    // sample, a phase mode from the next "Phase"). Others are ignored.
    void setAttribute(int index, int value) override;
    // [any] Stages - 3, invert, phase mode, 0, mixer mode; 0 for others.
    int getAttribute(int index) const override;
    // [main] Options of attributes 0, 1, 2 and 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Control tick: LFO step and sweep (LFO modes), ramp and feedback
    // increments.
    void clock() override;
    // [audio] Run start: LFO phase 0 (LFO modes), states cleared, ramps and
    // feedback at their targets, LFO stopped until "Phase" is set again, then
    // new sweep targets. Returns true.
    bool prepare() override;
    // [audio] Clears the all-pass states and feedback samples.
    void reset() override;
    // [any] True.
    bool needsClock() const override;
    // [audio] The phaser, in place; all-pass states or feedback samples that
    // went non-finite are cleared at the end of the call.
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] "Phase" in "Phase Lfo Sync": the sync entry's name; otherwise
    // "%3.2f" of v x 100 for parameters 0 to 3; nothing for others.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [audio] Both ramps' targets from the phase, the width offset and the
    // sweep range.
    void phasecalc();

    // [any] The polynomial sine of the sweep, for x in -pi ... pi.
    static float sineApprox(float x);

    // [audio] Read access for owners and tests.
    int getStages() const { return stages; }
    int getPhaseMode() const { return phaseMode; }
    float getPhase() const { return phase; }
    float getPhaseIncrement() const { return phaseIncrement; }
    float getWidthOffset() const { return widthOffset; }
    float getDepth() const { return depth; }
    float getFeedbackGoal() const { return feedbackGoal; }
    double getFeedbackCurrent() const { return feedbackCurrent; }
    float getSweepLow() const { return sweepLow; }
    float getSweepHigh() const { return sweepHigh; }
    const ZMETOASSE<kMaxStages>& getRamp(int channel) const { return channel == 0 ? rampLeft : rampRight; }
    const float* getStates(int channel) const { return channel == 0 ? statesLeft : statesRight; }

private:
    // The all-pass coefficient for a sweep angle e in -pi ... pi.
    float coefficient(float e) const;

    int mixerMode = 0;
    int phaseMode = PhaseDirect;
    alignas(16) float statesLeft[kMaxStages] = {};
    alignas(16) float statesRight[kMaxStages] = {};
    ZMETOASSE<kMaxStages> rampLeft;
    ZMETOASSE<kMaxStages> rampRight;
    ZMSystemInfo* feedbackInfo;
    double feedbackTarget = 0.0;
    double feedbackCurrent = 0.0;
    double feedbackIncrement = 0.0;
    float sweepLow = 0.0f;
    float sweepHigh = 0.0f;
    float depth = 0.0f;
    float widthOffset = 0.0f;
    float feedbackGoal = 0.0f;
    float feedbackLeft = 0.0f;
    float feedbackRight = 0.0f;
    float phase = 0.0f;           // radians, 0 ... 2 pi
    float phaseIncrement = 0.0f;  // radians per control tick
    int stages = kMinStages;
    int invert = 0;
    float offsetSign = 1.0f;  // sign of the anti-denormal offset of the last sample
};

extern template class ZMETOASSE<8>;
