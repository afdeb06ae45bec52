/*
 * Fills a bank from one folder: its files with the wanted extension, in case-insensitive order,
 * each read into a named entry until kZMMaxBankEntries are held. readEntry decides per file
 * whether it is accepted, skipped, or ends the whole scan. In lazy mode only the header is checked
 * and the path kept. The bank's name is the folder's last path component, and "empty" after clear.
 */
#include "Shared/ZMLib/Presets/ZMChunkBank.h"

#include "Platform/OS/OSRegularFile.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/Files/ZMSort.h"
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The last component of a folder path, trailing separators ignored.
std::string lastComponent(const std::string& path) {
    // Trailing separators are skipped first: for "/a/b//" end is 3 and the separator before it 2,
    // giving "b"; a path of separators alone gives an empty name.
    std::string::size_type end = path.find_last_not_of("/\\");
    if (end == std::string::npos)
        return std::string();
    const std::string::size_type sep = path.find_last_of("/\\", end);
    const std::string::size_type start = sep == std::string::npos ? 0 : sep + 1;
    return path.substr(start, end + 1 - start);
}

class File {
public:
    // Only a regular file opens, without waiting: a FIFO in a bank folder
    // would hang the scan for ever, a device never end.
    explicit File(const std::string& path) : f_(OSOpenRegularFileStream(path.c_str())) {}
    ~File() {
        if (f_ != nullptr)
            std::fclose(f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool isOpen() const { return f_ != nullptr; }
    // True only when all count words arrived, so a file shorter than a header fails here.
    bool readWords(std::uint32_t* words, std::size_t count) { return std::fread(words, 4, count, f_) == count; }

private:
    std::FILE* f_;
};

}  // namespace

ZMChunkBank::ZMChunkBank() : name_("empty") {}

ZMChunkBank::~ZMChunkBank() = default;

void ZMChunkBank::clear() {
    entries_.clear();
    name_ = "empty";
}

long ZMChunkBank::checkForName(const std::string& name) const {
    // Linear search by entry name: the first match's position, or -1 when none matches.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->name == name)
            return static_cast<long>(i);
    return -1;
}

void ZMChunkBank::scanPath(const char* path, const std::string& extension, int minClientVersion, int magic, bool lazy) {
    std::string folder = path != nullptr ? path : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Earlier entries go before scanning, so a rescan never mixes two folders' entries.
    clear();
    name_ = lastComponent(folder);

    std::vector<std::string> files;
    ZM_ScanFolder(folder.c_str(), files, kZMFilesOnly);
    sortCaseInsensitive(files);

    for (const std::string& file : files) {
        // An empty extension matches every file.
        if (!endsWith(file, extension))
            continue;
        std::unique_ptr<ZMChunkEntry> entry;
        const FileResult result = readEntry(folder + file, file, minClientVersion, magic, lazy, entry);
        // A header size outside the preset bounds stops the scan, keeping the entries read so far;
        // any other failure skips only that file.
        if (result == FileResult::EndScan)
            break;
        if (result == FileResult::Skipped)
            continue;
        entries_.push_back(std::move(entry));
        if (entries_.size() >= kZMMaxBankEntries)
            break;
    }
}

ZMChunkBank::FileResult ZMChunkBank::readEntry(const std::string& filePath, const std::string& fileName,
                                               int minClientVersion, int magic, bool lazy,
                                               std::unique_ptr<ZMChunkEntry>& entry) {
    File file(filePath);
    if (!file.isOpen())
        return FileResult::Skipped;
    std::uint32_t header[ZMChunk::kHeaderWords];
    if (!file.readWords(header, ZMChunk::kHeaderWords))
        return FileResult::Skipped;
    // Word 4 of the header is the format id, and word 0 the file's total word count.
    if (!ZMChunk::isAcceptedFormat(static_cast<std::int32_t>(header[4])))
        return FileResult::Skipped;
    const std::int32_t total = static_cast<std::int32_t>(header[0]);
    if (total < kZMMinPresetWords || total > kZMMaxPresetWords)
        return FileResult::EndScan;

    entry = std::make_unique<ZMChunkEntry>();
    entry->name = getFileNameWithoutExtension(fileName);
    // A lazy entry holds just the path in baseName; its body is neither read nor checked.
    if (lazy) {
        entry->chunk.baseName = filePath;
        return FileResult::Accepted;
    }

    // The whole file as its header counts it; a file shorter than that is
    // skipped like an unreadable one.
    std::uint32_t* block = new (std::nothrow) std::uint32_t[std::size_t(total)];
    if (block == nullptr)
        return FileResult::Skipped;
    // The header already read is copied in, so the block mirrors the file from word 0.
    std::memcpy(block, header, sizeof header);
    ZMChunk& chunk = entry->chunk;
    chunk.adoptBlock(block, static_cast<std::uint32_t>(total));
    if (!file.readWords(block + ZMChunk::kHeaderWords, std::size_t(total) - ZMChunk::kHeaderWords))
        return FileResult::Skipped;
    chunk.setLoaded(true);
    if (!chunk.readHeader(true))
        return FileResult::Skipped;
    if (chunk.getFormatId() == ZMChunk::kFormatWithDescription) {
        ZMPresetDescription description;
        if (!description.getFromChunk(chunk, false))
            return FileResult::Skipped;
    }

    // Body start, client version, reserved word, engine magic.
    const std::uint32_t c = chunk.getCursor();
    // The words at c + 1 and c + 2 must lie inside the block to read the client version and the
    // reserved word.
    if (chunk.wordsLeft() < 3)
        return FileResult::Skipped;
    const std::int32_t clientVersion = static_cast<std::int32_t>(block[c + 1]);
    const std::int32_t reserved = static_cast<std::int32_t>(block[c + 2]);
    if (clientVersion < minClientVersion)
        return FileResult::Skipped;
    // The engine magic is checked only when the reserved word is 2 or more: with reserved 1 any
    // fourth word passes, and with 2 and another magic the file is skipped.
    if (reserved >= 2 && (chunk.wordsLeft() < 4 || static_cast<std::int32_t>(block[c + 3]) != magic))
        return FileResult::Skipped;
    // Rewound so that the next reader of the chunk starts at its header.
    chunk.setCursor(0);
    return FileResult::Accepted;
}
