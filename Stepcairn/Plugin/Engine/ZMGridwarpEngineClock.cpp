// The engine's step clock: cutting pieces at step boundaries, the step
// start (value resolution per lane, the restart, the audition rule) and the
// lane chain.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The audition lane index while nothing is auditioned.
constexpr int kNoAuditionLane = 1000;
// A step starts only while the position lies no more than this fraction of
// a step past the boundary.
constexpr float kStartWindow = 0.2f;
// Positions beyond this many steps are treated as this many (the step
// index only needs the remainder 16).
constexpr double kMaxSteps = 1e15;
// A step start this many samples or more past its boundary is late; an
// ordinary boundary lies less than one sample before the part's start.
constexpr double kLateStartSamples = 2.0;

// A position this close to a whole step is that step: positions reached
// from different block starts then agree on which sample a boundary that
// falls on a sample belongs to.
constexpr double kSnap = 1e-9;

double snapToStep(double position) {
    const double whole = std::nearbyint(position);
    return std::fabs(position - whole) < kSnap ? whole : position;
}

// Samples from the position to the next step boundary, as the clock counts
// them: the quarter-note distance in whole samples, then divided by the
// tempo factor in single precision.
int samplesToBoundary(double frac, double samplesPerBeat, float factor) {
    if (frac == 0.0)
        return 0;
    const double beatSamples = (1.0 - frac) * samplesPerBeat;
    if (!(beatSamples >= 0.0))
        return -1;
    const auto d0 = beatSamples < 4294967295.0 ? static_cast<std::uint32_t>(beatSamples) : UINT32_MAX;
    if (!(factor > 0.0f))
        return INT_MAX;
    const float d = static_cast<float>(d0) / factor;
    return d < static_cast<float>(INT_MAX) ? static_cast<int>(d) : INT_MAX;
}

}  // namespace

void ZMGridwarpEngine::PreProcessReplacing(float* left, float* right, int samples) {
    if (left && right && repeatsIdlePiece(samples)) {
        // What running the parts would change: the load note, the Slice
        // lane's rest, the play flag and the position of the last part.
        noteLoads();
        const int length = std::clamp(chainLength, 0, kNumLanes);
        for (int j = 0; j < length; ++j)
            if (chainLanes[j] == kSlice)
                restSliceLane();
        wasPlaying = false;
        stepPosition = idlePiece.endPosition;
        return;
    }
    const float factor = systemInfo->tempoFactor;
    stepPosition = static_cast<double>(factor) * systemInfo->ppqPos;
    if (!std::isfinite(stepPosition))
        stepPosition = 0.0;
    stepPosition = snapToStep(std::clamp(stepPosition, -kMaxSteps, kMaxSteps));
    ZM_GUARD(samples < 0 || !left || !right);

    IdlePiece piece;
    piece.samples = samples;
    piece.lastStep = lastStep;
    piece.factor = factor;
    piece.ppqPos = systemInfo->ppqPos;
    piece.samplesPerBeat = systemInfo->samplesPerBeat;
    piece.samplesPerStep = systemInfo->samplesPerStep;
    const unsigned startsBefore = stepStarts;
    runParts(left, right, samples);
    piece.valid = idleShortcuts && systemInfo->isPlaying == 0.0f && stepStarts == startsBefore && samples > 0;
    piece.endPosition = stepPosition;
    idlePiece = piece;
}

bool ZMGridwarpEngine::repeatsIdlePiece(int samples) const {
    const IdlePiece& p = idlePiece;
    // While stopped, the cuts and step starts of a piece depend on these
    // values only; the position on the host position (to the bit) and the
    // tempo factor.
    return p.valid && idleShortcuts && samples == p.samples && systemInfo->isPlaying == 0.0f && !restartAtNextStep
           && lastStep == p.lastStep
           && std::bit_cast<std::uint64_t>(systemInfo->ppqPos) == std::bit_cast<std::uint64_t>(p.ppqPos)
           && systemInfo->tempoFactor == p.factor && systemInfo->samplesPerBeat == p.samplesPerBeat
           && systemInfo->samplesPerStep == p.samplesPerStep && workLeft.size() > 0 && workRight.size() > 0
           && chainIsIdle() && !orderMovesChain();
}

