/*
 * A stereo reverb tail made of a comb and all-pass network per channel, with the right channel's
 * delay lines longer by a fixed spread. Both channels are fed one mono sum of the input, and the
 * wet outputs are cross-mixed for width. Each channel is scaled by ramped output gains, passed
 * through a high-pass filter and added to the scaled dry signal. Processing keeps its own control
 * grid: blockprocessWet cuts calls at period boundaries, processRun handles a run in bulk, and
 * endPeriod checks for silence and calls selfclock() to ramp gains, width and filter for the next
 * period. blockprocessWetPerSample computes the same output one sample at a time.
 */
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <immintrin.h>

namespace {

// Size v maps comb feedback to 0.28 v + 0.7, so 0.5 gives 0.84 and 1 gives 0.98. Damp v maps to
// 0.4 v.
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

// The network's flush: see kTinyValue.
struct TailFlush {
    static float one(float v) {
        const float m = std::fabs(v);
        return (m >= kTinyValue && m <= kHugeValue) ? v : 0.0f;
    }
    // Four lanes (NaN fails both compares and becomes 0 too).
    static __m128 four(__m128 v) {
        // Clearing the sign bit gives |v| for the range test; the mask then keeps v itself with
        // its sign.
        const __m128 m = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
        const __m128 keep =
            _mm_and_ps(_mm_cmpge_ps(m, _mm_set1_ps(kTinyValue)), _mm_cmple_ps(m, _mm_set1_ps(kHugeValue)));
        return _mm_and_ps(keep, v);
    }
#if ZM_AVX_BUILDS
    // Eight lanes.
    ZM_TARGET_AVX static __m256 eight(__m256 v) {
        const __m256 m = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
        const __m256 keep = _mm256_and_ps(_mm256_cmp_ps(m, _mm256_set1_ps(kTinyValue), _CMP_GE_OS),
                                          _mm256_cmp_ps(m, _mm256_set1_ps(kHugeValue), _CMP_LE_OS));
        return _mm256_and_ps(keep, v);
    }
#endif
};

}  // namespace

ZMReverb3SL::ZMReverb3SL(int idArg, ZMSystemInfo& info)
    : ZMTailEffect(idArg, kNumParams, info, nullptr, false),
      gainLeft(&info, kZMSnapBoundFloat),
      gainRight(&info, kZMSnapBoundFloat),
      feedRamp(&info, kZMSnapBoundFloat),
      dryFeedRamp(&info, kZMSnapBoundFloat),
      filterRamp(&info, kZMSnapBoundFloat) {
    for (int side = 0; side < 2; ++side) {
        ZMCombAllpassNetwork::Channel& c = network.channels[side];
        const int spread = side == 0 ? 0 : kStereoSpread;
        for (int k = 0; k < kNumCombs; ++k) {
            // The right channel (side 1) gets longer delays than the left, so the two channels
            // decorrelate.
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
    // reset() below sets the coefficient back to 0, so the filters stay bypassed until filterRamp
    // sets them.
    filterLeft->f = 0.1;
    filterRight->f = 0.1;
    feed = false;
    reset();
    // clock() is empty; parameter changes take effect through selfclock() at period ends.
    clock();
    wetScale = kWetScale;

    std::snprintf(effectName, kZMEffectNameSize, "%s", "Reverb");
    const char* const names[kLevel] = {"Size", "Damp", "Width", "Filter"};
    for (unsigned i = 0; i < kLevel; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
    // The names cover only indices below kLevel; the remaining defaults set the level and filter
    // parameters.
    const float defaultValues[kNumParams] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < kNumParams; ++i)
        defaults[i] = defaultValues[i];
}

ZMReverb3SL::~ZMReverb3SL() {
    filterRight.reset();
    filterLeft.reset();
}

void ZMReverb3SL::clearBuffers() {
    for (ZMCombAllpassNetwork::Channel& c : network.channels) {
        for (ZMArray<float>& b : c.combs)
            if (!b.empty())
                std::memset(b.data(), 0, b.size() * sizeof(float));
        for (ZMArray<float>& b : c.allpasses)
            if (!b.empty())
                std::memset(b.data(), 0, b.size() * sizeof(float));
    }
}

void ZMReverb3SL::mute() {
    // Rewinds every delay index and comb damping store before the buffers are zeroed, so the
    // network restarts from rest.
    for (ZMCombAllpassNetwork::Channel& c : network.channels) {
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

// Unlike mute(), prepare keeps the indices and comb stores and zeroes only the buffers. The gains
// start at 0 and ramp in over the first period.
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
    // The feed ramp starts at its end value, so a fed reverb takes input at once.
    feedRamp.jumpTo(feed ? 1.0 : 0.0);
    clearBuffers();
    return true;
}

void ZMReverb3SL::clock() {}

void ZMReverb3SL::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    const float v = ZMClampUnit(value);
    switch (index) {
    case kSize:
        network.combFeedback = kRoomScale * v + kRoomOffset;
        break;
    case kDamp:
        network.damp1 = kDampScale * v;
        break;
    case kWidth:
        widthTarget = v;
        break;
    default:
        break;
    }
}

void ZMReverb3SL::setAttribute(int index, int value) {
    if (index == kOutputModeAttribute)
        outputMode = clampOutputMode(value);
}

int ZMReverb3SL::getAttribute(int index) const {
    return index == kOutputModeAttribute ? outputMode : 0;
}

void ZMReverb3SL::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == kOutputModeAttribute)
        appendOutputModeNames(out);
}

