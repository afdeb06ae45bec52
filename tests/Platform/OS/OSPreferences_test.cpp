/*
 * Exercises the per-identifier preferences store through OSPreferences. A value has a kind, text
 * or data, and the tests cover how setValue, copyValue, removeValue and integerValue round-trip
 * it. ScopedUserFolders supplies a private HOME and config folder for each test, and
 * ScopedFileFaults makes chosen file steps fail. Several tests use the store file itself as
 * evidence. A changed inode shows the file was replaced by rename, and hand-edited or cut files
 * show that each read parses the file again. A garbled file reads as empty and is moved aside on
 * the next write.
 */
#include "Platform/OS/OSPreferences.h"

#include "tests/support/FileFaults.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <string>

using testsupport::ScopedFileFaults;
using testsupport::ScopedUserFolders;

namespace {

const std::string kId = "com.example.Test";

// These helpers build a Value of each kind, so the same bytes can be stored as text or as data and
// compared with their kind.
OSPreferences::Value text(std::string s) {
    return {OSPreferences::Kind::text, std::move(s)};
}
OSPreferences::Value data(std::string s) {
    return {OSPreferences::Kind::data, std::move(s)};
}

// Returns inode 0 when the file cannot be stat'ed. Comparing inodes before and after a write tells
// a rename-replaced file from one rewritten in place.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string fileText(const std::string& path) {
    const auto bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::string& path, const std::string& s) {
    testsupport::writeFileBytes(path, std::vector<unsigned char>(s.begin(), s.end()));
}

}  // namespace

TEST(OSPreferences, StoreFileFollowsTheEnvironment) {
    ScopedUserFolders folders;
    EXPECT_EQ(folders.configHome() + "/" + kId + ".prefs", OSPreferences::storePath(kId));

    // Only an absolute XDG_CONFIG_HOME counts; otherwise HOME/.config.
    for (const char* xdg : {"relative/config", ""}) {
        // A relative or empty XDG_CONFIG_HOME is ignored just like an unset one, and the store
        // falls back to HOME/.config.
        folders.setVariable("XDG_CONFIG_HOME", std::string(xdg));
        EXPECT_EQ(folders.home() + "/.config/" + kId + ".prefs", OSPreferences::storePath(kId)) << xdg;
    }
    folders.setVariable("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(folders.home() + "/.config/" + kId + ".prefs", OSPreferences::storePath(kId));
    // The missing .config folder is made on the first write.
    ASSERT_TRUE(OSPreferences::setValue(kId, "k", text("v")));
    // The store creates the .config folder itself, and with owner-only permissions 0700.
    struct stat st {};
    ASSERT_EQ(0, ::stat((folders.home() + "/.config").c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);

    // Without HOME no store path can be formed, so the path is empty and both writing and reading
    // fail.
    folders.setVariable("HOME", std::nullopt);
    EXPECT_EQ("", OSPreferences::storePath(kId));
    EXPECT_FALSE(OSPreferences::setValue(kId, "k", text("v")));
    EXPECT_FALSE(OSPreferences::copyValue(kId, "k"));
}

TEST(OSPreferences, IdentifiersThatCannotNameAFileAreRefused) {
    ScopedUserFolders folders;
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "a/b", "../up", std::string("a\0b", 3)}) {
        EXPECT_EQ("", OSPreferences::storePath(id)) << id;
        EXPECT_FALSE(OSPreferences::setValue(id, "k", text("v"))) << id;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folders.configHome()));
}

TEST(OSPreferences, TextAndDataRoundTripWithTheirKind) {
    ScopedUserFolders folders;
    const std::string awkward = std::string("tab\there\nline\\back\r\x7f end\x01", 24);
    // The explicit length keeps the leading NUL byte, so the data value really starts with a zero
    // byte.
    const std::string bytes = std::string("\0\x01\xff\n\t\\", 6);
    ASSERT_TRUE(OSPreferences::setValue(kId, "plain", text("value")));
    ASSERT_TRUE(OSPreferences::setValue(kId, awkward, text(awkward)));
    ASSERT_TRUE(OSPreferences::setValue(kId, "blob", data(bytes)));
    ASSERT_TRUE(OSPreferences::setValue(kId, "empty", data("")));
    ASSERT_TRUE(OSPreferences::setValue(kId, "unicode", text("Grüße ✓")));

    EXPECT_EQ(text("value"), OSPreferences::copyValue(kId, "plain"));
    EXPECT_EQ(text(awkward), OSPreferences::copyValue(kId, awkward));
    EXPECT_EQ(data(bytes), OSPreferences::copyValue(kId, "blob"));
    EXPECT_EQ(data(""), OSPreferences::copyValue(kId, "empty"));
    EXPECT_EQ(text("Grüße ✓"), OSPreferences::copyValue(kId, "unicode"));
    EXPECT_FALSE(OSPreferences::copyValue(kId, "missing"));

    // Replacing changes the kind too; removing makes the key missing.
    ASSERT_TRUE(OSPreferences::setValue(kId, "blob", text("now text")));
    EXPECT_EQ(text("now text"), OSPreferences::copyValue(kId, "blob"));
    ASSERT_TRUE(OSPreferences::removeValue(kId, "blob"));
    EXPECT_FALSE(OSPreferences::copyValue(kId, "blob"));
    // Removing a key that is already missing still reports success.
    EXPECT_TRUE(OSPreferences::removeValue(kId, "blob"));

    // Each identifier has its own file.
    EXPECT_FALSE(OSPreferences::copyValue("com.example.Other", "plain"));
}

