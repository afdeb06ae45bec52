#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kDampScale = 0.4f;
constexpr float kRoomScale = 0.28f;
constexpr float kRoomOffset = 0.7f;
constexpr float kSmallFilterX = 0.11f;  // damping q = 0.89
// The width ramp snaps when its step falls inside this uneven band.
constexpr float kWidthSnapLow = -1e-7f;
constexpr float kWidthSnapHigh = 1e-8f;
// Buffer values below kTinyValue are set to zero, so that a decaying tail
// never leaves denormals circulating; values that are not finite (bad
// input) or beyond kHugeValue are dropped too: the module is never
// prepared while it serves as a tail, so they would ring for ever.
constexpr float kTinyValue = 1e-15f;
constexpr float kHugeValue = 1e30f;

inline float flushTiny(float v) {
    const float m = std::fabs(v);
    return (m >= kTinyValue && m <= kHugeValue) ? v : 0.0f;
}

inline int advanceIndex(int i, int length) {
    return ++i >= length ? 0 : i;
}

} // namespace

ZMReverb3SL::ZMReverb3SL(int idArg, ZMSystemInfo& info)
    : ZMTailEffect(idArg, kNumParams, info, nullptr, false),
      gainLeft(&info, kZMSnapBoundFloat),
      gainRight(&info, kZMSnapBoundFloat),
      feedRamp(&info, kZMSnapBoundFloat),
      dryFeedRamp(&info, kZMSnapBoundFloat),
      filterRamp(&info, kZMSnapBoundFloat) {
    for (int side = 0; side < 2; ++side) {
        Channel& c = channels[side];
        const int spread = side == 0 ? 0 : kStereoSpread;
        for (int k = 0; k < kNumCombs; ++k) {
            c.combLength[k] = kCombLengths[k] + spread;
            c.combs[k].alloc(static_cast<unsigned long>(c.combLength[k]));
        }
        for (int k = 0; k < kNumAllpasses; ++k) {
            c.allpassLength[k] = kAllpassLengths[k] + spread;
            c.allpasses[k].alloc(static_cast<unsigned long>(c.allpassLength[k]));
        }
    }
    filterLeft = std::make_unique<ZMBsmallfilter>(1, kSmallFilterX, info);
    filterRight = std::make_unique<ZMBsmallfilter>(1, kSmallFilterX, info);
    filterLeft->f = 0.1;
    filterRight->f = 0.1;
    feed = false;
    reset();
    clock();
    wetScale = kWetScale;

    std::snprintf(effectName, kZMEffectNameSize, "%s", "Reverb");
    const char* const names[4] = {"Size", "Damp", "Width", "Filter"};
    for (int i = 0; i < 4; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
    const float defaultValues[kNumParams] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < kNumParams; ++i)
        defaults[i] = defaultValues[i];
}

ZMReverb3SL::~ZMReverb3SL() {
    filterRight.reset();
    filterLeft.reset();
}

void ZMReverb3SL::clearBuffers() {
    for (Channel& c : channels) {
        for (ZMArray<float>& b : c.combs)
            if (!b.empty())
                std::memset(b.data(), 0, b.size() * sizeof(float));
        for (ZMArray<float>& b : c.allpasses)
            if (!b.empty())
                std::memset(b.data(), 0, b.size() * sizeof(float));
    }
}

void ZMReverb3SL::mute() {
    for (Channel& c : channels) {
        for (int k = 0; k < kNumCombs; ++k) {
            c.combIndex[k] = 0;
            c.combStore[k] = 0.0f;
        }
        for (int& i : c.allpassIndex)
            i = 0;
    }
    clearBuffers();
}

void ZMReverb3SL::reset() {
    for (ZMBsmallfilter* f : {filterLeft.get(), filterRight.get()}) {
        f->reset();
        f->f = 0.0;
    }
    mute();
}

bool ZMReverb3SL::prepare() {
    for (ZMBsmallfilter* f : {filterLeft.get(), filterRight.get()}) {
        f->reset();
        f->f = 0.0;
    }
    gainLeft.jumpTo(0.0);
    gainRight.jumpTo(0.0);
    dryFeedRamp.jumpTo(0.0);
    filterRamp.jumpTo(0.0);
    controlCounter = 0;
    feedRamp.jumpTo(feed ? 1.0 : 0.0);
    clearBuffers();
    return true;
}

void ZMReverb3SL::clock() {}

void ZMReverb3SL::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    const float v = ZMClampUnit(value);
    switch (index) {
    case 0:
        combFeedback = kRoomScale * v + kRoomOffset;
        break;
    case 1:
        damp1 = kDampScale * v;
        break;
    case 2:
        widthTarget = v;
        break;
    default:
        break;
    }
}

void ZMReverb3SL::setAttribute(int index, int value) {
    if (index == 4)
        outputMode = clampOutputMode(value);
}

int ZMReverb3SL::getAttribute(int index) const {
    return index == 4 ? outputMode : 0;
}

void ZMReverb3SL::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == 4)
        appendOutputModeNames(out);
}

