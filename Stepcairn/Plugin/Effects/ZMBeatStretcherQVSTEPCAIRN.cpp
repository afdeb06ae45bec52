#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kWindowNames[ZMBeatStretcherQVSTEPCAIRN::kNumWindowOptions] = {"Triangle", "Hann", "Sine", "Linear",
                                                                                 "Tukey"};
const char* const kDirectionNames[ZMBeatStretcherQVSTEPCAIRN::kNumDirections] = {"Forward", "Backward", "Ping Pong"};

// Beats of the recording, and of the buffers allocated at construction.
constexpr float kRecordBeats = 8.0f;
constexpr float kAllocatedBeats = 12.0f;
// Spare tail behind the recording at 44.1 kHz (longer than the longest
// grain).
constexpr float kSpareSamples = 5512.0f;
// The scratch buffers hold at least one control period of the effect run.
constexpr int kMinScratch = 32;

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

}  // namespace

void ZMBeatStretcherQVLOOP::blockProcess(float* outLeft, float* outRight, int count) {
    const double len = static_cast<double>(length);
    const double last = phase + speed * static_cast<double>(count - 1);
    // A block that cannot reach either end needs no per-sample end test.
    const bool inside = phase >= 0.0 && phase < len && last >= 0.0 && last < len;
    const float* table = window.table;
    const float windowStart = static_cast<float>(window.start);
    const float windowScale = static_cast<float>(window.invSize) * 255.0f;

    for (int i = 0; i < count; ++i) {
        if (!inside && (phase >= len || phase < 0.0)) {
            active = false;
            std::fill(outLeft + i, outLeft + count, 0.0f);
            std::fill(outRight + i, outRight + count, 0.0f);
            return;
        }
        const double x = phase + start;
        const long k = static_cast<long>(x);
        const float frac = static_cast<float>(x - static_cast<double>(k));
        const float l = left[k] + (left[k + 1] - left[k]) * frac;
        const float r = right[k] + (right[k + 1] - right[k]) * frac;

        float u = (static_cast<float>(phase) - windowStart) * windowScale;
        u = std::clamp(u, 0.0f, 255.0f);
        const int j = static_cast<int>(u);
        const float w = table[j] + (table[j + 1] - table[j]) * (u - static_cast<float>(j));

        outLeft[i] = l * w;
        outRight[i] = r * w;
        phase += speed;
    }
}

ZMBeatStretcherQVSTEPCAIRN::ZMBeatStretcherQVSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list ? list : getDefaultPowerSyncList()),
      recordLeft(info.memoryManager, true, true),
      recordRight(info.memoryManager, true, true),
      scratchLeft(nullptr, false, true),
      scratchRight(nullptr, false, true) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Stretcher");
    recordLength = static_cast<int>(kRecordBeats * info.samplesPerBeatF);
    spareLength = static_cast<int>(kSpareSamples * info.sampleRateFactor);

    const char* const names[4] = {"Amount", "Grainsize", "Distance", "Pitch"};
    const float starts[4] = {0.5f, 0.7f, 0.2f, 0.5f};
    for (unsigned i = 0; i < 4; ++i) {
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
        defaults[i] = starts[i];
        setParameter(i, starts[i]);
    }

    // The recording is allocated for 12 beats and used for 8 (plus the
    // spare); the scratch buffers hold a control period at the rate of now.
    const unsigned long allocated =
        static_cast<unsigned long>(kAllocatedBeats * info.samplesPerBeatF + static_cast<float>(spareLength));
    const unsigned long used = static_cast<unsigned long>(recordLength + spareLength);
    if (recordLeft.alloc(allocated) && recordRight.alloc(allocated)) {
        recordLeft.resize(std::min(used, allocated));
        recordRight.resize(std::min(used, allocated));
    }
    const unsigned long scratch = static_cast<unsigned long>(std::max(info.cRateInt, kMinScratch));
    scratchLeft.alloc(scratch);
    scratchRight.alloc(scratch);

    setupGrains();
    reset();
    onSRATEChange();
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMBeatStretcherQVSTEPCAIRN::~ZMBeatStretcherQVSTEPCAIRN() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMBeatStretcherQVSTEPCAIRN::setupGrains() {
    for (ZMBeatStretcherQVLOOP& g : grains) {
        g.left = recordLeft.data();
        g.right = recordRight.data();
        g.length = static_cast<unsigned int>(std::max(spareLength, 0));
        g.window.setSize(static_cast<unsigned>(std::max(spareLength, 0)));
        g.window.setTable(sinewindow);
    }
}

