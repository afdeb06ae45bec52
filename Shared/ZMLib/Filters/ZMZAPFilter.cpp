/*
 * Runs a stereo filter of types 0 to 9 in two modes. In one mode a single response follows the
 * cutoff. In the other, two branches follow formant frequencies interpolated from the cutoff, and
 * their sum is scaled by 0.7. Types are state-variable sections laid out by kLayouts, a notch
 * pair, sample-and-hold stages ahead of a section, and a stereo comb with a low-passed feedback
 * loop. clock() glides the cutoff over 24 ms, recomputing columns, comb delays and hold rates on
 * each move; it ramps mix and gain and completes the selected sections. blockprocess runs the
 * matching kernel per sample, then settles only the selected type's states.
 */
#include "Shared/ZMLib/Filters/ZMZAPFilter.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kParams = 4;
constexpr const char* kNames[kParams] = {"cut", "res", "ft10", "vm"};
constexpr float kDefaults[kParams] = {0.0f, 1.0f, 0.11f, 0.1499f};

// Formant frequencies in Hz at p = 8w for p = 0 ... 8, interpolated linearly in setCutoffValues.
constexpr float kFormantA[10] = {320, 500, 700, 1000, 1500, 1650, 1800, 2300, 3200, 3200};
constexpr float kFormantB[10] = {800, 1000, 1150, 1400, 500, 320, 700, 500, 320, 320};
// Single-mode gain at the points 9w = j, with kGainSlope[j] per unit of 9w beyond the point;
// example w = 0.5: j = 4, 0.6 + 0.5 × -0.2 = 0.5.
constexpr float kGainValue[10] = {1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0.4f, 0.3f, 0.2f, 0.08f, 0.05f};
constexpr float kGainSlope[10] = {0.0f, 0.0f, 0.0f, -0.4f, -0.2f, -0.1f, -0.1f, -0.12f, -0.03f, 0.05f};

// States beyond this magnitude (or not finite) count as broken.
constexpr float kHugeState = 1e30f;
// States below this magnitude are flushed to 0 at a block end, so that a
// decaying filter never computes with subnormal numbers.
constexpr float kTinyState = 1e-30f;

// Where a section's frequency comes from.
enum Source : unsigned char { kFc, kNotchHigh, kNotchLow, kA, kB, kAHigh, kALow, kBHigh, kBLow };

struct Stage {
    Source source;
    bool reduced;  // first section of a four-pole branch: the reduced row
};

// count sections are used in array order. The lead section's F is refreshed whenever columns or
// rows change, for every mode and type; the others are refreshed only at a clock while their type
// is selected.
struct Layout {
    int count;
    int lead;  // the section whose F follows the glide for every type (-1: none)
    Stage stages[ZMZAPFilter::kMaxSections];
};

constexpr Layout kTwoPole = {1, 0, {{kFc, false}}};
constexpr Layout kFourPole = {2, 0, {{kFc, true}, {kFc, false}}};
constexpr Layout kFormantTwoPole = {2, 0, {{kA, false}, {kB, false}}};
constexpr Layout kFormantFourPole = {4, 0, {{kA, true}, {kA, false}, {kB, true}, {kB, false}}};
constexpr Layout kFormantHeld = {2, 1, {{kA, false}, {kB, false}}};

// The first row takes its frequencies from the cutoff, the second from the formants; entries of
// count 0 hold no sections, and a four-pole branch's second section filters its first section's
// tap.
constexpr Layout kLayouts[ZMZAPFilter::kNumModes][ZMZAPFilter::kNumTypes] = {
    {kTwoPole,
     kFourPole,
     kTwoPole,
     kFourPole,
     kTwoPole,
     kFourPole,
     {0, -1, {}},
     {2, 0, {{kNotchHigh, false}, {kNotchLow, false}}},
     kTwoPole,
     kTwoPole},
    {kFormantTwoPole,
     kFormantFourPole,
     kFormantTwoPole,
     kFormantFourPole,
     kFormantTwoPole,
     kFormantFourPole,
     {0, -1, {}},
     {4, 0, {{kAHigh, false}, {kALow, false}, {kBHigh, false}, {kBLow, false}}},
     kFormantHeld,
     kFormantHeld},
};

// Value of grid entry i; indexes past the last entry read the last one (the
// grids hold no guard entry).
inline float gridValue(const ZMFilterTable& g, int i) {
    return g[static_cast<std::size_t>(std::min(i, kFilterTableEntries - 1))][0];
}

