/*
 * Lists folder entries with opendir and readdir and sorts each one as a folder, a regular file or
 * something else. The scan functions append the wanted entries to the caller's vector without
 * clearing it first. ZMFolderVisits records each folder's device and inode so that a walk can
 * detect a repeat.
 */
#include "Shared/ZMLib/Files/ZMFolderScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace {

enum class EntryKind { folder, regular, other };

// Uses d_type when the file system reports it. An unknown type or a symbolic link falls back to
// stat, which follows the link, so a link to a folder counts as a folder and a broken link counts
// as other.
EntryKind kindOf(const std::string& folder, const dirent* entry) {
    switch (entry->d_type) {
    case DT_DIR:
        return EntryKind::folder;
    case DT_REG:
        return EntryKind::regular;
    case DT_UNKNOWN:
    case DT_LNK: {
        struct stat st;
        const std::string full = folder + entry->d_name;
        if (::stat(full.c_str(), &st) != 0)
            return EntryKind::other;
        if (S_ISDIR(st.st_mode))
            return EntryKind::folder;
        return S_ISREG(st.st_mode) ? EntryKind::regular : EntryKind::other;
    }
    default:
        return EntryKind::other;
    }
}

// Calls visit(name, kind) for every entry not starting with "."; false when
// the folder cannot be opened. folder must end with "/".
template <typename Visit>
bool forEachEntry(const std::string& folder, Visit visit) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        // Skips ".", ".." and every hidden entry.
        if (entry->d_name[0] == '.')
            continue;
        visit(entry->d_name, kindOf(folder, entry));
    }
    ::closedir(dir);
    return true;
}

bool wanted(EntryKind kind, ZMFolderTypes types) {
    const bool folder = kind == EntryKind::folder;
    // Kinds other than folders, such as devices, count as files here.
    if (types == kZMFilesOnly)
        return !folder;
    if (types == kZMFoldersOnly)
        return folder;
    return true;
}

// The folder with a trailing "/"; empty for a null or empty folder.
std::string folderWithSeparator(const char* folder) {
    if (!folder || !*folder)
        return std::string();
    std::string result(folder);
    if (result.back() != '/')
        result += '/';
    return result;
}

}  // namespace

void ZM_ScanFolder(const char* folder, std::vector<std::string>& names, ZMFolderTypes types) {
    const std::string path = folderWithSeparator(folder);
    if (path.empty())
        return;
    forEachEntry(path, [&](const char* name, EntryKind kind) {
        if (wanted(kind, types))
            names.emplace_back(name);
    });
}

void ZM_ScanFolder(const char* folder, std::vector<ZMDirHelper>& entries, ZMFolderTypes types) {
    const std::string path = folderWithSeparator(folder);
    if (path.empty())
        return;
    forEachEntry(path, [&](const char* name, EntryKind kind) {
        if (!wanted(kind, types))
            return;
        ZMDirHelper entry;
        entry.folder = path;
        entry.name = name;
        entry.isFolder = kind == EntryKind::folder;
        entries.push_back(std::move(entry));
    });
}

void ZM_ScanFolderForFiles(const char* folder, std::vector<std::string>& names, int withFolders) {
    // Folders are appended first, then files. A withFolders of 0 or below gives files only.
    if (withFolders > 0)
        ZM_ScanFolder(folder, names, kZMFoldersOnly);
    ZM_ScanFolder(folder, names, kZMFilesOnly);
}

long getNumEntriesInFolder(const char* folder, bool withFolders) {
    const std::string path = folderWithSeparator(folder);
    if (path.empty())
        return 0;
    long count = 0;
    forEachEntry(path, [&](const char*, EntryKind kind) {
        // Unlike kZMFilesOnly, only regular files are counted, with folders added on request.
        if (kind == EntryKind::regular || (withFolders && kind == EntryKind::folder))
            ++count;
    });
    return count;
}

bool ZM_folderExists(const char* path) {
    if (!path || !*path)
        return false;
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool ZM_createFolder(const char* path) {
    if (!path || !*path)
        return false;
    ::mkdir(path, 0700);
    return ZM_folderExists(path);
}

bool ZM_deleteFolder(const char* path) {
    (void)path;
    return false;
}

bool ZM_deleteFile(const char* path) {
    (void)path;
    return false;
}

bool ZMFolderVisits::enter(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // True only the first time a folder's device and inode are seen. A repeat or a path that is
    // not a folder gives false.
    return entered.insert({st.st_dev, st.st_ino}).second;
}
