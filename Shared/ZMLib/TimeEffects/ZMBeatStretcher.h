#pragma once
// Beat stretcher of the effect library (internal name "Stretcher"). A new
// non-zero "Gate" value captures the next eight beats of the input, preceded
// by the pre-roll P (5512 samples at 44.1 kHz) of an always-recording ring,
// and replays the capture as a chain of grains (ZMGrainRead) mixed over the
// input with square-root gains of the ramped wet amount. A restart while
// running fades from the last grain sample over 100 samples.
//
// Parameters: 0 "Amount" (grain advance in grain lengths, 0 .. 1), 1
// "Grainsize" (trunc((P - 1760) x) + 1760 samples, held to min(1760, P) ..
// P so that no grain reads beyond the capture at low rates), 2 "XFade"
// (0.9x + 0.1 of the grain minus 4 samples, plus 3), 3 "Gate" (a changed
// non-zero value starts or restarts, 0 stops the grains; a capture in
// progress runs to its end). The mix target is the wet gain field, stored as
// given by setdrywet.
//
// Library conventions (LibraryConventions.md): 1 (wet ramp per control
// period), 2 (grains rendered in buffers of the control rate), 3, 4, 5
// (capture sized for the lowest tempo), 6, 7.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/TimeEffects/ZMGrainRead.h"

#include <cstdint>

class ZMBeatStretcher : public ZMEffect {
public:
    static constexpr unsigned kMinGrain = 1760;
    static constexpr int kDeclickSamples = 100;

    // [main]
    ZMBeatStretcher(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMBeatStretcher() override;

    // [audio, main] Capture length from the tempo.
    void onBPMChange() override;
    // [main, handshake] Buffers for the new rate, cleared.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio]
    void reset() override;
    // [audio] Wet amount step; restarts the control grid.
    void clock() override;
    // [audio] Starts a capture and the grains.
    bool prepare() override;
    // [audio] Stops the grains.
    void unprepare() override { running = false; }
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Stores the wet amount target as given.
    void setdrywet(float x) override { wetGain = x; }
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [audio] Start or restart. Returns 1.
    int internalprepare();
    // [main, audio] Zero-fills the capture buffers and the rings.
    void nullbuffer();
    // [audio] Capture and ring recording only.
    void blockcontinuescall(const float* left, const float* right, int count);

    float g = 0.0f;
    float gStep = 0.0f;
    ZMGrainRead reader;
    float holdLeft = 0.0f;
    float holdRight = 0.0f;
    int declick = 0;
    ZMArray<float> captureLeft;
    ZMArray<float> captureRight;
    ZMArray<float> ringLeft;
    ZMArray<float> ringRight;
    ZMArray<float> wetLeft;
    ZMArray<float> wetRight;
    float lastGate = 0.0f;
    float amount = 0.6f;
    unsigned grainSize = kMinGrain;
    float crossfade = 0.28f;
    std::uint64_t P = 0;  // pre-roll
    int C = 0;            // capture length
    int ringIndex = 0;
    int captureIndex = 0;
    bool capturing = false;
    bool running = false;

private:
    void setLengths();
    void pointReader();
    void beginPeriod();
    int gridPos = 0;
    bool periodLive = false;
    int declickAtPeriodStart = 0;  // the hold follows periods that start without a fade
    float dryNow = 1.0f;
    float dryInc = 0.0f;
    float wetNow = 0.0f;
    float wetInc = 0.0f;
};
