#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

using Gains = std::array<float, 4>;  // dry left, dry right, wet left, wet right

Gains lawGains(int mode, float m) {
    switch (mode) {
    case 0:
        return {1 - m, 1 - m, m, m};
    case 1:
        return {std::sqrt(1 - m), std::sqrt(1 - m), std::sqrt(m), std::sqrt(m)};
    case 2:
        return {1, 1, m, m};
    case 3:
        return {m, m, 1, 1};
    case 4:
        return {0, 0, m, m};
    case 5:
        return {0, 0, m > 0.5f ? 2 - 2 * m : 1, m < 0.5f ? 2 * m : 1};
    default:
        return {0.5f, 0.5f, 1 - m, m};
    }
}

Gains gainsOf(const ZMDryWetMixer& m) {
    const float* g = m.getCurrentGains();
    return {g[0], g[1], g[2], g[3]};
}

// Reads the gain every buffer received at every sample. Two mixers get the
// same operations: one mixes a dry signal of 1 with a wet signal of 0 (its
// dry output is the dry gain), the other dry 0 with wet 1 (its wet scratch
// output is the wet gain).
class GainTrace {
public:
    explicit GainTrace(int mode = 0, float mix = 1.0f) : dryProbe(mode, mix), wetProbe(mode, mix) {}

    template <class F>
    void both(F f) {
        f(dryProbe);
        f(wetProbe);
    }

    void mix(unsigned n) {
        std::vector<float> dL(n, 1.0f), dR(n, 1.0f), wL(n, 0.0f), wR(n, 0.0f);
        dryProbe.doMix(dL.data(), dR.data(), wL.data(), wR.data(), n);
        std::vector<float> eL(n, 0.0f), eR(n, 0.0f), vL(n, 1.0f), vR(n, 1.0f);
        wetProbe.doMix(eL.data(), eR.data(), vL.data(), vR.data(), n);
        for (unsigned i = 0; i < n; ++i)
            samples.push_back({dL[i], dR[i], vL[i], vR[i]});
    }

    ZMDryWetMixer dryProbe, wetProbe;
    std::vector<Gains> samples;
};

// The mixer settled at mode and mix, no ramp.
void settle(ZMDryWetMixer& m, int mode, float mix) {
    m.setMode(mode);
    m.setMix(mix);
    m.jumpToTargets();
}

}  // namespace

TEST(DryWetMixer, NewMixerIsFullWetInLinearModeWithoutRamp) {
    ZMDryWetMixer m;
    EXPECT_EQ(0, m.getMode());
    EXPECT_EQ(1.0f, m.getMix());
    EXPECT_FALSE(m.isBypassed());
    EXPECT_EQ(0, m.getRampCount());
    EXPECT_EQ(32, m.getRampLength());
    EXPECT_EQ((Gains{0, 0, 1, 1}), gainsOf(m));
    EXPECT_STREQ("Linear", ZMDryWetMixer::getModeName(0));
    EXPECT_STREQ("Dry + Wet Pan", ZMDryWetMixer::getModeName(6));
    EXPECT_STREQ("", ZMDryWetMixer::getModeName(7));
}

// Every law at every tested mix, with and without bypass, as the signal hears it.
TEST(DryWetMixer, LawTable) {
    for (int mode = 0; mode < 7; ++mode) {
        for (float mix : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            for (bool bypassed : {false, true}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " mix " << mix << " bypass " << bypassed);
                GainTrace t;
                t.both([&](ZMDryWetMixer& m) {
                    settle(m, mode, mix);
                    m.setBypass(bypassed);
                    m.jumpToTargets();
                });
                t.mix(5);
                const Gains want = bypassed ? Gains{1, 1, 0, 0} : lawGains(mode, mix);
                for (const Gains& g : t.samples)
                    EXPECT_EQ(want, g);
            }
        }
    }
    // Wet Pan spot values.
    ZMDryWetMixer left(5, 0.25f);
    EXPECT_EQ((Gains{0, 0, 1, 0.5f}), gainsOf(left));
    ZMDryWetMixer pan(5, 0.75f);
    EXPECT_EQ((Gains{0, 0, 0.5f, 1}), gainsOf(pan));
    ZMDryWetMixer centre(5, 0.5f);
    EXPECT_EQ((Gains{0, 0, 1, 1}), gainsOf(centre));
}

