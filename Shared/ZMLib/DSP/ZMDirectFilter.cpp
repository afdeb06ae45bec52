/*
 * Filters one or two channels by a numbered type: 0 is one state-variable stage (high output), 1 a
 * biquad, 2 two state-variable stages (low output), 3 a feedback comb with a soft clip and a loop
 * low-pass, and 4 a four-stage ladder with a cubic clip. onSRATEChange derives rate constants from
 * sysinfo and sizes the comb buffers. prepare sets a type with fresh coefficients and cleared
 * states. clock recomputes only on a changed cutoff or resonance and lets types 0, 2 and 3 glide
 * to the new values over the block. process runs the recursion and flushes states;
 * blockprocessRealFinite routes types 0, 2 and 3 to side-by-side SSE forms.
 */
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// The comb's input limited to -1 ... 1, NaN as -1 (as fmin(fmax(x, -1), 1));
// written as compares so that it compiles to two instructions rather than
// two library calls.
inline float clampInput(float x) {
    const float lower = x > -1.0f ? x : -1.0f;
    return lower < 1.0f ? lower : 1.0f;
}

constexpr float kMaxCutoffPerRate = 0.47058824f;     // 8/17
constexpr float kMinCutoffPerRate = 4.0690105e-05f;  // 1/24576
constexpr float kTwoPi = 6.28319f;
constexpr float kQuarterTurn = 1.5707965f;
constexpr float kCombDefaultMs = 11.111111f;
constexpr float kClipKnee = 1.4142135f;
// Recursion states whose magnitude falls below kTinyState at a block's end
// are set to zero (about -300 dB), so that silence never leaves denormals;
// states that are not finite or beyond kHugeState are cleared as well, so a
// block of bad input cannot lock the filter up.
constexpr float kTinyState = 1e-15f;
constexpr float kHugeState = 1e30f;

// For example, 1e-20 and -1e-16 become 0 and 0.5 stays. NaN becomes 0 because it fails both
// comparisons, and an infinity because it exceeds kHugeState.
inline void flush(float& v) {
    const float m = std::fabs(v);
    if (!(m >= kTinyState && m <= kHugeState))
        v = 0.0f;
}

// flush on count consecutive floats, four at a time (NaN fails both
// comparisons and becomes 0, as above).
inline void flushFloats(float* v, int count) {
    // The mask clears the sign bit, leaving each lane's magnitude.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 tiny = _mm_set1_ps(kTinyState);
    const __m128 huge = _mm_set1_ps(kHugeState);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 x = _mm_loadu_ps(v + i);
        const __m128 m = _mm_and_ps(x, absMask);
        // Each comparison gives all-one lanes where it holds. ANDing both masks with x keeps an
        // in-range value bit for bit and turns the rest into +0.0.
        _mm_storeu_ps(v + i, _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(m, tiny), _mm_cmple_ps(m, huge)), x));
    }
    // The up to three remaining floats take the scalar flush.
    for (; i < count; ++i)
        flush(v[i]);
}

// Bilinear read of a coefficient grid at a position, the two upper-row
// indices clamped to the grid.
float readGrid(const ZMFilterTable& t, const ZMDirectFilter::GridPosition& g) {
    // Entries are laid out row by row, so the four neighbours are n and n + 1 and the same two one
    // row further on. The column fraction weighs left against right, and the row fraction weighs
    // the lower row against the upper one.
    const int n = g.columnIndex + kFilterTableSide * g.rowIndex;
    const int last = kFilterTableEntries - 1;
    // Only the first value of each entry is read.
    auto at = [&](int i) { return t[static_cast<std::size_t>(std::clamp(i, 0, last))][0]; };
    const float tb = g.columnFraction;
    const float tl = g.rowFraction;
    return (1.0f - tl) * (1.0f - tb) * at(n) + (1.0f - tl) * tb * at(n + 1)
           + tl * (1.0f - tb) * at(n + kFilterTableSide) + tl * tb * at(n + kFilterTableSide + 1);
}

}  // namespace

// The buffers are created before onSRATEChange so that it can size and clear them. mapCutoff(0) is
// 0.1^3 x 20000 = 20 Hz, so the filter starts as type 0 at 20 Hz with zero resonance and no glide.
ZMDirectFilter::ZMDirectFilter(ZMSystemInfo& info) : sysinfo(&info) {
    createBuffers();
    onSRATEChange();
    type = 0;
    cutoffHz = mapCutoff(0.0f);
    resonanceStored = 0.0f;
    calcFinalCoeff(0);
    coeffA = type0F;
    coeffB = type0Q;
}

// Leaves sysinfo null and creates no comb buffers; the first setSysinfo creates them and derives
// the rate constants.
ZMDirectFilter::ZMDirectFilter() = default;

