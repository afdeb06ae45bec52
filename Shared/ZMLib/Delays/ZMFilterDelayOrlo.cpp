/*
 * Runs a stereo feedback delay whose echoes pass a state-variable filter before being blended with
 * the dry input. Size comes from the active sync list or, without one, from a 16-entry division
 * table. Tone and Resonance pick coefficients from two filter tables and interpolate between them.
 * blockprocess itself calls internalclock once per control period, which re-reads the size, sets
 * the per-sample delay step and completes the damping. onSRATEChange sizes the lines, pulls the
 * delay into them and redoes the filter coefficients for the new rate.
 */
#include "Shared/ZMLib/Delays/ZMFilterDelayOrlo.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Entry q of a table, q held to the table.
inline float entry(const ZMFilterTable& table, int q) {
    // Out-of-range indexes clamp to the first or last entry, and only column 0 is read.
    q = q < 0 ? 0 : (q > kFilterTableEntries - 1 ? kFilterTableEntries - 1 : q);
    return table[static_cast<std::size_t>(q)][0];
}

// The pair a blend value b picks from a list of three sources: (int(b +
// 0.000001), int(b + 0.999999)) and the blend b - int(b); b held to 0 .. 1.
inline void pickPair(float b, int& first, int& second, float& blend) {
    b = ZMClampUnit(b);
    // Examples: b = 0 gives (0, 0, 0), b = 0.3 gives (0, 1, 0.3), and b = 1 gives (1, 1, 0).
    first = static_cast<int>(b + 0.000001f);
    second = static_cast<int>(b + 0.999999f);
    blend = b - static_cast<float>(static_cast<int>(b));
}

}  // namespace

const float ZMFilterDelayOrlo::kDivisions[kNumDivisions] = {0.25f, 0.3f,  0.5f,  1.0f,  2.0f,  3.0f,  4.0f,  6.0f,
                                                            8.0f,  12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 128.0f};

ZMFilterDelayOrlo::ZMFilterDelayOrlo(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, 4, info, list) {
    // With the counter at a full period, the first sample processed runs internalclock.
    tickCounter = info.cRateInt;
    std::snprintf(effectName, kZMEffectNameSize, "filterdelay");
    // If registering any word throws bad_alloc, all eight are removed again and registered stays
    // false, so the destructor leaves them alone.
    if (memoryManager) {
        try {
            for (float* word : {&leftEcho, &rightEcho, &bandL, &lowL, &highL, &bandR, &lowR, &highR})
                memoryManager->addMemory(word, 4u, 0.0f);
            registered = true;
        } catch (const std::bad_alloc&) {
            for (float* word : {&leftEcho, &rightEcho, &bandL, &lowL, &highL, &bandR, &lowR, &highR})
                memoryManager->removeMemory(word);
        }
    }
    onSRATEChange();
    const char* const names[4] = {"Size", "Feedback", "Tone", "Resonance"};
    const float start[4] = {0.4799f, 0.6898f, 0.37f, 0.8398f};
    // Parameters are named and then applied one by one through setParameter, so each derived value
    // comes from its start value.
    nameParameters(names, 4);
    for (unsigned i = 0; i < 4; ++i)
        setParameter(i, start[i]);
}

ZMFilterDelayOrlo::~ZMFilterDelayOrlo() {
    if (registered && memoryManager) {
        for (float* word : {&leftEcho, &rightEcho, &bandL, &lowL, &highL, &bandR, &lowR, &highR})
            memoryManager->removeMemory(word);
    }
    lines.release();
}

const ZMSyncList* ZMFilterDelayOrlo::activeList() const {
    // Returns null when there is no sync list or it has no list for syncMode.
    return syncList ? syncList->getList(syncMode) : nullptr;
}

double ZMFilterDelayOrlo::sizeSamples(float x) const {
    // A sync entry's length is in beats.
    if (const ZMSyncList* list = activeList())
        return systemInfo->samplesPerBeat * list->entryAt(list->getIndex(x)).length;
    // Without a list, x maps to k = int(x x 15 + 0.5) and a size of 4 / kDivisions[k] beats. For
    // example, the start value 0.4799 gives k = 7, a division of 6, 0.667 beats, or 14700 samples
    // at 22050 samples per beat.
    const int k = static_cast<int>(ZMClampUnit(x) * 15.0f + 0.5f);
    return 4.0 / kDivisions[k] * systemInfo->samplesPerBeat;
}

void ZMFilterDelayOrlo::onSRATEChange() {
    const double need = static_cast<double>(systemInfo->sampleRateFactor) * kBaseLength;
    // One sample beyond the length is held. A failure sets playState to 1, and blockprocess then
    // returns at once.
    playState = lines.hold(need + 1.0, memoryManager) ? 0 : 1;
    if (playState == 1)
        return;
    bufferLength = static_cast<int>(need) > 4 ? static_cast<int>(need) : 4;
    rateRatio = systemInfo->sampleRate / 44100.0f;
    // rateRatio is set before setTone, which scales the tone position with it.
    holdToLines();
    setTone(values[2]);
    setResonance(values[3]);
}

