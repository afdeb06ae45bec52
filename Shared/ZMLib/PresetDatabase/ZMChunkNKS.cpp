/*
 * Reads and writes a RIFF container with form type "NIKS" whose chunks each carry a 12-byte
 * header: id, little-endian size counting a version word, and the version. The file constructor
 * reads the whole file, keeps the last PCHK payload as an owned copy and parses each NISI payload
 * (MessagePack) into info; the memory constructor and setChunk borrow the caller's bytes instead.
 * writeNKS packs info, parameters and pluginId into NISI, NICA and PLID and writes them, followed
 * by PCHK. countsFit vets MessagePack before the unpacker sees it.
 */
#include "Shared/ZMLib/PresetDatabase/ZMChunkNKS.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/OS/OSRegularFile.h"

#include <msgpack.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t kChunkVersion = 1;
// Every chunk header is 12 bytes (id, size, version), and so is the RIFF header (tag, size, form
// type).
constexpr std::size_t kChunkHeaderBytes = 12;

// A MessagePack buffer that frees itself.
class PackBuffer {
public:
    // The packer appends into buffer_, so all pack calls grow one buffer that the destructor
    // frees; copying is deleted so it is freed exactly once.
    PackBuffer() {
        msgpack_sbuffer_init(&buffer_);
        msgpack_packer_init(&packer_, &buffer_, msgpack_sbuffer_write);
    }
    ~PackBuffer() { msgpack_sbuffer_destroy(&buffer_); }
    PackBuffer(const PackBuffer&) = delete;
    PackBuffer& operator=(const PackBuffer&) = delete;

    void string(const std::string& text) {
        msgpack_pack_str(&packer_, text.size());
        msgpack_pack_str_body(&packer_, text.data(), text.size());
    }
    void strings(const std::vector<std::string>& texts) {
        msgpack_pack_array(&packer_, texts.size());
        for (const std::string& t : texts)
            string(t);
    }
    void map(std::size_t entries) { msgpack_pack_map(&packer_, entries); }
    void array(std::size_t elements) { msgpack_pack_array(&packer_, elements); }
    void boolean(bool value) { value ? msgpack_pack_true(&packer_) : msgpack_pack_false(&packer_); }
    void number(std::uint32_t value) { msgpack_pack_unsigned_int(&packer_, value); }

    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(buffer_.data); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(buffer_.size); }

private:
    msgpack_sbuffer buffer_;
    msgpack_packer packer_;
};

// The map header states how many pairs follow and must equal the keys actually written: four that
// are always present (name, vendor, deviceType, bankchain) plus one for each non-empty optional
// field.
void packSoundInfo(PackBuffer& b, const zmnks::SoundInfoChunk& info) {
    const std::size_t entries = 4 + !info.author.empty() + !info.comment.empty() + !info.uuid.empty()
                                + !info.types.empty() + !info.modes.empty();
    b.map(entries);
    if (!info.author.empty()) {
        b.string("author");
        b.string(info.author);
    }
    b.string("name");
    b.string(info.name);
    if (!info.comment.empty()) {
        b.string("comment");
        b.string(info.comment);
    }
    b.string("vendor");
    b.string(info.vendor);
    b.string("deviceType");
    b.string(info.deviceType);
    if (!info.uuid.empty()) {
        b.string("uuid");
        b.string(info.uuid);
    }
    b.string("bankchain");
    b.strings(info.bankchain);
    if (!info.types.empty()) {
        // Each type becomes a one-element row plus one two-element row per subtype. Example:
        // "Bass" with subtypes "Sub" and "Synth" gives three rows: [Bass], [Bass, Sub], [Bass,
        // Synth].
        std::size_t rows = 0;
        for (const auto& t : info.types)
            rows += 1 + t.subtypes.size();
        b.string("types");
        b.array(rows);
        for (const auto& t : info.types) {
            b.array(1);
            b.string(t.type);
            for (const std::string& sub : t.subtypes) {
                b.array(2);
                b.string(t.type);
                b.string(sub);
            }
        }
    }
    if (!info.modes.empty()) {
        b.string("modes");
        b.strings(info.modes);
    }
}

