/*
 * Runs the groove delay. Per sample, each channel's input plus its rotated feedback passes the
 * shelf biquad, then the tone gain, then has its 35 Hz smoothing subtracted, and goes into its
 * line; a loop tap and a listening tap are then read from that line. Tempo, note and multiplier
 * choices become delay targets through computeLoop, computeListen and setDelay. clock steps each
 * delay's glide once per control period and hands the value to a sample ramp, which runPiece steps
 * per sample. blockprocess cuts each block at control-period boundaries and clears the signal
 * state after output that is not finite or is too large; while the lines are unallocated, blocks
 * pass through unchanged.
 */
#include "Shared/ZMLib/Delays/ZMGrooveDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

// Paired by index with kNoteNames and picked by noteOption; e.g. option 6, "1/8", is 2 sixteenths,
// which computeLoop turns into 0.25 s at 120 bpm.
const float ZMGrooveDelay::kNoteSixteenths[kNumNotes] = {0.5f,   0.75f, 0.666f, 1.0f,   1.5f, 1.333f, 2.0f, 3.0f,
                                                         2.666f, 4.0f,  6.0f,   5.333f, 8.0f, 12.0f,  16.0f};
const char* const ZMGrooveDelay::kNoteNames[kNumNotes] = {"1/32", "1/32.", "1/16T", "1/16", "1/16.",
                                                          "1/8T", "1/8",   "1/8.",  "1/4T", "1/4",
                                                          "1/4.", "1/2T",  "1/2",   "1/2.", "1/1"};
// Paired by index with kMultiplierNames; computeListen multiplies a side's loop samples by the
// chosen entry, so option 5, "1.33", puts the listening delay at 1.333 loop lengths.
const float ZMGrooveDelay::kMultipliers[kNumMultipliers] = {0.5f,   0.666f, 0.75f,  1.0f,  1.25f,
                                                            1.333f, 1.5f,   1.666f, 1.75f, 2.0f};
const char* const ZMGrooveDelay::kMultiplierNames[kNumMultipliers] = {".5",   ".67", ".75",  "1",    "1.25",
                                                                      "1.33", "1.5", "1.67", "1.75", "2"};

namespace {

constexpr float kHalfPi = 1.5707964f;
// Glide time handed to a delay's glide whenever setDelay gives it a new target.
constexpr float kGlideMs = 16.0f;

// Tap of a line at idx - trunc(delay), the sample before weighted by the
// fraction (both wrapped into the line).
inline float readTap(const float* line, int idx, float delay, int L) {
    // E.g. idx 5, delay 2.25, L 100: k is 3, before is 2, and the result is 0.75 line[3] + 0.25
    // line[2]. One wrap is enough because idx is below L and the delay is held to rate - 3 on
    // lines of rate samples.
    const int whole = static_cast<int>(delay);
    int k = idx - whole;
    if (k < 0)
        k += L;
    const int before = k > 0 ? k - 1 : L - 1;
    return line[k] + (line[before] - line[k]) * (delay - static_cast<float>(whole));
}

// Rounded to 1/2048 with the dither offset, half away from zero. A read
// below half a step is 0 without dither, so that a silent loop stays silent
// (the dither alone would keep a hiss of one step circulating).
inline float quantise(float x, float dither) {
    const float steps = x * 2048.0f;
    // The negated test also sends NaN to 0. E.g. x 0.0002 gives 0.41 steps and reads 0; x 0.001
    // gives 2.048 steps, which with dither 0.3 rounds to 2, i.e. 2/2048.
    if (!(std::fabs(steps) >= 0.5f))
        return 0.0f;
    return std::round(steps + dither) * (1.0f / 2048.0f);
}

}  // namespace

// Order matters: ramps and glides get their start values and periodLeft is set; onSRATEChange
// sizes the lines and derives the tone and delays; then startParameters and the four setAttribute
// calls (notes "1/8", multipliers "1.33") set the parameters and delay targets.
ZMGrooveDelay::ZMGrooveDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list) {
    for (ZMSampleRamp<float>& r : lane)
        r = ZMSampleRamp<float>(&info, 1e-7f);
    for (int d = 0; d < kNumDelays; ++d) {
        glide[d] = ZMKernels::ZMGlide{1.0f, 0.0f, 0.000123f, 0.0f};
        // Lane kLeftLoop + d is the ramp of delay d, since both enums list left loop, left listen,
        // right loop and right listen in the same order; every delay starts at one sample.
        lane[kLeftLoop + d].jumpTo(1.0f);
    }
    lane[kWidth].jumpTo(0.5f);
    lane[kMix].jumpTo(0.0f);
    drywet = 1.0f;  // the mix starts at 1, its squared target at 0: dry until setdrywet
    ZMKernels::seedDraw(info.creationTime);
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Macro");
    periodLeft = info.cRateInt > 0 ? info.cRateInt : 1;
    onSRATEChange();
    const char* const names[kNumParams] = {"echoes", "rotate", "tone", "stereo"};
    const float start[kNumParams] = {1.0f, 0.35f, 0.7798f, 1.0f};
    startParameters(names, start, kNumParams);
    setAttribute(0, 6);
    setAttribute(1, 6);
    setAttribute(2, 5);
    setAttribute(3, 5);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMGrooveDelay::~ZMGrooveDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lines.release();
}

