/*
 * A stereo phaser. Each channel runs its input plus a scaled feedback sample through a chain of
 * all-pass stages, then mixes depth times the result with 0.75 of the dry signal. setParameter and
 * the LFO in clock() move a sweep phase. phasecalc() turns that phase into per-stage coefficient
 * targets for the two ZMETOASSE ramps. clock() derives per-sample increments toward those targets,
 * and blockprocessWet advances them sample by sample. prepare() must run before processing so that
 * ramps, feedback and states start settled.
 */
#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDryPart = 0.75f;
// Offsets that keep denormals out of the recursion. The stage offset
// changes its sign every sample: a constant one would add up over the
// stages and be amplified by the feedback into an audible-level DC offset
// on silence; alternating, it keeps the states away from denormals without
// adding DC.
constexpr float kStageOffset = 1e-10f;
constexpr float kOutputOffset = 7.5e-11f;

const char* const kStageNames[] = {"3 Stages", "4 Stages", "5 Stages", "6 Stages", "7 Stages", "8 Stages"};
const char* const kInvertNames[] = {"Normal", "Invert"};
const char* const kPhaseModeNames[] = {"Phase Direct", "Phase Lfo Sync", "Phase Lfo Free"};

// Brings an option into 0 ... count - 1: -1 gives 0, and 9 with count 6 gives 5.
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

float* allocateLanes(int lanes) {
    // The three blocks are zeroed, so a new ramp starts at 0 with no movement.
    void* block = _aligned_malloc_impl(sizeof(float) * static_cast<std::size_t>(lanes), 16);
    if (!block)
        throw std::bad_alloc();
    std::memset(block, 0, sizeof(float) * static_cast<std::size_t>(lanes));
    return static_cast<float*>(block);
}

}  // namespace

template <int N>
ZMETOASSE<N>::ZMETOASSE(ZMSystemInfo* info) : target(nullptr),
                                              current(nullptr),
                                              increment(nullptr),
                                              systemInfo(info) {
    // If a later block fails, the earlier blocks are freed here because the destructor never runs
    // for a constructor that throws; the block that failed is still nullptr.
    try {
        target = allocateLanes(N);
        current = allocateLanes(N);
        increment = allocateLanes(N);
    } catch (...) {
        _aligned_free_impl(target);
        _aligned_free_impl(current);
        throw;
    }
}

template <int N>
ZMETOASSE<N>::~ZMETOASSE() {
    _aligned_free_impl(target);
    _aligned_free_impl(current);
    _aligned_free_impl(increment);
}

template class ZMETOASSE<8>;

