#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMPrimeTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <emmintrin.h>

#include <algorithm>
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

inline float flushTiny(float v) {
    const float m = std::fabs(v);
    return (m >= kTinyValue && m <= kHugeValue) ? v : 0.0f;
}

// trunc(write index - distance), wrapped into the line.
inline int readIndex(int writeIndex, float distance, int length) {
    int i = static_cast<int>(static_cast<float>(writeIndex) - distance);
    if (i < 0)
        i += length;
    return static_cast<unsigned>(i) < static_cast<unsigned>(length) ? i : 0;
}

// flushTiny of four values.
inline __m128 flushTiny4(__m128 v) {
    const __m128 m = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    const __m128 keep = _mm_and_ps(_mm_cmpge_ps(m, _mm_set1_ps(kTinyValue)), _mm_cmple_ps(m, _mm_set1_ps(kHugeValue)));
    return _mm_and_ps(keep, v);
}

// readIndex of four distances against one write index.
inline void readIndex4(int* out, int writeIndex, const float* distance, int length) {
    const __m128i n = _mm_set1_epi32(length);
    __m128i i = _mm_cvttps_epi32(_mm_sub_ps(_mm_set1_ps(static_cast<float>(writeIndex)), _mm_loadu_ps(distance)));
    i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), n));
    // Unsigned i < length, with length positive: 0 <= i < length.
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(-1)), _mm_cmplt_epi32(i, n));
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(i, inside));
}

} // namespace

void ZMReverbHQSTEPCAIRN::Glide::tick(float value) {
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
    for (const Bank& b : banks) {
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
        Bank& bank = banks[b];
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
    // Lengths for the new rate, reached at once: the lines are cleared
    // below, and distances of the old rate could exceed shorter lines.
    timeFactor = 0.12231199f * noteFrequency(24.0f + 24.0f * timeGlide.current);
    computeLengths();
    for (Bank& bank : banks) {
        for (int k = 0; k < kLanes; ++k) {
            bank.current[k] = bank.target[k];
            bank.step[k] = 0.0f;
        }
    }
    updateDecayTime();
    updateGains();
    unprepare();
    prepare();
    feed = true;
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
    for (Bank& bank : banks)
        for (ZMArray<float>& line : bank.lines)
            if (line.data() != nullptr)
                std::memset(line.data(), 0, line.capacity() * sizeof(float));
    std::memset(nodes, 0, sizeof(nodes));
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
    const float reflectivity = ZMClampUnit(values[2]);
    inputGain.jumpTo(0.4 + 0.35 * static_cast<double>(reflectivity));
    timeGlide.jumpTo(ZMClampUnit(values[1]));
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
    constexpr float kLast = static_cast<float>(ZMSystemInfo::kNumNoteFreqs - 1);
    const float x = position > 0.0f ? std::min(position, kLast) : 0.0f;  // NaN as 0
    const int i = static_cast<int>(x);
    return systemInfo->noteFreqs[i][0] + (x - static_cast<float>(i)) * systemInfo->noteFreqs[i][1];
}

void ZMReverbHQSTEPCAIRN::roundLane(LaneLength& lane, float length) const {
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
        const float ratio = noteFrequency(36.0f + lo + static_cast<float>(i) * w);
        longLength[i] = sampleRate / ratio;
        shortLength[i] = sampleRate * kLadderRatios[i] / ratio;
    }
    for (int side = 0; side < 2; ++side) {
        const int* positions = side == 0 ? kLeftPositions : kRightPositions;
        Bank& diffusion = banks[side == 0 ? kLeftDiffusion : kRightDiffusion];
        Bank& tank = banks[side == 0 ? kLeftTank : kRightTank];
        for (int k = 0; k < kLanes; ++k) {
            roundLane(tank.lane[k], longLength[positions[k]]);
            roundLane(diffusion.lane[k], shortLength[positions[k]]);
            for (Bank* bank : {&tank, &diffusion}) {
                // The distance is kept inside the line whatever the length.
                const float limit = static_cast<float>(std::max(bank->length - 1, 1));
                bank->target[k] = std::clamp(bank->lane[k].length - samplePeriod, 1.0f, limit);
            }
            decayExponent[side][k] = sampleRate > 0.0f ? -3.0f * tank.lane[k].length / sampleRate : 0.0f;
        }
    }
}

