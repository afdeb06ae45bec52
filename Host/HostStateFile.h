#pragma once
// State files of the command-line host: the bytes of the plug-in's host chunk,
// stored as they are. A file is accepted only when it is a word chunk: a
// whole number of 32-bit words, at least the five header words, word 0 equal
// to the number of words and word 4 an accepted format id.
#include <cstdint>
#include <string>
#include <vector>

class HostStateFile {
public:
    static constexpr std::size_t kMaxBytes = 64u * 1024u * 1024u;

    // [any] True when the bytes form a word chunk as above.
    static bool isWordChunk(const std::vector<std::uint8_t>& bytes);

    // [main] Reads a state file; false with a one-line reason when it cannot be
    // read, is empty, is larger than kMaxBytes or is no word chunk.
    static bool read(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error);

    // [main] Writes the bytes so that the file is replaced whole or not at all.
    static bool write(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);
};
