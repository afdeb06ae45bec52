// The Envelope, Filter, FX1 and FX2 lanes: their step starts, off actions
// and processors.
//
// Envelope: the AMP module through envRun, with an envelope preset (1 to
// 20) or a user slot (21 to 24, played on the AMP whatever its type).
// Filter: presets 1 to 10 drive the multimode filter and 11 to 20 the vowel
// filter directly, with an 80-sample (at 44.1 kHz) crossfade from the lane
// input at the run's start and back to it at its end, and for some presets
// a cutoff or vowel-mix motion every 32 samples; user slots run either
// filter (FILTER type: the multimode filter, any other: the vowel filter)
// through filterRun. FX1, FX2: the module of the slot's type in the lane's
// bank, through the bank's run; its DELAY, REVERB and REVERB 2 ring on after
// their runs.
//
// A step index the Envelope or Filter lane cannot play (a step random that
// gives 0, or a value beyond the user slots) makes the step off; the FX
// lanes play min(index, 23) of the index taken as unsigned, so that -1
// plays U4.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int kNumPresets = 20;
constexpr int kLastIndex = 23;              // U4
constexpr int kNumFilterCurvePresets = 10;  // indices 0 to 9: multimode filter
constexpr float kFilterPresetResonance = 0.88f;
constexpr int kFilterFadeAt44k = 80;  // crossfade samples at 44.1 kHz
constexpr int kControlPeriod = ZM_EffectRun::kControlPeriod;

// FX types that fade in and out on every step, repeated or not.
bool alwaysFades(int type) {
    return type == kFXGrain || type == kFXPhaser || type == kFXVinyl;
}

// A step-random result as a step value: truncated; not a number gives 0,
// and a value far outside every range stays outside them.
int stepValueOf(float r) {
    if (!(r > -1000.0f && r < 1000.0f))
        return r >= 1000.0f ? 1000 : 0;
    return static_cast<int>(r);
}

// The vowel presets (indices 10 to 19): Vowel A, and Vowel B where the
// preset sets it (negative: keep the last one).
struct VowelPreset {
    float vowelA;
    float vowelB;
};
constexpr VowelPreset kVowelPresets[kNumPresets - kNumFilterCurvePresets] = {
    {0.33f, -1.0f}, {0.84f, -1.0f}, {1.0f, -1.0f}, {0.17f, -1.0f}, {0.0f, -1.0f},
    {0.33f, 1.0f},  {0.33f, 1.0f},  {0.33f, 1.0f}, {0.0f, 1.0f},   {1.0f, 0.33f},
};

float fraction(double x) {
    return static_cast<float>(x - std::floor(x));
}

}  // namespace

// ---- Step starts.

void ZMGridwarpEngine::startEffectLane(int lane, int value, int v, double runLength, bool muted, int auditionLane) {
    if (value == kStepTie)
        return;
    if (value == kStepOff) {
        if (lane == kEnvelope)
            stopEnvelope();
        else if (lane == kFilter)
            stopFilter();
        else
            stopFX(lane);
        return;
    }
    int resolved = value;
    if (value == kStepRandom) {
        switch (lane) {
        case kEnvelope:
            resolved = stepValueOf(getStepRndEnv());
            break;
        case kFilter:
            resolved = stepValueOf(getStepRndFilter());
            break;
        case kFX1:
            resolved = stepValueOf(getStepRndFX1());
            break;
        default:
            resolved = stepValueOf(getStepRndFX2());
            break;
        }
    }
    const int index = resolved - 1;
    switch (lane) {
    case kEnvelope:
        if (index < 0 || index > kLastIndex)
            stopEnvelope();
        else
            startEnvelope(index, runLength, envelopeNextIsOff(v, muted, auditionLane));
        break;
    case kFilter:
        if (index < 0 || index > kLastIndex)
            stopFilter();
        else
            startFilter(index, runLength, filterNextValue(v, muted, auditionLane));
        break;
    default:
        startFX(lane, resolved, runLength, fxNextValue(lane, v, muted, auditionLane));
        break;
    }
}

