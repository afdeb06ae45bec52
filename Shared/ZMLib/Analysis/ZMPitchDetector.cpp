/*
 * Tracks which of a row of band filters holds the strongest steady level; band b stands for note
 * baseNote + b. analyse feeds samples through every band's state-variable filter and peak
 * follower. After each kStepSamples samples, analysisStep smooths the levels, picks a band by
 * selectionMode and switches currentNote only under the hold rules. Filter coefficients come from
 * bilinear interpolation in two 11 by 11 tables. calcinit fixes each band's column from its note
 * frequency, and setParameter(0) picks the row from the resonance.
 */
#include "Shared/ZMLib/Analysis/ZMPitchDetector.h"

#include "Shared/ZMLib/SystemInfo/ZMCpuFeatures.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__)
#include <immintrin.h>
#define ZM_PITCH_SSE 1
#else
#define ZM_PITCH_SSE 0
#endif

namespace {

constexpr int kEntries = kPitchTableSize * kPitchTableSize;
using TableValues = std::array<float, kEntries>;
using TablePairs = ZMPitchTable;

// f of the band filters, by resonance row (0 to 10) and frequency column.
constexpr TableValues kFrequencyValues = {
    0, 0.28179f, 0.50392f, 0.67389f, 0.79907f, 0.88669f, 0.94379f, 0.97723f, 0.99363f, 0.99928f, 1,  //
    0, 0.26786f, 0.48407f, 0.65359f, 0.78162f, 0.87363f, 0.93532f, 0.97267f, 0.99182f, 0.99893f, 1,  //
    0, 0.26856f, 0.48734f, 0.65972f, 0.78975f, 0.88224f, 0.94279f, 0.97777f, 0.99423f, 0.99942f, 1,  //
    0, 0.27649f, 0.50324f, 0.68198f, 0.81531f, 0.90772f, 0.96477f, 0.99359f, 1.00275f, 1.00181f, 1,  //
    0, 0.28623f, 0.52349f, 0.71124f, 0.85073f, 0.94503f, 0.9993f,  1.02091f, 1.01969f, 1.0079f,  1,  //
    0, 0.29479f, 0.54314f, 0.74218f, 0.89103f, 0.99094f, 1.04567f, 1.06171f, 1.0489f,  1.02123f, 1,  //
    0, 0.30096f, 0.56004f, 0.77212f, 0.93399f, 1.04458f, 1.10525f, 1.12022f, 1.09724f, 1.04906f, 1,  //
    0, 0.30477f, 0.57404f, 0.80089f, 0.97993f, 1.10753f, 1.18205f, 1.20407f, 1.17679f, 1.10642f, 1,  //
    0, 0.30704f, 0.58651f, 0.83036f, 1.03154f, 1.18417f, 1.28356f, 1.32609f, 1.30851f, 1.22458f, 1,  //
    0, 0.30915f, 0.6f,     0.86424f, 1.09408f, 1.28234f, 1.42234f, 1.50739f, 1.52901f, 1.46875f, 1,  //
    0, 0.31287f, 0.61803f, 0.90798f, 1.17557f, 1.41421f, 1.61803f, 1.78201f, 1.90211f, 1.97538f, 1,  //
};

// q of the band filters, laid out as above.
constexpr TableValues kDampingValues = {
    2,        1.71821f, 1.49608f, 1.32611f, 1.20093f, 1.11331f, 1.05621f, 1.02277f, 1.00637f, 1.00072f, 1,  //
    1.91489f, 1.67581f, 1.48093f, 1.32643f, 1.20819f, 1.12193f, 1.06314f, 1.02696f, 1.00814f, 1.00107f, 1,  //
    1.70715f, 1.531f,   1.38353f, 1.26343f, 1.16909f, 1.0987f,  1.05009f, 1.02033f, 1.0055f,  1.00057f, 1,  //
    1.45825f, 1.34133f, 1.24241f, 1.16103f, 1.09683f, 1.04942f, 1.0181f,  1.0014f,  0.99642f, 0.99816f, 1,  //
    1.21543f, 1.14522f, 1.0866f,  1.03954f, 1.00412f, 0.9806f,  0.96907f, 0.96905f, 0.97842f, 0.99199f, 1,  //
    0.99227f, 0.95591f, 0.9278f,  0.90798f, 0.8968f,  0.89479f, 0.90257f, 0.92044f, 0.94731f, 0.9785f,  1,  //
    0.78587f, 0.77299f, 0.76648f, 0.76669f, 0.77413f, 0.78964f, 0.81432f, 0.84938f, 0.89542f, 0.95031f, 1,  //
    0.58928f, 0.59101f, 0.59814f, 0.61116f, 0.63087f, 0.65844f, 0.69558f, 0.74466f, 0.80887f, 0.89204f, 1,  //
    0.39527f, 0.40389f, 0.41692f, 0.43503f, 0.45924f, 0.49105f, 0.53275f, 0.588f,   0.6631f,  0.77138f, 1,  //
    0.1992f,  0.2072f,  0.21803f, 0.23231f, 0.25094f, 0.27533f, 0.30773f, 0.35206f, 0.41611f, 0.52063f, 1,  //
    0,        0,        0,        0,        0,        0,        0,        0,        0,        0,        1,  //
};

// Interleaves each entry with the step to the next entry in row-major order: pairs[2i] is the
// value, pairs[2i+1] is values[i+1] - values[i], and 0 for the last entry.
constexpr TablePairs withDifferences(const TableValues& values) {
    TablePairs pairs{};
    for (int i = 0; i < kEntries; ++i) {
        pairs[2 * i] = values[i];
        pairs[2 * i + 1] = i + 1 < kEntries ? values[i + 1] - values[i] : 0.0f;
    }
    return pairs;
}

[[maybe_unused]] const bool s_hasAvx = ZMCpuHasAvx();

constexpr float kDefaultResonance = 0.9964f;
constexpr float kDefaultDecay = 0.05f;
constexpr float kDefaultThreshold = 1.0f;
constexpr float kMinDecayMs = 10.0f;
// decayTime runs from 10 ms at decay 0 to 2000 ms at decay 1; the default 0.05 gives 10 + 1990 *
// 0.05 = 109.5 ms.
constexpr float kDecayRangeMs = 1990.0f;
constexpr float kDecayGuard = 0.000000001f;
// A band switch needs more than this many analysis steps since the last switch, plus a lead of at
// least kMinLead over the current band.
constexpr int kMinStepsBetweenChanges = 60;
constexpr float kMinLead = 0.1f;
constexpr float kHeldFloor = 0.0001f;
// Filter states below this are flushed at each analysis step, so that a
// ringing band never decays into denormal numbers.
constexpr float kStateFloor = 1.0e-15f;

// Entry i of a value-and-difference table, weighted; a weight of 0 reads no
// entry (the terms past the last column or row have weight 0).
float weighted(const float* table, int i, float weight) {
    return weight != 0.0f ? weight * table[2 * i] : 0.0f;
}

float flushed(float v) {
    return std::fabs(v) < kStateFloor ? 0.0f : v;
}

}  // namespace

