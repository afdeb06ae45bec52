#pragma once
// Pitch delay of the effect library (internal name "PitchDelay"): a stereo
// feedback delay whose echoes are pitch-shifted on every pass through the
// loop by the two-tap reader of DSP/ZMPitchTaps.h. Each side has its own
// time in one of three sync modes: "Sync" (1/2 ... 1/128), "SyncTP"
// (dotted, straight and triplet values of 1/2 ... 1/128) or "Free" (64
// samples to one beat and 64 samples). The input of the lines may first pass
// a ZMDirectFilter (19 options; its cutoff follows "Pitch"); a
// ZMDryWetMixer in mode "Linear" blends the echoes into the dry signal. A
// time change fades its side out over one control period, switches and
// fades it in over the next.
//
// Parameters: 0 "Delay Left", 1 "Delay Right" (a larger value a longer
// time), 2 "Feedback", 3 "Pitch" (0.5 unshifted, 1 an octave up, 0 an
// octave down; also the filter's cutoff). Attributes: 0 and 1 the sync
// modes, 2 none (always 0), 3 the filter option.
//
// prepare starts a run (lines cleared, offsets without a fade); clock runs
// once per control period. Library conventions (Effects/LibraryConventions.md)
// 1 to 7: the lines hold four beats at the slowest tempo, a tempo change
// only uses more or less of them; long calls are split into control periods.
#include "Shared/ZMLib/DSP/ZMDSPWindow.h"
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/DSP/ZMPitchTaps.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <string>
#include <vector>

class ZMPitchDelayBrisqua : public ZMEffect {
public:
    static constexpr int kNumParams = 4;
    enum Param : unsigned { kDelayLeft = 0, kDelayRight = 1, kFeedback = 2, kPitch = 3 };
    static constexpr int kNumSyncModes = 3;  // "Sync", "SyncTP", "Free"
    static constexpr int kFreeMode = 2;
    static constexpr int kNumFilterOptions = 19;
    static constexpr int kFirstUnshiftedOption = 13;

    // [main] Joins the tempo-client list of info; the list is not used.
    ZMPitchDelayBrisqua(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMPitchDelayBrisqua() override;

    // [audio, main] Line length trunc(4 x samples per beat), within the lines;
    // the write index is re-bounded. The delays follow at the next clock.
    void onBPMChange() override;
    // [main, handshake] Sizes the lines for four beats at the slowest tempo
    // (allocating only when they grow), then onBPMChange.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] Stores the value; everything is derived in clock,
    // prepare and blockprocess.
    void setParameter(unsigned index, float value) override;
    // [audio, main] 0 and 1 the sync modes (stored as given), 3 the filter
    // option (above 18 becomes 0); others are ignored.
    void setAttribute(int index, int value) override;
    // [any] 0, 1 the sync modes, 3 the filter option, otherwise 0.
    int getAttribute(int index) const override;
    // [main] The option names of 0, 1 and 3.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio] Nothing.
    void reset() override {}
    // [audio] Delay offsets with their fades, the feedback ramp.
    void clock() override;
    // [audio] Starts a run; returns true.
    bool prepare() override;
    // [audio] Nothing.
    void unprepare() override {}
    // [audio, main] The mixer's mix.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] 0 and 1 the time by the side's sync mode, 2 "%3.2f" of 100 x,
    // 3 "%3.2f" of 200 x - 100.
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] The value text of a time at list position y (0 the longest, 1
    // the shortest) in a sync mode, written into text (kZMValueTextSize
    // bytes), which is returned: the entry's name in modes 0 and 1, in mode
    // 2 the milliseconds of trunc((1 - y) x samples per beat) + 64 samples
    // ("%2.2f ms" up to 99, "%2.0f ms" below 1000, "%2.2f s" of the seconds
    // from 1000 on), "." in other modes. Safe on any number of threads.
    const char* getTextForSyncMode(unsigned mode, float y, char* text) const;
    // [any] The time in samples at list position y (held to 0 .. 1, NaN as
    // 0): mode 2 trunc((1 - y) x samples per beat + 64), modes 0 and 1 the
    // entry's beats at the samples per beat, truncated; other modes 0.
    static int getSamplesForSyncMode(unsigned mode, const ZMSystemInfo& info, float y);
    // [any] Name of a filter option (0 .. 18), else "".
    static const char* filterOptionName(int option);
    // [any] The pitch amount of a Pitch value for the current option: -0.5
    // .. 1, 0 for options 13 to 18.
    double pitchAmount(float pitch) const;

    int syncMode[2] = {0, 0};
    int filterOption = 0;
    int filterType = 0;
    ZMDSPWindow window;
    ZMDryWetMixer mixer;
    ZMDelayLines lines;
    int lineLength = 0;  // L; the lines hold at least L + 1 samples
    int writeIndex = 0;
    ZMSampleRamp<double> fade[2];
    ZMSampleRamp<double> feedback;
    float offset[2] = {1024.0f, 1024.0f};  // delay length + 1024
    ZMPitchTaps::ZMTapLimiter limiter[2];
    ZMDirectFilter filter;
    double phaseA = 1024.0;
    double phaseB = 0.0;

private:
    float targetOffset(int side) const;
    float cutoff() const;
    float resonance() const;
    void startPeriod();
    void runPiece(float* left, float* right, int n);
    void restartSignal();

    float* workLeft = nullptr;
    float* workRight = nullptr;
    bool linesHeld = false;  // the lines for the current rate could be had
    int period = 32;         // samples per control period (the work buffers' size)
    int periodLeft = 0;      // samples left in the current control period
    bool clocked = true;     // a clock (or prepare) came since the period started
    double amount = 0.0;     // pitch amount of the current control period
};
