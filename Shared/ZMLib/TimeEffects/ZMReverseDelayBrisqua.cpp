/*
 * Reverses each channel's recent input in segments. Per sample and channel, processSpan reads the
 * line backwards from where the segment started and fades the segment's ends. It then writes the
 * input minus feedback times that output into the line at the shared write index j. setParameter
 * turns parameters 0 and 1 into per-channel times through getSamplesForSyncMode, and clock sets a
 * per-sample feedback step towards parameter 2. blockprocess splits calls into spans that fit the
 * wet buffers, and the mixer combines input and wet. onBPMChange sets the line length n and
 * restarts both segments; prepare also clears the lines and starts a first pass.
 */
#include "Shared/ZMLib/TimeEffects/ZMReverseDelayBrisqua.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cstdio>
#include <cstring>

namespace {
// Six beats at ZMSystemInfo::kMinTempo, so the line holds six beats at any tempo that is not
// lower.
unsigned long lineCapacityFor(float sampleRate) {
    return static_cast<unsigned long>(static_cast<double>(sampleRate) * 60.0 / ZMSystemInfo::kMinTempo * 6.0);
}
const ZMSyncList* listOfMode(unsigned mode) {
    return mode == 0 ? getSyncListSmallHalfTo128Straight() : getSyncListHalfTo128StraightWithTP();
}
}  // namespace

ZMReverseDelayBrisqua::ZMReverseDelayBrisqua(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      mixer(0, 1.0f),
      wetLeft(nullptr, false, true),
      wetRight(nullptr, false, true),
      lineLeft(nullptr, false, true),
      lineRight(nullptr, false, true) {
    std::snprintf(effectName, kZMEffectNameSize, "Reverse Delay");
    const char* const names[4] = {"Time Left", "Time Right", "Feedback", "Fade"};
    nameParameters(names, 4);
    for (unsigned i = 0; i < 4; ++i)
        defaults[i] = 0.5f;
    const unsigned long period = static_cast<unsigned long>(info.cRateInt > 0 ? info.cRateInt : 1);
    const unsigned long line = lineCapacityFor(info.sampleRate);
    // Any failed allocation sets playState 1, which makes blockprocess return without touching the
    // block.
    if (!lineLeft.alloc(line) || !lineRight.alloc(line) || !wetLeft.alloc(period) || !wetRight.alloc(period))
        playState = 1;
    onBPMChange();
    // The start values replace the defaults of 0.5. The times use sync mode 0 until setAttribute
    // changes it.
    const float starts[4] = {0.1f, 0.2f, 0.5f, 0.25f};
    for (unsigned i = 0; i < 4; ++i)
        setParameter(i, starts[i]);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMReverseDelayBrisqua::~ZMReverseDelayBrisqua() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMReverseDelayBrisqua::onBPMChange() {
    for (int c = 0; c < 2; ++c) {
        // remaining 0 makes each channel start a new segment at its next sample.
        remaining[c] = 0;
        readPos[c] = 0.0;
    }
    // Example: samplesPerBeat 24000 gives 144000 samples, held to the shorter line's capacity. j
    // is wrapped if the line became shorter.
    unsigned long want = static_cast<unsigned long>(systemInfo->samplesPerBeat * 6.0);
    const unsigned long room = lineLeft.capacity() < lineRight.capacity() ? lineLeft.capacity() : lineRight.capacity();
    n = static_cast<unsigned>(want < room ? want : room);
    if (j >= n)
        j = 0;
}

void ZMReverseDelayBrisqua::onSRATEChange() {
    const unsigned long period = static_cast<unsigned long>(systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1);
    const unsigned long line = lineCapacityFor(systemInfo->sampleRate);
    // playState is 0 only when all four resizes succeed. A failure silences processing until a
    // later call succeeds.
    playState =
        lineLeft.resize(line) && lineRight.resize(line) && wetLeft.resize(period) && wetRight.resize(period) ? 0 : 1;
    onBPMChange();
}

int ZMReverseDelayBrisqua::getSamplesForSyncMode(unsigned mode, const ZMSystemInfo& info, float x) {
    switch (mode) {
    case 0:
    case 1: {
        const ZMSyncList* list = listOfMode(mode);
        return static_cast<int>(info.samplesPerBeat * list->entryAt(list->getIndex(x)).length);
    }
    case 2: {
        // The free time runs linearly from m at x 0 to samplesPerBeatF at x 1. Example:
        // samplesPerBeatF 24000, sampleRateFactor 1 and x 0.5 give 12044 samples.
        const float m = 88.0f * info.sampleRateFactor;
        return static_cast<int>((info.samplesPerBeatF - m) * ZMClampUnit(x) + m);
    }
    default:
        // Any other mode gives a time of 0, so each segment then lasts a single sample.
        return 0;
    }
}

const char* ZMReverseDelayBrisqua::getTextForSyncMode(unsigned mode, float x, char* text) {
    switch (mode) {
    case 0:
    case 1: {
        const ZMSyncList* list = listOfMode(mode);
        ZMFormatValueText(text, "%s", list->entryAt(list->getIndex(x)).name);
        break;
    }
    case 2:
        // Above 0.99 the free time reads "Off"; other values show x as a percentage.
        if (x > 0.99f)
            ZMFormatValueText(text, "Off");
        else
            ZMFormatValueText(text, "%3.2f", static_cast<double>(x) * 100.0);
        break;
    default:
        ZMFormatValueText(text, ".");
        break;
    }
    return text;
}

void ZMReverseDelayBrisqua::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    values[index] = x;
    // Times use 1 - clamped x, so in free mode a higher x means a shorter time. Feedback and Fade
    // are only stored here; clock and processSpan read them.
    if (index < 2)
        time[index] =
            getSamplesForSyncMode(static_cast<unsigned>(syncModes[index]), *systemInfo, 1.0f - ZMClampUnit(x));
}

void ZMReverseDelayBrisqua::setAttribute(int index, int value) {
    if (index < 0 || index > 3)
        return;
    // Any value is stored as a mode, and one outside 0..2 yields a time of 0. Indices 2 and 3 only
    // reapply their stored value.
    if (index < 2)
        syncModes[index] = value;
    setParameter(static_cast<unsigned>(index), values[index]);
}

int ZMReverseDelayBrisqua::getAttribute(int index) const {
    return index == 0 || index == 1 ? syncModes[index] : 0;
}

void ZMReverseDelayBrisqua::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == 0 || index == 1)
        out.insert(out.end(), {"Sync", "SyncTP", "Free"});
}

