#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"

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

const char* const kSyncModeNames[ZMPitchDelayQSTEPCAIRN::kNumSyncModes] = {"Sync", "SyncTP", "Free"};
const char* const kFilterOptionNames[ZMPitchDelayQSTEPCAIRN::kNumFilterOptions] = {
    "Pitch", "+LP ", "+LP Q", "+Comb ", "+Comb Q", "+HP", "+HP Q", "-LP ", "-LP Q", "-Comb ",
    "-Comb Q", "-HP", "-HP Q", "LP", "LP Q", "Comb ", "Comb Q", "HP", "HP Q"};

// Feed filter type of the options 0 to 18: 2 four-pole low-pass, 3 comb,
// 0 high-pass.
constexpr int kOptionFilterType[ZMPitchDelayQSTEPCAIRN::kNumFilterOptions] = {2, 2, 2, 3, 3, 0, 0, 2, 2, 3,
                                                                              3, 0, 0, 2, 2, 3, 3, 0, 0};

constexpr int kFreeMode = 2;
constexpr double kFreeOffset = 1020.0;
constexpr float kResonanceEven = 0.99f;
constexpr float kResonanceOdd = 0.08f;
// Line values and limiter envelopes below these are set to zero, so that a
// decaying tail never leaves denormals behind; a line value that is not
// finite (bad input) is dropped rather than kept ringing for ever.
constexpr float kTinyLineValue = 1e-15f;
constexpr float kHugeLineValue = 1e30f;
constexpr double kTinyEnvelope = 1e-30;

const ZMSyncList& syncListOf(unsigned mode) {
    return mode == 0 ? s_SyncList64 : s_SyncListTP64;
}

// The entry of a synced mode (0 or 1) with the walk to longer entries.
unsigned syncIndex(unsigned mode, const ZMSystemInfo& info, float x, long& samples) {
    const ZMSyncList& list = syncListOf(mode);
    unsigned i = list.getIndex(x);
    samples = static_cast<long>(list.entryAt(i).length * info.samplesPerBeat);
    while (samples < ZMPitchDelayQSTEPCAIRN::kMinSyncSamples && i >= 2) {
        --i;
        samples = static_cast<long>(list.entryAt(i).length * info.samplesPerBeat);
    }
    return i;
}

// The free time in samples; text and sound use the same law.
double freeSamples(const ZMSystemInfo& info, float x) {
    return (1.0 - static_cast<double>(ZMClampUnit(x))) * (info.samplesPerBeat - kFreeOffset) +
           ZMPitchDelayQSTEPCAIRN::kMinSyncSamples;
}

inline float sanitizeLineValue(float v) {
    const float m = std::fabs(v);
    return (m >= kTinyLineValue && m <= kHugeLineValue) ? v : 0.0f;
}

// Linear interpolation in a line of n samples (n at least 2048) between
// j and j + 1, j = base + whole taken into 0 ... n - 1: base is the write
// index minus a delay length (both whole numbers, the length at most n),
// whole and frac the integer and fractional part of a read phase (0 ...
// 2048). This is the read at (w - length) + phase wrapped into the line.
inline float readLine(const float* line, int base, int whole, float frac, int n) {
    int j = base + whole;
    if (j < 0)
        j += n;
    else if (j >= n)
        j -= n;
    const int j1 = j + 1 < n ? j + 1 : 0;
    return line[j] + (line[j1] - line[j]) * frac;
}

inline float limit(double& envelope, double attack, double release, float y) {
    const double e = std::fabs(static_cast<double>(y));
    const double c = e > envelope ? attack : release;
    envelope = (envelope - e) * c + e;
    if (envelope < kTinyEnvelope)
        envelope = 0.0;
    if (envelope > 1.0)
        return static_cast<float>(static_cast<double>(y) / envelope);
    return y;
}

inline double wrapPhase(double p) {
    if (p < 0.0)
        p += ZMPitchDelayQSTEPCAIRN::kPhaseSpan;
    else if (p >= ZMPitchDelayQSTEPCAIRN::kPhaseSpan)
        p -= ZMPitchDelayQSTEPCAIRN::kPhaseSpan;
    return p;
}

} // namespace

