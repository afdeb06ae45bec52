/*
 * Tests ZMChunkBankManager scanning a preset folder. Each subfolder becomes a bank, up to 128
 * banks in case-insensitive folder order. Each file with the manager's extension becomes an entry,
 * up to 128 in case-insensitive file-name order. Preset builds a file's words so that single
 * header fields can be varied. The tests show which values get a file accepted, skipped silently,
 * or end the bank's scan. BankTest gives each test a temporary root, a message sink and a manager
 * built with "zmS" and kMagic. Later tests cover lookups outside the banks, the "Midi Programs"
 * bank, rescans, fresh entry copies and a lazy manager that keeps only paths.
 */
#include "Shared/ZMLib/Presets/ZMChunkBankManager.h"

#include "Shared/ZMLib/Chunk/ZMDynamicWriteChunk.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMSort.h"
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/NumberedName.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Words = std::vector<std::uint32_t>;

// The same value goes to the manager's constructor and to each built file's magic word, so default
// files pass the magic check.
constexpr int kMagic = 554534;

// A preset file's words: the header, optionally a description, then the
// body start, client version, reserved word, magic and filler up to total.
struct Preset {
    std::int32_t formatId = 26101977;
    std::int32_t clientVersion = 15;
    std::int32_t reserved = 0;
    std::int32_t magic = kMagic;
    std::uint32_t words = 16;                  // the file's length in words
    // It is 64-bit so that a negative or oversized total can be written. The cast in build()
    // stores -5 as 4294967291.
    std::optional<std::int64_t> claimedWords;  // word 0; none: the real length
    bool description = false;
    std::uint32_t filler = 0;  // value of the filler words

    // The words are laid out as word 0 the total, then 15, the bits of 120.0f and 44100.0f, and
    // the format id. Then comes the optional description, and after it bodyStart, the client
    // version, the reserved word and the magic. Without a description bodyStart is 5, the index of
    // that very word.
    Words build() const {
        Words w = {0u, 15u, std::bit_cast<std::uint32_t>(120.0f), std::bit_cast<std::uint32_t>(44100.0f),
                   static_cast<std::uint32_t>(formatId)};
        if (description) {
            ZMDynamicWriteChunk d;
            ZMPresetDescription desc;
            desc.author = "someone";
            desc.folder = "Drums/";
            desc.addToChunk(d);
            w.insert(w.end(), d.getWords(), d.getWords() + d.getCursor());
        }
        const std::uint32_t bodyStart = static_cast<std::uint32_t>(w.size());
        w.insert(w.end(), {bodyStart, static_cast<std::uint32_t>(clientVersion), static_cast<std::uint32_t>(reserved),
                           static_cast<std::uint32_t>(magic)});
        while (w.size() < words)
            w.push_back(filler);
        // The resize cuts the layout too when words is below 9, so words = 4 leaves only part of
        // the header.
        w.resize(words);
        // Word 0 is set last so that it states the final length, unless a claimed value is forced.
        w[0] = claimedWords ? static_cast<std::uint32_t>(*claimedWords) : words;
        return w;
    }
};

class BankTest : public testing::Test {
protected:
    ScopedZMLIBValues values{"Stepcairn", 15};
    RecordingMessageSink sink;
    TempDir dir;
    ZMChunkBankManager manager{"zmS", 3, kMagic};

    std::string root() const { return dir.path(); }

    // create_directories also succeeds for an existing folder, so writing several files into one
    // bank is harmless.
    std::string folder(const std::string& name) const {
        const std::string path = root() + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }

    void write(const std::string& bank, const std::string& file, const Preset& preset = {}) const {
        writeFileWords(folder(bank) + "/" + file, preset.build());
    }

