#pragma once
// FILTER: the stereo multimode filter module (FX id 1, internal name
// "Multi_Mode_Filter"). Twelve modes: 0 to 3 run one ZMDirectFilter per
// channel (high-pass, band-pass, low-pass, comb); 4 to 11 run one or two
// biquad sections per channel (Audio EQ Cookbook low-pass, high-pass, notch
// and 0 dB band-pass) whose coefficients glide per sample from one control
// tick to the next.
//
// Parameters: 0 "Cutoff Left", 1 "Reso Left", 2 "Cutoff Right", 3 "Reso
// Right", 4 the mix of the effect run (only stored here). Attributes: 0 the
// mode, 2 "Unlink"/"Link" (the right channel follows the left settings), 4
// the effect run's mixer mode.
//
// Threads: built and destroyed on the main thread; driven on the audio
// thread (the editor reads names and value texts on the main thread).
// Nothing here allocates after construction, except onSRATEChange, which
// runs on the main thread while the module does not process.
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <string>
#include <vector>

class ZMSystemInfo;

// One biquad section, y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. Its
// coefficients move linearly from where they are to new targets over one
// control period of samples. A plain value; audio thread only (built on the
// main thread).
class biquad_d1 {
public:
    // Section types.
    enum Type : int { kLowPass = 0, kHighPass = 1, kNotch = 2, kBandPass = 3 };

    // Target b0 1, the others 0; no remembered setting, so that the first
    // clock always computes.
    explicit biquad_d1(ZMSystemInfo* info = nullptr);

    // [audio] New settings: when the frequency (Hz), the Q (floored at 0.01) or
    // the type differ from the remembered ones, computes the targets and starts
    // a glide to them over one control period; with reset the coefficients jump
    // to the targets and the history is cleared. Otherwise the glide stops
    // where it is. Frequencies above 0.45 x the sample rate are taken as 0.45 x
    // the sample rate.
    void clock(int type, float frequency, float q, bool reset);
    // [audio] Filters count samples in place. At the end of the block a history
    // whose values are all below 2^-24 in magnitude (the tail has died away),
    // or that went non-finite, is cleared.
    void process(float* samples, int count);

    // Targets, already divided by a0.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    // Per-sample increments and current values of b1, b2, a1, a2, and the
    // history x1, x2, y1, y2.
    alignas(16) float increments[4] = {};
    alignas(16) float current[4] = {};
    alignas(16) float history[4] = {};
    float currentB0 = 1.0f;
    float incrementB0 = 0.0f;
    int rampLeft = 0;  // samples until the coefficients reach their targets
    // The settings the targets were computed from.
    float lastFrequency = 0.0f;
    float lastQ = 0.0f;
    int lastType = 0;
    bool hasSetting = false;
    ZMSystemInfo* systemInfo;
};

class ZMMultiModeFilter : public ZMEffect {
public:
    static constexpr int kFxId = 1;
    static constexpr int kNumParams = 5;
    static constexpr int kNumModes = 12;
    // Output gain of the band-pass modes 1, 7 and 11.
    static constexpr float kBandGain = 2.4f;
    // Glide lengths in milliseconds: direct-filter cutoffs, section frequencies.
    static constexpr float kDirectGlideMs = 15.0f;
    static constexpr float kSectionGlideMs = 25.0f;

    enum Param : unsigned { kCutoffLeft = 0, kResoLeft = 1, kCutoffRight = 2, kResoRight = 3, kMix = 4 };
    enum Attribute : int { kModeAttribute = 0, kLinkAttribute = 2 };

    // A cutoff moving towards a goal in whole control ticks.
    struct Glide {
        float target = 0.0f;  // the last goal seen
        float step = 0.0f;
        float current = 0.0f;
        int ticksLeft = 0;
        float ticksPerMs = 0.0f;

        // One control tick towards the goal; a new goal restarts the glide
        // over lengthMs (at least one tick).
        void tick(float goal, float lengthMs);
        // Target and current become the goal; nothing pending.
        void jumpTo(float goal);
    };

    // [main] Cutoffs 0, resonances 0.5, mode 0, unlinked; registers for
    // sample-rate changes.
    ZMMultiModeFilter(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list.
    ~ZMMultiModeFilter() override;

    // [main, handshake] While the module does not process. Copies the control
    // ticks per millisecond into the glides and tells the direct filters.
    void onSRATEChange() override;

    // [audio] Stores the value clamped to 0 ... 1; cutoffs set the section
    // frequency 18000 c^3 + 30 Hz, resonances the Q 2.5 r + 0.1 (the right side
    // takes the left one's while linked).
    void setParameter(unsigned index, float value) override;
    // [audio, main] Attributes 0 (0 to 11), 2 (0, 1) and 4 (0 to 6): a value
    // outside its list is brought to the nearest option. Other indices are
    // ignored.
    void setAttribute(int index, int value) override;
    int getAttribute(int index) const override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Run start: glides, filters and sections jump to the present
    // settings with cleared states, unless keepFilterState is set.
    bool prepare() override;
    // [audio] Moves the glides one tick and hands the settings to the filters
    // of the current mode.
    void clock() override;
    bool needsClock() const override;
    // [audio] Filters both buffers in place.
    void blockprocessWet(float* left, float* right, int count) override;

    // [main] "%3.2f" of 100 v for parameters 0 to 3; nothing for others.
    using ZMEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    // Set by the engine's Filter lane while a step repeats the previous
    // step's user slot: prepare then changes nothing.
    bool keepFilterState = false;

    // [audio] Read access for owners and tests.
    int getMode() const { return mode; }
    int getSectionType() const { return sectionType; }
    bool hasBandGain() const { return bandGain; }
    bool isLinked() const { return link != 0; }
    float getLeftFrequency() const { return leftFrequency; }
    float getLeftQ() const { return leftQ; }
    float getRightFrequency() const { return rightFrequency; }
    float getRightQ() const { return rightQ; }
    // 0 left cutoff, 1 right cutoff (direct filters), 2 left, 3 right
    // section frequency.
    const Glide& getGlide(int i) const { return glides[i & 3]; }
    // 0 left first, 1 right first, 2 left second, 3 right second.
    const biquad_d1& getSection(int i) const { return sections[i & 3]; }
    const ZMDirectFilter& getDirectFilter(int channel) const { return channel == 0 ? leftFilter : rightFilter; }

private:
    static float sectionFrequency(float cutoff);
    static float sectionQ(float resonance);
    bool twoSections() const { return mode >= 7; }

    int link = 0;
    int mixerMode = 0;
    int mode = 0;
    int sectionType = 0;
    ZMDirectFilter leftFilter;
    ZMDirectFilter rightFilter;
    Glide glides[4];
    biquad_d1 sections[4];
    float leftFrequency = 30.0f;
    float leftQ = 0.0f;
    float rightFrequency = 30.0f;
    float rightQ = 0.0f;
    bool bandGain = false;
};
