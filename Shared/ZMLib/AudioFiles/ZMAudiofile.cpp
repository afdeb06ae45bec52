/*
 * Reads 16- and 24-bit PCM WAV and AIFF files into a pair of float channel buffers, and writes
 * 16-bit stereo WAV or AIFF through an OSAtomicFileWriter. openafread checks the first tag and
 * parses the header, which sets channels, bit depth, rate and frame count, leaves the stream at
 * the first sample and picks readerKind. readfloat or readshort then convert the data block by
 * block through workBuffer. openafwrite picks the format from the path. writefloat writes the
 * header and then the samples, and close commits only when a header was written and the writer has
 * not failed. close also resets the header fields, so one object can open another file.
 */
#include "Shared/ZMLib/AudioFiles/ZMAudiofile.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/OS/OSRegularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace {

// These scales map full-range integers to about [-1, 1): a 16-bit -32768 gives -1.0 and 32767
// gives 32767/32768. The 24-bit scale uses 2^23 the same way.
constexpr float k16BitScale = 1.0f / 32768.0f;
constexpr float k24BitScale = 1.0f / 8388608.0f;

// Bytes 01 02 03 04 read as 0x04030201 here and as 0x01020304 in be32.
inline std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint32_t be32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
           | (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Only the low 32 or 16 bits of v are stored; putLE16 keeps v & 0xFFFF.
inline void putLE32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline void putLE16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void putBE32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline void putBE16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// The cast through int16_t makes 0xFFFF read as -1 rather than 65535.
inline float s16le(const unsigned char* p) {
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)))) * k16BitScale;
}

inline float s16be(const unsigned char* p) {
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]))) * k16BitScale;
}

// A 24-bit two's-complement sample, bytes given from least to most significant.
inline float s24(unsigned char lo, unsigned char mid, unsigned char hi) {
    const std::uint32_t u = static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(mid) << 8)
                            | (static_cast<std::uint32_t>(hi) << 16);
    // Moving the 24 bits to the top and back sign-extends them. Bytes FF FF FF give -1, and 00 00
    // 80 (low to high) give -8388608, which scales to -1.0.
    const std::int32_t v = static_cast<std::int32_t>(u << 8) >> 8;
    return static_cast<float>(v) * k24BitScale;
}

inline float s24le(const unsigned char* p) {
    return s24(p[0], p[1], p[2]);
}

// In big-endian order the first byte is the most significant, so the bytes are passed to s24 in
// reverse.
inline float s24be(const unsigned char* p) {
    return s24(p[2], p[1], p[0]);
}

// Converts the whole frames of bytes bytes: Sample reads one sample, frames
// hold Channels samples of Width bytes. Four frames a step, then the tail.
template <int Channels, int Width, float (*Sample)(const unsigned char*)>
void convertFrames(const void* source, float* left, float* right, int& position, int bytes) {
    // A zero or negative count writes nothing and leaves position unchanged.
    if (bytes <= 0)
        return;
    // Bytes past the last whole frame are ignored, and position advances by the frames written.
    // left and right must hold position + frames floats. For example, 972 bytes of 24-bit stereo,
    // with 6-byte frames, give 162 frames.
    constexpr int frameBytes = Channels * Width;
    const int frames = bytes / frameBytes;
    const auto* p = static_cast<const unsigned char*>(source);
    float* l = left + position;
    float* r = right + position;
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        for (int k = 0; k < 4; ++k) {
            const unsigned char* f = p + (i + k) * frameBytes;
            const float a = Sample(f);
            l[i + k] = a;
            // Mono samples are copied into both channels.
            r[i + k] = Channels == 2 ? Sample(f + Width) : a;
        }
    }
    for (; i < frames; ++i) {
        const unsigned char* f = p + i * frameBytes;
        const float a = Sample(f);
        l[i] = a;
        r[i] = Channels == 2 ? Sample(f + Width) : a;
    }
    position += frames;
}

