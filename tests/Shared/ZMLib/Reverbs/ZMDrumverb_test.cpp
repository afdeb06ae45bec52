/*
 * Tests ZMDrumverb and its five variants by reading their public fields after setParameter or
 * after playing buffers through them. run() drives a module as its owner does, calling clock() and
 * then blockprocess for up to one control period. When given a callback, run() processes one
 * sample at a time so the callback can read state after each sample. silentTicks feeds zeros to
 * let glides settle, and hits() builds burst inputs. kAll lets the rule tests loop over every
 * module on a fresh context. On the core, index 2 drives the shelf and index 3 the high cut; the
 * variants read index 2 as thr and index 3 as len.
 */
#include "Shared/ZMLib/Reverbs/ZMDrumverb.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zmdrumverb_test {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

namespace {

// Samples per control period in run(), so a tick count converts to samples: for example, 60 ticks
// is 1920 samples.
constexpr int kPeriod = 32;

template <class M>
std::unique_ptr<M> make(EffectContext& ctx) {
    return std::unique_ptr<M>(new M(1, ctx.info, nullptr));
}

// Plays b in place as the owner does: clock, then one control period.
// perSample runs after each sample (processed one at a time) when given.
void run(ZMDrumverb& m, StereoBuffer& b, const std::function<void(std::size_t)>& perSample = {}) {
    // A final partial period gets the remainder: 100 samples are played as 32, 32, 32 and 4.
    for (std::size_t i = 0; i < b.size(); i += kPeriod) {
        // The clock comes before the period's samples, so per-tick updates apply to the period
        // that follows.
        m.clock();
        const std::size_t n = std::min<std::size_t>(kPeriod, b.size() - i);
        if (!perSample) {
            m.blockprocess(&b.left[i], &b.right[i], static_cast<int>(n));
            continue;
        }
        // With a callback, each call processes one sample, so fields read in perSample belong to
        // the sample just produced.
        for (std::size_t k = i; k < i + n; ++k) {
            m.blockprocess(&b.left[k], &b.right[k], 1);
            perSample(k);
        }
    }
}

void silentTicks(ZMDrumverb& m, int ticks) {
    StereoBuffer b(static_cast<std::size_t>(ticks) * kPeriod);
    run(m, b);
}

// Every module of the family, built on one context.
struct Maker {
    const char* name;
    std::function<std::unique_ptr<ZMDrumverb>(EffectContext&)> make;
};
// The order here matters, because RightOutputOnCurrentOrSmoothedGains indexes this table alongside
// its changesAtOnce flags.
const Maker kAll[] = {
    {"Drumverb", [](EffectContext& c) -> std::unique_ptr<ZMDrumverb> { return make<ZMDrumverb>(c); }},
    {"PumpVerb", [](EffectContext& c) -> std::unique_ptr<ZMDrumverb> { return make<ZMPumpVerb>(c); }},
    {"GatedVerb", [](EffectContext& c) -> std::unique_ptr<ZMDrumverb> { return make<ZMGatedVerb>(c); }},
    {"ScratchVerb", [](EffectContext& c) -> std::unique_ptr<ZMDrumverb> { return make<ZMScratchVerb>(c); }},
    {"FilterVerb", [](EffectContext& c) -> std::unique_ptr<ZMDrumverb> { return make<ZMFilterVerb>(c); }},
    {"FlangeVerb", [](EffectContext& c) -> std::unique_ptr<ZMDrumverb> { return make<ZMFlangeVerb>(c); }},
};

// Magnitude in dB of a biquad at hz.
double biquadDb(const ZMKernels::ZMBiquadCoefficients& c, double hz, double rate) {
    // z1 is e^(−j2πf/rate), the one-sample delay evaluated on the unit circle at hz.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    // The denominator's leading coefficient is taken as 1, so a1 and a2 must already be
    // normalised.
    return 20.0 * std::log10(std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2)));
}

