/*
 * Serializes values as 32-bit words in a block with a word cursor, and parses them back. Writing
 * takes two passes. beginCountPass and a count-only run advance the cursor without storing
 * anything; beginWritePass then allocates exactly the counted words, and writeHeader stores the
 * total and the header words at the block's start. Reading uses a block loaded by LoadFromFile or
 * attached from outside. A read past the end returns zeros, moves the cursor to the end and sets
 * the sticky overrun flag, so later reads fail too. The block is deleted only when it is owned.
 */
#include "Shared/ZMLib/Chunk/ZMChunk.h"

#include "Platform/OS/OSRegularFile.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Rounds up to whole words: 5 bytes take 2 words.
constexpr std::uint32_t wordsFor(std::uint64_t bytes) {
    return static_cast<std::uint32_t>((bytes + 3) / 4);
}

// Byte length of a text as stored (the length word is a signed int).
std::uint32_t textLength(const char* text) {
    const std::size_t n = std::strlen(text);
    return n > static_cast<std::size_t>(INT_MAX) ? static_cast<std::uint32_t>(INT_MAX) : static_cast<std::uint32_t>(n);
}

void showInvalidFormat() {
    ZMMSGBOX("\t This is no valid %s format!", ZMLIB::getApplicationName());
}

}  // namespace

bool ZMChunk::isAcceptedFormat(std::int32_t formatId) {
    return formatId == kFormatPlain || formatId == kFormatWithDescription || formatId == kFormatOtherPlain
           || formatId == kFormatOtherWithDescription;
}

ZMChunk::ZMChunk() = default;

ZMChunk::ZMChunk(Kind kind, bool countOnly) : kind_(kind), countOnly_(countOnly) {}

ZMChunk::~ZMChunk() {
    freeBlock();
}

// ---------------------------------------------------------------- block

std::uint32_t ZMChunk::loadWord(std::uint32_t index) const {
    // memcpy keeps the load defined whatever the block's alignment. There is no bounds check here,
    // so callers test the index against blockWords_ first.
    std::uint32_t w;
    std::memcpy(&w, blockBytes() + std::size_t(index) * 4, 4);
    return w;
}

void ZMChunk::storeWord(std::uint32_t index, std::uint32_t word) {
    std::memcpy(blockBytes() + std::size_t(index) * 4, &word, 4);
}

void ZMChunk::freeBlock() {
    // An external block belongs to its owner and is only dropped here. The cursor is left
    // unchanged.
    if (block_ != nullptr && !external_)
        delete[] static_cast<std::uint32_t*>(block_);
    block_ = nullptr;
    blockWords_ = 0;
    external_ = false;
}

void ZMChunk::adoptBlock(std::uint32_t* words, std::uint32_t count) {
    // Adopting the block already owned only updates the count, because freeing it first would
    // delete the words being adopted. Adopted words must come from new[] of uint32_t, since
    // freeBlock deletes them that way.
    if (words == block_ && !external_) {
        blockWords_ = words ? count : 0;
        return;
    }
    freeBlock();
    block_ = words;
    blockWords_ = words ? count : 0;
    external_ = false;
}

void ZMChunk::attachExternal(void* words, std::uint32_t count) {
    freeBlock();
    block_ = words;
    blockWords_ = words ? count : 0;
    external_ = words != nullptr;
    cursor_ = 0;
}

// Copies whole words only: 10 bytes keep 8. The copy is made before the old block is freed, so a
// failed allocation leaves the chunk as it was.
bool ZMChunk::assignCopy(const void* bytes, std::size_t byteCount) {
    const std::size_t words = byteCount / 4;
    if (words > std::numeric_limits<std::uint32_t>::max() || (words > 0 && bytes == nullptr))
        return false;
    std::uint32_t* block = nullptr;
    if (words > 0) {
        block = new (std::nothrow) std::uint32_t[words];
        if (block == nullptr)
            return false;
        std::memcpy(block, bytes, words * 4);
    }
    freeBlock();
    block_ = block;
    blockWords_ = static_cast<std::uint32_t>(words);
    cursor_ = 0;
    return true;
}

void* ZMChunk::detachBlock() {
    // The caller takes the pointer and, for an owned block, the duty to delete[] it. The cursor
    // stays where it was.
    void* b = block_;
    block_ = nullptr;
    blockWords_ = 0;
    external_ = false;
    return b;
}

