/*
 * Runs a shared stereo reverb network and lets each variant finish its output differently.
 * blockprocess works in chunks of at most kChunk samples. For each chunk, runNetwork fills the
 * scratch arrays mixL, mixR, wetS and dryS: the mono input goes through a pre-delay line, then two
 * all-pass diffuser chains, then two damped tanks whose long-line outputs feed each other's input.
 * runStage, which each variant overrides, then blends those arrays with the dry input in place.
 * clock(), once per control period, turns the size, tail and mix targets into per-sample
 * increments that runNetwork adds on every sample. updateRate sizes all lines and clears the
 * signal state.
 */
#include "Shared/ZMLib/Reverbs/ZMDrumverb.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <emmintrin.h>
#include <new>

// One row per kind: the four parameter names, their defaults, the stored mix, and three flags that
// updateRate and runNetwork read. Only the first row exposes locut and hicut; the others expose
// thr and len.
const ZMDrumverbVariant ZMDrumverb::kVariants[kKinds] = {
    {{"SZ", "tail_el", "locut", "hicut"}, {0.1296f, 0.16f, 0.0f, 1.0f}, 1.0f, false, false, false},
    {{"SZ_c", "tail_el_c", "thr", "len"}, {0.7595f, 0.6699f, 1.0f, 0.53f}, 0.89f, true, false, false},
    {{"SZ_c", "tail_el_c", "thr", "len"}, {0.83f, 0.81f, 0.6799f, 0.1999f}, 1.0f, true, false, true},
    {{"SZ_c", "tail_el_c", "thr", "len"}, {0.19f, 0.0699f, 0.5198f, 0.5998f}, 0.86f, true, true, true},
    {{"SZ_c", "tail_el_c", "thr", "len"}, {0.7595f, 0.6699f, 0.8099f, 0.6499f}, 0.89f, true, true, false},
    {{"SZ_c", "tail_el_c", "thr", "len"}, {1.0f, 1.0f, 0.6799f, 0.1999f}, 1.0f, true, true, true},
};

namespace {

constexpr float kHalfPi = 1.5707964f;
// Equals kLong / 79, about 0.018966.
constexpr float kF = 1.49830711f / 79.0f;
// Diffuser factors in line order (lines 2 .. 13), with the sign of M.
constexpr float kDiffuse[12] = {kF, 0.0101762228f, 0.00640922925f, 0.136209741f, 0.0730837807f, 0.0460299179f,
                                kF, 0.0101762228f, 0.00640922925f, 0.136209741f, 0.0730837807f, 0.0460299179f};
// Each diffuser target is kDiffuse[k] × (I + sign × M). With size 0 at 48 kHz, I ≈ 1017 and M =
// 288, so the first diffuser aims at 0.018966 × 729 ≈ 13.8 samples.
constexpr float kDiffuseSign[12] = {-1, 1, -1, 1, -1, 1, 1, -1, 1, -1, 1, -1};
constexpr float kTank1 = 0.506329119f;
constexpr float kTank2 = 0.80392158f;
constexpr float kLong = 1.49830711f;
// Start values of the glides (the current value read by the smoothers).
constexpr float kStart[ZMDrumverb::kLines] = {
    96.4285736f, 0.0f,        6.10238981f, 0.0f,        81.6810913f, 0.0f,        27.6028271f,
    11.3733168f, 0.0f,        3.84343195f, 0.0f,        43.8262558f, 0.0f,        270.137421f,
    428.909393f, 533.521423f, 2257.0f,     203.150101f, 322.550568f, 401.221436f, 802.0f};

// Per-sample increment towards source over one control period; snaps inside
// +-1e-7.
inline void aim(float& value, float& step, float source, ZMSystemInfo* info) {
    // A throwaway ramp with a 1e-7 snap does the work. After its single clock, value and step hold
    // the ramp's state at the start of the next period.
    ZMSampleRamp<float> ramp(info, 1e-7f);
    ramp.current = value;
    ramp.setTarget(source);
    ramp.clock();
    value = ramp.current;
    step = ramp.step;
}

// The same for a delay in samples: a ramp that ends within 1e-5 of its
// source (a hundredth of a sample at 1000 samples) lands on it, so that
// float rounding over the period cannot keep a held delay ramping.
inline void aimDelay(float& value, float& step, float source, ZMSystemInfo* info) {
    // The tolerance is relative. At 1000 samples, a value of 999.995 lands on the source. A source
    // of 0 only snaps on exact equality.
    if (std::fabs(source - value) <= 1e-5f * std::fabs(source)) {
        value = source;
        step = 0.0f;
        return;
    }
    aim(value, step, source, info);
}

inline float noteHz(float note) {
    // Equal-tempered note to Hz: note 69 gives about 440 Hz, note 40 about 82.4 Hz.
    return 8.177419662475586f * std::pow(1.0594600439071655f, note);
}

// Linear read at delay d (held to 0 .. n - 2; NaN as 0) behind the sample
// just written at w.
inline float readAt(const float* b, int w, int n, float d) {
    const float last = static_cast<float>(n - 2);
    // A NaN fails the d > 0 test and becomes 0. The upper hold keeps the second tap distinct from
    // the write position.
    d = d > 0.0f ? (d < last ? d : last) : 0.0f;
    const int k = static_cast<int>(d);
    const float f = d - static_cast<float>(k);
    // Example: w = 3, d = 5.25, n = 100 gives i0 = 98, i1 = 97 and f = 0.25, so the result is
    // b[98] + (b[97] − b[98]) × 0.25.
    int i0 = w - k;
    if (i0 < 0)
        i0 += n;
    int i1 = i0 - 1;
    if (i1 < 0)
        i1 += n;
    return b[i0] + (b[i1] - b[i0]) * f;
}

}  // namespace

int ZMDrumverb::ringLength(float sampleRateFactor) {
    // Samples per line, at least 4. Every line in the network shares this length.
    const float n = 22000.0f * sampleRateFactor;
    return n > 4.0f ? static_cast<int>(n) : 4;
}

// The plain kind starts its parameters here. Each derived constructor instead calls startVariant
// itself, after its own members are set up.
ZMDrumverb::ZMDrumverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMDrumverb(id, info, list, kPlain) {
    startVariant();
}

