#pragma once
// Ring modulator (FX id 16, internal name "Ring"): a drive stage saturates
// the input, which is then multiplied by a carrier oscillator (sine,
// triangle or signed-square triangle). An LFO can modulate the carrier's
// frequency, and the right channel's carrier can run at a phase offset for
// stereo width. Parameter 4 is the mix and attribute 4 the mix mode of the
// effect run's mixer.
//
// Parameters: 0 "Drive", 1 "Ring Amt", 2 "Ring Freq", 3 "Lfo Speed", 4 mix.
// Attributes: 1 stereo width, 2 carrier shape, 3 LFO mode, 4 mix mode;
// options outside a list are brought into it.
//
// The carrier and LFO phases are radians advanced by f / fs per sample, so
// the carrier's period is 2 pi fs / f samples (the texts show f).
//
// Threads: construction and destruction on the main thread; everything else
// on the audio thread, except names, option lists and value texts, which the
// editor reads on the main thread. Nothing here allocates after
// construction.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"

#include <string>
#include <vector>

class ZMWarpiRing : public ZMEffect {
public:
    static constexpr int kFxId = 16;
    static constexpr int kNumParams = 5;

    enum Param : unsigned { kDrive = 0, kRingAmount = 1, kRingFreq = 2, kLfoSpeed = 3, kMix = kMixParam };
    enum Attribute : int { kStereoWidthAttribute = 1, kCarrierShapeAttribute = 2, kLfoModeAttribute = 3 };

    enum Width { WidthOff = 0, WidthLo = 1, WidthMid = 2, WidthHi = 3, kNumWidths = 4 };
    enum Shape { ShapeSine = 0, ShapeTriangular = 1, ShapeParabol = 2, kNumShapes = 3 };
    enum LfoMode { LfoOff = 0, LfoLoSine = 1, LfoHiSine = 2, LfoLoSquare = 3, LfoHiSquare = 4, kNumLfoModes = 5 };

    // [main] Five parameters at 0.5, 0.5, 0, 0 and 0 (mix); every attribute 0.
    // Does not join the tempo-client list. The FX bank passes id 16 and no
    // list.
    ZMWarpiRing(long id, ZMSystemInfo& info, ZMPowerSyncList* list);

    // [audio] Stores the value; parameters 0 to 3 also become their smoother's
    // target (brought into 0 ... 1).
    void setParameter(unsigned index, float value) override;
    // [audio] Indexes 1 to 4, the option brought into its list; others are
    // ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored option of 1 to 4, else 0.
    int getAttribute(int index) const override;
    // [main] Appends the options of attributes 1 to 4; nothing for others.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Control tick: every smoother recomputes its step.
    void clock() override;
    // [audio] Run start: the smoothers jump to their targets, both phases to 0.
    // Returns true.
    bool prepare() override;
    // [any] True.
    bool needsClock() const override;
    // [audio] Drive, carrier and ring modulation, in place (wet only).
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] "%3.2f%%" of v x 100 for 0 and 1, the carrier frequency in "%HZ"
    // for 2, the LFO rate in "%HZ" for 3; nothing for other indexes.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [any] Carrier frequency in Hz for a "Ring Freq" value e and an LFO factor
    // m: (9000 e - 2700) m + 31 from e = 0.3 on, else 99.99 e m + 1.
    static float carrierFrequency(float e, float m);
    // [any] Carrier value of a phase in radians (0 ... 2 pi) for a shape; 0 for
    // an unknown shape.
    static float carrier(float phase, int shape);

    // [audio] Read access for owners and tests.
    float getCarrierPhase() const { return carrierPhase; }
    float getLfoPhase() const { return lfoPhase; }
    const ZMParamSmoother& getSmoother(int index) const { return smoothers[index]; }

private:
    // Drive, ring amount, ring frequency, LFO speed.
    ZMParamSmoother smoothers[4];
    float carrierPhase = 0.0f;  // radians, 0 ... 2 pi
    float lfoPhase = 0.0f;      // radians, 0 ... 2 pi
    int stereoWidth = 0;
    int carrierShape = 0;
    int lfoMode = 0;
    int mixMode = 0;
};