// Full wet in modes 0, 1 and 4 copies the wet signal without reading the dry
// one; every other mode at mix 1 mixes by its law (mode 2 gives dry + wet).
TEST(DryWetMixer, CopiesOnlyAtFullWetInModesWithoutDry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int mode = 0; mode < 7; ++mode) {
        SCOPED_TRACE(mode);
        ZMDryWetMixer m(mode, 1.0f);
        const bool copies = mode == 0 || mode == 1 || mode == 4;
        float dL[3] = {copies ? nan : 0.5f, 0.25f, -0.5f}, dR[3] = {0.125f, 0.75f, -1.0f};
        float wL[3] = {0.3f, -0.2f, 0.9f}, wR[3] = {-0.7f, 0.1f, 0.4f};
        const Gains g = lawGains(mode, 1.0f);
        float want[2][3];
        for (int i = 0; i < 3; ++i) {
            want[0][i] = copies ? wL[i] : dL[i] * g[0] + wL[i] * g[2];
            want[1][i] = copies ? wR[i] : dR[i] * g[1] + wR[i] * g[3];
        }
        m.doMix(dL, dR, wL, wR, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(want[0][i], dL[i]);
            EXPECT_EQ(want[1][i], dR[i]);
        }
        if (mode == 2) {
            EXPECT_EQ(0.25f + -0.2f, dL[1]);
        }
    }
    // Bypassed: the dry signal passes, the wet one is gone.
    ZMDryWetMixer m(0, 1.0f);
    m.setBypass(true);
    m.jumpToTargets();
    float dL[1] = {0.5f}, dR[1] = {0.25f}, wL[1] = {0.9f}, wR[1] = {0.8f};
    m.doMix(dL, dR, wL, wR, 1);
    EXPECT_EQ(0.5f, dL[0]);
    EXPECT_EQ(0.25f, dR[0]);
}