void ZMBeatStretcherQVSTEPCAIRN::boundPositions() {
    const long size = static_cast<long>(std::min(recordLeft.size(), recordRight.size()));
    // The recording stops one sample before the end of the buffers.
    const long limit = std::min(static_cast<long>(recordLength) + spareLength, size) - 1;
    if (limit <= 0) {
        writeIndex = 0;
        recording = 0;
    } else if (writeIndex >= limit) {
        writeIndex = static_cast<int>(limit);
        recording = 0;
    }
    if (recordLength <= 0 || !(readPosition >= 0.0))
        readPosition = 0.0;
    else if (readPosition >= recordLength)
        readPosition = std::fmod(readPosition, static_cast<double>(recordLength));
    // A sounding grain reads up to start + length (the interpolation's
    // upper neighbour); one that would leave the buffers stops.
    for (ZMBeatStretcherQVLOOP& g : grains)
        if (g.active && g.start + static_cast<double>(g.length) > static_cast<double>(size - 1))
            g.active = false;
}

void ZMBeatStretcherQVSTEPCAIRN::onBPMChange() {
    const int wanted = static_cast<int>(kRecordBeats * systemInfo->samplesPerBeatF);
    const unsigned long size = static_cast<unsigned long>(std::max(wanted, 0) + spareLength);
    if (wanted == recordLength && recordLeft.size() == size && recordRight.size() == size)
        return;
    if (recordLeft.resize(size) && recordRight.resize(size)) {
        recordLength = wanted;
    } else {
        // A failed growth: both recordings keep a common size, and the
        // record length follows what they hold.
        const unsigned long have = std::min(recordLeft.size(), recordRight.size());
        recordLeft.resize(have);
        recordRight.resize(have);
        recordLength = std::max(static_cast<int>(have) - spareLength, 0);
    }
    setupGrains();
    boundPositions();
}

void ZMBeatStretcherQVSTEPCAIRN::onSRATEChange() {
    spareLength = static_cast<int>(kSpareSamples * systemInfo->sampleRateFactor);
    // Grain length and distance follow the new rate at once, so a grain
    // never outgrows the spare tail.
    setGrainsize(ZMClampUnit(values[kGrainsize]));
    setFade(ZMClampUnit(values[kDistance]));
    setupGrains();
    onBPMChange();
    boundPositions();
}

void ZMBeatStretcherQVSTEPCAIRN::setStretch(float x) {
    stretch = static_cast<double>(ZMClampUnit(x));
}

void ZMBeatStretcherQVSTEPCAIRN::setGrainsize(float x) {
    const float v = ZMClampUnit(x);
    const int length = static_cast<int>((0.095f * v + 0.005f) * systemInfo->sampleRate);
    // Never longer than the spare tail (it is longer at every rate; the
    // bound guards against a spare that has not followed yet).
    grainLength = std::max(1, spareLength > 2 ? std::min(length, spareLength - 2) : length);
}

void ZMBeatStretcherQVSTEPCAIRN::setFade(float x) {
    const float v = ZMClampUnit(x);
    grainDistance = static_cast<double>((0.09f * v + 0.01f) * systemInfo->sampleRate);
}

void ZMBeatStretcherQVSTEPCAIRN::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    switch (index) {
    case kAmount:
        setStretch(value);
        break;
    case kGrainsize:
        setGrainsize(value);
        break;
    case kDistance:
        setFade(value);
        break;
    case kPitch: {
        const float v = ZMClampUnit(value);
        pitchFactor = v > 0.5f ? 2.0 * static_cast<double>(v) : static_cast<double>(v) + 0.5;
        break;
    }
    default:
        break;
    }
}

void ZMBeatStretcherQVSTEPCAIRN::nullbuffer() {
    if (recordLeft.data())
        std::memset(recordLeft.data(), 0, sizeof(float) * recordLeft.capacity());
    if (recordRight.data())
        std::memset(recordRight.data(), 0, sizeof(float) * recordRight.capacity());
}