ZMDirectFilter::~ZMDirectFilter() {
    combBuffer[1].reset();
    combBuffer[0].reset();
}

void ZMDirectFilter::createBuffers() {
    for (auto& buffer : combBuffer) {
        if (buffer)
            continue;
        // Each buffer is tied to sysinfo's memory manager, or to none while there is no sysinfo.
        buffer.emplace(sysinfo ? sysinfo->memoryManager : nullptr, true, true);
        // Allocated at full capacity; onSRATEChange then sets the used length with resize.
        buffer->alloc(kCombCapacity);
    }
}

void ZMDirectFilter::setSysinfo(ZMSystemInfo* info) {
    if (!info)
        return;
    // Only the first non-null info rebuilds the buffers, so they are recreated with its memory
    // manager. Later calls only rederive the rate constants, and a null info changes nothing.
    const bool firstTime = (sysinfo == nullptr);
    sysinfo = info;
    if (firstTime) {
        combBuffer[1].reset();
        combBuffer[0].reset();
        createBuffers();
    }
    onSRATEChange();
}

// Zeroes every rate-derived constant, the state-variable and biquad states, and the comb write
// position. Comb and ladder states and the buffers are left as they are.
void ZMDirectFilter::clearSampleRateConstants() {
    columnScale = 0.0f;
    type0F = type0Q = 0.0f;
    svf0[0] = svf0[1] = SvfState{};
    sampleRate = 0.0f;
    maxCutoff = minCutoff = 0.0f;
    twoPiOverRate = 0.0f;
    quarterTurn = 0.0f;
    b0 = b1 = a1 = a2 = 0.0f;
    biquad[0] = biquad[1] = BiquadState{};
    type2F = type2Q = 0.0f;
    for (auto& ch : svf2)
        ch[0] = ch[1] = SvfState{};
    combFeedback = 0.0f;
    combDelayTarget = 0.0f;
    samplesPerMs = 0.0f;
    combWritePos = 0;
}

// Selects the two coefficient grids and resets everything else. The -1 for cutoff and resonance
// marks them as unset, so a following clock with non-negative values sees a change and computes
// coefficients.
void ZMDirectFilter::contructorInit() {
    frequencyTable = &s121FILTER1;
    dampingTable = &s121FILTER2;
    type = 0;
    clearSampleRateConstants();
    combLength = kCombCapacity;
    ladderR = ladderP = ladderK = 0.0f;
    combLpA = combLpB = combLpE = 0.0f;
    comb[0] = comb[1] = CombState{};
    cutoffHz = -1.0f;
    resonanceStored = -1.0f;
}

void ZMDirectFilter::onSRATEChange() {
    if (!sysinfo)
        return;
    // A rate that is not positive returns here and keeps every constant derived from the previous
    // rate.
    sampleRate = sysinfo->sampleRate;
    if (!(sampleRate > 0.0f))
        return;
    columnScale = 20.0f / sampleRate;
    maxCutoff = kMaxCutoffPerRate * sampleRate;
    minCutoff = kMinCutoffPerRate * sampleRate;
    twoPiOverRate = kTwoPi / sampleRate;
    quarterTurn = kQuarterTurn;
    samplesPerMs = sampleRate * 0.001f;

    // The comb's used length scales with sampleRateFactor, so 0.5 uses half of kCombCapacity. The
    // memset covers each buffer's whole capacity, so no old echo survives a rate change.
    combLength = static_cast<unsigned>(static_cast<float>(kCombCapacity) * sysinfo->sampleRateFactor);
    for (auto& buffer : combBuffer) {
        if (!buffer)
            continue;
        buffer->resize(combLength);
        if (buffer->data())
            std::memset(buffer->data(), 0, buffer->capacity() * sizeof(float));
    }
    // A write position beyond the new length restarts at 0, so the first write stays inside it.
    if (combWritePos >= combLength)
        combWritePos = 0;

    // The loop low-pass corner is at most 6000 Hz. At 48000 Hz, e0 = 0.3927, combLpE = 0.4253,
    // combLpA = 0.7016 and combLpB = -0.5747. Since combLpB = combLpE - 1 and combLpA = 1 /
    // (combLpE + 1), a constant input r settles at v = r / (2 combLpE) and out = r, a gain of 1 at
    // DC.
    const float e0 = 3.14159f / sampleRate * std::min(6000.0f, sampleRate);
    combLpE = (e0 * e0 * 1.333333f + 0.333333f) * e0 * e0 * e0 + e0;
    combLpA = 1.0f / (combLpE + 1.0f);
    combLpB = combLpE - 1.0f;
}