void ZMGridwarpEngine::runParts(float* left, float* right, int samples) {
    const float factor = systemInfo->tempoFactor;
    const double stepSamples = systemInfo->samplesPerStep;
    int n = samples;
    while (n >= 0) {
        const bool playing = systemInfo->isPlaying != 0.0f;
        const double k = std::trunc(stepPosition);
        int d = samplesToBoundary(stepPosition - k, systemInfo->samplesPerBeat, factor);

        if (playing && !wasPlaying) {
            // The transport has just started: forget the last step. The
            // piece is still cut at the next boundary, so that a step due
            // inside the first piece starts on its own sample whatever the
            // host's block size.
            lastStep = -1;
            wasPlaying = systemInfo->isPlaying > 0.0f;
        }
        if (d >= n || d < 0) {
            processReplacing(left, right, n, static_cast<unsigned>(d));
            wasPlaying = systemInfo->isPlaying > 0.0f;
            return;
        }

        // The boundary position; when rounding keeps the old step, a few
        // more samples go to the part before it.
        double next = snapToStep(stepPosition + (stepSamples > 0.0 ? d / stepSamples : 0.0));
        for (int extra = 0; std::trunc(next) == k && extra < kMaxBoundarySamples && stepSamples > 0.0; ++extra) {
            next = snapToStep(next + 1.0 / stepSamples);
            ++d;
        }
        if (d >= n) {
            // The corrected boundary lies at or beyond the end of the piece:
            // the rest belongs to the current step, and the next piece finds
            // the boundary from its own position.
            processReplacing(left, right, n, static_cast<unsigned>(d));
            wasPlaying = systemInfo->isPlaying > 0.0f;
            return;
        }

        const int m = d;
        processReplacing(left, right, m, static_cast<unsigned>(m));
        stepPosition = next;
        wasPlaying = systemInfo->isPlaying > 0.0f;
        left += m;
        right += m;
        n -= m;
        if (m == 0 && std::trunc(next) == k) {
            // No progress is possible (a broken step length): the rest stays
            // in the current step.
            processReplacing(left, right, n, 0u);
            return;
        }
    }
}

void ZMGridwarpEngine::noteLoads() {
    // A state load since the previous part: kept until a step start uses it.
    const int loads = clientLoadCount();
    if (loads != loadCountSeen)
        presetLoaded = true;
    loadCountSeen = loads;
}

void ZMGridwarpEngine::processReplacing(float* left, float* right, int samples, unsigned toBoundary) {
    noteLoads();

    const double whole = std::trunc(stepPosition);
    const int v = static_cast<int>(std::fmod(whole, static_cast<double>(kStepsPerBar)));
    if (v != lastStep && v >= 0 && stepPosition - static_cast<double>(static_cast<float>(whole)) <= kStartWindow)
        startStep(v);

    if (samples == 0)
        return;
    ZM_GUARD(samples < 0 || !left || !right);
    if (systemInfo->isPlaying == 0.0f && !restartAtNextStep && (reorderFaded || orderMovesChain())) {
        takeOrderWhileStopped(left, right, samples);
        return;
    }
    // A pending restart fades the lanes out over the last 32 samples before
    // the boundary (from the part's first sample when that is where they
    // begin); the restart itself comes with the next step start. So does a
    // new lane order that moves lanes of the chain against each other: the
    // lanes fade out before the boundary and back in after it, so that the
    // new order does not switch between two signals at once. Unlike the
    // restart's fade-out, this one leaves every run to go on.
    if (toBoundary >= static_cast<unsigned>(kFadeLength)
        && toBoundary - static_cast<unsigned>(samples) < static_cast<unsigned>(kFadeLength)) {
        const bool reorder = !restartAtNextStep && systemInfo->isPlaying != 0.0f && !isFadedOut() && orderMovesChain();
        if (restartAtNextStep || reorder) {
            const int c = static_cast<int>(toBoundary) - kFadeLength;
            runChain(left, right, c);
            if (restartAtNextStep) {
                doFadeOut();
                restartFaded = true;
            } else {
                for (ZMDryWetMixer& mixer : laneMixers)
                    mixer.setBypass(true);
                reorderFaded = true;
            }
            runChain(left + c, right + c, samples - c);
            return;
        }
    }
    runChain(left, right, samples);
}

