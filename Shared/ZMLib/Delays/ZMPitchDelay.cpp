/*
 * Runs the rotating-head pitch delay. blockprocess cuts each block at control-period ends and
 * hands the pieces to runPiece. runPiece writes each channel's input plus band-passed feedback
 * into its ring and reads it back with two moving heads weighted by the window. onSRATEChange
 * sizes the rings and hands over to onBPMChange, which fits the ring length to the tempo and
 * derives rate, window, filters and head positions again from the stored values. clock turns the
 * dry/wet target into a per-sample step for the next control period. A non-finite or huge output
 * clears the rings and the filter memory.
 */
#include "Shared/ZMLib/Delays/ZMPitchDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

// A thirty-second note at the slowest tempo and the rate, plus the guard.
double ringsFor(float sampleRate) {
    // This is floor(rate x 60 / kMinTempo / 8) + 2; onBPMChange never uses more than capacity - 1
    // of it.
    return std::floor(static_cast<double>(sampleRate) * 60.0 / ZMSystemInfo::kMinTempo * 0.125) + 2.0;
}

// Head read: R = w - p (plus N when negative), k = trunc(R), and the
// following sample weighted by k + 1 - R.
inline float readHead(const float* ring, int w, float p, int N) {
    // Example: w = 10, p = 3.25, N = 100 gives R = 6.75, k = 6 and t = 0.25, so the result is
    // ring[6] x 0.75 + ring[7] x 0.25; with p = 12, R = -2 wraps to 98.
    float R = static_cast<float>(w) - p;
    if (R < 0.0f)
        R += static_cast<float>(N);
    int k = static_cast<int>(R);
    if (k >= N)
        k -= N;  // a head a hair below 0 rounds R up to N
    // The last slot pairs with slot 0, so the read never leaves the ring.
    const int next = k + 1 >= N ? 0 : k + 1;
    const float t = static_cast<float>(k + 1) - R;
    return ring[k] + (ring[next] - ring[k]) * t;
}

}  // namespace

// Example at 44.1 kHz for 5 kHz (31415.928): cos = 0.7568, t = 1.2432, p is about 0.505 and the
// coefficient about 0.495; for 70 Hz, p is about 0.990 and the coefficient about 0.0099. The two
// tests keep the result within 0 .. 1.
float ZMPitchDelay::onePoleCoefficient(float twoPiF, float sampleRate) {
    const float c0 = std::cos(twoPiF / sampleRate);
    const float p = ZMKernels::poleFromT(2.0f - c0);
    if (p > 1.0f)
        return 0.0f;
    if (p < 0.0f)
        return 1.0f;
    return 1.0f - p;
}

