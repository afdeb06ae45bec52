/*
 * Runs one of twelve filter modes on the wet signal. Modes 0 to 3 go to the left and right direct
 * filters. Modes 4 to 11 go to biquad_d1 sections, sections 0 and 1 for left and right, plus
 * sections 2 and 3 cascaded after them when twoSections() holds. Parameters become normalised
 * cutoffs, or section frequencies and Q. Each control tick, clock glides these toward their
 * targets and hands them to the filters, whose coefficients then ramp across the following
 * samples. prepare resets all of this unless keepFilterState is set, and the band-pass modes get a
 * fixed output gain.
 */
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Text/ZMStringUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The stored mode indexes this list, and its position within each group of four (mode minus 4 or
// minus 8) is the section type.
constexpr const char* kModeNames[ZMMultiModeFilter::kNumModes] = {"Highpass", "Bandpass", "Lowpass", "Comb",
                                                                  "12dB LP",  "12dB HP",  "12dB BR", "12dB BP",
                                                                  "24dB LP",  "24dB HP",  "24dB BR", "24dB BP"};
constexpr const char* kLinkNames[] = {"Unlink", "Link"};

constexpr float kMinQ = 0.01f;
// Section frequencies stay below Nyquist: above 0.45 x the sample rate a
// section would turn unstable (nothing is limited at 44.1 kHz and above).
constexpr float kMaxFrequencyPerRate = 0.45f;
// A section whose whole history has fallen below kSilentLevel (2^-24, about
// -144 dB) is cleared at the end of the block, which ends every tail
// cleanly. Flushing single outputs at that level instead would feed the
// flush error back through the high gain of low resonant sections and keep
// them ringing around -100 dB; single outputs are flushed only below
// kDenormalLevel, which keeps denormals out of the recursion.
constexpr float kSilentLevel = 5.9604645e-08f;
constexpr float kDenormalLevel = 1e-20f;
constexpr float kDefaultRate = 44100.0f;
constexpr int kDefaultControlRate = 32;

// Brings an option into 0 ... count - 1: -3 gives 0, and 15 with a count of 12 gives 11.
int clampOption(int value, int count) {
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

void appendAll(std::vector<std::string>& out, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        out.emplace_back(names[i]);
}

}  // namespace

// ---------------------------------------------------------------- biquad_d1

biquad_d1::biquad_d1(ZMSystemInfo* info) : systemInfo(info) {}

// Computes second-order coefficients for type, frequency and q, normalised by a0 = 1 + alpha. It
// then sets a linear ramp from the coefficients in use to the new ones over one control period.
// With reset it jumps straight to the new ones and clears the history instead.
void biquad_d1::clock(int type, float frequency, float q, bool reset) {
    // A q of 0 or below, or NaN, becomes 0.01, which keeps alpha finite.
    const float qFloor = q > kMinQ ? q : kMinQ;
    // An exact repeat of the last setting cancels any pending ramp: the coefficients stay where
    // they are and nothing is recomputed.
    if (hasSetting && frequency == lastFrequency && qFloor == lastQ && type == lastType) {
        increments[0] = increments[1] = increments[2] = increments[3] = 0.0f;
        incrementB0 = 0.0f;
        rampLeft = 0;
        return;
    }
    hasSetting = true;
    lastFrequency = frequency;
    lastQ = qFloor;
    lastType = type;

    // Without system info, or with a rate of 0, 44.1 kHz is assumed.
    const float rate = systemInfo && systemInfo->sampleRate > 0.0f ? systemInfo->sampleRate : kDefaultRate;
    const float top = kMaxFrequencyPerRate * rate;
    // Negative or NaN frequencies become 0, and anything above 0.45 fs is held there. At 32 kHz,
    // for example, the 18030 Hz top of the cutoff curve is held at 14400 Hz.
    float f = frequency > 0.0f ? frequency : 0.0f;
    if (!(f <= top))
        f = top;
    const float w0 = static_cast<float>(2.0 * std::numbers::pi * static_cast<double>(f) / static_cast<double>(rate));
    const float cw = std::cos(w0);
    const float sw = std::sin(w0);
    // Example: 1000 Hz at 48 kHz with Q 1.35 (resonance 0.5) gives w0 0.1309, cos 0.9914, sin
    // 0.1305 and alpha 0.0483.
    const float alpha = sw / (2.0f * qFloor);
    const double inv = 1.0 / static_cast<double>(1.0f + alpha);
    auto scaled = [inv](float x) { return static_cast<float>(static_cast<double>(x) * inv); };
    switch (type) {
    case kHighPass:
        b0 = b2 = scaled((1.0f + cw) * 0.5f);
        b1 = scaled(-(1.0f + cw));
        break;
    case kNotch:
        b0 = b2 = scaled(1.0f);
        b1 = scaled(-2.0f * cw);
        break;
    case kBandPass:
        b0 = scaled(alpha);
        b1 = 0.0f;
        b2 = scaled(-alpha);
        break;
    // Every other type is the low-pass, including the constructor's priming at 0 Hz, where cw is 1
    // and the whole numerator is 0, so the section outputs silence.
    default:  // low-pass
        b0 = b2 = scaled((1.0f - cw) * 0.5f);
        b1 = scaled(1.0f - cw);
        break;
    }
    a1 = scaled(-2.0f * cw);
    a2 = scaled(1.0f - alpha);

    const float targets[4] = {b1, b2, a1, a2};
    if (reset) {
        currentB0 = b0;
        for (int k = 0; k < 4; ++k) {
            current[k] = targets[k];
            history[k] = 0.0f;
        }
    }
    // Each sample moves cRateInv of the distance and the ramp lasts cRateInt samples, at least
    // one; without system info these are 1/32 and 32.
    const float perSample = systemInfo ? systemInfo->cRateInv : 1.0f / kDefaultControlRate;
    incrementB0 = (b0 - currentB0) * perSample;
    for (int k = 0; k < 4; ++k)
        increments[k] = (targets[k] - current[k]) * perSample;
    rampLeft = reset ? 0 : std::max(1, systemInfo ? systemInfo->cRateInt : kDefaultControlRate);
}

void biquad_d1::process(float* samples, int count) {
    if (count <= 0)
        return;
    float cb0 = currentB0;
    float c1 = current[0], c2 = current[1], c3 = current[2], c4 = current[3];
    float x1 = history[0], x2 = history[1], y1 = history[2], y2 = history[3];
    // Direct form I, with the input history x1, x2 and the output history y1, y2.
    auto step = [&](float& s) {
        const float x = s;
        float y = cb0 * x + c1 * x1 + c2 * x2 - c3 * y1 - c4 * y2;
        if (std::fabs(y) < kDenormalLevel)
            y = 0.0f;
        s = y;
        x2 = x1;
        y2 = y1;
        x1 = x;
        y1 = y;
    };

    int i = 0;
    // A ramp can span several blocks: only the part inside this block runs here, and rampLeft
    // keeps the rest for the next call.
    const int ramped = std::min(count, rampLeft);
    if (ramped > 0) {
        const float i0 = incrementB0, i1 = increments[0], i2 = increments[1], i3 = increments[2], i4 = increments[3];
        for (; i < ramped; ++i) {
            c1 += i1;
            c2 += i2;
            c3 += i3;
            c4 += i4;
            cb0 += i0;
            step(samples[i]);
        }
        rampLeft -= ramped;
        if (rampLeft == 0) {
            // The glide has arrived: the targets hold exactly from here on.
            cb0 = b0;
            c1 = b1;
            c2 = b2;
            c3 = a1;
            c4 = a2;
        }
    }
    // Samples after the ramp, or a whole block with no ramp, run at fixed coefficients.
    for (; i < count; ++i)
        step(samples[i]);

    currentB0 = cb0;
    current[0] = c1;
    current[1] = c2;
    current[2] = c3;
    current[3] = c4;
    // Clears a history that has died away, or that went non-finite. Each
    // value is tested for itself: std::max passes a NaN on only from its
    // first argument, so the largest magnitude alone can miss one.
    const float largest = std::max(std::max(std::fabs(x1), std::fabs(x2)), std::max(std::fabs(y1), std::fabs(y2)));
    const bool finite = std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2);
    if (!(largest >= kSilentLevel && finite))
        x1 = x2 = y1 = y2 = 0.0f;
    history[0] = x1;
    history[1] = x2;
    history[2] = y1;
    history[3] = y2;
}

