#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMPrimeTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kFilterOptionNames[ZMReverbHQSTEPCAIRN::kNumFilterOptions] = {"HP",  "BP",  "LP",  "Comb",
                                                                                "HP+", "BP+", "LP+", "Comb+"};

// Lane assignment: ladder positions of the lanes of the left and right
// banks (tank lanes take the long lengths, diffusion lanes the short ones).
constexpr int kLeftPositions[ZMReverbHQSTEPCAIRN::kLanes] = {4, 6, 0, 2};
constexpr int kRightPositions[ZMReverbHQSTEPCAIRN::kLanes] = {5, 7, 1, 3};

constexpr float kSizeGlideMs = 35.0f;
constexpr float kTimeGlideMs = 25.0f;
constexpr float kMaxDecayTime = 60.0f;
constexpr float kLn10Over4 = 0.575646f;
constexpr float kDistanceSnap = 1e-8f;
// Tank states and line values below kTinyValue are set to zero, so that a
// decaying tail never leaves denormals circulating; values that are not
// finite (bad input) or beyond kHugeValue are dropped too: the module is
// never prepared while it serves as a tail, so they would ring for ever.
constexpr float kTinyValue = 1e-15f;
constexpr float kHugeValue = 1e30f;

// Values under kTinyValue or over kHugeValue, and values that are not
// finite, become 0, four at a time. The magnitudes are compared as
// integers (the order of non-negative floats, NaN above infinity): moved
// by a bias so that kTinyValue lands on the lowest int, every magnitude
// from kTinyValue to kHugeValue stays below the one past kHugeValue, and
// every other one lies above it.
struct TankFlush {
    static __m128 four(__m128 v) {
        constexpr unsigned kTinyBits = std::bit_cast<unsigned>(kTinyValue);
        constexpr unsigned kHugeBits = std::bit_cast<unsigned>(kHugeValue);
        const __m128i magnitude = _mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7FFFFFFF));
        const __m128i shifted = _mm_add_epi32(magnitude, _mm_set1_epi32(static_cast<int>(0x80000000u - kTinyBits)));
        const __m128i keep =
            _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(0x80000000u + (kHugeBits - kTinyBits) + 1u)), shifted);
        return _mm_and_ps(_mm_castsi128_ps(keep), v);
    }
};

#if ZM_AVX_BUILDS
// left[j] += wetL[j] * g and right[j] += wetR[j] * g, eight samples at a
// time while eight remain; returns how many were done.
[[gnu::noinline]] ZM_TARGET_AVX int addWetAvx(float* left, float* right, const float* wetL, const float* wetR, int n,
                                              float g) {
    const __m256 gv = _mm256_set1_ps(g);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        _mm256_storeu_ps(left + j,
                         _mm256_add_ps(_mm256_loadu_ps(left + j), _mm256_mul_ps(_mm256_loadu_ps(wetL + j), gv)));
        _mm256_storeu_ps(right + j,
                         _mm256_add_ps(_mm256_loadu_ps(right + j), _mm256_mul_ps(_mm256_loadu_ps(wetR + j), gv)));
    }
    return j;
}
#endif

}  // namespace

[[gnu::always_inline]] inline void ZMReverbHQSTEPCAIRN::Glide::tick(float value) {
    if (value != target) {
        target = value;
        stepsLeft = std::max(1, static_cast<int>(ticksPerMs * kTimeGlideMs));
        step = (current - target) / static_cast<float>(stepsLeft);
    }
    if (current != target) {
        current -= step;
        if (--stepsLeft <= 0)
            current = target;
    }
}

[[gnu::always_inline]] inline float ZMReverbHQSTEPCAIRN::noteFrequencyAt(float position) const {
    constexpr float kLast = static_cast<float>(ZMSystemInfo::kNumNoteFreqs - 1);
    const float x = position > 0.0f ? std::min(position, kLast) : 0.0f;  // NaN as 0
    const int i = static_cast<int>(x);
    return systemInfo->noteFreqs[i][0] + (x - static_cast<float>(i)) * systemInfo->noteFreqs[i][1];
}

