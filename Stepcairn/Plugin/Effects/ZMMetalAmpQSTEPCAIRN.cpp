#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const kChannelNames[ZMMetalAmpQSTEPCAIRN::kNumChannelModes] = {"Mono", "Stereo"};
const char* const kLimitNames[ZMMetalAmpQSTEPCAIRN::kNumLimitModes] = {"Normal", "SoftLimit", "HardLimit",
                                                                       "EvilLimit"};

// pi as the filter stages use it, and the output low-pass's shorter form.
constexpr float kStagePi = 3.141593f;
constexpr float kOutputPi = 3.14159f;

// Fixed frequencies of the stages.
constexpr float kLowCutHz = 253.89157f;
constexpr float kMidHz = 750.0f;
constexpr float kPresenceHz = 3600.0f;
constexpr float kLowHz = 240.0f;
constexpr float kOutputHz = 4500.0f;
// Part of the low cut's low-pass that is subtracted (about -6 dB at DC).
constexpr float kLowCutDepth = 0.49737f;

// Bandwidth constants (2^(B/2), 2^B - 1): two octaves for Low, sqrt 2
// octaves for Mid and the 3600 Hz band.
constexpr float kLowHalfWidth = 1.9999999f, kLowFullWidth = 2.9999995f;
constexpr float kMidHalfWidth = 1.6325269f, kMidFullWidth = 1.6651440f;

// A = kGainBase^dB, so A^2 is the linear gain of dB.
constexpr float kGainBase = 1.05925f;

// Follower times as the numerator T of 0.01^(T / fs): a fall to 1 % in
// 5 ms, 0.1 ms and 1 ms.
constexpr double kSoftTime = 199.99998;
constexpr double kHardTime = 9999.999;
constexpr double kEvilTime = 999.99994;

// Envelopes below this count as silence for the limiter's ratio.
constexpr double kTinyEnvelope = 1e-280;

// Steps of the gain ramps inside this bound snap to the target.
constexpr double kRampSnap = 1e-7;

int clampOption(int value, int count) {
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

template <int N>
void appendNames(const char* const (&names)[N], std::vector<std::string>& out) {
    for (const char* n : names)
        out.emplace_back(n);
}

// The shaper: near h for small h, approaching +-1, 0 for 0.
inline float shape(float h, float exponent) {
    const float a = std::fabs(h);
    const float p = a * a * std::sqrt(a);
    return h / std::pow(1.0f + p, exponent);
}

// Whether both channels' values of a state are finite.
inline bool finiteStates(const float (&v)[2]) { return std::isfinite(v[0]) && std::isfinite(v[1]); }

} // namespace

void ZMMetalAmpQSTEPCAIRN::FirstOrder::set(float k) {
    K = k;
    invKp1 = 1.0f / (k + 1.0f);
    Km1 = k - 1.0f;
}

