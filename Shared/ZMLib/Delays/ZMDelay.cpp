/*
 * Runs a stereo echo on a pair of delay lines whose used length follows the tempo, with
 * ZMDelaySteering moving the read side and ZMEchoSide holding feedback, width and the echo
 * filters. Construction gets the lines through onSRATEChange and then registers for tempo changes.
 * onBPMChange re-applies the Delay parameter so that setsize places a new target distance for the
 * new length. setsize picks that distance by size mode and then glides, jumps, or in sync mode
 * first resamples the buffered echo. clock steers the read speed once per control period, and the
 * block functions run the per-sample read, write and mix on a local copy of the steering.
 */
#include "Shared/ZMLib/Delays/ZMDelay.h"

#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

const char* const kSyncLabels[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                                     "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",    "1/1"};

// A parameter value brought into 0 .. 1 where it indexes a list (NaN as 0).
float unitRange(float x) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(x > 0.0f))
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

// Rounds to the nearest of 15 steps: x = 0.5 gives int(7 + 0.5) = 7, and x = 1 gives 14.
int syncIndex(float x) {
    return static_cast<int>(unitRange(x) * 14.0f + 0.5f);
}

// Index i brought into 0 .. length - 1.
int wrapIndex(int i, int length) {
    // C++ % keeps the sign of i, so a negative remainder is shifted up: i = -3 with length 10
    // gives -3, then 7.
    i %= length;
    return i < 0 ? i + length : i;
}

}  // namespace

void ZMLibrary::converttonotes(float note, char* text) {
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Clamps to ±1e6 so the int cast stays in range; NaN (the self-inequality test) becomes 0 and
    // -infinity becomes -1e6.
    if (!(note > -1e6f))
        note = note != note ? 0.0f : -1e6f;
    if (note > 1e6f)
        note = 1e6f;
    const int n = static_cast<int>(note);
    const int r = n % 12;
    // A negative n that is a whole octave passes: -12 gives r = 0 and octave floor(-36 / 12) = -3.
    if (r < 0) {
        ZMFormatValueText(text, "%s", "Err");
        return;
    }
    const int octave = static_cast<int>(std::floor(static_cast<double>(n - 24) / 12.0));
    ZMFormatValueText(text, "%s%d", kNames[r], octave);
}

