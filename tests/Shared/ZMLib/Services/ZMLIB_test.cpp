#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

TEST(ZMLIB, StartsUndefinedWithPresetVersionZeroAndTakesNewValues)
{
    EXPECT_STREQ("undefined", ZMLIB::getApplicationName());
    EXPECT_EQ(0, ZMLIB::getPresetVersion());
    {
        testsupport::ScopedZMLIBValues values("Stepcairn", 15);
        EXPECT_STREQ("Stepcairn", ZMLIB::getApplicationName());
        EXPECT_EQ(15, ZMLIB::presetversion);
    }
    EXPECT_EQ("undefined", ZMLIB::applicationName);
}
