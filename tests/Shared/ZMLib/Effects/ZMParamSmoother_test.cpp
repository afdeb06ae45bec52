/*
 * Tests a per-sample ramp. setTarget only records a target. clock() turns the distance to it into
 * a per-sample step spread over one control period. advance() adds that step to current. A step
 * whose magnitude is strictly below the smoother's bound is never used; current jumps straight to
 * the target instead. snap() ends a ramp at once, non-finite targets are dropped, and a smoother
 * built without system information snaps on every tick.
 */
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"

#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <limits>

using testsupport::EffectContext;

TEST(ZMParamSmoother, ReachesANewTargetLinearlyWithinOneControlPeriod) {
    EffectContext ctx;  // control rate 32
    ZMParamSmoother ramp(&ctx.info);
    ramp.jumpTo(0.25);
    ramp.setTarget(0.75);
    EXPECT_EQ(ramp.current, 0.25);  // nothing moves before the tick
    ramp.clock();
    // A distance of 0.5 over a control rate of 32 gives 0.015625 per sample, so 32 advances land
    // on 0.75.
    EXPECT_DOUBLE_EQ(ramp.step, 0.5 / 32.0);
    for (int k = 1; k <= 32; ++k)
        ASSERT_NEAR(ramp.advance(), 0.25 + 0.5 * k / 32.0, 1e-12) << k;
    ramp.clock();  // what is left is below the bound: snapped
    EXPECT_EQ(ramp.step, 0.0);
    EXPECT_EQ(ramp.current, 0.75);
    EXPECT_EQ(ramp.advance(), 0.75);
}

TEST(ZMParamSmoother, StepUsesTheControlRateOfTheSystemInformation) {
    EffectContext ctx;
    ctx.info.setCRate(200);
    ZMParamSmoother ramp(&ctx.info);
    ramp.setTarget(1.0);
    ramp.clock();
    // At a control rate of 200 the expected step is 1.0 times 0.005f, so the reciprocal of the
    // rate is taken in float precision.
    EXPECT_EQ(ramp.step, 1.0 * static_cast<double>(0.005f));
}

TEST(ZMParamSmoother, SnapsOnlyStepsStrictlyInsideItsBound) {
    EffectContext ctx;
    struct Case {
        double bound;
        double stepFactor;  // step as a multiple of the bound
        bool snaps;
    } cases[] = {
        {kZMSnapBound, 0.99, true},
        {kZMSnapBound, 1.0, false},
        {kZMSnapBound, -1.0, false},
        {kZMSnapBound, -0.99, true},
        {kZMSnapBound, 1.01, false},
        {kZMSnapBoundFloat, 0.999, true},
        {kZMSnapBoundFloat, 1.0, false},
        {1e-7, 0.5, true},
        {1e-7, 1.0, false},
        {1e-7, -1.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bound << " x " << c.stepFactor);
        ZMParamSmoother ramp(&ctx.info, c.bound);
        ramp.jumpTo(0.0);  // so that target - current is exact
        // Scaling by 32 and dividing by the control rate of 32 are both exact, so the step clock()
        // computes equals bound times factor with no rounding. Factors of exactly plus or minus 1
        // must not snap.
        const double target = c.bound * c.stepFactor * 32.0;
        ramp.setTarget(target);
        ramp.clock();
        if (c.snaps) {
            EXPECT_EQ(ramp.step, 0.0);
            EXPECT_EQ(ramp.current, target);
        } else {
            EXPECT_EQ(ramp.step, c.bound * c.stepFactor);
            EXPECT_EQ(ramp.current, 0.0);
        }
    }
    // 1.5e-8 per sample moves a ramp with the usual bound but snaps one with 1e-7.
    ZMParamSmoother fine(&ctx.info), coarse(&ctx.info, 1e-7);
    fine.setTarget(32 * 1.5e-8);
    coarse.setTarget(32 * 1.5e-8);
    fine.clock();
    coarse.clock();
    EXPECT_NE(fine.step, 0.0);
    EXPECT_EQ(coarse.step, 0.0);
}

TEST(ZMParamSmoother, SnapAndNonFiniteTargets) {
    EffectContext ctx;
    ZMParamSmoother ramp(&ctx.info);
    ramp.setTarget(0.8);
    ramp.clock();
    ramp.advance();
    ramp.snap();  // run start
    EXPECT_EQ(ramp.current, 0.8);
    EXPECT_EQ(ramp.step, 0.0);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        ramp.setTarget(bad);
        ramp.clock();
        EXPECT_EQ(ramp.target, 0.8);
        EXPECT_EQ(ramp.advance(), 0.8);
    }
    ZMParamSmoother detached;  // no system information: every tick snaps
    detached.setTarget(0.3);
    detached.clock();
    EXPECT_EQ(detached.current, 0.3);
}
