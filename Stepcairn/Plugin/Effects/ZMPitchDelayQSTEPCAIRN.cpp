#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <immintrin.h>

namespace {

const char* const kSyncModeNames[ZMPitchDelayQSTEPCAIRN::kNumSyncModes] = {"Sync", "SyncTP", "Free"};
const char* const kFilterOptionNames[ZMPitchDelayQSTEPCAIRN::kNumFilterOptions] = {
    "Pitch",   "+LP ", "+LP Q", "+Comb ", "+Comb Q", "+HP",   "+HP Q",  "-LP ", "-LP Q", "-Comb ",
    "-Comb Q", "-HP",  "-HP Q", "LP",     "LP Q",    "Comb ", "Comb Q", "HP",   "HP Q"};

// Feed filter type of the options 0 to 18: 2 four-pole low-pass, 3 comb,
// 0 high-pass.
constexpr int kOptionFilterType[ZMPitchDelayQSTEPCAIRN::kNumFilterOptions] = {2, 2, 2, 3, 3, 0, 0, 2, 2, 3,
                                                                              3, 0, 0, 2, 2, 3, 3, 0, 0};

constexpr int kFreeMode = 2;
constexpr double kFreeOffset = 1020.0;
constexpr float kResonanceEven = 0.99f;
constexpr float kResonanceOdd = 0.08f;
// Line values below the first bound are set to zero, so that a decaying
// tail never leaves denormals behind; a line value above the second or not
// finite (bad input) is dropped rather than kept ringing for ever.
constexpr float kTinyLineValue = 1e-15f;
constexpr float kHugeLineValue = 1e30f;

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
    return (1.0 - static_cast<double>(ZMClampUnit(x))) * (info.samplesPerBeat - kFreeOffset)
           + ZMPitchDelayQSTEPCAIRN::kMinSyncSamples;
}

}  // namespace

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
    const unsigned ms =
        info.sampleRate > 0.0f ? static_cast<unsigned>(static_cast<int>(samples / info.sampleRate * 1000.0f)) : 0u;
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
    // The limiter's envelope falls to 1 % in 5 ms at the new rate.
    const double coefficient = ZMPitchTaps::limiterCoefficient(systemInfo->sampleRateInt);
    for (ZMPitchTaps::ZMTapLimiter& l : limiters) {
        l.attack = coefficient;
        l.release = coefficient;
    }
}

float ZMPitchDelayQSTEPCAIRN::delayLengthFor(int mode, float value) const {
    const long s = getSamplesForSyncMode(static_cast<unsigned>(mode), *systemInfo, value);
    const long longest = lineLength > 0 ? static_cast<long>(lineLength) : 0x7fffffffL;
    // A whole number of samples that the lines hold.
    return static_cast<float>(std::clamp(s + kReadOffset, 0L, longest));
}

float ZMPitchDelayQSTEPCAIRN::filterCutoff() const {
    const float p = ZMClampUnit(values[kPitch]);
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
    delayLength[0] = delayLengthFor(syncMode[0], values[kDelayLeft]);
    delayLength[1] = delayLength[0];
    for (ZMParamSmoother& fade : delayFade)
        fade.jumpTo(1.0);
    feedback.jumpTo(static_cast<double>(ZMClampUnit(values[kFeedback])));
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
    feedFilter.prepare(filterType, ZMClampUnit(values[kPitch]), filterResonance());
    feedRamp.jumpTo(feed ? 1.0 : 0.0);
    return true;
}

void ZMPitchDelayQSTEPCAIRN::clock() {}

void ZMPitchDelayQSTEPCAIRN::reset() {}

void ZMPitchDelayQSTEPCAIRN::setAttribute(int index, int value) {
    switch (index) {
    case kSyncLeftAttribute:
    case kSyncRightAttribute:
        syncMode[index] = std::clamp(value, 0, kNumSyncModes - 1);
        break;
    case kFilterAttribute:
        filterOption = std::max(value, 0);
        if (filterOption < kNumFilterOptions)
            filterType = kOptionFilterType[filterOption];
        else if (filterOption <= 22)
            filterType = 0;
        else if (filterOption <= 26)
            filterType = 1;
        break;
    case kOutputModeAttribute:
        outputMode = clampOutputMode(value);
        break;
    default:
        break;
    }
}

