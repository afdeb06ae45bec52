/*
 * Implements two envelope-driven wahs that share one follower. ZMWahFollower turns the left input
 * into a control value every sample, and each module's clock maps the latest control into
 * coefficients that blockprocess uses until the next tick. setAttack reads attackScale, which
 * setSampleRate sets, so both constructors run onSRATEChange before their starting values. The
 * smoother's K and R blend two rows of kZMWahTuning and kZMWahDamping with per-module weights.
 * ZMPhaseWah feeds a band-limited copy of its last all-pass output back into four stages, and
 * ZMAutoWah runs a saturating ladder twice per sample on a pre-emphasised, interpolated input.
 */
#include "Shared/ZMLib/Modulation/ZMEnvelopeWah.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

// clang-format off
const float kZMWahTuning[121] = {
    0.0f, 0.066284f, 0.125427f, 0.178981f, 0.228065f, 0.273515f, 0.31597f, 0.355935f, 0.393812f, 0.429932f, 0.464569f,
    0.0f, 0.126438f, 0.241295f, 0.346611f, 0.444058f, 0.535025f, 0.620671f, 0.701977f, 0.779788f, 0.854838f, 0.927782f,
    0.0f, 0.163039f, 0.313113f, 0.451931f, 0.581113f, 0.702143f, 0.816347f, 0.924899f, 1.02883f, 1.12906f, 1.22638f,
    0.0f, 0.191187f, 0.369067f, 0.534705f, 0.689368f, 0.834355f, 0.970899f, 1.10011f, 1.22292f, 1.34011f, 1.45222f,
    0.0f, 0.214647f, 0.416183f, 0.604836f, 0.781283f, 0.946391f, 1.10104f, 1.24599f, 1.3818f, 1.50873f, 1.62666f,
    0.0f, 0.235041f, 0.457496f, 0.666604f, 0.86224f, 1.0446f, 1.21395f, 1.37044f, 1.51397f, 1.64399f, 1.75947f,
    0.0f, 0.253243f, 0.494639f, 0.722313f, 0.935134f, 1.13239f, 1.31349f, 1.47776f, 1.62419f, 1.75136f, 1.83095f,
    0.0f, 0.269781f, 0.528606f, 0.773365f, 1.00173f, 1.21184f, 1.40205f, 1.57065f, 1.7157f, 1.83488f, 1.85273f,
    0.0f, 0.285005f, 0.560052f, 0.820688f, 1.06319f, 1.28434f, 1.48124f, 1.65106f, 1.79095f, 1.8713f, 1.8713f,
    0.0f, 0.299159f, 0.589437f, 0.86493f, 1.12033f, 1.35087f, 1.55223f, 1.72046f, 1.85199f, 1.88742f, 1.88742f,
    0.0f, 0.312422f, 0.617098f, 0.906569f, 1.17376f, 1.41216f, 1.61593f, 1.78009f, 1.90061f, 1.90163f, 1.90163f,
};
const float kZMWahDamping[121] = {
    3.72695f, 3.50913f, 3.31597f, 3.14797f, 2.99968f, 2.86713f, 2.74736f, 2.63811f, 2.53763f, 2.44451f, 2.35764f,
    1.58194f, 1.5045f, 1.42924f, 1.3585f, 1.29157f, 1.2278f, 1.16659f, 1.10743f, 1.04983f, 0.993356f, 0.937582f,
    1.01237f, 0.968832f, 0.923551f, 0.877784f, 0.831739f, 0.785457f, 0.738864f, 0.6918f, 0.644041f, 0.59531f, 0.545276f,
    0.714533f, 0.684964f, 0.654597f, 0.621689f, 0.586718f, 0.549952f, 0.511499f, 0.471339f, 0.429348f, 0.38532f, 0.338973f,
    0.516692f, 0.499962f, 0.478721f, 0.454108f, 0.42664f, 0.396649f, 0.364312f, 0.329682f, 0.292708f, 0.253263f, 0.211158f,
    0.377156f, 0.36611f, 0.35109f, 0.332529f, 0.310889f, 0.286496f, 0.259553f, 0.230161f, 0.198347f, 0.164083f, 0.127319f,
    0.269839f, 0.262909f, 0.25243f, 0.238657f, 0.221961f, 0.202627f, 0.180863f, 0.15681f, 0.130566f, 0.10221f, 0.080207f,
    0.183811f, 0.179857f, 0.172857f, 0.163098f, 0.150849f, 0.136341f, 0.119768f, 0.101294f, 0.08107f, 0.059257f, 0.055323f,
    0.112874f, 0.110924f, 0.106691f, 0.100447f, 0.092364f, 0.082607f, 0.071336f, 0.058712f, 0.044899f, 0.034348f, 0.034348f,
    0.053226f, 0.052363f, 0.050395f, 0.047335f, 0.043262f, 0.038267f, 0.032451f, 0.025924f, 0.018808f, 0.016304f, 0.016304f,
    0.001716f, 0.001697f, 0.001634f, 0.001531f, 0.001391f, 0.001216f, 0.001012f, 0.000782f, 0.000534f, 0.000531f, 0.000531f,
};
// clang-format on