bool ZMChunk::resizeBlock(std::uint32_t newWords, std::uint32_t keepWords) {
    // Allocates at least one zeroed word, so the block is never null even for 0 words, and new
    // words beyond the kept ones read as 0.
    std::uint32_t* block = new (std::nothrow) std::uint32_t[newWords == 0 ? 1 : newWords]();
    if (block == nullptr)
        return false;
    // The kept count is bounded by both sizes: old 10, new 4 and keep 8 copy 4 words.
    if (keepWords > blockWords_)
        keepWords = blockWords_;
    if (keepWords > newWords)
        keepWords = newWords;
    if (keepWords > 0)
        std::memcpy(block, block_, std::size_t(keepWords) * 4);
    freeBlock();
    block_ = block;
    blockWords_ = newWords;
    return true;
}

// ---------------------------------------------------------------- helpers

void ZMChunk::failRead() {
    // Moving the cursor to the end makes every later read fail as well. A cursor already past the
    // end stays there.
    overrun_ = true;
    if (cursor_ < blockWords_)
        cursor_ = blockWords_;
}

bool ZMChunk::readLength(std::int32_t& length) {
    // Clears the sticky flag for this one read to learn whether it failed, then restores it ORed
    // with that result. A negative stored length reads as 0 and still succeeds, so the text is
    // taken as empty.
    const bool before = overrun_;
    overrun_ = false;
    length = getInt();
    const bool failed = overrun_;
    overrun_ = before || failed;
    if (failed || length < 0)
        length = 0;
    return !failed;
}

void ZMChunk::putWord(std::uint32_t word) {
    // The cursor advances even when the word does not fit, so cursor_ still counts every word
    // intended.
    if (cursor_ < blockWords_)
        storeWord(cursor_, word);
    else
        overrun_ = true;
    ++cursor_;
}

void ZMChunk::putBytes(const void* data, std::size_t bytes, std::uint32_t words, bool padToWord) {
    // In count mode only the cursor moves. Otherwise the bytes are copied and, with padToWord,
    // zeros fill up to the word boundary: 5 bytes in 2 words get 3 zero bytes. Too little room, or
    // null data with bytes > 0, sets overrun without copying anything.
    if (!countOnly_) {
        const std::uint64_t start = std::uint64_t(cursor_) * 4;
        const std::uint64_t end = start + (padToWord ? std::uint64_t(words) * 4 : bytes);
        if (end <= getBlockBytes() && (bytes == 0 || data != nullptr)) {
            if (bytes > 0)
                std::memcpy(blockBytes() + start, data, bytes);
            if (padToWord && end > start + bytes)
                std::memset(blockBytes() + start + bytes, 0, end - start - bytes);
        } else if (end > start) {
            overrun_ = true;
        }
    }
    cursor_ += words;
}

// ---------------------------------------------------------------- words

void ZMChunk::addFloat(float value) {
    if (countOnly_) {
        ++cursor_;
        return;
    }
    // bit_cast stores the float's bits unchanged, so getFloat returns exactly the value written.
    putWord(std::bit_cast<std::uint32_t>(value));
}

float ZMChunk::getFloat() {
    if (blockWordsLeft() < 1) {
        failRead();
        return 0.0f;
    }
    return std::bit_cast<float>(loadWord(cursor_++));
}

bool ZMChunk::getFloat(float& value) {
    if (blockWordsLeft() < 1) {
        failRead();
        value = 0.0f;
        return false;
    }
    value = std::bit_cast<float>(loadWord(cursor_++));
    return true;
}

void ZMChunk::stepBack() {
    if (cursor_ > 0)
        --cursor_;
}

void ZMChunk::add128Bit(ZMBitfield128 bits) {
    // Stores words[0] to words[3] in order, the order get128Bit reads them back.
    for (std::uint32_t w : bits.words)
        addInt(static_cast<int>(w));
}

ZMBitfield128 ZMChunk::get128Bit() {
    ZMBitfield128 bits;
    get128Bit(bits);
    return bits;
}

bool ZMChunk::get128Bit(ZMBitfield128& bits) {
    // All four words must remain. Otherwise nothing is read and the set comes back empty.
    if (blockWordsLeft() < 4) {
        failRead();
        bits.clearAll();
        return false;
    }
    for (std::uint32_t& w : bits.words)
        w = loadWord(cursor_++);
    return true;
}

void ZMChunk::addInt(int value) {
    if (countOnly_) {
        ++cursor_;
        return;
    }
    putWord(static_cast<std::uint32_t>(value));
}

int ZMChunk::getInt() {
    if (blockWordsLeft() < 1) {
        failRead();
        return 0;
    }
    return static_cast<int>(loadWord(cursor_++));
}

bool ZMChunk::getInt(int& value) {
    if (blockWordsLeft() < 1) {
        failRead();
        value = 0;
        return false;
    }
    value = static_cast<int>(loadWord(cursor_++));
    return true;
}

