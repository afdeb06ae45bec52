/*
 * Emulates a tape stop: input is written to a tape ring while a fractional read position advances
 * by 1 - curve per sample, so playback slows to a halt and a two-pole filter lowers its cutoff on
 * the way. clock advances the run toward runTicks, derives curve from ratio to the power exponent
 * and ramps the wet amount, the level and the retrigger hold; blockprocess reads those values per
 * block. A changed non-zero trig restarts the run with writing and reading back at 0. After the
 * run, attribute 0 chooses between the scaled dry signal and the untouched input.
 */
#include "Shared/ZMLib/TimeEffects/ZMTapeFinger.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
unsigned long tapeLengthFor(float sampleRate) {
    // E.g. 48000 Hz gives 16 x 64000 + 1 = 1024001 entries per channel.
    return 16ul * static_cast<unsigned long>(sampleRate * (4.0f / 3.0f)) + 1ul;
}
}  // namespace

ZMTapeFingerX::ZMTapeFingerX(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 3, info, list ? list : getDefaultPowerSyncListOneBeatNoP()) {
    std::snprintf(effectName, kZMEffectNameSize, "Tapefinger");
    // Three parameters, two named; index 2 is the trigger of setParameter's default case.
    const char* const names[2] = {"Time", "Slope"};
    nameParameters(names, 2);
    defaults[0] = 0.0f;
    defaults[1] = 0.5f;
    defaults[2] = 0.5f;
    const unsigned long n = tapeLengthFor(info.sampleRate);
    if (!tapeLeft.alloc(n) || !tapeRight.alloc(n))
        playState = 1;
    // Sets runMs and exponent; internalprepare then leaves the effect active with a fresh run, and
    // wet 0 keeps it silent.
    setParameter(0, 0.0f);
    setParameter(1, 0.5f);
    internalprepare();
    setdrywet(0.0f);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMTapeFingerX::~ZMTapeFingerX() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMTapeFingerX::onBPMChange() {
    setParameter(0, values[0]);
}

void ZMTapeFingerX::onSRATEChange() {
    const unsigned long n = tapeLengthFor(systemInfo->sampleRate);
    // Success gives playState 0, clearing an earlier failure.
    playState = tapeLeft.resize(n) && tapeRight.resize(n) ? 0 : 1;
    if (w >= tapeLeft.capacity())
        w = 0;
    readPos = 0.0f;
    // Re-derives the run length for the new rate; the tapes are cleared after it.
    onBPMChange();
    for (ZMArray<float>* t : {&tapeLeft, &tapeRight})
        if (t->data())
            std::memset(t->data(), 0, t->capacity() * sizeof(float));
}

const ZMSyncList* ZMTapeFingerX::currentList() const {
    const ZMSyncList* list = syncList ? syncList->getList(syncMode) : nullptr;
    return list && list->count > 0 ? list : nullptr;
}

void ZMTapeFingerX::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0: {
        const ZMSyncList* list = currentList();
        if (!list)
            break;
        const ZMSyncListEntry& e = list->entryAt(list->getIndex(1.0f - ZMClampUnit(x)));
        double samples = systemInfo->samplesPerBeat * e.length;
        // A run never outlasts the tape, so the read position stays on it.
        const double room = static_cast<double>(tapeLeft.capacity()) - 2.0;
        samples = samples < room ? samples : (room > 0.0 ? room : 0.0);
        // runMs is the run length in ms; runTicks is how many clock calls the run lasts.
        runMs = static_cast<float>(samples / (systemInfo->sampleRate * 0.001));
        runTicks = runMs * systemInfo->cTicksPerMs + 1e-18f;
        break;
    }
    case 1: {
        const float s = ZMClampUnit(x);
        // Curve exponent: s = 0 gives 0.3, s = 0.5 about 1 (a linear slowdown), s = 1 gives 2.5.
        exponent = (s <= 0.5f ? 0.636f * s : 0.682f * s + 0.318f) * 2.2f + 0.3f;
        break;
    }
    default:
        if (x == lastTrig)
            break;
        lastTrig = x;
        if (x == 0.0f)
            unprepare();
        else
            internalprepare();
        break;
    }
}

void ZMTapeFingerX::clearState() {
    hpL = bpL = lpL = hpR = bpR = lpR = 0.0f;
}

int ZMTapeFingerX::internalprepare() {
    curve = 0.0f;
    ticks = 0;
    ratio = 0.0f;
    w = 0;
    readPos = 0.0f;
    clearState();
    // A retrigger freezes the last output (hold 1) and lets it go over four control periods, a
    // quarter per period.
    if (active) {
        hold = 1.0f;
        holdStep = -0.25f * systemInfo->cRateInv;
    } else {
        // A start from idle has no output to hold.
        hold = 0.0f;
        holdStep = 0.0f;
        lastL = lastR = 0.0f;
    }
    level = 1.0f;
    levelStep = 0.0f;
    finished = false;
    active = true;
    return 1;
}

void ZMTapeFingerX::setAttribute(int index, int value) {
    if (index == 0)
        endMode = static_cast<float>(value);
}

int ZMTapeFingerX::getAttribute(int index) const {
    // Attribute 0 reads 1 when endMode is non-zero; other indices give -1.
    return index == 0 ? (endMode != 0.0f ? 1 : 0) : -1;
}

void ZMTapeFingerX::setdrywet(float x) {
    dryGain = 1.0f - x;
    wetGain = x;
}

