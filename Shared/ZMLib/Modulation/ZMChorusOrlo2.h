#pragma once
// Tempo-synced cascade chorus, internal name "zm_cr2". Each channel scales
// its input by the mix, high-passes it with a state-variable filter (0.03
// per step) and runs it through two delay lines in series, each fed back
// by 0.8 x Feed; the wet signal is the sum of both line outputs,
// crossfaded with the input by the same mix (0.99 x setdrywet). The first
// line reads (2 + lfo) D samples back, the second (3 + lfo) D, with lfo
// the sine (wave-table row 1) whose period is a note length of 27 (16 beats
// down to a 48th of a beat). D = 512 Depth^2 x rate ratio + 32 samples,
// reached over a 36 ms glide. Width morphs the right LFO towards the
// inverted left one (lfo (1 - 2 Width)) and adds up to 16 samples to the
// right first line; Width glides over 36 ms too.
//
// The module counts its control periods inside blockprocess, so it needs
// no clock and any call size sounds the same. While mix and target are 0
// blocks are left untouched; when the mix rises the first sample runs the
// internal clock. Parameters: 0 "rate", 1 "depth", 2 "feed", 3 "width";
// value texts "todo". Rate is re-applied on every tempo change.
//
// D is held so that the longest read (4 D, or 3 D + 16 on the right first
// line) stays two samples inside the lines at every sample rate.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// lines, filters and line outputs), 4 (denormal guard), 6 (a failed
// allocation sets playState 1 and leaves blocks untouched), 7 (values held
// to 0..1, NaN as 0). The four lines are registered with the memory
// manager; onSRATEChange allocates.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMChorusOrlo2 : public ZMEffect {
public:
    static constexpr unsigned kNoteCount = 27;
    // Beats per LFO period.
    static const float kNotes[kNoteCount];

    // One channel: filter, two delay ramps and their lines.
    struct Channel {
        // [main]
        explicit Channel(ZMSystemInfo& info, float snap);
        float high = 0.0f;  // state-variable filter
        float band = 0.0f;
        float low = 0.0f;
        ZMSampleRamp<float> first;  // delays, samples
        ZMSampleRamp<float> second;
        float firstOut = 0.0f;
        float secondOut = 0.0f;
        float wet = 0.0f;
        ZMArray<float> firstLine;
        ZMArray<float> secondLine;
    };

    // [main] Joins the tempo-change list. The sync list is kept in the base
    // and not used.
    ZMChorusOrlo2(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    ~ZMChorusOrlo2() override;

    // [audio, main] Re-applies Rate at the new tempo.
    void onBPMChange() override;
    // [main] Line lengths for the new rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [any]
    bool needsClock() const override { return false; }
    // [audio, main] Mix target = 0.99 x.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [audio] One control period: mix, glides, LFO and delay ramps.
    void internalclock();
    // [any] Largest D the lines allow.
    float longestBase() const;

    int counter = 0;
    float rateValue = 0.2899f;
    float depthValue = 0.0499f;
    float feedValue = 0.0f;
    float widthValue = 0.07f;
    ZMSampleRamp<float> mix;
    float ratio = 1.0f;
    float depthTarget = 32.0f;  // samples, before the hold
    ZMKernels::ZMGlide base;    // D, samples
    float frequency = 0.0f;     // LFO, Hz
    float lfo = 0.0f;
    float phase = 0.0f;
    float feedbackTarget = 0.0f;
    ZMSampleRamp<float> feedback;
    ZMKernels::ZMGlide width;  // A
    float rightLfo = 0.0f;
    float rightExtra = 0.0f;  // samples
    int write = 0;
    int length = 2200;
    Channel left;
    Channel right;

private:
    void runChannel(Channel& c, float x, float m, float fb, float& out);
    void restartSignal();
};
