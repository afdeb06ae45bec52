#pragma once
// The demo's input: a two-bar drum loop made in code (no recorded audio):
// a kick with a falling pitch, a snare of tone and noise, and closed hats of
// bright noise, on a sixteenth-note grid in 4/4. The noise comes from a fixed
// generator, so the loop is the same on every run.
#include <cstdint>
#include <vector>

class HostDemoLoop {
public:
    static constexpr int kBars = 2;

    // Interleaved stereo samples of the loop at this rate and tempo (hats
    // slightly apart left and right), peaking below full scale. Main thread.
    static std::vector<float> synthesise(int sampleRate, double tempo);
};