// Parameters go in pages of exactly kEntriesPerPage entries under one key. The page count rounds
// up, and slots past the last assignment get a filler holding only autoname true and vflag false.
// Example with 8 per page and 10 assignments: two pages, the second holding 2 assignments and 6
// fillers.
void packParameters(PackBuffer& b, const std::vector<zmnks::ParameterAssignment>& parameters) {
    const std::size_t per = ZMChunkNKS::kEntriesPerPage;
    const std::size_t pages = (parameters.size() + per - 1) / per;
    b.map(1);
    b.string("ni8");
    b.array(pages);
    for (std::size_t page = 0; page < pages; ++page) {
        b.array(per);
        for (std::size_t i = page * per; i < (page + 1) * per; ++i) {
            if (i >= parameters.size()) {
                b.map(2);
                b.string("autoname");
                b.boolean(true);
                b.string("vflag");
                b.boolean(false);
                continue;
            }
            const zmnks::ParameterAssignment& p = parameters[i];
            // Four pairs, or five with a non-empty section, matching the keys written below.
            b.map(p.section.empty() ? 4 : 5);
            b.string("autoname");
            b.boolean(p.autoname);
            b.string("id");
            b.number(p.id);
            b.string("name");
            b.string(p.name);
            if (!p.section.empty()) {
                b.string("section");
                b.string(p.section);
            }
            b.string("vflag");
            b.boolean(p.vflag);
        }
    }
}

// At least one byte is allocated, so *out is never null even for an empty buffer; the caller owns
// it and frees it with delete[]. The return value is the real size, possibly 0.
std::uint32_t copyOut(const PackBuffer& b, unsigned char** out) {
    *out = new unsigned char[b.size() > 0 ? b.size() : 1];
    if (b.size() > 0)
        std::memcpy(*out, b.data(), b.size());
    return b.size();
}

// Little-endian: 0x12345678 is stored as 78 56 34 12, and getWord reverses this.
void putWord(unsigned char* at, std::uint32_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t getWord(const unsigned char* at) {
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16)
           | (std::uint32_t(at[3]) << 24);
}

bool isString(const msgpack_object& o) {
    return o.type == MSGPACK_OBJECT_STR;
}

std::string textOf(const msgpack_object& o) {
    return std::string(o.via.str.ptr, o.via.str.size);
}

// MessagePack strings carry no terminating zero, so the length and the bytes are compared instead
// of using strcmp.
bool keyIs(const msgpack_object& key, const char* name) {
    const std::size_t n = std::strlen(name);
    return isString(key) && key.via.str.size == n && std::memcmp(key.via.str.ptr, name, n) == 0;
}

// The strings of an array value (elements of other types ignored).
void appendStrings(const msgpack_object& value, std::vector<std::string>& to) {
    if (value.type != MSGPACK_OBJECT_ARRAY)
        return;
    for (std::uint32_t i = 0; i < value.via.array.size; ++i)
        if (isString(value.via.array.ptr[i]))
            to.push_back(textOf(value.via.array.ptr[i]));
}

// How a MessagePack object of type 0xC4 to 0xDF goes on: the bytes of its
// big-endian length (0: none), then data bytes (the length plus `fixed`) or
// elements (an array's count, or twice a map's).
struct PackLayout {
    unsigned char lengthBytes;
    unsigned char fixed;
    enum Kind : unsigned char { Data, Array, Map } kind;
};
constexpr PackLayout kPackLayouts[] = {
    {1, 0, PackLayout::Data},  {2, 0, PackLayout::Data},  {4, 0, PackLayout::Data},  // bin 8, 16, 32
    {1, 1, PackLayout::Data},  {2, 1, PackLayout::Data},  {4, 1, PackLayout::Data},  // ext 8, 16, 32
    {0, 4, PackLayout::Data},  {0, 8, PackLayout::Data},                             // float 32, 64
    {0, 1, PackLayout::Data},  {0, 2, PackLayout::Data},  {0, 4, PackLayout::Data},  // uint 8, 16, 32
    {0, 8, PackLayout::Data},  {0, 1, PackLayout::Data},  {0, 2, PackLayout::Data},  // uint 64, int 8, 16
    {0, 4, PackLayout::Data},  {0, 8, PackLayout::Data},                             // int 32, 64
    {0, 2, PackLayout::Data},  {0, 3, PackLayout::Data},  {0, 5, PackLayout::Data},  // fixext 1, 2, 4
    {0, 9, PackLayout::Data},  {0, 17, PackLayout::Data},                            // fixext 8, 16
    {1, 0, PackLayout::Data},  {2, 0, PackLayout::Data},  {4, 0, PackLayout::Data},  // str 8, 16, 32
    {2, 0, PackLayout::Array}, {4, 0, PackLayout::Array}, {2, 0, PackLayout::Map},   // array 16, 32, map 16
    {4, 0, PackLayout::Map},                                                         // map 32
};
// One row for each type byte from 0xC4 to 0xDF, so the lookup by type - 0xC4 stays in range.
static_assert(sizeof kPackLayouts / sizeof kPackLayouts[0] == 0xDF - 0xC4 + 1);