void ZMReverb3SL::getParameterValueString(unsigned index, float value, char* text) {
    if (index < static_cast<unsigned>(kNumParams))
        ZMFormatValueText(text, "%3.2f", static_cast<double>(value) * 100.0);
}

void ZMReverb3SL::selfclock() {
    // Damping is split as damp1 and 1 - damp1: Damp 0.5 gives 0.2 and 0.8.
    network.damp2 = 1.0f - network.damp1;

    widthStep = (widthTarget - widthCurrent) * systemInfo->cRateInv;
    // Only steps between -1e-7 and 1e-8 snap, so the band is wider for falling width than for
    // rising width.
    if (widthStep > kWidthSnapLow && widthStep < kWidthSnapHigh) {
        widthStep = 0.0f;
        widthCurrent = widthTarget;
    }

    double gl = 0.0, gr = 0.0;
    outputGains(outputMode, values[kLevel], gl, gr);
    gainLeft.setTarget(gl);
    gainRight.setTarget(gr);
    gainLeft.clock();
    gainRight.clock();

    feedRamp.setTarget(feed ? 1.0 : 0.0);
    dryFeedRamp.setTarget(outputMode == kOutputDryFeed ? 1.0 : 0.0);
    // Filter is applied as its fourth power: 0.5 gives 0.0625, 1.0 gives 1, and 0 bypasses the
    // filter.
    const double c = static_cast<double>(ZMClampUnit(values[kFilter]));
    filterRamp.setTarget(c * c * c * c);
    feedRamp.clock();
    dryFeedRamp.clock();
    filterRamp.clock();
}

float ZMReverb3SL::processleft(float in) {
    return ZMCombAllpassNetwork::run<TailFlush>(network.channels[0], in, network.combFeedback, network.damp1,
                                                network.damp2);
}

float ZMReverb3SL::processright(float in) {
    return ZMCombAllpassNetwork::run<TailFlush>(network.channels[1], in, network.combFeedback, network.damp1,
                                                network.damp2);
}