namespace {

// Entry q of a table, q held to the table (positions are whole).
float entry(const float (&table)[121], int q) {
    // q is held to 0..120, so a column past either end reads the first or last entry instead of
    // going outside the array.
    return table[q < 0 ? 0 : (q > 120 ? 120 : q)];
}

// Weighted lookup at column e with weight w towards column e + 1, rows 0
// and 1.
float lookup(const float (&table)[121], int e, float w, const ZMWahFollower::Shape& shape) {
    // Row 0 holds entries 0..10 and row 1 holds entries 11..21, so e + 11 and e + 12 are the same
    // columns one row down. Each row blends columns e and e + 1, then the rows are summed with the
    // shape's weights (0.9/0.1 for the phaser, 0.99/0.01 for the auto-wah).
    return shape.rowWeightHigh * ((1.0f - w) * entry(table, e) + w * entry(table, e + 1))
           + shape.rowWeightLow * ((1.0f - w) * entry(table, e + 11) + w * entry(table, e + 12));
}

// 1 - pole of a one-pole low-pass at a cosine c of its angle.
float smoothingOf(float c) {
    // The pole is held to 0..1 before 1 - p is taken, so the factor is also in 0..1 and an update
    // state += (x - state) x factor moves toward x without passing it.
    float p = ZMKernels::poleFromT(2.0f - c);
    p = p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
    return 1.0f - p;
}

float depthGainOf(float u, float& level) {
    // level runs from -6 dB at u 0 to 48 dB at u 1 and is returned through the caller's
    // depthLevel. The gain is 10^(level/20): for example, u 0.3 gives 10.2 dB and a gain of about
    // 3.24.
    level = 54.0f * u - 6.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(level) * 0.05));
}

}  // namespace

void ZMWahFollower::setAttack(float x, const Shape& shape) {
    // attackLevel runs from -26 dB at x 0 to 0 dB at x 1, so inverseGain falls from about 19.95 to
    // 1 and the table position c shrinks as x rises. Example at 44100 Hz with x 1: c = 20 / 44100
    // ≈ 0.000454, d = 0, e = 0, w ≈ 0.000454.
    attackLevel = 26.0f * ZMClampUnit(x) - 26.0f;
    attackGain = static_cast<float>(std::pow(10.0, static_cast<double>(attackLevel) * 0.05));
    inverseGain = 1.0f / attackGain;
    float c = inverseGain * attackScale;
    c = c > 0.0f ? (c < 4.9f ? c : 4.9f) : 0.0f;
    // Truncation toward zero makes any c below 1.5 give d 0, and c is held to 0..4.9, so d stays
    // within 0..4.
    const int d = static_cast<int>(c - 0.5f);
    const int e = d < 0 ? 0 : (d > 10 ? 10 : d);
    const float w = d >= 10 ? 0.0f : c - static_cast<float>(d);
    tuningK = lookup(kZMWahTuning, e, w, shape);
    dampingR = lookup(kZMWahDamping, e, w, shape);
}