// True when the bytes start with one whole MessagePack object whose arrays
// and maps declare no more elements than bytes are left to hold them (each
// element takes at least one). The unpacker reserves room for every declared
// element before it reads any, so the counts are checked against the bytes
// first.
bool countsFit(const unsigned char* data, std::size_t size) {
    // Walks the objects without recursion; pending counts the objects still owed by enclosing
    // arrays and maps. Example: 0x93 (array of 3) needs three more objects and at least three
    // bytes after it; a map 16 declaring 65535 pairs in a ten-byte payload raises pending to
    // 131070 and fails at once.
    std::size_t at = 0;
    std::uint64_t pending = 1;  // objects still to read
    while (pending > 0) {
        if (at >= size)
            return false;
        --pending;
        const unsigned char type = data[at++];
        std::uint64_t skip = 0, elements = 0;
        // Positive fixints (0x00 to 0x7F), nil, booleans and negative fixints (0xE0 to 0xFF) fall
        // through with neither skip nor elements.
        if ((type & 0xF0) == 0x80) {
            elements = 2 * (type & 0x0F);  // fixmap
        } else if ((type & 0xF0) == 0x90) {
            elements = type & 0x0F;  // fixarray
        } else if ((type & 0xE0) == 0xA0) {
            skip = type & 0x1F;  // fixstr
        } else if (type == 0xC1) {
            return false;  // never used
        } else if (type >= 0xC4 && type <= 0xDF) {
            const PackLayout& layout = kPackLayouts[type - 0xC4];
            if (size - at < layout.lengthBytes)
                return false;
            std::uint64_t length = 0;
            for (unsigned i = 0; i < layout.lengthBytes; ++i)
                length = (length << 8) | data[at++];
            if (layout.kind == PackLayout::Data)
                skip = length + layout.fixed;
            else
                elements = layout.kind == PackLayout::Map ? 2 * length : length;
        }  // else a fixed integer, nil or a boolean: the type byte alone
        // The length is compared with the bytes left rather than added to at, so a huge declared
        // length cannot wrap the sum.
        if (skip > size - at)
            return false;
        at += skip;
        pending += elements;
        // Each pending object needs at least one byte, so more pending objects than bytes left
        // cannot fit.
        if (pending > size - at)
            return false;
    }
    return true;
}

// A file read whole, with bounded reads from a position.
class FileBytes {
public:
    // Reads the whole file into memory in 64 KiB blocks; open_ records that the file opened, even
    // when it held no bytes.
    explicit FileBytes(const char* path) {
        std::FILE* f = OSOpenRegularFileStream(path);
        if (f == nullptr)
            return;
        open_ = true;
        unsigned char block[65536];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes_.insert(bytes_.end(), block, block + n);
        std::fclose(f);
    }
    bool open() const { return open_; }
    // Returns 0 for any position at or past the end, so callers can compare sizes without
    // wrapping.
    std::size_t left(std::size_t at) const { return at < bytes_.size() ? bytes_.size() - at : 0; }
    const unsigned char* at(std::size_t offset) const { return bytes_.data() + offset; }

private:
    std::vector<unsigned char> bytes_;
    bool open_ = false;
};

}  // namespace

