/*
 * Opens, reads and writes the sample data of audio files for the format readers built on this
 * base. Reading uses a regular-file stream with its own buffer: a subclass's header parser calls
 * readAt and openFileSize, fitToFile records where the samples lie, and getData converts them
 * block by block into two float buffers through the converter that sampleFormat selects. Writing
 * uses a stdio stream whose cookie functions forward to an atomic writer. writeHeaderBytes puts
 * the header at position 0 and setData appends interleaved 16-bit frames. Closing the stream
 * commits the writer, and any failed write abandons it.
 */
#include "Shared/ZMLib/AudioFiles/ZMAudioFileBase.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/OS/OSRegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZM_AUDIOFILE_SSE 1
#endif

namespace {

// The stream of a file being written: every flush of the stream goes to the
// atomic writer, which replaces the path when the stream is closed.
ssize_t writerWrite(void* cookie, const char* bytes, std::size_t n) {
    auto* writer = static_cast<OSAtomicFileWriter*>(cookie);
    // errno is set so that stdio sees the failure; EIO when the writer records no error of its
    // own.
    if (!writer->write(bytes, n)) {
        errno = writer->lastError() != 0 ? writer->lastError() : EIO;
        return -1;
    }
    return static_cast<ssize_t>(n);
}

// SEEK_SET counts from 0; on success the new absolute position goes back through *offset, as
// fopencookie expects.
int writerSeek(void* cookie, off64_t* offset, int whence) {
    auto* writer = static_cast<OSAtomicFileWriter*>(cookie);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(writer->position());
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(writer->size());
    const std::int64_t target = base + *offset;
    if (target < 0 || !writer->seek(static_cast<std::uint64_t>(target))) {
        errno = EINVAL;
        return -1;
    }
    *offset = target;
    return 0;
}

// Called by fclose, so a failed commit makes fclose, and with it closeStream, report failure.
int writerClose(void* cookie) {
    auto* writer = static_cast<OSAtomicFileWriter*>(cookie);
    return writer->commit() ? 0 : -1;
}

// One 16-bit sample of setData's rule.
inline std::int16_t toInt16(float x) {
    // Written as !(x <= 1) so that NaN also gives 32767; values in range truncate toward zero, 0.5
    // giving 16383.
    if (!(x <= 1.0f))
        return 32767;
    if (x < -1.0f)
        return -32767;
    return static_cast<std::int16_t>(x * 32767.0f);
}

// Fills out with frames interleaved 16-bit frames in the file's byte order.
void encodeFrames(const float* left, const float* right, std::uint32_t frames, bool bigEndian, unsigned char* out) {
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    const __m128 one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f), scale = _mm_set1_ps(32767.0f);
    const __m128i top = _mm_set1_epi32(32767), bottom = _mm_set1_epi32(-32767);
    auto convert = [&](__m128 x) {
        // cmpnle is also true for NaN, matching toInt16, and cvttps truncates as the scalar cast
        // does.
        const __m128i above = _mm_castps_si128(_mm_cmpnle_ps(x, one));
        const __m128i below = _mm_castps_si128(_mm_cmplt_ps(x, minusOne));
        __m128i v = _mm_cvttps_epi32(_mm_mul_ps(x, scale));
        v = _mm_or_si128(_mm_andnot_si128(above, v), _mm_and_si128(above, top));
        return _mm_or_si128(_mm_andnot_si128(below, v), _mm_and_si128(below, bottom));
    };
    for (; i + 4 <= frames; i += 4) {
        const __m128i l = convert(_mm_loadu_ps(left + i));
        const __m128i r = convert(_mm_loadu_ps(right + i));
        // The values are already in range, so packing does not saturate them; unpacklo interleaves
        // them as L0 R0 L1 R1 for four frames, 16 bytes.
        __m128i v = _mm_unpacklo_epi16(_mm_packs_epi32(l, l), _mm_packs_epi32(r, r));
        if (bigEndian)
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), v);
    }
#endif
    for (; i < frames; ++i) {
        const std::uint16_t s[2] = {static_cast<std::uint16_t>(toInt16(left[i])),
                                    static_cast<std::uint16_t>(toInt16(right[i]))};
        unsigned char* p = out + 4 * i;
        for (int c = 0; c < 2; ++c, p += 2) {
            p[bigEndian ? 1 : 0] = static_cast<unsigned char>(s[c] & 0xFF);
            p[bigEndian ? 0 : 1] = static_cast<unsigned char>(s[c] >> 8);
        }
    }
}

using Converter = std::uint32_t (ZMAudioFileBase::*)(const unsigned char*, float**, std::uint32_t&,
                                                     std::uint32_t) const;

