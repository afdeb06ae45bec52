#pragma once
// Chord synthesiser (FX id 14): an eight-voice wavetable oscillator tuned to
// a root note and a scale. The voices play one note, a detuned unison, a
// cluster or a chord of scale degrees, through one of four waveforms with a
// pulse-width warp, optionally modulated in frequency or amplitude by a
// sine. It replaces the lane's signal with the tone (the same on both
// channels); only "Ring Mod" multiplies the input by the tone. The effect
// run's mixer blends the result with the dry signal (parameter 4,
// attribute 4). The internal name stays the base's.
//
// Parameters: 0 "Root Note", 1 "Note Offset", 2 "Modulation",
// 3 "Pulse Width", 4 mix. Attributes: 0 voice mode, 1 scale, 2 modulation
// type, 3 waveform, 4 mixer mode; options outside a list are brought into
// it.
//
// Also the free functions getNoteTAOff (semitones of a scale degree) and
// getNoteTA.
//
// Threads: construction and destruction on the main thread; everything else
// on the audio thread, except names, option lists and value texts, which the
// editor reads on the main thread. Nothing here allocates after
// construction.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"

#include <string>
#include <vector>

// [any] Semitones of a scale degree in a scale option of the tonalizer's list:
// the step sizes multiply the degree by 1, 2, 3, 4, 5, 7 or 12, the named
// scales walk their row of the shared scale table; negative degrees count
// downwards; an unknown scale gives 0.
int getNoteTAOff(int degree, int scale);

// [any] The note of a parameter value in a scale option, counted from 0
// (getNote without its offset of 24): "Chromatic" 60 v, the step sizes step x
// trunc(...), the named scales trunc(60 v) moved down to the scale; 0 for an
// unknown scale. v is brought into 0 ... 1 (NaN as 0).
float getNoteTA(float value, int scale);

class ZMToneAdaptor : public ZMEffect {
public:
    static constexpr int kFxId = 14;
    static constexpr int kNumParams = 5;
    static constexpr int kNumVoices = 8;

    enum Param : unsigned { kRootNote = 0, kNoteOffset = 1, kModulation = 2, kPulseWidth = 3, kMix = kMixParam };
    enum Attribute : int {
        kVoiceModeAttribute = 0,
        kScaleAttribute = 1,
        kModulationTypeAttribute = 2,
        kWaveformAttribute = 3,
    };

    enum VoiceMode {
        VoicesOff = 0,
        UnisonSoft = 1,
        UnisonMiddle = 2,
        UnisonHard = 3,
        Cluster = 4,
        Chord1 = 5,
        Chord2 = 6,
        Chord3 = 7,
        Chord4 = 8,
        Chord5 = 9,
        Chord6 = 10,
        kNumVoiceModes = 11
    };
    enum ModulationType { ModFM = 0, ModFM2 = 1, ModFM3 = 2, ModAM = 3, ModRing = 4, kNumModulationTypes = 5 };
    enum Waveform { WaveSaw = 0, WaveTri = 1, WaveSquare = 2, WaveSine = 3, kNumWaveforms = 4 };

    // [main] Five parameters at 0 (root note 24, offset -24 degrees), every
    // attribute 0, the saw table with wave gain 0.6, voice frequencies 0 until
    // the first run. No internal name, no tempo-client list. The FX bank passes
    // id 14.
    ZMToneAdaptor(long id, ZMSystemInfo& info);

    // [audio] "Root Note" and "Note Offset" recompute the voice frequencies
    // when the value differs from the stored one; "Modulation" and "Pulse
    // Width" set their ramp's target. Values are brought into 0 ... 1 for the
    // sound and stored as given.
    void setParameter(unsigned index, float value) override;
    // [audio] 0 voice mode and 1 scale (both recompute the voice frequencies),
    // 2 modulation type, 3 waveform (table and gain), 4 mixer mode; each option
    // brought into its list. Others are ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored option of 0 to 4, else 0.
    int getAttribute(int index) const override;
    // [main] Appends the options of 0 to 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] A run that does not continue the previous one restarts the voices
    // (phases 0, 0, 0, 0, 0, 0.25, 0.5, 0.75), the modulator and the ramps and
    // recomputes the frequencies; a continuing run changes nothing, so the tone
    // carries on. Returns true.
    bool prepareWithTotalRunTime(double runSamples, bool continuing) override;
    // [audio] Control tick: both ramps recompute their step.
    void clock() override;
    // [audio] The tone, in place.
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] "%3.2f" of v x 100; the root note's name for 0; "%3.2f" of 200 v -
    // 100 for 1.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // [audio] Voice frequencies from the root note, the offset, the scale and
    // the voice mode.
    void calculateFreqs();

    // [audio] Read access for owners and tests.
    int getRootNote() const { return rootNote; }
    int getOffsetDegrees() const { return noteOffset; }
    float getVoiceFrequency(int voice) const { return voiceFreqs[voice]; }
    float getVoicePhase(int voice) const { return voicePhases[voice]; }
    float getBaseFrequency() const { return baseFrequency; }
    float getModulatorPhase() const { return modPhase; }
    float getModulatorFrequency() const { return modFrequency; }
    float getWaveGain() const { return waveGain; }
    const float* getWaveTable() const { return waveTable; }
    const ZMParamSmoother& getPulseWidthRamp() const { return pulseWidth; }
    const ZMParamSmoother& getModulationRamp() const { return modulation; }

private:
    // Frequency of a MIDI note from the note table.
    float noteFrequency(int note) const;
    // clamp(root + semitones of degree + offset, 0, 127).
    int noteOfDegree(int degree) const;

    int scale = 0;
    int waveform = 0;
    int mixerMode = 0;
    int voiceMode = VoicesOff;
    int rootNote;
    int noteOffset;
    int modulationType = ModFM;
    ZMParamSmoother pulseWidth;
    ZMParamSmoother modulation;
    float voicePhases[kNumVoices] = {};
    float voiceFreqs[kNumVoices] = {};
    float baseFrequency;
    float modPhase = 0.0f;
    float modFrequency = 0.0f;
    const float* waveTable;
    const float* stepTable;
    float waveGain = 0.6f;
};
