#pragma once
// The library's two bit crushers (internal name "bitchcrush_c"): a
// sample-and-hold driven by a phase accumulator whose capture rate is
// trunc(80 max(x, 0.0125)) x 551.25 Hz at every sample rate (every sample
// for "srate" above 1), and an amplitude quantiser, trunc(v / step) x step
// with step = "bit" / 8 held within 0.000001 .. 1.
//
// ZMBitCrushOrlo: phase 0 .. 32, quantises in double precision with the
// step's reciprocal, unsmoothed mix (setdrywet, 1 at construction):
// out = x + mix (held - x). Joins the tempo-change list of the system
// information for sample-rate changes.
//
// ZMBitCrushOrlo2: phase 0 .. 44100 (captures when int(phase + 1) changes),
// the distortion path of ZMDirtPath.h before the hold (captured
// l 0.1 h + x (1 - h) for the distortion amount h), single-precision
// quantisation re-applied to both held values when "bit" changes, and its
// mix (the base's wet-gain field) and distortion amount ramped at control
// rate from 0, so it returns its input until a mix is set and clocked.
//
// Parameters: 0 "bit", 1 "srate", 2 "dist" (the second only); values are
// stored as given, NaN counts as 0. A sample-rate change keeps the phase
// step until "srate" is sent again. Library conventions 3 and 4 apply.
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <memory>

class ZMBitCrushOrlo : public ZMEffect {
public:
    // [main] "bit" 0 and "srate" 0.22 in effect.
    ZMBitCrushOrlo(int id, ZMSystemInfo& info);
    // [main] Leaves the tempo-change list.
    ~ZMBitCrushOrlo() override;

    // [main, handshake] The rate factor 44100 / fs.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float value) override;
    // [audio] Nothing to do.
    void clock() override;
    // [audio, main] The mix, unsmoothed.
    void setdrywet(float mix) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo" for every parameter.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [any] Read access for tests.
    double quantisationStep() const { return step; }
    float phaseStep() const { return increment; }

private:
    float mix = 1.0f;
    double step = 0.000001;
    double reciprocal = 1000000.0;
    float rateFactor = 1.0f;
    float increment = 0.0f;
    float phase = 0.0f;
    float previousK = 0.0f;
    float heldLeft = 0.0f, heldRight = 0.0f;
};

class ZMBitCrushOrlo2 : public ZMEffect {
public:
    // [main] "bit" 0, "srate" 0.22, "dist" 0.22; mix 0.
    ZMBitCrushOrlo2(int id, ZMSystemInfo& info);
    ~ZMBitCrushOrlo2() override;

    // [main, handshake] sr / 44100 and 44100 / sr.
    void onSRATEChange() override;
    // [audio] Nothing when both the mix target and its step are 0.
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float value) override;
    // [audio, main] The distortion path's filters back to rest with their
    // coefficients.
    void reset() override;
    // [audio] Mix and distortion ramps recompute their step.
    void clock() override;
    // [any] True.
    bool needsClock() const override { return true; }
    // [audio, main] The mix target, kept in the base's wet-gain field.
    void setdrywet(float mix) override;
    using ZMEffect::getParameterValueString;
    // [main] Writes nothing.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [any] Read access for tests.
    float quantisationStep() const { return step; }
    float phaseStep() const { return increment; }

private:
    void restartSignal();

    float mix = 0.0f, mixStep = 0.0f;
    float dirt = 0.0f, dirtStep = 0.0f;
    std::unique_ptr<ZMBsmallfilter> highLeft, highRight, lowLeft, lowRight;
    float dirtTarget = 0.0f;
    float bit = 0.0f;
    float srate = 0.22f;
    float step = 0.000001f;
    float reciprocal = 1000000.0f;
    float rateRatio = 1.0f;   // fs / 44100
    float rateFactor = 1.0f;  // 44100 / fs
    float increment = 0.0f;
    float phase = 0.0f;
    float rawLeft = 0.0f, rawRight = 0.0f;  // captured, before quantisation
    float heldLeft = 0.0f, heldRight = 0.0f;
    float previousK = 0.0f;
};
