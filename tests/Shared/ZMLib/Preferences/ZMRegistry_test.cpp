/*
 * Tests for ZMRegistry, a per-product key-value store. Each test first creates a
 * ScopedUserFolders, so the store files it writes land in private folders. The tests show how a
 * value's kind decides which getkeyvalue overload can read it, that a failed read leaves the
 * caller's output untouched, that stored texts are cut to fit the fixed buffer, and that a failed
 * or refused write leaves the stored value as it was.
 */
#include "Shared/ZMLib/Preferences/ZMRegistry.h"

#include "Platform/OS/OSPreferences.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using testsupport::ScopedUserFolders;

namespace {

// A 512-byte text buffer followed by guard bytes that must stay untouched.
struct TextBuffer {
    // Guard bytes follow the kZMPreferenceTextSize bytes a reader may fill, and every byte starts
    // as '#'. A '\0' written past the limit would show up as a changed guard byte.
    char bytes[kZMPreferenceTextSize + 16];
    TextBuffer() { std::memset(bytes, '#', sizeof bytes); }
    // Only the bytes from kZMPreferenceTextSize onward are checked, so the test text itself may
    // use the whole first part.
    bool guardIntact() const {
        for (std::size_t i = kZMPreferenceTextSize; i < sizeof bytes; ++i)
            if (bytes[i] != '#')
                return false;
        return true;
    }
};

}  // namespace

// The identifier is a fixed domain prefix plus the product name, and a null name gives the prefix
// alone.
TEST(ZMRegistry, IdentifierIsTheDomainAndTheProductName) {
    ScopedUserFolders folders;
    EXPECT_EQ("com.orvaneaudio.Stepcairn", ZMRegistry("Stepcairn").identifier());
    EXPECT_EQ("com.orvaneaudio.", ZMRegistry(nullptr).identifier());
    // A 400-character name is cut so the identifier fits a buffer of kZMIdentifierSize bytes that
    // still has room for the terminating zero.
    EXPECT_EQ(kZMIdentifierSize - 1, ZMRegistry::makeIdentifier(std::string(400, 'n').c_str()).size());

    // The second argument plays no part: both write to the same store.
    ZMRegistry a("Stepcairn", "first");
    ZMRegistry b("Stepcairn", "second");
    ASSERT_TRUE(a.setkeyvalue("key", "value"));
    TextBuffer out;
    // A separate registry with the same product name but a different second argument reads the
    // value, so both use one store.
    EXPECT_TRUE(b.getkeyvalue("key", out.bytes));
    EXPECT_STREQ("value", out.bytes);
    EXPECT_TRUE(std::filesystem::exists(folders.storeFile("com.orvaneaudio.Stepcairn")));
}

// A text of 511 bytes still fits the buffer with its terminating zero. The third case puts a
// two-byte UTF-8 character at bytes 510 and 511; keeping it would need 512 bytes before the zero,
// so the whole character and the text after it are dropped, leaving 510 bytes.
TEST(ZMRegistry, TextsAreCutTo511BytesAtACharacterBoundary) {
    ScopedUserFolders folders;
    ZMRegistry registry("Test");
    struct Case {
        std::string stored;
        std::string read;
    };
    const Case cases[] = {
        {std::string(600, 'x'), std::string(511, 'x')},
        {std::string(511, 'y'), std::string(511, 'y')},
        {std::string(510, 'z') + "\xc3\xa9" + "tail", std::string(510, 'z')},  // "é" would be split
        {"", ""},
    };
    // Each case overwrites the same key, so every read also checks that the shorter new value
    // replaces the longer old one completely.
    for (const Case& c : cases) {
        ASSERT_TRUE(registry.setkeyvalue("text", c.stored.c_str()));
        TextBuffer out;
        ASSERT_TRUE(registry.getkeyvalue("text", out.bytes));
        EXPECT_EQ(c.read, std::string(out.bytes));
        EXPECT_TRUE(out.guardIntact());
    }
}

