#pragma once
// Warped-record wobble of the effect library (internal name "vinyl"). The
// input plays through a short delay line whose delay swings once per note
// length of a sync list between 1 sample and the size (up to 175 ms): d =
// size x ((sine + 1) / 2)^slope, the sine read from the wave tables (row 1),
// so the delay rests near its minimum and rises in short arcs and the pitch
// wavers. g between 0 and 0.9, sent at every control tick, keeps restarting
// the wobble at its peak. Size and slope glide over 15 ms of control ticks
// and ramp per sample; the wet line output crossfades linearly with the
// input by the mix m, which is 0 (dry) after construction and glides to
// 0.99 x the setdrywet value.
//
// Parameters: 0 "speed" (an entry of the sync list of the module's sync
// mode; the default list is getDefaultPowerSyncListOneBeatNoP), 1 "size",
// 2 "slope" (exponent 0.5 to 4), 3 "g". Value texts are "todo". While the
// mix stands at 0 the lines keep recording and nothing else moves.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// the lines), 4 (denormal guard), 6 (a failed allocation sets playState 1
// and leaves blocks untouched), 7 (speed picks through ZMListIndex; size and
// slope held to 0..1, NaN as 0, since they set the read position). The
// lines are registered with the memory manager; onSRATEChange allocates.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMVinyl : public ZMEffect {
public:
    // [main] A null list takes getDefaultPowerSyncListOneBeatNoP. Joins the
    // tempo-change list of info.
    ZMVinyl(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    ~ZMVinyl() override;

    // [audio, main] Re-applies speed at the new tempo.
    void onBPMChange() override;
    // [main] Sizes and clears the lines for the new rate, puts the size in
    // force in samples of that rate (without a glide), then re-applies speed.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Mix ramp and the glides of size and slope.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix target = 0.99 x (x held to 0..1).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    ZMKernels::ZMGlide sizeGlide;
    ZMKernels::ZMGlide shapeGlide;
    float m = 0.0f;  // mix
    float mStep = 0.0f;
    float frequency = 0.0f;  // wobble, Hz
    float gate = 0.0f;       // -1 restarts at the next g above 0
    float phase = 0.0f;      // wobble, 0 .. 1
    float shapeTarget = 0.0f;
    float shapeValue = 0.0f;
    float shapeStep = 0.0f;
    float maxSize = 0.0f;  // samples: 0.175 x sample rate
    float sizeTarget = 0.0f;
    float sizeValue = 0.0f;
    float sizeStep = 0.0f;
    unsigned writeIndex = 0;
    unsigned length = 8000;  // N
    ZMArray<float> lineLeft;
    ZMArray<float> lineRight;

private:
    void restartSignal();
};