ZMDrumverb::ZMDrumverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list, Kind k)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      kind(k) {
    std::snprintf(effectName, kZMEffectNameSize, "ZMDrumverb");
    // The stored mix seeds mix and mixSquared only. dryTarget and wetTarget are set by setdrywet.
    mix = kVariants[kind].storedMix;
    mixSquared = mix * mix;
    for (int i = 0; i < kLines; ++i) {
        // A line that cannot be allocated leaves a null pointer and sets playState 1. blockprocess
        // then skips every block, so runNetwork never dereferences it.
        lines[i].reset(new (std::nothrow) Line(info.memoryManager));
        if (!lines[i])
            playState = 1;
        // A zero start is replaced with 0.000321 for the glide only; value keeps the true start.
        glides[i].current = kStart[i] == 0.0f ? 0.000321f : kStart[i];
        value[i] = kStart[i];
    }
    // Equals (1/3)³, which is hCube at size 0, where h = 1/3.
    value[kCubeH] = 0.0370370001f;
    std::fill(mixL, mixL + kChunk, 0.0f);
    std::fill(mixR, mixR + kChunk, 0.0f);
    std::fill(wetS, wetS + kChunk, 0.0f);
    std::fill(dryS, dryS + kChunk, 0.0f);
    // The base constructor calls updateRate directly, not the virtual onSRATEChange. Derived
    // classes with rate-dependent members therefore call their own onSRATEChange.
    updateRate();
}

ZMDrumverb::~ZMDrumverb() = default;

void ZMDrumverb::startVariant() {
    const ZMDrumverbVariant& v = kVariants[kind];
    startParameters(v.names, v.defaults, 4);
}

void ZMDrumverb::onSRATEChange() {
    updateRate();
}

void ZMDrumverb::updateRate() {
    const ZMSystemInfo& info = *systemInfo;
    rate = info.sampleRate;
    note0 = info.noteFreqs[36][0];
    quadCoef = ZMKernels::quadratureCoefficient(rate);
    // Kinds whose parameters 2 and 3 mean something else get a fixed shelf and cut. These depend
    // on the rate, so they are recomputed here.
    if (kVariants[kind].fixedLowShelf)
        setLowShelf(0.2f);
    if (kVariants[kind].fixedHighCut)
        setHighCut(0.8f);
    const int n = ringLength(info.sampleRateFactor);
    bool ok = true;
    for (auto& line : lines) {
        if (!line) {
            ok = false;
            continue;
        }
        ZMArray<float>& a = line->buffer;
        // Memory only grows. A shorter rate resizes within the existing capacity, and the whole
        // capacity is zeroed so no stale signal survives.
        if (a.capacity() < static_cast<unsigned long>(n))
            ok = a.alloc(static_cast<unsigned long>(n)) && ok;
        else
            a.resize(static_cast<unsigned long>(n));
        if (a.data())
            std::fill(a.begin(), a.begin() + a.capacity(), 0.0f);
    }
    length = n;
    // Keeps the shared write index inside the new length.
    if (write >= n)
        write = 0;
    clearStates();
    // This also clears an earlier failure. Derived onSRATEChange methods run after this and set
    // playState 1 again for their own buffers.
    playState = ok ? 0 : 1;
}

void ZMDrumverb::setSizeOrTail(unsigned index, float x) {
    const float v = ZMClampUnit(x);
    if (index == 0) {
        // 0.1151292473 is ln(10)/20, so this is 10^((16.8v + 17)/20): about 7.08 at v = 0 and
        // 48.98 at v = 1.
        sizeFactor = std::exp((16.8f * v + 17.0f) * 0.1151292473f);
        sizeK = 0.11976f * (0.9f * v * v + 0.4f);
        // decay multiplies the size and tail terms. Either setter recomputes it from the other's
        // last value, so the order of calls does not matter.
        decay = sizeK * sizeFactor * tailRatio;
        // Pre-delay in samples: at 48 kHz, v = 0 gives 1.5 × 48000 × 0.002915 ≈ 210 samples, and v
        // = 1 gives about 770.
        const float p = (4.0f * v + 1.5f) * rate * 0.002915452f;
        // Only a changed target restarts the 22 ms glide. Resending the same size leaves a glide
        // in progress untouched.
        if (p != glides[kPreDelay].target)
            glides[kPreDelay].setTarget(p, 22.0f, *systemInfo);
        preDelay = p;
        const float s = std::sqrt(v);
        // The diffusion coefficient runs from 1/3 to 2/3. depth, the LFO swing in samples, runs
        // from 8 to 88.
        h = 0.33333298563957214f * s + 0.33333298563957214f;
        hCube = h * h * h;
        depth = 80.0f * s + 8.0f;
    } else {
        // Relative to note 36 of the table, read in updateRate.
        tailRatio = ZMKernels::noteEntry(*systemInfo, 24.0f * v + 6.0f) / note0;
        decay = tailRatio * sizeFactor * sizeK;
        const float q = 0.75f * v * v;
        // The two angles always add up to π/2, so early² + late² = 1. At v = 0 the gains are 0.924
        // and 0.383; at v = 1 they are 0 and 1.
        earlyGain = std::sin((0.75f - q) * kHalfPi);
        lateGain = std::sin((0.25f + q) * kHalfPi);
    }
}

void ZMDrumverb::setLowShelf(float x) {
    const float v = ZMClampUnit(x);
    // The cut amount rises from 0 to 1 and flattens near the top. The corner moves from note 40
    // (about 82 Hz) to note 64 (about 330 Hz).
    const float cut = v * (2.0f - v);
    locutHz = noteHz(40.0f + 24.0f * v);
    shelf = ZMKernels::shelfCoefficients(false, locutHz, std::exp(-1.0361633f * cut), std::exp(-0.51808167f * cut),
                                         rate, 0.69314766f);
}

