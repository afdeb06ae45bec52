/*
 * Tests how ZMPresetDescription reads and writes its record in a ZMChunk, and how it sizes itself,
 * matches other presets and builds file paths. writeRecord builds records of versions 11000 to
 * 11003 by hand, so each version's reader can be checked field by field. A record written by
 * addToChunk is read back with case kept and with case folded. A record cut short must fail and
 * leave the object untouched. The path tests set preference keys under scoped user folders and
 * scoped values, with the root in a temporary directory, so that real files can be found.
 */
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"

#include "Shared/ZMLib/Chunk/ZMDynamicWriteChunk.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

// A stored record of the given version, written field by field as that
// version's writer would.
void writeRecord(ZMChunk& chunk, int version) {
    // The version comes first as an int, and every later field depends on it: a legacy name only
    // below 11002, a tag from 11001 on, a folder from 11003 on.
    chunk.addInt(version);
    if (version < 11002)
        chunk.addString("Legacy");
    chunk.addString("Ann Author");
    chunk.addString("dark pad");
    chunk.addString("Slow");
    chunk.addString("wide");
    if (version >= 11001)
        chunk.addString("Ambient");
    // The rating is stored as an int between the texts and the folder.
    chunk.addInt(4);
    if (version >= 11003)
        chunk.addString("Pads/Soft");
}

// Fields gathers the stored members so that a whole record can be compared in one EXPECT_EQ. The
// defaulted operator== compares them member by member. fileName and info are left out and are
// checked on their own.
struct Fields {
    std::string legacyName, author, text1, text2, text3, tag, folder;
    int rating;
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(const ZMPresetDescription& d) {
    return {d.legacyName, d.author, d.text1, d.text2, d.text3, d.tag, d.folder, d.rating};
}

}  // namespace

TEST(ZMPresetDescription, StartsWithTheDefaults) {
    const ZMPresetDescription d;
    EXPECT_EQ((Fields{"name", "author", "", "", "", "", "path", 0}), fieldsOf(d));
    EXPECT_EQ("name", d.fileName);
    EXPECT_EQ("info", d.info);
}

TEST(ZMPresetDescription, EachVersionReadsItsOwnFields) {
    struct Case {
        int version;
        Fields expected;
    };
    // With case folding the texts come back upper-cased. A record older than 11001 gets the tag
    // "Untagged", while a missing legacy name or folder keeps its default.
    const Case cases[] = {
        // Before 11001 there is no tag; up to 11002 no folder; from 11002 no legacy name.
        {11000, {"Legacy", "ANN AUTHOR", "DARK PAD", "SLOW", "WIDE", "Untagged", "path", 4}},
        {11001, {"Legacy", "ANN AUTHOR", "DARK PAD", "SLOW", "WIDE", "AMBIENT", "path", 4}},
        {11002, {"name", "ANN AUTHOR", "DARK PAD", "SLOW", "WIDE", "AMBIENT", "path", 4}},
        {11003, {"name", "ANN AUTHOR", "DARK PAD", "SLOW", "WIDE", "AMBIENT", "Pads/Soft", 4}},
    };
    for (const Case& c : cases) {
        ZMDynamicWriteChunk chunk;
        writeRecord(chunk, c.version);
        chunk.addInt(-99);  // what follows the record
        // end is the word position after the -99. Reading the record and then that int must leave
        // the cursor exactly there.
        const std::uint32_t end = chunk.getCursor();
        chunk.setCursor(0);
        ZMPresetDescription d;
        // false asks for the texts to be folded to upper case.
        ASSERT_TRUE(d.getFromChunk(chunk, false)) << c.version;
        EXPECT_EQ(c.expected, fieldsOf(d)) << c.version;
        EXPECT_EQ(-99, chunk.getInt()) << "the cursor stands right after the record, " << c.version;
        EXPECT_EQ(end, chunk.getCursor());
    }
}

