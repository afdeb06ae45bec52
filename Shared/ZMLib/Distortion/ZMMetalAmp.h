#pragma once
// Metal amp of the effect library ("ZMMetalAmp"): a mono high-gain amplifier
// model on the sections of ZMMetalAmpSections.h. The left input runs
// through a drive gain, the fixed low cut, a 750 Hz band, a high shelf, the
// saturating shaper, a 3600 Hz band, a 240 Hz band, an output level that
// falls as the drive rises and the output low-pass (its fifth-power warp
// term 1.333333); the result goes to both outputs and the right input is
// ignored.
//
// Parameters (values brought into 0 ... 1, NaN as 0):
//   0 "DrvdB" (1.0)    drive 60 x - 12 dB; output level clamp(10 - 48 x,
//                      -14, 40) dB less the low compensation
//   1 "L" (0.1799)     240 Hz band 30 x - 12 dB, 0.4 x of it off the level
//   2 "M" (0.5999)     750 Hz band 36 x - 18 dB
//   3 "T" (1.0)        shelf +24 x dB (corner 1400 A Hz), 3600 Hz band -4 x dB
// Both gains ramp from 0 at construction, so the module is silent until its
// first clock; after that one ramp per control period. No attributes, no
// mix of its own (setdrywet does nothing): the owner calls blockprocess.
// Library conventions 3 and 4 apply (Effects/LibraryConventions.md).
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Distortion/ZMMetalAmpSections.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMMetalAmp : public ZMEffect {
public:
    static constexpr int kNumParams = 4;

    // [main] The list is kept by the base.
    ZMMetalAmp(long id, ZMSystemInfo& info, ZMPowerSyncList* list);

    // [main, handshake] Recomputes the fixed sections for the sample rate;
    // the owner sends the parameters again.
    void onSRATEChange() override;
    // [audio] The amplifier on the left input, written to both outputs.
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] Stores the value; 0 to 3 set their sections.
    void setParameter(unsigned index, float value) override;
    // [audio] Control tick: both gain ramps recompute their step.
    void clock() override;
    // [any] True.
    bool needsClock() const override { return true; }
    // [audio] Does nothing.
    void setdrywet(float mix) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo" for every parameter.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [any] Read access for tests.
    float driveTarget() const { return drive.target; }
    float outputTarget() const { return output.target; }
    float levelDb() const { return levelClampedDb - lowCompensationDb; }
    float shelfCorner() const { return corner; }
    const ZMMetalAmpSections::Sections& sections() const { return chain; }

private:
    void updateOutputLevel();

    float driveValue = 1.0f, lowValue = 0.1799f, midValue = 0.5999f, trebleValue = 1.0f;
    float levelClampedDb = 0.0f;
    float lowCompensationDb = 0.0f;
    float corner = 1400.0f;
    ZMSampleRamp<float> drive;
    ZMSampleRamp<float> output;
    ZMMetalAmpSections::Sections chain;
};
