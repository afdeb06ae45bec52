#pragma once
// Iceberg delay of the effect library (internal name "Iceberg_Delay"): a
// stereo feedback delay with a state-variable filter in the loop. The level
// of the echoes (gain x the smaller of the two signed reads, through a peak
// follower and a smoother) opens the filter along a note scale; while the
// input runs, the resonance rises to the level of the "Min" / "Low" / "Med" /
// "Max" option and sinks back over 100 s after the input stops. The
// filter's frequency and damping come from the 11 x 11 grids s121FILTER1
// and s121FILTER2 (row: resonance, column: cutoff), blended bilinearly.
// Time changes glide over 16 ms. The loop shares its follower, smoother,
// 60 Hz high-pass, saturator and lines with ZMDynPitchDelay.
//
// Parameters: 0 "Time" (3.9875 x + 0.0125 beats), 1 "Feed" (0.989 x / (1 +
// 0.134 r)), 2 "Amount" (follower gain 8 x), 3 "Rate" (60 x - 12 Hz for the
// smoother, and the release time). Every value text is "todo". Attributes:
// 2 resonance "Min", "Low", "Med", "Max"; 3 filter "LP", "BP", "HP".
//
// Library conventions (Effects/LibraryConventions.md) 1 to 7: the lines
// follow the sample rate, allocated only by onSRATEChange; options outside
// their lists are brought into them.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMLevelLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <string>
#include <vector>

class ZMIcebergDelay : public ZMEffect {
public:
    static constexpr int kNumParams = 4;
    static constexpr int kNumResonances = 4;
    static constexpr int kNumModes = 3;

    // [main] Joins the tempo-client list of info; the list is not used.
    ZMIcebergDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMIcebergDelay() override;

    // [audio, main] The delay target for the tempo.
    void onBPMChange() override;
    // [main, handshake] Constants and lines for the rate, then onBPMChange.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] 2 the resonance option (held to 0 .. 3), 3 the filter mode
    // (held to 0 .. 2); others are ignored.
    void setAttribute(int index, int value) override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio] Glide, ramps and the filter's cutoff column.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The mix target.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] Resonance position p = 2.5 r g for a gate level g.
    float resonancePosition(float gate) const { return resonanceScale * 10.0f * gate; }

    float beats = 0.0f;
    float delayTarget = 0.0f;
    ZMKernels::ZMGlide glide;  // of the delay, 16 ms
    int resonance = 2;         // r
    int mode = 0;
    float resonanceScale = 0.5f;  // 0.25 r
    float feedBase = 0.0f;        // 0.989 x Feed
    float feedTarget = 0.0f;
    float gainTarget = 0.0f;
    float mixTarget = 0.6498f;
    float slope = 62.0f;  // cutoff note = slope x e + offset
    float offset = 62.0f;
    float note = 62.0f;  // the cutoff note of the last clock
    int column = 0;
    float columnFraction = 0.0f;
    float releaseCoeff = 0.0f;
    float inputCoeff = 0.0f;  // 200 ms
    float gateCoeff = 0.0f;   // 99999.875 ms
    ZMLevelLines::ZMSmootherCoefficients smoother;
    ZMLevelLines::ZMSmootherCoefficients highPass;
    float exponent = 0.4f;
    ZMSampleRamp<float> delay;
    ZMSampleRamp<float> gain;
    ZMSampleRamp<float> modeLeft;
    ZMSampleRamp<float> modeRight;
    ZMSampleRamp<float> mix;
    ZMSampleRamp<float> feed;
    ZMLevelLines::ZMLinearPeak follower;
    ZMKernels::ZMBilinearSmoother level;  // e
    ZMLevelLines::ZMLinearPeak inputFollower;
    ZMLevelLines::ZMLinearPeak gateFollower;  // its value is the gate level
    ZMLevelLines::ZMPowerLines lines;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    std::uint32_t writeIndex = 0;

private:
    struct Svf {
        float band = 0.0f, low = 0.0f, high = 0.0f;
    };
    void runPiece(float* left, float* right, int n);
    void restartSignal();

    Svf svf[2];
    ZMKernels::ZMBilinearSmoother lowLeft;
    ZMKernels::ZMBilinearSmoother lowRight;
    int periodLeft = 0;
};
