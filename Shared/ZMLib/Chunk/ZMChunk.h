#pragma once
// A chunk: a sequence of 32-bit little-endian words with a cursor. Every
// persistent form (state chunk, preset files, program lists, undo snapshots)
// is one. A complete chunk starts with a five-word header: total words,
// preset version, tempo (float), sample rate (float), format id.
//
// Encodings appended at the cursor (words occupied):
//   int, float (bit pattern)            1
//   ZMBitfield128                       4 (its words in order)
//   text of L bytes                     1 + ceil(L/4): L, the bytes, pad bytes
//   null text                           1 (a 0; reads back like an empty text)
//   byte block of N bytes               1 + ceil(N/4): N, the bytes, pad bytes
//   raw bytes (writeBytes)              N/4 rounded down, no length word
//
// Writing is done in two passes: a fresh chunk counts only (count-only flag
// set), then beginWritePass() allocates exactly the counted words, zeroed,
// and the same writer runs again. writeHeader() is the header step of both
// passes.
//
// Reads are bounded by the block: a read past the end returns 0 (an empty
// text for texts, a null pointer from getString()), leaves destination
// buffers alone except for terminating an empty text, moves the cursor to
// the end and sets the overrun flag. Readers check hasOverrun() and
// wordsLeft() and validate stored counts before allocating anything.
//
// A chunk has no lock; one thread uses it at a time.
#include "Shared/ZMLib/Chunk/ZMBitfield128.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little, "chunk files hold the words in little-endian byte order");

class ZMChunk {
public:
    enum Kind : std::int32_t { kMemoryBlock = 0, kFileStream = 1, kGrowableBlock = 3 };

    static constexpr std::int32_t kFormatPlain = 26101977;            // written by every writer
    static constexpr std::int32_t kFormatWithDescription = 26101978;  // a preset description follows
    static constexpr std::int32_t kFormatOtherPlain = 26453980;       // accepted, never written
    static constexpr std::int32_t kFormatOtherWithDescription = 26453981;
    static constexpr std::int32_t kFormatFresh = 26453978;  // before any header; refused
    static constexpr std::uint32_t kHeaderWords = 5;

    // [any] True for the four ids the readers accept.
    static bool isAcceptedFormat(std::int32_t formatId);

    ZMChunk();
    virtual ~ZMChunk();
    ZMChunk(const ZMChunk&) = delete;
    ZMChunk& operator=(const ZMChunk&) = delete;

    // ---- Word operations (the file chunk and the growable chunk override
    // some). All of them run on the thread that owns the chunk.
    virtual void addFloat(float value);
    virtual float getFloat();
    virtual bool getFloat(float& value);
    virtual void stepBack();
    virtual void add128Bit(ZMBitfield128 bits);
    virtual ZMBitfield128 get128Bit();
    virtual bool get128Bit(ZMBitfield128& bits);
    virtual void addInt(int value);
    virtual int getInt();
    virtual bool getInt(int& value);
    virtual void addVal(int value);
    virtual void addVal(unsigned int value);
    virtual void addVal(float value);
    virtual bool getVal(int& value);
    virtual bool getVal(unsigned int& value);
    virtual bool getVal(float& value);
    // Raw bytes without a length word; the cursor advances bytes / 4 words.
    virtual void writeBytes(const void* data, unsigned int bytes);
    // Reads bytes raw bytes; the cursor advances bytes / 4 words.
    virtual bool readNextBytes(char* buffer, unsigned int bytes);
    // Raw bytes like writeBytes.
    virtual void addString(const char* data, int bytes);
    // Raw bytes like readNextBytes (a negative count reads nothing).
    virtual bool getString(char* buffer, int bytes);
    // The bytes of a block whose length word was already read; advances
    // ceil(bytes / 4) words. Memory blocks only.
    virtual bool getBytes(unsigned char* buffer, unsigned int bytes);
    // A text (null: one word 0).
    virtual void addString(const char* text);
    // A byte block (null: one word 0); the length word holds the low 32 bits.
    virtual void addBytes(const unsigned char* data, unsigned long bytes);
    // Reads a text into buffer, cut to capacity - 1 bytes and terminated; the
    // cursor always moves past the whole stored text. An empty text yields "".
    // False when the text was cut or the read ran past the end.
    virtual bool getStringInto(char* buffer, std::size_t capacity);
    // Reads a text into a new array (delete[] by the caller); null for an
    // empty text or a read past the end.
    virtual char* getString();
    // Reads a text into the string; an empty text leaves it unchanged. False
    // when the read ran past the end (string unchanged).
    virtual bool getString(std::string& text);

    // Reads a text into a fixed array, cut to fit.
    template <std::size_t N>
    bool getString(char (&buffer)[N]) {
        return getStringInto(buffer, N);
    }

    // ---- Header, files, two-pass writing (the thread that owns the chunk).
    // Reads the five header words from the start; true for an accepted format
    // id (cursor then at word 5). Otherwise, unless quiet, shows "\t This is
    // no valid %s format!". A memory chunk without a block gives false at once;
    // a chunk too short for a header gives false and leaves its fields alone.
    bool readHeader(bool quiet);

    // Reads a whole file into a new block (the file's whole words) and its
    // header. False for a path shorter than 2 characters, a missing, unreadable
    // or empty file, or anything but a regular file (a FIFO, socket, device or
    // folder answers at once, without waiting; the previous block is kept in
    // all these cases), or a header readHeader refuses.
    bool LoadFromFile(const char* path, bool quiet = false);