void ZMFilterDelayOrlo::holdToLines() {
    // A NaN or negative delay becomes 0, and a delay past bufferLength - 2 is cut to it.
    const float longest = static_cast<float>(bufferLength - 2);
    for (float* d : {&delayTarget, &delay}) {
        if (!(*d > 0.0f))
            *d = 0.0f;
        if (*d > longest)
            *d = longest;
    }
    // A step that would carry delay past the end within one period is dropped, leaving delay where
    // it is.
    if (delay + delayStep * static_cast<float>(systemInfo->cRateInt) > longest)
        delayStep = 0.0f;
}

void ZMFilterDelayOrlo::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    values[index] = x;
    switch (index) {
    case 0:
        division = kDivisions[static_cast<int>(ZMClampUnit(x) * 15.0f + 0.5f)];
        delayTarget = static_cast<float>(sizeSamples(x));
        holdToLines();
        break;
    case 1:
        // An x of 1 gives a feedback of 0.9.
        feedback = x * 0.9f;
        break;
    case 2:
        setTone(x);
        break;
    default:
        setResonance(x);
        break;
    }
}

void ZMFilterDelayOrlo::setTone(float x) {
    const float u = ZMClampUnit(x);
    // Tone rises as a cube, so most of its travel stays near the low output. Example: the start
    // value 0.37 gives a ≈ 0.0405, P ≈ 0.505 at 44.1 kHz, toneIndex 0, toneFrac ≈ 0.505 and a 4%
    // blend toward the high output.
    const float a = 0.8f * u * u * u;
    const float P = (0.01f + a) * rateRatio * 10.0f;
    const int r = static_cast<int>(P - 0.5f);
    toneIndex = r < 0 ? 0 : (r > 10 ? 10 : r);
    toneFrac = r >= 10 ? 0.0f : P - static_cast<float>(r);
    pickPair(a, toneFirst, toneSecond, toneBlend);
    coefficients();
}

void ZMFilterDelayOrlo::setResonance(float x) {
    // Example: the start value 0.8398 gives Q ≈ 6.718, resonanceIndex 6 and resonanceFrac ≈ 0.718.
    const float Q = 8.0f * ZMClampUnit(x);
    const int r = static_cast<int>(Q - 0.5f);
    resonanceIndex = r < 0 ? 0 : (r > 10 ? 10 : r);
    resonanceFrac = r >= 10 ? 0.0f : Q - static_cast<float>(r);
    coefficients();
}

void ZMFilterDelayOrlo::coefficients() {
    const float u = toneFrac, v = resonanceFrac;
    // These are bilinear weights: u weighs the +1 neighbour, and v weighs the +11 and +12 pair.
    // With the start values, w00 ≈ 0.139, w01 ≈ 0.142, w10 ≈ 0.356 and w11 ≈ 0.363.
    baseEntry = kFilterTableSide * resonanceIndex + toneIndex;
    w00 = (1.0f - u) * (1.0f - v);
    w01 = u * (1.0f - v);
    w10 = (1.0f - u) * v;
    w11 = u * v;
    const int t = baseEntry;
    frequency = w00 * entry(s121FILTER1, t) + w01 * entry(s121FILTER1, t + 1) + w10 * entry(s121FILTER1, t + 11)
                + w11 * entry(s121FILTER1, t + 12);
    // The damping's upper row follows at the next tick.
    dampingLow = w00 * entry(s121FILTER2, t) + w01 * entry(s121FILTER2, t + 1);
    damping = dampingLow;
}

void ZMFilterDelayOrlo::setdrywet(float x) {
    drywet = ZMClampUnit(x);
    // The blend runs from the dry input (entry 0) to the filtered echo (entry 1).
    pickPair(drywet, mixFirst, mixSecond, mixBlend);
}

void ZMFilterDelayOrlo::internalclock() {
    // The size is re-read on every tick, so tempo and sync-list changes reach the delay without a
    // callback.
    delayTarget = static_cast<float>(sizeSamples(values[0]));
    holdToLines();
    // The whole gap is spread over one period in steps scaled by cRateInv. A step smaller than
    // 1e-7 in size snaps delay to the target instead.
    delayStep = (delayTarget - delay) * systemInfo->cRateInv;
    if (delayStep > -1e-7f && delayStep < 1e-7f) {
        delayStep = 0.0f;
        delay = delayTarget;
    }
    // Adds the upper damping row that coefficients leaves out.
    damping = dampingLow + w10 * entry(s121FILTER2, baseEntry + 11) + w11 * entry(s121FILTER2, baseEntry + 12);
}

