/*
 * Tests for ZMPresetStorage, which indexes the preset files in bank folders below the preset root
 * into the database file db.zm, reads that database back, or scans the folders directly. Each test
 * gets a fresh PresetTree. The fixture builds the expected database words by hand, word for word,
 * and saves and restores ZMLIB::randStart, because building the database for a legacy preset draws
 * a random tag from that shared generator.
 */
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "tests/Shared/ZMLib/PresetDatabase/PresetTree.h"
#include "tests/support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using presettest::PresetTree;
using presettest::Words;

namespace {

class PresetDatabaseTest : public testing::Test {
protected:
    void SetUp() override { savedSeed = ZMLIB::randStart; }
    void TearDown() override { ZMLIB::randStart = savedSeed; }

    // The database is always written as db.zm at the root.
    Words database() const { return testsupport::readFileWords(tree.root + "db.zm"); }

    // The words of a database text.
    static Words text(const std::string& t) {
        // A text is its byte length in one word, then its bytes padded to whole words with the
        // text's own leading bytes. For example, "Fives" is padded to "FivesFiv", giving 1 + 2 = 3
        // words.
        Words w{static_cast<std::uint32_t>(t.size())};
        std::string padded = t;
        for (std::size_t i = 0; padded.size() % 4 != 0; ++i)
            padded += t[i];
        for (std::size_t i = 0; i < padded.size(); i += 4) {
            std::uint32_t word;
            std::memcpy(&word, padded.data() + i, 4);
            w.push_back(word);
        }
        return w;
    }
    // A record is the record marker, then the name, bank and author texts, then the tag texts,
    // then the rating as one word.
    static Words record(const std::string& name, const std::string& bank, const std::string& author,
                        const std::vector<std::string>& tags, int rating) {
        Words w{ZMPresetStorage::kRecordMarker};
        for (const std::string& t : {name, bank, author})
            for (auto x : text(t))
                w.push_back(x);
        for (const std::string& t : tags)
            for (auto x : text(t))
                w.push_back(x);
        w.push_back(static_cast<std::uint32_t>(rating));
        return w;
    }
    // Word 0 is the total word count of the database, itself included, so it is filled in only
    // after the end marker has been added.
    Words header(const std::vector<Words>& records) const {
        Words w{0,           static_cast<std::uint32_t>(ZMLIB::presetversion),  0x42F00000u,
                0x472C4400u, static_cast<std::uint32_t>(ZMChunk::kFormatPlain), 1};
        for (const Words& r : records)
            w.insert(w.end(), r.begin(), r.end());
        w.push_back(ZMPresetStorage::kEndMarker);
        w[0] = static_cast<std::uint32_t>(w.size());
        return w;
    }

    PresetTree tree;
    std::int32_t savedSeed = 0;
};

}  // namespace

// With no presets the database is the six header words plus the end marker.
TEST_F(PresetDatabaseTest, AnEmptyRootGivesTheSevenWordDatabase) {
    ZMPresetStorage s;
    s.createDatabaseFile();
    const Words words = database();
    ASSERT_EQ(7u, words.size());
    EXPECT_EQ(7u, words[0]);
    EXPECT_EQ(header({}), words);
    s.readDatabaseFile();
    EXPECT_EQ(0u, s.presetCount);
}

TEST_F(PresetDatabaseTest, TextsArePaddedWithTheirOwnFirstBytes) {
    EXPECT_EQ(3u, text("Fives").size());  // 4 + 8 bytes
    EXPECT_EQ(2u, text("Four").size());
    EXPECT_EQ(1u, text("").size());
    ZMPresetStorage s;
    tree.legacy("Bass/Fives");
    ZMLIB::randStart = 645637;
    s.createDatabaseFile();
    // A legacy preset gets the default author and the tags bank, empty, a random word and empty,
    // with a rating of 0.
    EXPECT_EQ(header({record("Fives", "Bass", "Orvane Audio", {"Bass", "", "Grob", ""}, 0)}), database());
}

