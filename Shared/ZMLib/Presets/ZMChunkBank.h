#pragma once
// A preset bank: the accepted preset files of one folder, held in memory.
//
// An entry is a chunk holding one preset file's words (its cursor at 0) and
// the file name without extension. A lazily scanned bank keeps only the
// file's full path in the entry's chunk (its second text, baseName) and
// reads nothing beyond the header.
//
// A bank holds at most kZMMaxBankEntries entries, in ZM_basenameCompareUp
// order of their file names. Banks are used on the main thread only.
#include "Shared/ZMLib/Chunk/ZMChunk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr std::size_t kZMMaxBankEntries = 128;
// A preset file whose header claims fewer or more words ends its folder's scan.
constexpr std::int32_t kZMMinPresetWords = 10;
constexpr std::int32_t kZMMaxPresetWords = 500000;

class ZMChunkEntry {
public:
    ZMChunkEntry() = default;
    ZMChunkEntry(const ZMChunkEntry&) = delete;
    ZMChunkEntry& operator=(const ZMChunkEntry&) = delete;

    // [main] The full path of a lazily scanned entry's file (empty otherwise).
    const std::string& getFilePath() const { return chunk.baseName; }

    ZMChunk chunk;
    std::string name;  // file name without extension
};

class ZMChunkBank {
public:
    // [main] Name "empty", no entries.
    ZMChunkBank();
    ~ZMChunkBank();
    ZMChunkBank(const ZMChunkBank&) = delete;
    ZMChunkBank& operator=(const ZMChunkBank&) = delete;

    // [main] Deletes every entry; the name becomes "empty".
    void clear();

    // [main] Refills the bank from the folder path: the name becomes the
    // folder's last path component, and each file whose name ends with
    // extension (any file for an empty extension) is examined in
    // ZM_basenameCompareUp order: - a file that cannot be read, is shorter than
    // the five header words or than its header claims, or has an unaccepted
    // format id is skipped; - a header claiming fewer than 10 or more than
    // 500,000 words ends the scan of this folder (the entries found so far
    // stay); - lazy: the entry keeps the file's path and is accepted; -
    // otherwise the entry holds the file's words (header total); a 26101978
    // file's description is read past; from the body-start word c on, word c +
    // 1 (client version) must be at least minClientVersion, and when word c + 2
    // is 2 or more, word c + 3 must equal magic. The scan stops after the 128th
    // accepted entry. No message is shown.
    void scanPath(const char* path, const std::string& extension, int minClientVersion, int magic, bool lazy);

    // [main] Index of the first entry named name, -1 when none.
    long checkForName(const std::string& name) const;

    // [main]
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::size_t getNumEntries() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }
    // [main] The entry, or null for an index past the end.
    ZMChunkEntry* getEntry(std::size_t index) const {
        return index < entries_.size() ? entries_[index].get() : nullptr;
    }

private:
    // The outcome of examining one file.
    enum class FileResult { Accepted, Skipped, EndScan };
    FileResult readEntry(const std::string& filePath, const std::string& fileName, int minClientVersion, int magic,
                         bool lazy, std::unique_ptr<ZMChunkEntry>& entry);

    std::string name_;
    std::vector<std::unique_ptr<ZMChunkEntry>> entries_;
};
