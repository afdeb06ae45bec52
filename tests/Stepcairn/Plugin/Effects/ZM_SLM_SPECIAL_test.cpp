#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(SlmSpecial, DefaultsOfARecord) {
    const ZM_SLM_SPECIAL slot;
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(k == 4 ? 1.0f : 0.0f, slot.motions[k].startValue);
        EXPECT_EQ(0.5f, slot.motions[k].endValue);
        EXPECT_EQ(0.25f, slot.motions[k].motionParam1);
        EXPECT_EQ(0.25f, slot.motions[k].motionParam2);
        EXPECT_EQ(kMotionStatic, slot.motions[k].mode);
        EXPECT_FALSE(slot.hasAttribute(k));
    }
    EXPECT_EQ(0, slot.type);
}

TEST(SlmSpecial, CopiesAreWholeAndIndependent) {
    static_assert(std::is_trivially_copyable_v<ZM_SLM_SPECIAL>);
    ZM_SLM_SPECIAL slot;
    slot.type = 7;
    slot.motions[2] = {0.1f, 0.9f, 0.3f, 0.7f, kMotionSteppedRandom};
    slot.setAttribute(3, 5);
    ZM_SLM_SPECIAL copy = slot;
    EXPECT_EQ(slot, copy);
    slot.setAttribute(3, 6);
    slot.setAttribute(0, 1);
    slot.motions[2].startValue = 0.2f;
    slot.type = 8;
    EXPECT_EQ(std::optional<int>(5), copy.findAttribute(3));
    EXPECT_FALSE(copy.hasAttribute(0));
    EXPECT_EQ(0.1f, copy.motions[2].startValue);
    EXPECT_EQ(7, copy.type);
    copy = slot;
    EXPECT_EQ(slot, copy);
}

TEST(SlmSpecial, AttributeKeysZeroToFour) {
    ZM_SLM_SPECIAL slot;
    // A read of a missing key adds it with choice 0.
    EXPECT_EQ(0, slot.getAttribute(3));
    EXPECT_EQ(std::optional<int>(0), slot.findAttribute(3));
    slot.setAttribute(1, 4);
    slot.setAttribute(1, 2);  // overwrites
    EXPECT_EQ(2, slot.getAttribute(1));

    // Keys a chunk cannot carry are refused, reading or writing.
    const ZM_SLM_SPECIAL before = slot;
    for (int key : {-1, 5, 100}) {
        slot.setAttribute(key, 9);
        EXPECT_EQ(0, slot.getAttribute(key)) << key;
        EXPECT_FALSE(slot.hasAttribute(key)) << key;
        EXPECT_EQ(std::nullopt, slot.findAttribute(key)) << key;
        slot.removeAttribute(key);
    }
    EXPECT_EQ(before, slot);

    slot.resetAttributes();  // keys stay, choices 0
    EXPECT_EQ(std::optional<int>(0), slot.findAttribute(1));
    EXPECT_TRUE(slot.hasAttribute(3));
    EXPECT_FALSE(slot.hasAttribute(0));
    slot.removeAttribute(1);
    EXPECT_FALSE(slot.hasAttribute(1));
    slot.clearAttributes();
    EXPECT_FALSE(slot.hasAttribute(3));
}

TEST(SlmSpecial, ResetModesLeavesValues) {
    ZM_SLM_SPECIAL slot;
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k)
        slot.motions[k] = {0.3f, 0.6f, 0.1f, 0.2f, 10 + k};
    slot.resetModes();
    for (const ZMParamMotion& m : slot.motions) {
        EXPECT_EQ(kMotionStatic, m.mode);
        EXPECT_EQ(0.3f, m.startValue);
        EXPECT_EQ(0.6f, m.endValue);
    }
}
