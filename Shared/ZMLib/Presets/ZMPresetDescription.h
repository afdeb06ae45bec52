#pragma once
// The descriptive record of a preset: its file name and folder below the
// preset root, author, free texts, tag and rating. A preset file of format
// id 26101978 carries one right after its header; the bank scan reads past
// it, the library's preset database writes and reads it.
//
// Record in a chunk (what addToChunk appends):
//   int version (11003), author, descriptive texts 1 to 3, tag, int rating,
//   folder.
// Older records: below 11002 a legacy name follows the version; below 11001
// there is no tag (it reads as "Untagged", never case-folded); up to 11002
// there is no folder.
// The file name and the info text are never stored.
#include <cstddef>
#include <cstdint>
#include <string>

class ZMChunk;

class ZMPresetDescription {
public:
    static constexpr int kVersion = 11003;  // written
    static constexpr int kFirstVersionWithTag = 11001;
    static constexpr int kFirstVersionWithoutLegacyName = 11002;
    static constexpr int kFirstVersionWithFolder = 11003;
    // Base of getMemorySize.
    static constexpr std::size_t kBaseMemorySize = 224;

    // [any] Defaults: legacy name and file name "name", folder "path", author
    // "author", info "info", empty texts and tag, rating 0.
    ZMPresetDescription();

    // Appends the record. The thread that owns the chunk.
    void addToChunk(ZMChunk& chunk) const;

    // Reads a record at the chunk's cursor. Unless keepCase, author, the
    // three texts and the tag are stored upper-cased (a to z only), for
    // case-insensitive searching. A stored empty text keeps the field's
    // previous value. A record that runs past the chunk's end changes
    // nothing and gives false (the chunk's overrun flag is set). The thread
    // that owns the chunk.
    bool getFromChunk(ZMChunk& chunk, bool keepCase);

    // [main] out = preference "presetpath0" + folder + file name, with a '/'
    // after the root and after a folder that are not empty and end without
    // one. capacity is out's size in bytes. False when out is
    // null or the path does not fit (out then holds the empty text when
    // capacity > 0).
    bool createFilePathWithoutExtension(char* out, std::size_t capacity) const;
    // [main] The same with the preferences "presetuserpath0" and
    // "presetsavepath0".
    bool createFilePathWithoutExtensioniOSUser(char* out, std::size_t capacity) const;
    bool createFilePathWithoutExtensioniOSUserSave(char* out, std::size_t capacity) const;

    // [main] createFilePathWithoutExtension, with "." and extension appended
    // unless the path already ends with the extension's characters (an empty
    // extension appends nothing). True when the path has at least 2 characters
    // and that file opens for reading as a regular file (a FIFO of that name
    // is refused without waiting on it).
    bool getFinalPath(char* out, std::size_t capacity, const char* extension) const;

    template <std::size_t N>
    bool createFilePathWithoutExtension(char (&out)[N]) const {
        return createFilePathWithoutExtension(out, N);
    }
    template <std::size_t N>
    bool createFilePathWithoutExtensioniOSUser(char (&out)[N]) const {
        return createFilePathWithoutExtensioniOSUser(out, N);
    }
    template <std::size_t N>
    bool createFilePathWithoutExtensioniOSUserSave(char (&out)[N]) const {
        return createFilePathWithoutExtensioniOSUserSave(out, N);
    }
    template <std::size_t N>
    bool getFinalPath(char (&out)[N], const char* extension) const {
        return getFinalPath(out, N, extension);
    }

    // [any] True when file name and folder both equal other's (exact bytes);
    // false for null.
    bool matchFolderAndName(const ZMPresetDescription* other) const;

    // [any] 224 plus the lengths of author, the three texts, tag and folder.
    std::size_t getMemorySize() const;

    std::string legacyName;  // read only from records older than 11002
    std::string fileName;    // file name without extension
    std::string folder;      // relative to the preset root
    std::string author;
    std::string info;  // not stored in chunks
    std::string text1;
    std::string text2;
    std::string text3;
    std::string tag;
    int rating;
    // Position in the preset browser's storage; -1 outside one. Copied with
    // the record, never stored in chunks.
    std::int32_t storageIndex = -1;

private:
    bool buildPath(const char* key, char* out, std::size_t capacity) const;
};