void ZMWahFollower::setSampleRate(const ZMSystemInfo& info) {
    // Each decrement is the held value times 1 / (N ms in samples), so a peak falls to zero in
    // equal steps over 51 ms, and the hold over 180 ms. The 1e-9 keeps the division finite if
    // samplesPerMs is 0.
    peakRelease = 1.0f / (51.0f * info.samplesPerMs + 1e-9f);
    attackScale = 20.0f / info.sampleRate;
    slowFactor = 94.24785f / info.sampleRate;
    holdRelease = 1.0f / (180.0f * info.samplesPerMs + 1e-9f);
}

void ZMWahFollower::clear() {
    // Only signal state is zeroed. K, R, the release factors and attackScale stay, so the follower
    // restarts with its current attack and sample-rate settings.
    peak = peakDecrement = previousPeak = 0.0f;
    band = low = high = 0.0f;
    slowA = slowB = slowH = 0.0f;
    hold = holdDecrement = control = 0.0f;
}

// ----------------------------------------------------------------------------

ZMPhaseWah::ZMPhaseWah(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, 3, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "ZMPhaseWah");
    // setAttack reads attackScale, which onSRATEChange sets through the follower, so this step
    // runs before the starting values are handed over.
    onSRATEChange();
    const char* const names[3] = {"attack", "color", "depth"};
    const float starts[3] = {0.1299f, 1.0f, 0.3f};
    startParameters(names, starts, 3);
}

void ZMPhaseWah::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    follower.setSampleRate(*systemInfo);
    feedbackGain = 0.70710677f;
    // Each smoothing factor comes from the cosine of a corner angle: 1005.3097 / sr is 2 pi x 160
    // / sr for the feedback high-pass, and the second is 2 pi x 4500 / sr for its low-pass.
    highSmoothing = smoothingOf(std::cos(1005.3097f / sr));
    lowSmoothing = smoothingOf(std::cos(6.2831855f / sr * 4500.0f));
    // nyquist and angular are read only by clock, when the note's frequency becomes the all-pass
    // coefficient.
    nyquist = 0.5f * sr;
    angular = 3.141593f / sr;
}

void ZMPhaseWah::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        follower.setAttack(u, ZMWahFollower::kPhaseWah);
        break;
    case 1:
        // color moves the base note from 46 at u 0 to 82 at u 1, which is the field's starting
        // value.
        baseNote = 36.0f * u + 46.0f;
        break;
    default:
        depthGain = depthGainOf(u, depthLevel);
        break;
    }
}

void ZMPhaseWah::clock() {
    float n = depthGain * 36.0f * follower.control + baseNote;
    // Any n above 4 is capped at 127, and any n at or below 4 is raised to 4. A NaN n fails both
    // tests and falls back to baseNote. Example: depth 0.3 (gain ≈ 3.24), control 0.1 and color 1
    // give n ≈ 3.24 x 36 x 0.1 + 82 ≈ 93.6.
    n = n > 4.0f ? (n < 127.0f ? n : 127.0f) : (n <= 4.0f ? 4.0f : baseNote);
    note = n;
    // The coefficient holds until the next clock, so the sweep moves in control-tick steps while
    // run keeps the follower current every sample.
    coefficient = ZMKernels::allpassCoefficient(ZMKernels::noteFrequency(*systemInfo, n), nyquist, angular);
}

void ZMPhaseWah::setdrywet(float x) {
    // sin(1.570796 - 0.785398 x) and sin(0.785398 x): the sine law over half
    // the range.
    drywet = ZMClampUnit(x);
    const ZMKernels::ZMSineLawGains gains = ZMKernels::sineLawGains(0.5f * drywet);
    dry = gains.dry;
    wet = gains.wet;
}

