/*
 * Runs a stereo feedback delay whose read position is the set time scaled by (1 + e), where e
 * follows the input level through a peak follower and a smoother. A change in level therefore
 * bends the pitch of the echoes. setParameter and onBPMChange set the targets, clock moves the
 * mix, delay and gain ramps one control period at a time, and blockprocess cuts each call at
 * period ends before handing the pieces to runPiece. runPiece keeps all state in locals, works in
 * 64-sample chunks and writes the state back at the end. restartSignal clears the lines and filter
 * state when the output blows up.
 */
#include "Shared/ZMLib/Delays/ZMDynPitchDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

// The longest delay the read position is formed for: far beyond any line,
// and small enough to stay exact as a double position.
constexpr float kLongestDelay = 1.0e12f;

}  // namespace

ZMDynPitchDelay::ZMDynPitchDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      mix(&info, 1e-7f),
      gain(&info, 1e-7f),
      delay(&info, 1e-7f) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Dyn_Pitch_Delay");
    // Held to at least 1 so that the period loop in blockprocess always advances.
    periodLeft = info.cRateInt > 0 ? info.cRateInt : 1;
    onSRATEChange();
    const char* const names[kNumParams] = {"Time", "Feedback", "Amount", "Rate"};
    const float start[kNumParams] = {0.02f, 0.3698f, 0.6897f, 0.11f};
    startParameters(names, start, kNumParams);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMDynPitchDelay::~ZMDynPitchDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lines.lines.release();
}

void ZMDynPitchDelay::onBPMChange() {
    // Recomputes the target from the stored beat count, and the delay ramp moves there over the
    // next clocks.
    delayTarget = beats * systemInfo->samplesPerBeatF;
}

void ZMDynPitchDelay::onSRATEChange() {
    // These are set before sizing, so they are current even when sizing fails and playState
    // becomes 1.
    highPass = ZMLevelLines::smootherFor(60.0f, systemInfo->sampleRate);
    exponent = 0.4f;
    playState = lines.sizeFor(systemInfo->sampleRate, memoryManager) ? 0 : 1;
    // The mask keeps the write position inside a line that may have shrunk.
    if (lines.valid())
        writeIndex &= static_cast<std::uint32_t>(lines.mask);
    onBPMChange();
}

void ZMDynPitchDelay::setParameter(unsigned index, float x) {
    if (index >= kNumParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        // Example: a Time of 0.02 gives 0.0925 beats, or 2039.6 samples at 22050 samples per beat.
        // The 0.0125 term keeps the delay above zero at a Time of 0.
        beats = 4.0f * u + 0.0125f;
        delayTarget = beats * systemInfo->samplesPerBeatF;
        break;
    case 1:
        // Used unscaled, so a Feedback of 1 feeds each read back at full level before the
        // high-pass and the saturator.
        feedback = u;
        break;
    case 2:
        gainTarget = 8.0f * u;
        break;
    default: {
        // Squaring spreads Rate toward its slow end. A Rate of 0 gives note -12, about 4.09 Hz,
        // and releaseDb 72, so exp(72 x 0.11512925) ≈ 3981 ms. A Rate of 1 gives note 20, about
        // 25.96 Hz, and releaseDb 32, about 39.8 ms.
        const float a = u * u;
        const float note = 32.0f * a - 12.0f;
        const float hz = 8.175799f * std::pow(1.059463f, note);
        const float releaseDb = (1.0f - a) * 40.0f + 32.0f;
        const float releaseMs = std::exp(releaseDb * 0.11512925f);
        releaseCoeff = ZMLevelLines::releaseCoefficient(releaseMs, systemInfo->samplesPerMs);
        smootherHz = ZMLevelLines::holdSmootherFrequency(hz, systemInfo->sampleRate);
        smoother = ZMLevelLines::smootherFor(smootherHz, systemInfo->sampleRate);
        break;
    }
    }
}

void ZMDynPitchDelay::setdrywet(float x) {
    // drywet keeps the raw value, and only the target is held to 0 .. 1.
    drywet = x;
    mixTarget = ZMClampUnit(x);
}