void ZMBeatStretcherQVSTEPCAIRN::setAttribute(int index, int value) {
    switch (index) {
    case kScrubAttribute:
        scrubMode = value > 0;
        break;
    case kWindowAttribute: {
        windowChoice = clampOption(value, kNumWindowOptions) > 0 ? 1 : 0;
        const float* table = windowChoice ? hannwindow : triwindow;
        for (ZMBeatStretcherQVLOOP& g : grains)
            g.window.setTable(table);
        break;
    }
    case kDirectionAttribute:
        direction = clampOption(value, kNumDirections);
        break;
    case kMixModeAttribute:
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMBeatStretcherQVSTEPCAIRN::getAttribute(int index) const {
    switch (index) {
    case kScrubAttribute:
        return scrubMode ? 1 : 0;
    case kWindowAttribute:
        return windowChoice;
    case kDirectionAttribute:
        return direction;
    case kMixModeAttribute:
        return mixerMode;
    default:
        return 0;
    }
}

void ZMBeatStretcherQVSTEPCAIRN::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kWindowAttribute:
        appendNames(kWindowNames, out);
        break;
    case kDirectionAttribute:
        appendNames(kDirectionNames, out);
        break;
    case kMixModeAttribute:
        appendNames(ZMDryWetMixer::kModeNames, out);
        break;
    default:
        break;
    }
}

bool ZMBeatStretcherQVSTEPCAIRN::prepare() {
    return internalprepare();
}

bool ZMBeatStretcherQVSTEPCAIRN::internalprepare() {
    readPosition = 0.0;
    writeIndex = 0;
    recording = recordLeft.size() > 1 && recordRight.size() > 1 ? 1 : 0;
    for (ZMBeatStretcherQVLOOP& g : grains)
        g.active = false;
    nullbuffer();
    countdown = pitchFactor > 1.0 ? static_cast<int>((0.5 * pitchFactor - 0.5) * grainLength) : 0;
    nextSlot = 0;
    pingPong = false;
    periodDone = 0;
    return true;
}

void ZMBeatStretcherQVSTEPCAIRN::reset() {
    writeIndex = 0;
}

int ZMBeatStretcherQVSTEPCAIRN::getActiveGrains() const {
    int n = 0;
    for (const ZMBeatStretcherQVLOOP& g : grains)
        n += g.active ? 1 : 0;
    return n;
}

void ZMBeatStretcherQVSTEPCAIRN::scheduleGrain(bool recordingThrough) {
    int d = direction;
    if (direction == kPingPong)
        d = pingPong ? kBackward : kForward;
    const bool forwards = d == kForward;
    const double p = pitchFactor;
    const int L = grainLength;
    const double pos = readPosition;

    double f = pos;
    if (recordingThrough) {
        // The grain must not overtake the write head; the distance is taken
        // from the write head at the start of the period, so that a grain
        // never reads a sample that a later call of the period records.
        bool test = true;
        double lim = static_cast<double>(L);
        const double distance = static_cast<double>(writeIndex) - pos;
        if (p > 1.0) {
            if (forwards)
                lim = static_cast<double>(static_cast<int>(L - L / p));
        } else if (forwards) {
            test = false;
        }
        if (test) {
            if (distance > lim)
                f = pos;
            else if (pos > lim)
                f = pos - lim;
            else
                return;  // no start; the attempt repeats with the next period
        }
    }
    if (f < 0.0)
        return;

    ZMBeatStretcherQVLOOP& g = grains[nextSlot];
    if (!g.active && L > 0) {
        g.window.setSize(static_cast<unsigned>(L));
        g.length = static_cast<unsigned int>(L);
        const double speed = static_cast<double>(static_cast<float>(p));
        g.speed = forwards ? speed : -speed;
        g.start = static_cast<double>(static_cast<float>(f));
        g.phase = forwards ? 0.0 : static_cast<double>(L - 1);
        g.active = true;
    }
    // A busy slot drops the start, and the scheduler still steps.
    nextSlot = (nextSlot + 1) % kNumGrains;
    countdown = static_cast<int>(countdown + grainDistance);
    pingPong = !pingPong;
}