float ZMDirectFilter::mapCutoff(float cutoff) {
    if (std::isnan(cutoff))
        cutoff = 0.0f;
    if (cutoff <= 1.0f) {
        const float c = 0.9f * cutoff + 0.1f;
        return c * c * c * 20000.0f;
    }
    return cutoff;
}

// Type 0 takes 0.9 and type 2 takes 0.75 of the resonance; other types take it unchanged.
float ZMDirectFilter::scaleResonance(int forType, float resonance) {
    if (forType == 0)
        return 0.9f * resonance;
    if (forType == 2)
        return 0.75f * resonance;
    return resonance;
}

ZMDirectFilter::GridPosition ZMDirectFilter::gridPosition(int forType, float cutoff, float resonance, float rate) {
    GridPosition g{};
    // Positions beyond the grid's reach give the same result as the clamp
    // below; the clamp keeps the integer conversions defined.
    g.column = rate > 0.0f ? cutoff * 20.0f / rate : 0.0f;
    // NaN counts as 0. The index is int(b - 0.5), truncated toward zero and limited to 0 to 10.
    // For example, 1000 Hz at 48000 Hz gives column 0.4167, index 0 and fraction 0.4167, while
    // 24000 Hz gives column 10, index 9 and fraction 1. From index 10 on, the fraction is 0.
    const float b = std::clamp(std::isnan(g.column) ? 0.0f : g.column, -64.0f, 64.0f);
    const int c = static_cast<int>(b - 0.5f);
    g.columnIndex = c > 10 ? 10 : std::max(c, 0);
    g.columnFraction = c < 10 ? b - static_cast<float>(c) : 0.0f;

    // Negative resonance counts as 0. The row is 10 x r^0.9, capped at 9 for type 2 once the power
    // exceeds 0.9, and at 9.599999 for the others once it exceeds 0.96. So r = 0 gives row 0,
    // index 0 and fraction 0, and r = 1 gives 9.599999, index 9 and a fraction of about 0.6.
    const float r = resonance > 0.0f ? resonance : 0.0f;
    const float gain = std::pow(r, 0.9f);
    float l = 10.0f * gain;
    if (forType == 2)
        l = gain > 0.9f ? 9.0f : l;
    else
        l = gain > 0.96f ? 9.599999f : l;
    g.row = l;
    const int o = static_cast<int>(l - 0.5f);
    g.rowIndex = o;
    g.rowFraction = l - static_cast<float>(o);
    return g;
}

void ZMDirectFilter::calcFinalCoeff(int forType) {
    const float f = cutoffHz;
    const float r = resonanceStored > 0.0f ? resonanceStored : 0.0f;

    // Only the angle uses the clamped cutoff; the comb and the ladder take f unclamped. co is the
    // cosine of the angle, written as a shifted sine.
    const float angle = std::clamp(f, minCutoff, maxCutoff) * twoPiOverRate;
    const float s = std::sin(angle);
    const float co = std::sin(angle + quarterTurn);

    // Comb values are kept current for every type. The delay is half a
    // period, limited so that both channels' reads stay inside the buffer.
    combDelayTarget = std::min((f >= 1.0f ? 500.0f / f : kCombDefaultMs) * samplesPerMs, combDelayLimit());
    // For the delay above, 500 Hz at 48000 Hz gives 1 ms, which is 48 samples. g = r^0.9 sets both
    // the comb feedback (-g) and the biquad's alpha below.
    const float g = std::pow(r, 0.9f);
    combFeedback = -g;

    switch (forType) {
    case 0:
    case 2: {
        // Both grids are read at the same position. The results become the targets that prepare
        // and clock copy into coeffA and coeffB.
        const GridPosition pos = gridPosition(forType, f, r, sampleRate);
        const float tf = readGrid(*frequencyTable, pos);
        const float tq = readGrid(*dampingTable, pos);
        if (forType == 0) {
            type0F = tf;
            type0Q = tq;
        } else {
            type2F = tf;
            type2Q = tq;
        }
        break;
    }
    case 1: {
        // Higher resonance lowers alpha, and g = 1 leaves 0.03 s. b1 = -b0 makes the input part a
        // difference of the current and previous sample.
        const float alpha = (1.0f - 0.97f * g) * s;
        const float t = 1.0f / (alpha + 1.0f);
        b0 = 0.5f * s * t;
        b1 = -b0;
        a1 = 2.0f * t * co;
        a2 = (alpha - 1.0f) * t;
        break;
    }
    case 4: {
        // For example, 4800 Hz at 48000 Hz gives fn = 0.2, ladderP = 0.328, ladderK = -0.344, t =
        // 0.9316 and ladderR of about 2.54 x r.
        const float fn = sampleRate > 0.0f ? 2.0f * f / sampleRate : 0.0f;
        ladderP = (-0.8f * fn + 1.8f) * fn;
        ladderK = 2.0f * ladderP - 1.0f;
        const float t = 1.386249f - 1.386249f * ladderP;
        ladderR = (t * t + 12.0f + 6.0f * t) * r / (t * t + 12.0f - 6.0f * t);
        break;
    }
    // Type 3's values were already set above; any other number leaves the coefficients as they
    // were.
    default:
        break;
    }
}

