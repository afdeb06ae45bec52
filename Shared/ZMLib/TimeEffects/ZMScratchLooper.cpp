/*
 * Records stereo input without pause into rings of N samples and, once triggered, scratches a copy
 * of them: internalprepare unrolls the ring into play buffers, then run moves a fractional read
 * position back and forth over the newest T samples under a phase oscillator. Parameter changes
 * are stored as pending values; run applies them through arm at the start of a control period,
 * crossfading from the held last output. blockprocess cuts blocks at control-period boundaries
 * given by mix and records before playing. onSRATEChange sizes the buffers for the lowest tempo
 * and onBPMChange picks N within them.
 */
#include "Shared/ZMLib/TimeEffects/ZMScratchLooper.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr double kPiD = 3.14159265358979323846;

// Two beats, truncated; e.g. 24000.5 samples per beat gives 48001.
int ringLength(const ZMSystemInfo& info) {
    return static_cast<int>(std::trunc(2.0f * info.samplesPerBeatF));
}
}  // namespace

ZMScratchLooper::ZMScratchLooper(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 6, info, list ? list : getDefaultPowerSyncListOneQuarterNoP()),
      ringL(info.memoryManager, true, true),
      ringR(info.memoryManager, true, true),
      playL(nullptr, false, true),
      playR(nullptr, false, true) {
    std::strcpy(effectName, "ScratchLooper");
    // capacityN is still 0 here, so the following onSRATEChange allocates.
    N = std::max(ringLength(info), 1024);
    onSRATEChange();
    static const char* const names[6] = {"Size", "Fwd Spin", "Fwd Slope", "Bwd Spin", "Bwd Slope", "Gate"};
    static const float starts[6] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
    startParameters(names, starts, 6);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMScratchLooper::~ZMScratchLooper() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMScratchLooper::onSRATEChange() {
    const float spb45 =
        static_cast<float>(static_cast<double>(systemInfo->sampleRate) / (ZMSystemInfo::kMinTempo / 60.0));
    // Two beats at the lowest tempo, at least 1024; buffers only grow, so a later lower rate keeps
    // the larger ones.
    const int slowest = std::max(static_cast<int>(std::trunc(2.0f * spb45)), 1024);
    if (slowest > capacityN) {
        // The two extra entries hold the zero guards that run's interpolation reads at N and N +
        // 1.
        const unsigned long n = static_cast<unsigned long>(slowest) + 2;
        bool ok = true;
        for (ZMArray<float>* a : {&ringL, &ringR, &playL, &playR})
            ok = a->alloc(n) && ok;
        if (!ok) {
            // Failure stops processing and zeroes capacityN, so the next rate change tries again.
            playState = 1;
            capacityN = 0;
            return;
        }
        capacityN = slowest;
        playState = 0;
    }
    N = std::min(N, capacityN);
    onBPMChange();
}

void ZMScratchLooper::onBPMChange() {
    if (playState == 1)
        return;
    const int newN = std::min(ringLength(*systemInfo), capacityN);
    // An unchanged length, or one below the 1024 minimum, leaves N as it is.
    if (newN == N || newN < 1024)
        return;
    N = newN;
    alloc();
    // Re-applies Size so pendingT follows the new beat length.
    setParameter(0, values[0]);
}

void ZMScratchLooper::alloc() {
    const unsigned long n = static_cast<unsigned long>(N) + 2;
    for (ZMArray<float>* a : {&ringL, &ringR, &playL, &playR})
        if (!a->resize(n))
            playState = 1;
    // Wraps w and clamps T into the new length so recording and reads stay in range.
    if (w >= N)
        w = 0;
    if (T > static_cast<unsigned>(N))
        T = static_cast<unsigned>(N);
}

void ZMScratchLooper::setPending(float& pending, float x) {
    x = ZMClampUnit(x);
    // Only a real change requests a re-arm.
    if (x != pending) {
        pending = x;
        changePending = true;
    }
}

void ZMScratchLooper::setParameter(unsigned index, float x) {
    if (index >= numParams) {
        ZMNoticeQueue::shared().post("%s", "unknown parameter called in ZMScratchLooper::setParameter");
        return;
    }
    values[index] = x;
    switch (index) {
    case 0: {
        const unsigned t = static_cast<unsigned>(ZMLoopers::pickSamples(*this, x, true, N));
        // A stretch is at least 2 samples; one differing from the armed T requests a re-arm.
        pendingT = std::max(t, 2u);
        if (pendingT != T)
            changePending = true;
        break;
    }
    case 1:
        setPending(pFwdSpin, x);
        break;
    case 2:
        setPending(pFwdSlope, x);
        break;
    case 3:
        setPending(pBwdSpin, x);
        break;
    case 4:
        setPending(pBwdSlope, x);
        break;
    default:
        // Only a changed gate acts: any new non-zero value starts or refills, 0 stops.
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

float ZMScratchLooper::increment(unsigned t, float spin, float k) {
    // At spin 0.5 the step is h, so a quarter cycle takes trunc(T/2) samples and the backward half
    // about T; spin 0 halves that speed and spin 1 multiplies it by k + 0.5 (4.25 on a start, 3.5
    // on a re-arm). Example T = 1000: h = pi/1000.
    const unsigned half = std::max(t / 2, 1u);
    const float h = (kPi / 2.0f) / static_cast<float>(half);
    return spin <= 0.5f ? h * spin + 0.5f * h : h * spin * k + 0.5f * h;
}

void ZMScratchLooper::arm(float k) {
    // All pending values take effect together; T is held to N.
    T = std::min(pendingT, static_cast<unsigned>(N));
    fwdSpin = pFwdSpin;
    fwdSlope = pFwdSlope;
    bwdSpin = pBwdSpin;
    bwdSlope = pBwdSlope;
    fwdInc = increment(T, fwdSpin, k);
    bwdInc = increment(T, bwdSpin, k);
}

void ZMScratchLooper::clock() {
    mix.clock(wetGain, systemInfo->cRateInv, -1e-7f, 1e-7f);
}

bool ZMScratchLooper::prepare() {
    internalprepare();
    return true;
}

void ZMScratchLooper::unprepare() {
    running = false;
}

void ZMScratchLooper::setdrywet(float x) {
    wetGain = ZMClampUnit(x);
    dryGain = 1.0f - wetGain;
}

bool ZMScratchLooper::internalprepare() {
    // With failed buffers a trigger does nothing.
    if (playState == 1)
        return true;
    if (running) {
        changePending = true;
    } else {
        running = true;
        changePending = false;
        // A fresh start arms at once with k 3.75; while running, run re-arms later with k 3.
        arm(3.75f);
    }
    // The ring is unrolled oldest first: w to N-1, then 0 to w-1, so play[N-1] is the newest
    // sample.
    const std::size_t older = static_cast<std::size_t>(N - w);
    for (int c = 0; c < 2; ++c) {
        const float* ring = c == 0 ? ringL.data() : ringR.data();
        float* play = c == 0 ? playL.data() : playR.data();
        std::memcpy(play, ring + w, sizeof(float) * older);
        std::memcpy(play + older, ring, sizeof(float) * static_cast<std::size_t>(w));
        // Zero guards for the interpolation at the newest end.
        play[N] = 0.0f;
        play[N + 1] = 0.0f;
        // play[N-j] is scaled by j/800: play[N-1] gets 0.00125 and the factor reaches 1 at j =
        // 800.
        for (int j = 0; j < 800 && j <= N; ++j)
            play[N - j] *= static_cast<float>(j) * 0.00125f;
    }
    // At pi/2 the triangle term v is 1, its peak, the newest end of the stretch.
    phase = kPi / 2.0f;
    return true;
}

void ZMScratchLooper::recordAlwaysBuffer(const float* left, const float* right, int count) {
    // Copies up to the ring's end and wraps the rest to the start; w returns to 0 when it lands on
    // N.
    const int c = std::min(count, N - w);
    std::memcpy(ringL.data() + w, left, sizeof(float) * static_cast<std::size_t>(c));
    std::memcpy(ringR.data() + w, right, sizeof(float) * static_cast<std::size_t>(c));
    w += c;
    if (count > c) {
        const int rest = count - c;
        std::memcpy(ringL.data(), left + c, sizeof(float) * static_cast<std::size_t>(rest));
        std::memcpy(ringR.data(), right + c, sizeof(float) * static_cast<std::size_t>(rest));
        w = rest;
    }
    if (w >= N)
        w = 0;
}

void ZMScratchLooper::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    float* const l0 = left;
    float* const r0 = right;
    const int total = count;
    const int period = systemInfo->cRateInt;
    while (count > 0) {
        // Pieces end where mix.piece reports a control-period boundary, so run can refresh gains
        // and apply pending changes there.
        const int n = std::min(count, mix.piece(period));
        recordAlwaysBuffer(left, right, n);
        if (running)
            run(left, right, n);
        mix.periodLeft -= n;
        left += n;
        right += n;
        count -= n;
    }
    // A non-finite or huge output clears rings, play buffers and held outputs.
    if (anyNonFiniteOrAbove(l0, r0, static_cast<unsigned long>(total), 1e30f)) {
        for (ZMArray<float>* a : {&ringL, &ringR, &playL, &playR})
            std::memset(a->data(), 0, sizeof(float) * a->capacity());
        heldL = 0.0f;
        heldR = 0.0f;
    }
}

void ZMScratchLooper::run(float* left, float* right, int n) {
    // At a period start: new gains, then a pending change only if no crossfade runs, so crossfades
    // never overlap.
    if (!mix.ready) {
        mix.prepareGains();
        if (changePending && xfadeCounter == 0) {
            xfadeCounter = 1024;
            changePending = false;
            arm(3.0f);
        }
    }
    const float Tf = static_cast<float>(T);
    // base is the play index of the stretch's oldest end; with N = 2000 and T = 1000, y = 0 gives
    // o = 500 and reads play[1500].
    const float base = static_cast<float>(N) - Tf;
    const float* const pl = playL.data();
    const float* const pr = playR.data();
    const float twoOverPi = 2.0f / kPi;
    for (int i = 0; i < n; ++i) {
        mix.dry += mix.dryInc;
        left[i] *= mix.dry;
        right[i] *= mix.dry;
        const float p = phase;
        float v;
        // v is a triangle over 2pi: up from 0 to 1 at pi/2, down to -1 at 3pi/2, then back up to
        // 0.
        if (p < kPi / 2.0f)
            v = p * twoOverPi;
        else if (static_cast<double>(p) < kPiD)
            v = 2.0f - p * twoOverPi;
        else if (p >= 1.5f * kPi)
            v = p * twoOverPi - 4.0f;
        else
            v = 2.0f - p * twoOverPi;
        mix.wet += mix.wetInc;
        const float s = ZMKernels::polySine(kPi - p);
        // The falling part of the triangle moves toward older audio and uses the backward spin and
        // slope.
        const bool backward = p >= kPi / 2.0f && p < 1.5f * kPi;
        const float slope = backward ? bwdSlope : fwdSlope;
        // Slope 0 gives s, 0.5 the triangle v, 1 gives 2v - s.
        const float y = s * (1.0f - slope) + (2.0f * v - s) * slope;
        phase = p + (backward ? bwdInc : fwdInc);
        if (phase >= 2.0f * kPi)
            phase -= 2.0f * kPi;
        // y from -1 to 1 maps to an offset from 0 to T, clamped.
        float o = (y * 0.5f + 0.5f) * Tf;
        o = o < 0.0f ? 0.0f : (o > Tf ? Tf : o);
        const float r = base + o;
        // Offsets below 512 fade toward 0 at the oldest end.
        const float g = o < 512.0f ? o * (1.0f / 512.0f) : 1.0f;
        const unsigned k = static_cast<unsigned>(r);
        const float f = r - static_cast<float>(k);
        // Linear interpolation; k is at most N, so k + 1 reaches only the guard entries.
        float outL = g * mix.wet * (pl[k] + f * (pl[k + 1] - pl[k]));
        float outR = g * mix.wet * (pr[k] + f * (pr[k + 1] - pr[k]));
        if (xfadeCounter > 0) {
            --xfadeCounter;
            // c falls from 1023/1024 to 0, blending from the held output into the new one.
            const float c = static_cast<float>(xfadeCounter) * (1.0f / 1024.0f);
            outL = outL * (1.0f - c) + heldL * c;
            outR = outR * (1.0f - c) + heldR * c;
            left[i] += outL;
            right[i] += outR;
            if (xfadeCounter == 0) {
                // The held output follows every sample outside a crossfade and the last one of it.
                heldL = outL;
                heldR = outR;
            }
        } else {
            left[i] += outL;
            right[i] += outR;
            heldL = outL;
            heldR = outR;
        }
    }
}

void ZMScratchLooper::getParameterValueString(unsigned index, float x, char* text) {
    switch (index) {
    case 0:
        ZMLoopers::entryText(*this, x, true, text);
        break;
    case 1:
    case 3:
        ZMLoopers::bipolarText(x, text);
        break;
    case 2:
    case 4:
        ZMPercentText(x * 100.0f, text);
        break;
    case 5:
        ZMFormatValueText(text, "%s", "TODO");
        break;
    default:
        break;
    }
}

void ZMScratchLooper::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    if (index == 0)
        ZMLoopers::fillEntries(*this, out);
}

float ZMScratchLooper::getNumSteps(unsigned index) const {
    return index == 0 ? ZMLoopers::entryCount(*this) : 0.0f;
}
