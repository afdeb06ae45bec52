#include "Shared/ZMLib/Analysis/ZMYinPitchDetector.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr double kRingSeconds = 0.1;
constexpr unsigned kMinWindow = 33;     // a crossing this soon after the window's start opens none
constexpr float kPenalty = 1000.0f;     // mismatch of a slot whose crossing came too soon
constexpr float kQuietSegment = 0.98f;  // a segment this close to silence ends the walk
constexpr float kPassOver = 0.075f;     // slots scoring this or more are passed over
constexpr float kBestStart = 0.05f;     // a best slot scores below this
constexpr float kKeepDistance = 4.0f;   // a match this close to the period keeps it
constexpr int kMinPeriod = 201;

}  // namespace

ZMYinPitchDetector::~ZMYinPitchDetector() {
    delete[] ring;
}

void ZMYinPitchDetector::init(ZMSystemInfo* info) {
    systemInfo = info;
    if (info)
        alloc();
    reset();
}

ZMSystemInfo* ZMYinPitchDetector::alloc() {
    if (!systemInfo)
        return nullptr;
    delete[] ring;
    ring = nullptr;
    const double length = static_cast<double>(systemInfo->sampleRate) * kRingSeconds;
    // The ring holds two whole periods of at least the shortest one.
    ringLength = length >= 2.0 * kMinPeriod && length < 1.0e8 ? static_cast<int>(length) : 0;
    if (ringLength > 0)
        ring = new (std::nothrow) float[static_cast<std::size_t>(ringLength) + 1]();
    if (!ring)
        ringLength = 0;
    // The state stays, but nothing may point past a shorter ring.
    if (writePos >= static_cast<unsigned>(ringLength))
        writePos = 0;
    for (int& pos : crossingPos)
        if (pos >= ringLength)
            pos = -1;
    return systemInfo;
}

void ZMYinPitchDetector::reset() {
    for (int j = 0; j < kSlots; ++j) {
        crossingPos[j] = -1;
        crossingFrac[j] = 0.0f;
        segmentLevel[j] = 0.0f;
    }
    currentSlot = 0;
    windowStartSlot = 0;
    writePos = 0;
    windowSamples = 0;
    segmentSamples = 0;
    previousSample = 0.0f;
    period = 0.0f;
}

int ZMYinPitchDetector::ringDistance(int a, int b) const {
    const int d = std::abs(a - b);
    return ringLength - d < d ? ringLength - d : d;
}

void ZMYinPitchDetector::evaluate() {
    const int start = crossingPos[windowStartSlot];
    // A window whose start crossing has left the ring has nothing to match.
    if (start < 0)
        return;
    float best = kBestStart;
    int bestSlot = -1;
    const float samplesInWindow = static_cast<float>(windowSamples);
    for (int j = 0; j < kSlots; ++j) {
        if (static_cast<unsigned>(j) == windowStartSlot || crossingPos[j] < 0 || segmentLevel[j] >= kQuietSegment)
            break;
        const float score = mismatch[j] / samplesInWindow * segmentLevel[j];
        if (score >= kPassOver)
            continue;
        const int d = ringDistance(start, crossingPos[j]);
        if (std::fabs(static_cast<float>(d) - period) < kKeepDistance)
            return;
        if (score < best) {
            best = score;
            bestSlot = j;
        }
    }
    if (bestSlot < 0)
        return;
    const int d = ringDistance(start, crossingPos[bestSlot]);
    if (d < kMinPeriod)
        return;
    period = static_cast<float>(d) + crossingFrac[windowStartSlot] - crossingFrac[bestSlot];
    systemInfo->yinPeriod = period;
    systemInfo->yinScore = best;
}

float ZMYinPitchDetector::process(const float* samples, unsigned count) {
    if (!ring || !systemInfo || !samples)
        return period;
    const auto length = static_cast<unsigned>(ringLength);
    for (unsigned n = 0; n < count; ++n) {
        const float x = samples[n];
        ring[writePos] = x;
        segmentLevel[currentSlot] += std::fabs(x);
        for (int j = 0; j < kSlots; ++j) {
            if (crossingPos[j] == static_cast<int>(writePos)) {
                crossingPos[j] = -1;
            } else if (crossingPos[j] >= 0 && static_cast<unsigned>(j) != currentSlot) {
                // windowSamples has no bound of its own while no crossing
                // comes: bring the position back into the ring.
                unsigned i = static_cast<unsigned>(crossingPos[j]) + windowSamples;
                if (i >= length)
                    i %= length;
                const float y = ring[i] + (ring[i + 1] - ring[i]) * crossingFrac[j];
                mismatch[j] += std::fabs(x - y);
            }
        }
        ++segmentSamples;

        if (previousSample < 0.0f && x >= 0.0f) {
            if (windowSamples >= kMinWindow)
                evaluate();
            segmentLevel[currentSlot] = 1.0f - segmentLevel[currentSlot] / static_cast<float>(segmentSamples);
            segmentSamples = 0;
            currentSlot = (currentSlot + 1) % kSlots;
            crossingPos[currentSlot] = writePos == 0 ? ringLength - 1 : static_cast<int>(writePos) - 1;
            segmentLevel[currentSlot] = 0.0f;
            crossingFrac[currentSlot] = std::fabs(previousSample) / std::fabs(x - previousSample);
            if (windowSamples >= kMinWindow) {
                for (float& m : mismatch)
                    m = 0.0f;
                windowSamples = 0;
                windowStartSlot = currentSlot;
            } else {
                mismatch[currentSlot] = kPenalty;
                mismatch[(currentSlot + kSlots - 1) % kSlots] = kPenalty;
            }
        }

        ++windowSamples;
        if (++writePos == length) {
            ring[length] = x;
            writePos = 0;
        }
        previousSample = x;
    }
    return period;
}
