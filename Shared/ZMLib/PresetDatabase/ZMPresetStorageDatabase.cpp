// The preset database file "db.zm" and the two loaders of ZMPresetStorage.
//
// Database file (a stream chunk of little-endian words): the five-word header
// (format id 26101977), the word 1, one record per indexed preset in scan
// order, then the end marker. A record: the record marker, then preset name,
// bank folder name, author, tags 1 to 4 as texts (count, bytes, pad bytes
// repeating the text's first bytes) and the rating.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"

#include <algorithm>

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

// The format id in the five header words of a bank entry, read without
// reading further. False, and the entry is skipped, for anything that does
// not open as a regular file (a FIFO, socket or device is refused without
// waiting) and for an empty file; false after the "\t This is no valid %s
// format!" message for a file whose header is no chunk header.
bool headerFormatOf(const std::string& path, std::int32_t& formatId) {
    ZMStreamChunk in;
    if (!in.openForRead(path.c_str()) || in.wordsLeft() == 0)
        return false;
    if (!in.readHeader(false))
        return false;
    formatId = in.getFormatId();
    return true;
}

// A database text: false for a negative count or one that runs past the end.
bool readText(ZMStreamChunk& db, std::string& text) {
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
            // Only the header of a file is read before it is taken as a
            // preset: a foreign file costs one header read, whatever its size.
            std::int32_t id = 0;
            if (!headerFormatOf(path, id))
                continue;
            if (id != ZMChunk::kFormatPlain && id != ZMChunk::kFormatWithDescription)
                continue;  // the other chunk formats, silently
            // A preset is read whole, for its description.
            ZMChunk in;
            if (!in.LoadFromFile(path.c_str(), true) || in.getFormatId() != id)
                continue;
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
    ZMStreamChunk db;
    if (!root.empty() && db.LoadFromFile((root + kDatabaseName).c_str())) {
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
