// The chunk's word readers, in memory and from a file: the input is both the
// block and the script of reads (every byte picks one read), so that reads of
// every kind meet every position, length word and end of block. A read never
// leaves the block, a read past the end moves the cursor to the end and sets
// the overrun flag, and both chunk kinds read the same values.
#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <memory>
#include <string>

using fuzzsupport::require;

namespace {

// One read picked by op; answers a digest of what it read.
std::uint32_t readOnce(ZMChunk& chunk, std::uint8_t op) {
    char buffer[64];
    std::memset(buffer, 0x5A, sizeof buffer);
    switch (op % 12) {
    case 0:
        return static_cast<std::uint32_t>(chunk.getInt());
    case 1: {
        const float value = chunk.getFloat();
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    }
    case 2: {
        const ZMBitfield128 bits = chunk.get128Bit();
        std::uint32_t words[4];
        static_assert(sizeof(bits) == sizeof(words));
        std::memcpy(words, &bits, sizeof words);
        return words[0] ^ words[1] ^ words[2] ^ words[3];
    }
    case 3: {
        std::string text = "kept";
        const bool ok = chunk.getString(text);
        return static_cast<std::uint32_t>(text.size()) * 2u + (ok ? 1u : 0u);
    }
    case 4: {
        std::unique_ptr<char[]> text(chunk.getString());
        return text ? static_cast<std::uint32_t>(std::strlen(text.get())) : 0xFFFFu;
    }
    case 5: {
        char small[7];
        const bool ok = chunk.getStringInto(small, sizeof small);
        require(std::memchr(small, 0, sizeof small) != nullptr, "text read into a buffer is terminated");
        return ok ? 1u : 0u;
    }
    case 6: {
        const int bytes = static_cast<int>(op >> 4) * 4 - 8;  // some negative
        const bool ok = chunk.getString(buffer, bytes);
        return ok ? 1u : 0u;
    }
    case 7: {
        const unsigned bytes = static_cast<unsigned>(op >> 4) * 4u;
        return chunk.readNextBytes(buffer, bytes) ? 1u : 0u;
    }
    case 8: {
        int value = 0;
        return chunk.getVal(value) ? static_cast<std::uint32_t>(value) : 0xEEEEu;
    }
    case 9: {
        float value = 0.0f;
        return chunk.getVal(value) ? 1u : 0u;
    }
    case 10: {
        unsigned value = 0;
        return chunk.getVal(value) ? value : 0xDDDDu;
    }
    default: {
        std::int32_t value = 0;
        return chunk.getInt(value) ? static_cast<std::uint32_t>(value) : 0xCCCCu;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;

    // In memory: reads over the whole input.
    ZMChunk memory;
    fuzzsupport::fillChunk(memory, data, size);
    const std::uint32_t words = memory.getBlockWords();
    for (std::size_t i = 0; i < size && i < 256; ++i) {
        readOnce(memory, data[i]);
        require(memory.getCursor() <= words, "memory cursor stays within the block");
        if (memory.hasOverrun())
            require(memory.getCursor() == words, "overrun leaves the cursor at the end");
    }
    // A byte block with its own length word, read as the chunk's readers do.
    memory.setCursor(0);
    memory.clearOverrun();
    const int length = memory.getInt();
    if (!memory.hasOverrun() && length >= 0 && static_cast<std::uint32_t>(length) / 4 <= memory.wordsLeft()) {
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[static_cast<std::size_t>(length) + 1]);
        memory.getBytes(bytes.get(), static_cast<unsigned>(length));
        require(memory.getCursor() <= words, "byte block stays within the block");
    }
    // The header reader on the input as a file header.
    memory.setCursor(0);
    memory.clearOverrun();
    memory.readHeader(true);

    // From a file: the same reads after the header, compared with memory.
    const std::string path = fuzzsupport::writeScratchFile("words.zmS", data, size);
    ZMStreamChunk file;
    if (file.LoadFromFile(path.c_str())) {
        ZMChunk twin;
        fuzzsupport::fillChunk(twin, data, size);
        require(twin.readHeader(true), "a header the file chunk takes reads in memory too");
        for (std::size_t i = 20; i < size && i < 276; ++i) {
            const bool fileBefore = file.hasOverrun();
            const std::uint32_t a = readOnce(file, data[i]);
            const std::uint32_t b = readOnce(twin, data[i]);
            if (!fileBefore && !twin.hasOverrun() && !file.hasOverrun()) {
                // Texts read from a file keep the buffer for an empty text,
                // so only word reads are compared.
                const std::uint8_t op = data[i] % 12;
                if (op == 0 || op == 1 || op == 2 || op == 8 || op == 10 || op == 11)
                    require(a == b, "file and memory reads agree");
            }
            require(file.wordsLeft() <= words, "file words left stay within the file");
        }
    }
    return 0;
}
