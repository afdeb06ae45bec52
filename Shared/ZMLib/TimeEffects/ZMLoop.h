#pragma once
// Loop of the effect library (internal name "Looper"). blockcontinuescall
// records every input block into a forward ring of one bar and a reverse
// ring of two bars (written backwards); prepare starts a loop: with
// Direction above 0.5 it captures the following audio and loops it
// forwards, otherwise it loops the last two bars reversed, at speed |2
// Direction - 1| (the sign turns when Direction crosses the middle). Each
// forward pass crossfades into the audio that leads into its first sample
// (a reversed pass into the samples one loop further on); a note-value
// length change of 33 samples or more is declicked over 101 samples.
// blockprocess replaces the block with loop x wet gain + input x dry gain
// (the base's square-root gains of setdrywet); nothing happens while the
// wet gain is 0.
//
// Parameters: 0 "Size", by the size mode (attribute 0: 0 free, 128 samples
// to bar - 1; 1 one of 15 note values; 2 the period of MIDI note trunc(127
// x + 1), applied at any change; free and note values ignore a change under
// 33 samples), 1 "Direction", 2 "XFade" (share of the loop at the moment it
// is set). Nothing is applied at construction. Loop sizes are held to 1 ..
// bar - 1. A module built without a note table reads the system
// information's note frequencies (MIDI note k at entry k + 36).
//
// The module does not join the tempo-change list: its owner calls
// onBPMChange, which clears all recorded audio. Library conventions
// (LibraryConventions.md): 3 (a broken output clears the arrays), 4, 5 (arrays for the bar at 45 BPM; a tempo
// change only sets sizes), 6 (playState 1: blocks untouched), 7.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMLoop : public ZMEffect {
public:
    // [main] noteTable (borrowed) holds the frequency of note k at entry k,
    // k = 0 .. 128 at least.
    ZMLoop(int id, const float* noteTable, ZMSystemInfo& info);
    // [main] Note pitch reads the note frequencies of info.
    ZMLoop(int id, ZMSystemInfo& info);
    // [main]
    ~ZMLoop() override;

    // [audio, main] New bar within the arrays; clears all recorded audio.
    void onBPMChange() override;
    // [main] Allocates for the new rate when it needs more, then as
    // onBPMChange.
    void onSRATEChange() override;
    // [audio] Nothing.
    void process(float* left, float* right) override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] Attribute 0: the size mode.
    void setAttribute(int index, int value) override;
    // [any]
    int getAttribute(int index) const override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [any]
    bool hasAttribute(int index) const override { return index == 0; }
    // [audio] Clears the arrays; free size mode.
    void reset() override;
    // [audio] Nothing.
    void clock() override;
    // [audio] Starts a loop.
    bool prepare() override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main]
    bool getBipolarDisplay(unsigned index) override { return index == 1; }

    // [main] Allocates the arrays for the bar at 45 BPM (playState 1 on
    // failure).
    void alloc();
    // [main]
    void dealloc();
    // [audio] Clears the used part of the arrays.
    void nullbuffer();
    // [audio] Records an input block.
    void blockcontinuescall(float* left, float* right, int count);
    // [any] Loop size Size x gives in the current mode (before the 33-sample
    // rule), held to 1 .. bar - 1.
    int sizeFor(float x) const;

    ZMArray<float> loopL, loopR;        // 2 x bar, in playback order
    ZMArray<float> reverseL, reverseR;  // 2 x bar, written backwards
    ZMArray<float> leadL, leadR;        // bar
    ZMArray<float> forwardL, forwardR;  // bar
    float lastWetL = 0.0f, lastWetR = 0.0f;
    int bar = 0;
    int barCapacity = 0;
    int loopSize = 0;
    int forwardIndex = 0, captureIndex = 0, reverseIndex = 0;
    int sizeMode = 0;
    int capturing = 0;
    int captureDirection = 1;
    float readPos = 0.0f;
    float speed = 0.0f;
    float declick = 0.0f;
    float xfadeLength = 0.0f;
    float directionValue = 0.0f;
    const float* noteTable = nullptr;
    int noteStride = 1;  // floats between entries

private:
    void construct();
};
