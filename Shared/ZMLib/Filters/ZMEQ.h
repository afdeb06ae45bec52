#pragma once
// Three-band equaliser with fixed crossovers: per channel two state-variable
// sections in series (coefficients 3298.575 and 6597.15 over the sample
// rate). A section with gains (low, mid, high) and states (b, l) turns y
// into low l + mid b + high h with h = y - l - 2 b and the states from
// before the sample, then b += g h and l += 1e-10 + g b. With the neutral
// gains (1, 2, 1) a section gives back its input; the equaliser then passes
// the input sample for sample (the states keep running, so leaving neutral
// is seamless).
//
// Parameters (stored clamped to 0 ... 1, NaN as 0; 0.5 is neutral): 0 low
// gain 1.75 v + 0.125, 1 mid gain 3.5 v + 0.25, 2 high gain 1.75 v + 0.125.
// The constructor sets the neutral gains without setParameter: the values
// read 0 and the names stay the base's ("ZMEffect unspecified", "no name
// set"). Value texts are percentages of the value; the parameters are
// shown centred (getBipolarDisplay).
//
// The module registers for no tempo or sample-rate change: its owner calls
// onSRATEChange, which clears the state. States that go non-finite (or
// beyond 1e30) in a block start again from rest at its end.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; value texts on the main thread; the
// rest on the owner's audio thread, where nothing allocates.
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMEQ : public ZMEffect {
public:
    static constexpr int kNumParams = 3;

    // [main] Neutral gains, coefficients from the sample rate, zero state.
    ZMEQ(int id, ZMSystemInfo& info);
    ~ZMEQ() override;

    // [main] Recomputes both coefficients, then reset().
    void onSRATEChange() override;
    // [audio, main] Stores the value clamped to 0 ... 1 and sets its band's
    // gain; an index of 3 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio] Zeroes the eight state values.
    void reset() override;
    // [audio] reset(); true.
    bool prepare() override;
    // [audio] Nothing.
    void clock() override;
    // [audio] In place: input x dry gain + equalised x wet gain (the base's
    // setdrywet gains).
    void blockprocess(float* left, float* right, int count) override;
    // [audio] In place: the equalised signal.
    void blockprocessWet(float* left, float* right, int count) override;
    // [any] True.
    bool getBipolarDisplay(unsigned index) override;
    // [main] Indexes 0 to 2: p = 100 v as "%3.0f %%" (|p| >= 100), "%2.1f %%"
    // (|p| >= 10) or "%1.2f %%"; other indexes the empty text.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests.
    float getG1() const { return g1; }
    float getG2() const { return g2; }
    float getLowGain() const { return lowGain; }
    float getMidGain() const { return midGain; }
    float getHighGain() const { return highGain; }
    // Channel c's states: band and low of section 1, band and low of section 2.
    const float* getState(int c) const { return c == 0 ? stateL : stateR; }

private:
    template <bool Mixed, bool Neutral>
    void run(float* left, float* right, int count);
    template <bool Mixed>
    void dispatch(float* left, float* right, int count);

    float g1 = 0.0f;
    float g2 = 0.0f;
    float lowGain = 1.0f;
    float midGain = 2.0f;
    float highGain = 1.0f;
    float stateL[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float stateR[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
