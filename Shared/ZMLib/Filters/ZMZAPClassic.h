#pragma once
// ZAP classic filter: a stereo four-pole filter whose response morphs from
// low-pass (type 0) through band-pass (0.5) to high-pass (1).
//
// Each channel runs three cascades of two state-variable sections, one per
// response: low-pass (section A with damping 0.45, then B on A's low-pass
// output), band-pass (C, then D on C's band-pass output) and high-pass (E,
// then F on E's high-pass output). The type crossfades linearly between the
// neighbouring responses of the list (LP, BP, HP, HP), the mix between the
// channel's own input and the crossfaded response (list dry, wet, wet). The
// frequency coefficient g and the damping d come from a bilinear lookup in
// copies of the 11 x 11 grids s121FILTER1 / s121FILTER2 (column: cutoff,
// row: resonance); the lookup extrapolates the segment it falls in.
//
// Parameters (stored clamped to 0 ... 1, NaN as 0): 0 "f" cutoff (20000 v^3
// Hz), 1 "typ10" type, 2 "res" resonance (row position v^0.84 x 9.4); all
// default to 1. A cutoff or resonance change sets g at once (the low- and
// band-pass cascades use it from the next sample); d and the high-pass
// cascade's coefficient g' follow at the next clock. A sample-rate change
// takes effect at the next cutoff change.
//
// Driving: the owner sets parameters, calls clock() once per control period
// (cRate samples of the system information) and filters stereo blocks in
// place with blockprocess. Each clock starts linear ramps of the type and
// the mix (setdrywet, clamped to 0 ... 1) that reach their targets after one
// control period and stop there; a step below 1e-10 per sample snaps. Until
// the first clock the mix is 0, so blocks pass the dry signal. The module
// registers for no tempo or sample-rate change: its owner calls
// onSRATEChange.
//
// States that go non-finite (or beyond 1e30) in a block start again from
// rest at its end, so bad input never silences the filter for good.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; the rest on the owner's audio thread,
// where nothing allocates.
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMZAPClassic : public ZMEffect {
public:
    static constexpr int kNumParams = 3;
    // Damping of the low-pass cascade's first section.
    static constexpr float kFirstDamping = 0.45f;

    // One state-variable section of one channel.
    struct Section {
        float band = 0.0f;
        float low = 0.0f;
        float high = 0.0f;  // the last high-pass output
    };
    // Sections of one channel: A, B (low-pass), C, D (band-pass), E, F
    // (high-pass).
    enum SectionName { kA, kB, kC, kD, kE, kF, kSections };

    // [main] Three parameters set to 1.0 (defaults 1.0), mix target 1, mix
    // and type at 0 until the first clock.
    ZMZAPClassic(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    ~ZMZAPClassic() override;

    // [main] Grid scale 20 / sample rate; the coefficients stay until the
    // cutoff is set again.
    void onSRATEChange() override;
    // [audio, main] Stores the value clamped to 0 ... 1 and acts on it; an
    // index of 3 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio] Ramps of mix and type over one control period; completes d and
    // takes g over as g'.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [audio, main] Mix target, clamped to 0 ... 1; the base's dry and wet
    // gains are left untouched.
    void setdrywet(float mix) override;
    // [audio] Filters count samples of both channels in place; nothing
    // happens for count <= 0 or a null buffer.
    void blockprocess(float* left, float* right, int count) override;
    // [main] Writes the empty text.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests.
    float getG() const { return g; }
    float getGPrime() const { return gPrime; }
    float getDamping() const { return d; }
    float getGridPosition() const { return gridPosition; }  // t: cutoff in grid columns
    int getColumn() const { return column; }
    float getColumnFraction() const { return columnFraction; }
    int getRow() const { return row11 / kFilterTableSide; }
    float getRowFraction() const { return rowFraction; }
    float getMixCurrent() const { return mixCurrent; }
    float getMixTarget() const { return mixTarget; }
    float getTypeCurrent() const { return typeCurrent; }
    float getTypeTarget() const { return typeTarget; }
    const Section& getSection(int channel, int name) const { return sections[channel][name]; }

private:
    void updateWeights();
    float frequencyAt(int k) const;
    float dampingAt(int k) const;

    float cutoff = 0.0f;
    float type = 0.0f;
    float resonance = 0.0f;
    float mixTarget = 1.0f;
    float mixCurrent = 0.0f;
    float mixStep = 0.0f;
    float typeTarget = 0.0f;
    float typeCurrent = 0.0f;
    float typeStep = 0.0f;
    float gridScale = 0.0f;
    float gridPosition = 0.0f;
    int column = 0;
    float columnFraction = 0.0f;  // fc
    int row11 = 0;                // row x 11
    float rowFraction = 0.0f;     // fr
    int k = 0;
    float w00 = 0.0f, w01 = 0.0f, w10 = 0.0f, w11 = 0.0f;
    float frequencyGrid[kFilterTableEntries];
    float dampingGrid[kFilterTableEntries];
    float dampingPart = 0.0f;  // w00 D[k] + w01 D[k + 1]
    float g = 0.0f;
    float d = 0.0f;
    float gPrime = 0.0f;
    Section sections[2][kSections];
};
