/*
 * Pitched resonator built on two feedback delay lines, plus the note and scale helpers it shares.
 * The constructor sizes the lines to four beats through onSRATEChange and onBPMChange, then
 * prepare clears them. Each clock turns the note parameters into delays in samples through getNote
 * and getFreq, and retargets the feedback and delay ramps. blockprocessWet filters the input and,
 * per sample, reads each line at its ramped delay. It limits that value, writes it back scaled by
 * the feedback gain plus the new input, and outputs the limited value.
 */
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Text/ZMScales.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Rows of the shared scale table for the named-scale options 7 to 23.
constexpr int kNamedScaleRows[kZMToneScaleCount - 7] = {1,  9,  10, 11, 12, 14, 8,  29, 30,
                                                        33, 16, 27, 21, 20, 24, 23, 28};
// Names of options 0 to 6, in the order of kStepScales.
const char* const kStepScaleNames[7] = {"Chromatic", "Whole", "3rd", "4rd", "5th", "7th", "Octave"};
const char* const kPolarityNames[2] = {"Normal", "Inverse"};
const char* const kFilterNames[ZMTonalizerSTEPCAIRN::kNumFilterOptions] = {
    "HP", "BP", "LP", "Comb", "HP+", "BP+", "LP+", "Comb+", "HP++", "BP++", "LP++", "Comb++"};
const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Samples of one control period, over which the input filter glides.
constexpr int kControlSamples = 32;
// Offset of MIDI note 0 in the system information's note table.
constexpr int kNoteTableOffset = 36;

// Brings an option into 0 to count - 1. For example, with count 2, -3 gives 0 and 5 gives 1.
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

// Step sizes of the options 1 to 6 and the number of steps that v = 1 spans.
struct StepScale {
    int step;
    float span;
};
// getNote handles entry 0 itself. For the others, v = 1 spans span steps of step semitones: "5th"
// at v = 0.5 gives 24 + 5 x trunc(12 x 0.5) = 54.
constexpr StepScale kStepScales[7] = {{1, 60.0f}, {2, 36.0f}, {3, 24.0f}, {4, 24.0f},
                                      {5, 12.0f}, {7, 12.0f}, {12, 6.0f}};

}  // namespace

// Options 0 to 6 have no table row and return -1, like anything past 23.
int ZMToneScaleRow(int option) {
    if (option < 7 || option >= kZMToneScaleCount)
        return -1;
    return kNamedScaleRows[option - 7];
}

void ZMAppendToneScaleNames(std::vector<std::string>& out) {
    appendNames(kStepScaleNames, out);
    // Options 7 to 23 take their names from the shared table through their rows, so the list order
    // follows the option numbers.
    for (int option = 7; option < kZMToneScaleCount; ++option)
        out.emplace_back(scaleNames[ZMToneScaleRow(option)]);
}

float getNote(float value, int scale) {
    const float v = ZMClampUnit(value);
    if (scale == 0)
        return 24.0f + 60.0f * v;
    if (scale >= 1 && scale <= 6) {
        const StepScale& s = kStepScales[scale];
        // The step count is truncated before multiplying, so the note moves only in whole steps.
        return static_cast<float>(24 + s.step * static_cast<int>(s.span * v));
    }
    const int row = ZMToneScaleRow(scale);
    if (row < 0)
        return 0.0f;
    // Truncation to a whole MIDI note happens before the scale lookup moves it into the scale.
    const unsigned n = static_cast<unsigned>(24.0f + 60.0f * v);
    return static_cast<float>(getScaledNote(n, row));
}

void converttonotes(float note, char* text) {
    // Notes far outside the table are cut to a range where the integer
    // conversion is defined; NaN counts as 0.
    float clamped = note;
    // A NaN or negative infinity fails the comparison, so this branch catches both and tells them
    // apart.
    if (!(clamped > -1.0e6f))
        clamped = std::isnan(note) ? 0.0f : -1.0e6f;
    else if (clamped > 1.0e6f)
        clamped = 1.0e6f;
    const int n = static_cast<int>(clamped);
    // C++ remainders keep the sign of n. For example, -12 gives r = 0 and "C-3", but -5 gives r =
    // -5 and the text "Err".
    const int r = n % 12;
    if (r < 0) {
        ZMFormatValueText(text, "%s", "Err");
        return;
    }
    // Octave numbers count from note 24: note 60 gives r = 0 and (60 - 24) / 12 = 3, hence "C3".
    ZMFormatValueText(text, "%s%d", kNoteNames[r], (n - 24) / 12);
}