void ZMTapeFingerX::clock() {
    const float target = ZMClampUnit(wetGain);
    cStep = (target - c) * systemInfo->cRateInv;
    if (cStep > -1e-7f && cStep < 1e-7f) {
        cStep = 0.0f;
        c = target;
    }
    // Snaps the hold to 0 once it has run out.
    if (hold <= 1e-7f) {
        hold = 0.0f;
        holdStep = 0.0f;
    }
    if (finished)
        return;
    ++ticks;
    // ticks counts control periods; at runTicks the run finishes and curve keeps its last value.
    if (static_cast<float>(ticks) >= runTicks) {
        finished = true;
    } else {
        ratio = static_cast<float>(ticks) / runTicks;
        curve = std::pow(ratio, exponent);
    }
    // Level stays 1 until curve passes 2/3, then falls to 0 at curve 1; e.g. curve 0.8 gives 0.6.
    const float levelTarget = 3.0f - 3.0f * curve;
    if (levelTarget >= 1.0f) {
        level = 1.0f;
        levelStep = 0.0f;
    } else {
        levelStep = (levelTarget - level) * systemInfo->cRateInv;
        if (levelStep > -1e-7f && levelStep < 1e-7f) {
            levelStep = 0.0f;
            level = levelTarget;
        }
    }
}

void ZMTapeFingerX::blockprocess(float* left, float* right, int count) {
    // With no wet amount and no ramp, the input passes unchanged.
    if (count < 1 || playState == 1 || (ZMClampUnit(wetGain) == 0.0f && cStep == 0.0f))
        return;
    ZMDenormalGuard guard;
    // m is the read speed per sample; o the filter coefficient, from 1.0 at full speed down to 0.1
    // at a stop.
    const float m = 1.0f - curve;
    const float o = 0.9f * m * m + 0.1f;
    // curve, o and finished stay fixed for the whole block; clock changes them between blocks.
    const bool done = finished;
    const unsigned cap = static_cast<unsigned>(tapeLeft.capacity());
    const float capF = static_cast<float>(cap);
    float* tl = tapeLeft.data();
    float* tr = tapeRight.data();
    for (int i = 0; i < count; ++i) {
        const float xL = left[i];
        const float xR = right[i];
        c += cStep;
        level += levelStep;
        hold += holdStep;
        const float dry = 1.0f - c;
        if (done) {
            // After the run, endMode 0 leaves only the dry share; non-zero leaves the input
            // untouched.
            if (endMode == 0.0f) {
                left[i] = xL * dry;
                right[i] = xR * dry;
            }
            continue;
        }
        // Both indices start at 0, so at full speed the sample just written is read back; with m
        // below 1 the reader falls behind.
        tl[w] = xL;
        tr[w] = xR;
        if (++w >= cap)
            w = 0;
        const unsigned j = static_cast<unsigned>(readPos);
        const unsigned j1 = j + 1 < cap ? j + 1 : 0;
        const float f = readPos - static_cast<float>(j);
        const float vL = tl[j] + (tl[j1] - tl[j]) * f;
        const float vR = tr[j] + (tr[j1] - tr[j]) * f;
        // State-variable filter per channel with damping 0.73; its low-pass output is used.
        hpL = vL - 0.73f * bpL - lpL;
        bpL += o * hpL;
        lpL += o * bpL;
        hpR = vR - 0.73f * bpR - lpR;
        bpR += o * hpR;
        lpR += o * bpR;
        const float g = level * c;
        // Blends toward the previous output by hold, so a retrigger fades out of the frozen sound.
        const float yL = lpL * g * (1.0f - hold) + hold * lastL;
        const float yR = lpR * g * (1.0f - hold) + hold * lastR;
        lastL = yL;
        lastR = yR;
        left[i] = xL * dry + yL;
        right[i] = xR * dry + yR;
        readPos += m;
        if (readPos >= capF)
            readPos -= capF;
    }
    // A non-finite or huge output clears tapes, filter state and held outputs.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        std::memset(tl, 0, cap * sizeof(float));
        std::memset(tr, 0, cap * sizeof(float));
        clearState();
        lastL = lastR = 0.0f;
    }
}

void ZMTapeFingerX::getParameterValueString(unsigned index, float x, char* text) {
    if (index == 0) {
        const ZMSyncList* list = currentList();
        if (list)
            ZMFormatValueText(text, "%s", list->entryAt(list->getIndex(1.0f - ZMClampUnit(x))).name);
    } else if (index == 1) {
        // Slope is shown from -100 % to 100 % as 200x - 100, with the ends snapped.
        if (x < 0.0001f)
            ZMFormatValueText(text, "-100 %%");
        else if (x > 0.99999f)
            ZMFormatValueText(text, "100 %%");
        else
            ZMFormatValueText(text, "%2.1f %%", 200.0 * static_cast<double>(x) - 100.0);
    }
}

void ZMTapeFingerX::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    const ZMSyncList* list = currentList();
    if (index != 0 || !list)
        return;
    // Last entry first, matching the 1 - x lookup of Time.
    for (unsigned k = list->count; k > 0; --k)
        out.emplace_back(list->entries[k - 1].name);
}

float ZMTapeFingerX::getNumSteps(unsigned index) const {
    const ZMSyncList* list = currentList();
    return index == 0 && list ? static_cast<float>(list->count) : 0.0f;
}