TEST(ZMPresetDescription, TextsKeepTheirCaseOnlyWhenAsked) {
    ZMPresetDescription written;
    written.author = "Ann mcAuthor";
    written.text1 = "a-z and 123";
    // Non-ASCII letters check that folding changes only a to z.
    written.text2 = "ÄÖ stays";
    written.text3 = "x";
    written.tag = "Bass";
    written.rating = -3;
    written.folder = "Bass/sub Folder";
    // legacyName and fileName are set but not stored by the writer, so each reader keeps its own
    // defaults.
    written.legacyName = "never stored";
    written.fileName = "never stored either";
    ZMDynamicWriteChunk chunk;
    written.addToChunk(chunk);

    chunk.setCursor(0);
    ZMPresetDescription kept;
    // With true every text comes back as written, and rating -3 shows that a negative int
    // survives.
    ASSERT_TRUE(kept.getFromChunk(chunk, true));
    EXPECT_EQ((Fields{"name", "Ann mcAuthor", "a-z and 123", "ÄÖ stays", "x", "Bass", "Bass/sub Folder", -3}),
              fieldsOf(kept));
    EXPECT_EQ("name", kept.fileName);

    chunk.setCursor(0);
    ZMPresetDescription folded;
    // The same chunk is read a second time after rewinding, now with folding.
    ASSERT_TRUE(folded.getFromChunk(chunk, false));
    // Only a to z change; the folder is never folded.
    EXPECT_EQ((Fields{"name", "ANN MCAUTHOR", "A-Z AND 123", "ÄÖ STAYS", "X", "BASS", "Bass/sub Folder", -3}),
              fieldsOf(folded));
}

TEST(ZMPresetDescription, WrittenRecordIsVersion11003InItsOrder) {
    ZMPresetDescription d;
    d.author = "ab";
    d.tag = "t";
    d.rating = 9;
    d.folder = "f";
    ZMDynamicWriteChunk chunk;
    d.addToChunk(chunk);
    // getWords exposes the raw 32-bit words. Each string is a length word followed by its
    // characters packed into whole words: 11003; 2 and one word for "ab"; 0, 0, 0; 1 and a word
    // for "t"; 9; 1 and a word for "f".
    const std::uint32_t* w = chunk.getWords();
    // 11003, "ab", three empty texts, "t", 9, "f".
    ASSERT_EQ(11u, chunk.getCursor());
    EXPECT_EQ(11003u, w[0]);
    EXPECT_EQ(2u, w[1]);
    EXPECT_EQ(0u, w[3]);
    EXPECT_EQ(0u, w[4]);
    EXPECT_EQ(0u, w[5]);
    EXPECT_EQ(1u, w[6]);
    EXPECT_EQ(9u, w[8]);
    EXPECT_EQ(1u, w[9]);
}

TEST(ZMPresetDescription, EmptyStoredTextsKeepThePreviousValues) {
    ZMDynamicWriteChunk chunk;
    ZMPresetDescription blank;
    blank.author.clear();
    blank.folder.clear();
    // With author and folder cleared, every text in the written record is empty.
    blank.addToChunk(chunk);
    chunk.setCursor(0);
    ZMPresetDescription d;
    d.text1 = "kept";
    d.tag = "kept tag";
    // An empty stored string leaves the member as it was. The reader's defaults and the values set
    // just above therefore survive.
    ASSERT_TRUE(d.getFromChunk(chunk, true));
    EXPECT_EQ("author", d.author);
    EXPECT_EQ("kept", d.text1);
    EXPECT_EQ("kept tag", d.tag);
    EXPECT_EQ("path", d.folder);
}

TEST(ZMPresetDescription, RecordCutShortChangesNothing) {
    ZMDynamicWriteChunk full;
    writeRecord(full, 11003);
    const std::uint32_t words = full.getCursor();
    // Every length from zero words up to one short of the full record is tried, so each field in
    // turn is the one that runs out.
    for (std::uint32_t keep = 0; keep < words; ++keep) {
        ZMChunk chunk;
        // assignCopy takes a byte count, hence keep * 4 for 32-bit words.
        ASSERT_TRUE(chunk.assignCopy(full.getWords(), std::size_t(keep) * 4));
        ZMPresetDescription d;
        d.text2 = "before";
        // The fields read before the cut are not applied either: text2 keeps "before" and the rest
        // keep their defaults.
        EXPECT_FALSE(d.getFromChunk(chunk, false)) << keep;
        EXPECT_EQ((Fields{"name", "author", "", "before", "", "", "path", 0}), fieldsOf(d)) << keep;
        // hasOverrun records that a read went past the end of the words.
        EXPECT_TRUE(chunk.hasOverrun());
    }
}

TEST(ZMPresetDescription, MemorySizeIs224PlusTheStoredTexts) {
    ZMPresetDescription d;
    EXPECT_EQ(224u + 6 + 4, d.getMemorySize());  // "author" and "path"
    d.author = "12345";
    d.text1 = "1";
    d.text2 = "22";
    d.text3 = "333";
    d.tag = "4444";
    d.folder = "55555";
    d.info = "not counted";
    d.legacyName = "not counted";
    d.fileName = "not counted";
    // Only author, the three texts, tag and folder are added to 224: 5+1+2+3+4+5 = 20, giving 244.
    EXPECT_EQ(224u + 5 + 1 + 2 + 3 + 4 + 5, d.getMemorySize());
}

