/*
 * Runs a two-spring reverb in which setParameter, setAttribute and setdrywet turn user values into
 * glide targets, filter coefficients and gains, and clock advances each moving glide once per
 * tick. Each tick, clock also turns every glide's current value into a per-sample ramp value and
 * step through aimRamp. runSamples adds all steps every sample, then takes the mono input through
 * spring A, the scattering junction and spring B to the emphasis filters and the sine-law mix.
 * onSRATEChange sets playState to 1 when any allocation fails, and blockprocess then leaves the
 * block untouched. A block that anyNonFiniteOrAbove flags (limit 1e30) clears every line and state
 * through restartSignal.
 */
#include "Shared/ZMLib/Reverbs/ZMSpringReverb.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// i taken into 0 .. n - 1 (one wrap is the usual case).
inline int wrapInto(int i, int n) {
    if (i < 0)
        i += n;
    else if (i >= n)
        i -= n;
    // Covers indexes more than one length away: i = -25, n = 10 gives -15 after the add, -15 % 10
    // = -5, then 5.
    if (i < 0 || i >= n) {
        i %= n;
        if (i < 0)
            i += n;
    }
    return i;
}

// Note frequency of the power form 8.17579937 x 1.05946302^n.
inline float powNote(float n) {
    return 8.17579937f * std::pow(1.05946302f, n);
}

inline int holdChoice(int choice) {
    return choice < 0 ? 0 : (choice > 3 ? 3 : choice);
}

// All-pass section: y = k x + p, x - k y written, p read for the next
// sample at trunc(w - delay).
inline float allpassStep(float* buf, int& w, int n, float& read, float x, float k, float delay) {
    // read was fetched by the previous call, so the delayed term is one sample older than the read
    // position alone implies.
    const float y = k * x + read;
    buf[w] = x - k * y;
    // The float position is truncated toward zero: w = 3, delay = 10.5 gives -7.5, then -7, then n
    // - 7, so the fractional part is dropped.
    read = buf[wrapInto(static_cast<int>(static_cast<float>(w) - delay), n)];
    if (++w >= n)
        w = 0;
    return y;
}

// Interpolated line: x written, then read at delay (0 reads x).
inline float lineStep(float* buf, int& w, int n, float x, float delay) {
    // Writing before reading is what lets a delay of 0 return x itself.
    buf[w] = x;
    const int whole = static_cast<int>(delay);
    // For delay 2.25: whole = 2, c = 0.75, and the result is 0.75 buf[w - 2] + 0.25 buf[w - 3].
    const float c = 1.0f - (delay - static_cast<float>(whole));
    const float a = buf[wrapInto(w - whole, n)];
    const float b = buf[wrapInto(w - whole - 1, n)];
    if (++w >= n)
        w = 0;
    return b + (a - b) * c;
}

}  // namespace

float ZMSpringReverb::lowCutFrequency(int choice) {
    // Choices 0 .. 3 give notes 24, 36.75, 49.5 and 62.25, about 32.7, 68.3, 142.7 and 297.9 Hz,
    // matching the option texts.
    return powNote(12.75f * static_cast<float>(holdChoice(choice)) + 24.0f);
}

