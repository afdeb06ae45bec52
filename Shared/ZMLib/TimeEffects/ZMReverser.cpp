/*
 * Records stereo input without pause into two rings of n samples (four beats at the current tempo,
 * within a capacity sized for the lowest tempo) and, while active, adds slices read backwards from
 * them to the dry signal. setParameter and internalprepare only store pending values and flags.
 * blockprocess records the whole block first, then plays segment by segment along the control
 * grid, with dry, wet and fade values from beginPeriod. clock sets the wet-amount step for one
 * control period and restarts that grid. onBPMChange and onSRATEChange reset n and the rings and
 * re-apply Size.
 */
#include "Shared/ZMLib/TimeEffects/ZMReverser.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Decay values at or above this give a level step of zero, so the level stays at 1; see
// computeLevelStep.
constexpr float kHoldDecay = 0.98999f;
// Ring entries for a rate at the lowest tempo: one bar plus one.
unsigned long ringCapacityFor(float sampleRate) {
    // Four beats at the lowest tempo make the bar, and the extra entry covers the want + 1 that
    // onBPMChange needs; e.g. 48000 Hz at a 60 BPM minimum gives 48000 per beat and 192001
    // entries.
    const double spb = static_cast<double>(sampleRate) * 60.0 / ZMSystemInfo::kMinTempo;
    return 4ul * static_cast<unsigned long>(spb) + 1ul;
}
}  // namespace

