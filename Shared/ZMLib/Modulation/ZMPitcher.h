#pragma once
// Delay-line pitch shifter over one octave down to one octave up. Each
// channel is written into a ring; two read taps a window (L = 512 samples at
// every rate) apart move through it at the speed Pitch sets and are
// crossfaded with the constant-power law sqrt(1 - f), sqrt(f) of the window
// phase f. Tap A lags the newest sample by L - 1 - phase samples, tap B by L
// more, so that when the phase wraps tap A goes on where tap B was; at speed
// 0 the input comes back 511 samples late at full weight of tap A, wherever
// it falls in the ring. While the phase lies in the window's last sample
// (L - 1 to L), tap A reads the newest sample alone instead of reaching past
// it. The shifted signal is mixed with the input through the base's dry and
// wet gains. Parameter 0 "Pitch": speed = 2 x - 1 above 0.5, else x - 0.5
// (pitch ratio 1 + speed); value text "%2.2f" of 24 x - 12, bipolar. The
// internal name stays the base's.
//
// As with any two-tap delay-line shifter, the pitch heard of a steady tone
// slides around the asked one by up to half the window rate (43 Hz at
// 44.1 kHz); the short window keeps the delay short (11.6 ms at 44.1 kHz).
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// both rings), 4 (denormal guard), 7 (Pitch held to 0..1, NaN as 0, as it
// moves the read taps). Both rings are registered with the memory manager.
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMPitcher : public ZMEffect {
public:
    static constexpr int kWindow = 512;  // L, samples
    // The power of two above the taps' span of 2 L + 1 slots: from tap B's
    // 2 L - 1 samples back to the slot after the newest, which tap A's
    // interpolation would reach but for its stop at the newest.
    static constexpr int kRing = 2048;

    // [main]
    ZMPitcher(int id, ZMSystemInfo& info);
    // [main]
    ~ZMPitcher() override;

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

    // [any] Weights of taps A and B at a window phase.
    static void weights(float phase, float& a, float& b);

    float ringLeft[kRing] = {};
    float ringRight[kRing] = {};
    float speed = 0.0f;
    float phase = 0.0f;
    int write = kWindow;
    bool flag = false;

private:
    void clearRings();
};
