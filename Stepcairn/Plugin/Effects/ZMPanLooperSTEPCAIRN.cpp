/*
 * Records the first four beats plus one sample of each run into a left and a right buffer, lets
 * the input pass through the first repeat with a fade-out, then replays the recording as repeats.
 * Each repeat's length comes from the sync mode and the Repeats value, and a rhythm pattern shapes
 * it. prepareWithTotalRunTime resets the positions and picks the first repeat. blockprocessWet
 * records, runs the first pass, then calls endFirstPass and later nextRepeat whenever a repeat
 * ends. onBPMChange, also reached through onSRATEChange, sizes the buffers, and boundPositions
 * keeps every position inside them. The amp and pan smoothers are clocked at control rate and
 * advanced per sample.
 */
#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/Text/ZMStringUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Option names in the order getAttributeOptions reports them, so a stored attribute value indexes
// these arrays.
constexpr const char* kSyncNames[] = {"Sync Relative", "Sync Absolute", "Free"};
constexpr const char* kPitchModeNames[] = {"Free", "Tone"};
constexpr const char* kRhythmNames[] = {"Off",      "2nd",     "3rd Off",    "3rd On",
                                        "Rhythm 1", "Shuffle", "Swing Soft", "Swing Hard"};
// These counts must match the array sizes above, since clampOption and appendAll rely on them.
constexpr int kNumSyncs = 3;
constexpr int kNumPitchModes = 2;
constexpr int kNumRhythms = 8;

// Longest recording in samples: four beats at the slowest tempo and the
// highest sample rate fit many times over; it only keeps sizes defined.
constexpr double kMaxRecordLength = 16777216.0;
// Longest repeat length the sync modes report.
constexpr double kMaxSyncLength = 2147483647.0;

// Brings an out-of-range value to the nearest option, e.g. -3 becomes 0 and 9 with count 8 becomes
// 7; count must be at least 1.
int clampOption(int value, int count) {
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

void appendAll(std::vector<std::string>& out, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        out.emplace_back(names[i]);
}

// The negated test also sends NaN to 0, as it does zero and negative lengths; fractions truncate
// (11025.7 gives 11025) and the cap keeps the cast in range.
unsigned toLength(double samples) {
    if (!(samples > 0.0))
        return 0;
    return static_cast<unsigned>(samples < kMaxSyncLength ? samples : kMaxSyncLength);
}

// Repeats of the Free sync's value text: a step holds this many free
// repeats.
int freeRepeats(float value, double stepLength) {
    // Mirrors the Free sync length without sampleRateFactor: value 0.5 with a 22050-sample step
    // gives int(0.25 * 0.5 * 22050) + 80 = 2836, and 22050 / 2836 shows 7.
    const double d = 1.0 - static_cast<double>(ZMClampUnit(value));
    const double len = static_cast<double>(static_cast<int>(d * d * 0.5 * stepLength)) + 80.0;
    const double n = stepLength / len;
    return n > 0.0 && n < kMaxSyncLength ? static_cast<int>(n) : 0;
}

}  // namespace

// Relative splits one step into n repeats and Absolute splits the whole run; value 0.5 gives n =
// 5, so an 11025-sample step yields 2205. Free ignores n and uses half the squared distance from 1
// of a step, plus 80 samples scaled by sampleRateFactor. Unknown modes give 0.
unsigned getSamplesForSyncModeGW(unsigned mode, const QXSystemInfo& info, float value, double runSamples) {
    const int n = ZMPanLooperSTEPCAIRN::repeatsForValue(value);
    switch (mode) {
    case ZMPanLooperSTEPCAIRN::kSyncRelative:
        return toLength(info.samplesPerStep / n);
    case ZMPanLooperSTEPCAIRN::kSyncAbsolute:
        return toLength(runSamples / n);
    case ZMPanLooperSTEPCAIRN::kSyncFree: {
        const double d = 1.0 - static_cast<double>(ZMClampUnit(value));
        const double a = d * d * 0.5 * info.samplesPerStep;
        const float whole = static_cast<float>(static_cast<int>(a < kMaxSyncLength ? a : kMaxSyncLength));
        return toLength(static_cast<double>(whole + info.sampleRateFactor * 80.0f));
    }
    default:
        return 0;
    }
}