int ZMPitchDelayQSTEPCAIRN::getAttribute(int index) const {
    switch (index) {
    case kSyncLeftAttribute:
    case kSyncRightAttribute:
        return syncMode[index];
    case kFilterAttribute:
        return filterOption;
    case kOutputModeAttribute:
        return outputMode;
    default:
        return 0;
    }
}

void ZMPitchDelayQSTEPCAIRN::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kSyncLeftAttribute:
    case kSyncRightAttribute:
        for (const char* n : kSyncModeNames)
            out.emplace_back(n);
        break;
    case kFilterAttribute:
        for (const char* n : kFilterOptionNames)
            out.emplace_back(n);
        break;
    case kOutputModeAttribute:
        appendOutputModeNames(out);
        break;
    default:
        break;
    }
}

void ZMPitchDelayQSTEPCAIRN::getParameterValueString(unsigned index, float value, char* text) {
    if (index <= kDelayRight)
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

    feedback.setTarget(static_cast<double>(ZMClampUnit(values[kFeedback])));
    feedback.clock();

    double gl = 0.0, gr = 0.0;
    outputGains(outputMode, values[kMix], gl, gr);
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
    // The chunk's two halves are distinct, so the filter may run left and
    // right side by side. A NaN in the input may leave it with another sign,
    // but a chunk value that is not finite never reaches the lines.
    feedFilter.blockprocessRealFinite(cl, cr, count);
    // The crossfade ramp in a register (the chunk could alias it for the
    // compiler), left and right side by side: the same sums and products as
    // one advance() a sample.
    double g = filterFade.current;
    const double step = filterFade.step;
    if (step == 0.0 && g == 1.0)
        return;  // a gain of exactly 1 gives every sample back (a NaN may come back quiet)
    for (int k = 0; k < count; ++k) {
        g += step;
        const __m128d in = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(cl + k), _mm_load_ss(cr + k)));
        const __m128 out = _mm_cvtpd_ps(_mm_mul_pd(in, _mm_set1_pd(g)));
        _mm_store_ss(cl + k, out);
        _mm_store_ss(cr + k, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    filterFade.current = g;
}

