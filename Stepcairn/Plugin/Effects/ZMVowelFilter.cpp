/*
 * Filters the stereo wet signal with two formants whose frequencies are interpolated between vowel
 * A and vowel B by a mix that glides over control ticks. Four modes use state-variable sections
 * fed from two lookup grids, or two-pole sections. stageCoefficients restages positions and
 * weights on every change, applying formant 1's frequency at once. Each clock then completes the
 * active mode's remaining coefficients. When self-clocked, blockprocessWet cuts each block at its
 * own ticks, so coefficients change only between ranges; every block ends by flushing the states.
 */
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"

#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Text/ZMStringUtils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kVowelNames[ZMVowelFilter::kNumVowels] = {"U", "O", "A:", "A", "OE", "UE", "AE", "E", "I"};
constexpr const char* kModeNames[ZMVowelFilter::kNumModes] = {"Highpass", "Lowpass", "Bandpass", "Comp"};

// Multiplied by the sample rate in onSRATEChange: at 48 kHz the two-pole frequency is held between
// about 1.95 Hz and 22588 Hz.
constexpr float kMaxCutoffPerRate = 0.47058824f;  // 8/17
constexpr float kMinCutoffPerRate = 1.0f / 24576.0f;
constexpr float kTwoPi = 6.28319f;
// Pi/2: stageCoefficients takes the cosine as sin(w + kQuarterTurn).
constexpr float kQuarterTurn = 1.5707965f;
constexpr int kLastEntry = kFilterTableEntries - 1;
// States below kTinyState in magnitude are set to zero at a block's end
// (about -300 dB), so that silence leaves no denormals; states that are
// not finite or beyond kHugeState are cleared, so bad input cannot lock the
// filter up.
constexpr float kTinyState = 1e-15f;
constexpr float kHugeState = 1e30f;

// Brings an option into 0 ... count - 1: clampOption(-2, 4) is 0 and clampOption(7, 4) is 3.
int clampOption(int value, int count) {
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

// The negated comparison also sends NaN to kMinValue, since every comparison with NaN is false.
float clampValue(float v) {
    if (!(v > ZMVowelFilter::kMinValue))
        return ZMVowelFilter::kMinValue;
    return v < ZMVowelFilter::kMaxValue ? v : ZMVowelFilter::kMaxValue;
}

// Bilinear read of a grid at a base index with four weights.
float readGrid(const ZMFilterTable& t, int n, const float (&w)[4]) {
    // Reads each entry's first value with the index clamped into the table. Weights 0 and 1 belong
    // to the base column and the next; weights 2 and 3 to the same columns one row,
    // kFilterTableSide entries, further on.
    auto at = [&](int i) { return t[static_cast<std::size_t>(std::clamp(i, 0, kLastEntry))][0]; };
    return w[0] * at(n) + w[1] * at(n + 1) + w[2] * at(n + kFilterTableSide) + w[3] * at(n + kFilterTableSide + 1);
}

// The order matters: band uses the previous high, low uses the new band, and high is formed last
// from both.
inline void svf(float& band, float& low, float& high, float in, float f, float q) {
    band = high * f + band;
    low = band * f + low;
    high = in - q * band - low;
}

// NaN fails both comparisons and is cleared like an infinity.
inline void flush(float& v) {
    const float m = std::fabs(v);
    if (!(m >= kTinyState && m <= kHugeState))
        v = 0.0f;
}

}  // namespace