void ZMReverbHQSTEPCAIRN::Glide::jumpTo(float value) {
    target = value;
    current = value;
    step = 0.0f;
    stepsLeft = 0;
}

ZMReverbHQSTEPCAIRN::ZMReverbHQSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMTailEffect(static_cast<int>(id), kNumParams, info, list, true),
      outputFilter(info),
      gainLeft(&info, kZMSnapBoundFloat),
      gainRight(&info, kZMSnapBoundFloat),
      feedRamp(&info, kZMSnapBoundFloat),
      dryFeedRamp(&info, kZMSnapBoundFloat),
      crossfade(&info, kZMSnapBoundFloat),
      inputGain(&info, kZMSnapBoundFloat),
      primeRound(getPrime44100()),
      primeList(getPrime4590()) {
    useAvx(true);
    onSRATEChange();
    prepare();
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Reverb HQ");
    const char* const names[kNumParams] = {"Size", "Reverb Time", "Reflectivity", "Cutoff", "Output"};
    const float defaultValues[kNumParams] = {0.61f, 0.5f, 0.5489f, 1.0f, 0.5f};
    for (int i = 0; i < kNumParams; ++i) {
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
        defaults[i] = defaultValues[i];
        setParameter(static_cast<unsigned>(i), defaultValues[i]);
    }
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMReverbHQSTEPCAIRN::~ZMReverbHQSTEPCAIRN() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

bool ZMReverbHQSTEPCAIRN::linesReady() const {
    for (const ZMFourLaneBank& b : banks) {
        if (b.length <= 1)
            return false;
        for (const ZMArray<float>& line : b.lines)
            if (line.data() == nullptr || line.size() < static_cast<unsigned long>(b.length))
                return false;
    }
    return true;
}

void ZMReverbHQSTEPCAIRN::onSRATEChange() {
    timeGlide.ticksPerMs = systemInfo->cTicksPerMs;
    reflectivityGlide.ticksPerMs = systemInfo->cTicksPerMs;
    sampleRate = systemInfo->sampleRate;
    samplePeriod = sampleRate > 0.0f ? 1.0f / sampleRate : 0.0f;
    const float factor = systemInfo->sampleRateFactor;
    for (int b = 0; b < 4; ++b) {
        ZMFourLaneBank& bank = banks[b];
        const bool diffusion = (b == kLeftDiffusion || b == kRightDiffusion);
        const int n = static_cast<int>((diffusion ? kDiffusionSamples : kTankSamples) * factor);
        bool ok = n > 1;
        for (ZMArray<float>& line : bank.lines) {
            if (!ok)
                break;
            ok = line.capacity() < static_cast<unsigned long>(n) ? line.alloc(static_cast<unsigned long>(n))
                                                                 : line.resize(static_cast<unsigned long>(n));
        }
        // Without lines the module passes the dry signal (linesReady).
        bank.length = ok ? n : 0;
        if (bank.writeIndex >= bank.length)
            bank.writeIndex = 0;
    }
    updateGatherOffsets();
    // Lengths for the new rate, reached at once: the lines are cleared
    // below, and distances of the old rate could exceed shorter lines.
    timeFactor = 0.12231199f * noteFrequencyAt(24.0f + 24.0f * timeGlide.current);
    lengthsKnown = false;
    computeLengths();
    for (ZMFourLaneBank& bank : banks) {
        for (int k = 0; k < kLanes; ++k) {
            bank.current[k] = bank.target[k];
            bank.step[k] = 0.0f;
        }
    }
    updateDecayTime();
    updateGains();
    unprepare();
    prepare();
}

void ZMReverbHQSTEPCAIRN::updateGatherOffsets() {
    linesOk = linesReady();
    gatherReady = linesOk;
    const auto base = gatherReady ? reinterpret_cast<std::intptr_t>(banks[0].lines[0].data()) : 0;
    constexpr std::intptr_t kLimit = std::intptr_t{1} << 30;
    for (int b = 0; b < 4; ++b) {
        for (int k = 0; k < kLanes; ++k) {
            gatherOffset[b][k] = 0;
            if (!gatherReady)
                continue;
            const std::intptr_t bytes = reinterpret_cast<std::intptr_t>(banks[b].lines[k].data()) - base;
            const std::intptr_t offset = bytes / static_cast<std::intptr_t>(sizeof(float));
            if (bytes % static_cast<std::intptr_t>(sizeof(float)) != 0 || offset < -kLimit || offset > kLimit
                || banks[b].length > kLimit)
                gatherReady = false;
            else
                gatherOffset[b][k] = static_cast<std::int32_t>(offset);
        }
    }
}

void ZMReverbHQSTEPCAIRN::onBPMChange() {}

void ZMReverbHQSTEPCAIRN::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    if (index == kSize)
        sizeTarget = 0.99f * ZMClampUnit(value) + 0.01f;
}