void ZMPhaseWah::blockprocess(float* left, float* right, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    for (int j = 0; j < count; ++j) {
        const float i = left[j];
        follower.run(i, ZMWahFollower::kPhaseWah);
        // The feedback is the last stage's previous output times 0.7071. Subtracting the 160 Hz
        // one-pole state leaves its high part, which the 4500 Hz one-pole smooths before it is
        // added to the input.
        const float s = feedbackGain * stages[3].previousOut;
        highState = highState + (s - highState) * highSmoothing;
        const float t = s - highState;
        lowState = lowState + (t - lowState) * lowSmoothing;
        float x = lowState + i;
        for (ZMKernels::ZMQuadratureAllpass& stage : stages)
            x = stage.run(x, coefficient);
        left[j] = right[j] = i * dry + x * wet;
    }
    // A non-finite control also restarts the signal, even when the output still looks finite, so
    // clock never carries it into the note.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(follower.control))
        restartSignal();
}

void ZMPhaseWah::restartSignal() {
    // Only signal state is cleared; the coefficient, note, gains and follower settings stay, so
    // the next samples run with the last clock's sweep.
    follower.clear();
    highState = lowState = 0.0f;
    for (ZMKernels::ZMQuadratureAllpass& stage : stages)
        stage = {};
}

void ZMPhaseWah::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "todo");
}

// ----------------------------------------------------------------------------

namespace {

constexpr float kDrive = 0.8196721f;
constexpr float kMinusFullTurn = -6.283186f;
constexpr float kTuningBase = 2.781282f;

}  // namespace

ZMAutoWah::ZMAutoWah(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, 3, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "ZMAutoWah");
    onSRATEChange();
    const char* const names[3] = {"attack", "base", "depth"};
    const float starts[3] = {0.4899f, 0.22f, 0.7899f};
    startParameters(names, starts, 3);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMAutoWah::~ZMAutoWah() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMAutoWah::onSRATEChange() {
    follower.setSampleRate(*systemInfo);
    cutoffLimit = 0.4f * systemInfo->sampleRate;
    halfPeriod = 0.5f / systemInfo->sampleRate;
}

void ZMAutoWah::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        follower.setAttack(u, ZMWahFollower::kAutoWah);
        break;
    case 1:
        // Example: base 0.22 gives 850 x 0.22 + 350 = 537 Hz, and octaves = log2(2700 / 537) ≈
        // 2.33, since 20 log10 / 6.0206 is a base-2 log. That span takes the cutoff from 537 Hz to
        // 2700 Hz as v goes from 0 to 1.
        baseFrequency = 850.0f * u + 350.0f;
        octaves = 20.0f * std::log10(2700.0f / baseFrequency + 1e-8f) / 6.0206f;
        break;
    default:
        depthGain = depthGainOf(u, depthLevel);
        break;
    }
}

void ZMAutoWah::clock() {
    float v = follower.control * depthGain;
    // v is held to 0..1. A NaN v fails v > 0 and becomes 0, which leaves the cutoff at the base
    // frequency.
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    cutoff = std::exp2(octaves * v) * baseFrequency;
    // resonance = 1 - 2^(v - 2), which is 0.75 at v 0 and 0.5 at v 1.
    resonance = 1.0f - 1.0f / std::exp2(2.0f - v);
    resonance = resonance > 0.0f ? (resonance < 1.0f ? resonance : 1.0f) : 0.0f;
    cutoff = cutoff > 0.0f ? (cutoff < cutoffLimit ? cutoff : cutoffLimit) : 0.0f;
    // x is the cutoff over twice the sample rate, the rate the ladder runs at. tuning and
    // correction are polynomials in x that feed g, inputGain and rq. Example at 44100 Hz and 537
    // Hz: x ≈ 0.00609, tuning ≈ 0.9968, g ≈ 0.038.
    const float x = cutoff * halfPeriod;
    const float h = 0.5f * x;
    const float tuning = (0.9365f * x + 0.4955f) * h * h - 0.3245f * x + 0.9988f;
    const float correction = 0.92045f * x - 3.9346f * h * h + 0.9968f;
    g = 1.0f - std::pow(kTuningBase, x * kMinusFullTurn * tuning);
    inputGain = 0.5f * correction + 0.18f;
    saturatingGain = 1.22f * g;
    rq = 2.0f * correction * resonance;
}