void ZMGrooveDelay::setDelay(int delay, float samples) {
    // Holds the target to 1 .. rate - 3 samples, inside the one-second lines; at 48 kHz that is at
    // most 47997. The glide restarts only when the held target differs from its current target, so
    // repeating a length leaves a running glide alone.
    const float most = systemInfo->sampleRate - 3.0f;
    float t = samples > 1.0f ? samples : 1.0f;  // NaN as 1
    if (t > most)
        t = most;
    delayTarget[delay] = t;
    if (t != glide[delay].target)
        glide[delay].setTarget(t, kGlideMs, *systemInfo);
}

void ZMGrooveDelay::computeLoop(int side) {
    // A tempo of zero or below counts as 120 bpm. 14.999999 / tempo is a sixteenth in seconds:
    // 0.125 s at 120 bpm, so "1/8" (2 sixteenths) is 0.25 s, which at 48 kHz is 12000 samples and
    // becomes a loop delay of 11999.
    const double tempo = systemInfo->tempo > 0.0 ? systemInfo->tempo : 120.0;
    const float secondsPer16 = static_cast<float>(14.999999 / tempo);
    loopSeconds[side] = kNoteSixteenths[noteOption[side]] * secondsPer16;
    loopSamples[side] = systemInfo->sampleRate * loopSeconds[side];
    setDelay(side == 0 ? kDelayLeftLoop : kDelayRightLoop, loopSamples[side] - 1.0f);
}

void ZMGrooveDelay::computeListen(int side) {
    // Reads loopSamples of the same side, so computeLoop must run first; e.g. 12000 samples times
    // 1.333 gives 15996, which is set as 15995.
    const float samples = loopSamples[side] * kMultipliers[multiplierOption[side]];
    setDelay(side == 0 ? kDelayLeftListen : kDelayRightListen, samples - 1.0f);
}

void ZMGrooveDelay::computeLoopGain() {
    // Both lines share one gain G, taken from the longer loop of the two sides. A larger echoGain
    // or a longer loop brings the exponent nearer 0 and G nearer 1.
    const float tmax = loopSeconds[0] > loopSeconds[1] ? loopSeconds[0] : loopSeconds[1];
    loopGain = std::exp(0.99999934f * -4.1446557f / (echoGain * tmax));
}

void ZMGrooveDelay::onBPMChange() {
    // Loops come first, because computeListen reads loopSamples and computeLoopGain reads
    // loopSeconds.
    computeLoop(0);
    computeLoop(1);
    computeLoopGain();
    computeListen(1);
    computeListen(0);
}

void ZMGrooveDelay::onSRATEChange() {
    const float rate = systemInfo->sampleRate;
    lowT = 0.0f;
    lowV = 0.0f;
    // g from the 35 Hz corner gives the smoother's coefficients; runPiece subtracts each line
    // input's smoothed value from it, which leaves the high-passed part.
    const float g = ZMKernels::tangentWarp(35.0f, rate, 1.33333302f);
    lowT = (1.0f - g) / (1.0f + g);
    lowV = g / (1.0f + g);
    // One second holds every delay (at most rate - 3 samples and the sample
    // before it).
    playState = lines.hold(rate > 8.0f ? rate : 8.0f, memoryManager) ? 0 : 1;
    // A failed allocation leaves playState 1, and blockprocess then returns without touching the
    // buffers. On success the line length is the rate in samples (at least 8), the lines are
    // cleared, and a write index past the new end restarts at 0.
    if (playState == 0) {
        lineLength = static_cast<int>(rate > 8.0f ? rate : 8.0f);
        lines.clear(lines.capacity);
        if (writeIndex >= lineLength)
            writeIndex = 0;
    }
    // The shelf depends on the sample rate, so the tone is derived again from its stored value.
    setParameter(2, values[2]);
    onBPMChange();
    // A delay of the old rate that lies beyond the new lines (which start
    // clear) takes its new length at once instead of gliding there.
    const float most = rate - 3.0f;
    for (int d : {kDelayRightLoop, kDelayRightListen, kDelayLeftLoop, kDelayLeftListen}) {
        if (glide[d].current > most || lane[kLeftLoop + d].current > most) {
            glide[d].setTargetInTicks(delayTarget[d], 0.0f);
            lane[kLeftLoop + d].jumpTo(delayTarget[d]);
        }
    }
}

