/*
 * Room reverb: the mid of the inputs passes a fixed low shelf and a one-pole low-pass, then feeds
 * three parallel damped feedback combs. Their fed-back sum drives two branches, each a plain delay
 * and a nested all-pass pair whose outer delay is a cubic read from a power-of-two ring. clock
 * turns the parameter results into delay times, comb gains and mix steps. runSamples works one
 * sample at a time on local copies of the write positions. A failed allocation in onSRATEChange
 * sets playState 1, and blockprocess then returns at once.
 */
#include "Shared/ZMLib/Reverbs/ZMRoomVerb.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kBranchPlain = 808.0f;
constexpr float kBranchOuter = 228.0f;
constexpr float kBranchInner = 539.0f;
constexpr float kOuterGain = 0.4623f;
constexpr float kInnerGain = 0.4746f;

// A throwaway ramp starting from value computes the step towards goal; current and step are copied
// back, and runSamples adds that step to the value each sample.
void aim(float& value, float& step, float goal, ZMSystemInfo* info) {
    ZMSampleRamp<float> ramp(info, 1e-7f);
    ramp.current = value;
    ramp.setTarget(goal);
    ramp.clock();
    value = ramp.current;
    step = ramp.step;
}

// One add or subtract brings back indices up to one length outside 0 .. n - 1, and farther ones
// fall to the modulo. With n = 8: -3 gives 5, 10 gives 2, and -20 gives -12 and then 4. n must be
// above 0.
inline int wrapInto(int i, int n) {
    if (i < 0)
        i += n;
    else if (i >= n)
        i -= n;
    if (i < 0 || i >= n) {
        i %= n;
        if (i < 0)
            i += n;
    }
    return i;
}

// x written at the write position, then read at the line's time (the read
// follows the write, so a time below 1 reads towards the value just
// written).
inline float lineStep(ZMRoomVerb::Line& l, float* b, int& w, float x) {
    const int n = l.length;
    b[w] = x;
    float d = l.time;
    const float last = static_cast<float>(n - 2);
    // The time is held to 0 .. n - 2, and a negative or NaN time reads as 0. With time 3.25, k = 3
    // and f = 0.25, so the output is the sample 3 back plus a quarter of the way to the one 4
    // back.
    d = d > 0.0f ? (d < last ? d : last) : 0.0f;
    const int k = static_cast<int>(d);
    const float f = d - static_cast<float>(k);
    const float a = b[wrapInto(w - k, n)];
    const float out = a + (b[wrapInto(w - k - 1, n)] - a) * f;
    if (++w >= n)
        w = 0;
    return out;
}

}  // namespace

// The note runs from 86 at thr 0 to 135 at thr 1, on a scale that about doubles every 12 notes.
// thr 0 gives about 1175 Hz, and thr 1 lands far above 0.4638 x the rate, so it is held there. The
// lower limit is about 1.8 Hz at 44.1 kHz.
float ZMRoomVerb::highCutFrequency(float thr, float sampleRate) {
    const float x = ZMClampUnit(thr);
    const float note = 135.0f + (86.0f - 135.0f) * (1.0f - x);
    const float f = 8.17742f * std::pow(1.05946f, note);
    const float hi = 0.46382192f * sampleRate;
    if (f > hi)
        return hi;
    return std::max(f, 4.0690105e-5f * sampleRate);
}

// onSRATEChange runs before startParameters, since setParameter's mappings read rate and p36.
ZMRoomVerb::ZMRoomVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      combs{Comb(info.memoryManager), Comb(info.memoryManager), Comb(info.memoryManager)},
      branches{Branch(info.memoryManager), Branch(info.memoryManager)} {
    std::snprintf(effectName, kZMEffectNameSize, "ZMRoomVerb");
    onSRATEChange();
    const char* const names[4] = {"SZ_c", "tail_el_c", "thr", "len"};
    const float start[4] = {0.51f, 0.92f, 1.0f, 1.0f};
    startParameters(names, start, 4);
}

ZMRoomVerb::~ZMRoomVerb() = default;

