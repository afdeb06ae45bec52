#pragma once
// The audio-file family: whole sample files read into two float channel
// buffers, and 16-bit stereo files written from them.
//
// ZMAudioFileBase holds the open file and what a header reader found: where
// the samples start (dataOffset), how many bytes (dataBytes) and frames
// (frameCount) there are, the rate, the channel count, the sample layout
// (sampleFormat, one of ZMSampleFormat) and the byte order. The kinds on it
// (ZMAudioFileWAV, ZMAudioFileAIFF) parse their own headers and write their
// own header; converting the samples (getData) and appending 16-bit frames
// (setData) is shared here.
//
// Reading: openFile (the header is parsed and the file stays open), getData
// any number of times (each call starts again at the first frame), then
// closeFile or destruction. A header reader never leaves more bytes or frames
// than the file holds: dataOffset + dataBytes is at most the file's size and
// frameCount x bytes per frame at most dataBytes, so callers may size their
// buffers by frameCount.
//
// Writing: writeFile (the header, for the total of all frames to come), one or
// more setData, the last with closeAfter, or closeFile. The bytes go to a
// temporary file beside the path (OSAtomicFileWriter), which replaces the path
// only when every write, the flush and the close succeeded; any failure keeps
// the old file byte for byte.
//
// Channel buffers are an array of two float pointers (left, right), each at
// least frameCount floats long; for a mono layout both may be the same buffer.
// Failures are results (0 or false); nothing is printed. getData and setData
// allocate nothing. A file object is used by one thread at a time.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class OSAtomicFileWriter;

// Sample layouts: the converter that getData uses.
enum ZMSampleFormat : std::int32_t {
    kZMSampleFormatNone = 0,
    kZMMono8Bit = 1,
    kZMMono16Bit = 2,
    kZMMono24Bit = 3,
    kZMMono32Bit = 4,
    kZMMono32BitFloat = 5,
    kZMMono64Bit = 6,  // no converter: getData answers false
    kZMMono64BitFloat = 7,
    kZMStereo8Bit = 8,
    kZMStereo16Bit = 9,
    kZMStereo24Bit = 10,
    kZMStereo32Bit = 11,
    kZMStereo32BitFloat = 12,
    kZMStereo64Bit = 13,  // no converter: getData answers false
    kZMStereo64BitFloat = 14,
};

enum ZMAudioFileType : std::int32_t {
    kZMAudioFileNone = 0,
    kZMAudioFileWAV = 1,
    kZMAudioFileAIFF = 2,
};

class ZMAudioFileBase {
public:
    // Bytes one getData read takes at most; a 24-bit layout reads 972 (a
    // multiple of 3 and 6), so that every block holds whole frames.
    static constexpr std::uint32_t kBlockBytes = 1024;
    static constexpr std::uint32_t kBlockBytes24 = 972;
    // setData writes at most this many frames (1,024 bytes) per chunk.
    static constexpr std::uint32_t kWriteChunkFrames = 256;
    // The stream buffer of a file opened for reading.
    static constexpr std::size_t kReadBufferBytes = 128 * 1024;

    // [any] Every member zero or null.
    ZMAudioFileBase();
    // [main] Closes a file that is still open as close() does.
    virtual ~ZMAudioFileBase();
    ZMAudioFileBase(const ZMAudioFileBase&) = delete;
    ZMAudioFileBase& operator=(const ZMAudioFileBase&) = delete;

    // [main] Opens path and parses its header. title may receive the file's
    // title (may be null); sampleRate is the rate the caller wants. Result: the
    // frame count, 0 for failure.
    virtual std::uint32_t openFile(const char* path, std::string* title, float sampleRate) = 0;
    // [main] Starts writing path (see above) and writes the header of a 16-bit
    // stereo file of frames frames. 1 for success, 0 when the file cannot be
    // started or the header cannot be written (the path is then left as it
    // was). reserved is not used.
    virtual int writeFile(const char* path, std::uint32_t frames, std::uint32_t sampleRate, std::uint32_t reserved) = 0;
    // [main] Writes the header of a 16-bit stereo file of frames frames at the
    // start of the open file. 1 for success, 0 when no file is open, when a
    // write fails or when the sizes do not fit the header's 32-bit fields (the
    // file is then closed, keeping the old one at the path).
    virtual int writeHeader(std::uint32_t frames, std::uint32_t sampleRate, std::uint32_t reserved) = 0;
    // [main] Converts the whole sample data into channels[0] (left) and
    // channels[1] (right), frameCount frames each. False, with nothing read,
    // when no file is open for reading, a pointer is null or the layout has no
    // converter (formats 0, 6, 13 and values outside 1 to 14); false when the
    // file ends early (it shrank after the header was read): the frames of the
    // complete blocks before the short read are stored, the rest of the
    // buffers is untouched. The file stays open.
    virtual bool getData(float** channels);
    // [main] As close().
    virtual void closeFile();

