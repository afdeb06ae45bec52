#pragma once
// A preset file in the NKS format: a RIFF file of form "NIKS" whose chunks
// hold the sound information ("NISI"), the controller pages ("NICA"), the
// plug-in's identifier ("PLID") and the plug-in's state ("PCHK"). The three
// metadata chunks are MessagePack maps.
//
// Each chunk: its id, its length (payload + 4), the version word 1, the
// payload, and one zero byte after a payload of odd length (counted in the
// RIFF length only). The identifier is written under "uuid"; both "uuid"
// and "UUID" are read.
//
// Reading checks every size against the file and every MessagePack value's
// type before it is used: a chunk size below 4 or past the end of the file
// ends reading as an incomplete chunk header does, a "NISI" payload that
// does not unpack or whose root is no map is skipped, values of other types
// are ignored, and a second "PCHK" replaces the first. What was read is
// printed to standard output.
//
// Threads: one thread at a time (the main thread).
#include <cstdint>
#include <string>
#include <vector>

namespace zmnks {

struct SoundInfoChunkType {
    std::string type;
    std::vector<std::string> subtypes;
};

struct SoundInfoChunk {
    std::string author;
    std::string name;
    std::string comment;
    std::string vendor;
    std::string deviceType;
    std::string uuid;
    std::vector<std::string> bankchain;
    std::vector<SoundInfoChunkType> types;
    std::vector<std::string> modes;
};

struct ParameterAssignment {
    std::uint32_t id = 0;
    std::string name;
    std::string section;
    bool autoname = false;
    bool vflag = false;
};

}  // namespace zmnks

class ZMChunkNKS {
public:
    static constexpr int kEntriesPerPage = 8;

    // [main] Reads an NKS file; an unreadable file leaves an empty object.
    ZMChunkNKS(const char* path, std::uint32_t pluginId);
    // [main] For writing: takes the state chunk when chunk is not null and
    // size not 0 (the caller keeps ownership).
    ZMChunkNKS(const unsigned char* chunk, std::uint32_t size, std::uint32_t pluginId);
    // [main] Frees a state chunk read from a file.
    ~ZMChunkNKS();
    ZMChunkNKS(const ZMChunkNKS&) = delete;
    ZMChunkNKS& operator=(const ZMChunkNKS&) = delete;

    // [main] Frees a chunk read from a file, then holds the given one (never
    // freed by this object).
    void setChunk(const unsigned char* chunk, std::uint32_t size);
    // [main] True, with both outputs written, when a chunk of non-zero size
    // is held; otherwise false and nothing written.
    bool getChunk(const unsigned char** chunk, std::uint32_t* size) const;
    // [main] Writes the file whole or not at all (the old file stays): false
    // when it cannot be created or a write, the close or the rename fails.
    bool writeNKS(const char* path) const;

    // [main] The "NISI" and "NICA" payloads in new arrays (delete[] by the
    // caller); their lengths.
    static std::uint32_t toBinary(const zmnks::SoundInfoChunk& info, unsigned char** out);
    static std::uint32_t toBinary(const std::vector<zmnks::ParameterAssignment>& parameters, unsigned char** out);

    zmnks::SoundInfoChunk info;
    std::vector<zmnks::ParameterAssignment> parameters;
    bool fromFile = false;
    std::uint32_t pluginId = 0;
    std::uint32_t chunkSize = 0;
    const unsigned char* chunkData = nullptr;
    bool ownsChunk = true;

private:
    void releaseChunk();
    void readSoundInfo(const unsigned char* payload, std::size_t size);
};
