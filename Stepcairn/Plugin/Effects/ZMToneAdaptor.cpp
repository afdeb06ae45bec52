/*
 * Eight-voice oscillator that replaces or ring-modulates the input with tones tuned to a scale.
 * setParameter and setAttribute turn the root note, note offset, scale and voice mode into voice
 * frequencies through noteOfDegree and calculateFreqs. prepareWithTotalRunTime resets phases and
 * ramps for a new run. clock steps the pulse-width and modulation ramps. blockprocessWet, per
 * sample, runs a sine modulator, offsets the voice frequencies by modulation type, and advances
 * the voices four at a time through a pulse-width-warped wave table. It sums them, scales by the
 * waveform and voice-mode gain, then writes the result or mixes it with the input.
 */
#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Text/ZMScales.h"
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdio>

namespace {

// Offset of MIDI note 0 in the system information's note table.
constexpr int kNoteTableOffset = 36;
// Semitones per degree of the step-size options 0 to 6.
constexpr int kStepSemitones[7] = {1, 2, 3, 4, 5, 7, 12};
// Steps that v = 1 spans in the step-size options 0 to 6.
constexpr float kStepSpans[7] = {60.0f, 36.0f, 24.0f, 24.0f, 12.0f, 12.0f, 6.0f};
// Unison detune per voice in Hz (modes 0 to 3) and the output factor of
// mode "Off" and of every other mode.
constexpr float s_unisonPower[4] = {0.0f, 0.1f, 0.3f, 0.6f};
// Index 0 applies when the voice mode is "Off" and index 1 for every other mode.
constexpr float s_unisonMults[2] = {0.85f, 1.8f};
// Voice start phases of a new run.
constexpr float kStartPhases[ZMToneAdaptor::kNumVoices] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 0.75f};

// Wave table and gain of each waveform option.
struct WaveChoice {
    int table;
    float gain;
};
// The table number and gain for "Saw", "Tri", "Square" and "Sine", in that order.
constexpr WaveChoice kWaves[ZMToneAdaptor::kNumWaveforms] = {{0, 0.45f}, {3, 0.85f}, {2, 0.5f}, {1, 0.65f}};

const char* const kVoiceModeNames[ZMToneAdaptor::kNumVoiceModes] = {
    "Off",     "Unison Soft", "Unison Middle", "Unison Hard", "Cluster", "Chord 1",
    "Chord 2", "Chord 3",     "Chord 4",       "Chord 5",     "Chord 6"};
const char* const kModulationNames[ZMToneAdaptor::kNumModulationTypes] = {"FM", "FM2", "FM3", "AM", "Ring Mod"};
const char* const kWaveformNames[ZMToneAdaptor::kNumWaveforms] = {"Saw", "Tri", "Square", "Sine"};