    // [main] When a file is open: a reader is closed; a writer is flushed,
    // closed and, when every write succeeded, renamed over its path. Then file
    // is null and dataOffset, frameCount and bitsPerSample are 0; nothing else
    // changes. Nothing happens when no file is open.
    void close();
    // [main] Opens path for binary reading, or for writing through a temporary
    // file beside it when forWriting is true; stores the stream in file and
    // forWriting in writeMode. A file still open is closed first. True when the
    // file opened. Reading opens only a regular file, without waiting: a FIFO,
    // socket, device or folder answers false at once.
    bool open(const char* path, bool forWriting);
    // [main] Appends frames frames from the two buffers as interleaved 16-bit
    // samples (in chunks of at most 256 frames, at least one chunk, each
    // flushed): x above 1 or NaN gives 32767, below -1 gives -32767, otherwise
    // x x 32767 truncated toward zero; byte-swapped when bigEndian is set. A
    // failed write closes the file (keeping the old one at the path) and
    // answers false. closeAfter closes the file after the last chunk; false
    // when that close could not replace the path.
    bool setData(float** channels, std::uint32_t frames, bool closeAfter);
    // [any] True for the mono layouts 1 to 7.
    bool isMono() const;
    // [any] Bytes of one frame of a layout (0 for values outside 1 to 14).
    static std::uint32_t bytesPerFrame(std::int32_t format);

    // [any] Converters, one per layout with a converter; called by getData.
    // Each converts floor(byteCount / bytes per frame) frames of bytes into
    // the channel buffers from index framePosition on, advances framePosition
    // by them and answers their number. Samples wider than 8 bits are read
    // most significant byte first when bigEndian is set. 8-bit samples are
    // unsigned in a WAV file and signed in any other, both x 1/256; integers
    // are scaled to -1 ... 1, floats taken as stored (64-bit rounded to float).
    std::uint32_t readMono8Bit(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                               std::uint32_t byteCount) const;
    std::uint32_t readMono16Bit(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                std::uint32_t byteCount) const;
    std::uint32_t readMono24Bit(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                std::uint32_t byteCount) const;
    std::uint32_t readMono32Bit(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                std::uint32_t byteCount) const;
    std::uint32_t readMono32BitFloat(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                     std::uint32_t byteCount) const;
    std::uint32_t readMono64BitFloat(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                     std::uint32_t byteCount) const;
    std::uint32_t readStereo8Bit(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                 std::uint32_t byteCount) const;
    std::uint32_t readStereo16Bit(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                  std::uint32_t byteCount) const;
    std::uint32_t readStereo24Bit(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                  std::uint32_t byteCount) const;
    std::uint32_t readStereo32Bit(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                  std::uint32_t byteCount) const;
    std::uint32_t readStereo32BitFloat(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                       std::uint32_t byteCount) const;
    std::uint32_t readStereo64BitFloat(const unsigned char* bytes, float** channels, std::uint32_t& framePosition,
                                       std::uint32_t byteCount) const;

    // [any] Byte helpers for headers; each answers dest advanced past what it
    // stored. put16Bit and put32Bit use the file's byte order (most
    // significant byte first when bigEndian is set); putTag copies a
    // zero-terminated tag without its terminator.
    static unsigned char* put8Bit(unsigned char* dest, std::uint8_t value);
    unsigned char* put16Bit(unsigned char* dest, std::uint16_t value) const;
    unsigned char* put32Bit(unsigned char* dest, std::uint32_t value) const;
    static unsigned char* putTag(unsigned char* dest, const char* tag);

    std::FILE* file = nullptr;       // the open file; null when none is open
    std::int32_t dataOffset = 0;     // position of the first sample byte
    std::uint32_t frameCount = 0;    // frames getData delivers
    std::uint32_t dataBytes = 0;     // sample bytes getData reads from dataOffset on
    std::uint32_t sampleRate = 0;    // frames per second
    std::int32_t channels = 0;       // channel count of the header
    std::int32_t sampleFormat = 0;   // a ZMSampleFormat; 0: none
    std::int32_t bitsPerSample = 0;  // bits per sample of the header
    std::int32_t fileType = 0;       // a ZMAudioFileType
    std::int32_t bigEndian = 0;      // header fields and samples most significant byte first
    bool writeMode = false;          // the file was opened for writing

protected:
    // [main] For header readers: the size of the open file in bytes (0 when
    // it cannot be told).
    std::uint64_t openFileSize() const;
    // [main] For header readers: reads exactly n bytes at position; false on a
    // failed seek or a short read.
    bool readAt(std::uint64_t position, void* dest, std::size_t n);
    // [main] For header readers: bounds what the header claimed by the file.
    // dataBytes becomes at most the bytes after dataOffset, frameCount at most
    // the whole frames in them. False, with the file closed, when the samples
    // would start past the end of the file or dataOffset does not fit the
    // member.
    bool fitToFile(std::uint64_t offset, std::uint64_t bytes, std::uint64_t frames, std::uint32_t frameBytes);
    // [main] For header writers: writes the header bytes at the start of the
    // open file and flushes them. False, with the file closed (the old one
    // kept at the path), when that fails.
    bool writeHeaderBytes(const unsigned char* bytes, std::size_t n);
    // [main] Closes a file being written without replacing its path.
    void abandon();

private:
    // Closes as close() does; false when a writer's bytes could not replace
    // its path.
    bool closeStream();

    std::unique_ptr<OSAtomicFileWriter> writer_;
    // The stream buffer of a file being read: large, so that a whole file
    // is read in few system calls.
    std::unique_ptr<char[]> readBuffer_;
};
