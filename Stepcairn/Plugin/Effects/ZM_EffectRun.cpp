#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Effects/ZMMotionTables.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int kTieValueMode = 13;  // switches from start to end after one step
constexpr double kFollowerFloor = 1e-18;

// v within 0 to 1; not a number gives 0.
float clampUnit(float v) {
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Modules whose parameter 4 is the run's mix and attribute 4 its mix mode:
// every FX id except the tail modules, which mix themselves.
bool playsThroughRunMixer(int id) {
    return id >= 0 && id < kNumFXTypes && id != kFXDelay && id != kFXReverb && id != kFXReverb2;
}

bool isCurveMode(int mode) {
    return mode >= kMotionFirstCurve && mode <= kMotionLastCurve;
}

// The value of a curve motion at curve value w: bipolar curves swing around
// the start by the depth 2 end - 1, the others run from start to end.
float curveMotion(const ZMParamMotion& m, int curve, float w) {
    if (motiondatabipo[curve])
        return clampUnit(m.startValue + (2.0f * m.endValue - 1.0f) * w);
    return m.startValue + (m.endValue - m.startValue) * w;
}

// Stepped random: the glide per control tick is spread over the step's
// whole ticks, at least one.
int glideTicks(int stepLength) {
    return std::max(1, stepLength / ZM_EffectRun::kControlPeriod);
}

double boundRunSamples(double runSamples) {
    if (!(runSamples >= 1.0))
        return 1.0;
    return std::min(runSamples, static_cast<double>(INT_MAX));
}

}  // namespace

ZM_EffectRun::ZM_EffectRun(QXSystemInfo& info)
    : systemInfo(&info),
      effect(nullptr),
      tailDelay(nullptr),
      tailReverb(nullptr),
      tailReverb2(nullptr),
      mixer(0, 1.0f),
      motions{},
      followers{},
      controlCountdown(kControlPeriod),
      elapsed(0),
      runLength(0),
      position(0.0),
      positionStep(0.0),
      workL{},
      workR{},
      randomGlide{},
      randomValue{},
      fadeIn(true),
      fadeOut(true),
      useMixer(false),
      continuesPrevious(false),
      activeParams(0),
      runSamplesUsed(1.0),
      ticks(0) {
    for (int i = 0; i < kNumMotions; ++i) {
        randomCountdown[i] = kControlPeriod;
        randomStepLength[i] = 100;
    }
}

void ZM_EffectRun::setTailEffects(ZMTailEffect* delay, ZMTailEffect* reverb, ZMTailEffect* reverb2) {
    tailDelay = delay;
    tailReverb = reverb;
    tailReverb2 = reverb2;
}

bool ZM_EffectRun::isTailModule(const ZMEffect* module) const {
    if (module == nullptr)
        return false;
    return module == static_cast<const ZMEffect*>(tailDelay) || module == static_cast<const ZMEffect*>(tailReverb)
           || module == static_cast<const ZMEffect*>(tailReverb2);
}

float ZM_EffectRun::startValue(int i, double runSamples) {
    const ZMParamMotion& m = motions[i];
    if (m.mode == kMotionSteppedRandom) {
        const float d = m.endValue - m.startValue;
        const float r1 = getRandValue();
        const float r2 = getRandValue();
        randomValue[i] = m.startValue + r1 * d;
        const int steps = static_cast<int>(m.motionParam1 * 15.9f) + 1;
        const int stepLength = std::max(1, static_cast<int>(runSamples / steps));
        randomStepLength[i] = stepLength;
        randomCountdown[i] = stepLength;
        randomGlide[i] = (r2 * d - r1 * d) / static_cast<float>(glideTicks(stepLength));
        return randomValue[i];
    }
    if (m.mode == kMotionEnvelopeFollower) {
        const double attackMs = 2000.0 * m.motionParam1 * m.motionParam1 + 1.0;
        const double releaseMs = 4000.0 * m.motionParam2 + 2.0;
        const double fs = static_cast<double>(static_cast<int>(systemInfo->sampleRate));
        followers[i].attackCoef = std::pow(0.01, 1000.0 / (fs * attackMs));
        followers[i].releaseCoef = std::pow(0.01, 1000.0 / (fs * releaseMs));
        return m.startValue;
    }
    if (isCurveMode(m.mode)) {
        const int curve = m.mode - kMotionFirstCurve;
        return curveMotion(m, curve, motiondata[curve][0]);
    }
    return m.startValue;
}

