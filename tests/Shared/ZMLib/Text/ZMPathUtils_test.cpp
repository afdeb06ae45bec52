/*
 * Checks the path helpers, most of which edit a char buffer in place. They pull out the folder,
 * file name, extension and directory, move one directory up, add or remove a trailing separator or
 * extension within a size limit, and compare extensions. Both '/' and '\\' count as separators.
 * The inPlace helper fills a 128-byte buffer with '#', copies the input in, runs the function with
 * a claimed size, and then checks that the byte at that size is still '#'. A write past the stated
 * size is caught that way.
 */
#include "Shared/ZMLib/Text/ZMPathUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs an in-place path function on a copy of input in a buffer whose bytes
// after the text are poisoned, and checks the buffer's end stays untouched.
template <typename Fn>
std::string inPlace(const char* input, Fn fn, unsigned long size = 64) {
    // Inputs and the claimed size must stay below 128 so that the guard byte lies inside the
    // buffer.
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, input);
    fn(buffer, size);
    EXPECT_EQ('#', buffer[size]) << "wrote past the buffer for " << input;
    return buffer;
}

TEST(PathUtils, FolderName) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // The folder is the segment before the last separator. With fewer than two separators, as in
    // "a/b" or "/a", the path comes back whole, and "//" gives an empty name.
    const Case cases[] = {
        {"/a/b/c.zmS", "b"},
        {"/a/b/", "b"},
        {"a\\b\\c.zmS", "b"},
        {"/a/b\\c", "b"},
        {"a/b", "a/b"},
        {"name.zmS", "name.zmS"},
        {"", ""},
        {"/a", "/a"},
        {"//", ""},
        {"/presets/Drums/Kick 1.zmS", "Drums"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.folder, getFolderName(c.path)) << c.path;
}

TEST(PathUtils, FileExtension) {
    // The extension runs from the last dot and keeps the dot, so "c." gives ".".
    EXPECT_EQ(".zmS", getFileExtension("/a/b/c.zmS"));
    EXPECT_EQ(".gz", getFileExtension("c.tar.gz"));
    EXPECT_EQ("", getFileExtension("/a/b/c"));
    EXPECT_EQ(".", getFileExtension("c."));
}