inline float softClip(float v) {
    // Maps -2 ... 2 onto -1 ... 1 with its peaks at ±2: an input of 1 gives 0.75 and 2 gives 1;
    // beyond 2 the output falls again.
    return (1.0f - 0.25f * std::fabs(v)) * v;
}

inline bool broken(float v) {
    // The negated <= makes NaN, which fails every comparison, count as broken too.
    return !(std::fabs(v) <= kHugeState);
}

inline void flushTiny(float& v) {
    if (std::fabs(v) < kTinyState)
        v = 0.0f;
}

// Truncation toward zero of a value already limited to a small range.
inline int truncate(float v) {
    return static_cast<int>(v);
}

// One linear glide tick: a new target restarts the glide from the current
// value over ticks ticks; the value then moves one step, snapping to the
// target on the last tick. True when the value moved.
bool advance(ZMZAPFilter::Glide& g, float target, float ticks) {
    // A new target recomputes the step from the current value, so a retarget mid-glide never
    // jumps. Example: current 0, target 1, ticks 3 gives step -1/3 and values 1/3, 2/3, then
    // exactly 1 on the third tick. With ticks at 0 or below, the step is 0 and the first tick
    // snaps.
    if (target != g.lastTarget) {
        g.lastTarget = target;
        g.ticksLeft = ticks;
        g.step = ticks > 0.0f ? (g.current - target) / ticks : 0.0f;
    }
    // Once settled it returns false, so callers skip recomputation while nothing glides.
    if (g.current == g.lastTarget)
        return false;
    g.current -= g.step;
    g.ticksLeft -= 1.0f;
    if (!(g.ticksLeft > 0.0f)) {
        g.current = g.lastTarget;
        g.step = 0.0f;
    }
    return true;
}

// Band integrates the previous high-pass output, low the new band, and then high is formed from
// both; q scales the band's feedback.
inline void svf(ZMZAPFilter::Section& s, int c, float in) {
    s.band[c] += s.F * s.high[c];
    s.low[c] += s.F * s.band[c];
    s.high[c] = in - s.low[c] - s.q * s.band[c];
}

enum Tap { kHigh, kBand, kLow };

template <Tap T>
inline float tap(const ZMZAPFilter::Section& s, int c) {
    if constexpr (T == kHigh)
        return s.high[c];
    else if constexpr (T == kBand)
        return s.band[c];
    else
        return s.low[c];
}

// A two-pole branch: one section; a four-pole branch: the second section on
// the first one's tap.
template <Tap T>
inline float twoPole(ZMZAPFilter::Section& s, int c, float in) {
    svf(s, c, in);
    return tap<T>(s, c);
}

template <Tap T>
inline float fourPole(ZMZAPFilter::Section& first, ZMZAPFilter::Section& second, int c, float in) {
    svf(first, c, in);
    svf(second, c, tap<T>(first, c));
    return tap<T>(second, c);
}

// Whether a section's states went bad: then all of them start from rest;
// otherwise tiny ones are flushed.
void settle(ZMZAPFilter::Section& s) {
    float* states[] = {&s.band[0], &s.band[1], &s.low[0], &s.low[1], &s.high[0], &s.high[1]};
    bool bad = false;
    for (float* v : states)
        bad = bad || broken(*v);
    for (float* v : states) {
        if (bad)
            *v = 0.0f;
        else
            flushTiny(*v);
    }
}

// Only the four loop values are tested; a break zeroes them and the first length samples of both
// delay lines.
void settle(ZMZAPFilter::Comb& c, int length) {
    if (broken(c.loopLeft) || broken(c.loopRight) || broken(c.outLeft) || broken(c.readRight)) {
        c.loopLeft = c.loopRight = c.outLeft = c.readRight = 0.0f;
        std::fill(c.left.data(), c.left.data() + length, 0.0f);
        std::fill(c.right.data(), c.right.data() + length, 0.0f);
        return;
    }
    flushTiny(c.loopLeft);
    flushTiny(c.loopRight);
    flushTiny(c.outLeft);
    flushTiny(c.readRight);
}

// Each held sample is reset on its own; phases and last whole phases are kept.
void settle(ZMZAPFilter::Hold& h) {
    for (float& v : h.held) {
        if (broken(v))
            v = 0.0f;
    }
}

}  // namespace

ZMZAPFilter::ZMZAPFilter(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, kParams, info, list),
      frequencyGrid(&s121FILTER1),
      dampingGrid(&s121FILTER2),
      singleComb(info.memoryManager),
      formantComb{Comb(info.memoryManager), Comb(info.memoryManager)} {
    std::snprintf(effectName, sizeof effectName, "%s", "filter");
    // These capacities are taken before onSRATEChange sizes the lines for the rate, which
    // reallocates only when a longer line is needed.
    singleComb.left.alloc(500);
    singleComb.right.alloc(500);
    for (Comb& c : formantComb) {
        c.left.alloc(512);
        c.right.alloc(512);
    }
    onSRATEChange();
    startParameters(kNames, kDefaults, kParams);
}