// Two slots short of the length keeps the read off the slot the right channel writes in the same
// step. With length 100, write position 10 and delay 98, the read is int(-88) + 100 = 12, while
// the right channel writes at 11.
float ZMDirectFilter::combDelayLimit() const {
    return combLength > 2 ? static_cast<float>(combLength - 2) : 0.0f;
}

bool ZMDirectFilter::combReady() const {
    // True only when both buffers exist, hold data and have room for the current length, and that
    // length leaves room for the two-slot limit.
    for (const auto& buffer : combBuffer) {
        if (!buffer || !buffer->data() || buffer->capacity() < combLength)
            return false;
    }
    return combLength > 2;
}

// Clears every per-channel recursion except the biquad's; coefficients, increments and the comb
// buffers are untouched.
void ZMDirectFilter::clearRunState() {
    comb[0] = comb[1] = CombState{};
    ladder[0] = ladder[1] = LadderState{};
    svf0[0] = svf0[1] = SvfState{};
    for (auto& ch : svf2)
        ch[0] = ch[1] = SvfState{};
}

void ZMDirectFilter::prepare(int newType, float cutoff, float resonance) {
    // Jumps straight to the new coefficients: the increments stay 0, so nothing glides.
    cutoffHz = mapCutoff(cutoff);
    resonanceStored = scaleResonance(newType, resonance);
    calcFinalCoeff(newType);
    coeffA = coeffB = coeffAInc = coeffBInc = 0.0f;
    switch (newType) {
    case 0:
        coeffA = type0F;
        coeffB = type0Q;
        break;
    case 2:
        coeffA = type2F;
        coeffB = type2Q;
        break;
    case 3:
        coeffA = combDelayTarget;
        coeffB = combFeedback;
        // A new comb starts from silence: each buffer is zeroed over its size, and clearRunState
        // below clears the loop states.
        for (auto& buffer : combBuffer) {
            if (buffer && buffer->data())
                std::memset(buffer->data(), 0, buffer->size() * sizeof(float));
        }
        break;
    default:
        break;
    }
    clearRunState();
    type = static_cast<unsigned>(newType);
}

void ZMDirectFilter::clock(int newType, float cutoff, float resonance, int samples) {
    // Kept as given, before mapping.
    lastRawCutoff = cutoff;
    const float mapped = mapCutoff(cutoff);
    // The coefficients restart from the last computed targets, dropping any glide still under way,
    // so the increments below lead from those old targets to the new ones.
    coeffA = coeffB = coeffAInc = coeffBInc = 0.0f;
    switch (newType) {
    case 0:
        coeffA = type0F;
        coeffB = type0Q;
        break;
    case 2:
        coeffA = type2F;
        coeffB = type2Q;
        break;
    case 3:
        // The comb loop reads combFeedback directly, so only the delay glides; coeffB is not read
        // there.
        coeffA = combDelayTarget;
        coeffB = combFeedback;
        break;
    default:
        break;
    }
    const float scaled = scaleResonance(newType, resonance);
    // An unchanged mapped cutoff and scaled resonance keep the old coefficients with zero
    // increments and only take the new type. A NaN resonance never compares equal, so it always
    // recomputes.
    if (mapped == cutoffHz && scaled == resonanceStored) {
        type = static_cast<unsigned>(newType);
        return;
    }
    cutoffHz = mapped;
    resonanceStored = scaled;
    calcFinalCoeff(newType);
    // With samples = 64 and type0F going from 0.1 to 0.2, the increment is 0.0015625. The process
    // loops add it before each sample, so the last sample uses 0.2. A count of 0 or less counts as
    // 1.
    const float inc = static_cast<float>(1.0 / static_cast<double>(std::max(samples, 1)));
    // Types 1 and 4 get their new coefficients at once, without a glide.
    switch (newType) {
    case 0:
        coeffAInc = (type0F - coeffA) * inc;
        coeffBInc = (type0Q - coeffB) * inc;
        break;
    case 2:
        coeffAInc = (type2F - coeffA) * inc;
        coeffBInc = (type2Q - coeffB) * inc;
        break;
    case 3:
        coeffAInc = (combDelayTarget - coeffA) * inc;
        break;
    default:
        break;
    }
    type = static_cast<unsigned>(newType);
}

void ZMDirectFilter::blockprocessWet(float* left, float* right, int count, int newType, float cutoff, float resonance) {
    // Coefficients come first, so this block already glides toward the new values.
    clock(newType, cutoff, resonance, count);
    blockprocessReal(left, right, count);
}

