#pragma once
// AMP: the level module (FX id 10, internal name "Amper"). A smoothed volume
// (gain 0 to 2, 0.5 is unity) and a balance-style pan, and a crusher that
// quantises the signal with one of four curves and lowers its sample rate by
// holding samples.
//
// Parameters: 0 "Volume", 1 "Pan", 2 "Crush", 3 "Samplerate", 4 the mix of
// the effect run (only stored here). Attributes: 2 the quantisation curve,
// 3 the hold mode, 4 the effect run's mixer mode.
//
// Threads: built and destroyed on the main thread; driven on the audio
// thread (the editor reads names and value texts on the main thread).
// Nothing here allocates after construction.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"

#include <string>
#include <vector>

class ZMAmperSTEPCAIRN : public ZMEffect {
public:
    static constexpr int kFxId = 10;
    static constexpr int kNumParams = 5;

    enum Param : unsigned { kVolume = 0, kPan = 1, kCrush = 2, kSamplerate = 3, kMix = 4 };
    enum Attribute : int { kCurveAttribute = 2, kHoldAttribute = 3 };
    enum CrushCurve : int { kCurveNormal = 0, kCurveHi = 1, kCurveLow = 2, kCurveClip = 3 };
    enum HoldMode : int { kHoldNormal = 0, kHoldDynamic = 1, kHoldAbsurd = 2 };

    // [main] Volume 0.5, Pan 0.5, Crush 0, Samplerate 0; attributes 0. Does not
    // register for tempo changes.
    ZMAmperSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    ~ZMAmperSTEPCAIRN() override;

    // [audio] Stores the value and sets its smoother's target: Volume 2 v, Pan
    // v, Crush 0.4 v^3 (the quantisation step), Samplerate v.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Attributes 2 (0 to 3), 3 (0 to 2) and 4 (0 to 6); a value
    // outside its list is brought to the nearest option, other indices are
    // ignored.
    void setAttribute(int index, int value) override;
    int getAttribute(int index) const override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Recomputes every smoother's step for the next control period.
    void clock() override;
    // [audio] Run start: the smoothers jump to their targets unless
    // keepSmoothing is set; the hold is cleared.
    bool prepare() override;
    bool needsClock() const override;
    // [audio] Crush, hold, pan and volume, per sample.
    void blockprocessWet(float* left, float* right, int count) override;

    // [main] "%3.2f%%" of 200 v for Volume and 100 v for the others; nothing
    // for other indices.
    using ZMEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    // Set by the engine's Envelope lane when its run continues without a
    // fade-in: prepare then leaves the smoothers gliding.
    bool keepSmoothing = false;

    // [audio] Read access for owners and tests.
    const ZMParamSmoother& getSmoother(unsigned index) const { return smoothers[index < 4 ? index : 0]; }
    int getHoldCount() const { return holdCount; }

private:
    float quantise(float x, float inverseStep, float step) const;
    float crush(float x, float inv, float step) const;
    int holdLength(float left) const;

    ZMParamSmoother smoothers[4];  // volume, pan, crush, samplerate
    int mixMode = 0;
    int crushCurve = kCurveNormal;
    int holdMode = kHoldNormal;
    float heldL = 0.0f;
    float heldR = 0.0f;
    int holdCount = 0;
};