// Rounds 6v to the nearest whole and adds 2, giving 2 to 8 (0 gives 2, 0.5 gives 5, 1 gives 8), so
// the sync divisions never divide by zero.
int ZMPanLooperSTEPCAIRN::repeatsForValue(float value) {
    const float scaled = ZMClampUnit(value) * 6.0f;
    return static_cast<int>(static_cast<double>(scaled) + 0.5) + 2;
}

// The qualified calls run this class's versions; sizing the buffers comes first so that the later
// steps see a valid recording length.
ZMPanLooperSTEPCAIRN::ZMPanLooperSTEPCAIRN(long idArg, QXSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(idArg), kNumParams, info, list),
      qxInfo(&info),
      ampSmoother(&info),
      panSmoother(&info) {
    ZMStrCpy(effectName, "PanLooper", sizeof effectName);
    ZMStrCpy(paramNames[kRepeats], "Repeats", kZMParamNameSize);
    ZMStrCpy(paramNames[kPan], "Pan", kZMParamNameSize);
    ZMStrCpy(paramNames[kPitch], "Pitch", kZMParamNameSize);
    ZMStrCpy(paramNames[kAmp], "Amp", kZMParamNameSize);
    ZMPanLooperSTEPCAIRN::onSRATEChange();
    ZMPanLooperSTEPCAIRN::setParameter(kRepeats, 0.5f);
    ZMPanLooperSTEPCAIRN::setParameter(kPan, 0.5f);
    ZMPanLooperSTEPCAIRN::setParameter(kPitch, 0.5f);
    ZMPanLooperSTEPCAIRN::setParameter(kAmp, 1.0f);
    // Registering makes tempo changes resize the buffers through onBPMChange.
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMPanLooperSTEPCAIRN::~ZMPanLooperSTEPCAIRN() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

// Four beats capped at kMaxRecordLength, with NaN or a non-positive value giving 0: at 22050
// samples per beat the buffers hold 88201 samples. The early return skips the resize when nothing
// changed.
void ZMPanLooperSTEPCAIRN::onBPMChange() {
    const double beats = qxInfo->samplesPerBeat * 4.0;
    const int wanted = beats > 0.0 ? static_cast<int>(beats < kMaxRecordLength ? beats : kMaxRecordLength) : 0;
    if (wanted == recordLength && recordSize == static_cast<unsigned long>(wanted) + 1)
        return;
    // A failed growth leaves that recording as it was; the usable length
    // is what both hold.
    recordL.resize(static_cast<unsigned long>(wanted) + 1);
    recordR.resize(static_cast<unsigned long>(wanted) + 1);
    recordSize = std::min(recordL.size(), recordR.size());
    // One sample less than the buffers; reads stay below repeatLength, which is clamped to this.
    recordLength = recordSize > 0 ? static_cast<int>(recordSize) - 1 : 0;
    boundPositions();
}

void ZMPanLooperSTEPCAIRN::onSRATEChange() {
    onBPMChange();
}

// Keeps repeatLength in 1 to max(recordLength, 1), repeatPos below it, readPos at most at it, and
// recordPos at most recordSize. Recording stops once the buffer is full.
void ZMPanLooperSTEPCAIRN::boundPositions() {
    const int longest = recordLength > 1 ? recordLength : 1;
    repeatLength = std::clamp(repeatLength, 1, longest);
    if (repeatPos >= repeatLength)
        repeatPos = repeatLength - 1;
    if (readPos > repeatLength)
        readPos = repeatLength;
    const int size = static_cast<int>(recordSize);
    if (recordPos >= size) {
        recordPos = size;
        recording = false;
    }
}

// Stores the value unclamped. Repeats is only read at the next repeat, and Pan and Amp reach the
// output through their smoothers.
void ZMPanLooperSTEPCAIRN::setParameter(unsigned index, float value) {
    if (index >= numParams)
        return;
    values[index] = value;
    switch (index) {
    case kPan:
        panSmoother.setTarget(value);
        break;
    case kPitch: {
        // Ratio table entry 128 + s, interpolated between whole semitones.
        const float s = pitchSemitones();
        const float below = std::floor(s);
        const int i = std::clamp(static_cast<int>(below) + ZMSystemInfo::kSemitoneCenter, 0,
                                 ZMSystemInfo::kNumSemitoneRatios - 1);
        freeRate = qxInfo->semitoneRatios[i][0] + (s - below) * qxInfo->semitoneRatios[i][1];
        break;
    }
    case kAmp:
        ampSmoother.setTarget(value);
        break;
    default:
        break;
    }
}

// Spans -24 to +24 semitones.
float ZMPanLooperSTEPCAIRN::pitchSemitones() const {
    return ZMClampUnit(values[kPitch]) * 48.0f - 24.0f;
}

// The cast truncates toward zero, so 4.8 uses +4 and -4.8 uses -4, with no interpolation.
float ZMPanLooperSTEPCAIRN::wholeSemitoneRate() const {
    const int k = static_cast<int>(pitchSemitones());
    return qxInfo->semitoneRatios[ZMSystemInfo::kSemitoneCenter + k][0];
}

void ZMPanLooperSTEPCAIRN::setAttribute(int index, int value) {
    switch (index) {
    case kSyncAttribute:
        repeatSync = clampOption(value, kNumSyncs);
        break;
    case kPitchModeAttribute:
        // Any positive value selects Tone.
        toneMode = value > 0;
        break;
    case kRhythmAttribute:
        rhythm = clampOption(value, kNumRhythms);
        break;
    case kMixModeAttribute:
        mixMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        return;
    }
    // Re-applies the parameter that shares the attribute's index with its stored value; the
    // default case returns before this.
    setParameter(static_cast<unsigned>(index), values[index]);
}

int ZMPanLooperSTEPCAIRN::getAttribute(int index) const {
    switch (index) {
    case kSyncAttribute:
        return repeatSync;
    case kPitchModeAttribute:
        return toneMode ? 1 : 0;
    case kRhythmAttribute:
        return rhythm;
    case kMixModeAttribute:
        return mixMode;
    default:
        return 0;
    }
}

// Appends to out without clearing it first.
void ZMPanLooperSTEPCAIRN::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kSyncAttribute:
        appendAll(out, kSyncNames, kNumSyncs);
        break;
    case kPitchModeAttribute:
        appendAll(out, kPitchModeNames, kNumPitchModes);
        break;
    case kRhythmAttribute:
        appendAll(out, kRhythmNames, kNumRhythms);
        break;
    case kMixModeAttribute:
        appendAll(out, ZMDryWetMixer::kModeNames, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

void ZMPanLooperSTEPCAIRN::nextRepeat(bool atRunStart) {
    // Capped so the unsigned length fits an int.
    const int base = static_cast<int>(
        std::min(getSamplesForSyncModeGW(static_cast<unsigned>(repeatSync), *qxInfo, values[kRepeats], runSamples),
                 static_cast<unsigned>(kMaxSyncLength)));
    int length = base;
    // At run start the gate is left alone, since prepareWithTotalRunTime sets it to 1 right after.
    if (atRunStart) {
        // The rhythm's first step; gate rhythms start open.
        rhythmToggle = 1;
        switch (rhythm) {
        case kRhythm1:
            length = base / 2;
            break;
        case kRhythmShuffle:
            length = base + base / 2;
            break;
        case kRhythmSwingSoft:
            length = static_cast<int>(base * 1.2);
            break;
        case kRhythmSwingHard:
            length = static_cast<int>(base * 1.33333333);
            break;
        default:
            break;
        }
    } else {
        switch (rhythm) {
        case kRhythm2nd:
            gate = 1.0f - gate;
            break;
        case kRhythm3rdOff:
        case kRhythm3rdOn: {
            // rhythmCount wraps every third repeat; 3rd On opens the gate only on that repeat,
            // while 3rd Off closes it only there.
            const bool third = ++rhythmCount >= 3;
            if (third)
                rhythmCount = 0;
            gate = (third == (rhythm == kRhythm3rdOn)) ? 1.0f : 0.0f;
            break;
        }
        case kRhythm1:
            // Starting from toggle 1, the lengths run half, half, then full, half, half, full, and
            // so on.
            if (rhythmToggle < 2) {
                ++rhythmToggle;
                length = base / 2;
            } else {
                rhythmToggle = 0;
            }
            break;
        case kRhythmShuffle:
        case kRhythmSwingSoft:
        case kRhythmSwingHard: {
            // Alternates long and short parts after a long first repeat; base 1000 gives 1500/500
            // (Shuffle), 1200/800 (Swing Soft), 1333/666 (Swing Hard).
            rhythmToggle = rhythmToggle == 1 ? 0 : 1;
            const bool longPart = rhythmToggle == 1;
            if (rhythm == kRhythmShuffle)
                length = longPart ? base + base / 2 : base - base / 2;
            else if (rhythm == kRhythmSwingSoft)
                length = static_cast<int>(base * (longPart ? 1.2 : 0.8));
            else
                length = static_cast<int>(base * (longPart ? 1.33333333 : 0.66666666));
            break;
        }
        default:
            break;
        }
        // Audible repeats swap the reduced side each time.
        if (gate > 0.0f)
            panFlip = !panFlip;
    }
    // A repeat never reads beyond the recording.
    const int longest = recordLength > 1 ? recordLength : 1;
    repeatLength = std::clamp(length, 1, longest);
}

// runSamples feeds the Absolute sync, and a non-finite run time becomes 0, so its repeat shrinks
// to 1 sample. Positions are reset before nextRepeat reads them, and recording starts only when a
// buffer exists.
bool ZMPanLooperSTEPCAIRN::prepareWithTotalRunTime(double runSamplesArg, bool) {
    runSamples = std::isfinite(runSamplesArg) ? runSamplesArg : 0.0;
    recordPos = 0;
    readPos = 0.0;
    repeatPos = 0;
    nextRepeat(true);
    recording = recordSize > 0;
    firstPass = true;
    ampSmoother.snap();
    panSmoother.snap();
    // The first pass plays the input at its own speed.
    rate = 1.0f;
    gate = 1.0f;
    rhythmCount = 0;
    return true;
}

void ZMPanLooperSTEPCAIRN::clock() {
    ampSmoother.clock();
    panSmoother.clock();
}

// Runs the rhythm step for the first replayed repeat, so the gate and pan flip take effect there.
// In Free mode this whole-semitone rate applies for one sample before freeRate takes over.
void ZMPanLooperSTEPCAIRN::endFirstPass() {
    firstPass = false;
    ampSmoother.snap();
    panSmoother.snap();
    nextRepeat(false);
    rate = wholeSemitoneRate();
    repeatPos = 0;
}

void ZMPanLooperSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
    if (count <= 0)
        return;

    // 1. Recording: the first four beats and one sample of the run.
    if (recording) {
        // Room is zero or negative once the buffer is full, which skips the copy.
        const int room = static_cast<int>(recordSize) - recordPos;
        const int n = std::min(count, room);
        if (n > 0) {
            std::copy(left, left + n, recordL.data() + recordPos);
            std::copy(right, right + n, recordR.data() + recordPos);
            // The repeats replay the recording until the next run, so a
            // NaN or infinity recorded here would come back in every repeat:
            // such samples are recorded as silence.
            const auto samples = static_cast<unsigned long>(n);
            if (anyNonFinite(left, right, samples)) {
                clearNonFinite(recordL.data() + recordPos, samples);
                clearNonFinite(recordR.data() + recordPos, samples);
            }
            recordPos += n;
        }
        if (recordPos >= static_cast<int>(recordSize))
            recording = false;
    }

    // 2. First pass: the input passes, faded out over the end of the repeat.
    int i = 0;
    if (firstPass) {
        const int fade = std::min(kFadeLength, repeatLength);
        const int fadeStart = repeatLength - fade;
        const float fadeScale = 1.0f / static_cast<float>(fade);
        for (; i < count; ++i) {
            // h counts the repeat's samples from 1, so the first faded sample gets 1 - 1/fade and
            // the last gets 0.
            const int h = repeatPos + i + 1;
            if (h > fadeStart) {
                const float f = std::max(0.0f, 1.0f - static_cast<float>(h - fadeStart) * fadeScale);
                left[i] *= f;
                right[i] *= f;
            }
            if (h >= repeatLength) {
                endFirstPass();
                // The break leaves i on the sample that ended the pass, so stage 3 overwrites it
                // with the first repeat output.
                break;
            }
        }
        // The whole block stayed in the first pass.
        if (firstPass) {
            repeatPos += count;
            return;
        }
    }

    // 3. Repeats, from the sample that ended the first pass on.
    const bool canRead = recordLength >= 1;
    const float* recL = recordL.data();
    const float* recR = recordR.data();
    for (; i < count; ++i) {
        // Read per sample because nextRepeat can change repeatLength in mid-block.
        const int length = repeatLength;
        const int fade = std::min(kFadeLength, length);
        const int fadeStart = length - fade;
        const float fadeScale = 1.0f / static_cast<float>(fade);

        const float level = static_cast<float>(ampSmoother.advance());
        float outL = 0.0f;
        float outR = 0.0f;
        float g = 0.0f;
        if (canRead && readPos < length) {
            // Linear interpolation, e.g. readPos 10.25 gives 0.75 of sample 10 plus 0.25 of sample
            // 11. The neighbour wraps to 0 at the end.
            const int i0 = static_cast<int>(readPos);
            int i1 = i0 + 1;
            if (i1 >= length)
                i1 = 0;
            const float frac = static_cast<float>(readPos - i0);
            outL = recL[i0] + (recL[i1] - recL[i0]) * frac;
            outR = recR[i0] + (recR[i1] - recR[i0]) * frac;
            const float f1 = readPos > fadeStart ? 1.0f - static_cast<float>(i0 - fadeStart) * fadeScale : 1.0f;
            g = level * f1;
        }
        // Fades out by repeat position, so a repeat longer or shorter than its read still closes
        // smoothly.
        if (repeatPos > fadeStart)
            g *= 1.0f - static_cast<float>(repeatPos - fadeStart) * fadeScale;
        // Fades in over the first fade samples of the read.
        if (readPos < fade)
            g *= static_cast<float>(readPos) * fadeScale;

        // Above unit rate, readPos can pass length before the repeat ends, leaving the remainder
        // silent.
        readPos += rate;
        if (!toneMode)
            rate = freeRate;

        // A repeat boundary restarts the read and silences this sample.
        if (++repeatPos >= repeatLength) {
            repeatPos = 0;
            readPos = 0.0;
            nextRepeat(false);
            if (toneMode)
                rate = wholeSemitoneRate();
            g = 0.0f;
        }

        g *= gate;
        const float p = static_cast<float>(panSmoother.advance());
        // One channel keeps g and the other gets (1 - p) g: p 0.5 halves it and p 1 mutes it.
        // panFlip chooses which channel is reduced.
        const float side = (1.0f - p) * g;
        if (panFlip) {
            left[i] = outL * side;
            right[i] = outR * g;
        } else {
            left[i] = outL * g;
            right[i] = outR * side;
        }
    }
}

// Repeats shows the count for the current sync, or -1 for an unknown one. Pitch value 0.6 shows
// "4" in Tone mode and "4.80" otherwise.
void ZMPanLooperSTEPCAIRN::getParameterValueString(unsigned index, float value, char* out) {
    switch (index) {
    case kRepeats:
        if (repeatSync == kSyncRelative || repeatSync == kSyncAbsolute)
            ZMFormatValueText(out, "%d", repeatsForValue(value));
        else if (repeatSync == kSyncFree)
            ZMFormatValueText(out, "%d", freeRepeats(value, qxInfo->samplesPerStep));
        else
            ZMFormatValueText(out, "%d", -1);
        break;
    case kPan:
        ZMFormatValueText(out, "%3.2f", static_cast<double>(value * 100.0f));
        break;
    case kPitch: {
        const float s = ZMClampUnit(value) * 48.0f - 24.0f;
        if (toneMode)
            ZMFormatValueText(out, "%d", static_cast<int>(s));
        else
            ZMFormatValueText(out, "%3.2f", static_cast<double>(s));
        break;
    }
    case kAmp:
        ZMFormatValueText(out, "%3.2f ", static_cast<double>(value * 100.0f));
        break;
    default:
        break;
    }
}