template <bool Wide>
[[gnu::always_inline]] inline void ZMReverb3SL::processRunBody(float* left, float* right, int n) {
    if (n <= 0)
        return;
    // One period's ramp values per sample; n never exceeds kControlPeriod because blockprocessWet
    // cuts runs at the period end.
    double gm[kControlPeriod], gg[kControlPeriod], gf[kControlPeriod], gr[kControlPeriod], gc[kControlPeriod];
    float w1[kControlPeriod], w2[kControlPeriod];
    float in[kControlPeriod];
    alignas(16) float outL[kControlPeriod];
    alignas(16) float outR[kControlPeriod];

    // The width and the period's magnitudes run in locals (stores through
    // left and right could otherwise reach them).
    float width = widthCurrent;
    const float widthInc = widthStep;
    const float scale = wetScale;
    for (int i = 0; i < n; ++i) {
        const double m = gainLeft.advance();
        const double g = gainRight.advance();
        width += widthInc;
        const double f = feedRamp.advance();
        const double r = dryFeedRamp.advance();
        const float w = width;
        // Width w = 1 sends each side its own output (w1 = scale, w2 = 0). w = 0 gives both sides
        // half of each, which is mono, and w = 0.5 gives 0.75 and 0.25 of scale.
        w1[i] = (0.5f * w + 0.5f) * scale;
        w2[i] = (0.5f - 0.5f * w) * scale;
        // The input gain is m·r + (1 - r): with r = 0 (no dry feed) it is 1, and with r = 1 it is
        // the level m. Feed f = 0 silences the input.
        in[i] = static_cast<float>((left[i] + right[i]) * kInputGain * f * (1.0 + (m - 1.0) * r));
        gm[i] = m;
        gg[i] = g;
        gf[i] = f;
        gr[i] = r;
        gc[i] = filterRamp.advance();
    }
    widthCurrent = width;
    // Keeps the last sample's mix values in the members, as the per-sample path leaves them.
    wet1 = w1[n - 1];
    wet2 = w2[n - 1];
    lastInput = in[n - 1];

#if ZM_AVX_BUILDS
    if constexpr (Wide)
        network.runCombsAvx<TailFlush>(in, outL, outR, n);
    else
        network.runCombs<TailFlush>(in, outL, outR, n);
#else
    network.runCombs<TailFlush>(in, outL, outR, n);
#endif
    for (int side = 0; side < 2; ++side) {
        ZMCombAllpassNetwork::Channel& c = network.channels[side];
        float* a = side == 0 ? outL : outR;
        // The all-passes run in series over the whole run, each in place on the comb output.
        for (int k = 0; k < kNumAllpasses; ++k) {
#if ZM_AVX_BUILDS
            if constexpr (Wide) {
                ZMCombAllpassNetwork::runAllpassAvx<TailFlush>(c.allpasses[k], c.allpassIndex[k], c.allpassLength[k], a,
                                                               n);
                continue;
            }
#endif
            ZMCombAllpassNetwork::runAllpass<TailFlush>(c.allpasses[k], c.allpassIndex[k], c.allpassLength[k], a, n);
        }
    }

    // Left and right side by side in double lanes (left low): the dry
    // scaling, the wet gain and the two high-pass output filters, whose
    // states stay in registers for the run.
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d tiny = _mm_set1_pd(1e-10);
    const __m128d q = _mm_set_pd(filterRight->q, filterLeft->q);
    __m128d low = _mm_set_pd(filterRight->low, filterLeft->low);
    __m128d high = _mm_set_pd(filterRight->high, filterLeft->high);
    __m128d band = _mm_set_pd(filterRight->band, filterLeft->band);
    double fL = filterLeft->f;
    double fR = filterRight->f;
    bool cleared = false;
    double sumL = periodSumL;
    double sumR = periodSumR;
    for (int i = 0; i < n; ++i) {
        const __m128d mg = _mm_set_pd(gg[i], gm[i]);
        const __m128d f = _mm_set1_pd(gf[i]);
        const __m128d r = _mm_set1_pd(gr[i]);
        float oL = outL[i];
        float oR = outR[i];
        // Outputs below kOutputFloor are zeroed, so the tail fades to exact silence; the silence
        // sums below see the zeroed value.
        if (std::fabs(oL) < kOutputFloor)
            oL = 0.0f;
        if (std::fabs(oR) < kOutputFloor)
            oR = 0.0f;

        // The dry gain is 1 + (m - 1)·f·r: it is 1 unless feeding in dry-feed mode, where it
        // becomes the level. With m = 0.5, r = 1 and f = 1 the dry part is halved.
        const __m128d dry = _mm_mul_pd(_mm_set_pd(static_cast<double>(right[i]), static_cast<double>(left[i])),
                                       _mm_add_pd(one, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(mg, one), f), r)));

        const float wL = oL * w1[i] + oR * w2[i];
        const float wR = oR * w1[i] + oL * w2[i];

        const double c = gc[i];
        if (c <= 1.0) {
            fL = c;
            fR = c;
        }
        // The wet gain is (1 - m)·r + m: the level m normally, and 1 in dry-feed mode, where the
        // level has moved to the input.
        const __m128d u = _mm_mul_pd(_mm_set_pd(static_cast<double>(wR), static_cast<double>(wL)),
                                     _mm_add_pd(_mm_mul_pd(_mm_sub_pd(one, mg), r), mg));
        __m128d y;
        if (fL != 0.0) {
            const __m128d fc = _mm_set_pd(fR, fL);
            // A state-variable filter on both lanes, with its high-pass output taken; the tiny
            // offsets keep the states away from denormals.
            high = _mm_sub_pd(_mm_sub_pd(_mm_add_pd(u, tiny), low), _mm_mul_pd(q, band));
            band = _mm_add_pd(_mm_add_pd(band, tiny), _mm_mul_pd(high, fc));
            low = _mm_add_pd(_mm_sub_pd(low, tiny), _mm_mul_pd(band, fc));
            y = high;
        } else {
            // Coefficient 0: unfiltered. Run with f = 0 the filter's
            // anti-denormal offsets would integrate into an offset that
            // grows for as long as the tail plays.
            low = high = band = _mm_setzero_pd();
            cleared = true;
            y = u;
        }
        // Each side's dry and wet parts rounded to float, then added.
        const __m128 out = _mm_add_ps(_mm_cvtpd_ps(dry), _mm_cvtpd_ps(y));
        // cvtpd_ps puts left in lane 0 and right in lane 1; the shuffle moves lane 1 down for the
        // right store.
        _mm_store_ss(left + i, out);
        _mm_store_ss(right + i, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));

        // Sums the floored wet magnitudes for the period's silence test in endPeriod.
        sumL += std::fabs(oL);
        sumR += std::fabs(oR);
    }
    periodSumL = sumL;
    periodSumR = sumR;
    // The filters are reset once after the run, not per sample, and the zeroed register states are
    // then written back.
    if (cleared) {
        filterLeft->reset();
        filterRight->reset();
    }
    alignas(16) double lane[2];
    _mm_store_pd(lane, low);
    filterLeft->low = lane[0];
    filterRight->low = lane[1];
    _mm_store_pd(lane, high);
    filterLeft->high = lane[0];
    filterRight->high = lane[1];
    _mm_store_pd(lane, band);
    filterLeft->band = lane[0];
    filterRight->band = lane[1];
    filterLeft->f = fL;
    filterRight->f = fR;
}