ZMZAPFilter::~ZMZAPFilter() = default;

void ZMZAPFilter::onSRATEChange() {
    const float rate = systemInfo->sampleRate;
    const float ratio = systemInfo->sampleRateFactor;
    // At 48000 Hz: columnScale is 20 / 48000, so 12000 Hz is column position 5; holdScale is 2 /
    // 48000; samplesPerMs is 48.
    columnScale = (2.0f / rate) * 10.0f;
    holdScale = 2.0f / rate;
    samplesPerMs = 0.001f * rate;
    // omega is capped at pi × 6000 / rate; at 48000 Hz it is 0.3927 and the polynomial gives K ≈
    // 0.4253, while at rates up to 6000 Hz omega is pi.
    const float omega = 3.14159f * std::min(rate, 6000.0f) / rate;
    const float omega3 = omega * omega * omega;
    loopK = omega + 0.333333f * omega3 + 1.333333f * omega3 * omega * omega;
    loopNorm = 1.0f / (loopK + 1.0f);
    loopKm1 = loopK - 1.0f;

    singleLength = truncate(500.0f * ratio);
    formantLength = truncate(512.0f * ratio);
    auto size = [](ZMArray<float>& line, int length) {
        const auto n = static_cast<unsigned long>(length);
        // A line that is already large enough is resized in place, and only a longer line
        // allocates; every line is cleared afterwards.
        if (line.capacity() < n)
            line.alloc(n);
        else
            line.resize(n);
        std::fill(line.data(), line.data() + n, 0.0f);
    };
    for (Comb* c : {&singleComb, &formantComb[0], &formantComb[1]}) {
        const int length = c == &singleComb ? singleLength : formantLength;
        size(c->left, length);
        size(c->right, length);
        // After a shorter resize, delays and the write position are pulled back inside the new
        // length before the next block reads the line.
        clampCombDelays(*c, length);
        if (c->writePosition >= length)
            c->writePosition = 0;
    }
}

void ZMZAPFilter::clampCombDelays(Comb& comb, int length) const {
    // With delays at most length - 2, the farthest read from write position 0 wraps to index 2.
    const float longest = static_cast<float>(length - 2);
    comb.delay.current = std::min(comb.delay.current, longest);
    comb.delay.lastTarget = std::min(comb.delay.lastTarget, longest);
    comb.delayTarget = std::min(comb.delayTarget, longest);
}

void ZMZAPFilter::setParameter(unsigned index, float value) {
    if (index >= kParams)
        return;
    const float v = ZMClampUnit(value);
    values[index] = v;
    switch (index) {
    case 0:
        cutTarget = v;
        break;
    case 1:
        // An owner re-sends every parameter on every tick: an unchanged
        // resonance would recompute the same rows.
        if (v != resonance) {
            resonance = v;
            setRows();
        }
        break;
    case 2:
        // Example: v = 0.11 gives 1.101, type 1; v = 1 gives 10.001, held to 9. The 0.001 keeps a
        // product just below a whole number from truncating one type lower.
        type = truncate(std::min(10.0f * v + 0.001f, 9.0f));
        break;
    default:
        // v below 0.4995 gives mode 0, and any higher value gives mode 1.
        mode = truncate(std::min(2.0f * v + 0.001f, 1.0f));
        break;
    }
}

void ZMZAPFilter::reset() {}

bool ZMZAPFilter::needsClock() const {
    return true;
}

void ZMZAPFilter::setdrywet(float mix) {
    mixTarget = ZMClampUnit(mix);
}

void ZMZAPFilter::getParameterValueString(unsigned, float, char* text) {
    if (text != nullptr)
        text[0] = '\0';
}