// A block mixed with itself in place gives doMix's result on a wet copy to
// the bit, in every law, at partial and full mix, for odd lengths, negative
// zeros, tiny values, infinities and NaN. At dry 1 and wet 0 (bypassed, or
// "Dry + Wet" at mix 0) the block stays as it is, infinities included. The
// shortcut is offered only while no ramp, posted change or hook is waiting.
TEST(DryWetMixer, MixWithItselfMatchesDoMixOnACopy) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> left = {0.5f, -0.0f, 1e-40f, -0.75f, inf, 0.3f, -1.0f};
    const std::vector<float> right = {-0.25f, 0.0f, -1e-40f, 0.9f, std::numeric_limits<float>::quiet_NaN(), -inf, 0.1f};
    struct Case {
        int mode;
        float mix;
        bool bypass;
    };
    for (const Case c : {Case{0, 1.0f, false}, Case{0, 0.3f, false}, Case{1, 0.6f, false}, Case{2, 0.5f, false},
                         Case{3, 1.0f, false}, Case{4, 1.0f, false}, Case{5, 0.2f, false}, Case{6, 0.7f, false},
                         Case{0, 1.0f, true}, Case{5, 0.4f, true}, Case{2, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.mix << " " << c.bypass);
        ZMDryWetMixer a(c.mode, c.mix), b(c.mode, c.mix);
        for (ZMDryWetMixer* m : {&a, &b}) {
            m->setBypass(c.bypass);
            m->jumpToTargets();
        }
        ASSERT_TRUE(b.isSteady());
        const bool copies = (c.mode == 0 || c.mode == 1 || c.mode == 4) && c.mix == 1.0f && !c.bypass;
        const bool onlyDry = c.bypass || (c.mode == 2 && c.mix == 0.0f);
        EXPECT_EQ(copies, b.passesWetThrough());
        EXPECT_EQ(copies || onlyDry, b.leavesSelfMixAsItIs());
        std::vector<float> dL = left, dR = right, wL = left, wR = right;
        if (!onlyDry)
            a.doMix(dL.data(), dR.data(), wL.data(), wR.data(), static_cast<unsigned>(dL.size()));
        std::vector<float> sL = left, sR = right;
        b.mixWithItself(sL.data(), sR.data(), static_cast<unsigned>(sL.size()));
        for (size_t i = 0; i < left.size(); ++i) {
            EXPECT_EQ(0, std::memcmp(&dL[i], &sL[i], sizeof(float))) << i;
            EXPECT_EQ(0, std::memcmp(&dR[i], &sR[i], sizeof(float))) << i;
        }
    }
    ZMDryWetMixer m(0, 1.0f);
    m.postMix(0.5f);
    EXPECT_FALSE(m.isSteady());
    EXPECT_FALSE(m.passesWetThrough());
    EXPECT_FALSE(m.leavesSelfMixAsItIs());
    m.setMix(0.2f);
    EXPECT_FALSE(m.isSteady());  // ramping
    ZMDryWetMixer hooked(0, 1.0f);
    hooked.setMixHook([](void*) {}, nullptr);
    EXPECT_FALSE(hooked.isSteady());
    EXPECT_FALSE(hooked.leavesSelfMixAsItIs());
}

// The idle tests keep their answers up to date through every kind of change:
// set and posted settings, ramps that end inside a call, jumps and the hook.
TEST(DryWetMixer, IdleTestsFollowEveryChange) {
    std::mt19937 rng(11);
    ZMDryWetMixer m(0, 1.0f);
    std::vector<float> dL(80), dR(80), wL(80), wR(80);
    const float mixes[] = {0.0f, 0.25f, 1.0f, 1.0f, 0.5f};
    const ZMDryWetMixer::MixHook hook = [](void*) {};
    for (int step = 0; step < 4000; ++step) {
        const int mode = static_cast<int>(rng() % 9) - 1;  // -1 and 7 are outside the laws
        const float mix = mixes[rng() % 5];
        const bool post = rng() % 2 == 0;
        const bool bypass = rng() % 4 == 0;
        switch (rng() % 7) {
        case 0:
            post ? m.postMode(mode) : m.setMode(mode);
            break;
        case 1:
            post ? m.postMix(mix) : m.setMix(mix);
            break;
        case 2:
            post ? m.postBypass(bypass) : m.setBypass(bypass);
            break;
        case 3:
            m.jumpToTargets();
            break;
        case 4:
            m.setMixHook(post ? hook : nullptr, nullptr);
            break;
        default:
            m.doMix(dL.data(), dR.data(), wL.data(), wR.data(), static_cast<unsigned>(rng() % 80));
            break;
        }
        // While steady, the applied settings are the stored ones.
        const Gains g = gainsOf(m);
        const int md = m.getMode();
        const bool copies = m.isSteady() && !m.isBypassed() && (md == 0 || md == 1 || md == 4) && g[3] == 1.0f;
        const bool onlyDry = m.isSteady() && g == Gains{1.0f, 1.0f, 0.0f, 0.0f};
        ASSERT_EQ(copies, m.passesWetThrough()) << "step " << step;
        ASSERT_EQ(copies || onlyDry, m.leavesSelfMixAsItIs()) << "step " << step;
    }
}