void ZMDirectFilter::blockprocessReal(float* left, float* right, int count) {
    process<true>(left, right, count);
}

void ZMDirectFilter::blockprocessRealFinite(float* left, float* right, int count) {
    // The scalar process serves empty or invalid calls, both channels in one buffer, a comb whose
    // buffers are not ready, and types 1 and 4.
    if (count <= 0 || !left || !right || left == right || (type == 3 && !combReady())
        || (type != 0 && type != 2 && type != 3)) {
        process<true>(left, right, count);
        return;
    }
#if ZM_AVX_BUILDS
    if (avxPath)
        processPairAvx(left, right, count);
    else
        processPairBaseline(left, right, count);
#else
    processPairBaseline(left, right, count);
#endif
    // The side-by-side forms do not flush, so it happens here as at the end of process.
    flushTinyStates();
}

void ZMDirectFilter::useAvx(bool on) {
    // AVX is used only when requested and when the CPU reports it.
    avxPath = on && ZMCpuHasAvx();
}

void ZMDirectFilter::blockprocessRealMono(float* samples, int count) {
    // Only the first channel's states change, and the comb takes these samples without the -1 to 1
    // clamp that the stereo form applies.
    process<false>(samples, nullptr, count);
}

void ZMDirectFilter::resetMode(int flag) {
    // Only flag 0 clears the type-0 states; any other flag does nothing.
    if (flag == 0)
        svf0[0] = svf0[1] = SvfState{};
}

void ZMDirectFilter::getBiquad(float& outB0, float& outB1, float& outA1, float& outA2) const {
    outB0 = b0;
    outB1 = b1;
    outA1 = a1;
    outA2 = a2;
}

void ZMDirectFilter::getLadder(float& r, float& p, float& k) const {
    r = ladderR;
    p = ladderP;
    k = ladderK;
}

const ZMArray<float>* ZMDirectFilter::getCombBuffer(int channel) const {
    // Null for a channel other than 0 or 1, or before the buffers exist.
    if (channel < 0 || channel > 1 || !combBuffer[channel])
        return nullptr;
    return &*combBuffer[channel];
}

void ZMDirectFilter::flushTinyStates() {
    // Only the current type's states: every state is flushed whenever its
    // type has run (and is otherwise only ever cleared), so the others
    // already are. The state-variable states lie side by side as floats.
    static_assert(sizeof(SvfState) == 3 * sizeof(float), "no padding between the states");
    // Types 0 and 2 return through the vector flush, so the loop below serves types 1, 3 and 4.
    // svf0 is two SvfStates of three floats each, 6 in all.
    if (type == 0) {
        flushFloats(&svf0[0].band, 6);
        return;
    }
    if (type == 2) {
        // svf2 holds two channels of two stages, 12 floats.
        flushFloats(&svf2[0][0].band, 12);
        return;
    }
    for (int ch = 0; ch < 2; ++ch) {
        switch (type) {
        case 0:
            flush(svf0[ch].band);
            flush(svf0[ch].low);
            flush(svf0[ch].high);
            break;
        case 1:
            flush(biquad[ch].x1);
            flush(biquad[ch].y1);
            flush(biquad[ch].y2);
            break;
        case 2:
            for (auto& stage : svf2[ch]) {
                flush(stage.band);
                flush(stage.low);
                flush(stage.high);
            }
            break;
        case 3:
            flush(comb[ch].v);
            flush(comb[ch].vPrev);
            flush(comb[ch].out);
            break;
        case 4: {
            LadderState& l = ladder[ch];
            // All eight values feed the next step, so each is flushed.
            for (float* v : {&l.y1, &l.y2, &l.y3, &l.y4, &l.xPrev, &l.y1Prev, &l.y2Prev, &l.y3Prev})
                flush(*v);
            break;
        }
        default:
            break;
        }
    }
}

namespace {

// Band, low and high outputs of a state-variable stage, left and right in
// the two low lanes.
struct SvfPair {
    // Lanes 2 and 3 start at 0 and carry no channel.
    __m128 band, low, high;

    void step(__m128 x, __m128 a, __m128 b) {
        // The order matches the scalar type-0 step: band from the previous high, low from the new
        // band, then high from the input.
        band = _mm_add_ps(_mm_mul_ps(high, a), band);
        low = _mm_add_ps(_mm_mul_ps(band, a), low);
        high = _mm_sub_ps(_mm_sub_ps(x, low), _mm_mul_ps(b, band));
    }
};

}  // namespace

