/*
 * Keeps a chunk's words directly in a file through ZMStreamableFile, with each word operation
 * reading or writing at the file position instead of in a block. Every read first checks
 * bytesLeft(), so nothing is read beyond the file. A failed read sets the overrun flag and seeks
 * to the end of the file, so any later read also fails. WriteToFile() writes a header whose word 0
 * is a placeholder, and finish() patches that word with the length in words before close() commits
 * the file. closeCurrent() runs before each new open and on destruction, so a file that is still
 * being written is completed rather than dropped.
 */
#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"

#include "Shared/ZMLib/Services/ZMLIB.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace {

// Rounds up to a multiple of 4: 5 becomes 8.
constexpr std::uint64_t paddedLength(std::uint64_t bytes) {
    return (bytes + 3) & ~std::uint64_t(3);
}

bool usablePath(const char* path) {
    return path != nullptr && std::strlen(path) >= 2;
}

}  // namespace

ZMStreamChunk::ZMStreamChunk() : ZMChunk(kFileStream, false) {
    presetVersion_ = ZMLIB::presetversion;
}

ZMStreamChunk::~ZMStreamChunk() {
    closeCurrent();
}

// A write whose header went out is completed by finish(); a reader, or a writer without a header,
// is just closed.
void ZMStreamChunk::closeCurrent() {
    if (headerWritten_)
        finish();
    else
        close();
}

// ---------------------------------------------------------------- word access

void ZMStreamChunk::failFileRead() {
    overrun_ = true;
    // Seeking to the end makes bytesLeft() 0 from now on, which matches the memory chunk moving
    // its cursor to the end.
    skipToEnd();
}

bool ZMStreamChunk::readWord(std::uint32_t& word) {
    // Zeroed first so that callers ignoring the result still get 0.
    word = 0;
    // A tail of 1 to 3 bytes is never read as a word: with 2 bytes left the result is 0 and the
    // flag is set.
    if (bytesLeft() < 4) {
        failFileRead();
        return false;
    }
    if (!read(&word, 4)) {
        // fread may have filled part of the word before it failed.
        word = 0;
        failFileRead();
        return false;
    }
    return true;
}

void ZMStreamChunk::writeWord(std::uint32_t word) {
    write(&word, 4);
}

void ZMStreamChunk::addFloat(float value) {
    writeWord(std::bit_cast<std::uint32_t>(value));
}

float ZMStreamChunk::getFloat() {
    std::uint32_t w;
    readWord(w);
    return std::bit_cast<float>(w);
}

bool ZMStreamChunk::getFloat(float& value) {
    std::uint32_t w;
    const bool ok = readWord(w);
    value = std::bit_cast<float>(w);
    return ok;
}

ZMBitfield128 ZMStreamChunk::get128Bit() {
    ZMBitfield128 bits;
    get128Bit(bits);
    return bits;
}

bool ZMStreamChunk::get128Bit(ZMBitfield128& bits) {
    bits.clearAll();
    // All 16 bytes are checked first, so with 12 bytes left nothing is read and the bitfield stays
    // cleared.
    if (bytesLeft() < 16) {
        failFileRead();
        return false;
    }
    for (std::uint32_t& w : bits.words)
        if (!readWord(w)) {
            // Cleared again so that a failure part of the way through never leaves a partly filled
            // bitfield.
            bits.clearAll();
            return false;
        }
    return true;
}

void ZMStreamChunk::addInt(int value) {
    writeWord(static_cast<std::uint32_t>(value));
}

int ZMStreamChunk::getInt() {
    std::uint32_t w;
    readWord(w);
    return static_cast<int>(w);
}

bool ZMStreamChunk::getInt(int& value) {
    std::uint32_t w;
    const bool ok = readWord(w);
    value = static_cast<int>(w);
    return ok;
}

