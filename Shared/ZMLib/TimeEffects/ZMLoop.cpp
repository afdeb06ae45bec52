/*
 * Records every input block into a forward ring of one bar and a reverse ring of two bars, and on
 * prepare turns recent or following audio into a loop that blockprocess plays at a variable speed
 * and direction. The arrays are sized once for the slowest bar, while bar, the live size, moves
 * with tempo and rate within that capacity. playState gates the audio calls: 0 runs, 1 after a
 * failed allocation, 2 during a size change, 3 with no bar. Size, Direction and XFade set
 * loopSize, speed and xfadeLength, which blockprocess reads each sample.
 */
#include "Shared/ZMLib/TimeEffects/ZMLoop.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/TimeEffects/ZMLoopMix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
const char* const kNoteValueLabels[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                                          "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",    "1/1"};

// Rounds x to a step from 0 to 14: x = 0.5 gives 7.
int noteValueStep(float x) {
    return static_cast<int>(ZMClampUnit(x) * 14.0f + 0.5f);
}

// Truncates to 1 .. 128: x = 0 gives note 1, x = 1 gives note 128.
int noteNumber(float x) {
    return static_cast<int>(ZMClampUnit(x) * 127.0f + 1.0f);
}
}  // namespace

ZMLoop::ZMLoop(int id, const float* table, ZMSystemInfo& info) : ZMEffect(id, 3, info, nullptr), noteTable(table) {
    construct();
}

ZMLoop::ZMLoop(int id, ZMSystemInfo& info)
    : ZMEffect(id, 3, info, nullptr),
      noteTable(&info.noteFreqs[36][0]),
      noteStride(2) {
    construct();
    // A failed allocation is tried once more here, since capacity 0 is below the slowest bar;
    // otherwise onBPMChange sees an unchanged bar and only settles playState to 0 with a bar or 3
    // without.
    onSRATEChange();
    onBPMChange();
}

void ZMLoop::construct() {
    std::strcpy(effectName, "Looper");
    static const char* const names[3] = {"Size", "Direction", "XFade"};
    nameParameters(names, 3);
    bar = ZMLoopers::barOf(*systemInfo);
    loopSize = 0;
    declick = 0.0f;
    capturing = 0;
    alloc();
    // bar is held only after alloc, since barCapacity is known only then; a failed allocation
    // leaves capacity 0, so bar becomes 0 and nullbuffer does nothing.
    bar = std::min(bar, barCapacity);
    nullbuffer();
    reset();
}

ZMLoop::~ZMLoop() {
    dealloc();
}

void ZMLoop::alloc() {
    // The larger of the slowest bar and the current bar, so the current bar fits too; loop and
    // reverse arrays hold two bars, lead and forward arrays one.
    const int slowest = std::max(ZMLoopers::slowestBar(*systemInfo), ZMLoopers::barOf(*systemInfo));
    const unsigned long b = static_cast<unsigned long>(slowest);
    bool ok = true;
    for (ZMArray<float>* a : {&loopL, &loopR, &reverseL, &reverseR})
        ok = a->alloc(2 * b) && ok;
    for (ZMArray<float>* a : {&leadL, &leadR, &forwardL, &forwardR})
        ok = a->alloc(b) && ok;
    if (!ok) {
        dealloc();
        playState = 1;
        return;
    }
    barCapacity = slowest;
}

void ZMLoop::dealloc() {
    for (ZMArray<float>* a : {&loopL, &loopR, &reverseL, &reverseR, &leadL, &leadR, &forwardL, &forwardR})
        a->release();
    barCapacity = 0;
}

void ZMLoop::nullbuffer() {
    if (barCapacity == 0)
        return;
    // Clears only the entries in use for the current bar, not the whole capacity.
    const std::size_t b = static_cast<std::size_t>(bar);
    for (ZMArray<float>* a : {&loopL, &loopR, &reverseL, &reverseR})
        std::memset(a->data(), 0, sizeof(float) * 2 * b);
    for (ZMArray<float>* a : {&leadL, &leadR, &forwardL, &forwardR})
        std::memset(a->data(), 0, sizeof(float) * b);
}