void ZMDrumverb::setHighCut(float x) {
    const float v = ZMClampUnit(x);
    // The note runs from 86 (about 1175 Hz) at v = 0 to 135 (about 19.9 kHz) at v = 1. It is then
    // held between 4.07e-5 × rate and 0.4638 × rate.
    float f = noteHz(135.0f + (86.0f - 135.0f) * (1.0f - v));
    if (f > 0.46382192f * rate)
        f = 0.46382192f * rate;
    else
        f = std::max(f, 4.0690105e-5f * rate);
    hicutHz = f;
    const float g = ZMKernels::tangentSeries(3.1415927f * f / rate, 1.333333f);
    // One-pole coefficients for y = k0 (x + x1) + k1 y1. Branch A uses them for its high cut and
    // for the damping in every damped all-pass.
    k0 = g / (1.0f + g);
    k1 = (1.0f - g) / (1.0f + g);
    // The same computation with π rounded to 3.14159. Branch B's high cut uses it, so the two
    // branches differ very slightly.
    const float gb = ZMKernels::tangentSeries(3.14159f * f / rate, 1.333333f);
    k0b = gb / (1.0f + gb);
    k1b = (1.0f - gb) / (1.0f + gb);
}

void ZMDrumverb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    // Both arrays keep the value as given. Only the mappings clamp it to 0..1.
    values[index] = x;
    raw[index] = x;
    if (index < 2)
        setSizeOrTail(index, x);
    else if (index == 2)
        setLowShelf(x);
    else
        setHighCut(x);
}

void ZMDrumverb::setdrywet(float m) {
    m = ZMClampUnit(m);
    mix = m;
    mixSquared = m * m;
    // Sets targets only; clock ramps the per-sample gains towards them. For m = 0.5, m² = 0.25,
    // which gives dry 0.924 and wet 0.383.
    dryTarget = std::sin((1.0f - mixSquared) * kHalfPi);
    wetTarget = std::sin(mixSquared * kHalfPi);
}

void ZMDrumverb::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}

void ZMDrumverb::clock() {
    ZMSystemInfo* info = systemInfo;
    const float sr = rate;
    const float tau = 0.00299401209f * sizeFactor;
    const float I = sr * tau;
    const float M = 0.006f * sr;
    const float Y = (tau + 0.003f) * sr;
    const float X = (tau - 0.003f) * sr;
    glides[kPreDelay].clock();
    aimDelay(value[kPreDelay], increment[kPreDelay], glides[kPreDelay].current, info);
    float targets[kLines];
    for (int k = 0; k < 12; ++k)
        targets[k + 1] = kDiffuse[k] * (I + kDiffuseSign[k] * M);
    targets[13] = kTank1 * Y;
    targets[14] = kTank2 * Y;
    targets[15] = Y;
    targets[16] = kLong * Y;
    targets[17] = kTank1 * X;
    targets[18] = kTank2 * X;
    targets[19] = X;
    targets[20] = kLong * X;
    for (int k = 1; k < kLines; ++k) {
        ZMKernels::ZMGlide& g = glides[k];
        // Retargeting only on change keeps each 16 ms glide running. Restarting it on every clock
        // would keep resetting the glide.
        if (targets[k] != g.target)
            g.setTarget(targets[k], 16.0f, *info);
        g.clock();
        aimDelay(value[k], increment[k], g.current, info);
    }
    aim(value[kCubeH], increment[kCubeH], hCube, info);
    aim(value[kEarly], increment[kEarly], earlyGain, info);
    aim(value[kLate], increment[kLate], lateGain, info);
    aim(value[kWet], increment[kWet], wetTarget, info);
    aim(value[kDry], increment[kDry], dryTarget, info);
    // Loss per pass through each branch's loop, whose length is 3 ms ± tau. Example: size 0, decay
    // = 0.339 × tailRatio; with tailRatio 1, gainA = e^(−2π × 0.0242 / 0.339) ≈ 0.64. A longer
    // decay pushes both gains towards 1.
    gainA = std::pow(2.7179999351501465f, -6.28310013f * (0.003f + tau) / decay);
    gainB = std::pow(2.7179999351501465f, -6.28310013f * (tau - 0.003f) / decay);
    // Taken from the quadrature all-pass state left by the last block and held for the whole
    // period. Scaled by √3/2, it is combined with the half-sine terms in runNetwork.
    quad = 0.866025f * quadrature.previousOut;
}

