#include "Shared/ZMLib/Modulation/ZMPitcher.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"

#include <cmath>

ZMPitcher::ZMPitcher(int id, ZMSystemInfo& info) : ZMEffect(id, 1, info, nullptr) {
    if (memoryManager) {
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
    speed = u > 0.5f ? 2.0f * u - 1.0f : u - 0.5f;
}

void ZMPitcher::setAttribute(int, int value) {
    flag = value != 0;
}

void ZMPitcher::reset() {
    for (int i = 0; i < kRing; ++i)
        ringLeft[i] = ringRight[i] = 0.0f;
    window = 512;
    phase = 0.0f;
    write = 512;
    flag = false;
}

void ZMPitcher::weights(float phase, float& a, float& b) {
    const float f = phase * (1.0f / 512.0f);
    a = std::sqrt(1.0f - f);
    b = std::sqrt(f);
}

void ZMPitcher::blockprocess(float* l, float* r, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    const float L = static_cast<float>(window);
    for (int j = 0; j < count; ++j) {
        phase += speed;
        while (phase >= L)
            phase -= L;
        while (phase < 0.0f)
            phase += L;
        const float inL = l[j];
        const float inR = r[j];
        ringLeft[write] = inL;
        ringRight[write] = inR;
        if (write == 1024) {
            ringLeft[0] = inL;
            ringRight[0] = inR;
            write = 0;
        } else {
            ++write;
        }
        const int k = static_cast<int>(phase);
        const float frac = phase - static_cast<float>(k);
        const int g = k - window + write;
        const int a0 = g & 1023;
        const int a1 = (g + 1) & 1023;
        const int b0 = (g - window) & 1023;
        const int b1 = b0 + 1;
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
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f)) {
        for (int i = 0; i < kRing; ++i)
            ringLeft[i] = ringRight[i] = 0.0f;
    }
}

void ZMPitcher::getParameterValueString(unsigned index, float x, char* text) {
    if (index == 0)
        ZMFormatValueText(text, "%2.2f", 24.0f * x - 12.0f);
    else
        text[0] = '\0';
}