long getSamplesForSyncMode(unsigned mode, const ZMSystemInfo& info, float value) {
    if (mode == 0 || mode == 1) {
        long samples = 0;
        syncIndex(mode, info, ZMClampUnit(value), samples);
        return samples;
    }
    if (mode == kFreeMode)
        return static_cast<long>(freeSamples(info, value));
    return 0;
}

const char* getTextForSyncMode(unsigned mode, float value, const ZMSystemInfo& info) {
    if (mode == 0 || mode == 1) {
        long samples = 0;
        const unsigned i = syncIndex(mode, info, ZMClampUnit(value), samples);
        return syncListOf(mode).entryAt(i).name;
    }
    if (mode != kFreeMode)
        return ".";
    static char text[kZMValueTextSize];
    const unsigned samples = static_cast<unsigned>(freeSamples(info, value));
    const unsigned ms = info.sampleRate > 0.0f
                            ? static_cast<unsigned>(static_cast<int>(samples / info.sampleRate * 1000.0f))
                            : 0u;
    if (ms >= 1000)
        ZMFormatValueText(text, "%2.2f s", static_cast<double>(ms) * 0.001);
    else if (ms > 99)
        ZMFormatValueText(text, "%2.0f ms", static_cast<double>(ms));
    else
        ZMFormatValueText(text, "%2.2f ms", static_cast<double>(ms));
    return text;
}

ZMPitchDelayQSTEPCAIRN::ZMPitchDelayQSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMTailEffect(static_cast<int>(id), kNumParams, info, list, true),
      gainLeft(&info, kZMSnapBoundFloat),
      gainRight(&info, kZMSnapBoundFloat),
      feedRamp(&info, kZMSnapBoundFloat),
      dryFeedRamp(&info, kZMSnapBoundFloat),
      filterFade(&info, kZMSnapBoundFloat),
      delayFade{ZMParamSmoother(&info, kZMSnapBoundFloat), ZMParamSmoother(&info, kZMSnapBoundFloat)},
      feedback(&info, kZMSnapBoundFloat),
      window(32),
      feedFilter(info) {
    window.setWindowType(kWindowTri);
    std::snprintf(effectName, kZMEffectNameSize, "%s", "PitchDelay");
    const char* const names[kNumParams] = {"DelayL", "DelayR", "Feedback", "Pitch", "Mix"};
    for (int i = 0; i < kNumParams; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);

    onSRATEChange();
    const float starts[kNumParams] = {0.75f, 0.75f, 0.5f, 0.75f, 0.75f};
    for (int i = 0; i < kNumParams; ++i)
        setParameter(static_cast<unsigned>(i), starts[i]);

    // A 5 ms fall to 1 %, for the sample rate of now.
    const double coefficient =
        std::pow(0.01, 199.99998 / static_cast<double>(std::max(info.sampleRateInt, 1)));
    for (Limiter& l : limiters) {
        l.attack = coefficient;
        l.release = coefficient;
    }
    filterTypeInUse = 0;
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
    feed = true;
    feedRamp.setTarget(1.0);
    chunkPos = 0;
    prepare();
    clock();
}

ZMPitchDelayQSTEPCAIRN::~ZMPitchDelayQSTEPCAIRN() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMPitchDelayQSTEPCAIRN::onBPMChange() {
    const float wanted = 8.0f * systemInfo->samplesPerBeatF;
    if (!(wanted >= static_cast<float>(kPhaseSpan + 2)) || wanted > 1.0e9f)
        return;  // no sensible tempo: keep the lines as they are
    unsigned length = static_cast<unsigned>(wanted);
    if (!lineLeft.resize(length + 1) || !lineRight.resize(length + 1)) {
        // A failed growth: both lines keep (or return to) the old length,
        // which lies within the capacity of each.
        lineLeft.resize(lineLength + 1);
        lineRight.resize(lineLength + 1);
        length = lineLength;
    }
    lineLength = length;
    if (lineLength == 0) {
        writeIndex = 0;
        return;
    }
    // Shorter lines: no write past their end, no delay longer than they hold.
    writeIndex %= lineLength;
    for (float& d : delayLength)
        d = std::min(d, static_cast<float>(lineLength));
}

