#pragma once
// File helpers of the library: whole-file reads and writes, standard folders,
// file-type names and a walk over a folder tree.
#include "Shared/ZMLib/Files/ZMDirHelper.h"

#include <cstddef>
#include <string>
#include <vector>

// File-type names, index 0 ... 6.
constexpr int kZMFileFilterCount = 7;
extern const char ZMfileFilterSTR[kZMFileFilterCount][5];

// Called by walkthroughFolder with a file's full path and the caller's data.
using ZMWalkCallback = void (*)(const char* path, void* data);

class ZMFileio {
public:
    ZMFileio() = default;
    virtual ~ZMFileio();

    // Replaces the file at path with length bytes of data: written beside it
    // and renamed over it, so a failure keeps the old file. True when every
    // step succeeded. Main thread.
    bool writetopath(const char* path, const void* data, std::size_t length);

    // Reads the first length bytes of the file into buffer. Needs a path of
    // at least 2 characters and a buffer; true when the file opened and
    // length bytes were read. Main thread.
    bool readfrompath(const char* path, void* buffer, std::size_t length);

    // True when the file can be opened for reading. Main thread.
    bool testFileForOpenRead(const char* path);

    // Size of the file in bytes; 0 when it cannot be opened. Main thread.
    long getFileSizeInBytes(const char* path);

    // "/tmp/". Any thread.
    std::string getTmpPath() const;
    // The HOME folder + "/Desktop"; empty when HOME is not set. Any thread.
    std::string getDesktopPath() const;
    // The HOME folder; empty when HOME is not set. Any thread.
    std::string getPersonalPath() const;

    // Entry i of ZMfileFilterSTR; empty for an index outside 0 ... 6.
    // Any thread.
    const char* getFilterStr(int i) const;

    // How many of the first n entries of the entry list are folders.
    // Main thread.
    int countFolder(int n) const;

    // Calls callback(full path, data) for every file of folder, after walking
    // its subfolders the same way: mode 0 (or below) no subfolders, 1 one
    // level, 2 (or above) all levels. A folder reached twice through links is
    // walked once. The folder should end with "/"; one is added when missing.
    // Main thread.
    void walkthroughFolder(const char* folder, ZMWalkCallback callback, void* data, int mode);

    // True when the name's extension is "WAV" or "MP3", in any case.
    // Any thread.
    bool isSupportedAudioFormat(const char* name) const;

    // Not offered here: each does nothing and returns 0. Main thread.
    int scanvolumes();
    int createdir(const char* path);
    int deletefile(const char* path);

    // Empties the entry list. Main thread.
    void deallocfilenames();

    // Entry list, filled by the caller (for example with ZM_ScanFolder).
    std::vector<ZMDirHelper> entries;
};
