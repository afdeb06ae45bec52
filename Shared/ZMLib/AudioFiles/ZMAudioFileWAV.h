#pragma once
// RIFF WAVE files: the header reader that tells the base where the samples
// lie and which converter reads them, and the 44-byte header of a 16-bit
// stereo PCM file.
//
// The reader walks the chunks from position 12 (the 12 bytes before are not
// examined): the first 16 bytes of every "fmt " body are kept (format tag,
// channels, rate, byte rate, block align, bits), other chunks are skipped
// (an odd-sized one with its pad byte), and the first "data" chunk ends the
// walk. Positions are 64-bit and every next chunk lies after the current
// one; a chunk header that is not whole in the file refuses it. The block
// align alone picks the layout; the format tag (for the extensible tag 0xFFFE
// with a body of at least 26 bytes, the sub-format's tag at body offset 24)
// decides between integer and float only for aligns 4, 8 and 16:
//
//   align 1: mono 8-bit (unsigned)     align 2: mono 16-bit, or stereo 8-bit
//   align 3: mono 24-bit               align 4: mono 32-bit (float with tag 3),
//   align 6: stereo 24-bit                      or stereo 16-bit
//   align 8: mono 64-bit, stereo 32-bit (tag 1 integer, 3 float)
//   align 16: stereo 64-bit (tag 1 integer, 3 float)
//
// Channel counts of 0 and 2 count as stereo. Failures (a short read, no
// "data" chunk, a "data" chunk before "fmt ", more than two channels, another
// block align) close the file with 0; align 8 or 16 with another tag answers
// 0 and leaves the file open.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileBase.h"

class ZMAudioFileWAV : public ZMAudioFileBase {
public:
    static constexpr std::uint32_t kHeaderBytes = 44;
    static constexpr std::uint16_t kTagPCM = 1;
    static constexpr std::uint16_t kTagFloat = 3;
    static constexpr std::uint16_t kTagExtensible = 0xFFFE;

    // [any] fileType 1, little-endian.
    ZMAudioFileWAV();
    // [main] Closes a file that is still open, as close() does.
    ~ZMAudioFileWAV() override;

    // [main] Opens path for reading and parses its header (title and
    // sampleRate are not used). The frame count, 0 for failure.
    std::uint32_t openFile(const char* path, std::string* title, float sampleRate) override;
    // [main] Parses the open file's header. The frame count, 0 for failure.
    std::uint32_t readHeader();
    // [main] See ZMAudioFileBase.
    int writeFile(const char* path, std::uint32_t frames, std::uint32_t sampleRate, std::uint32_t reserved) override;
    // [main] Writes the 44-byte header (RIFF size 36 + 4 x frames, data size
    // 4 x frames) and sets the sampleRate member. 0 when no file is open, a
    // write fails or 36 + 4 x frames passes 2^32 - 1.
    int writeHeader(std::uint32_t frames, std::uint32_t sampleRate, std::uint32_t reserved) override;
};
