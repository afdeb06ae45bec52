#pragma once
// Multi-voice choruses on two detuned sine LFOs (wave-table row 1). One
// voice engine: LFO A at 4 (F + 0.04) Hz and LFO B at 3.236068 (F + 0.04)
// Hz each drive two taps in antiphase around their centres, 4 (depth +
// 0.05) ms and 4.76394 (depth + 0.05) ms, each tap swinging between half
// and one and a half times its centre. The line is fed with the input x
// 1/sqrt(3) through the pre-filter 1.53846 d - 0.35 y. Three routings:
//   - ZMChorusX ("ZMChorusX"): one line from the left input; the outputs
//     take taps 1 + 3 and 2 + 4 plus the direct voice, over the left input
//     as dry signal; "ster" blends them with their mono sum.
//   - ZMChorusXStereo ("ZMChorusXStereo"): taps 1 and 2 read the left
//     line, taps 3 and 4 the right line; no Stereo control.
//   - ZMChorusYStereo ("Macro"): one ZMChorusX engine per input channel,
//     cross-blended by "ster"; percentage value texts.
// All three need the control clock; tap delays, mix and Stereo ramp over
// each control period. Depth is converted to samples when it is set, so
// after a sample-rate change the centres keep their samples until Depth is
// set again.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// lines and filters), 4 (denormal guard), 6 (a failed allocation sets
// playState 1 and leaves blocks untouched), 7 (values held to 0..1, NaN as
// 0; tap reads held inside the line). The lines are registered with the
// memory manager; onSRATEChange allocates.
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

// The voice engine: two LFOs, four tap delay ramps (samples) and their
// centres; the lines belong to the modules.
struct ZMChorusVoices {
    // [main]
    explicit ZMChorusVoices(ZMSystemInfo& info);
    // [audio, main] F: both LFO rates.
    void setRate(float x);
    // [audio, main] Depth: centres and amplitudes in samples at samplesPerMs.
    void setDepth(float x, float samplesPerMs);
    // [audio] One control period: LFOs, tap targets and ramp steps.
    void clock(const ZMSystemInfo& info);
    // [audio] One sample: advances the four tap delays.
    void advance() {
        for (ZMSampleRamp<float>& t : taps)
            t.advance();
    }
    // [audio] Tap k's read on a line whose newest sample is at w.
    float read(int k, const float* line, int length, int w) const;

    ZMSampleRamp<float> taps[4];
    float rateA = 0.0f;
    float rateB = 0.0f;
    float centreA = 0.0f;
    float amplitudeA = 0.0f;
    float centreB = 0.0f;
    float amplitudeB = 0.0f;
    float phaseA = 0.0f;
    float phaseB = 0.0f;
    float lfoA = 0.0f;
    float lfoB = 0.0f;
};

// One pre-filtered line of the engine.
struct ZMChorusLine {
    // [main]
    explicit ZMChorusLine(ZMSystemInfo& info) : buffer(info.memoryManager, true, true) {}
    // [main] Length trunc(ratio x 1000); false when the buffer failed.
    bool fit(const ZMSystemInfo& info);
    // [audio] Writes the pre-filtered direct voice d; returns the index written.
    int write(float d) {
        y = 1.53846f * d - 0.35f * y;
        const int w = index;
        buffer[static_cast<unsigned long>(w)] = y;
        return w;
    }
    // [audio] Moves the write index on.
    void step() { index = index + 1 >= length ? 0 : index + 1; }
    // [audio]
    void clear();

    float y = 0.0f;
    int index = 0;
    int length = 1;
    ZMArray<float> buffer;
};

class ZMChorusX : public ZMEffect {
public:
    // [main] Joins the tempo-change list (for sample-rate changes). The sync
    // list is kept in the base and not used.
    ZMChorusX(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    ~ZMChorusX() override;
    // [main]
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio]
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix target = x.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    float samplesPerMs = 0.0f;
    ZMSampleRamp<float> stereo;
    ZMSampleRamp<float> mix;
    ZMChorusVoices voices;
    ZMChorusLine line;
};

class ZMChorusXStereo : public ZMEffect {
public:
    // [main] The sync list is kept in the base and not used.
    ZMChorusXStereo(long id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio]
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix target = x.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    float samplesPerMs = 0.0f;
    ZMSampleRamp<float> mix;
    ZMChorusVoices voices;
    ZMChorusLine leftLine;
    ZMChorusLine rightLine;
};

class ZMChorusYStereo : public ZMEffect {
public:
    // [main] The sync list is kept in the base and not used.
    ZMChorusYStereo(long id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio]
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix target = x.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] 100 x as a percentage.
    void getParameterValueString(unsigned index, float x, char* text) override;

    float samplesPerMs = 0.0f;
    ZMSampleRamp<float> stereo;
    ZMSampleRamp<float> mix;
    ZMChorusVoices leftVoices;
    ZMChorusVoices rightVoices;
    ZMChorusLine leftLine;
    ZMChorusLine rightLine;
};
