/*
 * Implements a stereo modulated reverb. Each sample, the ramped input level scales both channels,
 * and their mono sum runs through two chains of three all-pass diffusers into the two halves of a
 * cross-coupled tank, where the final delay of one half feeds the shelves of the other. clock runs
 * once per control tick: it recomputes delays and decay gains from the parameters, moves six
 * glides, and sets per-sample ramp steps that runSamples adds. onSRATEChange sizes every buffer,
 * and a failed allocation sets playState 1 so blockprocess does nothing. A block whose output
 * anyNonFiniteOrAbove flags past 1e30 clears the signal state.
 */
#include "Shared/ZMLib/Reverbs/ZMIvrelVerb.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kDiffuserCoefficient = -0.8f;
constexpr float kTankCoefficient = -0.666666985f;
constexpr float kRatio1 = 0.16647857f;  // diffusers 1 and 4
constexpr float kRatio2 = 0.08932462f;  // diffusers 2 and 5
constexpr float kRatio3 = 0.05625879f;  // diffusers 3 and 6
constexpr float kTank1 = 0.50632912f;
constexpr float kTank2 = 0.80392158f;
constexpr float kFinal = 1.4983071f;

// A ZMSampleRamp seeded with the current value works out the per-sample step toward goal, and both
// come back to the caller. runSamples then adds that step once per sample until the next control
// tick.
void aim(float& value, float& step, float goal, ZMSystemInfo* info) {
    ZMSampleRamp<float> ramp(info, 1e-7f);
    ramp.current = value;
    ramp.setTarget(goal);
    ramp.clock();
    value = ramp.current;
    step = ramp.step;
}

// One all-pass cell: v = c r0 + x written, the delayed value read with
// linear interpolation (a position between -1 and 0 reads entries 0 and 1
// with a negative phase); output v q + r0 with q = -c.
inline float cellStep(ZMIvrelVerb::Cell& cell, float* buf, unsigned& w, int n, float x, float c, float delay) {
    const float r0 = cell.read;
    const float v = c * r0 + x;
    const float len = static_cast<float>(n);
    // The read position sits delay samples behind the write index, and the loops fold it into -1
    // .. len. Example: w 0, delay 2.5, n 100 gives p -2.5, then 97.5, so entries 97 and 98 are
    // read with f 0.5.
    float p = static_cast<float>(w) - delay;
    while (p <= -1.0f)
        p += len;
    while (p >= len)
        p -= len;
    // The store happens before the read, so a delay under one sample interpolates toward the value
    // just written.
    buf[w] = v;
    unsigned j = p > 0.0f ? static_cast<unsigned>(p) : 0u;
    if (j >= static_cast<unsigned>(n))
        j = static_cast<unsigned>(n) - 1;
    const float f = p - static_cast<float>(j);
    unsigned next = j + 1;
    if (next >= static_cast<unsigned>(n))
        next -= static_cast<unsigned>(n);
    const float r = buf[j] + (buf[next] - buf[j]) * f;
    // The read is kept as r0 for the next sample, so the feedback term c r0 always uses the
    // previous read.
    cell.read = r;
    if (++w >= static_cast<unsigned>(n))
        w = 0;
    return v * -c + r0;
}

// One add or subtract covers offsets within one length, and the modulo covers anything farther.
// Example: wrapInto(-3, 10) gives 7.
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

// The decay gain of one pass of loopTime seconds: 2.718^(-2 pi / g) with
// g = decayTime / loopTime; 1 when g is negative.
inline float decayGain(float decayTime, float loopTime) {
    const float g = decayTime / loopTime;
    // The negated test also returns 1 for NaN, such as 0 / 0 when both times are zero.
    if (!(g >= 0.0f))
        return 1.0f;
    if (g == 0.0f)
        return 0.0f;
    // Example: g 6.2831 gives 2.718^-1, about 0.368 per pass.
    return std::pow(2.718f, -6.2831f / g);
}

}  // namespace

