/*
 * Runs a stereo wobble delay: each sample is written into two circular lines and read back at a
 * delay that a wave-table sine, raised to the slope exponent, swings between one sample and the
 * size, then crossfaded with the input by the mix. setParameter turns speed into a frequency and
 * size and slope into targets; clock glides those targets and derives per-sample steps that
 * blockprocess adds. onSRATEChange sizes the lines, maxSize and length; playState 1 marks a failed
 * allocation and makes blockprocess return with the block untouched.
 */
#include "Shared/ZMLib/TimeEffects/ZMVinyl.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {
// Most floats a line may hold: far beyond what any rate needs.
constexpr double kMostLineFloats = 16777216.0;
}  // namespace

ZMVinyl::ZMVinyl(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 4, info, list ? list : getDefaultPowerSyncListOneBeatNoP()),
      lineLeft(info.memoryManager, true, true),
      lineRight(info.memoryManager, true, true) {
    std::snprintf(effectName, kZMEffectNameSize, "vinyl");
    for (ZMKernels::ZMGlide* g : {&sizeGlide, &shapeGlide}) {
        g->current = 0.0f;
        g->target = 0.0f;
    }
    // 8000 samples at 44100 Hz, scaled to the rate: 48000 Hz gives 8707.
    length = static_cast<unsigned>(info.sampleRate / 44100.0f * 8000.0f);
    // The onSRATEChange call below sizes the lines again and sets playState anew from its own
    // result.
    if (!lineLeft.alloc(8000) || !lineRight.alloc(8000))
        playState = 1;
    m = 0.0f;
    mStep = 0.0f;
    onSRATEChange();
    const char* const names[4] = {"speed", "size", "slope", "g"};
    const float start[4] = {0.8499f, 1.0f, 0.9799f, 1.0f};
    startParameters(names, start, 4);
    // Mix target 0, so the module starts dry and clock stays idle until setdrywet raises it.
    wetGain = 0.0f;
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMVinyl::~ZMVinyl() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lineLeft.release();
    lineRight.release();
}

void ZMVinyl::onBPMChange() {
    setParameter(0, values[0]);
}

void ZMVinyl::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    const float want = sr / 44100.0f * 8000.0f;
    // A length no allocation could hold stops the module until a later rate.
    bool ok = want <= kMostLineFloats;
    // At least 2 samples, so the read index and its wrapped neighbour are distinct.
    const unsigned n = !ok ? 0u : (want >= 2.0f ? static_cast<unsigned>(want) : 2u);
    for (ZMArray<float>* line : {&lineLeft, &lineRight}) {
        // Uses alloc only when the capacity is too small, else resizes; a failure on either line
        // leaves ok false and stops the module.
        if (!ok || !(line->capacity() < n ? line->alloc(n) : line->resize(n))) {
            ok = false;
            continue;
        }
        // Clears the whole capacity so nothing recorded at the old rate is read back.
        for (unsigned long i = 0; i < line->capacity(); ++i)
            line->data()[i] = 0.0f;
    }
    playState = ok ? 0 : 1;
    if (!ok)
        return;
    // 175 ms in samples: 8400 at 48000 Hz.
    maxSize = 0.175f * sr;
    length = n;
    // A shorter line would leave the write index past its end.
    if (writeIndex >= length)
        writeIndex = 0;
    // The size in force in samples of the new rate; the glide and the ramp
    // start there (the lines start clear), so the delay never runs past them.
    sizeTarget = ZMClampUnit(values[1]) * maxSize;
    sizeGlide.setTargetInTicks(sizeTarget, 0.0f);
    sizeValue = sizeTarget;
    sizeStep = 0.0f;
    // The frequency depends on the rate, so speed is recomputed.
    onBPMChange();
}

void ZMVinyl::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0: {
        const ZMSyncList* list = syncList ? syncList->getList(syncMode) : nullptr;
        // An empty or missing list leaves frequency 0 and the wobble still.
        if (!list || list->count == 0) {
            frequency = 0.0f;
            break;
        }
        // Example: at 120 BPM and 48000 Hz samplesPerBeat is 24000; an entry of length 1 gives
        // 48000 / 24000 = 2 Hz.
        const ZMSyncListEntry& e = list->entryAt(list->getIndex(x));
        const float samples = static_cast<float>(systemInfo->samplesPerBeat * e.length);
        frequency = samples > 0.0f ? systemInfo->sampleRate / samples : 0.0f;
        break;
    }
    case 1:
        sizeTarget = ZMClampUnit(x) * maxSize;
        break;
    case 2:
        // Exponent 0.5 at 0 up to 4 at 1; the default 0.9799 gives about 3.93.
        shapeTarget = 3.5f * ZMClampUnit(x) + 0.5f;
        break;
    default:
        // Any g below 0.9 sets gate to -1, so every later positive g sends the phase back to 0.25;
        // a g of 0.9 or more disarms this until a smaller value arrives.
        if (x > 0.0f && gate < 0.0f)
            phase = 0.25f;
        gate = x < 0.9f ? -1.0f : x;
        break;
    }
}

