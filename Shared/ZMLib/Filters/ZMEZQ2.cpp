/*
 * Two peaking bands share their coefficients across both channels and keep per-channel histories.
 * Setters store values and start glides. clock() advances the glides and rebuilds coefficients
 * through updateLevel, updateFrequency or updateWidth, each of which ends in updateSection.
 * blockprocess runs every sample through band 1 and then band 2, and crossfades with the dry input
 * along the mix ramp that clock() prepared.
 */
#include "Shared/ZMLib/Filters/ZMEZQ2.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr unsigned kParams = 4;
constexpr const char* kNames[kParams] = {"F1", "LvL1", "F2", "lvl2"};
constexpr float kDefaults[kParams] = {0.19f, 1.0f, 0.8297f, 0.6799f};
constexpr int kMixGlide = 4;
// Highest band frequency as a fraction of the sample rate: keeps the
// tangent below pi / 2 at the lowest rates.
constexpr float kHighestFraction = 0.45f;
constexpr float kHugeState = 1e30f;

// Parameter index to glide: levels first, then frequencies.
constexpr int kGlideOf[kParams] = {2, 0, 3, 1};

// One peaking section on one channel.
inline float peaking(ZMEZQ2::Band& b, int c, float x) {
    // This is a band-pass with numerator K (1 - z^-2) over a0 + a1 z^-1 + a2 z^-2, whose peak gain
    // is 1 / m, so the returned m y term adds (V^2 - 1) x at the centre.
    const float y = ((x - b.x2[c]) * b.K - (b.a2 * b.y2[c] + b.a1 * b.y1[c])) * b.invA0;
    b.x2[c] = b.x1[c];
    b.x1[c] = x;
    b.y2[c] = b.y1[c];
    b.y1[c] = y;
    return x + b.V2m1 * b.m * y;
}

bool broken(const ZMEZQ2::Band& b) {
    bool bad = false;
    // The test is written as not (|v| <= limit) so that NaN also counts as broken.
    for (int c = 0; c < 2; ++c)
        for (float v : {b.x1[c], b.x2[c], b.y1[c], b.y2[c]})
            bad = bad || !(std::fabs(v) <= kHugeState);
    return bad;
}

}  // namespace

ZMEZQ2::ZMEZQ2(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), static_cast<int>(kParams), info, list) {
    std::snprintf(effectName, sizeof effectName, "%s", "EZQ2");
    // The widths first, so that every coefficient computed on the way is
    // finite; the constructor ends by setting them again.
    updateWidth(bands[0], 2);
    updateWidth(bands[1], 2);
    onSRATEChange();
    startParameters(kNames, kDefaults, kParams);
    setAttribute(1, 2);
    setAttribute(3, 2);
}

void ZMEZQ2::onSRATEChange() {
    piOverRate = 3.14159265f / systemInfo->sampleRate;
    // Frequencies are rebuilt from the glides' current positions, so a glide in progress keeps its
    // place; levels and widths do not depend on the rate.
    for (int b = 0; b < 2; ++b)
        updateFrequency(bands[b], glides[2 + b].current);
}

void ZMEZQ2::setParameter(unsigned index, float value) {
    if (index >= kParams)
        return;
    const float v = ZMClampUnit(value);
    values[index] = v;
    raw[index] = v;
    Glide& g = glides[kGlideOf[index]];
    // Returning before setTarget means that resending the same value does not restart its glide.
    if (v == g.target)
        return;
    g.setTarget(v, kGlideMs, *systemInfo);
    // index / 2 picks the band; even indexes are frequencies and odd ones are levels.
    Band& b = bands[index / 2];
    if (index % 2 == 0)
        updateFrequency(b, g.current);
    else
        updateLevel(b, g.current);
}

void ZMEZQ2::setAttribute(int index, int option) {
    if (index == 1)
        updateWidth(bands[0], option);
    else if (index == 3)
        updateWidth(bands[1], option);
}

void ZMEZQ2::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index != 1 && index != 3)
        return;
    for (const char* name : {"1 Oct", "2 Oct", "3 Oct", "4 Oct", "5 Oct", "6 Oct"})
        out.emplace_back(name);
}

void ZMEZQ2::setdrywet(float value) {
    mix = ZMClampUnit(value);
    drywet = mix;
    Glide& g = glides[kMixGlide];
    if (mix != g.target)
        g.setTarget(mix, kGlideMs, *systemInfo);
}

bool ZMEZQ2::needsClock() const {
    return true;
}