ZMTonalizerSTEPCAIRN::ZMTonalizerSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      inputFilter(info),
      delayLeft(&info),
      delayRight(&info),
      feedback(&info) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Tonalizer");
    const char* const names[kMix] = {"Note Left", "Note Right", "Feedback", "Filter"};
    for (unsigned i = 0; i < kMix; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);

    // The lines must be allocated before prepare clears them and jumps the ramps to their delays.
    onSRATEChange();
    prepare();
    setParameter(kNoteLeft, 0.0f);
    setParameter(kNoteRight, 0.0f);
    // This also sets the feedback ramp target to 0.5 x 0.85 + 0.5 = 0.925.
    setParameter(kFeedback, 0.85f);
    setParameter(kFilter, 0.25f);

    // A 5 ms fall to 1 %, for the sample rate of now.
    const float coefficient = std::pow(0.01f, 199.99998f / static_cast<float>(info.sampleRateInt));
    for (Limiter& l : limiters) {
        l.attack = coefficient;
        l.release = coefficient;
    }

    leftScale = 0;
    rightScale = 0;
    polarity = 0;
    filterOption = 0;
    filterType = 0;
    resonance = 0.5f;
    mixerMode = 0;
    keepState = false;
    writeIndex = 0;

    // Registration lets tempo changes reach onBPMChange. The destructor removes this client again.
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMTonalizerSTEPCAIRN::~ZMTonalizerSTEPCAIRN() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMTonalizerSTEPCAIRN::onBPMChange() {
    // Four beats of samples: at 120 BPM and 44100 Hz, 22050 x 4 = 88200.
    const unsigned wanted = static_cast<unsigned>(systemInfo->samplesPerBeatF * 4.0f);
    if (wanted == 0)
        return;
    unsigned length = wanted;
    // The two lines must end with the same length because they share lineLength and writeIndex.
    if (!lineLeft.resize(wanted) || !lineRight.resize(wanted)) {
        // A failed growth: both lines keep (or return to) the old length,
        // which lies within the capacity of each.
        lineLeft.resize(lineLength);
        lineRight.resize(lineLength);
        length = lineLength;
    }
    lineLength = length;
    // A shortened line must not leave the write index beyond its end.
    if (lineLength == 0)
        writeIndex = 0;
    else if (writeIndex >= lineLength)
        writeIndex %= lineLength;
}

void ZMTonalizerSTEPCAIRN::onSRATEChange() {
    onBPMChange();
    inputFilter.onSRATEChange();
}

void ZMTonalizerSTEPCAIRN::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    if (index == kFeedback)
        feedback.setTarget(0.5 * static_cast<double>(ZMClampUnit(value)) + 0.5);
}

void ZMTonalizerSTEPCAIRN::setAttribute(int index, int value) {
    switch (index) {
    case kScaleLeftAttribute:
        leftScale = clampOption(value, kZMToneScaleCount);
        break;
    case kScaleRightAttribute:
        // One extra option admits 24, kLinkToLeft, which the left scale does not allow.
        rightScale = clampOption(value, kZMToneScaleCount + 1);
        break;
    case kPolarityAttribute:
        polarity = clampOption(value, 2);
        break;
    case kInputFilterAttribute:
        filterOption = clampOption(value, kNumFilterOptions);
        // Options run in groups of four types with rising resonance. Option 6 "LP+", for example,
        // gives type 2 and resonance 0.74.
        filterType = filterOption % 4;
        resonance = static_cast<float>(filterOption / 4) * 0.24f + 0.5f;
        break;
    case kMixModeAttribute:
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMTonalizerSTEPCAIRN::getAttribute(int index) const {
    switch (index) {
    case kScaleLeftAttribute:
        return leftScale;
    case kScaleRightAttribute:
        return rightScale;
    case kPolarityAttribute:
        return polarity;
    case kInputFilterAttribute:
        return filterOption;
    case kMixModeAttribute:
        return mixerMode;
    default:
        return 0;
    }
}

void ZMTonalizerSTEPCAIRN::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kScaleLeftAttribute:
        ZMAppendToneScaleNames(out);
        break;
    case kScaleRightAttribute:
        ZMAppendToneScaleNames(out);
        out.emplace_back("Link to Left");
        break;
    case kPolarityAttribute:
        appendNames(kPolarityNames, out);
        break;
    case kInputFilterAttribute:
        appendNames(kFilterNames, out);
        break;
    case kMixModeAttribute:
        appendNames(ZMDryWetMixer::kModeNames, out);
        break;
    default:
        break;
    }
}

