#pragma once
// Test audio files byte by byte: WAV, AIFF and AIFF-C files of any of the
// fourteen sample layouts, with chunks in any order, any claimed size and any
// extra chunk, plus deterministic sample data and the value a reader must
// make of every sample (written here independently of the product readers).
//
// A whole file of one layout, chunks in their usual order:
//
//   const SampleLayout& layout = sampleLayout(10);  // stereo 24-bit
//   Bytes data = sampleBytes(layout, 100, ByteOrder::Little);
//   Bytes wav = wavFile(layout, data, 48000);
//   Bytes aif = aiffFile(layout, sampleBytes(layout, 100, ByteOrder::Big), 48000, AiffForm::Aiff);
//
// Any chunk order, odd or damaged chunks:
//
//   Bytes file = AudioFileBuilder(AudioFileBuilder::Wav)
//                    .chunk("LIST", {1, 2, 3})                       // odd: a pad byte follows
//                    .chunk("data", data)                            // before "fmt "
//                    .chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16))
//                    .chunkClaiming("junk", {}, 0xFFFFFFF8)          // size field as given, no body
//                    .bytes();
//
// The container's own size field (RIFF or FORM) is the file's length - 8
// unless set; sizes and fields are little-endian in WAV and big-endian in
// AIFF. Nothing here checks what it builds.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<unsigned char>;

enum class ByteOrder { Little, Big };

// One sample layout as the readers number them (1 to 14).
struct SampleLayout {
    int format;
    int channels;  // 1 or 2
    int bits;      // 8, 16, 24, 32 or 64
    bool isFloat;
    std::uint32_t frameBytes() const { return static_cast<std::uint32_t>(channels * bits / 8); }
    // "mono_16bit", "stereo_32bit_float", ... (for test names and file names)
    std::string name() const;
};

// The fourteen layouts, in format order.
const std::vector<SampleLayout>& allSampleLayouts();
// The layout of a format number (1 to 14).
const SampleLayout& sampleLayout(int format);

// frames frames of one layout: the first samples are the extremes (full scale
// both ways, zero, one step either side of zero; for floats also -0, a
// denormal, values above 1, infinity and NaN), the rest pseudo-random from
// seed.
Bytes sampleBytes(const SampleLayout& layout, std::uint32_t frames, ByteOrder order, std::uint32_t seed = 1);

// The float a reader makes of the sample at p: 8-bit samples unsigned (128 as
// zero) when unsigned8, else signed, both x 1/256; 16, 24 and 32-bit integers
// x 2^-15, 2^-23 and 2^-31; 32-bit floats as stored; 64-bit floats rounded to
// float. 64-bit integers have no value (0).
float expectedSample(const SampleLayout& layout, const unsigned char* p, ByteOrder order, bool unsigned8);

// Every whole frame of data as the two channels a reader fills (a mono sample
// in both).
void expectedChannels(const SampleLayout& layout, const Bytes& data, ByteOrder order, bool unsigned8,
                      std::vector<float>& left, std::vector<float>& right);

// Chunk bodies.
// The 16 bytes of a WAV "fmt " body.
Bytes wavFmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign,
                 std::uint16_t bits);
// The 40 bytes of an extensible "fmt " body (tag 0xFFFE, extension size 22,
// valid bits = bits, channel mask 0, the sub-format GUID starting with subTag).
Bytes wavExtensibleFmtBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign, std::uint16_t bits,
                           std::uint16_t subTag);
// An 80-bit IEEE 754 extended value, most significant byte first.
Bytes extended80(double value);
// An AIFF "COMM" body: 18 bytes, or 22 (or more, see pad) with a compression type.
// pad adds that many zero bytes after the type (an AIFF-C name string).
Bytes aiffCommBody(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, double rate,
                   const char* compression = nullptr, std::size_t pad = 0);
// An "SSND" body: the offset and block-size fields, offset zero bytes, the samples.
Bytes aiffSsndBody(const Bytes& samples, std::uint32_t offset = 0);

class AudioFileBuilder {
public:
    enum Form { Wav, Aiff, Aifc };

    explicit AudioFileBuilder(Form form);

    // A chunk whose size field is the body's size, followed by a pad byte when
    // the size is odd.
    AudioFileBuilder& chunk(const std::string& id, const Bytes& body);
    // A chunk whose size field says size, whatever the body holds; no pad.
    AudioFileBuilder& chunkClaiming(const std::string& id, const Bytes& body, std::uint32_t size);
    // Bytes appended as they are.
    AudioFileBuilder& raw(const Bytes& bytes);
    // The four bytes at position 8 ("WAVE", "AIFF" or "AIFC" by default).
    AudioFileBuilder& formType(const std::string& type);
    // The container's size field (default: the file's length - 8).
    AudioFileBuilder& containerSize(std::uint32_t size);
    // Replaces the first 12 bytes as a whole.
    AudioFileBuilder& head(const Bytes& twelveBytes);

    Bytes bytes() const;
    void write(const std::string& path) const;

private:
    Form form_;
    Bytes head_;
    Bytes body_;
    bool sizeSet_ = false;
    bool headSet_ = false;
    std::uint32_t size_ = 0;
};

// A WAV file of one layout: "fmt " (tag 3 for floats, 1 otherwise) then "data".
Bytes wavFile(const SampleLayout& layout, const Bytes& samples, std::uint32_t rate = 44100);

// How an AIFF file holds its samples: Aiff is an "AIFF" form with big-endian
// samples (a float layout goes into an "AIFC" form with "fl32" or "fl64");
// Sowt an "AIFC" form with compression "sowt" and little-endian samples
// (integers only: a float layout reads as integers there).
enum class AiffForm { Aiff, Sowt };
// An AIFF file of one layout: "COMM" then "SSND".
Bytes aiffFile(const SampleLayout& layout, const Bytes& samples, std::uint32_t rate, AiffForm form);

}  // namespace testsupport
