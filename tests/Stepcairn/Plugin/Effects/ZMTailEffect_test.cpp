/*
 * Exercises the tail logic of an effect through TailStub: a stub starts with feeding as given and
 * silent set, startFeed and endFeed clear the silence counter and flag, and trackSilence adds a
 * block's length to the counter while both channel sums stay quiet. Once the counter reaches
 * silenceHoldLength it sets silent, which ends isRinging. The last test drives all of this through
 * blockprocessWet, from feeding to draining to silent.
 */
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectRunProbes.h"

#include <gtest/gtest.h>

#include <climits>

using testsupport::TailStub;

TEST(TailEffect, FeedStartsAndEnds) {
    testsupport::EffectContext ctx;
    for (bool feeding : {true, false}) {
        TailStub tail(ctx.info, 3, feeding);
        EXPECT_EQ(feeding, tail.feed);
        EXPECT_TRUE(tail.silent);
        EXPECT_EQ(0, tail.silenceCounter);
        EXPECT_EQ(44100, tail.silenceHoldLength);
        // A fresh stub is already silent, so it counts as ringing only while it is fed.
        EXPECT_EQ(feeding, tail.isRinging());

        // A non-zero counter makes the reset by startFeed visible.
        tail.silenceCounter = 500;
        tail.startFeed();
        EXPECT_TRUE(tail.feed);
        EXPECT_FALSE(tail.silent);
        EXPECT_EQ(0, tail.silenceCounter);

        tail.silenceCounter = 500;
        // Setting silent first shows that endFeed clears it, so the tail drains again after
        // feeding stops.
        tail.silent = true;
        tail.endFeed();
        EXPECT_FALSE(tail.feed);
        EXPECT_FALSE(tail.silent);
        EXPECT_EQ(0, tail.silenceCounter);
        EXPECT_TRUE(tail.isRinging());  // draining until the silence test says otherwise
    }
}

TEST(TailEffect, SilenceTest) {
    testsupport::EffectContext ctx;
    struct Case {
        const char* name;
        int counterBefore;
        bool silentBefore;
        double sumL, sumR;
        int n;
        int counterAfter;
        bool silentAfter;
    };
    // Each channel's sum is checked on its own: 0.03 on both sides is quiet, 0.032 over 32 samples
    // is exactly the boundary, and 0.05 on either side restarts the count. For example, 44068 + 32
    // = 44100 reaches the hold, and INT_MAX - 10 + 32 stops at INT_MAX instead of wrapping.
    const Case cases[] = {
        {"quiet block counts", 100, false, 0.03, 0.03, 32, 132, false},
        {"exactly at the threshold is quiet", 0, false, 0.032, 0.0, 32, 32, false},
        {"louder left restarts", 40000, true, 0.05, 0.0, 32, 0, false},
        {"louder right restarts", 40000, false, 0.0, 0.05, 32, 0, false},
        {"reaching the hold sets silent", 44068, false, 0.0, 0.0, 32, 44100, true},
        {"past the hold stays silent", 50000, true, 0.0, 0.0, 32, 50032, true},
        {"an empty block can only set the flag", 44100, false, 0.0, 0.0, 0, 44100, true},
        {"the counter stops at the largest int", INT_MAX - 10, true, 0.0, 0.0, 32, INT_MAX, true},
        {"a bad sum counts as quiet", 44090, false, std::nan(""), 0.0, 32, 44122, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TailStub tail(ctx.info, 6, false);
        tail.silenceCounter = c.counterBefore;
        tail.silent = c.silentBefore;
        tail.trackSilence(c.sumL, c.sumR, c.n);
        EXPECT_EQ(c.counterAfter, tail.silenceCounter);
        EXPECT_EQ(c.silentAfter, tail.silent);
    }
}

TEST(TailEffect, AStubRingsOutAndFallsSilentAfterTheHold) {
    testsupport::EffectContext ctx;
    TailStub tail(ctx.info, 15, true, 0.5f);
    // A short hold keeps the drain to a handful of 32-sample blocks.
    tail.silenceHoldLength = 256;
    std::vector<float> l(32, 1.0f), r(32, 1.0f);
    tail.blockprocessWet(l.data(), r.data(), 32);
    EXPECT_GT(l[31], 1.0f);  // dry plus echo
    tail.endFeed();
    int blocks = 0;
    // The cap of 100 blocks ends the loop even if silent is never set.
    while (!tail.silent && blocks < 100) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        tail.blockprocessWet(l.data(), r.data(), 32);
        ++blocks;
    }
    EXPECT_TRUE(tail.silent);
    EXPECT_FALSE(tail.isRinging());
    // The echo dies within a block or two; then 256 quiet samples.
    EXPECT_GE(blocks, 256 / 32);
    EXPECT_LE(blocks, 256 / 32 + 2);
}