extern const ZMPitchTable sftable146table = withDifferences(kFrequencyValues);
extern const ZMPitchTable sftable183table = withDifferences(kDampingValues);

ZMPitchDetector::ZMPitchDetector(ZMSystemInfo& info, int baseNoteArg)
    : currentNote(baseNoteArg),
      sampleCounter(0),
      stepsSinceChange(0),
      holdDecay(0.0f),
      heldLevel(0.0f),
      baseNote(baseNoteArg),
      selectionMode(kPickLoudest),
      samplesPerMs(info.samplesPerMs),
      sampleRate(info.sampleRate) {
    for (int b = 0; b < kBands; ++b)
        note[b] = static_cast<float>(baseNote + b);
    // Order matters: init zeroes the column fields, calcinit fills them from note[], and
    // updateCoefficients inside setParameter(0) reads them. setParameter(1) then derives the decay
    // constants from samplesPerMs.
    init();
    calcinit(info);
    setParameter(0, kDefaultResonance);
    setParameter(1, kDefaultDecay);
}

void ZMPitchDetector::init() {
    resonance = kDefaultResonance;
    decay = kDefaultDecay;
    decayTime = kMinDecayMs + kDecayRangeMs * kDefaultDecay;
    threshold = kDefaultThreshold;
    rowIndex = 0;
    rowWeight = 0.0f;
    for (int b = 0; b < kBands; ++b) {
        smoothedLevel[b] = 0.0f;
        frequency[b] = 0.0f;
        columnIndex[b] = 0;
        columnWeight[b] = 0.0f;
        f[b] = 0.0f;
        q[b] = 0.0f;
        bandPass[b] = 0.0f;
        lowPass[b] = 0.0f;
        highPass[b] = 0.0f;
        level[b] = 0.0f;
        levelDecrement[b] = 0.0f;
        decayConstant[b] = 0.0f;
    }
}

