/*
 * Reads audio files and writes new ones through libsndfile, and picks an output format from a
 * path's extension. The reader keeps the larger of libsndfile's frame count and the one a separate
 * walk of WAV, RF64 or AIFF chunk headers finds. The writer settles the format first, opening a
 * too-large WAV as RF64, then runs libsndfile on virtual I/O over a sink: an atomic file writer it
 * owns, or one the caller supplies. commit closes the stream before committing the file writer;
 * discard drops both.
 */
#include "Host/HostAudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

SNDFILE* handle(void* file) {
    return static_cast<SNDFILE*>(file);
}

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// ---- Declared lengths of the container headers the library clamps.

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// RIFF and RF64 store chunk lengths little-endian; be32 below is the big-endian form AIFF uses.
std::uint32_t le32(const unsigned char* p) {
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The frames a WAV, RF64 or AIFF header declares; 0 when it cannot tell.
// Reads at most 256 chunk headers, each bounded by what the file holds.
std::int64_t headerFrames(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return 0;
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        return 0;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0
                      && (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!riff && !rf64 && !aiff)
        return 0;
    std::uint64_t dataBytes = 0, rf64DataBytes = 0;
    unsigned blockAlign = 0;
    bool haveData = false;
    // Each chunk starts with a four-byte id and a four-byte length in the container's byte order;
    // the walk stops after 256 chunks, at a short read, or at the data chunk.
    for (int n = 0; n < 256; ++n) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, file.get()) != sizeof chunk)
            break;
        const std::uint64_t size = aiff ? be32(chunk + 4) : le32(chunk + 4);
        // Only the first 28 bytes of a body are read, enough for the fields used below; the rest
        // is skipped.
        unsigned char body[28] = {};
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof body));
        if (std::fread(body, 1, want, file.get()) != want)
            break;
        // An AIFF COMM body holds a two-byte channel count and then the 32-bit frame count, so the
        // frame count is returned directly.
        if (aiff && std::memcmp(chunk, "COMM", 4) == 0)
            return want >= 6 ? be32(body + 2) : 0;
        // A ds64 body holds the 64-bit RIFF size and then the 64-bit data size, each as two
        // little-endian halves, so bytes 8 to 15 give the data size.
        if (!aiff && std::memcmp(chunk, "ds64", 4) == 0 && want >= 16)
            rf64DataBytes = le32(body + 8) | (std::uint64_t(le32(body + 12)) << 32);
        // Bytes 12 and 13 of a fmt body are the block alignment: the bytes of one frame across all
        // channels.
        if (!aiff && std::memcmp(chunk, "fmt ", 4) == 0 && want >= 14)
            blockAlign = body[12] | (unsigned(body[13]) << 8);
        if (!aiff && std::memcmp(chunk, "data", 4) == 0) {
            // An RF64 data chunk marks its length as 0xFFFFFFFF and relies on the ds64 value read
            // earlier.
            dataBytes = (rf64 && size == 0xFFFFFFFFu) ? rf64DataBytes : size;
            haveData = true;
            break;
        }
        // Bodies are padded to an even length: a 37-byte chunk of which 28 bytes were read skips
        // 37 + 1 - 28 = 10 bytes. Skips beyond 0x7FFFFFFF end the walk so that the offset fits
        // fseek's long.
        const std::uint64_t skip = size + (size & 1) - want;
        if (skip > 0x7FFFFFFFu || std::fseek(file.get(), static_cast<long>(skip), SEEK_CUR) != 0)
            break;
    }
    if (!haveData || blockAlign == 0)
        return 0;
    // Example: 1,764,000 data bytes at a 4-byte alignment (16-bit stereo) give 441,000 frames.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(dataBytes / blockAlign, INT64_MAX / 2));
}

// ---- Formats

struct Extension {
    const char* name;
    int major;
    int codec;  // the container's own codec, 0: none
};