void ZMReverbHQSTEPCAIRN::setAttribute(int index, int value) {
    if (index == kFilterAttribute)
        filterType = std::clamp(value, 0, kNumFilterOptions - 1);
    else if (index == kOutputModeAttribute)
        outputMode = clampOutputMode(value);
}

int ZMReverbHQSTEPCAIRN::getAttribute(int index) const {
    if (index == kFilterAttribute)
        return filterType;
    if (index == kOutputModeAttribute)
        return outputMode;
    return 0;
}

void ZMReverbHQSTEPCAIRN::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == kFilterAttribute) {
        for (const char* n : kFilterOptionNames)
            out.emplace_back(n);
    } else if (index == kOutputModeAttribute) {
        appendOutputModeNames(out);
    }
}

void ZMReverbHQSTEPCAIRN::getParameterValueString(unsigned index, float value, char* text) {
    if (index < static_cast<unsigned>(kNumParams))
        ZMFormatValueText(text, "%3.2f", static_cast<double>(value) * 100.0);
}

void ZMReverbHQSTEPCAIRN::unprepare() {
    for (ZMFourLaneBank& bank : banks)
        for (ZMArray<float>& line : bank.lines)
            if (line.data() != nullptr)
                std::memset(line.data(), 0, line.capacity() * sizeof(float));
    std::memset(diffusionPrev1, 0, sizeof(diffusionPrev1));
    std::memset(diffusionPrev2, 0, sizeof(diffusionPrev2));
}

bool ZMReverbHQSTEPCAIRN::prepare() {
    unprepare();
    std::memset(dampState, 0, sizeof(dampState));
    std::memset(feedbackVec, 0, sizeof(feedbackVec));
    gainLeft.jumpTo(0.0);
    gainRight.jumpTo(0.0);
    feedRamp.jumpTo(0.0);
    dryFeedRamp.jumpTo(0.0);
    crossfade.jumpTo(1.0);
    const float reflectivity = ZMClampUnit(values[kReflectivity]);
    inputGain.jumpTo(0.4 + 0.35 * static_cast<double>(reflectivity));
    timeGlide.jumpTo(ZMClampUnit(values[kReverbTime]));
    reflectivityGlide.jumpTo(reflectivity);
    if (filterType == 7)
        outputFilter.prepare(0, 0.6f * reflectivity + 0.1f, 0.8f);
    else
        outputFilter.prepare(0, 0.0f, 0.5f);
    return true;
}

void ZMReverbHQSTEPCAIRN::clock() {}

void ZMReverbHQSTEPCAIRN::reset() {}

float ZMReverbHQSTEPCAIRN::noteFrequency(float position) const {
    return noteFrequencyAt(position);
}

[[gnu::always_inline]] inline void ZMReverbHQSTEPCAIRN::roundLane(LaneLength& lane, float length) const {
    if (length <= static_cast<float>(kPrimeLimit))
        lane.prime = primeList[static_cast<int>(primeRound[static_cast<int>(std::max(length, 0.0f))])];
    else
        lane.overflow = length;
    if (lane.overflow != lane.lastOverflow) {
        lane.lastOverflow = lane.overflow;
        lane.length = lane.overflow;
    }
    if (lane.prime != lane.lastPrime) {
        lane.lastPrime = lane.prime;
        lane.length = lane.prime;
    }
}

