/*
 * Tests ZMPresetStorage, the in-memory preset database. It covers how the preset and author arrays
 * grow and how tag and author entries collect preset indices. It covers how removing a preset's
 * last index drops its entry and how buildTagLists derives entries from each preset's texts and
 * tag. It also covers the byte-wise name comparisons, which read presets through the global
 * g__storage. updatePreset must write a description in front of a file's existing body, and must
 * leave the file byte-for-byte unchanged when a write, close or rename fails.
 */
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"

#include "tests/Shared/ZMLib/PresetDatabase/PresetTree.h"
#include "tests/support/FileFaults.h"
#include "tests/support/NumberedName.h"

#include <gtest/gtest.h>

#include <algorithm>

using presettest::PresetTree;
using presettest::Words;
using Indices = std::vector<std::uint32_t>;

namespace {

// Only legacyName and author are set; the default author "A" lets several presets share one author
// entry.
ZMPresetDescription named(const std::string& name, const std::string& author = "A") {
    ZMPresetDescription d;
    d.legacyName = name;
    d.author = author;
    return d;
}

}  // namespace

TEST(PresetStorage, ArraysGrowAsTheBrowserExpects) {
    ZMPresetStorage s;
    EXPECT_EQ(&s.emptyDescription, s.currentDescription);
    EXPECT_EQ(-1, s.selectedPosition);
    // The first add allocates 128 slots; the 129th add doubles the capacity to 256.
    for (int i = 0; i < 129; ++i) {
        s.addPreset(named(numberedName("P", i)));
        if (i == 0) {
            EXPECT_EQ(128u, s.presetCapacity);
        }
    }
    EXPECT_EQ(256u, s.presetCapacity);
    EXPECT_EQ(129u, s.presetCount);
    EXPECT_EQ("P127", s.presets[127].legacyName);
    EXPECT_EQ(127, s.presets[127].storageIndex);

    for (int i = 0; i < 10; ++i) {
        // Every author gets preset index 0; the capacity starts at 9 on the first author and
        // doubles to 18 when the tenth arrives.
        s.addTagToAuthorList(0, ("Author" + std::to_string(i)).c_str());
        if (i == 0) {
            EXPECT_EQ(9u, s.authorCapacity);
        }
    }
    EXPECT_EQ(18u, s.authorCapacity);
    EXPECT_EQ(10u, s.authorCount);
    EXPECT_EQ("Author8", s.authorList[8].name);
}

TEST(PresetStorage, TagAndAuthorEntriesCollectPresets) {
    ZMPresetStorage s;
    EXPECT_TRUE(s.addTagToList(3, "DRUMS", false));
    // An existing tag answers false but still takes the index, and the indices stay ordered:
    // adding 3 and then 1 gives {1, 3}.
    EXPECT_FALSE(s.addTagToList(1, "DRUMS", true));
    EXPECT_EQ((Indices{1, 3}), s.tagList[0].presetIndices);
    EXPECT_FALSE(s.addTagToList(3, "DRUMS", false));  // already there: unchanged
    EXPECT_EQ((Indices{1, 3}), s.tagList[0].presetIndices);
    EXPECT_TRUE(s.addTagToList(2, "PADS", false));
    EXPECT_EQ("PADS", s.tagList.back().name);
    EXPECT_EQ(2u, s.tagCount);

    EXPECT_TRUE(s.addTagToAuthorList(5, "ME"));
    EXPECT_FALSE(s.addTagToAuthorList(5, "ME"));
    // Unlike the tag list, the author list appends a repeated index: the second add of 5 answers
    // false yet leaves {5, 5}.
    EXPECT_EQ((Indices{5, 5}), s.authorList[0].presetIndices);
}

TEST(PresetStorage, RemovingTheOnlyPresetOfAnEntryRemovesTheEntry) {
    ZMPresetStorage s;
    for (const char* name : {"A", "B", "C"})
        s.addTagToList(7, name, false);
    s.addTagToList(8, "B", false);
    s.tagList[2].selected = 1;
    ZMPresetDescription d;
    // Entry "A" holds only preset 7, and the test expects it to go even though the description
    // names 99.
    d.storageIndex = 99;  // not the index the entry holds

    EXPECT_TRUE(s.removeTagPreset(&d, "A"));  // the last entry moves into its place
    ASSERT_EQ(2u, s.tagCount);
    EXPECT_EQ("C", s.tagList[0].name);
    // The selected flag travels with the entry that is moved into the freed slot.
    EXPECT_EQ(1, s.tagList[0].selected);
    d.storageIndex = 8;
    // "B" holds {7, 8}; removing 8 leaves {7}, so the entry stays and the call answers false.
    EXPECT_FALSE(s.removeTagPreset(&d, "B"));
    EXPECT_EQ((Indices{7}), s.tagList[1].presetIndices);
    EXPECT_TRUE(s.removeTagPreset(&d, "B"));  // the last entry: the list shortens
    EXPECT_EQ(1u, s.tagCount);
    EXPECT_FALSE(s.removeTagPreset(&d, "NONE"));

    s.addTagToAuthorList(1, "X");
    s.addTagToAuthorList(2, "Y");
    d.author = "X";
    // The author entry is found by d.author; X's only preset goes, so the entry is dropped and Y
    // takes slot 0.
    EXPECT_TRUE(s.removeAuthorPreset(&d));
    EXPECT_EQ(1u, s.authorCount);
    EXPECT_EQ("Y", s.authorList[0].name);
}