// x x 32767 truncated toward zero, its low 16 bits (no clipping). Values whose
// product lies outside the 32-bit range saturate there first, NaN gives 0.
inline std::uint16_t toSample16(float x) {
    const float y = x * 32767.0f;
    std::int32_t v = 0;
    if (y >= 2147483648.0f)
        v = INT32_MAX;
    else if (y < -2147483648.0f)
        v = INT32_MIN;
    else if (y == y)
        v = static_cast<std::int32_t>(y);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v));
}

// Compares exactly four bytes, so neither argument needs a terminator.
bool sameTag(const char* a, const char* b) {
    return std::memcmp(a, b, 4) == 0;
}

}  // namespace

// The work buffer lasts as long as the object and serves both reading and writing.
ZMAudiofile::ZMAudiofile(int rate) : workBuffer(new unsigned char[kWorkBufferBytes]), sampleRate(rate) {}

// Closing first commits or discards any pending write before the buffer is freed.
ZMAudiofile::~ZMAudiofile() {
    if (state != kClosed)
        close();
    delete[] workBuffer;
}

// Restores the closed-state defaults. This also sets sampleRate to kResetSampleRate, replacing the
// rate given to the constructor.
void ZMAudiofile::resetMembers() {
    format = kNoFormat;
    state = kClosed;
    bitsPerSample = 16;
    readerKind = 0;
    numSamples = 0;
    blockSize = kBlockBytes;
    sampleRate = kResetSampleRate;
    numChannels = 1;
}

// Answers 1 after reading or when nothing is open. A write is committed only if a header went out
// and the writer reports no failure; otherwise the output is discarded and the result is 0. The
// header fields are reset in every case.
int ZMAudiofile::close() {
    int result = 1;
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (writer_) {
        if (headerWritten_ && !writer_->hasFailed())
            result = writer_->commit() ? 1 : 0;
        else {
            writer_->discard();
            result = 0;
        }
        writer_.reset();
    }
    headerWritten_ = false;
    resetMembers();
    return result;
}

// Return codes: 1 means the header was accepted and the stream is at the first sample. 2 means an
// unrecognized or unsupported file. 3 means a null path, one shorter than two characters, or one
// not opened as a regular file. 0 means a recognized header with missing or unreadable parts. Any
// result but 1 closes the file again.
int ZMAudiofile::openafread(char* path) {
    if (state != kClosed)
        close();
    // Only a regular file: a FIFO would block the loading thread for ever.
    if (!path || std::strlen(path) < 2 || !(file = OSOpenRegularFileStream(path))) {
        resetMembers();
        return 3;
    }
    char tag[4];
    int result = 2;
    // A first tag that is neither RIFF nor FORM, or a file shorter than four bytes, leaves result
    // at 2.
    if (rawread(tag, 4)) {
        if (sameTag(tag, "RIFF")) {
            state = kReading;
            result = readwavheader();
        } else if (sameTag(tag, "FORM")) {
            state = kReading;
            result = readaifheader();
        }
    }
    if (result != 1)
        close();
    return result;
}

int ZMAudiofile::openafwrite(const char* path) {
    if (state != kClosed)
        close();
    if (!path)
        return 0;
    auto writer = std::make_unique<OSAtomicFileWriter>();
    if (!writer->open(path))
        return 0;
    // The writer is kept only after it has opened, so a failed open leaves the object closed.
    writer_ = std::move(writer);
    headerWritten_ = false;
    state = kWriting;
    const std::size_t n = std::strlen(path);
    // Only a lowercase final 'f' selects AIFF; anything else, including 'F', writes WAV.
    format = (n > 0 && path[n - 1] == 'f') ? kAIFF : kWAV;
    return 1;
}

