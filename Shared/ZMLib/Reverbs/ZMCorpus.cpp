/*
 * Four tuned loops, one per lane, at notes spaced evenly above a lowest note set by size and
 * shape. Each loop is a fractional delay line with a second-order all-pass, and the all-pass's
 * phase at the lane frequency is taken off the delay. setParameter moves the size, shape and
 * materia glides and reruns only the tuning steps that depend on each. clock advances those
 * glides, feeds the per-sample delay followers and recomputes loop and feed gains, which
 * blockprocess then uses sample by sample.
 */
#include "Shared/ZMLib/Reverbs/ZMCorpus.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Reverbs/ZMReverbLines.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {
// Lane k sits k spacings above the lowest note.
constexpr float kLaneSteps[4] = {0.0f, 1.0f, 2.0f, 3.0f};
// High shelf of +6 dB: A and what derives from it.
constexpr float kShelfA = 1.41253757f;
constexpr float kShelfAMinus1 = 0.412537575f;
constexpr float kShelfAPlus1 = 2.41253757f;
constexpr float kShelfTwoRootA = 2.37700438f;
constexpr float kShelfMinus2A = -2.82507515f;
constexpr float kMixAngle = 1.57079637f;
// Loss per pass: 2.718^(kDecayNumerator / ringPeriods). The ring's measured
// 60 dB decay reaches the single-loop figure 43.98 x tail ratio / lowest
// frequency with ring periods 1.9 times as long.
constexpr float kDecayNumerator = -6.2831f / 1.9f;
// The lanes' share of the shelved input, over the root of the lanes' mean
// loss of power per pass: a longer ring builds up more, and this keeps the
// level of a steady sound about where it is whatever "tail" asks.
constexpr float kFeedScale = 0.25f;

// Near sin(pi h) for h in -0.5 .. 0.5.
inline float polySin(float h) {
    const float h2 = h * h;
    return h * ((2.26548004f * h2 - 5.13274002f) * h2 + 3.14159012f);
}
// Halves go away from zero.
inline float roundAway(float a) {
    return a > 0.0f ? std::trunc(a + 0.5f) : std::trunc(a - 0.5f);
}
// Odd polynomial in y; arctangent only calls it with |y| at most 1 and reflects larger values.
inline float arctanSeries(float y) {
    const float y2 = y * y;
    return y
           * (1.0f
              + y2
                    * (-0.333330989f
                       + y2
                             * (0.199936002f
                                + y2
                                      * (-0.142088994f
                                         + y2
                                               * (0.106563002f
                                                  + y2
                                                        * (-0.0752900019f
                                                           + y2
                                                                 * (0.0429099984f
                                                                    + y2
                                                                          * (-0.0161659997f
                                                                             + y2 * 0.00286599994f))))))));
}
}  // namespace

float ZMCorpus::sin2Pi(float x) {
    // Shifting by a quarter turn makes the cosine fold below a sine: x = 0.25 gives a = 0, so
    // polySin(0.5), which comes to 1.
    const float a = x - 0.25f;
    const float d = a - roundAway(a);
    return polySin(0.5f - std::fabs(2.0f * d));
}

float ZMCorpus::cos2Pi(float x) {
    // d is x wrapped to -0.5 .. 0.5, and 0.5 - |2d| folds it into polySin's range: x = 0 gives
    // polySin(0.5), x = 0.25 gives polySin(0).
    const float d = x - roundAway(x);
    return polySin(0.5f - std::fabs(2.0f * d));
}

float ZMCorpus::arctangent(float y) {
    // NaN fails y == y and maps to 0; an infinite y reaches the branches below with 1/y = 0,
    // giving the plus or minus pi/2 end values.
    if (!(y == y))
        return 0.0f;
    if (y > 1.0f)
        return 1.57079995f - arctanSeries(1.0f / y);
    if (y <= -1.0f)
        return -1.57079995f - arctanSeries(1.0f / y);
    return arctanSeries(y);
}