void ZMReverb3SL::getParameterValueString(unsigned index, float value, char* text) {
    if (index < static_cast<unsigned>(kNumParams))
        ZMFormatValueText(text, "%3.2f", static_cast<double>(value) * 100.0);
}

void ZMReverb3SL::selfclock() {
    damp2 = 1.0f - damp1;

    widthStep = (widthTarget - widthCurrent) * systemInfo->cRateInv;
    if (widthStep > kWidthSnapLow && widthStep < kWidthSnapHigh) {
        widthStep = 0.0f;
        widthCurrent = widthTarget;
    }

    double gl = 0.0, gr = 0.0;
    outputGains(outputMode, values[4], gl, gr);
    gainLeft.setTarget(gl);
    gainRight.setTarget(gr);
    gainLeft.clock();
    gainRight.clock();

    feedRamp.setTarget(feed ? 1.0 : 0.0);
    dryFeedRamp.setTarget(outputMode == kOutputDryFeed ? 1.0 : 0.0);
    const double c = static_cast<double>(ZMClampUnit(values[3]));
    filterRamp.setTarget(c * c * c * c);
    feedRamp.clock();
    dryFeedRamp.clock();
    filterRamp.clock();
}

float ZMReverb3SL::processChannel(Channel& c, float in) {
    float sum = 0.0f;
    for (int k = 0; k < kNumCombs; ++k) {
        const int i = advanceIndex(c.combIndex[k], c.combLength[k]);
        c.combIndex[k] = i;
        float* buffer = c.combs[k].data();
        const float out = buffer[i];
        c.combStore[k] = flushTiny(c.combStore[k] * damp1 + out * damp2);
        buffer[i] = flushTiny(c.combStore[k] * combFeedback + in);
        sum += out;
    }
    float a = sum;
    for (int k = 0; k < kNumAllpasses; ++k) {
        const int i = advanceIndex(c.allpassIndex[k], c.allpassLength[k]);
        c.allpassIndex[k] = i;
        float* buffer = c.allpasses[k].data();
        const float b = buffer[i];
        buffer[i] = flushTiny(b * kAllpassFeedback + a);
        a = b - a;
    }
    return a;
}

float ZMReverb3SL::processleft(float in) {
    return processChannel(channels[0], in);
}

float ZMReverb3SL::processright(float in) {
    return processChannel(channels[1], in);
}

void ZMReverb3SL::blockprocessWet(float* left, float* right, int count) {
    if (count < 0 || !left || !right)
        return;
    // A decayed tail that is not fed plays nothing more: the dry signal
    // passes, and the state waits for the next feed.
    if (!feed && silent)
        return;
    for (int i = 0; i < count; ++i) {
        const double m = gainLeft.advance();
        const double g = gainRight.advance();
        widthCurrent += widthStep;
        const double f = feedRamp.advance();
        const double r = dryFeedRamp.advance();
        const float w = widthCurrent;
        wet1 = (0.5f * w + 0.5f) * wetScale;
        wet2 = (0.5f - 0.5f * w) * wetScale;

        const float u = static_cast<float>((left[i] + right[i]) * kInputGain * f * (1.0 + (m - 1.0) * r));
        lastInput = u;
        float oL = processleft(u);
        float oR = processright(u);
        if (std::fabs(oL) < kOutputFloor)
            oL = 0.0f;
        if (std::fabs(oR) < kOutputFloor)
            oR = 0.0f;

        left[i] = static_cast<float>(left[i] * (1.0 + (m - 1.0) * f * r));
        right[i] = static_cast<float>(right[i] * (1.0 + (g - 1.0) * f * r));

        const float wL = oL * wet1 + oR * wet2;
        const float wR = oR * wet1 + oL * wet2;

        const double c = filterRamp.advance();
        if (c <= 1.0) {
            filterLeft->f = c;
            filterRight->f = c;
        }
        const double inL = static_cast<double>(wL) * ((1.0 - m) * r + m);
        const double inR = static_cast<double>(wR) * ((1.0 - g) * r + g);
        if (filterLeft->f != 0.0) {
            left[i] += static_cast<float>(filterLeft->process(inL));
            right[i] += static_cast<float>(filterRight->process(inR));
        } else {
            // Coefficient 0: unfiltered. Run with f = 0 the filter's
            // anti-denormal offsets would integrate into an offset that
            // grows for as long as the tail plays.
            filterLeft->reset();
            filterRight->reset();
            left[i] += static_cast<float>(inL);
            right[i] += static_cast<float>(inR);
        }

        periodSumL += std::fabs(oL);
        periodSumR += std::fabs(oR);

        if (++controlCounter >= kControlPeriod) {
            // The silence test over each whole period of the module's own
            // grid, so that it does not depend on how calls cut them.
            controlCounter = 0;
            trackSilence(periodSumL, periodSumR, kControlPeriod);
            periodSumL = 0.0;
            periodSumR = 0.0;
            selfclock();
            if (!feed && silent)
                return;  // decayed: the rest of the call stays dry
        }
    }
}
