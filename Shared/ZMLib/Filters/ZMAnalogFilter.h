#pragma once
// Analog-model filter: a stereo model of a four-pole transistor-ladder
// low-pass. Per channel: an input low-cut (30 Hz state-variable high-pass)
// on 0.25 x the input; the ladder of four one-pole sections g (1 + z^-1) /
// (1 + a z^-1), each output limited to -1 ... 1; a feedback path that adds
// the ladder's last output, high-passed at 30 Hz after a 2000 Hz shelf
// (-1.5 dB), to the ladder input, less k times that output; and an output
// low-cut (30 Hz) times 4 G. The low-cut and shelf sections take g and q
// from row 0 of the grids s121FILTER1 / s121FILTER2 (read modulo 121).
// Band-pass, low-pass and ladder states that become zero or subnormal are
// stored as +0.
//
// Parameters (stored clamped to 0 ... 1, NaN as 0): 0 "Frequency": b = v
// held to 0.07 ... 1, f = (rate / 2) b^2 x 6.28319 / (3 rate) limited to
// 0 ... 1 (the rate of the last onSRATEChange), ladder g = 0.5 f, a = f - 1;
// 1 "Resonance": r = v, G = 1 + 1.72 (0.53 - 0.32 e) e with e = 0.5 r + 0.5.
//
// Feedback: above 30 Hz the feedback path adds the ladder's output back to
// its input at unity (more above the shelf), so k = 1 cancels it and leaves
// a plain four-pole low-pass with a flat pass band; any k below 1 turns the
// sum into positive feedback, which rings in the bass. Resonance raises k
// from 1 to the full-resonance feedback K: k = 1 + r (K - 1), updated when
// either parameter changes. K is P(f) = ((-0.6669 l + 1.30092) l - 2.01992)
// l + 2.6458 with l = f - 0.5089 (about 4.1 at f = 0 down to 1.89 at f = 1),
// a strong resonance that stays short of oscillation, except at the lowest
// Frequency values: with P above 3.95 (Frequency below about 0.17, where at
// 44.1 kHz the ladder's corner comes within a few octaves of the 30 Hz
// low-cut) the low-cut's phase lead in the loop lowers the feedback the
// ladder stands, so K falls linearly from 3.95 to 1 at P = 4.08 (Frequency
// 0.07). Every setting thus dies away once the input stops. The constructor
// applies no values: the output is silent until both parameters have been
// set.
//
// The module registers with the tempo-client list of the system
// information (when it has one) for sample-rate changes, which recompute
// the low-cut and shelf coefficients and keep the states; the ladder
// follows the new rate at the next Frequency change. States that go
// non-finite (or beyond 1e30) in a block start again from rest at its end.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; the rest on the owner's audio thread,
// where nothing allocates.
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMAnalogFilter : public ZMEffect {
public:
    static constexpr int kNumParams = 2;
    static constexpr float kInputGain = 0.25f;
    static constexpr float kOutputGain = 4.0f;
    static constexpr float kLowCutHz = 30.0f;
    static constexpr float kShelfHz = 2000.0f;
    static constexpr float kShelfDb = -1.5f;
    static constexpr float kLimit = 1.0f;
    static constexpr float kLowestFrequency = 0.07f;
    // P(f) above which the full-resonance feedback falls, and where it
    // reaches 1.
    static constexpr float kFeedbackKnee = 3.95f;
    static constexpr float kFeedbackFloorAt = 4.08f;

    // A state-variable section; only its high-pass output is used.
    struct Section {
        float g = 0.0f;
        float q = 0.0f;
        float band = 0.0f;
        float low = 0.0f;
        float high = 0.0f;
    };
    // One channel's chain.
    struct Chain {
        Section inputCut, shelf, feedbackCut, outputCut;
        float lowerLimit[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float z[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float y4 = 0.0f;
    };

    // [main] Constants; every state, coefficient and gain 0; section
    // coefficients for the info's sample rate; registers for tempo and
    // sample-rate changes.
    ZMAnalogFilter(int id, ZMSystemInfo& info);
    // [main] Leaves the tempo-client list.
    ~ZMAnalogFilter() override;

    // [main] Low-cut and shelf coefficients for the info's sample rate, the
    // ladder's lower limits; states kept.
    void onSRATEChange() override;
    // [audio, main] Stores the value clamped to 0 ... 1 and acts on it; an
    // index of 2 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio] Filters count samples of both channels in place (no dry part);
    // nothing happens for count <= 0 or a null buffer.
    void blockprocess(float* left, float* right, int count) override;
    // [audio] Nothing.
    void clock() override;
    // [any] True.
    bool needsClock() const override;

    // [any] Read access for owners and tests.
    float getF() const { return f; }
    float getLadderG() const { return ladderG; }
    float getLadderA() const { return ladderA; }
    float getFeedback() const { return k; }
    float getCompensation() const { return compensation; }
    float getShelfLevel() const { return shelfLevel; }
    const Chain& getChain(int c) const { return chains[c]; }
    // Grid position of a low-cut or shelf section at hz: column and fraction.
    struct GridPoint {
        int column;
        float fraction;
    };
    GridPoint gridPoint(float hz) const;
    // [any] The feedback at full resonance for the polynomial's value p.
    static float fullResonanceFeedback(float p);

private:
    void lookup(Section& s, float hz) const;
    void updateFeedback();

    float frequencyGrid[121];
    float dampingGrid[121];
    float shelfLevel = 0.0f;  // 10^(dB x 0.05)
    float rate = 44100.0f;    // sample rate of the last onSRATEChange
    float resonance = 0.0f;
    float polynomial = 0.0f;  // P(f) of the last Frequency
    float f = 0.0f;
    float ladderG = 0.0f;
    float ladderA = 0.0f;
    float k = 0.0f;
    float compensation = 0.0f;  // G
    Chain chains[2];
};
