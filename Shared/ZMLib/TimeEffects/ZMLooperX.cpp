/*
 * Runs a triggered looper. It keeps a one-bar ring of the input, copies that ring into a pre-roll
 * on each trigger, and plays a fresh capture back as a loop. Rate and tempo changes go from
 * onSRATEChange, which allocates for the slowest bar, into onBPMChange. That resizes within the
 * allocation, clips every position and length, and re-derives the pending size through applySize.
 * Each audio block is cut into control-period pieces, and record fills the capture and ring for a
 * piece before run reads them. playState 1 marks a failed allocation; every audio entry point and
 * trigger then returns until a later rate change allocates successfully.
 */
#include "Shared/ZMLib/TimeEffects/ZMLooperX.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZMLooperX::ZMLooperX(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 5, info, list ? list : getDefaultPowerSyncListOneBeatNoP()),
      captureL(info.memoryManager, true, true),
      captureR(info.memoryManager, true, true),
      ringL(info.memoryManager, true, true),
      ringR(info.memoryManager, true, true),
      preL(info.memoryManager, true, true),
      preR(info.memoryManager, true, true) {
    std::strcpy(effectName, "Looper");
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
    // Allocation and the first bar come before reset, so reset's nullbuffer clears buffers that
    // already exist; starts holds four values, for Size through Decay.
    onSRATEChange();
    reset();
    static const char* const names[5] = {"Size", "Direction", "XFade", "Decay", "Gate"};
    static const float starts[4] = {0.6f, 1.0f, 0.2f, 0.5f};
    nameParameters(names, 5);
    startParameters(names, starts, 4);
}

ZMLooperX::~ZMLooperX() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

// Grows a buffer only when its capacity is below the need. The capture buffers take 2 x barSamples
// because a capture runs up to 2 x bar - 2 samples; the ring and pre-roll take one bar. Returns
// false on the first failed alloc, leaving barCapacity unchanged.
bool ZMLooperX::allocBuffers(int barSamples) {
    const unsigned long n = static_cast<unsigned long>(barSamples);
    for (ZMArray<float>* a : {&captureL, &captureR}) {
        if (a->capacity() < 2 * n && !a->alloc(2 * n))
            return false;
    }
    for (ZMArray<float>* a : {&ringL, &ringR, &preL, &preR}) {
        if (a->capacity() < n && !a->alloc(n))
            return false;
    }
    barCapacity = barSamples;
    return true;
}

void ZMLooperX::onSRATEChange() {
    const int slowest = ZMLoopers::slowestBar(*systemInfo);
    // Only a slowest bar larger than the buffers hold reallocates; on failure the module is
    // blocked with a zero bar.
    if (slowest > barCapacity && !allocBuffers(slowest)) {
        playState = 1;
        barCapacity = 0;
        bar = 0;
        return;
    }
    // A successful pass lifts an earlier allocation block before the bar is recomputed.
    if (playState == 1)
        playState = 0;
    onBPMChange();
}

void ZMLooperX::onBPMChange() {
    if (playState == 1)
        return;
    // playState 2 marks the change in progress; it ends as 0, or as 3 when the bar comes out 0.
    playState = 2;
    const int newBar = std::min(ZMLoopers::barOf(*systemInfo), barCapacity);
    if (newBar == bar) {
        playState = bar == 0 ? 3 : 0;
        return;
    }
    bar = newBar;
    // Sizes are clipped to bar - 1 but not below 1; e.g. a new bar of 24000 samples turns a
    // 30000-sample loop into 23999.
    const int limit = std::max(bar - 1, 1);
    if (loopSize >= bar)
        loopSize = limit;
    if (pendingSize >= bar)
        pendingSize = limit;
    if (readPos >= static_cast<float>(loopSize))
        readPos = 0.0f;
    if (xfadeLength > static_cast<float>(loopSize - 1))
        xfadeLength = static_cast<float>(loopSize - 1) * xfadeAmount;
    if (ringIndex >= bar)
        ringIndex = 0;
    // A capture already past the new end is stopped rather than written beyond the smaller buffer.
    if (captureIndex >= 2 * bar - 2) {
        captureIndex = 0;
        capturing = 0;
    }
    const unsigned long b = static_cast<unsigned long>(bar);
    captureL.resize(2 * b);
    captureR.resize(2 * b);
    ringL.resize(b);
    ringR.resize(b);
    preL.resize(b);
    preR.resize(b);
    playState = bar == 0 ? 3 : 0;
    // Re-reads Size so that the pending size follows the new bar.
    applySize(values[0]);
}

void ZMLooperX::applySize(float x) {
    if (bar < 2)
        return;
    // The pick becomes pending only when it differs by 33 samples or more from loopSize, the size
    // in use, not the pending one; with loopSize 12000 a pick of 12020 is dropped.
    const int size = ZMLoopers::pickSamples(*this, x, true, bar - 1);
    if (std::abs(size - loopSize) >= 33)
        pendingSize = size;
}

