#pragma once
// Envelope-driven modulation: the follower both modules share, the envelope
// phaser ZMPhaseWah and the envelope filter ZMAutoWah.
//
// The follower takes the signed input (no rectification) through a peak
// detector with a 51 ms linear release, a two-pole state-variable smoother
// whose tuning K and damping R come from two 11 x 11 tables by the attack
// value, a 15 Hz high-pass and a second peak hold (180 ms release); its
// control value drives the sweep once per control tick.
//
// ZMPhaseWah (internal name "ZMPhaseWah"): four first-order all-pass stages
// at the note depth gain x 36 x control + base note (46 + 36 color, held to
// 4 .. 127), a feedback path band-limited to 160 .. 4500 Hz. Parameters 0
// "attack", 1 "color", 2 "depth" (-6 .. 48 dB).
//
// ZMAutoWah (internal name "ZMAutoWah"): a four-stage ladder low-pass at
// twice the sample rate, its fourth stage saturating (tanh), its cutoff
// moving from the base frequency (350 .. 1200 Hz) up to 2700 Hz and its
// resonance from 0.75 down to 0.5 as depth gain x control goes from 0 to 1.
// Parameters 0 "attack", 1 "base", 2 "depth". Joins the tempo-change list.
//
// Both are mono: they read the left input and write one output to both
// channels; sine-law gains (0 until setdrywet: silence). No reset.
// Library conventions (LibraryConventions.md): 3 (a broken output restarts
// the follower and the filter), 4 (denormal guard), 7 (values held to 0..1,
// NaN as 0).
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

// The follower; the two modules differ in their constants (Shape).
struct ZMWahFollower {
    struct Shape {
        float rowWeightLow;   // weight of table row 1
        float rowWeightHigh;  // weight of table row 0
        float inputFactor;    // smoother input per peak pair
        bool halfHold;        // true: hold 0.5 h, control hold + h; false: hold h, control 0.5 hold + h
    };
    static constexpr Shape kPhaseWah{0.1f, 0.9f, 0.49019608f, true};
    static constexpr Shape kAutoWah{0.01f, 0.99f, 0.499002f, false};

    // [any] K and R of an attack value (0..1) through the shared tables.
    void setAttack(float x, const Shape& shape);
    // [any] Release factors, attack scale and the 15 Hz factor.
    void setSampleRate(const ZMSystemInfo& info);
    // [audio] Clears every state (not K, R, the factors).
    void clear();

    // [audio] One sample of input i; updates control.
    void run(float i, const Shape& shape) {
        peak -= peakDecrement;
        if (!(peak > 0.0f))
            peak = 0.0f;
        if (i > peak) {
            peak = i;
            peakDecrement = i * peakRelease;
        }
        const float u = (previousPeak + peak) * shape.inputFactor;
        previousPeak = peak;
        band = band + tuningK * high;
        low = low + tuningK * band;
        high = u - dampingR * band - low;
        const float oldB = slowB;
        slowB = slowFactor * slowH + slowA;
        slowA = oldB;
        slowH = low - oldB;
        hold -= holdDecrement;
        if (!(hold > 0.0f))
            hold = 0.0f;
        if (slowH > hold) {
            hold = shape.halfHold ? 0.5f * slowH : slowH;
            holdDecrement = slowH * holdRelease;
        }
        control = shape.halfHold ? hold + slowH : 0.5f * hold + slowH;
    }

    float attackLevel = 0.0f;  // dB
    float attackGain = 1.0f;
    float inverseGain = 1.0f;
    float attackScale = 0.0f;  // 20 / sample rate
    float tuningK = 0.0f;
    float dampingR = 0.0f;
    float peak = 0.0f;
    float peakDecrement = 0.0f;
    float peakRelease = 0.0f;
    float previousPeak = 0.0f;
    float band = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float slowFactor = 0.0f;  // 2 pi 15 / sample rate
    float slowA = 0.0f;
    float slowB = 0.0f;
    float slowH = 0.0f;
    float hold = 0.0f;
    float holdDecrement = 0.0f;
    float holdRelease = 0.0f;
    float control = 0.0f;
};

// The tables of the follower's smoother (11 rows of 11 columns): tuning K
// and damping R.
extern const float kZMWahTuning[121];
extern const float kZMWahDamping[121];

class ZMPhaseWah : public ZMEffect {
public:
    // [main] attack 0.1299, color 1, depth 0.3; gains 0.
    ZMPhaseWah(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);

    // [main] Follower factors, feedback poles, Nyquist and angular factor (K
    // and R follow at the next attack).
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Note and coefficient from the control.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Sine-law gains of 0.785398 x (held to 0..1).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    ZMWahFollower follower;
    float depthLevel = 0.0f;  // dB
    float depthGain = 1.0f;
    float baseNote = 82.0f;
    float note = 82.0f;  // last clock's note
    float feedbackGain = 0.70710677f;
    float highSmoothing = 0.0f;  // 160 Hz
    float highState = 0.0f;
    float lowSmoothing = 0.0f;  // 4500 Hz
    float lowState = 0.0f;
    float nyquist = 22050.0f;
    float angular = 0.0f;
    float coefficient = 0.0f;
    ZMKernels::ZMQuadratureAllpass stages[4];
    float dry = 0.0f;
    float wet = 0.0f;

private:
    void restartSignal();
};

class ZMAutoWah : public ZMEffect {
public:
    // [main] attack 0.4899, base 0.22, depth 0.7899; gains 0. Joins the
    // tempo-change list.
    ZMAutoWah(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main] Leaves the tempo-change list.
    ~ZMAutoWah() override;

    // [main] Follower factors, cutoff limit and half period (K, R and the
    // octaves stay; the cutoff follows at the next clock).
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Cutoff, resonance and the ladder's gains from the control.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Sine-law gains of x (held to 0..1).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] The ladder's saturation T(v) = tanh(0.8196721 v) as (1 - e^(-2u))
    // / (1 + e^(-2u)), u = 0.8196721 v, with e read as 2.718282; +-1 where
    // |u| is above 40.
    static float saturate(float v);

    ZMWahFollower follower;
    float depthLevel = 0.0f;
    float depthGain = 1.0f;
    float baseFrequency = 537.0f;  // Hz
    float octaves = 0.0f;          // log2(2700 / base frequency)
    float cutoffLimit = 17640.0f;  // 0.4 x sample rate
    float halfPeriod = 0.0f;       // 0.5 / sample rate
    float cutoff = 0.0f;           // last clock's, Hz
    float resonance = 0.0f;
    float g = 0.0f;  // ladder stage coefficient
    float inputGain = 0.0f;
    float rq = 0.0f;
    float saturatingGain = 0.0f;
    float p[4] = {};  // pre-emphasised inputs, p[0] the latest
    float m1 = 0.0f;
    float m2 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
    float s4 = 0.0f;
    float dry = 0.0f;
    float wet = 0.0f;

private:
    void restartSignal();
};