void ZMReverbHQSTEPCAIRN::computeLengths() {
    const float c = sizeCurrent;
    const float exponent = 0.05f * (20.0f * c + 14.0f);
    a0 = 0.002994012 * std::pow(10.0, static_cast<double>(exponent));
    const float v = static_cast<float>(1.0 / a0);
    const float lo = 39.884094f * std::log10(0.12231219f * v + 1.2231218e-9f);
    const float hi = 39.884094f * std::log10(0.08895432f * v + 1.2231218e-9f);
    const float w = (hi - lo) / 8.0f;
    for (int i = 0; i < kLadder; ++i) {
        const float ratio = noteFrequencyAt(36.0f + lo + static_cast<float>(i) * w);
        longLength[i] = sampleRate / ratio;
        shortLength[i] = sampleRate * kLadderRatios[i] / ratio;
    }
    // A lane's read-distance target and decay exponent follow from its
    // rounded length alone (with the rate and the line lengths, which only
    // onSRATEChange moves, clearing lengthsKnown): a lane whose length kept
    // its bits keeps them.
    const bool all = !lengthsKnown;
    lengthsKnown = true;
    const auto sameBits = [](float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };
    for (int side = 0; side < 2; ++side) {
        const int* positions = side == 0 ? kLeftPositions : kRightPositions;
        ZMFourLaneBank& diffusion = banks[side == 0 ? kLeftDiffusion : kRightDiffusion];
        ZMFourLaneBank& tank = banks[side == 0 ? kLeftTank : kRightTank];
        LaneLength* const diffusionLanes = laneLengths[side == 0 ? kLeftDiffusion : kRightDiffusion];
        LaneLength* const tankLanes = laneLengths[side == 0 ? kLeftTank : kRightTank];
        // The distance is kept inside the line whatever the length.
        const float tankLimit = static_cast<float>(std::max(tank.length - 1, 1));
        const float diffusionLimit = static_cast<float>(std::max(diffusion.length - 1, 1));
        for (int k = 0; k < kLanes; ++k) {
            const float tankBefore = tankLanes[k].length;
            const float diffusionBefore = diffusionLanes[k].length;
            roundLane(tankLanes[k], longLength[positions[k]]);
            roundLane(diffusionLanes[k], shortLength[positions[k]]);
            if (all || !sameBits(tankLanes[k].length, tankBefore)) {
                tank.target[k] = std::clamp(tankLanes[k].length - samplePeriod, 1.0f, tankLimit);
                decayExponent[side][k] = sampleRate > 0.0f ? -3.0f * tankLanes[k].length / sampleRate : 0.0f;
                gainsKnown = false;
            }
            if (all || !sameBits(diffusionLanes[k].length, diffusionBefore))
                diffusion.target[k] = std::clamp(diffusionLanes[k].length - samplePeriod, 1.0f, diffusionLimit);
        }
    }
}

[[gnu::always_inline]] inline void ZMReverbHQSTEPCAIRN::updateDecayTime() {
    decayTime = static_cast<float>(40.0 * static_cast<double>(timeFactor) * a0);
    decayTimeLimited = decayTime > kMaxDecayTime ? kMaxDecayTime : std::max(decayTime, samplePeriod);
}

[[gnu::always_inline]] inline void ZMReverbHQSTEPCAIRN::updateGains() {
    const float rt = decayTimeLimited > 0.0f ? decayTimeLimited : 1.0f;
    const int k = static_cast<int>(reflectivityGlide.current * 999.99994f);
    const auto rtBits = std::bit_cast<std::uint32_t>(rt);
    if (gainsKnown && rtBits == gainsDecayBits && k == gainsReflectivity)
        return;
    gainsKnown = true;
    gainsDecayBits = rtBits;
    gainsReflectivity = k;
    const float m = 0.09f + 0.00091f * static_cast<float>(k);
    const float d = (1.0f - 1.0f / m) * kLn10Over4;
    for (int side = 0; side < 2; ++side) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const float ratio = decayExponent[side][lane] / rt;
            const float g = std::pow(10.0f, ratio);
            const float b = std::clamp(ratio * d, 0.0f, 1.0f);
            dampB[side][lane] = b;
            dampA[side][lane] = (1.0f - b) * g;
        }
    }
}

