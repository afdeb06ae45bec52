// The preset database file "db.zm" and the two loaders of ZMPresetStorage.
//
// Database file (a stream chunk of little-endian words): the five-word header
// (format id 26101977), the word 1, one record per indexed preset in scan
// order, then the end marker. A record: the record marker, then preset name,
// bank folder name, author, tags 1 to 4 as texts (count, bytes, pad bytes
// repeating the text's first bytes) and the rating.
#include "Platform/OS/OSRegularFile.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {

void upperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

// One step of the shared generator picks the third tag of a legacy preset.
const char* legacyTag() {
    static const char* const words[4] = {"Grob", "Nice", "Komisch", "Fett"};
    ZMLIB::randStart = zmRandNext(ZMLIB::randStart);
    const float f = zmRandUnit(ZMLIB::randStart);
    const int i = static_cast<int>(static_cast<double>(f) * 3.3);
    return words[std::clamp(i, 0, 3)];
}

// The banks of the root and the files of a bank, in listing order.
std::vector<std::string> banksOf(const std::string& root) {
    std::vector<std::string> banks;
    if (!root.empty())
        ZM_ScanFolder(root.c_str(), banks, kZMFoldersOnly);
    return banks;
}

std::vector<std::string> filesOf(const std::string& bankPath) {
    std::vector<std::string> files;
    ZM_ScanFolder(bankPath.c_str(), files, kZMFilesOnly);
    return files;
}

