/*
 * File helpers on top of stdio, stat and the atomic writer. The tree walk keeps its own set of
 * visited folders and lists each folder with ZM_ScanFolder. It recurses into subfolders before
 * reporting the folder's own files. The entries list is filled by callers and only read or cleared
 * here.
 */
#include "Shared/ZMLib/Files/ZMFileio.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

// Five bytes hold the longest name, "aiff", plus its terminator.
const char ZMfileFilterSTR[kZMFileFilterCount][5] = {"NO", "wav", "aif", "aiff", "zmk", "zmp", "zms"};

namespace {

// visited holds the device and inode of each folder entered, so a folder reached again through a
// link is skipped, and link cycles end.
struct Walk {
    ZMWalkCallback callback;
    void* data;
    std::set<std::pair<dev_t, ino_t>> visited;

    void folder(const std::string& path, int levelsLeft) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second)
            return;
        std::vector<ZMDirHelper> list;
        ZM_ScanFolder(path.c_str(), list, kZMFilesAndFolders);
        // levelsLeft is negative for unlimited depth, 0 for no subfolders, and otherwise the
        // number of levels still allowed.
        if (levelsLeft != 0)
            for (const ZMDirHelper& e : list)
                if (e.isFolder)
                    folder(path + e.name + "/", levelsLeft < 0 ? -1 : levelsLeft - 1);
        // A folder's own files are reported after all of its subfolders' files.
        for (const ZMDirHelper& e : list)
            if (!e.isFolder)
                callback((path + e.name).c_str(), data);
    }
};

std::string home() {
    const char* h = std::getenv("HOME");
    return h ? std::string(h) : std::string();
}

}  // namespace

ZMFileio::~ZMFileio() = default;

bool ZMFileio::writetopath(const char* path, const void* data, std::size_t length) {
    // Null data is accepted with length 0, which writes an empty file.
    if (!path || !*path || (!data && length))
        return false;
    OSAtomicFileWriter writer;
    if (!writer.open(path))
        return false;
    if (length && !writer.write(data, length))
        return false;
    return writer.commit();
}

bool ZMFileio::readfrompath(const char* path, void* buffer, std::size_t length) {
    if (!path || std::strlen(path) < 2 || !buffer)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    // A zero length reads nothing and returns true as long as the file opened.
    const std::size_t got = length ? std::fread(buffer, 1, length, file) : 0;
    std::fclose(file);
    return got == length;
}

bool ZMFileio::testFileForOpenRead(const char* path) {
    if (!path || !*path)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

long ZMFileio::getFileSizeInBytes(const char* path) {
    if (!path || !*path)
        return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    struct stat st;
    // Anything that is not a regular file reports 0.
    const long size = (::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) ? static_cast<long>(st.st_size) : 0;
    std::fclose(file);
    return size;
}

std::string ZMFileio::getTmpPath() const {
    return "/tmp/";
}

std::string ZMFileio::getDesktopPath() const {
    const std::string h = home();
    return h.empty() ? h : h + "/Desktop";
}

std::string ZMFileio::getPersonalPath() const {
    return home();
}

const char* ZMFileio::getFilterStr(int i) const {
    return (i >= 0 && i < kZMFileFilterCount) ? ZMfileFilterSTR[i] : "";
}

int ZMFileio::countFolder(int n) const {
    int count = 0;
    // An n of 0 or below counts nothing, and n beyond the list stops at its end.
    for (std::size_t i = 0; i < entries.size() && static_cast<long>(i) < n; ++i)
        if (entries[i].isFolder)
            ++count;
    return count;
}

void ZMFileio::walkthroughFolder(const char* folder, ZMWalkCallback callback, void* data, int mode) {
    if (!folder || !*folder || !callback)
        return;
    std::string path(folder);
    if (path.back() != '/')
        path += '/';
    Walk walk{callback, data, {}};
    // Mode 0 or below maps to 0 levels, 1 to one level, and 2 or above to -1, meaning unlimited.
    walk.folder(path, mode <= 0 ? 0 : (mode == 1 ? 1 : -1));
}

bool ZMFileio::isSupportedAudioFormat(const char* name) const {
    if (!name)
        return false;
    // The last dot decides, so "a.b.wav" is checked as "wav".
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    return ::strcasecmp(dot + 1, "WAV") == 0 || ::strcasecmp(dot + 1, "MP3") == 0;
}

int ZMFileio::scanvolumes() {
    return 0;
}

int ZMFileio::createdir(const char* path) {
    (void)path;
    return 0;
}

int ZMFileio::deletefile(const char* path) {
    (void)path;
    return 0;
}

void ZMFileio::deallocfilenames() {
    entries.clear();
}