    std::vector<std::string> entryNames(unsigned long bank) const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < manager.getNumEntries(bank); ++i)
            names.push_back(manager.getChunkEntry(bank, i)->name);
        return names;
    }

    std::vector<std::string> bankNames() const {
        std::vector<std::string> names;
        for (std::uint64_t i = 0; i < manager.getNumBanks(); ++i)
            names.push_back(manager.getBank(i)->getName());
        return names;
    }

    void scan() { manager.scanFolder(root().c_str(), false); }
};

}  // namespace

TEST_F(BankTest, AtMost128BanksInFolderOrder) {
    std::vector<ZMDirHelper> expected;
    for (int i = 0; i < 130; ++i) {
        // Because 37 and 130 share no factor, the numbers 0 to 129 each appear once, out of
        // creation order. The two prefixes differ in case and separator.
        const std::string name = (i % 2 ? "Bank_" : "bank ") + std::to_string((i * 37) % 130);
        folder(name);
        expected.push_back({root() + "/", name, true, false});
    }
    write("bank 0", "Kick.zmS");  // one of the 130
    // The expected order is the case-insensitive folder order, and only its first 128 names become
    // banks.
    sortCaseInsensitiveFolders(expected);

    scan();
    ASSERT_EQ(128u, manager.getNumBanks());
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_EQ(expected[i].name, manager.getBank(i)->getName()) << i;
    // The two that sort last are not scanned.
    EXPECT_EQ(-1, manager.getBankIndex(expected[128].name));
    EXPECT_EQ(-1, manager.getBankIndex(expected[129].name));
    const long kick = manager.getBankIndex("bank 0");
    ASSERT_GE(kick, 0);
    EXPECT_EQ((std::vector<std::string>{"Kick"}), entryNames(kick));
}

TEST_F(BankTest, ABankListsTheFirst128PresetsInFileNameOrder) {
    std::vector<std::string> files;
    const char* stems[] = {"kit ", "Kit_", "KIT "};
    for (int i = 0; i < 200; ++i) {
        // Because 7 and 200 share no factor, each number appears once; the three stems differ only
        // in case and separator.
        const std::string file = stems[i % 3] + std::to_string((i * 7) % 200) + ".zmS";
        Preset p;
        p.filler = static_cast<std::uint32_t>(i);
        write("Drums", file, p);
        files.push_back(file);
    }
    sortCaseInsensitive(files);
    scan();
    ASSERT_EQ(1u, manager.getNumBanks());
    const std::vector<std::string> names = entryNames(0);
    ASSERT_EQ(128u, names.size());
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_EQ(getFileNameWithoutExtension(files[i]), names[i]) << i;
}