int ZMIvrelVerb::bufferLength(float sampleRateFactor) {
    const float n = kBaseLength * sampleRateFactor;
    // Example: factor 1 gives 22000 and factor 2 gives 44000. The result is never under 4 samples,
    // which keeps the final delay's read clamp above zero.
    return n > 4.0f ? static_cast<int>(n) : 4;
}

ZMIvrelVerb::ZMIvrelVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 2, info, list),
      cells{Cell(info.memoryManager), Cell(info.memoryManager), Cell(info.memoryManager), Cell(info.memoryManager),
            Cell(info.memoryManager), Cell(info.memoryManager), Cell(info.memoryManager), Cell(info.memoryManager),
            Cell(info.memoryManager), Cell(info.memoryManager), Cell(info.memoryManager), Cell(info.memoryManager)},
      finalLeft(info.memoryManager),
      finalRight(info.memoryManager) {
    std::snprintf(effectName, kZMEffectNameSize, "Macro");
    // These starting glide values match the initial rampValues of the two final-delay slots, so
    // the first ticks do not jump.
    glides[kGlideFinalL] = ZMKernels::ZMGlide{2257.0f, 0.0f, 0.000123f, 0.0f};
    glides[kGlideFinalR] = ZMKernels::ZMGlide{802.0f, 0.0f, 0.000123f, 0.0f};
    // This sets rate and p36, which setParameter reads.
    onSRATEChange();
    const char* const names[2] = {"SZ", "tail_el"};
    const float start[2] = {0.5998f, 0.4497f};
    startParameters(names, start, 2);
}

ZMIvrelVerb::~ZMIvrelVerb() = default;

void ZMIvrelVerb::onSRATEChange() {
    const ZMSystemInfo& info = *systemInfo;
    rate = info.sampleRate;
    wetWeight = 1.0f;
    p36 = info.noteFreqs[36][0];
    // Low shelf from the fixed colour 0.2: note 44.8, about -6.5 dB below it.
    const float c = 0.2f;
    const float lowHz = 8.17742f * std::pow(1.05946f, 40.0f + (64.0f - 40.0f) * c);
    lowShelf = ZMKernels::shelfCoefficients(false, lowHz, std::exp(-1.0361633f * (2.0f - c) * c),
                                            std::exp(-0.51808167f * (2.0f - c) * c), rate, 0.69314766f);
    // High shelf at note 135 (19.9 kHz), -3 dB above it.
    highShelf = ZMKernels::shelfCoefficients(true, 8.17742f * std::pow(1.05946f, 135.0f), 0.84139514f, 0.91727597f,
                                             rate, 0.69314766f);
    quadratureCoef = ZMKernels::quadratureCoefficient(rate);

    const int n = bufferLength(info.sampleRateFactor);
    bool ok = true;
    // The lambda allocates only when the capacity is short and otherwise resizes in place. ok
    // stays false once any allocation fails.
    auto size = [&ok, n](ZMArray<float>& a) {
        if (a.capacity() < static_cast<unsigned long>(n))
            ok = a.alloc(static_cast<unsigned long>(n)) && ok;
        else
            a.resize(static_cast<unsigned long>(n));
    };
    for (Cell& cell : cells) {
        size(cell.buffer);
        // Zeroing covers the whole capacity, not just n, so a later growth within the capacity
        // finds silence.
        std::fill(cell.buffer.begin(), cell.buffer.begin() + cell.buffer.capacity(), 0.0f);
        cell.length = n;
        // A shrink could leave the old write index past the new end, so it restarts at 0.
        if (cell.write >= static_cast<unsigned>(n))
            cell.write = 0;
    }
    for (FinalDelay* d : {&finalLeft, &finalRight}) {
        size(d->buffer);
        d->length = n;
        if (d->write >= n)
            d->write = 0;
    }
    playState = ok ? 0 : 1;
}