float ZMTonalizerSTEPCAIRN::getFreq(float value, int scale) const {
    float hz = 0.0f;
    if (scale == 0) {
        const float u = 24.0f + 60.0f * ZMClampUnit(value);
        const int m = static_cast<int>(u);
        // Each entry holds a note's frequency and a second value that the fraction scales, giving
        // a linear step towards the next semitone. Index m + 36 addresses MIDI note m.
        const float* entry = systemInfo->noteFreqs[m + kNoteTableOffset];
        hz = entry[0] + (u - static_cast<float>(m)) * entry[1];
    } else if (scale > 0 && scale < kZMToneScaleCount) {
        const int note = static_cast<int>(getNote(value, scale));
        hz = systemInfo->noteFreqs[note + kNoteTableOffset][0];
    } else {
        return 0.0f;
    }
    // Delay equals one period in samples. For example, 440 Hz at 44100 Hz gives about 100.2
    // samples.
    return systemInfo->sampleRate / hz;
}

float ZMTonalizerSTEPCAIRN::rightDelay() const {
    if (rightScale == kLinkToLeft)
        return getFreq(values[kNoteLeft], leftScale);
    return getFreq(values[kNoteRight], rightScale);
}

float ZMTonalizerSTEPCAIRN::cutoff() const {
    return ZMClampUnit(values[kFilter]);
}

bool ZMTonalizerSTEPCAIRN::prepareWithTotalRunTime(double, bool keep) {
    keepState = keep;
    return prepare();
}

bool ZMTonalizerSTEPCAIRN::prepare() {
    // With keep-state set, lines, ramps and filter carry over into the new run untouched.
    if (keepState)
        return true;
    feedback.snap();
    writeIndex = 0;
    // The whole capacity is cleared, not just lineLength, so a later growth of the length in use
    // does not expose old samples.
    if (lineLeft.data())
        std::memset(lineLeft.data(), 0, sizeof(float) * lineLeft.capacity());
    if (lineRight.data())
        std::memset(lineRight.data(), 0, sizeof(float) * lineRight.capacity());
    // jumpTo starts the ramps at the notes' delays instead of gliding in from older values.
    delayLeft.jumpTo(getFreq(values[kNoteLeft], leftScale));
    delayRight.jumpTo(rightDelay());
    inputFilter.prepare(filterType, cutoff(), resonance);
    return true;
}

void ZMTonalizerSTEPCAIRN::clock() {
    feedback.clock();

    float left = getFreq(values[kNoteLeft], leftScale);
    float right = rightDelay();
    // With a non-chromatic left scale both notes glide: each tick covers a
    // tenth of the remaining distance.
    if (leftScale > 0) {
        // The glide is computed here and then smoothed again by the ramp. For example, from 100
        // towards 200 samples the target becomes 110.
        left = static_cast<float>(delayLeft.current + (left - delayLeft.current) * 0.1);
        right = static_cast<float>(delayRight.current + (right - delayRight.current) * 0.1);
    }
    delayLeft.setTarget(left);
    delayRight.setTarget(right);
    delayLeft.clock();
    delayRight.clock();

    // A type change re-prepares the filter. Within one type, the clock call below only moves
    // cutoff and resonance.
    if (inputFilter.getType() != static_cast<unsigned>(filterType))
        inputFilter.prepare(filterType, cutoff(), resonance);
    // The filter glides to the new values over one control period of 32 samples.
    inputFilter.clock(filterType, cutoff(), resonance, kControlSamples);
}

void ZMTonalizerSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
    if (count <= 0)
        return;
    inputFilter.blockprocessReal(left, right, count);

    const unsigned length = lineLength;
    // With no line there is nothing to resonate, so the wet buffers are silenced rather than left
    // holding the filtered input.
    if (length == 0) {
        std::memset(left, 0, sizeof(float) * static_cast<unsigned>(count));
        std::memset(right, 0, sizeof(float) * static_cast<unsigned>(count));
        return;
    }
    float* const lineL = lineLeft.data();
    float* const lineR = lineRight.data();
    const float lengthF = static_cast<float>(length);
    // This guards against a write index left outside the current length.
    unsigned w = writeIndex < length ? writeIndex : 0;

    // One interpolated read of a line, delay samples behind the write index.
    auto read = [length, lengthF, &w](const float* line, double delay) {
        // A delay of d samples reads d positions behind the write index, wrapping once around the
        // line end.
        float p = static_cast<float>(w) - static_cast<float>(delay);
        if (p < 0.0f)
            p += lengthF;
        // A NaN position or one still negative after the wrap falls back to index 0.
        if (!(p >= 0.0f))
            p = 0.0f;  // a delay beyond the line: read the oldest sample
        if (p >= lengthF)
            p = 0.0f;  // p + length rounded up to length
        const unsigned i0 = static_cast<unsigned>(p);
        // The interpolation partner of the last sample is the first one, since the line is
        // circular.
        const unsigned i1 = i0 + 1 < length ? i0 + 1 : 0;
        return line[i0] + (line[i1] - line[i0]) * (p - static_cast<float>(i0));
    };
    // One-pole envelope follower on the magnitude, with the attack coefficient on rises and the
    // release coefficient on falls. Output is divided by the envelope only while the envelope
    // exceeds 1, so loud loops are pulled back towards unit level.
    auto limit = [](Limiter& lim, float y) {
        const double a = std::fabs(static_cast<double>(y));
        const double k = a > lim.envelope ? lim.attack : lim.release;
        lim.envelope = (lim.envelope - a) * k + a;
        if (lim.envelope > 1.0)
            return y / static_cast<float>(lim.envelope);
        return y;
    };

    for (int i = 0; i < count; ++i) {
        // The feedback ramp advances once per sample even when polarity is inverted, so both
        // polarities glide alike.
        float g = static_cast<float>(feedback.advance());
        if (polarity == 1)
            g = -g;
        const float yl = limit(limiters[0], read(lineL, delayLeft.advance()));
        const float yr = limit(limiters[1], read(lineR, delayRight.advance()));
        // The write lands after both reads of this sample. The input therefore first sounds after
        // the delay, and the loop adds the limited output times the gain.
        lineL[w] = yl * g + left[i];
        lineR[w] = yr * g + right[i];
        left[i] = yl;
        right[i] = yr;
        if (++w >= length)
            w = 0;
    }
    writeIndex = w;

    // A non-finite sample in a line would circle in the feedback loop for
    // good; each one read leaves its limiter's envelope non-finite. Once
    // per call, such a line is cleared and its limiter starts from rest.
    for (int ch = 0; ch < 2; ++ch) {
        // A finite envelope means no non-finite sample was read in this call, so that line is left
        // as is.
        if (std::isfinite(limiters[ch].envelope))
            continue;
        ZMArray<float>& line = ch == 0 ? lineLeft : lineRight;
        std::memset(line.data(), 0, sizeof(float) * line.capacity());
        limiters[ch].envelope = 0.0;
    }
}

void ZMTonalizerSTEPCAIRN::getParameterValueString(unsigned index, float value, char* text) {
    switch (index) {
    case kNoteLeft:
        converttonotes(getNote(value, leftScale), text);
        break;
    case kNoteRight:
        // When linked, the right value is named in the left scale, matching what rightDelay plays.
        converttonotes(getNote(value, rightScale == kLinkToLeft ? leftScale : rightScale), text);
        break;
    case kFeedback:
    case kFilter:
        // Feedback and Filter show as percentages, for example 0.85 as "85.00".
        ZMFormatValueText(text, "%3.2f", static_cast<double>(value * 100.0f));
        break;
    default:
        break;
    }
}
