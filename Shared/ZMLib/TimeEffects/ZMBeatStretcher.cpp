/*
 * Keeps a ring of the last P input samples at all times. On a start it copies that ring into the
 * head of a capture buffer and fills the rest with the next C samples of input. A ZMGrainRead that
 * points into the capture renders grains, which are mixed over the dry signal. The constructor
 * sizes the buffers for the lowest tempo, and setLengths and pointReader derive P and C and pass
 * them to the reader; tempo and rate changes run both again. blockprocess records first, then
 * walks a control-rate grid, ramping dry and wet gains between the square roots of the old and new
 * wet amounts in each period.
 */
#include "Shared/ZMLib/TimeEffects/ZMBeatStretcher.h"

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
// The pre-roll scales with the rate and is truncated: 44100 gives 5512 samples and 88200 gives
// 11024.
std::uint64_t preRollFor(float sampleRate) {
    return static_cast<std::uint64_t>(sampleRate / 44100.0f * 5512.0f);
}
// Room for twelve beats at ZMSystemInfo::kMinTempo plus the pre-roll. setLengths clips C to
// whatever part of this capacity the pre-roll leaves free.
unsigned long captureCapacityFor(float sampleRate, std::uint64_t preRoll) {
    const double spb = static_cast<double>(sampleRate) * 60.0 / ZMSystemInfo::kMinTempo;
    return static_cast<unsigned long>(12.0 * spb + static_cast<double>(preRoll));
}
// Clears the whole capacity, not only the part in use; an array without storage is left alone.
void zero(ZMArray<float>& a) {
    if (a.data())
        std::memset(a.data(), 0, a.capacity() * sizeof(float));
}
}  // namespace