void ZMVinyl::setdrywet(float x) {
    wetGain = 0.99f * ZMClampUnit(x);
}

void ZMVinyl::clock() {
    // While the mix rests at 0 with no ramp pending, size and slope do not glide either.
    if (m == 0.0f && wetGain == 0.0f && mStep == 0.0f)
        return;
    const float k = systemInfo->cRateInv;
    // blockprocess adds this to m each sample; a step under 1e-7 snaps m to the target and ends
    // the ramp.
    mStep = (wetGain - m) * k;
    if (mStep > -1e-7f && mStep < 1e-7f) {
        mStep = 0.0f;
        m = wetGain;
    }
    // Glide length: 15 ms worth of control ticks, truncated.
    const float ticks = std::trunc(systemInfo->cTicksPerMs * 15.0f);
    if (shapeTarget != shapeGlide.target)
        shapeGlide.setTargetInTicks(shapeTarget, ticks);
    shapeGlide.clock();
    shapeStep = (shapeGlide.current - shapeValue) * k;
    if (shapeStep < 0.0f && shapeStep > -1e-7f) {
        shapeStep = 0.0f;
        shapeValue = shapeTarget;
    }
    if (sizeTarget != sizeGlide.target)
        sizeGlide.setTargetInTicks(sizeTarget, ticks);
    sizeGlide.clock();
    sizeStep = (sizeGlide.current - sizeValue) * k;
    if (sizeStep > -1e-7f && sizeStep < 1e-7f) {
        sizeStep = 0.0f;
        sizeValue = sizeTarget;
    }
}

void ZMVinyl::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    float* const bl = lineLeft.data();
    float* const br = lineRight.data();
    const unsigned N = length;
    unsigned w = writeIndex;
    // Mix at rest at 0: the input passes as it is, but the lines keep recording so a later wet mix
    // has history to read.
    if (m == 0.0f && mStep == 0.0f) {
        for (int j = 0; j < count; ++j) {
            bl[w] = left[j];
            br[w] = right[j];
            w = w + 1 >= N ? 0 : w + 1;
        }
        writeIndex = w;
        if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
            restartSignal();
        return;
    }
    // Phase advance per sample: 2 Hz at 48000 Hz adds about 0.0000417.
    const float inc = frequency / systemInfo->sampleRate;
    const float* const sine = audiotable[eSineTable];
    const float* const slope = audiotablestep[eSineTable];
    const float Nf = static_cast<float>(N);
    for (int j = 0; j < count; ++j) {
        phase += inc;
        while (phase > 1.0f)
            phase -= 1.0f;
        // Linear interpolation in the 1024-point sine table, using its table of per-point slopes;
        // k wraps the index.
        const float position = phase * 1024.0f;
        const int p = static_cast<int>(position);
        const int k = p & 1023;
        const float wobble = sine[k] + (position - static_cast<float>(p)) * slope[k];
        // Maps the sine to 0..1; the clamp keeps pow off negative bases.
        float base = 0.5f * wobble + 0.5f;
        base = base > 0.0f ? base : 0.0f;
        shapeValue += shapeStep;
        const float r = std::pow(base, shapeValue);
        sizeValue += sizeStep;
        float d = sizeValue * r;
        // At least one sample of delay, so the sample written below enters the interpolation at
        // most with weight 0.
        d = d > 1.0f ? d : 1.0f;
        float readPos = static_cast<float>(w) - d;
        // Wraps behind the start: w 10 and d 100.5 with N 8707 give 8616.5, so i is 8616 and f
        // 0.5.
        if (readPos <= -1.0f)
            readPos += Nf;
        // Anything still outside the line, such as a NaN position, reads from 0.
        if (!(readPos > -1.0f && readPos < Nf))
            readPos = 0.0f;
        const float inL = left[j];
        const float inR = right[j];
        bl[w] = inL;
        br[w] = inR;
        const int i = static_cast<int>(readPos);
        const unsigned next = static_cast<unsigned>(i) + 1 >= N ? 0 : static_cast<unsigned>(i) + 1;
        const float f = readPos - static_cast<float>(i);
        const float wetL = bl[i] + f * (bl[next] - bl[i]);
        const float wetR = br[i] + f * (br[next] - br[i]);
        w = w + 1 >= N ? 0 : w + 1;
        m += mStep;
        left[j] = inL * (1.0f - m) + wetL * m;
        right[j] = inR * (1.0f - m) + wetR * m;
    }
    writeIndex = w;
    // An output that is not finite or exceeds 1e30 clears both lines, so later reads start from
    // silence.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMVinyl::restartSignal() {
    for (float& s : lineLeft)
        s = 0.0f;
    for (float& s : lineRight)
        s = 0.0f;
}

void ZMVinyl::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}