ZMVowelFilter::ZMVowelFilter(long idArg, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(idArg), kNumParams, info, list) {
    ZMStrCpy(effectName, "Vowelfilter", sizeof effectName);
    // At least 1, so the countdown in blockprocessWet always reaches a tick.
    ownTicks = std::max(1, info.cRateInt);
    // The qualified calls bind to this class's versions. With a positive rate this sets stale, so
    // the setParameter calls below restage even for unchanged vowels.
    ZMVowelFilter::onSRATEChange();
    ZMVowelFilter::reset();

    ZMStrCpy(paramNames[kVowelA], "Vowel A", kZMParamNameSize);
    ZMStrCpy(paramNames[kVowelB], "Vowel B", kZMParamNameSize);
    ZMStrCpy(paramNames[kVowelMix], "Vowel Mix", kZMParamNameSize);
    ZMStrCpy(paramNames[kResonance], "Resonance", kZMParamNameSize);
    defaults[kVowelA] = 0.1099f;
    defaults[kVowelB] = 1.0f;
    defaults[kVowelMix] = 0.7299f;
    defaults[kResonance] = 1.0f;
    for (unsigned i = kVowelA; i <= kResonance; ++i)
        ZMVowelFilter::setParameter(i, defaults[i]);
    // Nothing was in force before: every mode starts complete, so that a
    // new module's first control period sounds like every later one.
    completeTable(tables[0]);
    completeTable(tables[1]);
    // twoPole[0] needs no call here, because stageCoefficients completes it each time.
    completeTwoPole(twoPole[1]);

    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMVowelFilter::~ZMVowelFilter() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMVowelFilter::onSRATEChange() {
    const float rate = systemInfo->sampleRate;
    if (!(rate > 0.0f))
        return;
    columnScale = 20.0f / rate;
    lowestFrequency = kMinCutoffPerRate * rate;
    highestFrequency = kMaxCutoffPerRate * rate;
    angleScale = kTwoPi / rate;
    // Nothing is recomputed here. stale makes the next vowel, resonance or mode change, or a
    // prepare, restage even when the value is unchanged.
    stale = true;
}

// Vowel k covers values within 1/16 of k/8. For example, 0.1099 gives x 1.38 and vowel 1, "O",
// while 1.0 gives x 8.5 and vowel 8, "I". An x at or below -1 or at or above 9, or NaN, returns
// -1.
int ZMVowelFilter::vowelIndex(float value) {
    const float x = 8.0f * value + 0.5f;
    if (!(x > -1.0f && x < static_cast<float>(kNumVowels)))
        return -1;
    return static_cast<int>(x);
}

const char* ZMVowelFilter::vowelName(int index) {
    return index >= 0 && index < kNumVowels ? kVowelNames[index] : nullptr;
}

void ZMVowelFilter::setParameter(unsigned index, float value) {
    if (index >= numParams)
        return;
    const float previous = values[index];
    const float v = clampValue(value);
    values[index] = v;
    switch (index) {
    case kVowelA:
    case kVowelB: {
        // The -1 of an out-of-range value becomes vowel 0, so vowel[] stays within 0 ... 8.
        const int k = std::clamp(vowelIndex(v), 0, kNumVowels - 1);
        if (k != vowel[index] || stale) {
            vowel[index] = k;
            stageCoefficients();
        }
        break;
    }
    case kVowelMix:
        // Only the target is set here; clock glides currentMix towards it and restages as it goes.
        mixTarget = v;
        break;
    case kResonance: {
        if (v == previous && !stale)
            break;
        // Value 1 gives g 1, rows 9.599999 and 8, and resonanceFactor 0.02. Value 0.5 gives g
        // about 0.559, row 5.59 for both grids and resonanceFactor about 0.452.
        const float g = std::pow(v, 0.84f);
        const float row = 10.0f * std::max(g, 0.0f);
        tables[0].rowPosition = g > 0.96f ? 9.599999f : row;
        tables[1].rowPosition = g > 0.8f ? 8.0f : row;
        resonanceFactor = 1.0f - 0.98f * g;
        stageCoefficients();
        break;
    }
    default:
        break;
    }
}

// Fills only formant 1's f in each table set and twoPole[0]. The q values, formant 2's f and
// twoPole[1] keep their old values until the next clock completes the active mode.
void ZMVowelFilter::stageCoefficients() {
    for (int k = 0; k < 2; ++k) {
        const float* table = k == 0 ? kFormant1 : kFormant2;
        const float from = table[vowel[0]];
        formantFrequency[k] = from + (table[vowel[1]] - from) * currentMix;
    }

    for (TableSet& set : tables) {
        const float l = set.rowPosition;
        // Splits the row position: l 0 gives row 0 and fraction 0, while l 8 gives row 7 (unless
        // clamped) and fraction 1, putting all weight on row 8.
        set.rowOffset = std::clamp(static_cast<int>(l - 0.5f), 0, kFilterTableSide - 2);
        set.rowFraction = l - static_cast<float>(set.rowOffset);
        const float fr = set.rowFraction;
        for (int k = 0; k < 2; ++k) {
            const float x = std::clamp(formantFrequency[k] * columnScale, 0.0f, 64.0f);
            // At 48 kHz, 800 Hz gives x 0.33, c 0 and fc 0.33, so the weights are 0.67 and 0.33 on
            // columns 0 and 1. Above column 9, fc is 0 and only the base column is read.
            const int c = static_cast<int>(x - 0.5f);
            const int column = std::clamp(c, 0, kFilterTableSide - 1);
            const float fc = c > 9 ? 0.0f : x - static_cast<float>(c);
            set.base[k] = column + kFilterTableSide * set.rowOffset;
            set.weights[k][0] = (1.0f - fr) * (1.0f - fc);
            set.weights[k][1] = (1.0f - fr) * fc;
            set.weights[k][2] = fr * (1.0f - fc);
            set.weights[k][3] = fr * fc;
        }
        // Formant 1's frequency coefficient acts at once.
        set.f[0] = readGrid(s121FILTER1, set.base[0], set.weights[0]);
    }

    for (int k = 0; k < 2; ++k) {
        // Unlike the grid column above, the two-pole angle is bounded by the frequency limits set
        // in onSRATEChange.
        const float f = std::clamp(formantFrequency[k], lowestFrequency, highestFrequency);
        const float w = f * angleScale;
        twoPole[k].sinW = std::sin(w);
        twoPole[k].cosW = std::sin(w + kQuarterTurn);
    }
    // Formant 1's two-pole section acts at once.
    completeTwoPole(twoPole[0]);
    stale = false;
}

// Reads f and q for both formants at the positions stageCoefficients left, which makes the whole
// table set current.
void ZMVowelFilter::completeTable(TableSet& set) {
    for (int k = 0; k < 2; ++k) {
        set.f[k] = readGrid(s121FILTER1, set.base[k], set.weights[k]);
        set.q[k] = readGrid(s121FILTER2, set.base[k], set.weights[k]);
    }
}

// With resonanceFactor 0.02 and sinW 0.1, alpha is 0.002, b0 about 0.0499 and a2 about -0.996. A
// smaller resonanceFactor moves the poles nearer the unit circle.
void ZMVowelFilter::completeTwoPole(TwoPole& p) const {
    p.alpha = resonanceFactor * p.sinW;
    const float t = 1.0f / (1.0f + p.alpha);
    p.b0 = 0.5f * p.sinW * t;
    p.a1 = 2.0f * p.cosW * t;
    p.a2 = -(1.0f - p.alpha) * t;
}

// Only the current mode is completed: tables[0] for Highpass, both two-pole sections for Lowpass,
// tables[1] for Bandpass and Comp.
void ZMVowelFilter::completeActiveMode() {
    switch (mode) {
    case kHighpass:
        completeTable(tables[0]);
        break;
    case kLowpass:
        completeTwoPole(twoPole[0]);
        completeTwoPole(twoPole[1]);
        break;
    default:
        completeTable(tables[1]);
        break;
    }
}

void ZMVowelFilter::setAttribute(int index, int value) {
    switch (index) {
    case kModeAttribute:
        mode = clampOption(value, kNumModes);
        // Reapplying vowel A with its stored value restages only while stale is set. Filter states
        // are not cleared, and the new mode is completed on the next clock.
        setParameter(kVowelA, values[kVowelA]);
        break;
    case kMixModeAttribute:
        mixerMode = clampOption(value, ZMDryWetMixer::kModeCount);
        break;
    default:
        break;
    }
}

int ZMVowelFilter::getAttribute(int index) const {
    switch (index) {
    case kModeAttribute:
        return mode;
    case kMixModeAttribute:
        return mixerMode;
    default:
        return 0;
    }
}

void ZMVowelFilter::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index == kModeAttribute)
        out.insert(out.end(), std::begin(kModeNames), std::end(kModeNames));
    else if (index == kMixModeAttribute)
        out.insert(out.end(), std::begin(ZMDryWetMixer::kModeNames), std::end(ZMDryWetMixer::kModeNames));
}

