#pragma once
// shatter: a stereo low-pass pulsed by a triangle LFO and opened by the input
// level. The LFO (2^(9 F - 4) Hz, 1/16 ... 32 Hz) gates the drive into the
// filter (0 while it sits at or below -0.8) and the envelope that opens it:
// two peak followers (33.3 ms and 50 ms linear release) around a 90 Hz
// state-variable smoother give v (0 ... 1), which raises the MIDI note from
// 60 + 60 filt towards 120 and moves the grid row from 5 towards 0 (more
// resonance). Frequency coefficient and damping come from a bilinear lookup
// in the module's own grids (stextedit169table, sftable202table: rows and
// columns 0 ... 5, at 11 x row + column), and the damping shrinks as the
// signal power V rises (factor 1 - V + V^2 / 2).
//
// Parameters (0 ... 1; anything else is clamped, NaN gives 0): 0 "F" (LFO
// rate), 1 "filt" (base note 60 + 60 filt, depth 60 (1 - filt)). The mix
// gains are sin((1 - mix) pi/2) dry and sin(mix pi/2) wet, both 0 until
// setdrywet is called (a fresh module is silent).
//
// Driving: parameters, clock() (nothing to do) once per control period,
// blockprocess on stereo blocks in place. The module registers for no
// sample-rate change: its owner calls onSRATEChange. States that go
// non-finite (or beyond 1e30) in a block start again from rest at its end,
// and no non-finite value reaches a table index.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; the rest on the owner's audio thread,
// where nothing allocates.
#include "Shared/ZMLib/Effects/ZMEffect.h"

// Entries of the shatter grids that the module holds and reads: rows and
// columns 0 ... 5 at 11 x row + column (the last is 60).
constexpr int kShatterGridEntries = 61;
extern const float stextedit169table[kShatterGridEntries];
extern const float sftable202table[kShatterGridEntries];

class ZMShatter : public ZMEffect {
public:
    // Filter state of one channel.
    struct Channel {
        float previousDriven = 0.0f;
        float band = 0.0f;
        float power = 0.0f;  // V
        float low = 0.0f;
        float high = 0.0f;
    };
    // Where the last sample read the grids.
    struct GridRead {
        float column = 0.0f;  // w
        float row = 0.0f;     // r
        int k = 0;            // 11 x row + column
        float G = 0.0f;
        float Q = 0.0f;
    };

    // [main] "F" 1.0, "filt" 0.55, mix gains 0.
    ZMShatter(long id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);

    // [main] LFO constants, release rates, grid scale, power rates and the
    // grids' 90 Hz values for the sample rate; the state is kept.
    void onSRATEChange() override;
    // [audio, main] Stores the value clamped to 0 ... 1 and acts on it; an
    // index of 2 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio, main] The mix, clamped to 0 ... 1: the sine-law gains.
    void setdrywet(float mix) override;
    // [audio] Nothing.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [audio] Filters count samples of both channels in place; nothing for
    // count <= 0 or a null buffer.
    void blockprocess(float* left, float* right, int count) override;
    // [main] The value in percent.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests.
    float getLfoRate() const { return lfoRate; }
    float getLfoPhase() const { return lfoPhase; }
    float getLfoValue() const { return lfoValue; }
    float getDrive() const { return drive; }
    float getPeak1() const { return peak1; }
    float getPeak2() const { return peak2; }
    float getV() const { return v; }
    float getNoteIndex() const { return noteIndex; }  // MIDI note + 36
    float getBaseNote() const { return baseNote; }
    float getDepth() const { return depth; }
    float getGain90(int grid) const { return grid == 0 ? g90 : q90; }
    const GridRead& getGridRead() const { return grid; }
    const Channel& getChannel(int c) const { return channels[c]; }
    float getDryGain() const { return dry; }
    float getWetGain() const { return wet; }
    // [audio] Test seam: the LFO phase (0 ... 1).
    void setLfoPhase(float phase) { lfoPhase = phase; }

private:
    float F = 1.0f;
    float filt = 0.55f;
    float mix = 1.0f;
    float oneMinusFilt = 0.45f;
    float depth = 0.0f;
    float lfoGainScale = 0.625f;
    float lfoFloor = -0.8f;
    float lfoRate = 0.0f;
    float lfoValue = 0.0f;
    float lfoPhase = 0.0f;
    float drive = 0.0f;
    float peak1 = 0.0f;
    float releaseStep1 = 0.0f;
    float releaseRate1 = 0.0f;
    float gridScale = 0.0f;
    float g90 = 0.0f;
    float q90 = 0.0f;
    float half = 0.5f;
    float previousPeak1 = 0.0f;
    float envBand = 0.0f;
    float envLow = 0.0f;
    float envHigh = 0.0f;
    float peak2 = 0.0f;
    float releaseStep2 = 0.0f;
    float releaseRate2 = 0.0f;
    float envelopeLimit = 1.0f;
    float baseNote = 0.0f;
    float powerRate = 0.0f;
    float powerKeep = 0.0f;
    float inverseRate = 0.0f;
    Channel channels[2];
    float dry = 0.0f;
    float wet = 0.0f;
    float v = 0.0f;
    float noteIndex = 0.0f;
    GridRead grid;
};
