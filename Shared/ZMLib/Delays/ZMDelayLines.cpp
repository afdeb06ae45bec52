/*
 * Handles the memory of a delay line pair, the read-side steering arithmetic and the ownership of
 * the echo filters. allocate builds, registers and zeroes a new pair before dropping the old one,
 * so a failure leaves the previous pair usable; hold calls it only to grow. The steering keeps an
 * integer write index and a fractional read position. setTarget either sets a read speed or jumps,
 * and clock revises that speed each control period from the current distance.
 */
#include "Shared/ZMLib/Delays/ZMDelayLines.h"

#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"

#include <cmath>
#include <cstring>
#include <new>

ZMDelayLines::~ZMDelayLines() {
    release();
}

bool ZMDelayLines::allocate(unsigned n, ZMMemoryManager* manager) {
    // A zero-length request fails and leaves the old lines untouched.
    if (n == 0)
        return false;
    float* newLeft = ZMAlocAlignedFloat(n);
    float* newRight = ZMAlocAlignedFloat(n);
    bool registered = false;
    if (newLeft && newRight && manager) {
        try {
            // Sizes are given in bytes, n x 4, widened to 64 bits before the multiplication.
            manager->addMemory(newLeft, static_cast<std::uint64_t>(n) * 4u, 0.0f);
            registered = true;
            manager->addMemory(newRight, static_cast<std::uint64_t>(n) * 4u, 0.0f);
        } catch (const std::bad_alloc&) {
            // If the second registration throws, the first one is undone before both are freed.
            if (registered)
                manager->removeMemory(newLeft);
            ZMDeAlocAligned(newLeft);
            ZMDeAlocAligned(newRight);
            return false;
        }
    }
    if (!newLeft || !newRight) {
        ZMDeAlocAligned(newLeft);
        ZMDeAlocAligned(newRight);
        return false;
    }
    std::memset(newLeft, 0, sizeof(float) * n);
    std::memset(newRight, 0, sizeof(float) * n);
    // The old lines go only once the new pair exists, registered and zeroed.
    release();
    left = newLeft;
    right = newRight;
    capacity = n;
    memoryManager = manager;
    return true;
}

bool ZMDelayLines::hold(double n, ZMMemoryManager* manager) {
    // Written as a negated test so NaN fails too.
    if (!(n <= kMostFloats))
        return false;
    // Example: n = 0.3 asks for 1 float, and n = 1000.7 asks for 1000.
    const unsigned want = n >= 1.0 ? static_cast<unsigned>(n) : 1u;
    // Enough capacity keeps the current lines, so shrinking never reallocates.
    if (valid() && want <= capacity)
        return true;
    return allocate(want, manager);
}

void ZMDelayLines::release() {
    if (memoryManager) {
        if (left)
            memoryManager->removeMemory(left);
        if (right)
            memoryManager->removeMemory(right);
    }
    ZMDeAlocAligned(left);
    ZMDeAlocAligned(right);
    left = right = nullptr;
    capacity = 0;
}

void ZMDelayLines::clear(unsigned n) {
    if (!valid())
        return;
    if (n > capacity)
        n = capacity;
    std::memset(left, 0, sizeof(float) * n);
    std::memset(right, 0, sizeof(float) * n);
}

void ZMDelaySteering::rebound(unsigned length) {
    // A zero length is treated as 1 so the loops below terminate.
    if (length == 0)
        length = 1;
    const int l = static_cast<int>(length);
    if (writeIndex < 0)
        writeIndex = 0;
    while (writeIndex >= l)
        writeIndex -= l;
    // NaN, infinity and negative positions restart reading at 0.
    if (!std::isfinite(readPosition) || readPosition < 0.0f)
        readPosition = 0.0f;
    while (static_cast<int>(readPosition) >= l)
        readPosition -= static_cast<float>(l);
    if (readPosition < 0.0f)
        readPosition = 0.0f;
}

void ZMDelaySteering::setTarget(int T, bool glide, unsigned length, int controlPeriod) {
    delayLength = T;
    const float l = static_cast<float>(length);
    if (glide) {
        float d = static_cast<float>(writeIndex) - readPosition;
        while (d < 0.0f)
            d += l;
        // Example: distance 1000, T = 2000 and C = 64 give 1064 / 2064 ≈ 0.52, so the read side
        // slows and the distance grows.
        readIncrement = (d + static_cast<float>(controlPeriod)) / static_cast<float>(T + controlPeriod);
    } else {
        readPosition = static_cast<float>(writeIndex - T);
        if (readPosition < 0.0f)
            readPosition += l;
        readIncrement = 1.0f;
    }
}

void ZMDelaySteering::clock(unsigned length, int controlPeriod) {
    int d = static_cast<int>(static_cast<float>(writeIndex) - readPosition);
    while (d < 0)
        d += static_cast<int>(length);
    if (d == delayLength)
        return;
    // Example: distance 1000, target 3000 and C = 64 give 1064 / 3064 ≈ 0.35, squared to ≈ 0.12
    // since 2000 samples are missing; a shorter target gives a speed above 1 with no squaring.
    readIncrement = static_cast<float>(d + controlPeriod) / static_cast<float>(delayLength + controlPeriod);
    if (delayLength - d > controlPeriod)
        readIncrement *= readIncrement;
}

ZMEchoSide::~ZMEchoSide() {
    delete filterLeft;
    delete filterRight;
}

bool ZMEchoSide::create(ZMSystemInfo& info) {
    try {
        // If the second new throws, the first filter stays assigned and the destructor deletes it.
        filterLeft = new ZMBsmallfilter(1, 0.11f, info);
        filterRight = new ZMBsmallfilter(1, 0.11f, info);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ZMEchoSide::setCutoff(float x) {
    // Example: x = 0.5 gives 0.0625; NaN or |x| above 1 fails the test and leaves the coefficient
    // unchanged.
    const float c = (x * x) * (x * x);
    if (c <= 1.0f && valid()) {
        filterLeft->f = c;
        filterRight->f = c;
    }
}

void ZMEchoSide::setParameter(unsigned index, float x, float feedbackScale) {
    if (index == 1)
        feedback = x * feedbackScale;
    else if (index == 2)
        setWidth(x);
    else if (index == 3)
        setCutoff(x);
}

void ZMEchoSide::reset() {
    setWidth(0.0f);
    feedback = 0.5f;
    if (valid()) {
        clearFilters();
        filterLeft->f = 0.0;
        filterRight->f = 0.0;
    }
}

void ZMEchoSide::clearFilters() {
    if (valid()) {
        filterLeft->reset();
        filterRight->reset();
    }
}