// Negative positions are refused before any seek.
bool ZMAudiofile::skipTo(std::int64_t position) {
    return position >= 0 && fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool ZMAudiofile::readChunkHeader(char id[4], std::uint32_t& size) {
    unsigned char h[8];
    if (!rawread(h, 8))
        return false;
    std::memcpy(id, h, 4);
    // The byte order of the size depends on format, so callers must set format before the first
    // call, as both header readers do.
    size = format == kAIFF ? be32(h + 4) : le32(h + 4);
    return true;
}

// Caps the frame count at the whole frames between the current position and the end of the file,
// and at INT_MAX. For example, 1000 frames claimed with 2000 bytes left and 4-byte frames give
// 500. If the position or size cannot be read, or nothing is left, numSamples becomes 0.
void ZMAudiofile::limitFramesToFile(std::uint32_t claimedFrames) {
    std::int64_t available = 0;
    struct stat st {};
    const off_t here = ftello(file);
    if (here >= 0 && fstat(fileno(file), &st) == 0 && st.st_size > here)
        available = static_cast<std::int64_t>(st.st_size - here) / bytesPerFrame();
    const std::int64_t frames = std::min<std::int64_t>({claimedFrames, available, INT_MAX});
    numSamples = static_cast<int>(frames);
}

int ZMAudiofile::readwavheader() {
    unsigned char h[8];
    // The 8 bytes after the RIFF tag are the RIFF size, which is ignored, and the WAVE form type.
    if (!rawread(h, 8) || std::memcmp(h + 4, "WAVE", 4) != 0)
        return 2;
    format = kWAV;  // chunk sizes least significant byte first
    // Walk the chunks by their sizes (odd ones padded) for "fmt " and "data",
    // in whichever order they come. A "data" chunk before "fmt " is read too:
    // RIFF fixes no chunk order, such files exist, and the walk finds both
    // chunks safely wherever they lie, where a forward scan for "data" after
    // "fmt " would refuse a file whose samples are all there.
    std::int64_t at = 12;
    std::int64_t dataStart = -1;
    std::uint32_t dataSize = 0;
    bool haveFmt = false;
    char id[4];
    std::uint32_t size = 0;
    // The walk stops once both chunks are found, or when a seek or a chunk header read fails, for
    // example at the end of the file. Only the first chunk of each kind is used.
    while ((!haveFmt || dataStart < 0) && skipTo(at) && readChunkHeader(id, size)) {
        if (!haveFmt && sameTag(id, "fmt ")) {
            unsigned char f[16];
            if (size < 16 || !rawread(f, 16))
                return 2;
            const std::uint32_t tagAndChannels = le32(f);
            const int tag = static_cast<int>(tagAndChannels & 0xFFFF);
            const int channels = static_cast<int>(tagAndChannels >> 16);
            // Only PCM (tag 1) with 1 or 2 channels is accepted. The block align must also fit the
            // bit depth and give the same channel count: 24 bits with align 6 means 2 channels, so
            // a fmt chunk that says 1 channel is refused.
            if (tag != 1 || (channels != 1 && channels != 2))
                return 2;
            const std::uint32_t alignAndBits = le32(f + 12);
            const int align = static_cast<int>(alignAndBits & 0xFFFF);
            const int bits = static_cast<int>(alignAndBits >> 16);
            int alignChannels = 0;
            if (bits == 16 && (align == 2 || align == 4))
                alignChannels = align / 2;
            else if (bits == 24 && (align == 3 || align == 6))
                alignChannels = align / 3;
            if (alignChannels == 0 || alignChannels != channels)
                return 2;
            numChannels = channels;
            // The top bit of the rate is dropped so the value fits a non-negative int.
            sampleRate = static_cast<int>(le32(f + 4) & 0x7FFFFFFF);
            bitsPerSample = bits;
            haveFmt = true;
        } else if (dataStart < 0 && sameTag(id, "data")) {
            dataStart = at + 8;
            dataSize = size;
        }
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    if (!haveFmt)
        return 2;
    // A valid fmt chunk without a data chunk answers 0 rather than 2.
    if (dataStart < 0 || !skipTo(dataStart))
        return 0;
    setreadfunction();
    // The data size is counted in whole frames, then capped by what the file really holds; 4002
    // bytes of 4-byte frames give 1000.
    limitFramesToFile(dataSize / static_cast<std::uint32_t>(bytesPerFrame()));
    return 1;
}

int ZMAudiofile::readaifheader() {
    format = kAIFF;  // chunk sizes most significant byte first
    unsigned char h[8];
    // A FORM whose type is not AIFF answers 0, not 2. COMM must be the first chunk and hold at
    // least 18 bytes.
    if (!rawread(h, 8) || std::memcmp(h + 4, "AIFF", 4) != 0)
        return 0;
    char id[4];
    std::uint32_t commSize = 0;
    if (!readChunkHeader(id, commSize) || !sameTag(id, "COMM") || commSize < 18)
        return 0;
    unsigned char c[18];
    // Only 12 COMM bytes are read: channels at 0..1, frames at 2..5, bits at 6..7 and rate bytes
    // at 8..11. For the 16-bit channel and bit fields, only the low byte is tested.
    if (!rawread(c, 12))
        return 0;
    const int channels = c[1];
    if (channels != 1 && channels != 2)
        return 0;
    const std::uint32_t frames = be32(c + 2);
    const int bits = c[7];
    // An unsupported depth or rate answers 2, while structural problems answer 0.
    if (bits != 16 && bits != 24)
        return 2;
    // The rate from the low exponent byte and the first two mantissa bytes.
    const unsigned char* r = c + 8;
    int rate = 0;
    if (r[1] == 0x0E && r[2] == 0xAC && r[3] == 0x44)
        rate = 44100;
    else if (r[1] == 0x0E && r[2] == 0xBB && r[3] == 0x80)
        rate = 48000;
    else if (r[1] == 0x0D && r[2] == 0xAC && r[3] == 0x44)
        rate = 22050;
    else if (r[1] == 0x0F && r[2] == 0xAC && r[3] == 0x44)
        rate = 88200;
    else if (r[1] == 0x0F && r[2] == 0xBB && r[3] == 0x80)
        rate = 96000;
    else
        return 2;
    numChannels = channels;
    bitsPerSample = bits;
    sampleRate = rate;
    // Walk the chunks after COMM by their sizes for "SSND".
    std::int64_t at = 20 + static_cast<std::int64_t>(commSize) + (commSize & 1);
    std::uint32_t size = 0;
    for (;;) {
        // Reaching the end without an SSND chunk answers 0.
        if (!skipTo(at) || !readChunkHeader(id, size))
            return 0;
        if (sameTag(id, "SSND"))
            break;
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    unsigned char s[8];
    if (!rawread(s, 8))
        return 0;
    // SSND's body begins with a 4-byte offset and a 4-byte block size, so samples start at the
    // chunk start + 8 + 8 + offset. A chunk at 38 with offset 0 gives 54, the size of the header
    // writeaifheader writes.
    const std::int64_t first = at + 16 + be32(s);
    struct stat st {};
    // A start beyond the end of the file is refused before seeking.
    if (fstat(fileno(file), &st) != 0 || first > st.st_size || !skipTo(first))
        return 0;
    setreadfunction();
    limitFramesToFile(frames);
    return 1;
}

// Consumes bytes until four in a row equal tag, leaving the stream just after them. Answers 0 at
// the end of the file.
int ZMAudiofile::seektoident(const char* tag) {
    if (!file || !tag)
        return 0;
    int matched = 0;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF)
            return 0;
        if (c == static_cast<unsigned char>(tag[matched])) {
            if (++matched == 4)
                return 1;
        } else {
            matched = 0;
        }
    }
}

// readerKind adds 4 for stereo, 2 for 24-bit and 1 for AIFF's big-endian bytes. 24-bit stereo AIFF
// gives 7, which convert maps to read24bitstereosw. Without a format, or with another channel
// count, readerKind keeps its value.
void ZMAudiofile::setreadfunction() {
    if (format == kNoFormat || (numChannels != 1 && numChannels != 2))
        return;
    readerKind = (numChannels == 2 ? 4 : 0) + (bitsPerSample == 24 ? 2 : 0) + (format == kAIFF ? 1 : 0);
}

// A readerKind outside 0..7 converts nothing and leaves position unchanged.
void ZMAudiofile::convert(void* source, float* left, float* right, int& position, int bytes) const {
    switch (readerKind) {
    case 0:
        read16bitmono(source, left, right, position, bytes);
        break;
    case 1:
        read16bitmonosw(source, left, right, position, bytes);
        break;
    case 2:
        read24bitmono(source, left, right, position, bytes);
        break;
    case 3:
        read24bitmonosw(source, left, right, position, bytes);
        break;
    case 4:
        read16bitstereo(source, left, right, position, bytes);
        break;
    case 5:
        read16bitstereosw(source, left, right, position, bytes);
        break;
    case 6:
        read24bitstereo(source, left, right, position, bytes);
        break;
    case 7:
        read24bitstereosw(source, left, right, position, bytes);
        break;
    default:
        break;
    }
}

void ZMAudiofile::read16bitmono(void* s, float* l, float* r, int& p, int b) {
    convertFrames<1, 2, s16le>(s, l, r, p, b);
}
void ZMAudiofile::read16bitmonosw(void* s, float* l, float* r, int& p, int b) {
    convertFrames<1, 2, s16be>(s, l, r, p, b);
}
void ZMAudiofile::read24bitmono(void* s, float* l, float* r, int& p, int b) {
    convertFrames<1, 3, s24le>(s, l, r, p, b);
}
void ZMAudiofile::read24bitmonosw(void* s, float* l, float* r, int& p, int b) {
    convertFrames<1, 3, s24be>(s, l, r, p, b);
}
void ZMAudiofile::read16bitstereo(void* s, float* l, float* r, int& p, int b) {
    convertFrames<2, 2, s16le>(s, l, r, p, b);
}
void ZMAudiofile::read16bitstereosw(void* s, float* l, float* r, int& p, int b) {
    convertFrames<2, 2, s16be>(s, l, r, p, b);
}
void ZMAudiofile::read24bitstereo(void* s, float* l, float* r, int& p, int b) {
    convertFrames<2, 3, s24le>(s, l, r, p, b);
}
void ZMAudiofile::read24bitstereosw(void* s, float* l, float* r, int& p, int b) {
    convertFrames<2, 3, s24be>(s, l, r, p, b);
}

// Reads total bytes from the current position in blocks of blockSize through workBuffer,
// converting into left and right from index 0. Answers 1 only when all total bytes arrive; a short
// read converts the whole frames it got and answers 0, and a total of 0 answers 0. When asked for,
// and when both the callback and user are set, progress is reported before each block as the
// fraction done.
int ZMAudiofile::readBlocks(float* left, float* right, std::int64_t total, bool withProgress) {
    if (state != kReading || !file || !left || !right)
        return 0;
    // Whole frames in every block: 972 bytes for 3- and 6-byte frames.
    blockSize = bitsPerSample == 24 ? kBlockBytes24 : kBlockBytes;
    const int frameBytes = bytesPerFrame();
    int position = 0;
    std::int64_t remaining = total;
    for (;;) {
        if (withProgress && progressCallback && progressUser)
            progressCallback(
                total > 0 ? static_cast<float>(static_cast<double>(total - remaining) / static_cast<double>(total))
                          : 0.0f,
                progressUser);
        // Once less than a block remains, the rest is read below in one fread. For example, total
        // 2000 with 972-byte blocks reads two blocks, then a 56-byte tail.
        if (remaining < blockSize)
            break;
        const std::size_t got = std::fread(workBuffer, 1, static_cast<std::size_t>(blockSize), file);
        if (got != static_cast<std::size_t>(blockSize)) {
            // got / frameBytes * frameBytes drops a trailing partial frame.
            convert(workBuffer, left, right, position, static_cast<int>(got) / frameBytes * frameBytes);
            return 0;
        }
        convert(workBuffer, left, right, position, blockSize);
        remaining -= blockSize;
        if (remaining == 0)
            return 1;
    }
    if (remaining <= 0)
        return 0;
    const std::size_t got = std::fread(workBuffer, 1, static_cast<std::size_t>(remaining), file);
    convert(workBuffer, left, right, position, static_cast<int>(got) / frameBytes * frameBytes);
    return got == static_cast<std::size_t>(remaining) ? 1 : 0;
}

// Reads numSamples frames with progress reporting; left and right must each hold that many floats.
int ZMAudiofile::readfloat(float* left, float* right) {
    return readBlocks(left, right, static_cast<std::int64_t>(numSamples) * bytesPerFrame(), true);
}

// Reads the given number of frames without progress reporting; a count of zero or less answers 0.
int ZMAudiofile::readfloat(float* left, float* right, int frames) {
    if (frames <= 0)
        return 0;
    return readBlocks(left, right, static_cast<std::int64_t>(frames) * bytesPerFrame(), false);
}

// Reads through temporary float buffers of numSamples elements, at least one each, and answers 0
// if allocating them fails. Samples are scaled by 32767 and truncated toward zero, so -1.0 gives
// -32767.
int ZMAudiofile::readshort(short* left, short* right) {
    if (state != kReading || !left || !right)
        return 0;
    const std::size_t n = static_cast<std::size_t>(numSamples);
    std::unique_ptr<float[]> l(new (std::nothrow) float[n > 0 ? n : 1]);
    std::unique_ptr<float[]> r(new (std::nothrow) float[n > 0 ? n : 1]);
    if (!l || !r)
        return 0;
    if (!readfloat(l.get(), r.get()))
        return 0;
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = static_cast<short>(l[i] * 32767.0f);
        right[i] = static_cast<short>(r[i] * 32767.0f);
    }
    return 1;
}