TEST_F(BankTest, EntriesHoldTheFilesWordsWithTheCursorAtTheStart) {
    Preset p;
    p.words = 40;
    p.filler = 0xABCD;
    const Words file = p.build();
    write("Bass", "Sub 1.zmS", p);
    // A file longer than its header claims: the entry holds the claimed words.
    Preset longer = p;
    // The file holds 50 words while word 0 claims 30, so the entry keeps just the claimed 30.
    longer.words = 50;
    longer.claimedWords = 30;
    write("Bass", "Sub 2.zmS", longer);

    scan();
    ZMChunkEntry* e = manager.getChunkEntry(0, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("Sub 1", e->name);
    EXPECT_EQ(0u, e->chunk.getCursor());
    EXPECT_TRUE(e->chunk.isLoaded());
    EXPECT_EQ(120.0f, e->chunk.getTempo());
    EXPECT_EQ(26101977, e->chunk.getFormatId());
    // The entry holds the whole file from word 0, header included, not just the body.
    EXPECT_EQ(file, Words(e->chunk.getWords(), e->chunk.getWords() + e->chunk.getBlockWords()));

    ZMChunkEntry* e2 = manager.getChunkEntry(0, 1);
    ASSERT_NE(nullptr, e2);
    EXPECT_EQ(30u, e2->chunk.getBlockWords());
}

TEST_F(BankTest, EachFileIsAcceptedSkippedOrEndsTheScan) {
    // Accepted lists "a" and "b" and Skipped lists only "b". EndsScan lists neither, because "a"
    // comes first and stops the bank's scan.
    enum Outcome { Accepted, Skipped, EndsScan };
    struct Case {
        const char* what;
        Preset preset;
        Outcome outcome;
        const char* fileName = "a.zmS";
    };
    auto with = [](auto change) {
        Preset p;
        change(p);
        return p;
    };
    // The magic is only checked when reserved is 2, and the client version must be at least 3.
    // Format 26101978 needs its description. Totals from 10 up to 500000 words pass, while 9,
    // larger totals or negative ones end the scan. A claim longer than the file is skipped, and
    // the extension must match case-sensitively.
    const Case cases[] = {
        {"plug-in file, any magic word", with([](Preset& p) { p.magic = 0x12345678; }), Accepted},
        {"client version 3", with([](Preset& p) { p.clientVersion = 3; }), Accepted},
        {"client version 2", with([](Preset& p) { p.clientVersion = 2; }), Skipped},
        {"reserved 1, wrong magic", with([](Preset& p) {
             p.reserved = 1;
             p.magic = 1;
         }),
         Accepted},
        {"reserved 2, wrong magic", with([](Preset& p) {
             p.reserved = 2;
             p.magic = 1;
         }),
         Skipped},
        {"reserved 2, engine magic", with([](Preset& p) { p.reserved = 2; }), Accepted},
        {"format 26101978 with its description", with([](Preset& p) {
             p.formatId = 26101978;
             p.description = true;
             p.words = 40;
         }),
         Accepted},
        {"format 26101978 without a description", with([](Preset& p) {
             p.formatId = 26101978;
             p.words = 10;
         }),
         Skipped},
        {"format 26453980", with([](Preset& p) { p.formatId = 26453980; }), Accepted},
        {"format 26453981", with([](Preset& p) { p.formatId = 26453981; }), Accepted},
        {"fresh format id", with([](Preset& p) { p.formatId = 26453978; }), Skipped},
        {"total words 10", with([](Preset& p) { p.words = 10; }), Accepted},
        {"total words 9", with([](Preset& p) { p.words = 9; }), EndsScan},
        {"total words 500,001", with([](Preset& p) { p.claimedWords = 500001; }), EndsScan},
        {"negative total", with([](Preset& p) { p.claimedWords = -5; }), EndsScan},
        {"shorter than its header claims", with([](Preset& p) { p.claimedWords = 17; }), Skipped},
        {"shorter than a header", with([](Preset& p) { p.words = 4; }), Skipped},
        {"another extension", Preset{}, Skipped, "a.zmp"},
        {"extension in other case", Preset{}, Skipped, "a.ZMS"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own bank, which the loop below finds again as "b" followed by the
        // same number.
        const std::string bank = numberedName("b", n++);
        write(bank, c.fileName, c.preset);
        // "b" sorts after "a", so whether it is listed shows whether the scan went on past "a".
        write(bank, "b.zmS");  // a valid file after it
    }
    scan();
    n = 0;
    for (const Case& c : cases) {
        const long bank = manager.getBankIndex("b" + std::to_string(n++));
        ASSERT_GE(bank, 0);
        std::vector<std::string> expected;
        if (c.outcome == Accepted)
            expected.push_back("a");
        if (c.outcome != EndsScan)
            expected.push_back("b");
        EXPECT_EQ(expected, entryNames(bank)) << c.what;
    }
    // No rejection, skip or end of scan produces a message.
    EXPECT_TRUE(sink.messages.empty());
}

// A bank folder may hold a FIFO, a socket, a folder or a link to a device
// under a preset's extension: the scan neither waits on them nor reads them,
// and lists the presets around them.
TEST_F(BankTest, WhatIsNoRegularFileIsSkippedWithoutWaiting) {
    write("A", "a.zmS");
    write("A", "zz.zmS");
    SpecialFiles special(folder("A"), ".zmS");
    // Opening the FIFO for reading would block, so returnsWithoutBlocking fails the test if the
    // scan hangs. The device link sorts between "a" and "zz".
    std::filesystem::create_symlink(special.device, folder("A") + "/zero.zmS");
    EXPECT_TRUE(returnsWithoutBlocking(special.fifo, [&] { scan(); }));
    const long bank = manager.getBankIndex("A");
    ASSERT_GE(bank, 0);
    EXPECT_EQ((std::vector<std::string>{"a", "zz"}), entryNames(bank));
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(BankTest, TheLargestAcceptedFileIs500000Words) {
    Preset p;
    p.words = 500000;
    write("Big", "a.zmS", p);
    write("Big", "b.zmS");
    scan();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), entryNames(0));
    // The file is exactly 500000 words, the largest total accepted, and the entry keeps it whole.
    EXPECT_EQ(500000u, manager.getChunkEntry(0, 0)->chunk.getBlockWords());
}

TEST_F(BankTest, MidiProgramsBankIsFoundUpperCased) {
    write("Drums", "Kick.zmS");
    write("Midi Programs", "Prg 1.zmS");
    write("Midi Programs", "Prg 2.zmS");
    scan();
    const long midi = manager.getBankIndex("Midi Programs");
    ASSERT_GE(midi, 0);
    EXPECT_EQ(midi, manager.getMidiProgramsBank());
    // getMidiPrg indexes the entries of the "Midi Programs" bank; index 2 lies past its two
    // presets.
    ASSERT_NE(nullptr, manager.getMidiPrg(1));
    EXPECT_EQ("Prg 2", manager.getMidiPrg(1)->name);
    EXPECT_EQ(nullptr, manager.getMidiPrg(2));

    // Without such a folder there is none, also after a rescan.
    std::filesystem::remove_all(root() + "/Midi Programs");
    // The rescan without clearing still resets the MIDI bank to -1 and not to the old index.
    scan();
    EXPECT_EQ(-1, manager.getMidiProgramsBank());
    EXPECT_EQ(nullptr, manager.getMidiPrg(0));
}

TEST_F(BankTest, ProgramNamesAreCutTo64Characters) {
    const std::string longName(100, 'n');
    write("Long", longName + ".zmS");
    scan();
    // The buffer is filled with '#' so that any byte written past the terminator would show.
    char out[kZMProgramNameChars + 8];
    std::memset(out, '#', sizeof out);
    manager.getProgramName(out, 0, 0);
    EXPECT_EQ(std::string(64, 'n'), std::string(out));
    // The 64 characters and the terminator at out[64] are written, and nothing beyond them.
    EXPECT_EQ('#', out[65]);
    // The lookup by the full 100-character file name still finds program 0, so only the name
    // handed out is cut.
    EXPECT_EQ(0, manager.getBankProgramIndex(0, longName));
}

TEST_F(BankTest, LookupsOutsideTheBanksGiveTheirEmptyAnswers) {
    write("Drums", "Kick.zmS");
    write("Drums", "Snare.zmS");
    folder("Empty");
    scan();
    ASSERT_EQ(2u, manager.getNumBanks());
    const unsigned long drums = static_cast<unsigned long>(manager.getBankIndex("Drums"));
    const unsigned long empty = static_cast<unsigned long>(manager.getBankIndex("Empty"));

    EXPECT_EQ(1, manager.getBankProgramIndex(drums, "Snare"));
    EXPECT_EQ(-1, manager.getBankProgramIndex(drums, "snare"));
    EXPECT_EQ(-1, manager.getBankProgramIndex(empty, "Snare"));
    // Bank 2 is a slot within the 128 that no folder filled, while 1000 lies past every slot.
    EXPECT_EQ(-1, manager.getBankProgramIndex(2, "Snare"));
    EXPECT_EQ(-1, manager.getBankProgramIndex(1000, "Snare"));
    EXPECT_EQ(-1, manager.getBankIndex("drums"));  // exact and case-sensitive
    EXPECT_EQ(-1, manager.getBankIndex("empty"));  // the name of unused banks is never found

    struct Case {
        unsigned long bank, program;
    };
    // The cases cover a program past the last one, an empty bank, an unused slot, the last slot
    // 127, one past it, the largest unsigned value, and the largest program number.
    const Case missing[] = {{drums, 2}, {empty, 0}, {2, 0}, {127, 0}, {128, 0}, {~0ul, 0}, {drums, ~0ul}};
    for (const Case& c : missing) {
        // The "x" shows that the call overwrites the buffer with "empty" instead of leaving it.
        char out[kZMProgramNameChars + 1] = "x";
        manager.getProgramName(out, c.bank, c.program);
        EXPECT_STREQ("empty", out) << c.bank << "/" << c.program;
        EXPECT_EQ(nullptr, manager.getChunkEntry(c.bank, c.program));
        ZMChunkEntry copy;
        EXPECT_FALSE(manager.getChunkEntryCopy(copy, c.bank, c.program));
    }
    // A null buffer is accepted and nothing is written.
    manager.getProgramName(nullptr, drums, 0);  // nothing to write into
    EXPECT_EQ(0u, manager.getNumEntries(2));
    EXPECT_EQ(0u, manager.getNumEntries(1000));
    // Slot 128 has no bank at all, while an unused slot within range gives a placeholder named
    // "empty".
    EXPECT_EQ(nullptr, manager.getBank(128));
    EXPECT_EQ("empty", manager.getBank(2)->getName());
    int bank = 7, program = 8;
    EXPECT_FALSE(manager.getCurrentFolderAndPath("Kick", bank, program));  // not a lazy manager
    EXPECT_EQ(7, bank);
    EXPECT_EQ(8, program);
}

TEST_F(BankTest, AWholeFolderRescanListsEveryBankOnce) {
    write("A", "a1.zmS");
    write("C", "c1.zmS");
    scan();
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), bankNames());

    // A save into a new subfolder rescans the whole folder.
    write("B", "b1.zmS");
    // Even without clearing, the rescan lists each folder once in sorted order: B lands at index 1
    // and slot 3 stays unused.
    manager.scanFolder(root().c_str(), false);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), bankNames());
    EXPECT_EQ((std::vector<std::string>{"b1"}), entryNames(1));
    EXPECT_EQ("empty", manager.getBank(3)->getName());

    // With 129 subfolders a rescan still stops at 128.
    for (int i = 0; i < 126; ++i)
        folder(numberedName("Z", 1000 + i));
    // A, B, C and the 126 Z folders make 129. Z1125 sorts last and is dropped whether or not the
    // banks are cleared first.
    for (bool clear : {false, true}) {
        manager.scanFolder(root().c_str(), clear);
        EXPECT_EQ(128u, manager.getNumBanks());
        EXPECT_EQ(0, manager.getBankIndex("A"));
        EXPECT_EQ(-1, manager.getBankIndex("Z1125"));
    }
    // The manager keeps the folder it last scanned.
    EXPECT_EQ(root(), manager.getPresetFolder());

    // clear() drops every bank, and slot 0 returns to the "empty" placeholder.
    manager.clear();
    EXPECT_EQ(0u, manager.getNumBanks());
    EXPECT_EQ("empty", manager.getBank(0)->getName());
    EXPECT_EQ(nullptr, manager.getChunkEntry(0, 0));
}