void ZMReverseDelayBrisqua::clock() {
    feedbackTarget = static_cast<double>(ZMClampUnit(values[2]));
    // feedback moves by this step on each processed sample. A step smaller than 1e-8 is dropped
    // and feedback jumps to the target.
    feedbackStep = (feedbackTarget - feedback) * static_cast<double>(systemInfo->cRateInv);
    if (feedbackStep > -1e-8 && feedbackStep < 1e-8) {
        feedbackStep = 0.0;
        feedback = feedbackTarget;
    }
}

void ZMReverseDelayBrisqua::clearLines() {
    for (ZMArray<float>* a : {&lineLeft, &lineRight})
        if (a->data())
            std::memset(a->data(), 0, a->capacity() * sizeof(float));
}

bool ZMReverseDelayBrisqua::prepare() {
    // Feedback starts at its target, so the first block does not ramp.
    feedbackTarget = static_cast<double>(ZMClampUnit(values[2]));
    feedback = feedbackTarget;
    feedbackStep = 0.0;
    j = 0;
    clearLines();
    for (int c = 0; c < 2; ++c) {
        remaining[c] = 0;
        readPos[c] = 0.0;
        fade[c] = 64;
    }
    firstPass = true;
    return true;
}

void ZMReverseDelayBrisqua::setdrywet(float x) {
    mixer.setMix(x);
}

void ZMReverseDelayBrisqua::getParameterValueString(unsigned index, float x, char* text) {
    if (index == 2 || index == 3) {
        ZMFormatValueText(text, "%3.2f", static_cast<double>(x) * 100.0);
    } else if (index < 2) {
        const int mode = syncModes[index];
        if (mode >= 0 && mode <= 2)
            getTextForSyncMode(static_cast<unsigned>(mode), 1.0f - x, text);
        else
            ZMFormatValueText(text, ".");
    }
}