void ZMGridwarpEngine::startEnvelope(int index, double runLength, bool fadeOutAtEnd) {
    ZM_SLM_SPECIAL* slot = index < kNumPresets ? &s_EnvelopeData[index] : &envSlots[index - kNumPresets];
    const bool wasActive = laneActive[kEnvelope];
    envRun.fadeIn = !wasActive;
    envRun.fadeOut = fadeOutAtEnd;
    amp.keepSmoothing = wasActive;
    envRun.prepare(runLength, &amp, slot, false);
    laneActive[kEnvelope] = true;
}

void ZMGridwarpEngine::startFilter(int index, double runLength, int nextValue) {
    filterPosition = 0.0;
    filterPositionStep = runLength > 0.0 ? 1.0 / runLength : 1.0;
    filterCountdown = kControlPeriod;
    filterIndex = index;
    filterElapsed = 0;
    filterRunLength = runLength < static_cast<double>(INT_MAX) ? static_cast<int>(runLength) : INT_MAX;
    multiModeFilter->keepFilterState = false;
    vowelFilter->keepFilterState = false;

    if (index < kNumFilterCurvePresets) {
        ZMMultiModeFilter& filter = *multiModeFilter;
        filter.setAttribute(0, s_FilterMode[index]);
        const float cutoff = sFilterCurves[index].read(0.0f);
        filter.setParameter(ZMMultiModeFilter::kCutoffLeft, cutoff);
        filter.setParameter(ZMMultiModeFilter::kCutoffRight, cutoff);
        filter.setParameter(ZMMultiModeFilter::kResoLeft, kFilterPresetResonance);
        filter.setParameter(ZMMultiModeFilter::kResoRight, kFilterPresetResonance);
        currentFilter = &filter;
        // A user slot after this preset starts afresh.
        lastFilterSlot = -1;
    } else if (index < kNumPresets) {
        ZMVowelFilter& filter = *vowelFilter;
        const VowelPreset& preset = kVowelPresets[index - kNumFilterCurvePresets];
        filter.setParameter(ZMVowelFilter::kVowelA, preset.vowelA);
        if (preset.vowelB >= 0.0f)
            filter.setParameter(ZMVowelFilter::kVowelB, preset.vowelB);
        filter.setParameter(ZMVowelFilter::kVowelMix, 0.0f);
        filter.setParameter(ZMVowelFilter::kResonance, 1.0f);
        currentFilter = &filter;
        lastFilterSlot = -1;
    } else {
        filterRun.fadeIn = lastFilterSlot != index;
        filterRun.fadeOut = nextValue == kStepOff || nextValue == kNextEndOfBar || nextValue - 1 != index;
        ZM_SLM_SPECIAL& slot = filterSlots[index - kNumPresets];
        const bool keep = lastFilterSlot == index;
        if (slot.type == kFXFilter) {
            multiModeFilter->keepFilterState = keep;
            currentFilter = multiModeFilter.get();
        } else {
            vowelFilter->keepFilterState = keep;
            currentFilter = vowelFilter.get();
        }
        filterRun.prepare(runLength, currentFilter, &slot, false);
        lastFilterSlot = index;
    }
    filterEntryFade = 1;
    filterExitFade = 1;
    currentFilter->prepare();
    laneActive[kFilter] = true;
}