void ZMDrumverb::blockprocess(float* left, float* right, int count) {
    // Any playState of 1 means a missing buffer, so the input passes unchanged.
    if (count < 1 || playState == 1)
        return;
    ZMDenormalGuard guard;
    for (int i = 0; i < count; i += kChunk) {
        // Each chunk fits the kChunk scratch arrays. runStage of the chunk must follow runNetwork
        // because it reads those arrays.
        const int n = std::min(kChunk, count - i);
        runNetwork(left + i, right + i, n);
        runStage(left + i, right + i, n);
    }
    // The whole block is checked once. The broken output is still delivered, and only the
    // following blocks start from cleared lines and states.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMDrumverb::runNetwork(const float* left, const float* right, int count) {
    // Every state the loop touches lives in locals: the line buffers are plain
    // float arrays, so stores into them would otherwise force reloads of the
    // members after each write.
    float* buf[kLines];
    for (int k = 0; k < kLines; ++k)
        buf[k] = lines[k]->buffer.data();
    const int n = length;
    int w = write;
    const ZMKernels::ZMBiquadCoefficients s = shelf;
    const float hh = h;
    const float gA = gainA, gB = gainB;
    const float ka = k0, kb = k1, kab = k0b, kbb = k1b;
    // Advances a 0.33 Hz sine, independent of the rate.
    const float lfoStep = 0.33f / rate;
    const float dm = depth;
    const float q = quad;
    const float qc = quadCoef;
    const float gl = lateGain, ge = earlyGain;
    const bool smoothRight = kVariants[kind].rightSmoothed;

    alignas(16) float v[kLanes];
    alignas(16) float inc[kLanes];
    // Values and increments are copied into aligned locals so they can be stepped four lanes at a
    // time. They are written back to value at the end.
    std::copy(value, value + kLanes, v);
    std::copy(increment, increment + kLanes, inc);
    float rd[kLines], dp[kLines];
    std::copy(reads, reads + kLines, rd);
    std::copy(damped, damped + kLines, dp);
    ShelfState sa = branchA, sb = branchB;
    ZMKernels::ZMQuadratureAllpass qa = quadrature;
    float phase = lfoPhase;
    float fa = fedA, fb = fedB;
    float pre = early;
    float ea = 0.0f, eb = 0.0f, nA = 0.0f, nB = 0.0f;

    // Read positions of the lines, four at a time: delays held to
    // 0 .. n - 2 (NaN as 0), whole part, fraction, and the two wrapped
    // indices behind the write position.
    constexpr int kGroups = (kLines + 3) / 4;
    alignas(16) int i0s[kGroups * 4];
    alignas(16) int i1s[kGroups * 4];
    alignas(16) float fs[kGroups * 4];
    const __m128 zero = _mm_setzero_ps();
    const __m128 last = _mm_set1_ps(static_cast<float>(n - 2));
    const __m128i ringN = _mm_set1_epi32(n);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i izero = _mm_setzero_si128();

    // The LFO does not depend on the signal: its sines come first, so that
    // the network's loop below makes no call.
    float sines[kChunk];
    for (int i = 0; i < count; ++i) {
        phase += lfoStep;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float sn = std::sin(phase * 6.28318548f);
        // The all-pass is driven every sample so that its output is current when clock reads it.
        qa.run(-sn, qc);
        sines[i] = sn;
    }

    for (int i = 0; i < count; ++i) {
        // Every glided quantity moves by its increment before being used, so after one control
        // period it has reached clock's target.
        for (int k = 0; k < kLanes; k += 4)
            _mm_store_ps(v + k, _mm_add_ps(_mm_load_ps(v + k), _mm_load_ps(inc + k)));

        const float sn = sines[i];
        const float m0 = dm * sn;
        const float mp = dm * (q - 0.5f * sn);
        const float mm = dm * (-0.5f * sn - q);

        {
            const __m128i wv = _mm_set1_epi32(w);
            const __m128 mod = _mm_set_ps(mm, mp, m0, 0.0f);
            for (int g = 0; g < kGroups; ++g) {
                __m128 d = _mm_load_ps(v + 4 * g);
                if (g == 3)
                    d = _mm_add_ps(d, mod);  // lines 14 .. 16: + m0, mp, mm
                else if (g == 4)
                    d = _mm_sub_ps(d, mod);  // lines 18 .. 20: - m0, mp, mm
                d = _mm_min_ps(_mm_max_ps(d, zero), last);
                const __m128i k = _mm_cvttps_epi32(d);
                _mm_store_ps(fs + 4 * g, _mm_sub_ps(d, _mm_cvtepi32_ps(k)));
                __m128i i0 = _mm_sub_epi32(wv, k);
                // Branchless wrap: adds n only where the index went negative. For example, w = 3
                // and k = 5 give −2 + 100 = 98.
                i0 = _mm_add_epi32(i0, _mm_and_si128(_mm_cmplt_epi32(i0, izero), ringN));
                __m128i i1 = _mm_sub_epi32(i0, one);
                i1 = _mm_add_epi32(i1, _mm_and_si128(_mm_cmplt_epi32(i1, izero), ringN));
                _mm_store_si128(reinterpret_cast<__m128i*>(i0s + 4 * g), i0);
                _mm_store_si128(reinterpret_cast<__m128i*>(i1s + 4 * g), i1);
            }
            // The chain below reads the positions from memory: one load each,
            // cheaper than taking the lanes out of registers.
            asm volatile("" : : "r"(i0s), "r"(i1s), "r"(fs) : "memory");
        }
        auto readLine = [&](int k) {
            const float* b = buf[k];
            const float a = b[i0s[k]];
            return a + (b[i1s[k]] - a) * fs[k];
        };

        const float L = left[i];
        const float R = right[i];
        // Pre-delay; the diffusers take its previous output.
        const float e = pre;
        // The pre-delay line stores the mono average of the two channels.
        buf[0][w] = (L + R) * 0.5f;
        pre = readLine(0);

        auto allpass = [&](int k, float in) {
            // A Schroeder all-pass with coefficient hh. Its delayed term is the previous sample's
            // read, so the loop is one sample longer than the read delay.
            const float x = in - hh * rd[k];
            buf[k][w] = x;
            const float r = readLine(k);
            const float out = hh * x + rd[k];
            rd[k] = r;
            return out;
        };
        ea = e;
        for (int k = 1; k <= 6; ++k)
            ea = allpass(k, ea);
        eb = e;
        for (int k = 7; k <= 9; ++k)
            eb = allpass(k, eb);
        // Branch B subtracts a ramped h³ share of the pre-delayed signal between its two groups of
        // diffusers.
        eb -= v[kCubeH] * e;
        for (int k = 10; k <= 12; ++k)
            eb = allpass(k, eb);

        // Each tank hears its own diffuser output plus the sum or difference of both tanks'
        // previous long-line outputs, scaled by kHalfRoot. This cross-feed joins the two loops.
        float uA = ea + (fa + fb) * kHalfRoot;
        float uB = eb + (fa - fb) * kHalfRoot;
        auto shelve = [&s](ShelfState& st, float x) {
            // A direct-form-I biquad with the shared shelf coefficients. Each branch keeps its own
            // history in its ShelfState.
            const float y = s.b0 * x + s.b1 * st.x1 + s.b2 * st.x2 - s.a1 * st.y1 - s.a2 * st.y2;
            st.x2 = st.x1;
            st.x1 = x;
            st.y2 = st.y1;
            st.y1 = y;
            return y;
        };
        uA = shelve(sa, uA);
        uB = shelve(sb, uB);
        {
            const float y = ka * (uA + sa.hx1) + kb * sa.hy1;
            sa.hx1 = uA;
            sa.hy1 = y;
            uA = y;
            const float z = kab * (uB + sb.hx1) + kbb * sb.hy1;
            sb.hx1 = uB;
            sb.hy1 = z;
            uB = z;
        }

        auto dampedAllpass = [&](int k, float in) {
            // Works like allpass, but its feedback term dp is a one-pole low-pass of the current
            // and previous reads. Each pass around the tank therefore loses some highs.
            const float x = in - hh * dp[k];
            buf[k][w] = x;
            const float r = readLine(k);
            const float z = ka * (r + rd[k]) + kb * dp[k];
            const float out = hh * x + dp[k];
            rd[k] = r;
            dp[k] = z;
            return out;
        };
        nA = dampedAllpass(13, uA);
        nA = dampedAllpass(14, nA);
        nA = dampedAllpass(15, nA);
        // The long lines are plain delays. Their reads, scaled by the branch gain, become the next
        // sample's cross-feed.
        buf[16][w] = nA;
        const float longA = readLine(16);
        nB = dampedAllpass(17, uB);
        nB = dampedAllpass(18, nB);
        nB = dampedAllpass(19, nB);
        buf[20][w] = nB;
        const float longB = readLine(20);
        fa = gA * longA;
        fb = gB * longB;

        // With the flag clear, the right channel uses the unramped tail gains, which jump when
        // tail changes.
        const float lateR = smoothRight ? v[kLate] : gl;
        const float earlyR = smoothRight ? v[kEarly] : ge;
        // Left takes the sums and right the differences of the two tanks and two early branches,
        // which spreads the mono input across the stereo field.
        mixL[i] = (nB + nA) * v[kLate] + (ea + eb) * v[kEarly];
        mixR[i] = (nA - nB) * lateR + (ea - eb) * earlyR;
        wetS[i] = v[kWet];
        dryS[i] = v[kDry];
        if (++w >= n)
            w = 0;
    }
    write = w;
    std::copy(v, v + kLanes, value);
    std::copy(rd, rd + kLines, reads);
    std::copy(dp, dp + kLines, damped);
    branchA = sa;
    branchB = sb;
    quadrature = qa;
    lfoPhase = phase;
    fedA = fa;
    fedB = fb;
    early = pre;
    earlyA = ea;
    earlyB = eb;
    tankA = nA;
    tankB = nB;
}

