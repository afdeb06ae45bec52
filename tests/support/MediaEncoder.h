#pragma once
// Compressed test files made in the test from float samples, with the same
// FFmpeg libraries the media decoder reads them with: FLAC (16-bit), MP3
// (libmp3lame), AAC in an MPEG-4 ".m4a" file, Ogg Vorbis and AIFF-C with
// mu-law samples, with an optional "title" tag. Containers and codecs run
// with their bit-exact flags, so the same samples give the same bytes on
// every run of one build of the libraries.
//
//   std::vector<float> mono = sine(440, 48000);
//   ASSERT_TRUE(encodeMedia(dir.file("a.mp3"), MediaFormat::Mp3, mono, 1, 48000));
#include <string>
#include <vector>

namespace testsupport {

enum class MediaFormat { Flac, Mp3, M4a, OggVorbis, AifcMulaw };

// The formats, in declaration order.
const std::vector<MediaFormat>& allMediaFormats();
// ".flac", ".mp3", ".m4a", ".ogg", ".aifc"
const char* mediaExtension(MediaFormat format);
// "flac", "mp3", "m4a", "ogg", "aifc" (for test names)
const char* mediaName(MediaFormat format);

// Writes interleaved samples (channels per frame, at rate) as a file of
// format at path; title, when not empty, becomes the file's "title" tag.
// Lossy formats get 192 kbit/s for up to two channels. False when a step of
// the libraries failed (the path may then hold a partial file).
bool encodeMedia(const std::string& path, MediaFormat format, const std::vector<float>& interleaved, int channels,
                 int rate, const std::string& title = "");

}  // namespace testsupport
