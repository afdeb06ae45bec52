// ZAP filter: coefficients and glides at control rate 200, the audio path's
// exact values, what the types sound like, sample-rate changes and
// robustness against bad parameters and bad input.
#include "Shared/ZMLib/Filters/ZMZAPFilter.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweepGroups.h"
#include "tests/support/FilterResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zmzapfilter_test {
namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;
using Section = ZMZAPFilter::Section;

// Mode indices for getSection, getComb, getHold and setHoldIncrement.
constexpr int kSingle = ZMZAPFilter::kSingle;
constexpr int kFormant = ZMZAPFilter::kFormant;

// "ft10" and "vm" values that select a type and a mode.
float typeValue(int type) {
    // Picks the middle of a type's tenth of the range, so that rounding cannot move it across a
    // boundary: type 3 gives 0.35 and type 9 gives 0.95.
    return (static_cast<float>(type) + 0.5f) / 10.0f;
}
float modeValue(int mode) {
    // TypeAndModeSelection places the switch to formant mode between 0.4994 and 0.4995, so 0 and 1
    // sit well clear of it.
    return mode == kFormant ? 1.0f : 0.0f;
}

// A filter on its own system information, by default at 44.1 kHz with the
// control period of a fresh system information (200 samples: 0.2205 ticks
// per ms).
struct Rig {
    explicit Rig(float rate = 44100.0f, int controlRate = 200) : ctx(rate) {
        // The control rate is set on the system information before the filter is built on it.
        ctx.info.setCRate(controlRate);
        filter = std::make_unique<ZMZAPFilter>(0, ctx.info);
    }
    void select(int type, int mode) {
        filter->setParameter(2, typeValue(type));
        filter->setParameter(3, modeValue(mode));
    }
    // Ticks without audio, so glides and coefficients move while no section state does.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            filter->clock();
    }
    // Runs n samples of input through ticks and blocks of one control period
    // (long enough for the mix ramp and every glide to settle).
    void settle(int periods = 12) {
        // Blocks of 200 zero frames, one default control period each, with a tick before each
        // block; twelve periods give 2400 frames. The block length stays 200 even when the rig was
        // built with another control rate.
        std::vector<float> l(200, 0.0f), r(200, 0.0f);
        for (int i = 0; i < periods; ++i) {
            filter->clock();
            filter->blockprocess(l.data(), r.data(), 200);
        }
    }
    const Section& section(int mode, int type, int k) const { return filter->getSection(mode, type, k); }

    EffectContext ctx;
    std::unique_ptr<ZMZAPFilter> filter;
};

// A factory for the sweeps: cutoff, resonance, type and mode set, mix 1.
testsupport::EffectFactory zap(float cutoff, float resonance, int type, int mode) {
    return [=](ZMSystemInfo& info) {
        // Each call builds a new filter on the given information and leaves the mix at its
        // default.
        auto f = std::make_unique<ZMZAPFilter>(0, info);
        f->setParameter(0, cutoff);
        f->setParameter(1, resonance);
        f->setParameter(2, typeValue(type));
        f->setParameter(3, modeValue(mode));
        return f;
    };
}

}  // namespace

// ---- Parameters and coefficients

TEST(ZAPFilter, InterfaceAndDefaults) {
    Rig rig;
    ZMZAPFilter& f = *rig.filter;
    EXPECT_STREQ(f.effectName, "filter");
    const char* names[] = {"cut", "res", "ft10", "vm"};
    // The defaults 0.11 and 0.1499 select type 1 and single mode, as checked below.
    const float defaults[] = {0.0f, 1.0f, 0.11f, 0.1499f};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(f.getParameterName(i), names[i]);
        EXPECT_FLOAT_EQ(f.getDefaultValue(static_cast<int>(i)), defaults[i]);
        EXPECT_FLOAT_EQ(f.values[i], defaults[i]);
    }
    EXPECT_TRUE(f.needsClock());
    EXPECT_EQ(f.getType(), 1);
    EXPECT_EQ(f.getMode(), kSingle);
    f.setParameter(4, 0.5f);  // ignored
    char text[kZMValueTextSize];
    std::snprintf(text, sizeof text, "junk");
    f.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "");
    // A null text buffer must be accepted without writing.
    f.getParameterValueString(0, 0.5f, nullptr);
}

