/*
 * Checks ZMMidiPrgList, a list name plus 128 program slots, each holding a name and a block of
 * 32-bit words. Helpers build header-shaped word blocks, run write through a counting pass and a
 * writing pass to get a section's words, and read sections back from copied chunks, so lists can
 * be compared word for word. The layout traced here is a tag, a list name for tag 1010101, then
 * per slot a flag, followed for flag 1 by the slot name, a word count and the words. Other tests
 * cover refusing damaged input without change, moving and swapping slots without copying blocks,
 * list and preset files, the lists folder, and saving as a class chunk.
 */
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"

#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Words = std::vector<std::uint32_t>;

// A state-like block: a five-word header (word 0 = count, 26101977) and
// a recognisable body.
Words stateWords(std::uint32_t count, std::uint32_t seed) {
    // Words outside the header hold seed*1000 + i, so blocks of different slots differ; blocks
    // under five words get no header.
    Words w(count);
    for (std::uint32_t i = 0; i < count; ++i)
        w[i] = seed * 1000 + i;
    if (count >= 5) {
        // Word 0 carries the block's word count, which addChunk takes as the slot's count within
        // the block's size.
        w[0] = count;
        w[1] = 15;
        w[2] = std::bit_cast<std::uint32_t>(120.0f);
        w[3] = std::bit_cast<std::uint32_t>(44100.0f);
        w[4] = 26101977;
    }
    return w;
}

// The section write appends, alone in a chunk (two passes).
Words sectionOf(ZMMidiPrgList& list) {
    // The count pass only measures; the write pass must fill exactly the counted size without
    // overrun, so any disagreement between the passes fails here.
    ZMChunk chunk;
    chunk.beginCountPass();
    list.write(chunk);
    const std::uint32_t counted = chunk.getCursor();
    EXPECT_TRUE(chunk.beginWritePass());
    // The cursor goes back to 0 so the write pass starts at the block's first word.
    chunk.setCursor(0);
    list.write(chunk);
    EXPECT_EQ(counted, chunk.getCursor());
    EXPECT_FALSE(chunk.hasOverrun());
    return Words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

// Reads words as a section from a chunk that owns a copy of them.
int readSection(ZMMidiPrgList& list, const Words& words) {
    ZMChunk chunk;
    // assignCopy takes a byte length, hence four bytes per word.
    chunk.assignCopy(words.data(), words.size() * 4);
    // Returns read's result: 1 when the section was taken, 0 when it was refused.
    return list.read(chunk, false);
}

// Text words as the chunk stores them: length, bytes, zero pad.
Words textWords(const std::string& text) {
    Words w{static_cast<std::uint32_t>(text.size())};
    // (size + 3) / 4 rounds up: 13 characters take 4 words, 12 take 3, and an empty string none,
    // leaving just a zero length word.
    Words bytes((text.size() + 3) / 4, 0);
    // Bytes go into the words in memory order, the same way the chunk holds them on this host.
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    w.insert(w.end(), bytes.begin(), bytes.end());
    return w;
}

void fill(ZMMidiPrgList& list, int slot, std::uint32_t count, const std::string& name) {
    // The seed slot + 1 gives each slot a distinct body; ASSERT_TRUE inside this void helper only
    // returns from fill, not from the test.
    const Words w = stateWords(count, static_cast<std::uint32_t>(slot + 1));
    ASSERT_TRUE(list.storeWords(slot, w.data(), count));
    list.setName(slot, name);
}

Words slotWords(const ZMMidiPrgList& list, int slot) {
    const ZMChunk* chunk = list.getChunk(slot);
    // Empty for an out-of-range slot (null chunk) or a chunk that holds no words.
    if (!chunk || !chunk->getWords())
        return {};
    return Words(chunk->getWords(), chunk->getWords() + chunk->getBlockWords());
}

struct PrgListTest : ::testing::Test {
    ScopedZMLIBValues values{"Stepcairn", 15};
    RecordingMessageSink sink;
    TempDir dir;
};

}  // namespace