ZMDelay::ZMDelay(int id, ZMSystemInfo& info) : ZMEffect(id, 4, info, nullptr) {
    std::snprintf(effectName, kZMEffectNameSize, "Delay");
    const char* const names[4] = {"Delay", "Feedback", "Width", "Cutoff"};
    nameParameters(names, 4);

    // bufferLength is taken before any lines exist, so lengthForTempo does not cap it yet.
    smoothResize = 1;
    bufferLength = lengthForTempo();
    bufferCapacity = bufferLength;
    // A filter allocation failure stops the module; onSRATEChange below also keeps playState 1
    // while echo is not valid.
    if (!echo.create(info))
        playState = 1;
    sizeMode = 0;
    onSRATEChange();
    echo.setCutoff(0.0f);
    reset();
    // Zeroed once the lines are cleared, so the first tempo change that alters the length clears
    // the first L samples.
    bufferCapacity = 0;
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMDelay::~ZMDelay() {
    lines.release();
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

unsigned ZMDelay::lengthForTempo() const {
    double length = std::floor(systemInfo->samplesPerBeat * 4.0);
    // NaN or a length below one sample becomes 1.
    if (!(length >= 1.0))
        length = 1.0;
    if (lines.valid() && length > static_cast<double>(lines.capacity))
        length = static_cast<double>(lines.capacity);
    return static_cast<unsigned>(length);
}

void ZMDelay::onBPMChange() {
    const unsigned L = lengthForTempo();
    // An unchanged length keeps positions, target and buffered audio.
    if (L == bufferLength)
        return;
    bufferLength = L;
    // Growth beyond the last cleared length wipes the first L samples; other changes keep the
    // buffered audio.
    if (L > bufferCapacity) {
        bufferCapacity = L;
        lines.clear(L);
    }
    // Positions are brought into the new length first, because setsize reads them.
    steer.rebound(L);
    if (!lines.valid())
        return;
    // Re-applying the stored Delay value recomputes the target for the new length and tempo. The
    // second rebound covers a read position that setTarget moved.
    setParameter(0, values[0]);
    steer.rebound(L);
}

void ZMDelay::onSRATEChange() {
    // Four beats at the slowest tempo at this rate.
    const double longest = std::floor(systemInfo->sampleRate * 60.0 / ZMSystemInfo::kMinTempo * 4.0);
    // hold reallocates only when this rate needs more than the lines already hold.
    const bool held = lines.hold(longest, memoryManager);
    playState = held && echo.valid() ? 0 : 1;
    onBPMChange();
    if (bufferLength > lines.capacity && lines.valid())
        bufferLength = lines.capacity;
    reset();
}

void ZMDelay::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    values[index] = x;
    if (index == 0)
        setsize(x);
    else
        echo.setParameter(index, x, 0.98f);
}

void ZMDelay::setsize(float x) {
    // With fewer than two samples, last would leave no room for a target.
    if (!lines.valid() || bufferLength < 2)
        return;
    const float u = unitRange(x);
    const int last = static_cast<int>(bufferLength) - 1;
    const int C = systemInfo->cRateInt;
    if (sizeMode == 1) {
        steer.readIncrement = 1.0f;
        const int old = steer.delayLength;
        const int k = syncIndex(u);
        // Beats from index k are 2^(k/2) / 32, times 1.5 for odd k. For example, k = 6 gives 0.25
        // beat, which is 6000 samples at 24000 samples per beat, and k = 14 gives 4 beats.
        const double beats = std::ldexp(1.0, k / 2) / 32.0 * ((k & 1) ? 1.5 : 1.0);
        int T = static_cast<int>(beats * systemInfo->samplesPerBeat);
        if (T > last)
            T = last;
        steer.delayLength = T;
        // old keeps the previous distance for the resample, while delayLength already holds the
        // new one.
        if (T != old && smoothResize)
            resampleSync(old, T);
        steer.setTarget(T, false, bufferLength, C);
        return;
    }
    int T;
    if (sizeMode == 2) {
        const float frequency = ZMKernels::noteFrequency(*systemInfo, u * 126.0f + 0.5f);
        // The period in samples, truncated: 440 Hz at a 48000 Hz rate gives 109.
        const double samples = std::floor(static_cast<double>(systemInfo->sampleRate) / frequency);
        // The note's period, kept below the line length.
        T = samples < static_cast<double>(last) ? static_cast<int>(samples) : last;
    } else {
        // Free mode takes a share of the line. u = 0.5 on a 96000-sample line gives int(95999 x
        // 0.5) = 47999, and anything under 128 becomes 128 (or last on shorter lines).
        T = static_cast<int>(static_cast<float>(last) * u);
        if (T < 128)
            T = 128 < last ? 128 : last;
    }
    steer.setTarget(T, smoothResize != 0, bufferLength, C);
}

void ZMDelay::resampleSync(int oldLength, int T) {
    const int L = static_cast<int>(bufferLength);
    const int w = steer.writeIndex;
    // h is the number of old samples per new sample: shrinking 6000 to 3000 gives h = 2.
    const double h = static_cast<double>(oldLength) / static_cast<double>(T);
    float* const bl = lines.left;
    float* const br = lines.right;
    // Copying newest first keeps each source at or before its destination and below every slot
    // already written, so no source is overwritten before it is read.
    if (oldLength > T) {
        // The newest old samples squeezed into the last T, newest first.
        for (int m = 0; m < T; ++m) {
            const double s = static_cast<double>(w) - 0.5 - static_cast<double>(m) * h;
            const int src = wrapIndex(static_cast<int>(s), L);
            const int dst = wrapIndex(w - 1 - m, L);
            bl[dst] = bl[src];
            br[dst] = br[src];
        }
    } else {
        // The old samples from the read position on, stretched over the last T.
        double s = steer.readPosition;
        for (int j = w - T; j < w; ++j) {
            const int src = wrapIndex(static_cast<int>(s), L);
            const int dst = wrapIndex(j, L);
            bl[dst] = bl[src];
            br[dst] = br[src];
            s += h;
        }
    }
}

void ZMDelay::setAttribute(int index, int value) {
    if (index == 0)
        sizeMode = value;
    else if (index == -1)
        smoothResize = value;
    // Any attribute call in sync mode restores speed 1, since sync mode reads at a fixed speed.
    if (sizeMode == 1)
        steer.readIncrement = 1.0f;
}

void ZMDelay::reset() {
    steer = ZMDelaySteering{};
    echo.reset();
    lines.clear(bufferLength);
}

void ZMDelay::restartSignal() {
    // Keeps positions, target and coefficients, so timing carries on over silent lines.
    lines.clear(bufferLength);
    echo.clearFilters();
}

void ZMDelay::clock() {
    if (lines.valid())
        steer.clock(bufferLength, systemInfo->cRateInt);
}

bool ZMDelay::prepare() {
    // Reading starts at 0 over cleared samples, so the first delayLength outputs are silent; a
    // negative delayLength clears nothing.
    lines.clear(static_cast<unsigned>(steer.delayLength > 0 ? steer.delayLength : 0));
    steer.readPosition = 0.0f;
    steer.readIncrement = 1.0f;
    steer.writeIndex = steer.delayLength;
    return true;
}

void ZMDelay::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    ZMDelaySteering s = steer;
    const unsigned L = bufferLength;
    float* const bl = lines.left;
    float* const br = lines.right;
    const float fb = echo.feedback;
    const float w = echo.width;
    const float dry = dryGain;
    const float wet = wetGain;
    for (int i = 0; i < count; ++i) {
        // Indices advanced at the end of the previous sample are brought into range before they
        // are used.
        s.wrap(L);
        float eL, eR;
        s.read(lines, L, eL, eR);
        const float fL = static_cast<float>(echo.filterLeft->process(eL));
        const float fR = static_cast<float>(echo.filterRight->process(eR));
        // Feedback uses the unfiltered echo; the filters act only on the output. At feedback 0.98,
        // each pass lowers the echo by about 0.18 dB.
        bl[s.writeIndex] = left[i] + 1e-10f + eL * fb;
        br[s.writeIndex] = right[i] + 1e-10f + eR * fb;
        // Width crosses the filtered echoes: 0 keeps each side, 1 swaps them, and 0.5 sends their
        // average to both.
        left[i] = left[i] * dry + wet * ((1.0f - w) * fL + w * fR);
        right[i] = right[i] * dry + wet * (w * fL + (1.0f - w) * fR);
        s.readPosition += s.readIncrement;
        s.writeIndex += 1;
    }
    steer = s;
    // A non-finite or huge output clears lines and filters, so the next block starts from silence.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMDelay::blockprocessWet(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    ZMDelaySteering s = steer;
    const unsigned L = bufferLength;
    float* const bl = lines.left;
    float* const br = lines.right;
    for (int i = 0; i < count; ++i) {
        s.wrap(L);
        float eL, eR;
        s.read(lines, L, eL, eR);
        bl[s.writeIndex] = left[i] + echo.feedback * eL;
        br[s.writeIndex] = right[i] + echo.feedback * eR;
        left[i] = echo.widthRest * eL + echo.width * eR;
        right[i] = echo.widthRest * eR + echo.width * eL;
        s.readPosition += s.readIncrement;
        s.writeIndex += 1;
    }
    steer = s;
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMDelay::getParameterValueString(unsigned index, float x, char* text) {
    if (index > 3)
        return;
    if (index == 0 && sizeMode == 1) {
        // Uses the same rounding as setsize, so the label names the length actually chosen.
        ZMFormatValueText(text, "%s", kSyncLabels[syncIndex(x)]);
    } else if (index == 0 && sizeMode == 2) {
        ZMLibrary::converttonotes(unitRange(x) * 126.0f + 0.5f, text);
    } else {
        // Example: 0.5 is shown as "50.00 %".
        ZMFormatValueText(text, "%3.2f %%", x * 100.0f);
    }
}

float ZMDelay::getNumSteps(unsigned index) const {
    // 127 steps cover the note numbers 0 .. 126 used by note mode.
    return index == 0 && sizeMode == 2 ? 127.0f : 0.0f;
}