TEST(DryWetMixer, MixChangeRampsLinearlyOver32Samples) {
    GainTrace t;
    t.both([](ZMDryWetMixer& m) { settle(m, 0, 0.0f); });
    t.both([](ZMDryWetMixer& m) { m.setMix(1.0f); });
    t.mix(48);
    ASSERT_EQ(48u, t.samples.size());
    for (int i = 0; i < 48; ++i) {
        const float w = i < 32 ? i / 32.0f : 1.0f;
        EXPECT_EQ((Gains{1 - w, 1 - w, w, w}), t.samples[i]) << "sample " << i;
    }
    EXPECT_EQ(0, t.dryProbe.getRampCount());
}

// A ramp cut into several calls (including an empty one) sounds as one call.
TEST(DryWetMixer, RampSplitOverCallsMatchesOneCall) {
    struct Case {
        int mode;
        float from, to;
        std::vector<unsigned> calls;
        bool exact;
    };
    const Case cases[] = {
        {0, 0.0f, 1.0f, {20, 12}, true},
        {1, 0.3f, 0.8f, {20, 12}, false},
        {1, 0.3f, 0.8f, {10, 0, 22}, false},
        {6, 0.9f, 0.1f, {1, 2, 3, 26}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " calls " << c.calls.size());
        GainTrace whole, split;
        for (GainTrace* t : {&whole, &split}) {
            t->both([&](ZMDryWetMixer& m) {
                settle(m, c.mode, c.from);
                m.setMix(c.to);
            });
        }
        whole.mix(32);
        for (unsigned n : c.calls) {
            const int before = split.dryProbe.getRampCount();
            split.mix(n);
            if (n == 0) {
                EXPECT_EQ(before, split.dryProbe.getRampCount());
            }
        }
        ASSERT_EQ(whole.samples.size(), split.samples.size());
        for (size_t i = 0; i < whole.samples.size(); ++i) {
            for (int k = 0; k < 4; ++k) {
                if (c.exact) {
                    EXPECT_EQ(whole.samples[i][k], split.samples[i][k]) << i;
                } else {
                    EXPECT_NEAR(whole.samples[i][k], split.samples[i][k], 1e-6f) << i;
                }
            }
        }
        EXPECT_EQ(lawGains(c.mode, c.to), gainsOf(split.dryProbe));
        EXPECT_EQ(0, split.dryProbe.getRampCount());
    }
}

// A call that ends inside the ramp stops at the matching point of the line.
TEST(DryWetMixer, PartialRampEndsOnTheLine) {
    ZMDryWetMixer m(1, 0.3f);
    m.setMix(0.8f);
    const Gains from = lawGains(1, 0.3f), to = lawGains(1, 0.8f);
    std::vector<float> dL(20), dR(20), wL(20), wR(20);
    m.doMix(dL.data(), dR.data(), wL.data(), wR.data(), 20);
    EXPECT_EQ(12, m.getRampCount());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(from[k] + (to[k] - from[k]) * 20.0f / 32.0f, gainsOf(m)[k]);
}

TEST(DryWetMixer, BypassRampsToDryAndBack) {
    GainTrace t;
    t.both([](ZMDryWetMixer& m) { settle(m, 1, 0.3f); });
    t.both([](ZMDryWetMixer& m) { m.setBypass(true); });
    EXPECT_TRUE(t.dryProbe.isBypassed());
    t.mix(40);
    t.both([](ZMDryWetMixer& m) { m.setBypass(false); });
    t.mix(40);
    const Gains law = lawGains(1, 0.3f);
    EXPECT_EQ(std::sqrt(0.7f), law[0]);
    EXPECT_EQ(std::sqrt(0.3f), law[2]);
    for (int i = 0; i < 80; ++i) {
        SCOPED_TRACE(i);
        const Gains& g = t.samples[i];
        if (i >= 32 && i < 40) {
            EXPECT_EQ((Gains{1, 1, 0, 0}), g);
        } else if (i >= 72) {
            EXPECT_EQ(law, g);
        } else {
            // Strictly between the end points while ramping (after sample 0).
            const bool toDry = i < 32;
            const int j = toDry ? i : i - 40;
            EXPECT_NEAR(toDry ? law[0] + (1 - law[0]) * j / 32.0f : 1 + (law[0] - 1) * j / 32.0f, g[0], 1e-6f);
            EXPECT_NEAR(toDry ? law[2] * (1 - j / 32.0f) : law[2] * j / 32.0f, g[3], 1e-6f);
        }
    }
}