// Brings an option into 0 to count - 1. For example, with count 4, 9 gives 3.
int clampOption(int value, int count) {
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

template <int N>
void appendNames(const char* const (&names)[N], std::vector<std::string>& out) {
    for (const char* n : names)
        out.emplace_back(n);
}

// A phase brought into [0, 1), whichever way it left it (NaN becomes 0).
inline float wrapPhase(float phase) {
    // One subtraction covers the usual single-turn overshoot. Larger jumps fall back to floor: 2.3
    // becomes 1.3 and then 0.3, while -0.2 becomes 0.8.
    if (phase >= 1.0f) {
        phase -= 1.0f;
        if (phase >= 1.0f)
            phase -= std::floor(phase);
    } else if (phase < 0.0f) {
        phase += 1.0f;
        if (phase < 0.0f)
            phase -= std::floor(phase);
    }
    // A tiny negative phase plus 1 may round up to 1.
    return phase < 1.0f ? phase : 0.0f;
}

// Linear read of a 1024-point cycle at a phase in [0, 1].
inline float readTable(const float* table, const float* step, float phase) {
    // The index is masked into the table, so phase 1 reads the first point again, as the cycle
    // wraps.
    const float x = 1024.0f * phase;
    const int j = static_cast<int>(x);
    const int i = j & (kWaveTablePoints - 1);
    return table[i] + (x - static_cast<float>(j)) * step[i];
}

// Four voices at once: the new phases p + f x invRate wrapped into [0, 1)
// exactly as wrapPhase wraps them (the lanes that need more than one turn
// go through wrapPhase itself), stored back; answers the four table values
// of the pulse-width warp, each computed as readTable computes it.
inline __m128 advanceFourVoices(float* phases, const float* freqs, __m128 invRate, __m128 w, __m128 below, __m128 above,
                                const float* table, const float* step) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    // Each lane is phase plus frequency over the sample rate, the same step a scalar voice would
    // take.
    const __m128 t = _mm_add_ps(_mm_loadu_ps(phases), _mm_mul_ps(_mm_loadu_ps(freqs), invRate));
    const __m128 high = _mm_cmpge_ps(t, one);
    const __m128 low = _mm_cmplt_ps(t, zero);
    const __m128 down = _mm_sub_ps(t, one);
    const __m128 up = _mm_add_ps(t, one);
    // Lanes at or above 1 lose one turn and lanes below 0 gain one. Others pass unchanged,
    // mirroring wrapPhase's first step.
    __m128 u =
        _mm_or_ps(_mm_or_ps(_mm_and_ps(high, down), _mm_and_ps(low, up)), _mm_andnot_ps(_mm_or_ps(high, low), t));
    // Lanes still outside [0, 1) after one turn need floor, so the whole group is redone through
    // wrapPhase from the unwrapped values.
    const __m128 further = _mm_or_ps(_mm_and_ps(high, _mm_cmpge_ps(u, one)), _mm_and_ps(low, _mm_cmplt_ps(u, zero)));
    if (_mm_movemask_ps(further) != 0) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, t);
        for (float& v : lanes)
            v = wrapPhase(v);
        u = _mm_load_ps(lanes);
    } else {
        // This zeroes lanes that rounded to exactly 1, and also NaN lanes, whose comparisons are
        // all false. That matches wrapPhase's final check.
        u = _mm_and_ps(u, _mm_cmplt_ps(u, one));
    }
    _mm_storeu_ps(phases, u);

    const __m128 squeezed = _mm_mul_ps(u, below);
    const __m128 stretched = _mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(_mm_sub_ps(u, w), above));
    const __m128 first = _mm_cmple_ps(u, w);
    // Phases up to w map onto 0 to 0.5 and the rest onto 0.5 to 1. For example, w = 0.3 sends u =
    // 0.3 to 0.5 and u = 0.65 to 0.75.
    const __m128 warped = _mm_or_ps(_mm_and_ps(first, squeezed), _mm_andnot_ps(first, stretched));
    const __m128 x = _mm_mul_ps(_mm_set1_ps(1024.0f), warped);
    // Truncation toward zero matches static_cast<int> in readTable.
    const __m128i j = _mm_cvttps_epi32(x);
    const __m128 frac = _mm_sub_ps(x, _mm_cvtepi32_ps(j));
    alignas(16) int index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_and_si128(j, _mm_set1_epi32(kWaveTablePoints - 1)));
    const __m128 base = _mm_setr_ps(table[index[0]], table[index[1]], table[index[2]], table[index[3]]);
    const __m128 slope = _mm_setr_ps(step[index[0]], step[index[1]], step[index[2]], step[index[3]]);
    return _mm_add_ps(base, _mm_mul_ps(frac, slope));
}

}  // namespace

// The step options give whole multiples: degree 3 in "5th" is 3 x 7 = 21 semitones. Named scales
// defer to the shared table, and unknown options add nothing.
int getNoteTAOff(int degree, int scale) {
    if (scale >= 0 && scale < 7)
        return degree * kStepSemitones[scale];
    const int row = ZMToneScaleRow(scale);
    if (row < 0)
        return 0;
    return getNoteOffset(degree, row);
}

