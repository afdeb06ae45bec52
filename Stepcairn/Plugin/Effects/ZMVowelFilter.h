#pragma once
// VOWELFILTER: the stereo formant filter module (FX id 2, internal name
// "Vowelfilter"). Two formant filters run in parallel on each channel,
// tuned to the two formant frequencies of a vowel; their sum is the output.
// The vowel is a blend of two of nine vowels, and the blend glides over
// 24 ms. Attribute 0 chooses what the formant filters are:
//   0 "Highpass": state-variable sections, formant 1 high-pass, formant 2
//     band-pass (coefficient set A);
//   1 "Lowpass": two-pole sections;
//   2 "Bandpass": two state-variable sections in series per formant,
//     band-pass into band-pass (set B);
//   3 "Comp": formant 1 two sections low-pass into low-pass, formant 2 one
//     low-pass section (set B).
//
// Parameters (stored clamped to 0.01 ... 0.99): 0 "Vowel A", 1 "Vowel B",
// 2 "Vowel Mix", 3 "Resonance", 4 the mix of the effect run (only stored).
// Attributes: 0 the mode, 4 the effect run's mixer mode.
//
// Coefficients are staged: a parameter change computes the interpolation
// positions of every mode at once and applies formant 1's frequency
// coefficient (table modes) and formant 1's two-pole coefficients at once;
// formant 1's damping and everything of formant 2 follow at the next clock,
// which completes the active mode.
//
// The module lives in a 32-byte aligned block when made with new.
//
// Threads: built and destroyed on the main thread; driven on the audio
// thread (the editor reads names, value texts and menus on the main
// thread). Nothing here allocates after construction.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <string>
#include <vector>

class ZMVowelFilter : public ZMEffect, public ZMAligned {
public:
    static constexpr int kFxId = 2;
    static constexpr int kNumParams = 5;
    static constexpr int kNumModes = 4;
    static constexpr int kNumVowels = 9;
    static constexpr float kMinValue = 0.01f;
    static constexpr float kMaxValue = 0.99f;
    // Length of the vowel-mix glide in milliseconds.
    static constexpr float kMixGlideMs = 24.0f;
    static constexpr float kOutputGain = 0.7f;

    enum Param : unsigned { kVowelA = 0, kVowelB = 1, kVowelMix = 2, kResonance = 3, kMix = 4 };
    enum Attribute : int { kModeAttribute = 0 };
    enum Mode : int { kHighpass = 0, kLowpass = 1, kBandpass = 2, kComp = 3 };

    // Formant frequencies of the nine vowels, in Hz.
    static constexpr float kFormant1[kNumVowels] = {320, 500, 700, 1000, 1500, 1650, 1800, 2300, 3200};
    static constexpr float kFormant2[kNumVowels] = {800, 1000, 1150, 1400, 500, 320, 700, 500, 320};

    // [main] Vowel A "O", vowel B "I", mix 0.7299, resonance 0.99; mode
    // "Highpass".
    ZMVowelFilter(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list.
    ~ZMVowelFilter() override;

    // [main, handshake] While the module does not process. Recomputes the
    // sample-rate constants; the coefficients follow at the next parameter
    // change, mix glide or prepare.
    void onSRATEChange() override;

    // [audio] Stores the value clamped to 0.01 ... 0.99: vowels and resonance
    // restage the coefficients, the vowel mix becomes the glide's target.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Attribute 0 (0 to 3), then re-sends Vowel A; attribute 4 (0
    // to 6). A value outside its list is brought to the nearest option; other
    // indices are ignored.
    void setAttribute(int index, int value) override;
    int getAttribute(int index) const override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Run start: unless keepFilterState is set, clears the states
    // reset() clears, restarts the own clock and sets the vowel mix to its
    // target without a glide.
    bool prepare() override;
    // [audio] Clears the mode-0 states, the two-pole sections' previous inputs
    // and formant 2's older outputs, and the first sections' high-pass values
    // of modes 2 and 3; every other state keeps its value.
    void reset() override;
    // [audio] Moves the vowel-mix glide and completes the active mode's
    // coefficients.
    void clock() override;
    bool needsClock() const override;
    // [audio] Filters both buffers in place (clocking itself while selfClock is
    // set).
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio] Does nothing: the module has no dry/wet of its own.
    void setdrywet(float mix) override;

