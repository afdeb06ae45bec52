// The Loop lane: at each step with a loop type it captures its input from
// the start of the run and, after a first segment has passed through live,
// repeats the beginning of the capture in one of 20 patterns until the run
// ends; user slots run the LOOPER module instead.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include <algorithm>
#include <climits>

namespace {

// A loop length as a fraction of the run.
struct Fraction {
    int numerator;
    int denominator;  // 0: no length
};

struct LoopPattern {
    Fraction first;
    Fraction second;
    int mode;
};

// Loop types 1 to 20.
constexpr LoopPattern kLoopPatterns[20] = {
    {{1, 2}, {0, 0}, 0}, {{1, 3}, {1, 1}, 0}, {{2, 3}, {1, 3}, 0}, {{1, 4}, {1, 1}, 0},  {{3, 4}, {1, 1}, 0},
    {{1, 3}, {0, 0}, 0}, {{1, 4}, {1, 4}, 0}, {{1, 2}, {1, 4}, 0}, {{1, 4}, {1, 2}, 0},  {{1, 4}, {1, 4}, 2},
    {{1, 4}, {0, 0}, 0}, {{1, 6}, {0, 0}, 0}, {{1, 8}, {0, 0}, 0}, {{1, 12}, {0, 0}, 0}, {{1, 16}, {0, 0}, 0},
    {{1, 2}, {1, 2}, 1}, {{1, 4}, {1, 4}, 1}, {{3, 4}, {1, 4}, 1}, {{5, 6}, {1, 6}, 1},  {{1, 3}, {1, 3}, 1},
};

constexpr float kFadeStep = 0.0125f;  // 1 / 80 per sample

int lengthOf(double runLength, Fraction f) {
    if (f.denominator == 0)
        return 0;
    const double samples = runLength * f.numerator / f.denominator;
    return samples < static_cast<double>(INT_MAX) ? static_cast<int>(samples) : INT_MAX;
}

bool isOdd(int mode) {
    return (mode & 1) != 0;
}

}  // namespace

void ZMGridwarpEngine::startLoop(int value, double runLength) {
    loopLength2 = 0;
    loopMode = 0;
    if (value >= 1 && value <= 20) {
        const LoopPattern& pattern = kLoopPatterns[value - 1];
        loopLength1 = lengthOf(runLength, pattern.first);
        loopLength2 = lengthOf(runLength, pattern.second);
        loopMode = pattern.mode;
    } else {
        loopRun.prepare(runLength, &looper, &loopSlots[value - kFirstUserValue], false);
    }
    loopType = value;
    loopRunLength = runLength < static_cast<double>(INT_MAX) ? static_cast<int>(runLength) : INT_MAX;
    loopLength = loopLength1;
    loopElapsed = 0;
    capturing = true;
    repeating = false;
    laneActive[kLoop] = true;
}

void ZMGridwarpEngine::stopLoop() {
    laneActive[kLoop] = false;
}

void ZMGridwarpEngine::doLooping(float* left, float* right, int n) {
    // A stopped transport ends the run once the lanes have faded out (the
    // run went on under the fade, so that the fade is heard): a run left
    // going would drift off the steps and be cut short, unfaded, by the
    // step start after the transport starts again.
    if (stoppedPastFade(kLoop)) {
        laneActive[kLoop] = false;
        capturing = false;
        repeating = false;
    }
    if (!laneActive[kLoop])
        return;
    if (loopType >= kFirstUserValue && loopType <= kLastUserValue) {
        loopRun.process(left, right, n);
        return;
    }
    if (n <= 0 || loopType < 1 || loopType > 20)
        return;

    // Every capture access stays inside what the buffers hold.
    const long long capacity =
        static_cast<long long>(std::min(loopCaptureLeft.capacity(), loopCaptureRight.capacity()));
    float* captureL = loopCaptureLeft.data();
    float* captureR = loopCaptureRight.data();
    const long long e0 = loopElapsed;
    int repeatFrom = repeating ? 0 : n;

    // Capture, and the live first segment that fades out over its last 80
    // samples.
    for (int i = 0; i < n && capturing; ++i) {
        const long long at = e0 + i;
        if (at < capacity) {
            captureL[at] = left[i];
            captureR[at] = right[i];
        }
        loopElapsed = static_cast<int>(at + 1);
        if (at + 1 >= loopRunLength)
            capturing = false;
        if (repeating)
            continue;
        if (at + 1 < loopLength) {
            if (at >= static_cast<long long>(loopLength) - kLoopFade) {
                const float g = 1.0f - static_cast<float>(at + kLoopFade + 1 - loopLength) / kLoopFade;
                left[i] *= g;
                right[i] *= g;
            }
        } else {
            if (loopLength2 > 0)
                loopLength = loopLength2;
            loopReadPos = 0;
            if (loopMode == 1) {
                loopReadPos = loopLength2 - 1;
                loopMode = 2;
            }
            repeating = true;
            repeatFrom = i;
        }
    }

    for (int j = repeatFrom; j < n && repeating; ++j) {
        const long long e = e0 + j;
        const float x = left[j];
        const float xr = right[j];
        const bool inside = loopReadPos >= 0 && loopReadPos < capacity;
        float outL = inside ? captureL[loopReadPos] : 0.0f;
        float outR = inside ? captureR[loopReadPos] : 0.0f;
        loopReadPos += isOdd(loopMode) ? -1 : 1;

        if (e > static_cast<long long>(loopRunLength) - kLoopEndZone) {
            // The run's end zone: no more wraps; the last 100 samples
            // crossfade back to the input.
            if (loopReadPos < 0)
                loopReadPos = 0;
            if (e >= loopRunLength) {
                laneActive[kLoop] = false;
                repeating = false;
                break;  // this sample and the rest of the part stay the input
            }
            const float c = 1.0f - static_cast<float>(e + kLoopEndZone + 1 - loopRunLength) / kLoopEndZone;
            const float d = loopReadPos < kLoopFade + 1 ? kFadeStep * static_cast<float>(loopReadPos) : 1.0f;
            left[j] = x + (outL - x) * d * c;
            right[j] = xr + (outR - xr) * d * c;
            continue;
        }

        if (loopReadPos >= loopLength || (isOdd(loopMode) && loopReadPos == 0)) {
            int length = loopLength1;
            if (loopLength2 > 0)
                length = loopLength == loopLength1 ? loopLength2 : loopLength1;
            if (loopLength1 == loopLength2)
                length = length <= INT_MAX / 2 ? length * 2 : INT_MAX;
            loopLength = length;
            if (loopMode > 0) {
                ++loopMode;
                loopLength = loopLength2;
                loopReadPos = isOdd(loopMode) ? loopLength2 - 1 : 0;
            } else {
                loopReadPos = 0;
            }
        }

        // Each repeat fades in over its first 80 samples and out over its
        // last 80.
        float g = 1.0f;
        if (loopReadPos > loopLength - kLoopFade)
            g = 1.0f - kFadeStep * static_cast<float>(loopReadPos - loopLength + kLoopFade);
        if (loopReadPos <= kLoopFade)
            g *= kFadeStep * static_cast<float>(loopReadPos);
        left[j] = outL * g;
        right[j] = outR * g;
    }
}