// The plain reverser: waitsFirst and waiting start false, so playback begins with audio already
// recorded.
ZMReverserX::ZMReverserX(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMReverserX(id, info, list, false) {}

ZMReverserX::ZMReverserX(int id, ZMSystemInfo& info, ZMPowerSyncList* list, bool waits)
    : ZMEffect(id, 4, info, list ? list : getDefaultPowerSyncListOneBeatNoP()),
      waitsFirst(waits),
      waiting(waits) {
    std::snprintf(effectName, kZMEffectNameSize, "Reverser");
    const char* const names[4] = {"Size", "XFade", "dec", "trig"};
    nameParameters(names, 4);
    for (unsigned i = 0; i < 4; ++i)
        defaults[i] = 0.5f;
    const unsigned long capacity = ringCapacityFor(info.sampleRate);
    // On a failed allocation playState 1 is set; onBPMChange keeps it, and blockprocess then
    // returns with the input untouched.
    if (!ringLeft.alloc(capacity) || !ringRight.alloc(capacity))
        playState = 1;
    // Must follow the allocation, because it clamps n to the ring capacity and sets the slice
    // length from the tempo.
    onBPMChange();
    nullbuffer();
    // Registered here and removed in the destructor, so tempo changes reach onBPMChange.
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMReverserX::~ZMReverserX() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

ZMReverserX2::ZMReverserX2(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMReverserX(id, info, list, true) {}

void ZMReverserX::onBPMChange() {
    // The failure is read before playState is overwritten, so a failed allocation survives the
    // tempo change.
    const bool failed = playState == 1;
    playState = 2;
    // Four beats is one 4/4 bar; e.g. 24000 samples per beat wants 96000 entries, cut to capacity
    // - 1 if the rings are smaller.
    unsigned long want = 4ul * static_cast<unsigned long>(systemInfo->samplesPerBeat);
    const unsigned long capacity =
        ringLeft.capacity() < ringRight.capacity() ? ringLeft.capacity() : ringRight.capacity();
    if (want + 1 > capacity)
        want = capacity > 0 ? capacity - 1 : 0;
    n = static_cast<unsigned>(want);
    // Indices beyond the new length restart at 0, so recording and backward reads stay inside n.
    if (w >= n)
        w = 0;
    if (r >= n)
        r = 0;
    // A zero length also stops processing, as no ring position exists to wrap to.
    playState = failed || n == 0 ? 1 : 0;
    // Slice lengths are counted in beats, so Size is recomputed for the new tempo.
    setParameter(0, values[0]);
}

void ZMReverserX::onSRATEChange() {
    const unsigned long capacity = ringCapacityFor(systemInfo->sampleRate);
    // A successful resize clears an earlier failure; onBPMChange derives n from the new capacity,
    // and nullbuffer drops audio recorded at the old rate.
    if (!ringLeft.resize(capacity) || !ringRight.resize(capacity))
        playState = 1;
    else if (playState == 1)
        playState = 0;
    onBPMChange();
    nullbuffer();
}

void ZMReverserX::nullbuffer() {
    if (ringLeft.data())
        std::memset(ringLeft.data(), 0, ringLeft.capacity() * sizeof(float));
    if (ringRight.data())
        std::memset(ringRight.data(), 0, ringRight.capacity() * sizeof(float));
}

void ZMReverserX::reset() {
    nullbuffer();
    w = 0;
    r = 0;
    g = 0.0f;
    gStep = 0.0f;
}

void ZMReverserX::clock() {
    const float target = ZMClampUnit(wetGain);
    // Step per sample that reaches the target over one control period; a difference too small to
    // matter snaps straight to the target.
    gStep = (target - g) * systemInfo->cRateInv;
    if (gStep > -1e-7f && gStep < 1e-7f) {
        gStep = 0.0f;
        g = target;
    }
    // Forces beginPeriod at the first sample of the next active block.
    gridPos = 0;
    periodLive = false;
}

const ZMSyncList* ZMReverserX::currentList() const {
    const ZMSyncList* list = syncList ? syncList->getList(syncMode) : nullptr;
    // An empty list counts as none, so Size, its text and its menu do nothing.
    return list && list->count > 0 ? list : nullptr;
}

// The step takes the level from 1 to 0 in 1500 d ms: 0.00066666666 is 1/1500 per ms, divided by
// samples per ms; e.g. d = 0.5 at 48 samples per ms gives -1/36000 per sample, 750 ms.
void ZMReverserX::computeLevelStep() {
    // d = 0.99 is where the level holds; x = 0.98969 lands a hair below it
    // in float, so the comparison allows for that.
    levelStep = d >= kHoldDecay ? 0.0f : -0.00066666666f / (d * systemInfo->samplesPerMs);
}

int ZMReverserX::internalprepare() {
    // While playing, a trigger only asks for a level restart at the next slice boundary; position
    // and slice length continue.
    if (active) {
        retriggerPending = true;
        return 1;
    }
    pendingFlag = false;
    // Reading starts just below the write index, at the newest recording; w == 0 or an
    // out-of-range w start from the top of the ring.
    const unsigned from = w == 0 || w > n ? n : w;
    r = from - 1;
    p = 0;
    active = true;
    fadeAmount = fadeParameter;
    level = 1.0f;
    computeLevelStep();
    retriggerPending = false;
    // A fresh start applies the pending Size at once rather than at a boundary.
    sliceLength = pendingLength;
    if (waitsFirst)
        waiting = true;
    return 1;
}

void ZMReverserX::setParameter(unsigned index, float x) {
    // Only indices 0 to 3 exist; any other posts a notice and changes nothing, not even values.
    if (index > 3) {
        ZMNoticeQueue::shared().post("unknown parameter called in ZMReverserX");
        return;
    }
    values[index] = x;
    switch (index) {
    case 0: {
        const ZMSyncList* list = currentList();
        if (!list)
            break;
        // Size is mirrored before the lookup (1 - x), which fillParamMenu matches by listing
        // entries last first.
        const ZMSyncListEntry& e = list->entryAt(list->getIndex(1.0f - ZMClampUnit(x)));
        unsigned length = static_cast<unsigned>(systemInfo->samplesPerBeat * e.length);
        // A length below one sample becomes one, so a slice never has zero length.
        length = length > 0 ? length : 1;
        // The last selection wins: choosing the length in use again before
        // the slice boundary cancels a change still pending, as someone who
        // turns the knob away and back expects.
        pendingLength = length;
        pendingFlag = length != sliceLength;
        break;
    }
    case 1:
        fadeParameter = ZMClampUnit(x);
        break;
    case 2:
        // Maps 0..1 to 0.03..1: x = 0 decays in 45 ms, and from x = 0.98969 d reaches kHoldDecay
        // and the level holds.
        d = 0.97f * ZMClampUnit(x) + 0.03f;
        computeLevelStep();
        break;
    default:
        // Only a changed value acts, so repeating the same non-zero trig does not retrigger.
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

void ZMReverserX::recordAlways(const float* left, const float* right, int count) {
    // Copies up to the ring's end, then wraps the rest to the start; count must not exceed n,
    // which blockprocess ensures. Example n = 100, w = 90, count = 25: 10 samples land at 90..99,
    // 15 at 0..14, and w ends at 15.
    const unsigned m = static_cast<unsigned>(count) < n - w ? static_cast<unsigned>(count) : n - w;
    std::memcpy(ringLeft.data() + w, left, m * sizeof(float));
    std::memcpy(ringRight.data() + w, right, m * sizeof(float));
    w += m;
    if (static_cast<unsigned>(count) > m) {
        const unsigned rest = static_cast<unsigned>(count) - m;
        std::memcpy(ringLeft.data(), left + m, rest * sizeof(float));
        std::memcpy(ringRight.data(), right + m, rest * sizeof(float));
        w = rest;
    }
}

void ZMReverserX::beginPeriod() {
    // A zero or negative control rate still yields one-sample periods.
    const int period = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
    const float g0 = g;
    // The wet amount jumps a whole period ahead, clamped to 0..1; the per-sample gains then move
    // from g0 toward g1.
    float g1 = g0 + static_cast<float>(period) * gStep;
    g1 = g1 > 0.0f ? (g1 < 1.0f ? g1 : 1.0f) : 0.0f;
    g = g1;
    // The increment is applied before use and divided by period + 1, so a period ends one step
    // short of its end value; e.g. 64 samples from wet 0 to 1 reach 64/65.
    const float steps = 1.0f / static_cast<float>(period + 1);
    // Square-root gains keep dry squared plus wet squared at 1 at both ends of the ramp.
    dryNow = std::sqrt(1.0f - g0);
    dryInc = (std::sqrt(1.0f - g1) - dryNow) * steps;
    wetNow = std::sqrt(g0);
    wetInc = (std::sqrt(g1) - wetNow) * steps;
    // Fade in below fadeB, fade out above fadeA, each over half the crossfade share. Example L =
    // 1000, fadeAmount 0.2: xf 200, fadeB 100, fadeA 900, fadeK 0.01, so p = 50 and p = 950 both
    // get 0.5.
    const float xf = fadeAmount * static_cast<float>(sliceLength);
    fadeA = static_cast<unsigned>(static_cast<float>(sliceLength) - 0.5f * xf);
    fadeB = static_cast<unsigned>(0.5f * xf);
    fadeK = xf > 0.0f ? 2.0f / xf : 0.0f;
    periodLive = true;
}

void ZMReverserX::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1 || n == 0)
        return;
    ZMDenormalGuard guard;
    // Calls longer than the ring are recorded in pieces of at most n.
    const unsigned wStart = w;
    for (int done = 0; done < count;) {
        const int piece = count - done < static_cast<int>(n) ? count - done : static_cast<int>(n);
        recordAlways(left + done, right + done, piece);
        done += piece;
    }
    const int period = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
    // Inactive: only the grid position advances, staying in step with clock's periods.
    if (!active) {
        gridPos = (gridPos + count) % period;
        periodLive = false;
        return;
    }
    const float* ringL = ringLeft.data();
    const float* ringR = ringRight.data();
    for (int i = 0; i < count;) {
        // A segment never crosses a control period, so the gains and fade points of one
        // beginPeriod hold throughout it.
        if (gridPos >= period) {
            gridPos = 0;
            periodLive = false;
        }
        if (!periodLive)
            beginPeriod();
        const int seg = count - i < period - gridPos ? count - i : period - gridPos;
        float dryG = dryNow;
        for (int j = i; j < i + seg; ++j) {
            dryG += dryInc;
            left[j] *= dryG;
            right[j] *= dryG;
        }
        dryNow = dryG;
        for (int j = i; j < i + seg; ++j) {
            // Decrement with wrap, so reading runs backwards; r == 0 or r beyond n goes to n - 1.
            r = r == 0 || r > n ? n - 1 : r - 1;
            // While waiting, nothing is added but r and p still advance, so the first slice ends
            // on time.
            if (!waiting) {
                wetNow += wetInc;
                float e = wetNow;
                if (p > fadeA)
                    e *= 1.0f - static_cast<float>(p - fadeA) * fadeK;
                else if (p < fadeB)
                    e *= fadeK * static_cast<float>(p);
                e *= level;
                left[j] += ringL[r] * e;
                right[j] += ringR[r] * e;
            }
            ++p;
            if (p >= sliceLength) {
                // The waiting reverser jumps once, at the end of its first slice; otherwise only a
                // pending Size change jumps.
                const bool jump = waitsFirst ? (waiting || pendingFlag) : pendingFlag;
                if (jump) {
                    sliceLength = pendingLength;
                    // Puts r at the current input sample, so the next slice reverses the audio
                    // recorded just before now.
                    r = static_cast<unsigned>((static_cast<unsigned long>(wStart) + static_cast<unsigned long>(j)) % n);
                    pendingFlag = false;
                    waiting = false;
                } else {
                    // A slice starting at S read S-1 down to S-L and left r at S-L; adding 2L
                    // gives S+L, the present, so each slice reverses the L samples recorded during
                    // the previous one.
                    r = static_cast<unsigned>((static_cast<unsigned long>(r) + 2ul * sliceLength) % n);
                }
                // The waiting reverser restarts the level every slice; the plain one only after a
                // retrigger.
                if (waitsFirst || retriggerPending)
                    level = 1.0f;
                retriggerPending = false;
                fadeAmount = fadeParameter;
                p = 0;
            }
            // The level decays per sample and stops at 0.
            const float next = level + levelStep;
            level = next > 0.0f ? next : 0.0f;
        }
        gridPos += seg;
        i += seg;
    }
    // A non-finite or huge sample clears the rings and the wet amount, so recorded audio cannot
    // replay the fault.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        nullbuffer();
        g = 0.0f;
        gStep = 0.0f;
        periodLive = false;
    }
}

void ZMReverserX::getParameterValueString(unsigned index, float x, char* text) {
    // Only Size and XFade produce text; for other indices text is left unchanged.
    if (index == 0) {
        const ZMSyncList* list = currentList();
        if (list)
            ZMFormatValueText(text, "%s", list->entryAt(list->getIndex(1.0f - ZMClampUnit(x))).name);
    } else if (index == 1) {
        ZMFormatValueText(text, "%3.2f %%", static_cast<double>(x * 100.0f));
    }
}

void ZMReverserX::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    const ZMSyncList* list = currentList();
    if (index != 0 || !list)
        return;
    // Last entry first, matching the 1 - x lookup of Size.
    for (unsigned k = list->count; k > 0; --k)
        out.emplace_back(list->entries[k - 1].name);
}

float ZMReverserX::getNumSteps(unsigned index) const {
    const ZMSyncList* list = currentList();
    // Size steps through the list's entries; other parameters report 0.
    return index == 0 && list ? static_cast<float>(list->count) : 0.0f;
}