[[gnu::always_inline]] inline void ZMDirectFilter::processSvfPair(float* left, float* right, int count) {
    // Type 0 is one stage giving its high output; type 2 two stages, the
    // second fed the first's low output, giving the second's low output.
    const bool twoStages = type == 2;
    // Indexed as states[stage][channel]. For type 0 only stage 0, pointing at svf0, is run and
    // written back. Type 2 points stage 0 at svf2[ch][0] and stage 1 at svf2[ch][1].
    SvfState* states[2][2] = {{&svf0[0], &svf0[1]}, {&svf2[0][1], &svf2[1][1]}};
    if (twoStages) {
        states[0][0] = &svf2[0][0];
        states[0][1] = &svf2[1][0];
    }
    SvfPair stage[2];
    for (int k = 0; k < 2; ++k) {
        const SvfState& l = *states[k][0];
        const SvfState& r = *states[k][1];
        stage[k] = SvfPair{_mm_setr_ps(l.band, r.band, 0.0f, 0.0f), _mm_setr_ps(l.low, r.low, 0.0f, 0.0f),
                           _mm_setr_ps(l.high, r.high, 0.0f, 0.0f)};
    }
    // Passing the stage count as a type makes the two-stage test compile away, giving one loop per
    // type.
    const auto run = [&](auto stages) __attribute__((always_inline)) {
        float a = coeffA, b = coeffB;
        for (int i = 0; i < count; ++i) {
            a += coeffAInc;
            b += coeffBInc;
            const __m128 av = _mm_set1_ps(a);
            const __m128 bv = _mm_set1_ps(b);
            // unpacklo puts left in lane 0 and right in lane 1.
            stage[0].step(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)), av, bv);
            __m128 y = stage[0].high;
            if constexpr (decltype(stages)::value == 2) {
                stage[1].step(stage[0].low, av, bv);
                y = stage[1].low;
            }
            _mm_store_ss(left + i, y);
            // The shuffle moves lane 1 down so that store_ss writes the right channel.
            _mm_store_ss(right + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        // The glided coefficients are kept for the next block, as in process.
        coeffA = a;
        coeffB = b;
    };
    if (twoStages)
        run(std::integral_constant<int, 2>{});
    else
        run(std::integral_constant<int, 1>{});
    // Only lanes 0 and 1 are written back, one per channel.
    for (int k = 0; k < (twoStages ? 2 : 1); ++k) {
        alignas(16) float v[3][4];
        _mm_store_ps(v[0], stage[k].band);
        _mm_store_ps(v[1], stage[k].low);
        _mm_store_ps(v[2], stage[k].high);
        for (int ch = 0; ch < 2; ++ch)
            *states[k][ch] = SvfState{v[0][ch], v[1][ch], v[2][ch]};
    }
}

[[gnu::always_inline]] inline void ZMDirectFilter::processCombPair(float* left, float* right, int count) {
    // The stereo comb of process, left and right in the two low lanes: the
    // left channel writes at the write position, the right one at the
    // position after it, and both read at the same place.
    float* bufL = combBuffer[0]->data();
    // The buffers are used unchecked; blockprocessRealFinite comes here for type 3 only after
    // combReady.
    float* bufR = combBuffer[1]->data();
    const unsigned length = combLength;
    const float limit = combDelayLimit();
    const __m128 fb = _mm_set1_ps(combFeedback);
    const __m128 lpA = _mm_set1_ps(combLpA);
    const __m128 lpB = _mm_set1_ps(combLpB);
    const __m128 lpE = _mm_set1_ps(combLpE);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    const __m128 quarter = _mm_set1_ps(0.25f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 out = _mm_setr_ps(comb[0].out, comb[1].out, 0.0f, 0.0f);
    __m128 vPrev = _mm_setr_ps(comb[0].vPrev, comb[1].vPrev, 0.0f, 0.0f);
    float a = coeffA;
    const float aInc = coeffAInc;
    unsigned pos = combWritePos;
    if (pos >= length)
        pos = 0;
    for (int i = 0; i < count; ++i) {
        a += aInc;
        // Clamping at each step keeps a gliding delay from reading outside the buffer.
        a = std::clamp(a, 0.0f, limit);

        // clampInput in both lanes: max and min keep their second operand
        // for a NaN, as the comparisons there do.
        const __m128 x =
            _mm_min_ps(_mm_max_ps(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)), minusOne), one);
        const __m128 u = _mm_add_ps(x, _mm_mul_ps(fb, out));
        // The soft clip (1 - |u|/4) x u, as in process: u = 1 gives 0.75, and u = -2 gives -1.
        const __m128 shaped = _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(_mm_and_ps(u, absMask), quarter)), u);
        _mm_store_ss(bufL + pos, shaped);
        // The float is truncated toward zero: length 100, position 5 and delay 10.7 give int(-5.7)
        // = -5, then 95.
        int read = static_cast<int>(static_cast<float>(pos) - a);
        if (read < 0)
            read += static_cast<int>(length);
        const unsigned r = static_cast<unsigned>(read);
        ++pos;
        if (pos >= length)
            pos = 0;
        // The right channel writes one slot after the left, at the advanced position.
        _mm_store_ss(bufR + pos, _mm_shuffle_ps(shaped, shaped, _MM_SHUFFLE(1, 1, 1, 1)));
        // Both channels read at the index taken before the position advanced.
        const __m128 rv = _mm_unpacklo_ps(_mm_load_ss(bufL + r), _mm_load_ss(bufR + r));
        const __m128 v = _mm_mul_ps(_mm_sub_ps(rv, _mm_mul_ps(lpB, vPrev)), lpA);
        // The same loop low-pass as in process, in both lanes at once.
        out = _mm_mul_ps(_mm_add_ps(v, vPrev), lpE);
        vPrev = v;
        _mm_store_ss(left + i, out);
        _mm_store_ss(right + i, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    coeffA = a;
    combWritePos = pos;
    alignas(16) float o[4];
    alignas(16) float p[4];
    _mm_store_ps(o, out);
    _mm_store_ps(p, vPrev);
    for (int ch = 0; ch < 2; ++ch) {
        CombState& c = comb[ch];
        // v equals vPrev after each step, so both take the last v.
        c = CombState{p[ch], p[ch], o[ch]};
        // As in process: a channel whose loop state went beyond kHugeState
        // (or is not finite) is cleared with its buffer.
        if (std::fabs(c.vPrev) <= kHugeState && std::fabs(c.out) <= kHugeState)
            continue;
        // That channel's buffer is cleared over the used length.
        std::memset(ch == 0 ? bufL : bufR, 0, length * sizeof(float));
        c = CombState{};
    }
}

