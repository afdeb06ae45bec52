// ZAP classic filter: grid positions and coefficients, the three cascades
// against a reference built from the section rule, the type and mix ramps,
// sample-rate changes and what the types sound like.
#include "Shared/ZMLib/Filters/ZMZAPClassic.h"

#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::StereoBuffer;

// A filter on its own system information (control period 32).
struct Rig {
    explicit Rig(float rate = 44100.0f) : ctx(rate), filter(0, ctx.info) {}
    // Blocks of one control period with a clock before each.
    void play(StereoBuffer& b) {
        for (size_t pos = 0; pos < b.size(); pos += 32) {
            filter.clock();
            const int n = static_cast<int>(std::min<size_t>(32, b.size() - pos));
            filter.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
        }
    }
    EffectContext ctx;
    ZMZAPClassic filter;
};

// The section rule: band from the last high-pass output, then low, then high.
struct RefSection {
    float band = 0.0f, low = 0.0f, high = 0.0f;
    void run(float c, float q, float x) {
        band += c * high;
        low += c * band;
        high = x - q * band - low;
    }
};

// One channel's three cascades; run gives the responses (LP, BP, HP).
struct RefChannel {
    RefSection a, b, c, d, e, f;
    std::array<float, 3> run(float x, float g, float gPrime, float damping) {
        a.run(g, 0.45f, x);
        b.run(g, damping, a.low);
        c.run(g, damping, x);
        d.run(g, damping, c.band);
        e.run(gPrime, damping, x);
        f.run(gPrime, damping, e.high);
        return {b.low, d.band, f.high};
    }
};

testsupport::EffectFactory classic(float cutoff, float type, float resonance) {
    return [=](ZMSystemInfo& info) {
        auto f = std::make_unique<ZMZAPClassic>(0, info);
        f->setParameter(0, cutoff);
        f->setParameter(1, type);
        f->setParameter(2, resonance);
        return f;
    };
}

}  // namespace

TEST(ZAPClassic, InterfaceAndDefaults) {
    Rig rig;
    ZMZAPClassic& f = rig.filter;
    EXPECT_STREQ(f.effectName, "zapclassic");
    const char* names[] = {"f", "typ10", "res"};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(f.getParameterName(i), names[i]);
        EXPECT_EQ(f.getDefaultValue(static_cast<int>(i)), 1.0f);
        EXPECT_EQ(f.values[i], 1.0f);
    }
    EXPECT_TRUE(f.needsClock());
    EXPECT_EQ(f.getMixTarget(), 1.0f);
    EXPECT_EQ(f.getMixCurrent(), 0.0f);
    EXPECT_EQ(f.getDamping(), 0.0f);
    EXPECT_EQ(f.getGPrime(), 0.0f);
    f.setParameter(3, 0.2f);  // ignored
    char text[kZMValueTextSize];
    std::snprintf(text, sizeof text, "junk");
    f.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "");
}

TEST(ZAPClassic, GridPositionsAndCoefficients) {
    struct Case {
        float rate, cutoff, resonance, t;
        int column;
        float fc;
        int row;
        float fr;
    };
    const Case cases[] = {
        {44100.0f, 1.0f, 1.0f, 9.0703f, 8, 1.0703f, 8, 1.4f},
        {96000.0f, 1.0f, 0.0f, 4.1667f, 3, 1.1667f, 0, 0.0f},
        {44100.0f, 0.0f, 0.5f, 0.0f, 0, 0.0f, 4, 1.2512f},
        {11050.0f, 1.0f, 0.3f, 36.199f, 10, 0.0f, 2, 1.4191f},  // past the last column: no weight on it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.cutoff));
        Rig rig(c.rate);
        rig.filter.setParameter(2, c.resonance);
        rig.filter.setParameter(0, c.cutoff);
        EXPECT_NEAR(rig.filter.getGridPosition(), c.t, 1e-3f);
        EXPECT_EQ(rig.filter.getColumn(), c.column);
        EXPECT_NEAR(rig.filter.getColumnFraction(), c.fc, 1e-3f);
        EXPECT_EQ(rig.filter.getRow(), c.row);
        EXPECT_NEAR(rig.filter.getRowFraction(), c.fr, 1e-3f);

        // g: the bilinear weights on the four grid points; d and g' follow at
        // the clock.
        const int k = c.row * 11 + c.column;
        const float fc = rig.filter.getColumnFraction();
        const float fr = rig.filter.getRowFraction();
        auto at = [](const ZMFilterTable& t, int i) { return t[static_cast<size_t>(std::min(i, 120))][0]; };
        auto bilinear = [&](const ZMFilterTable& t) {
            return (1 - fc) * (1 - fr) * at(t, k) + fc * (1 - fr) * at(t, k + 1) + (1 - fc) * fr * at(t, k + 11)
                   + fc * fr * at(t, k + 12);
        };
        EXPECT_NEAR(rig.filter.getG(), bilinear(s121FILTER1), 1e-5f);
        const float dampingBefore = rig.filter.getDamping();
        rig.filter.clock();
        EXPECT_NEAR(rig.filter.getDamping(), bilinear(s121FILTER2), 1e-5f);
        EXPECT_EQ(rig.filter.getGPrime(), rig.filter.getG());
        EXPECT_EQ(dampingBefore, 0.0f);
    }
}