void ZMIvrelVerb::setParameter(unsigned index, float x) {
    // Indexes past 1 are ignored. values keeps the raw x, while the derived values use the clamped
    // v.
    if (index > 1)
        return;
    values[index] = x;
    const float v = ZMClampUnit(x);
    if (index == 0) {
        szValue = x;
        // sizeGain is 10^((16.8 v + 17) / 20). v 0 gives about 7.08, or a room time of about 21 ms
        // in clock; v 1 gives about 49.
        sizeGain = std::exp((16.8f * v + 17.0f) * 0.115129247f);
        // Each branch rebuilds decayTime from the stored value of the other parameter, so the
        // order in which the two parameters are set does not change the result.
        decayTime = (v * v * 0.5f + 0.5f) * 0.11976f * sizeGain * tailFactor;
        // The spread is negative, from -0.0015 s to -0.006 s. At 44.1 kHz and v 0 it is about -66
        // samples.
        spreadSamples = (-0.0015f + (-0.006f + 0.0015f) * v) * rate;
        // The swing depth in delay samples runs from 8 at v 0 to 88 at v 1.
        modDepth = std::sqrt(v) * 80.0f + 8.0f;
    } else {
        tailValue = x;
        const float s = ZMClampUnit(szValue);
        tailFactor = ZMKernels::noteEntry(*systemInfo, 36.0f * v) / p36;
        decayTime = tailFactor * sizeGain * (0.5f + 0.5f * s * s) * 0.11976f;
        // The tank blend runs from 0.25 at v 0 to 1 at v 1.
        tankBlend = v * v * 0.75f + 0.25f;
    }
}

void ZMIvrelVerb::setdrywet(float x) {
    drywet = ZMClampUnit(x);
    // The level reaches the signal only through the input ramp that clock aims.
    inputLevel = drywet;
}

void ZMIvrelVerb::clock() {
    ZMSystemInfo* info = systemInfo;
    const float sr = info->sampleRate;
    aim(rampValues[kInput], rampSteps[kInput], inputLevel, info);
    roomTime = 0.002994012f * sizeGain;
    const float room = roomTime * sr;
    // spreadSamples is never positive, so "less" is the longer delay. Diffusers 1, 3 and 5 get it,
    // and 2, 4 and 6 the shorter one.
    const float less = room - spreadSamples;
    const float more = room + spreadSamples;
    cells[0].delay = kRatio1 * less;
    cells[1].delay = kRatio2 * more;
    cells[2].delay = kRatio3 * less;
    cells[3].delay = kRatio1 * more;
    cells[4].delay = kRatio2 * less;
    cells[5].delay = kRatio3 * more;
    // The left loop is 3 ms longer than the room time and the right loop 3 ms shorter, and each
    // decay gain follows its own loop time.
    baseDelayLeft = (roomTime + 0.003f) * sr;
    baseDelayRight = (roomTime - 0.003f) * sr;
    decayGainLeft = decayGain(decayTime, roomTime + 0.003f);
    decayGainRight = decayGain(decayTime, roomTime - 0.003f);
    // quadratureValue is sampled once per tick and held for the whole next block.
    quadratureValue = 0.866025f * quadrature.previousOut;
    struct Target {
        int glide;
        Slot slot;
        float value;
        float ms;
    };
    const Target targets[6] = {{kGlideTank2Left, kTank2Left, kTank2 * baseDelayLeft, 32.0f},
                               {kGlideTank1Left, kTank1Left, kTank1 * baseDelayLeft, 32.0f},
                               {kGlideTank2Right, kTank2Right, kTank2 * baseDelayRight, 32.0f},
                               {kGlideTank1Right, kTank1Right, kTank1 * baseDelayRight, 32.0f},
                               {kGlideFinalL, kFinalLeft, kFinal * baseDelayLeft, 22.0f},
                               {kGlideFinalR, kFinalRight, kFinal * baseDelayRight, 22.0f}};
    for (const Target& t : targets) {
        ZMKernels::ZMGlide& g = glides[t.glide];
        // A glide is retargeted only when its target changes, so a glide in progress is not
        // restarted on every tick.
        if (t.value != g.target)
            g.setTarget(t.value, t.ms, *info);
        g.clock();
        // The ramp slot chases the glide's current value, giving sample-smooth delays between
        // ticks.
        aim(rampValues[t.slot], rampSteps[t.slot], g.current, info);
    }
}

