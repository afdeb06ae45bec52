/*
 * Runs a stereo delay in which each line has its own tempo-synced time and both share one
 * feedback, and crossfades the echoes with the dry signal by a wet ramp. Each control tick moves a
 * time through a 32 ms glide into a per-sample ramp, then opens a control period. blockprocess
 * cuts every call at period ends, where endPeriod lands the ramps, and runPiece does the
 * per-sample work. onSRATEChange sizes the lines and then pulls every time and ramp back inside
 * them.
 */
#include "Shared/ZMLib/Delays/ZMDoubleDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cstdio>

const float ZMDoubleDelay::kDivisions[kNumDivisions] = {
    128.0f / 3.0f, 32.0f, 64.0f / 3.0f, 16.0f, 32.0f / 3.0f, 8.0f,        16.0f / 3.0f, 4.0f,
    8.0f / 3.0f,   2.0f,  4.0f / 3.0f,  1.0f,  2.0f / 3.0f,  1.0f / 2.0f, 1.0f / 3.0f,  1.0f / 4.0f};

// Maps x = 1 to index 0 (3/128 beat) and x = 0 to index 15 (4 beats). For example, the start value
// 0.7697 gives int(0.2303 x 15 + 0.5) = int(3.95) = 3, a division of 16, so a sixteenth of a beat.
int ZMDoubleDelay::divisionIndex(float x) {
    return static_cast<int>((1.0f - ZMClampUnit(x)) * 15.0f + 0.5f);
}

ZMDoubleDelay::ZMDoubleDelay(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 5, info, list),
      wet(&info, -1e-10f, 1e-10f),
      rightDelay(&info, -1e-10f, 1e-10f),
      leftDelay(&info, -1e-10, 1e-10) {
    std::snprintf(effectName, kZMEffectNameSize, "Doubledelay");
    wet.target = 0.48f;
    // The glides start at zero so that onSRATEChange below has defined values to hold inside the
    // lines.
    for (ZMKernels::ZMGlide* g : {&rightGlide, &leftGlide})
        *g = ZMKernels::ZMGlide{0.0f, 0.0f, 0.0f, 0.0f};
    // A full control period is open before the first clock.
    periodLeft = info.cRateInt;
    onSRATEChange();
    const char* const names[5] = {"Time_Left", "Time_Right", "Diff", "Feedback", "Width"};
    const float start[5] = {0.7697f, 0.6498f, 1.0f, 0.64f, 1.0f};
    startParameters(names, start, 5);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMDoubleDelay::~ZMDoubleDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lines.release();
}

// With delays up to bufferLength - 2, the older interpolation tap (w - al - 1) never wraps onto
// the slot just written. The test is written as !(samples > 0), so a negative or NaN delay becomes
// 0.
float ZMDoubleDelay::holdDelay(float samples) const {
    const float longest = static_cast<float>(bufferLength - 2);
    if (!(samples > 0.0f))
        return 0.0f;
    return samples < longest ? samples : longest;
}

void ZMDoubleDelay::onBPMChange() {
    setParameter(0, values[0]);
    setParameter(1, values[1]);
}

void ZMDoubleDelay::onSRATEChange() {
    const double scaled = static_cast<double>(systemInfo->sampleRateFactor) * kBaseLength;
    // The lines are held for at least 2 samples. A failed hold sets playState to 1, and
    // blockprocess then returns at once.
    playState = lines.hold(scaled > 2.0 ? scaled : 2.0, memoryManager) ? 0 : 1;
    if (playState == 1)
        return;
    const unsigned need = scaled > 2.0 ? static_cast<unsigned>(scaled) : 2u;
    bufferLength = static_cast<int>(need);
    // The whole capacity is cleared, not only the new length, and the echoes restart from silence.
    lines.clear(lines.capacity);
    leftEcho = rightEcho = 0.0f;
    if (writeIndex >= static_cast<std::uint32_t>(bufferLength))
        writeIndex = 0;
    // The synced times in samples of the new rate, everything inside the lines.
    onBPMChange();
    // The glides and ramps may still hold delays of the old length, so each is pulled into 0 ..
    // bufferLength - 2. The zeroed steps below keep the next period from ramping past that.
    for (ZMKernels::ZMGlide* g : {&rightGlide, &leftGlide}) {
        g->current = holdDelay(g->current);
        g->target = holdDelay(g->target);
    }
    rightDelay.current = holdDelay(rightDelay.current);
    rightDelay.target = holdDelay(rightDelay.target);
    leftDelay.current = holdDelay(static_cast<float>(leftDelay.current));
    leftDelay.target = holdDelay(static_cast<float>(leftDelay.target));
    rightDelay.step = 0.0f;
    leftDelay.step = 0.0;
}

void ZMDoubleDelay::setParameter(unsigned index, float x) {
    if (index > 4)
        return;
    values[index] = x;
    const float spb = systemInfo->samplesPerBeatF;
    switch (index) {
    case 0:
        // Only this time is held here. Index 1 keeps leftTime unheld so that widthOffset can be
        // added before the hold.
        rightTime = holdDelay(spb / kDivisions[divisionIndex(x)]);
        break;
    case 1:
        leftTime = spb / kDivisions[divisionIndex(x)];
        leftTarget = holdDelay(leftTime + widthOffset);
        break;
    case 3:
        // An x of 1 gives a feedback of 0.8.
        feedback = x * 0.8f;
        break;
    case 4:
        // A Width of 1 adds 32 samples to the left time. The sum is held again, so a wide left
        // line near the buffer's end stops at bufferLength - 2.
        widthOffset = x * 32.0f;
        leftTarget = holdDelay(leftTime + widthOffset);
        break;
    default:
        break;
    }
}