// Texts that parse as numbers can be read as integers, and integers can be read back as their
// decimal text. Data and non-numeric words are refused.
TEST(ZMRegistry, ValuesAreReadOnlyAsTheirKind) {
    ScopedUserFolders folders;
    ZMRegistry registry("Test");
    ASSERT_TRUE(registry.setkeyvalue("asText", "42"));
    ASSERT_TRUE(registry.setkeyvalue("asInt", -17));
    ASSERT_TRUE(registry.setkeyvalue("word", "forty"));
    const unsigned char raw[] = {'4', '2'};
    ASSERT_TRUE(registry.setkeyvalue("asData", raw, 2));

    // The value 5 is a sentinel: a failed integer read must not touch it.
    int n = 5;
    EXPECT_TRUE(registry.getkeyvalue("asText", &n));
    EXPECT_EQ(42, n);
    EXPECT_TRUE(registry.getkeyvalue("asInt", &n));
    EXPECT_EQ(-17, n);
    TextBuffer out;
    // The integer stored as -17 comes back as the text "-17".
    EXPECT_TRUE(registry.getkeyvalue("asInt", out.bytes));
    EXPECT_STREQ("-17", out.bytes);

    // Data is neither a text nor an integer; a word is no integer; a text is
    // no data.
    n = 5;
    EXPECT_FALSE(registry.getkeyvalue("asData", &n));
    EXPECT_FALSE(registry.getkeyvalue("word", &n));
    EXPECT_EQ(5, n);
    std::strcpy(out.bytes, "unchanged");
    EXPECT_FALSE(registry.getkeyvalue("asData", out.bytes));
    EXPECT_STREQ("unchanged", out.bytes);
    unsigned char* data = nullptr;
    unsigned length = 99;
    // A text is not handed out through the data overload, and length keeps its sentinel 99.
    EXPECT_FALSE(registry.getkeyvalue("asText", &data, &length));
    EXPECT_EQ(99u, length);
}

TEST(ZMRegistry, DataWithZeroBytesRoundTrips) {
    ScopedUserFolders folders;
    ZMRegistry registry("Test");
    // Zero bytes at the start, in the middle and at the end show that data is not handled as a
    // zero-terminated string.
    const unsigned char bytes[] = {0, 1, 0, 0xff, '\n', '\t', 0};
    ASSERT_TRUE(registry.setkeyvalue("blob", bytes, sizeof bytes));
    unsigned char* data = nullptr;
    unsigned length = 0;
    ASSERT_TRUE(registry.getkeyvalue("blob", &data, &length));
    // The buffer returned by getkeyvalue belongs to the caller and is released with delete[]
    // through the unique_ptr.
    std::unique_ptr<unsigned char[]> owned(data);
    ASSERT_EQ(sizeof bytes, length);
    EXPECT_EQ(0, std::memcmp(bytes, data, sizeof bytes));

    // Empty data is stored from a null pointer with length 0.
    ASSERT_TRUE(registry.setkeyvalue("empty", nullptr, 0));
    unsigned char sentinel = 0;
    data = &sentinel;
    length = 7;
    // Reading empty data sets the length to 0 and the pointer to nullptr, overwriting the sentinel
    // pointer it was given.
    ASSERT_TRUE(registry.getkeyvalue("empty", &data, &length));
    EXPECT_EQ(0u, length);
    EXPECT_EQ(nullptr, data);
    // A null pointer paired with a nonzero length is refused.
    EXPECT_FALSE(registry.setkeyvalue("bad", nullptr, 3));
}