void ZMDrumverb::runStage(float* left, float* right, int n) {
    for (int i = 0; i < n; ++i) {
        // The wet mix is scaled by kHalfRoot and then by the ramped wet gain, while the input is
        // scaled by the dry gain.
        left[i] = mixL[i] * wetS[i] * kHalfRoot + left[i] * dryS[i];
        right[i] = mixR[i] * wetS[i] * kHalfRoot + right[i] * dryS[i];
    }
}

void ZMDrumverb::restartSignal() {
    for (auto& line : lines)
        if (line && line->buffer.data())
            std::fill(line->buffer.begin(), line->buffer.begin() + line->buffer.capacity(), 0.0f);
    clearStates();
}

void ZMDrumverb::clearStates() {
    std::fill(reads, reads + kLines, 0.0f);
    std::fill(damped, damped + kLines, 0.0f);
    branchA = branchB = ShelfState{};
    // Resets the LFO's quadrature state. The LFO phase itself keeps running.
    quadrature = ZMKernels::ZMQuadratureAllpass{};
    fedA = fedB = early = 0.0f;
}

// ---------------------------------------------------------------------------
// Trigger envelope

void ZMDrumTrigger::setTimes(float envelopeMs, float releaseSeconds, float sampleRate) {
    // Inverse envelope length in samples; the 1e-9 avoids dividing by zero at 0 ms. Example: 26 ms
    // at 48 kHz is 1248 samples, giving k ≈ 0.0008.
    k = 1.0f / (envelopeMs * sampleRate * 0.001f + 1e-9f);
    release = releaseCoefficient(releaseSeconds, sampleRate);
}

float ZMDrumTrigger::attackCoefficient(float sampleRate) {
    // ln 2 over about 1.12 ms of samples, but never over fewer than one sample. At 48 kHz this is
    // 0.6931 / 53.85 ≈ 0.0129.
    return 0.693147f / std::max(0.0011219266f * sampleRate, 1.0f);
}

float ZMDrumTrigger::releaseCoefficient(float seconds, float sampleRate) {
    const float n = seconds * sampleRate;
    return 0.6931470036506653f / (n > 1.0f ? n : 1.0f);
}

namespace {
inline float releaseOf(float span, float offset) {
    // Decibels to a number, 10^((span + offset)/20). For the pump, 33v − 34 gives 0.020 s at v = 0
    // and 0.891 s at v = 1.
    return std::exp((span + offset) * 0.11513064f);
}
}  // namespace

// ---------------------------------------------------------------------------
// Pumping reverb

ZMPumpVerb::ZMPumpVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMDrumverb(id, info, list, kPump) {
    // The attack depends only on the rate. startVariant then sets the envelope and release through
    // parameter 3.
    trigger.attack = ZMDrumTrigger::attackCoefficient(rate);
    startVariant();
}

void ZMPumpVerb::onSRATEChange() {
    ZMDrumverb::onSRATEChange();
    trigger.attack = ZMDrumTrigger::attackCoefficient(rate);
    trigger.setTimes(envelopeMs, releaseSeconds, rate);
}

void ZMPumpVerb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    if (index < 2) {
        ZMDrumverb::setParameter(index, x);
        return;
    }
    values[index] = x;
    raw[index] = x;
    // In this kind parameter 2 sets the high cut, and parameter 3 sets the trigger times instead
    // of a filter.
    if (index == 2) {
        setHighCut(x);
        return;
    }
    const float v = ZMClampUnit(x);
    // Envelope of 26 to 59 ms.
    envelopeMs = 26.0f + 33.0f * v;
    releaseSeconds = releaseOf(33.0f * v, -34.0f);
    trigger.setTimes(envelopeMs, releaseSeconds, rate);
}

void ZMPumpVerb::runStage(float* left, float* right, int n) {
    ZMDrumTrigger trig = trigger;  // a local: the output stores cannot touch it
    for (int i = 0; i < n; ++i) {
        // The trigger hears the dry input before the output overwrites it. The wet share, 1 − a,
        // dips while the envelope is up.
        const float a = trig.follow(trig.gate(left[i] + right[i]));
        const float u = (1.0f - a) * wetS[i] * kHalfRoot;
        left[i] = mixL[i] * u + left[i] * dryS[i];
        right[i] = mixR[i] * u + right[i] * dryS[i];
    }
    trigger = trig;
}

void ZMPumpVerb::restartSignal() {
    ZMDrumverb::restartSignal();
    trigger.envelope = trigger.fall = trigger.a = 0.0f;
}

// ---------------------------------------------------------------------------
// Gated reverb

ZMGatedVerb::ZMGatedVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMDrumverb(id, info, list, kGated) {
    attack = ZMDrumTrigger::attackCoefficient(rate);
    // About 2.8 ms of smoothing applied to the 0/1 gate.
    gateCoef = 0.693147f / std::max(0.002818184f * rate, 1.0f);
    startVariant();
}