TEST_F(PresetDatabaseTest, ALegacyPresetInBothLoaders) {
    tree.legacy("Bass/Pad.zmS");
    ZMLIB::randStart = 645637;
    ZMPresetStorage s;
    s.createDatabaseFile();
    EXPECT_EQ(header({record("Pad.zmS", "Bass", "Orvane Audio", {"Bass", "", "Grob", ""}, 0)}), database());

    ZMPresetStorage fromDb;
    fromDb.extension = "zmS";
    // readDatabaseFile must leave result as it is, so it is set to a sentinel.
    fromDb.result = {42};
    fromDb.readDatabaseFile();
    ASSERT_EQ(1u, fromDb.presetCount);
    EXPECT_EQ("Pad.zmS", fromDb.presets[0].legacyName);
    EXPECT_EQ("Bass", fromDb.presets[0].folder);
    EXPECT_EQ((std::vector<std::uint32_t>{42}), fromDb.result);  // unchanged
    // The record names its file: updatePreset finds it.
    EXPECT_TRUE(fromDb.updatePreset(&fromDb.presets[0]));

    ZMPresetStorage direct;
    direct.extension = "zmS";
    // The direct scan shows the file name in upper case without its extension as legacyName, and
    // keeps the mixed-case name as fileName.
    direct.readDirect();
    ASSERT_EQ(1u, direct.presetCount);
    const ZMPresetDescription& d = direct.presets[0];
    EXPECT_EQ("PAD", d.legacyName);
    EXPECT_EQ("Pad", d.fileName);
    EXPECT_EQ("Bass", d.folder);
    // A database already exists from the rebuild above, so the direct scan takes the author from
    // its record, in upper case.
    EXPECT_EQ("ORVANE AUDIO", d.author);  // described now, by the record from the database
}

// With no database, a legacy preset read directly gets the placeholders NOAUTHOR and UNTAGGED in
// upper case, and no message is sent.
TEST_F(PresetDatabaseTest, ReadDirectGivesLegacyPresetsPlaceholders) {
    tree.legacy("Bass/Pad.zmS");
    ZMPresetStorage direct;
    direct.extension = "zmS";
    direct.readDirect();
    ASSERT_EQ(1u, direct.presetCount);
    const ZMPresetDescription& d = direct.presets[0];
    EXPECT_EQ("PAD", d.legacyName);
    EXPECT_EQ("NOAUTHOR", d.author);
    for (const std::string* t : {&d.text1, &d.text2, &d.text3, &d.tag})
        EXPECT_EQ("UNTAGGED", *t);
    EXPECT_TRUE(tree.sink.messages.empty());
}

TEST_F(PresetDatabaseTest, LegacyTagsFollowTheSharedGenerator) {
    tree.legacy("Bank/One");
    struct Case {
        std::int32_t seed;
        const char* tag;
    };
    // Each rebuild advances the shared generator once for this single legacy preset.
    for (Case c : {Case{645637, "Grob"}, Case{1, "Nice"}, Case{100000, "Komisch"}, Case{2147483646, "Fett"}}) {
        ZMLIB::randStart = c.seed;
        ZMPresetStorage s;
        s.createDatabaseFile();
        EXPECT_EQ(header({record("One", "Bank", "Orvane Audio", {"Bank", "", c.tag, ""}, 0)}), database()) << c.seed;
        // Seed 1 steps to 16807. That gives u = 16807 / 2^32 + 0.5, about 0.5000039, and u * 3.3
        // is about 1.65, so index 1 picks "Nice".
        if (c.seed == 1) {
            EXPECT_EQ(16807, ZMLIB::randStart);
        }
    }
}