TEST(ZAPFilter, CutoffFrequencyFormantsAndCombDelays) {
    struct Case {
        float cutoff, fc, formantA, formantB, combDelay;
    };
    const Case cases[] = {
        {0.0f, 23.16f, 320.0f, 800.0f, 490.0f},
        {0.0625f, 0.0f, 410.0f, 900.0f, 0.0f},
        {0.5f, 2636.3f, 1500.0f, 500.0f, 0.0f},
        {1.0f, 15212.9f, 3200.0f, 320.0f, 1.449f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutoff);
        Rig rig;
        rig.filter->setParameter(0, 0.3f);  // a first move, so that cutoff 0 is a change too
        rig.ticks(6);
        rig.filter->setParameter(0, c.cutoff);
        // Six ticks are more than the 5.292 ticks of a 24 ms glide at 0.2205 ticks per ms, so the
        // glide has reached its target.
        rig.ticks(6);
        EXPECT_EQ(rig.filter->getCutoffGlide().current, c.cutoff);
        // A zero in the table means that value is not checked. Cutoff 0.0625 is checked only for
        // its formants, and the comb delay only where one is listed.
        if (c.fc > 0.0f) {
            EXPECT_NEAR(rig.filter->getCutoffHz(), c.fc, 0.05);
        }
        EXPECT_NEAR(rig.filter->getFormantA(), c.formantA, 0.01);
        EXPECT_NEAR(rig.filter->getFormantB(), c.formantB, 0.01);
        if (c.combDelay > 0.0f) {
            EXPECT_NEAR(rig.filter->getComb(kSingle, 0).delayTarget, c.combDelay, 0.001);
        }
    }
}

TEST(ZAPFilter, GridPositions) {
    Rig rig;
    rig.filter->setParameter(0, 1.0f);
    // Six ticks finish the glide to cutoff 1.
    rig.ticks(6);
    // Cutoff 1 at 44.1 kHz: column position 6.899, column 6, fraction 0.899,
    // shared by both sections of a four-pole type.
    for (int k : {0, 1}) {
        const Section& s = rig.section(kSingle, 1, k);
        EXPECT_NEAR(s.columnPosition, 6.899f, 0.001f);
        EXPECT_EQ(s.column, 6);
        EXPECT_NEAR(s.columnFraction, 0.899f, 0.001f);
    }
    // The notch: the high part at twice fc up to 16000 Hz (reached from
    // cutoff 0.782 on), the low part at half fc (7606.4 Hz at cutoff 1).
    const float column16k = rig.section(kSingle, 7, 0).columnPosition;
    // A column position is frequency × 20 / rate, so the 16000 Hz ceiling gives 7.2562 at 44.1
    // kHz.
    EXPECT_NEAR(column16k, 16000.0f * 20.0f / 44100.0f, 1e-4f);
    // Half of 15212.9 Hz is 7606.45 Hz, which gives column position 3.4496.
    EXPECT_NEAR(rig.section(kSingle, 7, 1).columnPosition, 7606.4f * 20.0f / 44100.0f, 1e-3f);
    // Cutoff 0.783 already pins the high notch part at the ceiling, while 0.78 stays just under
    // it.
    for (auto [cutoff, atCeiling] : {std::pair{0.783f, true}, std::pair{0.78f, false}}) {
        rig.filter->setParameter(0, cutoff);
        rig.ticks(6);
        EXPECT_EQ(rig.section(kSingle, 7, 0).columnPosition == column16k, atCeiling) << cutoff;
    }

    // Resonance 1: full rows (8, 1.4) single and (9, 0.8) formant, reduced
    // rows (4, 0.512) and (4, 0.704); resonance 0: row 0, fraction 0.
    struct Row {
        int mode, type, k, row;
        float fraction;
    };
    const Row rows[] = {{kSingle, 0, 0, 8, 1.4f},  {kSingle, 1, 0, 4, 0.512f},  {kSingle, 1, 1, 8, 1.4f},
                        {kSingle, 7, 1, 8, 1.4f},  {kFormant, 1, 0, 4, 0.704f}, {kFormant, 1, 3, 9, 0.8f},
                        {kFormant, 8, 0, 9, 0.8f}, {kFormant, 4, 1, 9, 0.8f}};
    for (const Row& r : rows) {
        const Section& s = rig.section(r.mode, r.type, r.k);
        EXPECT_EQ(s.row, r.row) << r.mode << " " << r.type << " " << r.k;
        EXPECT_NEAR(s.rowFraction, r.fraction, 1e-5f) << r.mode << " " << r.type << " " << r.k;
    }
    // The row checks below are made right after setting resonance, with no tick in between, so the
    // rows follow resonance at once.
    rig.filter->setParameter(1, 0.0f);
    for (const Row& r : rows) {
        EXPECT_EQ(rig.section(r.mode, r.type, r.k).row, 0);
        EXPECT_EQ(rig.section(r.mode, r.type, r.k).rowFraction, 0.0f);
    }
    // The comb loop's low-pass coefficient at cutoff 1 and 44.1 kHz, used by loopLowPass further
    // down.
    EXPECT_NEAR(rig.filter->getLoopK(), 0.47248f, 1e-5f);
}