// Reads exactly n bytes at offset.
bool readAt(int fd, void* dest, std::size_t n, off_t offset) {
    auto* bytes = static_cast<unsigned char*>(dest);
    while (n > 0) {
        const ssize_t got = ::pread(fd, bytes, n, offset);
        if (got <= 0)
            return false;
        bytes += got;
        n -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// One bank entry into preset, with one open: its five header words first,
// and the whole file only when they name a preset (format 26101977 or
// 26101978), so a foreign file costs its header alone whatever its size.
// False, and the entry is skipped, for anything that does not open as a
// regular file (a FIFO, socket or device is refused without waiting), an
// empty file, a header that is no chunk header (readHeader shows "\t This
// is no valid %s format!") and the other chunk formats (silently).
bool loadPresetEntry(const std::string& path, ZMChunk& preset) {
    const int fd = OSOpenRegularFile(path.c_str());
    if (fd < 0)
        return false;
    struct stat st {};
    std::uint64_t words = 0;
    bool ok = ::fstat(fd, &st) == 0 && st.st_size > 0;
    if (ok) {
        words = static_cast<std::uint64_t>(st.st_size) / 4;
        ok = words > 0 && words <= std::numeric_limits<std::uint32_t>::max();
    }
    std::uint32_t header[ZMChunk::kHeaderWords] = {};
    const std::size_t headerBytes = static_cast<std::size_t>(std::min<std::uint64_t>(words, ZMChunk::kHeaderWords)) * 4;
    ok = ok && readAt(fd, header, headerBytes, 0) && preset.assignCopy(header, headerBytes) && preset.readHeader(false);
    const std::int32_t id = preset.getFormatId();
    ok = ok && (id == ZMChunk::kFormatPlain || id == ZMChunk::kFormatWithDescription);
    if (ok) {
        auto* block = new (std::nothrow) std::uint32_t[words];
        ok = block != nullptr && readAt(fd, block, static_cast<std::size_t>(words) * 4, 0);
        if (ok)
            preset.adoptBlock(block, static_cast<std::uint32_t>(words));
        else
            delete[] block;
        ok = ok && preset.readHeader(true) && preset.getFormatId() == id;
    }
    ::close(fd);
    return ok;
}

// A database text: false for a negative count or one that runs past the end.
bool readText(ZMChunk& db, std::string& text) {
    int count = 0;
    if (!db.getInt(count) || count < 0)
        return false;
    const std::uint64_t padded = (std::uint64_t(count) + 3) & ~std::uint64_t(3);
    if (padded > std::uint64_t(db.wordsLeft()) * 4)
        return false;
    std::string bytes(padded, '\0');
    if (padded > 0 && !db.readNextBytes(bytes.data(), static_cast<unsigned>(padded)))
        return false;
    bytes.resize(static_cast<std::size_t>(count));
    text = std::move(bytes);
    return true;
}

}  // namespace

void ZMPresetStorage::createDatabaseFile() {
    const std::string root = presetRoot();
    if (root.empty())
        return;
    ZMStreamChunk db;
    if (!db.WriteToFile((root + kDatabaseName).c_str(), false))
        return;
    db.addInt(kDatabaseVersionWord);
    for (const std::string& bank : banksOf(root)) {
        const std::string bankPath = root + bank + "/";
        for (const std::string& file : filesOf(bankPath)) {
            const std::string path = bankPath + file;
            ZMChunk in;
            if (!loadPresetEntry(path, in))
                continue;
            const std::int32_t id = in.getFormatId();
            ZMPresetDescription d;
            std::string name = file;
            if (id == ZMChunk::kFormatWithDescription) {
                const std::uint32_t start = in.getCursor();
                const int version = in.getInt();
                in.setCursor(start);
                if (!d.getFromChunk(in, keepCase))
                    continue;
                if (version < ZMPresetDescription::kFirstVersionWithoutLegacyName)
                    name = d.legacyName;
            } else {
                d.author = kLegacyAuthor;
                d.text1 = bank;
                d.text2.clear();
                d.text3 = legacyTag();
                d.tag.clear();
                d.rating = 0;
            }
            db.addInt(static_cast<int>(kRecordMarker));
            db.addString(name.c_str());
            db.addString(bank.c_str());
            db.addString(d.author.c_str());
            db.addString(d.text1.c_str());
            db.addString(d.text2.c_str());
            db.addString(d.text3.c_str());
            db.addString(d.tag.c_str());
            db.addInt(d.rating);
        }
    }
    db.addInt(static_cast<int>(kEndMarker));
    db.finish();
}

void ZMPresetStorage::readDatabaseFile() {
    const std::string root = presetRoot();
    // The index is read whole into memory: read word by word from the file,
    // every word cost a look at the file position.
    ZMChunk db;
    if (!root.empty() && db.LoadFromFile((root + kDatabaseName).c_str()) && db.getFormatId() == ZMChunk::kFormatPlain) {
        db.getInt();  // the word 1
        for (;;) {
            int marker = 0;
            if (!db.getInt(marker) || static_cast<std::uint32_t>(marker) == kEndMarker)
                break;
            ZMPresetDescription d;
            int rating = 0;
            if (!readText(db, d.legacyName) || !readText(db, d.folder) || !readText(db, d.author)
                || !readText(db, d.text1) || !readText(db, d.text2) || !readText(db, d.text3) || !readText(db, d.tag)
                || !db.getInt(rating))
                break;  // a damaged record ends reading; those before it stay
            d.rating = rating;
            // The file is named as listed: the preset name without extension.
            d.fileName = getFileNameWithoutExtension(d.legacyName);
            addPreset(d);
        }
    }
    buildTagLists();
}

void ZMPresetStorage::readDirect() {
    const std::string root = presetRoot();
    const std::string ext = extension != nullptr ? extension : "";
    for (const std::string& bank : banksOf(root)) {
        const std::string bankPath = root + bank + "/";
        for (const std::string& file : filesOf(bankPath)) {
            if (fileFilter != nullptr && !fileFilter->empty()
                && std::find(fileFilter->begin(), fileFilter->end(), file) == fileFilter->end())
                continue;
            const std::string path = bankPath + file;
            if (path.size() < ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0)
                continue;
            ZMStreamChunk in;
            in.LoadFromFile(path.c_str(), true);
            const std::int32_t id =
                in.isOpenForRead() && ZMChunk::isAcceptedFormat(in.getFormatId()) ? in.getFormatId() : 0;
            ZMPresetDescription d;
            if (id == ZMChunk::kFormatWithDescription) {
                ZMPresetDescription read;
                if (read.getFromChunk(in, keepCase))
                    d = read;
            } else if (id == ZMChunk::kFormatPlain) {
                d.author = kDirectLegacyAuthor;
                d.text1 = d.text2 = d.text3 = d.tag = kDirectLegacyTag;
            }
            d.folder = bank;
            d.fileName = getFileNameWithoutExtension(file);
            std::string name = file;
            if (!keepCase)
                upperAscii(name);
            d.legacyName = getFileNameWithoutExtension(name);
            addPreset(d);
        }
    }
    buildTagLists();
    g__storage = this;
    result.clear();
    for (std::uint32_t i = 0; i < presetCount; ++i)
        result.push_back(i);
    std::sort(result.begin(), result.end(), &ZMPresetStorage::sortAlphaUp_);
}