constexpr Extension kExtensions[] = {
    {".wav", SF_FORMAT_WAV, 0},
    {".wave", SF_FORMAT_WAV, 0},
    {".aif", SF_FORMAT_AIFF, 0},
    {".aiff", SF_FORMAT_AIFF, 0},
    {".aifc", SF_FORMAT_AIFF, 0},
    {".flac", SF_FORMAT_FLAC, 0},
    {".ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {".oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {".opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {".caf", SF_FORMAT_CAF, 0},
    {".w64", SF_FORMAT_W64, 0},
    {".rf64", SF_FORMAT_RF64, 0},
};

bool isLossy(int subtype) {
    return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS || subtype == SF_FORMAT_MPEG_LAYER_I
           || subtype == SF_FORMAT_MPEG_LAYER_II || subtype == SF_FORMAT_MPEG_LAYER_III;
}

bool isFloat(int subtype) {
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

bool holds(int format, int channels, int sampleRate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check(&info) == SF_TRUE;
}

// Bytes of one sample on disk, at least (compressed formats count 4).
int sampleBytes(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 4;
    }
}

// Data that a RIFF or AIFF header can describe, with room for the header.
constexpr std::uint64_t kMaxClassicData = 0xFFFFFFFFull - 64 * 1024;

// ---- Virtual I/O onto a sink

sf_count_t sinkLength(void* user) {
    return static_cast<sf_count_t>(static_cast<HostAudioSink*>(user)->size());
}

// Resolves whence as fseek does. Example: at position 100, SEEK_CUR with -20 targets 80; a
// negative target or a seek the sink refuses returns -1.
sf_count_t sinkSeek(sf_count_t offset, int whence, void* user) {
    auto* sink = static_cast<HostAudioSink*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<sf_count_t>(sink->position());
    else if (whence == SEEK_END)
        base = static_cast<sf_count_t>(sink->size());
    const sf_count_t to = base + offset;
    if (to < 0 || !sink->seek(static_cast<std::uint64_t>(to)))
        return -1;
    return to;
}

sf_count_t sinkRead(void*, sf_count_t, void*) {
    return 0;
}

// A write is all or nothing: when the sink fails, 0 bytes are reported, so libsndfile sees a short
// write.
sf_count_t sinkWrite(const void* data, sf_count_t bytes, void* user) {
    if (bytes <= 0)
        return 0;
    return static_cast<HostAudioSink*>(user)->write(data, static_cast<std::size_t>(bytes)) ? bytes : 0;
}

sf_count_t sinkTell(void* user) {
    return static_cast<sf_count_t>(static_cast<HostAudioSink*>(user)->position());
}

SF_VIRTUAL_IO g_sinkIo = {sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};

// The atomic writer seen as a sink.
class AtomicWriterSink final : public HostAudioSink {
public:
    explicit AtomicWriterSink(OSAtomicFileWriter& writer) : writer_(writer) {}
    bool write(const void* data, std::size_t bytes) override { return writer_.write(data, bytes); }
    bool seek(std::uint64_t position) override { return writer_.seek(position); }
    std::uint64_t position() const override { return writer_.position(); }
    std::uint64_t size() const override { return writer_.size(); }

private:
    OSAtomicFileWriter& writer_;
};

const std::string kNoPath;

}  // namespace

// Example: a PCM_16 WAV input written to "mix.FLAC" finds ".flac", the container differs and names
// no codec, FLAC holds PCM_16 at the given channels and rate, so FLAC|PCM_16 comes back with no
// note.
int hostOutputFormat(const std::string& outPath, int inFormat, int channels, int sampleRate, std::string* note) {
    if (note)
        note->clear();
    std::string name =
        outPath.substr(outPath.find_last_of('/') == std::string::npos ? 0 : outPath.find_last_of('/') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const Extension* chosen = nullptr;
    for (const Extension& e : kExtensions)
        if (extension == e.name)
            chosen = &e;

    const int inMajor = inFormat & SF_FORMAT_TYPEMASK;
    const int inSubtype = inFormat & SF_FORMAT_SUBMASK;
    // An unknown extension or the input's own container keeps the input format, except when the
    // extension names a codec other than the input's, such as .opus for a Vorbis input.
    if (!chosen || chosen->major == inMajor) {
        // The input's own container; a lossy codec into another Ogg codec is
        // changed below.
        if (!chosen || chosen->codec == 0 || chosen->codec == inSubtype)
            return inFormat;
    }
    const int major = chosen->major;
    if (chosen->codec != 0)
        return major | chosen->codec;
    // A lossless input subtype carries over when the target container accepts it with these
    // channels and rate; lossy ones are never copied into another container.
    if (!isLossy(inSubtype) && holds(major | inSubtype, channels, sampleRate))
        return major | inSubtype;
    // Otherwise the first of float, 24-bit and 16-bit that the container accepts, with a note
    // telling the caller. Example: a float WAV into .flac skips float and, if FLAC accepts 24-bit,
    // gets FLAC|PCM_24.
    for (int subtype : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16}) {
        if (isFloat(inSubtype) && subtype == SF_FORMAT_FLOAT)
            continue;  // tried above
        if (!holds(major | subtype, channels, sampleRate))
            continue;
        if (note)
            *note = "'" + outPath + "' is written as " + hostFormatName(major | subtype) + " ("
                    + hostFormatName(inFormat) + " does not fit that container)";
        return major | subtype;
    }
    return major | inSubtype;  // the writer names why it cannot
}

// Joins libsndfile's names for the container and the subtype as "container, subtype"; an unknown
// container reads "unknown" and an unknown subtype is left off.
std::string hostFormatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    std::string text =
        sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name ? info.name : "unknown";
    const std::size_t space = text.find(' ');
    if (space != std::string::npos && text.compare(0, 4, "WAV ") == 0)
        text = text.substr(0, space);
    info = {};
    info.format = format & SF_FORMAT_SUBMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
        text += std::string(", ") + info.name;
    return text;
}