// Writes the 44-byte header of 16-bit stereo PCM with sampleRate in the rate field; sizes count 4
// bytes per frame. For example, 1000 frames give a RIFF size of 4036 and a data size of 4000.
// headerWritten_ is set only after the bytes reach the writer, so close commits only files that
// have a header.
int ZMAudiofile::writewavheader(int frames) {
    const std::uint32_t n = static_cast<std::uint32_t>(frames);
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    putLE32(h + 4, 4 * n + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLE32(h + 16, 16);
    putLE16(h + 20, 1);
    putLE16(h + 22, 2);
    putLE32(h + 24, static_cast<std::uint32_t>(sampleRate));
    putLE32(h + 28, 176400);
    putLE16(h + 32, 4);
    putLE16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    putLE32(h + 40, 4 * n);
    if (!rawwrite(h, 44))
        return 0;
    headerWritten_ = true;
    return 1;
}

// Writes a 54-byte AIFF header. COMM holds 2 channels, n frames, 16 bits and the 10-byte rate
// field copied from rate44100. SSND's size counts its two zero fields (offset and block size) plus
// 4 bytes per frame. FORM's size, 46 + 4n, is the whole header less FORM's own 8 bytes, plus the
// sample bytes.
int ZMAudiofile::writeaifheader(int frames) {
    static const unsigned char rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0x09, 0x09};
    const std::uint32_t n = static_cast<std::uint32_t>(frames);
    unsigned char h[54];
    std::memcpy(h, "FORM", 4);
    putBE32(h + 4, 4 * n + 46);
    std::memcpy(h + 8, "AIFFCOMM", 8);
    putBE32(h + 16, 18);
    putBE16(h + 20, 2);
    putBE32(h + 22, n);
    putBE16(h + 26, 16);
    std::memcpy(h + 28, rate44100, 10);
    std::memcpy(h + 38, "SSND", 4);
    putBE32(h + 42, 4 * n + 8);
    putBE32(h + 46, 0);
    putBE32(h + 50, 0);
    if (!rawwrite(h, 54))
        return 0;
    headerWritten_ = true;
    return 1;
}