void ZMZAPFilter::setRows() {
    // Example res = 1: shape 1 and comb feedback -1. The single rows are 9.4 (row 8, fraction 1.4)
    // and 4.512 (row 4, fraction 0.512). The formant rows are 9.8 (row 9, fraction 0.8) and 4.704
    // (row 4, fraction 0.704). Reduced rows are 0.48 of the full ones.
    shape = std::pow(resonance, 0.84f);
    combFeedback = -shape;
    for (int m = 0; m < kNumModes; ++m) {
        const float full = (m == kSingle ? 9.4f : 9.8f) * shape;
        const float reduced = (m == kSingle ? 4.512f : 4.704f) * shape;
        for (int t = 0; t < kNumTypes; ++t) {
            const Layout& layout = kLayouts[m][t];
            for (int k = 0; k < layout.count; ++k) {
                Section& s = sections[m][t][k];
                // Rows are set for every mode and type, selected or not, so a type switch needs no
                // new rows.
                s.rowPosition = layout.stages[k].reduced ? reduced : full;
                s.row = truncate(s.rowPosition - 0.5f);
                s.rowFraction = s.rowPosition - static_cast<float>(s.row);
                s.rowFractionC = 1.0f - s.rowFraction;
                s.rowOffset = kFilterTableSide * s.row;
            }
            // The lead takes the new rows into F now; the other sections wait for
            // completeSelected.
            if (layout.lead >= 0)
                updateLead(sections[m][t][layout.lead]);
        }
    }
}

// Grid index, weights, F and the first half of q of a section from its
// stored column and row.
void ZMZAPFilter::updateLead(Section& s) const {
    // Bilinear cell as in the grid: index + 1 is the next column, + 11 and + 12 the next row. A
    // column fraction above 1 extrapolates past the cell.
    s.index = s.column + s.rowOffset;
    s.w00 = s.columnFractionC * s.rowFractionC;
    s.w01 = s.columnFraction * s.rowFractionC;
    s.w10 = s.columnFractionC * s.rowFraction;
    s.w11 = s.columnFraction * s.rowFraction;
    const ZMFilterTable& g1 = *frequencyGrid;
    const int k = s.index;
    s.F = s.w00 * gridValue(g1, k) + s.w01 * gridValue(g1, k + 1) + s.w10 * gridValue(g1, k + 11)
          + s.w11 * gridValue(g1, k + 12);
    s.qPart = s.w00 * gridValue(*dampingGrid, k) + s.w01 * gridValue(*dampingGrid, k + 1);
}

void ZMZAPFilter::completeDamping(Section& s) const {
    // Adds the bottom-row half of the damping; only completeSelected calls it, so q changes only
    // at a clock.
    s.q = s.qPart + s.w10 * gridValue(*dampingGrid, s.index + 11) + s.w11 * gridValue(*dampingGrid, s.index + 12);
}

void ZMZAPFilter::setCutoffValues() {
    // cutoff.current is the glided value, so each glide step arrives here. Example w = 1: x =
    // 0.9831, fc ≈ 15213 Hz; w = 0: x = 0.1131, fc ≈ 23.2 Hz.
    w = std::clamp(cutoff.current, 0.0f, 1.0f);
    x = 0.87f * (0.13f + w);
    const float x3 = x * x * x;
    fc = 16011.0f * x3;

    const int j = std::min(truncate(9.0f * w), 9);
    gainTarget = kGainValue[j] + (9.0f * w - static_cast<float>(j)) * kGainSlope[j];

    const float p = 8.0f * w;
    // Example w = 0.55: p = 4.4, i0 = 4, i1 = 5, fraction 0.4, giving A = 1560 Hz and B = 428 Hz;
    // at a whole p both indexes match.
    const int i0 = truncate(p + 1e-7f);
    const int i1 = truncate(p + 0.999999f);
    const float fraction = p - static_cast<float>(truncate(p));
    formantA = kFormantA[i0] + (kFormantA[i1] - kFormantA[i0]) * fraction;
    formantB = kFormantB[i0] + (kFormantB[i1] - kFormantB[i0]) * fraction;

    // Same order as Source: cutoff, notch upper (2 fc, at most 16000 Hz), notch lower (fc / 2), A,
    // B, 1.2 A, 0.8 A, 2 B, 0.5 B.
    const float frequency[] = {fc,
                               std::min(32022.0f * x3, 16000.0f),
                               8005.5f * x3,
                               formantA,
                               formantB,
                               1.2f * formantA,
                               0.8f * formantA,
                               2.0f * formantB,
                               0.5f * formantB};
    for (int m = 0; m < kNumModes; ++m) {
        for (int t = 0; t < kNumTypes; ++t) {
            const Layout& layout = kLayouts[m][t];
            for (int k = 0; k < layout.count; ++k) {
                Section& s = sections[m][t][k];
                // Limited so that the conversion stays defined; the column
                // clamps long before.
                const float position = std::min(frequency[layout.stages[k].source] * columnScale, 64.0f);
                // Example at 48000 Hz with fc 15213 Hz: position 6.338, u = 5, column 5, fraction
                // 1.338.
                const int u = truncate(position - 0.5f);
                s.columnPosition = position;
                s.column = std::clamp(u, 0, 10);
                s.columnFraction = u >= 10 ? 0.0f : position - static_cast<float>(u);
                s.columnFractionC = 1.0f - s.columnFraction;
            }
            if (layout.lead >= 0)
                updateLead(sections[m][t][layout.lead]);
        }
    }

    // A delay of 500 / f ms, half a period of f: at 48 samples per ms, fc 1000 Hz gives 24
    // samples. Frequencies under 45 Hz count as 45, and the result is then held inside the line.
    singleComb.delayTarget = 500.0f / std::max(45.0f, fc) * samplesPerMs;
    formantComb[0].delayTarget = 500.0f / std::max(45.0f, formantA) * samplesPerMs;
    formantComb[1].delayTarget = 500.0f / std::max(45.0f, formantB) * samplesPerMs;
    clampCombDelays(singleComb, singleLength);
    clampCombDelays(formantComb[0], formantLength);
    clampCombDelays(formantComb[1], formantLength);

    // The hold rate is 2f / rate per sample, so the whole phase moves about 2f times a second; at
    // 48000 Hz and f = 1000 Hz that is every 24 samples.
    for (Hold* h : {&holds[kSingle][0][0], &holds[kSingle][1][0]})
        h->increment = fc * holdScale;
    for (auto& held : holds[kFormant]) {
        held[0].increment = formantA * holdScale;
        held[1].increment = formantB * holdScale;
    }
}

