#pragma once
// Compressed test files made in the test from float samples, with the same
// FFmpeg libraries the media decoder reads them with: FLAC (16-bit), MP3
// (libmp3lame), AAC in an MPEG-4 ".m4a" file, Ogg Vorbis, AIFF-C with mu-law
// samples and Ogg Opus (libopus; 48 kHz only), with an optional "title" tag;
// and two kinds that state no length: MP3 without its information frame
// (the frame that carries the frame count and the encoder's delay and
// padding) and raw ADTS AAC. Containers and codecs run with their bit-exact
// flags, so the same samples give the same bytes on every run of one build
// of the libraries.
//
// A reference decode tells what the libraries' decoder delivers for a file,
// the way FFmpeg's own command-line tools decode it.
//
//   std::vector<float> mono = sine(440, 48000);
//   ASSERT_TRUE(encodeMedia(dir.file("a.mp3"), MediaFormat::Mp3, mono, 1, 48000));
#include <string>
#include <vector>

namespace testsupport {

enum class MediaFormat { Flac, Mp3, M4a, OggVorbis, AifcMulaw, OggOpus, Mp3WithoutInfo, AdtsAac };

// The formats that carry a title, in declaration order (all but the last
// two).
const std::vector<MediaFormat>& allMediaFormats();
// ".flac", ".mp3", ".m4a", ".ogg", ".aifc", ".opus", ".mp3", ".aac"
const char* mediaExtension(MediaFormat format);
// "flac", "mp3", "m4a", "ogg", "aifc", "opus", "mp3_without_info", "adts"
// (for test names)
const char* mediaName(MediaFormat format);

// Writes interleaved samples (channels per frame, at rate) as a file of
// format at path; title, when not empty, becomes the file's "title" tag.
// Lossy formats get 192 kbit/s for up to two channels. False when a step of
// the libraries failed (the path may then hold a partial file).
bool encodeMedia(const std::string& path, MediaFormat format, const std::vector<float>& interleaved, int channels,
                 int rate, const std::string& title = "");

// What the libraries' decoder delivers for the first audio stream of a file,
// at the file's own rate, with the delay and padding the container states
// removed: the frame count and the first channel's samples. frames is -1
// when the file does not open or has no decodable audio stream.
struct ReferenceDecode {
    long long frames = -1;
    int rate = 0;
    std::vector<float> first;
};
ReferenceDecode referenceDecode(const std::string& path);

}  // namespace testsupport
