/*
 * Implements a compressor followed by a maximiser on a stereo pair. Per sample, a peak detector on
 * L + R feeds a bilinear smoother and a dB-domain gain curve. A second peak detector, fed the raw
 * or the compressed left channel as attribute 2 chooses, sets the target of a ramped maximiser
 * gain. The mx and mix controls then blend the compressed, maximised and dry signals. Release
 * times are kept in beats and turned into samples whenever tempo or sample rate changes; for this
 * the constructor registers with the BPM change manager and the destructor leaves it.
 */
#include "Shared/ZMLib/Dynamics/ZMCompMax.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kReleaseList[ZMCompMax::kNumReleases] = {0.25f, 0.333333f, 0.5f, 0.666666f, 1.0f,  1.333333f, 2.0f,
                                                         3.0f,  4.0f,      6.0f, 8.0f,      12.0f, 16.0f};
constexpr float kCornerTable[5] = {1000.0f, 100.0f, 50.0f, 10.0f, 0.0f};  // Hz per attribute-0 option
constexpr float kDbToGain = 0.1151292f;                                   // ln 10 / 20

const char* const kRelTexts[9] = {"1/16", "1/8T", "1/8", "1/4T", "1/4", "1/2T", "1/2", "3/4", "1/1"};
const char* const kRelCTexts[7] = {"1/4", "1/2T", "1/2", "3/4", "1/1", "6/4", "2/1"};

// trunc(scale x + offset) when it lies in 0 .. 12, else -1 (NaN included).
int releaseIndex(float x, float scale, float offset) {
    const float f = x * scale + offset;
    if (!(f >= 0.0f) || !(f < static_cast<float>(ZMCompMax::kNumReleases)))
        return -1;
    return static_cast<int>(f);
}

}  // namespace

ZMCompMax::ZMCompMax(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      maxGainRamp(&info, -1e-7f, 1e-7f),
      thresholdRamp(&info, -1e-7f, 1e-7f),
      inputRamp(&info, -1e-7f, 1e-7f),
      mixRamp(&info, -1e-7f, 1e-7f),
      mxRamp(&info, -1e-7f, 1e-7f) {
    for (int i = 0; i < kNumReleases; ++i)
        releaseBeats[i] = kReleaseList[i];
    std::snprintf(effectName, kZMEffectNameSize, "zmcompmax");
    thresholdRamp.setTarget(-20.0f);
    mixTarget = 1.0f;
    mixRamp.setTarget(1.0f);
    // The release conversion runs here and again whenever rel or rel_c picks a new index.
    onSRATEChange();
    const char* const names[4] = {"comp", "rel", "mx", "rel_c"};
    const float starts[4] = {0.7098f, 0.7499f, 1.0f, 0.5798f};
    startParameters(names, starts, 4);
    // Option 1 selects the 100 Hz corner; attribute 2 at 0 makes the maximiser detect the
    // uncompressed input.
    setAttribute(0, 1);
    setAttribute(2, 0);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

// This pairs with addClient in the constructor, so the manager keeps no pointer to a destroyed
// module.
ZMCompMax::~ZMCompMax() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMCompMax::updateRelease(Release& r, float beats) {
    r.beats = beats;
    // Beats become samples, then milliseconds, then samples again through samplesPerMs. With 24000
    // samples per beat at 48000 Hz and samplesPerMs 48, 2 beats give 48000 samples, 1000 ms and a
    // reciprocal near 1/48000.
    r.samples = beats * systemInfo->samplesPerBeatF;
    r.ms = r.samples * 999.99994f / systemInfo->sampleRate;
    // A zero-length release gives a huge reciprocal instead of a division by 0, so the peak drops
    // at once.
    r.reciprocal = 1.0f / (r.ms * systemInfo->samplesPerMs + 1e-9f);
}

void ZMCompMax::onBPMChange() {
    updateRelease(compRelease, compRelease.beats);
    updateRelease(maxRelease, maxRelease.beats);
}

void ZMCompMax::onSRATEChange() {
    onBPMChange();
}

void ZMCompMax::updateSmoothing() {
    const float sr = systemInfo->sampleRate;
    const float lo = 0.000040690105f * sr;
    const float hi = 0.46382192f * sr;
    // Option 4 (0 Hz) is raised to the lower bound, 1.95 Hz at 48000 Hz; the upper bound there is
    // about 22263 Hz.
    const float hz = corner < lo ? lo : (corner > hi ? hi : corner);
    const float t = ZMKernels::tangentWarp(hz, sr, 1.333333f);
    smoothA = t / (1.0f + t);
    smoothB = (1.0f - t) / (1.0f + t);
}

void ZMCompMax::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0: {
        // s is the reduction in dB per dB over the threshold, and makeUp adds back 10 s dB: at the
        // start value 0.7098, s is about 0.729 and makeUp is 7.29 dB.
        const float c = 0.7481f * x;
        s = c > 0.0f ? std::sqrt(c) : 0.0f;  // NaN and negative values give no compression
        makeUp = 10.0f * s;
        break;
    }
    case 1: {
        // A value outside the 13 entries keeps the previous release.
        const int i = releaseIndex(x, 8.0f, 0.5f);
        if (i >= 0) {
            relIndex = i;
            updateRelease(compRelease, releaseBeats[i]);
        }
        break;
    }
    case 2:
        mxRamp.setTarget(x);
        break;
    case 3: {
        // The offset 4.5 puts rel_c's lowest setting at index 4, one beat.
        const int i = releaseIndex(x, 6.0f, 4.5f);
        if (i >= 0) {
            relCIndex = i;
            updateRelease(maxRelease, releaseBeats[i]);
        }
        break;
    }
    default:
        break;
    }
}

