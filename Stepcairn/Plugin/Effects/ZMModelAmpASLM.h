#pragma once
// DISTORTION2: a fixed amplifier model (FX id 5, internal name
// "ZMModelAmpASLM") with one parameter, "Drv01". It is mono: the left input
// runs through an input shelf, two state-variable filters whose
// coefficients come from sample-rate tables, a drive gain, a fourfold
// oversampled asymmetric exponential clipper, an output level that falls
// as the drive rises, an output shelf, an output low-pass and a blocker
// with zeros at DC and at the Nyquist frequency; the result goes to both
// outputs and the right input is ignored.
//
// Drv01 x: drive 10^((48 x + 6) / 20) x 1.527575 (3.05 ... 766), output
// level 10^((1 - 15 x) / 20) x 0.5656 (0.635 ... 0.113), both reached by
// ramps that move every control tick; after construction both ramps start
// at 0. Nothing is reset between runs: every state runs on. With a single
// parameter the effect run plays it without its mixer. No attributes.
//
// Threads: built and destroyed on the main thread; driven on the audio
// thread; onSRATEChange on the main thread under the processing handshake.
// Nothing here allocates after construction.
#include "Shared/ZMLib/Distortion/ZMModelAmpCore.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"

class ZMModelAmpASLM : public ZMEffect {
public:
    static constexpr int kFxId = 5;
    static constexpr int kNumParams = 1;
    enum Param : unsigned { kDrive = 0 };
    // Columns of the coefficient tables: column c holds the coefficient for
    // 100000 / fs = c; the position is held within 0 ... kMaxTablePosition.
    static constexpr int kTableColumns = 6;
    static constexpr float kMaxTablePosition = 4.9f;

    // [main] Drv01 0.56 (also its default); registers for sample-rate changes.
    // The FX bank passes id 5 and no list.
    ZMModelAmpASLM(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list.
    ~ZMModelAmpASLM() override;

    // [main, handshake] Recomputes every coefficient for the sample rate; the
    // state is kept.
    void onSRATEChange() override;
    // [audio] Stores the value; index 0 also sets the drive and output level
    // targets (from the value brought into 0 ... 1).
    void setParameter(unsigned index, float value) override;
    // [audio] Control tick: both ramps recompute their step.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [audio] Does nothing: the module has no mix of its own.
    void setdrywet(float mix) override;
    // [audio] The amplifier on the left input; both outputs get the result.
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] "todo" for every index.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [any] The fast exponential: 1485963 v + 1072632447, truncated to 32 bits,
    // as the upper half of a double whose lower half is 0, rounded to float
    // (E(0) = 0.971008, E(1) = 2.71828). v is held within +-80, where the
    // construction stays finite.
    static float fastExp(float v);
    // [any] The asymmetric clipper: (E(v) - E(-P)) / (E(v) + 1 / E(v)) with P =
    // v (1 + E(-0.75 sqrt |v|)); v is held within +-30 (NaN counts as 0).
    static float clip(float v);
    // [any] The clipper on four values at once, as the sample loop runs it (one
    // 4-lane vector where the build has SSE2); every value must lie within +-24,
    // where it gives what clip gives.
    static void clipFour(const float in[4], float out[4]);

    // [audio] Read access for owners and tests.
    double getDriveTarget() const { return drive.target; }
    double getLevelTarget() const { return level.target; }
    float getTablePosition() const { return core.position; }
    float getCoefficientB() const { return core.coefA; }
    float getCoefficientD() const { return core.coefB; }
    float getCoefficientF() const { return core.coefC; }
    float getCoefficientH() const { return core.coefD; }

private:
    float driveValue = 0.56f;
    float driveDb = 0.0f;
    ZMParamSmoother drive;
    float levelDb = 0.0f;
    ZMParamSmoother level;
    // The chain (ZMModelAmpCore.h): coefficients and states.
    ZMModelAmpCore core;
};
