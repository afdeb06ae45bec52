#pragma once
// Pitched resonator (FX id 8, internal name "Tonalizer"): each channel
// feeds a feedback delay line one period of a musical note long, so the
// input rings at that note and its harmonics. The notes come from two
// parameters quantised to one of 24 scales or step sizes; the feedback
// amount and sign, a filter on the input and a level limiter inside each
// loop shape the ringing. The output is the resonator signal only; the
// effect run's mixer blends it with the dry signal (parameter 4, attribute
// 4).
//
// Parameters: 0 "Note Left", 1 "Note Right", 2 "Feedback", 3 "Filter",
// 4 mix. Attributes: 0 left scale, 1 right scale (or "Link to Left"),
// 2 polarity, 3 input filter, 4 mixer mode; options outside a list are
// brought into it.
//
// Also the free functions of the notes and scales that the editor and the
// chord synthesiser share: getNote, converttonotes and the list of the 24
// scale options.
//
// Threads: construction and destruction on the main thread. onBPMChange and
// onSRATEChange resize the delay lines: on the main thread only under the
// plug-in object's lock-flag handshake (while no block is processed), or on
// the audio thread for a host tempo change, where growing the lines is the
// one allocation allowed. Everything else on the audio thread, except names,
// option lists and value texts, which the editor reads on the main thread.
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <string>
#include <vector>

// The scale options of the tonalizer and the chord synthesiser: 0
// "Chromatic", 1 to 6 the step sizes "Whole", "3rd", "4rd", "5th", "7th",
// "Octave", 7 to 23 named scales of the shared scale table.
constexpr int kZMToneScaleCount = 24;

// [any] The row of the shared scale table for a named-scale option (7 to 23);
// -1 for any other option.
int ZMToneScaleRow(int option);
// [main] Appends the 24 option names in order.
void ZMAppendToneScaleNames(std::vector<std::string>& out);

// [any] Note number (MIDI, 24 to 120) of a parameter value in a scale option:
// "Chromatic" 24 + 60 v (not rounded), the step sizes 24 + step x trunc(...)
// and the named scales trunc(24 + 60 v) moved down to the scale within its
// octave; 0 for an unknown scale. v is brought into 0 ... 1 (NaN as 0).
float getNote(float value, int scale);

// [any] Writes the name of a note ("C0" is note 24, "C3" note 60) into text
// (kZMValueTextSize bytes); "Err" for a negative note whose remainder by 12 is
// negative.
void converttonotes(float note, char* text);

class ZMTonalizerSTEPCAIRN : public ZMEffect {
public:
    static constexpr int kFxId = 8;
    static constexpr int kNumParams = 5;

    enum Param : unsigned { kNoteLeft = 0, kNoteRight = 1, kFeedback = 2, kFilter = 3, kMix = kMixParam };
    enum Attribute : int {
        kScaleLeftAttribute = 0,
        kScaleRightAttribute = 1,
        kPolarityAttribute = 2,
        kInputFilterAttribute = 3,
    };
    static constexpr int kLinkToLeft = 24;  // right-scale option
    static constexpr int kNumFilterOptions = 12;

    // [main] Lines of four beats, parameters 0, 0, 0.85 and 0.25, every
    // attribute 0; limiter coefficients for the sample rate of now (they are
    // not recomputed later). Joins the tempo-client list. The FX bank passes id
    // 8 and no list (the list is not used).
    ZMTonalizerSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list and frees the lines.
    ~ZMTonalizerSTEPCAIRN() override;

    // Line length = four beats at the current tempo: the lines grow (keeping
    // their contents) or only shorten their length in use; the write index
    // is wrapped into the new length. A failed growth keeps the old length.
    // See the header comment for threads.
    void onBPMChange() override;
    // [main, handshake] onBPMChange, and the input filter's sample-rate values.
    void onSRATEChange() override;

    // [audio] Stores the value; "Feedback" sets the feedback target 0.5 + 0.5 v
    // (v brought into 0 ... 1). Notes and cutoff are read at the next clock.
    void setParameter(unsigned index, float value) override;
    // [audio] Stores the option, brought into its list; attribute 3 also sets
    // the filter type (option mod 4) and resonance ((option div 4) x 0.24 +
    // 0.5). Others are ignored. Nothing is recomputed before the next clock or
    // prepare.
    void setAttribute(int index, int value) override;
    // [any] The stored option of 0 to 4, else 0.
    int getAttribute(int index) const override;
    // [main] Appends the options of 0 to 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Stores the keep-state flag, then prepare().
    bool prepareWithTotalRunTime(double runSamples, bool keepState) override;
    // [audio] Run start, unless the keep-state flag is set: lines cleared,
    // write index 0, ramps at their targets, input filter prepared. The limiter
    // envelopes carry on. Returns true.
    bool prepare() override;
    // [audio] Control tick: feedback and delay ramps retarget (delays glide a
    // tenth of the way per tick with a non-chromatic left scale), the input
    // filter follows type and cutoff.
    void clock() override;
    // [audio] Input filter, then both resonators; the buffers get the resonator
    // outputs.
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] Note names for 0 and 1 (1 in the left scale when linked), "%3.2f"
    // of v x 100 for 2 and 3; other indexes leave the text unchanged.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // [any] Delay in samples of a parameter value in a scale option: the sample
    // rate over the note's frequency (linear between semitones in "Chromatic");
    // 0 for an unknown scale.
    float getFreq(float value, int scale) const;

    // [audio] Read access for owners and tests.
    unsigned getLineLength() const { return lineLength; }
    unsigned getWriteIndex() const { return writeIndex; }
    const ZMArray<float>& getLine(int channel) const { return channel == 0 ? lineLeft : lineRight; }
    const ZMParamSmoother& getDelayRamp(int channel) const { return channel == 0 ? delayLeft : delayRight; }
    const ZMParamSmoother& getFeedbackRamp() const { return feedback; }
    double getLimiterEnvelope(int channel) const { return limiters[channel == 0 ? 0 : 1].envelope; }
    double getLimiterAttack() const { return limiters[0].attack; }
    double getLimiterRelease() const { return limiters[0].release; }
    const ZMDirectFilter& getInputFilter() const { return inputFilter; }
    float getResonance() const { return resonance; }
    bool getKeepState() const { return keepState; }

private:
    struct Limiter {
        double envelope = 0.0;
        double attack = 0.0;
        double release = 0.0;
    };

    // The delay the right resonator plays now.
    float rightDelay() const;
    float cutoff() const;

    int mixerMode = 0;
    int polarity = 0;
    int filterOption = 0;
    int filterType = 0;
    ZMDirectFilter inputFilter;
    Limiter limiters[2];
    // 16-byte aligned, not registered with the memory manager: a suspend
    // or a state load does not clear them.
    ZMArray<float> lineLeft{nullptr, false, true};
    ZMArray<float> lineRight{nullptr, false, true};
    ZMParamSmoother delayLeft;
    ZMParamSmoother delayRight;
    ZMParamSmoother feedback;
    unsigned writeIndex = 0;
    unsigned lineLength = 0;
    int leftScale = 0;
    int rightScale = 0;
    float resonance = 0.5f;
    bool keepState = false;
};
