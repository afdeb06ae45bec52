#pragma once
// One entry of a folder listing, and the choice of entries a listing returns.
#include <string>

struct ZMDirHelper {
    std::string folder;  // the listed folder, ending in "/"
    std::string name;    // the entry's name (no folder part)
    bool isFolder = false;
    bool marked = false;  // free for the caller; false from every listing
};

// What a folder listing returns: kZMFilesOnly every entry that is not a
// folder, kZMFoldersOnly the folders, any other value both.
enum ZMFolderTypes : int {
    kZMFilesAndFolders = 0,
    kZMFilesOnly = 1,
    kZMFoldersOnly = 2,
};
