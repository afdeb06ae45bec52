#pragma once
// What the two comb-and-all-pass reverbs (ZMReverb, ZMReverb2) share: the
// network of ZMCombAllpassNetwork with its single feed (gain 0.015), the
// width matrix, the two output high-passes (ZMBsmallfilter), the mappings
// of the parameters 0 "Size" (feedback 0.28 v + 0.7), 1 "Strength" (wet
// 3 v), 2 "Damp" (0.4 v), 3 "Width" and 4 "Cutoff" (coefficient x^4; above
// 1 or NaN the filters keep theirs; at 0 they pass the wet signal, see
// highPass), and the one-pair path process. The modules keep their own
// block paths, mixes and control ticks.
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Reverbs/ZMCombAllpassNetwork.h"

#include <cmath>
#include <memory>

class ZMCombReverbBase : public ZMEffect {
public:
    // [main]
    ~ZMCombReverbBase() override;

    // [audio] One sample pair in place: input + wet gain x filtered wet
    // (unramped gains; positions advanced after the access).
    void process(float* left, float* right) override;
    // [audio] Zeroes both filters (coefficient included), then mute.
    void reset() override;
    // [audio] 1.
    bool prepare() override { return true; }
    // [any] True.
    bool needsClock() const override { return true; }
    using ZMEffect::getParameterValueString;
    // [main] "%3.2f %%" of x 100 for 0 to 4; otherwise nothing.
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [audio] One sample of the left or right network.
    float processleft(float x);
    float processright(float x);
    // [audio] Zeroes every line, damping state and position.
    void mute() { network.mute(); }

    float inputGain = 0.015f;
    float feedback = 0.84f;
    float wet = 1.0f / 3.0f;
    float wet1 = 0.0f;
    float wet2 = 0.0f;
    float width = 0.0f;
    float damp = 0.2f;
    float damp2 = 0.0f;
    ZMCombAllpassNetwork network;
    std::unique_ptr<ZMBsmallfilter> filterL;
    std::unique_ptr<ZMBsmallfilter> filterR;

protected:
    // [main] Allocates the lines (playState 1 when they cannot be had) and
    // builds both high-passes.
    ZMCombReverbBase(int id, int numParams, ZMSystemInfo& info);
    // [audio, main] Parameters 0 to 4: stores x and sets its mapping; Strength,
    // Damp and Width then run the control tick (clock).
    void setNetworkParameter(unsigned index, float x);
    // [audio] wet1, wet2 and damp2 from wet, width and damp.
    void tickNetwork();
    // [audio] Non-finite output: zeroes the lines and both filters' states.
    void restartSignal();
    // [audio] One step of a wet high-pass. At coefficient 0 the filter
    // passes its input, and what an earlier corner left in its low and band
    // states leaks away (time constant about 50 ms at 44.1 kHz) instead of
    // piling up the filter's anti-denormal offsets, which nothing pulls back
    // at that coefficient: the output in silence falls back to 0 rather than
    // drifting off as DC.
    static float highPass(ZMBsmallfilter& filter, float in) {
        if (filter.f != 0.0)
            return static_cast<float>(filter.process(in));
        filter.high = in - filter.low - filter.q * filter.band;
        filter.low *= kOpenLeak;
        filter.band *= kOpenLeak;
        if (std::fabs(filter.low) + std::fabs(filter.band) < kOpenFloor)
            filter.low = filter.band = 0.0;
        return static_cast<float>(filter.high);
    }

private:
    // Per-sample leak of the high-pass states at coefficient 0.
    static constexpr double kOpenLeak = 1.0 - 1.0 / 2205.0;
    // States this small are let go at once (no denormal arithmetic on paths
    // without the denormal guard).
    static constexpr double kOpenFloor = 1e-30;
};