bool ZMVowelFilter::prepare() {
    // With keepFilterState, the run carries on with its states, mix glide and coefficients as they
    // are.
    if (keepFilterState)
        return true;
    reset();
    ownTicks = std::max(1, systemInfo->cRateInt);
    // The mix jumps to its target with no glide; whatever the restaging leaves pending is
    // completed on the next clock.
    currentMix = mixTarget;
    lastMixTarget = mixTarget;
    mixStep = 0.0f;
    mixTicks = 0.0f;
    stageCoefficients();
    return true;
}

void ZMVowelFilter::reset() {
    for (auto& formant : mode0)
        for (Svf& s : formant)
            s = Svf{};
    mode1Input[0] = mode1Input[1] = 0.0f;
    mode1[1][0].y2 = mode1[1][1].y2 = 0.0f;
    for (int k = 0; k < 2; ++k) {
        for (int ch = 0; ch < 2; ++ch) {
            mode2[k][0][ch].high = 0.0f;
            mode3[k][0][ch].high = 0.0f;
        }
    }
}

void ZMVowelFilter::clock() {
    if (mixTarget != lastMixTarget) {
        lastMixTarget = mixTarget;
        // A new target restarts the glide from wherever currentMix is. For example, from 0 to 1
        // over 4 ticks, mixStep is -0.25 and currentMix goes 0.25, 0.5, 0.75, then snaps to
        // exactly 1.
        mixTicks = std::max(1.0f, systemInfo->cTicksPerMs * kMixGlideMs);
        mixStep = (currentMix - mixTarget) / mixTicks;
    }
    if (currentMix != lastMixTarget) {
        currentMix -= mixStep;
        mixTicks -= 1.0f;
        if (mixTicks <= 0.0f) {
            currentMix = lastMixTarget;
            mixStep = 0.0f;
        }
        stageCoefficients();
    }
    // Runs on every tick, so staged values are completed within one tick of any change.
    completeActiveMode();
}