TEST(ZMRegistry, MissingKeysLeaveTheOutputsUnchanged) {
    ScopedUserFolders folders;
    ZMRegistry registry("Test");
    ASSERT_TRUE(registry.setkeyvalue("other", "x"));
    TextBuffer out;
    std::strcpy(out.bytes, "before");
    int n = 123;
    unsigned char sentinel = 0;
    unsigned char* data = &sentinel;
    unsigned length = 77;
    // The empty key and "Other" miss just like an absent key, so keys are matched exactly,
    // including case.
    for (const char* key : {"missing", "", "Other"}) {
        EXPECT_FALSE(registry.getkeyvalue(key, out.bytes)) << key;
        EXPECT_FALSE(registry.getkeyvalue(key, &n)) << key;
        EXPECT_FALSE(registry.getkeyvalue(key, &data, &length)) << key;
    }
    EXPECT_FALSE(registry.getkeyvalue(nullptr, out.bytes));
    EXPECT_STREQ("before", out.bytes);
    EXPECT_EQ(123, n);
    EXPECT_EQ(&sentinel, data);
    EXPECT_EQ(77u, length);
}

// The reader has already looked once before the writer sets the key, yet each later read sees the
// newest value.
TEST(ZMRegistry, AWriteIsSeenByAnotherRegistryAtItsNextRead) {
    ScopedUserFolders folders;
    ZMRegistry reader("Test");
    ZMRegistry writer("Test");
    int n = 0;
    EXPECT_FALSE(reader.getkeyvalue("count", &n));
    ASSERT_TRUE(writer.setkeyvalue("count", 1));
    EXPECT_TRUE(reader.getkeyvalue("count", &n));
    EXPECT_EQ(1, n);
    ASSERT_TRUE(writer.setkeyvalue("count", 2));
    EXPECT_TRUE(reader.getkeyvalue("count", &n));
    EXPECT_EQ(2, n);
}

TEST(ZMRegistry, TextsThatCannotBeConvertedFail) {
    ScopedUserFolders folders;
    ZMRegistry registry("Test");
    // Invalid UTF-8 in a value or a key, a null text and a null key are each refused before
    // anything is stored.
    EXPECT_FALSE(registry.setkeyvalue("key", "bad \xff text"));
    EXPECT_FALSE(registry.setkeyvalue("bad \xc3 key", "text"));
    EXPECT_FALSE(registry.setkeyvalue("key", static_cast<const char*>(nullptr)));
    EXPECT_FALSE(registry.setkeyvalue(nullptr, 1));
    // None of the refused writes created the store file.
    EXPECT_FALSE(std::filesystem::exists(folders.storeFile(registry.identifier())));

    // A stored text that is not valid UTF-8 (edited by hand) is not handed out.
    ASSERT_TRUE(OSPreferences::setValue(registry.identifier(), "raw", {OSPreferences::Kind::text, "a\xff"}));
    char out[kZMPreferenceTextSize] = "keep";
    EXPECT_FALSE(registry.getkeyvalue("raw", out));
    EXPECT_STREQ("keep", out);
    // A product name with invalid UTF-8 also makes writes fail.
    EXPECT_FALSE(ZMRegistry("bad \xff name").setkeyvalue("key", "text"));
}

TEST(ZMRegistry, AFailedWriteIsReportedAndKeepsTheOldValue) {
    ScopedUserFolders folders;
    ZMRegistry registry("Test");
    ASSERT_TRUE(registry.setkeyvalue("key", "old"));
    {
        // While renames fail, text, integer and data writes each report failure.
        testsupport::ScopedFileFaults faults(testsupport::ScopedFileFaults::failRename());
        EXPECT_FALSE(registry.setkeyvalue("key", "new"));
        EXPECT_FALSE(registry.setkeyvalue("key", 5));
        const unsigned char byte = 1;
        EXPECT_FALSE(registry.setkeyvalue("key", &byte, 1));
    }
    char out[kZMPreferenceTextSize];
    // After the faults are lifted, the value written before them is still there.
    ASSERT_TRUE(registry.getkeyvalue("key", out));
    EXPECT_STREQ("old", out);
}
