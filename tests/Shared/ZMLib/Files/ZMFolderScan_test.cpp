/*
 * Tests the folder scanner on a small temporary folder holding a hidden file, a subfolder and one
 * ordinary file. Each scan form runs with and without a trailing separator. The checks are that
 * results are appended to the caller's list, hidden names are skipped, and symbolic links are
 * classed by their target. Missing, non-folder, empty and null paths must list nothing, and the
 * folder existence, creation and deletion helpers are checked last.
 */
#include "Shared/ZMLib/Files/ZMFolderScan.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A folder holding ".hidden", "Sub/" and "a.wav".
struct ScanFolder {
    testsupport::TempDir dir;
    // ".hidden" is there to show that dot-names never appear in any scan or count.
    ScanFolder() {
        testsupport::writeFileBytes(dir.file(".hidden"), {1});
        testsupport::writeFileBytes(dir.file("a.wav"), {1, 2});
        std::filesystem::create_directory(dir.file("Sub"));
    }
};

// The scanner fixes no order, so lists are sorted before comparing. Taking the vector by value
// sorts a copy.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(ZMFolderScan, TypesChooseFilesFoldersOrBoth) {
    ScanFolder f;
    struct Case {
        ZMFolderTypes types;
        std::vector<std::string> names;
    };
    // A type value outside the named ones (7) is expected to scan both files and folders.
    const Case cases[] = {
        {kZMFilesOnly, {"a.wav"}},
        {kZMFoldersOnly, {"Sub"}},
        {kZMFilesAndFolders, {"Sub", "a.wav"}},
        {static_cast<ZMFolderTypes>(7), {"Sub", "a.wav"}},
    };
    for (const Case& c : cases) {
        for (const std::string& folder : {f.dir.path(), f.dir.path() + "/"}) {
            // Seeding the list with "kept" proves the scan appends rather than clears. The
            // sentinel must still be first, and it is removed before comparing.
            std::vector<std::string> names = {"kept"};
            ZM_ScanFolder(folder.c_str(), names, c.types);
            ASSERT_EQ("kept", names.front()) << "the list is appended to";
            names.erase(names.begin());
            EXPECT_EQ(c.names, sorted(names)) << folder << " type " << c.types;

            std::vector<ZMDirHelper> entries;
            ZM_ScanFolder(folder.c_str(), entries, c.types);
            ASSERT_EQ(c.names.size(), entries.size());
            for (const ZMDirHelper& e : entries) {
                // Whichever form was passed, each entry stores the folder with exactly one
                // trailing "/". The folder flag is true only for "Sub", and no entry starts
                // marked.
                EXPECT_EQ(f.dir.path() + "/", e.folder);
                EXPECT_EQ(e.name == "Sub", e.isFolder);
                EXPECT_FALSE(e.marked);
            }
        }
    }
    // With false only files count (1), with true folders count too (2), and the hidden file counts
    // in neither.
    EXPECT_EQ(1, getNumEntriesInFolder(f.dir.path().c_str(), false));
    EXPECT_EQ(2, getNumEntriesInFolder(f.dir.path().c_str(), true));

    std::vector<std::string> filesFirst;
    // Flag 1 puts folders ahead of files, giving "Sub" then "a.wav". Flag 0 gives files only.
    ZM_ScanFolderForFiles(f.dir.path().c_str(), filesFirst, 1);
    EXPECT_EQ((std::vector<std::string>{"Sub", "a.wav"}), filesFirst);
    std::vector<std::string> filesOnly;
    ZM_ScanFolderForFiles(f.dir.path().c_str(), filesOnly, 0);
    EXPECT_EQ((std::vector<std::string>{"a.wav"}), filesOnly);
}

TEST(ZMFolderScan, LinksCountAsWhatTheyPointTo) {
    ScanFolder f;
    std::filesystem::create_directory_symlink(f.dir.file("Sub"), f.dir.file("LinkedSub"));
    std::filesystem::create_symlink(f.dir.file("a.wav"), f.dir.file("linked.wav"));
    std::filesystem::create_symlink(f.dir.file("nowhere"), f.dir.file("dangling"));
    std::vector<std::string> folders, files;
    ZM_ScanFolder(f.dir.path().c_str(), folders, kZMFoldersOnly);
    ZM_ScanFolder(f.dir.path().c_str(), files, kZMFilesOnly);
    EXPECT_EQ((std::vector<std::string>{"LinkedSub", "Sub"}), sorted(folders));
    // A dangling link has no target to inspect, so it is listed among the files, not the folders.
    EXPECT_EQ((std::vector<std::string>{"a.wav", "dangling", "linked.wav"}), sorted(files));
    // Only regular files are counted.
    EXPECT_EQ(2, getNumEntriesInFolder(f.dir.path().c_str(), false));
}

TEST(ZMFolderScan, UnopenableFoldersListNothing) {
    ScanFolder f;
    const std::string missing = f.dir.file("missing");
    const std::string file = f.dir.file("a.wav");
    // A missing path, a regular file, the empty string and null all list nothing and count 0.
    for (const char* folder : {missing.c_str(), file.c_str(), "", static_cast<const char*>(nullptr)}) {
        std::vector<std::string> names;
        std::vector<ZMDirHelper> entries;
        ZM_ScanFolder(folder, names, kZMFilesAndFolders);
        ZM_ScanFolder(folder, entries, kZMFilesAndFolders);
        ZM_ScanFolderForFiles(folder, names, 1);
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(0, getNumEntriesInFolder(folder, true));
    }
}

TEST(ZMFolderScan, FolderOperations) {
    ScanFolder f;
    EXPECT_TRUE(ZM_folderExists(f.dir.path().c_str()));
    EXPECT_TRUE(ZM_folderExists(f.dir.file("Sub").c_str()));
    EXPECT_FALSE(ZM_folderExists(f.dir.file("a.wav").c_str()));
    EXPECT_FALSE(ZM_folderExists(f.dir.file("missing").c_str()));
    EXPECT_FALSE(ZM_folderExists(""));
    EXPECT_FALSE(ZM_folderExists(nullptr));

    // ZM_createFolder answers whether the folder exists afterwards.
    const std::string made = f.dir.file("New");
    EXPECT_TRUE(ZM_createFolder(made.c_str()));
    struct stat st {};
    ASSERT_EQ(0, ::stat(made.c_str(), &st));
    // The new folder gets owner-only permissions, 0700.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // Creating an existing folder still returns true. A path naming a file, or one with a missing
    // parent, returns false.
    EXPECT_TRUE(ZM_createFolder(made.c_str()));
    EXPECT_FALSE(ZM_createFolder(f.dir.file("a.wav").c_str()));
    EXPECT_FALSE(ZM_createFolder(f.dir.file("no/parent").c_str()));
    EXPECT_FALSE(ZM_createFolder(""));

    // Both delete helpers return false and leave the entry in place.
    EXPECT_FALSE(ZM_deleteFolder(made.c_str()));
    EXPECT_FALSE(ZM_deleteFile(f.dir.file("a.wav").c_str()));
    EXPECT_TRUE(ZM_folderExists(made.c_str()));
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("a.wav")));
}