void ZMReverseDelayBrisqua::blockprocess(float* left, float* right, int count) {
    // playState 1 means allocation failed; lines shorter than 2 samples are also skipped.
    if (count <= 0 || playState == 1 || n < 2)
        return;
    ZMDenormalGuard guard;
    const int room =
        static_cast<int>(wetLeft.capacity() < wetRight.capacity() ? wetLeft.capacity() : wetRight.capacity());
    // Each span is no longer than the wet buffers, so it fits the scratch copy that processSpan
    // makes.
    for (int i = 0; i < count; i += room)
        processSpan(left + i, right + i, count - i < room ? count - i : room);
    // A non-finite or huge output clears both lines and restarts both segments.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        clearLines();
        for (int c = 0; c < 2; ++c)
            remaining[c] = 0;
    }
}

void ZMReverseDelayBrisqua::processSpan(float* left, float* right, int count) {
    float* wet[2] = {wetLeft.data(), wetRight.data()};
    float* line[2] = {lineLeft.data(), lineRight.data()};
    // The wet buffers first hold the input. Each sample's entry is read as x and then replaced by
    // the faded output for the mixer.
    std::memcpy(wet[0], left, static_cast<std::size_t>(count) * sizeof(float));
    std::memcpy(wet[1], right, static_cast<std::size_t>(count) * sizeof(float));
    const float fadeValue = ZMClampUnit(values[3]);
    const double lineLength = static_cast<double>(n);
    for (int i = 0; i < count; ++i) {
        feedback += feedbackStep;
        // Negative, so the line receives the input minus the fed-back output.
        const float fb = -static_cast<float>(feedback);
        for (int c = 0; c < 2; ++c) {
            if (remaining[c] <= 0) {
                const int T = time[c];
                // During the first pass, a time longer than the part written so far is cut to T -
                // j. It starts at -1, wrapped to n - 1 below, in the cleared part.
                if (firstPass && T > static_cast<int>(j)) {
                    segment[c] = T - static_cast<int>(j);
                    readPos[c] = -1.0;
                } else {
                    segment[c] = T;
                    readPos[c] = static_cast<double>(j);
                }
                // Example: segment 1000 with Fade 0.5 gives trunc(372 × 0.5) + 64 = 250 samples. A
                // short segment with a high Fade can make this 0 or negative, and then neither
                // ramp below applies.
                fade[c] = static_cast<int>(static_cast<float>(segment[c] / 2 - 128) * fadeValue) + 64;
                remaining[c] = segment[c];
            } else {
                --remaining[c];
            }
            if (readPos[c] < 0.0)
                readPos[c] += lineLength;
            const float p = static_cast<float>(readPos[c]);
            unsigned k = static_cast<unsigned>(p);
            // k is held to n - 1 and k1 wraps to 0, so interpolation at the line's end blends with
            // its start.
            k = k < n ? k : n - 1;
            const unsigned k1 = k + 1 >= n ? 0 : k + 1;
            const float* ln = line[c];
            const float v = ln[k] + (p - static_cast<float>(k)) * (ln[k1] - ln[k]);
            // d counts the samples since the segment started; the gain rises over the first fade
            // samples and falls over the last. Example: with fade 250, d 100 gives 0.4 and
            // remaining 50 gives 0.2.
            const int d = segment[c] - remaining[c];
            float gain = 1.0f;
            if (d < fade[c])
                gain = static_cast<float>(d) / static_cast<float>(fade[c]);
            else if (remaining[c] < fade[c])
                gain = static_cast<float>(remaining[c]) / static_cast<float>(fade[c]);
            const float out = gain * v;
            const float x = wet[c][i];
            wet[c][i] = out;
            float s = out * fb + x;
            // Clipped to -1 .. 1 before it is written, which bounds what recirculates.
            s = s < 1.0f ? s : 1.0f;
            s = s > -1.0f ? s : -1.0f;
            line[c][j] = s;
        }
        // Both channels share j, and its first wrap ends the first pass.
        if (++j >= n) {
            firstPass = false;
            j = 0;
        }
        // Reads move backwards one sample while j moves forwards one.
        readPos[0] -= 1.0;
        readPos[1] -= 1.0;
    }
    // The mixer combines the input in left and right with the reversed signal in wet.
    mixer.doMix(left, right, wet[0], wet[1], static_cast<unsigned>(count));
}