ZMCorpus::ZMCorpus(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      lines{ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true),
            ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true)} {
    std::snprintf(effectName, kZMEffectNameSize, "corpus");
    for (int k = 0; k < 4; ++k) {
        // Starting at 8 with target 0 means the first delay steps10to15 computes, unless exactly
        // 0, sets a glide from 8 samples.
        delayRamp[k].current = 8.0f;
        delayRamp[k].target = 0.0f;
        delayFollower[k] = ZMSampleRamp<float>(&info, 1e-7f);
        delayFollower[k].jumpTo(8.0f);
    }
    mixFollower = ZMSampleRamp<float>(&info, 1e-7f);
    onSRATEChange();
    const char* const names[4] = {"size", "tail", "shape", "materia"};
    const float starts[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    startParameters(names, starts, 4);
}

ZMCorpus::~ZMCorpus() {
    for (int k = 3; k >= 0; --k)
        lines[k].release();
}

void ZMCorpus::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    // Reference frequency that tail's note entries are divided by in setParameter.
    noteZeroFrequency = systemInfo->noteFreqs[36][0];
    rateOver2Pi = 0.159154937f * sr;
    // DC blocker at 17.5 Hz through the tangent one-pole.
    const float t = ZMKernels::tangentWarp(35.0f, sr, 1.33333302f);
    // For small t, dcPole is near 1 and dcGain near 0, so y in blockprocess follows only the
    // slowest part of the input.
    const float c = 1.0f / (t + 1.0f);
    dcPole = (1.0f - t) * c;
    dcGain = c * t;
    upperLimit = 0.470588237f * sr;
    lowerLimit = 4.06901054e-05f * sr;
    anglePerHz = 6.28318548f * (1.0f / sr);
    lowestLaneFrequency = 2.26767661e-05f * sr;
    inverseRate = 1.0f / sr;
    // A failure returns 0 or less: lineLength falls back to 1 (mask 0), and playState 1 keeps
    // blockprocess from running.
    const int length = sizePowerOfTwoLines(lines, systemInfo->sampleRateFactor * 44103.0f);
    lineLength = length > 0 ? length : 1;
    lineMask = lineLength - 1;
    playState = length > 0 ? 0 : 1;
}

// 1: the lowest note from the size glide.
void ZMCorpus::step1() {
    // Size is stored inverted (target 1 - c), so size 1 gives note 28 and size 0 gives note 93.
    baseNote = 65.0f * sizeRamp.current + 28.0f;
}

// 2: the spacing from the shape glide.
void ZMCorpus::step2() {
    // Shape 0 gives 0.75 notes between lanes, shape 1 gives 19.5.
    noteSpacing = 18.75f * shapeRamp.current + 0.75f;
}

// 3 to 7: lane notes and frequencies, the shelf on the top lane, periods
// and the lanes' sines and cosines.
void ZMCorpus::steps3to7() {
    for (int k = 0; k < 4; ++k) {
        laneNote[k] = baseNote + noteSpacing * kLaneSteps[k];
        laneNoteLess20[k] = laneNote[k] - 20.0f;
        // 440 x 2^((note - 69) / 12): note 69 is 440 Hz, note 81 is 880 Hz.
        laneFrequency[k] = std::exp(0.693147182f * (0.0833333358f * (laneNote[k] - 69.0f))) * 440.0f;
    }
    // The shelf corner sits 19 notes above the top lane, clamped between lowerLimit and
    // upperLimit.
    float f = 8.17579937f * std::pow(1.05946302f, laneNote[3] + 19.0f);
    f = f > upperLimit ? upperLimit : (f > lowerLimit ? f : lowerLimit);
    shelfFrequency = f;
    const float w0 = f * anglePerHz;
    const float s = std::sin(w0);
    const float c = std::cos(w0);
    const float alpha = 1.0f * s;
    const float b0 = kShelfA * ((kShelfAPlus1 + kShelfAMinus1 * c) + kShelfTwoRootA * alpha);
    const float b1 = kShelfMinus2A * (kShelfAMinus1 + kShelfAPlus1 * c);
    const float b2 = kShelfA * ((kShelfAPlus1 + kShelfAMinus1 * c) - kShelfTwoRootA * alpha);
    const float a0 = (kShelfAPlus1 - kShelfAMinus1 * c) + kShelfTwoRootA * alpha;
    const float a1 = 2.0f * (kShelfAMinus1 - kShelfAPlus1 * c);
    const float a2 = (kShelfAPlus1 - kShelfAMinus1 * c) - kShelfTwoRootA * alpha;
    shelfB0 = b0 / a0;
    shelfB1 = b1 / a0;
    shelfB2 = b2 / a0;
    shelfC1 = -a1 / a0;
    shelfC2 = -a2 / a0;
    const float sr = systemInfo->sampleRate;
    for (int k = 0; k < 4; ++k) {
        // The period uses the frequency floored at lowestLaneFrequency, which caps the period,
        // while the sines below use the unfloored frequency.
        const float fk = laneFrequency[k] > lowestLaneFrequency ? laneFrequency[k] : lowestLaneFrequency;
        lanePeriod[k] = sr * (1.0f / fk);
        // x is cycles per sample; its first and second harmonics give e^(-jw) and e^(-2jw) for the
        // all-pass phase in steps10to15.
        const float x = inverseRate * laneFrequency[k];
        laneSin1[k] = sin2Pi(x);
        laneCos1[k] = cos2Pi(x);
        laneSin2[k] = sin2Pi(2.0f * x);
        laneCos2[k] = cos2Pi(2.0f * x);
    }
}