void ZMPitchDelayQSTEPCAIRN::onSRATEChange() {
    onBPMChange();
}

float ZMPitchDelayQSTEPCAIRN::delayLengthFor(int mode, float value) const {
    const long s = getSamplesForSyncMode(static_cast<unsigned>(mode), *systemInfo, value);
    const long longest = lineLength > 0 ? static_cast<long>(lineLength) : 0x7fffffffL;
    // A whole number of samples that the lines hold.
    return static_cast<float>(std::clamp(s + kReadOffset, 0L, longest));
}

float ZMPitchDelayQSTEPCAIRN::filterCutoff() const {
    const float p = ZMClampUnit(values[3]);
    if (filterOption == 0)
        return 1.0f;
    if (filterOption >= 7 && filterOption <= 12)
        return 1.0f - p;
    return p;
}

float ZMPitchDelayQSTEPCAIRN::filterResonance() const {
    return filterOption % 2 == 0 ? kResonanceEven : kResonanceOdd;
}

bool ZMPitchDelayQSTEPCAIRN::prepare() {
    writeIndex = 0;
    delayLength[0] = delayLengthFor(syncMode[0], values[0]);
    delayLength[1] = delayLength[0];
    for (ZMParamSmoother& fade : delayFade)
        fade.jumpTo(1.0);
    feedback.jumpTo(static_cast<double>(ZMClampUnit(values[2])));
    gainLeft.jumpTo(0.0);
    gainRight.jumpTo(0.0);
    dryFeedRamp.jumpTo(0.0);
    if (!lineLeft.empty())
        std::memset(lineLeft.data(), 0, lineLeft.size() * sizeof(float));
    if (!lineRight.empty())
        std::memset(lineRight.data(), 0, lineRight.size() * sizeof(float));
    phaseA = kReadOffset;
    phaseB = 0.0;
    window.setSize(kPhaseSpan);
    feedFilter.prepare(filterType, ZMClampUnit(values[3]), filterResonance());
    feedRamp.jumpTo(feed ? 1.0 : 0.0);
    return true;
}

void ZMPitchDelayQSTEPCAIRN::clock() {}

void ZMPitchDelayQSTEPCAIRN::reset() {}

void ZMPitchDelayQSTEPCAIRN::setAttribute(int index, int value) {
    switch (index) {
    case 0:
    case 1:
        syncMode[index] = std::clamp(value, 0, kNumSyncModes - 1);
        break;
    case 3:
        filterOption = std::max(value, 0);
        if (filterOption < kNumFilterOptions)
            filterType = kOptionFilterType[filterOption];
        else if (filterOption <= 22)
            filterType = 0;
        else if (filterOption <= 26)
            filterType = 1;
        break;
    case 4:
        outputMode = clampOutputMode(value);
        break;
    default:
        break;
    }
}

int ZMPitchDelayQSTEPCAIRN::getAttribute(int index) const {
    switch (index) {
    case 0:
    case 1:
        return syncMode[index];
    case 3:
        return filterOption;
    case 4:
        return outputMode;
    default:
        return 0;
    }
}

void ZMPitchDelayQSTEPCAIRN::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case 0:
    case 1:
        for (const char* n : kSyncModeNames)
            out.emplace_back(n);
        break;
    case 3:
        for (const char* n : kFilterOptionNames)
            out.emplace_back(n);
        break;
    case 4:
        appendOutputModeNames(out);
        break;
    default:
        break;
    }
}

void ZMPitchDelayQSTEPCAIRN::getParameterValueString(unsigned index, float value, char* text) {
    if (index <= 1)
        ZMFormatValueText(text, "%s", getTextForSyncMode(static_cast<unsigned>(syncMode[index]), value, *systemInfo));
    else if (index < static_cast<unsigned>(kNumParams))
        ZMFormatValueText(text, "%3.2f", static_cast<double>(value) * 100.0);
}