void ZMLooperX::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0:
        applySize(x);
        break;
    case 1:
        speed = ZMClampUnit(x);
        break;
    case 2:
        xfadeAmount = ZMClampUnit(x);
        break;
    case 3: {
        // Decay maps 0..1 to 0.03..1.0, and levelStep drops the level by 1 every 1500 x decay ms.
        // For example, x = 0.5 gives decay 0.515, about 772 ms; decay 0.99 or more, from x just
        // under 0.99 upward, holds the level.
        decay = 0.97f * ZMClampUnit(x) + 0.03f;
        levelStep = decay >= 0.99f ? 0.0f : -0.00066666666f / (decay * systemInfo->samplesPerMs);
        break;
    }
    default:
        // Gate acts on changes only: any new non-zero value triggers, even a move from one
        // non-zero value to another, and 0 stops.
        if (x == lastGate)
            break;
        if (x != 0.0f)
            internalprepare();
        else
            unprepare();
        lastGate = x;
        break;
    }
}

void ZMLooperX::setAttribute(int, int) {}

void ZMLooperX::nullbuffer() {
    for (ZMArray<float>* a : {&captureL, &captureR, &ringL, &ringR, &preL, &preR})
        if (a->capacity() > 0)
            std::memset(a->data(), 0, sizeof(float) * a->capacity());
}

void ZMLooperX::reset() {
    nullbuffer();
    ringIndex = 0;
    captureIndex = 0;
    xfadeLength = 0.0f;
    readPos = 0.0f;
    std::fill(filterL, filterL + 3, 0.0f);
    std::fill(filterR, filterR + 3, 0.0f);
    mix.m = 0.0f;
    mix.mStep = 0.0f;
    mix.periodLeft = 0;
    // A counter of 1 sends the next sample once through the fade branch with weight 0 on the
    // zeroed held value.
    fadeCounter = 1.0f;
    heldL = 0.0f;
    heldR = 0.0f;
}

void ZMLooperX::clock() {
    mix.clock(wetGain, systemInfo->cRateInv, -1e-7f, 1e-8f);
}

bool ZMLooperX::prepare() {
    internalprepare();
    return true;
}

void ZMLooperX::unprepare() {
    // Playback stops at once, while blockprocess keeps recording, so the ring stays current for
    // the next trigger.
    running = false;
}

void ZMLooperX::setdrywet(float x) {
    wetGain = x;
}

bool ZMLooperX::internalprepare() {
    if (playState == 1 || bar < 2)
        return true;
    readPos = 0.0f;
    capturing = 1;
    captureIndex = 0;
    // The ring's oldest sample sits at ringIndex, the next write slot, so the two copy pairs
    // unroll it in time order with the newest at pre[bar - 1]. For example, with bar 8 and
    // ringIndex 3, pre[0..4] = ring[3..7] and pre[5..7] = ring[0..2].
    const int r = ringIndex;
    const std::size_t older = static_cast<std::size_t>(bar - r);
    std::memcpy(preL.data(), ringL.data() + r, sizeof(float) * older);
    std::memcpy(preR.data(), ringR.data() + r, sizeof(float) * older);
    std::memcpy(preL.data() + older, ringL.data(), sizeof(float) * static_cast<std::size_t>(r));
    std::memcpy(preR.data() + older, ringR.data(), sizeof(float) * static_cast<std::size_t>(r));
    // While running, the size, level and filters carry on, and a 64-sample fade from the last
    // output hides the jump. From rest, the pending size applies at once and the level starts at 1
    // with no fade.
    if (running) {
        fadeCounter = 64.0f;
    } else {
        loopSize = pendingSize;
        xfadeLength = static_cast<float>(loopSize - 1) * xfadeAmount;
        std::fill(filterL, filterL + 3, 0.0f);
        std::fill(filterR, filterR + 3, 0.0f);
        level = 1.0f;
        levelStep = decay >= 0.99f ? 0.0f : -0.00066666666f / (decay * systemInfo->samplesPerMs);
        fadeCounter = 0.0f;
    }
    running = true;
    return true;
}

void ZMLooperX::record(const float* left, const float* right, int count) {
    float* const cl = captureL.data();
    float* const cr = captureR.data();
    int i = 0;
    if (capturing) {
        const int end = 2 * bar - 2;
        for (; i < count && captureIndex < end; ++i, ++captureIndex) {
            cl[captureIndex] = left[i];
            cr[captureIndex] = right[i];
        }
        if (captureIndex >= end)
            capturing = 0;
    }
    float* const rl = ringL.data();
    float* const rr = ringR.data();
    // The ring is written on every call, capturing or not, and wraps at bar.
    int w = ringIndex;
    for (int j = 0; j < count; ++j) {
        rl[w] = left[j];
        rr[w] = right[j];
        if (++w >= bar)
            w = 0;
    }
    ringIndex = w;
}

void ZMLooperX::blockcontinuescall(float* left, float* right, int count) {
    if (count <= 0 || playState == 1 || bar < 2)
        return;
    record(left, right, count);
}