// 8: the decay factor from the lowest note.
void ZMCorpus::step8() {
    baseFrequency = 8.17579937f * std::pow(1.05946302f, baseNote);
    // Example: tailRatio 1 and baseFrequency 40 Hz give decayFactor 1, so in step16 a lane at 80
    // Hz gets 80 ring periods.
    decayFactor = (40.0f * tailRatio) / baseFrequency;
}

// 9: the materia curve (m^(1/6) mapped to the dispersion base and slope).
void ZMCorpus::step9() {
    float m = materiaRamp.current;
    m = m > 0.0f ? m : 0.0f;
    // m = 0 gives log -inf and r = 0, so X bottoms out at -37.
    const float r = std::exp(0.115524761f * (std::log(m) * (1.0f / 0.693147182f)));
    const float X = 36.3068504f * r - 37.0f;
    dispersionBase = std::pow(2.71828008f, 0.0693871528f * X + 1.96798086f);
    dispersionSlope = std::pow(2.71828008f, (X * -0.0232900009f + (X * X) * -0.00179500005f) - 2.92740011f);
}

// 10 to 15: all-pass frequencies and coefficients, their phase at the lane
// frequency, the corrected loop delays and their glides.
void ZMCorpus::steps10to15() {
    // Delay glides last 16 ms worth of control ticks.
    const float ticks = 16.0f * systemInfo->cTicksPerMs;
    for (int k = 0; k < 4; ++k) {
        // With a positive dispersionSlope, higher lanes get a smaller exponent and so a higher
        // all-pass frequency.
        dispersionExponent[k] = dispersionBase - laneNoteLess20[k] * dispersionSlope;
        float fd = rateOver2Pi * arctangent(1.0f / std::exp(dispersionExponent[k]));
        fd = fd < upperLimit ? fd : upperLimit;
        fd = fd > lowerLimit ? fd : lowerLimit;
        dispersionFrequency[k] = fd;
        const float w = fd * anglePerHz;
        const float alpha = 0.67f * std::sin(w);
        // K3 works out to 1, so the numerator K1, K2, 1 mirrors the denominator 1, K2, K1: the
        // all-pass form that blockprocess runs and the phase below assumes.
        const float inv = 1.0f / (1.0f + alpha);
        K1[k] = (1.0f - alpha) * inv;
        K2[k] = -2.0f * std::cos(w) * inv;
        K3[k] = (1.0f + alpha) * inv;
        // NR + jNI is the numerator at e^(-jw), and DR + jDI the conjugate of the denominator, so
        // the product's angle is the all-pass phase at the lane frequency.
        const float NR = (K1[k] + K2[k] * laneCos1[k]) + K3[k] * laneCos2[k];
        const float NI = -K2[k] * laneSin1[k] - K3[k] * laneSin2[k];
        const float DR = (K2[k] * laneCos1[k] + 1.0f) + K1[k] * laneCos2[k];
        const float DI = K1[k] * laneSin2[k] + K2[k] * laneSin1[k];
        const float re = DR * NR - NI * DI;
        const float im = DR * NI + DI * NR;
        const float a = arctangent(im * (1.0f / re));
        // Quadrant fix for re at or below 0, then the phase is wrapped into -2pi .. 0, so it only
        // ever shortens the loop.
        float phi = re > 0.0f ? a : (im > 0.0f ? a + 3.14159298f : a - 3.14159274f);
        if (phi > 0.0f)
            phi -= 6.28318548f;
        loopPhase[k] = phi;
        // Example: period 100 and phi = -pi give 100 - 50 - 1 = 49 samples; the all-pass's phase
        // delay supplies the rest of the period.
        float d = (phi * 0.159154996f) * lanePeriod[k] + lanePeriod[k] - 1.0f;
        d = d < kLongestLoop ? d : kLongestLoop;
        d = d > kShortestLoop ? d : kShortestLoop;
        loopDelay[k] = d;
        // Glides only on a changed target, so repeat tunings with the same result do not restart
        // it.
        if (d != delayRamp[k].target)
            delayRamp[k].setTargetInTicks(d, ticks);
    }
}