void ZMPitchDetector::calcinit(ZMSystemInfo& info) {
    for (int b = 0; b < kBands; ++b) {
        // note + 36 indexes the frequency table, clamped to its range; column 0 of that entry is
        // the frequency used.
        const int entry = std::clamp(static_cast<int>(note[b]) + 36, 0, ZMSystemInfo::kNumNoteFreqs - 1);
        frequency[b] = info.noteFreqs[entry][0];
        // v places the frequency on the table's columns, each column spanning sampleRate / 20.
        // Example at 44100 Hz and 440 Hz: v = 0.1995, so k truncates -0.30 to 0, giving column 0
        // with weight 0.1995.
        const float v = sampleRate > 0.0f ? frequency[b] * 20.0f / sampleRate : 0.0f;
        // Truncation of v - 0.5: the weight reaches up to 1.5 and then
        // extrapolates along the column's segment.
        const int k = static_cast<int>(std::min(v - 0.5f, 1000.0f));
        columnIndex[b] = std::clamp(k, 0, kPitchTableSize - 1);
        // The weight is 0 once k reaches the last column, pinning the band there: v = 11 gives k =
        // 10, column 10, weight 0. v = 10.2 gives k = 9 and weight 1.2, which extrapolates past
        // column 10.
        columnWeight[b] = k < kPitchTableSize - 1 ? v - static_cast<float>(columnIndex[b]) : 0.0f;
    }
}

void ZMPitchDetector::setParameter(int index, float value) {
    // Non-finite values and indices outside 0 to 3 are ignored; the rest are clamped to 0..1.
    if (!std::isfinite(value) || index < 0 || index > 3)
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    switch (index) {
    case 0:
        resonance = value;
        updateCoefficients();
        break;
    case 1:
        decay = value;
        decayTime = kMinDecayMs + kDecayRangeMs * value;
        updateDecayConstants();
        break;
    case 2:
        threshold = value;
        break;
    default:
        // Index 3 sets how slowly the held level decays per analysis step.
        holdDecay = value;
        break;
    }
}

void ZMPitchDetector::updateCoefficients() {
    // The row is chosen like the column. Resonance 0.9964 gives z = 9.964: row 9 with weight 0.964
    // toward row 10. Resonance 1 gives row 9 with weight 1, exactly row 10. Resonance 0.03 gives z
    // = 0.3, truncated to row 0 with weight 0.3.
    const float z = 10.0f * resonance;
    rowIndex = static_cast<int>(z - 0.5f);
    rowWeight = z - static_cast<float>(rowIndex);
    const float r = rowWeight;
    for (int b = 0; b < kBands; ++b) {
        const float w = columnWeight[b];
        const int i = kPitchTableSize * rowIndex + columnIndex[b];
        // Bilinear weights over the four neighbouring entries; they always sum to 1.
        const float w00 = (1.0f - r) * (1.0f - w);
        const float w01 = (1.0f - r) * w;
        const float w10 = r * (1.0f - w);
        const float w11 = r * w;
        const float* tf = sftable146table.data();
        const float* tq = sftable183table.data();
        f[b] = weighted(tf, i, w00) + weighted(tf, i + 1, w01) + weighted(tf, i + kPitchTableSize, w10)
               + weighted(tf, i + kPitchTableSize + 1, w11);
        q[b] = weighted(tq, i, w00) + weighted(tq, i + 1, w01) + weighted(tq, i + kPitchTableSize, w10)
               + weighted(tq, i + kPitchTableSize + 1, w11);
    }
}

void ZMPitchDetector::updateDecayConstants() {
    // The guard keeps the division finite when samplesPerMs is 0. Example at 44.1 samples per ms
    // and 109.5 ms: c is about 1 / 4829, so a fresh peak falls to zero in about 4829 samples, that
    // is, decayTime.
    const float c = 1.0f / (samplesPerMs * decayTime + kDecayGuard);
    for (float& d : decayConstant)
        d = c;
}

// Clears the note choice, held level and smoothing, but leaves the filter states and peak levels
// running.
void ZMPitchDetector::reset() {
    heldLevel = 0.0f;
    for (float& s : smoothedLevel)
        s = 0.0f;
    currentNote = baseNote;
    stepsSinceChange = 0;
}

void ZMPitchDetector::analyse(const float* samples, int count) {
    analyseWith(samples, count, ZMSumLanes::Best);
}

void ZMPitchDetector::analyseWith(const float* samples, int count, ZMSumLanes lanes) {
    if (!samples || count < 1)
        return;
    // AVX lanes are used only where the build has them, the processor reports AVX and the caller
    // asked for Eight or Best. Four, and Eight or Best without AVX, take runBandsFour.
    const bool eight = ZM_AVX_BUILDS && s_hasAvx && (lanes == ZMSumLanes::Eight || lanes == ZMSumLanes::Best);
    int done = 0;
    while (done < count) {
        // Up to the next analysis step.
        const int n = std::min(count - done, kStepSamples - sampleCounter);
        if (lanes == ZMSumLanes::One)
            runBandsScalar(samples + done, n);
        else if (eight)
            runBandsEight(samples + done, n);
        else
            runBandsFour(samples + done, n);
        done += n;
        sampleCounter += n;
        if (sampleCounter >= kStepSamples) {
            analysisStep();
            sampleCounter = 0;
        }
    }
}