bool ZMVowelFilter::needsClock() const {
    return true;
}

void ZMVowelFilter::setdrywet(float) {}

void ZMVowelFilter::blockprocessWet(float* left, float* right, int count) {
    if (count <= 0)
        return;
    if (!selfClock) {
        processRange(left, right, count);
    } else {
        int i = 0;
        // With cRateInt 32 and a fresh count, samples 0 to 30 run as one range, and sample 31 is
        // clocked and then filtered alone, repeating every 32 samples. A 100-sample block ends
        // with ownTicks 28, which carries into the next block.
        while (i < count) {
            if (ownTicks <= 1) {
                // This sample brings the count to 0: reload, clock, filter it.
                ownTicks = std::max(1, systemInfo->cRateInt);
                clock();
                processRange(left + i, right + i, 1);
                ++i;
                continue;
            }
            // n stops one sample short of the tick, so the tick sample always takes the branch
            // above.
            const int n = std::min(count - i, ownTicks - 1);
            processRange(left + i, right + i, n);
            ownTicks -= n;
            i += n;
        }
    }
    clearBadStates();
}

// Coefficients are read once per call and hold for the whole range. States are copied into locals
// per channel and written back, and formantOut keeps each formant's last output.
void ZMVowelFilter::processRange(float* left, float* right, int count) {
    float* io[2] = {left, right};
    switch (mode) {
    case kHighpass: {
        const float f0 = tables[0].f[0], q0 = tables[0].q[0];
        const float f1 = tables[0].f[1], q1 = tables[0].q[1];
        for (int ch = 0; ch < 2; ++ch) {
            Svf a = mode0[0][ch];
            Svf b = mode0[1][ch];
            float* x = io[ch];
            for (int i = 0; i < count; ++i) {
                const float in = x[i];
                svf(a.band, a.low, a.high, in, f0, q0);
                svf(b.band, b.low, b.high, in, f1, q1);
                // Both sections take the input: formant 1 contributes its high output and formant
                // 2 its band output.
                x[i] = kOutputGain * (a.high + b.band);
            }
            mode0[0][ch] = a;
            mode0[1][ch] = b;
            formantOut[0][ch] = a.high;
            formantOut[1][ch] = b.band;
        }
        break;
    }
    case kLowpass: {
        const TwoPole p = twoPole[0];
        const TwoPole r = twoPole[1];
        for (int ch = 0; ch < 2; ++ch) {
            TwoPoleState a = mode1[0][ch];
            TwoPoleState b = mode1[1][ch];
            float x1 = mode1Input[ch];
            float* x = io[ch];
            for (int i = 0; i < count; ++i) {
                const float in = x[i];
                // Both sections see the difference in - x1, where x1 is shared and carried across
                // calls in mode1Input.
                const float ya = p.b0 * in - p.b0 * x1 + p.a1 * a.y1 + p.a2 * a.y2;
                const float yb = r.b0 * in - r.b0 * x1 + r.a1 * b.y1 + r.a2 * b.y2;
                a.y2 = a.y1;
                a.y1 = ya;
                b.y2 = b.y1;
                b.y1 = yb;
                x1 = in;
                x[i] = kOutputGain * (ya + yb);
            }
            mode1[0][ch] = a;
            mode1[1][ch] = b;
            mode1Input[ch] = x1;
            formantOut[0][ch] = a.y1;
            formantOut[1][ch] = b.y1;
        }
        break;
    }
    case kBandpass: {
        const TableSet& t = tables[1];
        for (int ch = 0; ch < 2; ++ch) {
            Svf a1 = mode2[0][0][ch], a2 = mode2[0][1][ch];
            Svf b1 = mode2[1][0][ch], b2 = mode2[1][1][ch];
            float* x = io[ch];
            for (int i = 0; i < count; ++i) {
                const float in = x[i];
                svf(a1.band, a1.low, a1.high, in, t.f[0], t.q[0]);
                // Each formant is two equal sections in series, the second fed the first's band
                // output.
                svf(a2.band, a2.low, a2.high, a1.band, t.f[0], t.q[0]);
                svf(b1.band, b1.low, b1.high, in, t.f[1], t.q[1]);
                svf(b2.band, b2.low, b2.high, b1.band, t.f[1], t.q[1]);
                x[i] = kOutputGain * (a2.band + b2.band);
            }
            mode2[0][0][ch] = a1;
            mode2[0][1][ch] = a2;
            mode2[1][0][ch] = b1;
            mode2[1][1][ch] = b2;
            formantOut[0][ch] = a2.band;
            formantOut[1][ch] = b2.band;
        }
        break;
    }
    default: {  // Comp
        const TableSet& t = tables[1];
        for (int ch = 0; ch < 2; ++ch) {
            Svf a1 = mode3[0][0][ch], a2 = mode3[0][1][ch];
            Svf b1 = mode3[1][0][ch];
            float* x = io[ch];
            for (int i = 0; i < count; ++i) {
                const float in = x[i];
                svf(a1.band, a1.low, a1.high, in, t.f[0], t.q[0]);
                // Formant 1 is two sections in series linked by their low outputs; formant 2 is a
                // single section's low output.
                svf(a2.band, a2.low, a2.high, a1.low, t.f[0], t.q[0]);
                svf(b1.band, b1.low, b1.high, in, t.f[1], t.q[1]);
                x[i] = kOutputGain * (a2.low + b1.low);
            }
            mode3[0][0][ch] = a1;
            mode3[0][1][ch] = a2;
            mode3[1][0][ch] = b1;
            formantOut[0][ch] = a2.low;
            formantOut[1][ch] = b1.low;
        }
        break;
    }
    }
}

