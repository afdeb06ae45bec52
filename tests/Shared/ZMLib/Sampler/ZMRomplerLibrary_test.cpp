// The ROM library: scans of the library folder, romplers shared by count,
// released at once or parked for cleanup, and entries kept across a rescan.
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Sampler/ZMRomplerLibrary.h"
#include "tests/Shared/ZMLib/Sampler/SamplerTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace samplertest;

namespace {

// A library folder with Pads/Soft.zmr (two zones) and Bass.zmr (one zone),
// named by the preference "romlibrary".
struct LibraryFolder {
    // The constructor runs after every member below is built in declaration order, so the scratch
    // folder, the message sink and the preference values exist here. notes.txt is a file without
    // the .zmr ending, and the scan is expected to leave it out of the entries.
    LibraryFolder() {
        root = folders.scratch() + "/roms";
        std::filesystem::create_directories(root + "/Pads");
        writeRom(root + "/Pads/Soft.zmr", 2);
        writeRom(root + "/Bass.zmr", 1);
        testsupport::writeFileBytes(root + "/notes.txt", {'x'});
        setkeyvalue("romlibrary", root.c_str());
        library.preferenceKey = "romlibrary";
    }
    // Zone i covers keys 10i to 10i+9 and holds a wave of 8+i frames, so Soft.zmr gets zones 0-9
    // and 10-19. ASSERT_TRUE in this void function returns only from writeRom, not from the
    // calling test.
    static void writeRom(const std::string& path, int zones) {
        ZMRompler r;
        for (int i = 0; i < zones; ++i)
            setSamples(r.addZone(10 * i, 10 * i + 9, nullptr)->sample, wave(8 + i));
        ASSERT_TRUE(r.saveZMRom(path.c_str()));
    }
    // Members are destroyed in reverse order, so the library goes first while the folders and
    // preference values still exist.
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::ScopedUserFolders folders;
    testsupport::RecordingMessageSink sink;
    std::string root;
    ZMRomplerLibrary library;
};

// Lists each entry as folder/name; a ROM lying in the root folder shows the folder "none", as the
// first test expects.
std::vector<std::string> names(const ZMRomplerLibrary& l) {
    std::vector<std::string> v;
    for (const auto& e : l.entries)
        v.push_back(e.romFolder + "/" + e.romName);
    return v;
}

}  // namespace

TEST(RomplerLibrary, ScansSubfoldersFirstAndBuildsThePaths) {
    LibraryFolder f;
    // The scan sets libraryFolder with a trailing slash and lists the Pads subfolder's ROM before
    // the one in the root.
    f.library.scanLibrary(false);
    EXPECT_EQ(f.library.libraryFolder, f.root + "/");
    EXPECT_EQ(names(f.library), (std::vector<std::string>{"Pads/Soft", "none/Bass"}));
    EXPECT_EQ(f.library.romPath(f.library.entries[0]), f.root + "/Pads/Soft.zmr");
    EXPECT_EQ(f.library.romPath(f.library.entries[1]), f.root + "/Bass.zmr");

    // An unchanged folder is not listed again; a forced scan is.
    LibraryFolder::writeRom(f.root + "/Lead.zmr", 1);
    f.library.scanLibrary(false);
    EXPECT_EQ(f.library.entries.size(), 2u);
    f.library.scanLibrary(true);
    EXPECT_EQ(f.library.entries.size(), 3u);

    // A library whose preferenceKey was never set finds no folder, so it keeps no entries and an
    // empty folder.
    ZMRomplerLibrary unset;
    unset.scanLibrary(false);
    EXPECT_TRUE(unset.entries.empty());
    EXPECT_EQ(unset.libraryFolder, "");
}