TEST(ZAPFilter, TypeAndModeSelection) {
    Rig rig;
    // The type is the tenth the value falls in, capped at 9 for 1.0; 0.0999 is expected to select
    // type 1 already.
    const std::pair<float, int> types[] = {{0.0f, 0}, {0.0999f, 1}, {0.11f, 1}, {0.899f, 8}, {0.9f, 9}, {1.0f, 9}};
    for (auto [v, type] : types) {
        rig.filter->setParameter(2, v);
        EXPECT_EQ(rig.filter->getType(), type) << v;
    }
    const std::pair<float, int> modes[] = {{0.0f, 0}, {0.4994f, 0}, {0.4995f, 1}, {1.0f, 1}};
    for (auto [v, mode] : modes) {
        rig.filter->setParameter(3, v);
        EXPECT_EQ(rig.filter->getMode(), mode) << v;
    }
}

// ---- Control ticks

TEST(ZAPFilter, FreshFilterKeepsCoefficientsAtZeroUntilTheFirstCutoffChange) {
    Rig rig;
    auto allZero = [&](bool leadsToo) {
        for (int m = 0; m < 2; ++m)
            for (int t = 0; t < 10; ++t)
                for (int k = 0; k < ZMZAPFilter::kMaxSections; ++k) {
                    const Section& s = rig.section(m, t, k);
                    // A section is its type's lead if it is section 0, or section 1 in formant
                    // types 8 and 9; type 6, the comb, has no lead.
                    const bool lead = (t != 6) && k == ((m == kFormant && t >= 8) ? 1 : 0);
                    if (!leadsToo && lead)
                        continue;
                    if (s.F != 0.0f || s.q != 0.0f)
                        return false;
                }
        return true;
    };
    // A resonance change followed by ten ticks leaves every coefficient and the comb delay at 0,
    // because only a cutoff change starts the filling.
    rig.filter->setParameter(1, 0.3f);
    rig.ticks(10);
    EXPECT_TRUE(allZero(true));
    EXPECT_EQ(rig.filter->getComb(kSingle, 0).delay.current, 0.0f);

    // The first change fills every lead section on its tick; the selected
    // type (1) completes its second section as well, the others wait.
    rig.filter->setParameter(0, 0.5f);
    // A single tick after the change is enough for every lead section.
    rig.ticks(1);
    for (int m = 0; m < 2; ++m)
        for (int t : {0, 1, 2, 3, 4, 5, 7, 8, 9}) {
            const int lead = (m == kFormant && t >= 8) ? 1 : 0;
            EXPECT_GT(rig.section(m, t, lead).F, 0.0f) << m << " " << t;
        }
    EXPECT_GT(rig.section(kSingle, 1, 1).F, 0.0f);
    EXPECT_EQ(rig.section(kSingle, 3, 1).F, 0.0f);
    EXPECT_EQ(rig.section(kFormant, 0, 1).F, 0.0f);
}

