/*
 * Holds a preset's descriptive record and its location. Fields are written into a chunk and read
 * back in a version-dependent order. File paths are built from a preference-stored root, the
 * folder and the file name. getFromChunk works on a copy and commits only when every field it
 * needs was read. Every path builder writes into a caller buffer and leaves it empty when the
 * whole path does not fit.
 */
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"

#include "Platform/OS/OSRegularFile.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"

#include <cstdio>
#include <cstring>

namespace {

void upperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

// Copies text into out when it fits whole; otherwise out becomes empty.
bool copyWhole(const std::string& text, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0)
        return false;
    // The terminator needs one byte: with capacity 5, "abcd" fits and "abcde" leaves out empty.
    if (text.size() >= capacity) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

ZMPresetDescription::ZMPresetDescription()
    : legacyName("name"),
      fileName("name"),
      folder("path"),
      author("author"),
      info("info"),
      rating(0) {}

void ZMPresetDescription::addToChunk(ZMChunk& chunk) const {
    // legacyName and fileName are never written. getFromChunk reads this same order back only when
    // the stored version is at least each kFirstVersion constant.
    chunk.addInt(kVersion);
    chunk.addString(author.c_str());
    chunk.addString(text1.c_str());
    chunk.addString(text2.c_str());
    chunk.addString(text3.c_str());
    chunk.addString(tag.c_str());
    chunk.addInt(rating);
    chunk.addString(folder.c_str());
}

bool ZMPresetDescription::getFromChunk(ZMChunk& chunk, bool keepCase) {
    // Read into a copy, so that a record cut short changes nothing.
    ZMPresetDescription read = *this;
    int version = 0;
    bool ok = chunk.getInt(version);
    // Only older records carry a leading name string, and it fills legacyName.
    if (ok && version < kFirstVersionWithoutLegacyName)
        ok = chunk.getString(read.legacyName);
    ok = ok && chunk.getString(read.author) && chunk.getString(read.text1) && chunk.getString(read.text2)
         && chunk.getString(read.text3);
    // Fields absent from older versions keep the values copied from *this, except tag, which is
    // replaced below.
    const bool hasTag = version >= kFirstVersionWithTag;
    if (ok && hasTag)
        ok = chunk.getString(read.tag);
    ok = ok && chunk.getInt(read.rating);
    if (ok && version >= kFirstVersionWithFolder)
        ok = chunk.getString(read.folder);
    if (!ok)
        return false;
    // Folding covers author, the texts and tag; folder and legacyName keep their case.
    if (!keepCase) {
        upperAscii(read.author);
        upperAscii(read.text1);
        upperAscii(read.text2);
        upperAscii(read.text3);
        upperAscii(read.tag);
    }
    if (!hasTag)
        read.tag = "Untagged";  // as written, whatever the case folding
    *this = std::move(read);
    return true;
}

bool ZMPresetDescription::buildPath(const char* key, char* out, std::size_t capacity) const {
    char root[kZMPreferenceTextSize] = {};
    // A missing preference leaves an empty root, so the path then starts at folder.
    if (!getkeyvalue(key, root))
        root[0] = '\0';
    std::string path = root;
    if (!path.empty() && path.back() != '/')
        path += '/';
    // Root "/p", folder "Bass" and fileName "Sub" give "/p/Bass/Sub". An empty folder gives
    // "/p/Sub", and an empty root and folder give just "Sub".
    path += folder;
    if (!folder.empty() && folder.back() != '/')
        path += '/';
    return copyWhole(path + fileName, out, capacity);
}

bool ZMPresetDescription::createFilePathWithoutExtension(char* out, std::size_t capacity) const {
    // The three builders differ only in which preference supplies the root.
    return buildPath("presetpath0", out, capacity);
}

bool ZMPresetDescription::createFilePathWithoutExtensioniOSUser(char* out, std::size_t capacity) const {
    return buildPath("presetuserpath0", out, capacity);
}

bool ZMPresetDescription::createFilePathWithoutExtensioniOSUserSave(char* out, std::size_t capacity) const {
    return buildPath("presetsavepath0", out, capacity);
}

bool ZMPresetDescription::getFinalPath(char* out, std::size_t capacity, const char* extension) const {
    if (!createFilePathWithoutExtension(out, capacity))
        return false;
    std::string path = out;
    const std::string ext = extension != nullptr ? extension : "";
    // A dot and the extension are added unless the path already ends with the extension text:
    // "/p/Sub" with "zmS" becomes "/p/Sub.zmS".
    if (!ext.empty() && (path.size() < ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0))
        path += "." + ext;
    if (!copyWhole(path, out, capacity) || path.size() < 2)
        return false;
    // An existing regular file; a FIFO of that name is not waited on.
    std::FILE* f = OSOpenRegularFileStream(out);
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

bool ZMPresetDescription::matchFolderAndName(const ZMPresetDescription* other) const {
    // Exact byte comparison; a null other never matches.
    return other != nullptr && fileName == other->fileName && folder == other->folder;
}

std::size_t ZMPresetDescription::getMemorySize() const {
    // Counts the string bytes of the stored fields only, not legacyName or fileName.
    return kBaseMemorySize + author.size() + text1.size() + text2.size() + text3.size() + tag.size() + folder.size();
}
