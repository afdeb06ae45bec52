#pragma once
// Folder listings and small folder operations. A listing holds the entries
// of one folder in the order the file system returns them, without names
// that start with "."; a symbolic link counts as what it points to. A folder
// that cannot be opened lists nothing.
#include "Shared/ZMLib/Files/ZMDirHelper.h"

#include <string>
#include <vector>

// Appends the names of folder's entries of the given types. A "/" is added
// to the folder when missing; a null or empty folder appends nothing.
// Main thread.
void ZM_ScanFolder(const char* folder, std::vector<std::string>& names, ZMFolderTypes types);

// Appends entry records (folder with "/", name, is-folder). Main thread.
void ZM_ScanFolder(const char* folder, std::vector<ZMDirHelper>& entries, ZMFolderTypes types);

// Appends the names of the files; with withFolders above 0 the folders come
// first, then the files. Main thread.
void ZM_ScanFolderForFiles(const char* folder, std::vector<std::string>& names, int withFolders);

// Counts the regular files, and the folders too when asked; 0 when the
// folder cannot be opened. Main thread.
long getNumEntriesInFolder(const char* folder, bool withFolders);

// True when path exists and is a folder. Any thread.
bool ZM_folderExists(const char* path);

// Creates the folder with owner-only permissions. True when the folder
// exists afterwards (made now or already there). Main thread.
bool ZM_createFolder(const char* path);

// Deleting is not offered: both do nothing and return false. Main thread.
bool ZM_deleteFolder(const char* path);
bool ZM_deleteFile(const char* path);