void ZMEZQ2::clock() {
    for (int b = 0; b < 2; ++b) {
        Glide& level = glides[b];
        // Coefficients are rebuilt only while a glide is still moving.
        if (level.current != level.target) {
            level.clock();
            updateLevel(bands[b], level.current);
        }
    }
    for (int b = 0; b < 2; ++b) {
        Glide& frequency = glides[2 + b];
        if (frequency.current != frequency.target) {
            frequency.clock();
            updateFrequency(bands[b], frequency.current);
        }
    }
    Glide& m = glides[kMixGlide];
    if (m.current != m.target)
        m.clock();
    // The per-sample step is the remaining distance times cRateInv; when it is below 1e-7 in size,
    // rampMix snaps onto the glide so the ramp ends exactly.
    rampStep = (m.current - rampMix) * systemInfo->cRateInv;
    if (rampStep > -1e-7f && rampStep < 1e-7f) {
        rampStep = 0.0f;
        rampMix = m.current;
    }
}

void ZMEZQ2::updateLevel(Band& b, float x) {
    // x of 0, 0.5 and 1 gives exponents -18, 0 and 18; at 0.5, V is 1 and V2m1 is 0, so the band
    // adds nothing. fV is refreshed because m depends on V.
    b.exponent = 36.0f * x - 18.0f;
    b.V = std::pow(1.059f, b.exponent);
    b.V2 = b.V * b.V;
    b.V2m1 = b.V2 - 1.0f;
    b.fV = b.f * b.V;
    updateSection(b);
}

void ZMEZQ2::updateFrequency(Band& b, float x) {
    b.note = 24.0f + 96.0f * x;
    // Note-table entry = MIDI note + 36.
    b.hz = ZMKernels::noteEntry(*systemInfo, 96.0f * x + 60.0f);
    b.angle = std::min(b.hz, kHighestFraction * systemInfo->sampleRate) * piOverRate;
    b.K = std::tan(b.angle);
    updateSection(b);
}

void ZMEZQ2::updateWidth(Band& b, int option) {
    // Options above 5 act as 5, and option 0 or below gives w 0.1. For option 2, f is about 1.9994
    // and f2m1 about 2.9976, so at V 1, m is about 1.499.
    const int kept = std::min(option, 5);
    b.widthOption = std::max(kept, 0);
    b.w = option <= 0 ? 0.1f : static_cast<float>(kept);
    b.f = std::pow(1.414f, b.w);
    b.f2 = b.f * b.f;
    b.f2m1 = b.f2 - 1.0f;
    b.fV = b.f * b.V;
    updateSection(b);
}

void ZMEZQ2::updateSection(Band& b) {
    // fV stays 0 until a level is set, because V starts at 0; that is the reason for the fallback
    // of 100.
    const float m = b.fV > 0.0f ? b.f2m1 / b.fV : 100.0f;
    b.m = std::clamp(m, 0.01f, 100.0f);
    b.K2 = b.K * b.K;
    b.mK = b.m * b.K;
    b.onePlusK2 = 1.0f + b.K2;
    b.a0 = b.onePlusK2 + b.mK;
    b.invA0 = 1.0f / b.a0;
    b.K2m1 = b.K2 - 1.0f;
    b.a1 = 2.0f * b.K2m1;
    b.a2 = b.onePlusK2 - b.mK;
}

void ZMEZQ2::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    Band& b1 = bands[0];
    Band& b2 = bands[1];
    // The ramp continues from the stored rampMix and is stored back afterwards, so consecutive
    // blocks join without a jump.
    float m = rampMix;
    const float step = rampStep;
    for (int i = 0; i < count; ++i) {
        m += step;
        // The mix enters squared: a ramp value of 0.5 gives 0.25 equalised and 0.75 dry.
        const float H = m * m;
        const float dryPart = 1.0f - H;
        const float inL = left[i];
        const float inR = right[i];
        const float eqL = peaking(b2, 0, peaking(b1, 0, inL));
        const float eqR = peaking(b2, 1, peaking(b1, 1, inR));
        left[i] = eqL * H + inL * dryPart;
        right[i] = eqR * H + inR * dryPart;
    }
    rampMix = m;
    // A band with any broken history is cleared on both channels; its coefficients are kept.
    for (Band& b : bands) {
        if (broken(b)) {
            std::fill(std::begin(b.x1), std::end(b.x1), 0.0f);
            std::fill(std::begin(b.x2), std::end(b.x2), 0.0f);
            std::fill(std::begin(b.y1), std::end(b.y1), 0.0f);
            std::fill(std::begin(b.y2), std::end(b.y2), 0.0f);
        }
    }
}

void ZMEZQ2::getParameterValueString(unsigned index, float value, char* text) {
    if (index == 1 || index == 3) {
        // Levels are shown as 200 v - 100, so 0.5 gives "0.0 %" and 0.75 gives "50.0 %"; the two
        // ends get fixed texts.
        if (value < 0.0001f)
            ZMFormatValueText(text, "%s", "-100 %");
        else if (value > 0.99999f)
            ZMFormatValueText(text, "%s", "100 %");
        else
            ZMFormatValueText(text, "%2.1f %%", static_cast<double>(200.0f * value - 100.0f));
        return;
    }
    ZMPercentText(100.0f * value, text);
}