// ---- Reader

HostAudioFileReader::~HostAudioFileReader() {
    close();
}

// Any open file is closed first, so a failed open leaves the reader with nothing open.
bool HostAudioFileReader::open(const std::string& path, std::string* error) {
    close();
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        setError(error, "cannot read audio file '" + path + "': " + sf_strerror(nullptr));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(file);
        setError(error, "audio file '" + path + "' has no usable channels or sample rate");
        return false;
    }
    file_ = file;
    format_.sampleRate = info.samplerate;
    format_.channels = info.channels;
    format_.format = info.format;
    format_.frames = info.frames;
    // declared_ keeps the larger count, so a header that declares more frames than libsndfile
    // reports still shows; a header walk that cannot tell gives 0 and leaves info.frames.
    declared_ = std::max<std::int64_t>(info.frames, headerFrames(path));
    return true;
}

std::int64_t HostAudioFileReader::read(float* interleaved, std::int64_t frames, std::string* error) {
    if (!file_ || !interleaved || frames < 0) {
        setError(error, "no audio file is open");
        return -1;
    }
    sf_count_t got = sf_readf_float(handle(file_), interleaved, frames);
    // A short count with no library error is the end of the file and is returned as is; -1 means
    // misuse or a read error.
    if (got < 0 || (got < frames && sf_error(handle(file_)) != SF_ERR_NO_ERROR)) {
        setError(error, std::string("cannot read audio: ") + sf_strerror(handle(file_)));
        return -1;
    }
    return got;
}

void HostAudioFileReader::close() {
    if (file_)
        sf_close(handle(file_));
    file_ = nullptr;
}

// ---- Writer

HostAudioFileWriter::HostAudioFileWriter() = default;

HostAudioFileWriter::~HostAudioFileWriter() {
    discard();
}

const std::string& HostAudioFileWriter::temporaryPath() const {
    return out_ ? out_->temporaryPath() : kNoPath;
}

namespace {

// The format to open: a WAV whose expected data would pass what a RIFF
// header can describe becomes RF64 (which the library turns back into a WAV
// when the data stays below that).
int formatToOpen(const HostAudioFormat& format) {
    const int major = format.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV)
        return format.format;
    // Frames below 0 count as 0. Example: 3,000,000,000 frames of stereo PCM_16 make 12e9 bytes,
    // beyond kMaxClassicData, so the file opens as RF64|PCM_16.
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(format.frames, 0))
                                * static_cast<std::uint64_t>(format.channels)
                                * static_cast<std::uint64_t>(sampleBytes(format.format & SF_FORMAT_SUBMASK));
    if (bytes <= kMaxClassicData)
        return format.format;
    return SF_FORMAT_RF64 | (format.format & SF_FORMAT_SUBMASK);
}

bool checkFormat(const std::string& name, const HostAudioFormat& format, int toOpen, std::string* error) {
    if (format.channels < 1 || format.sampleRate < 1 || !holds(toOpen, format.channels, format.sampleRate)) {
        setError(error, "cannot write '" + name + "': " + hostFormatName(toOpen) + " cannot hold "
                            + std::to_string(format.channels) + " channel(s) at " + std::to_string(format.sampleRate)
                            + " Hz");
        return false;
    }
    const int major = toOpen & SF_FORMAT_TYPEMASK;
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(format.frames, 0))
                                * static_cast<std::uint64_t>(format.channels)
                                * static_cast<std::uint64_t>(sampleBytes(toOpen & SF_FORMAT_SUBMASK));
    // After formatToOpen, an AIFF whose data would pass what its header can describe is refused
    // here rather than promoted.
    if ((major == SF_FORMAT_AIFF || major == SF_FORMAT_WAV) && bytes > kMaxClassicData) {
        setError(error, "cannot write '" + name + "': " + hostFormatName(toOpen)
                            + " cannot hold more than 4 GiB (.w64, .rf64 and .caf can)");
        return false;
    }
    return true;
}

}  // namespace