void ZMFilterDelayOrlo::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    const int L = bufferLength;
    const int period = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
    float* const bl = lines.left;
    float* const br = lines.right;
    int w = static_cast<int>(writeIndex);
    for (int i = 0; i < count; ++i) {
        // Samples are counted inside the loop, so a control tick can fall in the middle of a
        // block.
        if (++tickCounter >= period) {
            tickCounter = 0;
            internalclock();
        }
        delay += delayStep;
        const float inL = left[i], inR = right[i];
        // Example: w = 3, a delay of 10.25 and L = 100 give p = 92.75, i0 = 92, frac = 0.75, and
        // an echo of bl[92] + 0.75 x (bl[93] - bl[92]).
        double p = static_cast<double>(w) - static_cast<double>(delay);
        if (p < 0.0)
            p += L;
        int i0 = static_cast<int>(p);
        float frac = static_cast<float>(p - i0);
        if (i0 >= L) {
            i0 -= L;
            if (i0 >= L)
                i0 = 0;
            frac = frac > 1.0f ? 0.0f : (frac < 0.0f ? 0.0f : frac);
        }
        int i1 = i0 + 1;
        if (i1 >= L)
            i1 -= L;
        // The write comes before the read, so a delay under one sample reads this input.
        bl[w] = inL + feedback * leftEcho;
        leftEcho = bl[i0] + (bl[i1] - bl[i0]) * frac;
        br[w] = inR + feedback * rightEcho;
        rightEcho = br[i0] + (br[i1] - br[i0]) * frac;
        if (++w >= L)
            w = 0;

        // State-variable filter step: band and low integrate with frequency, and high is taken
        // from the new echo after them.
        bandL += frequency * highL;
        lowL += frequency * bandL;
        highL = leftEcho - damping * bandL - lowL;
        bandR += frequency * highR;
        lowR += frequency * bandR;
        highR = rightEcho - damping * bandR - lowR;

        // Tone blends the low output (entry 0) toward the high output (entry 1) by toneBlend.
        const float srcL[3] = {lowL, highL, highL};
        const float srcR[3] = {lowR, highR, highR};
        const float xL = srcL[toneFirst] + (srcL[toneSecond] - srcL[toneFirst]) * toneBlend;
        const float xR = srcR[toneFirst] + (srcR[toneSecond] - srcR[toneFirst]) * toneBlend;
        const float outL[3] = {inL, xL, xL};
        const float outR[3] = {inR, xR, xR};
        left[i] = outL[mixFirst] + (outL[mixSecond] - outL[mixFirst]) * mixBlend;
        right[i] = outR[mixFirst] + (outR[mixSecond] - outR[mixFirst]) * mixBlend;
    }
    writeIndex = static_cast<std::uint32_t>(w);
    // The lines and filters restart when the output, or the summed magnitudes of the low and band
    // states, is non-finite or reaches 1e30.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)
        || !(std::fabs(lowL) + std::fabs(lowR) + std::fabs(bandL) + std::fabs(bandR) < 1e30f))
        restartSignal();
}

void ZMFilterDelayOrlo::restartSignal() {
    lines.clear(lines.capacity);
    leftEcho = rightEcho = 0.0f;
    bandL = lowL = highL = bandR = lowR = highR = 0.0f;
}

void ZMFilterDelayOrlo::getParameterValueString(unsigned index, float x, char* text) {
    if (index > 3)
        return;
    if (index != 0) {
        // Shows a percentage with two decimals, so 0.5 gives "50.00 %".
        ZMFormatValueText(text, "%3.2f %%", x * 100.0f);
    } else if (const ZMSyncList* list = activeList()) {
        ZMFormatValueText(text, "%s", list->entryAt(list->getIndex(x)).name);
    } else {
        // Shows the size in beats, so x = 0.4799 gives "0.6667 beats".
        ZMFormatValueText(text, "%.4g beats", 4.0 / kDivisions[static_cast<int>(ZMClampUnit(x) * 15.0f + 0.5f)]);
    }
}

void ZMFilterDelayOrlo::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    // Only Size has a menu.
    if (index != 0)
        return;
    if (const ZMSyncList* list = activeList()) {
        // Entries follow the list order, so their count matches what getNumSteps reports.
        out.reserve(out.size() + list->count);
        for (unsigned k = 0; k < list->count; ++k)
            out.emplace_back(list->entries[k].name);
        return;
    }
    out.reserve(out.size() + kNumDivisions);
    // Entries follow table order, each shown as 4 / d beats. A division of 0.3 gives "13.33
    // beats".
    for (float d : kDivisions) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g beats", 4.0 / d);
        out.emplace_back(text);
    }
}

float ZMFilterDelayOrlo::getNumSteps(unsigned index) const {
    if (index != 0)
        return 0.0f;
    const ZMSyncList* list = activeList();
    // Size reports as many steps as its menu has entries, and every other parameter reports 0.
    return list ? static_cast<float>(list->count) : static_cast<float>(kNumDivisions);
}
