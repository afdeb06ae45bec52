/*
 * Parameter and mix changes set glide targets over 8 ms. clock steps the glides, recomputes each
 * derived value whose glide moved (sweep depth, LFO increment, tuned period, squared mix) and
 * passes the results to four per-sample ramps as new targets. blockprocess advances those ramps
 * every sample, writes mid and side into their lines with feedback, reads them at base plus or
 * minus the triangle sweep and decodes back to left and right. onSRATEChange sizes both lines to
 * sampleRateFactor x 44100 samples (at least 4); if that fails, blocks are left untouched.
 */
#include "Shared/ZMLib/Modulation/ZMStereoFlanger.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kFeedbackScale = 0.99999934f * -4.1447058f;

// Interpolated read delay samples behind w, held inside the line.
inline float lineRead(const float* buffer, int length, int w, float delay) {
    const float top = static_cast<float>(length - 2);
    // The negated test sends NaN as well as negative delays to 0; the top of length - 2 keeps p1
    // from reaching the slot just written.
    if (!(delay > 0.0f))
        delay = 0.0f;
    if (delay > top)
        delay = top;
    const int c = static_cast<int>(delay);
    const float f = delay - static_cast<float>(c);
    // Example: delay 10.25 at w 3 in a line of 100 gives p 93 and p1 92, and reads 0.75 x
    // buffer[93] + 0.25 x buffer[92].
    int p = w - c;
    if (p < 0)
        p += length;
    const int p1 = p > 0 ? p - 1 : length - 1;
    return (1.0f - f) * buffer[p] + f * buffer[p1];
}

}  // namespace

ZMStereoFlanger::ZMStereoFlanger(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      midLine(info.memoryManager, true, true),
      sideLine(info.memoryManager, true, true) {
    std::snprintf(effectName, kZMEffectNameSize, "Macro");
    for (ZMSampleRamp<float>& r : ramps)
        r = ZMSampleRamp<float>(&info, 1e-7f);
    // Every ramp is rebuilt with the system info, then the base delay jumps straight to 5.26751
    // instead of ramping there.
    ramps[kBase].jumpTo(5.26751f);
    // The lines are allocated here before any parameter is stored.
    onSRATEChange();
    const char* const names[4] = {"rate", "amt", "pitch", "q"};
    const float starts[4] = {0.1296f, 0.6297f, 0.16f, 0.4799f};
    startParameters(names, starts, 4);
}

ZMStereoFlanger::~ZMStereoFlanger() {
    midLine.release();
    sideLine.release();
}

void ZMStereoFlanger::onSRATEChange() {
    int n = static_cast<int>(systemInfo->sampleRateFactor * 44100.0f);
    if (n < 4)
        n = 4;
    const unsigned long want = static_cast<unsigned long>(n);
    for (ZMArray<float>* line : {&midLine, &sideLine}) {
        // A line grows only when its capacity is short and is otherwise resized; either failing
        // sets playState 1, which makes blockprocess skip whole blocks.
        const bool ok = line->capacity() < want ? line->alloc(want) : line->resize(want);
        if (!ok)
            playState = 1;
    }
    length = n;
    // Write indices past a shortened line restart at 0 so the next write stays inside it.
    if (midWrite >= n)
        midWrite = 0;
    if (sideWrite >= n)
        sideWrite = 0;
}

void ZMStereoFlanger::applyAmt() {
    // sweepTarget is period x amt^2; for example, amt 0.5 on a 100-sample period swings the delay
    // by 25 samples each way.
    amt2 = amt.current * amt.current;
    sweepTarget = amt2 * period;
}

void ZMStereoFlanger::applyRate() {
    lfoRate = 0.03f + 4.97f * rate.current;
    // Example: rate 0 gives 0.03 Hz and rate 1 gives 5 Hz, which at 44.1 kHz is an increment of
    // about 1.13e-4 per sample.
    increment = lfoRate * (1.0f / systemInfo->sampleRate);
}

void ZMStereoFlanger::applyPitch() {
    frequency = ZMKernels::noteEntry(*systemInfo, 84.0f + 60.0f * pitch.current);
    const float g = std::exp(kFeedbackScale * (1.0f / (20.0f + 20.0f * q)) * (1.0f / frequency) * frequency);
    feedbackTarget = -g;
    // period is one cycle of the note in samples, for example about 100.2 at 440 Hz and 44.1 kHz;
    // sweepTarget is recomputed so the sweep stays in proportion to it.
    period = (1.0f / frequency) * systemInfo->sampleRate;
    sweepTarget = period * amt2;
}

void ZMStereoFlanger::applyMix() {
    mix2 = mix.current * mix.current;
    // The 22 ms glide restarts only when the square changes, so repeated calls with the same mix
    // leave a running glide alone.
    if (mix2 != mixSquare.target)
        mixSquare.setTarget(mix2, 22.0f, *systemInfo);
}

void ZMStereoFlanger::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    ZMKernels::ZMGlide* const glides[3] = {&rate, &amt, &pitch};
    // q skips the glides and sets the feedback target at once; the per-sample feedback ramp then
    // smooths the step.
    if (index == 3) {
        q = u;
        feedbackTarget = -std::exp(kFeedbackScale / (20.0f + 20.0f * q));
        return;
    }
    ZMKernels::ZMGlide& g = *glides[index];
    // An unchanged target returns early so a running glide is not restarted; the apply call below
    // reads the glide's current value, which has not moved yet, and clock carries the change.
    if (u == g.target)
        return;
    g.setTarget(u, 8.0f, *systemInfo);
    if (index == 0)
        applyRate();
    else if (index == 1)
        applyAmt();
    else
        applyPitch();
}