ZMSpringReverb::ZMSpringReverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      dispersionA(info.memoryManager),
      dispersionB(info.memoryManager),
      forwardLineA(info.memoryManager),
      returnLineA(info.memoryManager),
      forwardLineB(info.memoryManager),
      returnLineB(info.memoryManager),
      returnAllpass1A(info.memoryManager),
      returnAllpass2A(info.memoryManager),
      returnAllpass3A(info.memoryManager),
      returnAllpass1B(info.memoryManager),
      returnAllpass2B(info.memoryManager),
      returnAllpass3B(info.memoryManager) {
    std::snprintf(effectName, kZMEffectNameSize, "Spring_Reverb");
    for (int k = 0; k < 3; ++k) {
        laneGlidesA[k] = ZMKernels::ZMGlide{4.0f, 0.0f, 0.0f, 0.0f};
        laneGlidesB[k] = ZMKernels::ZMGlide{4.0f, 0.0f, 0.0f, 0.0f};
        ramp[kLane1A + k] = 4.0f;
    }
    lengthGlideA = ZMKernels::ZMGlide{160.0f, 0.0f, 0.000123f, 0.0f};
    allpassGlide2A = ZMKernels::ZMGlide{670.0f, 0.0f, 0.000123f, 0.0f};
    allpassGlide3A = ZMKernels::ZMGlide{410.0f, 0.0f, 0.000123f, 0.0f};
    lengthGlideB = ZMKernels::ZMGlide{670.0f, 0.0f, 0.000123f, 0.0f};
    allpassGlide2B = ZMKernels::ZMGlide{410.0f, 0.0f, 0.000123f, 0.0f};
    allpassGlide3B = ZMKernels::ZMGlide{255.0f, 0.0f, 0.000123f, 0.0f};
    ramp[kReturn1A] = 80.0f;
    ramp[kReturn2A] = 670.0f;
    ramp[kReturn3A] = 410.0f;
    ramp[kLineA] = 160.0f;
    ramp[kReturn1B] = 50.0f;
    ramp[kReturn2B] = 410.0f;
    ramp[kReturn3B] = 260.0f;
    ramp[kLineB] = 100.0f;
    ramp[kMix] = 0.0f;
    ramp[kOutputGain] = 0.089125f;
    // Buffers are sized before any parameter or attribute is applied.
    onSRATEChange();
    const char* const names[4] = {"Size", "Tail", "Color", "Emph"};
    const float start[4] = {0.6398f, 0.6599f, 1.0f, 1.0f};
    startParameters(names, start, 4);
    // Both attributes are set explicitly so the lane glide targets and the low-cut coefficients
    // exist; without this, lowCut keeps OnePole's default k 1, scale 0.5, pole 0.
    setAttribute(0, 3);
    setAttribute(2, 2);
}

ZMSpringReverb::~ZMSpringReverb() = default;

void ZMSpringReverb::onSRATEChange() {
    const float factor = systemInfo->sampleRateFactor;
    auto lengthOf = [factor](float base) {
        const float n = factor * base;
        return n > 4.0f ? static_cast<int>(n) : 4;
    };
    bool ok = true;
    // Existing capacity is reused through resize; alloc is called only to grow.
    auto size = [&ok](ZMArray<float>& a, int n) {
        if (a.capacity() >= static_cast<unsigned long>(n))
            a.resize(static_cast<unsigned long>(n));
        else
            ok = a.alloc(static_cast<unsigned long>(n)) && ok;
    };
    auto sizeLine = [&](Line& line, float base) {
        line.length = lengthOf(base);
        size(line.buffer, line.length);
        // A shorter line must not keep a write index past its new end.
        if (line.write >= line.length)
            line.write = 0;
    };
    for (Dispersion* d : {&dispersionA, &dispersionB}) {
        d->length = lengthOf(4410.0f);
        for (ZMArray<float>& lane : d->lanes)
            size(lane, d->length);
        if (d->write >= d->length)
            d->write = 0;
    }
    for (Line* l : {&forwardLineA, &returnLineA, &forwardLineB, &returnLineB})
        sizeLine(*l, 44100.0f);
    sizeLine(returnAllpass1A.line, 44100.0f);
    sizeLine(returnAllpass1B.line, 44100.0f);
    for (Allpass* a : {&returnAllpass2A, &returnAllpass3A, &returnAllpass2B, &returnAllpass3B})
        sizeLine(a->line, 192000.0f);
    // playState 1 makes blockprocess return at once, leaving the block as it came in.
    playState = ok ? 0 : 1;
}

bool ZMSpringReverb::aimGlide(ZMKernels::ZMGlide& g, float target, float ms) {
    // The exact comparison lets callers skip re-aiming dependent glides when nothing changed; the
    // result reports whether a new target was set.
    if (target == g.target)
        return false;
    g.setTarget(target, ms, *systemInfo);
    return true;
}