// Like getNote but counted from 0 rather than 24: "Chromatic" at v = 1 gives 60.
float getNoteTA(float value, int scale) {
    const float v = ZMClampUnit(value);
    if (scale == 0)
        return 60.0f * v;
    if (scale > 0 && scale < 7)
        return static_cast<float>(kStepSemitones[scale] * static_cast<int>(kStepSpans[scale] * v));
    const int row = ZMToneScaleRow(scale);
    if (row < 0)
        return 0.0f;
    return static_cast<float>(getScaledNote(static_cast<unsigned>(60.0f * v), row));
}

ZMToneAdaptor::ZMToneAdaptor(long id, ZMSystemInfo& info)
    : ZMEffect(static_cast<int>(id), kNumParams, info, nullptr),
      // The root note follows "Root Note" = 0 from the start, so that the
      // first run plays the note its value names.
      rootNote(24),
      noteOffset(-24),
      pulseWidth(&info),
      modulation(&info),
      baseFrequency(info.noteFreqs[kNoteTableOffset][0]),
      waveTable(getTable(0)),
      stepTable(getTableStep(0)) {
    const char* const names[kMix] = {"Root Note", "Note Offset", "Modulation", "Pulse Width"};
    for (unsigned i = 0; i < kMix; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
}

float ZMToneAdaptor::noteFrequency(int note) const {
    return systemInfo->noteFreqs[note + kNoteTableOffset][0];
}

int ZMToneAdaptor::noteOfDegree(int degree) const {
    // Degrees are shifted by the note offset before the scale lookup, and the result is clamped
    // into MIDI 0 to 127. For example, root 60, offset 0, scale "3rd" and degree 1 give 63.
    const int note = rootNote + getNoteTAOff(degree + noteOffset, scale);
    return note < 0 ? 0 : (note > 127 ? 127 : note);
}

void ZMToneAdaptor::calculateFreqs() {
    // Voice 0 always plays the root. The voice mode only sets voices 1 to 7.
    const int root = noteOfDegree(0);
    const float rootHz = noteFrequency(root);
    voiceFreqs[0] = rootHz;
    baseFrequency = rootHz;
    for (int k = 1; k < kNumVoices; ++k) {
        float hz = rootHz;
        switch (voiceMode) {
        case UnisonSoft:
        case UnisonMiddle:
        case UnisonHard:
            // Unison spreads voices by a fixed number of Hz, not a ratio. "Unison Hard" puts voice
            // 7 at root + 4.2 Hz.
            hz = rootHz + s_unisonPower[voiceMode] * static_cast<float>(k);
            break;
        case Cluster:
            // Cluster stacks semitones above the root, and baseFrequency ends on the highest,
            // voice 7.
            hz = noteFrequency(root + k);
            baseFrequency = hz;
            break;
        case Chord1:
            // Voices 1 to 5 play degree 1 and voices 6 and 7 double the root.
            hz = k <= 5 ? noteFrequency(noteOfDegree(1)) : rootHz;
            break;
        case Chord2:
            hz = noteFrequency(noteOfDegree(k));
            break;
        case Chord3:
            // Voices 1 to 7 play degrees 2, 4, 6, 8, 8, 8, 8.
            hz = noteFrequency(noteOfDegree(2 * (k <= 4 ? k : 4)));
            break;
        case Chord4:
            hz = noteFrequency(noteOfDegree(2 * (k <= 6 ? k : 6)));
            break;
        case Chord5:
            hz = noteFrequency(noteOfDegree(2 * k));
            break;
        case Chord6:
            // Odd voices take degree k and even ones 2k, so voices 1 to 7 play degrees 1, 4, 3, 8,
            // 5, 12, 7.
            hz = noteFrequency(noteOfDegree(k % 2 ? k : 2 * k));
            break;
        default:
            break;
        }
        voiceFreqs[k] = hz;
    }
}

void ZMToneAdaptor::setParameter(unsigned index, float value) {
    const float v = ZMClampUnit(value);
    switch (index) {
    case kRootNote:
        // values still holds the previous value here, because the base call below stores the new
        // one. Equal values skip the recomputation.
        if (value != values[kRootNote]) {
            // v = 0 gives note 24 and v = 1 gives note 84.
            rootNote = static_cast<int>(60.0f * v + 24.0f);
            calculateFreqs();
        }
        break;
    case kNoteOffset:
        if (value != values[kNoteOffset]) {
            values[kNoteOffset] = value;
            // v = 0 gives -24 and v = 1 gives trunc(25.5) = 25 degrees.
            noteOffset = static_cast<int>(49.5f * v - 24.0f);
            calculateFreqs();
        }
        break;
    case kModulation:
        // Modulation and pulse width reach the sound through their ramps, stepped in clock and
        // advanced per sample.
        modulation.setTarget(v);
        break;
    case kPulseWidth:
        pulseWidth.setTarget(v);
        break;
    default:
        break;
    }
    ZMEffect::setParameter(index, value);
}

void ZMToneAdaptor::setAttribute(int index, int value) {
    switch (index) {
    case kVoiceModeAttribute:
        // Frequencies are recomputed at once, so a mode or scale change is heard on the next
        // sample, without waiting for a clock.
        voiceMode = clampOption(value, kNumVoiceModes);
        calculateFreqs();
        break;
    case kScaleAttribute:
        scale = clampOption(value, kZMToneScaleCount);
        calculateFreqs();
        break;
    case kModulationTypeAttribute:
        modulationType = clampOption(value, kNumModulationTypes);
        break;
    case kWaveformAttribute:
        waveform = clampOption(value, kNumWaveforms);
        // Table pointers and gain change together with the waveform and are read on the next
        // block.
        waveTable = getTable(static_cast<unsigned>(kWaves[waveform].table));
        stepTable = getTableStep(static_cast<unsigned>(kWaves[waveform].table));
        waveGain = kWaves[waveform].gain;
        break;
    case kMixModeAttribute:
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMToneAdaptor::getAttribute(int index) const {
    switch (index) {
    case kVoiceModeAttribute:
        return voiceMode;
    case kScaleAttribute:
        return scale;
    case kModulationTypeAttribute:
        return modulationType;
    case kWaveformAttribute:
        return waveform;
    case kMixModeAttribute:
        return mixerMode;
    default:
        return 0;
    }
}

void ZMToneAdaptor::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kVoiceModeAttribute:
        appendNames(kVoiceModeNames, out);
        break;
    case kScaleAttribute:
        ZMAppendToneScaleNames(out);
        break;
    case kModulationTypeAttribute:
        appendNames(kModulationNames, out);
        break;
    case kWaveformAttribute:
        appendNames(kWaveformNames, out);
        break;
    case kMixModeAttribute:
        appendNames(ZMDryWetMixer::kModeNames, out);
        break;
    default:
        break;
    }
}

bool ZMToneAdaptor::prepareWithTotalRunTime(double, bool continuing) {
    // A continuing run keeps the voice phases and ramps, so the tone goes on without a click or
    // restart.
    if (continuing)
        return true;
    for (int k = 0; k < kNumVoices; ++k)
        voicePhases[k] = kStartPhases[k];
    pulseWidth.snap();
    modulation.snap();
    modPhase = 0.0f;
    calculateFreqs();
    return true;
}

void ZMToneAdaptor::clock() {
    pulseWidth.clock();
    modulation.clock();
}

void ZMToneAdaptor::blockprocessWet(float* left, float* right, int count) {
    const float invRate = systemInfo->sampleRateFactors[0];
    const float* const sine = getTable(eSineTable);
    const float* const sineStep = getTableStep(eSineTable);
    const float depth = ZMClampUnit(values[kModulation]);
    // AM depth saturates early: depth 0.05 gives 0.5, and anything from 0.1 upwards gives 1.
    const float amDepth = 10.0f * depth < 1.0f ? 10.0f * depth : 1.0f;
    // 0.125 divides the sum of eight voices. For example, "Saw" with voices "Off" gives 0.125 x
    // 0.45 x 0.85.
    const float outGain = 0.125f * waveGain * s_unisonMults[voiceMode == VoicesOff ? 0 : 1];
    const int type = modulationType;
    const __m128 invRate4 = _mm_set1_ps(invRate);

    for (int i = 0; i < count; ++i) {
        const float pw = static_cast<float>(pulseWidth.advance());
        const float r = static_cast<float>(modulation.advance());

        float freqs[kNumVoices];
        float m = 0.0f;
        // Ring modulation uses no sine modulator, so m stays 0 and modPhase pauses.
        if (type != ModRing) {
            // Modulator rate follows depth, reaching 50 Hz at depth 1.
            modFrequency = 50.0f * depth;
            modPhase = wrapPhase(modPhase + modFrequency * invRate);
            m = readTable(sine, sineStep, modPhase);
        }
        switch (type) {
        case ModFM:
            for (int k = 0; k < kNumVoices; ++k)
                freqs[k] = voiceFreqs[k] + 20.0f * m;
            break;
        case ModFM2:
            for (int k = 0; k < kNumVoices; ++k)
                freqs[k] = voiceFreqs[k] + 800.0f * depth * m;
            break;
        case ModFM3:
            for (int k = 0; k < kNumVoices; ++k)
                freqs[k] = voiceFreqs[k] * (1.0f + 0.03f * m);
            break;
        default:
            for (int k = 0; k < kNumVoices; ++k)
                freqs[k] = voiceFreqs[k];
            break;
        }

        // Pulse-width warp: the first part of each cycle is squeezed into w.
        // The voices run four at a time; their values are summed in voice
        // order.
        const float w = 0.5f - 0.45f * pw;
        const float below = 0.5f / w;
        const float above = 0.5f / (1.0f - w);
        static_assert(kNumVoices % 4 == 0, "the voices run in groups of four");
        alignas(16) float voiceValues[kNumVoices];
        for (int k = 0; k < kNumVoices; k += 4)
            _mm_store_ps(voiceValues + k,
                         advanceFourVoices(voicePhases + k, freqs + k, invRate4, _mm_set1_ps(w), _mm_set1_ps(below),
                                           _mm_set1_ps(above), waveTable, stepTable));
        float sum = 0.0f;
        for (int k = 0; k < kNumVoices; ++k)
            sum += voiceValues[k];
        float out = sum * outGain;

        if (type == ModAM) {
            // AM dips the level by up to amDepth as the modulator's magnitude swings from 0 to 1.
            out *= 1.0f - std::fabs(m) * amDepth;
            left[i] = out;
            right[i] = out;
        } else if (type == ModRing) {
            // r blends from the tone alone at 0 to the input times the tone at 1. This is the one
            // mode that keeps the input.
            left[i] = out + r * (left[i] * out - out);
            right[i] = out + r * (right[i] * out - out);
        } else {
            left[i] = out;
            right[i] = out;
        }
    }
}

void ZMToneAdaptor::getParameterValueString(unsigned index, float value, char* text) {
    // Parameters 2 to 4 keep this percentage text, while 0 and 1 overwrite it below.
    ZMFormatValueText(text, "%3.2f", static_cast<double>(value * 100.0f));
    if (index == kRootNote)
        converttonotes(std::trunc(60.0f * value + 24.0f), text);
    else if (index == kNoteOffset)
        ZMFormatValueText(text, "%3.2f", static_cast<double>(200.0f * value - 100.0f));
}
