/*
 * Tests ZMLIB's global product values and its init. init stores the version, preset version and
 * application name, fills the pure square tables, reseeds the library's random start, and reports
 * mismatched library or toolkit versions through the message sink. Because all of this is global
 * state, SavedLibraryState puts the values back after each test. The tests seed the random
 * generator beforehand so the expected seed can be computed.
 */
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

TEST(ZMLIB, StartsUndefinedWithPresetVersionZeroAndTakesNewValues) {
    EXPECT_STREQ("undefined", ZMLIB::getApplicationName());
    EXPECT_EQ(0, ZMLIB::getPresetVersion());
    {
        testsupport::ScopedZMLIBValues values("Stepcairn", 15);
        EXPECT_STREQ("Stepcairn", ZMLIB::getApplicationName());
        EXPECT_EQ(15, ZMLIB::presetversion);
    }
    // Once the scoped values end, the name is back to its start value.
    EXPECT_EQ("undefined", ZMLIB::applicationName);
}

namespace {

// Keeps every value init writes and puts them back afterwards.
struct SavedLibraryState {
    testsupport::ScopedZMLIBValues values{ZMLIB::applicationName, ZMLIB::presetversion};
    std::string version = ZMLIB::version;
    // Saved because init overwrites randStart with a fresh rand() result.
    std::int32_t seed = ZMLIB::randStart;
    ~SavedLibraryState() {
        ZMLIB::version = version;
        ZMLIB::randStart = seed;
    }
};

}  // namespace

TEST(ZMLIB, InitTakesTheProductValuesFillsTheSquareTablesAndReseeds) {
    SavedLibraryState saved;
    testsupport::RecordingMessageSink sink;
    // Zeroed first so the checks below prove that init wrote the tables.
    std::fill(std::begin(pureSquare), std::end(pureSquare), 0.0f);
    std::fill(std::begin(pureSquareStep), std::end(pureSquareStep), 0.0f);

    // The first rand() after srand(7) is the value init should store; reseeding with 7 makes init
    // draw that same value.
    std::srand(7);
    const int expectedSeed = std::rand();
    std::srand(7);
    ZMAppData data{"1.000.000", 15, "Stepcairn"};
    // 1 and true match the compiled library version and the toolkit check, so no message is
    // raised.
    ZMLIB::init(data, 1, true);

    EXPECT_STREQ("1.000.000", ZMLIB::getVersion());
    EXPECT_EQ(15, ZMLIB::getPresetVersion());
    EXPECT_STREQ("Stepcairn", ZMLIB::getApplicationName());
    EXPECT_EQ(expectedSeed, ZMLIB::randStart);
    EXPECT_TRUE(sink.messages.empty());

    // The period is 1024: the first half is +1 and the second half -1, and index 1024 repeats +1
    // so the step table can look one past the end.
    EXPECT_EQ(1.0f, pureSquare[0]);
    EXPECT_EQ(1.0f, pureSquare[511]);
    EXPECT_EQ(-1.0f, pureSquare[512]);
    EXPECT_EQ(-1.0f, pureSquare[1023]);
    EXPECT_EQ(1.0f, pureSquare[1024]);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(pureSquare[i + 1] - pureSquare[i], pureSquareStep[i]) << i;
    EXPECT_EQ(-2.0f, pureSquareStep[511]);
    EXPECT_EQ(2.0f, pureSquareStep[1023]);
}

TEST(ZMLIB, InitComplainsAboutMismatchedVersions) {
    struct Case {
        int libVersion;
        bool kitOk;
        std::vector<std::string> texts;
    } cases[] = {
        {1, true, {}},
        {2, true, {"compiled lib version does not match!"}},
        {1, false, {"vstgui mismatch compiled 1 , init 0  "}},
        {0, false, {"compiled lib version does not match!", "vstgui mismatch compiled 1 , init 0  "}},
    };
    // Each mismatch adds its own text with the library check first, so both texts appear in that
    // order when both are wrong; the application name is stored either way.
    for (const Case& c : cases) {
        SavedLibraryState saved;
        testsupport::RecordingMessageSink sink;
        ZMAppData data{"9", 3, "Lib"};
        ZMLIB::init(data, c.libVersion, c.kitOk);
        EXPECT_EQ(c.texts, sink.texts()) << c.libVersion << " " << c.kitOk;
        EXPECT_STREQ("Lib", ZMLIB::getApplicationName());
    }
}