TEST(ZAPClassic, ResponsesMatchTheReferenceCascades) {
    // type value -> (weights of LP, BP, HP)
    struct Case {
        float type;
        float lp, bp, hp;
    };
    const Case cases[] = {{0.0f, 1, 0, 0}, {0.25f, 0.5f, 0.5f, 0}, {0.5f, 0, 1, 0}, {1.0f, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Rig rig;
        rig.filter.setParameter(0, 0.45f);
        rig.filter.setParameter(2, 0.6f);
        rig.filter.setParameter(1, c.type);
        StereoBuffer settle(64);  // silence: the ramps reach their targets, the states stay 0
        rig.play(settle);
        ASSERT_EQ(rig.filter.getMixCurrent(), 1.0f);
        ASSERT_NEAR(rig.filter.getTypeCurrent(), 2.0f * c.type, 1e-6f);

        // Blocks of one control period with a clock before each; the last
        // block follows a cutoff change without a clock: the low- and
        // band-pass cascades take the new g at once, the high-pass cascade
        // keeps g' and every cascade keeps d until the next clock.
        StereoBuffer b = testsupport::makeNoise(2048, 7);
        const StereoBuffer in = b;
        RefChannel ref[2];
        for (size_t pos = 0; pos < b.size(); pos += 32) {
            if (pos + 32 < b.size()) {
                rig.filter.clock();
            } else {
                rig.filter.setParameter(0, 0.2f);
                ASSERT_NE(rig.filter.getG(), rig.filter.getGPrime());
            }
            rig.filter.blockprocess(b.left.data() + pos, b.right.data() + pos, 32);
            for (int ch = 0; ch < 2; ++ch) {
                const std::vector<float>& x = ch == 0 ? in.left : in.right;
                const std::vector<float>& y = ch == 0 ? b.left : b.right;
                for (size_t i = pos; i < pos + 32; ++i) {
                    const auto r =
                        ref[ch].run(x[i], rig.filter.getG(), rig.filter.getGPrime(), rig.filter.getDamping());
                    ASSERT_NEAR(y[i], c.lp * r[0] + c.bp * r[1] + c.hp * r[2], 1e-6f) << ch << " " << i;
                }
            }
        }
    }
}

TEST(ZAPClassic, MixZeroAndBlocksBeforeTheFirstClockPassTheDrySignal) {
    Rig fresh;
    StereoBuffer b = testsupport::makeNoise(500, 3);
    const StereoBuffer dry = b;
    fresh.filter.blockprocess(b.left.data(), b.right.data(), 500);
    EXPECT_TRUE(testsupport::sameSamples(b.left, dry.left));
    EXPECT_TRUE(testsupport::sameSamples(b.right, dry.right));

    Rig rig;
    rig.filter.setParameter(0, 0.3f);
    rig.filter.setdrywet(0.0f);
    rig.play(b);
    EXPECT_TRUE(testsupport::sameSamples(b.left, dry.left));
    EXPECT_TRUE(testsupport::sameSamples(b.right, dry.right));
}

TEST(ZAPClassic, TypeAndMixRampOverOneControlPeriod) {
    Rig rig;
    rig.filter.setParameter(1, 0.0f);
    rig.filter.setdrywet(0.25f);
    rig.filter.clock();
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    rig.filter.blockprocess(l.data(), r.data(), 31);
    EXPECT_NEAR(rig.filter.getMixCurrent(), 0.25f * 31 / 32, 1e-6f);
    rig.filter.blockprocess(l.data(), r.data(), 1);
    EXPECT_NEAR(rig.filter.getMixCurrent(), 0.25f, 1e-6f);
    rig.filter.blockprocess(l.data(), r.data(), 64);  // no clock: the ramp stays at its target
    EXPECT_NEAR(rig.filter.getMixCurrent(), 0.25f, 1e-6f);

    rig.filter.setParameter(1, 1.0f);
    rig.filter.clock();
    rig.filter.blockprocess(l.data(), r.data(), 16);
    EXPECT_NEAR(rig.filter.getTypeCurrent(), 1.0f, 1e-6f);
    rig.filter.blockprocess(l.data(), r.data(), 16);
    EXPECT_NEAR(rig.filter.getTypeCurrent(), 2.0f, 1e-6f);

    // A step below 1e-10 per sample snaps at the clock.
    rig.filter.setParameter(1, 0.0f);
    rig.filter.clock();
    rig.filter.blockprocess(l.data(), r.data(), 32);
    rig.filter.setParameter(1, 1e-9f);
    rig.filter.clock();
    EXPECT_EQ(rig.filter.getTypeCurrent(), rig.filter.getTypeTarget());
}

TEST(ZAPClassic, RateChangeAloneKeepsTheCoefficients) {
    Rig rig;
    rig.filter.setParameter(0, 1.0f);
    const float g = rig.filter.getG();
    rig.ctx.info.setSampleRate(96000.0f);
    rig.filter.onSRATEChange();
    EXPECT_EQ(rig.filter.getG(), g);
    EXPECT_EQ(rig.filter.getColumn(), 8);
    rig.filter.setParameter(0, 1.0f);
    EXPECT_EQ(rig.filter.getColumn(), 3);
    EXPECT_NE(rig.filter.getG(), g);
}

TEST(ZAPClassic, LowPassAndHighPassSeparateLowAndHighSines) {
    for (float type : {0.0f, 1.0f}) {
        SCOPED_TRACE(type);
        const auto db = testsupport::sineGainsDb(classic(0.5f, type, 0.0f), {100.0, 10000.0}, EffectCallForm::Block);
        EXPECT_GT(type == 0.0f ? db[0] - db[1] : db[1] - db[0], 12.0);
    }
}