TEST_F(BankTest, AFolderThatCannotBeListedLeavesNoBanks) {
    write("A", "a1.zmS");
    scan();
    ASSERT_EQ(1u, manager.getNumBanks());
    // A folder that cannot be listed, or a null path, leaves no banks instead of the old ones.
    manager.scanFolder((root() + "/missing").c_str(), false);
    EXPECT_EQ(0u, manager.getNumBanks());
    manager.scanFolder(nullptr, false);
    EXPECT_EQ(0u, manager.getNumBanks());
}

TEST_F(BankTest, RescanningABankPicksUpItsFilesAgain) {
    write("Drums", "Kick.zmS");
    write("Keys", "Rhodes.zmS");
    scan();
    write("Drums", "Clap.zmS");
    std::filesystem::remove(root() + "/Drums/Kick.zmS");
    const unsigned long drums = static_cast<unsigned long>(manager.getBankIndex("Drums"));
    // Only the Drums folder is read again: Clap appears, Kick is gone, and the other bank, at
    // index 1 - drums, keeps Rhodes.
    manager.rescanBank(drums);
    EXPECT_EQ((std::vector<std::string>{"Clap"}), entryNames(drums));
    EXPECT_EQ("Drums", manager.getBank(drums)->getName());
    EXPECT_EQ((std::vector<std::string>{"Rhodes"}), entryNames(1 - drums));
    manager.rescanBank(5);  // not in use: nothing happens
    EXPECT_EQ(2u, manager.getNumBanks());
    EXPECT_EQ("empty", manager.getBank(5)->getName());
}