void ZMGridwarpEngine::takeOrderWhileStopped(float* left, float* right, int samples) {
    // No step start comes while the transport is stopped, so the order is
    // taken here: at once when no lane of the chain changes the signal;
    // otherwise the lanes fade out, the chain takes the new order and they
    // fade back in, once. Lanes that a stop or a program load has faded out
    // keep the order for the next step start, as while playing.
    if (!reorderFaded) {
        if (chainIsIdle()) {
            rebuildChain(true);
            runChain(left, right, samples);
            return;
        }
        if (isFadedOut()) {
            runChain(left, right, samples);
            return;
        }
        for (ZMDryWetMixer& mixer : laneMixers)
            mixer.setBypass(true);
        reorderFaded = true;
    }
    // When the plug-in object has faded the lanes back in already, the
    // fade-in has not reached a sample yet: the order is taken before it.
    const int out = isFadedOut() ? std::min(samples, laneMixers[kSlice].getRampCount()) : 0;
    runChain(left, right, out);
    if (isFadedOut() && laneMixers[kSlice].getRampCount() > 0)
        return;
    rebuildChain(true);
    reorderFaded = false;
    doFadeIn(false);
    runChain(left + out, right + out, samples - out);
}

void ZMGridwarpEngine::startStep(int v) {
    ++stepStarts;
    // Faded out by a stop, a restart or a new lane order (the plug-in
    // object may have begun the fade-in already, at the boundary itself).
    const bool lanesOut = isFadedOut() || restartFaded || reorderFaded;
    // A restart asked for too late to fade the lanes out before this
    // boundary (fewer than 32 samples ahead) waits for the next one, unless
    // the lanes are out already: dropping the runs would cut them off.
    if (restartAtNextStep && (restartFaded || isFadedOut())) {
        restartAtNextStep = false;
        restartFaded = false;
        doFadeIn(false);
        for (ZM_SpecialEffects* bank : {&fx1Bank, &fx2Bank}) {
            bank->run.effect = nullptr;
            endTailFeeds(*bank);
        }
        laneActive[kLoop] = false;
        laneActive[kEnvelope] = false;
        laneActive[kFilter] = false;
    }

    const double runStep = runStepLength();
    lastStep = v;
    // A step that starts late (the transport started, or jumped, inside
    // the step) is that much shorter. It records from the ring position of
    // where the transport is, not from the step's start: otherwise the
    // recording would fall short of the next step's start by the same
    // amount, and a slice replaying the step would jump into what the ring
    // held from an older bar there. Its slice starts as far into its
    // recording, and every run as much shorter, so that they end, with
    // their fades, at the next boundary instead of being cut off there.
    double late = (stepPosition - std::trunc(stepPosition)) * systemInfo->samplesPerStep;
    if (!(late >= kLateStartSamples && late < systemInfo->samplesPerStep))
        late = 0.0;
    const double ringStart = static_cast<double>(v) * systemInfo->samplesPerStep + late;
    const int writeFrom =
        ringStart >= 0.0 && ringStart < static_cast<double>(INT_MAX) ? static_cast<int>(ringStart) : 0;
    holdRingUpTo(writeFrom);
    sliceWritePos = writeFrom;

    const bool playing = systemInfo->isPlaying != 0.0f;
    const int viewLane = customViewLane.load(std::memory_order_relaxed);
    const bool muted = !playing || (viewLane >= 0 && autoSoloUser());
    const int auditionLane = playing ? viewLane : kNoAuditionLane;

    startSlice(v, muted, static_cast<int>(late));

    for (int lane = kLoop; lane < kNumLanes; ++lane) {
        int value = kStepOff;
        if (muted) {
            if (auditionLane == lane - 1) {
                const int shown = auditionValue.load(std::memory_order_relaxed);
                value = shown >= 0 && shown <= kMaxStepValue ? shown : kStepOff;
            }
        } else {
            value = stepValue(lane, v);
        }
        if (lane == kLoop)
            noteStepChange(kChangeLoop, value);
        if (lane == kFX1)
            noteStepChange(kChangeFX1, value);
        if (lane == kFX2)
            noteStepChange(kChangeFX2, value);

        switch (lane) {
        case kLoop: {
            if (value == kStepOff) {
                stopLoop();
            } else if (value != kStepTie) {
                int resolved = value;
                if (value == kStepRandom) {
                    const float r = getStepRndLoop();
                    resolved = r >= 0.0f && r <= static_cast<float>(kMaxStepValue) ? static_cast<int>(r) : 0;
                }
                const int ties = muted ? 0 : countTies(lane, v);
                const double runLength = static_cast<double>(ties + 1) * runStep - late;
                if (resolved >= 1 && resolved <= kLastUserValue)
                    startLoop(resolved, runLength);
                else
                    stopLoop();
            }
            break;
        }
        default: {
            const int ties = muted || value == kStepOff || value == kStepTie ? 0 : countTies(lane, v);
            startEffectLane(lane, value, v, static_cast<double>(ties + 1) * runStep - late, muted, auditionLane);
            break;
        }
        }
    }
    presetLoaded = false;
    rebuildChain(lanesOut);
    if (reorderFaded) {
        reorderFaded = false;
        doFadeIn(false);
    }
}

