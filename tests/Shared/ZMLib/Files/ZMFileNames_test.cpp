/*
 * Checks the file-name helpers against tables of cases. The first test covers taking the name from
 * a path, with and without its extension. The other two cover replacing an extension in place
 * within a byte limit. Both "/" and "\" end a folder part. The buffer tests fill the array with
 * '#' before copying the path in, so any write beyond the stated limit shows as a changed byte.
 */
#include "Shared/ZMLib/Files/ZMFileNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The last two rows show that a path ending in a separator and an empty path both give an empty
// name, not the folder's name.
TEST(ZMFileNames, NamesOfPaths) {
    struct Case {
        const char* path;
        const char* with;
        const char* without;
    };
    const Case cases[] = {
        {"a/b.c/d", "d", "d"},
        {"C:\\x\\y.wav", "y.wav", "y"},
        {"/p/song.old.zmS", "song.old.zmS", "song.old"},
        {"/mixed\\sep/last.zmS", "last.zmS", "last"},
        {"plain", "plain", "plain"},
        {"/folder/", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.with, getFileNameWithExtension(c.path)) << c.path;
        EXPECT_EQ(c.without, getFileNameWithoutExtension(c.path)) << c.path;
    }
}

TEST(ZMFileNames, StripAndRepairExtension) {
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    const Case cases[] = {
        {"/x/song.old.zmS", "zmS", "/x/song.zmS"},
        {"/x/song", ".wav", "/x/song.wav"},
        {"/x.y/song", "wav", "/x.y/song.wav"},  // the folder's dot stays
        {"/x/song.zmS", "zmS", "/x/song.zmS"},
        {"ab.c", "x", "ab.x"},                    // last dot at index 2
        {"a.b", "x", "a.b.x"},                    // at index 1: kept
        {"C:\\x\\y.old", "wav", "C:\\x\\y.wav"},  // cut after the last "\"
        {"/a.b\\c", "wav", "/a.b\\c.wav"},        // no dot after the last "\"
    };
    for (const Case& c : cases) {
        char buffer[64];
        // With '#' everywhere and a limit of 40, buffer[40] acts as a guard. It stays '#' only if
        // the call wrote nothing, terminator included, at or past the limit.
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.path);
        EXPECT_TRUE(stripAndRepairExtension(buffer, c.extension, 40)) << c.path;
        EXPECT_STREQ(c.result, buffer) << c.path;
        EXPECT_EQ('#', buffer[40]);
    }
}

TEST(ZMFileNames, StripAndRepairExtensionNeverWritesPastTheBuffer) {
    // "/x/song.wav" needs 12 bytes.
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, "/x/song");
    // With a limit of 11, "/x/song.wav" plus its terminator (12 bytes) does not fit, so the call
    // refuses and leaves the path unchanged. 12 is the smallest limit that succeeds.
    EXPECT_FALSE(stripAndRepairExtension(buffer, "wav", 11));
    EXPECT_STREQ("/x/song", buffer);
    EXPECT_EQ('#', buffer[11]);
    EXPECT_TRUE(stripAndRepairExtension(buffer, "wav", 12));
    EXPECT_STREQ("/x/song.wav", buffer);

    // A path that is not terminated inside its buffer is refused.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(stripAndRepairExtension(unterminated, "x", sizeof unterminated));
    EXPECT_FALSE(stripAndRepairExtension(nullptr, "x", 10));
}