void ZMZAPFilter::clock() {
    // When fully dry and not ramping, a clock does nothing: the cutoff glide and the coefficients
    // wait until a mix is set again.
    if (mixCurrent == 0.0f && mixTarget == 0.0f && mixStep == 0.0f)
        return;
    mixStep = (mixTarget - mixCurrent) * systemInfo->cRateInv;
    if (mixStep > -1e-7f && mixStep < 1e-7f) {
        mixStep = 0.0f;
        mixCurrent = mixTarget;
    }
    // The glide lasts 24 ms of clock ticks and restarts only when cutTarget changed.
    const float ticks = 24.0f * systemInfo->cTicksPerMs;
    if (advance(cutoff, cutTarget, ticks))
        setCutoffValues();
    // Gain ramps only in the single mode; formant blocks ignore gain, and gainCurrent stays where
    // it was.
    if (mode == kSingle) {
        gainStep = (gainTarget - gainCurrent) * systemInfo->cRateInv;
        if (gainStep > -1e-8f && gainStep < 1e-8f) {
            gainStep = 0.0f;
            gainCurrent = gainTarget;
        }
    }
    // Only the selected mode and type get completed coefficients; other types' sections keep their
    // last F and q until they are selected at a clock.
    completeSelected();
}

void ZMZAPFilter::completeSelected() {
    if (type < 0 || type >= kNumTypes)
        return;
    // The comb has no sections: only its delays glide toward the targets set in setCutoffValues.
    if (type == kCombType) {
        const float ticks = 24.0f * systemInfo->cTicksPerMs;
        if (mode == kSingle) {
            advance(singleComb.delay, singleComb.delayTarget, ticks);
        } else {
            advance(formantComb[0].delay, formantComb[0].delayTarget, ticks);
            advance(formantComb[1].delay, formantComb[1].delayTarget, ticks);
        }
        return;
    }
    const Layout& layout = kLayouts[mode][type];
    for (int k = 0; k < layout.count; ++k) {
        Section& s = sections[mode][type][k];
        if (k != layout.lead)
            updateLead(s);
        completeDamping(s);
    }
}

// ---- Audio path