void ZMReverbHQSTEPCAIRN::selfclock() {
    timeGlide.tick(ZMClampUnit(values[kReverbTime]));
    reflectivityGlide.tick(ZMClampUnit(values[kReflectivity]));
    timeFactor = 0.12231199f * noteFrequencyAt(24.0f + 24.0f * timeGlide.current);

    // The decay time and the gains depend on the lengths, so they are
    // computed once, after a size step has moved the lengths.
    if (sizeTarget != sizeLastTarget) {
        sizeLastTarget = sizeTarget;
        sizeStepsLeft = std::max(timeGlide.ticksPerMs * kSizeGlideMs, 1.0f);
        sizeStep = (sizeCurrent - sizeTarget) / sizeStepsLeft;
    }
    if (sizeCurrent != sizeTarget) {
        sizeCurrent -= sizeStep;
        sizeStepsLeft -= 1.0f;
        if (!(sizeStepsLeft > 0.0f))
            sizeCurrent = sizeTarget;
        computeLengths();
    }
    updateDecayTime();
    updateGains();

    // Each lane's step to its target over a period; a step inside the snap
    // window (not NaN) is 0 and the lane lands on its target.
    const __m128 inv = _mm_set1_ps(systemInfo->cRateInv);
    for (ZMFourLaneBank& bank : banks) {
        const __m128 target = _mm_loadu_ps(bank.target);
        const __m128 current = _mm_loadu_ps(bank.current);
        const __m128 s = _mm_mul_ps(_mm_sub_ps(target, current), inv);
        const __m128 snap =
            _mm_and_ps(_mm_cmpgt_ps(s, _mm_set1_ps(-kDistanceSnap)), _mm_cmplt_ps(s, _mm_set1_ps(kDistanceSnap)));
        _mm_storeu_ps(bank.current, _mm_or_ps(_mm_and_ps(snap, target), _mm_andnot_ps(snap, current)));
        _mm_storeu_ps(bank.step, _mm_andnot_ps(snap, s));
    }

    double gl = 0.0, gr = 0.0;
    outputGains(outputMode, values[kOutput], gl, gr);
    gainLeft.setTarget(gl);
    gainRight.setTarget(gr);
    dryFeedRamp.setTarget(outputMode == kOutputDryFeed ? 1.0 : 0.0);
    feedRamp.setTarget(feed ? 1.0 : 0.0);

    // Output filter: a new kind fades the reverb out over one control
    // period, switches and fades it in; a "+" form only changes the
    // resonance. A type back at the one applied (a change undone during the
    // fade-out) fades in again.
    if (filterType != lastAppliedType) {
        resonance = filterType > 3 ? 0.8f : 0.5f;
        const int kind = filterType % 4;
        if (kind != kindInUse) {
            if (crossfade.current != 0.0) {
                crossfade.setTarget(0.0);
            } else {
                kindInUse = kind;
                outputFilter.prepare(kindInUse, 0.99f * ZMClampUnit(values[kCutoff]) + 0.01f, resonance);
                lastAppliedType = filterType;
            }
        } else {
            lastAppliedType = filterType;
        }
    }
    if (filterType == lastAppliedType)
        crossfade.setTarget(1.0);

    inputGain.setTarget(0.4 + 0.35 * static_cast<double>(ZMClampUnit(values[kReflectivity])));

    for (ZMParamSmoother* ramp : {&gainLeft, &gainRight, &feedRamp, &dryFeedRamp, &crossfade, &inputGain})
        ramp->clock();
}