void ZMStereoFlanger::setdrywet(float x) {
    drywet = x;
    const float u = ZMClampUnit(x);
    if (u != mix.target)
        mix.setTarget(u, 8.0f, *systemInfo);
    applyMix();
}

void ZMStereoFlanger::clock() {
    const auto moved = [](ZMKernels::ZMGlide& g) {
        const float before = g.current;
        g.clock();
        return g.current != before;
    };
    // applyAmt and applyPitch both write sweepTarget from period and amt2, each using the other's
    // latest value.
    if (moved(amt))
        applyAmt();
    if (moved(rate))
        applyRate();
    if (moved(mix))
        applyMix();
    if (moved(pitch))
        applyPitch();
    mixSquare.clock();
    // The ramps take new targets once per control period and interpolate towards them through
    // advance in blockprocess.
    ramps[kFeedback].setTarget(feedbackTarget);
    ramps[kMix].setTarget(mixSquare.current);
    ramps[kBase].setTarget(period);
    ramps[kSweep].setTarget(sweepTarget);
    for (ZMSampleRamp<float>& r : ramps)
        r.clock();
}

void ZMStereoFlanger::blockprocess(float* l, float* r, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    float* const mid = midLine.data();
    float* const side = sideLine.data();
    const int n = length;
    for (int j = 0; j < count; ++j) {
        const float dryL = l[j];
        const float dryR = r[j];
        const float feedback = ramps[kFeedback].advance();
        const float sweep = ramps[kSweep].advance();
        const float base = ramps[kBase].advance();
        const float m = ramps[kMix].advance();
        lfoPhase += increment;
        // A phase at or past 1, or NaN, restarts at 0 rather than having 1 subtracted.
        if (!(lfoPhase < 1.0f))
            lfoPhase = 0.0f;
        // tri runs from +1 at phase 0 down to -1 at 0.5 and back to +1; phase 0.25 gives 0.
        const float tri = std::fabs(4.0f * lfoPhase - 2.0f) - 1.0f;
        const float s = sweep * tri;
        // Each line is written before it is read, so a delay of 0 returns the sample just stored,
        // with feedback from the previous sample's output.
        mid[midWrite] = dryL + dryR + feedback * midOut;
        midOut = lineRead(mid, n, midWrite, base + s);
        midWrite = midWrite + 1 >= n ? 0 : midWrite + 1;
        side[sideWrite] = dryL - dryR + feedback * sideOut;
        sideOut = lineRead(side, n, sideWrite, base - s);
        sideWrite = sideWrite + 1 >= n ? 0 : sideWrite + 1;
        // With equal delays and no feedback, midOut + sideOut would be twice the delayed left, so
        // -0.5 gives it inverted at unit level; m then crossfades from the dry input to that.
        l[j] = dryL + m * (-0.5f * (midOut + sideOut) - dryL);
        r[j] = dryR + m * (-0.5f * (midOut - sideOut) - dryR);
    }
    // midOut and sideOut are tested too, since they feed the next block's writes.
    if (anyNonFiniteOrAbove(l, r, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(midOut)
        || !std::isfinite(sideOut))
        restartSignal();
}

void ZMStereoFlanger::restartSignal() {
    // Only the line contents and outputs are cleared; write indices, the LFO phase and the ramps
    // carry on.
    for (float& s : midLine)
        s = 0.0f;
    for (float& s : sideLine)
        s = 0.0f;
    midOut = sideOut = 0.0f;
}

void ZMStereoFlanger::getParameterValueString(unsigned, float x, char* text) {
    ZMPercentText(100.0f * x, text);
}