TEST(ZAPFilter, CutoffGlidesOverTwentyFourMilliseconds) {
    Rig rig;
    // The glide lasts 24 ms × 0.2205 ticks per ms = 5.292 ticks, and each tick covers 1/5.292 of
    // the distance. After five ticks the cutoff is at 0.9448, and the sixth tick lands exactly on
    // 1.
    const float ticks = 24.0f * 0.2205f;  // 5.292
    rig.filter->setParameter(0, 1.0f);
    for (int k = 1; k <= 5; ++k) {
        rig.ticks(1);
        EXPECT_NEAR(rig.filter->getCutoffGlide().current, static_cast<float>(k) / ticks, 1e-5f) << k;
    }
    rig.ticks(1);
    EXPECT_EQ(rig.filter->getCutoffGlide().current, 1.0f);

    // A change mid-glide restarts from the current value with a fresh count.
    rig.filter->setParameter(0, 0.0f);
    rig.ticks(2);
    const float from = rig.filter->getCutoffGlide().current;
    rig.filter->setParameter(0, 0.5f);
    rig.ticks(1);
    // The new glide starts from `from` with a step of (from − 0.5) / 5.292 and a fresh count of
    // 5.292 ticks, so after one tick 4.292 ticks are left.
    EXPECT_NEAR(rig.filter->getCutoffGlide().current, from - (from - 0.5f) / ticks, 1e-5f);
    EXPECT_NEAR(rig.filter->getCutoffGlide().ticksLeft, ticks - 1.0f, 1e-5f);
}

TEST(ZAPFilter, StoppedFilterTickChangesNothing) {
    Rig rig;
    rig.filter->setdrywet(0.0f);  // mix target, current and step all 0
    rig.filter->setParameter(0, 0.5f);
    rig.ticks(3);
    // While the mix is stopped, ticks neither advance the glide nor start its count. The target is
    // still kept, because the glide moves on the first tick after the mix returns.
    EXPECT_EQ(rig.filter->getCutoffGlide().current, 0.0f);
    EXPECT_EQ(rig.filter->getCutoffGlide().ticksLeft, 0.0f);
    EXPECT_EQ(rig.section(kSingle, 0, 0).F, 0.0f);
    rig.filter->setdrywet(1.0f);
    rig.ticks(1);
    EXPECT_GT(rig.filter->getCutoffGlide().current, 0.0f);
}

// ---- Blocks

TEST(ZAPFilter, BlocksThatDoNothing) {
    Rig rig;
    StereoBuffer b = testsupport::makeNoise(64, 3);
    const StereoBuffer dry = b;
    // A fresh filter has not ticked yet, so its mix current and step are both 0 and the block
    // leaves the input as it was.
    rig.filter->blockprocess(b.left.data(), b.right.data(), 64);  // mix current and step 0
    EXPECT_TRUE(testsupport::sameSamples(b.left, dry.left));
    rig.settle();
    // A count of zero or below leaves both channels untouched.
    for (int n : {0, -5}) {
        rig.filter->blockprocess(b.left.data(), b.right.data(), n);
        EXPECT_TRUE(testsupport::sameSamples(b.left, dry.left));
        EXPECT_TRUE(testsupport::sameSamples(b.right, dry.right));
    }
    // A null pointer for either channel skips the whole block, so the other channel stays dry as
    // well.
    rig.filter->blockprocess(nullptr, b.right.data(), 64);
    rig.filter->blockprocess(b.left.data(), nullptr, 64);
    EXPECT_TRUE(testsupport::sameSamples(b.right, dry.right));
    EXPECT_TRUE(testsupport::sameSamples(b.left, dry.left));
}

TEST(ZAPFilter, MixRampStartsOnTheFirstSample) {
    Rig rig;
    // Type 0 gives a filtered signal of 0 while fresh, so the output is the dry input times (1 −
    // mix), passed through the limiter.
    rig.select(0, kSingle);  // a fresh high-pass gives 0
    rig.ticks(1);            // mix step 1 / 200
    EXPECT_FLOAT_EQ(rig.filter->getMixStep(), 0.005f);
    float l = 0.8f, r = -0.4f;
    rig.filter->blockprocess(&l, &r, 1);
    // The mix has already advanced one step on the first sample: 0.8 × 0.995 = 0.796, and the
    // limiter turns it into 0.796 × (1 − 0.199) ≈ 0.6376.
    const float v = 0.8f * (1.0f - 0.005f);
    EXPECT_FLOAT_EQ(l, (1.0f - 0.25f * v) * v);
    // The right channel's −0.4 becomes −0.398 and then −0.398 × (1 − 0.0995) ≈ −0.3584.
    EXPECT_FLOAT_EQ(r, -(1.0f - 0.25f * 0.5f * v) * 0.5f * v);
}