// 16: the loops' ring length in periods of their lane.
void ZMCorpus::step16() {
    for (int k = 0; k < 4; ++k)
        ringPeriods[k] = decayFactor * laneFrequency[k];
}

void ZMCorpus::tuneFromSize() {
    step1();
    steps3to7();
    step8();
    steps10to15();
    step16();
}

void ZMCorpus::tuneFromShape() {
    step2();
    steps3to7();
    steps10to15();
    step16();
}

void ZMCorpus::tuneFromMateria() {
    step9();
    steps10to15();
}

void ZMCorpus::setParameter(unsigned index, float x) {
    if (index >= 4)
        return;
    values[index] = x;
    const float c = ZMClampUnit(x);
    const float ms = 22.0f;
    switch (index) {
    case 0:
        // Unchanged targets return early, after values has already stored x.
        if (1.0f - c == sizeRamp.target)
            return;
        sizeRamp.setTarget(1.0f - c, ms, *systemInfo);
        tuneFromSize();
        break;
    case 1:
        // Tail has no glide: the note entry for 12 .. 48 over the reference, then decayFactor and
        // ring lengths change at once.
        tailRatio = ZMKernels::noteEntry(*systemInfo, 36.0f * c + 12.0f) / noteZeroFrequency;
        decayFactor = (40.0f * tailRatio) / baseFrequency;
        step16();
        break;
    case 2:
        if (c == shapeRamp.target)
            return;
        shapeRamp.setTarget(c, ms, *systemInfo);
        tuneFromShape();
        break;
    default:
        if (c == materiaRamp.target)
            return;
        materiaRamp.setTarget(c, ms, *systemInfo);
        tuneFromMateria();
        break;
    }
}

// Stored raw; clock clamps it before it reaches the follower.
void ZMCorpus::setdrywet(float x) {
    mixTarget = x;
}

void ZMCorpus::clock() {
    // Each glide that has not arrived advances one step and reruns only the steps it feeds; when
    // size and shape both move, steps3to7 and steps10to15 run twice.
    if (sizeRamp.current != sizeRamp.target) {
        sizeRamp.clock();
        tuneFromSize();
    }
    if (shapeRamp.current != shapeRamp.target) {
        shapeRamp.clock();
        tuneFromShape();
    }
    if (materiaRamp.current != materiaRamp.target) {
        materiaRamp.clock();
        tuneFromMateria();
    }
    for (int k = 0; k < 4; ++k) {
        delayRamp[k].clock();
        // delayRamp moves once per control tick; the follower smooths it per sample in
        // blockprocess.
        delayFollower[k].setTarget(delayRamp[k].current);
        delayFollower[k].clock();
        // Example: ringPeriods 100 gives e^(-3.307 / 100), about 0.967 per pass.
        loopGain[k] = std::pow(2.71799994f, kDecayNumerator * (1.0f / ringPeriods[k]));
    }
    float loss = 0.0f;
    for (int k = 0; k < 4; ++k)
        loss += 1.0f - loopGain[k] * loopGain[k];
    // Example: all four gains 0.9 give loss 0.76, mean 0.19, and feedGain 0.25 x 0.436 = 0.109.
    feedGain = kFeedScale * std::sqrt(0.25f * loss);
    mixFollower.setTarget(ZMClampUnit(mixTarget));
    mixFollower.clock();
}

float ZMCorpus::shelfStep(Shelf& s, float in) const {
    const float out = shelfB0 * in + shelfB1 * s.x1 + shelfB2 * s.x2 + shelfC1 * s.y1 + shelfC2 * s.y2;
    s.x2 = s.x1;
    s.x1 = in;
    s.y2 = s.y1;
    s.y1 = out;
    return out;
}

