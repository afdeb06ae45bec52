#pragma once
// Tone control: a one-pole low-pass at 1160 Hz splits the left input into
// its low part and the remainder (high = input - low); the one parameter
// crossfades from the low part (0) to the remainder (1) over the list (low,
// high, high), and 1.6 times the result goes to both outputs. The right
// input is not used; the mix (setdrywet) is ignored.
//
// Parameter 0 "tone" (stored clamped to 0 ... 1, NaN as 0; default and
// start value 1). The module registers for no tempo or sample-rate change:
// its owner calls onSRATEChange. A low-pass state that goes non-finite (or
// beyond 1e30) in a block starts again from rest at its end.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; value texts on the main thread; the
// rest on the owner's audio thread, where nothing allocates.
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMTone : public ZMEffect {
public:
    // [main] "tone" at 1.0 (the remainder); pole for the info's sample rate.
    ZMTone(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    ~ZMTone() override;

    // [main] b = 2 - cos(7288.4956 / rate), pole c = b - sqrt(b^2 - 1) held to
    // 0 ... 1, smoothing k = 1 - c.
    void onSRATEChange() override;
    // [audio, main] Index 0: stores the value clamped to 0 ... 1 and picks the
    // crossfade; other indexes are ignored.
    void setParameter(unsigned index, float value) override;
    // [audio] Left input to both outputs, in place; nothing happens for count
    // <= 0 or a null buffer.
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] Ignored.
    void setdrywet(float mix) override;
    // [audio] Nothing.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [main] Writes "todo" for every index.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests.
    float getPole() const { return c; }
    float getSmoothing() const { return k; }
    float getLow() const { return low; }

private:
    float tone = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float k = 0.0f;
    float previousLow = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float output = 0.0f;
    float fraction = 0.0f;
    int lower = 1;  // indexes into the list (low, high, high)
    int upper = 1;
};