// The first 12 bytes (the RIFF header) are skipped without checks; after them each chunk is a
// header and a payload padded to even length. A PCHK payload replaces any earlier one, and each
// NISI payload is merged into info. Reading stops at the first header whose size does not fit.
ZMChunkNKS::ZMChunkNKS(const char* path, std::uint32_t pluginIdArg) : fromFile(true), pluginId(pluginIdArg) {
    const FileBytes file(path);
    if (!file.open() || file.left(0) < kChunkHeaderBytes)
        return;
    std::size_t at = kChunkHeaderBytes;
    while (file.left(at) >= kChunkHeaderBytes) {
        const unsigned char* header = file.at(at);
        const std::uint32_t size = getWord(header + 4);
        at += kChunkHeaderBytes;
        // A size below the version word's or past the end of the file ends
        // reading, as an incomplete chunk header does.
        if (size < 4 || size - 4 > file.left(at))
            break;
        // The size field counts the version word, so the payload is four bytes shorter; a size of
        // 4 means an empty payload.
        const std::uint32_t payload = size - 4;
        if (std::memcmp(header, "PCHK", 4) == 0) {
            releaseChunk();
            // An empty PCHK leaves no chunk, so getChunk then returns false.
            if (payload > 0) {
                auto* data = new unsigned char[payload];
                std::memcpy(data, file.at(at), payload);
                chunkData = data;
                chunkSize = payload;
                ownsChunk = true;
            }
        } else if (std::memcmp(header, "NISI", 4) == 0) {
            readSoundInfo(file.at(at), payload);
        }
        at += payload;
        // Size and payload have the same parity, so this matches the writer, which pads odd
        // payloads. Example: size 7, payload 3, then one pad byte.
        if (size % 2 == 1)
            ++at;
    }
}

// Borrows chunk without copying: ownsChunk stays false, so releaseChunk never frees it and the
// caller must keep it alive. A null chunk or a zero size leaves the object empty.
ZMChunkNKS::ZMChunkNKS(const unsigned char* chunk, std::uint32_t size, std::uint32_t pluginIdArg)
    : pluginId(pluginIdArg) {
    if (chunk != nullptr && size != 0) {
        chunkData = chunk;
        chunkSize = size;
    }
}

ZMChunkNKS::~ZMChunkNKS() {
    releaseChunk();
}

// Frees only a copy made by the file constructor; borrowed memory is just dropped. Pointer and
// size are cleared in both cases.
void ZMChunkNKS::releaseChunk() {
    if (fromFile && ownsChunk)
        delete[] chunkData;
    chunkData = nullptr;
    chunkSize = 0;
}

// The previous chunk is released first; the new one is borrowed, as in the memory constructor.
void ZMChunkNKS::setChunk(const unsigned char* chunk, std::uint32_t size) {
    releaseChunk();
    chunkData = chunk;
    chunkSize = size;
    ownsChunk = false;
}

bool ZMChunkNKS::getChunk(const unsigned char** chunk, std::uint32_t* size) const {
    if (chunkData == nullptr || chunkSize == 0)
        return false;
    *chunk = chunkData;
    *size = chunkSize;
    return true;
}