void ZMSpringReverb::aimRamp(Ramp r, float goal) {
    // A temporary ramp starts from the stored value, is aimed at goal and clocked once; the value
    // and per-sample step it yields drive runSamples until the next clock.
    ZMSampleRamp<float> sr(systemInfo, 1e-7f);
    sr.current = ramp[r];
    sr.setTarget(goal);
    sr.clock();
    ramp[r] = sr.current;
    rampStep[r] = sr.step;
}

void ZMSpringReverb::updateLoopGain() {
    // F = 2.718^(-2 pi S / r), g = sqrt(F).
    const float f = std::pow(2.718f, -6.28318548f / (tailRatio / sizeScale));
    // With the default S = 0.0115273 and r = 1: the exponent is -0.0724, F is about 0.930 and g
    // about 0.964.
    loopGain = std::sqrt(f);
}

void ZMSpringReverb::reaimAllpasses(const ZMKernels::ZMGlide& length, ZMKernels::ZMGlide& second,
                                    ZMKernels::ZMGlide& third) {
    // The second all-pass target is scaled from the length glide's current value, and the third is
    // that target divided by 1.618034; for a length of 100 at 48 kHz they are about 916.7 and
    // 566.6.
    const float m = 0.5f * length.current * 0.381966f * (systemInfo->sampleRate / 1000.0f);
    aimGlide(second, m, 16.0f);
    aimGlide(third, m * (1.0f / (1.0f + 0.618034f)), 16.0f);
}

void ZMSpringReverb::sizeChain(float s) {
    // s = 0 gives 0.01153 and s = 1 gives 0.02300; the default 0.6398 gives about 0.01793, or
    // lengths of about 488.8 and 302.1 samples at 44.1 kHz.
    sizeScale = std::exp((6.0f * s - 6.0f - 32.765438f) * 0.115129247f);
    updateLoopGain();
    const float sr = systemInfo->sampleRate;
    if (aimGlide(lengthGlideA, 0.618034f * sizeScale * sr, 16.0f))
        reaimAllpasses(lengthGlideA, allpassGlide2A, allpassGlide3A);
    if (aimGlide(lengthGlideB, 0.381966f * sizeScale * sr, 16.0f))
        reaimAllpasses(lengthGlideB, allpassGlide2B, allpassGlide3B);
}

void ZMSpringReverb::updateEmphasis() {
    const float k2 = emphK * emphK;
    emphA1 = 2.0f * (k2 - 1.0f);
    emphScale = 1.0f / (k2 + 1.0f + emphK * emphD);
    emphA2 = k2 + 1.0f - emphK * emphD;
}

// Indexes above 3 are ignored; values keeps the raw x, while every derived quantity uses v, held
// to 0 .. 1.
void ZMSpringReverb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    values[index] = x;
    const float v = ZMClampUnit(x);
    const float sr = systemInfo->sampleRate;
    switch (index) {
    case 0:
        sizeParam = x;
        // An unchanged held value returns here, so sizeChain is not run again.
        if (v == sizeGlide.target)
            return;
        aimGlide(sizeGlide, v, 32.0f);
        // sizeChain is fed the glide's current value rather than v; clock carries the size on as
        // the glide moves.
        sizeChain(sizeGlide.current);
        break;
    case 1: {
        tailParam = x;
        // v = 0 gives note 12 and v = 1 note 60, 24 notes either side of the divisor's entry 36.
        tailRatio = ZMKernels::noteEntry(*systemInfo, 48.0f * v + 12.0f) / systemInfo->noteFreqs[36][0];
        updateLoopGain();
        break;
    }
    case 2: {
        colorParam = x;
        // v = 0 gives note 80, about 830.6 Hz, and v = 1 note 130, about 14.9 kHz; the colour
        // low-pass and the emphasis centre share this f.
        const float f = powNote(50.0f * v + 80.0f);
        const float k = ZMKernels::tangentWarp(f, sr, 1.33333302f);
        color = OnePole{k, 1.0f / (k + 1.0f), k - 1.0f};
        emphK = std::tan(3.14159274f * f / sr);
        updateEmphasis();
        break;
    }
    default: {
        emphParam = x;
        const float db = 18.0f * v + 3.0f;
        // db = 3 gives about 0.708 and db = 21 about 0.0891, which equals the output ramp's
        // starting value.
        outputGainTarget = std::exp(-0.115129247f * db);
        const float a = std::pow(1.059f, db);
        // For v = 1: a = 1.059^21, about 3.333, so emphD is about 0.450 and emphE about 4.55.
        emphD = 2.9975848f / (1.9993961f * a);
        emphE = (a * a - 1.0f) * emphD;
        updateEmphasis();
        break;
    }
    }
}