TEST_F(PrgListTest, ANewListHas128EmptySlotsAndItsDefaultName) {
    ZMMidiPrgList list;
    EXPECT_EQ("Nothing.zmmp", list.listName);
    EXPECT_EQ(0, list.modified);
    for (int slot = 0; slot < 128; ++slot) {
        EXPECT_FALSE(list.hasPrg(slot));
        EXPECT_EQ("empty", list.getName(slot));
        // Every slot in 0..127 already has a count-only chunk with this format id, so getChunk is
        // never null inside the range.
        EXPECT_EQ(26453978, list.getChunk(slot)->getFormatId());
        EXPECT_TRUE(list.getChunk(slot)->isCountOnly());
    }
    // Out-of-range slots are tolerated: no program, no chunk, clearEntry refused, the same
    // placeholder name.
    for (int slot : {-1, 128}) {
        EXPECT_FALSE(list.hasPrg(slot));
        EXPECT_EQ(nullptr, list.getChunk(slot));
        EXPECT_FALSE(list.clearEntry(slot));
        EXPECT_EQ("empty", list.getName(slot));
    }
}

TEST_F(PrgListTest, AnEmptyListWritesItsTagNameAnd128Zeros) {
    ZMMidiPrgList list;
    list.listName = "Live Set.zmmp";
    // For the 13-character name the section is 1 tag word, 5 name words and 128 zero flags, 134
    // words.
    Words expected{1010101};
    const Words name = textWords("Live Set.zmmp");
    expected.insert(expected.end(), name.begin(), name.end());
    expected.insert(expected.end(), 128, 0u);
    EXPECT_EQ(expected, sectionOf(list));
}

TEST_F(PrgListTest, AFilledSlotTakesFlagNameCountAndItsWords) {
    struct Case {
        std::string name;
        std::uint32_t count;
    };
    // Names of 0, 1, 4 and 5 characters need 0, 1, 1 and 2 text words after the length word,
    // covering the rounding.
    for (const Case& c : {Case{"", 5}, Case{"A", 6}, Case{"Bass", 7}, Case{"Drums", 40}}) {
        SCOPED_TRACE(c.name);
        ZMMidiPrgList list;
        const std::size_t emptySize = sectionOf(list).size();
        fill(list, 9, c.count, c.name);
        const Words section = sectionOf(list);
        // Slot 9's zero flag becomes flag, name length and count words plus name and body: with
        // the default 12-character list name the empty section is 133 words, and 'Bass' with 7
        // words gives 133 - 1 + 3 + 1 + 7 = 143.
        EXPECT_EQ(emptySize - 1 + 3 + (c.name.size() + 3) / 4 + c.count, section.size());

        // Slot 9 sits after the name and nine empty slots.
        const std::size_t at = 1 + textWords(list.listName).size() + 9;
        EXPECT_EQ(1u, section[at]);
        const Words name = textWords(c.name);
        EXPECT_EQ(name, Words(section.begin() + at + 1, section.begin() + at + 1 + name.size()));
        // After the flag come the name text, then the count, then exactly count words equal to the
        // slot's block.
        EXPECT_EQ(c.count, section[at + 1 + name.size()]);
        const Words body(section.begin() + at + 2 + name.size(), section.begin() + at + 2 + name.size() + c.count);
        EXPECT_EQ(slotWords(list, 9), body);
    }
}

TEST_F(PrgListTest, ASectionReadsBackIntoAnotherList) {
    ZMMidiPrgList source;
    source.listName = "Set A.zmmp";
    fill(source, 0, 12, "Intro");
    fill(source, 64, 5, "Verse");
    fill(source, 127, 30, "Outro");
    const Words section = sectionOf(source);

    ZMMidiPrgList target;
    // The target starts with slot 1 filled, which the section holds as empty.
    fill(target, 1, 8, "Old");
    // Accepting the section replaces the list name and all 128 slots.
    ASSERT_EQ(1, readSection(target, section));
    EXPECT_EQ("Set A.zmmp", target.listName);
    for (int slot = 0; slot < 128; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(source.hasPrg(slot), target.hasPrg(slot));
        EXPECT_EQ(source.getName(slot), target.getName(slot));
        EXPECT_EQ(slotWords(source, slot), slotWords(target, slot));
        EXPECT_EQ(source.getWordCount(slot), target.getWordCount(slot));
    }
    // The slot that the section holds as empty was emptied and made fresh.
    EXPECT_FALSE(target.hasPrg(1));
    EXPECT_EQ("empty", target.getName(1));
    EXPECT_TRUE(target.getChunk(1)->isCountOnly());
    // Writing the target again yields the identical section, so a read-back loses nothing.
    EXPECT_EQ(section, sectionOf(target));
}

