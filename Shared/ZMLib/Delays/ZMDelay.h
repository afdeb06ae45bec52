#pragma once
// Stereo echo of the effect library: two delay lines of four beats, a length
// set freely, from a list of 15 note values (sync) or from a musical note
// (the echo then rings at that note's frequency), feedback per channel, a
// width that crosses the two echoes and a high-pass state-variable filter on
// each echo. A length change glides like a tape delay (free and note modes),
// resamples the buffered echoes to the new length (sync mode), or jumps, as
// the smooth flag (attribute -1) selects; attribute 0 picks the mode.
//
// Parameters: 0 "Delay", 1 "Feedback" (x 0.98), 2 "Width", 3 "Cutoff" (the
// filters' coefficient x^4). The lines are allocated for the slowest tempo
// when built and on a sample-rate change; a tempo change only uses more or
// less of them. A module whose lines could not be allocated has playState 1
// and leaves blocks untouched until a later sample-rate change gets them.
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <cstdint>

namespace ZMLibrary {
// [any] Note name of a MIDI note number (truncated) for the library's value
// texts: "C3" for 60, "A3" for 69, "C-2" for 0 and "C#-1" for 13 (the octave
// rounds down); "Err" for a negative note that is not a whole octave. text
// takes kZMValueTextSize bytes. (The plug-in's own effects keep their
// converttonotes, whose octave rounds towards zero.)
void converttonotes(float note, char* text);
}  // namespace ZMLibrary

class ZMDelay : public ZMEffect {
public:
    // [main] Registers with the tempo-client list of info.
    ZMDelay(int id, ZMSystemInfo& info);
    // [main]
    ~ZMDelay() override;

    // [audio, main] The line length follows the tempo (four beats), within
    // the lines allocated.
    void onBPMChange() override;
    // [main] Allocates the lines for the new rate, then resets.
    void onSRATEChange() override;
    // [audio] The echo mixed with the dry signal by the dry and wet gains.
    void blockprocess(float* left, float* right, int count) override;
    // [audio] The echo alone, without the filters.
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] 0: size mode (0 free, 1 sync, 2 note); -1: smooth flag.
    void setAttribute(int index, int value) override;
    // [audio]
    void reset() override;
    // [audio]
    void clock() override;
    // [audio] Clears the first delayLength samples and starts the read side
    // exactly delayLength behind the write side.
    bool prepare() override;
    // [any]
    bool needsClock() const override { return true; }
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main] 127 for the Delay parameter in note mode, else 0.
    float getNumSteps(unsigned index) const override;

    // [audio, main] The Delay parameter's length logic.
    void setsize(float x);

    unsigned bufferLength = 0;  // samples in use per line: int(samples per beat x 4)
    int smoothResize = 1;
    int sizeMode = 0;
    ZMDelaySteering steer;  // write index, read position and speed, target
    ZMDelayLines lines;
    ZMEchoSide echo;              // width, feedback and the echo filters
    unsigned bufferCapacity = 0;  // length the lines were last cleared over; 0 after construction

private:
    void resampleSync(int oldLength, int T);
    // Restarts lines and filters after a block that produced a broken value.
    void restartSignal();
    unsigned lengthForTempo() const;
};