namespace {

// The loop constants of the comb's low-pass and its feedback gain.
struct CombConstants {
    float feedback;
    float k;
    float norm;  // 1 / (K + 1)
    float km1;   // K - 1
    int length;
};

inline float loopLowPass(float in, float& state, const CombConstants& cc) {
    // A one-pole low-pass with DC gain 1: for a constant input of 1 the state settles at 1 / (2K),
    // and the output at K × 2 / (2K) = 1.
    const float next = (in - cc.km1 * state) * cc.norm;
    const float out = cc.k * (next + state);
    state = next;
    return out;
}

// The comb feed is limited to -2 ... 2 before the soft clip, where the clip
// peaks: a hot input cannot turn the clip over and blow up the loop.
inline float feed(float v) {
    return softClip(std::clamp(v, -2.0f, 2.0f));
}

// One sample of a stereo comb; the right output filters the previous read,
// so it lags the left by one sample.
inline void combStep(ZMZAPFilter::Comb& c, const CombConstants& cc, float xL, float xR, float& oL, float& oR) {
    // The left feed uses the previous left output; the feedback is -shape, so at res 1 the loop
    // inverts at gain 1 ahead of the low-pass and the clip.
    const float wL = feed(xL + cc.feedback * c.outLeft);
    oR = loopLowPass(c.readRight, c.loopRight, cc);
    const float wR = feed(xR + cc.feedback * oR);

    // Example: write 3, delay 5.25, length 500: p = -2.25 + 500 = 497.75, so i0 = 497, i1 = 498, f
    // = 0.75.
    float p = static_cast<float>(c.writePosition) - c.delay.current;
    if (!(p > -1.0f))
        p += static_cast<float>(cc.length);
    const int i0 = truncate(p);
    int i1 = i0 + 1;
    if (i1 >= cc.length)
        i1 -= cc.length;
    const float f = p - static_cast<float>(i0);

    float* l = c.left.data();
    float* r = c.right.data();
    // Each line is written before it is read, so a delay under one sample interpolates toward the
    // sample just written.
    l[c.writePosition] = wL;
    const float readLeft = l[i0] + (l[i1] - l[i0]) * f;
    r[c.writePosition] = wR;
    c.readRight = r[i0] + (r[i1] - r[i0]) * f;
    if (++c.writePosition >= cc.length)
        c.writePosition = 0;

    oL = loopLowPass(readLeft, c.loopLeft, cc);
    c.outLeft = oL;
}

// Advances a hold phase; wraps to 0 at 16. The whole phase.
inline int holdPhase(float& phase, float increment) {
    phase += increment;
    // The negated test restarts a NaN phase at 0 as well; the wrap drops any excess above 16.
    if (!(phase < 16.0f))
        phase = 0.0f;
    return truncate(phase);
}

// One channel of a hold stage: takes the sample when the whole phase changed.
inline void holdChannel(ZMZAPFilter::Hold& h, int c, int whole, float in) {
    // The sample is taken only when the whole phase moves, so the held value steps at the hold
    // rate.
    if (whole != h.lastWhole[c]) {
        h.lastWhole[c] = whole;
        h.held[c] = in;
    }
}

// Output stage: the mix, a hard limit to +-2, then the soft clip (-1 ... 1).
inline float mixOut(float dry, float wet, float mix) {
    // Example: dry 0.5 at mix 0 gives 0.4375, so even the dry path is shaped; blockprocess skips
    // the run when the mix is fully 0.
    float v = dry + (wet - dry) * mix;
    v = v > 2.0f ? 2.0f : std::max(v, -2.0f);
    return softClip(v);
}

}  // namespace

template <bool WithGain, class Kernel>
void ZMZAPFilter::run(float* left, float* right, int count, Kernel kernel) {
    // Ramps are copied in, advanced per sample and written back; yL and yR start from the last
    // block's outputs, so a kernel that writes nothing repeats that pair.
    float mix = mixCurrent;
    const float mixIncrement = mixStep;
    float gain = gainCurrent;
    const float gainIncrement = gainStep;
    float yL = lastOut[0];
    float yR = lastOut[1];
    for (int i = 0; i < count; ++i) {
        const float xL = left[i];
        const float xR = right[i];
        // The mix is clamped each sample, so a step computed for an older target cannot carry it
        // outside 0 ... 1.
        mix = std::clamp(mix + mixIncrement, 0.0f, 1.0f);
        if constexpr (WithGain)
            gain += gainIncrement;
        kernel(xL, xR, gain * xL, gain * xR, yL, yR);
        left[i] = mixOut(xL, yL, mix);
        right[i] = mixOut(xR, yR, mix);
    }
    mixCurrent = mix;
    if constexpr (WithGain)
        gainCurrent = gain;
    lastOut[0] = yL;
    lastOut[1] = yR;
}