// Files at the root itself, files in folders deeper than a bank, hidden files and hidden bank
// folders are all skipped. Only Bank/Kept.zmS is indexed.
TEST_F(PresetDatabaseTest, OnlyFilesDirectlyInABankAreIndexed) {
    tree.legacy("Root.zmS");
    tree.legacy("Bank/Deep/Inner.zmS");
    tree.writeBytes("Bank/.hidden", {'n', 'o', 't', ' ', 'a', ' ', 'c', 'h', 'u', 'n', 'k'});
    tree.legacy(".HiddenBank/X.zmS");
    tree.legacy("Bank/Kept.zmS");
    ZMLIB::randStart = 645637;
    ZMPresetStorage s;
    s.createDatabaseFile();
    EXPECT_EQ(header({record("Kept.zmS", "Bank", "Orvane Audio", {"Bank", "", "Grob", ""}, 0)}), database());
    // An empty sink shows that the hidden file, which is not a chunk, was never opened.
    EXPECT_TRUE(tree.sink.messages.empty()) << "no hidden file was opened";
    ZMPresetStorage direct;
    direct.extension = "zmS";
    direct.readDirect();
    ASSERT_EQ(1u, direct.presetCount);
    EXPECT_EQ("KEPT", direct.presets[0].legacyName);
}