float ZMAutoWah::saturate(float v) {
    const float u = kDrive * v;
    // Cutting off at |u| 40 keeps e^(-2u) within float range (at most about e^80). Past roughly 44
    // it would overflow and the ratio would become NaN.
    if (u > 40.0f)
        return 1.0f;
    if (u < -40.0f)
        return -1.0f;
    // e^(-2u) with e read as 2.718282: ln 2.718282 = 1.0000000656.
    const float e = std::exp(-2.0f * 1.0000000656f * u);
    return (1.0f - e) / (1.0f + e);
}

void ZMAutoWah::setdrywet(float x) {
    // Unlike ZMPhaseWah, the full 0..1 range reaches the sine law, so drywet 1 is fully wet.
    const ZMKernels::ZMSineLawGains gains = ZMKernels::sineLawGains(ZMClampUnit(x));
    drywet = ZMClampUnit(x);
    dry = gains.dry;
    wet = gains.wet;
}

void ZMAutoWah::blockprocess(float* left, float* right, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    const float omg = 1.0f - g;
    // The states live in locals through the loop: the output pointers could
    // alias the members, which would make every update a store and a load.
    ZMWahFollower env = follower;
    float p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    float l1 = s1, l2 = s2, l3 = s3, l4 = s4, n1 = m1, n2 = m2;
    const float gain = g, drive = saturatingGain, feedback = rq, in = inputGain, dryGain = dry, wetGain = wet;
    for (int j = 0; j < count; ++j) {
        const float i = left[j];
        env.run(i, ZMWahFollower::kAutoWah);
        const float dryPart = i * dryGain;
        // pn is the input pre-emphasised against the previous pn. p then shifts so that p0 is the
        // newest of four and p3 the oldest.
        const float pn = i * in - 0.52f * p0;
        p3 = p2;
        p2 = p1;
        p1 = p0;
        p0 = pn;
        // The half-steps take p2 and then the four-point midpoint between p2 and p1 (weights 9/16
        // and -1/16), so the ladder sees the input at twice the sample rate.
        const float x1 = p2;
        const float x2 = 0.5625f * (p1 + p2) - 0.0625f * (p0 + p3);
        // The ladder's updates s + g (x - s) run as (1 - g) s + g x, and the
        // terms known early are summed first, so that each half-step waits
        // on as few operations as it can.
        // First half-step.
        const float c = omg * l3 + gain * l2;
        // The fourth stage moves by drive x (T(c) - T(l4)), a one-pole step on saturated values. c
        // is the third stage blended from its previous state and l2, taken before the first stage
        // moves.
        l4 = (l4 - drive * saturate(l4)) + drive * saturate(c);
        // The feedback is rq times the sum of this half-step's fourth-stage output and the one
        // from a sample earlier (n1 here, n2 in the second half-step).
        float f = feedback * n1 + feedback * l4;
        n1 = l4;
        l1 = (omg * l1 + gain * x1) - gain * f;
        l2 = omg * l2 + gain * l1;
        l3 = omg * c + gain * l2;
        // Second half-step.
        l4 = (l4 - drive * saturate(l4)) + drive * saturate(l3);
        f = feedback * n2 + feedback * l4;
        n2 = l4;
        l1 = (omg * l1 + gain * x2) - gain * f;
        l2 = omg * l2 + gain * l1;
        // Only the second half-step's output is kept: six times (l2 minus c, the third-stage value
        // from the start of this sample), added to the dry part.
        left[j] = right[j] = dryPart + 6.0f * (l2 - c) * wetGain;
    }
    follower = env;
    p[0] = p0;
    p[1] = p1;
    p[2] = p2;
    p[3] = p3;
    s1 = l1;
    s2 = l2;
    s3 = l3;
    s4 = l4;
    m1 = n1;
    m2 = n2;
    // The check runs after the write-back, so restartSignal clears the members that the next block
    // copies in.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(follower.control))
        restartSignal();
}

void ZMAutoWah::restartSignal() {
    // The coefficients, cutoff and gains stay, so the ladder resumes at the last clock's setting.
    follower.clear();
    for (float& v : p)
        v = 0.0f;
    m1 = m2 = s1 = s2 = s3 = s4 = 0.0f;
}

void ZMAutoWah::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "todo");
}
