#include "Shared/ZMLib/Modulation/ZMFlanger.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zmflanger_test {
namespace {
using testsupport::EffectContext;
constexpr float kPi = 3.1415927f;
}  // namespace

TEST(ZMFlanger, NoteListTextsAndTripletLengths) {
    const char* const texts[16] = {"OFF",   "4/1", "3/1",   "2/1", "3/2",   "1/1",  "1/1 T",  "1/2",
                                   "1/2 T", "1/4", "1/4 T", "1/8", "1/8 T", "1/16", "1/16 T", "1/32"};
    EffectContext ctx;
    ZMFlanger f(1, ctx.info);
    f.setAttribute(0, 1);
    char text[kZMValueTextSize];
    for (unsigned k = 0; k < 16; ++k) {
        f.getParameterValueString(0, static_cast<float>(k) / 15.0f, text);
        EXPECT_STREQ(texts[k], text);
        const std::string name = kZMModulationNotes[k].text;
        if (name.find(" T") != std::string::npos) {
            EXPECT_EQ(0.75f * kZMModulationNotes[k - 1].beats, kZMModulationNotes[k].beats) << name;
        }
    }
    // Out of range and NaN stay in the list.
    for (float x : {-1.0f, 9.0f, NAN}) {
        f.getParameterValueString(0, x, text);
        EXPECT_STREQ(x > 1.0f ? "1/32" : "OFF", text);
    }
    // Sync flag 2: the list is shown while the rate runs free.
    f.setAttribute(0, 2);
    f.setParameter(0, 0.5f);
    f.getParameterValueString(0, 0.6f, text);
    EXPECT_STREQ("1/4", text);
    EXPECT_FLOAT_EQ(0.5f * 16.0f * 100.53097f / 44100.0f, f.incrementLeft);
    f.setAttribute(0, 0);
    f.getParameterValueString(0, 0.6f, text);
    EXPECT_STREQ("60.00", text);
    std::snprintf(text, sizeof text, "keep");
    f.getParameterValueString(5, 0.6f, text);
    EXPECT_STREQ("keep", text);
}

TEST(ZMFlanger, ParameterMapping) {
    EffectContext ctx;
    ZMFlanger f(1, ctx.info);
    // The constructor stores values it applies only in part.
    EXPECT_EQ(0.2f, f.values[0]);
    EXPECT_EQ(0.5f, f.values[4]);
    EXPECT_EQ(0.5f, f.getDefaultValue(0));
    EXPECT_EQ(180, f.offset);
    EXPECT_FLOAT_EQ(0.693f, f.feedback);
    EXPECT_EQ(0.0f, f.incrementLeft);
    f.setParameter(3, 0.0f);
    EXPECT_EQ(8, f.offset);
    f.setParameter(3, 1.0f);
    EXPECT_EQ(255, f.offset);
    f.setParameter(1, 1.0f);
    EXPECT_FLOAT_EQ(0.99f, f.feedback);
    // Sync: one LFO period per note length, "OFF" stops it.
    f.setAttribute(0, 1);
    f.setParameter(0, 9.0f / 15.0f);  // "1/4": one beat
    EXPECT_FLOAT_EQ(100.53097f / 22050.0f, f.incrementLeft);
    EXPECT_EQ(f.incrementLeft, f.incrementRight);
    f.setParameter(0, 0.0f);
    EXPECT_EQ(0.0f, f.incrementLeft);
}

TEST(ZMFlanger, DelaysFollowDepthAndOffset) {
    EffectContext ctx;
    ZMFlanger f(1, ctx.info);
    f.setParameter(0, 0.7f);
    f.setParameter(2, 0.0f);
    testsupport::StereoBuffer b = testsupport::makeNoise(16, 1);
    f.blockprocess(b.left.data(), b.right.data(), 16);
    EXPECT_EQ(180, f.delayLeft);
    EXPECT_EQ(180, f.delayRight);
    // Depth 1 at the top of the LFO reaches 256.
    f.setParameter(2, 1.0f);
    f.setParameter(3, 0.0f);
    f.phaseLeft = kPi / 2.0f;
    f.internalUpdate();
    EXPECT_EQ(256, f.delayLeft);
}

// Feedback 0: the wet signal is the input 255 and 256 samples late, averaged.
TEST(ZMFlanger, WithoutFeedbackTheOutputIsTheRingsEnd) {
    EffectContext ctx;
    ZMFlanger f(1, ctx.info);
    f.setParameter(0, 0.8f);
    f.setParameter(1, 0.0f);
    f.setdrywet(1.0f);
    const testsupport::StereoBuffer in = testsupport::makeNoise(1000, 8);
    testsupport::StereoBuffer out = in;
    for (std::size_t pos = 0; pos < out.size(); pos += 37) {
        const int n = static_cast<int>(std::min<std::size_t>(37, out.size() - pos));
        f.blockprocess(out.left.data() + pos, out.right.data() + pos, n);
    }
    for (std::size_t i = 256; i < in.size(); ++i) {
        ASSERT_NEAR(0.5f * (in.left[i - 255] + in.left[i - 256]), out.left[i], 1e-6f) << i;
        ASSERT_NEAR(0.5f * (in.right[i - 255] + in.right[i - 256]), out.right[i], 1e-6f) << i;
    }
}

TEST(ZMFlanger, LfoPhases) {
    EffectContext ctx;
    ZMFlanger f(1, ctx.info);
    testsupport::StereoBuffer b = testsupport::makeNoise(512, 1);
    // After construction the LFO stands until Rate is set.
    f.blockprocess(b.left.data(), b.right.data(), 512);
    EXPECT_EQ(0.0f, f.phaseLeft);
    f.setParameter(0, 1.0f);
    f.blockprocess(b.left.data(), b.right.data(), 512);
    EXPECT_NE(0.0f, f.phaseLeft);
    // Width 1: the right LFO half a period away, within (-pi, pi].
    for (float left : {-3.0f, -1.0f, 0.0f, 0.5f, 2.0f, kPi}) {
        f.phaseLeft = left;
        f.setParameter(4, 1.0f);
        EXPECT_GT(f.phaseRight, -kPi) << left;
        EXPECT_LE(f.phaseRight, kPi) << left;
        EXPECT_NEAR(1.0f, std::fabs(std::remainder(f.phaseRight - left, 2.0f * kPi)) / kPi, 1e-6f) << left;
    }
    // "OFF" in sync mode freezes both phases.
    f.setAttribute(0, 1);
    f.setParameter(0, 0.0f);
    const float l = f.phaseLeft;
    const float r = f.phaseRight;
    f.blockprocess(b.left.data(), b.right.data(), 512);
    EXPECT_EQ(l, f.phaseLeft);
    EXPECT_EQ(r, f.phaseRight);
    // A block of 0 changes nothing; prepare and reset restart the phases.
    f.blockprocess(b.left.data(), b.right.data(), 0);
    EXPECT_EQ(l, f.phaseLeft);
    f.prepare();
    EXPECT_EQ(0.0f, f.phaseRight);
    EXPECT_EQ(f.offset, f.delayLeft);
}

}  // namespace zmflanger_test