TEST(PresetStorage, TagListsNameEachPresetOncePerTag) {
    ZMPresetStorage s;
    ZMPresetDescription same = named("SAME");
    // SAME gives one entry "X" listing index 0 once, though four fields name it. MIXED gives "A"
    // once and an entry with an empty name for its empty text2 and tag. Authors "A" and "B" make
    // two entries.
    same.text1 = same.text2 = same.text3 = same.tag = "X";
    ZMPresetDescription mixed = named("MIXED", "B");
    mixed.text1 = "A";
    mixed.text3 = "A";
    s.addPreset(same);
    s.addPreset(mixed);
    s.buildTagLists();
    ASSERT_EQ(3u, s.tagCount);
    EXPECT_EQ("X", s.tagList[0].name);
    EXPECT_EQ((Indices{0}), s.tagList[0].presetIndices);
    EXPECT_EQ("A", s.tagList[1].name);
    EXPECT_EQ((Indices{1}), s.tagList[1].presetIndices);
    EXPECT_EQ("", s.tagList[2].name);
    EXPECT_EQ((Indices{1}), s.tagList[2].presetIndices);
    EXPECT_EQ(2u, s.authorCount);
    // Built again over lists that hold them already: no index twice.
    s.addPreset(named("THIRD"));
    // The rebuild adds index 2 to "X" without adding 0 or 1 a second time.
    s.presets[2].text1 = "X";
    s.buildTagLists();
    EXPECT_EQ((Indices{0, 2}), s.tagList[0].presetIndices);
    EXPECT_EQ((Indices{1}), s.tagList[1].presetIndices);
}

TEST(PresetStorage, NamesSortBytewiseWithPrefixesFirst) {
    ZMPresetStorage s;
    for (const char* name : {"BASS", "BASS 2",
                             "\xC3"
                             "BER",
                             "ARP", "BASS"})
        s.addPreset(named(name));
    // sortAlphaUp_ is static and finds the names through g__storage, so it must point at this
    // storage before the calls. The indices are 0 BASS, 1 BASS 2, 3 ARP and 4 BASS again.
    g__storage = &s;
    EXPECT_TRUE(ZMPresetStorage::sortAlphaUp_(0, 1));
    EXPECT_FALSE(ZMPresetStorage::sortAlphaUp_(1, 0));
    EXPECT_TRUE(ZMPresetStorage::sortAlphaUp_(1, 2));  // a byte above 127 after ASCII
    EXPECT_TRUE(ZMPresetStorage::sortAlphaUp_(3, 0));
    // A prefix sorts before the longer name, while two equal names give false in both directions,
    // as a strict ordering must.
    EXPECT_FALSE(ZMPresetStorage::sortAlphaUp_(0, 4));
    EXPECT_FALSE(ZMPresetStorage::sortAlphaUp_(4, 0));
    // Tag entries are compared by name in the same way, with the prefix "AB" first.
    EXPECT_TRUE(ZMPresetStorage::MyTagDataSortalpha({"AB"}, {"ABC"}));
    EXPECT_FALSE(ZMPresetStorage::MyTagDataSortalpha({"b"}, {"a"}));
}

TEST(PresetStorage, UpdatePresetRewritesTheDescriptionBeforeTheOldBody) {
    PresetTree tree;
    ZMPresetStorage s;
    // The file is found as folder/fileName plus this extension, so it becomes Bank/Lead.zmS.
    s.extension = "zmS";
    ZMPresetDescription d;
    d.folder = "Bank";
    d.fileName = "Lead";
    d.author = "NEW AUTHOR";
    d.rating = 4;

    // The lambda loads the file and checks that it now carries the described format and the new
    // fields. It returns the words after the description, that is, the old body.
    const auto body = [&](const std::string& file) {
        ZMChunk c;
        EXPECT_TRUE(c.LoadFromFile(file.c_str(), true));
        EXPECT_EQ(ZMChunk::kFormatWithDescription, c.getFormatId());
        ZMPresetDescription read;
        EXPECT_TRUE(read.getFromChunk(c, true));
        EXPECT_EQ("NEW AUTHOR", read.author);
        EXPECT_EQ(4, read.rating);
        return Words(c.getWords() + c.getCursor(), c.getWords() + c.getBlockWords());
    };
    const std::string file = tree.root + "Bank/Lead.zmS";

    // The file is a legacy one with no description, and the first update inserts one.
    tree.legacy("Bank/Lead.zmS", {1, 2, 3, 4});
    EXPECT_TRUE(s.updatePreset(&d));
    EXPECT_EQ((Words{1, 2, 3, 4}), body(file));
    d.rating = 4;
    EXPECT_TRUE(s.updatePreset(&d));  // a described file: replaced, not doubled
    EXPECT_EQ((Words{1, 2, 3, 4}), body(file));

    // A header whose total reaches beyond the file copies the file's words.
    Words longer = presettest::chunkFile(ZMChunk::kFormatPlain, [](ZMChunk& c) { c.addInt(9); });
    // Word 0 holds the total length, and 1000 is far past the file's end; the update still keeps
    // the one body word the file really has.
    longer[0] = 1000;
    tree.write("Bank/Lead.zmS", longer);
    EXPECT_TRUE(s.updatePreset(&d));
    EXPECT_EQ((Words{9}), body(file));

    // For each fault, the update fails and the file on disk keeps its exact old bytes.
    for (const OSFileFaultPlan& plan :
         {testsupport::ScopedFileFaults::failWrite(1), testsupport::ScopedFileFaults::failClose(),
          testsupport::ScopedFileFaults::failRename()}) {
        tree.legacy("Bank/Lead.zmS", {5, 6});
        const auto before = testsupport::readFileBytes(file);
        testsupport::ScopedFileFaults faults(plan);
        EXPECT_FALSE(s.updatePreset(&d));
        EXPECT_EQ(before, testsupport::readFileBytes(file));
    }
    // With no file to rewrite, the update answers false.
    d.fileName = "Missing";
    EXPECT_FALSE(s.updatePreset(&d));
}