void ZMGrooveDelay::setParameter(unsigned index, float x) {
    if (index >= kNumParams)
        return;
    // The raw value is kept so it can be derived again later; only the clamped u drives the sound.
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        // u 0 gives E = 10^0.1, about 1.26, and u 1 gives 1000; the new E changes the loop gain at
        // once.
        echoGain = std::pow(10.0f, (58.0f * u + 2.0f) / 20.0f);
        computeLoopGain();
        break;
    case 1: {
        // rotate 0 gives sin 0 and cos 1, so left takes -q2 and right takes q1 (crossed, one side
        // inverted). rotate 1 gives sin 1 and cos 0, so each line takes its own read back.
        const float angle = u * kHalfPi;
        angleSin = std::sin(angle);
        angleCos = std::cos(angle);
        break;
    }
    case 2: {
        // tt = |t| t runs -1 .. 1 and is 0 at tone 0.5: note 89.32, no cut, toneGain 1 and A 1, so
        // the shelf is flat. At tone 0 (tt -1) cut is 6, toneGain is 10^-0.3 (about 0.5) and A is
        // above 1; at tone 1 the cut is held at 0 and A is below 1. f0 grows by 1.059463 for each
        // unit of note.
        const float t = 2.0f * u - 1.0f;
        const float tt = std::fabs(t) * t;
        const float note = 89.32164f - 19.932562f * tt;
        const float f0 = 8.175799f * std::pow(1.059463f, note);
        const float cut = -6.0f * tt > 0.0f ? -6.0f * tt : 0.0f;
        toneGain = std::pow(10.0f, -cut / 20.0f);
        const float A = std::sqrt(std::exp(-0.3f * tt * 2.3025851f));
        // The shelf's slope term sits at its bound 1.5708 for every corner
        // below half the rate.
        shelf = ZMKernels::shelfCoefficients(false, f0, A, std::sqrt(A), systemInfo->sampleRate, 1e6f);
        break;
    }
    default:
        // stereo 0 .. 1 becomes a width target of 0.5 .. 1.
        lane[kWidth].setTarget(0.5f * u + 0.5f);
        break;
    }
}

void ZMGrooveDelay::setAttribute(int index, int value) {
    if (index < 0 || index > 3 || value < 0)
        return;  // a negative option keeps the length
    // Indices 0 and 1 are the sides' note values: a new loop length also changes the loop gain and
    // that side's listening delay. Indices 2 and 3 move only the listening delay of side index -
    // 2.
    if (index <= 1) {
        noteOption[index] = value > kNumNotes - 1 ? kNumNotes - 1 : value;
        computeLoop(index);
        computeLoopGain();
        computeListen(index);
    } else {
        multiplierOption[index - 2] = value > kNumMultipliers - 1 ? kNumMultipliers - 1 : value;
        computeListen(index - 2);
    }
}

void ZMGrooveDelay::getAttributeOptions(int index, std::vector<std::string>& out) {
    // Appends to out without clearing it; any other index adds nothing.
    if (index == 0 || index == 1)
        out.insert(out.end(), kNoteNames, kNoteNames + kNumNotes);
    else if (index == 2 || index == 3)
        out.insert(out.end(), kMultiplierNames, kMultiplierNames + kNumMultipliers);
}

void ZMGrooveDelay::setdrywet(float x) {
    // drywet keeps the raw value, while the mix ramp heads for the square of the clamped value;
    // e.g. 0.5 gives 0.25.
    drywet = x;
    const float m = ZMClampUnit(x);
    lane[kMix].setTarget(m * m);
}