// Answers 3 when the object is not open for writing. Answers 0 for null buffers, negative frames,
// or a failed header or data write. The header is written on every call, so one call writes a
// whole file.
int ZMAudiofile::writefloat(float* left, float* right, int frames) {
    if (state != kWriting)
        return 3;
    if (!left || !right || frames < 0)
        return 0;
    int header = 0;
    if (format == kAIFF)
        header = writeaifheader(frames);
    else if (format == kWAV)
        header = writewavheader(frames);
    if (!header)
        return 0;
    // Whole frames of 4 bytes per block, within the work buffer.
    int block = std::min(blockSize, kWorkBufferBytes) & ~3;
    if (block <= 0)
        block = kBlockBytes;
    std::int64_t remaining = static_cast<std::int64_t>(frames) * 4;
    int frame = 0;
    // fill converts bytes / 4 frames, starting at frame and advancing it, into 16-bit
    // little-endian left/right pairs in workBuffer.
    const auto fill = [&](int bytes) {
        auto* p = workBuffer;
        for (int k = 0; k < bytes / 4; ++k, ++frame, p += 4) {
            const std::uint16_t l = toSample16(left[frame]);
            const std::uint16_t r = toSample16(right[frame]);
            putLE16(p, l);  // rawwritedata swaps them for AIFF
            putLE16(p + 2, r);
        }
    };
    while (remaining >= block) {
        fill(block);
        if (!rawwritedata(workBuffer, block))
            return 0;
        remaining -= block;
        if (remaining == 0)
            return 1;
    }
    // The tail is smaller than one block. With 0 frames it is 0 bytes, and rawwritedata answers 0
    // for an empty write.
    fill(static_cast<int>(remaining));
    return rawwritedata(workBuffer, static_cast<int>(remaining));
}

