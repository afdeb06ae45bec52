#pragma once
// Amp model A of the effect library ("ZMModelAmpA"): a mono amplifier model
// with one drive control on the chain of ZMModelAmpCore.h (its output
// low-pass warped with the fifth-power term 1.333333). The left input is
// processed and written to both outputs; the right input is ignored.
//
// Parameter 0 "Drv01" (0.56; brought into 0 ... 1, NaN as 0): input gain
// 1.527575 x 10^((48 x + 6) / 20), output gain 0.5656 x 10^((1 - 15 x) / 20).
// Both gains ramp from 0 at construction, so the module is silent until its
// first clock; one ramp per control period after that. No attributes, no
// mix of its own (setdrywet does nothing): the owner calls blockprocess.
// A sample whose filter state is no longer finite restarts the chain
// (library convention 3); convention 4 applies.
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Distortion/ZMModelAmpCore.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMModelAmpA : public ZMEffect {
public:
    // [main] The list is kept by the base.
    ZMModelAmpA(int id, ZMSystemInfo& info, ZMPowerSyncList* list);

    // [main, handshake] Every coefficient for the sample rate; states kept.
    void onSRATEChange() override;
    // [audio] The amplifier on the left input, written to both outputs.
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] Stores the value; 0 sets both gain targets.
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
    const ZMModelAmpCore& chain() const { return core; }
    float inputTarget() const { return drive.target; }
    float outputTarget() const { return level.target; }

private:
    ZMSampleRamp<float> drive;
    ZMSampleRamp<float> level;
    ZMModelAmpCore core;
};