void ZMGridwarpEngine::startFX(int lane, int value, double runLength, int nextValue) {
    ZM_SpecialEffects& bank = lane == kFX1 ? fx1Bank : fx2Bank;
    int& lastIndex = lane == kFX1 ? fx1LastIndex : fx2LastIndex;
    const int index = value - 1;
    const int previous = lastIndex;
    lastIndex = index;

    ZM_EffectRun& run = bank.run;
    const auto played = std::min(static_cast<unsigned>(index), static_cast<unsigned>(kLastIndex));
    ZM_SLM_SPECIAL* slot = bank.slotForIndex(played);
    if (value < kFirstUserValue || value > kLastUserValue) {
        run.fadeIn = true;
        run.fadeOut = true;
        run.continuesPrevious = false;
    } else if ((slot && alwaysFades(slot->type)) || presetLoaded) {
        run.fadeIn = true;
        run.fadeOut = true;
    } else {
        run.continuesPrevious = previous == index;
        run.fadeIn = previous != index;
        run.fadeOut = nextValue != value;
    }
    ZMEffect* module = slot ? bank.idx2FX(slot->type) : nullptr;
    run.prepare(runLength, module, slot, false);
    run.continuesPrevious = false;
    laneActive[lane] = true;
}

// ---- Next-step scans.

int ZMGridwarpEngine::playedValue(int lane, int column, bool muted, int auditionLane) const {
    if (!muted)
        return stepValue(lane, column);
    if (auditionLane != lane - 1)
        return kStepOff;
    const int shown = auditionValue.load(std::memory_order_relaxed);
    return shown >= 0 && shown <= kMaxStepValue ? shown : kStepOff;
}

bool ZMGridwarpEngine::envelopeNextIsOff(int v, bool muted, int auditionLane) const {
    for (int column = (v + 1) % kStepsPerBar; column != v; column = (column + 1) % kStepsPerBar) {
        const int value = playedValue(kEnvelope, column, muted, auditionLane);
        if (value != kStepTie)
            return value == kStepOff;
    }
    return false;
}

int ZMGridwarpEngine::filterNextValue(int v, bool muted, int auditionLane) const {
    if (v >= kStepsPerBar - 1)
        return kNextEndOfBar;
    int column = v + 1;
    for (; column != v; column = (column + 1) % kStepsPerBar) {
        const int value = playedValue(kFilter, column, muted, auditionLane);
        if (value != kStepTie)
            return value;
    }
    return playedValue(kFilter, column, muted, auditionLane);
}

int ZMGridwarpEngine::fxNextValue(int lane, int v, bool muted, int auditionLane) const {
    for (int column = v + 1; column < kStepsPerBar; ++column) {
        const int value = playedValue(lane, column, muted, auditionLane);
        if (value != kStepTie)
            return value;
    }
    return playedValue(lane, 0, muted, auditionLane);
}

// ---- Off actions.

void ZMGridwarpEngine::stopEnvelope() {
    laneActive[kEnvelope] = false;
}

void ZMGridwarpEngine::stopFilter() {
    laneActive[kFilter] = false;
    lastFilterSlot = -1;
}

void ZMGridwarpEngine::stopFX(int lane) {
    ZM_SpecialEffects& bank = lane == kFX1 ? fx1Bank : fx2Bank;
    bool ringing = false;
    for (const ZMTailEffect* tail : {bank.run.tailDelay, bank.run.tailReverb, bank.run.tailReverb2})
        if (tail && tail->isRinging())
            ringing = true;
    if (!ringing) {
        laneActive[lane] = false;
    } else {
        // The run keeps only its tails, unfed; the lane stays in the chain
        // until they have rung out.
        bank.run.effect = nullptr;
        endTailFeeds(bank);
    }
    (lane == kFX1 ? fx1LastIndex : fx2LastIndex) = -1;
}

void ZMGridwarpEngine::endTailFeeds(ZM_SpecialEffects& bank) {
    for (ZMTailEffect* tail : {bank.run.tailDelay, bank.run.tailReverb, bank.run.tailReverb2})
        if (tail && tail->feed)
            tail->endFeed();
}

// ---- Processors.

void ZMGridwarpEngine::doEnveloping(float* left, float* right, int samples) {
    // A stopped transport ends the run once the lanes have faded out, as
    // the Loop lane's.
    if (stoppedPastFade(kEnvelope))
        stopEnvelope();
    if (laneActive[kEnvelope])
        envRun.process(left, right, samples);
}