// The body compiled twice: for the x86-64 baseline, and with AVX, whose
// three-operand forms of the same instructions save the register copies and
// whose combs run eight lanes at a time (the arithmetic is the same, so is
// the output).
void ZMReverb3SL::processRunBaseline(float* left, float* right, int n) {
    processRunBody<false>(left, right, n);
}

#if ZM_AVX_BUILDS
ZM_TARGET_AVX void ZMReverb3SL::processRunAvx(float* left, float* right, int n) {
    processRunBody<true>(left, right, n);
}
#endif

void ZMReverb3SL::processRun(float* left, float* right, int n) {
#if ZM_AVX_BUILDS
    if (avxPath) {
        processRunAvx(left, right, n);
        return;
    }
#endif
    processRunBaseline(left, right, n);
}

void ZMReverb3SL::useAvx(bool on) {
    // The AVX path is only taken when the CPU reports AVX.
    avxPath = on && ZMCpuHasAvx();
}

void ZMReverb3SL::blockprocessWet(float* left, float* right, int count) {
    ZM_GUARD(count < 0 || !left || !right);
    // A decayed tail that is not fed plays nothing more: the dry signal
    // passes, and the state waits for the next feed.
    if (!feed && silent)
        return;
    // Runs up to each control tick: between ticks the damping and the
    // feedback stay put, so the combs and all-passes take the run at once.
    for (int done = 0; done < count;) {
        // Runs never cross a period end. Say the period is 64 and the counter is at 50: a
        // 100-sample call runs 14, 64 and then 22 samples.
        const int n = std::min(count - done, kControlPeriod - controlCounter);
        processRun(left + done, right + done, n);
        done += n;
        controlCounter += n;
        // After a silence stop the rest of the call stays dry, as with the early return above.
        if (controlCounter >= kControlPeriod && endPeriod())
            return;
    }
}

bool ZMReverb3SL::endPeriod() {
    // The silence test over each whole period of the module's own grid, so
    // that it does not depend on how calls cut them.
    controlCounter = 0;
    trackSilence(periodSumL, periodSumR, kControlPeriod);
    periodSumL = 0.0;
    periodSumR = 0.0;
    // The new steps and ramp targets apply to the whole next period.
    selfclock();
    // True only when the network is not fed and the tail has gone silent, which tells the caller
    // to stop.
    return !feed && silent;
}

void ZMReverb3SL::blockprocessWetPerSample(float* left, float* right, int count) {
    ZM_GUARD(count < 0 || !left || !right);
    if (!feed && silent)
        return;
    for (int i = 0; i < count; ++i) {
        // Same gains and mixing as processRunBody, but the comb and all-pass network runs one
        // sample per call.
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
            // Unfiltered, as in processRun.
            filterLeft->reset();
            filterRight->reset();
            left[i] += static_cast<float>(inL);
            right[i] += static_cast<float>(inR);
        }

        periodSumL += std::fabs(oL);
        periodSumR += std::fabs(oR);

        // The counter and silence test follow the same grid as blockprocessWet, so the two paths
        // can alternate.
        if (++controlCounter >= kControlPeriod && endPeriod())
            return;
    }
}