ZMBeatStretcher::ZMBeatStretcher(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 4, info, list ? list : getDefaultPowerSyncList()),
      captureLeft(info.memoryManager, true, true),
      captureRight(info.memoryManager, true, true),
      ringLeft(info.memoryManager, true, true),
      ringRight(info.memoryManager, true, true),
      wetLeft(nullptr, false, true),
      wetRight(nullptr, false, true) {
    // The capture and ring arrays take info.memoryManager while the wet arrays get none; a null
    // list falls back to the default power sync list.
    std::snprintf(effectName, kZMEffectNameSize, "Stretcher");
    const char* const names[4] = {"Amount", "Grainsize", "XFade", "Gate"};
    const float starts[4] = {0.6f, 1.0f, 0.2f, 0.5f};
    nameParameters(names, 4);
    for (unsigned i = 0; i < 4; ++i)
        defaults[i] = starts[i];
    // setLengths must run before the parameters because Grainsize is derived from P. Only the
    // first three parameters are applied here, so Gate keeps lastGate at 0 and nothing starts
    // until a non-zero gate arrives.
    setLengths();
    for (unsigned i = 0; i < 3; ++i)
        setParameter(i, starts[i]);
    // The capacity uses the P that setLengths just set. The wet arrays hold one control period of
    // at least one sample. Any failed allocation sets playState 1, and blockprocess does nothing
    // unless playState is 0.
    const unsigned long capture = captureCapacityFor(info.sampleRate, P);
    const unsigned long period = static_cast<unsigned long>(info.cRateInt > 0 ? info.cRateInt : 1);
    if (!captureLeft.alloc(capture) || !captureRight.alloc(capture) || !ringLeft.alloc(P) || !ringRight.alloc(P)
        || !wetLeft.alloc(period) || !wetRight.alloc(period))
        playState = 1;
    // The reader is pointed at the arrays only after allocation, so it receives their final data
    // pointers.
    pointReader();
    reset();
    // Registers for tempo callbacks; the destructor removes this client again.
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMBeatStretcher::~ZMBeatStretcher() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMBeatStretcher::setLengths() {
    P = preRollFor(systemInfo->sampleRate);
    // Eight beats of the current tempo. Example: 22050 samples per beat (120 BPM at 44.1 kHz)
    // gives C = 176400 with P = 5512.
    C = static_cast<int>(systemInfo->samplesPerBeat * 8.0);
    // The capture holds P + C for the lowest tempo; a faster one uses less.
    if (captureLeft.capacity() > 0) {
        const unsigned long room =
            captureLeft.capacity() < captureRight.capacity() ? captureLeft.capacity() : captureRight.capacity();
        if (static_cast<unsigned long>(C) + P > room)
            C = room > P ? static_cast<int>(room - P) : 0;
    }
}

// The reader sees the capture as P pre-roll samples followed by C. It gets the addresses of
// amount, grainSize and crossfade, not copies of their values.
void ZMBeatStretcher::pointReader() {
    reader.a = static_cast<unsigned>(P);
    reader.left = captureLeft.data();
    reader.right = captureRight.data();
    reader.b = C;
    reader.amountSource = &amount;
    reader.grainSizeSource = &grainSize;
    reader.crossfadeSource = &crossfade;
}

void ZMBeatStretcher::onBPMChange() {
    const int c8 = static_cast<int>(systemInfo->samplesPerBeat * 8.0);
    // Nothing changes while eight beats at the new tempo equal C; onSRATEChange sets C to -1 so
    // that this check cannot pass.
    if (c8 == C)
        return;
    setLengths();
    // A recomputed P may be smaller, so a ring position beyond it starts again at 0.
    if (static_cast<std::uint64_t>(ringIndex) >= P)
        ringIndex = 0;
    pointReader();
    // An allocation failure (1) is kept. Otherwise a zero capture length gives 3 and any other
    // length gives 0.
    if (playState != 1)
        playState = C == 0 ? 3 : 0;
}

void ZMBeatStretcher::onSRATEChange() {
    const std::uint64_t preRoll = preRollFor(systemInfo->sampleRate);
    const unsigned long capture = captureCapacityFor(systemInfo->sampleRate, preRoll);
    const unsigned long period = static_cast<unsigned long>(systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1);
    const bool ok = captureLeft.resize(capture) && captureRight.resize(capture) && ringLeft.resize(preRoll)
                    && ringRight.resize(preRoll) && wetLeft.resize(period) && wetRight.resize(period);
    // The && chain stops at the first failed resize, and playState 1 then keeps blockprocess idle.
    playState = ok ? 0 : 1;
    C = -1;  // forces the lengths to be taken again
    onBPMChange();
    // Grainsize is applied again because its bounds depend on the new P. Afterwards capturing and
    // running are cleared, so only a gate change starts the grains.
    setParameter(1, values[1]);
    nullbuffer();
    if (static_cast<std::uint64_t>(ringIndex) >= P)
        ringIndex = 0;
    capturing = false;
    running = false;
}

void ZMBeatStretcher::nullbuffer() {
    zero(captureLeft);
    zero(captureRight);
    zero(ringLeft);
    zero(ringRight);
}

void ZMBeatStretcher::reset() {
    ringIndex = 0;
    captureIndex = 0;
    g = 0.0f;
    gStep = 0.0f;
    declick = 0;
    holdLeft = 0.0f;
    holdRight = 0.0f;
}

void ZMBeatStretcher::clock() {
    const float target = ZMClampUnit(wetGain);
    gStep = (target - g) * systemInfo->cRateInv;
    if (gStep > -1e-7f && gStep < 1e-7f) {
        gStep = 0.0f;
        g = target;
    }
    // With gridPos at 0 and periodLive false, blockprocess begins a new period at its next sample.
    gridPos = 0;
    periodLive = false;
}

bool ZMBeatStretcher::prepare() {
    internalprepare();
    return true;
}

void ZMBeatStretcher::setParameter(unsigned index, float x) {
    if (index > 3) {
        ZMNoticeQueue::shared().post("unknown parameter called in ZMBeatStretcher");
        return;
    }
    values[index] = x;
    switch (index) {
    case 0:
        amount = x;
        break;
    case 1: {
        // Signed, so that a pre-roll shorter than the smallest grain gives a
        // grain of the pre-roll rather than a wrapped length.
        const long long p = static_cast<long long>(P);
        // Example: P 5512 and x 0.5 give (5512 - 1760) x 0.5 = 1876, plus 1760, which makes 3636
        // samples.
        long long size = static_cast<long long>(static_cast<float>(p - kMinGrain) * ZMClampUnit(x)) + kMinGrain;
        const long long low = p < kMinGrain ? p : kMinGrain;
        size = size < low ? low : (size > p ? p : size);
        grainSize = static_cast<unsigned>(size);
        break;
    }
    case 2:
        // x 0 gives 0.1 and x 1 gives 1.0.
        crossfade = 0.9f * x + 0.1f;
        break;
    default:
        // Gate acts only on a change of value: any new non-zero value starts or restarts the
        // grains, 0 stops them, and repeating a value does nothing.
        if (x != lastGate) {
            if (x != 0.0f)
                internalprepare();
            else
                unprepare();
        }
        lastGate = x;
        break;
    }
}

int ZMBeatStretcher::internalprepare() {
    capturing = true;
    captureIndex = static_cast<int>(P);
    reader.restart();
    const unsigned long pre = static_cast<unsigned long>(P);
    if (captureLeft.data() && ringLeft.data() && captureRight.data() && ringRight.data() && pre > 0) {
        // Unrolls the ring so that its oldest sample comes first: first the part from ringIndex to
        // P, then the part from 0 to ringIndex. Example: P 5512 and ringIndex 1000 copy 4512
        // samples and then 1000. captureIndex = P makes new input follow this pre-roll.
        const unsigned long at = static_cast<unsigned long>(ringIndex);
        const unsigned long tail = pre - at;
        std::memcpy(captureLeft.data(), ringLeft.data() + at, tail * sizeof(float));
        std::memcpy(captureRight.data(), ringRight.data() + at, tail * sizeof(float));
        std::memcpy(captureLeft.data() + tail, ringLeft.data(), at * sizeof(float));
        std::memcpy(captureRight.data() + tail, ringRight.data(), at * sizeof(float));
    }
    // A fade is set only when grains were already running, because a first start has no earlier
    // wet sample to fade from.
    declick = running ? kDeclickSamples : 0;
    running = true;
    return 1;
}

void ZMBeatStretcher::blockcontinuescall(const float* left, const float* right, int count) {
    if (capturing) {
        const int end = static_cast<int>(P) + C;
        // m is the room left up to P + C, and never below 0. Once the capture is full, capturing
        // stops and the capture stays fixed for the reader.
        const int m = count < end - captureIndex ? count : (end - captureIndex > 0 ? end - captureIndex : 0);
        std::memcpy(captureLeft.data() + captureIndex, left, static_cast<std::size_t>(m) * sizeof(float));
        std::memcpy(captureRight.data() + captureIndex, right, static_cast<std::size_t>(m) * sizeof(float));
        captureIndex += m;
        if (captureIndex >= end)
            capturing = false;
    }
    const int pre = static_cast<int>(P);
    // The ring is written in pieces that wrap at P, so a block longer than P leaves only its
    // newest P samples.
    for (int done = 0; done < count;) {
        const int m = count - done < pre - ringIndex ? count - done : pre - ringIndex;
        std::memcpy(ringLeft.data() + ringIndex, left + done, static_cast<std::size_t>(m) * sizeof(float));
        std::memcpy(ringRight.data() + ringIndex, right + done, static_cast<std::size_t>(m) * sizeof(float));
        ringIndex += m;
        done += m;
        if (ringIndex >= pre)
            ringIndex = 0;
    }
}

void ZMBeatStretcher::beginPeriod() {
    const int period = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
    const float g0 = g;
    // g moves by a whole period of gStep, held to 0 .. 1. Each gain changes by 1/(period + 1) of
    // its span per sample, starting from the previous period's value.
    float g1 = g0 + static_cast<float>(period) * gStep;
    g1 = g1 > 0.0f ? (g1 < 1.0f ? g1 : 1.0f) : 0.0f;
    g = g1;
    const float steps = 1.0f / static_cast<float>(period + 1);
    dryNow = std::sqrt(1.0f - g0);
    dryInc = (std::sqrt(1.0f - g1) - dryNow) * steps;
    wetNow = std::sqrt(g0);
    wetInc = (std::sqrt(g1) - wetNow) * steps;
    // Records whether this period began during a fade; blockprocess refreshes the hold only when
    // it did not.
    declickAtPeriodStart = declick;
    periodLive = true;
}

void ZMBeatStretcher::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState != 0 || P == 0)
        return;
    ZMDenormalGuard guard;
    blockcontinuescall(left, right, count);
    const int period = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
    // Recording above runs even while stopped, so the ring always holds the latest pre-roll; while
    // stopped, gridPos still follows the input.
    if (!running) {
        gridPos = (gridPos + count) % period;
        periodLive = false;
        return;
    }
    const int room =
        static_cast<int>(wetLeft.capacity() < wetRight.capacity() ? wetLeft.capacity() : wetRight.capacity());
    float* wl = wetLeft.data();
    float* wr = wetRight.data();
    for (int i = 0; i < count;) {
        if (gridPos >= period) {
            gridPos = 0;
            periodLive = false;
        }
        if (!periodLive)
            beginPeriod();
        // A segment ends at the period's end, at the block's end or at the wet arrays' room,
        // whichever comes first.
        int seg = count - i < period - gridPos ? count - i : period - gridPos;
        seg = seg < room ? seg : room;
        float* l = left + i;
        float* r = right + i;
        float dryG = dryNow;
        for (int j = 0; j < seg; ++j) {
            dryG += dryInc;
            l[j] *= dryG;
            r[j] *= dryG;
        }
        dryNow = dryG;
        // The wet arrays are zeroed before the reader renders into them.
        std::memset(wl, 0, static_cast<std::size_t>(seg) * sizeof(float));
        std::memset(wr, 0, static_cast<std::size_t>(seg) * sizeof(float));
        reader.blockProcess(wl, wr, seg);
        // The fade weight s falls by 0.01 per sample from 0.99. The output therefore moves from
        // the held sample toward the grains over kDeclickSamples samples.
        if (declick > 0) {
            for (int j = 0; j < seg && declick > 0; ++j) {
                --declick;
                const float s = static_cast<float>(declick) * 0.01f;
                wl[j] = wl[j] * (1.0f - s) + holdLeft * s;
                wr[j] = wr[j] * (1.0f - s) + holdRight * s;
            }
        }
        if (declickAtPeriodStart == 0) {
            // The last wet sample of a period that began without a fade becomes the hold that a
            // later restart fades from.
            holdLeft = wl[seg - 1];
            holdRight = wr[seg - 1];
        }
        float wetG = wetNow;
        for (int j = 0; j < seg; ++j) {
            wetG += wetInc;
            l[j] += wl[j] * wetG;
            r[j] += wr[j] * wetG;
        }
        wetNow = wetG;
        gridPos += seg;
        i += seg;
    }
    // A non-finite or huge output clears the buffers, the hold and the gain, and forces a new
    // period.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        nullbuffer();
        holdLeft = holdRight = 0.0f;
        g = gStep = 0.0f;
        periodLive = false;
    }
}

void ZMBeatStretcher::getParameterValueString(unsigned index, float x, char* text) {
    if (index == 0 || index == 2) {
        const double v = 100.0 * static_cast<double>(x);
        // Amount and XFade are shown as percent, with fewer decimals as the value grows: 0.6 gives
        // "60.0 %". Grainsize maps 0 .. 1 to -100 .. 100 %, so 0.5 gives "0.0 %". Index 3 writes
        // nothing.
        const char* format = std::fabs(v) >= 100.0 ? "%3.0f %%" : (std::fabs(v) >= 10.0 ? "%2.1f %%" : "%1.2f %%");
        ZMFormatValueText(text, format, v);
    } else if (index == 1) {
        if (x < 0.0001f)
            ZMFormatValueText(text, "-100 %%");
        else if (x > 0.99999f)
            ZMFormatValueText(text, "100 %%");
        else
            ZMFormatValueText(text, "%2.1f %%", 200.0 * static_cast<double>(x) - 100.0);
    }
}
