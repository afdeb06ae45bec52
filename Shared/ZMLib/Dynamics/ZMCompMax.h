#pragma once
// Compressor and maximiser of the effect library ("zmcompmax"): a compressor
// with a fixed -20 dBFS threshold whose ratio and make-up follow "comp", fed
// by a peak holder on the signed channel sum with a tempo-synced linear
// release and smoothed by a low-pass whose corner attribute 0 chooses; then
// a soft-knee maximiser on the left channel that lifts quiet material by up
// to 18 dB and holds peaks at 0 dBFS. "mx" blends the maximiser in, the mix
// from setdrywet blends the result with the input. Attribute 2 feeds the
// maximiser the dry input ("Parallel") or the compressed one ("Serial").
//
// Parameters: 0 "comp", 1 "rel" (compressor release, 1/16 .. 1/1),
// 2 "mx", 3 "rel_c" (maximiser release, 1/4 .. 2/1). Library conventions
// 1, 3, 4 and 7 apply (Effects/LibraryConventions.md).
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

class ZMCompMax : public ZMEffect, public ZMAligned {
public:
    static constexpr int kNumReleases = 13;

    // Release state of one detector: its length in beats, samples and
    // milliseconds, and the per-sample fall for a unit peak.
    struct Release {
        float beats = 1.0f;
        float samples = 0.0f;
        float ms = 0.0f;
        float reciprocal = 0.0f;
    };
    // Peak holder with a linear fall to 0 over the release.
    struct PeakHold {
        float peak = 0.0f;
        float decrement = 0.0f;
    };

    // [main] Joins the tempo-client list when there is one.
    ZMCompMax(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMCompMax() override;

    // [audio, main] Both release lengths from the stored beat lengths.
    void onBPMChange() override;
    // [main]
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] 0: detector smoothing corner; 2: maximiser input.
    void setAttribute(int index, int value) override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio]
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix target, linear.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // Compressor gain factor for a smoothed detector level y at the current
    // threshold. [any]
    float compressorGain(float y) const;
    // Maximiser gain target in dB for a peak. [any]
    static float maximiserTarget(float peak);

    float releaseBeats[kNumReleases];
    Release compRelease;  // "rel"
    Release maxRelease;   // "rel_c"
    int relIndex = 0;
    int relCIndex = 0;

    int cornerChoice = 1;  // attribute 0
    int maxInput = 0;      // attribute 2: 0 parallel, 1 serial
    float corner = 100.0f;
    float smoothA = 0.0f;  // t / (1 + t)
    float smoothB = 0.0f;  // (1 - t) / (1 + t)

    float s = 0.0f;       // sqrt(0.7481 comp): slope -s, make-up 10 s
    float makeUp = 0.0f;  // 10 s dB

    PeakHold compDetector;
    PeakHold maxDetector;
    ZMKernels::ZMBilinearSmoother smoother;
    float maxGainTarget = 0.0f;  // dB

    float mixTarget = 1.0f;
    ZMSampleRamp<float> maxGainRamp;    // dB
    ZMSampleRamp<float> thresholdRamp;  // dBFS, to -20
    ZMSampleRamp<float> inputRamp;      // attribute 2 as a float
    ZMSampleRamp<float> mixRamp;
    ZMSampleRamp<float> mxRamp;

private:
    void updateRelease(Release& r, float beats);
    void updateSmoothing();
    void restartSignalState();
};
