#pragma once
// The library's test-bed modules; nothing in the product builds them.
//   ZMBtest: an empty module with three unnamed parameters; leaves every
//     block untouched.
//   ScratchTest: records 16 sequencer steps of audio from the start of a run
//     and replays them at a read speed swung around "shift" by one of four
//     wave shapes; fades in from the input over 40 samples and back to it
//     over the last 40 samples of the 16 steps.
//   ZMTestFX: replaces the left channel by a sine at the note a band pitch
//     detector tracks in it.
// Library convention 4 (Effects/LibraryConventions.md): both wet paths hold
// the denormal guard.
#include "Shared/ZMLib/Analysis/ZMPitchDetector.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class QXSystemInfo;

class ZMBtest : public ZMEffect {
public:
    // [main] The level pointer is not used.
    ZMBtest(int id, float* level, ZMSystemInfo& info);
    // [audio, main] Stores indices 0 .. 2.
    void setParameter(unsigned index, float x) override;
    // [audio, main] Nothing.
    void setAttribute(int index, int value) override;
    // [audio] Nothing.
    void reset() override;
};

class ScratchTest : public ZMEffect {
public:
    static constexpr int kFade = 40;  // samples of each fade

    // [main] Buffers of 16 steps at the step length of now, plus guard
    // entries of 0 for the interpolation's look-ahead. A failed allocation
    // sets playState 1 and the module leaves blocks untouched.
    ScratchTest(long id, QXSystemInfo& info, ZMPowerSyncList* list);

    // [audio]
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio, main] Stores indices 0 .. 3: shift, scale, speed, off.
    void setParameter(unsigned index, float x) override;
    // [audio, main] 0: wave shape ("sin", "tri", "tripow", "pow").
    void setAttribute(int index, int value) override;
    // [any]
    int getAttribute(int index) const override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio] Nothing.
    void clock() override {}
    // [audio] Starts a run: recording from the first sample, fade-in over 40
    // samples, fade back to the input over the last 40 samples of the 16
    // steps.
    bool prepare() override;
    // [any]
    bool needsClock() const override { return true; }
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // Wave value of the sweep at e for a wave shape. [any]
    static float wave(int shape, float e);

    int waveform = 0;
    bool recording = false;
    QXSystemInfo* stepInfo;
    ZMArray<float> bufferLeft;
    ZMArray<float> bufferRight;
    unsigned recordLength = 0;  // entries the 16 steps fill (the buffers hold two more)
    unsigned writeIndex = 0;
    unsigned sampleCount = 0;
    unsigned fadeEnd = 0;
    float readPosition = 0.0f;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
};

class ZMTestFX : public ZMEffect {
public:
    // [main] Joins the tempo-client list when there is one.
    ZMTestFX(int id, ZMSystemInfo& info);
    // [main]
    ~ZMTestFX() override;

    // [main] Nothing.
    void onSRATEChange() override {}
    // [audio]
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio, main] Indices 0 .. 3 go to the pitch detector as well.
    void setParameter(unsigned index, float x) override;
    // [main] 4: the mix mode names.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio] Nothing.
    void reset() override {}
    // [audio] Nothing.
    void clock() override {}
    // [audio]
    bool prepare() override { return true; }
    // [any]
    bool needsClock() const override { return true; }
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    ZMPitchDetector detector;
    // The oscillator: phase in radians and its increment per sample, silent
    // until the detector's note first changes.
    float oscillatorPhase = 0.0f;
    float oscillatorIncrement = 0.0f;
};
