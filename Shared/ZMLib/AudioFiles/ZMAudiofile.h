#pragma once
// The small self-contained WAV and AIFF reader and writer: 16- and 24-bit
// PCM files, mono or stereo, read into two float arrays (a mono file fills
// both with the same values), and 16-bit stereo files written from two float
// arrays. It shares nothing with the ZMAudioFileBase family.
//
// One object handles one file at a time; all members are public and owners
// read and set them directly. Results are small integers (1 success).
//
// Reading: openafread parses the header and leaves the file at the first
// sample byte; the whole-file readfloat reads every frame (calling the
// progress callback before each block), the counted readfloat reads a number
// of frames from wherever the previous read stopped. The header readers walk
// the chunks by their sizes and never claim more frames than lie in the file
// after the first sample byte, so owners may size their arrays by numSamples.
//
// Writing: openafwrite starts a temporary file beside the path
// (OSAtomicFileWriter); writefloat writes the header and every frame; close
// renames the temporary file over the path only when the header and every
// block were written, and otherwise keeps the old file byte for byte.
//
// Raw data moves in blocks through the 4096-byte work buffer, so reading and
// writing allocate nothing after open. An object is used by one thread at a
// time.
#include <cstdint>
#include <cstdio>
#include <memory>

class OSAtomicFileWriter;

class ZMAudiofile {
public:
    enum Format { kWAV = 0, kAIFF = 1, kNoFormat = 2 };
    enum State { kClosed = 0, kReading = 1, kWriting = 2 };
    static constexpr int kWorkBufferBytes = 4096;
    static constexpr int kBlockBytes = 1024;
    static constexpr int kBlockBytes24 = 972;  // whole 3- and 6-byte frames
    static constexpr int kResetSampleRate = 44100;

    using ProgressCallback = void (*)(float progress, void* user);

    // [main] No file is open; sampleRate is written into WAV headers.
    explicit ZMAudiofile(int sampleRate);
    // [main] Closes a file that is still open (an unfinished write keeps the
    // old file at its path).
    ~ZMAudiofile();
    ZMAudiofile(const ZMAudiofile&) = delete;
    ZMAudiofile& operator=(const ZMAudiofile&) = delete;

    // [main] Closes a file still open, opens path and parses its header.
    // 1 success; 2 neither RIFF nor FORM, or a layout this class does not
    // read; 3 path null or shorter than two characters, or not openable (only
    // a regular file opens; a FIFO, socket, device or folder gives 3 at once); 0 a
    // required header part missing or unreadable. Any result but 1 leaves the
    // object closed with the reset members.
    int openafread(char* path);
    // [main] Closes a file still open and starts writing path through a
    // temporary file beside it. 0 when that fails; else format AIFF when the
    // last character of path is a lower-case 'f', WAV otherwise, result 1.
    int openafwrite(const char* path);
    // [main] Closes the file and resets format, state, bits, reader kind,
    // frame count, block size, sample rate (44100) and channel count. A file
    // opened for writing replaces its path when the header and every block
    // were written. 1, or 0 when a file opened for writing was not stored.
    int close();

    // [main] Reads every frame from the current position into left and right
    // (each at least numSamples long), calling the progress callback before
    // each block. 1; 0 when no file is open for reading or a read fails (also
    // for a file of no frames); the whole frames read before a failure are
    // stored.
    int readfloat(float* left, float* right);
    // [main] Reads frames frames from the current position into left[0...] and
    // right[0...]; no progress callback. Results as above.
    int readfloat(float* left, float* right, int frames);
    // [main] The whole-file read into 16-bit values (x x 32767 truncated).
    int readshort(short* left, short* right);
    // [main] Writes the header and then frames frames as 16-bit stereo. 1; 0
    // when a write fails, the format is none or there is nothing to write
    // after the header (0 frames); 3 when no file is open for writing.
    int writefloat(float* left, float* right, int frames);

