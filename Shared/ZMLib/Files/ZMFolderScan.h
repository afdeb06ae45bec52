#pragma once
// Folder listings and small folder operations. A listing holds the entries
// of one folder in the order the file system returns them, without names
// that start with "."; a symbolic link counts as what it points to. A folder
// that cannot be opened lists nothing.
#include "Shared/ZMLib/Files/ZMDirHelper.h"

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

// [main] Appends the names of folder's entries of the given types. A "/" is
// added to the folder when missing; a null or empty folder appends nothing.
void ZM_ScanFolder(const char* folder, std::vector<std::string>& names, ZMFolderTypes types);

// [main] Appends entry records (folder with "/", name, is-folder).
void ZM_ScanFolder(const char* folder, std::vector<ZMDirHelper>& entries, ZMFolderTypes types);

// [main] Appends the names of the files; with withFolders above 0 the folders
// come first, then the files.
void ZM_ScanFolderForFiles(const char* folder, std::vector<std::string>& names, int withFolders);

// [main] Counts the regular files, and the folders too when asked; 0 when the
// folder cannot be opened.
long getNumEntriesInFolder(const char* folder, bool withFolders);

// [any] True when path exists and is a folder.
bool ZM_folderExists(const char* path);

// [main] Creates the folder with owner-only permissions. True when the folder
// exists afterwards (made now or already there).
bool ZM_createFolder(const char* path);

// [main] Deleting is not offered: both do nothing and return false.
bool ZM_deleteFolder(const char* path);
bool ZM_deleteFile(const char* path);

// The folders a recursive search has entered, by device and inode, so that
// links that lead back up are followed once.
class ZMFolderVisits {
public:
    // [main] True the first time folder (a folder, through links) is
    // entered; false when it was entered before or is no folder.
    bool enter(const std::string& folder);

private:
    std::set<std::pair<dev_t, ino_t>> entered;
};
