#pragma once
// Stereo reverse delay of the effect library (internal name "Reverse
// Delay"). Each channel plays its own recent input back reversed, in
// segments of a note value (modes "Sync": 1/2 .. 1/128, "SyncTP": 1/2P ..
// 1/128T) or a free time (one beat down to 2 ms), with fades at both ends,
// and feeds the reversed signal back into its six-beat line with inverted
// polarity (the line clipped to -1 .. 1). The module's ZMDryWetMixer mixes
// the reversed signal over the input (fully wet after construction).
//
// A segment starts reading at the write position and moves backwards, so it
// plays the samples recorded before its start in reverse order; it spans its
// length + 1 samples. Until the line first wraps after prepare (and after
// construction) a segment longer than what has been written is shortened to
// end when its time has been written, reading silence.
//
// Parameters: 0 "Time Left", 1 "Time Right" (the list entry or free time at
// 1 - x), 2 "Feedback", 3 "Fade" (trunc((length / 2 - 128) x) + 64 samples
// of fade). Attributes 0 and 1: the sync mode of each time (0 "Sync", 1
// "SyncTP", 2 "Free").
//
// Library conventions (LibraryConventions.md): 2 (wet buffers of the
// control rate; longer calls split), 3, 4, 5 (lines sized for the lowest
// tempo), 6, 7.
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMReverseDelayBrisqua : public ZMEffect, public ZMAligned {
public:
    // [main]
    ZMReverseDelayBrisqua(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMReverseDelayBrisqua() override;

    // [audio, main] Line length from the tempo; both segments restart.
    void onBPMChange() override;
    // [main, handshake] Lines for the new rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] 0 and 1: the sync mode of a time, which is applied again.
    void setAttribute(int index, int value) override;
    // [any]
    int getAttribute(int index) const override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio] Feedback step.
    void clock() override;
    // [audio] Clears the lines; the first segments read silence.
    bool prepare() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The mixer's mix.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [main] Text of the choice that x itself (not 1 - x) makes in a mode,
    // written into text (kZMValueTextSize bytes); returns text.
    static const char* getTextForSyncMode(unsigned mode, float x, char* text);
    // [any] Segment time in samples that x itself makes in a mode.
    static int getSamplesForSyncMode(unsigned mode, const ZMSystemInfo& info, float x);

    ZMDryWetMixer mixer;
    ZMArray<float> wetLeft;
    ZMArray<float> wetRight;
    ZMArray<float> lineLeft;
    ZMArray<float> lineRight;
    double feedbackTarget = 0.0;
    double feedback = 0.0;
    double feedbackStep = 0.0;
    unsigned j = 0;  // write index
    unsigned n = 0;  // line length
    int time[2] = {0, 0};
    int segment[2] = {0, 0};
    int fade[2] = {64, 64};
    double readPos[2] = {0.0, 0.0};
    int remaining[2] = {0, 0};
    int syncModes[2] = {0, 0};
    bool firstPass = true;

private:
    void processSpan(float* left, float* right, int count);
    void clearLines();
};