TEST(ZAPFilter, OutputLimiter) {
    Rig rig;
    rig.select(7, kSingle);  // a fresh notch passes the dry signal
    rig.settle();
    float l[] = {3.0f, 1.0f, -0.5f, -7.0f};
    float r[] = {2.0f, -1.0f, 0.5f, 0.0f};
    // The limiter gives (1 − |y|/4)·y and is held at ±1 beyond that: 1 gives 0.75, −0.5 gives −0.5
    // × 0.875 = −0.4375, and 3 and −7 give ±1.
    rig.filter->blockprocess(l, r, 4);
    EXPECT_EQ(l[0], 1.0f);
    EXPECT_EQ(l[1], 0.75f);
    EXPECT_EQ(l[2], -0.4375f);
    EXPECT_EQ(l[3], -1.0f);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[1], -0.75f);
    EXPECT_EQ(r[2], 0.4375f);
}

TEST(ZAPFilter, FreshFilterPairs) {
    // The filtered pair, as a factor of the dry pair, of a filter whose
    // cutoff never moved (all coefficients 0); the comb is tested by itself.
    const float single[] = {0, 0, 0, 0, 0, 0, -1, 1, 0, 0};
    const float formant[] = {1.4f, 1.4f, 0, 0, 0, 0, -1, 1.4f, 0, 0};
    for (int mode : {kSingle, kFormant}) {
        for (int type = 0; type < 10; ++type) {
            if (type == 6)
                continue;
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(type));
            Rig rig;
            rig.select(type, mode);
            rig.settle();
            StereoBuffer b = testsupport::makeNoise(300, 9);
            const StereoBuffer dry = b;
            rig.filter->blockprocess(b.left.data(), b.right.data(), 300);
            const float factor = (mode == kSingle ? single : formant)[type];
            for (size_t i = 0; i < b.size(); ++i) {
                const float yL = factor * dry.left[i];
                const float yR = factor * dry.right[i];
                // The factor is applied before the limiter, so a formant factor of 1.4 on a sample
                // of 0.5 gives 0.7 × (1 − 0.175) = 0.5775.
                ASSERT_FLOAT_EQ(b.left[i], (1.0f - 0.25f * std::fabs(yL)) * yL) << i;
                ASSERT_FLOAT_EQ(b.right[i], (1.0f - 0.25f * std::fabs(yR)) * yR) << i;
            }
        }
    }
}

namespace {

// The comb's loop low-pass over a read sequence.
std::vector<float> loopLowPass(const std::vector<float>& reads, float k) {
    std::vector<float> out;
    float u = 0.0f;
    for (float r : reads) {
        // The loop low-pass has state u: next = (r − (k − 1)·u) / (k + 1), and the output is
        // k·(next + u).
        const float next = (r - (k - 1.0f) * u) / (k + 1.0f);
        out.push_back(k * (next + u));
        u = next;
    }
    return out;
}

}  // namespace

TEST(ZAPFilter, CombReadsTheDelayedSample) {
    for (float cutoff : {0.0f, 1.0f}) {
        SCOPED_TRACE(cutoff);
        Rig rig;
        rig.select(6, kSingle);
        // With feedback at 0 the impulse comes back only once.
        rig.filter->setParameter(1, 0.0f);  // no feedback
        rig.filter->setParameter(0, 0.5f);
        rig.settle();
        // The cutoff first goes to 0.5 and then to the target, so that both 0 and 1 are real
        // changes and the delay glides to them.
        rig.filter->setParameter(0, cutoff);
        rig.settle();
        const float delay = rig.filter->getComb(kSingle, 0).delay.current;
        EXPECT_NEAR(delay, cutoff == 0.0f ? 490.0f : 1.449f, 0.001f);

        // An impulse, written mid-line (away from the wrap): the read holds
        // the soft-clipped impulse (0.75) at the delay, split between two
        // samples for a fractional one.
        const ZMZAPFilter::Comb& comb = rig.filter->getComb(kSingle, 0);
        const int length = static_cast<int>(comb.left.size());
        // The impulse frame is derived from the line length and the write position, then moved 10
        // frames further, so that the echo is read away from the line's wrap.
        const int at = ((200 - comb.writePosition) % length + length) % length + 10;
        const int frames = at + 600;
        StereoBuffer b(static_cast<size_t>(frames));
        b.left[static_cast<size_t>(at)] = 1.0f;
        b.right[static_cast<size_t>(at)] = 1.0f;
        rig.filter->blockprocess(b.left.data(), b.right.data(), frames);
        std::vector<float> reads(b.size(), 0.0f);
        const int whole = static_cast<int>(delay);
        const float fraction = delay - static_cast<float>(whole);
        // Linear interpolation splits the echo. A delay of 1.449 puts 0.75 × 0.551 one frame after
        // the impulse and 0.75 × 0.449 two frames after it; a delay of 490 puts all of it 490
        // frames after.
        reads[static_cast<size_t>(at + whole)] += 0.75f * (1.0f - fraction);
        reads[static_cast<size_t>(at + whole + 1)] += 0.75f * fraction;
        const std::vector<float> expected = loopLowPass(reads, rig.filter->getLoopK());
        // The last frame is left out because the right channel is compared one frame later.
        for (size_t i = 0; i + 1 < b.size(); ++i) {
            const float y = expected[i];
            ASSERT_NEAR(b.left[i], (1.0f - 0.25f * std::fabs(y)) * y, 2e-4f) << i;
            ASSERT_NEAR(b.right[i + 1], b.left[i], 1e-6f) << i;  // one sample later
        }
    }
}

