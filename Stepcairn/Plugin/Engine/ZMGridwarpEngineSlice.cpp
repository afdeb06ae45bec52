// The Slice lane: records the signal that reaches it into a ring one bar
// long and, on every step with a slice number, plays back the recording of
// that step of the bar with 40-sample fades chosen from the neighbouring
// steps; keeps the peak picture of the bar for the editor.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace {

constexpr float kFadeSlope = 0.025f;  // 1 / 40 per sample

// Fade modes.
constexpr int kNoFade = 0;
constexpr int kFadeInput = 1;    // crossfade with the lane's input
constexpr int kFadeSilence = 2;  // fade from or to silence

float fadeSample(int mode, float input, float slice, float m) {
    if (mode == kFadeInput)
        return input + (slice - input) * m;
    return slice * m;
}

}  // namespace

void ZMGridwarpEngine::startSlice(int v, bool muted, int late) {
    int t = stepValue(kSlice, v);
    if (t == kStepOff || muted) {
        slicePlaying = false;
        return;
    }
    if (t == kSliceRandom) {
        const float r = getStepRndSlice(v);
        t = r >= 1.0f && r < 17.0f ? static_cast<int>(r) : 1;
    }

    if (!slicePlaying)
        sliceStartFade = kFadeInput;
    else if (sliceEndFade == kNoFade || sliceEndFade == kFadeSilence)
        sliceStartFade = sliceEndFade;

    const int next = stepValue(kSlice, (v + 1) % kStepsPerBar);
    if (next == kStepOff)
        sliceEndFade = kFadeInput;
    else if (next == t + 1)
        sliceEndFade = kNoFade;  // the next step continues the recording seamlessly
    else
        sliceEndFade = kFadeSilence;

    const int step = std::max(systemInfo->samplesPerStepInt, 0);
    // A late step plays the rest of its slice, from as far in as the step
    // started late.
    const int skipped = std::clamp(late, 0, step);
    sliceElapsed = 0;
    sliceLength = step - skipped;
    sliceReadPos = (t - 1) * step + skipped;
    sliceEnd = t * step;
    slicePlaying = true;
}

bool ZMGridwarpEngine::stoppedPastFade(int lane) const {
    // The lane's own mixer: the lanes before it in the chain have already
    // mixed the samples it is about to process.
    const ZMDryWetMixer& mixer = laneMixers[lane];
    return systemInfo->isPlaying == 0.0f && !(mixer.isBypassed() && mixer.getRampCount() > 0);
}

void ZMGridwarpEngine::doSlicing(float* left, float* right, int n) {
    // While the transport is stopped the lane records only what its fade-out
    // lets be heard, and once the fade-out has ended it plays nothing: the slice it was
    // playing has ended, so that the first slice after a start fades in
    // from the input instead of jumping into the recording. Under the
    // fade-out itself the slice plays on, so that the fade is heard.
    const bool stopped = systemInfo->isPlaying == 0.0f;
    if (sliceLaneRests()) {
        restSliceLane();
        return;
    }
    if (stopped)
        sliceRecordPaused = true;
    if (n <= 0)
        return;
    if (!stopped)
        recordSlice(left, right, n);
    else
        recordUnderStopFade(left, right, n);
    if (!slicePlaying)
        return;

    const unsigned long capacity = std::min(sliceRingLeft.capacity(), sliceRingRight.capacity());
    const float* ringL = sliceRingLeft.data();
    const float* ringR = sliceRingRight.data();
    if (capacity == 0)
        return;
    // No end zone for a slice shorter than the fade (compared as unsigned).
    const auto endZone = static_cast<unsigned>(sliceLength - kSliceFade);
    for (int i = 0; i < n; ++i) {
        const long long e = static_cast<long long>(sliceElapsed) + i;
        const unsigned long index =
            sliceReadPos >= 0 && static_cast<unsigned long>(sliceReadPos) < capacity ? sliceReadPos : 0;
        const float sL = ringL[index];
        const float sR = ringR[index];
        if (static_cast<unsigned long long>(e) > endZone && sliceEndFade != kNoFade) {
            const float m =
                e > sliceLength ? 0.0f : 1.0f - kFadeSlope * static_cast<float>(e - sliceLength + kSliceFade);
            left[i] = fadeSample(sliceEndFade, left[i], sL, m);
            right[i] = fadeSample(sliceEndFade, right[i], sR, m);
        } else if (e < kSliceFade && sliceStartFade != kNoFade) {
            const float m = kFadeSlope * static_cast<float>(e);
            left[i] = fadeSample(sliceStartFade, left[i], sL, m);
            right[i] = fadeSample(sliceStartFade, right[i], sR, m);
        } else {
            left[i] = sL;
            right[i] = sR;
        }
        sliceReadPos = static_cast<long>(index) >= sliceEnd ? 0 : static_cast<int>(index) + 1;
    }
    // A slice that plays on (a stopped clock, a very long step) keeps its
    // count without overflowing.
    sliceElapsed = sliceElapsed < INT_MAX - n ? sliceElapsed + n : INT_MAX;
}