ZMMetalAmpQSTEPCAIRN::ZMMetalAmpQSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      drive(&info, kRampSnap),
      output(&info, kRampSnap) {
    // A 5 ms fall to 1 % for the sample rate of now.
    const double coefficient = std::pow(0.01, kSoftTime / static_cast<double>(static_cast<int>(info.sampleRate)));
    for (Follower& f : followers) {
        f.attack = coefficient;
        f.release = coefficient;
    }
    std::snprintf(effectName, kZMEffectNameSize, "%s", "ZMMetalAmpQ");

    onSRATEChange();
    const char* const names[4] = {"Drive", "Low", "Mid", "High"};
    for (unsigned i = 0; i < 4; ++i) {
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
        defaults[i] = 0.0f;
        setParameter(i, 0.0f);
    }

    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMMetalAmpQSTEPCAIRN::~ZMMetalAmpQSTEPCAIRN() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

float ZMMetalAmpQSTEPCAIRN::warp(float hz, float pi) const {
    const float fs = systemInfo->sampleRate;
    const float r = pi * std::min(hz, fs) / fs;
    const float r2 = r * r;
    return r + 0.333333f * r2 * r + 0.133333f * r2 * r2 * r;
}

void ZMMetalAmpQSTEPCAIRN::setPeak(Peak& peak, float hz, float gainDb, float halfWidth, float fullWidth) {
    const float A = std::pow(kGainBase, gainDb);
    const float q = std::clamp(fullWidth / (halfWidth * A), 0.01f, 100.0f);
    const float K = warp(hz, kStagePi);
    const float K2 = K * K;
    const float den = K2 + 1.0f + K * q;
    peak.K = K;
    peak.b0 = K / den;
    peak.a1 = 2.0f * (K2 - 1.0f) / den;
    peak.a2 = (K2 + 1.0f - K * q) / den;
    peak.gain = (A * A - 1.0f) * q;
}

void ZMMetalAmpQSTEPCAIRN::onSRATEChange() {
    lowCut.set(warp(kLowCutHz, kStagePi));
    outputLowPass.set(warp(kOutputHz, kOutputPi));
    shaperExponent = 0.4f;
    // The stages that also depend on a parameter follow the new rate with
    // their current settings, so no stage mixes terms of two rates.
    updateMid();
    updateHigh();
    updateLow();
}

void ZMMetalAmpQSTEPCAIRN::updateDrive() {
    driveDb = 60.0f * driveValue - 12.0f;
    drive.setTarget(std::pow(10.0, 0.05 * static_cast<double>(driveDb)));
    levelDb = 10.0f - 48.0f * driveValue;
    levelClampedDb = std::clamp(levelDb, -14.0f, 40.0f);
    updateOutputLevel();
}

void ZMMetalAmpQSTEPCAIRN::updateLow() {
    lowGainDb = 30.0f * lowValue - 12.0f;
    setPeak(low, kLowHz, lowGainDb, kLowHalfWidth, kLowFullWidth);
    lowTermDb = 0.4f * lowGainDb;
}

void ZMMetalAmpQSTEPCAIRN::updateMid() {
    midGainDb = 36.0f * midValue - 18.0f;
    setPeak(mid, kMidHz, midGainDb, kMidHalfWidth, kMidFullWidth);
}

void ZMMetalAmpQSTEPCAIRN::updateHigh() {
    shelfGainDb = 24.0f * highValue;
    presenceGainDb = -4.0f * highValue;
    const float A = std::pow(kGainBase, shelfGainDb);
    shelfCorner = std::clamp(1400.0f * A, 0.0f, systemInfo->sampleRate);
    shelf.set(warp(shelfCorner, kStagePi));
    shelfGain = A * A - 1.0f;
    setPeak(presence, kPresenceHz, presenceGainDb, kMidHalfWidth, kMidFullWidth);
}

void ZMMetalAmpQSTEPCAIRN::updateOutputLevel() {
    const double linear = std::pow(10.0, 0.05 * static_cast<double>(levelClampedDb - lowTermDb));
    output.setTarget(1.4 * linear);
}

void ZMMetalAmpQSTEPCAIRN::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    const float v = ZMClampUnit(value);
    switch (index) {
    case kDrive:
        driveValue = v;
        updateDrive();
        break;
    case kLow:
        lowValue = v;
        updateLow();
        updateOutputLevel();
        break;
    case kMid:
        midValue = v;
        updateMid();
        break;
    case kHigh:
        highValue = v;
        updateHigh();
        break;
    default:
        break;
    }
}

void ZMMetalAmpQSTEPCAIRN::setLimiterCoefficients(double t) {
    const double coefficient = std::pow(0.01, t / static_cast<double>(systemInfo->sampleRateInt));
    for (Follower& f : followers) {
        f.attack = coefficient;
        f.release = coefficient;
    }
}

void ZMMetalAmpQSTEPCAIRN::setAttribute(int index, int value) {
    switch (index) {
    case kChannelModeAttribute:
        channelMode = clampOption(value, kNumChannelModes);
        break;
    case kLimitAttribute:
        limitMode = clampOption(value, kNumLimitModes);
        if (limitMode == kLimitSoft)
            setLimiterCoefficients(kSoftTime);
        else if (limitMode == kLimitHard)
            setLimiterCoefficients(kHardTime);
        else if (limitMode == kLimitEvil)
            setLimiterCoefficients(kEvilTime);
        break;
    case kMixModeAttribute:
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMMetalAmpQSTEPCAIRN::getAttribute(int index) const {
    switch (index) {
    case kChannelModeAttribute:
        return channelMode;
    case kLimitAttribute:
        return limitMode;
    case kMixModeAttribute:
        return mixerMode;
    default:
        return 0;
    }
}

void ZMMetalAmpQSTEPCAIRN::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kChannelModeAttribute:
        appendNames(kChannelNames, out);
        break;
    case kLimitAttribute:
        appendNames(kLimitNames, out);
        break;
    case kMixModeAttribute:
        appendNames(ZMDryWetMixer::kModeNames, out);
        break;
    default:
        break;
    }
}

bool ZMMetalAmpQSTEPCAIRN::prepare() {
    for (Follower& f : followers)
        f.envelope = 0.0;
    return true;
}

void ZMMetalAmpQSTEPCAIRN::clock() {
    drive.clock();
    output.clock();
}

bool ZMMetalAmpQSTEPCAIRN::needsClock() const { return true; }

void ZMMetalAmpQSTEPCAIRN::setdrywet(float) {}

void ZMMetalAmpQSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
    const bool stereo = channelMode == kStereo;
    const bool limit = limitMode != kLimitNormal;
    const float boost = limitMode == kLimitEvil ? 4.0f : 1.0f;
    const float exponent = shaperExponent;
    const float lift = shelfGain;
    // Working copies, so that the states stay in registers while the
    // buffers are written.
    ZMParamSmoother g = drive, level = output;
    FirstOrder lc = lowCut, sh = shelf, lp = outputLowPass;
    Peak md = mid, pr = presence, lo = low;
    Follower f0 = followers[0], f1 = followers[1], f2 = followers[2], f3 = followers[3];

    // The chain runs stage by stage over short pieces of the block: each
    // stage's loop carries only its own filter states from sample to
    // sample, so successive samples overlap in the processor instead of
    // waiting for the whole chain of the sample before. Every sample sees
    // the same operations in the same order as in a sample-by-sample loop.
    constexpr int kPiece = 32;
    float gain[kPiece], outGain[kPiece];
    float work[2][kPiece];

    for (int start = 0; start < count; start += kPiece) {
        const int n = std::min(kPiece, count - start);
        float* const io[2] = {left + start, right + start};

        for (int i = 0; i < n; ++i) {
            gain[i] = static_cast<float>(g.advance());
            outGain[i] = static_cast<float>(level.advance());
        }
        // Drive, low cut, Mid band and High shelf.
        for (int i = 0; i < n; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                const float a = io[ch][i] * gain[i];
                const float c = (a - lc.Km1 * lc.state[ch]) * lc.invKp1;
                const float y = a - kLowCutDepth * (lc.K * (c + lc.state[ch]));
                lc.state[ch] = c;
                const float z = md.run(ch, y);
                const float u = (z - sh.Km1 * sh.state[ch]) * sh.invKp1;
                work[ch][i] = z + lift * (u - sh.state[ch]);
                sh.state[ch] = u;
            }
        }
        // Shaper: no state, every sample on its own.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                work[ch][i] = shape(work[ch][i], exponent);
        // Presence and Low bands, output level, output low-pass.
        for (int i = 0; i < n; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                const float t = pr.run(ch, work[ch][i]);
                const float l = lo.run(ch, t) * outGain[i];
                const float b = (l - lp.Km1 * lp.state[ch]) * lp.invKp1;
                work[ch][i] = lp.K * (b + lp.state[ch]);
                lp.state[ch] = b;
            }
        }

        if (!limit) {
            for (int i = 0; i < n; ++i) {
                io[0][i] = work[0][i];
                io[1][i] = stereo ? work[1][i] : work[0][i];
            }
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const float inLeft = io[0][i], inRight = io[1][i];
            float l = work[0][i] * boost;
            float r = (stereo ? work[1][i] : work[0][i]) * boost;
            const double inL = f0.follow(std::fabs(static_cast<double>(inLeft)));
            const double inR = f1.follow(std::fabs(static_cast<double>(inRight)));
            const double outL = f2.follow(std::fabs(static_cast<double>(l)));
            const double outR = f3.follow(std::fabs(static_cast<double>(r)));
            // The ratio is 1 exactly while the output envelope stays at or
            // below the input's (computed without branches: the envelopes
            // follow noise).
            const float ratioL = static_cast<float>(inL / std::max(std::max(outL, inL), kTinyEnvelope));
            l *= ratioL;
            r *= stereo ? static_cast<float>(inR / std::max(std::max(outR, inR), kTinyEnvelope)) : ratioL;
            io[0][i] = l;
            io[1][i] = r;
        }
    }

    // A non-finite input sample leaves NaN or infinity in the filter and
    // follower states, where it would stay for good: once per call, states
    // that are no longer finite start again from rest.
    for (FirstOrder* f : {&lc, &sh, &lp})
        if (!finiteStates(f->state))
            f->state[0] = f->state[1] = 0.0f;
    for (Peak* p : {&md, &pr, &lo})
        if (!(finiteStates(p->p1) && finiteStates(p->p2) && finiteStates(p->w1) && finiteStates(p->w2)))
            for (int ch = 0; ch < 2; ++ch)
                p->p1[ch] = p->p2[ch] = p->w1[ch] = p->w2[ch] = 0.0f;
    for (Follower* f : {&f0, &f1, &f2, &f3})
        if (!std::isfinite(f->envelope))
            f->envelope = 0.0;

    drive = g;
    output = level;
    lowCut = lc;
    shelf = sh;
    outputLowPass = lp;
    mid = md;
    presence = pr;
    low = lo;
    followers[0] = f0;
    followers[1] = f1;
    followers[2] = f2;
    followers[3] = f3;
}

void ZMMetalAmpQSTEPCAIRN::getParameterValueString(unsigned index, float value, char* out) {
    if (index < kMix)
        ZMFormatValueText(out, "%3.2f", static_cast<double>(value * 100.0f));
}