    // [main] Vowel names for parameters 0 and 1 (nothing for an index outside
    // the table), "%3.2f" of 100 v for 2 and 3.
    using ZMEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;
    // [main] True for the vowel mix.
    bool getBipolarDisplay(unsigned index) override;
    // [main] The nine vowel names for parameters 0 and 1.
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    float getNumSteps(unsigned index) const override;

    // [any] Vowel table index of a parameter value: int(8 v + 0.5).
    static int vowelIndex(float value);
    // [any] Name of a vowel ("U", "O", "A:", "A", "OE", "UE", "AE", "E", "I");
    // null outside 0 to 8.
    static const char* vowelName(int index);

    // Set by the engine's Filter lane while a step repeats the previous
    // step's user slot: prepare then changes nothing.
    bool keepFilterState = false;
    // Set by the engine's Filter lane: the module runs clock() itself every
    // control-rate samples of its own processing, counted from prepare.
    bool selfClock = false;

    // [audio] Read access for owners and tests.
    int getMode() const { return mode; }
    float getCurrentMix() const { return currentMix; }
    float getMixTarget() const { return mixTarget; }
    float getFormantFrequency(int formant) const { return formantFrequency[formant & 1]; }
    // Coefficients in force: f and q of the table sets (set 0 = A, 1 = B).
    float getTableF(int set, int formant) const { return tables[set & 1].f[formant & 1]; }
    float getTableQ(int set, int formant) const { return tables[set & 1].q[formant & 1]; }

private:
    // Bilinear positions on the coefficient grids and the coefficients in
    // force for one table set.
    struct TableSet {
        float rowPosition = 0.0f;
        int rowOffset = 0;
        float rowFraction = 0.0f;
        int base[2] = {0, 0};      // grid index per formant
        float weights[2][4] = {};  // bilinear weights per formant
        float f[2] = {0.0f, 0.0f};
        float q[2] = {0.0f, 0.0f};
    };
    // Two-pole section of one formant.
    struct TwoPole {
        float sinW = 0.0f, cosW = 0.0f;
        float alpha = 0.0f, b0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    struct Svf {
        float band = 0.0f, low = 0.0f, high = 0.0f;
    };
    struct TwoPoleState {
        float y1 = 0.0f, y2 = 0.0f;
    };

    // Formant frequencies from the vowels and the current mix, then the
    // staged coefficients of every mode.
    void stageCoefficients();
    void completeTable(TableSet& set);
    void completeTwoPole(TwoPole& p) const;
    void completeActiveMode();
    void processRange(float* left, float* right, int count);
    void clearBadStates();

    int mixerMode = 0;
    int ownTicks = 0;  // samples until the own clock
    int mode = kHighpass;

    float mixTarget = 0.0f;
    float currentMix = 0.0f;
    float mixStep = 0.0f;
    float lastMixTarget = 0.0f;
    float mixTicks = 0.0f;
    int vowel[2] = {0, 0};  // vowel A, vowel B
    float formantFrequency[2] = {0.0f, 0.0f};
    bool stale = true;  // sample-rate constants changed since the last staging

    float columnScale = 0.0f;
    TableSet tables[2];  // set A (mode 0), set B (modes 2 and 3)

    float lowestFrequency = 0.0f;
    float highestFrequency = 0.0f;
    float angleScale = 0.0f;
    float resonanceFactor = 1.0f;
    TwoPole twoPole[2];

    Svf mode0[2][2];              // [formant][channel]
    TwoPoleState mode1[2][2];     // [formant][channel]
    float mode1Input[2] = {};     // previous input per channel, shared by both formants
    Svf mode2[2][2][2];           // [formant][section][channel]
    Svf mode3[2][2][2];           // [formant][section][channel]
    float formantOut[2][2] = {};  // [formant][channel] of the current sample
};
