#pragma once
// AIFF and AIFF-C files: the header reader that tells the base where the
// samples lie, in which byte order and which converter reads them, the
// 54-byte header of a 16-bit stereo AIFF file, and the 80-bit extended
// sample-rate field.
//
// The reader walks the chunks from position 12 (bytes 8 to 11 say whether
// the form is "AIFC"). "COMM" sets channels, frames, bits and rate; in an
// "AIFC" form with a body above 18 bytes also the compression type: "NONE",
// "sowt" (little-endian samples), "fl32" and "fl64" (32- and 64-bit samples
// are floats; also in the upper-case spelling "FL32" and "FL64" that some
// writers use); any other type refuses the file. A later "COMM" replaces an
// earlier one. The first "SSND" ends the walk: its sample data is taken to
// end where the chunk ends. Positions are 64-bit and every next chunk lies
// after the current one. Failures close the file with 0: a chunk header
// that is not whole in the file (also a file without "SSND"), an unknown
// compression, a sample size other than 8, 16, 24, 32 and 64 (also no "COMM"
// before "SSND"), 0 or more than two channels, and a "COMM" that needs more
// sample bytes than the "SSND" body holds after its offset and block-size
// fields. A rate field outside the decodable range gives sampleRate 0.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileBase.h"

class ZMAudioFileAIFF : public ZMAudioFileBase {
public:
    static constexpr std::uint32_t kHeaderBytes = 54;

    // [any] fileType 2, big-endian.
    ZMAudioFileAIFF();
    // [main] Closes a file that is still open, as close() does.
    ~ZMAudioFileAIFF() override;

    // [main] Opens path for reading and parses its header (title and
    // sampleRate are not used). The frame count, 0 for failure.
    std::uint32_t openFile(const char* path, std::string* title, float sampleRate) override;
    // [main] Parses the open file's header. The frame count, 0 for failure.
    std::uint32_t readHeader();
    // [main] See ZMAudioFileBase.
    int writeFile(const char* path, std::uint32_t frames, std::uint32_t sampleRate, std::uint32_t reserved) override;
    // [main] Writes the 54-byte header (FORM size 46 + 4 x frames, SSND size
    // 8 + 4 x frames, the rate as encodeSamplerate stores it). The sampleRate
    // member is not changed. 0 when no file is open, a write fails or 46 + 4 x
    // frames passes 2^32 - 1.
    int writeHeader(std::uint32_t frames, std::uint32_t sampleRate, std::uint32_t reserved) override;

    // [any] The integer part of the extended value whose first six bytes are
    // given, for rates from 2 to 2^30 - 1; 0 for any other value.
    static std::uint32_t decodeSamplerate(const unsigned char* bytes);
    // [any] Writes the exact extended value of rate into a 10-byte field the
    // caller has zeroed (rates 0 and 1 store 1.0); bytes it does not need stay
    // as they are.
    static void encodeSamplerate(std::uint32_t rate, unsigned char* bytes);
};