bool HostAudioFileWriter::open(const std::string& targetPath, const HostAudioFormat& format, std::string* error) {
    discard();
    auto out = std::make_unique<OSAtomicFileWriter>();
    if (!out->open(targetPath)) {
        setError(error, "cannot write '" + targetPath + "': " + std::strerror(out->lastError()));
        return false;
    }
    auto sink = std::make_unique<AtomicWriterSink>(*out);
    if (!openStream(*sink, targetPath, format, error))
        return false;
    out_ = std::move(out);
    outSink_ = std::move(sink);
    return true;
}

// Writes into a sink the caller owns and must keep alive until commit or discard; name only labels
// error messages.
bool HostAudioFileWriter::open(HostAudioSink& sink, const std::string& name, const HostAudioFormat& format,
                               std::string* error) {
    discard();
    return openStream(sink, name, format, error);
}

bool HostAudioFileWriter::openStream(HostAudioSink& sink, const std::string& name, const HostAudioFormat& format,
                                     std::string* error) {
    format_ = formatToOpen(format);
    if (!checkFormat(name, format, format_, error))
        return false;
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format_;
    SNDFILE* file = sf_open_virtual(&g_sinkIo, SFM_WRITE, &info, &sink);
    if (!file) {
        setError(error, "cannot write '" + name + "': " + sf_strerror(nullptr));
        return false;
    }
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Only a WAV that formatToOpen promoted may fall back to a plain WAV when its data stays
    // small; a file asked for as RF64 stays RF64.
    if ((format_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && (format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV)
        sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // With clipping on, libsndfile clamps out-of-range floats when converting to integer samples
    // instead of letting them wrap.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const int subtype = format_ & SF_FORMAT_SUBMASK;
    // Clips are counted only for subtypes where clamping happens: float keeps values beyond ±1 and
    // lossy codecs are excluded.
    countClips_ = !isFloat(subtype) && !isLossy(subtype);
    clipped_ = 0;
    peak_ = 0.0f;
    file_ = file;
    target_ = name;
    channels_ = format.channels;
    return true;
}

bool HostAudioFileWriter::write(const float* interleaved, std::int64_t frames, std::string* error) {
    if (!file_ || (!interleaved && frames > 0) || frames < 0) {
        setError(error, "no audio file is open for writing");
        return false;
    }
    if (frames == 0)
        return true;
    if (countClips_) {
        // Example: interleaved samples 0.5, -1.25 and 1.0 add one clip, since only 1.25 exceeds 1,
        // and raise the peak to 1.25.
        const std::int64_t samples = frames * channels_;
        std::int64_t clipped = 0;
        float peak = peak_;
        for (std::int64_t i = 0; i < samples; ++i) {
            const float magnitude = std::fabs(interleaved[i]);
            clipped += magnitude > 1.0f;
            peak = std::max(peak, magnitude);
        }
        clipped_ += clipped;
        peak_ = peak;
    }
    sf_count_t done = sf_writef_float(handle(file_), interleaved, frames);
    if (done != frames) {
        // A file writer's errno is preferred, since libsndfile only sees a failed callback; a
        // caller's sink has none, so the library's message is used.
        const int why = out_ ? out_->lastError() : 0;
        setError(error, "cannot write '" + target_ + "': " + (why ? std::strerror(why) : sf_strerror(handle(file_))));
        return false;
    }
    return true;
}

bool HostAudioFileWriter::commit(std::string* error) {
    if (!file_) {
        setError(error, "no audio file is open for writing");
        return false;
    }
    // Closing finishes the headers through the sink before the file writer is committed; both the
    // handle and the writer are released before any check, so a failure leaves nothing open.
    int closed = sf_close(handle(file_));
    file_ = nullptr;
    std::unique_ptr<OSAtomicFileWriter> out = std::move(out_);
    outSink_.reset();
    if (closed != 0) {
        const int why = out ? out->lastError() : 0;
        setError(error, "cannot write '" + target_ + "': " + (why ? std::strerror(why) : sf_error_number(closed)));
        return false;
    }
    if (out && !out->commit()) {
        setError(error, "cannot write '" + target_ + "': " + std::strerror(out->lastError()));
        return false;
    }
    return true;
}

// Works with nothing open, which lets both open calls begin with it.
void HostAudioFileWriter::discard() {
    if (file_)
        sf_close(handle(file_));
    file_ = nullptr;
    if (out_)
        out_->discard();
    out_.reset();
    outSink_.reset();
}