TEST(ZAPFilter, HoldStagesHoldEverySecondSampleAcrossTheWrap) {
    // Single mode: one stage; formant mode: the second stage (increment
    // 0.25) takes the first stage's held sample every fourth sample.
    for (int mode : {kSingle, kFormant}) {
        SCOPED_TRACE(mode);
        Rig rig;
        rig.select(8, mode);
        rig.ticks(1);
        // An increment of 0.5 makes the first stage take a new sample every second call, and 0.25
        // makes the second stage take one every fourth.
        rig.filter->setHoldIncrement(mode, 8, 0, 0.5f);
        rig.filter->setHoldIncrement(mode, 8, 1, 0.25f);
        for (int i = 1; i <= 70; ++i) {  // sample 32 wraps the first stage, 64 the second
            float l = static_cast<float>(i) * 0.01f, r = -l;
            rig.filter->blockprocess(&l, &r, 1);
            const ZMZAPFilter::Hold& first = rig.filter->getHold(mode, 8, 0);
            // The held value is the last even sample: sample 5 holds 0.04. The second stage holds
            // the last multiple of four: sample 7 holds 0.04.
            const float once = static_cast<float>(i - i % 2) * 0.01f;
            ASSERT_FLOAT_EQ(first.held[0], once) << i;
            ASSERT_FLOAT_EQ(first.held[1], -once) << i;
            if (mode == kFormant) {
                const ZMZAPFilter::Hold& second = rig.filter->getHold(mode, 8, 1);
                const float twice = static_cast<float>(i - i % 4) * 0.01f;
                ASSERT_FLOAT_EQ(second.held[0], twice) << i;
                ASSERT_FLOAT_EQ(second.held[1], -twice) << i;
            }
        }
    }
}

TEST(ZAPFilter, MixZeroRampsOutThenFreezes) {
    Rig rig;
    rig.select(4, kSingle);
    rig.filter->setParameter(0, 0.3f);
    rig.filter->setParameter(1, 0.5f);
    rig.settle();
    StereoBuffer noise = testsupport::makeNoise(200, 4);
    rig.filter->blockprocess(noise.left.data(), noise.right.data(), 200);

    rig.filter->setdrywet(0.0f);
    // The first tick after mix 0 sets a falling ramp over one period, so the first frames of this
    // block are still filtered.
    rig.ticks(1);
    StereoBuffer ramp = testsupport::makeNoise(200, 5);
    const StereoBuffer dry = ramp;
    rig.filter->blockprocess(ramp.left.data(), ramp.right.data(), 200);
    EXPECT_GT(std::fabs(ramp.left[0] - dry.left[0]), 1e-4f);  // still filtered at the start
    rig.ticks(1);
    // At the next tick the ramp has ended, with both current and step at 0.
    EXPECT_EQ(rig.filter->getMixCurrent(), 0.0f);
    EXPECT_EQ(rig.filter->getMixStep(), 0.0f);

    // A copy is taken here, because a reference would follow the changes it is meant to rule out.
    const Section before = rig.section(kSingle, 4, 0);
    // With the mix stopped, a cutoff change, ticks and a block leave the section's coefficient and
    // state as they were, and pass the input unchanged.
    rig.filter->setParameter(0, 0.9f);
    rig.ticks(2);
    StereoBuffer after = testsupport::makeNoise(500, 6);
    const StereoBuffer unchanged = after;
    rig.filter->blockprocess(after.left.data(), after.right.data(), 500);
    EXPECT_TRUE(testsupport::sameSamples(after.left, unchanged.left));
    EXPECT_TRUE(testsupport::sameSamples(after.right, unchanged.right));
    const Section& now = rig.section(kSingle, 4, 0);
    EXPECT_EQ(now.low[0], before.low[0]);
    EXPECT_EQ(now.band[1], before.band[1]);
    EXPECT_EQ(now.F, before.F);
}