void ZMLoop::onSRATEChange() {
    if (ZMLoopers::slowestBar(*systemInfo) > barCapacity) {
        alloc();
        if (playState == 1)
            return;
        // Setting bar to 0 makes onBPMChange see a change, so it holds every index and clears the
        // new arrays.
        bar = 0;  // the new arrays hold nothing yet: onBPMChange sets all sizes
    }
    onBPMChange();
}

void ZMLoop::onBPMChange() {
    if (playState == 1)
        return;
    // playState 2 keeps blockprocess and blockcontinuescall out while sizes change; an unchanged
    // bar returns without clearing the recorded audio.
    playState = 2;
    const int newBar = std::min(ZMLoopers::barOf(*systemInfo), barCapacity);
    if (newBar == bar) {
        playState = bar == 0 ? 3 : 0;
        return;
    }
    bar = newBar;
    if (loopSize >= bar)
        loopSize = std::max(bar - 1, 0);
    if (xfadeLength >= static_cast<float>(bar))
        xfadeLength = static_cast<float>(std::max(bar - 1, 0));
    if (reverseIndex >= 2 * bar)
        reverseIndex = 0;
    if (forwardIndex >= bar)
        forwardIndex = 0;
    if (readPos >= static_cast<float>(loopSize) || readPos < 0.0f)
        readPos = 0.0f;
    // A forward capture writes up to entry 2 x bar - 3 and a reverse one writes the lead arrays
    // below bar; a capture past the new range is stopped.
    if (captureDirection > 0 ? captureIndex >= 2 * bar - 2 : captureIndex >= bar) {
        capturing = 0;
        captureIndex = 0;
    }
    nullbuffer();
    playState = bar == 0 ? 3 : 0;
}

void ZMLoop::process(float*, float*) {}

void ZMLoop::clock() {}

int ZMLoop::sizeFor(float x) const {
    // limit is bar - 1, or 1 when bar is below 2.
    const int limit = std::max(bar - 1, 1);
    int size;
    if (sizeMode == 2) {
        const float f = noteTable ? noteTable[noteNumber(x) * noteStride] : 0.0f;
        // A zero, negative or non-finite frequency, or no table, keeps the current size.
        if (!(f > 0.0f) || !std::isfinite(f))
            return loopSize;
        // 48000 Hz / 440 Hz = 109.09 gives a 109-sample loop.
        const float period = std::trunc(systemInfo->sampleRate / f);
        size = period < static_cast<float>(limit) ? static_cast<int>(period) : limit;
    } else if (sizeMode == 1) {
        const int k = noteValueStep(x);
        // Even steps give 2^(k/2) / 32 beats, odd steps 1.5 times the even step below: k = 6 gives
        // 0.25 beat, k = 7 gives 8 x 3/64 = 0.375 beat.
        const float beats = static_cast<float>(1 << (k / 2)) * ((k & 1) ? 3.0f / 64.0f : 1.0f / 32.0f);
        const float n = std::trunc(beats * systemInfo->samplesPerBeatF);
        size = n < static_cast<float>(limit) ? static_cast<int>(n) : limit;
    } else {
        const float v = ZMClampUnit(x);
        // Squared law: with bar = 96000 and x = 0.5, 95998 x 0.25 = 23999.5 truncates to 23999,
        // plus 1 gives 24000; the 128 floor yields to a smaller limit.
        size = static_cast<int>(static_cast<float>(bar - 2) * v * v) + 1;
        size = std::min(std::max(size, 128), limit);
    }
    return std::max(size, 1);
}

void ZMLoop::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0: {
        // The value stays stored, but no size is taken while bar is below 2.
        if (bar < 2)
            break;
        const int size = sizeFor(x);
        // Free and note-value modes ignore changes under 33 samples; a note-value jump starts the
        // declick, and pitch mode follows every change.
        if (std::abs(size - loopSize) >= 33) {
            loopSize = size;
            if (sizeMode == 1)
                declick = 1.0f;
        } else if (sizeMode == 2) {
            loopSize = size;
        }
        if (readPos >= static_cast<float>(loopSize))
            readPos = 0.0f;
        break;
    }
    case 1:
        directionValue = ZMClampUnit(x);
        // The sign is relative to the capture direction: a reversed capture at Direction 0.2 gets
        // speed 0.6 from prepare, and moving Direction to 0.8 then gives -1 x 0.6 = -0.6.
        speed = static_cast<float>(captureDirection) * (2.0f * directionValue - 1.0f);
        break;
    default:
        // Scaled by the loop size at this moment; a later Size change does not rescale it.
        xfadeLength = static_cast<float>(loopSize - 1) * ZMClampUnit(x);
        break;
    }
}