    // [main] The 44-byte WAV and 54-byte AIFF headers of a 16-bit stereo file
    // of frames frames at the current position. 1, or 0 at a failed write.
    int writewavheader(int frames);
    int writeaifheader(int frames);
    // [main] bytes bytes in the file's byte order: as they are for WAV; for
    // AIFF every 16-bit sample swapped (bytes a multiple of 4, else 0). 0 for
    // the format none or a failed write.
    int rawwritedata(const void* data, int bytes);

    // [main] The header parsers behind openafread, called just after the
    // first four bytes; results as openafread's.
    int readwavheader();
    int readaifheader();
    // [main] Scans forward byte by byte for a 4-character tag; 1 with the
    // file just after it, 0 at the end of the file. A tag directly after its
    // own first character is not found there (the scan never steps back).
    int seektoident(const char* tag);
    // [any] Sets the reader kind from format, channel count and bits; the
    // format none or a channel count other than 1 or 2 leave it unchanged.
    void setreadfunction();

    // [any] Converters: the whole frames in bytes bytes of source into
    // left[position...] and right[position...]; position advances by them.
    // 16-bit samples x 1/32768, 24-bit x 1/8388608; "sw" forms read the most
    // significant byte first. Mono samples go to both arrays.
    static void read16bitmono(void* source, float* left, float* right, int& position, int bytes);
    static void read16bitmonosw(void* source, float* left, float* right, int& position, int bytes);
    static void read24bitmono(void* source, float* left, float* right, int& position, int bytes);
    static void read24bitmonosw(void* source, float* left, float* right, int& position, int bytes);
    static void read16bitstereo(void* source, float* left, float* right, int& position, int bytes);
    static void read16bitstereosw(void* source, float* left, float* right, int& position, int bytes);
    static void read24bitstereo(void* source, float* left, float* right, int& position, int bytes);
    static void read24bitstereosw(void* source, float* left, float* right, int& position, int bytes);

    // [main] Raw reads: 1 when all bytes were read.
    int rawread(void* data, int bytes);
    int rawreadreal(void* data, int bytes);
    // [main] bytes a multiple of 4 (else 0, nothing read): reads them (a short
    // read is not reported) and reverses every 4-byte word; 1.
    int rawreadswapped(void* data, int bytes);
    int rawreadunswapped(void* data, int bytes);
    // [main] Raw writes: 1 when all bytes (at least one) were written.
    int rawwrite(const void* data, int bytes);
    // [main] bytes a multiple of 4 (else 0): writes every 4-byte word reversed.
    int rawwriteswapped(const void* data, int bytes);
    // [any] The four bytes of value reversed.
    static int swap4bytes(int value);

    // [any]
    int getbitrate() const { return bitsPerSample; }
    int getnumchan() const { return numChannels; }
    int getsrate() const { return sampleRate; }
    int getformat() const { return format; }
    int getnumsamples() const { return numSamples; }
    void setwaveformat() { format = kWAV; }
    void setaiffformat() { format = kAIFF; }
    void sethostformat() { format = kAIFF; }

    ProgressCallback progressCallback = nullptr;
    void* progressUser = nullptr;
    int readerKind = 0;  // 0..7: WAV/AIFF x mono/stereo x 16/24 bits
    unsigned char* workBuffer = nullptr;
    int numSamples = 0;  // frames of the open file
    int blockSize = kBlockBytes;
    int sampleRate;
    int numChannels = 1;
    int format = kNoFormat;
    int state = kClosed;
    int bitsPerSample = 16;
    std::FILE* file = nullptr;  // the file open for reading

private:
    void resetMembers();
    int readBlocks(float* left, float* right, std::int64_t totalBytes, bool withProgress);
    void convert(void* source, float* left, float* right, int& position, int bytes) const;
    bool skipTo(std::int64_t position);
    bool readChunkHeader(char id[4], std::uint32_t& size);
    void limitFramesToFile(std::uint32_t claimedFrames);
    int bytesPerFrame() const { return numChannels * (bitsPerSample / 8); }

    std::unique_ptr<OSAtomicFileWriter> writer_;
    bool headerWritten_ = false;
    unsigned char swapBuffer_[kWorkBufferBytes];
};
