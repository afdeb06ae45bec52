/*
 * Checks the preference free functions and the recent-path list. Each test runs in a scoped user
 * folder with the application name set by ScopedZMLIBValues. Values written through the free
 * functions go to a store file named after the current application, so changing that name changes
 * the store. The recent helpers keep numbered keys under a prefix (prefix0, prefix1, and so on),
 * with the newest path at 0.
 */
#include "Shared/ZMLib/Preferences/ZMPreferences.h"

#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::ScopedUserFolders;
using testsupport::ScopedZMLIBValues;

namespace {

// A key that is not stored reads as "<missing>", so empty slots can be compared like any other
// string.
std::string entry(ZMRegistry& registry, const std::string& key) {
    char out[kZMPreferenceTextSize];
    return registry.getkeyvalue(key.c_str(), out) ? std::string(out) : std::string("<missing>");
}

}  // namespace

TEST(ZMPreferences, FreeFunctionsUseTheApplicationNameOfEachCall) {
    ScopedUserFolders folders;
    ScopedZMLIBValues app("Omnifold");
    ASSERT_TRUE(setkeyvalue("zoom", 3));
    ASSERT_TRUE(setkeyvalue("name", "text"));
    const unsigned char bytes[] = {0, 7};
    ASSERT_TRUE(setkeyvalue("blob", bytes, 2));
    // Writing the first value creates the application's store file.
    EXPECT_TRUE(std::filesystem::exists(folders.storeFile("com.orvaneaudio.Omnifold")));

    EXPECT_EQ(3, getkeyvalue("zoom"));
    int n = 0;
    EXPECT_TRUE(getkeyvalue("zoom", &n));
    EXPECT_EQ(3, n);
    char out[kZMPreferenceTextSize];
    EXPECT_TRUE(getkeyvalue("name", out));
    EXPECT_STREQ("text", out);
    unsigned char* data = nullptr;
    unsigned length = 0;
    // The caller owns the returned buffer and frees it with delete[].
    ASSERT_TRUE(getkeyvalue("blob", &data, &length));
    EXPECT_EQ(2u, length);
    EXPECT_EQ(7, data[1]);
    delete[] data;

    EXPECT_EQ(0, getkeyvalue("missing"));
    // A key that holds text reads as 0 when asked for as an integer.
    EXPECT_EQ(0, getkeyvalue("name"));

    // Another application name is another store.
    ZMLIB::setApplicationName("Other");
    EXPECT_EQ(0, getkeyvalue("zoom"));
    EXPECT_FALSE(getkeyvalue("name", out));
}

TEST(ZMPreferences, RecentEntryMovesAStoredPathToTheFront) {
    ScopedUserFolders folders;
    ScopedZMLIBValues app("Omnifold");
    ZMRegistry registry("Omnifold");
    for (int i = 0; i < 10; ++i)
        registry.setkeyvalue(("recent" + std::to_string(i)).c_str(), ("/f" + std::to_string(i)).c_str());

    char path[] = "/f3";
    // The stored /f3 moves to slot 0 and /f0 to /f2 each move down one slot to fill its place.
    // Slots 4 to 9 stay as they were, and recent10 is still not written.
    setRecentEntry("recent", path, 10);
    const std::vector<std::string> expected = {"/f3", "/f0", "/f1", "/f2", "/f4",      "/f5",
                                               "/f6", "/f7", "/f8", "/f9", "<missing>"};
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(expected[i], entry(registry, "recent" + std::to_string(i))) << i;

    // A new path moves entries 0 ... 9 to 1 ... 10.
    char fresh[] = "/new";
    setRecentEntry("recent", fresh, 10);
    const std::vector<std::string> shifted = {"/new", "/f3", "/f0", "/f1", "/f2", "/f4",
                                              "/f5",  "/f6", "/f7", "/f8", "/f9"};
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(shifted[i], entry(registry, "recent" + std::to_string(i))) << i;

    // The path already in front stays alone there.
    setRecentEntry("recent", fresh, 10);
    EXPECT_EQ("/new", entry(registry, "recent0"));
    EXPECT_EQ("/f3", entry(registry, "recent1"));

    // Gaps are not filled from missing entries; a null path does nothing.
    setRecentEntry("gap", fresh, 3);
    EXPECT_EQ("/new", entry(registry, "gap0"));
    EXPECT_EQ("<missing>", entry(registry, "gap1"));
    // A null path leaves the list as it is.
    setRecentEntry("recent", nullptr, 10);
    EXPECT_EQ("/new", entry(registry, "recent0"));
}

TEST(ZMPreferences, RecentListSkipsMissingKeys) {
    ScopedUserFolders folders;
    ScopedZMLIBValues app("Omnifold");
    for (int i : {0, 2, 4, 5})
        setkeyvalue(("list" + std::to_string(i)).c_str(), ("/p" + std::to_string(i)).c_str());
    // The list is appended to, not cleared. Keys 1 and 3 are skipped because they are missing, and
    // list5 is written but lies past the five slots 0 to 4 that are read, so it is not returned.
    std::vector<std::string> list = {"kept"};
    EXPECT_TRUE(getZMRecentList("list", &list, 5));
    EXPECT_EQ((std::vector<std::string>{"kept", "/p0", "/p2", "/p4"}), list);
    // A null list makes the call return false.
    EXPECT_FALSE(getZMRecentList("list", nullptr, 5));
}