std::uint32_t ZMStreamChunk::wordsLeft() const {
    // Clamped to 32 bits: a file longer than 0xFFFFFFFF words reports 0xFFFFFFFF.
    const std::uint64_t words = bytesLeft() / 4;
    return words > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(words);
}

int ZMStreamChunk::readNext4Bytes() {
    return getInt();
}

// ---------------------------------------------------------------- raw bytes

void ZMStreamChunk::writeBytes(const void* data, unsigned int bytes) {
    // write() takes an int count, so a larger count is split into two calls.
    if (bytes > static_cast<unsigned int>(INT_MAX)) {
        const auto* p = static_cast<const unsigned char*>(data);
        write(p, INT_MAX);
        write(p + INT_MAX, static_cast<int>(bytes - INT_MAX));
        return;
    }
    write(data, static_cast<int>(bytes));
}

bool ZMStreamChunk::readNextBytes(char* buffer, unsigned int bytes) {
    // Refused before any byte is read. Unlike the memory chunk, which advances bytes / 4 words,
    // the file position moves by exactly the bytes read.
    if (bytes > bytesLeft() || bytes > static_cast<unsigned int>(INT_MAX) || (bytes > 0 && buffer == nullptr)) {
        failFileRead();
        return false;
    }
    if (!read(buffer, static_cast<int>(bytes))) {
        failFileRead();
        return false;
    }
    return true;
}

void ZMStreamChunk::addString(const char* data, int bytes) {
    if (bytes > 0)
        write(data, bytes);
}

bool ZMStreamChunk::getString(char* buffer, int bytes) {
    // A negative count becomes 0, which reads nothing and succeeds.
    return readNextBytes(buffer, bytes > 0 ? static_cast<unsigned int>(bytes) : 0u);
}

// ---------------------------------------------------------------- texts and blocks

void ZMStreamChunk::addString(const char* text) {
    // A null text is a lone 0 word and reads back like an empty text.
    if (text == nullptr) {
        addInt(0);
        return;
    }
    const std::size_t n = std::strlen(text);
    // The length word and the byte count both use the clamped length.
    const int length = n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
    addInt(length);
    write(text, length);
    // The pad bytes repeat the first bytes of the text (its terminator and
    // zeros once the text is shorter than the pad).
    const int pad = (4 - length % 4) % 4;
    // Example: "abcde" has length 5, so pad is 3 and the pad bytes are "abc", which makes the text
    // three words in all.
    if (pad > 0) {
        char padBytes[3] = {0, 0, 0};
        for (int i = 0; i < pad && i < length; ++i)
            padBytes[i] = text[i];
        write(padBytes, pad);
    }
}

void ZMStreamChunk::addBytes(const unsigned char* data, unsigned long bytes) {
    if (data == nullptr) {
        addInt(0);
        return;
    }
    // Only the low 32 bits are stored, and only that many bytes are written, so the length word
    // matches the data.
    const std::uint32_t length = static_cast<std::uint32_t>(bytes);
    addInt(static_cast<int>(length));
    writeBytes(data, length);
    const int pad = static_cast<int>((4 - length % 4) % 4);
    if (pad > 0) {
        const unsigned char zeros[3] = {0, 0, 0};
        write(zeros, pad);
    }
}

bool ZMStreamChunk::getStringInto(char* buffer, std::size_t capacity) {
    // A null buffer counts as capacity 0, so the text is skipped without being copied.
    if (buffer == nullptr)
        capacity = 0;
    std::int32_t length;
    // readWord() has already set the overrun flag; the buffer still gets an empty text.
    if (!readLength(length)) {
        if (capacity > 0)
            buffer[0] = '\0';
        return false;
    }
    // A zero length has no text bytes and no pad bytes after the length word.
    if (length == 0)
        return true;
    const std::uint64_t stored = std::uint64_t(length);
    // The whole padded text has to be in the file before anything is copied: length 5 needs 8
    // bytes left.
    if (paddedLength(stored) > bytesLeft()) {
        if (capacity > 0)
            buffer[0] = '\0';
        failFileRead();
        return false;
    }
    // Example: length 10 with capacity 4 copies 3 bytes, ends the text at buffer[3], skips 12 - 3
    // = 9 bytes and returns false.
    const std::size_t copied = capacity > 0 ? std::min<std::size_t>(stored, capacity - 1) : 0;
    if (copied > 0 && !read(buffer, static_cast<int>(copied))) {
        buffer[0] = '\0';
        failFileRead();
        return false;
    }
    if (capacity > 0)
        buffer[copied] = '\0';
    skip(paddedLength(stored) - copied);  // the rest of the text and its pad bytes
    return copied == stored;
}

