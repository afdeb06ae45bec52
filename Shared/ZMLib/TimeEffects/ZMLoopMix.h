#pragma once
// Parts the gated loop modules share (ZMLooperX, ZMLooperX2, ZMScratchLooper,
// ZMRepeater): the equal-power dry/wet ramp, the control-period grid it runs
// on, and the pick of a loop length from the module's sync list.
//
// The ramp: a mix amount m glides towards the base's wet-gain field (the
// setdrywet value) with a per-sample step set at each control tick. At the
// start of each control period m moves from m0 to m1 = m0 + period x step
// (held to 0..1); the wet gain then runs from sqrt(m0) towards sqrt(m1) and
// the dry gain from sqrt(1 - m0) towards sqrt(1 - m1) in period + 1 equal
// increments, one before each sample. A call shorter than a period carries
// on where the last call of the period stopped, so calls of any size sound
// the same (library conventions 1 and 2); clock restarts the grid.
//
// All members are plain values; nothing allocates or locks. [audio]
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <string>
#include <vector>

namespace ZMLoopers {

struct ZMLoopMixRamp {
    // [audio] Control tick: the step towards target over one control
    // period; a step strictly inside (snapLow, snapHigh) snaps m to the
    // target. Restarts the period grid.
    void clock(float target, float cRateInv, float snapLow, float snapHigh) {
        target = ZMClampUnit(target);
        mStep = (target - m) * cRateInv;
        if (mStep < snapHigh && mStep > snapLow) {
            mStep = 0.0f;
            m = target;
        }
        periodLeft = 0;
    }

    // [audio] Samples left in the period, starting a new one of period
    // samples when the last one has ended.
    int piece(int period) {
        if (periodLeft <= 0) {
            periodLeft = period > 0 ? period : 1;
            periodLength = periodLeft;
            ready = false;
        }
        return periodLeft;
    }

    // [audio] The ramp of the period, computed once at its first running
    // call (m moves on only in periods that run).
    void prepareGains() {
        if (ready)
            return;
        ready = true;
        const float m0 = m;
        float m1 = m0 + static_cast<float>(periodLength) * mStep;
        m1 = m1 < 0.0f ? 0.0f : (m1 > 1.0f ? 1.0f : m1);
        m = m1;
        const float steps = 1.0f / static_cast<float>(periodLength + 1);
        wet = std::sqrt(m0);
        dry = std::sqrt(1.0f - m0);
        wetInc = (std::sqrt(m1) - wet) * steps;
        dryInc = (std::sqrt(1.0f - m1) - dry) * steps;
    }

    float m = 0.0f;      // mix amount
    float mStep = 0.0f;  // per sample
    float dry = 0.0f;    // running gains of the period
    float wet = 0.0f;
    float dryInc = 0.0f;
    float wetInc = 0.0f;
    int periodLeft = 0;
    int periodLength = 1;
    bool ready = false;
};

// [any] The list of the module's sync mode (null when it has none).
inline const ZMSyncList* currentList(const ZMEffect& e) {
    return e.syncList ? e.syncList->getList(e.syncMode) : nullptr;
}

// [any] Beats of the entry that x picks, counted from the last entry when
// fromEnd (1 - x, so that 1 picks the first entry); 0 without a list.
inline double pickBeats(const ZMEffect& e, float x, bool fromEnd) {
    const ZMSyncList* list = currentList(e);
    if (!list || list->count == 0)
        return 0.0;
    const double beats = list->entryAt(list->getIndex(fromEnd ? 1.0f - x : x)).length;
    return std::isfinite(beats) && beats > 0.0 ? beats : 0.0;
}

// [any] Samples of the entry that x picks: trunc(samples per beat x beats),
// held to 1 .. limit.
inline int pickSamples(const ZMEffect& e, float x, bool fromEnd, int limit) {
    const double n = std::trunc(e.systemInfo->samplesPerBeat * pickBeats(e, x, fromEnd));
    int size = n < static_cast<double>(limit) ? static_cast<int>(n) : limit;
    return size < 1 ? 1 : size;
}

// [main] The entry name for the value text of a Size parameter.
inline void entryText(const ZMEffect& e, float x, bool fromEnd, char* text) {
    const ZMSyncList* list = currentList(e);
    if (!list || list->count == 0) {
        ZMFormatValueText(text, "%s", "");
        return;
    }
    ZMFormatValueText(text, "%s", list->entryAt(list->getIndex(fromEnd ? 1.0f - x : x)).name);
}

// [main] The list's names from the last entry to the first.
inline void fillEntries(const ZMEffect& e, std::vector<std::string>& out) {
    const ZMSyncList* list = currentList(e);
    if (!list)
        return;
    for (unsigned i = list->count; i-- > 0;)
        out.emplace_back(list->entryAt(i).name);
}

// [any] The list's entry count as a float (0 without a list).
inline float entryCount(const ZMEffect& e) {
    const ZMSyncList* list = currentList(e);
    return list ? list->countF : 0.0f;
}

// [any] "-100 %", "100 %" or x x 200 - 100 as "%2.1f %%".
inline void bipolarText(float x, char* text) {
    if (x < 0.0001f)
        ZMFormatValueText(text, "%s", "-100 %");
    else if (x > 0.99999f)
        ZMFormatValueText(text, "%s", "100 %");
    else
        ZMFormatValueText(text, "%2.1f %%", x * 200.0f - 100.0f);
}

// [any] One 4/4 bar in samples at the tempo of info: trunc(samples per beat
// (float) x 4).
inline int barOf(const ZMSystemInfo& info) {
    const float bar = std::trunc(info.samplesPerBeatF * 4.0f);
    return bar > 0.0f ? static_cast<int>(bar) : 0;
}

// [any] The bar at the slowest tempo at info's sample rate: the size the
// tempo-following buffers are allocated for.
inline int slowestBar(const ZMSystemInfo& info) {
    const float spb = static_cast<float>(static_cast<double>(info.sampleRate) / (ZMSystemInfo::kMinTempo / 60.0));
    const float bar = std::trunc(spb * 4.0f);
    return bar > 0.0f ? static_cast<int>(bar) : 0;
}

}  // namespace ZMLoopers
