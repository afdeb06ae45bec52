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

    // [main] Replaces the file at path with length bytes of data: written
    // beside it and renamed over it, so a failure keeps the old file. True when
    // every step succeeded.
    bool writetopath(const char* path, const void* data, std::size_t length);

    // [main] Reads the first length bytes of the file into buffer. Needs a path
    // of at least 2 characters and a buffer; true when the file opened and
    // length bytes were read.
    bool readfrompath(const char* path, void* buffer, std::size_t length);

    // [main] True when the file can be opened for reading.
    bool testFileForOpenRead(const char* path);

    // [main] Size of the file in bytes; 0 when it cannot be opened.
    long getFileSizeInBytes(const char* path);

    // [any] "/tmp/".
    std::string getTmpPath() const;
    // [any] The HOME folder + "/Desktop"; empty when HOME is not set.
    std::string getDesktopPath() const;
    // [any] The HOME folder; empty when HOME is not set.
    std::string getPersonalPath() const;

    // [any] Entry i of ZMfileFilterSTR; empty for an index outside 0 ... 6.
    const char* getFilterStr(int i) const;

    // [main] How many of the first n entries of the entry list are folders.
    int countFolder(int n) const;

    // [main] Calls callback(full path, data) for every file of folder, after
    // walking its subfolders the same way: mode 0 (or below) no subfolders, 1
    // one level, 2 (or above) all levels. A folder reached twice through links
    // is walked once. The folder should end with "/"; one is added when
    // missing.
    void walkthroughFolder(const char* folder, ZMWalkCallback callback, void* data, int mode);

    // [any] True when the name's extension is "WAV" or "MP3", in any case.
    bool isSupportedAudioFormat(const char* name) const;

    // [main] Not offered here: each does nothing and returns 0.
    int scanvolumes();
    int createdir(const char* path);
    int deletefile(const char* path);

    // [main] Empties the entry list.
    void deallocfilenames();

    // Entry list, filled by the caller (for example with ZM_ScanFolder).
    std::vector<ZMDirHelper> entries;
};
