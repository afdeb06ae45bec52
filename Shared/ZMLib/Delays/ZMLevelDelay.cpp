/*
 * Runs a stereo delay whose left and right lines feed themselves and each other, with the right
 * delay longer than the left by a width offset; the echo is mixed by a wet level and the input by
 * a direct level. Parameters set target times, clock glides toward them and gives the delay, wet
 * and direct ramps per-sample steps for one control period, and blockprocess cuts each call at
 * period edges for runPiece. The lines are allocated in the constructor; a tempo change only moves
 * bufferLength inside that capacity and pulls every pending delay back within it.
 */
#include "Shared/ZMLib/Delays/ZMLevelDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

// The line read at p = writeIndex - delay (p + L when p is not above -1),
// the later sample weighted by the fraction.
inline float readLine(const float* line, int w, float delay, int L) {
    // Example: w = 3, delay 10.25 and L = 100 give p = -7.25, then 92.75, so i0 = 92, i1 = 93 and
    // the result is line[92] + 0.75 (line[93] - line[92]).
    float p = static_cast<float>(w) - delay;
    if (p <= -1.0f)
        p += static_cast<float>(L);
    const int i0 = static_cast<int>(p);
    int i1 = i0 + 1;
    if (i1 >= L)
        i1 -= L;
    return line[i0] + (line[i1] - line[i0]) * (p - static_cast<float>(i0));
}

}  // namespace

// setParameter takes index int((1 - u) 15 + 0.5), so u = 0 picks 1/4 division per beat (four
// beats) and u = 0.5 picks index 8, 8/3 divisions, a 3/8 beat.
const float ZMLevelDelay::kDivisions[kNumDivisions] = {
    128.0f / 3.0f, 32.0f, 64.0f / 3.0f, 16.0f, 32.0f / 3.0f, 8.0f,        16.0f / 3.0f, 4.0f,
    8.0f / 3.0f,   2.0f,  4.0f / 3.0f,  1.0f,  2.0f / 3.0f,  1.0f / 2.0f, 1.0f / 3.0f,  1.0f / 4.0f};

// Four beats plus 65 samples: 22050 samples per beat gives 88265.
int ZMLevelDelay::lengthFor(double samplesPerBeat) {
    return static_cast<int>(samplesPerBeat * 4.0) + 65;
}

ZMLevelDelay::ZMLevelDelay(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 5, info, list),
      leftDelay(&info, -1e-7f, 1e-7f),
      rightDelay(&info, -1e-7f, 1e-7f),
      wet(&info, -1e-7f, 1e-7f),
      direct(&info, -1e-7f, 1e-7f) {
    std::snprintf(effectName, kZMEffectNameSize, "Orlodelay");
    for (ZMKernels::ZMGlide* g : {&timeGlide, &rightGlide})
        *g = ZMKernels::ZMGlide{0.0f, 0.0f, 0.0f, 0.0f};
    direct.jumpTo(1.0f);
    periodLeft = info.cRateInt;
    // Six beats of this tempo, and at least four beats and the margin at the
    // slowest tempo.
    const int slowest = lengthFor(info.sampleRate * 60.0 / ZMSystemInfo::kMinTempo);
    const int six = static_cast<int>(info.samplesPerBeat * 6.0);
    if (!lines.allocate(static_cast<unsigned>(six > slowest ? six : slowest), memoryManager))
        playState = 1;
    // bufferLength starts at the whole capacity and onSRATEChange below trims it to the tempo.
    bufferLength = static_cast<int>(lines.capacity);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
    onSRATEChange();
    const char* const names[5] = {"Time_Le", "diff", "Feedbac", "width", "dry"};
    const float start[5] = {0.0f, 0.2699f, 0.1499f, 0.7198f, 0.0f};
    startParameters(names, start, 5);
}

ZMLevelDelay::~ZMLevelDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lines.release();
}

float ZMLevelDelay::holdDelay(float samples) const {
    const float longest = static_cast<float>(bufferLength - 1);
    if (!(samples > 0.0f))
        return 0.0f;
    return samples < longest ? samples : longest;
}

void ZMLevelDelay::onBPMChange() {
    if (!lines.valid())
        return;
    const int L = lengthFor(systemInfo->samplesPerBeat);
    bufferLength = L < static_cast<int>(lines.capacity) ? L : static_cast<int>(lines.capacity);
    if (writeIndex >= static_cast<std::uint32_t>(bufferLength))
        writeIndex = 0;
    // Re-running parameters 0 and 3 recomputes time and rightTarget for the new samples per beat
    // and holds them inside the new length.
    setParameter(0, values[0]);
    setParameter(3, values[3]);
    holdAll();
}

void ZMLevelDelay::holdAll() {
    // The glides and the delays still on their way to the old lengths stay
    // two samples inside the new lines, also for the rest of this period.
    const float longest = static_cast<float>(bufferLength - 2);
    for (ZMKernels::ZMGlide* g : {&timeGlide, &rightGlide}) {
        if (g->current > longest)
            g->current = longest;
        if (g->target > longest)
            g->target = longest;
    }
    const float rest = static_cast<float>(periodLeft > 0 ? periodLeft : 0);
    for (ZMSampleRamp<float>* d : {&leftDelay, &rightDelay}) {
        if (d->current > longest)
            d->current = longest;
        if (d->target > longest)
            d->target = longest;
        // A step that would carry the delay past the end before the next clock is dropped and the
        // delay holds: current 1000, step 2 and 64 samples left reach 1128, beyond a longest of
        // 1100.
        if (d->current + d->step * rest > longest)
            d->step = 0.0f;
    }
}