void ZMReverbHQSTEPCAIRN::updateDecayTime() {
    decayTime = static_cast<float>(40.0 * static_cast<double>(timeFactor) * a0);
    decayTimeLimited = decayTime > kMaxDecayTime ? kMaxDecayTime : std::max(decayTime, samplePeriod);
}

void ZMReverbHQSTEPCAIRN::updateGains() {
    const float rt = decayTimeLimited > 0.0f ? decayTimeLimited : 1.0f;
    const int k = static_cast<int>(reflectivityGlide.current * 999.99994f);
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
    timeGlide.tick(ZMClampUnit(values[1]));
    reflectivityGlide.tick(ZMClampUnit(values[2]));
    timeFactor = 0.12231199f * noteFrequency(24.0f + 24.0f * timeGlide.current);
    updateDecayTime();
    updateGains();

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
        updateDecayTime();
        updateGains();
    }

    const float inv = systemInfo->cRateInv;
    for (Bank& bank : banks) {
        for (int k = 0; k < kLanes; ++k) {
            float s = (bank.target[k] - bank.current[k]) * inv;
            if (s > -kDistanceSnap && s < kDistanceSnap) {
                s = 0.0f;
                bank.current[k] = bank.target[k];
            }
            bank.step[k] = s;
        }
    }

    double gl = 0.0, gr = 0.0;
    outputGains(outputMode, values[4], gl, gr);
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
                outputFilter.prepare(kindInUse, 0.99f * ZMClampUnit(values[3]) + 0.01f, resonance);
                lastAppliedType = filterType;
            }
        } else {
            lastAppliedType = filterType;
        }
    }
    if (filterType == lastAppliedType)
        crossfade.setTarget(1.0);

    inputGain.setTarget(0.4 + 0.35 * static_cast<double>(ZMClampUnit(values[2])));

    for (ZMParamSmoother* ramp : {&gainLeft, &gainRight, &feedRamp, &dryFeedRamp, &crossfade, &inputGain})
        ramp->clock();
}

void ZMReverbHQSTEPCAIRN::processSide(int side, float in) {
    // The four lanes of a bank run side by side (the same arithmetic per
    // lane as one lane at a time); only the line writes and reads go lane
    // by lane. Every lane writes its line before any lane reads, as each
    // lane's own read follows its own write.
    static_assert(kLanes == 4, "one vector holds the four lanes");
    Bank& dif = banks[side == 0 ? kLeftDiffusion : kRightDiffusion];
    Bank& tank = banks[side == 0 ? kLeftTank : kRightTank];
    float* prev1 = diffusionPrev1[side];
    float* prev2 = diffusionPrev2[side];
    const __m128 allpass = _mm_set1_ps(kAllpass);

    const int wd = dif.writeIndex;
    const __m128 x = _mm_add_ps(_mm_set1_ps(in), _mm_loadu_ps(feedbackVec[side]));
    const __m128 y = _mm_add_ps(_mm_mul_ps(allpass, x), _mm_loadu_ps(prev2));
    _mm_storeu_ps(nodes[side], y);
    alignas(16) float written[kLanes];
    _mm_store_ps(written, flushTiny4(_mm_sub_ps(x, _mm_mul_ps(allpass, y))));
    alignas(16) int at[kLanes];
    readIndex4(at, wd, dif.current, dif.length);
    alignas(16) float read[kLanes];
    for (int k = 0; k < kLanes; ++k)
        dif.lines[k].data()[wd] = written[k];
    for (int k = 0; k < kLanes; ++k)
        read[k] = dif.lines[k].data()[at[k]];
    _mm_storeu_ps(prev2, _mm_loadu_ps(prev1));
    _mm_storeu_ps(prev1, _mm_load_ps(read));
    dif.writeIndex = wd + 1 >= dif.length ? 0 : wd + 1;

    const int wt = tank.writeIndex;
    float* out = tankOut[side];
    _mm_store_ps(written, flushTiny4(y));
    readIndex4(at, wt, tank.current, tank.length);
    for (int k = 0; k < kLanes; ++k)
        tank.lines[k].data()[wt] = written[k];
    for (int k = 0; k < kLanes; ++k)
        out[k] = tank.lines[k].data()[at[k]];
    tank.writeIndex = wt + 1 >= tank.length ? 0 : wt + 1;
}