// The side-by-side forms compiled twice: for the x86-64 baseline, and with
// AVX, whose three-operand forms of the same instructions save the register
// copies (the arithmetic is the same, so is the output).
void ZMDirectFilter::processPairBaseline(float* left, float* right, int count) {
    // Only types 0, 2 and 3 reach here, through blockprocessRealFinite.
    if (type == 3)
        processCombPair(left, right, count);
    else
        processSvfPair(left, right, count);
}

#if ZM_AVX_BUILDS
// The always-inline helpers are compiled again inside this AVX-targeted function.
ZM_TARGET_AVX void ZMDirectFilter::processPairAvx(float* left, float* right, int count) {
    if (type == 3)
        processCombPair(left, right, count);
    else
        processSvfPair(left, right, count);
}
#endif

template <bool Stereo>
void ZMDirectFilter::process(float* left, float* right, int count) {
    // An empty block returns before the checks and the flush.
    if (count == 0)
        return;
    // A negative count or a missing buffer goes to ZM_GUARD; the mono form needs no right buffer.
    ZM_GUARD(count < 0 || !left || (Stereo && !right));
    constexpr int channels = Stereo ? 2 : 1;
    float* io[2] = {left, right};

    switch (type) {
    case 0: {
        // Both channels share one glide: a and b advance once per sample, not once per channel.
        float a = coeffA, b = coeffB;
        for (int i = 0; i < count; ++i) {
            a += coeffAInc;
            b += coeffBInc;
            for (int ch = 0; ch < channels; ++ch) {
                SvfState& s = svf0[ch];
                s.band = s.high * a + s.band;
                s.low = s.band * a + s.low;
                s.high = io[ch][i] - s.low - b * s.band;
                io[ch][i] = s.high;
            }
        }
        coeffA = a;
        coeffB = b;
        break;
    }
    case 1:
        // Each channel runs the whole block in turn, with coefficients fixed for the block.
        for (int ch = 0; ch < channels; ++ch) {
            BiquadState& s = biquad[ch];
            float* x = io[ch];
            for (int i = 0; i < count; ++i) {
                // a1 and a2 enter with a plus sign, so their own signs carry the feedback.
                const float y = b0 * x[i] + b1 * s.x1 + a1 * s.y1 + a2 * s.y2;
                s.x1 = x[i];
                s.y2 = s.y1;
                s.y1 = y;
                x[i] = y;
            }
        }
        break;
    case 2: {
        float a = coeffA, b = coeffB;
        for (int i = 0; i < count; ++i) {
            a += coeffAInc;
            b += coeffBInc;
            for (int ch = 0; ch < channels; ++ch) {
                SvfState& s1 = svf2[ch][0];
                SvfState& s2 = svf2[ch][1];
                s1.band = s1.high * a + s1.band;
                s1.low = s1.band * a + s1.low;
                s1.high = io[ch][i] - s1.low - b * s1.band;
                s2.band = s2.high * a + s2.band;
                s2.low = s2.band * a + s2.low;
                // The second stage is fed the first stage's new low output of the same sample.
                s2.high = s1.low - s2.low - b * s2.band;
                io[ch][i] = s2.low;
            }
        }
        coeffA = a;
        coeffB = b;
        break;
    }
    case 3: {
        // Without ready buffers, the block passes through unchanged and the states are only
        // flushed.
        if (!combReady())
            break;
        float* bufL = combBuffer[0]->data();
        float* bufR = combBuffer[1]->data();
        const unsigned length = combLength;
        const float limit = combDelayLimit();
        const float fb = combFeedback;
        float a = coeffA;
        unsigned pos = combWritePos;
        if (pos >= length)
            pos = 0;
        for (int i = 0; i < count; ++i) {
            a += coeffAInc;
            a = std::clamp(a, 0.0f, limit);

            float xl = left[i];
            // Only the stereo form clamps; mono input enters the loop as it is.
            if (Stereo)
                xl = clampInput(xl);
            const float ul = xl + fb * comb[0].out;
            bufL[pos] = (1.0f - std::fabs(ul) * 0.25f) * ul;
            // The read index uses the position before it advances; the right channel below reads
            // the same index after writing one slot further on.
            int read = static_cast<int>(static_cast<float>(pos) - a);
            if (read < 0)
                read += static_cast<int>(length);
            const unsigned r = static_cast<unsigned>(read);
            const float rl = bufL[r];
            ++pos;
            if (pos >= length)
                pos = 0;
            CombState& cl = comb[0];
            // v and out form the loop low-pass whose gain at DC is 1, as derived in onSRATEChange.
            cl.v = (rl - combLpB * cl.vPrev) * combLpA;
            cl.out = (cl.v + cl.vPrev) * combLpE;
            cl.vPrev = cl.v;
            left[i] = cl.out;

            if (Stereo) {
                const float xr = clampInput(right[i]);
                const float ur = xr + fb * comb[1].out;
                bufR[pos] = (1.0f - std::fabs(ur) * 0.25f) * ur;
                const float rr = bufR[r];
                CombState& cr = comb[1];
                cr.v = (rr - combLpB * cr.vPrev) * combLpA;
                cr.out = (cr.v + cr.vPrev) * combLpE;
                cr.vPrev = cr.v;
                right[i] = cr.out;
            }
        }
        coeffA = a;
        combWritePos = pos;
        // A NaN, an infinity or a huge value that reached the comb buffer
        // leaves the loop's low-pass state beyond kHugeState once it is
        // read, and would circle in the feedback for good (clearing only
        // the state does not stop it): once per call, such a channel's
        // buffer is cleared with its state.
        for (int ch = 0; ch < channels; ++ch) {
            CombState& c = comb[ch];
            if (std::fabs(c.vPrev) <= kHugeState && std::fabs(c.out) <= kHugeState)
                continue;
            std::memset(ch == 0 ? bufL : bufR, 0, length * sizeof(float));
            c = CombState{};
        }
        break;
    }
    case 4:
        for (int ch = 0; ch < channels; ++ch) {
            LadderState& s = ladder[ch];
            float* x = io[ch];
            const float p = ladderP, k = ladderK, r = ladderR;
            for (int i = 0; i < count; ++i) {
                // The previous sample's clipped fourth stage, times ladderR, is subtracted from
                // the input as feedback.
                const float in = x[i] - r * s.y4;
                // Each stage mixes its current and previous input with weight p and subtracts k
                // times its own last output.
                s.y1 = (s.xPrev + in) * p - s.y1 * k;
                s.y2 = (s.y1Prev + s.y1) * p - s.y2 * k;
                s.y3 = (s.y2Prev + s.y2) * p - s.y3 * k;
                s.y4 = (s.y3Prev + s.y3) * p - s.y4 * k;
                // The cubic clip turns over beyond sqrt(2); holding its input
                // there keeps it a saturation instead of a runaway.
                const float y = std::clamp(s.y4, -kClipKnee, kClipKnee);
                // With the input held at kClipKnee, the output stays within -0.9428 to 0.9428
                // (1.4142 - 1.4142^3 / 6).
                s.y4 = y - 0.16666667f * y * y * y;
                s.xPrev = in;
                s.y1Prev = s.y1;
                s.y2Prev = s.y2;
                s.y3Prev = s.y3;
                x[i] = s.y4;
            }
        }
        break;
    default:
        // An unknown type leaves the samples unchanged and skips the flush.
        return;
    }
    // Only the current type's states are flushed, once per block.
    flushTinyStates();
}

// process is defined in this file, so both forms are instantiated here for callers in other files.
template void ZMDirectFilter::process<true>(float*, float*, int);
template void ZMDirectFilter::process<false>(float*, float*, int);