TEST_F(PrgListTest, StoredEmptyNamesKeepTheCurrentOnesAndOldTagsCarryNoName) {
    Words entries;
    entries.push_back(1);  // slot 0: filled, empty name, 6 words
    const Words empty = textWords("");
    entries.insert(entries.end(), empty.begin(), empty.end());
    entries.push_back(6);
    const Words body = stateWords(6, 3);
    entries.insert(entries.end(), body.begin(), body.end());
    entries.push_back(7);  // slot 1: any flag other than 1 is an empty entry
    // Slots 2 to 127: 126 zero flags.
    entries.insert(entries.end(), 126, 0u);

    struct Case {
        std::int32_t tag;
        Words name;
        std::string listName;
    };
    // Tag 1010101 is followed by a list name, and an empty stored name keeps the current one; tags
    // 1010100 and 17 carry no name and are still accepted.
    const Case cases[] = {
        {1010101, textWords(""), "Kept.zmmp"},
        {1010101, textWords("New.zmmp"), "New.zmmp"},
        {1010100, {}, "Kept.zmmp"},  // the words after the tag are slot 0's flag
        {17, {}, "Kept.zmmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ZMMidiPrgList list;
        list.listName = "Kept.zmmp";
        // Slot 0's current name must survive the empty stored name while its body becomes the
        // stored 6 words; slot 1 is emptied by its flag 7.
        fill(list, 0, 9, "Keep me");
        fill(list, 1, 9, "Gone");
        Words section{static_cast<std::uint32_t>(c.tag)};
        section.insert(section.end(), c.name.begin(), c.name.end());
        section.insert(section.end(), entries.begin(), entries.end());
        ASSERT_EQ(1, readSection(list, section));
        EXPECT_EQ(c.listName, list.listName);
        EXPECT_EQ("Keep me", list.getName(0));
        EXPECT_EQ(body, slotWords(list, 0));
        EXPECT_FALSE(list.hasPrg(1));
        EXPECT_EQ("empty", list.getName(1));
    }
}

TEST_F(PrgListTest, DamagedSectionsAreRefusedAndLeaveTheListAsItWas) {
    ZMMidiPrgList source;
    source.listName = "Source.zmmp";
    fill(source, 2, 10, "Two");
    fill(source, 100, 7, "Hundred");
    const Words good = sectionOf(source);
    const std::size_t nameWords = textWords("Source.zmmp").size();
    // Tag, list-name words, then one zero flag each for slots 0 and 1.
    const std::size_t slot2 = 1 + nameWords + 2;  // flag of slot 2
    // Slot 2's word count follows its flag and the 'Two' name (length word plus one text word).
    const std::size_t count2 = slot2 + 1 + textWords("Two").size();

    std::vector<std::pair<std::string, Words>> damaged;
    for (std::uint32_t bad : {0x7FFFFFFFu, 0xFFFFFFFFu, 11u}) {  // 2^31 - 1, -1, one past the end
        Words w = good;
        w[count2] = bad;
        if (bad == 11u)
            w.resize(count2 + 1 + 10);  // the block then runs past the end
        damaged.push_back({"count " + std::to_string(bad), w});
    }
    {
        Words w = good;
        w[1] = 0x7FFFFFFF;  // list name longer than the section
        damaged.push_back({"list name length", w});
        w = good;
        w[slot2 + 1] = 4000;  // slot name longer than what is left
        damaged.push_back({"slot name length", w});
        w = good;
        w[0] = 1010102;  // a newer section
        damaged.push_back({"newer tag", w});
    }
    // Every prefix of the good section, from none to one word short, must also be refused.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        damaged.push_back({"cut at " + std::to_string(cut), Words(good.begin(), good.begin() + cut)});

    ZMMidiPrgList list;
    list.listName = "Mine.zmmp";
    // The list being read into holds different content, so any partial read would show in its
    // section.
    fill(list, 2, 20, "Mine");
    fill(list, 50, 6, "Fifty");
    const Words before = sectionOf(list);
    for (const auto& [what, words] : damaged) {
        SCOPED_TRACE(what);
        // Each damaged section returns 0 and leaves the list's written section exactly as before.
        EXPECT_EQ(0, readSection(list, words));
        EXPECT_EQ(before, sectionOf(list));
    }
}

TEST_F(PrgListTest, MoveExchangesSlotsWithTheirBlocks) {
    ZMMidiPrgList list;
    fill(list, 3, 10, "Three");
    fill(list, 4, 6, "Four");
    const Words three = slotWords(list, 3);
    const Words four = slotWords(list, 4);
    // Kept to show that move hands the block over rather than copying it.
    const std::uint32_t* blockOfThree = list.getChunk(3)->getWords();
    const Words before = sectionOf(list);

    // Moving a slot onto itself, or to or from an out-of-range slot, changes nothing.
    list.move(3, 3);
    list.move(0, 128);
    list.move(-1, 3);
    EXPECT_EQ(before, sectionOf(list));

    // Between two filled slots, move exchanges names, words, counts and blocks.
    list.move(3, 4);
    EXPECT_EQ("Four", list.getName(3));
    EXPECT_EQ("Three", list.getName(4));
    EXPECT_EQ(four, slotWords(list, 3));
    EXPECT_EQ(three, slotWords(list, 4));
    EXPECT_EQ(blockOfThree, list.getChunk(4)->getWords());  // moved, not copied
    EXPECT_EQ(6u, list.getWordCount(3));
    EXPECT_EQ(10u, list.getWordCount(4));
    EXPECT_TRUE(list.getChunk(4)->isLoaded());

    // Onto an empty slot: the filled one empties and its chunk is fresh.
    list.move(4, 20);
    EXPECT_EQ(three, slotWords(list, 20));
    EXPECT_EQ("Three", list.getName(20));
    EXPECT_EQ(10u, list.getWordCount(20));
    EXPECT_FALSE(list.hasPrg(4));
    EXPECT_EQ("empty", list.getName(4));
    EXPECT_TRUE(list.getChunk(4)->isCountOnly());
    // The emptied slot gets a fresh count-only, unloaded chunk with count 0.
    EXPECT_FALSE(list.getChunk(4)->isLoaded());
    EXPECT_EQ(0u, list.getWordCount(4));
}

TEST_F(PrgListTest, ClearEntryEmptiesOneSlot) {
    ZMMidiPrgList list;
    fill(list, 7, 9, "Seven");
    EXPECT_TRUE(list.clearEntry(7));
    EXPECT_FALSE(list.hasPrg(7));
    EXPECT_EQ("empty", list.getName(7));
    EXPECT_EQ(0u, list.getWordCount(7));
    EXPECT_TRUE(list.getChunk(7)->isCountOnly());
    // Clearing an already empty slot still returns true; only out-of-range slots return false.
    EXPECT_TRUE(list.clearEntry(7));
}

TEST_F(PrgListTest, SwapExchangesEverythingWithoutCopying) {
    ZMMidiPrgList a, b;
    a.listName = "A.zmmp";
    fill(a, 0, 9, "A0");
    b.listName = "B.zmmp";
    fill(b, 5, 6, "B5");
    const Words sectionA = sectionOf(a);
    const Words sectionB = sectionOf(b);
    // swap trades all contents, so slot 0's block pointer shows up in b afterwards.
    const std::uint32_t* block = a.getChunk(0)->getWords();
    a.swap(b);
    EXPECT_EQ(sectionB, sectionOf(a));
    EXPECT_EQ(sectionA, sectionOf(b));
    EXPECT_EQ(block, b.getChunk(0)->getWords());

    // A scratch list that took the names over reads as the list itself would.
    ZMMidiPrgList scratch;
    // copyNamesFrom takes the list name and slot names but not the programs, so slot 0 is named
    // yet empty.
    scratch.copyNamesFrom(b);
    EXPECT_EQ("A.zmmp", scratch.listName);
    EXPECT_EQ("A0", scratch.getName(0));
    EXPECT_FALSE(scratch.hasPrg(0));
}

TEST_F(PrgListTest, FilesRoundTripAndNameTheList) {
    ZMMidiPrgList source;
    fill(source, 1, 8, "One");
    fill(source, 90, 14, "Ninety");
    const std::string path = dir.file("Gig Set.zmmp");
    // Writing names the list after the file, extension included.
    ASSERT_TRUE(source.write(path.c_str()));
    EXPECT_EQ("Gig Set.zmmp", source.listName);

    // The header, then the section under the file's own name (12
    // characters: no padding).
    const std::vector<std::uint32_t> file = readFileWords(path);
    const Words name = textWords("Gig Set.zmmp");
    ASSERT_GE(file.size(), 6 + name.size());
    // Header word 0 holds the file's total word count; words 1 and 4 match the values stateWords
    // puts in its header, and word 5 starts the section with its tag.
    EXPECT_EQ(file.size(), file[0]);
    EXPECT_EQ(15u, file[1]);
    EXPECT_EQ(26101977u, file[4]);
    EXPECT_EQ(1010101u, file[5]);
    EXPECT_EQ(name, Words(file.begin() + 6, file.begin() + 6 + static_cast<long>(name.size())));
    // The file is the five header words plus the section.
    EXPECT_EQ(sectionOf(source).size() + 5, file.size());

    ZMMidiPrgList target;
    EXPECT_EQ(1, target.read(path.c_str()));
    EXPECT_EQ("Gig Set.zmmp", target.listName);
    EXPECT_EQ(sectionOf(source), sectionOf(target));
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(PrgListTest, OnlyPlainListFilesAreReadAndFailuresChangeNothing) {
    ZMMidiPrgList source;
    fill(source, 1, 8, "One");
    const std::string good = dir.file("good.zmmp");
    ASSERT_TRUE(source.write(good.c_str()));
    const std::vector<std::uint32_t> goodWords = readFileWords(good);

    // Copies the good file with word 4 set to formatId, cut to keep words (9999 keeps them all).
    const auto variant = [&](const std::string& name, std::uint32_t formatId, std::size_t keep) {
        std::vector<std::uint32_t> w = goodWords;
        w[4] = formatId;
        w.resize(std::min(keep, w.size()));
        std::vector<unsigned char> bytes(w.size() * 4);
        std::memcpy(bytes.data(), w.data(), bytes.size());
        writeFileBytes(dir.file(name), bytes);
        return dir.file(name);
    };
    struct Case {
        std::string path;
        std::size_t messages;
    };
    // Only the variant with word 4 set to 12345 reports a message; the other format ids, the cut
    // file, the missing file and the bare name fail silently.
    const Case cases[] = {
        {variant("described.zmmp", 26101978, 9999), 0},  // refused silently
        {variant("other.zmmp", 26453980, 9999), 0},
        {variant("unknown.zmmp", 12345, 9999), 1},  // "\t This is no valid Stepcairn format!"
        {variant("cut.zmmp", 26101977, goodWords.size() - 3), 0},
        {dir.file("missing.zmmp"), 0},
        {"x", 0},
    };
    ZMMidiPrgList list;
    list.listName = "Mine.zmmp";
    fill(list, 3, 6, "Three");
    const Words before = sectionOf(list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sink.messages.clear();
        // Every case returns 0 and leaves the list's section unchanged.
        EXPECT_EQ(0, list.read(c.path.c_str()));
        EXPECT_EQ(before, sectionOf(list));
        ASSERT_EQ(c.messages, sink.messages.size());
        if (c.messages) {
            EXPECT_EQ("\t This is no valid Stepcairn format!", sink.messages[0].text);
        }
    }

    // A list that cannot be written keeps the old file and its name, also
    // when the file opened and only its completion failed.
    EXPECT_FALSE(list.write(dir.file("no/such/folder/x.zmmp").c_str()));
    EXPECT_EQ("Mine.zmmp", list.listName);
    const std::vector<unsigned char> old = readFileBytes(good);
    {
        ScopedFileFaults faults(ScopedFileFaults::failRename());
        EXPECT_FALSE(list.write(good.c_str()));
    }
    EXPECT_EQ("Mine.zmmp", list.listName);
    // The old file's bytes survive the failed rename.
    EXPECT_EQ(old, readFileBytes(good));
}

TEST_F(PrgListTest, AddChunkLoadsAPresetFileIntoASlot) {
    const Words state = stateWords(20, 4);
    const auto writeWords = [&](const std::string& name, const Words& w) {
        std::vector<unsigned char> bytes(w.size() * 4);
        std::memcpy(bytes.data(), w.data(), bytes.size());
        writeFileBytes(dir.file(name), bytes);
        return dir.file(name);
    };
    ZMMidiPrgList list;
    // The slot takes the file name without its extension.
    EXPECT_TRUE(list.addChunk(writeWords("Lead Line.zmS", state).c_str(), 6));
    EXPECT_EQ("Lead Line", list.getName(6));
    EXPECT_EQ(state, slotWords(list, 6));
    EXPECT_EQ(20u, list.getWordCount(6));

    // Word 0 claims more words than the file holds: the count stays within
    // the block, so a write copies only words that exist.
    Words overstated = state;
    overstated[0] = 5000;
    EXPECT_TRUE(list.addChunk(writeWords("Big.zmS", overstated).c_str(), 7));
    EXPECT_EQ(20u, list.getWordCount(7));
    Words understated = state;
    understated[0] = 12;
    EXPECT_TRUE(list.addChunk(writeWords("Small.zmS", understated).c_str(), 8));
    // An understated count of 12 is taken as given, so the slot counts 12 of the 20 words.
    EXPECT_EQ(12u, list.getWordCount(8));
    const Words section = sectionOf(list);  // ASan: no read beyond a block

    // A file that does not load leaves the slot as it was.
    Words bad = state;
    // Setting word 4 to 777 makes the file fail to load.
    bad[4] = 777;
    for (const std::string& path : {writeWords("bad.zmS", bad), dir.file("missing.zmS")}) {
        EXPECT_FALSE(list.addChunk(path.c_str(), 6));
        EXPECT_EQ("Lead Line", list.getName(6));
        EXPECT_EQ(state, slotWords(list, 6));
    }
    // Slot 128 is out of range; the refused load leaves every slot as it was.
    EXPECT_FALSE(list.addChunk(writeWords("ok.zmS", state).c_str(), 128));
    EXPECT_EQ(section, sectionOf(list));
}

TEST_F(PrgListTest, TheFolderLiesBelowTheContentFolder) {
    ScopedUserFolders folders;
    // Each case adds its preference to the ones before it.
    struct Case {
        const char* key;
        const char* value;
        std::string folder;
    };
    // A non-empty content path wins over the install path, and a trailing slash is not doubled.
    const Case cases[] = {
        {nullptr, nullptr, folders.installFolder() + "Midi Prg List/"},  // the default install folder
        {"installpath", "/opt/sc", "/opt/sc/Midi Prg List/"},
        {"contentpath", "", "/opt/sc/Midi Prg List/"},  // empty counts as missing
        {"contentpath", "/data/Stepcairn", "/data/Stepcairn/Midi Prg List/"},
        {"contentpath", "/data/Stepcairn/", "/data/Stepcairn/Midi Prg List/"},
    };
    for (const Case& c : cases) {
        if (c.key)
            setkeyvalue(c.key, c.value);
        EXPECT_EQ(c.folder, ZMMidiPrgList::getMidiProgramListsFolder()) << (c.value ? c.value : "-");
    }
    // Without HOME or XDG_DATA_HOME there is no default: bare relative names.
    ScopedUserFolders bare;
    // With HOME unset there is no default folder, so the result is a bare relative path.
    bare.setVariable("HOME", std::nullopt);
    EXPECT_EQ("Midi Prg List/", ZMMidiPrgList::getMidiProgramListsFolder());
}

TEST_F(PrgListTest, SaveClassStoresAWholeListFile) {
    // The section also works as the body of a saved class chunk.
    ZMMidiPrgList list;
    fill(list, 11, 7, "Eleven");
    ZMChunk chunk;
    // After readHeader accepts the chunk's header, read takes its body as a section and rebuilds
    // the same list.
    ASSERT_TRUE(saveClass(&list, chunk));
    ASSERT_TRUE(chunk.readHeader(true));
    ZMMidiPrgList copy;
    EXPECT_EQ(1, copy.read(chunk, false));
    EXPECT_EQ(sectionOf(list), sectionOf(copy));
}