TEST(OSPreferences, IntegersAreDecimalTexts) {
    ScopedUserFolders folders;
    struct Case {
        OSPreferences::Value stored;
        std::optional<int> read;
    };
    // Text is read as a decimal int with an optional sign and leading zeros. Surrounding spaces,
    // trailing characters, a fraction, an empty text and a lone sign are refused, as is any value
    // outside int range. A data value is refused even when its bytes are digits.
    const Case cases[] = {
        {text("42"), 42},
        {text("-7"), -7},
        {text("+3"), 3},
        {text("007"), 7},
        {text("2147483647"), 2147483647},
        {text("-2147483648"), -2147483647 - 1},
        {text("2147483648"), std::nullopt},
        {text("99999999999999999999"), std::nullopt},
        {text(""), std::nullopt},
        {text("-"), std::nullopt},
        {text(" 1"), std::nullopt},
        {text("1 "), std::nullopt},
        {text("4x"), std::nullopt},
        {text("1.5"), std::nullopt},
        {data("42"), std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OSPreferences::setValue(kId, "n", c.stored));
        EXPECT_EQ(c.read, OSPreferences::integerValue(kId, "n")) << c.stored.bytes;
    }
    EXPECT_EQ(std::nullopt, OSPreferences::integerValue(kId, "missing"));
}

TEST(OSPreferences, ChangesReplaceTheFileByRenameAndFailuresKeepTheOldOne) {
    ScopedUserFolders folders;
    const std::string file = OSPreferences::storePath(kId);
    ASSERT_TRUE(OSPreferences::setValue(kId, "a", text("1")));
    const ino_t first = inodeOf(file);
    ASSERT_TRUE(OSPreferences::setValue(kId, "b", text("2")));
    EXPECT_NE(first, inodeOf(file)) << "the file was rewritten in place";

    const std::string before = fileText(file);
    // Each plan makes one step of a write fail. Both setting and removing must then report failure
    // and leave the old file byte for byte.
    const OSFileFaultPlan plans[] = {ScopedFileFaults::failWrite(1), ScopedFileFaults::failClose(),
                                     ScopedFileFaults::failRename(), ScopedFileFaults::failCreate()};
    for (const OSFileFaultPlan& plan : plans) {
        ScopedFileFaults faults(plan);
        EXPECT_FALSE(OSPreferences::setValue(kId, "a", text("changed")));
        EXPECT_FALSE(OSPreferences::removeValue(kId, "b"));
    }
    EXPECT_EQ(before, fileText(file));
    EXPECT_EQ(text("1"), OSPreferences::copyValue(kId, "a"));
    EXPECT_EQ(text("2"), OSPreferences::copyValue(kId, "b"));
    // No temporary files are left beside the store.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folders.configHome()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{kId + ".prefs"}, names);
}

TEST(OSPreferences, OnlyAChangedValueRewritesTheFile) {
    ScopedUserFolders folders;
    const std::string file = OSPreferences::storePath(kId);
    ASSERT_TRUE(OSPreferences::setValue(kId, "a", text("1")));
    // A write that would not change the stored bytes or kind leaves the file untouched. Storing
    // the same bytes under the other kind, "2" as data over text "2", counts as a change.
    struct Case {
        const char* what;
        bool (*store)();
        bool rewrites;
    } cases[] = {
        {"the same text", [] { return OSPreferences::setValue(kId, "a", text("1")); }, false},
        {"removing a missing key", [] { return OSPreferences::removeValue(kId, "b"); }, false},
        {"another text", [] { return OSPreferences::setValue(kId, "a", text("2")); }, true},
        {"the same bytes as data", [] { return OSPreferences::setValue(kId, "a", data("2")); }, true},
        {"a new key", [] { return OSPreferences::setValue(kId, "b", text("")); }, true},
    };
    for (const Case& c : cases) {
        const ino_t before = inodeOf(file);
        EXPECT_TRUE(c.store()) << c.what;
        EXPECT_EQ(c.rewrites, before != inodeOf(file)) << c.what;
    }
    EXPECT_EQ(data("2"), OSPreferences::copyValue(kId, "a"));
    EXPECT_EQ(text(""), OSPreferences::copyValue(kId, "b"));
}