void ZMChunk::addVal(int value) {
    addInt(value);
}
void ZMChunk::addVal(unsigned int value) {
    addInt(static_cast<int>(value));
}
void ZMChunk::addVal(float value) {
    addFloat(value);
}
bool ZMChunk::getVal(int& value) {
    return getInt(value);
}

bool ZMChunk::getVal(unsigned int& value) {
    // Uses the same flag isolation as readLength, so the result is false only when this read
    // failed.
    const bool before = overrun_;
    overrun_ = false;
    value = static_cast<unsigned int>(getInt());
    const bool failed = overrun_;
    overrun_ = before || failed;
    return !failed;
}

bool ZMChunk::getVal(float& value) {
    return getFloat(value);
}

// ---------------------------------------------------------------- raw bytes

void ZMChunk::writeBytes(const void* data, unsigned int bytes) {
    // Unpadded: the cursor moves bytes / 4 whole words, so 6 bytes advance it 1 word.
    putBytes(data, bytes, bytes / 4, false);
}

bool ZMChunk::readNextBytes(char* buffer, unsigned int bytes) {
    const std::uint64_t start = std::uint64_t(cursor_) * 4;
    // The end is checked in bytes against the block's size, and cursor_ > blockWords_ catches a
    // cursor already past the end. The cursor moves bytes / 4 words, matching writeBytes.
    if (cursor_ > blockWords_ || start + bytes > getBlockBytes() || (bytes > 0 && buffer == nullptr)) {
        failRead();
        return false;
    }
    if (bytes > 0)
        std::memcpy(buffer, blockBytes() + start, bytes);
    cursor_ += bytes / 4;
    return true;
}

void ZMChunk::addString(const char* data, int bytes) {
    const unsigned int n = bytes > 0 ? static_cast<unsigned int>(bytes) : 0u;
    putBytes(data, n, n / 4, false);
}

bool ZMChunk::getString(char* buffer, int bytes) {
    return readNextBytes(buffer, bytes > 0 ? static_cast<unsigned int>(bytes) : 0u);
}

bool ZMChunk::getBytes(unsigned char* buffer, unsigned int bytes) {
    // Reads the padded form: 5 bytes consume 2 words.
    const std::uint32_t words = wordsFor(bytes);
    if (blockWordsLeft() < words || (bytes > 0 && buffer == nullptr)) {
        failRead();
        return false;
    }
    if (bytes > 0)
        std::memcpy(buffer, blockBytes() + std::size_t(cursor_) * 4, bytes);
    cursor_ += words;
    return true;
}

// ---------------------------------------------------------------- texts and blocks

void ZMChunk::addString(const char* text) {
    // Stored as a length word followed by the text padded to whole words, with no terminator.
    // "abcde" takes the length word and 2 words. A null text stores length 0, the same as an empty
    // one.
    if (text == nullptr) {
        addInt(0);
        return;
    }
    const std::uint32_t length = textLength(text);
    addInt(static_cast<int>(length));
    putBytes(text, length, wordsFor(length), true);
}

void ZMChunk::addBytes(const unsigned char* data, unsigned long bytes) {
    if (data == nullptr) {
        addInt(0);
        return;
    }
    // Only the low 32 bits of bytes are stored, and the length word is read back as a signed int.
    const std::uint32_t length = static_cast<std::uint32_t>(bytes);  // the low 32 bits
    addInt(static_cast<int>(length));
    putBytes(data, length, wordsFor(length), true);
}

bool ZMChunk::getStringInto(char* buffer, std::size_t capacity) {
    // A null buffer makes this read and skip the text. The copy is cut to capacity - 1 bytes and
    // always terminated, while the cursor still skips the whole text. Example: length 10 into
    // capacity 4 copies 3 bytes, moves 3 words and returns false.
    if (buffer == nullptr)
        capacity = 0;
    std::int32_t length;
    const bool ok = readLength(length);
    if (capacity > 0)
        buffer[0] = '\0';
    if (!ok)
        return false;
    if (length == 0)
        return true;
    const std::uint32_t words = wordsFor(std::uint32_t(length));
    if (blockWordsLeft() < words) {
        failRead();
        return false;
    }
    const std::size_t stored = static_cast<std::size_t>(length);
    const std::size_t copied = capacity > 0 ? std::min(stored, capacity - 1) : 0;
    if (copied > 0)
        std::memcpy(buffer, blockBytes() + std::size_t(cursor_) * 4, copied);
    if (capacity > 0)
        buffer[copied] = '\0';
    cursor_ += words;
    return copied == stored;
}