ZMPitchDelay::ZMPitchDelay(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, kNumParams, info, list),
      window(32) {
    window.setWindowType(kWindowTukey);
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Delay16");
    // The countdown starts at one full control period (at least 1), so the first block runs that
    // long before the mix lands without a clock.
    periodLeft = info.cRateInt > 0 ? info.cRateInt : 1;
    // Sizes the rings and runs onBPMChange before startParameters gets the names and start values.
    onSRATEChange();
    const char* const names[kNumParams] = {"Delay_Left", "Delay_Right", "Feedback"};
    const float start[kNumParams] = {0.5f, 0.5f, 0.78f};
    startParameters(names, start, kNumParams);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMPitchDelay::~ZMPitchDelay() {
    // Leaves the tempo-client list before releasing the rings.
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    rings.release();
}

void ZMPitchDelay::onBPMChange() {
    if (!rings.valid())
        return;
    // Example: 120 BPM at 48 kHz gives 24,000 samples per beat and N = 3,000. The result is held
    // to 2 .. capacity - 1, and a write index past the new end restarts at 0.
    const int N = static_cast<int>(systemInfo->samplesPerBeat * 0.125);
    const int most = static_cast<int>(rings.capacity) - 1;
    ringLength = N < 2 ? 2 : (N < most ? N : most);
    if (writeIndex >= ringLength)
        writeIndex = 0;
    // The window spans the whole ring, so a head's weight follows its position 0 .. N.
    window.start = 0;
    window.size = ringLength;
    window.invSize = 1.0 / static_cast<double>(ringLength);
    // Applies rate and window choice again from the stored values; the filter coefficients follow
    // the current rate.
    setParameter(0, values[0]);
    setParameter(1, values[1]);
    const float rateHz = systemInfo->sampleRate;
    for (int ch = 0; ch < 2; ++ch) {
        low[ch].coefficient = onePoleCoefficient(439.823f, rateHz);
        high[ch].coefficient = onePoleCoefficient(31415.928f, rateHz);
    }
    headA = static_cast<float>(ringLength - 1);
    headB = static_cast<float>(ringLength) * 0.5f;
}

void ZMPitchDelay::onSRATEChange() {
    // playState 1 (rings could not be held) makes blockprocess return without touching the audio.
    playState = rings.hold(ringsFor(systemInfo->sampleRate), memoryManager) ? 0 : 1;
    onBPMChange();
}

void ZMPitchDelay::setParameter(unsigned index, float x) {
    if (index >= kNumParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    if (index == 0) {
        // d = 0.9 - 1.9 u: u = 0 gives 0.9, u = 1 gives -1.0 and u = 0.47368 gives 0. The read
        // position R = w - p moves by 1 - d per sample, which is the replay speed.
        rate = static_cast<double>(0.9f - 1.9f * u);
    } else if (index == 1) {
        windowChoice = 4.0 * static_cast<double>(u);
        const float* const tables[4] = {tukeywindow, sinewindow, hannwindow, triwindow};
        // Example: u = 0.6 gives k = 2, the Hann table; only u = 1 reaches 4.
        const int k = static_cast<int>(4.0f * u);
        if (k < 4)
            window.table = tables[k];  // 4 keeps the window it had
    } else {
        feedback = 0.97f * u;
    }
}

void ZMPitchDelay::setdrywet(float x) {
    drywet = x;
    mixTarget = ZMClampUnit(x);
}

void ZMPitchDelay::clock() {
    // The step covers the distance in one control period (cRateInv per sample); a step under 1e-8
    // lands the mix at once.
    mixStep = (static_cast<double>(mixTarget) - mixCurrent) * static_cast<double>(systemInfo->cRateInv);
    if (mixStep > -1e-8 && mixStep < 1e-8) {
        mixStep = 0.0;
        mixCurrent = mixTarget;
    }
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMPitchDelay::getParameterValueString(unsigned index, float, char* text) {
    if (index < kNumParams)
        ZMFormatValueText(text, "%s", "todo");
}

void ZMPitchDelay::blockprocess(float* left, float* right, int count) {
    if (count < 1 || !left || !right || playState == 1 || !rings.valid())
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0) {
            // Samples past a control period without a clock: the mix lands.
            mixCurrent = mixTarget;
            mixStep = 0.0;
            periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
        }
        // Pieces never cross a control-period end.
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    // Only the rings and the filter memory are cleared; this block's output stays as it was.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMPitchDelay::runPiece(float* left, float* right, int n) {
    const int N = ringLength;
    float* const ring[2] = {rings.left, rings.right};
    float* const io[2] = {left, right};
    float* const last[2] = {&lastLeft, &lastRight};
    const float fb = feedback;
    const float d = static_cast<float>(rate);
    const float top = static_cast<float>(N);
    int w = writeIndex;
    for (int i = 0; i < n; ++i) {
        // Both head weights are taken once per sample and shared by the two channels.
        const float gA = window.getValue(headA) * 0.77f;
        const float gB = window.getValue(headB) * 0.77f;
        mixCurrent += mixStep;
        const float m = static_cast<float>(mixCurrent);
        for (int ch = 0; ch < 2; ++ch) {
            const float in = io[ch][i];
            // Feedback path: the previous output goes through the 5 kHz low-pass, and the 70 Hz
            // low-pass of that is taken away, leaving the band between them.
            const float h = high[ch].run(*last[ch]);
            const float l = low[ch].run(h);
            const float u = (h - l) * fb + in;
            // The write comes before the reads, so a head whose R is 0 reads the sample just
            // written.
            ring[ch][w] = ZMKernels::satHeld(u);
            const float out = readHead(ring[ch], w, headA, N) * gA + readHead(ring[ch], w, headB, N) * gB;
            *last[ch] = out;
            // m = 0 passes the input only; m = 1 passes the heads only.
            io[ch][i] = out * m + in * (1.0f - m);
        }
        headA += d;
        headB += d;
        // Heads wrap to the opposite end: 0 after N, N - 1 below 0. The sign of d decides which
        // end is reached.
        if (headA >= top)
            headA = 0.0f;
        else if (headA < 0.0f)
            headA = top - 1.0f;
        if (headB >= top)
            headB = 0.0f;
        else if (headB < 0.0f)
            headB = top - 1.0f;
        if (++w >= N)
            w = 0;
    }
    writeIndex = w;
}

void ZMPitchDelay::restartSignal() {
    // Heads, write index and mix are kept; only the stored signal is cleared.
    rings.clear(rings.capacity);
    for (int ch = 0; ch < 2; ++ch) {
        high[ch].previous = high[ch].out = 0.0f;
        low[ch].previous = low[ch].out = 0.0f;
    }
    lastLeft = lastRight = 0.0f;
}
