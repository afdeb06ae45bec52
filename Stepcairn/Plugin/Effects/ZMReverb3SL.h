#pragma once
// REVERB 2 module (FX id 15, internal name "Reverb"): a stereo reverb of the
// Freeverb design. The mono sum of the input feeds, per channel, eight
// parallel feedback comb filters with one-pole damping and four series
// all-passes (the right channel's delays 23 samples longer); a width stage
// mixes the two channels and a high-pass ZMBsmallfilter per channel shapes
// the result. The delays are fixed numbers of samples at every sample rate.
// It is a tail module: the reverb keeps sounding after its run until its
// output has stayed quiet for 44100 samples (tested whether fed or not).
//
// blockprocessWet leaves dry plus reverb in the buffers (the dry signal is
// scaled only in the "Dry + Feed" output mode); the effect run plays it
// without its own mixer. Control work runs inside the module every 32
// samples of its own processing (selfclock); clock() does nothing.
//
// Parameters (the values start at 0 and are not sent at construction; the
// defaults are 0.5, 0.5, 0.5, 1.0, 0.0): 0 "Size" (comb feedback 0.7 to
// 0.98), 1 "Damp" (d1 = 0.4 v), 2 "Width", 3 "Filter" (high-pass
// coefficient v^4; at 0 the reverb passes unfiltered), 4 unnamed: the
// level, or the pan position in the panned modes. Attribute 4: the output
// mode (ZMTailEffect::OutputMode).
//
// Threads: construction and destruction on the main thread; everything
// else on the audio thread, except names, option lists and value texts,
// which the editor reads on the main thread. Nothing allocates after
// construction.
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"
#include "Shared/ZMLib/Reverbs/ZMCombAllpassNetwork.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include <memory>
#include <string>
#include <vector>

class ZMReverb3SL : public ZMTailEffect {
public:
    static constexpr int kFxId = 15;
    static constexpr int kNumParams = 5;

    // Parameter 4 (kLevel, unnamed) is the level, or the pan position in the
    // panned output modes.
    enum Param : unsigned { kSize = 0, kDamp = 1, kWidth = 2, kFilter = 3, kLevel = kMixParam };
    static constexpr int kNumCombs = ZMCombAllpassNetwork::kNumCombs;
    static constexpr int kNumAllpasses = ZMCombAllpassNetwork::kNumAllpasses;
    static constexpr int kStereoSpread = ZMCombAllpassNetwork::kStereoSpread;
    static constexpr const int* kCombLengths = ZMCombAllpassNetwork::kCombLengths;
    static constexpr const int* kAllpassLengths = ZMCombAllpassNetwork::kAllpassLengths;
    static constexpr float kInputGain = ZMCombAllpassNetwork::kInputGain;
    static constexpr float kWetScale = 1.05f;
    static constexpr float kAllpassFeedback = ZMCombAllpassNetwork::kAllpassFeedback;
    static constexpr float kOutputFloor = 0.0002f;  // reverb outputs below this become 0
    static constexpr int kControlPeriod = 32;

    // [main] Not feeding, silent, with empty buffers, comb feedback 0.84, no
    // damping, width target 1 and no output filtering. The FX bank passes id
    // 15.
    ZMReverb3SL(int id, ZMSystemInfo& info);
    // [main] Frees the filters and the buffers.
    ~ZMReverb3SL() override;

    // [audio] Zeroes the two output filters (states and coefficient), every
    // comb and all-pass index, the comb damping states and all buffers.
    void reset() override;
    // [audio] reset without the output filters.
    void mute();
    // [audio] The effect run never prepares a tail module. Output filters
    // zeroed, output, feed and filter ramps restarted (the feed at 1 while
    // fed), control counter 0, buffers zeroed (indexes and damping states
    // stay). Returns true.
    bool prepare() override;
    // [audio] Nothing (the module clocks itself).
    void clock() override;
    // [any] True.
    bool needsClock() const override { return true; }