// Any format without a case here, the 64-bit integer layouts among them, gives no converter, and
// getData then returns false.
Converter converterFor(std::int32_t format) {
    switch (format) {
    case kZMMono8Bit:
        return &ZMAudioFileBase::readMono8Bit;
    case kZMMono16Bit:
        return &ZMAudioFileBase::readMono16Bit;
    case kZMMono24Bit:
        return &ZMAudioFileBase::readMono24Bit;
    case kZMMono32Bit:
        return &ZMAudioFileBase::readMono32Bit;
    case kZMMono32BitFloat:
        return &ZMAudioFileBase::readMono32BitFloat;
    case kZMMono64BitFloat:
        return &ZMAudioFileBase::readMono64BitFloat;
    case kZMStereo8Bit:
        return &ZMAudioFileBase::readStereo8Bit;
    case kZMStereo16Bit:
        return &ZMAudioFileBase::readStereo16Bit;
    case kZMStereo24Bit:
        return &ZMAudioFileBase::readStereo24Bit;
    case kZMStereo32Bit:
        return &ZMAudioFileBase::readStereo32Bit;
    case kZMStereo32BitFloat:
        return &ZMAudioFileBase::readStereo32BitFloat;
    case kZMStereo64BitFloat:
        return &ZMAudioFileBase::readStereo64BitFloat;
    default:
        return nullptr;
    }
}

}  // namespace

ZMAudioFileBase::ZMAudioFileBase() = default;

ZMAudioFileBase::~ZMAudioFileBase() {
    close();
}

bool ZMAudioFileBase::isMono() const {
    // Relies on the mono formats being numbered contiguously from kZMMono8Bit to
    // kZMMono64BitFloat.
    return sampleFormat >= kZMMono8Bit && sampleFormat <= kZMMono64BitFloat;
}

std::uint32_t ZMAudioFileBase::bytesPerFrame(std::int32_t format) {
    // Indexed by the format value; values outside 1 to 14 give 0.
    static constexpr std::uint32_t kBytes[15] = {0, 1, 2, 3, 4, 4, 8, 8, 2, 4, 6, 8, 8, 16, 16};
    return format >= 1 && format <= 14 ? kBytes[format] : 0;
}

bool ZMAudioFileBase::open(const char* path, bool forWriting) {
    // A stream still open is closed first, and one being written is committed.
    close();
    if (!path)
        return false;
    writeMode = forWriting;
    if (!forWriting) {
        // Only a regular file: a FIFO would block the loading thread, a
        // device might never end.
        file = OSOpenRegularFileStream(path);
        if (!file)
            return false;
        readBuffer_ = std::make_unique<char[]>(kReadBufferBytes);
        // setvbuf must precede any other operation on the stream; the buffer lives in readBuffer_
        // until closeStream.
        std::setvbuf(file, readBuffer_.get(), _IOFBF, kReadBufferBytes);
        return true;
    }
    writer_ = std::make_unique<OSAtomicFileWriter>();
    if (!writer_->open(path)) {
        writer_.reset();
        return false;
    }
    // There is no read function: the stream can only write and seek.
    const cookie_io_functions_t io = {nullptr, &writerWrite, &writerSeek, &writerClose};
    file = fopencookie(writer_.get(), "w", io);
    if (!file) {
        writer_.reset();
        return false;
    }
    return true;
}

bool ZMAudioFileBase::closeStream() {
    if (!file)
        return true;
    bool ok = true;
    // Flushing before fclose makes a failed write show before the commit that fclose triggers.
    if (writeMode && std::fflush(file) != 0)
        ok = false;
    if (std::fclose(file) != 0)
        ok = false;
    // The writer and the read buffer are freed only after fclose, which still uses them.
    writer_.reset();
    readBuffer_.reset();
    file = nullptr;
    dataOffset = 0;
    frameCount = 0;
    bitsPerSample = 0;
    // A read stream always counts as closed; sampleFormat, channels, sampleRate and dataBytes keep
    // their values.
    return ok || !writeMode;
}

void ZMAudioFileBase::close() {
    (void)closeStream();
}

void ZMAudioFileBase::closeFile() {
    close();
}

void ZMAudioFileBase::abandon() {
    // Discard comes first because closing the stream calls commit through writerClose.
    if (writer_)
        writer_->discard();
    (void)closeStream();
}