void ZMCompMax::setAttribute(int index, int value) {
    if (index == 0) {
        cornerChoice = value < 0 ? 0 : (value > 4 ? 4 : value);
        corner = kCornerTable[cornerChoice];
        updateSmoothing();
    } else if (index == 2) {
        maxInput = value < 0 ? 0 : (value > 1 ? 1 : value);
        inputRamp.setTarget(static_cast<float>(maxInput));
    }
}

void ZMCompMax::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == 0)
        out.insert(out.end(), {"Very Short", "Short", "Medium", "Long", "Very Long"});
    else if (index == 2)
        out.insert(out.end(), {"Parallel", "Serial"});
}

void ZMCompMax::clock() {
    inputRamp.clock();
    thresholdRamp.clock();
    maxGainRamp.clock();
    mixRamp.clock();
    mxRamp.clock();
}

void ZMCompMax::setdrywet(float x) {
    mixTarget = x;
    mixRamp.setTarget(x);
}

float ZMCompMax::compressorGain(float y) const {
    float level = ZMKernels::gainToDb(y + 1e-8f) - thresholdRamp.current;
    // Example: a smoothed level of 0 dB with the threshold at -20 dB is 20 dB over, giving 20 x
    // -0.729 + 7.29, about -7.29 dB.
    level = level > 0.0f ? (level < 120.0f ? level : 120.0f) : 0.0f;
    return std::exp((level * -s + makeUp) * kDbToGain);
}

float ZMCompMax::maximiserTarget(float peak) {
    float c = ZMKernels::gainToDb(peak + 1e-8f) + 24.0f;
    c = c > 0.0f ? (c < 120.0f ? c : 120.0f) : 0.0f;
    // A peak at or below -24 dB gives 18 dB of gain, 0 dB gives 0 dB and +24 dB gives -24 dB,
    // because r keeps growing past 2 while v stays at 0.5.
    const float r = (c + 24.0f) / 24.0f;
    const float v = 0.25f * (r < 2.0f ? r : 2.0f);
    return 24.0f + 24.0f * (4.0f * (v - v * v) - r);
}

void ZMCompMax::restartSignalState() {
    compDetector = PeakHold{};
    maxDetector = PeakHold{};
    smoother = ZMKernels::ZMBilinearSmoother{};
    maxGainRamp.jumpTo(0.0f);
}

void ZMCompMax::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    for (int i = 0; i < count; ++i) {
        const float L = left[i];
        const float R = right[i];

        const float sum = L + R;
        // The peak falls linearly by its decrement and stops at 0. A higher sum resets both peak
        // and decrement, so the fall is paced by the last captured peak; negative sums never raise
        // it.
        compDetector.peak =
            compDetector.peak - compDetector.decrement > 0.0f ? compDetector.peak - compDetector.decrement : 0.0f;
        if (sum > compDetector.peak) {
            compDetector.peak = sum;
            compDetector.decrement = sum * compRelease.reciprocal;
        }
        const float y = smoother.run(compDetector.peak, smoothB, smoothA);
        const float gc = compressorGain(y);

        // With attribute 2 at 0 the ramp sits at 0 and the maximiser sees the raw channel;
        // otherwise it sees the compressed one.
        const float mL = inputRamp.current == 0.0f ? L : gc * L;
        maxDetector.peak =
            maxDetector.peak - maxDetector.decrement > 0.0f ? maxDetector.peak - maxDetector.decrement : 0.0f;
        if (mL > maxDetector.peak) {
            maxDetector.peak = mL;
            maxDetector.decrement = mL * maxRelease.reciprocal;
        }
        maxGainTarget = maximiserTarget(maxDetector.peak);
        // The target is set on every sample, so the ramp follows the detector rather than a
        // control-period value.
        maxGainRamp.setTarget(maxGainTarget);

        maxGainRamp.advance();
        thresholdRamp.advance();
        inputRamp.advance();
        const float mix = mixRamp.advance();
        const float mx = mxRamp.advance();

        const float mR = inputRamp.current == 0.0f ? R : gc * R;
        // mx fades the maximiser in: at 0, gm is 1 and the output is the compressed signal; at 1,
        // it is gm times the detector input.
        const float gm = 1.0f + mx * (std::exp(maxGainRamp.current * kDbToGain) - 1.0f);

        const float cL = gc * L;
        const float cR = gc * R;
        const float yL = cL + mx * (gm * mL - cL);
        const float yR = cR + mx * (gm * mR - cR);
        // mix blends the result with the dry input; setdrywet moves its target.
        left[i] = L + mix * (yL - L);
        right[i] = R + mix * (yR - R);
    }
    // The check runs after the block is written, so that block keeps its values and only later
    // blocks start from rest.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignalState();
}

void ZMCompMax::getParameterValueString(unsigned index, float x, char* text) {
    if (index == 1) {
        const int i = releaseIndex(x, 8.0f, 0.5f);
        // Only indices 0 to 8 for rel, and 4 to 10 for rel_c, have texts; other indices show an
        // empty string.
        ZMFormatValueText(text, "%s", i >= 0 && i <= 8 ? kRelTexts[i] : "");
    } else if (index == 3) {
        const int i = releaseIndex(x, 6.0f, 4.5f);
        ZMFormatValueText(text, "%s", i >= 4 && i <= 10 ? kRelCTexts[i - 4] : "");
    } else {
        // Parameters 0 and 2 show as percentages.
        ZMPercentText(100.0f * x, text);
    }
}