void ZMDoubleDelay::setdrywet(float x) {
    drywet = ZMClampUnit(x);
    wet.setTarget(drywet);
}

void ZMDoubleDelay::clock() {
    wet.clock();
    const float ms = 32.0f;
    // The glide restarts only when the wanted time differs from its target, so a steady time lets
    // the running 32 ms glide finish instead of restarting on every tick.
    if (rightTime != rightGlide.target)
        rightGlide.setTarget(rightTime, ms, *systemInfo);
    rightGlide.clock();
    // The glide output becomes the per-sample ramp target, which runPiece steps through across the
    // period.
    rightDelay.setTarget(rightGlide.current);
    rightDelay.clock();
    if (leftTarget != leftGlide.target)
        leftGlide.setTarget(leftTarget, ms, *systemInfo);
    leftGlide.clock();
    leftDelay.setTarget(static_cast<double>(leftGlide.current));
    leftDelay.clock();
    // The period starts last, so the gate sees the wet ramp as it is after this tick.
    startPeriod();
}

void ZMDoubleDelay::startPeriod() {
    const float R = systemInfo->cRateInv;
    // While wet is nonzero the feed is open, and it closes over the period when the wet target is
    // 0. When wet is 0, the gate rises from 0 in steps of cRateInv.
    if (wet.current != 0.0f) {
        gate = 1.0f;
        gateStep = wet.target == 0.0f ? -R : 0.0f;
    } else {
        gate = 0.0f;
        gateStep = R;
    }
    // Held to at least 1 so that blockprocess always makes progress.
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMDoubleDelay::endPeriod() {
    // The ramps land on their targets and a new gate starts, so a long call without a clock keeps
    // the last values instead of ramping further.
    wet.snap();
    rightDelay.snap();
    leftDelay.snap();
    startPeriod();
}

void ZMDoubleDelay::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0)
            endPeriod();
        // Example: with 10 samples left in the period and a count of 25, the first piece is 10
        // samples. endPeriod then opens a new period, and the remaining 15 follow in pieces up to
        // its length.
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    // Any NaN, infinity or value beyond 1e30 in the output clears the lines, so feedback cannot
    // keep circulating it.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMDoubleDelay::runPiece(float* left, float* right, int n) {
    const int L = bufferLength;
    int w = static_cast<int>(writeIndex);
    float* const bl = lines.left;
    float* const br = lines.right;
    // When wet is fully off and not moving, the lines are overwritten with zeros as the write
    // position passes, and the audio is left as it came.
    if (wet.current == 0.0f && wet.step == 0.0f) {
        for (int i = 0; i < n; ++i) {
            bl[w] = 0.0f;
            br[w] = 0.0f;
            if (++w >= L)
                w = 0;
        }
        writeIndex = static_cast<std::uint32_t>(w);
        leftEcho = rightEcho = 0.0f;
        return;
    }
    double dl = leftDelay.current;
    const double dlStep = leftDelay.step;
    float dr = rightDelay.current;
    const float drStep = rightDelay.step;
    float g = gate;
    const float dg = gateStep;
    float level = wet.current;
    const float levelStep = wet.step;
    const float fb = feedback;
    float eL = leftEcho;
    float eR = rightEcho;
    for (int i = 0; i < n; ++i) {
        // Each delay advances before it is used, so the ramp reaches its target on the period's
        // last sample.
        dl += dlStep;
        const int al = static_cast<int>(dl);
        const float fl = static_cast<float>(dl - al);
        g += dg;
        // The write comes before the read, so a delay below 1 sample reads the value just written.
        bl[w] = (eL * fb + left[i]) * g;
        // Example: L = 100, w = 5 and a delay of 10.25 give al = 10, fl = 0.25, i0 = 95, i1 = 94,
        // and eL = 0.25 x bl[94] + 0.75 x bl[95].
        int i0 = w - al;
        if (i0 < 0)
            i0 += L;
        int i1 = i0 - 1;
        if (i1 < 0)
            i1 += L;
        eL = bl[i1] * fl + bl[i0] * (1.0f - fl);

        dr += drStep;
        const int ar = static_cast<int>(dr);
        const float fr = dr - static_cast<float>(ar);
        br[w] = (eR * fb + right[i]) * g;
        i0 = w - ar;
        if (i0 < 0)
            i0 += L;
        i1 = i0 - 1;
        if (i1 < 0)
            i1 += L;
        eR = br[i1] * fr + br[i0] * (1.0f - fr);

        if (++w >= L)
            w = 0;
        level += levelStep;
        // Scaling by 0.9999 keeps scaled below 1 for levels up to 1, so the integer part is 0 and
        // c stays close to the level. For example, a level of 0.5 gives c = 0.49995.
        const float scaled = level * 0.9999f;
        const float c = scaled - static_cast<float>(static_cast<int>(scaled));
        left[i] = left[i] + (eL - left[i]) * c;
        right[i] = right[i] + (eR - right[i]) * c;
    }
    writeIndex = static_cast<std::uint32_t>(w);
    leftDelay.current = dl;
    rightDelay.current = dr;
    gate = g;
    wet.current = level;
    leftEcho = eL;
    rightEcho = eR;
}

void ZMDoubleDelay::restartSignal() {
    lines.clear(lines.capacity);
    leftEcho = rightEcho = 0.0f;
}

void ZMDoubleDelay::getParameterValueString(unsigned index, float, char* text) {
    if (index > 4)
        return;
    // Every valid index gets the same text, and indexes above 4 leave text unchanged.
    ZMFormatValueText(text, "%s", "todo");
}