// Indexes other than 0 and 2 are ignored, and the low cut changes at once, without a glide.
void ZMSpringReverb::setAttribute(int index, int value) {
    const int a = holdChoice(value);
    const float sr = systemInfo->sampleRate;
    if (index == 0) {
        dispersionChoice = a;
        const float base = 18.0f * static_cast<float>(a) + 60.0f;
        for (int lane = 0; lane < 3; ++lane) {
            const float v = static_cast<float>(lane + 1);
            const float noteA = base - 3.51f * (v - 1.0f);
            const float noteB = base - 1.755f * (v - 1.0f) * v;
            // Each lane target is sr / f samples; with choice 3 at 48 kHz, lane 1 of A (note 114,
            // about 5920 Hz) gets about 8.1 samples.
            aimGlide(laneGlidesA[lane], (1000.0f * (1.0f / powNote(noteA))) * (sr / 1000.0f), 16.0f);
            aimGlide(laneGlidesB[lane], (1000.0f * (1.0f / powNote(noteB))) * (sr / 1000.0f), 16.0f);
        }
    } else if (index == 2) {
        lowCutChoice = a;
        const float k = ZMKernels::tangentWarp(lowCutFrequency(a), sr, 1.33333302f);
        lowCut = OnePole{k, 1.0f / (k + 1.0f), k - 1.0f};
    }
}

void ZMSpringReverb::getAttributeOptions(int index, std::vector<std::string>& out) {
    // The options are appended; any entries already in out remain.
    if (index == 0)
        out.insert(out.end(), {"Low", "Medium", "High", "Higher"});
    else if (index == 2)
        out.insert(out.end(), {"32Hz", "68Hz", "140Hz", "300Hz"});
}

void ZMSpringReverb::setdrywet(float x) {
    drywet = ZMClampUnit(x);
    dryWetAmount = drywet;
    // mixGoal is the square of the glide's current value, not of the target; clock updates it
    // again on each tick while the glide moves.
    if (aimGlide(mixGlide, dryWetAmount, 22.0f))
        mixGoal = mixGlide.current * mixGlide.current;
}

void ZMSpringReverb::clock() {
    auto tick = [](ZMKernels::ZMGlide& g) {
        // Only glides away from their target are clocked; the result tells callers whether
        // dependent targets must follow.
        if (g.current == g.target)
            return false;
        g.clock();
        return true;
    };
    if (tick(sizeGlide))
        sizeChain(sizeGlide.current);
    for (int k = 0; k < 3; ++k) {
        tick(laneGlidesA[k]);
        aimRamp(static_cast<Ramp>(kLane1A + k), laneGlidesA[k].current);
    }
    // Re-aiming on every tick while the length moves keeps the return all-passes tracking the
    // current spring length.
    if (tick(lengthGlideA))
        reaimAllpasses(lengthGlideA, allpassGlide2A, allpassGlide3A);
    aimRamp(kReturn1A, 0.5f * lengthGlideA.current);
    aimRamp(kLineA, lengthGlideA.current);
    tick(allpassGlide3A);
    tick(allpassGlide2A);
    aimRamp(kReturn2A, allpassGlide2A.current);
    aimRamp(kReturn3A, allpassGlide3A.current);
    // Spring B's lanes get no ramp; runSamples reads these glides' current values directly, so
    // they change once per tick.
    for (ZMKernels::ZMGlide& g : laneGlidesB)
        tick(g);
    if (tick(lengthGlideB))
        reaimAllpasses(lengthGlideB, allpassGlide2B, allpassGlide3B);
    aimRamp(kLineB, lengthGlideB.current);
    tick(allpassGlide3B);
    tick(allpassGlide2B);
    aimRamp(kReturn1B, 0.5f * lengthGlideB.current);
    aimRamp(kReturn2B, allpassGlide2B.current);
    aimRamp(kReturn3B, allpassGlide3B.current);
    aimRamp(kOutputGain, outputGainTarget);
    if (tick(mixGlide))
        mixGoal = mixGlide.current * mixGlide.current;
    aimRamp(kMix, mixGoal);
}