[[gnu::always_inline]] inline void ZMReverbHQSTEPCAIRN::runSegmentBody(float* left, float* right, int n,
                                                                       [[maybe_unused]] bool gather) {
    // The samples up to the next control tick run with the whole state in
    // locals: the ramps, the read distances and their steps, the write
    // indexes, the all-pass, damping and feedback vectors of both sides.
    // The four lanes of a bank run side by side (the same arithmetic per
    // lane as one lane at a time).
    //
    // The read positions depend only on the distances and the write
    // indexes, never on the signal. While every lane of every bank reads
    // further back than the run is long, no read meets a value written in
    // the run: the run then reads all its line values first (a pass per
    // bank), runs the recursion on them, and writes the lines last (a pass
    // per bank, four samples at a time). Otherwise it runs one sample at a
    // time, every lane writing its line before any lane reads.
    static_assert(kLanes == 4, "one vector holds the four lanes");
    double fd = feedRamp.current;
    double df = dryFeedRamp.current;
    double ig = inputGain.current;
    const double fdStep = feedRamp.step;
    const double dfStep = dryFeedRamp.step;
    const double igStep = inputGain.step;
    // Left and right of the gains, the dry scaling and the wet signal run
    // as the two lanes of double vectors.
    __m128d gains = _mm_setr_pd(gainLeft.current, gainRight.current);
    const __m128d gainSteps = _mm_setr_pd(gainLeft.step, gainRight.step);

    int write[4];
    int length[4];
    __m128 current[4];
    __m128 step[4];
    for (int b = 0; b < 4; ++b) {
        write[b] = banks[b].writeIndex;
        length[b] = banks[b].length;
        current[b] = _mm_loadu_ps(banks[b].current);
        step[b] = _mm_loadu_ps(banks[b].step);
    }
    __m128 prev1[2], prev2[2], feedback[2], damp[2];
    for (int s = 0; s < 2; ++s) {
        prev1[s] = _mm_loadu_ps(diffusionPrev1[s]);
        prev2[s] = _mm_loadu_ps(diffusionPrev2[s]);
        feedback[s] = _mm_loadu_ps(feedbackVec[s]);
        damp[s] = _mm_loadu_ps(dampState[s]);
    }
    const __m128 dampAL = _mm_loadu_ps(dampA[0]);
    const __m128 dampAR = _mm_loadu_ps(dampA[1]);
    const __m128 dampBL = _mm_loadu_ps(dampB[0]);
    const __m128 dampBR = _mm_loadu_ps(dampB[1]);
    const __m128d one = _mm_set1_pd(1.0);
    // The wet magnitudes of the period, left and right.
    __m128d magnitudes = _mm_setr_pd(chunkSumL, chunkSumR);

    // Per bank and sample of a run: the values written and the values read.
    __m128 written[4][kChunk];
    __m128 read[4][kChunk];

    // The first half of sample j: the ramps move, and both sides' all-pass
    // and tank inputs go to written[.][w].
    const auto front = [&](int j, int w) __attribute__((always_inline)) {
        gains = _mm_add_pd(gains, gainSteps);
        fd += fdStep;
        df += dfStep;
        ig += igStep;
        const double gl = _mm_cvtsd_f64(gains);
        const float inScale = static_cast<float>(ig * fd * (1.0 + (gl - 1.0) * df));
        const float in[2] = {left[j] * inScale, right[j] * inScale};
        for (int s = 0; s < 2; ++s)
            ZMFourLaneTank::feedLanes<TankFlush>(in[s], feedback[s], prev2[s],
                                                 written[s == 0 ? kLeftDiffusion : kRightDiffusion][w],
                                                 written[s == 0 ? kLeftTank : kRightTank][w]);
    };
    // The second half of sample j, on the values read[.][r]: damping, then
    // the lanes mixed back into the feedback, the sums in lane order; the
    // dry scaling in place and the wet samples.
    const auto back = [&](int j, int r) __attribute__((always_inline)) {
        prev2[0] = prev1[0];
        prev2[1] = prev1[1];
        prev1[0] = read[kLeftDiffusion][r];
        prev1[1] = read[kRightDiffusion][r];
        ZMFourLaneTank::mixLanes<TankFlush>(read[kLeftTank][r], read[kRightTank][r], dampAL, dampAR, dampBL, dampBR,
                                            damp[0], damp[1], feedback[0], feedback[1]);
        // Left: feedback[0] lanes 2 and 3, feedback[1] lanes 0 and 1; right:
        // feedback[1] lanes 2 and 3, feedback[0] lanes 0 and 1; summed in
        // that order.
        const __m128 upper = _mm_unpackhi_ps(feedback[0], feedback[1]);
        const __m128 lower = _mm_unpacklo_ps(feedback[1], feedback[0]);
        __m128 outs = _mm_add_ps(upper, _mm_movehl_ps(upper, upper));
        outs = _mm_add_ps(outs, lower);
        outs = _mm_add_ps(outs, _mm_movehl_ps(lower, lower));

        const __m128d fdv = _mm_set1_pd(fd);
        const __m128d dfv = _mm_set1_pd(df);
        const __m128 in = _mm_unpacklo_ps(_mm_load_ss(left + j), _mm_load_ss(right + j));
        const __m128d dry =
            _mm_mul_pd(_mm_cvtps_pd(in), _mm_add_pd(one, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(gains, one), fdv), dfv)));
        const __m128d wet = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(one, gains), dfv), gains), _mm_cvtps_pd(outs));
        const __m128 dry2 = _mm_cvtpd_ps(dry);
        const __m128 wet2 = _mm_cvtpd_ps(wet);
        _mm_store_ss(left + j, dry2);
        _mm_store_ss(right + j, _mm_shuffle_ps(dry2, dry2, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_store_ss(wetL + j, wet2);
        _mm_store_ss(wetR + j, _mm_shuffle_ps(wet2, wet2, _MM_SHUFFLE(1, 1, 1, 1)));
        magnitudes = _mm_add_pd(magnitudes, _mm_cvtps_pd(_mm_andnot_ps(_mm_set1_ps(-0.0f), wet2)));
    };

    for (int j0 = 0; j0 < n;) {
        const int m = n - j0;
        // Every distance of the run at least m + 2 samples and inside the
        // line (a distance moves by at most a small fraction of a sample
        // from the straight line between its ends; NaN fails).
        bool apart = !sampleBySample;
        for (int b = 0; b < 4 && apart; ++b)
            apart = ZMFourLaneBank::runStaysApart(current[b], step[b], m, length[b]);
        bool gathered = false;
#if ZM_AVX_BUILDS
        if (apart && gather) {
            // Banks of equal lengths together: their runs wrap at the same
            // samples.
            const float* const base = banks[0].lines[0].data();
            for (int b = 0; b < 2; ++b)
                ZMGatherTwoBanks(base, gatherOffset[b], gatherOffset[b + 2], length[b], length[b + 2], write[b],
                                 write[b + 2], current[b], current[b + 2], step[b], step[b + 2], read[b], read[b + 2],
                                 m);
            gathered = true;
        }
#endif
        if (apart) {
            for (int b = 0; b < 4 && !gathered; ++b)
                banks[b].readRun(current[b], step[b], write[b], read[b], m);
            for (int j = 0; j < m; ++j) {
                front(j0 + j, j);
                back(j0 + j, j);
            }
            for (int b = 0; b < 4; ++b)
                banks[b].writeRun(write[b], written[b], m);
            j0 += m;
        } else {
            for (int b = 0; b < 4; ++b)
                current[b] = _mm_add_ps(current[b], step[b]);
            front(j0, 0);
            for (int b = 0; b < 4; ++b)
                read[b][0] = banks[b].writeReadSample(write[b], written[b][0], current[b]);
            back(j0, 0);
            ++j0;
        }
    }

    chunkSumL = _mm_cvtsd_f64(magnitudes);
    chunkSumR = _mm_cvtsd_f64(_mm_unpackhi_pd(magnitudes, magnitudes));
    gainLeft.current = _mm_cvtsd_f64(gains);
    gainRight.current = _mm_cvtsd_f64(_mm_unpackhi_pd(gains, gains));
    feedRamp.current = fd;
    dryFeedRamp.current = df;
    inputGain.current = ig;
    for (int b = 0; b < 4; ++b) {
        banks[b].writeIndex = write[b];
        _mm_storeu_ps(banks[b].current, current[b]);
    }
    for (int s = 0; s < 2; ++s) {
        _mm_storeu_ps(diffusionPrev1[s], prev1[s]);
        _mm_storeu_ps(diffusionPrev2[s], prev2[s]);
        _mm_storeu_ps(feedbackVec[s], feedback[s]);
        _mm_storeu_ps(dampState[s], damp[s]);
    }
}