namespace {

using Section = ZMZAPFilter::Section;
using Hold = ZMZAPFilter::Hold;

// Single-mode kernel of the section types 0 to 5: one section or two in
// series, on the gain-scaled or the dry input.
template <Tap T, bool FourPole, bool Scaled>
auto singlePoles(Section* s) {
    return [s](float xL, float xR, float gL, float gR, float& yL, float& yR) {
        // As runSingle calls it, the low-pass types 4 and 5 filter the dry input and the high- and
        // band-pass types the gain-scaled one.
        const float inL = Scaled ? gL : xL;
        const float inR = Scaled ? gR : xR;
        if constexpr (FourPole) {
            yL = fourPole<T>(s[0], s[1], 0, inL);
            yR = fourPole<T>(s[0], s[1], 1, inR);
        } else {
            yL = twoPole<T>(s[0], 0, inL);
            yR = twoPole<T>(s[0], 1, inR);
        }
    };
}

// Single-mode held types: the hold stage, then the section on the held
// samples.
template <Tap T>
auto singleHeld(Section* s, Hold& h) {
    return [s, &h](float xL, float xR, float, float, float& yL, float& yR) {
        // A single phase serves both channels, so both are held at the same samples.
        const int whole = holdPhase(h.phase[0], h.increment);
        holdChannel(h, 0, whole, xL);
        holdChannel(h, 1, whole, xR);
        yL = twoPole<T>(s[0], 0, h.held[0]);
        yR = twoPole<T>(s[0], 1, h.held[1]);
    };
}

// Formant-mode sums of the section types 0 to 5: branch A (sections 0, or
// 0 and 1) plus branch B (section 1, or 2 and 3).
template <Tap T, bool FourPole>
auto formantPoles(Section* s) {
    return [s](float xL, float xR, float& sL, float& sR) {
        if constexpr (FourPole) {
            sL = fourPole<T>(s[0], s[1], 0, xL) + fourPole<T>(s[2], s[3], 0, xL);
            sR = fourPole<T>(s[0], s[1], 1, xR) + fourPole<T>(s[2], s[3], 1, xR);
        } else {
            sL = twoPole<T>(s[0], 0, xL) + twoPole<T>(s[1], 0, xL);
            sR = twoPole<T>(s[0], 1, xR) + twoPole<T>(s[1], 1, xR);
        }
    };
}

// Formant-mode held types: once held at the first stage's changes (both
// channels together), twice held at each channel's second-stage changes;
// the section at formant A filters the once-held, the one at formant B the
// twice-held samples.
template <Tap T>
auto formantHeld(Section* s, Hold* h) {
    return [s, h](float xL, float xR, float& sL, float& sR) {
        // Stage one runs on the left phase only and holds both channels together; stage two keeps
        // one phase per channel at the same rate.
        const int first = holdPhase(h[0].phase[0], h[0].increment);
        if (first != h[0].lastWhole[0]) {
            h[0].lastWhole[0] = first;
            h[0].held[0] = xL;
            h[0].held[1] = xR;
        }
        for (int c = 0; c < 2; ++c)
            holdChannel(h[1], c, holdPhase(h[1].phase[c], h[1].increment), h[0].held[c]);
        sL = twoPole<T>(s[0], 0, h[0].held[0]) + twoPole<T>(s[1], 0, h[1].held[0]);
        sR = twoPole<T>(s[0], 1, h[0].held[1]) + twoPole<T>(s[1], 1, h[1].held[1]);
    };
}

}  // namespace

void ZMZAPFilter::runSingle(float* left, float* right, int count) {
    Section* s = sections[kSingle][type < 0 || type >= kNumTypes ? 0 : type];
    switch (type) {
    case 0:
        run<true>(left, right, count, singlePoles<kHigh, false, true>(s));
        break;
    case 1:
        run<true>(left, right, count, singlePoles<kHigh, true, true>(s));
        break;
    case 2:
        run<true>(left, right, count, singlePoles<kBand, false, true>(s));
        break;
    case 3:
        run<true>(left, right, count, singlePoles<kBand, true, true>(s));
        break;
    case 4:
        run<true>(left, right, count, singlePoles<kLow, false, false>(s));
        break;
    case 5:
        run<true>(left, right, count, singlePoles<kLow, true, false>(s));
        break;
    case kCombType: {
        // Comb constants are read once per block; setRows and onSRATEChange are the only places
        // that change them.
        const CombConstants cc{combFeedback, loopK, loopNorm, loopKm1, singleLength};
        Comb& c = singleComb;
        run<true>(left, right, count, [&c, cc](float xL, float xR, float, float, float& yL, float& yR) {
            combStep(c, cc, xL, xR, yL, yR);
        });
        break;
    }
    case kNotchType:
        run<true>(left, right, count, [s](float xL, float xR, float, float, float& yL, float& yR) {
            // Section 0 runs at the notch's upper frequency as a high-pass, and section 1 at its
            // lower frequency as a low-pass, on the same input.
            yL = twoPole<kHigh>(s[0], 0, xL) + twoPole<kLow>(s[1], 0, xL);
            yR = twoPole<kHigh>(s[0], 1, xR) + twoPole<kLow>(s[1], 1, xR);
        });
        break;
    case 8:
        run<true>(left, right, count, singleHeld<kBand>(s, holds[kSingle][0][0]));
        break;
    case 9:
        run<true>(left, right, count, singleHeld<kLow>(s, holds[kSingle][1][0]));
        break;
    default:  // no type: the last filtered pair, only the ramps move
        run<true>(left, right, count, [](float, float, float, float, float&, float&) {});
        break;
    }
}