void ZM_EffectRun::prepare(double runSamples, ZMEffect* module, ZM_SLM_SPECIAL* slot, bool noMixer) {
    const double length = boundRunSamples(runSamples);
    effect = module;
    useMixer = module != nullptr && module->numParams >= static_cast<unsigned>(kNumMotions) && !noMixer
               && playsThroughRunMixer(module->id);
    activeParams =
        module != nullptr ? static_cast<int>(std::min(module->numParams, static_cast<unsigned>(kNumMotions))) : 0;

    if (module != nullptr) {
        // The editor and host parameters may write the slot meanwhile: work
        // from one copy.
        const ZM_SLM_SPECIAL setting = slot != nullptr ? slot->sharedCopy() : ZM_SLM_SPECIAL{};
        for (int i = 0; i < activeParams; ++i) {
            motions[i] = setting.motions[i];
            motions[i].boundValues(i == kNumMotions - 1 ? 1.0f : 0.0f);
            module->setParameter(static_cast<unsigned>(i), clampUnit(startValue(i, length)));
        }
        for (int k = 0; k < ZM_SLM_SPECIAL::kNumAttributeKeys; ++k)
            if (const std::optional<int>& choice = setting.attributes[static_cast<std::size_t>(k)])
                module->setAttribute(k, *choice);

        mixer.setMode(useMixer ? module->getAttribute(ZMEffect::kMixModeAttribute) : 0);
        if (fadeIn) {
            // Start from dry 1, wet 0 at once, then ramp to the mode's gains.
            mixer.setBypass(true);
            mixer.jumpToTargets();
        }
        mixer.setBypass(false);
        mixer.setMix(useMixer ? module->values[ZMEffect::kMixParam] : 1.0f);
    }

    for (ZMTailEffect* tail : {tailDelay, tailReverb, tailReverb2})
        if (tail != nullptr)
            tail->feed = false;
    if (isTailModule(module)) {
        // The tail carries over: no prepare, no fade-in, no fade-out.
        static_cast<ZMTailEffect*>(module)->startFeed();
        mixer.jumpToTargets();
        fadeOut = false;
    } else if (module != nullptr) {
        module->prepareWithTotalRunTime(length, continuesPrevious);
    }

    controlCountdown = kControlPeriod;
    elapsed = 0;
    runLength = static_cast<int>(length);
    position = 0.0;
    positionStep = kControlPeriod / length;
    runSamplesUsed = length;
    ticks = 0;
}

void ZM_EffectRun::updateFollowers(const float* left, int count) {
    for (int i = 0; i < activeParams; ++i) {
        if (motions[i].mode != kMotionEnvelopeFollower)
            continue;
        ZMEnvelopeFollower& fol = followers[i];
        double level = fol.level;
        for (int s = 0; s < count; ++s) {
            const double x = std::fabs(static_cast<double>(left[s]));
            const double c = level >= x ? fol.releaseCoef : fol.attackCoef;
            level = (level - x) * c + x;
        }
        // A bad input sample must not stick for ever; a decayed level stops
        // short of the denormal range.
        if (!std::isfinite(level) || level < kFollowerFloor)
            level = 0.0;
        fol.level = level;
    }
}

void ZM_EffectRun::renderChunk(float* left, float* right, int count) {
    if (count <= 0)
        return;
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(count);
    std::memcpy(workL, left, bytes);
    std::memcpy(workR, right, bytes);
    effect->blockprocessWet(workL, workR, count);
    mixer.doMix(left, right, workL, workR, static_cast<unsigned>(count));
    elapsed = elapsed > INT_MAX - count ? INT_MAX : elapsed + count;
    controlCountdown -= count;
}