TEST(PathUtils, InPlaceNameFunctions) {
    struct Case {
        const char* input;
        const char* name;
        const char* ext;
        const char* dir;
    };
    // The name is cut at its first dot, so "v.1.wav" gives "v", while the extension starts at the
    // last dot. A leading dot keeps the whole name. With no dot, the extension is the whole input,
    // and a single leading separator leaves no directory.
    const Case cases[] = {
        {"/a/b/c.zmS", "c", ".zmS", "/a/b/"},        {"C:\\p\\v.1.wav", "v", ".wav", "C:\\p\\"},
        {"/a/.hidden", ".hidden", ".hidden", "/a/"}, {"plain", "plain", "plain", ""},
        {"/file.txt", "file", ".txt", ""},           {"dir/", "", "dir/", "dir/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.name, inPlace(c.input, [](char* p, unsigned long) { getfilename(p); })) << c.input;
        EXPECT_EQ(c.ext, inPlace(c.input, [](char* p, unsigned long) { getextension(p); })) << c.input;
        EXPECT_EQ(c.dir, inPlace(c.input, [](char* p, unsigned long) { getpathfromfilepath(p); })) << c.input;
    }
    const std::string longName(100, 'n');
    // A 100-character name is cut to kZMFileNameMaxChars.
    EXPECT_EQ(kZMFileNameMaxChars,
              inPlace(("/x/" + longName + ".zmS").c_str(), [](char* p, unsigned long) { getfilename(p); }, 120).size());
    // The extension is cut to 15 characters including its dot.
    EXPECT_EQ(".abcdefghijklmn", inPlace("f.abcdefghijklmnopq", [](char* p, unsigned long) { getextension(p); }));
}

TEST(PathUtils, OneDirUpAndSeparators) {
    char path[32] = "/a/b/";
    // oneDirUp cuts at the last separator and returns the new length. A path whose only separator
    // is at index 0 is left alone and gives 0.
    EXPECT_EQ(4, oneDirUp(path));
    EXPECT_STREQ("/a/b", path);
    EXPECT_EQ(2, oneDirUp(path));
    EXPECT_STREQ("/a", path);
    EXPECT_EQ(0, oneDirUp(path));
    EXPECT_STREQ("/a", path);

    EXPECT_EQ("/a/", inPlace("/a", [](char* p, unsigned long n) { EXPECT_TRUE(catseperatorifnotthere(p, n)); }));
    EXPECT_EQ("/a/", inPlace("/a/", [](char* p, unsigned long n) { EXPECT_FALSE(catseperatorifnotthere(p, n)); }));
    // An empty path gets no separator.
    EXPECT_EQ("", inPlace("", [](char* p, unsigned long n) { EXPECT_FALSE(catseperatorifnotthere(p, n)); }));
    // No room for the separator and the terminator: unchanged.
    EXPECT_EQ("/ab", inPlace(
                         "/ab", [](char* p, unsigned long n) { EXPECT_FALSE(catseperatorifnotthere(p, n)); }, 4));
    // Five bytes fit "/ab/" plus its terminator.
    EXPECT_EQ("/ab/", inPlace(
                          "/ab", [](char* p, unsigned long n) { EXPECT_TRUE(catseperatorifnotthere(p, n)); }, 5));

    char trail[8] = "/a//";
    // Only one trailing separator is removed.
    EXPECT_TRUE(killseperatorifhere(trail));
    EXPECT_STREQ("/a/", trail);
    char none[8] = "/a";
    EXPECT_FALSE(killseperatorifhere(none));
    EXPECT_STREQ("/a", none);
}

TEST(PathUtils, ExtensionComparisonSkipsTheFirstCharacter) {
    struct Case {
        const char* name;
        const char* ext;
        bool compare;
        bool has;
    };
    const Case cases[] = {
        {"ab.zmS", ".zmS", true, true},    {"ab.zmS", "zmS", true, true},   // only "mS" is compared
        {"ab.xmS", "zmS", true, true},                                      // the differing first character is skipped
        {"ab.zmS", ".zmX", false, false},  {"a.zmS", ".zmS", true, false},  // the dot must lie at index 2 or more
        {"zmS", ".zmS", false, false},                                      // shorter than ext
        {"/p/ab/zmS", "zmS", true, false},                                  // no dot before the separator
        {"ab.c", "", true, true},          {"ab.c", nullptr, true, true},
        {"abc", "", true, false},          {"dir.x/file", "", true, false},
    };
    // compareextension only compares the tail after the first character of ext. hasExtension also
    // needs a dot at index 2 or later with no separator after it. A null or empty ext matches any
    // name for compareextension but needs such a dot for hasExtension.
    for (const Case& c : cases) {
        const char* ext = c.ext ? c.ext : "(null)";
        EXPECT_EQ(c.compare, compareextension(c.name, c.ext)) << c.name << " " << ext;
        EXPECT_EQ(c.has, hasExtension(c.name, c.ext)) << c.name << " " << ext;
    }
    // A null name never matches.
    EXPECT_FALSE(compareextension(nullptr, "zmS"));
    EXPECT_FALSE(hasExtension(nullptr, "zmS"));
}

TEST(PathUtils, CatExtensionIfNotThere) {
    // A dot and the extension are appended when the name lacks them.
    EXPECT_EQ("a.zmS",
              inPlace("a", [](char* p, unsigned long n) { EXPECT_TRUE(catextensionifnotthere(p, "zmS", n)); }));
    EXPECT_EQ("a.zmS",
              inPlace("a.zmS", [](char* p, unsigned long n) { EXPECT_FALSE(catextensionifnotthere(p, "zmS", n)); }));
    // "a.xmS" already passes the comparison because the differing first character is skipped, so
    // nothing is added.
    EXPECT_EQ("a.xmS",
              inPlace("a.xmS", [](char* p, unsigned long n) { EXPECT_FALSE(catextensionifnotthere(p, "zmS", n)); }));
    // Needs 6 bytes: too small a buffer leaves the path as it was.
    EXPECT_EQ("a", inPlace(
                       "a", [](char* p, unsigned long n) { EXPECT_FALSE(catextensionifnotthere(p, "zmS", n)); }, 5));
    // Six bytes hold "a.zmS" and its terminator.
    EXPECT_EQ("a.zmS", inPlace(
                           "a", [](char* p, unsigned long n) { EXPECT_TRUE(catextensionifnotthere(p, "zmS", n)); }, 6));
}

}  // namespace