void ZMLoop::setAttribute(int index, int value) {
    if (index == 0)
        sizeMode = value;
}

int ZMLoop::getAttribute(int index) const {
    return index == 0 ? sizeMode : 0;
}

void ZMLoop::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == 0)
        out.insert(out.end(), {"Free", "Note Values", "Note Pitch"});
}

void ZMLoop::reset() {
    nullbuffer();
    reverseIndex = 0;
    // reset also returns the size mode to free; loopSize and bar keep their values.
    sizeMode = 0;
    forwardIndex = 0;
    captureIndex = 0;
    captureDirection = 1;
    lastWetL = 0.0f;
    lastWetR = 0.0f;
    xfadeLength = 0.0f;
    directionValue = 0.0f;
    declick = 0.0f;
    readPos = 0.0f;
    speed = 0.0f;
}

bool ZMLoop::prepare() {
    // Reports true even when no loop is started.
    if (playState == 1 || bar < 2)
        return true;
    readPos = 0.0f;
    capturing = 1;
    declick = 0.0f;
    const float v = directionValue;
    // Forward: the following input is captured into the loop arrays from entry 0, and the forward
    // ring is unrolled oldest first from forwardIndex, the slot written next, so lead entry bar -
    // 1 is the sample just before the loop's first.
    if (v > 0.5f) {
        captureDirection = 1;
        captureIndex = 0;
        speed = 2.0f * v - 1.0f;
        const std::size_t f = static_cast<std::size_t>(forwardIndex);
        const std::size_t older = static_cast<std::size_t>(bar) - f;
        for (int c = 0; c < 2; ++c) {
            const float* ring = c == 0 ? forwardL.data() : forwardR.data();
            float* lead = c == 0 ? leadL.data() : leadR.data();
            std::memcpy(lead, ring + f, sizeof(float) * older);
            std::memcpy(lead + older, ring, sizeof(float) * f);
        }
    } else {
        // Reverse: the reverse ring is unrolled from reverseIndex, the slot written next, into the
        // loop arrays, whose entries from 1 on run from the newest input back to older; the lead
        // arrays then take the following input backwards from entry bar - 1 down to 1.
        captureDirection = -1;
        captureIndex = bar - 1;
        speed = 1.0f - 2.0f * v;
        const std::size_t r = static_cast<std::size_t>(reverseIndex);
        const std::size_t older = 2 * static_cast<std::size_t>(bar) - r;
        for (int c = 0; c < 2; ++c) {
            const float* ring = c == 0 ? reverseL.data() : reverseR.data();
            float* loop = c == 0 ? loopL.data() : loopR.data();
            std::memcpy(loop, ring + r, sizeof(float) * older);
            std::memcpy(loop + older, ring, sizeof(float) * r);
        }
    }
    // The declick blends from these when it next starts.
    lastWetL = loopL.data()[0];
    lastWetR = loopR.data()[0];
    return true;
}

void ZMLoop::blockcontinuescall(float* left, float* right, int count) {
    if (playState != 0 || count <= 0 || bar < 2)
        return;
    float* const ll = loopL.data();
    float* const lr = loopR.data();
    float* const al = leadL.data();
    float* const ar = leadR.data();
    float* const vl = reverseL.data();
    float* const vr = reverseR.data();
    float* const fl = forwardL.data();
    float* const fr = forwardR.data();
    // The reverse ring's last index, where writing wraps after entry 0.
    const int top = 2 * bar - 1;
    for (int i = 0; i < count; ++i) {
        const float l = left[i];
        const float r = right[i];
        if (capturing) {
            if (captureDirection > 0) {
                ll[captureIndex] = l;
                lr[captureIndex] = r;
                if (++captureIndex >= 2 * bar - 2)
                    capturing = 0;
            } else {
                al[captureIndex] = l;
                ar[captureIndex] = r;
                if (captureIndex <= 1)
                    capturing = 0;
                else
                    --captureIndex;
            }
        }
        // Both rings record every sample, capturing or not, so prepare can always unroll the
        // latest bars.
        vl[reverseIndex] = l;
        vr[reverseIndex] = r;
        reverseIndex = reverseIndex == 0 ? top : reverseIndex - 1;
        fl[forwardIndex] = l;
        fr[forwardIndex] = r;
        if (++forwardIndex >= bar)
            forwardIndex = 0;
    }
}