float ZM_EffectRun::tickValue(int i) {
    const ZMParamMotion& m = motions[i];
    const float s = m.startValue;
    const float e = m.endValue;
    switch (m.mode) {
    case kMotionSteppedRandom: {
        const bool glide = m.motionParam2 > 0.5f;
        if (glide)
            randomValue[i] += randomGlide[i];
        randomCountdown[i] -= kControlPeriod;
        if (randomCountdown[i] > 0)
            return randomValue[i];
        randomCountdown[i] = randomStepLength[i];
        const float target = s + (e - s) * getRandValue();
        if (glide) {
            randomGlide[i] = (target - randomValue[i]) / static_cast<float>(glideTicks(randomStepLength[i]));
            return randomValue[i];
        }
        randomValue[i] = target;
        return target;
    }
    case kMotionEnvelopeFollower: {
        const float level = static_cast<float>(followers[i].level);
        const float shaped = 1.0f - (1.0f - level) * (1.0f - level);
        return clampUnit(s + (2.0f * e - 1.0f) * shaped);
    }
    case kTieValueMode:
        return static_cast<double>(elapsed) < systemInfo->samplesPerStep ? s : e;
    default:
        if (!isCurveMode(m.mode))
            return s;
        return curveMotion(m, m.mode - kMotionFirstCurve, motionCurveAt(m.mode - kMotionFirstCurve, position));
    }
}

void ZM_EffectRun::controlTick(bool& pastEnd) {
    controlCountdown = kControlPeriod;
    ++ticks;
    // From the tick count rather than by summing steps, so that a run of a
    // whole number of ticks ends exactly at 1.
    const double t = static_cast<double>(ticks) * kControlPeriod / runSamplesUsed;
    position = std::min(t, 1.0);
    if (t > 1.0) {
        pastEnd = true;
    } else {
        for (int i = 0; i < activeParams; ++i)
            effect->setParameter(static_cast<unsigned>(i), clampUnit(tickValue(i)));
    }
    // Only a changed mix goes to the mixer, and none during a fade to dry:
    // a new target restarts the mixer's ramp, which would stretch a fade
    // that a tick falls into. The next prepare sets the mix again.
    if (useMixer && !mixer.isBypassed() && effect->values[ZMEffect::kMixParam] != mixer.getMix())
        mixer.setMix(effect->values[ZMEffect::kMixParam]);
    effect->clock();
}

void ZM_EffectRun::process(float* left, float* right, int count) {
    if (count < 0)
        return;
    for (ZMTailEffect* tail : {tailDelay, tailReverb, tailReverb2})
        if (tail != nullptr && static_cast<ZMEffect*>(tail) != effect && tail->isRinging())
            tail->blockprocessWet(left, right, count);
    if (effect == nullptr || count == 0)
        return;

    // Once the run has passed its end, the followers rest for the rest of
    // this call.
    bool pastEnd = false;
    while (count > 0) {
        const int n = std::min(controlCountdown, count);
        if (!pastEnd)
            updateFollowers(left, n);
        const long long fadePoint = static_cast<long long>(runLength) - kControlPeriod;
        if (fadeOut && elapsed <= fadePoint && fadePoint < static_cast<long long>(elapsed) + n) {
            const int before = static_cast<int>(fadePoint - elapsed);
            renderChunk(left, right, before);
            mixer.setBypass(true);
            renderChunk(left + before, right + before, n - before);
        } else {
            renderChunk(left, right, n);
        }
        left += n;
        right += n;
        count -= n;
        if (controlCountdown == 0)
            controlTick(pastEnd);
    }
}

void ZM_EffectRun::forceStop() {
    for (ZMTailEffect* tail : {tailDelay, tailReverb, tailReverb2})
        if (tail != nullptr)
            tail->endFeed();
    if (effect != nullptr && !isTailModule(effect)) {
        elapsed = runLength - (kControlPeriod + 1);
        fadeOut = true;
    }
}
