#pragma once
// libsndfile as an independent reader and writer for the tests of the
// project's own audio-file readers and writers. The assertions of a failed
// open land in the calling test.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct SndfileAudio {
    int frames = 0;
    int channels = 0;
    int rate = 0;
    int format = 0;                  // libsndfile's SF_FORMAT_* word
    std::vector<float> interleaved;  // sf_readf_float's values
    std::vector<short> shorts;       // sf_readf_short's values (when asked)
};

// Writes interleaved samples with libsndfile in format (SF_FORMAT_* word).
inline void sndfileWrite(const std::string& path, int format, int channels, int rate,
                         const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr) << " (" << path << ")";
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    EXPECT_EQ(sf_writef_float(f, interleaved.data(), frames), frames);
    sf_close(f);
}

// Reads a whole file with libsndfile (floats, and 16-bit values when asked).
inline SndfileAudio sndfileRead(const std::string& path, bool alsoShorts = false) {
    SndfileAudio a;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr) << " (" << path << ")";
    if (!f)
        return a;
    a.frames = static_cast<int>(info.frames);
    a.channels = info.channels;
    a.rate = info.samplerate;
    a.format = info.format;
    a.interleaved.resize(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(f, a.interleaved.data(), info.frames), info.frames);
    if (alsoShorts) {
        sf_seek(f, 0, SEEK_SET);
        a.shorts.resize(a.interleaved.size());
        EXPECT_EQ(sf_readf_short(f, a.shorts.data(), info.frames), info.frames);
    }
    sf_close(f);
    return a;
}

}  // namespace testsupport