void ZMPitchDetector::runBandsScalar(const float* samples, int count) {
    for (int b = 0; b < kBands; ++b) {
        // State sits in locals for the band's whole run and is written back once.
        float bp = bandPass[b], lp = lowPass[b], hp = highPass[b];
        float lv = level[b], dec = levelDecrement[b];
        const float fb = f[b], qb = q[b], dc = decayConstant[b];
        for (int s = 0; s < count; ++s) {
            const float x = samples[s];
            // One state-variable filter step: band-pass and low-pass integrate with coefficient f,
            // and the high-pass takes the rest of the input, damped by q times the band-pass.
            bp = bp + fb * hp;
            lp = lp + fb * bp;
            hp = x - lp - qb * bp;
            // Peak follower on the band-pass output. It falls by a fixed decrement each sample and
            // jumps to any higher band-pass value. That new peak times the decay constant becomes
            // the decrement, so the level reaches zero in about decayTime; it never goes below 0.
            lv = lv - dec;
            if (bp > lv) {
                lv = bp;
                dec = bp * dc;
            }
            if (lv < 0.0f)
                lv = 0.0f;
        }
        bandPass[b] = bp;
        lowPass[b] = lp;
        highPass[b] = hp;
        level[b] = lv;
        levelDecrement[b] = dec;
    }
}

// The lane forms walk the samples in the outer loop: the bands' filters are
// independent chains, and stepping all of them per sample keeps the
// processor's units busy, where one band's chain alone would wait on each
// result. Both forms compute what runBandsScalar computes, bit for bit.
#if ZM_PITCH_SSE
void ZMPitchDetector::runBandsFour(const float* samples, int count) {
    const __m128 zero = _mm_setzero_ps();
    for (int s = 0; s < count; ++s) {
        const __m128 x = _mm_set1_ps(samples[s]);
        for (int b = 0; b < kBands; b += 4) {
            const __m128 fb = _mm_loadu_ps(f + b);
            __m128 bp = _mm_add_ps(_mm_loadu_ps(bandPass + b), _mm_mul_ps(fb, _mm_loadu_ps(highPass + b)));
            const __m128 lp = _mm_add_ps(_mm_loadu_ps(lowPass + b), _mm_mul_ps(fb, bp));
            const __m128 hp = _mm_sub_ps(_mm_sub_ps(x, lp), _mm_mul_ps(_mm_loadu_ps(q + b), bp));
            __m128 lv = _mm_sub_ps(_mm_loadu_ps(level + b), _mm_loadu_ps(levelDecrement + b));
            // Masks the lanes where the new band-pass exceeds the decayed level; and, andnot and
            // or then choose per lane between the new peak values and the old ones, as the if in
            // the scalar form does.
            const __m128 above = _mm_cmpgt_ps(bp, lv);
            const __m128 dec = _mm_or_ps(_mm_and_ps(above, _mm_mul_ps(bp, _mm_loadu_ps(decayConstant + b))),
                                         _mm_andnot_ps(above, _mm_loadu_ps(levelDecrement + b)));
            lv = _mm_or_ps(_mm_and_ps(above, bp), _mm_andnot_ps(above, lv));
            // Lanes below zero get an all-ones mask, and andnot clears them to 0.
            lv = _mm_andnot_ps(_mm_cmplt_ps(lv, zero), lv);
            _mm_storeu_ps(bandPass + b, bp);
            _mm_storeu_ps(lowPass + b, lp);
            _mm_storeu_ps(highPass + b, hp);
            _mm_storeu_ps(level + b, lv);
            _mm_storeu_ps(levelDecrement + b, dec);
        }
    }
}

