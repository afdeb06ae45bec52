/*
 * A second stereo chorus. Each channel subtracts a ZMBilinearSmoother output from its input and
 * adds feedback from its previous wet sum. It writes the result into two parallel lines and sums
 * two interpolated taps, the second tapOffset samples further back. Once per control period,
 * internalclock moves the mix and per-channel glide and delay smoothers toward delays set by a
 * triangle LFO; the samples in between advance them one step each. A failed line allocation sets
 * playState 1, which stops processing, and tempo changes remap the rate.
 */
#include "Shared/ZMLib/Modulation/ZMChorusOrlo.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

ZMChorusOrlo::Channel::Channel(ZMSystemInfo& info)
    : delay(&info, 1e-7f),
      lineA(info.memoryManager, true, true),
      lineB(info.memoryManager, true, true) {
    glide.current = 0.0f;
    glide.target = 0.0f;
}

ZMChorusOrlo::ZMChorusOrlo(int id, ZMSystemInfo& info)
    : ZMEffect(id, 4, info, nullptr),
      mix(&info, 1e-7f),
      left(info),
      right(info) {
    std::snprintf(effectName, kZMEffectNameSize, "chorus");
    // Starting at cRateInt makes the first sample processed call internalclock.
    counter = info.cRateInt;
    // Each line holds 2000 x sampleRateFactor samples. Any of the four allocations failing sets
    // playState 1, and blockprocess then returns at once.
    const unsigned long n = static_cast<unsigned long>(info.sampleRateFactor * 2000.0f);
    for (Channel* c : {&left, &right}) {
        if (!c->lineA.alloc(n) || !c->lineB.alloc(n))
            playState = 1;
        if (memoryManager) {
            memoryManager->addMemory(&c->tapA, sizeof(float), 0.0f);
            memoryManager->addMemory(&c->tapB, sizeof(float), 0.0f);
        }
    }
    onSRATEChange();
    const char* const names[4] = {"rat", "dpth", "feed", "wide"};
    const float start[4] = {0.0f, 1.0f, 0.16f, 1.0f};
    nameParameters(names, 4);
    // This sets depth 1 (tapOffset 128), feedback 0.16 (gain 0.072) and width 1 before the first
    // block.
    for (unsigned i = 0; i < 4; ++i)
        setParameter(i, start[i]);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMChorusOrlo::~ZMChorusOrlo() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    for (Channel* c : {&left, &right}) {
        if (memoryManager) {
            memoryManager->removeMemory(&c->tapA);
            memoryManager->removeMemory(&c->tapB);
        }
        c->lineA.release();
        c->lineB.release();
    }
}

void ZMChorusOrlo::onBPMChange() {
    // frequency depends on the tempo, so the stored Rate value is mapped again.
    setParameter(0, values[0]);
}

void ZMChorusOrlo::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    samplesPerMs = sr * 0.001f;
    float cutoff = 100.0f;
    // The 100 Hz cutoff is held between two bounds proportional to the sample rate before warping.
    if (cutoff < 0.000040690105f * sr)
        cutoff = 0.000040690105f * sr;
    if (cutoff > 0.46382192f * sr)
        cutoff = 0.46382192f * sr;
    const float g = ZMKernels::tangentWarp(cutoff, sr, 1.333333f);
    a1 = (1.0f - g) / (1.0f + g);
    b0 = g / (1.0f + g);
    int n = static_cast<int>(systemInfo->sampleRateFactor * 2000.0f);
    if (n < 1)
        n = 1;
    for (Channel* c : {&left, &right}) {
        for (ZMArray<float>* line : {&c->lineA, &c->lineB}) {
            const unsigned long want = static_cast<unsigned long>(n);
            // Lines reallocate only when capacity falls short; otherwise they resize. A write
            // index past the new length restarts at 0.
            const bool ok = line->capacity() < want ? line->alloc(want) : line->resize(want);
            if (!ok)
                playState = 1;
        }
        if (c->write >= n)
            c->write = 0;
    }
    length = n;
    // Width depends on samplesPerMs, and the rate is remapped as well.
    setParameter(3, values[3]);
    onBPMChange();
}

void ZMChorusOrlo::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0:
        frequency = ZMWaveRateFrequency(x, systemInfo->tempo);
        break;
    case 1:
        depth = ZMClampUnit(x);
        // For example, depth 0.5 makes tapB read 64 samples behind tapA.
        tapOffset = 128.0f * depth;
        break;
    case 2:
        feedbackValue = ZMClampUnit(x);
        feedbackGain = 0.45f * feedbackValue;
        break;
    default:
        widthValue = ZMClampUnit(x);
        // The right delay gets an extra 0.5 ms x width. For example, width 1 at 48 kHz adds 24
        // samples.
        extraRight = 0.5f * widthValue * samplesPerMs;
        break;
    }
}