// ---- As heard

TEST(ZAPFilter, LowAndHighPassSeparateLowAndHighSines) {
    for (int type : {0, 1, 4, 5}) {
        SCOPED_TRACE(type);
        const auto db =
            testsupport::sineGainsDb(zap(0.5f, 0.0f, type, kSingle), {100.0, 10000.0}, EffectCallForm::Block);
        // Types 4 and 5 are the low-pass types here, and 0 and 1 the high-pass ones. The favoured
        // sine must lead by more than 12 dB at cutoff 0.5.
        const bool lowPass = type >= 4;
        EXPECT_GT(lowPass ? db[0] - db[1] : db[1] - db[0], 12.0);
    }
}

TEST(ZAPFilter, EveryTypeAndModeStaysBoundedOnFullScaleNoise) {
    for (int mode : {kSingle, kFormant}) {
        for (int type = 0; type < 10; ++type) {
            for (float resonance : {0.0f, 1.0f}) {
                SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(type) + " " + std::to_string(resonance));
                EffectContext ctx;
                auto f = zap(1.0f, resonance, type, mode)(ctx.info);
                EffectDriver driver(*f, EffectCallForm::Block);
                // The hook switches the cutoff between 1 and 0 every 20 ticks, so glides and
                // coefficient updates run all through the noise.
                driver.setTickHook([](long tick, std::vector<float>& p) { p[0] = (tick / 20) % 2 ? 1.0f : 0.0f; });
                driver.start(44100);
                StereoBuffer b = testsupport::makeNoise(44100, 17, 1.0f);
                driver.processBuffer(b, 512);
                EXPECT_TRUE(testsupport::allFinite(b));
                // Full-scale noise with resonance 1 must stay inside ±1 at the output.
                EXPECT_LE(testsupport::peak(b.left), 1.0);
                EXPECT_LE(testsupport::peak(b.right), 1.0);
            }
        }
    }
}

// ---- Sample rates

TEST(ZAPFilter, LinesFollowTheSampleRate) {
    Rig rig(96000.0f);
    // At 96 kHz the single comb lines are 1088 frames long and the formant mode's second comb
    // 1114.
    EXPECT_EQ(rig.filter->getComb(kSingle, 0).left.size(), 1088u);
    EXPECT_EQ(rig.filter->getComb(kFormant, 1).right.size(), 1114u);

    // Ring the comb at its longest delay, then halve the rate mid-ring.
    Rig ring;
    ring.select(6, kSingle);
    ring.filter->setParameter(0, 0.5f);
    ring.settle();
    ring.filter->setParameter(0, 0.0f);
    ring.settle();
    EffectDriver driver(*ring.filter, EffectCallForm::Block);
    // The filter is driven for 88200 frames before its comb is rung.
    driver.start(88200);
    StereoBuffer noise = testsupport::makeNoise(22050, 8);
    driver.processBuffer(noise, 256);
    ring.ctx.info.setSampleRate(22050.0f);
    ring.filter->onSRATEChange();
    const ZMZAPFilter::Comb& comb = ring.filter->getComb(kSingle, 0);
    // At 22.05 kHz the lines shrink to 250 frames, the current delay ends up at 248 or less, and
    // the old ring is cleared.
    EXPECT_EQ(comb.left.size(), 250u);
    EXPECT_LE(comb.delay.current, 248.0f);
    for (float v : comb.left)
        ASSERT_EQ(v, 0.0f);
    StereoBuffer after = testsupport::makeNoise(22050, 9);
    // The ring continues after the change, with the shrunk lines and the limited delay.
    driver.processBuffer(after, 256);
    EXPECT_TRUE(testsupport::allFinite(after));

    // Back up to 96 kHz: the lines grow and are cleared.
    ring.ctx.info.setSampleRate(96000.0f);
    ring.filter->onSRATEChange();
    // The comb is read through a reference, so its new size at 96 kHz shows the same lines grown
    // back.
    EXPECT_EQ(comb.left.size(), 1088u);
    for (float v : comb.right)
        ASSERT_EQ(v, 0.0f);
}

