#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace ZMMetalAmpSections;

const char* const kChannelNames[ZMMetalAmpQSTEPCAIRN::kNumChannelModes] = {"Mono", "Stereo"};
const char* const kLimitNames[ZMMetalAmpQSTEPCAIRN::kNumLimitModes] = {"Normal", "SoftLimit", "HardLimit", "EvilLimit"};

// Bandwidth constants (2^(B/2), 2^B - 1) of Mid and the 3600 Hz band: sqrt 2
// octaves (Low's two octaves are the sections' own).
constexpr float kMidHalfWidth = 1.6325269f, kMidFullWidth = 1.6651440f;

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

}  // namespace

ZMMetalAmpQSTEPCAIRN::ZMMetalAmpQSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      drive(&info, kRampSnap),
      output(&info, kRampSnap) {
    useAvx(true);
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

void ZMMetalAmpQSTEPCAIRN::onSRATEChange() {
    const float fs = systemInfo->sampleRate;
    chain.lowCut.set(warp(kLowCutHz, kStagePi, fs));
    chain.outputLowPass.set(warp(kOutputHz, kOutputPi, fs));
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
    setPeak(chain.low, kLowHz, lowGainDb, kLowHalfWidth, kLowFullWidth, systemInfo->sampleRate);
    lowTermDb = 0.4f * lowGainDb;
}

void ZMMetalAmpQSTEPCAIRN::updateMid() {
    midGainDb = 36.0f * midValue - 18.0f;
    setPeak(chain.mid, kMidHz, midGainDb, kMidHalfWidth, kMidFullWidth, systemInfo->sampleRate);
}

void ZMMetalAmpQSTEPCAIRN::updateHigh() {
    shelfGainDb = 24.0f * highValue;
    presenceGainDb = -4.0f * highValue;
    shelfCorner = setShelf(chain.shelf, chain.shelfLift, shelfGainDb, systemInfo->sampleRate);
    setPeak(chain.presence, kPresenceHz, presenceGainDb, kMidHalfWidth, kMidFullWidth, systemInfo->sampleRate);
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

bool ZMMetalAmpQSTEPCAIRN::needsClock() const {
    return true;
}

void ZMMetalAmpQSTEPCAIRN::setdrywet(float) {}

[[gnu::always_inline]] inline void ZMMetalAmpQSTEPCAIRN::processBody(float* left, float* right, int count) {
    const bool stereo = channelMode == kStereo;
    const bool limit = limitMode != kLimitNormal;
    const float boost = limitMode == kLimitEvil ? 4.0f : 1.0f;
    const float exponent = shaperExponent;
    // Working copies, so that the states stay in registers while the
    // buffers are written.
    ZMParamSmoother g = drive, level = output;
    Follower f0 = followers[0], f1 = followers[1], f2 = followers[2], f3 = followers[3];

    // The chain runs stage by stage over short pieces of the block: each
    // stage's loop carries only its own filter states from sample to
    // sample, so successive samples overlap in the processor instead of
    // waiting for the whole chain of the sample before. Left and right run
    // side by side as the two low lanes of a vector (the limiter's
    // envelopes as the two lanes of a double vector); every sample sees the
    // same operations in the same order as in a sample-by-sample loop.
    constexpr int kPiece = 32;
    float gain[kPiece], outGain[kPiece];
    alignas(16) float work[2 * kPiece];  // left and right of each sample

    PairRunner run(chain);
    __m128d envIn = _mm_setr_pd(f0.envelope, f1.envelope);
    __m128d envOut = _mm_setr_pd(f2.envelope, f3.envelope);
    const __m128d attackIn = _mm_setr_pd(f0.attack, f1.attack), releaseIn = _mm_setr_pd(f0.release, f1.release);
    const __m128d attackOut = _mm_setr_pd(f2.attack, f3.attack), releaseOut = _mm_setr_pd(f2.release, f3.release);
    // e = (e - m) k + m, k the attack coefficient while m is above e.
    const auto follow = [](__m128d & e, __m128d m, __m128d attack, __m128d release) __attribute__((always_inline)) {
        const __m128d above = _mm_cmpgt_pd(m, e);
        const __m128d k = _mm_or_pd(_mm_and_pd(above, attack), _mm_andnot_pd(above, release));
        e = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(e, m), k), m);
    };
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128 boostv = _mm_set1_ps(boost);
    const __m128d tiny = _mm_set1_pd(kTinyEnvelope);

    for (int start = 0; start < count; start += kPiece) {
        const int n = std::min(kPiece, count - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < n; ++i) {
            gain[i] = static_cast<float>(g.advance());
            outGain[i] = static_cast<float>(level.advance());
        }
        // Drive, low cut, Mid band and High shelf.
        for (int i = 0; i < n; ++i) {
            const __m128 x = _mm_unpacklo_ps(_mm_load_ss(l + i), _mm_load_ss(r + i));
            _mm_storel_pi(reinterpret_cast<__m64*>(work + 2 * i), run.front(x, gain[i]));
        }
        // Shaper: no state, every sample on its own.
        shapeBlock(work, 2 * n, exponent);
        // Presence and Low bands, output level, output low-pass.
        for (int i = 0; i < n; ++i) {
            const __m128 h = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(work + 2 * i)));
            _mm_storel_pi(reinterpret_cast<__m64*>(work + 2 * i), run.back(h, outGain[i]));
        }

        if (!limit) {
            for (int i = 0; i < n; ++i) {
                l[i] = work[2 * i];
                r[i] = stereo ? work[2 * i + 1] : work[2 * i];
            }
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const __m128 in = _mm_unpacklo_ps(_mm_load_ss(l + i), _mm_load_ss(r + i));
            __m128 out = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(work + 2 * i)));
            if (!stereo)
                out = _mm_unpacklo_ps(out, out);
            out = _mm_mul_ps(out, boostv);
            follow(envIn, _mm_and_pd(_mm_cvtps_pd(in), magnitude), attackIn, releaseIn);
            follow(envOut, _mm_and_pd(_mm_cvtps_pd(out), magnitude), attackOut, releaseOut);
            // The ratio is 1 exactly while the output envelope stays at or
            // below the input's (computed without branches: the envelopes
            // follow noise).
            __m128 ratio = _mm_cvtpd_ps(_mm_div_pd(envIn, _mm_max_pd(tiny, _mm_max_pd(envIn, envOut))));
            if (!stereo)
                ratio = _mm_unpacklo_ps(ratio, ratio);
            out = _mm_mul_ps(out, ratio);
            _mm_store_ss(l + i, out);
            _mm_store_ss(r + i, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
        }
    }
    f0.envelope = _mm_cvtsd_f64(envIn);
    f1.envelope = _mm_cvtsd_f64(_mm_unpackhi_pd(envIn, envIn));
    f2.envelope = _mm_cvtsd_f64(envOut);
    f3.envelope = _mm_cvtsd_f64(_mm_unpackhi_pd(envOut, envOut));
    run.keep(chain);

    // A non-finite input sample leaves NaN or infinity in the filter and
    // follower states, where it would stay for good: once per call, states
    // that are no longer finite start again from rest.
    chain.restartBroken();
    for (Follower* f : {&f0, &f1, &f2, &f3})
        if (!std::isfinite(f->envelope))
            f->envelope = 0.0;

    drive = g;
    output = level;
    followers[0] = f0;
    followers[1] = f1;
    followers[2] = f2;
    followers[3] = f3;
}

// The body compiled twice: for the x86-64 baseline, and with AVX, whose
// three-operand forms of the same instructions save the register copies
// (the arithmetic is the same, so is the output).
void ZMMetalAmpQSTEPCAIRN::processBaseline(float* left, float* right, int count) {
    processBody(left, right, count);
}

#if ZM_AVX_BUILDS
ZM_TARGET_AVX void ZMMetalAmpQSTEPCAIRN::processAvx(float* left, float* right, int count) {
    processBody(left, right, count);
}
#endif

void ZMMetalAmpQSTEPCAIRN::blockprocessWet(float* left, float* right, int count) {
#if ZM_AVX_BUILDS
    if (avxPath) {
        processAvx(left, right, count);
        return;
    }
#endif
    processBaseline(left, right, count);
}

void ZMMetalAmpQSTEPCAIRN::useAvx(bool on) {
    avxPath = on && ZMCpuHasAvx();
}

void ZMMetalAmpQSTEPCAIRN::getParameterValueString(unsigned index, float value, char* out) {
    if (index < kMix)
        ZMFormatValueText(out, "%3.2f", static_cast<double>(value * 100.0f));
}
