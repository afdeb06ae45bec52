/*
 * Parses a RIFF WAVE header into the base class's fields and writes the fixed header of a 16-bit
 * stereo PCM file. openFile and writeFile open the path through the base, then call readHeader or
 * writeHeader. readHeader walks the chunks up to the first "data" chunk and keeps the fields of
 * the last "fmt " chunk before it. It maps block align, channels and tag to a layout with
 * layoutOf, then passes the data offset, size, frame count and align to fitToFile. writeHeader
 * fills a 44-byte buffer and hands it to writeHeaderBytes.
 */
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"

#include <cstring>

namespace {

// The first byte is the least significant, so bytes 10 27 read as 0x2710, which is 10000.
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The layout of a block align, channel count and format tag; 0 when the
// align holds both integer and float data and the tag is neither; -1 for an
// align that holds no layout.
int layoutOf(std::uint16_t align, std::uint16_t channels, std::uint16_t tag) {
    const bool mono = channels == 1;
    switch (align) {
    case 1:
        return kZMMono8Bit;
    case 2:
        return mono ? kZMMono16Bit : kZMStereo8Bit;
    case 3:
        return kZMMono24Bit;
    case 4:
        // Align 4 means float only for mono with tag 3; stereo at align 4 is 16-bit integer
        // whatever the tag.
        return mono ? (tag == ZMAudioFileWAV::kTagFloat ? kZMMono32BitFloat : kZMMono32Bit) : kZMStereo16Bit;
    case 6:
        return kZMStereo24Bit;
    case 8:
        if (tag == ZMAudioFileWAV::kTagPCM)
            return mono ? kZMMono64Bit : kZMStereo32Bit;
        if (tag == ZMAudioFileWAV::kTagFloat)
            return mono ? kZMMono64BitFloat : kZMStereo32BitFloat;
        return kZMSampleFormatNone;
    case 16:
        if (tag == ZMAudioFileWAV::kTagPCM)
            return kZMStereo64Bit;
        if (tag == ZMAudioFileWAV::kTagFloat)
            return kZMStereo64BitFloat;
        return kZMSampleFormatNone;
    // An align that is not listed answers -1 and readHeader closes the file. This includes 0,
    // which is what align holds when no "fmt " chunk came before "data".
    default:
        return -1;
    }
}

}  // namespace

ZMAudioFileWAV::ZMAudioFileWAV() {
    fileType = kZMAudioFileWAV;
    bigEndian = 0;
}

ZMAudioFileWAV::~ZMAudioFileWAV() = default;

std::uint32_t ZMAudioFileWAV::openFile(const char* path, std::string* /*title*/, float /*sampleRate*/) {
    if (!open(path, false))
        return 0;
    return readHeader();
}

std::uint32_t ZMAudioFileWAV::readHeader() {
    if (!file)
        return 0;
    unsigned char riff[12];
    if (!readAt(0, riff, sizeof riff)) {
        close();
        return 0;
    }
    const std::uint64_t size = openFileSize();
    std::uint16_t tag = 0, fmtChannels = 0, align = 0, bits = 0;
    std::uint32_t rate = 0;
    std::uint64_t position = 12;
    std::uint32_t chunkSize = 0;
    for (;;) {
        unsigned char header[8];
        // A chunk header must lie wholly inside the file: with size 100, a header at 96 ends at
        // 104 and is refused.
        if (position + 8 > size || !readAt(position, header, sizeof header)) {
            close();
            return 0;
        }
        chunkSize = le32(header + 4);
        if (std::memcmp(header, "data", 4) == 0)
            break;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // The first 16 bytes, and the extensible form's sub-format tag.
            unsigned char body[26] = {};
            // 26 bytes are read only when the chunk is long enough to hold the extensible
            // sub-format tag. Otherwise 16 bytes are read, even from a shorter chunk, and the
            // bytes past chunkSize are zeroed below; chunkSize 14, for example, leaves bits at 0.
            const std::size_t want = chunkSize >= 26 ? 26 : 16;
            if (!readAt(position + 8, body, want)) {
                close();
                return 0;
            }
            if (chunkSize < 16)
                std::memset(body + chunkSize, 0, 16 - chunkSize);
            tag = le16(body);
            if (tag == kTagExtensible && chunkSize >= 26)
                tag = le16(body + 24);
            fmtChannels = le16(body + 2);
            rate = le32(body + 4);
            align = le16(body + 12);
            bits = le16(body + 14);
        }
        // Skips the 8-byte header, the body and any pad byte: a 17-byte chunk at 12 puts the next
        // chunk at 12 + 8 + 17 + 1 = 38. Positions are 64-bit, so the sum cannot wrap.
        position += 8 + std::uint64_t{chunkSize} + (chunkSize & 1);
    }
    channels = fmtChannels;
    if (channels > 2) {
        close();
        return 0;
    }
    sampleRate = rate;
    bitsPerSample = bits;
    const int layout = layoutOf(align, fmtChannels, tag);
    if (layout < 0) {
        close();
        return 0;
    }
    sampleFormat = layout;
    // Samples start after the data chunk's 8-byte header, and the frame count is the number of
    // whole blocks: 4002 bytes at align 4 give 1000 frames.
    if (!fitToFile(position + 8, chunkSize, std::uint64_t{chunkSize} / align, align))
        return 0;
    return sampleFormat != kZMSampleFormatNone ? frameCount : 0;
}

int ZMAudioFileWAV::writeFile(const char* path, std::uint32_t frames, std::uint32_t rate, std::uint32_t reserved) {
    if (!open(path, true))
        return 0;
    return writeHeader(frames, rate, reserved);
}

int ZMAudioFileWAV::writeHeader(std::uint32_t frames, std::uint32_t rate, std::uint32_t /*reserved*/) {
    if (!file || !writeMode)
        return 0;
    // Each 16-bit stereo frame takes 4 bytes. The sum is done in 64 bits so the check catches
    // overflow: 1073741814 frames pass, while 1073741815 give 2^32 and fail.
    const std::uint64_t riffSize = 36 + 4 * std::uint64_t{frames};
    if (riffSize > 0xFFFFFFFFu) {
        abandon();
        return 0;
    }
    sampleRate = rate;
    unsigned char h[kHeaderBytes];
    // The fields in order are RIFF size, fmt size 16, PCM tag, 2 channels, rate, byte rate 4 x
    // rate, block align 4, 16 bits, then "data" and its size.
    unsigned char* p = putTag(h, "RIFF");
    p = put32Bit(p, static_cast<std::uint32_t>(riffSize));
    p = putTag(p, "WAVE");
    p = putTag(p, "fmt ");
    p = put32Bit(p, 16);
    p = put16Bit(p, kTagPCM);
    p = put16Bit(p, 2);
    p = put32Bit(p, rate);
    p = put32Bit(p, 4 * rate);
    p = put16Bit(p, 4);
    p = put16Bit(p, 16);
    p = putTag(p, "data");
    put32Bit(p, 4 * frames);
    return writeHeaderBytes(h, sizeof h) ? 1 : 0;
}