void ZMGridwarpEngine::recordSlice(const float* left, const float* right, int n) {
    const unsigned long capacity = std::min(sliceRingLeft.capacity(), sliceRingRight.capacity());
    float* ringL = sliceRingLeft.data();
    float* ringR = sliceRingRight.data();
    int followed = 0;  // samples already through the peak follower
    sliceStopWritten = 0;
    if (sliceRecordPaused && n > 0 && sliceWritePos >= 0 && static_cast<unsigned long>(sliceWritePos) < capacity) {
        // The recording resumes after a transport stop: the samples before
        // the write position were recorded before the stop, the next ones
        // come after it, so a slice that plays across this point would jump.
        // The ring dips to silence there instead, like two slices that fade
        // to and from silence.
        sliceRecordPaused = false;
        fadeRingBeforeJoin();
        sliceJoinFade = kSliceFade;
    }
    for (int i = 0; i < n; ++i) {
        if (sliceWritePos < 0 || static_cast<unsigned long>(sliceWritePos) >= capacity)
            break;
        float m = 1.0f;
        if (sliceJoinFade > 0)
            m = kFadeSlope * static_cast<float>(kSliceFade - sliceJoinFade--);
        ringL[sliceWritePos] = left[i] * m;
        ringR[sliceWritePos] = right[i] * m;
        ++sliceWritePos;
        if (sliceWritePos >= samplesPerBar)
            sliceWritePos = 0;

        const double scaled = static_cast<double>(sliceWritePos) * displayScale;
        const int p = scaled >= 0.0 && scaled < kDisplayPoints ? static_cast<int>(scaled) : kDisplayPoints;
        if (p != lastDisplayIndex && p < kDisplayPoints) {
            runPeakFollower(left, followed, i);
            followed = i;
            const float level = std::min(static_cast<float>(peakLevel), kDisplayPeakLimit);
            std::atomic_ref<float>(slicePeakDisplay[p]).store(level, std::memory_order_relaxed);
            lastDisplayIndex = p;
        }
    }
    runPeakFollower(left, followed, n);
}

void ZMGridwarpEngine::recordUnderStopFade(const float* left, const float* right, int n) {
    // A slice that replays the step being recorded reads each sample just
    // after it was written; under a stop's fade-out it plays on, so the
    // ring goes on taking the input for as long as the fade is heard (not
    // for the samples of the call beyond it, so that how a host cuts its
    // blocks changes nothing). The write position stays where the
    // transport stopped: a start there records over these samples.
    const unsigned long capacity = std::min(sliceRingLeft.capacity(), sliceRingRight.capacity());
    if (samplesPerBar <= 0 || sliceWritePos < 0)
        return;
    float* ringL = sliceRingLeft.data();
    float* ringR = sliceRingRight.data();
    const int heard = std::min(n, laneMixers[kSliceLane].getRampCount());
    for (int i = 0; i < heard; ++i) {
        const long long at = (static_cast<long long>(sliceWritePos) + sliceStopWritten) % samplesPerBar;
        if (static_cast<unsigned long long>(at) >= capacity)
            break;
        ringL[at] = left[i];
        ringR[at] = right[i];
        ++sliceStopWritten;
    }
}

void ZMGridwarpEngine::holdRingUpTo(int position) {
    // A step whose samples fell a few short of the ring's step (the
    // boundaries lie on whole samples, the ring's steps on multiples of the
    // step length) would leave those ring samples from an older bar, and a
    // slice replaying across them would jump: they hold the last recorded
    // sample instead.
    if (sliceRecordPaused || samplesPerBar <= 0 || sliceWritePos <= 0 || sliceWritePos > samplesPerBar)
        return;
    const unsigned long capacity = std::min(sliceRingLeft.capacity(), sliceRingRight.capacity());
    const int gap = ((position - sliceWritePos) % samplesPerBar + samplesPerBar) % samplesPerBar;
    if (gap <= 0 || gap > kMaxBoundarySamples)
        return;
    if (static_cast<unsigned long>(sliceWritePos) > capacity)
        return;
    float* ringL = sliceRingLeft.data();
    float* ringR = sliceRingRight.data();
    const float lastL = ringL[sliceWritePos - 1];
    const float lastR = ringR[sliceWritePos - 1];
    for (int k = 0; k < gap; ++k) {
        const int index = (sliceWritePos + k) % samplesPerBar;
        if (static_cast<unsigned long>(index) >= capacity)
            break;
        ringL[index] = lastL;
        ringR[index] = lastR;
    }
}

void ZMGridwarpEngine::fadeRingBeforeJoin() {
    // The last 40 recorded samples before the write position fade to
    // silence, the one just before it reaching 0 (a bar wraps at
    // samplesPerBar).
    const unsigned long capacity = std::min(sliceRingLeft.capacity(), sliceRingRight.capacity());
    if (samplesPerBar <= 0)
        return;
    float* ringL = sliceRingLeft.data();
    float* ringR = sliceRingRight.data();
    for (int k = 0; k < kSliceFade; ++k) {
        int index = sliceWritePos - 1 - k;
        if (index < 0)
            index += samplesPerBar;
        if (index < 0 || static_cast<unsigned long>(index) >= capacity)
            continue;
        const float m = kFadeSlope * static_cast<float>(k);
        ringL[index] *= m;
        ringR[index] *= m;
    }
}

void ZMGridwarpEngine::runPeakFollower(const float* left, int from, int to) {
    double level = peakLevel;
    for (int i = from; i < to; ++i) {
        const double x = std::fabs(static_cast<double>(left[i]));
        if (!(x <= 1e30))
            continue;  // not a number or unbounded: the picture ignores it
        const double c = level >= x ? peakFall : peakRise;
        level = (level - x) * c + x;
    }
    peakLevel = level;
}