void ZMChorusOrlo::setdrywet(float x) {
    const float u = ZMClampUnit(x);
    // The mix is squared, so 0.5 gives 0.25.
    mix.setTarget(u * u);
}

void ZMChorusOrlo::internalclock() {
    mix.clock();
    // D runs from 1 to 13. The targets are 2D plus or minus the LFO in ms, opposite for each side:
    // at depth 1 and a table value of 1, left is 39 ms and right is 13 ms plus extraRight.
    D = depth * 12.0f + 1.0f;
    phase += frequency * systemInfo->cPeriod;
    while (phase > 1.0f)
        phase -= 1.0f;
    lfo = D * ZMWaveTableRead(eTriTable, phase);
    // The glide lasts 240 x cTicksPerMs control ticks, truncated.
    const float ticks = std::trunc(240.0f * systemInfo->cTicksPerMs);
    const float targets[2] = {(2.0f * D + lfo) * samplesPerMs, (2.0f * D - lfo) * samplesPerMs + extraRight};
    Channel* const channels[2] = {&left, &right};
    for (int k = 0; k < 2; ++k) {
        Channel& c = *channels[k];
        if (targets[k] != c.glide.target)
            c.glide.setTargetInTicks(targets[k], ticks);
        c.glide.clock();
        c.delay.setTarget(c.glide.current);
        c.delay.clock();
    }
}

namespace {

// Interpolated read r = w - delay; r below -1 wraps once, and a position
// still outside the line reads point 0.
inline float tapRead(const float* buffer, int len, int w, float delay) {
    // For example, len 2000, w 10 and delay 30.5 give r = -20.5, which wraps to 1979.5 and reads
    // between 1979 and 1980.
    float r = static_cast<float>(w) - delay;
    if (r <= -1.0f)
        r += static_cast<float>(len);
    if (!(r > -1.0f && r < static_cast<float>(len)))
        r = 0.0f;
    const int i = static_cast<int>(r);
    // At the end of the line, the neighbour wraps to index 0.
    const int next = i + 1 < len ? i + 1 : 0;
    return buffer[i] + (r - static_cast<float>(i)) * (buffer[next] - buffer[i]);
}

}  // namespace

float ZMChorusOrlo::runChannel(Channel& c, float x) {
    // The delay smoother takes one step per sample, so the delay glides between control ticks.
    const float d = c.delay.advance();
    const float y = c.lowPass.run(x, a1, b0);
    // Subtracting the smoother output keeps what it does not pass, and the previous wet sum is fed
    // back scaled by up to 0.45.
    const float input = (x - y) + feedbackGain * c.wet;
    float* const a = c.lineA.data();
    float* const b = c.lineB.data();
    const int w = c.write;
    a[w] = input;
    b[w] = input;
    c.tapA = tapRead(a, length, w, d);
    c.tapB = tapRead(b, length, w, d + tapOffset);
    c.write = w + 1 >= length ? 0 : w + 1;
    float sum = c.tapA + c.tapB;
    // The sum is clamped to plus or minus 3 before it becomes the next feedback.
    sum = sum > 3.0f ? 3.0f : (sum < -3.0f ? -3.0f : sum);
    c.wet = sum;
    return sum;
}

void ZMChorusOrlo::blockprocess(float* l, float* r, int count) {
    // With wetGain 0, the block passes unchanged, and neither the lines nor the LFO advance.
    if (wetGain == 0.0f || count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    const int C = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
    for (int j = 0; j < count; ++j) {
        if (++counter >= C) {
            counter = 0;
            internalclock();
        }
        const float dryL = l[j];
        const float dryR = r[j];
        const float m = mix.advance();
        const float wetL = runChannel(left, dryL);
        const float wetR = runChannel(right, dryR);
        // wetGain only gates the block; the crossfade follows the smoothed mix value m.
        l[j] = dryL + (wetL - dryL) * m;
        r[j] = dryR + (wetR - dryR) * m;
    }
    // The feedback state is checked too, because a non-finite wet sum would enter every later
    // sample.
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(left.wet)
        || !std::isfinite(right.wet))
        restartSignal();
}

void ZMChorusOrlo::restartSignal() {
    for (Channel* c : {&left, &right}) {
        for (float& s : c->lineA)
            s = 0.0f;
        for (float& s : c->lineB)
            s = 0.0f;
        // Resets the smoother, taps and wet sum so feedback restarts from silence; the LFO and
        // delay smoothers keep their state.
        c->lowPass = ZMKernels::ZMBilinearSmoother{};
        c->tapA = c->tapB = c->wet = 0.0f;
    }
}

void ZMChorusOrlo::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}