double ZMPitchDelayQSTEPCAIRN::pitchStep() const {
    float r = 0.0f;
    if (filterOption < kFirstUnshiftedOption) {
        const float p = ZMClampUnit(values[kPitch]);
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
    ZM_GUARD(count < 0 || !left || !right);
#if ZM_AVX_BUILDS
    if (avxPath) {
        processAvx(left, right, count);
        return;
    }
#endif
    processBaseline(left, right, count);
}

// The body compiled twice: for the x86-64 baseline, and with AVX, whose
// three-operand forms of the same instructions save the register copies
// (the arithmetic is the same, so is the output).
void ZMPitchDelayQSTEPCAIRN::processBaseline(float* left, float* right, int count) {
    processBody(left, right, count);
}

#if ZM_AVX_BUILDS
ZM_TARGET_AVX void ZMPitchDelayQSTEPCAIRN::processAvx(float* left, float* right, int count) {
    processBody(left, right, count);
}
#endif

void ZMPitchDelayQSTEPCAIRN::useAvx(bool on) {
    avxPath = on && ZMCpuHasAvx();
}

[[gnu::always_inline]] inline void ZMPitchDelayQSTEPCAIRN::processBody(float* left, float* right, int count) {
    const unsigned n = lineLength;
    if (n < static_cast<unsigned>(kPhaseSpan) || lineLeft.size() <= n || lineRight.size() <= n)
        return;  // no lines: the dry signal passes
    // A decayed tail that is not fed plays nothing more: the dry signal
    // passes, and the state waits for the next feed.
    if (!feed && silent)
        return;
    float* lineL = lineLeft.data();
    float* lineR = lineRight.data();

    // Constants of the inner loop. Left and right run side by side in two
    // double lanes; the four line reads (left and right at phases A and B)
    // in four float lanes, in the order [LA, LB, RA, RB].
    const __m128i span4 = _mm_set1_epi32(static_cast<int>(n));
    const __m128i spanMinus1 = _mm_set1_epi32(static_cast<int>(n) - 1);
    const __m128i zero4 = _mm_setzero_si128();
    const __m128i one4 = _mm_set1_epi32(1);
    const __m128d oneD = _mm_set1_pd(1.0);
    const __m128d absMaskD = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128 absMaskF = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 tinyLine = _mm_set1_ps(kTinyLineValue);
    const __m128 hugeLine = _mm_set1_ps(kHugeLineValue);
    const float* table = window.table;
    const int windowStart = window.start;
    const double windowScale = window.invSize;

    ZMPitchTaps::ZMTapLimiterPair limiter(limiters[0], limiters[1]);

    // Everything that is decided per control period (the pitch step, the
    // input chunk, the silence test) is decided on the module's own
    // 32-sample grid, so the output does not depend on how calls cut it.
    // A call runs in segments that end at the grid or at its own end; the
    // control tick comes between segments.
    int i = 0;
    while (i < count) {
        if (chunkPos == 0)
            chunkStep = pitchStep();
        const int take = std::min(kChunk - chunkPos, count - i);
        loadChunk(left + i, right + i, take);

        const __m128i lengths = _mm_setr_epi32(static_cast<int>(delayLength[0]), static_cast<int>(delayLength[0]),
                                               static_cast<int>(delayLength[1]), static_cast<int>(delayLength[1]));
        const __m128d step = _mm_set1_pd(chunkStep);
        __m128d phases = _mm_setr_pd(phaseA, phaseB);
        __m128d gains = _mm_setr_pd(gainLeft.current, gainRight.current);
        const __m128d gainSteps = _mm_setr_pd(gainLeft.step, gainRight.step);
        __m128d fades = _mm_setr_pd(delayFade[0].current, delayFade[1].current);
        const __m128d fadeSteps = _mm_setr_pd(delayFade[0].step, delayFade[1].step);
        __m128d feedbackFeed = _mm_setr_pd(feedback.current, feedRamp.current);
        const __m128d feedbackFeedSteps = _mm_setr_pd(feedback.step, feedRamp.step);
        double dryFeed = dryFeedRamp.current;
        const double dryFeedStep = dryFeedRamp.step;
        __m128d sums = _mm_setr_pd(chunkSumL, chunkSumR);
        int w = static_cast<int>(writeIndex);

        for (int k = 0; k < take; ++k, ++i) {
            const int pos = chunkPos + k;
            // Read phases: integer and fractional parts, window gains.
            const __m128i whole2 = _mm_cvttpd_epi32(phases);
            const __m128 frac2 = _mm_cvtpd_ps(_mm_sub_pd(phases, _mm_cvtepi32_pd(whole2)));
            const __m128 g2 = ZMPitchTaps::windowWeights(table, phases, windowStart, windowScale);

            // The positions stay in whole samples here rather than the
            // kernel's double positions: the phase's fraction is split off
            // before the line offset is added, so it keeps all its bits.
            // Line positions j = write index - delay length + whole phase,
            // wrapped into 0 ... n - 1 (the length is at most n and the
            // phase below n, so one correction either way suffices), and
            // their upper neighbours j + 1 (0 past the end): each read is
            // the linear interpolation between the two at the phase's
            // fractional part.
            __m128i j = _mm_add_epi32(_mm_sub_epi32(_mm_set1_epi32(w), lengths), _mm_unpacklo_epi64(whole2, whole2));
            j = _mm_add_epi32(j, _mm_and_si128(_mm_cmplt_epi32(j, zero4), span4));
            j = _mm_sub_epi32(j, _mm_and_si128(_mm_cmpgt_epi32(j, spanMinus1), span4));
            __m128i j1 = _mm_add_epi32(j, one4);
            j1 = _mm_andnot_si128(_mm_cmpgt_epi32(j1, spanMinus1), j1);
            alignas(16) int at[4];
            alignas(16) int next[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), j);
            _mm_store_si128(reinterpret_cast<__m128i*>(next), j1);
            const __m128 v0 = _mm_setr_ps(lineL[at[0]], lineL[at[1]], lineR[at[2]], lineR[at[3]]);
            const __m128 v1 = _mm_setr_ps(lineL[next[0]], lineL[next[1]], lineR[next[2]], lineR[next[3]]);
            const __m128 read = ZMPitchTaps::lerp(v0, v1, _mm_movelh_ps(frac2, frac2));
            const __m128 weighted = _mm_mul_ps(read, _mm_movelh_ps(g2, g2));
            // [LA + LB, RA + RB] in lanes 0 and 2.
            const __m128 sum4 = _mm_add_ps(weighted, _mm_shuffle_ps(weighted, weighted, _MM_SHUFFLE(2, 3, 0, 1)));
            __m128d y = _mm_cvtps_pd(_mm_shuffle_ps(sum4, sum4, _MM_SHUFFLE(2, 0, 2, 0)));

            y = limiter.run(y);

            gains = _mm_add_pd(gains, gainSteps);
            feedbackFeed = _mm_add_pd(feedbackFeed, feedbackFeedSteps);
            fades = _mm_add_pd(fades, fadeSteps);
            dryFeed += dryFeedStep;
            const double gl = _mm_cvtsd_f64(gains);
            const double fb = _mm_cvtsd_f64(feedbackFeed);
            const double fd = _mm_cvtsd_f64(_mm_unpackhi_pd(feedbackFeed, feedbackFeed));
            const __m128d df = _mm_set1_pd(dryFeed);
            y = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(y, fades)));

            // Into the lines: echo times feedback plus the filtered input.
            const double f = ((gl - 1.0) * dryFeed + 1.0) * fd;
            const __m128d in = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(chunkL + pos), _mm_load_ss(chunkR + pos)));
            __m128 written = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(y, _mm_set1_pd(fb)), _mm_mul_pd(in, _mm_set1_pd(f))));
            const __m128 m = _mm_and_ps(written, absMaskF);
            written = _mm_and_ps(written, _mm_and_ps(_mm_cmpge_ps(m, tinyLine), _mm_cmple_ps(m, hugeLine)));
            _mm_store_ss(lineL + w, written);
            _mm_store_ss(lineR + w, _mm_shuffle_ps(written, written, _MM_SHUFFLE(1, 1, 1, 1)));

            // Out: the dry signal (scaled in "Dry + Feed") plus the echo.
            const __m128 echo = _mm_cvtpd_ps(_mm_mul_pd(y, _mm_add_pd(_mm_mul_pd(df, _mm_sub_pd(oneD, gains)), gains)));
            const __m128d dryGain =
                _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(gains, oneD), _mm_set1_pd(fd)), df), oneD);
            const __m128d dry = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)));
            const __m128 out = _mm_add_ps(_mm_cvtpd_ps(_mm_mul_pd(dry, dryGain)), echo);
            _mm_store_ss(left + i, out);
            _mm_store_ss(right + i, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
            sums = _mm_add_pd(sums, _mm_and_pd(_mm_cvtps_pd(echo), absMaskD));

            if (++w >= static_cast<int>(n))
                w = 0;
            phases = ZMPitchTaps::advancePhases(phases, step);
        }

        writeIndex = static_cast<unsigned>(w);
        phaseA = _mm_cvtsd_f64(phases);
        phaseB = _mm_cvtsd_f64(_mm_unpackhi_pd(phases, phases));
        gainLeft.current = _mm_cvtsd_f64(gains);
        gainRight.current = _mm_cvtsd_f64(_mm_unpackhi_pd(gains, gains));
        delayFade[0].current = _mm_cvtsd_f64(fades);
        delayFade[1].current = _mm_cvtsd_f64(_mm_unpackhi_pd(fades, fades));
        feedback.current = _mm_cvtsd_f64(feedbackFeed);
        feedRamp.current = _mm_cvtsd_f64(_mm_unpackhi_pd(feedbackFeed, feedbackFeed));
        dryFeedRamp.current = dryFeed;
        chunkSumL = _mm_cvtsd_f64(sums);
        chunkSumR = _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
        limiter.store(limiters[0], limiters[1]);

        chunkPos += take;
        if (chunkPos == kChunk) {
            chunkPos = 0;
            selfclock();
            if (!feed)
                trackSilence(chunkSumL, chunkSumR, kChunk);
            chunkSumL = 0.0;
            chunkSumR = 0.0;
            if (!feed && silent)
                break;  // decayed: the rest of the call stays dry
        }
    }
}