void ZMLevelDelay::onSRATEChange() {
    const double slowest = systemInfo->sampleRate * 60.0 / ZMSystemInfo::kMinTempo;
    // The size held is lengthFor at the slowest tempo, the largest length onBPMChange asks for at
    // any tempo not below it.
    playState = lines.hold(std::floor(slowest * 4.0) + 65.0, memoryManager) ? 0 : 1;
    if (playState == 1)
        return;
    onBPMChange();
    // After a rate change the glides and delay ramps restart at the new times instead of gliding
    // from values measured at the old rate.
    timeGlide = ZMKernels::ZMGlide{time, 0.0f, time, 0.0f};
    rightGlide = ZMKernels::ZMGlide{rightTarget, 0.0f, rightTarget, 0.0f};
    leftDelay.jumpTo(time);
    rightDelay.jumpTo(rightTarget);
}

void ZMLevelDelay::setParameter(unsigned index, float x) {
    if (index > 4)
        return;
    values[index] = x;
    switch (index) {
    case 0: {
        const float u = ZMClampUnit(x);
        time = holdDelay(systemInfo->samplesPerBeatF / kDivisions[static_cast<int>((1.0f - u) * 15.0f + 0.5f)]);
        // timeScale falls from 1 at u = 0 to 0.1 at u = 1 and shrinks the width offset: width
        // 0.7198 at u = 0 puts the right delay 46.07 samples after the left.
        timeScale = 1.0f - 0.9f * u;
        widthOffset = values[3] * 64.0f * timeScale;
        rightTarget = holdDelay(time + widthOffset);
        break;
    }
    case 1:
        // Feedback from the other channel's echo is at most 0.19 and from a channel's own echo at
        // most 0.79.
        crossFeedback = x * 0.19f;
        break;
    case 2:
        selfFeedback = x * 0.79f;
        break;
    case 3:
        widthOffset = x * 64.0f * timeScale;
        rightTarget = holdDelay(time + widthOffset);
        break;
    default:
        direct.setTarget(x);
        break;
    }
}

void ZMLevelDelay::setdrywet(float x) {
    drywet = ZMClampUnit(x);
    wet.setTarget(drywet);
}

void ZMLevelDelay::clock() {
    // Each glide is retargeted only when its time changed; the delay ramps then move toward the
    // glide's new value, so the per-sample ramps fill in between glide ticks.
    if (time != timeGlide.target)
        timeGlide.setTarget(time, 32.0f, *systemInfo);
    timeGlide.clock();
    leftDelay.setTarget(timeGlide.current);
    leftDelay.clock();
    if (rightTarget != rightGlide.target)
        rightGlide.setTarget(rightTarget, 32.0f, *systemInfo);
    rightGlide.clock();
    rightDelay.setTarget(rightGlide.current);
    rightDelay.clock();
    wet.clock();
    direct.clock();
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMLevelDelay::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0) {
            // A call running past its control period: the ramps land.
            for (ZMSampleRamp<float>* r : {&leftDelay, &rightDelay, &wet, &direct})
                r->snap();
            periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
        }
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMLevelDelay::runPiece(float* left, float* right, int n) {
    const int L = bufferLength;
    int w = static_cast<int>(writeIndex);
    float* const bl = lines.left;
    float* const br = lines.right;
    // With no wet level now or coming and a steady direct level of 1, the input passes unchanged
    // and the lines are only zeroed slot by slot as the write index advances, so later reads find
    // silence where this stretch was written.
    if (!(wet.current > 0.0f) && !(wet.step > 0.0f) && direct.current == 1.0f && direct.step == 0.0f) {
        for (int i = 0; i < n; ++i) {
            bl[w] = 0.0f;
            br[w] = 0.0f;
            if (++w >= L)
                w = 0;
        }
        writeIndex = static_cast<std::uint32_t>(w);
        return;
    }
    float dl = leftDelay.current;
    float dr = rightDelay.current;
    float wl = wet.current;
    float dc = direct.current;
    const float dlStep = leftDelay.step, drStep = rightDelay.step, wStep = wet.step, dStep = direct.step;
    const float self = selfFeedback, cross = crossFeedback;
    float eL = leftEcho, eR = rightEcho;
    for (int i = 0; i < n; ++i) {
        dl += dlStep;
        wl += wStep;
        dc += dStep;
        dr += drStep;
        // The right line is written and read first, so the left line mixes in this sample's right
        // echo while the right mixes the previous sample's left echo.
        br[w] = ZMKernels::satHeld(right[i] + self * eR + cross * eL);
        eR = readLine(br, w, dr, L);
        bl[w] = ZMKernels::satHeld(left[i] + self * eL + cross * eR);
        eL = readLine(bl, w, dl, L);
        if (++w >= L)
            w = 0;
        left[i] = eL * wl + left[i] * dc;
        right[i] = eR * wl + right[i] * dc;
    }
    writeIndex = static_cast<std::uint32_t>(w);
    leftDelay.current = dl;
    rightDelay.current = dr;
    wet.current = wl;
    direct.current = dc;
    leftEcho = eL;
    rightEcho = eR;
}

void ZMLevelDelay::restartSignal() {
    // Clears the whole capacity, not only bufferLength, so slots a later tempo brings back into
    // use are silent too.
    lines.clear(lines.capacity);
    leftEcho = rightEcho = 0.0f;
}

void ZMLevelDelay::getParameterValueString(unsigned index, float, char* text) {
    if (index > 4)
        return;
    ZMFormatValueText(text, "%s", "todo");
}