// A change during a ramp restarts it from where the gains are; a jump ends it.
TEST(DryWetMixer, RestartAndJump) {
    GainTrace t;
    t.both([](ZMDryWetMixer& m) { settle(m, 0, 0.0f); });
    t.both([](ZMDryWetMixer& m) { m.setMix(1.0f); });
    t.mix(16);
    t.both([](ZMDryWetMixer& m) { m.setMix(0.0f); });
    EXPECT_EQ(32, t.dryProbe.getRampCount());
    t.mix(32);
    EXPECT_EQ((Gains{0.5f, 0.5f, 0.5f, 0.5f}), t.samples[16]);
    EXPECT_EQ((Gains{1 - 0.5f / 32, 1 - 0.5f / 32, 0.5f / 32, 0.5f / 32}), t.samples[47]);

    // The fade-in of an effect run: straight to dry, then a ramp to the law.
    GainTrace f;
    f.both([](ZMDryWetMixer& m) {
        m.setBypass(true);
        m.jumpToTargets();
        m.setBypass(false);
    });
    EXPECT_EQ(32, f.dryProbe.getRampCount());
    f.mix(33);
    EXPECT_EQ((Gains{1, 1, 0, 0}), f.samples[0]);
    EXPECT_EQ((Gains{0.5f, 0.5f, 0.5f, 0.5f}), f.samples[16]);
    EXPECT_EQ((Gains{0, 0, 1, 1}), f.samples[32]);

    f.both([](ZMDryWetMixer& m) {
        m.setMix(0.25f);
        m.jumpToTargets();
    });
    EXPECT_EQ(0, f.dryProbe.getRampCount());
    f.mix(1);
    EXPECT_EQ(lawGains(0, 0.25f), f.samples.back());
}

