/*
 * Reads the chunk layout of AIFF and AIFF-C files into the base's format, frame and data-position
 * members, and writes the fixed 54-byte header of a 16-bit stereo AIFF file. openFile and
 * writeFile open the stream through the base and then call readHeader or writeHeader. readHeader
 * ends by letting fitToFile clip the sample range to the file. decodeSamplerate and
 * encodeSamplerate convert the rate between integers and the 80-bit extended field.
 */
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"

#include <cstring>

namespace {

std::uint16_t be16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// The layout of a sample size and channel count (1 or 2); 0 for a sample
// size outside 8, 16, 24, 32 and 64.
int layoutOf(std::uint16_t bits, bool mono, bool isFloat) {
    switch (bits) {
    case 8:
        return mono ? kZMMono8Bit : kZMStereo8Bit;
    case 16:
        return mono ? kZMMono16Bit : kZMStereo16Bit;
    case 24:
        return mono ? kZMMono24Bit : kZMStereo24Bit;
    case 32:
        if (isFloat)
            return mono ? kZMMono32BitFloat : kZMStereo32BitFloat;
        return mono ? kZMMono32Bit : kZMStereo32Bit;
    case 64:
        if (isFloat)
            return mono ? kZMMono64BitFloat : kZMStereo64BitFloat;
        return mono ? kZMMono64Bit : kZMStereo64Bit;
    default:
        return kZMSampleFormatNone;
    }
}

}  // namespace

ZMAudioFileAIFF::ZMAudioFileAIFF() {
    fileType = kZMAudioFileAIFF;
    bigEndian = 1;
}

ZMAudioFileAIFF::~ZMAudioFileAIFF() = default;

std::uint32_t ZMAudioFileAIFF::openFile(const char* path, std::string* /*title*/, float /*sampleRate*/) {
    if (!open(path, false))
        return 0;
    return readHeader();
}

std::uint32_t ZMAudioFileAIFF::readHeader() {
    if (!file)
        return 0;
    unsigned char form[12];
    if (!readAt(0, form, sizeof form)) {
        close();
        return 0;
    }
    // Only the form type in bytes 8 to 11 is used from the form header; it decides whether COMM
    // may carry a compression type.
    const bool aifc = std::memcmp(form + 8, "AIFC", 4) == 0;
    const std::uint64_t size = openFileSize();
    std::uint16_t commChannels = 0, bits = 0;
    std::uint32_t frames = 0;
    bool float32 = false, float64 = false;
    std::uint64_t position = 12;
    for (;;) {
        unsigned char header[8];
        // A size that cannot be found is 0 and fails here at once; a walk that reaches the file's
        // end without an SSND also ends here.
        if (position + 8 > size || !readAt(position, header, sizeof header)) {
            close();
            return 0;
        }
        const std::uint32_t chunkSize = be32(header + 4);
        const std::uint64_t body = position + 8;
        if (std::memcmp(header, "COMM", 4) == 0) {
            unsigned char comm[22];
            if (!readAt(body, comm, 18)) {
                close();
                return 0;
            }
            commChannels = be16(comm);
            frames = be32(comm + 2);
            bits = be16(comm + 6);
            sampleRate = decodeSamplerate(comm + 8);
            channels = commChannels;
            frameCount = frames;
            bitsPerSample = bits;
            bigEndian = 1;
            float32 = float64 = false;
            if (aifc && chunkSize > 18) {
                if (!readAt(body + 18, comm + 18, 4)) {
                    close();
                    return 0;
                }
                const unsigned char* type = comm + 18;
                if (std::memcmp(type, "sowt", 4) == 0) {
                    bigEndian = 0;
                } else if (std::memcmp(type, "fl32", 4) == 0 || std::memcmp(type, "FL32", 4) == 0) {
                    float32 = true;
                } else if (std::memcmp(type, "fl64", 4) == 0 || std::memcmp(type, "FL64", 4) == 0) {
                    float64 = true;
                } else if (std::memcmp(type, "NONE", 4) != 0) {
                    close();
                    return 0;
                }
            }
        } else if (std::memcmp(header, "SSND", 4) == 0) {
            unsigned char fields[8];
            if (!readAt(body, fields, sizeof fields)) {
                close();
                return 0;
            }
            // The float flag follows the sample size, so fl32 with a 64-bit size or fl64 with 32
            // bits reads as integers; bits 0 (no COMM yet) gives no layout.
            const int layout = layoutOf(bits, commChannels == 1, bits == 32 ? float32 : float64);
            if (layout == kZMSampleFormatNone || commChannels == 0 || commChannels > 2) {
                close();
                return 0;
            }
            sampleFormat = layout;
            // The samples end where the chunk ends.
            const std::uint64_t needed = std::uint64_t{commChannels} * frames * (bits / 8);
            if (chunkSize < 8 || needed > chunkSize - 8u) {
                close();
                return 0;
            }
            // The data start is counted back from the chunk's end, so the SSND offset field is not
            // used; fitToFile has already closed the file when it fails.
            if (!fitToFile(body + chunkSize - needed, needed, frames, bytesPerFrame(layout)))
                return 0;
            return frameCount;
        }
        // An odd-sized body is followed by a pad byte; each step adds at least 8, so the walk
        // always reaches the file's end.
        position = body + chunkSize + (chunkSize & 1);
    }
}

