#pragma once
// Whole audio files for host tests, through the host's own reader and
// writer: the assertions of a failed read or write land in the calling test.
#include "Host/HostAudioFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// The interleaved samples of a file; its format too when asked.
inline std::vector<float> readAudio(const std::string& path, HostAudioFormat* format = nullptr) {
    HostAudioFileReader r;
    std::string error;
    EXPECT_TRUE(r.open(path, &error)) << error;
    std::vector<float> data(static_cast<std::size_t>(r.format().frames * r.format().channels));
    r.read(data.data(), r.format().frames, &error);
    if (format)
        *format = r.format();
    return data;
}

// Writes interleaved samples as a file of this format (rate, channels, format).
inline void writeAudio(const std::string& path, const HostAudioFormat& format, const std::vector<float>& data) {
    HostAudioFileWriter w;
    std::string error;
    EXPECT_TRUE(w.open(path, format, &error)
                && w.write(data.data(), static_cast<std::int64_t>(data.size()) / format.channels, &error)
                && w.commit(&error))
        << error;
}

}  // namespace testsupport