void ZMSpringReverb::blockprocess(float* left, float* right, int count) {
    // Processing is in place, so returning early passes the input through unchanged.
    if (count < 1 || playState == 1)
        return;
    ZMDenormalGuard guard;
    runSamples(left, right, count);
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMSpringReverb::runSamples(float* left, float* right, int count) {
    const float g = loopGain;
    const OnePole lc = lowCut;
    const OnePole co = color;
    const float coGain = co.k * g;
    // The loop gain is folded into the low-pass output scale, so each pass around a spring is
    // attenuated here.
    auto loopFilter = [&lc, &co, coGain](LoopFilter& f, float x) {
        const float h = (x - lc.pole * f.hPrev) * lc.scale;
        const float p = h - f.hPrev;
        const float v = (p - co.pole * f.vPrev) * co.scale;
        const float out = (v + f.vPrev) * coGain;
        f.hPrev = h;
        f.vPrev = v;
        return out;
    };
    auto dispersion = [](Dispersion& d, float x, float k, const float* delays) {
        // Lanes 2 and 3 take the previous lane's output from the previous sample, adding one
        // sample of delay between lanes.
        const float in[3] = {x, d.previous[0], d.previous[1]};
        const int w = d.write;
        const int n = d.length;
        for (int lane = 0; lane < 3; ++lane) {
            float* buf = d.lanes[lane].data();
            const float y = k * in[lane] + d.read[lane];
            buf[w] = in[lane] - k * y;
            d.read[lane] = buf[wrapInto(static_cast<int>(static_cast<float>(w) - delays[lane]), n)];
            d.previous[lane] = y;
        }
        d.write = w + 1 >= n ? 0 : w + 1;
        return d.previous[2];
    };
    auto allpass = [](Allpass& a, float x, float k, float delay) {
        return allpassStep(a.line.buffer.data(), a.line.write, a.line.length, a.read, x, k, delay);
    };
    auto line = [](Line& l, float x, float delay) { return lineStep(l.buffer.data(), l.write, l.length, x, delay); };
    auto emphasis = [this](Emphasis& e, float x) {
        const float y = (emphK * (x - e.x2) - emphA1 * e.y1 - emphA2 * e.y2) * emphScale;
        e.x2 = e.x1;
        e.x1 = x;
        e.y2 = e.y1;
        e.y1 = y;
        return x + emphE * y;
    };

    // Gains are recomputed per sample only while the mix ramp has a step (see the check in the
    // loop).
    ZMKernels::ZMSineLawGains gains = ZMKernels::sineLawGains(ramp[kMix]);
    for (int i = 0; i < count; ++i) {
        const float inL = left[i];
        const float inR = right[i];
        // Ramps advance before use, so sample 0 already runs at value plus step.
        for (int k = 0; k < 16; ++k)
            ramp[k] += rampStep[k];

        // Spring A: the input less the returning wave, forward.
        const float fA = loopFilter(loopA, fbA);
        // Spring A's returning wave, filtered, is subtracted from the mono input, reflecting it
        // inverted at the input end.
        const float u = 0.5f * (inL + inR) - fA;
        const float aOut = line(forwardLineA, dispersion(dispersionA, u, 0.5f, &ramp[kLane1A]), ramp[kLineA]);
        // Spring A's return path, fed by the junction.
        float r = allpass(returnAllpass1A, toA, 0.17f, ramp[kReturn1A]);
        r = allpass(returnAllpass2A, r, 0.5f, ramp[kReturn2A]);
        r = allpass(returnAllpass3A, r, 0.5f, ramp[kReturn3A]);
        fbA = line(returnLineA, r, ramp[kLineA]);

        // Junction.
        const float a = aPrev;
        aPrev = g * aOut;
        const float fB = loopFilter(loopB, fbB);
        const float w = 0.9f * (a - fB);
        toA = fB + w;
        const float toB = a + w;

        // Spring B: forward (lane delays straight from the glides), return.
        const float laneB[3] = {laneGlidesB[0].current, laneGlidesB[1].current, laneGlidesB[2].current};
        const float bLine = line(forwardLineB, dispersion(dispersionB, toB, 0.7f, laneB), ramp[kLineB]);
        // Spring B's own previous arrival, inverted, starts its return path, reflecting the wave
        // at its far end.
        r = allpass(returnAllpass1B, -bPrev, 0.17f, ramp[kReturn1B]);
        r = allpass(returnAllpass2B, r, 0.5f, ramp[kReturn2B]);
        r = allpass(returnAllpass3B, r, 0.5f, ramp[kReturn3B]);
        fbB = line(returnLineB, r, ramp[kLineB]);
        const float bOut = g * bLine;
        bPrev = bOut;

        const float outGain = ramp[kOutputGain];
        const float wetL = emphasis(emphasisL, outGain * (bOut - fB));
        const float wetR = emphasis(emphasisR, outGain * (bOut + fB));
        if (rampStep[kMix] != 0.0f)
            gains = ZMKernels::sineLawGains(ramp[kMix]);
        // The dry term uses inL and inR, saved before the buffers are overwritten.
        left[i] = wetL * gains.wet + inL * gains.dry;
        right[i] = wetR * gains.wet + inR * gains.dry;
    }
}

void ZMSpringReverb::restartSignal() {
    for (Dispersion* d : {&dispersionA, &dispersionB}) {
        for (ZMArray<float>& lane : d->lanes)
            std::fill(lane.begin(), lane.begin() + lane.capacity(), 0.0f);
        for (int k = 0; k < 3; ++k)
            d->read[k] = d->previous[k] = 0.0f;
    }
    for (Line* l :
         {&forwardLineA, &returnLineA, &forwardLineB, &returnLineB, &returnAllpass1A.line, &returnAllpass2A.line,
          &returnAllpass3A.line, &returnAllpass1B.line, &returnAllpass2B.line, &returnAllpass3B.line})
        std::fill(l->buffer.begin(), l->buffer.begin() + l->buffer.capacity(), 0.0f);
    for (Allpass* a :
         {&returnAllpass1A, &returnAllpass2A, &returnAllpass3A, &returnAllpass1B, &returnAllpass2B, &returnAllpass3B})
        a->read = 0.0f;
    loopA = loopB = LoopFilter{};
    emphasisL = emphasisR = Emphasis{};
    // Write indexes, glides and ramps are left as they are, so the effect resumes at its current
    // settings.
    aPrev = toA = bPrev = fbA = fbB = 0.0f;
}

void ZMSpringReverb::getParameterValueString(unsigned, float x, char* text) {
    const float p = 100.0f * x;
    const float a = std::fabs(p);
    // The precision follows the magnitude: 1 gives "100 %", 0.5 gives "50.0 %" and 0.05 gives
    // "5.00 %"; fabs handles negatives.
    if (a >= 100.0f)
        ZMFormatValueText(text, "%3.0f %%", static_cast<double>(p));
    else if (a >= 10.0f)
        ZMFormatValueText(text, "%2.1f %%", static_cast<double>(p));
    else
        ZMFormatValueText(text, "%1.2f %%", static_cast<double>(p));
}