TEST(RomplerLibrary, UsersShareOneRomplerByCount) {
    LibraryFolder f;
    f.library.scanLibrary(false);
    // The first exchange loads Soft and the second hands out the same instance, with each user
    // counted in the entry's refCount.
    ZMRompler* a = f.library.exchange(nullptr, "Soft", true);
    ZMRompler* b = f.library.exchange(nullptr, "Soft", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->zones.size(), 2u);
    EXPECT_EQ(a->presetName, "Soft");
    auto* entry = f.library.findRomplByName("Soft");
    EXPECT_EQ(entry->refCount, 2);
    // Exchanging a rompler for the name of its own entry gives it back and leaves the count at 2.
    EXPECT_EQ(f.library.exchange(a, "Soft", true), a) << "its own entry";
    EXPECT_EQ(entry->refCount, 2);

    f.library.removeRef(a);
    EXPECT_EQ(entry->refCount, 1);
    EXPECT_EQ(entry->rompler, a);
    EXPECT_EQ(a->zones.size(), 2u) << "still alive";
    // The last release drops the count to 0 and clears the entry's pointer at once; the third
    // argument was true when it was taken.
    f.library.removeRef(a);
    EXPECT_EQ(entry->refCount, 0);
    EXPECT_EQ(entry->rompler, nullptr);
    f.library.removeRef(a);  // belongs to no entry any more: nothing
    // A name without an entry gives null, and nothing in this test posts a message.
    EXPECT_EQ(f.library.exchange(nullptr, "Missing", true), nullptr);
    EXPECT_TRUE(f.sink.messages.empty());
}

TEST(RomplerLibrary, ReleasedRomplersAreParkedUntilCleanup) {
    LibraryFolder f;
    f.library.scanLibrary(false);
    // With the third argument false, the rompler handed back is not deleted but appended to
    // deferredDeletes, and its entry's pointer is cleared.
    ZMRompler* soft = f.library.exchange(nullptr, "Soft", false);
    ZMRompler* bass = f.library.exchange(soft, "Bass", false);
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->zones.size(), 1u);
    EXPECT_EQ(f.library.deferredDeletes, std::vector<ZMRompler*>{soft});
    EXPECT_EQ(f.library.findRomplByName("Soft")->rompler, nullptr);
    EXPECT_EQ(soft->zones.size(), 2u) << "parked, not deleted";
    f.library.cleanup();
    EXPECT_TRUE(f.library.deferredDeletes.empty());
    // Releasing to a name without an entry answers null; the destructor
    // deletes what is still held (ASan reports a leak otherwise).
    EXPECT_EQ(f.library.exchange(bass, "Nothing", true), nullptr);
    // Bass is held again, then Soft is loaded and exchanged for Bass, so Soft sits parked and Bass
    // is held when f goes out of scope.
    f.library.exchange(nullptr, "Bass", false);
    ZMRompler* parked = f.library.exchange(nullptr, "Soft", false);
    f.library.exchange(parked, "Bass", false);
}

TEST(RomplerLibrary, ARescanKeepsTheEntryInUse) {
    LibraryFolder f;
    f.library.scanLibrary(false);
    ZMRompler* soft = f.library.exchange(nullptr, "Soft", true);
    // The forced rescan lists the folder afresh and keeps the entry still in use after the fresh
    // ones, so Pads/Soft appears twice.
    f.library.scanLibrary(true);
    EXPECT_EQ(names(f.library), (std::vector<std::string>{"Pads/Soft", "none/Bass", "Pads/Soft"}));
    EXPECT_EQ(f.library.findRomplByName("Soft")->rompler, nullptr);
    // findRomplByName returns the fresh entry, which has nothing loaded, while findRomplByInstance
    // finds the kept entry by its pointer.
    EXPECT_EQ(f.library.findRomplByInstance(soft), &f.library.entries[2]);
    EXPECT_EQ(f.library.entries[2].refCount, 1);
    ZMRompler* second = f.library.exchange(nullptr, "Soft", true);
    EXPECT_NE(second, soft) << "the fresh entry loads its own";
    // Releasing the old instance clears the kept entry, not the fresh one that loaded second.
    f.library.removeRef(soft);
    EXPECT_EQ(f.library.entries[2].rompler, nullptr);
}

TEST(RomplerLibrary, ADamagedRomIsHandedOutEmpty) {
    LibraryFolder f;
    // Three bytes are no valid ROM, but the scan still lists Broken because of its .zmr ending.
    testsupport::writeFileBytes(f.root + "/Broken.zmr", {1, 2, 3});
    f.library.scanLibrary(false);
    // A failed load still hands out a rompler with no zones and counts it; the sink gets the
    // failure with the full path.
    ZMRompler* r = f.library.exchange(nullptr, "Broken", true);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->zones.empty());
    EXPECT_EQ(f.library.findRomplByInstance(r)->refCount, 1);
    ASSERT_FALSE(f.sink.messages.empty());
    EXPECT_EQ(f.sink.messages.back().text, "loading ROM file from " + f.root + "/Broken.zmr failed");
}
