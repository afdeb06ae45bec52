/*
 * Exercises the file-access object. It covers standard folder paths taken from the environment,
 * audio-extension and filter-name lookups, recursive folder walks with a depth mode, whole-file
 * reads and writes, and the entry list filled by the folder scanner. Writes are also run while a
 * ScopedFileFaults object injects a failure, to show that a failed write keeps the earlier file
 * and leaves no extra entry. Several calls are checked only for being inert: they return 0 and
 * change nothing on disk.
 */
#include "Shared/ZMLib/Files/ZMFileio.h"

#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::ScopedFileFaults;

namespace {

// Walk callback. The opaque pointer is the vector the test passed to walkthroughFolder, and each
// visited path is appended in visiting order.
void collect(const char* path, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(path);
}

}  // namespace

TEST(ZMFileio, StandardFolders) {
    testsupport::ScopedUserFolders folders;
    ZMFileio io;
    EXPECT_EQ("/tmp/", io.getTmpPath());
    EXPECT_EQ(folders.home() + "/Desktop", io.getDesktopPath());
    EXPECT_EQ(folders.home(), io.getPersonalPath());
    // Without HOME, both home-based paths come back empty rather than falling back to another
    // folder.
    folders.setVariable("HOME", std::nullopt);
    EXPECT_EQ("", io.getDesktopPath());
    EXPECT_EQ("", io.getPersonalPath());
}

TEST(ZMFileio, AudioFormatsAndFilterNames) {
    ZMFileio io;
    struct Case {
        const char* name;
        bool supported;
    };
    // Matching ignores case, and only the part after the last dot counts. "x.wav.zmS" fails, as do
    // a name with no dot, a trailing dot and the empty string.
    const Case cases[] = {{"x.Wav", true}, {"x.wav", true},      {"/a/b.MP3", true}, {"x.aif", false},
                          {"wav", false},  {"x.wav.zmS", false}, {"x.", false},      {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.supported, io.isSupportedAudioFormat(c.name)) << c.name;
    EXPECT_FALSE(io.isSupportedAudioFormat(nullptr));

    const char* expected[] = {"NO", "wav", "aif", "aiff", "zmk", "zmp", "zms"};
    // Index 0 gives "NO" and 1 to 6 give the extensions. Any index outside 0..6 gives an empty
    // string.
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(expected[i], io.getFilterStr(i));
    EXPECT_STREQ("", io.getFilterStr(7));
    EXPECT_STREQ("", io.getFilterStr(-1));
}

TEST(ZMFileio, WalkVisitsSubfoldersFirstToTheModesDepth) {
    testsupport::TempDir dir;
    const std::string root = dir.path() + "/";
    std::filesystem::create_directories(root + "A/B");
    for (const char* f : {"r.wav", "A/a.wav", "A/B/b.wav", ".hidden", "A/.hidden"})
        testsupport::writeFileBytes(root + f, {0});
    // A link back to the top must not make the walk go round forever.
    std::filesystem::create_directory_symlink(root, root + "A/B/loop");

    struct Case {
        int mode;
        std::vector<std::string> files;
    };
    // The mode is how many folder levels below the root are entered: 0 lists only the root and 2
    // reaches A/B. A negative mode acts like 0. A subfolder's files come before its parent's,
    // dot-names are never listed, and the loop link adds nothing.
    const Case cases[] = {
        {0, {root + "r.wav"}},
        {1, {root + "A/a.wav", root + "r.wav"}},
        {2, {root + "A/B/b.wav", root + "A/a.wav", root + "r.wav"}},
        {-1, {root + "r.wav"}},
    };
    ZMFileio io;
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        io.walkthroughFolder(root.c_str(), collect, &seen, c.mode);
        EXPECT_EQ(c.files, seen) << "mode " << c.mode;
    }
    std::vector<std::string> seen;
    // Without the trailing "/", the walk still yields full paths with a single separator, as root
    // + "r.wav" shows.
    io.walkthroughFolder(dir.path().c_str(), collect, &seen, 0);  // "/" added
    EXPECT_EQ(std::vector<std::string>{root + "r.wav"}, seen);
    io.walkthroughFolder((root + "missing/").c_str(), collect, &seen, 2);
    io.walkthroughFolder(nullptr, collect, &seen, 2);
    // A missing folder and a null path add nothing, so only the one path from the previous walk
    // remains.
    EXPECT_EQ(1u, seen.size());
}

