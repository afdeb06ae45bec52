/*
 * Checks which folder osUserDataFolder returns for each pairing of XDG_DATA_HOME and HOME, each
 * set or unset per case through ScopedUserFolders.
 */
#include "Platform/OS/OSUserFolders.h"

#include "tests/support/ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using testsupport::ScopedUserFolders;

TEST(OSUserFolders, TheDataFolderComesFromXdgDataHomeElseHome) {
    struct Case {
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        std::string folder;
    };
    // Trailing slashes are trimmed except on the root; with no usable HOME, or a relative one, the
    // result is empty.
    const Case cases[] = {
        {"/d/share", "/h", "/d/share"},          {"/d/share//", "/h", "/d/share"}, {"/", "/h", "/"},
        {std::nullopt, "/h", "/h/.local/share"}, {"", "/h/", "/h/.local/share"},  // empty counts as unset
        {"rel/share", "/h", "/h/.local/share"},                                   // a relative folder is ignored
        {std::nullopt, "/", "/.local/share"},    {std::nullopt, std::nullopt, ""}, {std::nullopt, "home", ""},
    };
    for (const Case& c : cases) {
        ScopedUserFolders folders;
        folders.setVariable("XDG_DATA_HOME", c.dataHome);
        folders.setVariable("HOME", c.home);
        // The message shows both inputs, with "unset" standing for a missing variable.
        EXPECT_EQ(c.folder, osUserDataFolder()) << c.dataHome.value_or("unset") << " " << c.home.value_or("unset");
    }
}
