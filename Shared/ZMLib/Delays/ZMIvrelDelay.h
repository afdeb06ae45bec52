#pragma once
// Echo-only synced delay of the effect library: the input enters the two
// lines scaled by the wet level, each echo is saturated (e (1 - |e| / 4))
// and fed back, and the output is the echo times an output level: the
// direct input never reaches the output. One tempo-synced time from 16 note
// values (1/48 beat .. 4 beats) serves both channels and glides over 32 ms
// of control ticks; delay, feedback, level and wet level advance as one
// four-lane ramp per sample. The lines hold 1,920,000 samples at 44.1 kHz.
//
// Parameters: 0 "t" (division index int(15 x)), 1 "fb", 2 "lvl". Every
// value text is "todo". setdrywet sets the wet level (1 at construction).
//
// Library conventions (Effects/LibraryConventions.md) 1 to 7; the lines are
// sized by the sample rate (allocated only in the constructor and on a rate
// change that needs more), not by the tempo.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <cstdint>

class ZMIvrelDelay : public ZMEffect {
public:
    static constexpr int kBaseLength = 1920000;  // line length at 44.1 kHz
    static constexpr int kNumDivisions = 16;
    // Divisions per beat, 1/48 beat first.
    static const float kDivisions[kNumDivisions];
    // Lanes of the ramp vectors.
    enum Lane { kDelay = 0, kFeedback = 1, kLevel = 2, kWet = 3 };

    // [main] Joins the tempo-client list of info; the list is kept, unused.
    ZMIvrelDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMIvrelDelay() override;

    // [audio, main] The time follows the tempo (it glides there).
    void onBPMChange() override;
    // [main] Sizes the lines for the rate; lines long enough keep their
    // contents.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] The glide and the four ramps.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The wet target, linear (held to 0 .. 1, NaN as 0).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] Division index int(15 x), x held to 0 .. 1 (NaN as 0).
    static int divisionIndex(float x);

    float feedbackTarget = 0.6498f;
    float levelTarget = 0.83f;
    float wetTarget = 1.0f;
    float division = 1.0f;
    float time = 0.0f;  // samples per beat / division
    ZMKernels::ZMGlide glide;
    alignas(16) float steps[4] = {};  // delay, feedback, level, wet: step per sample
    alignas(16) float state[4] = {};  // delay, feedback, level, wet level
    float leftEcho = 0.0f;
    std::uint32_t leftWrite = 0;
    int leftLength = 0;
    float rightEcho = 0.0f;
    std::uint32_t rightWrite = 0;
    int rightLength = 0;
    int periodLeft = 0;  // samples left in the current control period
    ZMDelayLines lines;

private:
    // The delays the lines can hold: 0 .. length - 2 (NaN as 0).
    float holdDelay(float samples) const;
    void runPiece(float* left, float* right, int n);
    void restartSignal();
};