void ZMRoomVerb::onSRATEChange() {
    const ZMSystemInfo& info = *systemInfo;
    rate = info.sampleRate;
    p36 = info.noteFreqs[36][0];
    // Low shelf of the fixed colour 0.2: note 44.8, about -6.5 dB below it.
    const float c = 0.2f;
    shelf = ZMKernels::shelfCoefficients(false, 8.17742f * std::pow(1.05946f, 40.0f + (64.0f - 40.0f) * c),
                                         std::exp(-1.0361633f * (2.0f - c) * c),
                                         std::exp(-0.51808167f * (2.0f - c) * c), rate, 0.69314766f);
    // Lines hold kBaseLength x sampleRateFactor samples, at least 4. The rings take the next power
    // of two at or above that, so 1000 samples give a ring of 1024 and a mask of 1023.
    const float scaled = kBaseLength * info.sampleRateFactor;
    const int n = scaled > 4.0f ? static_cast<int>(scaled) : 4;
    int ring = 1;
    while (ring < n)
        ring *= 2;
    bool ok = true;
    // Only a failed alloc clears ok; a buffer already large enough is resized without new memory.
    auto size = [&ok](ZMArray<float>& a, int len) {
        if (a.capacity() < static_cast<unsigned long>(len))
            ok = a.alloc(static_cast<unsigned long>(len)) && ok;
        else
            a.resize(static_cast<unsigned long>(len));
    };
    auto sizeLine = [&](Line& l) {
        size(l.buffer, n);
        // The whole capacity is zeroed, so a rate change silences every line, while the rings keep
        // their contents.
        std::fill(l.buffer.begin(), l.buffer.begin() + l.buffer.capacity(), 0.0f);
        l.length = n;
        if (l.write >= n)
            l.write = 0;
    };
    for (Comb& comb : combs)
        sizeLine(comb.line);
    for (Branch& b : branches) {
        sizeLine(b.plain);
        sizeLine(b.inner);
        size(b.ring, ring);
        b.ringMask = ring - 1;
        b.ringPosition &= b.ringMask;
    }
    playState = ok ? 0 : 1;
}

void ZMRoomVerb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    values[index] = x;
    const float v = ZMClampUnit(x);
    switch (index) {
    case 0:
        // The exponent turns (11v + 9.5) dB into a gain: v = 0 gives about 2.99 and v = 1 about
        // 10.6. decayTime is the same product in cases 0 and 1, so Size and tail can arrive in
        // either order.
        sizeGain = std::exp((v * 11.0f + 9.5f) * 0.115129247f);
        decayTime = std::fabs(sizeGain * 0.04f * tailFactor);
        break;
    case 1:
        tailFactor = ZMKernels::noteEntry(*systemInfo, v * 18.0f + 18.0f) / p36;
        decayTime = std::fabs(tailFactor * 0.04f * sizeGain);
        break;
    case 2: {
        highCut = highCutFrequency(v, rate);
        // The tangent series runs past tan near Nyquist (t about 10 at
        // 19.9 kHz), which leaves the filter nearly open there.
        const float t = ZMKernels::tangentWarp(highCut, rate, 1.333333f);
        // One-pole low-pass with unity gain at 0 Hz; the comb damping uses the same coefficients.
        cutA = (1.0f - t) / (1.0f + t);
        cutB = t / (1.0f + t);
        dampA = cutA;
        dampB = cutB;
        break;
    }
    default:
        break;
    }
}

void ZMRoomVerb::setdrywet(float x) {
    drywet = ZMClampUnit(x);
    const float x2 = drywet * drywet;
    // Equal power on the square of the mix: 0.5 gives x2 = 0.25, dry about 0.924 and wet about
    // 0.383. The squares of dry and wet always add to 1.
    dryTarget = std::sin((1.0f - x2) * 1.57079637f);
    wetTarget = std::sin(x2 * 1.57079637f);
}

void ZMRoomVerb::clock() {
    ZMSystemInfo* info = systemInfo;
    const float sr = info->sampleRate;
    const float s = 0.002994012f * sizeGain;
    // d scales the comb ratios so that comb 0's loop equals s seconds. For example, sizeGain 3
    // gives s about 8.98 ms, about 396 samples at 44.1 kHz.
    const float d = s / kCombRatios[0];
    for (int k = 0; k < 3; ++k) {
        const float loop = kCombRatios[k] * d;
        combs[k].line.time = sr * loop;
        const float g = std::max(decayTime / loop, 0.0f);
        const float h = -6.2831f / g;
        // The gain is about exp(-2 pi loop / decayTime). An exponent below -27.631 gives 0; this
        // also covers a decayTime of 0, where g is 0 and h is minus infinity.
        combs[k].gain = h < -27.631f ? 0.0f : std::exp(0.99999934f * h);
    }
    const float f = info->sampleRateFactor;
    const float widths[2] = {f * (s + 0.0006f) / kCombRatios[0], f * (s - 0.0006f) / kCombRatios[0]};
    for (int b = 0; b < 2; ++b) {
        Branch& br = branches[b];
        br.plain.time = kBranchPlain * widths[b];
        br.inner.time = kBranchInner * widths[b];
        // Reading at ringPosition plus this offset, masked, lands behind the write: a 1024 ring
        // with an outer delay of 100.5 gives an offset of 923.5, that is, 100.5 samples back.
        br.readOffset = static_cast<float>(br.ringMask + 1) - kBranchOuter * widths[b];
    }
    aim(mixValues[0], mixSteps[0], wetTarget, info);
    aim(mixValues[1], mixSteps[1], dryTarget, info);
}