    // The header step: while counting, sets the preset version and advances
    // the cursor by 5; while writing, takes the cursor as the total, rewinds
    // and appends total, ZMLIB::presetversion, tempo, sample rate, formatId.
    void writeHeader(std::int32_t formatId = kFormatPlain);

    // Pass 1 of a two-pass write: cursor 0, count-only set, overrun cleared.
    void beginCountPass();
    // Between the passes: clears count-only and replaces the block by exactly
    // cursor words, zero-filled (none for 0). The cursor stays at the count so
    // that the header step of pass 2 finds the total. False when the block
    // cannot be allocated (the chunk then has no block).
    bool beginWritePass();

    // ---- Block (the thread that owns the chunk). A block is owned
    // (allocated with new[]) unless external.
    std::uint32_t* getWords() { return static_cast<std::uint32_t*>(block_); }
    const std::uint32_t* getWords() const { return static_cast<const std::uint32_t*>(block_); }
    std::uint32_t getBlockWords() const { return blockWords_; }
    std::size_t getBlockBytes() const { return std::size_t(blockWords_) * 4; }
    // Takes ownership of words (allocated with new std::uint32_t[count]).
    void adoptBlock(std::uint32_t* words, std::uint32_t count);
    // Wraps someone else's words (any alignment); never freed by the chunk.
    void attachExternal(void* words, std::uint32_t count);
    // Copies the whole words of bytes into an owned block (a trailing partial
    // word is dropped); cursor 0. False when it cannot be allocated.
    bool assignCopy(const void* bytes, std::size_t byteCount);
    // Forgets the block without freeing it and returns it.
    void* detachBlock();
    // Frees the block (unless external) and forgets it.
    void freeBlock();
    bool isExternal() const { return external_; }

    // ---- Cursor and the overrun flag (the thread that owns the chunk).
    std::uint32_t getCursor() const { return cursor_; }
    void setCursor(std::uint32_t cursor) { cursor_ = cursor; }
    // Whole words a reader can still take: from the cursor to the end of the
    // block (0 past the end); the file chunk counts from the file position.
    virtual std::uint32_t wordsLeft() const { return blockWordsLeft(); }
    bool hasOverrun() const { return overrun_; }
    void clearOverrun() { overrun_ = false; }

    // ---- Header fields and flags (the thread that owns the chunk; the busy
    // flag from any thread).
    Kind getKind() const { return kind_; }
    std::int32_t getFormatId() const { return formatId_; }
    void setFormatId(std::int32_t id) { formatId_ = id; }
    std::int32_t getPresetVersion() const { return presetVersion_; }
    void setPresetVersion(std::int32_t v) { presetVersion_ = v; }
    float getTempo() const { return tempo_; }
    void setTempo(float tempo) { tempo_ = tempo; }
    float getSampleRate() const { return sampleRate_; }
    void setSampleRate(float rate) { sampleRate_ = rate; }
    std::int32_t getTotalWords() const { return totalWords_; }
    bool isLoaded() const { return loaded_; }
    void setLoaded(bool loaded) { loaded_ = loaded; }
    bool isCountOnly() const { return countOnly_; }
    void setCountOnly(bool countOnly) { countOnly_ = countOnly; }
    // Raised by whoever copies words into a chunk another thread may read.
    bool isBusy() const { return busy_.load(std::memory_order_acquire); }
    void setBusy(bool busy) { busy_.store(busy, std::memory_order_release); }

    // Carried with every chunk for the library's savers (file references and
    // names); nothing in the chunk itself fills or reads them.
    std::vector<std::string> loadedFiles;
    std::vector<std::string> missingFiles;
    std::string basePath;
    std::string baseName;
    std::vector<std::string> extraTexts;
    bool recordFileReferences = false;

protected:
    explicit ZMChunk(Kind kind, bool countOnly);

    // Marks a read past the end: flag set, cursor moved to the end.
    void failRead();
    // Reads a text's length word through getInt(); false on a read past the
    // end. A negative length reads as 0.
    bool readLength(std::int32_t& length);
    // Stores one word at the cursor (bounded) and advances.
    void putWord(std::uint32_t word);
    // Stores bytes at the cursor when they fit, zeroing the rest of the last
    // word when padToWord; advances by words.
    void putBytes(const void* data, std::size_t bytes, std::uint32_t words, bool padToWord);
    // Replaces the block by an owned one of newWords words that keeps the
    // first keepWords words of the old one; the rest is zero.
    bool resizeBlock(std::uint32_t newWords, std::uint32_t keepWords);

    std::uint32_t blockWordsLeft() const { return cursor_ < blockWords_ ? blockWords_ - cursor_ : 0; }
    std::uint32_t loadWord(std::uint32_t index) const;
    void storeWord(std::uint32_t index, std::uint32_t word);
    unsigned char* blockBytes() { return static_cast<unsigned char*>(block_); }
    const unsigned char* blockBytes() const { return static_cast<const unsigned char*>(block_); }

    bool external_ = false;
    std::int32_t formatId_ = kFormatFresh;
    std::int32_t presetVersion_ = 0;
    float tempo_ = 120.0f;
    float sampleRate_ = 44100.0f;
    void* block_ = nullptr;
    std::uint32_t blockWords_ = 0;
    Kind kind_ = kMemoryBlock;
    std::uint32_t cursor_ = 0;
    std::int32_t totalWords_ = 0;
    bool loaded_ = false;
    bool countOnly_ = true;
    bool overrun_ = false;
    std::atomic<bool> busy_{false};
};
