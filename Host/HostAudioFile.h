#pragma once
// Audio files through libsndfile: a reader that streams frames out of any
// file the library understands, and a writer that streams frames through the
// atomic file writer (a temporary file beside the target, renamed over it
// only when everything succeeded; a device or FIFO is written to directly,
// a FIFO at the end, whole).
// Float files are written without a PEAK chunk, so equal audio gives equal
// files; integer formats clip instead of wrapping, and the writer counts the
// samples it clipped. A WAV whose data would pass 4 GiB is written as RF64.
// Samples are interleaved floats. One thread uses a reader or writer at a time.
#include "Platform/OS/OSAtomicFileWriter.h"

#include <cstdint>
#include <memory>
#include <string>

struct HostAudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;  // the library's major type, subtype and byte order
    // Reader: the frames the library can read. Writer: the frames expected
    // (0: not known), which decides WAV or RF64.
    std::int64_t frames = 0;
};

class HostAudioFileReader {
public:
    HostAudioFileReader() = default;
    ~HostAudioFileReader();
    HostAudioFileReader(const HostAudioFileReader&) = delete;
    HostAudioFileReader& operator=(const HostAudioFileReader&) = delete;

    // [any] Opens a file; false with a one-line reason for a file that is
    // missing, unreadable, not audio, or without channels or sample rate.
    bool open(const std::string& path, std::string* error);
    const HostAudioFormat& format() const { return format_; }
    // [any] The frames the file's header declares: more than format().frames
    // when the data was cut short (WAV, RF64 and AIFF headers are read for it),
    // else format().frames.
    std::int64_t declaredFrames() const { return declared_; }

    // [any] Reads up to frames frames; returns the frames read (0 at the end),
    // -1 on a read error (reason in error).
    std::int64_t read(float* interleaved, std::int64_t frames, std::string* error);
    void close();

private:
    void* file_ = nullptr;
    HostAudioFormat format_;
    std::int64_t declared_ = 0;
};

// Where a writer's bytes go when they do not go to a file: a seekable byte
// store (tests use one to see headers of files too big to write).
class HostAudioSink {
public:
    virtual ~HostAudioSink() = default;
    virtual bool write(const void* data, std::size_t bytes) = 0;
    virtual bool seek(std::uint64_t position) = 0;
    virtual std::uint64_t position() const = 0;
    virtual std::uint64_t size() const = 0;
};

class HostAudioFileWriter {
public:
    HostAudioFileWriter();
    // Discards an uncommitted file.
    ~HostAudioFileWriter();
    HostAudioFileWriter(const HostAudioFileWriter&) = delete;
    HostAudioFileWriter& operator=(const HostAudioFileWriter&) = delete;

    // [any] Starts a file of this format (channels, rate, format, expected
    // frames) for targetPath. False with a reason when the format cannot hold
    // these channels, the target is a folder or the file cannot be made.
    bool open(const std::string& targetPath, const HostAudioFormat& format, std::string* error);
    // [any] The same into a sink, named name in messages; commit() closes the
    // stream and leaves the sink to its owner.
    bool open(HostAudioSink& sink, const std::string& name, const HostAudioFormat& format, std::string* error);
    // [any]
    bool write(const float* interleaved, std::int64_t frames, std::string* error);
    // [any] Closes the file and renames it over the target.
    bool commit(std::string* error);
    // [any] Closes and removes the temporary file.
    void discard();

    // The format written (a WAV target past 4 GiB becomes RF64).
    int format() const { return format_; }
    // [any] Samples beyond full scale written to an integer format since
    // open(), and the largest magnitude written (1.0 is full scale).
    std::int64_t clippedSamples() const { return clipped_; }
    float peak() const { return peak_; }

    const std::string& temporaryPath() const;

private:
    bool openStream(HostAudioSink& sink, const std::string& name, const HostAudioFormat& format, std::string* error);

    void* file_ = nullptr;
    std::unique_ptr<OSAtomicFileWriter> out_;
    std::unique_ptr<HostAudioSink> outSink_;  // out_ seen as a sink
    std::string target_;
    int channels_ = 0;
    int format_ = 0;
    bool countClips_ = false;
    std::int64_t clipped_ = 0;
    float peak_ = 0.0f;
};

// [any] The output format for a render of an input of inFormat into outPath
// with channels channels: the container that outPath's extension names (".wav",
// ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga", ".opus", ".caf",
// ".w64", ".rf64", in any case), else the input's; the input's sample format
// where that container holds it, else 32-bit float, else 24-bit (a lossy input
// into a lossless container), or the container's own codec (Vorbis, Opus). note
// receives a line telling a change of sample format, else stays empty.
int hostOutputFormat(const std::string& outPath, int inFormat, int channels, int sampleRate, std::string* note);

// [any] A short name of a file format ("WAV 16-bit", "FLAC 24-bit", ...).
std::string hostFormatName(int format);