// The body compiled twice: for the x86-64 baseline, and with AVX, whose
// three-operand forms of the same instructions save the register copies
// (the arithmetic is the same, so is the output).
void ZMReverbHQSTEPCAIRN::runSegmentBaseline(float* left, float* right, int n) {
    runSegmentBody(left, right, n, false);
}

#if ZM_AVX_BUILDS
ZM_TARGET_AVX void ZMReverbHQSTEPCAIRN::runSegmentAvx(float* left, float* right, int n) {
    runSegmentBody(left, right, n, gatherPath && gatherReady);
}
#endif

void ZMReverbHQSTEPCAIRN::runSegment(float* left, float* right, int n) {
#if ZM_AVX_BUILDS
    if (avxPath) {
        runSegmentAvx(left, right, n);
        return;
    }
#endif
    runSegmentBaseline(left, right, n);
}

void ZMReverbHQSTEPCAIRN::useAvx(bool on) {
    avxPath = on && ZMCpuHasAvx();
    gatherPath = avxPath && ZMCpuHasAvx2();
}

void ZMReverbHQSTEPCAIRN::finishChunk(float* left, float* right, int n, bool periodEnd) {
    if (periodEnd) {
        trackSilence(chunkSumL, chunkSumR, kChunk);
        chunkSumL = 0.0;
        chunkSumR = 0.0;
    }
    if (n <= 0)
        return;
    // The wet signal is finite (its tank values are flushed).
    outputFilter.blockprocessRealFinite(wetL, wetR, n);
    if (crossfade.step != 0.0) {
        for (int j = 0; j < n; ++j) {
            const float g = static_cast<float>(crossfade.advance());
            left[j] += wetL[j] * g;
            right[j] += wetR[j] * g;
        }
        return;
    }
    // A resting crossfade: its first step leaves it where every later one
    // does, so one gain serves the whole chunk, eight samples at a time
    // with AVX, else four.
    const __m128 g = _mm_set1_ps(static_cast<float>(crossfade.advance()));
    int j = 0;
#if ZM_AVX_BUILDS
    if (avxPath)
        j = addWetAvx(left, right, wetL, wetR, n, _mm_cvtss_f32(g));
#endif
    for (; j + 4 <= n; j += 4) {
        _mm_storeu_ps(left + j, _mm_add_ps(_mm_loadu_ps(left + j), _mm_mul_ps(_mm_load_ps(wetL + j), g)));
        _mm_storeu_ps(right + j, _mm_add_ps(_mm_loadu_ps(right + j), _mm_mul_ps(_mm_load_ps(wetR + j), g)));
    }
    for (; j < n; ++j) {
        left[j] += wetL[j] * _mm_cvtss_f32(g);
        right[j] += wetR[j] * _mm_cvtss_f32(g);
    }
}

void ZMReverbHQSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
    if (!left || !right || count <= 0 || !linesOk) {
        // Nothing to render: only the silent flag may change.
        trackSilence(0.0, 0.0, 0);
        return;
    }
    // A decayed tail that is not fed plays nothing more: the dry signal
    // passes, and the state waits for the next feed.
    if (!feed && silent)
        return;
    // The wet chunks follow the control periods of the module's own grid,
    // so the output does not depend on how calls cut them: the output
    // filter moves once per period, the silence test sums whole periods.
    for (int i = 0; i < count;) {
        if (controlCounter == 0)
            outputFilter.clock(kindInUse, 0.99f * ZMClampUnit(values[kCutoff]) + 0.01f, resonance, kChunk);
        const int n = std::min(count - i, kChunk - controlCounter);
        runSegment(left + i, right + i, n);
        controlCounter += n;
        const bool periodEnd = controlCounter >= kChunk;
        finishChunk(left + i, right + i, n, periodEnd);
        i += n;
        if (periodEnd) {
            controlCounter = 0;
            selfclock();
            if (!feed && silent)
                return;  // decayed: the rest of the call stays dry
        }
    }
}
