#pragma once
// Synced stereo delay of the effect library whose echoes pass a two-pole
// state-variable filter. The filter's frequency and damping coefficients
// are read from the 11 x 11 tables s121FILTER1 and s121FILTER2, bilinearly
// over a tone axis and a resonance axis; Tone also blends the filter output
// from low-pass towards high-pass (up to 80 %). The filter sits after the
// lines, outside the feedback. The module runs its own control tick inside
// blockprocess (on its first sample, then every control period of samples
// processed), so a tempo change reaches the delay at the next tick; it is
// not a tempo client and has no clock.
//
// Parameters: 0 "Size" (an entry of the sync list for the sync mode; without
// a list one of 16 divisions of four beats, 16 beats .. 1/32 beat), 1
// "Feedback" (x 0.9), 2 "Tone", 3 "Resonance". setdrywet blends the output
// from the input to the filtered echo; until it is called the output is the
// input while the lines record.
//
// Library conventions (Effects/LibraryConventions.md): 1 (the tick counter
// is the control grid), 3, 4, 6 and 7. The lines are sized by the sample
// rate (641456 samples at 44.1 kHz); the delay is held to the line length
// - 2.
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <cstdint>
#include <string>
#include <vector>

class ZMFilterDelayOrlo : public ZMEffect {
public:
    static constexpr int kBaseLength = 641456;  // line length at 44.1 kHz
    static constexpr int kNumDivisions = 16;
    // Divisions of four beats (1 a bar, 4 a beat), longest first.
    static const float kDivisions[kNumDivisions];

    // [main] list may be null: the 16 divisions then stand in for it. Does not
    // join the tempo-client list.
    ZMFilterDelayOrlo(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMFilterDelayOrlo() override;

    // [main] Sizes the lines for the rate; lines long enough keep their
    // contents.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] The output blend (held to 0 .. 1, NaN as 0).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] Size: the chosen entry's name ("%.4g beats" without a list);
    // the others "%3.2f %%".
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main] Size: every entry's name (the 16 division texts without a list).
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    // [main] Size: the entry count (16 without a list); others 0.
    float getNumSteps(unsigned index) const override;

    // [audio] The control tick: delay target and step, the damping's upper
    // terms.
    void internalclock();
    // [any] The delay in samples that a Size value picks at the current
    // tempo, before it is held to the lines.
    double sizeSamples(float x) const;

    int tickCounter = 0;    // samples since the last tick
    float division = 4.0f;  // the division chosen without a list
    float delayTarget = 0.0f;
    float delay = 0.0f;
    float delayStep = 0.0f;
    float feedback = 0.0f;  // Feedback x 0.9
    float leftEcho = 0.0f;
    float rightEcho = 0.0f;
    std::uint32_t writeIndex = 0;
    int bufferLength = kBaseLength;
    ZMDelayLines lines;
    float rateRatio = 1.0f;  // sample rate / 44100
    // Interpolation state: tone and resonance positions, base entry, weights.
    int toneIndex = 0;
    float toneFrac = 0.0f;
    int resonanceIndex = 0;
    float resonanceFrac = 0.0f;
    int baseEntry = 0;
    float w00 = 1.0f, w01 = 0.0f, w10 = 0.0f, w11 = 0.0f;
    float frequency = 0.0f;   // the filter's f
    float damping = 0.0f;     // the filter's d
    float dampingLow = 0.0f;  // the damping's first two terms
    // Filter states per channel: band-pass, low-pass, high-pass.
    float bandL = 0.0f, lowL = 0.0f, highL = 0.0f;
    float bandR = 0.0f, lowR = 0.0f, highR = 0.0f;
    float toneBlend = 0.0f;             // of the filter output, from low-pass to high-pass
    int toneFirst = 0, toneSecond = 1;  // the filter-output pair in {low, high, high}
    float mixBlend = 0.0f;              // of the output, from input to filter output
    int mixFirst = 0, mixSecond = 1;    // the output pair in {input, filter, filter}

private:
    // The list of the sync mode, or null.
    const ZMSyncList* activeList() const;
    void setTone(float x);
    void setResonance(float x);
    void coefficients();
    void holdToLines();
    void restartSignal();
    bool registered = false;
};