int ZMAudioFileAIFF::writeFile(const char* path, std::uint32_t frames, std::uint32_t rate, std::uint32_t reserved) {
    if (!open(path, true))
        return 0;
    return writeHeader(frames, rate, reserved);
}

int ZMAudioFileAIFF::writeHeader(std::uint32_t frames, std::uint32_t rate, std::uint32_t /*reserved*/) {
    if (!file || !writeMode)
        return 0;
    // The 54-byte header less the 8 bytes of FORM tag and size, plus 4 bytes per 16-bit stereo
    // frame: 1000 frames give 4046.
    const std::uint64_t formSize = 46 + 4 * std::uint64_t{frames};
    if (formSize > 0xFFFFFFFFu) {
        abandon();
        return 0;
    }
    unsigned char h[kHeaderBytes] = {};
    unsigned char* p = putTag(h, "FORM");
    p = put32Bit(p, static_cast<std::uint32_t>(formSize));
    p = putTag(p, "AIFF");
    p = putTag(p, "COMM");
    p = put32Bit(p, 18);
    p = put16Bit(p, 2);
    p = put32Bit(p, frames);
    p = put16Bit(p, 16);
    encodeSamplerate(rate, p);
    p += 10;
    p = putTag(p, "SSND");
    p = put32Bit(p, static_cast<std::uint32_t>(formSize - 38));
    p = put32Bit(p, 0);
    put32Bit(p, 0);
    return writeHeaderBytes(h, sizeof h) ? 1 : 0;
}

std::uint32_t ZMAudioFileAIFF::decodeSamplerate(const unsigned char* bytes) {
    // A first byte of 0x40 means a positive value of mantissa x 2^(e + 1 - 63), whose integer part
    // is the top e + 2 mantissa bits; e up to 28 keeps it below 2^30.
    if (bytes[0] != 0x40)
        return 0;
    const unsigned e = bytes[1];
    if (e > 28)
        return 0;
    // m holds mantissa bits 63 to 33, so a shift by 29 - e leaves the integer part: for 44100 (e =
    // 14), m = 44100 << 15 and m >> 15 = 44100.
    const std::uint32_t m = std::uint32_t(bytes[2]) << 23 | std::uint32_t(bytes[3]) << 15 | std::uint32_t(bytes[4]) << 7
                            | std::uint32_t(bytes[5]) >> 1;
    return m >> (29 - e);
}

void ZMAudioFileAIFF::encodeSamplerate(std::uint32_t rate, unsigned char* bytes) {
    // Rate 0 would send the bit search below bit 0, and rate 1 would need an exponent byte of -1.
    if (rate < 2) {
        bytes[0] = 0x3F;
        bytes[1] = 0xFF;
        bytes[2] = 0x80;
        return;
    }
    int h = 31;
    while (!(rate & (1u << h)))
        --h;
    // The top set bit moves to bit 31, the mantissa's integer bit, and exponent byte h - 1 gives
    // 2^h: for 44100, h = 15 and byte 1 is 14.
    const std::uint32_t mantissa = rate << (31 - h);
    bytes[0] = 0x40;
    bytes[1] = static_cast<unsigned char>(h - 1);
    for (int i = 0; i < 4; ++i)
        bytes[2 + i] = static_cast<unsigned char>(mantissa >> (24 - 8 * i));
}