void ZMIvrelVerb::blockprocess(float* left, float* right, int count) {
    // With no processing the buffers keep their input unchanged.
    if (count < 1 || playState == 1)
        return;
    ZMDenormalGuard guard;
    runSamples(left, right, count);
    // The check runs on the processed output, after the in-place write.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMIvrelVerb::runSamples(float* left, float* right, int count) {
    // Positions, lengths and buffers once per call.
    float* buf[kCells];
    // Write positions are copied into locals and stored back after the loop, so the cells see only
    // the final positions.
    unsigned w[kCells];
    int n[kCells];
    for (int k = 0; k < kCells; ++k) {
        buf[k] = cells[k].buffer.data();
        w[k] = cells[k].write;
        n[k] = cells[k].length;
    }
    float* const finalL = finalLeft.buffer.data();
    float* const finalR = finalRight.buffer.data();
    int wl = finalLeft.write;
    int wr = finalRight.write;
    const int nl = finalLeft.length;
    const int nr = finalRight.length;
    // Capping the delay at length - 2 keeps the older tap, one past k, inside the buffer.
    const float lastL = static_cast<float>(nl - 2);
    const float lastR = static_cast<float>(nr - 2);
    const ZMKernels::ZMBiquadCoefficients lo = lowShelf;
    const ZMKernels::ZMBiquadCoefficients hi = highShelf;
    const float lfoStep = 0.33f * systemInfo->sampleRateFactors[0];
    const float depth = modDepth;
    const float o = quadratureValue;
    const float blend = tankBlend;
    const float wetW = wetWeight;
    const float d1 = baseDelayLeft;
    const float d2 = baseDelayRight;
    const float* const sine = audiotable[eSineTable];
    const float* const sineStep = audiotablestep[eSineTable];

    auto shelves = [&lo, &hi](ShelfState& s, float x) {
        const float y = lo.b0 * x + lo.b1 * s.x1 + lo.b2 * s.x2 - lo.a1 * s.y1 - lo.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        const float v = y - hi.a1 * s.w1 - hi.a2 * s.w2;
        const float out = hi.b0 * v + hi.b1 * s.w1 + hi.b2 * s.w2;
        s.w2 = s.w1;
        s.w1 = v;
        return out;
    };
    // After the write, the taps sit k and k + 1 samples back, with weight 1 - f on the newer one.
    // Example: d 10.25 gives 0.75 of the tap 10 back and 0.25 of the tap 11 back.
    auto finalStep = [](float* b, int& wp, int len, float x, float d, float last) {
        b[wp] = x;
        d = d > 0.0f ? (d < last ? d : last) : 0.0f;
        const int k = static_cast<int>(d);
        const float f = d - static_cast<float>(k);
        const float newer = b[wrapInto(wp - k, len)];
        const float older = b[wrapInto(wp - k - 1, len)];
        if (++wp >= len)
            wp = 0;
        return older + (newer - older) * (1.0f - f);
    };

    for (int i = 0; i < count; ++i) {
        // All eight slots advance, including kUnused.
        for (int k = 0; k < 8; ++k)
            rampValues[k] += rampSteps[k];
        const float g = rampValues[kInput];
        const float aL = left[i] * g;
        const float aR = right[i] * g;
        const float m = (aR + aL) * 0.5f;

        float c3 = m;
        for (int k = 0; k < 3; ++k)
            c3 = cellStep(cells[k], buf[k], w[k], n[k], c3, kDiffuserCoefficient, cells[k].delay);
        float u3 = m;
        for (int k = 3; k < 6; ++k)
            u3 = cellStep(cells[k], buf[k], w[k], n[k], u3, kDiffuserCoefficient, cells[k].delay);

        // Each half takes the other half's feedback from the previous sample, which closes the
        // figure-eight.
        const float sL = shelves(shelfLeft, c3 + feedbackRight);
        const float sR = shelves(shelfRight, u3 + feedbackLeft);

        // 0.33 Hz sine from the wave table, its quadrature from the all-pass.
        lfoPhase += lfoStep;
        // Because the test is > 1, the phase can equal 1.0. whole is then 1024, and the mask turns
        // it into 0.
        while (lfoPhase > 1.0f)
            lfoPhase -= 1.0f;
        const float y = lfoPhase * 1024.0f;
        const int whole = static_cast<int>(y);
        const float frac = y - static_cast<float>(whole);
        const int idx = whole & 1023;
        const float mod = sine[idx] + frac * sineStep[idx];
        quadrature.run(-mod, quadratureCoef);

        const float swing1 = depth * mod;
        const float swing2 = depth * (o - 0.5f * mod);
        const float swing3 = depth * (-0.5f * mod - o);
        // The left tank adds the swings and the right tank subtracts them. The third all-pass of
        // each half uses the unramped base delay.
        float tL = cellStep(cells[6], buf[6], w[6], n[6], sL, kTankCoefficient, rampValues[kTank1Left] + swing1);
        tL = cellStep(cells[7], buf[7], w[7], n[7], tL, kTankCoefficient, rampValues[kTank2Left] + swing2);
        tL = cellStep(cells[8], buf[8], w[8], n[8], tL, kTankCoefficient, d1 + swing3);
        float tR = cellStep(cells[9], buf[9], w[9], n[9], sR, kTankCoefficient, rampValues[kTank1Right] - swing1);
        tR = cellStep(cells[10], buf[10], w[10], n[10], tR, kTankCoefficient, rampValues[kTank2Right] - swing2);
        tR = cellStep(cells[11], buf[11], w[11], n[11], tR, kTankCoefficient, d2 - swing3);

        // The decayed final-delay output is used only on the next sample.
        feedbackLeft = finalStep(finalL, wl, nl, tL, rampValues[kFinalLeft], lastL) * decayGainLeft;
        feedbackRight = finalStep(finalR, wr, nr, tR, rampValues[kFinalRight], lastR) * decayGainRight;

        // With wetW at 1, aL cancels out and the output is the diffused signal moved toward the
        // tank signal by blend.
        left[i] = aL + wetW * ((c3 + (tL - c3) * blend) - aL);
        right[i] = aR + wetW * ((u3 + (tR - u3) * blend) - aR);
    }
    for (int k = 0; k < kCells; ++k)
        cells[k].write = w[k];
    finalLeft.write = wl;
    finalRight.write = wr;
}

void ZMIvrelVerb::restartSignal() {
    // The clearing covers the buffers, reads, filter histories, quadrature state and feedback.
    // Write positions, ramps, glides and the LFO phase are kept.
    for (Cell& cell : cells) {
        std::fill(cell.buffer.begin(), cell.buffer.begin() + cell.buffer.capacity(), 0.0f);
        cell.read = 0.0f;
    }
    for (FinalDelay* d : {&finalLeft, &finalRight})
        std::fill(d->buffer.begin(), d->buffer.begin() + d->buffer.capacity(), 0.0f);
    shelfLeft = shelfRight = ShelfState{};
    quadrature = ZMKernels::ZMQuadratureAllpass{};
    feedbackLeft = feedbackRight = 0.0f;
}

void ZMIvrelVerb::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}