void ZMZAPFilter::runFormant(float* left, float* right, int count) {
    Section* s = sections[kFormant][type < 0 || type >= kNumTypes ? 0 : type];
    // The sums live in lastSums, so the no-type case keeps emitting the last formant pair.
    float* sums = lastSums;
    // Each kernel yields the two branch sums; the pair is 0.7 x the sums.
    auto scaled = [sums](auto sumsOf) {
        return [sums, sumsOf](float xL, float xR, float, float, float& yL, float& yR) {
            sumsOf(xL, xR, sums[0], sums[1]);
            yL = 0.7f * sums[0];
            yR = 0.7f * sums[1];
        };
    };
    switch (type) {
    case 0:
        run<false>(left, right, count, scaled(formantPoles<kHigh, false>(s)));
        break;
    case 1:
        run<false>(left, right, count, scaled(formantPoles<kHigh, true>(s)));
        break;
    case 2:
        run<false>(left, right, count, scaled(formantPoles<kBand, false>(s)));
        break;
    case 3:
        run<false>(left, right, count, scaled(formantPoles<kBand, true>(s)));
        break;
    case 4:
        run<false>(left, right, count, scaled(formantPoles<kLow, false>(s)));
        break;
    case 5:
        run<false>(left, right, count, scaled(formantPoles<kLow, true>(s)));
        break;
    case kCombType: {
        const CombConstants cc{combFeedback, loopK, loopNorm, loopKm1, formantLength};
        Comb& a = formantComb[0];
        Comb& b = formantComb[1];
        // Both formant combs take the same input, and their outputs are summed before the 0.7
        // scale.
        run<false>(left, right, count, scaled([&a, &b, cc](float xL, float xR, float& sL, float& sR) {
                       float aL, aR, bL, bR;
                       combStep(a, cc, xL, xR, aL, aR);
                       combStep(b, cc, xL, xR, bL, bR);
                       sL = aL + bL;
                       sR = aR + bR;
                   }));
        break;
    }
    case kNotchType:
        run<false>(left, right, count, scaled([s](float xL, float xR, float& sL, float& sR) {
                       // Sections 0 and 1 sit at 1.2 A and 0.8 A, sections 2 and 3 at 2 B and 0.5
                       // B: high-pass at each upper and low-pass at each lower frequency.
                       sL = twoPole<kHigh>(s[0], 0, xL) + twoPole<kHigh>(s[2], 0, xL) + twoPole<kLow>(s[1], 0, xL)
                            + twoPole<kLow>(s[3], 0, xL);
                       sR = twoPole<kHigh>(s[0], 1, xR) + twoPole<kHigh>(s[2], 1, xR) + twoPole<kLow>(s[1], 1, xR)
                            + twoPole<kLow>(s[3], 1, xR);
                   }));
        break;
    case 8:
        run<false>(left, right, count, scaled(formantHeld<kBand>(s, holds[kFormant][0])));
        break;
    case 9:
        run<false>(left, right, count, scaled(formantHeld<kLow>(s, holds[kFormant][1])));
        break;
    default:  // no type: the last formant sums, scaled
        run<false>(left, right, count, [sums](float, float, float, float, float& yL, float& yR) {
            yL = 0.7f * sums[0];
            yR = 0.7f * sums[1];
        });
        break;
    }
}

void ZMZAPFilter::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    // Fully dry and not ramping: the block is left untouched and no state moves.
    if (mixCurrent == 0.0f && mixStep == 0.0f)
        return;
    if (mode == kSingle)
        runSingle(left, right, count);
    else
        runFormant(left, right, count);
    settleSelected();
}

void ZMZAPFilter::settleSelected() {
    if (type < 0 || type >= kNumTypes)
        return;
    if (type == kCombType) {
        if (mode == kSingle) {
            settle(singleComb, singleLength);
        } else {
            settle(formantComb[0], formantLength);
            settle(formantComb[1], formantLength);
        }
        return;
    }
    const Layout& layout = kLayouts[mode][type];
    for (int k = 0; k < layout.count; ++k)
        settle(sections[mode][type][k]);
    // Types 8 and 9 use hold row type - 8; both stages of that row are settled.
    if (type >= 8) {
        settle(holds[mode][type - 8][0]);
        settle(holds[mode][type - 8][1]);
    }
}
