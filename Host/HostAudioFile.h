#pragma once
// Audio files through libsndfile: a reader that streams frames out of any
// file the library understands, and a writer that streams frames into a
// temporary file beside the target and renames it over the target only when
// everything succeeded (a failed or abandoned write leaves no file behind and
// the old target untouched). Float files are written without a PEAK chunk,
// so equal audio gives equal files; integer formats clip instead of wrapping.
// Samples are interleaved floats. One thread uses a reader or writer at a time.
#include <cstdint>
#include <string>

struct HostAudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;           // the library's major type, subtype and byte order
    std::int64_t frames = 0;  // reader only
};

class HostAudioFileReader {
public:
    HostAudioFileReader() = default;
    ~HostAudioFileReader();
    HostAudioFileReader(const HostAudioFileReader&) = delete;
    HostAudioFileReader& operator=(const HostAudioFileReader&) = delete;

    // Opens a file; false with a one-line reason for a file that is missing,
    // unreadable, not audio, or without channels or sample rate. Any thread.
    bool open(const std::string& path, std::string* error);
    const HostAudioFormat& format() const { return format_; }

    // Reads up to frames frames; returns the frames read (0 at the end), -1 on
    // a read error (reason in error). Any thread.
    std::int64_t read(float* interleaved, std::int64_t frames, std::string* error);
    void close();

private:
    void* file_ = nullptr;
    HostAudioFormat format_;
};

class HostAudioFileWriter {
public:
    HostAudioFileWriter() = default;
    // Discards an uncommitted file.
    ~HostAudioFileWriter();
    HostAudioFileWriter(const HostAudioFileWriter&) = delete;
    HostAudioFileWriter& operator=(const HostAudioFileWriter&) = delete;

    // Starts a file of this format (channels, rate, format; frames ignored)
    // for targetPath. False with a reason when the format cannot hold these
    // channels or the temporary file cannot be made. Any thread.
    bool open(const std::string& targetPath, const HostAudioFormat& format, std::string* error);
    // Any thread.
    bool write(const float* interleaved, std::int64_t frames, std::string* error);
    // Closes the file and renames it over the target. Any thread.
    bool commit(std::string* error);
    // Closes and removes the temporary file. Any thread.
    void discard();

    const std::string& temporaryPath() const { return temp_; }

private:
    void* file_ = nullptr;
    std::string target_;
    std::string temp_;
    int channels_ = 0;
};