    // [audio] Stores the value; "Size" sets the comb feedback 0.28 v + 0.7,
    // "Damp" d1 = 0.4 v, "Width" the width target (v brought into 0 ... 1, NaN
    // as 0).
    void setParameter(unsigned index, float value) override;
    // [audio] Attribute 4: the output mode brought into 0 to 5; others ignored.
    void setAttribute(int index, int value) override;
    // [any] The output mode for 4, else 0.
    int getAttribute(int index) const override;
    // [main] The six output-mode names for 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Processes count samples in place (any count): dry plus reverb.
    // The silence test sums whole control periods of the module's own grid, so
    // the output does not depend on how calls cut them; once the tail is unfed
    // and silent a call leaves the rest dry.
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio] The same processing one sample at a time, the combs and
    // all-passes through processleft and processright: the reference that
    // blockprocessWet (each control period's combs four lanes at a time) is
    // held to, sample for sample.
    void blockprocessWetPerSample(float* left, float* right, int count);
    // [audio] One sample of the left or right reverb (combs, then all-passes).
    float processleft(float in);
    float processright(float in);

    using ZMEffect::getParameterValueString;
    // [main] "%3.2f" of v x 100 for 0 to 4; other indexes leave the text
    // unchanged.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // [audio] Read access for owners and tests.
    float getFeedback() const { return network.combFeedback; }
    float getDamp1() const { return network.damp1; }
    float getDamp2() const { return network.damp2; }
    float getWet1() const { return wet1; }
    float getWet2() const { return wet2; }
    float getWidth() const { return widthCurrent; }
    const ZMParamSmoother& getGainRamp(int channel) const { return channel == 0 ? gainLeft : gainRight; }
    const ZMParamSmoother& getFeedRamp() const { return feedRamp; }
    const ZMParamSmoother& getDryFeedRamp() const { return dryFeedRamp; }
    const ZMParamSmoother& getFilterRamp() const { return filterRamp; }
    double getFilterCoefficient(int channel) const { return (channel == 0 ? filterLeft : filterRight)->f; }
    float getLastReverbInput() const { return lastInput; }
    int getControlCounter() const { return controlCounter; }

    // [audio] The runs go through AVX where the processor has it (the same
    // output as the x86-64 baseline); false keeps them on the baseline, true
    // returns to AVX if the processor has it. Tests compare the two.
    void useAvx(bool on);
    bool usesAvx() const { return avxPath; }

private:
    void selfclock();
    // Samples up to the end of the current control period (n of them, the
    // tick not included).
    void processRun(float* left, float* right, int n);
    // processRun's body, compiled for the baseline and for AVX.
    template <bool Wide>
    void processRunBody(float* left, float* right, int n);
    void processRunBaseline(float* left, float* right, int n);
#if ZM_AVX_BUILDS
    void processRunAvx(float* left, float* right, int n);
#endif
    // At the end of a control period: the silence test over the period and
    // the control work. True when the tail has decayed unfed (the rest of
    // the call stays dry).
    bool endPeriod();
    void clearBuffers();

    ZMParamSmoother gainLeft;
    ZMParamSmoother gainRight;
    ZMParamSmoother feedRamp;
    ZMParamSmoother dryFeedRamp;
    ZMParamSmoother filterRamp;
    int controlCounter = 0;
    double periodSumL = 0.0;  // reverb magnitudes summed over the current period
    double periodSumR = 0.0;
    int outputMode = 0;

    float wetScale = kWetScale;
    float wet1 = 0.0f;
    float wet2 = 0.0f;
    float widthTarget = 1.0f;
    float widthCurrent = 0.0f;
    float widthStep = 0.0f;
    float lastInput = 0.0f;

    // The combs and all-passes: 16-byte aligned lines the memory manager
    // does not clear (the module clears them itself).
    ZMCombAllpassNetwork network{nullptr, false};
    std::unique_ptr<ZMBsmallfilter> filterLeft;
    std::unique_ptr<ZMBsmallfilter> filterRight;
    bool avxPath = ZMCpuHasAvx();
};