void ZMGatedVerb::onSRATEChange() {
    ZMDrumverb::onSRATEChange();
    attack = ZMDrumTrigger::attackCoefficient(rate);
    gateCoef = 0.693147f / std::max(0.002818184f * rate, 1.0f);
    release = ZMDrumTrigger::releaseCoefficient(releaseSeconds, rate);
}

void ZMGatedVerb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    if (index < 2) {
        ZMDrumverb::setParameter(index, x);
        return;
    }
    values[index] = x;
    raw[index] = x;
    if (index == 2) {
        setHighCut(x);
        return;
    }
    // Release of 10^((44v − 34)/20) seconds: 0.020 s at v = 0 and 3.16 s at v = 1.
    releaseSeconds = releaseOf(44.0f * ZMClampUnit(x), -34.0f);
    release = ZMDrumTrigger::releaseCoefficient(releaseSeconds, rate);
}

void ZMGatedVerb::runStage(float* left, float* right, int n) {
    // The gate states live in locals: the output stores cannot touch them.
    const float up = attack, down = release, k = gateCoef;
    float s1 = a1, s2 = a2;
    for (int i = 0; i < n; ++i) {
        // Only the signed sum rising above the threshold counts.
        const float t = left[i] + right[i] > ZMDrumTrigger::kThreshold ? 1.0f : 0.0f;
        const float d = t - s1;
        // s1 rises at the attack rate and falls at the release rate. The gate is open while s1 is
        // above 0.5, and s2 smooths that 0/1 gate before it scales the wet mix.
        s1 += d * (d > 0.0f ? up : down);
        const float g = s1 > 0.5f ? 1.0f : 0.0f;
        s2 += (g - s2) * k;
        const float u = s2 * wetS[i] * kHalfRoot;
        left[i] = mixL[i] * u + left[i] * dryS[i];
        right[i] = mixR[i] * u + right[i] * dryS[i];
    }
    a1 = s1;
    a2 = s2;
}

void ZMGatedVerb::restartSignal() {
    ZMDrumverb::restartSignal();
    a1 = a2 = 0.0f;
}

// ---------------------------------------------------------------------------
// Scratch reverb

ZMScratchVerb::ZMScratchVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMDrumverb(id, info, list, kScratch),
      ringL(new (std::nothrow) float[kRing]()),
      ringR(new (std::nothrow) float[kRing]()) {
    // Either ring can fail to allocate, which sets playState 1.
    if (!ringL || !ringR)
        playState = 1;
    // Needed because the base constructor ran only updateRate. That call also resets playState,
    // which is why the ring check is repeated inside.
    onSRATEChange();
    startVariant();
}

void ZMScratchVerb::onSRATEChange() {
    ZMDrumverb::onSRATEChange();
    if (!ringL || !ringR)
        playState = 1;
    const float sr = rate;
    int used = static_cast<int>(sr);
    // The ring holds one second at the current rate, limited to 2..kRing samples.
    used = used < 2 ? 2 : (used > kRing ? kRing : used);
    ringUsed = used;
    if (writePos >= static_cast<float>(used))
        writePos = 0.0f;
    if (playPos >= static_cast<float>(used))
        playPos = 0.0f;
    trigger.attack = ZMDrumTrigger::attackCoefficient(sr);
    trigger.setTimes(40.0f, releaseSeconds, sr);
    // Coefficients of a one-pole high-pass at 55 Hz (or at the rate, if lower). runStage uses them
    // on the replayed signal.
    const float w = 3.14159f * std::min(55.0f, sr) / sr;
    highpassG = w + 0.333333f * w * w * w + 1.333333f * w * w * w * w * w;
    highpassInv = 1.0f / (highpassG + 1.0f);
    highpassM = highpassG - 1.0f;
}

void ZMScratchVerb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    if (index < 2) {
        ZMDrumverb::setParameter(index, x);
        return;
    }
    values[index] = x;
    raw[index] = x;
    const float v = ZMClampUnit(x);
    if (index == 2) {
        // Position 0 to 3 along the five speed curves in runStage.
        curveTarget = 3.0f * v;
        return;
    }
    // Release of 10^((45v − 38)/20) seconds: 0.0126 s at v = 0 and 2.24 s at v = 1.
    releaseSeconds = releaseOf(45.0f * v, -38.0f);
    trigger.release = ZMDrumTrigger::releaseCoefficient(releaseSeconds, rate);
    // Playback length in whole samples of 10^((22 + 45v)/20) ms. At 48 kHz, v = 0 gives 12.6 ms,
    // or 604 samples.
    playLength = static_cast<float>(static_cast<int>(std::exp((22.0f + 45.0f * v) * 0.1151292473f) * 0.001f * rate));
}

void ZMScratchVerb::clock() {
    ZMDrumverb::clock();
    aim(curveIndex, curveStep, curveTarget, systemInfo);
}

