/*
 * Each block writes both inputs into their rings at the write index, moves the window phase by
 * speed, reads two linearly interpolated taps a window apart, weights them with weights() and
 * mixes the result with the input. setParameter only sets speed, so a Pitch change takes effect on
 * the next sample. reset and the broken-output test both clear the rings, but only reset also
 * restarts phase and write.
 */
#include "Shared/ZMLib/Modulation/ZMPitcher.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"

#include <algorithm>
#include <cmath>

namespace {
// kRing is a power of two, so & kRingMask wraps any index into 0 .. 2047, including the negative
// ones formed for tap B.
constexpr int kRingMask = ZMPitcher::kRing - 1;
}  // namespace

ZMPitcher::ZMPitcher(int id, ZMSystemInfo& info) : ZMEffect(id, 1, info, nullptr) {
    if (memoryManager) {
        // Both rings are handed to the memory manager with a fill of 0; the destructor removes
        // exactly these two.
        memoryManager->addMemory(ringLeft, sizeof(ringLeft), 0.0f);
        memoryManager->addMemory(ringRight, sizeof(ringRight), 0.0f);
    }
    const char* const names[1] = {"Pitch"};
    const float starts[1] = {0.5f};
    startParameters(names, starts, 1);
}

ZMPitcher::~ZMPitcher() {
    if (memoryManager) {
        memoryManager->removeMemory(ringLeft);
        memoryManager->removeMemory(ringRight);
    }
}

void ZMPitcher::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    // Example: x 1 gives speed 1 (ratio 2, an octave up), x 0.5 gives 0, x 0 gives -0.5 (ratio
    // 0.5, an octave down); the two halves meet at 0 with slopes 2 and 1.
    speed = u > 0.5f ? 2.0f * u - 1.0f : u - 0.5f;
}

void ZMPitcher::setAttribute(int, int value) {
    flag = value != 0;
}

void ZMPitcher::clearRings() {
    std::fill(std::begin(ringLeft), std::end(ringLeft), 0.0f);
    std::fill(std::begin(ringRight), std::end(ringRight), 0.0f);
}

void ZMPitcher::reset() {
    clearRings();
    phase = 0.0f;
    write = kWindow;
    flag = false;
}

void ZMPitcher::weights(float phase, float& a, float& b) {
    // f is the phase as a fraction of the window, held at 1; phase 128 gives f 0.25 and weights
    // 0.866 and 0.5, whose squares sum to 1.
    const float f = std::min(phase * (1.0f / static_cast<float>(kWindow)), 1.0f);
    a = std::sqrt(1.0f - f);
    b = std::sqrt(f);
}

void ZMPitcher::blockprocess(float* l, float* r, int count) {
    if (count <= 0 || !l || !r)
        return;
    ZMDenormalGuard guard;
    constexpr float L = static_cast<float>(kWindow);
    for (int j = 0; j < count; ++j) {
        phase += speed;
        // speed lies in -0.5 .. 1, so one step moves the phase at most one sample and each loop
        // needs at most one pass.
        while (phase >= L)
            phase -= L;
        while (phase < 0.0f)
            phase += L;
        const float inL = l[j];
        const float inR = r[j];
        ringLeft[write] = inL;
        ringRight[write] = inR;
        // Tap A: L - 1 - k samples behind the newest (at write), and the
        // sample after it, frac of the way; at k = L - 1 it is the newest,
        // which has no sample after it yet. Tap B a window further back.
        const int k = std::min(static_cast<int>(phase), kWindow - 1);
        const float frac = phase - static_cast<float>(k);
        // Example with write 1000 and phase 3.25: k 3 and a0 = 1000 + 1 - 512 + 3 = 492, which is
        // 508 samples behind the newest; b0 = -20 & 2047 = 2028.
        const int a0 = (write + 1 - kWindow + k) & kRingMask;
        const int a1 = k == kWindow - 1 ? a0 : (a0 + 1) & kRingMask;
        const int b0 = (a0 - kWindow) & kRingMask;
        const int b1 = (b0 + 1) & kRingMask;
        // write moves on only after the four tap indices are formed from its old value, so their
        // lags count from the sample just stored.
        write = (write + 1) & kRingMask;
        float wA;
        float wB;
        weights(phase, wA, wB);
        const float tapAL = ringLeft[a0] + frac * (ringLeft[a1] - ringLeft[a0]);
        const float tapBL = ringLeft[b0] + frac * (ringLeft[b1] - ringLeft[b0]);
        const float tapAR = ringRight[a0] + frac * (ringRight[a1] - ringRight[a0]);
        const float tapBR = ringRight[b0] + frac * (ringRight[b1] - ringRight[b0]);
        l[j] = (tapAL * wA + tapBL * wB) * wetGain + dryGain * inL;
        r[j] = (tapAR * wA + tapBR * wB) * wetGain + dryGain * inR;
    }
    // The test runs over the finished block; clearing the rings affects the blocks after it, while
    // phase and write carry on.
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f))
        clearRings();
}

void ZMPitcher::getParameterValueString(unsigned index, float x, char* text) {
    if (index == 0)
        ZMFormatValueText(text, "%2.2f", 24.0f * x - 12.0f);
    else
        text[0] = '\0';
}