void ZMLoop::blockprocess(float* left, float* right, int count) {
    // With wet gain 0 the block keeps the plain input; the dry gain is not applied.
    if (wetGain == 0.0f || count <= 0 || playState != 0 || bar < 2)
        return;
    ZMDenormalGuard guard;
    const float* const ll = loopL.data();
    const float* const lr = loopR.data();
    const float* const al = leadL.data();
    const float* const ar = leadR.data();
    const float barF = static_cast<float>(bar);
    const float size = static_cast<float>(loopSize);
    const float xf = xfadeLength;
    for (int i = 0; i < count; ++i) {
        // k falls back to 0 when readPos lies outside 0 .. bar.
        const int k = readPos >= 0.0f && readPos <= barF ? static_cast<int>(readPos) : 0;
        const float dryL = left[i] * dryGain;
        const float dryR = right[i] * dryGain;
        float yl = ll[k];
        float yr = lr[k];
        if (xf > 0.0f) {
            // Forward seam: over the last xf entries the reading fades into the lead-in of the
            // loop start; q counts entries to the end, so with xf = 100 at k = loopSize - 1, q =
            // 1, w = 0.99 and lead entry bar - 1 nearly replaces it.
            if (speed > 0.0f && static_cast<float>(k) >= size - xf) {
                const int q = std::max(loopSize - k, 1);
                const float w = (xf - static_cast<float>(q)) / xf;
                yl = yl * (1.0f - w) + al[bar - q] * w;
                yr = yr * (1.0f - w) + ar[bar - q] * w;
            } else if (speed < 0.0f && readPos < xf) {
                const float w = (xf - readPos) / xf;
                yl = yl * (1.0f - w) + ll[k + loopSize] * w;
                yr = yr * (1.0f - w) + lr[k + loopSize] * w;
            }
        }
        // The first sample takes 0.01 of the loop and 0.99 of the previous output; since lastWet
        // follows the output, the loop's share grows by 0.01 a sample for about 100 samples.
        if (declick > 0.0f) {
            yl = yl * (1.01f - declick) + (declick - 0.01f) * lastWetL;
            yr = yr * (1.01f - declick) + (declick - 0.01f) * lastWetR;
            declick -= 0.01f;
        }
        lastWetL = yl;
        lastWetR = yr;
        left[i] = yl * wetGain + dryL;
        right[i] = yr * wetGain + dryR;
        readPos += speed;
        // Speed stays within -1 .. 1, so one correction keeps readPos inside the loop.
        if (readPos >= size)
            readPos -= size;
        if (readPos < 0.0f)
            readPos += size;
    }
    // A non-finite or huge output clears the arrays and the declick memory; the block already
    // written stays as it is.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        nullbuffer();
        lastWetL = 0.0f;
        lastWetR = 0.0f;
    }
}

void ZMLoop::getParameterValueString(unsigned index, float x, char* text) {
    switch (index) {
    case 0:
        // Size text follows the mode: note name, note-value label or percent.
        if (sizeMode == 2)
            ZMLibrary::converttonotes(static_cast<float>(noteNumber(x)), text);
        else if (sizeMode == 1)
            ZMFormatValueText(text, "%s", kNoteValueLabels[noteValueStep(x)]);
        else
            ZMFormatValueText(text, "%3.2f", x * 100.0f);
        break;
    case 1:
        // Direction shows -100 .. 100.
        ZMFormatValueText(text, "%8.2f", x * 200.0f - 100.0f);
        break;
    case 2:
        ZMFormatValueText(text, "%3.2f", x * 100.0f);
        break;
    default:
        break;
    }
}
