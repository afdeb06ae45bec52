#pragma once
// The demo's input: a four-bar drum loop made in code (no recorded audio):
// a kick with a falling pitch, a snare of tone and noise, and closed hats of
// bright noise, on a sixteenth-note grid in 4/4. The noise comes from a fixed
// generator, so the loop is the same on every run.
#include <cstdint>
#include <vector>

class HostDemoLoop {
public:
    static constexpr int kBars = 4;
    static constexpr double kTempo = 120.0;
    // Seconds rendered after the loop, so the last FX runs ring out.
    static constexpr double kTailSeconds = 2.0;

    // The demo's pattern: tempo mode 2 (two steps a quarter note, so the 16
    // steps span two bars and play twice over the loop), and the step value
    // of every lane (Slice, Loop, Envelope, Filter, FX1, FX2) on each step:
    // 0 off; Slice 1 to 16 replays that step's recording; other lanes 1 to
    // 20 a preset, 26 a tie that carries the run on.
    static constexpr float kTempoMode = 2.0f;
    static constexpr int kLanes = 6;
    static constexpr int kSteps = 16;
    static const int kPattern[kLanes][kSteps];

    // The loop's peak: -6 dBFS, which leaves the demo and every factory
    // preset headroom below full scale.
    static constexpr float kPeak = 0.5f;

    // [main] Interleaved stereo samples of the loop at this rate and tempo
    // (hats slightly apart left and right), peaking at kPeak.
    static std::vector<float> synthesise(int sampleRate, double tempo);
};