// WAV bytes are written as given. For AIFF, the two bytes of each 16-bit sample are exchanged
// through swapBuffer_ in pieces of at most kWorkBufferBytes; the count must be a positive multiple
// of 4.
int ZMAudiofile::rawwritedata(const void* data, int bytes) {
    if (format == kWAV)
        return rawwrite(data, bytes);
    if (format != kAIFF || bytes % 4 != 0 || bytes <= 0 || !data)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    for (int done = 0; done < bytes;) {
        const int n = std::min(bytes - done, kWorkBufferBytes);
        for (int i = 0; i < n; i += 2) {
            swapBuffer_[i] = p[done + i + 1];
            swapBuffer_[i + 1] = p[done + i];
        }
        if (!rawwrite(swapBuffer_, n))
            return 0;
        done += n;
    }
    return 1;
}

// Reverses each 4-byte group, so 01 02 03 04 is written as 04 03 02 01, in pieces of at most
// kWorkBufferBytes.
int ZMAudiofile::rawwriteswapped(const void* data, int bytes) {
    if (bytes % 4 != 0 || bytes <= 0 || !data)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    for (int done = 0; done < bytes;) {
        const int n = std::min(bytes - done, kWorkBufferBytes);
        for (int i = 0; i < n; i += 4) {
            swapBuffer_[i] = p[done + i + 3];
            swapBuffer_[i + 1] = p[done + i + 2];
            swapBuffer_[i + 2] = p[done + i + 1];
            swapBuffer_[i + 3] = p[done + i];
        }
        if (!rawwrite(swapBuffer_, n))
            return 0;
        done += n;
    }
    return 1;
}

