#pragma once
// SVF Filter: a stereo two-pole state-variable filter in double precision
// whose output morphs from low-pass (type 0) through band-pass (0.5) to
// high-pass (1).
//
// Per sample and channel, with x the float input plus 1e-10 (added in
// single precision, which keeps the states out of the subnormal range):
// h = x - q band - low; band += f h; low += f band; the output is
// bandGain band + highGain h + lowGain low. The states are read once per
// block and written back at its end.
//
// Parameters (stored clamped to 0 ... 1, NaN as 0): 0 "Cutoff": x = 0.98 v
// + 0.008, f = x^2; in cutoff mode 2 (attribute 0) f = the note-table
// frequency of MIDI note 127 x - 36 ... read linearly, over the sample
// rate. 1 "Resonance": q = 1 - max(v, 0.01). 2 "Filter type": the gains
// max(0, 2v - 1) (high), max(0, 1 - 2v) (low) and max(0, 4v - 1) up to 0.5,
// max(0, 3 - 4v) above (band). The constructor applies no values: f, q and
// the gains are 0 until set, so a fresh filter's wet signal is silent.
//
// The six states and the three gains are registered with the memory
// manager of the system information (nine entries of 8 bytes, fill 0): a
// memory reset clears the history and silences the wet signal until
// "Filter type" is set again. States that go non-finite (or beyond 1e30) in
// a block start again from rest at its end.
//
// Threads: construction, destruction on the main thread; the rest on the
// owner's audio thread (value texts on the main thread), where nothing
// allocates.
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZM3StateFilter : public ZMEffect {
public:
    static constexpr int kNumParams = 3;
    // The cutoff mode that follows the note-frequency table.
    static constexpr int kNoteCutoff = 2;

    // [main] Names the parameters, zeroes every member and registers the
    // states and gains with the info's memory manager (when it has one).
    ZM3StateFilter(int id, ZMSystemInfo& info);
    // [main] Removes the nine memory entries.
    ~ZM3StateFilter() override;

    // [audio, main] Stores the value clamped to 0 ... 1 and acts on it; an
    // index of 3 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Index 0 sets the cutoff mode (used from the next cutoff
    // change); other indexes change nothing.
    void setAttribute(int index, int value) override;
    // [audio] In place: input x dry gain + filtered x wet gain (the base's
    // setdrywet gains).
    void blockprocess(float* left, float* right, int count) override;
    // [audio] In place: the filtered signal.
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio] Zeroes states, f, q, the gains and the cutoff mode.
    void reset() override;
    // [main] "Cutoff" and "Resonance": 100 v with "%3.2f"; "Filter type":
    // "LOW", "BAND" or "HIGH" for the nearest of 0, 0.5, 1 (v clamped);
    // other indexes the empty text.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests.
    double getF() const { return f; }
    double getQ() const { return q; }
    double getHighGain() const { return highGain; }
    double getLowGain() const { return lowGain; }
    double getBandGain() const { return bandGain; }
    int getCutoffMode() const { return cutoffMode; }

private:
    template <bool Mixed>
    void run(float* left, float* right, int count);

    double lowL = 0.0, highL = 0.0, bandL = 0.0;
    double lowR = 0.0, highR = 0.0, bandR = 0.0;
    double f = 0.0;
    double q = 0.0;
    double highGain = 0.0, lowGain = 0.0, bandGain = 0.0;
    int cutoffMode = 0;
};