#if ZM_AVX_BUILDS
ZM_TARGET_AVX void ZMPitchDetector::runBandsEight(const float* samples, int count) {
    const __m256 zero = _mm256_setzero_ps();
    for (int s = 0; s < count; ++s) {
        const __m256 x = _mm256_set1_ps(samples[s]);
        for (int b = 0; b < kBands; b += 8) {
            const __m256 fb = _mm256_loadu_ps(f + b);
            __m256 bp = _mm256_add_ps(_mm256_loadu_ps(bandPass + b), _mm256_mul_ps(fb, _mm256_loadu_ps(highPass + b)));
            const __m256 lp = _mm256_add_ps(_mm256_loadu_ps(lowPass + b), _mm256_mul_ps(fb, bp));
            const __m256 hp = _mm256_sub_ps(_mm256_sub_ps(x, lp), _mm256_mul_ps(_mm256_loadu_ps(q + b), bp));
            __m256 lv = _mm256_sub_ps(_mm256_loadu_ps(level + b), _mm256_loadu_ps(levelDecrement + b));
            // Same steps as the four-lane form; blendv takes its second operand where the mask is
            // set.
            const __m256 above = _mm256_cmp_ps(bp, lv, _CMP_GT_OQ);
            const __m256 dec = _mm256_blendv_ps(_mm256_loadu_ps(levelDecrement + b),
                                                _mm256_mul_ps(bp, _mm256_loadu_ps(decayConstant + b)), above);
            lv = _mm256_blendv_ps(lv, bp, above);
            lv = _mm256_andnot_ps(_mm256_cmp_ps(lv, zero, _CMP_LT_OQ), lv);
            _mm256_storeu_ps(bandPass + b, bp);
            _mm256_storeu_ps(lowPass + b, lp);
            _mm256_storeu_ps(highPass + b, hp);
            _mm256_storeu_ps(level + b, lv);
            _mm256_storeu_ps(levelDecrement + b, dec);
        }
    }
}
#else
void ZMPitchDetector::runBandsEight(const float* samples, int count) {
    runBandsFour(samples, count);
}
#endif
#else
void ZMPitchDetector::runBandsFour(const float* samples, int count) {
    runBandsScalar(samples, count);
}
void ZMPitchDetector::runBandsEight(const float* samples, int count) {
    runBandsScalar(samples, count);
}
#endif

void ZMPitchDetector::analysisStep() {
    for (int b = 0; b < kBands; ++b) {
        // A band that went non-finite (a NaN or an infinity at the input)
        // starts again from rest; tiny states are flushed.
        if (!std::isfinite(bandPass[b]) || !std::isfinite(lowPass[b]) || !std::isfinite(highPass[b])
            || !std::isfinite(level[b]) || !std::isfinite(levelDecrement[b])) {
            bandPass[b] = lowPass[b] = highPass[b] = level[b] = levelDecrement[b] = 0.0f;
        }
        bandPass[b] = flushed(bandPass[b]);
        lowPass[b] = flushed(lowPass[b]);
        highPass[b] = flushed(highPass[b]);
        // Smoothing averages with the previous value only while the level is above threshold, and
        // otherwise holds it. Example: threshold 1, smoothed 0 and level 2 give 1, then 1.5 at the
        // next step.
        if (level[b] > threshold)
            smoothedLevel[b] = (smoothedLevel[b] + level[b]) * 0.5f;
    }
    int picked = -1;
    for (int b = 0; b < kBands; ++b) {
        // Only bands whose smoothed level exceeds threshold compete. Loudest keeps the lower band
        // on a tie, Highest takes the last qualifying band and Lowest the first. Any other mode
        // picks band 0 as soon as one band qualifies.
        if (!(smoothedLevel[b] > threshold))
            continue;
        if (selectionMode == kPickLoudest) {
            if (picked < 0 || smoothedLevel[b] > smoothedLevel[picked])
                picked = b;
        } else if (selectionMode == kPickHighest) {
            picked = b;
        } else if (selectionMode == kPickLowest) {
            picked = b;
            break;
        } else {
            picked = 0;
            break;
        }
    }
    if (picked >= 0) {
        const float s = smoothedLevel[picked];
        // currentNote is always baseNote plus a band index (set by the constructor, reset or the
        // switch below), so this index stays within the bands.
        const float t = smoothedLevel[currentNote - baseNote];
        // A switch needs all four conditions: louder than the held level, more than 60 steps since
        // the last switch, at least as loud as the current band, and ahead of it by 0.1 or more.
        // The current band picking itself fails the lead test, since its lead is 0.
        if (s > heldLevel && stepsSinceChange > kMinStepsBetweenChanges && s >= t && std::fabs(t - s) >= kMinLead) {
            currentNote = baseNote + picked;
            heldLevel = s;
            stepsSinceChange = 0;
        }
    }
    if (heldLevel < kHeldFloor)
        heldLevel = 0.0f;
    // The held level is multiplied each step by 0.8 at holdDecay 0, rising to 0.999 at holdDecay
    // 1.
    heldLevel *= 0.8f + 0.199f * holdDecay;
    if (stepsSinceChange < INT_MAX)
        ++stepsSinceChange;
}