// Answers 0 when there is no writer, no data or no positive count; otherwise it reports whether
// the writer accepted all the bytes.
int ZMAudiofile::rawwrite(const void* data, int bytes) {
    if (!writer_ || !data || bytes <= 0)
        return 0;
    return writer_->write(data, static_cast<std::size_t>(bytes)) ? 1 : 0;
}

// Answers 1 only when every requested byte was read; a count of 0 answers 1.
int ZMAudiofile::rawread(void* data, int bytes) {
    if (!file || !data || bytes < 0)
        return 0;
    return std::fread(data, 1, static_cast<std::size_t>(bytes), file) == static_cast<std::size_t>(bytes) ? 1 : 0;
}

int ZMAudiofile::rawreadreal(void* data, int bytes) {
    return rawread(data, bytes);
}

// A short read is padded with zeros and still answers 1, and then each 4-byte group is reversed.
// bytes must be a multiple of 4.
int ZMAudiofile::rawreadswapped(void* data, int bytes) {
    if (bytes % 4 != 0 || bytes < 0 || !data || !file)
        return 0;
    auto* p = static_cast<unsigned char*>(data);
    const std::size_t got = std::fread(p, 1, static_cast<std::size_t>(bytes), file);
    if (got < static_cast<std::size_t>(bytes))
        std::memset(p + got, 0, static_cast<std::size_t>(bytes) - got);
    for (int i = 0; i < bytes; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
    return 1;
}

// Behaves exactly as rawreadswapped does.
int ZMAudiofile::rawreadunswapped(void* data, int bytes) {
    return rawreadswapped(data, bytes);
}

// Reverses the byte order: 0x11223344 becomes 0x44332211.
int ZMAudiofile::swap4bytes(int value) {
    const auto u = static_cast<std::uint32_t>(value);
    return static_cast<int>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}