// -------------------------------------------------------------------- Glide

void ZMMultiModeFilter::Glide::tick(float goal, float lengthMs) {
    // A new goal restarts the glide from the current value over ticksPerMs x lengthMs ticks, at
    // least 1 and at most 10^6. For example, 2 ticks per ms over 10 ms gives 20 ticks, each
    // covering a twentieth of the distance.
    if (goal != target) {
        target = goal;
        const float ticks = ticksPerMs * lengthMs;
        ticksLeft = ticks >= 1.0f ? static_cast<int>(std::min(ticks, 1e6f)) : 1;
        step = (current - goal) / static_cast<float>(ticksLeft);
    }
    if (current != target) {
        current -= step;
        // The last tick lands exactly on the target, so rounding in step never leaves a remainder.
        if (--ticksLeft <= 0) {
            current = target;
            step = 0.0f;
        }
    }
}

// Moves to the goal at once with no glide, as prepare needs for a clean start.
void ZMMultiModeFilter::Glide::jumpTo(float goal) {
    target = goal;
    current = goal;
    step = 0.0f;
    ticksLeft = 0;
}

// -------------------------------------------------------- ZMMultiModeFilter

ZMMultiModeFilter::ZMMultiModeFilter(long idArg, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(idArg), kNumParams, info, list),
      leftFilter(info),
      rightFilter(info),
      sections{biquad_d1(&info), biquad_d1(&info), biquad_d1(&info), biquad_d1(&info)} {
    ZMStrCpy(effectName, "Multi_Mode_Filter", sizeof effectName);
    for (Glide& g : glides)
        g.ticksPerMs = info.cTicksPerMs;

    ZMStrCpy(paramNames[kCutoffLeft], "Cutoff Left", kZMParamNameSize);
    ZMStrCpy(paramNames[kResoLeft], "Reso Left", kZMParamNameSize);
    ZMStrCpy(paramNames[kCutoffRight], "Cutoff Right", kZMParamNameSize);
    ZMStrCpy(paramNames[kResoRight], "Reso Right", kZMParamNameSize);
    defaults[kCutoffLeft] = 0.0f;
    defaults[kResoLeft] = 0.5f;
    defaults[kCutoffRight] = 0.0f;
    defaults[kResoRight] = 0.5f;
    // Besides values, these calls set the section frequencies and Q that prepare and the section
    // priming read.
    ZMMultiModeFilter::setParameter(kCutoffLeft, 0.0f);
    ZMMultiModeFilter::setParameter(kResoLeft, 0.5f);
    ZMMultiModeFilter::setParameter(kCutoffRight, 0.0f);
    ZMMultiModeFilter::setParameter(kResoRight, 0.5f);

    // Each direct filter is primed in every type; both are left in the comb
    // type until the first prepare.
    for (int type = 0; type <= 3; ++type) {
        leftFilter.prepare(type, values[kCutoffLeft], values[kResoLeft]);
        rightFilter.prepare(type, values[kCutoffRight], values[kResoRight]);
    }
    // The sections start as low-pass at 0 Hz with their history cleared, which outputs silence
    // until prepare or clock gives them a real setting.
    for (biquad_d1& s : sections)
        s.clock(biquad_d1::kLowPass, 0.0f, 0.0f, true);

    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMMultiModeFilter::~ZMMultiModeFilter() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

// The biquad sections have no handler here; they read the rate whenever clock recomputes their
// coefficients.
void ZMMultiModeFilter::onSRATEChange() {
    for (Glide& g : glides)
        g.ticksPerMs = systemInfo->cTicksPerMs;
    // The direct filters have no other way to hear of the new rate.
    leftFilter.onSRATEChange();
    rightFilter.onSRATEChange();
}

// Maps cutoff 0 ... 1 to Hz on a cubic curve: 0 gives 30 Hz, 0.5 gives 2280 Hz and 1 gives 18030
// Hz.
float ZMMultiModeFilter::sectionFrequency(float cutoff) {
    return 18000.0f * cutoff * cutoff * cutoff + 30.0f;
}

// Maps resonance 0 ... 1 to Q 0.1 ... 2.6; the default 0.5 gives 1.35.
float ZMMultiModeFilter::sectionQ(float resonance) {
    return 2.5f * resonance + 0.1f;
}

// Stores the value, brought into 0 ... 1, in values, which every other method reads; the base is
// not called, and indexes past numParams are dropped.
void ZMMultiModeFilter::setParameter(unsigned index, float value) {
    if (index >= numParams)
        return;
    values[index] = ZMClampUnit(value);
    switch (index) {
    // A left change falls through so that a linked right side follows it; with link off, the right
    // side is recomputed from its own value.
    case kCutoffLeft:
        leftFrequency = sectionFrequency(values[kCutoffLeft]);
        [[fallthrough]];
    case kCutoffRight:
        rightFrequency = link ? leftFrequency : sectionFrequency(values[kCutoffRight]);
        break;
    case kResoLeft:
        leftQ = sectionQ(values[kResoLeft]);
        [[fallthrough]];
    case kResoRight:
        rightQ = link ? leftQ : sectionQ(values[kResoRight]);
        break;
    default:
        break;
    }
}

void ZMMultiModeFilter::setAttribute(int index, int value) {
    switch (index) {
    case kModeAttribute:
        mode = clampOption(value, kNumModes);
        // Mode 9 (24dB HP) gives section type 1, as does mode 5 (12dB HP); modes 0 to 3 leave type
        // 0, which only prepare's section reset uses.
        sectionType = mode < 4 ? 0 : (mode < 8 ? mode - 4 : mode - 8);
        // The band-pass modes 1, 7 and 11 are scaled by kBandGain after filtering.
        bandGain = mode == 1 || mode == 7 || mode == 11;
        break;
    case kLinkAttribute:
        link = clampOption(value, 2);
        // Re-applying the stored right values makes the right side take the left frequency and Q,
        // or its own again.
        setParameter(kCutoffRight, values[kCutoffRight]);
        setParameter(kResoRight, values[kResoRight]);
        break;
    case kMixModeAttribute:
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMMultiModeFilter::getAttribute(int index) const {
    switch (index) {
    case kModeAttribute:
        return mode;
    case kLinkAttribute:
        return link;
    case kMixModeAttribute:
        return mixerMode;
    default:
        return 0;
    }
}

void ZMMultiModeFilter::getAttributeOptions(int index, std::vector<std::string>& out) {
    switch (index) {
    case kModeAttribute:
        appendAll(out, kModeNames, kNumModes);
        break;
    case kLinkAttribute:
        appendAll(out, kLinkNames, 2);
        break;
    case kMixModeAttribute:
        appendAll(out, ZMDryWetMixer::kModeNames, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

bool ZMMultiModeFilter::prepare() {
    // With keepFilterState set, every glide, filter and section carries on as it was.
    if (keepFilterState)
        return true;
    // Glides jump to their targets and all four sections restart with cleared history, whether or
    // not the mode uses the second pair. A run therefore begins at the settled setting with no
    // tail from the previous one.
    glides[0].jumpTo(values[kCutoffLeft]);
    glides[1].jumpTo(values[kCutoffRight]);
    glides[2].jumpTo(leftFrequency);
    glides[3].jumpTo(rightFrequency);
    leftFilter.prepare(mode, values[kCutoffLeft], values[kResoLeft]);
    rightFilter.prepare(mode, values[kCutoffRight], values[kResoRight]);
    sections[0].clock(sectionType, leftFrequency, leftQ, true);
    sections[2].clock(sectionType, leftFrequency, leftQ, true);
    sections[1].clock(sectionType, rightFrequency, rightQ, true);
    sections[3].clock(sectionType, rightFrequency, rightQ, true);
    return true;
}

void ZMMultiModeFilter::clock() {
    // The control rate may change after construction without a sample-rate
    // change; the glides always count in the ticks in force.
    for (Glide& g : glides)
        g.ticksPerMs = systemInfo->cTicksPerMs;
    // Modes 0 to 3 glide the normalised cutoffs and pass them to the direct filters with the raw
    // resonance. The section glides stay where they were and resume from there after a mode
    // change.
    if (mode <= 3) {
        glides[0].tick(values[kCutoffLeft], kDirectGlideMs);
        glides[1].tick(values[kCutoffRight], kDirectGlideMs);
        const int samples = systemInfo->cRateInt;
        leftFilter.clock(mode, glides[0].current, values[kResoLeft], samples);
        rightFilter.clock(mode, glides[1].current, values[kResoRight], samples);
        return;
    }
    // Section modes glide in Hz; each section then ramps its coefficients across the next cRateInt
    // samples.
    glides[2].tick(leftFrequency, kSectionGlideMs);
    glides[3].tick(rightFrequency, kSectionGlideMs);
    sections[0].clock(sectionType, glides[2].current, leftQ, false);
    sections[1].clock(sectionType, glides[3].current, rightQ, false);
    // The second pair is clocked only while it is in use, so its coefficients change only then.
    if (twoSections()) {
        sections[2].clock(sectionType, glides[2].current, leftQ, false);
        sections[3].clock(sectionType, glides[3].current, rightQ, false);
    }
}

bool ZMMultiModeFilter::needsClock() const {
    return true;
}

void ZMMultiModeFilter::blockprocessWet(float* left, float* right, int count) {
    if (count <= 0)
        return;
    if (mode <= 3) {
        // When linked, the left filter runs both channels with the left settings and the right
        // filter is not used.
        if (link) {
            leftFilter.blockprocessReal(left, right, count);
        } else {
            leftFilter.blockprocessRealMono(left, count);
            rightFilter.blockprocessRealMono(right, count);
        }
    } else {
        // Sections 0 and 1 run first; when present, sections 2 and 3 filter their output again in
        // the same channel.
        sections[0].process(left, count);
        sections[1].process(right, count);
        if (twoSections()) {
            sections[2].process(left, count);
            sections[3].process(right, count);
        }
    }
    if (bandGain) {
        for (int i = 0; i < count; ++i) {
            left[i] *= kBandGain;
            right[i] *= kBandGain;
        }
    }
}

void ZMMultiModeFilter::getParameterValueString(unsigned index, float value, char* out) {
    // Indexes up to kResoRight show value x 100, for example 0.5 as 50.00; other indexes leave out
    // unchanged.
    if (index <= kResoRight)
        ZMFormatValueText(out, "%3.2f", static_cast<double>(value * 100.0f));
}
