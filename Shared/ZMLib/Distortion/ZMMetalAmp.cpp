/*
 * Turns the four parameter values into section coefficients and two gain-ramp targets;
 * onSRATEChange rebuilds the fixed sections, and rebuilds the bands and shelf from the stored
 * values. blockprocess runs the left input in pieces of 32: first the front half per sample into a
 * buffer, then the shaper over that buffer, then the back half, writing the same result to both
 * outputs. The ramps and the chain's states are copied into locals for the block and written back
 * at its end.
 */
#include "Shared/ZMLib/Distortion/ZMMetalAmp.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace ZMMetalAmpSections;

// The 750 Hz and 3600 Hz bands' bandwidth pair.
constexpr float kMidHalfWidth = 1.4142135f, kMidFullWidth = 0.9999999f;
constexpr float kRampSnap = 1e-7f;
constexpr float kBrokenLevel = 1e30f;

}  // namespace

ZMMetalAmp::ZMMetalAmp(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      drive(&info, kRampSnap),
      output(&info, kRampSnap) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "ZMMetalAmp");
    onSRATEChange();
    const char* const names[kNumParams] = {"DrvdB", "L", "M", "T"};
    const float starts[kNumParams] = {1.0f, 0.1799f, 0.5999f, 1.0f};
    startParameters(names, starts, kNumParams);
}

void ZMMetalAmp::onSRATEChange() {
    const float fs = systemInfo->sampleRate;
    chain.lowCut.set(warp(kLowCutHz, kStagePi, fs));
    chain.outputLowPass.set(warp(kOutputHz, kOutputPi, fs, kLargeFifthTerm));
    // The bands and the shelf follow the new rate with the present settings.
    setPeak(chain.mid, kMidHz, 36.0f * midValue - 18.0f, kMidHalfWidth, kMidFullWidth, fs);
    setPeak(chain.low, kLowHz, 30.0f * lowValue - 12.0f, kLowHalfWidth, kLowFullWidth, fs);
    // Treble 1.0 gives A = 1.05925^24 = 3.98, a corner of about 5573 Hz and a lift of 14.85.
    corner = setShelf(chain.shelf, chain.shelfLift, 24.0f * trebleValue, fs);
    setPeak(chain.presence, kPresenceHz, -4.0f * trebleValue, kMidHalfWidth, kMidFullWidth, fs);
}

void ZMMetalAmp::updateOutputLevel() {
    // Defaults: drive 1.0 holds the level at -14 dB, and L 0.1799 gives a -6.60 dB band and -2.64
    // dB of compensation, so the level is -11.36 dB, 0.270 linear, for a target of 0.379.
    const double linear = std::pow(10.0, static_cast<double>(levelClampedDb - lowCompensationDb) / 20.0);
    output.setTarget(static_cast<float>(1.4 * linear));
}

void ZMMetalAmp::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    const float x = ZMClampUnit(value);
    const float fs = systemInfo->sampleRate;
    switch (index) {
    case 0:
        driveValue = x;
        // Drive runs from -12 dB (0.251) at x = 0 to 48 dB (251) at x = 1.
        drive.setTarget(static_cast<float>(std::pow(10.0, static_cast<double>(60.0f * x - 12.0f) / 20.0)));
        // 10 - 48 x spans 10 to -38, so only the -14 floor takes effect, for x above 0.5.
        levelClampedDb = std::clamp(10.0f - 48.0f * x, -14.0f, 40.0f);
        updateOutputLevel();
        break;
    case 1: {
        lowValue = x;
        const float gainDb = 30.0f * x - 12.0f;
        setPeak(chain.low, kLowHz, gainDb, kLowHalfWidth, kLowFullWidth, fs);
        // A stronger low band lowers the output: x = 1 gives 18 dB and takes 7.2 dB off the level.
        lowCompensationDb = 0.4f * gainDb;
        updateOutputLevel();
        break;
    }
    case 2:
        midValue = x;
        setPeak(chain.mid, kMidHz, 36.0f * x - 18.0f, kMidHalfWidth, kMidFullWidth, fs);
        break;
    case 3:
        trebleValue = x;
        corner = setShelf(chain.shelf, chain.shelfLift, 24.0f * x, fs);
        setPeak(chain.presence, kPresenceHz, -4.0f * x, kMidHalfWidth, kMidFullWidth, fs);
        break;
    default:
        break;
    }
}

void ZMMetalAmp::clock() {
    drive.clock();
    output.clock();
}

void ZMMetalAmp::setdrywet(float) {}

void ZMMetalAmp::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    // The local ramp copies are written back after the loop, so the next block continues each ramp
    // from where this one stopped.
    ZMSampleRamp<float> g = drive, level = output;
    PairRunner run(chain);
    // The left signal runs in the low lane; the other lane stays silent.
    constexpr int kPiece = 32;
    // work holds one piece of front outputs; shapeBlock takes at most 64 values, and 32 stays
    // within that.
    alignas(16) float work[kPiece];
    float outGain[kPiece];
    for (int start = 0; start < count; start += kPiece) {
        const int n = std::min(kPiece, count - start);
        float* const l = left + start;
        float* const r = right + start;
        for (int i = 0; i < n; ++i)
            _mm_store_ss(work + i, run.front(_mm_load_ss(l + i), g.advance()));
        // The output gains for the piece are drawn ahead of the back half, one per sample, so the
        // level ramp still advances once per sample.
        for (int i = 0; i < n; ++i)
            outGain[i] = level.advance();
        shapeBlock(work, n, kShaperExponent);
        for (int i = 0; i < n; ++i) {
            // Only lane 0, the left signal, is used.
            const float y = _mm_cvtss_f32(run.back(_mm_load_ss(work + i), outGain[i]));
            l[i] = y;
            r[i] = y;
        }
    }
    // The states are stored before the check, so a clearStates below is what remains after a
    // broken block.
    run.keep(chain);
    drive = g;
    output = level;
    // Left and right hold the same values here; a non-finite or huge output clears every section's
    // states but keeps the block already written.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), kBrokenLevel))
        chain.clearStates();
}

void ZMMetalAmp::getParameterValueString(unsigned, float, char* out) {
    ZMFormatValueText(out, "%s", "todo");
}