ZMQuorvexPhaser::ZMQuorvexPhaser(int id, ZMSystemInfo& info)
    : ZMEffect(id, kNumParams, info, nullptr),
      rampLeft(&info),
      rampRight(&info),
      feedbackInfo(&info) {
    // Name and parameter names are written before setParameter so that the base class already
    // holds them.
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Phaser");
    const char* const names[kNumParams] = {"Phase", "Feedback", "Depth", "Width"};
    for (int i = 0; i < kNumParams; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);

    // The sweep range must exist before the first setParameter(kPhase), because phasecalc reads
    // it.
    onSRATEChange();
    setParameter(kPhase, 0.2f);
    setParameter(kFeedback, 0.7f);
    setParameter(kDepth, 0.7f);
    setParameter(kWidth, 0.7f);

    // The width offset starts at 0 although "Width" holds 0.7; it follows
    // the parameter from its next change.
    widthOffset = 0.0f;
    stages = kMinStages;
    invert = 0;
    mixerMode = 0;
    phaseMode = PhaseDirect;
    phase = 0.0f;
    phaseIncrement = 0.0f;
    // Clears states and feedback samples before they are registered, so the memory manager sees
    // them zeroed.
    reset();

    if (memoryManager) {
        memoryManager->addMemory(statesLeft, sizeof(statesLeft), 0.0f);
        memoryManager->addMemory(statesRight, sizeof(statesRight), 0.0f);
        memoryManager->addMemory(&feedbackLeft, sizeof(feedbackLeft), 0.0f);
        memoryManager->addMemory(&feedbackRight, sizeof(feedbackRight), 0.0f);
    }
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMQuorvexPhaser::~ZMQuorvexPhaser() {
    if (memoryManager) {
        memoryManager->removeMemory(statesLeft);
        memoryManager->removeMemory(statesRight);
        memoryManager->removeMemory(&feedbackLeft);
        memoryManager->removeMemory(&feedbackRight);
    }
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMQuorvexPhaser::onSRATEChange() {
    // The sweep bounds are fractions of the sample rate: at 48 kHz they are about 0.01833 and
    // 0.06667.
    sweepLow = 880.0f / systemInfo->sampleRate;
    sweepHigh = 3200.0f / systemInfo->sampleRate;
}

float ZMQuorvexPhaser::sineApprox(float x) {
    return ZMKernels::polySine(x);
}

float ZMQuorvexPhaser::coefficient(float e) const {
    return ZMKernels::phaserSweepCoefficient(e, sweepLow, sweepHigh);
}

void ZMQuorvexPhaser::phasecalc() {
    // Maps the phase 0 ... 2π to an angle of -π ... π. With Phase 0.2 the phase is 1.2566 and e is
    // -1.885; a width offset of 1.0996 puts the right channel at -0.785.
    const float e = phase - kPi;
    const float left = coefficient(e);
    float eRight = widthOffset + e;
    // Wraps the right angle back into range: phase 6.0 with offset 1.5708 gives 4.429, which
    // becomes -1.854.
    if (eRight >= kPi)
        eRight -= kTwoPi;
    const float right = coefficient(eRight);
    // All eight lanes get the same target, so a stage count raised later finds its stages already
    // swept.
    for (int i = 0; i < kMaxStages; ++i) {
        rampLeft.target[i] = left;
        rampRight.target[i] = right;
    }
}

void ZMQuorvexPhaser::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    const float v = ZMClampUnit(value);
    switch (index) {
    case kPhase:
        if (phaseMode == PhaseDirect) {
            // Direct mode moves the sweep at once; no increment is kept.
            phase = kTwoPi * v;
            phasecalc();
        } else if (phaseMode == PhaseLfoSync) {
            const ZMSyncList* list = getPhaserSyncList();
            const ZMSyncListEntry& entry = list->getEntry(v);
            // The sync period is a whole number of samples, so a period below one sample leaves
            // the LFO stopped.
            const int period = static_cast<int>(systemInfo->samplesPerBeat * entry.length);
            // The increment is in radians per control tick: cRate samples per tick over period
            // samples per cycle.
            phaseIncrement = period > 0 ? kTwoPi * systemInfo->cRate / static_cast<float>(period) : 0.0f;
        } else {
            // The free period runs from 1.0001 s at v = 0 down to 0.0801 s (about 12.5 Hz) at v =
            // 1.
            const float period = (1.0001f - 0.92f * v) * systemInfo->sampleRate;
            const float increment = kTwoPi * systemInfo->cRate / period;
            // Capped at π, so one tick never advances more than half a cycle.
            phaseIncrement = increment < kPi ? increment : kPi;
        }
        break;
    case kFeedback:
        // Feedback ends at 0.9 so the loop gain stays below 1; clock() reaches it through a ramp.
        feedbackGoal = 0.9f * v;
        break;
    case kDepth:
        depth = v;
        break;
    case kWidth:
        widthOffset = v * kHalfPi;
        break;
    default:
        break;
    }
}

void ZMQuorvexPhaser::setAttribute(int index, int value) {
    switch (index) {
    case kStagesAttribute:
        // Option 0 ... 5 maps to 3 ... 8 stages; getAttribute subtracts kMinStages again.
        stages = clampOption(value, kMaxStages - kMinStages + 1) + kMinStages;
        break;
    case kInvertAttribute:
        invert = clampOption(value, 2);
        break;
    case kPhaseModeAttribute:
        phaseMode = clampOption(value, kNumPhaseModes);
        break;
    case kMixModeAttribute:
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMQuorvexPhaser::getAttribute(int index) const {
    switch (index) {
    case kStagesAttribute:
        return stages - kMinStages;
    case kInvertAttribute:
        return invert;
    case kPhaseModeAttribute:
        return phaseMode;
    case kMixModeAttribute:
        return mixerMode;
    default:
        return 0;
    }
}

void ZMQuorvexPhaser::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kStagesAttribute:
        appendNames(kStageNames, out);
        break;
    case kInvertAttribute:
        appendNames(kInvertNames, out);
        break;
    case kPhaseModeAttribute:
        appendNames(kPhaseModeNames, out);
        break;
    case kMixModeAttribute:
        appendNames(ZMDryWetMixer::kModeNames, out);
        break;
    default:
        break;
    }
}

void ZMQuorvexPhaser::clock() {
    if (phaseMode != PhaseDirect) {
        phase += phaseIncrement;
        // A single subtraction suffices because phaseIncrement is at most π.
        if (phase >= kTwoPi)
            phase -= kTwoPi;
        phasecalc();
    }
    // cRateInv is one over the samples per tick, so each ramp reaches its target in exactly one
    // tick.
    const float inv = rampLeft.systemInfo->cRateInv;
    for (ZMETOASSE<kMaxStages>* ramp : {&rampLeft, &rampRight}) {
        for (int i = 0; i < kMaxStages; ++i) {
            const float inc = (ramp->target[i] - ramp->current[i]) * inv;
            // Tiny steps snap to the target, so values settle exactly instead of creeping.
            if (std::fabs(inc) < 1e-10f) {
                ramp->increment[i] = 0.0f;
                ramp->current[i] = ramp->target[i];
            } else {
                ramp->increment[i] = inc;
            }
        }
    }
    feedbackTarget = feedbackGoal;
    // Feedback ramps in double, so that a small increment added over many samples does not lose
    // precision.
    feedbackIncrement = (feedbackTarget - feedbackCurrent) * static_cast<double>(feedbackInfo->cRateInv);
    if (std::fabs(feedbackIncrement) < 1e-8) {
        feedbackIncrement = 0.0;
        feedbackCurrent = feedbackTarget;
    }
}

bool ZMQuorvexPhaser::prepare() {
    if (phaseMode != PhaseDirect)
        phase = 0.0f;
    reset();
    // Currents jump to the old targets, and phasecalc below sets new ones, so the first tick ramps
    // from the old sweep to the new.
    for (ZMETOASSE<kMaxStages>* ramp : {&rampLeft, &rampRight}) {
        for (int i = 0; i < kMaxStages; ++i) {
            ramp->current[i] = ramp->target[i];
            ramp->increment[i] = 0.0f;
        }
    }
    feedbackTarget = feedbackGoal;
    feedbackCurrent = feedbackGoal;
    feedbackIncrement = 0.0;
    // The LFO stays still until the next Phase value sets a rate for the current mode.
    phaseIncrement = 0.0f;
    phasecalc();
    return true;
}

void ZMQuorvexPhaser::reset() {
    for (int i = 0; i < kMaxStages; ++i) {
        statesLeft[i] = 0.0f;
        statesRight[i] = 0.0f;
    }
    feedbackLeft = 0.0f;
    feedbackRight = 0.0f;
}

bool ZMQuorvexPhaser::needsClock() const {
    return true;
}

void ZMQuorvexPhaser::blockprocessWet(float* left, float* right, int count) {
    float* const aL = rampLeft.current;
    float* const aR = rampRight.current;
    const float* const incL = rampLeft.increment;
    const float* const incR = rampRight.increment;
    // Invert flips only the feedback sign, not the output.
    const float sign = invert ? -1.0f : 1.0f;
    const int n = stages;
    // Negated before the first sample, so the sign keeps alternating from where the last call
    // stopped.
    float offset = offsetSign * kStageOffset;

    for (int i = 0; i < count; ++i) {
        offset = -offset;
        feedbackCurrent += feedbackIncrement;
        const float k = static_cast<float>(feedbackCurrent) * sign;
        const float xl = left[i];
        const float xr = right[i];
        float inL = k * feedbackLeft + xl + offset;
        float inR = k * feedbackRight + xr + offset;

        // The currents advance before the chain, so this sample already uses its ramped
        // coefficient.
        for (int j = 0; j < kMaxStages; ++j) {
            aL[j] += incL[j];
            aR[j] += incR[j];
        }

        // After the call inL and inR hold the chain's outputs, which become the next feedback
        // samples.
        ZMKernels::phaserChainStereo<false>(inL, inR, aL, aR, statesLeft, statesRight, n, offset);

        feedbackLeft = inL;
        feedbackRight = inR;
        // Depth scales only the wet part. With depth 0.7, a wet 0.5 and a dry 1.0 give 0.35 + 0.75
        // plus the offset.
        left[i] = depth * inL + kDryPart * xl + kOutputOffset;
        right[i] = depth * inR + kDryPart * xr + kOutputOffset;
    }
    // Stores the sign of the last sample's offset for the next call.
    offsetSign = offset > 0.0f ? 1.0f : -1.0f;

    // A non-finite input sample leaves NaN or infinity in the all-pass
    // states and the feedback samples, where the recursion would keep it
    // for good: once per call, such states start again from rest. Every
    // stage's output passes through the stages after it, so a stage state
    // that is not finite makes the chain's output, the feedback sample, not
    // finite in the same sample; testing the two feedback samples covers
    // the states (stages left out by a smaller stage count were tested so
    // while they played).
    if (!(std::isfinite(feedbackLeft) && std::isfinite(feedbackRight)))
        reset();
}

void ZMQuorvexPhaser::getParameterValueString(unsigned index, float value, char* out) {
    // Out-of-range indices leave out untouched.
    if (index >= static_cast<unsigned>(kNumParams))
        return;
    if (index == kPhase && phaseMode == PhaseLfoSync) {
        ZMFormatValueText(out, "%s", getPhaserSyncList()->getEntry(value).name);
        return;
    }
    // A value of 0.7 shows as "70.00".
    ZMFormatValueText(out, "%3.2f", static_cast<double>(value * 100.0f));
}
