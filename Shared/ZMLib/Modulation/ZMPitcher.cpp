#include "Shared/ZMLib/Modulation/ZMPitcher.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/Reverbs/ZMReverbLines.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>

ZMPitcher::ZMPitcher(int id, ZMSystemInfo& info)
    : ZMEffect(id, 1, info, nullptr),
      rings{ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true)} {
    onSRATEChange();
    const char* const names[1] = {"Pitch"};
    const float starts[1] = {0.5f};
    startParameters(names, starts, 1);
}

ZMPitcher::~ZMPitcher() {
    rings[1].release();
    rings[0].release();
}

void ZMPitcher::onSRATEChange() {
    const float samples = std::round(kWindowSeconds * systemInfo->sampleRate);
    window = samples >= 1.0f && samples <= 1e7f ? static_cast<int>(samples) : 1;
    inverseWindow = 1.0f / static_cast<float>(window);
    // Tap B reads up to two windows back, and one sample more for its
    // interpolation.
    const int length = sizePowerOfTwoLines(rings, 2.0f * static_cast<float>(window) + 2.0f);
    ringMask = length > 0 ? length - 1 : 0;
    write &= ringMask;
    phase = std::min(phase, static_cast<float>(window) - 1.0f);
    playState = length > 0 ? 0 : 1;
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

void ZMPitcher::clearRings() {
    for (ZMArray<float>& ring : rings)
        std::fill(ring.begin(), ring.end(), 0.0f);
}

void ZMPitcher::reset() {
    clearRings();
    phase = 0.0f;
    write = 0;
    flag = false;
}

void ZMPitcher::weights(float phase, float inverseWindow, float& a, float& b) {
    const float f = std::min(phase * inverseWindow, 1.0f);
    a = std::sqrt(1.0f - f);
    b = std::sqrt(f);
}

void ZMPitcher::blockprocess(float* l, float* r, int count) {
    if (count <= 0 || playState == 1 || !l || !r)
        return;
    ZMDenormalGuard guard;
    float* const ringL = rings[0].data();
    float* const ringR = rings[1].data();
    const int mask = ringMask;
    const float L = static_cast<float>(window);
    for (int j = 0; j < count; ++j) {
        phase += speed;
        while (phase >= L)
            phase -= L;
        while (phase < 0.0f)
            phase += L;
        const float inL = l[j];
        const float inR = r[j];
        ringL[write] = inL;
        ringR[write] = inR;
        // Tap A: window - k samples behind the newest (at write), and the
        // sample after it, frac of the way; tap B a window further back.
        const int k = std::min(static_cast<int>(phase), window - 1);
        const float frac = phase - static_cast<float>(k);
        const int a0 = (write - window + k) & mask;
        const int a1 = (a0 + 1) & mask;
        const int b0 = (a0 - window) & mask;
        const int b1 = (b0 + 1) & mask;
        write = (write + 1) & mask;
        float wA;
        float wB;
        weights(phase, inverseWindow, wA, wB);
        const float tapAL = ringL[a0] + frac * (ringL[a1] - ringL[a0]);
        const float tapBL = ringL[b0] + frac * (ringL[b1] - ringL[b0]);
        const float tapAR = ringR[a0] + frac * (ringR[a1] - ringR[a0]);
        const float tapBR = ringR[b0] + frac * (ringR[b1] - ringR[b0]);
        l[j] = (tapAL * wA + tapBL * wB) * wetGain + dryGain * inL;
        r[j] = (tapAR * wA + tapBR * wB) * wetGain + dryGain * inR;
    }
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f))
        clearRings();
}

void ZMPitcher::getParameterValueString(unsigned index, float x, char* text) {
    if (index == 0)
        ZMFormatValueText(text, "%2.2f", 24.0f * x - 12.0f);
    else
        text[0] = '\0';
}
