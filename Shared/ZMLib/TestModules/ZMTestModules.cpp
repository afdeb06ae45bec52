/*
 * Three test modules built on ZMEffect. ZMBtest only stores its values. ScratchTest sizes two
 * buffers for 16 sequencer steps when it is built, and prepare restarts a run. Each wet block then
 * appends input until the buffers are full and reads them back at an interpolated, wave-swung
 * position, crossfading by a sample counter. ZMTestFX feeds the left channel to its pitch detector
 * one sample at a time and overwrites it with a sine that is retuned whenever the detected note
 * changes.
 */
#include "Shared/ZMLib/TestModules/ZMTestModules.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMWaveShapes.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ZMBtest::ZMBtest(int id, float*, ZMSystemInfo& info) : ZMEffect(id, 3, info, nullptr) {}

void ZMBtest::setParameter(unsigned index, float x) {
    if (index < 3)
        values[index] = x;
}

void ZMBtest::setAttribute(int, int) {}

void ZMBtest::reset() {}

ScratchTest::ScratchTest(long id, QXSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      stepInfo(&info) {
    std::snprintf(effectName, kZMEffectNameSize, "ScratchTest");
    const char* const names[4] = {"shift", "scale", "speed", "off"};
    nameParameters(names, 4);
    // Example: 5512.5 samples per step gives 88200 entries. A step length that is not positive, or
    // one that gives 1e8 samples or more, gives 0 and leaves only the two guard entries.
    const double steps = 16.0 * info.samplesPerStep;
    recordLength = steps > 0.0 && steps < 1e8 ? static_cast<unsigned>(steps) : 0;
    // Two guard entries: the read position may reach the write index, and
    // the interpolation reads the entry after it.
    if (!bufferLeft.alloc(recordLength + 2) || !bufferRight.alloc(recordLength + 2))
        playState = 1;
    // With speed 0 the wave input is the constant off, so for the sine shape wave is 0 and the
    // replay reads at 0.5 entries per sample.
    const float starts[4] = {0.5f, 0.5f, 0.0f, 0.0f};
    for (unsigned i = 0; i < 4; ++i)
        setParameter(i, starts[i]);
}

void ScratchTest::setParameter(unsigned index, float x) {
    if (index < 4)
        values[index] = x;
}

void ScratchTest::setAttribute(int index, int value) {
    if (index == 0)
        waveform = value;
}

int ScratchTest::getAttribute(int index) const {
    return index == 0 ? waveform : 0;
}

void ScratchTest::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == 0)
        out.insert(out.end(), {"sin", "tri", "tripow", "pow"});
}

bool ScratchTest::prepare() {
    const double step = stepInfo->samplesPerStep;
    // Phase grows by 1 per sequencer step, so it reaches 16 when the 16 steps end.
    phaseIncrement = step > 0.0 ? static_cast<float>(1.0 / step) : 0.0f;
    phase = 0.0f;
    recording = true;
    writeIndex = 0;
    readPosition = 0.0f;
    sampleCount = 0;
    const double end = 16.0 * step;
    fadeEnd = end > 0.0 && end < 4e9 ? static_cast<unsigned>(end) : 0;
    return true;
}

float ScratchTest::wave(int shape, float e) {
    switch (shape) {
    case 0:
        // 12.566371 is 4 pi, so the sine runs two periods per unit of e.
        return std::sin(12.566371f * e);
    case 1:
        return zmtri(e);
    case 2:
        return zmtripow(e);
    case 3:
        return zmpowi(e);
    default:
        return 0.0f;
    }
}