void ZMReverbHQSTEPCAIRN::finishChunk(float* left, float* right, int n, bool periodEnd) {
    for (int j = 0; j < n; ++j) {
        chunkSumL += std::fabs(wetL[j]);
        chunkSumR += std::fabs(wetR[j]);
    }
    if (periodEnd) {
        trackSilence(chunkSumL, chunkSumR, kChunk);
        chunkSumL = 0.0;
        chunkSumR = 0.0;
    }
    if (n <= 0)
        return;
    outputFilter.blockprocessReal(wetL, wetR, n);
    for (int j = 0; j < n; ++j) {
        const float g = static_cast<float>(crossfade.advance());
        left[j] += wetL[j] * g;
        right[j] += wetR[j] * g;
    }
}

void ZMReverbHQSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
    if (!left || !right || count <= 0 || !linesReady()) {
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
    int filled = 0;      // samples of the current period in this call
    int chunkStart = 0;  // where they begin in the buffers
    for (int i = 0; i < count; ++i) {
        if (controlCounter == 0 && filled == 0)
            outputFilter.clock(kindInUse, 0.99f * ZMClampUnit(values[3]) + 0.01f, resonance, kChunk);
        const double gl = gainLeft.advance();
        const double gr = gainRight.advance();
        const double fd = feedRamp.advance();
        const double df = dryFeedRamp.advance();
        const double ig = inputGain.advance();
        for (Bank& bank : banks)
            _mm_storeu_ps(bank.current, _mm_add_ps(_mm_loadu_ps(bank.current), _mm_loadu_ps(bank.step)));

        const float inScale = static_cast<float>(ig * fd * (1.0 + (gl - 1.0) * df));
        processSide(0, left[i] * inScale);
        processSide(1, right[i] * inScale);

        // Damping, then the lanes mixed back into the feedback: the four
        // lanes of a side side by side, the sums in lane order.
        const __m128 dampL = flushTiny4(_mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(dampA[0]), _mm_loadu_ps(tankOut[0])),
                                                   _mm_mul_ps(_mm_loadu_ps(dampB[0]), _mm_loadu_ps(dampState[0]))));
        const __m128 dampR = flushTiny4(_mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(dampA[1]), _mm_loadu_ps(tankOut[1])),
                                                   _mm_mul_ps(_mm_loadu_ps(dampB[1]), _mm_loadu_ps(dampState[1]))));
        _mm_storeu_ps(dampState[0], dampL);
        _mm_storeu_ps(dampState[1], dampR);
        float sumL = 0.0f;
        float sumR = 0.0f;
        for (int k = 0; k < kLanes; ++k) {
            sumL += dampState[0][k];
            sumR += dampState[1][k];
        }
        // hL[k] = left lane (k + 1) & 3, hR[k] = right lane (k + 3) & 3, each
        // less half its side's sum.
        const __m128 hL = _mm_sub_ps(_mm_shuffle_ps(dampL, dampL, _MM_SHUFFLE(0, 3, 2, 1)), _mm_set1_ps(sumL * 0.5f));
        const __m128 hR = _mm_sub_ps(_mm_shuffle_ps(dampR, dampR, _MM_SHUFFLE(2, 1, 0, 3)), _mm_set1_ps(sumR * 0.5f));
        const __m128 butterfly = _mm_set1_ps(kButterfly);
        _mm_storeu_ps(feedbackVec[0], _mm_mul_ps(_mm_add_ps(hL, hR), butterfly));
        _mm_storeu_ps(feedbackVec[1], _mm_mul_ps(_mm_sub_ps(hL, hR), butterfly));
        const float outL = feedbackVec[0][2] + feedbackVec[0][3] + feedbackVec[1][0] + feedbackVec[1][1];
        const float outR = feedbackVec[1][2] + feedbackVec[1][3] + feedbackVec[0][0] + feedbackVec[0][1];

        left[i] = static_cast<float>(left[i] * (1.0 + (gl - 1.0) * fd * df));
        right[i] = static_cast<float>(right[i] * (1.0 + (gr - 1.0) * fd * df));
        wetL[filled] = static_cast<float>(((1.0 - gl) * df + gl) * outL);
        wetR[filled] = static_cast<float>(((1.0 - gr) * df + gr) * outR);
        ++filled;
        if (++controlCounter >= kChunk) {
            finishChunk(left + chunkStart, right + chunkStart, filled, true);
            chunkStart += filled;
            filled = 0;
            controlCounter = 0;
            selfclock();
            if (!feed && silent)
                return;  // decayed: the rest of the call stays dry
        }
    }
    finishChunk(left + chunkStart, right + chunkStart, filled, false);
}