TEST_F(BankTest, AnEntryCopyReadsTheFileAfresh) {
    Preset before;
    before.filler = 1;
    write("Drums", "Kick.zmS", before);
    scan();
    Preset after;
    after.filler = 2;
    // The new file is 24 words long, so a copy made from the old scan would show a different
    // length.
    after.words = 24;
    write("Drums", "Kick.zmS", after);

    ZMChunkEntry copy;
    ASSERT_TRUE(manager.getChunkEntryCopy(copy, 0, 0));
    EXPECT_EQ("Kick", copy.name);
    // The copy comes from the file on disk, while the stored entry still holds the 16 words read
    // at scan time.
    EXPECT_EQ(after.build(), Words(copy.chunk.getWords(), copy.chunk.getWords() + copy.chunk.getBlockWords()));
    EXPECT_EQ(before.build(),
              Words(manager.getChunkEntry(0, 0)->chunk.getWords(), manager.getChunkEntry(0, 0)->chunk.getWords() + 16));

    std::filesystem::remove(root() + "/Drums/Kick.zmS");
    // Once the file is gone, the copy fails even though the scanned entry remains.
    EXPECT_FALSE(manager.getChunkEntryCopy(copy, 0, 0));
}

TEST_F(BankTest, ALazyManagerKeepsOnlyThePaths) {
    // The two managers differ only in their extension, and this one reports itself lazy.
    ZMChunkBankManager lazy("zmd", 3, kMagic);
    EXPECT_TRUE(lazy.isLazy());
    EXPECT_FALSE(manager.isLazy());
    Preset p;
    p.clientVersion = 1;  // not examined in a lazy bank
    write("A", "Shared.zmd", p);
    write("B", "Only B.zmd");
    write("B", "Shared.zmd");
    lazy.scanFolder(root().c_str(), false);
    ASSERT_EQ(2u, lazy.getNumBanks());
    const ZMChunkEntry* e = lazy.getChunkEntry(0, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("Shared", e->name);
    EXPECT_EQ(root() + "/A/Shared.zmd", e->getFilePath());
    // A lazy entry has a name and path but no loaded words.
    EXPECT_EQ(nullptr, e->chunk.getWords());

    struct Case {
        const char* name;
        bool found;
        int bank, program;
    };
    // "Shared" is found in bank A, the first in order, though B holds a file of the same name. An
    // unknown name answers false with the outputs still at -1.
    const Case cases[] = {{"Shared", true, 0, 0}, {"Only B", true, 1, 0}, {"None", false, -1, -1}};
    for (const Case& c : cases) {
        int bank = -1, program = -1;
        EXPECT_EQ(c.found, lazy.getCurrentFolderAndPath(c.name, bank, program)) << c.name;
        EXPECT_EQ(c.bank, bank) << c.name;
        EXPECT_EQ(c.program, program) << c.name;
    }
}