TEST(ZAPFilter, LowestRateStaysFinite) {
    // At the lowest rate the high sections sit past the last column (column
    // 10, fraction 0) on the highest rows.
    for (int mode : {kSingle, kFormant})
        for (int type = 0; type < 10; ++type) {
            // At 11050 Hz, cutoff 1 and resonance 1, the high sections sit past the last column
            // and on the highest rows.
            EffectContext ctx(11050.0f);
            auto f = zap(1.0f, 1.0f, type, mode)(ctx.info);
            EffectDriver driver(*f, EffectCallForm::Block);
            driver.start(11050);
            StereoBuffer b = testsupport::makeNoise(11050, 2, 1.0f);
            driver.processBuffer(b, 128);
            EXPECT_TRUE(testsupport::allFinite(b)) << mode << " " << type;
        }
}

// ---- Bad parameters and bad input

TEST(ZAPFilter, OutOfRangeParametersSoundAsClamped) {
    // NaN and both infinities are included with the out-of-range numbers. Each one is compared
    // against the value ZMClampUnit gives for it.
    const float bad[] = {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    const float base[] = {0.4f, 0.6f, 0.35f, 0.2f, 0.8f};  // cut, res, ft10, vm, mix
    auto play = [&](int index, float value) {
        EffectContext ctx;
        ZMZAPFilter f(0, ctx.info);
        for (unsigned p = 0; p < 4; ++p)
            f.setParameter(p, static_cast<int>(p) == index ? value : base[p]);
        f.setdrywet(index == 4 ? value : base[4]);
        EffectDriver driver(f, EffectCallForm::Block);
        driver.start(8820);
        StereoBuffer b = testsupport::makeNoise(8820, 21);
        driver.processBuffer(b, 128);
        if (index < 4) {
            // The stored value is the clamped one, including for NaN and infinity.
            EXPECT_EQ(f.values[index], ZMClampUnit(value));
        }
        return b;
    };
    for (int index = 0; index < 5; ++index) {
        for (float v : bad) {
            SCOPED_TRACE(std::to_string(index) + " " + std::to_string(v));
            const StereoBuffer got = play(index, v);
            // The clamped run must match the bad run sample for sample, not just stay finite.
            const StereoBuffer want = play(index, ZMClampUnit(v));
            EXPECT_TRUE(testsupport::allFinite(got));
            EXPECT_TRUE(testsupport::sameSamples(got.left, want.left));
            EXPECT_TRUE(testsupport::sameSamples(got.right, want.right));
        }
    }
}

TEST(ZAPFilter, SweepStaysFiniteAndSilentFromSilence) {
    const testsupport::EffectFactory make = [](ZMSystemInfo& info) { return std::make_unique<ZMZAPFilter>(0, info); };
    // The seeded sweep group is run with 20 as its count, starting from silence.
    testsupport::checkSweepGroup(make, testsupport::kSeededGroup, 20, EffectCallForm::Block);
}

TEST(ZAPFilter, RecoversFromBadInputInEveryTypeAndMode) {
    for (int mode : {kSingle, kFormant}) {
        for (int type = 0; type < 10; ++type) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(type));
            EffectContext ctx;
            auto f = zap(0.6f, 1.0f, type, mode)(ctx.info);
            EffectDriver driver(*f, EffectCallForm::Block);
            driver.start(88200);
            // A burst of bad input, then a second of full-scale noise. Only the second half of the
            // noise is checked, so the filter gets half a second to recover.
            StereoBuffer burst = testsupport::makeBadBurst(11025, 31);
            driver.processBuffer(burst, 512);
            StereoBuffer noise = testsupport::makeNoise(44100, 32, 1.0f);
            driver.processBuffer(noise, 512);
            EXPECT_TRUE(testsupport::allFinite(testsupport::tail(noise.left, 22050)));
            EXPECT_TRUE(testsupport::allFinite(testsupport::tail(noise.right, 22050)));
            // Recovery must also leave the output audible, not stuck at silence.
            EXPECT_GT(testsupport::rms(testsupport::tail(noise.left, 22050)), 1e-3);
        }
    }
}

}  // namespace zmzapfilter_test