void ZMDynPitchDelay::clock() {
    // The targets are reapplied on every tick, so any change made since the last clock reaches the
    // ramps now.
    mix.setTarget(mixTarget);
    mix.clock();
    delay.setTarget(delayTarget);
    delay.clock();
    gain.setTarget(gainTarget);
    gain.clock();
    // A clock restarts the period count, so blockprocess snaps the ramps only when clocks stop
    // arriving.
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMDynPitchDelay::getParameterValueString(unsigned index, float, char* text) {
    if (index < kNumParams)
        ZMFormatValueText(text, "%s", "todo");
}

void ZMDynPitchDelay::blockprocess(float* left, float* right, int count) {
    if (count < 1 || !left || !right || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0) {
            // Samples past a control period without a clock: the ramps land.
            mix.snap();
            gain.snap();
            delay.snap();
            periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
        }
        // Pieces never cross a period end, so each ramp takes at most one period's steps before it
        // lands.
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    // Any NaN, infinity or value beyond 1e30 in the output resets the lines and filter state
    // through restartSignal.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMDynPitchDelay::runPiece(float* left, float* right, int n) {
    float* const lineL = lines.lines.left;
    float* const lineR = lines.lines.right;
    const std::uint64_t mask = lines.mask;
    const double N = static_cast<double>(lines.length);
    const float fb = feedback;
    const float release = releaseCoeff;
    const float sH = smoother.H, sG = smoother.G;
    const float hH = highPass.H, hG = highPass.G;
    const float ex = exponent;
    // The state lives in locals through the loop (the output pointers could
    // alias the members) and is written back after it.
    float mC = mix.current, kC = gain.current, dC = delay.current;
    const float mS = mix.step, kS = gain.step, dS = delay.step;
    ZMLevelLines::ZMLinearPeak peakState = follower;
    ZMKernels::ZMBilinearSmoother levelState = level;
    ZMKernels::ZMBilinearSmoother lowL = lowLeft;
    ZMKernels::ZMBilinearSmoother lowR = lowRight;
    float readL = lastLeft, readR = lastRight, prevR = previousRight;
    std::uint32_t w = writeIndex;

    // The samples run in chunks. The read positions depend on the input
    // level only, so they are found for a whole chunk first; when no read of
    // the chunk reaches a sample the chunk itself writes, the reads, the
    // filters and the saturator each run as a loop of their own (the
    // saturator's calls then keep no filter state alive across them).
    // Otherwise the chunk runs sample by sample.
    constexpr int kChunk = 64;
    double position[kChunk];
    float mixAt[kChunk];
    float rL[kChunk], rR[kChunk];
    float hL[kChunk], hR[kChunk];
    for (int start = 0; start < n; start += kChunk) {
        const int c = n - start < kChunk ? n - start : kChunk;
        float* const outL = left + start;
        float* const outR = right + start;
        bool apart = true;
        for (int i = 0; i < c; ++i) {
            const float inL = outL[i];
            const float inR = outR[i];
            mC += mS;
            kC += kS;
            dC += dS;
            // The follower is driven by the larger of the two signed inputs times the gain ramp,
            // not by their magnitudes.
            const float peak = peakState.run(kC * (inL > inR ? inL : inR), release);
            const float e = levelState.run(peak, sH, sG);
            // An e of 0 keeps the set time, and an e of 1 doubles it. The clamps below also send
            // NaN to +kLongestDelay, since both tests are negated.
            float D = (e + 1.0f) * dC;
            if (!(D < kLongestDelay))
                D = kLongestDelay;  // a runaway level (or NaN) reads the line from afar
            if (!(D > -kLongestDelay))
                D = -kLongestDelay;
            const std::uint32_t wi = static_cast<std::uint32_t>((w + static_cast<std::uint32_t>(i)) & mask);
            // Adding the line length N keeps P non-negative for delays up to N.
            const double P = static_cast<double>(wi) - static_cast<double>(D) + N;
            position[i] = P;
            mixAt[i] = mC;
            // Distance back from this sample's write slot to the highest of
            // its four reads; the reads span that distance and 3 more.
            const auto top = static_cast<std::int64_t>(ZMLevelLines::ZMPowerLines::floorOf(P)) + 2;
            const std::uint64_t back = (static_cast<std::uint64_t>(wi) - static_cast<std::uint64_t>(top)) & mask;
            // The per-sample path is forced when a read lies up to 64 slots behind its write slot,
            // where earlier samples of the same chunk write, or just ahead of it (back + 3
            // reaching the mask).
            if (back <= static_cast<std::uint64_t>(kChunk) || back + 3 >= mask)
                apart = false;
        }
        if (apart) {
            // The reads come first. None of them touches a slot this chunk writes, so their order
            // against the writes below does not matter.
            for (int i = 0; i < c; ++i)
                ZMLevelLines::ZMPowerLines::readPair(lineL, lineR, position[i], mask, rL[i], rR[i]);
            for (int i = 0; i < c; ++i) {
                const float inL = outL[i];
                const float inR = outR[i];
                // Feedback uses the read of the previous sample, because readL is replaced only
                // afterwards. The same holds in the per-sample path.
                const float xL = inL + fb * readL;
                hL[i] = xL - lowL.run(xL, hH, hG);
                const float xR = inR + fb * readR;
                hR[i] = xR - lowR.run(xR, hH, hG);
                readL = rL[i];
                readR = rR[i];
                // V is the mix squared, so a mix of 0.5 gives 25% echo and 75% dry.
                const float V = mixAt[i] * mixAt[i];
                outL[i] = V * readL + (1.0f - V) * inL;
                // The right output uses prevR, the right read of one sample earlier.
                outR[i] = (1.0f - V) * inR + V * prevR;
                prevR = readR;
            }
            for (int i = 0; i < c; ++i) {
                const std::uint32_t wi = static_cast<std::uint32_t>((w + static_cast<std::uint32_t>(i)) & mask);
                // The saturator runs as a loop of its own, after every filter step of the chunk.
                lineL[wi] = ZMKernels::shape(hL[i], ex);
                lineR[wi] = ZMKernels::shape(hR[i], ex);
            }
            w = static_cast<std::uint32_t>((w + static_cast<std::uint32_t>(c)) & mask);
            continue;
        }
        for (int i = 0; i < c; ++i) {
            const float inL = outL[i];
            const float inR = outR[i];
            float xL = inL + fb * readL;
            xL = ZMKernels::shape(xL - lowL.run(xL, hH, hG), ex);
            float xR = inR + fb * readR;
            xR = ZMKernels::shape(xR - lowR.run(xR, hH, hG), ex);

            // The read happens before the write at w, so a read that touches slot w still sees its
            // old value.
            ZMLevelLines::ZMPowerLines::readPair(lineL, lineR, position[i], mask, readL, readR);
            lineL[w] = xL;
            lineR[w] = xR;
            w = static_cast<std::uint32_t>((w + 1) & mask);

            const float V = mixAt[i] * mixAt[i];
            outL[i] = V * readL + (1.0f - V) * inL;
            outR[i] = (1.0f - V) * inR + V * prevR;
            prevR = readR;
        }
    }
    // All the local state is written back once, after every chunk.
    mix.current = mC;
    gain.current = kC;
    delay.current = dC;
    follower = peakState;
    level = levelState;
    lowLeft = lowL;
    lowRight = lowR;
    lastLeft = readL;
    lastRight = readR;
    previousRight = prevR;
    writeIndex = w;
}

void ZMDynPitchDelay::restartSignal() {
    lines.lines.clear(lines.lines.capacity);
    // The follower, the level smoother and both 60 Hz states return to their defaults, together
    // with the feedback sources.
    follower = ZMLevelLines::ZMLinearPeak{};
    level = ZMKernels::ZMBilinearSmoother{};
    lowLeft = ZMKernels::ZMBilinearSmoother{};
    lowRight = ZMKernels::ZMBilinearSmoother{};
    lastLeft = lastRight = previousRight = 0.0f;
}
