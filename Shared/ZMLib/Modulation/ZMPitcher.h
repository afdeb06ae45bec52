#pragma once
// Delay-line pitch shifter over one octave down to one octave up. Each
// channel is written into a power-of-two ring; two read taps a window apart
// move through it at the speed Pitch sets and are crossfaded with the
// constant-power law sqrt(1 - f), sqrt(f) of the window phase f. Tap A lags
// the newest sample by window - phase samples, tap B by a window more, so
// that when the phase wraps tap A goes on where tap B was, and at speed 0 the
// input comes back exactly a window late whatever its position in the ring.
// The shifted signal is mixed with the input through the base's dry and wet
// gains. Parameter 0 "Pitch": speed = 2 x - 1 above 0.5, else x - 0.5
// (pitch ratio 1 + speed); value text "%2.2f" of 24 x - 12, bipolar. The
// internal name stays the base's.
//
// The window is 100 ms at every rate (4410 samples at 44.1 kHz). Between two
// taps a window apart a steady tone's phase turns by its frequency times the
// window, and each crossfade carries the output through that turn once per
// window of phase travel; a 100 ms window keeps the pitch this moves within
// 1 % of the asked one for every tone from 500 Hz up at every setting.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// both rings), 4 (denormal guard), 6 (rings that cannot be had set
// playState 1 and leave blocks untouched; a later rate whose rings can be
// had brings the module back), 7 (Pitch held to 0..1, NaN as 0, as it moves
// the read taps). Both rings are registered with the memory manager;
// onSRATEChange sizes them (the owner calls it after a rate change).
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMPitcher : public ZMEffect {
public:
    static constexpr float kWindowSeconds = 0.1f;

    // [main]
    ZMPitcher(int id, ZMSystemInfo& info);
    // [main]
    ~ZMPitcher() override;

    // [main] Window and rings for the current rate (memory grown only).
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] Stores the flag; processing does not read it.
    void setAttribute(int index, int value) override;
    // [audio, main] Clears the rings and restarts phase and write index; the
    // speed stays.
    void reset() override;
    // [audio]
    void clock() override {}
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [any]
    bool getBipolarDisplay(unsigned index) override { return index == 0; }

    // [any] Weights of taps A and B at a phase of a window (given as its
    // reciprocal).
    static void weights(float phase, float inverseWindow, float& a, float& b);

    ZMArray<float> rings[2];  // left, right
    int ringMask = 0;
    int window = 1;  // samples
    float inverseWindow = 1.0f;
    float speed = 0.0f;
    float phase = 0.0f;
    int write = 0;
    bool flag = false;

private:
    void clearRings();
};