void ZMCorpus::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    float* const line[4] = {lines[0].data(), lines[1].data(), lines[2].data(), lines[3].data()};
    const unsigned mask = static_cast<unsigned>(lineMask);
    const float lengthF = static_cast<float>(lineLength);
    // The sine-law gains of the mix value, computed again only when it moves.
    float gainsFor = mixFollower.current;
    float dryGain = std::sin((1.0f - gainsFor) * kMixAngle);
    float wetGain = std::sin(gainsFor * kMixAngle);
    for (int i = 0; i < count; ++i) {
        const float L = left[i];
        const float R = right[i];
        const float x = L + R;
        // DC blocker fed back from the output two samples earlier.
        const float y = dcGain * (x + dcPrevious) + dcPole * dcOut2;
        dcOut2 = dcOut1;
        dcOut1 = y;
        dcPrevious = x;
        // Subtracting the low-passed y from the sum strips its slowest content before the shelf.
        const float u = shelfStep(inputShelf, x - y);
        // The lossless four-lane mixing: the rotated lanes less half their sum.
        const float half = 0.5f * ((feedback[3] + feedback[0]) + (feedback[2] + feedback[1]));
        // Lane k takes lane k - 1's previous output (lane 0 takes lane 3's), read before this
        // sample's loop overwrites feedback.
        alignas(16) const float previous[4] = {feedback[3], feedback[0], feedback[1], feedback[2]};
        const float w = static_cast<float>(writeIndex);
        for (int k = 0; k < 4; ++k) {
            const float E = previous[k] - half + feedGain * u;
            const float Y = K1[k] * (E - apY2[k]) + K2[k] * (apX1[k] - apY1[k]) + K3[k] * apX2[k];
            apX2[k] = apX1[k];
            apX1[k] = E;
            apY2[k] = apY1[k];
            apY1[k] = Y;
            // Read point one sample behind w - delay, plus lengthF, which keeps p non-negative
            // while the delay is at most lengthF - 1, so the int cast truncates as a floor.
            const float p = w - delayFollower[k].advance() + lengthF - 1.0f;
            const int j = static_cast<int>(p);
            const float f = p - static_cast<float>(j);
            const unsigned uj = static_cast<unsigned>(j);
            const float* const l = line[k];
            // Each of the four taps is masked on its own, so reads wrap past the line end.
            readValue[k] = ZMKernels::cubicRead(l[uj & mask], l[(uj + 1) & mask], l[(uj + 2) & mask],
                                                l[(uj + 3) & mask], f, ZMKernels::ZMCubicOrder::HalfThenSplitDouble);
            // Writes after the read, so a read touching writeIndex sees the value written one line
            // length ago.
            line[k][writeIndex] = Y;
            // The delayed read, not the all-pass output, feeds the next sample's mixing and the
            // wet sum; loopGain applies once per pass.
            feedback[k] = loopGain[k] * readValue[k];
        }
        writeIndex = (writeIndex + 1) & lineMask;
        // Wet is the plain sum of the lanes, the same on both sides.
        const float wet = ((readValue[0] + readValue[1]) + readValue[2]) + readValue[3];
        const float m = mixFollower.advance();
        if (m != gainsFor) {
            gainsFor = m;
            dryGain = std::sin((1.0f - m) * kMixAngle);
            wetGain = std::sin(m * kMixAngle);
        }
        // Sine-law crossfade: m 0 gives dry only, m 1 wet only, and m 0.5 both at sin(pi/4), about
        // 0.707.
        left[i] = L * dryGain + wet * wetGain;
        right[i] = R * dryGain + wet * wetGain;
    }
    // The check runs once per block, after the output is written; restartSignal clears loop and
    // filter state and leaves this block's output as it is.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMCorpus::restartSignal() {
    for (ZMArray<float>& line : lines)
        for (float& s : line)
            s = 0.0f;
    dcPrevious = dcOut1 = dcOut2 = 0.0f;
    // Glides, followers and tuning are kept, so the next block resumes at the current settings
    // from silence.
    inputShelf = Shelf{};
    for (int k = 0; k < 4; ++k)
        apX1[k] = apX2[k] = apY1[k] = apY2[k] = readValue[k] = feedback[k] = 0.0f;
}

void ZMCorpus::getParameterValueString(unsigned, float x, char* text) {
    ZMPercentText(x * 100.0f, text);
}