// A file in another chunk format is left out of the database, and a foreign file is reported once.
// Neither sends a message during the direct scan.
TEST_F(PresetDatabaseTest, OtherFormatsAndForeignFiles) {
    tree.write("Bank/Other.zmS", presettest::chunkFile(ZMChunk::kFormatOtherPlain, [](ZMChunk& c) { c.addInt(1); }));
    tree.writeBytes("Bank/Notes.txt",
                    {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ZMPresetStorage s;
    s.createDatabaseFile();
    EXPECT_EQ(header({}), database());
    ASSERT_EQ(1u, tree.sink.messages.size());
    EXPECT_EQ("\t This is no valid Stepcairn format!", tree.sink.messages[0].text);

    tree.sink.messages.clear();
    ZMPresetStorage direct;
    direct.extension = "zmS";
    // The direct scan lists the other-format file with default fields. The text file does not
    // appear, since only one preset is found.
    direct.readDirect();
    EXPECT_TRUE(tree.sink.messages.empty());
    ASSERT_EQ(1u, direct.presetCount);
    EXPECT_EQ("OTHER", direct.presets[0].legacyName);
    EXPECT_EQ("author", direct.presets[0].author);
    EXPECT_EQ("", direct.presets[0].text1);
    EXPECT_EQ(0, direct.presets[0].rating);
}

TEST_F(PresetDatabaseTest, AFileFilterKeepsOnlyItsNames) {
    tree.legacy("A/Keep.zmS");
    tree.legacy("A/Drop.zmS");
    tree.legacy("B/Keep.zmS");
    const std::vector<std::string> filter{"Keep.zmS"};
    ZMPresetStorage s;
    s.extension = "zmS";
    // The filter matches file names in every bank, so both Keep.zmS files are kept and A/Drop.zmS
    // is not.
    s.fileFilter = &filter;
    s.readDirect();
    EXPECT_EQ(2u, s.presetCount);
    for (std::uint32_t i = 0; i < s.presetCount; ++i)
        EXPECT_EQ("Keep", s.presets[i].fileName);
}

TEST_F(PresetDatabaseTest, AThreeBankTreeInListingOrder) {
    ZMPresetDescription d;
    d.author = "Ann";
    d.text1 = "Warm";
    d.tag = "Soft";
    d.rating = 3;
    tree.described("Keys/Rhodes.zmS", d);
    tree.legacy("Bass/Sub.zmS");
    tree.legacy("Bass/Acid.zmS");
    tree.legacy("Fx/Rise.zmS");
    ZMLIB::randStart = 645637;
    ZMPresetStorage s;
    s.createDatabaseFile();

    // The expected records are rebuilt with the same seed, in the order ZM_ScanFolder lists banks
    // and files. That way the test does not depend on the order the filesystem returns entries in.
    ZMLIB::randStart = 645637;
    std::vector<Words> records;
    std::vector<std::string> banks;
    ZM_ScanFolder(tree.root.c_str(), banks, kZMFoldersOnly);
    for (const std::string& bank : banks) {
        std::vector<std::string> files;
        ZM_ScanFolder((tree.root + bank).c_str(), files, kZMFilesOnly);
        for (const std::string& f : files) {
            if (bank == "Keys") {
                // The described preset's texts come out in upper case with its rating, and it
                // draws no random tag.
                records.push_back(record(f, bank, "ANN", {"WARM", "", "", "SOFT"}, 3));
            } else {
                // Each legacy preset advances the generator once, in listing order, and picks its
                // tag from u * 3.3 as in the seed 1 trace above.
                ZMLIB::randStart = zmRandNext(ZMLIB::randStart);
                static const char* const words[4] = {"Grob", "Nice", "Komisch", "Fett"};
                const float u = static_cast<float>(ZMLIB::randStart) * 0x1p-32f + 0.5f;
                records.push_back(
                    record(f, bank, "Orvane Audio", {bank, "", words[static_cast<int>(double(u) * 3.3)], ""}, 0));
            }
        }
    }
    EXPECT_EQ(header(records), database());

    ZMPresetStorage direct;
    direct.extension = "zmS";
    // The sentinel {7, 7} is replaced, not added to: four presets give four entries.
    direct.result = {7, 7};
    direct.readDirect();
    ASSERT_EQ(4u, direct.result.size());
    // sortAlphaUp_ compares through the global g__storage, so that must point at direct before
    // is_sorted runs.
    g__storage = &direct;
    EXPECT_TRUE(std::is_sorted(direct.result.begin(), direct.result.end(), &ZMPresetStorage::sortAlphaUp_));
}

TEST_F(PresetDatabaseTest, ADamagedRecordEndsReadingAndKeepsTheRecordsBefore) {
    const Words good = record("Pad.zmS", "Bass", "Ann", {"A", "", "", ""}, 2);
    Words negative = record("Lead.zmS", "Keys", "Bob", {"B", "", "", ""}, 1);
    // Word 1 is the name's length word, right after the record marker.
    negative[1] = 0xFFFFFFFFu;  // a count of -1
    Words past = record("Lead.zmS", "Keys", "Bob", {"B", "", "", ""}, 1);
    past[1] = 4000;
    for (const Words& damaged : {negative, past}) {
        Words words = header({good, damaged});
        // Removing the end marker shows reading copes with a missing marker too.
        words.pop_back();  // no end marker either
        tree.write("db.zm", words);
        ZMPresetStorage s;
        s.readDatabaseFile();
        // The damaged second record is dropped, and the good record before it keeps its file name,
        // name and rating.
        ASSERT_EQ(1u, s.presetCount);
        EXPECT_EQ("Pad.zmS", s.presets[0].legacyName);
        EXPECT_EQ("Pad", s.presets[0].fileName);
        EXPECT_EQ(2, s.presets[0].rating);
    }
}

// A bank folder holding a FIFO, a socket and a device link beside its
// presets: the rebuild and the direct scan neither wait on them nor read
// them, and index the presets.
TEST_F(PresetDatabaseTest, FilesThatAreNoRegularFilesAreSkippedWithoutWaiting) {
    tree.legacy("Bass/Sub.zmS");
    testsupport::SpecialFiles special(tree.root + "Bass", ".zmS");
    // The symlink with a preset extension points at a device, so following it would read the
    // device.
    std::filesystem::create_symlink(special.device, tree.root + "Bass/zero.zmS");
    ZMLIB::randStart = 645637;
    ZMPresetStorage s;
    const auto rebuild = [&] { s.createDatabaseFile(); };
    // The rebuild must return without waiting on the FIFO and must index only Sub.zmS, with no
    // message about the special files.
    EXPECT_TRUE(testsupport::returnsWithoutBlocking(special.fifo, rebuild));
    EXPECT_EQ(header({record("Sub.zmS", "Bass", "Orvane Audio", {"Bass", "", "Grob", ""}, 0)}), database());
    EXPECT_TRUE(tree.sink.messages.empty());

    ZMPresetStorage direct;
    direct.extension = "zmS";
    const auto scan = [&] { direct.readDirect(); };
    EXPECT_TRUE(testsupport::returnsWithoutBlocking(special.fifo, scan));
    // Sub must appear exactly once in the direct scan's list.
    std::uint32_t sub = 0;
    for (std::uint32_t i = 0; i < direct.presetCount; ++i)
        sub += direct.presets[i].fileName == "Sub" ? 1 : 0;
    EXPECT_EQ(1u, sub);
}