void ZMScratchVerb::runStage(float* left, float* right, int n) {
    float* const rl = ringL.get();
    float* const rr = ringR.get();
    const int used = ringUsed;
    const float end = static_cast<float>(used);
    const float len = playLength;
    // The states live in locals through the loop: the rings and the outputs
    // are plain float arrays, so their stores would force member reloads.
    const float step = curveStep;
    const float hpM = highpassM, hpInv = highpassInv;
    ZMDrumTrigger trig = trigger;
    float curve = curveIndex;
    float prevGate = previousGate, playG = playGate, recG = recordGate;
    float wpos = writePos, ppos = playPos;
    float hl = hpL, hr = hpR;
    float fade = lastFade;
    long restarted = restarts;
    // The trigger hears only the input: its gates and sines come first, so
    // that the playback loop below makes no call.
    float gates[kChunk], before[kChunk], smooth[kChunk], sines[kChunk];
    for (int i = 0; i < n; ++i) {
        // The follower takes the previous sample's gate, so the smooth value lags the gate by one
        // sample.
        const float a = trig.follow(prevGate);
        const float g = trig.gate(left[i] + right[i]);
        before[i] = prevGate;
        gates[i] = g;
        smooth[i] = a;
        // sin(πa) rises and falls back to 0 as the envelope crosses from 0 to 1.
        sines[i] = std::sin(a * 3.1415927f);
        prevGate = g;
    }
    for (int i = 0; i < n; ++i) {
        curve += step;
        const float a = smooth[i];
        const float g = gates[i];
        const float gateBefore = before[i];
        float c[5];
        c[0] = a;
        c[1] = sines[i];
        c[2] = 1.0f - a;
        // c[4] repeats c[3], so at x = 3 the interpolation reads c[4] without running off the end.
        c[3] = 1.0f - c[1];
        c[4] = c[3];
        float x = curve;
        x = x > 0.0f ? (x < 3.0f ? x : 3.0f) : 0.0f;
        const int ci = static_cast<int>(x);
        // Linear blend between neighbouring curves. For example, curve 1.5 gives the halfway point
        // between sin(πa) and 1 − a.
        const float speed = c[ci] + (c[ci + 1] - c[ci]) * (x - static_cast<float>(ci));
        // Playback always advances by at least 0.01 samples per sample, and faster when the chosen
        // curve is high.
        ppos += 0.01f + 0.99f * speed;
        // Wraps at the ring's end, and also catches NaN.
        if (!(ppos < end))
            ppos = 0.0f;
        bool restart = false;
        // The playback gate uses the previous sample's gate. It therefore restarts from 0 one
        // sample after recording restarts, reading what the first recorded write stored.
        if (gateBefore != playG) {
            playG = gateBefore;
            if (playG == 1.0f) {
                ppos = 0.0f;
                restart = true;
            }
        }
        const float p = ppos;
        // A fresh start fades in over 64 samples. Near len the fade-out takes over, and beyond len
        // the output is silent.
        const float fadeIn = restart ? 0.0f : (p > 64.0f ? 1.0f : p * (1.0f / 64.0f));
        if (p > len)
            fade = 0.0f;
        else if (p > len - 64.0f)
            fade = (len - p) * (1.0f / 64.0f);
        else
            fade = fadeIn;
        const int j = static_cast<int>(p);
        int j1 = static_cast<int>(p + 1.0f);
        if (j1 >= used)
            j1 -= used;
        const float f = p - static_cast<float>(j);
        const float vl = (rl[j] + (rl[j1] - rl[j]) * f) * fade;
        const float vr = (rr[j] + (rr[j1] - rr[j]) * f) * fade;
        // The high-pass state update: outL is the input minus the low-passed state.
        const float yl = (vl - hpM * hl) * hpInv;
        const float outL = yl - hl;
        hl = yl;
        const float yr = (vr - hpM * hr) * hpInv;
        const float outR = yr - hr;
        hr = yr;

        wpos += 1.0f;
        if (!(wpos < end))
            wpos = 0.0f;
        if (g != recG) {
            recG = g;
            // A rising gate restarts recording at the ring's start and counts the restart.
            if (g == 1.0f) {
                wpos = 0.0f;
                ++restarted;
            }
        }
        const int wi = static_cast<int>(wpos);
        // The write happens after this sample's read, so playback never reads the value just
        // stored.
        rl[wi] = mixL[i] * kHalfRoot;
        rr[wi] = mixR[i] * kHalfRoot;
        left[i] = outL * wetS[i] + left[i] * dryS[i];
        right[i] = outR * wetS[i] + right[i] * dryS[i];
    }
    trigger = trig;
    curveIndex = curve;
    previousGate = prevGate;
    playGate = playG;
    recordGate = recG;
    writePos = wpos;
    playPos = ppos;
    hpL = hl;
    hpR = hr;
    lastFade = fade;
    restarts = restarted;
}

void ZMScratchVerb::restartSignal() {
    ZMDrumverb::restartSignal();
    std::fill(ringL.get(), ringL.get() + kRing, 0.0f);
    std::fill(ringR.get(), ringR.get() + kRing, 0.0f);
    hpL = hpR = 0.0f;
    trigger.envelope = trigger.fall = trigger.a = 0.0f;
}

// ---------------------------------------------------------------------------
// Filter-sweep reverb

ZMFilterVerb::ZMFilterVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMDrumverb(id, info, list, kFilter) {
    trigger.attack = ZMDrumTrigger::attackCoefficient(rate);
    // Scale that maps Hz to a table column: 20 / rate.
    scale = 20.0f / rate;
    startVariant();
}

void ZMFilterVerb::onSRATEChange() {
    ZMDrumverb::onSRATEChange();
    trigger.attack = ZMDrumTrigger::attackCoefficient(rate);
    trigger.setTimes(envelopeMs, releaseSeconds, rate);
    scale = 20.0f / rate;
}

void ZMFilterVerb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    if (index < 2) {
        ZMDrumverb::setParameter(index, x);
        return;
    }
    values[index] = x;
    raw[index] = x;
    const float v = ZMClampUnit(x);
    if (index == 2) {
        curveTarget = 3.0f * v;
        return;
    }
    envelopeMs = 26.0f + 33.0f * v;
    releaseSeconds = releaseOf(33.0f * v, -34.0f);
    trigger.setTimes(envelopeMs, releaseSeconds, rate);
}

void ZMFilterVerb::clock() {
    ZMDrumverb::clock();
    aim(curveIndex, curveStep, curveTarget, systemInfo);
}