// Parses one MessagePack map; on any failure info is left unchanged. Known keys overwrite the text
// fields ("UUID" is also accepted for uuid) and append to bankchain, modes and types, so several
// NISI chunks add up their list entries. Unknown keys and values of the wrong type are skipped.
void ZMChunkNKS::readSoundInfo(const unsigned char* payload, std::size_t size) {
    msgpack_unpacked unpacked;
    msgpack_unpacked_init(&unpacked);
    std::size_t offset = 0;
    // The count check has to run before msgpack_unpack_next; a top-level value that is not a map
    // is rejected as well.
    if (!countsFit(payload, size)
        || msgpack_unpack_next(&unpacked, reinterpret_cast<const char*>(payload), size, &offset)
               != MSGPACK_UNPACK_SUCCESS
        || unpacked.data.type != MSGPACK_OBJECT_MAP) {
        msgpack_unpacked_destroy(&unpacked);
        return;
    }
    const msgpack_object_map& map = unpacked.data.via.map;
    std::string* texts[] = {&info.author, &info.name, &info.comment, &info.vendor, &info.deviceType, &info.uuid};
    const char* textKeys[] = {"author", "name", "comment", "vendor", "deviceType", "uuid"};
    for (std::uint32_t e = 0; e < map.size; ++e) {
        const msgpack_object& key = map.ptr[e].key;
        const msgpack_object& value = map.ptr[e].val;
        for (int k = 0; k < 6; ++k)
            if ((keyIs(key, textKeys[k]) || (k == 5 && keyIs(key, "UUID"))) && isString(value))
                *texts[k] = textOf(value);
        if (keyIs(key, "bankchain"))
            appendStrings(value, info.bankchain);
        else if (keyIs(key, "modes"))
            appendStrings(value, info.modes);
        else if (keyIs(key, "types") && value.type == MSGPACK_OBJECT_ARRAY) {
            for (std::uint32_t i = 0; i < value.via.array.size; ++i) {
                const msgpack_object& row = value.via.array.ptr[i];
                // Each row is an array whose first element names the type; every further string
                // element is one of its subtypes.
                if (row.type != MSGPACK_OBJECT_ARRAY || row.via.array.size == 0 || !isString(row.via.array.ptr[0]))
                    continue;
                zmnks::SoundInfoChunkType type;
                type.type = textOf(row.via.array.ptr[0]);
                for (std::uint32_t s = 1; s < row.via.array.size; ++s)
                    if (isString(row.via.array.ptr[s]))
                        type.subtypes.push_back(textOf(row.via.array.ptr[s]));
                info.types.push_back(std::move(type));
            }
        }
    }
    // The parsed object is also written to standard output.
    msgpack_object_print(stdout, unpacked.data);
    std::fputc('\n', stdout);
    msgpack_unpacked_destroy(&unpacked);
}

// Returns the byte count and, in *out, a new[] array that the caller frees with delete[].
std::uint32_t ZMChunkNKS::toBinary(const zmnks::SoundInfoChunk& soundInfo, unsigned char** out) {
    PackBuffer b;
    packSoundInfo(b, soundInfo);
    return copyOut(b, out);
}

std::uint32_t ZMChunkNKS::toBinary(const std::vector<zmnks::ParameterAssignment>& assignments, unsigned char** out) {
    PackBuffer b;
    packParameters(b, assignments);
    return copyOut(b, out);
}

// Each chunk is packed into its own buffer first, so the RIFF size is known before anything is
// written; the chunks go out in a fixed order: NISI, NICA, PLID, PCHK.
bool ZMChunkNKS::writeNKS(const char* path) const {
    if (path == nullptr)
        return false;
    PackBuffer nisi, nica, plid;
    packSoundInfo(nisi, info);
    packParameters(nica, parameters);
    plid.map(1);
    plid.string("VST.magic");
    plid.number(pluginId);
    struct Chunk {
        const char* id;
        const unsigned char* data;
        std::uint32_t size;
    };
    // PCHK without data is written with an empty payload but still gets its header.
    const Chunk chunks[4] = {{"NISI", nisi.data(), nisi.size()},
                             {"NICA", nica.data(), nica.size()},
                             {"PLID", plid.data(), plid.size()},
                             {"PCHK", chunkData, chunkData != nullptr ? chunkSize : 0}};
    // The RIFF size counts the form type plus each chunk's 12-byte header, payload and pad byte.
    // Example: a 101-byte NISI adds 12 + 101 + 1 = 114.
    std::uint32_t riff = 4;
    for (const Chunk& c : chunks)
        riff += 12 + c.size + (c.size % 2);

    OSAtomicFileWriter writer;
    if (!writer.open(path))
        return false;
    unsigned char header[12];
    std::memcpy(header, "RIFF", 4);
    putWord(header + 4, riff);
    std::memcpy(header + 8, "NIKS", 4);
    writer.write(header, sizeof header);
    for (const Chunk& c : chunks) {
        unsigned char chunkHeader[12];
        std::memcpy(chunkHeader, c.id, 4);
        // The size field counts the version word that follows, mirroring the reader's size - 4.
        putWord(chunkHeader + 4, c.size + 4);
        putWord(chunkHeader + 8, kChunkVersion);
        writer.write(chunkHeader, sizeof chunkHeader);
        if (c.size > 0)
            writer.write(c.data, c.size);
        if (c.size % 2 == 1) {
            const unsigned char pad = 0;
            writer.write(&pad, 1);
        }
    }
    return writer.commit();
}