void ZMLooperX::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1 || bar < 2)
        return;
    ZMDenormalGuard guard;
    float* const l0 = left;
    float* const r0 = right;
    const int total = count;
    const int period = systemInfo->cRateInt;
    while (count > 0) {
        // Each piece is recorded before run reads it; while not running, the audio passes
        // unchanged.
        const int n = std::min(count, mix.piece(period));
        record(left, right, n);
        if (running)
            run(left, right, n);
        mix.periodLeft -= n;
        left += n;
        right += n;
        count -= n;
    }
    // A non-finite or oversized output clears buffers and filters so it is not replayed; the held
    // values go too, since a fade would blend them back in.
    if (anyNonFiniteOrAbove(l0, r0, static_cast<unsigned long>(total), 1e30f)) {
        nullbuffer();
        std::fill(filterL, filterL + 3, 0.0f);
        std::fill(filterR, filterR + 3, 0.0f);
        heldL = 0.0f;
        heldR = 0.0f;
    }
}

void ZMLooperX::run(float* left, float* right, int n) {
    mix.prepareGains();
    // Filter coefficient: speed 0.5 gives 0.1 + 0.9 x 0.25 = 0.325.
    const float g = 0.1f + 0.9f * speed * speed;
    const float* const cl = captureL.data();
    const float* const cr = captureR.data();
    const float* const pl = preL.data();
    const float* const pr = preR.data();
    const float barF = static_cast<float>(bar);
    for (int i = 0; i < n; ++i) {
        const int k = readPos >= 0.0f && readPos <= barF ? static_cast<int>(readPos) : 0;
        mix.dry += mix.dryInc;
        mix.wet += mix.wetInc;
        const float dryL = left[i] * mix.dry;
        const float dryR = right[i] * mix.dry;
        float yl = cl[k];
        float yr = cr[k];
        // Over the last xfadeLength samples the loop blends into pre[bar - q], the sample q before
        // the trigger, and the weight rises toward 1. With loopSize 1000 and xfadeLength 200, w is
        // 0 at k = 800, 0.5 at k = 900 and 0.995 at k = 999. Speed 0 skips the blend.
        if (speed > 0.0f && xfadeLength > 0.0f && static_cast<float>(k) >= static_cast<float>(loopSize) - xfadeLength) {
            const int q = std::max(loopSize - k, 1);
            const float w = (xfadeLength - static_cast<float>(q)) / xfadeLength;
            yl = yl * (1.0f - w) + pl[bar - q] * w;
            yr = yr * (1.0f - w) + pr[bar - q] * w;
        }
        // State-variable filter with high, band and low in slots 0, 1 and 2; the low-pass is the
        // output.
        filterL[0] = yl - 0.73f * filterL[1] - filterL[2];
        filterL[1] += g * filterL[0];
        filterL[2] += g * filterL[1];
        filterR[0] = yr - 0.73f * filterR[1] - filterR[2];
        filterR[1] += g * filterR[0];
        filterR[2] += g * filterR[1];
        yl = filterL[2];
        yr = filterR[2];
        // The held output weighs fadeCounter/64, falling from 63/64 to 0, while the level climbs
        // by 1/64 per sample. Otherwise the filtered value becomes the next held value.
        if (fadeCounter > 0.0f) {
            fadeCounter -= 1.0f;
            const float t = fadeCounter * (1.0f / 64.0f);
            yl = yl * (1.0f - t) + heldL * t;
            yr = yr * (1.0f - t) + heldR * t;
            level = std::min(level + 1.0f / 64.0f, 1.0f);
        } else {
            heldL = yl;
            heldR = yr;
        }
        left[i] = yl * level * mix.wet + dryL;
        right[i] = yr * level * mix.wet + dryR;
        readPos += speed;
        // On a wrap the pending size takes effect and the remainder carries over: loopSize 1000,
        // readPos 999.5 and speed 0.75 give 0.25. A remainder beyond a smaller new size restarts
        // at 0.
        if (readPos >= static_cast<float>(loopSize)) {
            readPos -= static_cast<float>(loopSize);
            loopSize = pendingSize;
            xfadeLength = static_cast<float>(loopSize - 1) * xfadeAmount;
            if (readPos >= static_cast<float>(loopSize))
                readPos = 0.0f;
        }
        level = std::max(level + levelStep, 0.0f);
    }
}

// Only Size, Direction and XFade write text; other indices leave it untouched.
void ZMLooperX::getParameterValueString(unsigned index, float x, char* text) {
    switch (index) {
    case 0:
        ZMLoopers::entryText(*this, x, true, text);
        break;
    case 1:
        ZMLoopers::bipolarText(x, text);
        break;
    case 2:
        ZMPercentText(x * 100.0f, text);
        break;
    default:
        break;
    }
}

void ZMLooperX::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    if (index == 0)
        ZMLoopers::fillEntries(*this, out);
}

float ZMLooperX::getNumSteps(unsigned index) const {
    return index == 0 ? ZMLoopers::entryCount(*this) : 0.0f;
}