// Hits of 0.5 on both channels, each `width` samples long, every `every` samples.
StereoBuffer hits(std::size_t frames, std::size_t every, std::size_t width, std::size_t first = 0) {
    StereoBuffer b(frames);
    // For example, hits(8192, 2048, 64) gives bursts at 0, 2048, 4096 and 6144; a period longer
    // than frames gives a single hit at first, and the last burst is cut off at frames.
    for (std::size_t i = first; i < frames; i += every)
        for (std::size_t k = i; k < std::min(frames, i + width); ++k)
            b.left[k] = b.right[k] = 0.5f;
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Core: mapping and tuning

TEST(ZMDrumverb, SizeAndTailMappings) {
    struct Case {
        float sz, d, h, depth, preSeconds;
    };
    for (const Case& c : {Case{0.0f, 7.0795f, 1.0f / 3.0f, 8.0f, 1.5f / 343.0f},
                          Case{1.0f, 48.978f, 2.0f / 3.0f, 88.0f, 5.5f / 343.0f}}) {
        EffectContext ctx;
        auto m = make<ZMDrumverb>(ctx);
        m->setParameter(0, c.sz);
        EXPECT_NEAR(c.d, m->sizeFactor, 2e-3f) << c.sz;
        EXPECT_NEAR(c.h, m->h, 1e-6f) << c.sz;
        EXPECT_FLOAT_EQ(c.depth, m->depth) << c.sz;
        // The pre-delay glide target is in samples, so dividing by the 44100 rate gives seconds.
        EXPECT_NEAR(c.preSeconds, m->glide(ZMDrumverb::kPreDelay).target / 44100.0f, 1e-7f) << c.sz;
    }
    struct TailCase {
        float tail, early, late;
    };
    // At both ends early² + late² = 1: 0.9239² + 0.3827² ≈ 1, and 0² + 1² = 1.
    for (const TailCase& c : {TailCase{0.0f, 0.9239f, 0.3827f}, TailCase{1.0f, 0.0f, 1.0f}}) {
        EffectContext ctx;
        auto m = make<ZMDrumverb>(ctx);
        m->setParameter(1, c.tail);
        EXPECT_NEAR(c.early, m->earlyGain, 1e-4f) << c.tail;
        EXPECT_NEAR(c.late, m->lateGain, 1e-4f) << c.tail;
    }
}

TEST(ZMDrumverb, LowShelfAndHighCut) {
    EffectContext ctx;
    auto m = make<ZMDrumverb>(ctx);
    m->setParameter(2, 0.0f);
    // At shelf 0 the filter must be flat within 1e-4 dB at every probe frequency; at 1 it must cut
    // 18 dB at 20 Hz and stay flat at 10 kHz.
    for (double hz : {20.0, 100.0, 1000.0, 10000.0})
        EXPECT_NEAR(0.0, biquadDb(m->shelf, hz, 44100.0), 1e-4) << hz;
    m->setParameter(2, 1.0f);
    EXPECT_NEAR(-18.0, biquadDb(m->shelf, 20.0, 44100.0), 0.5);
    EXPECT_NEAR(0.0, biquadDb(m->shelf, 10000.0, 44100.0), 0.1);

    struct Case {
        float rate, hz;
    };
    // Full high cut expects 19912 Hz at 44.1 kHz, and 0.46382192 × 32000 ≈ 14842 Hz at 32 kHz,
    // each within 15 Hz.
    for (const Case& c : {Case{44100.0f, 19912.0f}, Case{32000.0f, 0.46382192f * 32000.0f}}) {
        EffectContext rctx(c.rate);
        auto r = make<ZMDrumverb>(rctx);
        r->setParameter(3, 1.0f);
        EXPECT_NEAR(c.hz, r->hicutHz, 15.0f) << c.rate;
        EXPECT_GT(r->k0, 0.0f);
        EXPECT_GT(r->k0b, 0.0f);
    }
}

// A rate change clears and resizes every line and keeps the coefficients.
TEST(ZMDrumverb, RateChangeClearsLinesAndKeepsFilters) {
    EffectContext ctx;
    auto m = make<ZMDrumverb>(ctx);
    m->setdrywet(1.0f);
    m->setParameter(2, 0.7f);
    m->setParameter(3, 0.4f);
    StereoBuffer noise = testsupport::makeNoise(8192, 5, 0.5f);
    // Noise is played first so the lines hold signal when the rate changes.
    run(*m, noise);
    const ZMKernels::ZMBiquadCoefficients shelf = m->shelf;
    const float k0 = m->k0;
    // setSampleRate updates the factor that ringLength reads on the next line.
    ctx.info.setSampleRate(96000.0f);
    m->onSRATEChange();
    EXPECT_EQ(47891, ZMDrumverb::ringLength(ctx.info.sampleRateFactor));
    // memcmp requires the coefficients to be unchanged byte for byte, not just equal in value.
    EXPECT_EQ(0, std::memcmp(&shelf, &m->shelf, sizeof shelf));
    EXPECT_EQ(k0, m->k0);
    // The longest delay (SZ 1) still fits the grown lines, and the cleared
    // lines give silence for silence.
    m->setParameter(0, 1.0f);
    StereoBuffer quiet(96000);
    run(*m, quiet);
    // Any noise left in the lines would leak into this output, so a zero peak sum shows they were
    // cleared.
    EXPECT_EQ(0.0, testsupport::peak(quiet.left) + testsupport::peak(quiet.right));
}

TEST(ZMDrumverb, EveryModuleIsSilentUntilMixedAndWritesTodo) {
    for (const Maker& mk : kAll) {
        EffectContext ctx;
        auto m = mk.make(ctx);
        EXPECT_STREQ("ZMDrumverb", m->effectName) << mk.name;
        for (unsigned i = 0; i < 4; ++i) {
            char text[64] = {};
            m->getParameterValueString(i, 0.5f, text);
            EXPECT_STREQ("todo", text) << mk.name << i;
        }
        // At the default mix the test expects exact silence, so neither the dry nor the wet signal
        // reaches the output.
        StereoBuffer b = hits(8192, 2048, 64);
        run(*m, b);
        EXPECT_EQ(0.0, testsupport::peak(b.left) + testsupport::peak(b.right)) << mk.name;
        // Mixed, it rings; silence then gives exact silence.
        m->setdrywet(1.0f);
        StereoBuffer c = hits(8192, 2048, 64);
        run(*m, c);
        EXPECT_GT(testsupport::peak(c.left), 1e-3) << mk.name;
        // A fresh module carries no ring from the earlier hits, so zeros in at mix 0.7 must give
        // exact zeros out.
        EffectContext qctx;
        auto q = mk.make(qctx);
        q->setdrywet(0.7f);
        StereoBuffer s(16384);
        run(*q, s);
        EXPECT_EQ(0.0, testsupport::peak(s.left) + testsupport::peak(s.right)) << mk.name;
    }
}

// Values outside 0 .. 1 are stored as given and held to it where they read
// the note table or set delays and gains.
TEST(ZMDrumverb, OutOfRangeValuesAreHeldWhereTheyIndex) {
    for (const Maker& mk : kAll) {
        // These cover a negative value, values above 1, NaN and a huge value; the stored value is
        // compared with isnan because NaN never equals itself.
        for (float x : {-3.0f, 7.0f, std::nanf(""), 1e9f}) {
            EffectContext ctx;
            auto m = mk.make(ctx);
            m->setdrywet(1.0f);
            for (unsigned i = 0; i < 4; ++i)
                m->setParameter(i, x);
            for (unsigned i = 0; i < 4; ++i)
                EXPECT_TRUE(std::isnan(x) ? std::isnan(m->values[i]) : m->values[i] == x) << mk.name;
            // Whatever the raw value, the derived decay, early gain and high-cut frequency must
            // stay finite and inside these bounds.
            EXPECT_TRUE(std::isfinite(m->decay) && m->decay > 0.0f) << mk.name << x;
            EXPECT_TRUE(m->earlyGain >= 0.0f && m->earlyGain <= 1.0f) << mk.name << x;
            EXPECT_TRUE(m->hicutHz > 1000.0f && m->hicutHz < 20500.0f) << mk.name << x;
            StereoBuffer b = hits(8192, 2000, 40);
            run(*m, b);
            EXPECT_TRUE(testsupport::allFinite(b)) << mk.name << x;
            if (auto* f = dynamic_cast<ZMFilterVerb*>(m.get())) {
                EXPECT_TRUE(f->centreHz >= 219.0f && f->centreHz <= 12600.0f) << x;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Core: lines, smoothing, network

TEST(ZMDrumverb, LineLengthsAndStartValues) {
    EffectContext ctx;
    auto m = make<ZMDrumverb>(ctx);
    struct Start {
        int slot;
        float value;
    };
    // The start values are compared exactly, before any clock has run.
    for (const Start& s :
         {Start{0, 96.4285736f}, Start{1, 0.0f}, Start{4, 81.6810913f}, Start{13, 270.137421f}, Start{16, 2257.0f},
          Start{20, 802.0f}, Start{ZMDrumverb::kCubeH, 0.0370370001f}, Start{ZMDrumverb::kWet, 0.0f}})
        EXPECT_EQ(s.value, m->smoothed(s.slot)) << s.slot;

    m->setParameter(0, 0.0f);
    // 60 ticks is 1920 samples, about 43.5 ms at 44.1 kHz, which is longer than the 22 ms
    // pre-delay glide.
    silentTicks(*m, 60);
    struct Line {
        int slot;
        float samples;
    };
    for (const Line& l : {Line{3, 4.3f}, Line{4, 163.4f}, Line{16, 1598.8f}, Line{20, 1202.3f}})
        EXPECT_NEAR(l.samples, m->smoothed(l.slot), 0.06f) << l.slot;
    m->setParameter(0, 1.0f);
    silentTicks(*m, 60);
    EXPECT_NEAR(9887.5f, m->smoothed(16), 0.5f);
}

// Held parameters: every delay sits exactly on its target 16 ms (the
// pre-delay 22 ms) plus one control period after a change.
TEST(ZMDrumverb, DelaysReachTheirTargetsAfterTheGlide) {
    EffectContext ctx;
    auto m = make<ZMDrumverb>(ctx);
    silentTicks(*m, 80);
    m->setParameter(0, 0.8f);
    // The ceiling rounds a fractional tick count up, so the ticks run always cover the whole
    // glide.
    const int glideTicks = static_cast<int>(std::ceil(16.0f * ctx.info.cTicksPerMs));
    const int preTicks = static_cast<int>(std::ceil(22.0f * ctx.info.cTicksPerMs));
    silentTicks(*m, glideTicks + 1);
    // Slot 0 (the pre-delay) is skipped here because its glide is longer; it is checked on the
    // following lines.
    for (int k = 1; k < ZMDrumverb::kLines; ++k) {
        EXPECT_EQ(m->glide(k).target, m->glide(k).current) << k;
        EXPECT_EQ(m->glide(k).target, m->smoothed(k)) << k;
    }
    EXPECT_NE(m->glide(0).target, m->smoothed(0));
    // These remaining ticks carry the run from the 16 ms mark to the 22 ms mark.
    silentTicks(*m, preTicks - glideTicks);
    EXPECT_EQ(m->glide(0).target, m->smoothed(0));
}

// tail_el 1, mix 1: the late part alone, in mid/side form.
TEST(ZMDrumverb, LatePartAloneIsMidSide) {
    EffectContext ctx;
    auto m = make<ZMDrumverb>(ctx);
    m->setdrywet(1.0f);
    m->setParameter(1, 1.0f);
    StereoBuffer b = hits(8192, 4096, 8);
    double worst = 0.0, level = 0.0;
    // From sample 128 on, left must equal (A + B)/√2 and right (A − B)/√2 within 1e-6; 0.707106769
    // is 1/√2 as a float.
    run(*m, b, [&](std::size_t i) {
        if (i < 128)
            return;
        worst = std::max(worst, static_cast<double>(std::fabs(b.left[i] - (m->tankB + m->tankA) * 0.707106769f)
                                                    + std::fabs(b.right[i] - (m->tankA - m->tankB) * 0.707106769f)));
        level = std::max(level, std::fabs(static_cast<double>(b.left[i])));
    });
    EXPECT_LT(worst, 1e-6);
    // The level check rules out passing because the output is all zeros.
    EXPECT_GT(level, 1e-3);
}

TEST(ZMDrumverb, LfoRunsAtAThirdOfAHertzWithDepthInSamples) {
    for (float rate : {44100.0f, 96000.0f}) {
        EffectContext ctx(rate);
        auto m = make<ZMDrumverb>(ctx);
        m->setParameter(0, 0.0f);
        // lfo() is a phase in cycles from 0 to 1; at 44.1 kHz, 1378 × 3 ticks is 132288 samples ≈
        // 2.9997 s, so the expected advance is ≈ 0.9899 cycles, taken mod 1.
        const float start = m->lfo();
        silentTicks(*m, static_cast<int>(rate) / kPeriod * 3);  // about 3 s
        const float seconds = static_cast<float>(static_cast<int>(rate) / kPeriod * 3 * kPeriod) / rate;
        const float expected = std::fmod(start + 0.33f * seconds, 1.0f);
        EXPECT_NEAR(expected, m->lfo(), 0.01f) << rate;  // within 1 % of the cycles run
        // At SZ 0 the depth is 8 samples at both rates, so it does not scale with the sample rate.
        EXPECT_EQ(8.0f, m->depth) << rate;
    }
}

TEST(ZMDrumverb, LargeLongTailRingsFourTimesLonger) {
    // Each measurement settles the glides for 40 ticks, then plays a unit impulse at sample 0
    // through 6 s and reads its decay time.
    auto t30 = [](float sz, float tail) {
        EffectContext ctx;
        auto m = make<ZMDrumverb>(ctx);
        m->setdrywet(1.0f);
        m->setParameter(0, sz);
        m->setParameter(1, tail);
        silentTicks(*m, 40);
        StereoBuffer b = testsupport::makeImpulse(44100 * 6, 0, 1.0f);
        run(*m, b);
        return testsupport::t30Seconds(b, 44100.0);
    };
    const double small = t30(0.0f, 0.0f);
    const double large = t30(1.0f, 1.0f);
    EXPECT_GT(small, 0.0);
    EXPECT_GT(large, 4.0 * small) << small << " " << large;
}

// ---------------------------------------------------------------------------
// Variants: shared rules

TEST(ZMDrumverbVariants, NegativeBurstsNeverTrigger) {
    EffectContext ctx;
    auto pump = make<ZMPumpVerb>(ctx);
    auto gated = make<ZMGatedVerb>(ctx);
    auto scratch = make<ZMScratchVerb>(ctx);
    auto filter = make<ZMFilterVerb>(ctx);
    // Bursts of −0.5, 200 samples long every 1024 samples, must leave every trigger and restart
    // state at zero.
    for (ZMDrumverb* m : std::initializer_list<ZMDrumverb*>{pump.get(), gated.get(), scratch.get(), filter.get()}) {
        m->setdrywet(1.0f);
        StereoBuffer b = hits(8192, 1024, 200);
        for (std::size_t i = 0; i < b.size(); ++i)
            b.left[i] = b.right[i] = -b.left[i];
        run(*m, b);
    }
    EXPECT_EQ(0.0f, pump->trigger.a);
    EXPECT_EQ(0.0f, gated->a1);
    EXPECT_EQ(0L, scratch->restarts);
    EXPECT_EQ(0.0f, filter->trigger.a);
}

TEST(ZMDrumverbVariants, ThrMovesTheHighCutAsHicutDoes) {
    for (float x : {0.0f, 0.37f, 1.0f}) {
        EffectContext ctx;
        auto core = make<ZMDrumverb>(ctx);
        auto pump = make<ZMPumpVerb>(ctx);
        auto gated = make<ZMGatedVerb>(ctx);
        // The core's index 3 and the variants' index 2 must give identical filter coefficients,
        // compared exactly.
        core->setParameter(3, x);
        for (ZMDrumverb* m : std::initializer_list<ZMDrumverb*>{pump.get(), gated.get()}) {
            m->setParameter(2, x);
            EXPECT_EQ(core->k0, m->k0) << x;
            EXPECT_EQ(core->k1, m->k1) << x;
            EXPECT_EQ(core->k0b, m->k0b) << x;
            EXPECT_EQ(core->k1b, m->k1b) << x;
        }
    }
}

// After a tail_el step the right output of the modules on current gains
// changes within the same period; the others ramp from the next tick.
TEST(ZMDrumverbVariants, RightOutputOnCurrentOrSmoothedGains) {
    // The flags follow the order of kAll: Drumverb, PumpVerb, GatedVerb, ScratchVerb, FilterVerb,
    // FlangeVerb.
    const bool changesAtOnce[] = {true, true, false, false, true, false};
    for (int k = 0; k < 6; ++k) {
        EffectContext c1, c2;
        auto a = kAll[k].make(c1);
        auto b = kAll[k].make(c2);
        StereoBuffer x = testsupport::makeNoise(4096, 9, 0.05f);
        StereoBuffer y = x;
        for (ZMDrumverb* m : {a.get(), b.get()})
            m->setdrywet(1.0f);
        // Two identical modules fed the same noise reach the same state before one of them is
        // changed.
        run(*a, x);
        run(*b, y);
        StereoBuffer u = testsupport::makeNoise(kPeriod, 11, 0.05f);
        StereoBuffer v = u;
        a->clock();
        b->clock();
        // The tail parameter jumps to the far side of its current value so that the step is always
        // large; it is set after the clock, within the period.
        b->setParameter(1, b->raw[1] > 0.5f ? 0.1f : 0.9f);
        a->blockprocess(u.left.data(), u.right.data(), kPeriod);
        b->blockprocess(v.left.data(), v.right.data(), kPeriod);
        // The left output must match in that period for every module; the right output must differ
        // only where flagged.
        EXPECT_TRUE(testsupport::sameSamples(u.left, v.left)) << kAll[k].name;
        EXPECT_EQ(changesAtOnce[k], !testsupport::sameSamples(u.right, v.right)) << kAll[k].name;
    }
}

// ---------------------------------------------------------------------------
// Pumping and gated reverbs

TEST(ZMPumpVerb, LenSetsEnvelopeAndRelease) {
    struct Case {
        float len, ms, seconds;
    };
    // The same len value must map to the same envelope time and release in both PumpVerb and
    // FilterVerb.
    for (const Case& c : {Case{0.0f, 26.0f, 0.020f}, Case{1.0f, 59.0f, 0.89f}}) {
        EffectContext ctx;
        auto p = make<ZMPumpVerb>(ctx);
        auto f = make<ZMFilterVerb>(ctx);
        p->setParameter(3, c.len);
        f->setParameter(3, c.len);
        EXPECT_FLOAT_EQ(c.ms, p->envelopeMs);
        EXPECT_NEAR(c.seconds, p->releaseSeconds, 0.005f);
        EXPECT_FLOAT_EQ(c.ms, f->envelopeMs);
        EXPECT_NEAR(c.seconds, f->releaseSeconds, 0.005f);
    }
}

TEST(ZMPumpVerb, QuietPassesTheTailAndLoudLeavesOnlyTheDry) {
    EffectContext ctx;
    auto p = make<ZMPumpVerb>(ctx);
    p->setdrywet(0.8f);
    StereoBuffer quiet = testsupport::makeNoise(8192, 3, 0.05f);
    run(*p, quiet);
    // Noise at 0.05 must not move the trigger.
    EXPECT_EQ(0.0f, p->trigger.a);
    const StereoBuffer loudIn = [] {
        StereoBuffer b = testsupport::makeNoise(44100, 4, 0.1f);
        for (std::size_t i = 0; i < b.size(); ++i) {
            b.left[i] += 0.4f;
            b.right[i] += 0.4f;
        }
        return b;
    }();
    StereoBuffer loud = loudIn;
    run(*p, loud);
    // The expected dry gain at mix 0.8 is sin((1 − 0.64)·π/2) ≈ 0.536.
    const float dry = std::sin((1.0f - 0.64f) * 1.5707964f);
    double worst = 0.0;
    // From 0.5 s on, the left output must be the input times that gain within 1e-5, with the wet
    // part fully held down.
    for (std::size_t i = 22050; i < loud.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(loud.left[i] - loudIn.left[i] * dry)));
    EXPECT_LT(worst, 1e-5);
}

TEST(ZMGatedVerb, OpensForTheReleaseAfterAHitAndClosesFast) {
    EffectContext ctx;
    auto g = make<ZMGatedVerb>(ctx);
    g->setdrywet(1.0f);
    g->setParameter(3, 0.0f);  // T_r 20 ms
    // Quiet input: only the dry part (none at mix 1).
    StereoBuffer quiet = testsupport::makeNoise(4096, 3, 0.05f);
    run(*g, quiet);
    EXPECT_EQ(0.0, testsupport::peak(quiet.left));
    // One 10 ms hit at sample 4410.
    StereoBuffer b = hits(44100, 1000000, 441, 4410);
    long opened = -1, lastOpen = -1, closed = -1;
    // The callback tracks the first and last samples where a1 > 0.5, then the first sample after
    // that where a1 has fallen and a2 is below 0.01.
    run(*g, b, [&](std::size_t i) {
        if (g->a1 > 0.5f) {
            opened = opened < 0 ? static_cast<long>(i) : opened;
            lastOpen = static_cast<long>(i);
        }
        if (lastOpen >= 0 && g->a1 <= 0.5f && closed < 0 && g->a2 < 0.01f)
            closed = static_cast<long>(i);
    });
    ASSERT_GE(opened, 0);
    // The held time is measured from the end of the hit (4410 + 441) to the last open sample, at
    // 44.1 samples per ms.
    const double heldMs = (lastOpen - (4410 + 441)) / 44.1;
    EXPECT_NEAR(20.0, heldMs, 3.0);
    // From open to 1 % in about 6.6 half-lives of 2.8 ms.
    EXPECT_NEAR(6.64 * 2.8, (closed - lastOpen) / 44.1, 2.0);
}

// ---------------------------------------------------------------------------
// Scratch reverb

TEST(ZMScratchVerb, LenSetsPlaybackLength) {
    EffectContext ctx;
    auto s = make<ZMScratchVerb>(ctx);
    s->setParameter(3, 0.0f);
    // Len 1 expects about 2238.7 ms, converted at 44.1 samples per ms, within 2 samples.
    EXPECT_EQ(555.0f, s->playLength);
    s->setParameter(3, 1.0f);
    EXPECT_NEAR(2238.7f * 44.1f, s->playLength, 2.0f);
}

// Without a hit the head moves at the speed a = 0 gives through each curve;
// each pass fades in over 64 samples and out over the last 64 of L.
TEST(ZMScratchVerb, HeadSpeedAndFadesWithoutAHit) {
    struct Case {
        float thr, step;
    };
    // The expected head step per sample is 0.01 for the two lower thr values and 1 for the two
    // upper ones.
    for (const Case& c : {Case{0.0f, 0.01f}, Case{1.0f / 3.0f, 0.01f}, Case{2.0f / 3.0f, 1.0f}, Case{1.0f, 1.0f}}) {
        EffectContext ctx;
        auto s = make<ZMScratchVerb>(ctx);
        s->setdrywet(1.0f);
        s->setParameter(2, c.thr);
        s->setParameter(3, 0.0f);
        silentTicks(*s, 10);
        const float before = s->playPos;
        silentTicks(*s, 1);
        float moved = s->playPos - before;
        // The head wraps inside a 44100-sample ring, so a backward jump means it crossed the wrap.
        if (moved < 0.0f)
            moved += 44100.0f;
        // One tick is 32 samples, so the distance moved is the step times 32.
        EXPECT_NEAR(c.step * 32.0f, moved, 1e-2f) << c.thr;
        if (c.step < 1.0f)
            continue;
        // One whole pass from the wrap: fade in 0 .. 64, hold, fade out to 555.
        silentTicks(*s, (44100 - static_cast<int>(s->playPos)) / kPeriod + 1);
        StereoBuffer b(600);
        std::vector<float> pos, fade;
        run(*s, b, [&](std::size_t) {
            pos.push_back(s->playPos);
            fade.push_back(s->lastFade);
        });
        for (std::size_t i = 0; i < pos.size(); ++i) {
            const float p = pos[i];
            // Expected fade: rises as p/64 up to 1, holds, falls as (555 − p)/64 from 491 to 555,
            // and is 0 beyond 555.
            const float want = p > 555.0f ? 0.0f : (p > 491.0f ? (555.0f - p) / 64.0f : std::min(1.0f, p / 64.0f));
            EXPECT_NEAR(want, fade[i], 1e-5f) << c.thr << " at " << p;
        }
    }
}

// Two hits 10 ms apart: the gate stays open, so only the first restarts the
// rings; the playback restarts one sample after the recording.
TEST(ZMScratchVerb, HitsRestartRecordingThenPlayback) {
    EffectContext ctx;
    auto s = make<ZMScratchVerb>(ctx);
    s->setdrywet(1.0f);
    StereoBuffer b(8192);
    b.left[1000] = b.right[1000] = 0.5f;
    b.left[1441] = b.right[1441] = 0.5f;
    std::vector<float> writes, plays;
    run(*s, b, [&](std::size_t) {
        writes.push_back(s->writePos);
        plays.push_back(s->playPos);
    });
    // A single restart; at sample 1000 the write head is at 0 while the play head is not yet, and
    // the play head reaches 0 at 1001; at 1441 the write head has run on to 441, so the second hit
    // did not reset it.
    EXPECT_EQ(1L, s->restarts);
    EXPECT_EQ(0.0f, writes[1000]);
    EXPECT_NE(0.0f, plays[1000]);
    EXPECT_EQ(0.0f, plays[1001]);
    EXPECT_EQ(1441.0f - 1000.0f, writes[1441]);
}

// The rings hold a second at the highest rate the system accepts.
TEST(ZMScratchVerb, RunsCleanAtTheHighestRate) {
    EffectContext ctx(ZMSystemInfo::kMaxSampleRate);
    auto s = make<ZMScratchVerb>(ctx);
    // At the highest rate the ring in use is 196000 samples.
    EXPECT_EQ(196000, s->ringInUse());
    s->setdrywet(1.0f);
    s->setParameter(2, 1.0f);
    s->setParameter(3, 1.0f);
    StereoBuffer b = testsupport::makeNoise(196000, 8, 0.3f);
    // Spikes of 0.9 every 19600 samples, ten in the buffer, keep triggering restarts while thr and
    // len are at their maximum.
    for (std::size_t i = 0; i < b.size(); i += 19600)
        b.left[i] = b.right[i] = 0.9f;
    run(*s, b);
    EXPECT_TRUE(testsupport::allFinite(b));
    EXPECT_GT(s->restarts, 0L);
}

// ---------------------------------------------------------------------------
// Filter-sweep and flanging reverbs

TEST(ZMFilterVerb, SweepRestsAtItsCurveEndAndStaysInTheTable) {
    struct Case {
        float thr, hz;
    };
    // With no hits, the sweep must rest at its curve end: 220 Hz at thr 0 and about 12544 Hz at
    // thr 2/3, within 0.2 %.
    for (const Case& c : {Case{0.0f, 220.0f}, Case{2.0f / 3.0f, 12543.9f}}) {
        EffectContext ctx;
        auto f = make<ZMFilterVerb>(ctx);
        f->setdrywet(1.0f);
        f->setParameter(2, c.thr);
        silentTicks(*f, 20);
        EXPECT_NEAR(c.hz, f->centreHz, c.hz * 2e-3f) << c.thr;
    }
    for (float thr : {0.0f, 0.2f, 0.5f, 2.0f / 3.0f, 0.9f, 1.0f}) {
        EffectContext ctx;
        auto f = make<ZMFilterVerb>(ctx);
        f->setdrywet(1.0f);
        f->setParameter(2, thr);
        StereoBuffer b = hits(44100, 5000, 100);
        run(*f, b);
        // highestColumn is the largest table column the sweep reached, so it must stay within the
        // table.
        EXPECT_LE(f->highestColumn, 6) << thr;
        EXPECT_TRUE(testsupport::allFinite(b)) << thr;
    }
}

TEST(ZMFlangeVerb, NoDelayIsThePlainReverbAndFullDelayIsThreeMs) {
    EffectContext c1, c2;
    auto fl = make<ZMFlangeVerb>(c1);
    auto core = make<ZMDrumverb>(c2);
    // The FlangeVerb with its delay parameters at 0 must match, from sample 64 on and within 1e-6,
    // a core module with these four values set.
    fl->setParameter(2, 0.0f);
    fl->setParameter(3, 0.0f);
    core->setParameter(0, 1.0f);
    core->setParameter(1, 1.0f);
    core->setParameter(2, 0.2f);
    core->setParameter(3, 0.8f);
    fl->setdrywet(0.9f);
    core->setdrywet(0.9f);
    const StereoBuffer in = hits(16384, 4000, 30);
    StereoBuffer a = in, b = in;
    run(*fl, a);
    run(*core, b);
    double worst = 0.0;
    for (std::size_t i = 64; i < in.size(); ++i)
        worst = std::max({worst, std::fabs(static_cast<double>(a.left[i] - b.left[i])),
                          std::fabs(static_cast<double>(a.right[i] - b.right[i]))});
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(testsupport::peak(a.left), 1e-2);

    fl->setParameter(2, 1.0f);
    fl->setParameter(3, 1.0f);
    StereoBuffer quiet(8192);
    run(*fl, quiet);
    // At full settings the test expects about 132 samples of delay, which is 3 ms at 44.1 kHz.
    EXPECT_NEAR(132.0f, fl->delaySamples, 1.0f);
}

}  // namespace zmdrumverb_test