void ZMGridwarpEngine::rebuildChain(bool lanesOut) {
    if (lanesOut || !orderMovesChain())
        getLaneOrder(chainOrder);
    ++chainBuilds;
    chainLength = 0;
    for (int lane : chainOrder) {
        if (lane < 0 || lane >= kNumLanes || !laneActive[lane])
            continue;
        chainLanes[chainLength] = lane;
        ++chainLength;
    }
}

namespace {

// The run has no module and no ringing tail: processing it leaves the
// signal and the run as they are.
bool runIsIdle(const ZM_EffectRun& run) {
    const auto rings = [](const ZMTailEffect* tail) { return tail != nullptr && tail->isRinging(); };
    return run.effect == nullptr && !rings(run.tailDelay) && !rings(run.tailReverb) && !rings(run.tailReverb2);
}

}  // namespace

bool ZMGridwarpEngine::fxLaneIdle(int lane) const {
    if (lane != kFX1 && lane != kFX2)
        return false;
    return runIsIdle((lane == kFX1 ? fx1Bank : fx2Bank).run) && laneMixers[lane].passesWetThrough();
}

bool ZMGridwarpEngine::sliceLaneRests() const {
    return stoppedPastFade(kSlice);
}

void ZMGridwarpEngine::restSliceLane() {
    // The slice that was playing has ended, and the recording resumes with
    // a join after the stop.
    sliceRecordPaused = true;
    slicePlaying = false;
}

bool ZMGridwarpEngine::chainIsIdle() const {
    const int length = std::clamp(chainLength, 0, kNumLanes);
    for (int j = 0; j < length; ++j) {
        bool idle = false;
        switch (chainLanes[j]) {
        case kSlice:
            // sliceLaneRests(), whose ramp test a steady mixer passes.
            idle = systemInfo->isPlaying == 0.0f && laneMixers[kSlice].leavesSelfMixAsItIs();
            break;
        case kFX1:
            idle = runIsIdle(fx1Bank.run) && laneMixers[kFX1].passesWetThrough();
            break;
        case kFX2:
            idle = runIsIdle(fx2Bank.run) && laneMixers[kFX2].passesWetThrough();
            break;
        default:
            break;
        }
        if (!idle)
            return false;
    }
    return true;
}