TEST(ZMPresetDescription, MatchesOnFileNameAndFolderOnly) {
    ZMPresetDescription a;
    a.fileName = "Kick";
    a.folder = "Drums/";
    struct Case {
        const char* name;
        const char* folder;
        const char* author;
        bool match;
    };
    // The comparison is exact and case-sensitive on both fileName and folder, so a trailing space
    // or a changed case fails. The author is ignored.
    const Case cases[] = {
        {"Kick", "Drums/", "other", true},
        {"kick", "Drums/", "author", false},
        {"Kick", "drums/", "author", false},
        {"Kick ", "Drums/", "author", false},
    };
    for (const Case& c : cases) {
        ZMPresetDescription b;
        b.fileName = c.name;
        b.folder = c.folder;
        b.author = c.author;
        EXPECT_EQ(c.match, a.matchFolderAndName(&b)) << c.name << "|" << c.folder;
    }
    // A null other preset gives false.
    EXPECT_FALSE(a.matchFolderAndName(nullptr));
}

TEST(ZMPresetDescription, PathsComeFromTheRootPreferences) {
    testsupport::ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues app{"Stepcairn"};
    testsupport::TempDir dir;
    const std::string root = dir.path() + "/";
    // Slot 0 of the three path keys gives the roots for the plain, user and save paths. The plain
    // root is the temporary directory, so files can be placed there.
    ASSERT_TRUE(setkeyvalue("presetpath0", root.c_str()));
    ASSERT_TRUE(setkeyvalue("presetuserpath0", "/user/"));
    ASSERT_TRUE(setkeyvalue("presetsavepath0", "/save/"));

    ZMPresetDescription d;
    d.folder = "Drums/";
    d.fileName = "Kick";
    char out[512];
    // The path is the root, then the folder, then fileName, with no extension.
    ASSERT_TRUE(d.createFilePathWithoutExtension(out));
    EXPECT_EQ(root + "Drums/Kick", std::string(out));
    ASSERT_TRUE(d.createFilePathWithoutExtensioniOSUser(out));
    EXPECT_EQ("/user/Drums/Kick", std::string(out));
    ASSERT_TRUE(d.createFilePathWithoutExtensioniOSUserSave(out));
    EXPECT_EQ("/save/Drums/Kick", std::string(out));

    // A path that does not fit is refused, never cut.
    char tiny[8];
    EXPECT_FALSE(d.createFilePathWithoutExtension(tiny));
    // On refusal the output is left as an empty string.
    EXPECT_STREQ("", tiny);

    // The final path: the extension is added unless the path ends with it,
    // and the answer tells whether the file opens.
    std::filesystem::create_directories(root + "Drums");
    // Only Kick.zmS exists, so other extensions or names find no file.
    testsupport::writeFileBytes(root + "Drums/Kick.zmS", {1, 2, 3, 4});
    struct Case {
        const char* name;
        const char* extension;
        std::string path;
        bool exists;
    };
    // "Kick.zmS" already ends with the extension and is not given it twice. "S" does not count as
    // ending in ".zmS" just because "zmS" ends in S. An empty extension adds nothing, not even the
    // dot.
    const Case cases[] = {
        {"Kick", "zmS", root + "Drums/Kick.zmS", true},  {"Kick.zmS", "zmS", root + "Drums/Kick.zmS", true},
        {"Kick", "zmd", root + "Drums/Kick.zmd", false}, {"Kick", "", root + "Drums/Kick", false},
        {"S", "zmS", root + "Drums/S.zmS", false},
    };
    for (const Case& c : cases) {
        d.fileName = c.name;
        EXPECT_EQ(c.exists, d.getFinalPath(out, c.extension)) << c.name;
        EXPECT_EQ(c.path, std::string(out)) << c.name;
    }
    // Only a regular file counts, and a FIFO is not waited on.
    testsupport::SpecialFiles special(root + "Drums", ".zmS");
    for (const char* name : {"fifo", "socket", "folder"}) {
        d.fileName = name;
        EXPECT_TRUE(testsupport::returnsWithoutBlocking(special.fifo, [&] {
            EXPECT_FALSE(d.getFinalPath(out, "zmS"));
        })) << name;
    }

    // A root or bank folder stored without its '/' gets one.
    ASSERT_TRUE(setkeyvalue("presetpath0", dir.path().c_str()));
    d.folder = "Drums";
    d.fileName = "Kick";
    EXPECT_TRUE(d.getFinalPath(out, "zmS"));
    EXPECT_EQ(root + "Drums/Kick.zmS", std::string(out));
    // An empty folder puts the file directly under the root.
    d.folder = "";
    ASSERT_TRUE(d.createFilePathWithoutExtension(out));
    EXPECT_EQ(root + "Kick", std::string(out));
}