void ZMGridwarpEngine::moveFilterPreset() {
    const double p = filterPosition;
    if (filterIndex < kNumFilterCurvePresets) {
        const float cutoff = sFilterCurves[filterIndex].read(static_cast<float>(p));
        multiModeFilter->setParameter(ZMMultiModeFilter::kCutoffLeft, cutoff);
        multiModeFilter->setParameter(ZMMultiModeFilter::kCutoffRight, cutoff);
        return;
    }
    float mix = 0.0f;
    switch (filterIndex) {
    case 15:
        mix = static_cast<float>(p);
        break;
    case 16:
        mix = fraction(2.0 * p);
        break;
    case 17:
        mix = fraction(3.0 * p);
        break;
    case 18:
    case 19:
        mix = static_cast<float>(p);
        break;
    default:
        return;  // 10 to 14: a fixed vowel
    }
    vowelFilter->setParameter(ZMVowelFilter::kVowelMix, mix);
}

void ZMGridwarpEngine::doFiltering(float* left, float* right, int samples) {
    // A stopped transport ends the run once the lanes have faded out, as
    // the Loop lane's.
    if (stoppedPastFade(kFilter))
        stopFilter();
    if (!laneActive[kFilter])
        return;
    if (filterIndex >= kNumPresets) {
        filterRun.process(left, right, samples);
        return;
    }
    if (samples <= 0 || !currentFilter)
        return;
    for (int done = 0; done < samples;) {
        const int c = std::min(filterCountdown, samples - done);
        float* l = left + done;
        float* r = right + done;
        const long long e = filterElapsed;
        const long long runLength = filterRunLength;
        const long long x = std::max(1, static_cast<int>(systemInfo->sampleRateFactor * kFilterFadeAt44k));
        if (e < x || e + c >= runLength - x) {
            // A crossfade zone: the filter works on copies, the lane input
            // stays for the blend.
            const auto bytes = static_cast<std::size_t>(c) * sizeof(float);
            std::memcpy(filterScratchLeft, l, bytes);
            std::memcpy(filterScratchRight, r, bytes);
            currentFilter->blockprocessWet(filterScratchLeft, filterScratchRight, c);
            const bool entry = e < x;
            for (int k = 0; k < c; ++k) {
                const long long q = e + k;
                float w = 1.0f;  // share of the filtered signal
                if (entry) {
                    if (q < x)
                        w = static_cast<float>(q) / static_cast<float>(x);
                } else if (q > runLength - x) {
                    const float back = static_cast<float>(q + x - runLength) / static_cast<float>(x);
                    w = 1.0f - std::clamp(back, 0.0f, 1.0f);
                }
                if (w >= 1.0f) {
                    l[k] = filterScratchLeft[k];
                    r[k] = filterScratchRight[k];
                } else {
                    l[k] = filterScratchLeft[k] * w + l[k] * (1.0f - w);
                    r[k] = filterScratchRight[k] * w + r[k] * (1.0f - w);
                }
            }
        } else {
            currentFilter->blockprocessWet(l, r, c);
        }
        filterElapsed = filterElapsed > INT_MAX - c ? INT_MAX : filterElapsed + c;
        // From the elapsed count rather than by summing steps, so that the
        // position does not depend on how the host cut its blocks.
        filterPosition = std::min(1.0, static_cast<double>(filterElapsed) * filterPositionStep);
        filterCountdown -= c;
        if (filterCountdown <= 0) {
            filterCountdown = kControlPeriod;
            moveFilterPreset();
            currentFilter->clock();
        }
        done += c;
    }
}

void ZMGridwarpEngine::doSpecial1(float* left, float* right, int samples) {
    if (samples > 0)
        fx1Bank.process(left, right, static_cast<unsigned>(samples));
}

void ZMGridwarpEngine::doSpecial2(float* left, float* right, int samples) {
    if (samples > 0)
        fx2Bank.process(left, right, static_cast<unsigned>(samples));
}
