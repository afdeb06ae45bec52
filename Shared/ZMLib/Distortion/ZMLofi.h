#pragma once
// Lo-fi of the effect library ("Lofi"): degrades a stereo signal in four
// stages: noise mixed in, sample-and-hold, amplitude quantisation
// (truncation toward zero) and the distortion path of ZMDirtPath.h.
// blockprocess mixes the result with the input through the base's dry and
// wet gains; blockprocessWet returns the result alone.
//
// Parameters (values brought into 0 ... 1, NaN as 0):
//   0 "Bit"         quantisation step 0.35 x (0: none)
//   1 "SampleRate"  hold length int(80 x) samples (0 or 1: every sample)
//   2 "Noise"       noise amount x^2: left g n + (1 - g) x, right
//                   g (1 - n) + (1 - g) x
//   3 "Distortion"  d: d 0.1 (distortion path) + (1 - d) (quantised)
// No setParameter at construction: after construction and after reset the
// step is 1.0 (every sample below 1 in size becomes 0) until "Bit" is sent.
//
// Each instance draws its noise from generators of its own, seeded from
// ZMLIB::randStart at construction (one step of it): blockprocess steps a
// minimal-standard state r (x 16807, remainder 2^31 - 1, signed) and uses
// n = r 2^-31; blockprocessWet steps a second, positive 31-bit state r and
// uses n = r 2^-30 - 1. Instances on several threads share nothing.
// Library conventions 3 and 4 apply (Effects/LibraryConventions.md).
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <cstdint>
#include <memory>

class ZMLofi : public ZMEffect {
public:
    // [main] Steps ZMLIB::randStart once to seed the noise.
    ZMLofi(int id, ZMSystemInfo& info);
    ~ZMLofi() override;

    // [audio] The degraded signal mixed with the input by the base's dry
    // and wet gains; nothing at all (no noise drawn) when the wet gain is 0.
    void blockprocess(float* left, float* right, int count) override;
    // [audio] The degraded signal alone.
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio, main] Stores the value and sets its stage.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Held values, hold, step 1.0, noise 0, distortion 0.5 and
    // the filters back to their start (the noise generators run on).
    void reset() override;
    using ZMEffect::getParameterValueString;
    // [main] "%3d" of int(32 x) for "Bit", "%3.2f" of 100 x for
    // "SampleRate" and "Noise"; nothing for the others.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [any] Read access for tests.
    std::int32_t blockNoiseState() const { return noiseState; }
    std::int32_t wetNoiseState() const { return wetState; }
    float quantisationStep() const { return step; }
    int holdLength() const { return hold; }

private:
    template <bool Mixed>
    void run(float* left, float* right, int count);
    void restartSignal();

    std::unique_ptr<ZMBsmallfilter> highLeft, highRight, lowLeft, lowRight;
    float heldLeft = 0.0f, heldRight = 0.0f;
    int countdown = 0;
    int hold = 0;
    float step = 1.0f;
    float noise = 0.0f;
    float distortion = 0.5f;
    std::int32_t noiseState = 0;
    std::int32_t wetState = 1;
};