TEST(OSPreferences, ChangesMadeElsewhereAreSeenAtTheNextRead) {
    ScopedUserFolders folders;
    ASSERT_TRUE(OSPreferences::setValue(kId, "a", text("1")));
    const std::string file = OSPreferences::storePath(kId);
    std::string s = fileText(file);
    // The value is edited directly in the file's text. The next read sees 9, so values are not
    // kept cached from the earlier write.
    s.replace(s.find("\t1\n"), 3, "\t9\n");
    writeText(file, s);
    EXPECT_EQ(text("9"), OSPreferences::copyValue(kId, "a"));
}

TEST(OSPreferences, TruncatedOrGarbledFilesReadAsEmpty) {
    ScopedUserFolders folders;
    ASSERT_TRUE(OSPreferences::setValue(kId, "alpha", text("first value")));
    ASSERT_TRUE(OSPreferences::setValue(kId, "beta", data("\x01\x02")));
    ASSERT_TRUE(OSPreferences::setValue(kId, "gamma", text("x\ty")));
    const std::string file = OSPreferences::storePath(kId);
    const std::string whole = fileText(file);

    // Every proper prefix of a valid file, from empty up to one byte short, must read as empty for
    // the keys.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        writeText(file, whole.substr(0, n));
        EXPECT_FALSE(OSPreferences::copyValue(kId, "alpha")) << "cut at " << n;
        EXPECT_FALSE(OSPreferences::copyValue(kId, "gamma")) << "cut at " << n;
    }

    // Going by these cases, a valid file has this header line, then one line per value of the form
    // kind tab key tab value, and ends with an end line that carries the count of values. Data is
    // written as hex pairs and text uses backslash escapes. Any broken rule makes the whole file
    // unreadable.
    const std::string header = "stepcairn-preferences 1\n";
    const std::string garbled[] = {
        "",
        std::string("\x00\x01\x02\xff garbage\n", 13),
        "stepcairn-preferences 2\nt\ta\t1\nend\t1\n",
        header + "t\ta\t1\nend\t2\n",           // count does not match
        header + "t\ta\t1\nend\t1\nextra\n",    // text after the end
        header + "t\ta\t1\n",                   // no end line
        header + "x\ta\t1\nend\t1\n",           // unknown kind
        header + "t\ta\t1\t2\nend\t1\n",        // extra field
        header + "t\ta\nend\t1\n",              // missing field
        header + "t\ta\\x4\t1\nend\t1\n",       // short escape
        header + "t\ta\t\\q1\nend\t1\n",        // unknown escape
        header + "d\ta\t123\nend\t1\n",         // odd hex
        header + "d\ta\tzz\nend\t1\n",          // not hex
        header + "t\ta\t1\nt\ta\t2\nend\t2\n",  // key twice
        header + "t\ta\t1\r\nend\t1\n",         // control byte in a field
        header + "t\ta\t1\nend\t-1\n",
        header + "t\ta\t1\nend\t1",  // last line cut
    };
    for (const std::string& g : garbled) {
        writeText(file, g);
        EXPECT_FALSE(OSPreferences::copyValue(kId, "a")) << g;
        EXPECT_FALSE(OSPreferences::integerValue(kId, "a")) << g;
    }

    // A garbled store is kept aside, with one line that says so, and
    // replaced whole by the next write; a second one does not replace the
    // first one kept.
    for (const char* kept : {".damaged", ".damaged.2"}) {
        writeText(file, garbled[3]);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(OSPreferences::setValue(kId, "fresh", text("ok")));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text("ok"), OSPreferences::copyValue(kId, "fresh"));
        EXPECT_EQ(garbled[3], fileText(file + kept));
        // Exactly one line on standard error, and it names where the damaged file was kept.
        EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
        EXPECT_NE(std::string::npos, said.find(file + kept)) << said;
    }
}

TEST(OSPreferences, AStoreThatCannotBeReadIsNeverReplaced) {
    ScopedUserFolders folders;
    ASSERT_TRUE(OSPreferences::setValue(kId, "a", text("1")));
    const std::string file = OSPreferences::storePath(kId);
    // Mode 0200 makes the file write-only for its owner. A user that can still read it, such as
    // root, cannot set up this case, so the test is skipped.
    ASSERT_EQ(0, ::chmod(file.c_str(), 0200));
    if (::access(file.c_str(), R_OK) == 0) {
        ::chmod(file.c_str(), 0600);
        GTEST_SKIP() << "this user reads every file (root): an unreadable store cannot be made";
    }
    // A store that cannot be read is not treated as garbled. The write fails instead of replacing
    // it, so the existing value a survives and no .damaged copy is made.
    EXPECT_FALSE(OSPreferences::setValue(kId, "b", text("2")));
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(text("1"), OSPreferences::copyValue(kId, "a"));
    EXPECT_FALSE(std::filesystem::exists(file + ".damaged"));
}