char* ZMStreamChunk::getString() {
    std::int32_t length;
    if (!readLength(length) || length == 0)
        return nullptr;
    const std::uint64_t stored = std::uint64_t(length);
    if (paddedLength(stored) > bytesLeft()) {  // checked before anything is allocated
        failFileRead();
        return nullptr;
    }
    // One extra byte for the terminator; readLength() turns a negative length into 0, so stored
    // never exceeds INT_MAX.
    char* text = new char[stored + 1];
    if (!read(text, length)) {
        delete[] text;
        failFileRead();
        return nullptr;
    }
    text[stored] = '\0';
    skip(paddedLength(stored) - stored);
    return text;
}

bool ZMStreamChunk::getString(std::string& text) {
    std::int32_t length;
    if (!readLength(length))
        return false;
    if (length == 0)
        return true;
    const std::uint64_t stored = std::uint64_t(length);
    if (paddedLength(stored) > bytesLeft()) {
        failFileRead();
        return false;
    }
    // The text is read into a temporary, so the caller's string stays unchanged when the read
    // fails.
    std::string read_(stored, '\0');
    if (!read(read_.data(), length)) {
        failFileRead();
        return false;
    }
    skip(paddedLength(stored) - stored);
    text = std::move(read_);
    return true;
}

// ---------------------------------------------------------------- files

bool ZMStreamChunk::WriteToFile(const char* path, bool withDescription) {
    closeCurrent();
    if (!usablePath(path))
        return false;
    // The path is checked before this branch, so a short path also fails the counting pass.
    if (countOnly_) {
        presetVersion_ = ZMLIB::presetversion;
        cursor_ += kHeaderWords;
        return true;
    }
    if (!openForWrite(path))
        return false;
    presetVersion_ = ZMLIB::presetversion;
    // kFormatPlain + 1 is kFormatWithDescription.
    formatId_ = kFormatPlain + (withDescription ? 1 : 0);
    writeWord(cursor_);  // placeholder for the total, patched by finish()
    addInt(ZMLIB::presetversion);
    addFloat(tempo_);
    addFloat(sampleRate_);
    addInt(formatId_);
    // Marks that word 0 still needs patching; closeCurrent() and the destructor use this flag to
    // decide on finish().
    headerWritten_ = true;
    return true;
}

bool ZMStreamChunk::LoadFromFile(const char* path, bool quiet) {
    closeCurrent();
    if (!usablePath(path) || !openForRead(path))
        return false;
    if (!readHeader(quiet))
        return false;
    // Every id except kFormatPlain is refused here, including the other ids readHeader() accepts,
    // and the id that was read stays in formatId_.
    return formatId_ == kFormatPlain;
}

bool ZMStreamChunk::finish() {
    if (!isOpenForWrite())
        return false;
    if (headerWritten_) {
        // For a writer, getSize() returns the write position, which here is the end. Example: a
        // header plus 3 words is 32 bytes, so 8 is patched in; a trailing partial word is rounded
        // down.
        const long end = getSize();
        rewind();
        writeWord(static_cast<std::uint32_t>(end / 4));
        // Cleared before close() so that a second finish() or closeCurrent() does not patch word 0
        // again.
        headerWritten_ = false;
        totalWords_ = static_cast<std::int32_t>(end / 4);
    }
    return close();
}