bool ZMGridwarpEngine::orderMovesChain() const {
    const std::uint32_t word = laneOrderWord.load(std::memory_order_acquire);
    if (orderChecked && word == orderCheckWord && chainBuilds == orderCheckBuild)
        return orderCheckMoves;
    orderCheckWord = word;
    orderCheckBuild = chainBuilds;
    orderChecked = true;
    orderCheckMoves = true;
    int order[kNumLanes];
    unpackLaneOrder(word, order);
    const int length = std::clamp(chainLength, 0, kNumLanes);
    // One bit per lane of the chain (the lanes of an order are small
    // numbers; any other can match no chain lane).
    std::uint32_t inChain = 0;
    for (int j = 0; j < length; ++j)
        if (static_cast<unsigned>(chainLanes[j]) < 32u)
            inChain |= 1u << chainLanes[j];
    int next = 0;  // chain position the next chain lane of the order must hold
    for (int lane : order) {
        if (static_cast<unsigned>(lane) >= 32u || ((inChain >> lane) & 1u) == 0)
            continue;
        if (next >= length || chainLanes[next] != lane)
            return true;
        ++next;
    }
    orderCheckMoves = false;
    return false;
}

void ZMGridwarpEngine::runChain(float* left, float* right, int count) {
    const auto room = static_cast<int>(std::min(workLeft.size(), workRight.size()));
    if (room <= 0)
        return;
    float* workL = workLeft.data();
    float* workR = workRight.data();
    const int length = std::clamp(chainLength, 0, kNumLanes);
    for (int done = 0; done < count;) {
        const int m = std::min(room, count - done);
        const auto bytes = static_cast<std::size_t>(m) * sizeof(float);
        float* l = left + done;
        float* r = right + done;
        for (int j = 0; j < length; ++j) {
            const int lane = chainLanes[j];
            if (lane < 0 || lane >= kNumLanes)
                continue;
            ZMDryWetMixer& mixer = laneMixers[lane];
            if (idleShortcuts) {
                // Lanes that leave their input as it is work in place.
                if (lane == kFX1 || lane == kFX2) {
                    if (fxLaneIdle(lane))
                        continue;
                } else if (lane == kSlice && sliceLaneRests() && mixer.isSteady()) {
                    restSliceLane();
                    mixer.mixWithItself(l, r, static_cast<unsigned>(m));
                    continue;
                }
            }
            std::memcpy(workL, l, bytes);
            std::memcpy(workR, r, bytes);
            (this->*processors[lane])(workL, workR, m);
            mixer.doMix(l, r, workL, workR, static_cast<unsigned>(m));
        }
        done += m;
    }
}

int ZMGridwarpEngine::stepValue(int lane, int column) const {
    const ZMListLine& list = stepLists[lane];
    const float cell = list.getValue(list.playRow, static_cast<unsigned long>(column));
    const int maxValue = lane == kSlice ? kMaxSliceValue : kMaxStepValue;
    if (!(cell >= 0.0f) || !(cell < static_cast<float>(maxValue + 1)))
        return kStepOff;
    return static_cast<int>(cell);
}

int ZMGridwarpEngine::countTies(int lane, int v) const {
    int ties = 0;
    for (int column = v + 1; column < kStepsPerBar && stepValue(lane, column) == kStepTie; ++column)
        ++ties;
    return ties;
}

bool ZMGridwarpEngine::autoSoloUser() const {
    return client && client->autoSoloUser();
}

int ZMGridwarpEngine::clientLoadCount() const {
    return client ? client->loadCount() : 0;
}

void ZMGridwarpEngine::noteStepChange(ChangeFlag flag, int value) {
    const int lane = flag == kChangeLoop ? kLoop : (flag == kChangeFX1 ? kFX1 : kFX2);
    if (value == lastLaneValue[lane])
        return;
    lastLaneValue[lane] = value;
    for (std::atomic<unsigned char>& changed : stepChangeFlags[flag])
        changed.store(1, std::memory_order_relaxed);
}
