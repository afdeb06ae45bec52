#include "Host/HostAudioFile.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

SNDFILE* handle(void* file)
{
    return static_cast<SNDFILE*>(file);
}

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

} // namespace

// ---- Reader

HostAudioFileReader::~HostAudioFileReader()
{
    close();
}

bool HostAudioFileReader::open(const std::string& path, std::string* error)
{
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
    return true;
}

std::int64_t HostAudioFileReader::read(float* interleaved, std::int64_t frames, std::string* error)
{
    if (!file_ || !interleaved || frames < 0) {
        setError(error, "no audio file is open");
        return -1;
    }
    sf_count_t got = sf_readf_float(handle(file_), interleaved, frames);
    if (got < 0 || (got < frames && sf_error(handle(file_)) != SF_ERR_NO_ERROR)) {
        setError(error, std::string("cannot read audio: ") + sf_strerror(handle(file_)));
        return -1;
    }
    return got;
}

void HostAudioFileReader::close()
{
    if (file_)
        sf_close(handle(file_));
    file_ = nullptr;
}

// ---- Writer

HostAudioFileWriter::~HostAudioFileWriter()
{
    discard();
}

bool HostAudioFileWriter::open(const std::string& targetPath, const HostAudioFormat& format, std::string* error)
{
    discard();
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format.format;
    if (format.channels < 1 || format.sampleRate < 1 || !sf_format_check(&info)) {
        setError(error, "cannot write '" + targetPath + "': the input's file format cannot hold " +
                            std::to_string(format.channels) + " channel(s) at " +
                            std::to_string(format.sampleRate) + " Hz");
        return false;
    }
    std::string pattern = targetPath + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        setError(error, "cannot write '" + targetPath + "': " + std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    temp_ = name.data();
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        ::close(fd);
        ::unlink(temp_.c_str());
        temp_.clear();
        setError(error, "cannot write '" + targetPath + "': " + sf_strerror(nullptr));
        return false;
    }
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file_ = file;
    target_ = targetPath;
    channels_ = format.channels;
    return true;
}

bool HostAudioFileWriter::write(const float* interleaved, std::int64_t frames, std::string* error)
{
    if (!file_ || (!interleaved && frames > 0) || frames < 0) {
        setError(error, "no audio file is open for writing");
        return false;
    }
    if (frames == 0)
        return true;
    sf_count_t done = sf_writef_float(handle(file_), interleaved, frames);
    if (done != frames) {
        setError(error, "cannot write '" + target_ + "': " + sf_strerror(handle(file_)));
        return false;
    }
    return true;
}

bool HostAudioFileWriter::commit(std::string* error)
{
    if (!file_) {
        setError(error, "no audio file is open for writing");
        return false;
    }
    int closed = sf_close(handle(file_));
    file_ = nullptr;
    if (closed != 0) {
        setError(error, "cannot write '" + target_ + "': " + sf_error_number(closed));
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        setError(error, "cannot write '" + target_ + "': " + std::strerror(errno));
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

void HostAudioFileWriter::discard()
{
    if (file_)
        sf_close(handle(file_));
    file_ = nullptr;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}