// Returns a new[] text that the caller frees with delete[]. It returns nullptr both for an empty
// text and for a failed read.
char* ZMChunk::getString() {
    std::int32_t length;
    if (!readLength(length) || length == 0)
        return nullptr;
    const std::uint32_t words = wordsFor(std::uint32_t(length));
    if (blockWordsLeft() < words) {  // checked before anything is allocated
        failRead();
        return nullptr;
    }
    char* text = new char[std::size_t(length) + 1];
    std::memcpy(text, blockBytes() + std::size_t(cursor_) * 4, std::size_t(length));
    text[length] = '\0';
    cursor_ += words;
    return text;
}

bool ZMChunk::getString(std::string& text) {
    std::int32_t length;
    if (!readLength(length))
        return false;
    // A stored length of 0 returns true without touching text.
    if (length == 0)
        return true;
    const std::uint32_t words = wordsFor(std::uint32_t(length));
    if (blockWordsLeft() < words) {
        failRead();
        return false;
    }
    text.assign(reinterpret_cast<const char*>(blockBytes()) + std::size_t(cursor_) * 4, std::size_t(length));
    cursor_ += words;
    return true;
}

// ---------------------------------------------------------------- header and files

bool ZMChunk::readHeader(bool quiet) {
    // A chunk of kind kFileStream may have no block; its header reads then fail through the
    // overrun path.
    if (kind_ != kFileStream && block_ == nullptr)
        return false;
    cursor_ = 0;
    const bool before = overrun_;
    overrun_ = false;
    const std::int32_t total = getInt();
    const std::int32_t version = getInt();
    const float tempo = getFloat();
    const float rate = getFloat();
    const std::int32_t id = getInt();
    const bool failed = overrun_;
    overrun_ = before || failed;
    // The members change only when all five words were read. A format that is not accepted is
    // still stored before the false result.
    if (!failed) {
        totalWords_ = total;
        presetVersion_ = version;
        tempo_ = tempo;
        sampleRate_ = rate;
        formatId_ = id;
        if (isAcceptedFormat(id))
            return true;
    }
    if (!quiet)
        showInvalidFormat();
    return false;
}

bool ZMChunk::LoadFromFile(const char* path, bool quiet) {
    if (path == nullptr || std::strlen(path) < 2)
        return false;
    std::FILE* f = OSOpenRegularFileStream(path);
    if (f == nullptr)
        return false;
    std::uint32_t* block = nullptr;
    std::uint64_t words = 0;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    if (ok) {
        const long size = std::ftell(f);
        // Only whole words are loaded: a 10-byte file gives 2 words, and a file under 4 bytes
        // fails.
        words = size > 0 ? std::uint64_t(size) / 4 : 0;
        ok = words > 0 && words <= std::numeric_limits<std::uint32_t>::max() && std::fseek(f, 0, SEEK_SET) == 0;
    }
    if (ok) {
        block = new (std::nothrow) std::uint32_t[words];
        ok = block != nullptr && std::fread(block, 4, words, f) == words;
    }
    std::fclose(f);
    // Any failure deletes the new block and keeps the old one. On success the block is replaced
    // even when readHeader then rejects it.
    if (!ok) {
        delete[] block;
        return false;
    }
    freeBlock();
    block_ = block;
    blockWords_ = static_cast<std::uint32_t>(words);
    external_ = false;
    loaded_ = true;
    cursor_ = 0;
    return readHeader(quiet);
}

void ZMChunk::writeHeader(std::int32_t formatId) {
    // presetVersion_ is set in both passes; in count mode the header only reserves kHeaderWords
    // words.
    presetVersion_ = ZMLIB::presetversion;
    if (countOnly_) {
        cursor_ += kHeaderWords;
        return;
    }
    // The cursor here is the total word count, which is stored first. The header then overwrites
    // the block's first five words and leaves the cursor just after them.
    const std::uint32_t total = cursor_;
    cursor_ = 0;
    addInt(static_cast<int>(total));
    addInt(ZMLIB::presetversion);
    addFloat(tempo_);
    addFloat(sampleRate_);
    addInt(formatId);
    formatId_ = formatId;
    totalWords_ = static_cast<std::int32_t>(total);
}

void ZMChunk::beginCountPass() {
    // Leaves the block alone and resets only the cursor and the overrun flag.
    cursor_ = 0;
    countOnly_ = true;
    overrun_ = false;
}

bool ZMChunk::beginWritePass() {
    countOnly_ = false;
    // The block is sized from the cursor the count pass left: 120 counted words allocate 120
    // zeroed words. The old block is freed first, so a failed allocation leaves no block and sets
    // overrun. The cursor is not reset here.
    const std::uint32_t words = cursor_;
    freeBlock();
    if (words == 0)
        return true;
    std::uint32_t* block = new (std::nothrow) std::uint32_t[words]();
    if (block == nullptr) {
        overrun_ = true;
        return false;
    }
    block_ = block;
    blockWords_ = words;
    return true;
}