void ZMGrooveDelay::clock() {
    // Each glide steps once, and its value becomes the target of the matching lane, which runPiece
    // then steps per sample; the period count then restarts.
    lane[kMix].clock();
    lane[kWidth].clock();
    for (int d : {kDelayRightLoop, kDelayRightListen, kDelayLeftLoop, kDelayLeftListen}) {
        glide[d].clock();
        lane[kLeftLoop + d].setTarget(glide[d].current);
        lane[kLeftLoop + d].clock();
    }
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMGrooveDelay::getParameterValueString(unsigned index, float x, char* text) {
    if (index >= kNumParams)
        return;
    if (index == 0) {
        // x 0 shows 1 and x 1 shows 1000.
        ZMFormatValueText(text, "%d", static_cast<int>(999.0f * x) + 1);
        return;
    }
    const float v = 100.0f * x;
    const float a = std::fabs(v);
    // Decimals drop as the magnitude grows: 5 % shows as "5.00 %", 50 % as "50.0 %", 100 % as "100
    // %".
    ZMFormatValueText(text, a >= 100.0f ? "%3.0f %%" : (a >= 10.0f ? "%2.1f %%" : "%1.2f %%"), static_cast<double>(v));
}

void ZMGrooveDelay::blockprocess(float* left, float* right, int count) {
    // An empty or null block, or lines that are not allocated, leave the buffers as they came.
    if (count < 1 || !left || !right || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0) {
            // Samples past a control period without a clock: the ramps land.
            for (ZMSampleRamp<float>& r : lane)
                r.snap();
            periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
        }
        // No piece spans two control periods; e.g. 10 samples left in the period and a 64-sample
        // block give a piece of 10, then pieces of up to one period.
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    // Output that anyNonFiniteOrAbove flags against 1e30 clears the lines and the filter state, so
    // the next block starts from silence; writeIndex and the ramps keep their values.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMGrooveDelay::runPiece(float* left, float* right, int n) {
    const int L = lineLength;
    float* const lineL = lines.left;
    float* const lineR = lines.right;
    const ZMKernels::ZMBiquadCoefficients c = shelf;
    const float G = loopGain;
    const float out = toneGain;
    const float T = lowT, V = lowV;
    const float s = angleSin, co = angleCos;
    std::int32_t& seed = systemInfo->creationTime;
    Side& l = sides[0];
    Side& r = sides[1];
    int w = writeIndex;
    // The crossfade gains move only while their ramps do.
    const bool moving = lane[kMix].step != 0.0f || lane[kWidth].step != 0.0f;
    ZMKernels::ZMSineLawGains width = ZMKernels::sineLawGains(lane[kWidth].current);
    ZMKernels::ZMSineLawGains mix = ZMKernels::sineLawGains(lane[kMix].current);
    for (int i = 0; i < n; ++i) {
        const float inL = left[i];
        const float inR = right[i];
        for (ZMSampleRamp<float>& ramp : lane)
            ramp.advance();
        if (moving) {
            width = ZMKernels::sineLawGains(lane[kWidth].current);
            mix = ZMKernels::sineLawGains(lane[kMix].current);
        }
        // The heard taps of the previous sample.
        const float LC = l.listenRead;
        const float RC = r.listenRead;

        // Right line.
        float u = inR + G * rightFeedback;
        float y = c.b0 * u + c.b1 * r.u1 + c.b2 * r.u2 - c.a1 * r.y1 - c.a2 * r.y2;
        r.u2 = r.u1;
        r.u1 = u;
        r.y2 = r.y1;
        r.y1 = y;
        float v = y * out;
        // The line input is the shelf output times toneGain, less its 35 Hz smoothing.
        lineR[w] = v - r.low.run(v, T, V);
        const float R1 = r.loopRead;  // the right loop read of the sample before
        r.loopRead = readTap(lineR, w, lane[kRightLoop].current, L);
        const int next = w + 1 >= L ? 0 : w + 1;
        // The listening tap reads from the slot after the write, one sample nearer the write than
        // a loop tap of the same delay.
        r.listenRead = readTap(lineR, next, lane[kRightListen].current, L);

        // Dither, quantisation and rotation of the fed-back reads.
        const float d = 0.70710677f * ZMKernels::seedDraw(seed);
        const float q1 = quantise(l.loopReadBefore, -d);
        const float q2 = quantise(R1, d);
        const float leftFeedback = q1 * s - q2 * co;
        rightFeedback = q1 * co + q2 * s;

        // Left line.
        u = inL + G * leftFeedback;
        y = c.b0 * u + c.b1 * l.u1 + c.b2 * l.u2 - c.a1 * l.y1 - c.a2 * l.y2;
        l.u2 = l.u1;
        l.u1 = u;
        l.y2 = l.y1;
        l.y1 = y;
        v = y * out;
        lineL[w] = v - l.low.run(v, T, V);
        // Shifts the left read history, so that the next sample's q1 uses this sample's previous
        // read.
        l.loopReadBefore = l.loopRead;
        l.loopRead = readTap(lineL, w, lane[kLeftLoop].current, L);
        l.listenRead = readTap(lineL, next, lane[kLeftListen].current, L);
        w = next;

        // Width crossfades each heard tap with the other side's tap, and the mix crossfades the
        // heard taps with the input; both gain pairs come from sineLawGains.
        const float wetL = width.wet * LC + width.dry * RC;
        const float wetR = width.wet * RC + width.dry * LC;
        left[i] = wetL * mix.wet + inL * mix.dry;
        right[i] = wetR * mix.wet + inR * mix.dry;
    }
    writeIndex = w;
}

void ZMGrooveDelay::restartSignal() {
    // Clears the lines, each side's filter and read state, and the carried feedback; writeIndex,
    // the ramps and the glides stay as they are.
    lines.clear(lines.capacity);
    for (Side& side : sides)
        side = Side{};
    rightFeedback = 0.0f;
}
