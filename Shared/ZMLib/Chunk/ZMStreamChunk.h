#pragma once
// A chunk that reads and writes its words directly in a file, at the file's
// position (the cursor does not move; the count-only flag has no effect).
//
// Writing starts with WriteToFile() and ends with finish() or destruction:
// word 0 is patched with the file's length in words and the file replaces
// its target, but only when every write succeeded; otherwise the old file
// stays untouched. finish() reports the outcome for callers that show a
// message. Reading starts with LoadFromFile() and ends with destruction.
//
// Reads past the end of the file follow the chunk's rule: 0 or an empty
// text, the overrun flag set, nothing read outside the file.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMStreamableFile.h"

class ZMStreamChunk : public ZMChunk, public ZMStreamableFile {
public:
    // [main] Preset version from ZMLIB::presetversion.
    ZMStreamChunk();
    // [main] Completes a file being written as finish() does.
    ~ZMStreamChunk() override;

    using ZMChunk::getString;

    void addFloat(float value) override;
    float getFloat() override;
    bool getFloat(float& value) override;
    ZMBitfield128 get128Bit() override;
    bool get128Bit(ZMBitfield128& bits) override;
    void addInt(int value) override;
    int getInt() override;
    bool getInt(int& value) override;
    void writeBytes(const void* data, unsigned int bytes) override;
    bool readNextBytes(char* buffer, unsigned int bytes) override;
    void addString(const char* data, int bytes) override;
    bool getString(char* buffer, int bytes) override;
    void addString(const char* text) override;
    void addBytes(const unsigned char* data, unsigned long bytes) override;
    // An empty text leaves the buffer as it was.
    bool getStringInto(char* buffer, std::size_t capacity) override;
    char* getString() override;
    bool getString(std::string& text) override;

    // Whole words between the file position and the end of the file.
    std::uint32_t wordsLeft() const override;

    // [main] The next four bytes of the file as one word (0 past the end).
    int readNext4Bytes();

    // [main] Starts writing path (a file already open is completed or closed
    // first): the header with a placeholder total, ZMLIB::presetversion, tempo,
    // sample rate and 26101977, or 26101978 when withDescription. In counting
    // mode it only advances the cursor by 5 and opens nothing. False for a path
    // shorter than 2 characters or when the file cannot be created.
    bool WriteToFile(const char* path, bool withDescription);

    // [main] Opens path for reading and reads its header; an unknown format id
    // shows "\t This is no valid %s format!" unless quiet. True only for
    // 26101977 (a 26101978 file is refused silently); the header read stays in
    // getFormatId() and the file stays open for reading.
    bool LoadFromFile(const char* path, bool quiet = false);

    // [main] Ends a write: patches word 0 with the length in words and replaces
    // the target. True only when the file now holds everything written; false
    // (old file kept) after any failure or when no write was in progress.
    bool finish();

    bool isHeaderWritten() const { return headerWritten_; }

private:
    bool readWord(std::uint32_t& word);
    void writeWord(std::uint32_t word);
    void closeCurrent();
    // A read past the end of the file.
    void failFileRead();

    bool headerWritten_ = false;
};