void ZMFilterVerb::runStage(float* left, float* right, int n) {
    const ZMSystemInfo& info = *systemInfo;
    // The states live in locals through the loop (the outputs are plain
    // float arrays, whose stores would force member reloads).
    const float step = curveStep;
    const float sc = scale;
    ZMDrumTrigger trig = trigger;
    float curveAt = curveIndex;
    float hz = centreHz;
    int j = column;
    int highest = highestColumn;
    float bl = bandL, ll = lowL, hl = highL;
    float br = bandR, lr = lowR, hr = highR;
    for (int i = 0; i < n; ++i) {
        curveAt += step;
        const float a = trig.follow(trig.gate(left[i] + right[i]));
        const float b = 1.0f - a;
        // Five shape curves of the envelope, selected and blended by curveAt exactly as in the
        // scratch kind.
        const float c[5] = {a, a * a, b, b * b, b * b};
        float x = curveAt;
        x = x > 0.0f ? (x < 3.0f ? x : 3.0f) : 0.0f;
        const int ci = static_cast<int>(x);
        const float curve = c[ci] + (c[ci + 1] - c[ci]) * (x - static_cast<float>(ci));
        // Sweeps from note 93 to note 163 of the table as the curve goes from 0 to 1.
        hz = ZMKernels::noteEntry(info, 93.0f + 70.0f * curve);
        const float u = hz * sc;
        // Column of the coefficient tables, held to 0..10. For example, 10 kHz at 48 kHz gives u ≈
        // 4.17, so the column is 3.
        const int cu = static_cast<int>(u - 0.5f);
        j = cu > 10 ? 10 : (cu > 0 ? cu : 0);
        const float wgt = cu < 10 ? u - static_cast<float>(cu) : 0.0f;
        const float F = s121FILTER1[55 + j][0] * (1.0f - wgt) + s121FILTER1[56 + j][0] * wgt;
        const float Q = s121FILTER2[55 + j][0] * (1.0f - wgt) + s121FILTER2[56 + j][0] * wgt;
        // Records the highest column reached; it is only stored.
        highest = j > highest ? j : highest;
        const float xl = mixL[i] * kHalfRoot;
        const float xr = mixR[i] * kHalfRoot;
        // A state-variable filter, one per channel. The output is its band-pass state.
        bl += F * hl;
        ll += F * bl;
        hl = xl - ll - Q * bl;
        br += F * hr;
        lr += F * br;
        hr = xr - lr - Q * br;
        left[i] = bl * wetS[i] + left[i] * dryS[i];
        right[i] = br * wetS[i] + right[i] * dryS[i];
    }
    trigger = trig;
    curveIndex = curveAt;
    centreHz = hz;
    column = j;
    highestColumn = highest;
    bandL = bl;
    lowL = ll;
    highL = hl;
    bandR = br;
    lowR = lr;
    highR = hr;
}

void ZMFilterVerb::restartSignal() {
    ZMDrumverb::restartSignal();
    bandL = lowL = highL = bandR = lowR = highR = 0.0f;
    trigger.envelope = trigger.fall = trigger.a = 0.0f;
}

// ---------------------------------------------------------------------------
// Flanging reverb

ZMFlangeVerb::ZMFlangeVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMDrumverb(id, info, list, kFlange),
      bufL(info.memoryManager, true, true),
      bufR(info.memoryManager, true, true) {
    onSRATEChange();
    startVariant();
}

void ZMFlangeVerb::onSRATEChange() {
    ZMDrumverb::onSRATEChange();
    attack = ZMDrumTrigger::attackCoefficient(rate);
    // The follower falls with ln 2 over 0.1 s of samples.
    fall = 0.693147f / std::max(0.09999723f * rate, 1.0f);
    // The flange buffers hold about 44100 × sampleRateFactor samples, at least 4. Like the lines,
    // they only grow and are zeroed over their whole capacity.
    int n = static_cast<int>(systemInfo->sampleRateFactor * 44100.0f);
    n = n < 4 ? 4 : n;
    bool ok = true;
    for (ZMArray<float>* a : {&bufL, &bufR}) {
        if (a->capacity() < static_cast<unsigned long>(n))
            ok = a->alloc(static_cast<unsigned long>(n)) && ok;
        else
            a->resize(static_cast<unsigned long>(n));
        if (a->data())
            std::fill(a->begin(), a->begin() + a->capacity(), 0.0f);
    }
    flangeLength = n;
    if (flangeWrite >= n)
        flangeWrite = 0;
    // Checked after the base call, which may have reset playState to 0.
    if (!ok)
        playState = 1;
}

void ZMFlangeVerb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    if (index < 2) {
        ZMDrumverb::setParameter(index, x);
        return;
    }
    values[index] = x;
    raw[index] = x;
    // Both targets are rebuilt from the stored raw values, so a change to either parameter uses
    // the other's last value.
    const float thr = ZMClampUnit(raw[2]);
    const float len = ZMClampUnit(raw[3]);
    thrSquared = thr * thr;
    sum = thrSquared + len;
}

void ZMFlangeVerb::clock() {
    ZMDrumverb::clock();
    aim(smoothA, stepA, thrSquared, systemInfo);
    aim(smoothB, stepB, sum, systemInfo);
}

void ZMFlangeVerb::runStage(float* left, float* right, int n) {
    float* const bl = bufL.data();
    float* const br = bufR.data();
    const int len = flangeLength;
    const float perMs = rate * 0.001f;
    int w = flangeWrite;
    // The follower and smoothers live in locals: the line and output stores
    // cannot touch them.
    const float up = attack, down = fall, sa = stepA, sb = stepB;
    float fol = follower, ya = smoothA, yb = smoothB, delay = delaySamples;
    for (int i = 0; i < n; ++i) {
        ya += sa;
        yb += sb;
        const float x = (left[i] + right[i]) * 0.5f;
        // The follower rises towards the threshold while the input is quiet and falls to 0 while
        // it is loud.
        const float target = std::fabs(x) < kFollowThreshold ? kFollowThreshold : 0.0f;
        const float d = target - fol;
        fol += d * (d > 0.0f ? up : down);
        // Delay in ms: the first smoother scaled by 10^(−fol/20), plus the second smoother. With
        // fol at 0 it is thr² + (thr² + len), and it is capped at 50 ms.
        float ms = std::exp(-0.1151292473f * fol) * ya + yb;
        ms = ms < 50.0f ? ms : 50.0f;
        delay = ms * perMs;
        const float zl = mixL[i] * kHalfRoot;
        const float zr = mixR[i] * kHalfRoot;
        // The write comes before the read, so a delay of 0 returns the sample just written.
        bl[w] = zl;
        br[w] = zr;
        const float dl = readAt(bl, w, len, delay);
        const float dr = readAt(br, w, len, delay);
        if (++w >= len)
            w = 0;
        // Averages the wet mix and its delayed copy, which makes a comb whose notches move with
        // the delay.
        left[i] = (zl + dl) * wetS[i] * 0.5f + left[i] * dryS[i];
        right[i] = (zr + dr) * wetS[i] * 0.5f + right[i] * dryS[i];
    }
    flangeWrite = w;
    follower = fol;
    smoothA = ya;
    smoothB = yb;
    delaySamples = delay;
}

void ZMFlangeVerb::restartSignal() {
    ZMDrumverb::restartSignal();
    std::fill(bufL.begin(), bufL.begin() + bufL.capacity(), 0.0f);
    std::fill(bufR.begin(), bufR.begin() + bufR.capacity(), 0.0f);
    // The smoothers and the write index keep their values.
    follower = 0.0f;
}