void ZMRoomVerb::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1)
        return;
    ZMDenormalGuard guard;
    runSamples(left, right, count);
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMRoomVerb::runSamples(float* left, float* right, int count) {
    float* combBuf[3];
    int combW[3];
    for (int k = 0; k < 3; ++k) {
        combBuf[k] = combs[k].line.buffer.data();
        combW[k] = combs[k].line.write;
    }
    float* plainBuf[2];
    float* innerBuf[2];
    float* ringBuf[2];
    int plainW[2], innerW[2], ringW[2];
    for (int b = 0; b < 2; ++b) {
        plainBuf[b] = branches[b].plain.buffer.data();
        innerBuf[b] = branches[b].inner.buffer.data();
        ringBuf[b] = branches[b].ring.data();
        plainW[b] = branches[b].plain.write;
        innerW[b] = branches[b].inner.write;
        ringW[b] = branches[b].ringPosition;
    }
    const ZMKernels::ZMBiquadCoefficients sh = shelf;

    for (int i = 0; i < count; ++i) {
        const float inL = left[i];
        const float inR = right[i];
        const float m = (inL + inR) * 0.5f;
        const float y = sh.b0 * m + sh.b1 * shelfX1 + sh.b2 * shelfX2 - sh.a1 * shelfY1 - sh.a2 * shelfY2;
        shelfX2 = shelfX1;
        shelfX1 = m;
        shelfY2 = shelfY1;
        shelfY1 = y;
        const float lp = (y + cutIn) * cutB + cutA * cutOut;
        cutIn = y;
        cutOut = lp;

        // S: the fed-back values added to the comb inputs of this sample.
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k) {
            Comb& c = combs[k];
            // sum gathers each comb's feedback from the previous sample before the comb computes
            // its new one.
            sum += c.fed;
            const float out = lineStep(c.line, combBuf[k], combW[k], lp + c.fed);
            const float damp = (c.dampIn + out) * dampB + dampA * c.dampOut;
            c.dampIn = out;
            c.dampOut = damp;
            c.fed = damp * c.gain;
        }
        const float v = sum * 0.33333f;

        float outs[2];
        for (int b = 0; b < 2; ++b) {
            Branch& br = branches[b];
            const float o4 = lineStep(br.plain, plainBuf[b], plainW[b], v);
            const float p = static_cast<float>(ringW[b]) + br.readOffset;
            const int whole = static_cast<int>(p);
            const float f = p - static_cast<float>(whole);
            const int mask = br.ringMask;
            const float* r = ringBuf[b];
            const float h =
                ZMKernels::cubicRead(r[(whole - 1) & mask], r[whole & mask], r[(whole + 1) & mask],
                                     r[(whole + 2) & mask], f, ZMKernels::ZMCubicOrder::HalfThenDoubleThenSlope);
            ringBuf[b][ringW[b]] = br.outerStore;
            ringW[b] = (ringW[b] + 1) & mask;
            const float o6 = lineStep(br.inner, innerBuf[b], innerW[b], br.innerStore);
            const float a6 = kInnerGain * o6 + h;
            const float y6 = br.innerPrev - kInnerGain * a6;
            br.innerStore = a6;
            br.innerPrev = o6;
            const float a5 = kOuterGain * y6 + o4;
            const float y5 = br.allpassPrev - kOuterGain * a5;
            br.outerStore = a5;
            br.allpassPrev = y6;
            outs[b] = br.outputPrev;
            br.outputPrev = y5;
        }
        for (int k = 0; k < 4; ++k)
            mixValues[k] += mixSteps[k];
        const float wet = mixValues[0];
        const float dry = mixValues[1];
        // A share of the comb sum is subtracted from both wet channels alike.
        const float shared = 0.197398022f * sum;
        left[i] = wet * (outs[0] - shared) + dry * inL;
        right[i] = wet * (outs[1] - shared) + dry * inR;
    }
    for (int k = 0; k < 3; ++k)
        combs[k].line.write = combW[k];
    for (int b = 0; b < 2; ++b) {
        branches[b].plain.write = plainW[b];
        branches[b].inner.write = innerW[b];
        branches[b].ringPosition = ringW[b];
    }
}

// Clears the lines, rings and filter states; write positions, ring positions, parameters and the
// mix ramps are kept.
void ZMRoomVerb::restartSignal() {
    auto clear = [](ZMArray<float>& a) { std::fill(a.begin(), a.begin() + a.capacity(), 0.0f); };
    for (Comb& c : combs) {
        clear(c.line.buffer);
        c.fed = c.dampIn = c.dampOut = 0.0f;
    }
    for (Branch& b : branches) {
        clear(b.plain.buffer);
        clear(b.inner.buffer);
        clear(b.ring);
        b.outerStore = b.innerStore = b.innerPrev = b.allpassPrev = b.outputPrev = 0.0f;
    }
    shelfX1 = shelfX2 = shelfY1 = shelfY2 = 0.0f;
    cutIn = cutOut = 0.0f;
}

void ZMRoomVerb::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}
