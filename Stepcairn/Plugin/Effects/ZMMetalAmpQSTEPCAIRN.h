#pragma once
// DISTORTION: an amplifier model (FX id 4, internal name "ZMMetalAmpQ").
// Per channel: a drive gain, a fixed low cut (first-order low-pass at
// 253.89157 Hz, half of it subtracted), a peaking band at 750 Hz ("Mid"), a
// first-order high shelf whose corner rises with its gain ("High"), a smooth
// saturating shaper s = h / (1 + |h|^2.5)^0.4, a peaking band at 3600 Hz
// (a cut that grows with "High"), a peaking band at 240 Hz ("Low"), an
// output level that falls as the drive (and the Low gain) rises, and a
// first-order output low-pass at 4500 Hz. An optional limiter holds the
// output envelope to the input envelope.
//
// Parameters: 0 "Drive" (input gain 60 v - 12 dB), 1 "Low" (30 v - 12 dB at
// 240 Hz), 2 "Mid" (36 v - 18 dB at 750 Hz), 3 "High" (shelf +24 v dB,
// 3600 Hz band -4 v dB), 4 the mix of the effect run (only stored here).
// Attributes: 0 "Mono" / "Stereo", 1 the limiter ("Normal", "SoftLimit",
// "HardLimit", "EvilLimit"), 4 the effect run's mixer mode; options outside
// a list are brought to the nearest option.
//
// Both gains ramp from 0 after construction, so the first control period
// is silent. A run start clears only the limiter envelopes: filter states
// and gain ramps carry on from run to run. The limiter coefficients are
// set at construction and by the limiter attribute, from the sample rate of
// that moment; a later rate change leaves them alone.
//
// Threads: built and destroyed on the main thread; driven on the audio
// thread (the editor reads names, option lists and value texts on the main
// thread). Nothing here allocates after construction.
#include "Shared/ZMLib/Distortion/ZMMetalAmpSections.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"
#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"

#include <string>
#include <vector>

class ZMMetalAmpQSTEPCAIRN : public ZMEffect {
public:
    static constexpr int kFxId = 4;
    static constexpr int kNumParams = 5;

    enum Param : unsigned { kDrive = 0, kLow = 1, kMid = 2, kHigh = 3, kMix = 4 };
    enum Attribute : int { kChannelModeAttribute = 0, kLimitAttribute = 1 };
    enum ChannelMode : int { kMono = 0, kStereo = 1, kNumChannelModes = 2 };
    enum LimitMode : int { kLimitNormal = 0, kLimitSoft = 1, kLimitHard = 2, kLimitEvil = 3, kNumLimitModes = 4 };

    // [main] Every parameter 0 (default 0), "Mono", "Normal", mixer mode 0; the
    // limiter coefficients for a 5 ms fall; joins the tempo-client list (for
    // sample-rate changes). The FX bank passes id 4 and no list.
    ZMMetalAmpQSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list.
    ~ZMMetalAmpQSTEPCAIRN() override;

    // [main, handshake] Recomputes every filter stage for the new sample rate
    // (the limiter coefficients stay).
    void onSRATEChange() override;

    // [audio] Stores the value; 0 to 3 recompute their stage (and the output
    // level for 0 and 1) from the value brought into 0 ... 1.
    void setParameter(unsigned index, float value) override;
    // [audio] 0 channel mode, 1 limiter (options 1 to 3 also set the follower
    // coefficients), 4 mixer mode; other indexes are ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored option of 0, 1 or 4; 0 otherwise.
    int getAttribute(int index) const override;
    // [main] Appends the options of 0, 1 or 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Run start: clears the four limiter envelopes; returns true.
    bool prepare() override;
    // [audio] Control tick: both gain ramps recompute their step.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [audio] Does nothing: the effect run mixes.
    void setdrywet(float mix) override;
    // [audio] The amplifier, in place (wet only).
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] "%3.2f" of value x 100 for 0 to 3; other indexes leave the text
    // alone.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [audio] Read access for owners and tests.
    double getDriveTarget() const { return drive.target; }
    double getOutputTarget() const { return output.target; }
    double getDriveCurrent() const { return drive.current; }
    double getOutputCurrent() const { return output.current; }
    // The level term before the Low correction, after its clamp (dB).
    float getLevelTermDb() const { return levelClampedDb; }
    // Corner of the High shelf in Hz.
    float getShelfCorner() const { return shelfCorner; }
    // Follower 0 to 3: input left, input right, output left, output right.
    double getEnvelope(int i) const { return followers[i].envelope; }
    double getLimiterCoefficient(int i) const { return followers[i].attack; }

    // [audio] The processing runs with AVX where the processor has it (the same
    // output as the x86-64 baseline); false keeps it on the baseline, true
    // returns to AVX if the processor has it. Tests compare the two.
    void useAvx(bool on);
    bool usesAvx() const { return avxPath; }

private:
    // Envelope follower: e = (e - m) k + m, k the attack coefficient while
    // the magnitude m rises above e, else the release coefficient.
    struct Follower {
        double envelope = 0.0;
        double attack = 0.0;
        double release = 0.0;
        double follow(double m) {
            const double k = m > envelope ? attack : release;
            envelope = (envelope - m) * k + m;
            return envelope;
        }
    };
    void updateDrive();
    void updateLow();
    void updateMid();
    void updateHigh();
    void updateOutputLevel();
    void setLimiterCoefficients(double t);

    Follower followers[4];  // input left, input right, output left, output right
    bool avxPath = false;

    void processBody(float* left, float* right, int count);
    void processBaseline(float* left, float* right, int count);
#if ZM_AVX_BUILDS
    void processAvx(float* left, float* right, int count);
#endif
    int mixerMode = 0;
    int limitMode = kLimitNormal;
    int channelMode = kMono;

    // Parameter values (brought into 0 ... 1) and what they set.
    float driveValue = 0.0f, lowValue = 0.0f, midValue = 0.0f, highValue = 0.0f;
    float lowGainDb = 0.0f;
    float midGainDb = 0.0f;
    float shelfGainDb = 0.0f, presenceGainDb = 0.0f;
    float driveDb = 0.0f;
    ZMParamSmoother drive;

    // The chain's sections (ZMMetalAmpSections.h), both channels.
    ZMMetalAmpSections::Sections chain;
    float shelfCorner = 1400.0f;
    float shaperExponent = 0.4f;

    float levelDb = 0.0f;         // 10 - 48 v before the clamp
    float levelClampedDb = 0.0f;  // within -14 ... 40
    float lowTermDb = 0.0f;       // 0.4 x Low gain
    ZMParamSmoother output;
};