std::uint64_t ZMAudioFileBase::openFileSize() const {
    struct stat st;
    // 0 for no file, a failed fstat or a file that is not regular, so bounds checks against it
    // fail.
    if (!file || ::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool ZMAudioFileBase::readAt(std::uint64_t position, void* dest, std::size_t n) {
    // A position above the largest off_t would turn negative in the cast; true only when all n
    // bytes were read.
    if (!file || position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    return std::fread(dest, 1, n, file) == n;
}

bool ZMAudioFileBase::fitToFile(std::uint64_t offset, std::uint64_t bytes, std::uint64_t frames,
                                std::uint32_t frameBytes) {
    const std::uint64_t size = openFileSize();
    // dataOffset is a signed 32-bit field, so data starting above 2^31 - 1 is refused.
    if (offset > size || offset > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        close();
        return false;
    }
    const std::uint64_t inFile = size - offset;
    // Bytes are clipped to the file and to 32 bits, then frames to the whole frames that fit: 4000
    // bytes at offset 100 of a 2100-byte file give 2000 bytes, and at 4 bytes per frame 500
    // frames.
    bytes = std::min({bytes, inFile, std::uint64_t{0xFFFFFFFFu}});
    if (frameBytes != 0)
        frames = std::min(frames, bytes / frameBytes);
    dataOffset = static_cast<std::int32_t>(offset);
    dataBytes = static_cast<std::uint32_t>(bytes);
    frameCount = static_cast<std::uint32_t>(std::min(frames, std::uint64_t{0xFFFFFFFFu}));
    return true;
}

bool ZMAudioFileBase::writeHeaderBytes(const unsigned char* bytes, std::size_t n) {
    if (!file || !writeMode)
        return false;
    // The header overwrites position 0; the flush reports a failed write at once, and any failure
    // discards the output.
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(bytes, 1, n, file) != n || std::fflush(file) != 0) {
        abandon();
        return false;
    }
    return true;
}

bool ZMAudioFileBase::getData(float** buffers) {
    if (!file || writeMode || !buffers || !buffers[0] || !buffers[1])
        return false;
    const Converter convert = converterFor(sampleFormat);
    if (!convert)
        return false;
    // Drops what the stream read ahead, so that the file is read as it is now.
    std::fflush(file);
    if (fseeko(file, static_cast<off_t>(static_cast<std::uint32_t>(dataOffset)), SEEK_SET) != 0)
        return false;
    const std::uint32_t frameBytes = bytesPerFrame(sampleFormat);
    // Frame sizes of 3 and 6 bytes use kBlockBytes24; block holds kBlockBytes, so neither size may
    // exceed it.
    const std::uint32_t blockBytes = frameBytes % 3 == 0 ? kBlockBytes24 : kBlockBytes;
    // Never more frames than the caller's buffers hold.
    std::uint32_t remaining = dataBytes;
    // frameBytes is nonzero, as every format with a converter has a size; frameCount is lower than
    // dataBytes allows when the header gave fewer frames.
    if (remaining / frameBytes > frameCount)
        remaining = frameCount * frameBytes;
    alignas(16) unsigned char block[kBlockBytes];
    std::uint32_t position = 0;
    while (remaining > 0) {
        // Each converter call gets n bytes and advances position, the next frame index in the
        // buffers.
        const std::uint32_t n = std::min(remaining, blockBytes);
        // The object is used by one thread at a time: no stream lock per block.
        if (fread_unlocked(block, 1, n, file) != n)
            return false;
        (this->*convert)(block, buffers, position, n);
        remaining -= n;
    }
    return true;
}

bool ZMAudioFileBase::setData(float** buffers, std::uint32_t frames, bool closeAfter) {
    if (!file || !writeMode || !buffers || !buffers[0] || !buffers[1])
        return false;
    alignas(16) unsigned char chunk[kWriteChunkFrames * 4];
    std::uint32_t done = 0;
    // As a do-while, frames 0 still writes nothing, flushes and closes when asked.
    do {
        const std::uint32_t n = std::min(frames - done, kWriteChunkFrames);
        encodeFrames(buffers[0] + done, buffers[1] + done, n, bigEndian != 0, chunk);
        // Flushing each chunk catches a failed write at that chunk; the output is then discarded
        // and the stream closed.
        if (std::fwrite(chunk, 1, 4 * n, file) != 4 * n || std::fflush(file) != 0) {
            abandon();
            return false;
        }
        done += n;
    } while (done < frames);
    // Closing commits the writer, and its result becomes setData's.
    if (closeAfter)
        return closeStream();
    return true;
}

unsigned char* ZMAudioFileBase::put8Bit(unsigned char* dest, std::uint8_t value) {
    *dest = value;
    return dest + 1;
}

unsigned char* ZMAudioFileBase::put16Bit(unsigned char* dest, std::uint16_t value) const {
    dest[bigEndian ? 0 : 1] = static_cast<unsigned char>(value >> 8);
    dest[bigEndian ? 1 : 0] = static_cast<unsigned char>(value & 0xFF);
    return dest + 2;
}

// Byte i of value (least significant first) goes to dest[i], or to dest[3 - i] big-endian:
// 0x12345678 is written as 12 34 56 78.
unsigned char* ZMAudioFileBase::put32Bit(unsigned char* dest, std::uint32_t value) const {
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
        dest[bigEndian ? 3 - i : i] = byte;
    }
    return dest + 4;
}

unsigned char* ZMAudioFileBase::putTag(unsigned char* dest, const char* tag) {
    // No terminator is copied, so a four-letter tag takes four bytes.
    const std::size_t n = std::strlen(tag);
    std::memcpy(dest, tag, n);
    return dest + n;
}