TEST(DryWetMixer, OutOfRangeSettings) {
    ZMDryWetMixer m(2, 0.5f);
    m.setMode(9);
    EXPECT_EQ(9, m.getMode());
    EXPECT_EQ(0, m.getRampCount());
    // Bypass still works and returns to the last law's gains.
    m.setBypass(true);
    m.jumpToTargets();
    EXPECT_EQ((Gains{1, 1, 0, 0}), gainsOf(m));
    m.setBypass(false);
    m.jumpToTargets();
    EXPECT_EQ(lawGains(2, 0.5f), gainsOf(m));

    m.setMode(1);
    m.setMix(1.5f);
    EXPECT_EQ(1.0f, m.getMix());
    m.setMix(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(1.0f, m.getMix());
    m.postMix(-0.5f);
    EXPECT_EQ(0.0f, m.getMix());
    m.jumpToTargets();
    EXPECT_EQ(lawGains(1, 1.0f), gainsOf(m));
    float d[2] = {1, 1}, w[2] = {1, 1};
    m.doMix(d, d + 1, w, w + 1, 1);
    m.jumpToTargets();
    EXPECT_EQ(lawGains(1, 0.0f), gainsOf(m));
}

// Changes from other threads wait for the end of a running ramp and then
// ramp from that very sample on, within the same call: the samples they
// land on do not depend on how the calls cut the signal.
TEST(DryWetMixer, PostedChangesWaitForTheRampEnd) {
    GainTrace t;
    t.both([](ZMDryWetMixer& m) {
        settle(m, 0, 0.0f);
        m.setMix(1.0f);
    });
    t.mix(10);
    t.both([](ZMDryWetMixer& m) {
        m.postMix(0.5f);
        m.postMode(2);
    });
    EXPECT_EQ(2, t.dryProbe.getMode());
    EXPECT_EQ(0.5f, t.dryProbe.getMix());
    t.mix(30);
    for (int i = 10; i < 32; ++i) {
        const float w = i / 32.0f;
        EXPECT_EQ((Gains{1 - w, 1 - w, w, w}), t.samples[i]) << i;
    }
    // From sample 32 on: mode 2 at mix 0.5, ramping from full wet.
    for (int i = 32; i < 40; ++i) {
        const float j = static_cast<float>(i - 32);
        EXPECT_EQ((Gains{j / 32, j / 32, 1 - j / 64, 1 - j / 64}), t.samples[i]) << i;
    }
    t.mix(33);
    // Mode 2 at mix 0.5: neither the posted mix nor the mode was lost.
    EXPECT_EQ((Gains{0.5f, 0.5f, 0.75f, 0.75f}), t.samples[32 + 16]);
    EXPECT_EQ(lawGains(2, 0.5f), t.samples.back());

    // Cut into other calls, the same changes land on the same samples.
    GainTrace c;
    c.both([](ZMDryWetMixer& m) {
        settle(m, 0, 0.0f);
        m.setMix(1.0f);
    });
    c.mix(10);
    c.both([](ZMDryWetMixer& m) {
        m.postMix(0.5f);
        m.postMode(2);
    });
    for (unsigned n : {1u, 5u, 17u, 3u, 20u, 17u})
        c.mix(n);
    ASSERT_EQ(t.samples.size(), c.samples.size());
    for (std::size_t i = 0; i < t.samples.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(t.samples[i][k], c.samples[i][k], 1e-6) << i;

    // A mode posted at full Dry + Wet must not copy the wet signal over the
    // dry one before its ramp has left the old gains.
    GainTrace u(2, 1.0f);
    u.both([](ZMDryWetMixer& m) { m.postMode(0); });
    u.mix(8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((Gains{1 - i / 32.0f, 1 - i / 32.0f, 1, 1}), u.samples[i]) << i;
    u.mix(32);
    EXPECT_EQ((Gains{0.5f, 0.5f, 1, 1}), u.samples[16]);
    EXPECT_EQ((Gains{0, 0, 1, 1}), u.samples.back());

    // A posted bypass, as a host parameter sets it.
    GainTrace b(1, 0.3f);
    b.both([](ZMDryWetMixer& m) { m.postBypass(true); });
    EXPECT_TRUE(b.dryProbe.isBypassed());
    b.mix(1);
    EXPECT_EQ(lawGains(1, 0.3f), b.samples[0]);
    b.mix(33);
    EXPECT_EQ((Gains{1, 1, 0, 0}), b.samples.back());
}

TEST(DryWetMixer, MixSetByAnotherThreadDuringMixingActsOnTheNextCall) {
    struct Hold {
        std::binary_semaphore inside{0}, go{0};
    } hold;
    ZMDryWetMixer m(0, 0.0f);
    m.setMixHook(
        [](void* ctx) {
            auto* h = static_cast<Hold*>(ctx);
            h->inside.release();
            h->go.acquire();
        },
        &hold);
    std::vector<float> dL(32, 1.0f), dR(32, 1.0f), wL(32, 2.0f), wR(32, 2.0f);
    std::thread audio([&] { m.doMix(dL.data(), dR.data(), wL.data(), wR.data(), 32); });
    hold.inside.acquire();
    EXPECT_TRUE(m.isBusy());
    m.postMix(1.0f);
    hold.go.release();
    audio.join();
    m.setMixHook(nullptr, nullptr);
    EXPECT_FALSE(m.isBusy());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(1.0f, dL[i]) << i;  // still dry
    EXPECT_EQ(0, m.getRampCount());   // the change waits for the next call

    std::vector<float> eL(40, 1.0f), eR(40, 1.0f), vL(40, 2.0f), vR(40, 2.0f);
    m.doMix(eL.data(), eR.data(), vL.data(), vR.data(), 40);
    for (int i = 0; i < 40; ++i) {
        const float want = i < 32 ? 1.0f + i / 32.0f : 2.0f;
        EXPECT_EQ(want, eL[i]) << i;
        EXPECT_EQ(want, eR[i]) << i;
    }
}

// The four-sample loops give exactly the per-sample arithmetic: sample j of a
// ramp is scaled by a + j * g (a and g fixed when the ramp began, so a ramp
// cut into several calls plays the same), for every buffer offset and
// length, and never touch a sample outside the block.
TEST(DryWetMixer, VectorLoopsMatchPerSampleArithmetic) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    enum Scenario { FreshRamp, MidRamp, Steady };
    for (Scenario sc : {FreshRamp, MidRamp, Steady}) {
        for (unsigned offset = 0; offset < 4; ++offset) {
            for (unsigned len = 1; len <= 37; ++len) {
                SCOPED_TRACE(testing::Message() << "scenario " << sc << " offset " << offset << " length " << len);
                ZMDryWetMixer m(1, 0.3f);
                if (sc == Steady)
                    settle(m, 6, 0.3f);
                else
                    m.setMix(0.8f);
                // The ramp's start gains and length, before any of it is played.
                const Gains rampStart = gainsOf(m);
                const unsigned rampTotal = static_cast<unsigned>(m.getRampCount());
                if (sc == MidRamp) {
                    float s[5] = {}, t[5] = {}, u[5] = {}, v[5] = {};
                    m.doMix(s, t, u, v, 5);
                }
                Gains cur = gainsOf(m), tgt;
                for (int k = 0; k < 4; ++k)
                    tgt[k] = m.getTargetGains()[k];
                const unsigned rc = static_cast<unsigned>(m.getRampCount());

                alignas(16) float buf[4][48];
                float* p[4];
                std::vector<float> before[4];
                for (int k = 0; k < 4; ++k) {
                    for (float& x : buf[k])
                        x = dist(rng);
                    p[k] = buf[k] + (offset + k) % 4;
                    before[k].assign(buf[k], buf[k] + 48);
                }
                // The per-sample arithmetic: sample j of the ramp takes
                // start + j x step (step fixed when the ramp began, whatever
                // was played of it before), then the reached gains.
                const unsigned n = std::min(rc, len);
                const unsigned first = rampTotal - rc;
                Gains end = tgt, step{};
                if (n > 0) {
                    for (int k = 0; k < 4; ++k)
                        step[k] = (tgt[k] - rampStart[k]) / static_cast<float>(rampTotal);
                }
                std::vector<float> want[4];
                for (unsigned i = 0; i < len; ++i) {
                    for (int ch = 0; ch < 2; ++ch) {
                        float gd, gw;
                        if (i < n) {
                            gd = rampStart[ch] + static_cast<float>(first + i) * step[ch];
                            gw = rampStart[ch + 2] + static_cast<float>(first + i) * step[ch + 2];
                        } else {
                            gd = n > 0 ? end[ch] : cur[ch];
                            gw = n > 0 ? end[ch + 2] : cur[ch + 2];
                        }
                        const float w = p[ch + 2][i] * gw;
                        want[ch + 2].push_back(w);
                        want[ch].push_back(p[ch][i] * gd + w);
                    }
                }
                m.doMix(p[0], p[1], p[2], p[3], len);
                for (int k = 0; k < 4; ++k) {
                    const unsigned start = (offset + k) % 4;
                    for (unsigned j = 0; j < 48; ++j) {
                        if (j >= start && j < start + len) {
                            ASSERT_EQ(want[k][j - start], buf[k][j]) << "buffer " << k << " sample " << j - start;
                        } else {
                            ASSERT_EQ(before[k][j], buf[k][j]) << "buffer " << k << " outside at " << j;
                        }
                    }
                }
            }
        }
    }
}