void ZMPitchDelayQSTEPCAIRN::selfclock() {
    // Delay times: a new length fades the channel's echoes out over one
    // control period, switches, and fades them in over the next. A length
    // back at the stored one (a change undone before the switch) fades in
    // again.
    for (int ch = 0; ch < 2; ++ch) {
        const float d = delayLengthFor(syncMode[ch], values[ch]);
        ZMParamSmoother& fade = delayFade[ch];
        if (d != delayLength[ch]) {
            if (fade.current <= 0.001) {
                delayLength[ch] = d;
                fade.setTarget(1.0);
            } else {
                fade.setTarget(0.0);
            }
        } else {
            fade.setTarget(1.0);
        }
        fade.clock();
    }

    const float longest = std::max({22000.0f, delayLength[0], delayLength[1]});
    const int hold = 2 * static_cast<int>(longest);
    if (hold != silenceHoldLength) {
        silenceHoldLength = hold;
        silenceCounter = 0;
    }

    feedback.setTarget(static_cast<double>(ZMClampUnit(values[2])));
    feedback.clock();

    double gl = 0.0, gr = 0.0;
    outputGains(outputMode, values[4], gl, gr);
    gainLeft.setTarget(gl);
    gainRight.setTarget(gr);
    gainLeft.clock();
    gainRight.clock();

    // Feed filter: a type change fades the filtered input out, prepares
    // the filter with the new type and fades it in again.
    const float cutoff = filterCutoff();
    const float resonance = filterResonance();
    if (filterType != filterTypeInUse) {
        if (filterFade.current != 0.0) {
            filterFade.setTarget(0.0);
        } else {
            filterTypeInUse = filterType;
            feedFilter.prepare(filterTypeInUse, cutoff, resonance);
            filterFade.setTarget(1.0);
        }
    } else {
        filterFade.setTarget(1.0);
    }
    feedFilter.clock(filterTypeInUse, cutoff, resonance, kChunk);
    filterFade.clock();

    feedRamp.setTarget(feed ? 1.0 : 0.0);
    dryFeedRamp.setTarget(outputMode == kOutputDryFeed ? 1.0 : 0.0);
    feedRamp.clock();
    dryFeedRamp.clock();
}

void ZMPitchDelayQSTEPCAIRN::loadChunk(const float* left, const float* right, int count) {
    if (count <= 0)
        return;
    float* cl = chunkL + chunkPos;
    float* cr = chunkR + chunkPos;
    std::memcpy(cl, left, sizeof(float) * static_cast<unsigned>(count));
    std::memcpy(cr, right, sizeof(float) * static_cast<unsigned>(count));
    feedFilter.blockprocessReal(cl, cr, count);
    for (int k = 0; k < count; ++k) {
        const double g = filterFade.advance();
        cl[k] = static_cast<float>(cl[k] * g);
        cr[k] = static_cast<float>(cr[k] * g);
    }
}

double ZMPitchDelayQSTEPCAIRN::pitchStep() const {
    float r = 0.0f;
    if (filterOption < kFirstUnshiftedOption) {
        const float p = ZMClampUnit(values[3]);
        if (p <= 0.5f) {
            const float d = p - 0.5f;
            r = 4.0f * d * d * d;
        } else {
            const float d = 2.0f * p - 1.0f;
            r = d * d * d;
        }
    }
    if (filterOption >= kFirstUnshiftedOption || r == 0.0f) {
        // Back to the rest position, phase A at 1024.
        const float a = static_cast<float>(phaseA);
        r = std::fabs(a - static_cast<float>(kReadOffset)) > 0.99f ? 0.5f - a / static_cast<float>(kPhaseSpan) : 0.0f;
    }
    return static_cast<double>(r);
}

void ZMPitchDelayQSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
    if (count < 0 || !left || !right)
        return;
    const unsigned n = lineLength;
    if (n < static_cast<unsigned>(kPhaseSpan) || lineLeft.size() <= n || lineRight.size() <= n)
        return;  // no lines: the dry signal passes
    // A decayed tail that is not fed plays nothing more: the dry signal
    // passes, and the state waits for the next feed.
    if (!feed && silent)
        return;
    const int span = static_cast<int>(n);
    float* lineL = lineLeft.data();
    float* lineR = lineRight.data();
    const Limiter& limL = limiters[0];
    const Limiter& limR = limiters[1];
    double envL = limiters[0].envelope;
    double envR = limiters[1].envelope;

    // Everything that is decided per control period (the pitch step, the
    // input chunk, the silence test) is decided on the module's own
    // 32-sample grid, so the output does not depend on how calls cut it.
    int loadedTo = chunkPos;
    for (int i = 0; i < count; ++i) {
        if (chunkPos == 0 && loadedTo == 0)
            chunkStep = pitchStep();
        if (chunkPos >= loadedTo) {
            const int take = std::min(kChunk - chunkPos, count - i);
            loadChunk(left + i, right + i, take);
            loadedTo = chunkPos + take;
        }
        // Delay lengths are whole numbers of samples within the line.
        const int baseL = static_cast<int>(writeIndex) - static_cast<int>(delayLength[0]);
        const int baseR = static_cast<int>(writeIndex) - static_cast<int>(delayLength[1]);
        const int wholeA = static_cast<int>(phaseA);
        const int wholeB = static_cast<int>(phaseB);
        const float fracA = static_cast<float>(phaseA - wholeA);
        const float fracB = static_cast<float>(phaseB - wholeB);
        const float gA = window.getValue(static_cast<float>(phaseA));
        const float gB = window.getValue(static_cast<float>(phaseB));
        float yL = readLine(lineL, baseL, wholeA, fracA, span) * gA + readLine(lineL, baseL, wholeB, fracB, span) * gB;
        float yR = readLine(lineR, baseR, wholeA, fracA, span) * gA + readLine(lineR, baseR, wholeB, fracB, span) * gB;
        yL = limit(envL, limL.attack, limL.release, yL);
        yR = limit(envR, limR.attack, limR.release, yR);

        const double gl = gainLeft.advance();
        const double gr = gainRight.advance();
        const double fb = feedback.advance();
        const double fadeL = delayFade[0].advance();
        const double fadeR = delayFade[1].advance();
        const double fd = feedRamp.advance();
        const double df = dryFeedRamp.advance();
        yL = static_cast<float>(yL * fadeL);
        yR = static_cast<float>(yR * fadeR);

        const double f = ((gl - 1.0) * df + 1.0) * fd;
        lineL[writeIndex] = sanitizeLineValue(static_cast<float>(yL * fb + chunkL[chunkPos] * f));
        lineR[writeIndex] = sanitizeLineValue(static_cast<float>(yR * fb + chunkR[chunkPos] * f));

        bool periodEnd = false;
        if (++chunkPos == kChunk) {
            chunkPos = 0;
            loadedTo = 0;
            periodEnd = true;
            selfclock();
        }

        const float echoL = static_cast<float>(yL * (df * (1.0 - gl) + gl));
        const float echoR = static_cast<float>(yR * (df * (1.0 - gr) + gr));
        left[i] = static_cast<float>(left[i] * ((gl - 1.0) * fd * df + 1.0)) + echoL;
        right[i] = static_cast<float>(right[i] * ((gr - 1.0) * fd * df + 1.0)) + echoR;
        chunkSumL += std::fabs(echoL);
        chunkSumR += std::fabs(echoR);

        if (++writeIndex >= n)
            writeIndex = 0;
        phaseA = wrapPhase(phaseA + chunkStep);
        phaseB = wrapPhase(phaseB + chunkStep);

        if (periodEnd) {
            if (!feed)
                trackSilence(chunkSumL, chunkSumR, kChunk);
            chunkSumL = 0.0;
            chunkSumR = 0.0;
            if (!feed && silent)
                break;  // decayed: the rest of the call stays dry
        }
    }
    limiters[0].envelope = envL;
    limiters[1].envelope = envR;
}