void ZMBeatStretcherQVSTEPCAIRN::renderGrains(float* left, float* right, int count) {
    bool first = true;
    float* sl = scratchLeft.data();
    float* sr = scratchRight.data();
    for (ZMBeatStretcherQVLOOP& g : grains) {
        if (!g.active)
            continue;
        if (first) {
            g.blockProcess(left, right, count);
            first = false;
            continue;
        }
        g.blockProcess(sl, sr, count);
        for (int i = 0; i < count; ++i) {
            left[i] += sl[i];
            right[i] += sr[i];
        }
    }
    if (first) {
        std::fill(left, left + count, 0.0f);
        std::fill(right, right + count, 0.0f);
    }
}

void ZMBeatStretcherQVSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
    // Pieces within one control period each, so that a period plays the
    // same however its calls are cut.
    while (count > 0) {
        const int n = std::min(count, kPeriod - periodDone);
        processPiece(left, right, n);
        left += n;
        right += n;
        count -= n;
    }
}

void ZMBeatStretcherQVSTEPCAIRN::processPiece(float* left, float* right, int count) {
    const long size = static_cast<long>(std::min(recordLeft.size(), recordRight.size()));
    const long limit = std::min(static_cast<long>(recordLength) + spareLength, size) - 1;

    // Scheduling, once at the start of each period, from the read head and
    // the write head there. The write-head test applies while the recording
    // runs on through the whole period.
    if (periodDone == 0) {
        periodStartRead = readPosition;
        countdown -= kPeriod;
        if (countdown < 0)
            scheduleGrain(recording != 0 && static_cast<long>(writeIndex) + kPeriod < limit);
    }

    // Recording, up to one sample before the end of the buffers.
    if (recording) {
        float* recL = recordLeft.data();
        float* recR = recordRight.data();
        for (int i = 0; i < count; ++i) {
            const long at = static_cast<long>(writeIndex) + i;
            if (at >= limit) {
                writeIndex = static_cast<int>(std::max(limit, 0L));
                recording = 0;
                break;
            }
            recL[at] = left[i];
            recR[at] = right[i];
            if (at + 1 >= limit) {
                writeIndex = static_cast<int>(limit);
                recording = 0;
                break;
            }
        }
        if (recording)
            writeIndex += count;
    }

    // Rendering, in pieces the scratch buffers hold.
    const int piece = static_cast<int>(std::min(scratchLeft.size(), scratchRight.size()));
    if (piece <= 0) {
        std::fill(left, left + count, 0.0f);
        std::fill(right, right + count, 0.0f);
    } else {
        for (int done = 0; done < count; done += piece)
            renderGrains(left + done, right + done, std::min(piece, count - done));
    }

    periodDone += count;
    const bool periodEnd = periodDone >= kPeriod;
    if (periodEnd)
        periodDone = 0;

    // Read head: from its place at the period start by the samples played
    // of the period (the same sum however the period is cut); a scrub
    // moves it at the period's end.
    if (scrubMode) {
        if (!periodEnd)
            return;
        if (static_cast<float>(stretch) != lastAmount) {
            readPosition = stretch * static_cast<double>(std::min(recordLength, writeIndex));
            lastAmount = static_cast<float>(stretch);
        }
    } else {
        readPosition = periodStartRead + (1.0 - stretch) * (periodEnd ? kPeriod : periodDone);
    }
    if (readPosition >= recordLength)
        readPosition -= recordLength;
    if (readPosition >= recordLength || readPosition < 0.0)
        readPosition = 0.0;
}

void ZMBeatStretcherQVSTEPCAIRN::getParameterValueString(unsigned index, float value, char* out) {
    const float v = ZMClampUnit(value);
    switch (index) {
    case kAmount:
        ZMFormatValueText(out, "%3.2f", static_cast<double>(value * 100.0f));
        break;
    case kGrainsize:
        ZMFormatValueText(out, "%d ms", static_cast<int>(v * 95.0f + 5.0f));
        break;
    case kDistance:
        ZMFormatValueText(out, "%d ms", static_cast<int>(v * 90.0f + 10.0f));
        break;
    case kPitch:
        ZMFormatValueText(out, "%d", static_cast<int>(v * 24.0f - 12.0f));
        break;
    default:
        break;
    }
}