// Flushes every mode's states, not only the active one's, so a mode switched to later finds no
// denormals or non-finite values.
void ZMVowelFilter::clearBadStates() {
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < 2; ++k) {
            for (Svf* s : {&mode0[k][ch], &mode2[k][0][ch], &mode2[k][1][ch], &mode3[k][0][ch], &mode3[k][1][ch]}) {
                flush(s->band);
                flush(s->low);
                flush(s->high);
            }
            flush(mode1[k][ch].y1);
            flush(mode1[k][ch].y2);
        }
        flush(mode1Input[ch]);
    }
}

void ZMVowelFilter::getParameterValueString(unsigned index, float value, char* out) {
    switch (index) {
    case kVowelA:
    case kVowelB:
        // A value outside the vowel range, such as 1.2 (x 10.1), gives -1 and a null name, leaving
        // the text unchanged.
        if (const char* name = vowelName(vowelIndex(value)))
            ZMFormatValueText(out, "%s", name);
        break;
    case kVowelMix:
    case kResonance:
        ZMFormatValueText(out, "%3.2f", static_cast<double>(value * 100.0f));
        break;
    default:
        break;
    }
}

bool ZMVowelFilter::getBipolarDisplay(unsigned index) {
    return index == kVowelMix;
}

void ZMVowelFilter::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    if (index == kVowelA || index == kVowelB)
        out.insert(out.end(), std::begin(kVowelNames), std::end(kVowelNames));
}

// Nine steps for the vowel parameters, matching the nine menu entries of fillParamMenu.
float ZMVowelFilter::getNumSteps(unsigned index) const {
    return index == kVowelA || index == kVowelB ? static_cast<float>(kNumVowels) : 0.0f;
}