void ScratchTest::blockprocessWet(float* left, float* right, int count) {
    // playState 1 marks a failed allocation.
    if (count <= 0 || playState == 1 || bufferLeft.empty())
        return;
    ZMDenormalGuard guard;
    float* const bl = bufferLeft.data();
    float* const br = bufferRight.data();
    // A broken recording would replay for the rest of the run: after a call
    // whose input or output is broken the recording starts over from
    // silence.
    bool broken = anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f);
    // The step length is read again here and may differ from the one the buffers were sized for,
    // so recording stops at whichever of the two lengths comes first.
    const double fullLength = 16.0 * stepInfo->samplesPerStep;
    for (int i = 0; i < count && recording; ++i) {
        if (writeIndex >= recordLength || static_cast<double>(writeIndex) >= fullLength) {
            recording = false;
            break;
        }
        bl[writeIndex] = left[i];
        br[writeIndex] = right[i];
        ++writeIndex;
        if (static_cast<double>(writeIndex) >= fullLength || writeIndex >= recordLength)
            recording = false;
    }

    const float shift = values[0];
    const float scale = values[1];
    const float speed = values[2];
    const float off = values[3];
    // Signed, so a fadeEnd below 40 gives a negative start instead of wrapping.
    const long long fadeOutStart = static_cast<long long>(fadeEnd) - kFade;
    for (int i = 0; i < count; ++i) {
        phase += phaseIncrement;
        const float e = phase * 8.0f * speed + off;
        // Example: shift 0.5, scale 0.5 and a wave value of 1 give 1.25 entries per sample. A
        // negative step reads backwards until the position drops below 0 and restarts there.
        const float readStep = shift + 1.5f * scale * wave(waveform, e);
        // Outside the recorded part (or not a number) the replay starts over.
        if (!(readPosition >= 0.0f) || readPosition > static_cast<float>(writeIndex))
            readPosition = 0.0f;
        // j never exceeds writeIndex, which never exceeds recordLength, so j + 1 stays inside the
        // buffer. Example: position 3.25 gives j 3 and f 0.25.
        unsigned j = static_cast<unsigned>(readPosition);
        if (j > writeIndex)
            j = writeIndex;  // float rounding of a position just above the index
        const float f = readPosition - static_cast<float>(j);
        const float vL = bl[j] + f * (bl[j + 1] - bl[j]);
        const float vR = br[j] + f * (br[j + 1] - br[j]);
        if (std::isfinite(readStep))
            readPosition += readStep;

        const long long c = sampleCount;
        // Example with fadeEnd 88200: counts 0 to 39 blend toward the replay with weights 0 to
        // 0.975. Counts up to 88160 play the replay alone. Counts 88161 to 88200 blend back with u
        // from 0.025 to 1.0.
        if (c <= kFade - 1) {
            const float w = static_cast<float>(c) * 0.025f;
            left[i] += (vL - left[i]) * w;
            right[i] += (vR - right[i]) * w;
        } else if (c <= fadeOutStart) {
            left[i] = vL;
            right[i] = vR;
        } else if (c > static_cast<long long>(fadeEnd)) {
            // sampleCount stops advancing here, so every later block of the run breaks at its
            // first sample and leaves the input as it is, while phase and readPosition still move
            // once per block.
            break;
        } else {
            const float u = static_cast<float>(c - fadeOutStart) * 0.025f;
            left[i] = vL * (1.0f - u) + left[i] * u;
            right[i] = vR * (1.0f - u) + right[i] * u;
        }
        ++sampleCount;
    }
    broken = anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f) || broken;
    // Zeroing replaces the recording with silence; writeIndex, recording and the counters keep
    // their values.
    if (broken) {
        std::fill(bufferLeft.begin(), bufferLeft.end(), 0.0f);
        std::fill(bufferRight.begin(), bufferRight.end(), 0.0f);
    }
}

void ScratchTest::getParameterValueString(unsigned index, float x, char* text) {
    // Shift is shown at twice the scale of the others; indices above 3 write nothing.
    if (index == 0)
        ZMFormatValueText(text, "%3.2f", x * 200.0f);
    else if (index <= 3)
        ZMFormatValueText(text, "%3.2f", x * 100.0f);
}

ZMTestFX::ZMTestFX(int id, ZMSystemInfo& info) : ZMEffect(id, 4, info, nullptr), detector(info, 24) {
    std::snprintf(effectName, kZMEffectNameSize, "TEst");
    const char* const names[4] = {"a", "b", "c", "d"};
    const float starts[4] = {0.2f, 0.7f, 0.7f, 0.7f};
    nameParameters(names, 4);
    for (unsigned i = 0; i < 4; ++i)
        setParameter(i, starts[i]);
    // The destructor removes the client through the same system information.
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMTestFX::~ZMTestFX() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMTestFX::setParameter(unsigned index, float x) {
    if (index >= 4)
        return;
    values[index] = x;
    detector.setParameter(static_cast<int>(index), x);
}

void ZMTestFX::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == 4)
        out.insert(out.end(), {"Linear", "Equal", "Dry + Wet", "Wet + Dry", "Wet Only", "Wet Pan", "Dry + Wet Pan"});
}

void ZMTestFX::blockprocessWet(float* left, float* /*right: passes unchanged*/, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    int lastNote = detector.currentNote;
    for (int i = 0; i < count; ++i) {
        // One sample per call, so the retune lands on the sample where the detected note changes.
        detector.analyse(left + i, 1);
        if (detector.currentNote != lastNote) {
            // Radians per sample: 440 Hz at 44100 Hz gives about 0.0627.
            oscillatorIncrement = ZMKernels::noteFrequency(*systemInfo, static_cast<float>(detector.currentNote))
                                  * 6.2831855f / systemInfo->sampleRate;
            lastNote = detector.currentNote;
        }
        oscillatorPhase += oscillatorIncrement;
        // Keeps the phase in [-pi, pi) while the increment stays below 2 pi.
        if (oscillatorPhase >= 3.14159265f)
            oscillatorPhase -= 6.2831855f;
        left[i] = ZMKernels::polySine(oscillatorPhase);
    }
}

void ZMTestFX::getParameterValueString(unsigned, float x, char* text) {
    ZMFormatValueText(text, "%3.2f", x * 100.0f);
}