TEST(ZMFileio, WholeFileReadsAndWrites) {
    testsupport::TempDir dir;
    ZMFileio io;
    const std::string path = dir.file("data.bin");
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(io.writetopath(path.c_str(), bytes, sizeof bytes));
    EXPECT_TRUE(io.testFileForOpenRead(path.c_str()));
    EXPECT_EQ(5, io.getFileSizeInBytes(path.c_str()));

    unsigned char back[5] = {};
    EXPECT_TRUE(io.readfrompath(path.c_str(), back, 5));
    EXPECT_EQ(0, std::memcmp(bytes, back, 5));
    unsigned char more[8] = {};
    // Asking for more bytes than the file holds fails rather than reporting the 5 bytes that were
    // read.
    EXPECT_FALSE(io.readfrompath(path.c_str(), more, 8)) << "a short read is no success";
    EXPECT_FALSE(io.readfrompath("x", back, 1));
    EXPECT_FALSE(io.readfrompath(path.c_str(), nullptr, 1));

    const std::string missing = dir.file("missing");
    EXPECT_FALSE(io.testFileForOpenRead(missing.c_str()));
    EXPECT_EQ(0, io.getFileSizeInBytes(missing.c_str()));
    EXPECT_FALSE(io.readfrompath(missing.c_str(), back, 1));
    EXPECT_FALSE(io.writetopath(dir.file("no/folder").c_str(), bytes, 1));

    // Any failing step reports false and keeps the old file.
    const unsigned char other[] = {9, 9};
    // Each plan fails a different step: the first write, the close or the rename. After all three,
    // the file still holds the original five bytes and the folder holds only data.bin.
    for (const OSFileFaultPlan& plan :
         {ScopedFileFaults::failWrite(1), ScopedFileFaults::failClose(), ScopedFileFaults::failRename()}) {
        ScopedFileFaults faults(plan);
        EXPECT_FALSE(io.writetopath(path.c_str(), other, sizeof other));
    }
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 5), testsupport::readFileBytes(path));
    EXPECT_EQ((std::vector<std::string>{"data.bin"}), dir.entries());
}

TEST(ZMFileio, EntryListAndIdleOperations) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("F1"));
    std::filesystem::create_directory(dir.file("F2"));
    testsupport::writeFileBytes(dir.file("file"), {0});
    ZMFileio io;
    ZM_ScanFolder(dir.path().c_str(), io.entries, kZMFoldersOnly);
    ZM_ScanFolder(dir.path().c_str(), io.entries, kZMFilesOnly);
    // The count is of folder entries among the first n list entries. The folders are scanned in
    // first, so n=1 gives 1, and any n of 3 or more, even past the list's end, gives 2.
    EXPECT_EQ(0, io.countFolder(0));
    EXPECT_EQ(1, io.countFolder(1));
    EXPECT_EQ(2, io.countFolder(3));
    EXPECT_EQ(2, io.countFolder(100));
    io.deallocfilenames();
    EXPECT_TRUE(io.entries.empty());
    EXPECT_EQ(0, io.countFolder(3));

    // These three calls are inert here: each returns 0, the folder is not made and the file is not
    // removed.
    EXPECT_EQ(0, io.scanvolumes());
    EXPECT_EQ(0, io.createdir(dir.file("made").c_str()));
    EXPECT_EQ(0, io.deletefile(dir.file("file").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("made")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("file")));
}
