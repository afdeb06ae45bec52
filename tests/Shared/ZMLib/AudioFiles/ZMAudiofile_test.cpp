// The classic WAV and AIFF reader and writer: header results and the reset
// after a refusal, sample values against libsndfile, the chunk walk that
// passes text chunks, sizes bounded by the file, and the writer's bytes and
// its atomic replacement of the path.
#include "Shared/ZMLib/AudioFiles/ZMAudiofile.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/FileFaults.h"
#include "tests/support/SndfileReference.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace zmaudiofile_test {
namespace {

using testsupport::AudioFileBuilder;
using testsupport::ByteOrder;
using testsupport::Bytes;
using testsupport::sampleBytes;
using testsupport::sampleLayout;
using testsupport::wavFmtBody;

AudioFileBuilder wav() {
    return AudioFileBuilder(AudioFileBuilder::Wav);
}

// a is taken by value, so the caller's vector stays unchanged. b is appended and the joined bytes
// are returned.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The raw characters of s, with no terminating zero.
Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// An AIFF file: COMM (channels, frames, 16 or 24 bits, rate) then SSND.
Bytes aiff(int channels, std::uint32_t frames, int bits, double rate, const Bytes& samples,
           AudioFileBuilder::Form form = AudioFileBuilder::Aiff) {
    // The form argument turns the FORM type into AIFC while keeping the same COMM and SSND chunks,
    // so one helper builds both kinds.
    return AudioFileBuilder(form)
        .chunk("COMM", testsupport::aiffCommBody(static_cast<std::uint16_t>(channels), frames,
                                                 static_cast<std::uint16_t>(bits), rate))
        .chunk("SSND", testsupport::aiffSsndBody(samples))
        .bytes();
}

// The state every refusal and every close must restore. The rate is 44100 even for objects built
// with 22050 or 48000, so the reset does not go back to the constructor's rate.
void expectReset(const ZMAudiofile& f) {
    EXPECT_EQ(f.format, ZMAudiofile::kNoFormat);
    EXPECT_EQ(f.state, ZMAudiofile::kClosed);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.readerKind, 0);
    EXPECT_EQ(f.numSamples, 0);
    EXPECT_EQ(f.blockSize, 1024);
    EXPECT_EQ(f.sampleRate, 44100);
    EXPECT_EQ(f.numChannels, 1);
    EXPECT_EQ(f.file, nullptr);
}

// result is openafread's answer. 1 means opened, 0 and 2 are distinct refusals, and 3 comes for
// unreadable paths. The counts, the kind and the first frame are checked only when it is 1.
struct OpenCase {
    const char* what;
    Bytes file;
    int result;
    int frames = 0, channels = 0, bits = 0, rate = 0, kind = 0;
    // The first frame read back (left, right), when given.
    std::optional<std::pair<float, float>> first = std::nullopt;
};

TEST(ZMAudiofile, OpenafreadTable) {
    // Stereo 16-bit: 0x8000 and 0x7FFF first, then a counting pattern.
    Bytes s16 = {0x00, 0x80, 0xFF, 0x7F};
    // Padded to 4000 bytes, giving 1000 stereo frames of 4 bytes. Every frame after the first is
    // filled with 0x11.
    s16.resize(4000, 0x11);
    // 24-bit stereo: the first frame holds the most negative and most positive values, and 3000
    // bytes give 500 frames.
    Bytes s24 = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
    s24.resize(6 * 500, 0x22);
    // Big-endian 0x8000 is -32768, so the first mono frame reads -1.0 in both outputs. 100 bytes
    // give 50 frames.
    Bytes monoAiff = {0x80, 0x00};
    monoAiff.resize(2 * 50, 0x01);
    // Each opening row names the readerKind it expects. A header sent to the wrong sample routine
    // therefore fails here even when the frame counts match.
    std::vector<OpenCase> cases = {
        {"stereo 16-bit WAV", wav().chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16)).chunk("data", s16).bytes(), 1, 1000,
         2, 16, 44100, 4, std::pair{-1.0f, 32767.0f / 32768.0f}},
        {"stereo 24-bit WAV", wav().chunk("fmt ", wavFmtBody(1, 2, 48000, 6, 24)).chunk("data", s24).bytes(), 1, 500, 2,
         24, 48000, 6, std::pair{-1.0f, 8388607.0f / 8388608.0f}},
        {"mono 16-bit AIFF", aiff(1, 50, 16, 44100, monoAiff), 1, 50, 1, 16, 44100, 1, std::pair{-1.0f, -1.0f}},
        {"mono 24-bit AIFF", aiff(1, 2, 24, 44100, {0x80, 0, 0, 0x7F, 0xFF, 0xFF}), 1, 2, 1, 24, 44100, 3,
         std::pair{-1.0f, -1.0f}},
        {"neither RIFF nor FORM", concat(text("OggS"), Bytes(60, 0)), 2},
        {"a file of 3 bytes", text("RIF"), 2},
        {"RIFF but not WAVE", wav().formType("AVI ").chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16)).bytes(), 2},
        {"fmt tag 3", wav().chunk("fmt ", wavFmtBody(3, 2, 44100, 8, 32)).chunk("data", Bytes(8)).bytes(), 2},
        {"tag 1, 6 channels", wav().chunk("fmt ", wavFmtBody(1, 6, 44100, 12, 16)).chunk("data", Bytes(12)).bytes(), 2},
        {"block align 4 with 1 channel",
         wav().chunk("fmt ", wavFmtBody(1, 1, 44100, 4, 16)).chunk("data", Bytes(8)).bytes(), 2},
        {"8-bit", wav().chunk("fmt ", wavFmtBody(1, 1, 44100, 1, 8)).chunk("data", Bytes(8)).bytes(), 2},
        {"no fmt chunk", wav().chunk("data", Bytes(8)).bytes(), 2},
        {"no data tag", wav().chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16)).chunk("LIST", Bytes(8)).bytes(), 0},
        {"AIFC", aiff(2, 2, 16, 44100, Bytes(8), AudioFileBuilder::Aifc), 0},
        {"AIFF at 32000 Hz", aiff(2, 2, 16, 32000, Bytes(8)), 2},
        {"AIFF of 8 bits", aiff(1, 2, 8, 44100, Bytes(2)), 2},
        {"AIFF of 3 channels", aiff(3, 2, 16, 44100, Bytes(12)), 0},
        {"AIFF without SSND",
         AudioFileBuilder(AudioFileBuilder::Aiff).chunk("COMM", testsupport::aiffCommBody(1, 2, 16, 44100)).bytes(), 0},
    };
    // Each common rate must come back exactly from the COMM chunk's extended-precision field,
    // while 32000 Hz in the table above answers 2.
    for (double rate : {44100.0, 48000.0, 22050.0, 88200.0, 96000.0})
        cases.push_back({"AIFF rate", aiff(2, 3, 16, rate, Bytes(12)), 1, 3, 2, 16, static_cast<int>(rate), 5});

    testsupport::TempDir dir;
    for (const OpenCase& c : cases) {
        // The rate goes into the trace because the five rate rows share one label.
        SCOPED_TRACE(c.what + std::string(" ") + std::to_string(c.rate));
        std::string path = dir.file("case.bin");
        testsupport::writeFileBytes(path, c.file);
        // Built at 22050, yet expectReset wants 44100 after a refusal or close.
        ZMAudiofile f(22050);
        // openafread takes a non-const char*, hence path.data().
        ASSERT_EQ(f.openafread(path.data()), c.result);
        // Every refusal, whatever its code, must leave the reset state, so a later open starts
        // clean.
        if (c.result != 1) {
            expectReset(f);
            continue;
        }
        EXPECT_EQ(f.state, ZMAudiofile::kReading);
        EXPECT_EQ(f.numSamples, c.frames);
        EXPECT_EQ(f.numChannels, c.channels);
        EXPECT_EQ(f.bitsPerSample, c.bits);
        EXPECT_EQ(f.sampleRate, c.rate);
        EXPECT_EQ(f.readerKind, c.kind);
        std::vector<float> left(static_cast<std::size_t>(c.frames)), right(left.size());
        // One call reads every frame. For mono files the same value goes to both arrays, as the
        // first-frame pairs show.
        ASSERT_EQ(f.readfloat(left.data(), right.data()), 1);
        if (c.first) {
            EXPECT_EQ(left[0], c.first->first);
            EXPECT_EQ(right[0], c.first->second);
        }
        // 24-bit files read in blocks of whole frames until the next close.
        EXPECT_EQ(f.blockSize, c.bits == 24 ? 972 : 1024);
        // close after a full read answers 1, and the next line checks that it also resets.
        EXPECT_EQ(f.close(), 1);
        expectReset(f);
    }

    // A one-character path, a null path and a missing file all answer 3 and leave the reset state.
    ZMAudiofile f(48000);
    char oneCharacter[] = "a";
    EXPECT_EQ(f.openafread(oneCharacter), 3);
    EXPECT_EQ(f.openafread(nullptr), 3);
    std::string missing = dir.file("missing.wav");
    EXPECT_EQ(f.openafread(missing.data()), 3);
    expectReset(f);
}

// What the header readers must make of chunks around the real ones, and of
// sizes that claim more than the file holds.
TEST(ZMAudiofile, ChunkWalkAndSizesBoundedByTheFile) {
    const auto& stereo16 = sampleLayout(9);
    const Bytes data = sampleBytes(stereo16, 14, ByteOrder::Little, 7);
    const Bytes fmt = wavFmtBody(1, 2, 44100, 4, 16);
    // Text holding the tags, with a fake size field after "data".
    const Bytes tags = concat(concat(text("INFOICMTfmt ....data"), {0x10, 0, 0, 0}), text(" plays as noise"));
    // A byte scan for "data" would miss the tag right after this 'd', as SeektoidentScansForward
    // shows. The reader has to skip this chunk by its size instead.
    Bytes bextEndingInD(602, ' ');
    bextEndingInD.back() = 'd';
    const Bytes monoAiffData = sampleBytes(sampleLayout(2), 23, ByteOrder::Big, 3);
    // 14 frames are 56 real sample bytes under a size field of 0xFFFFFFF0. The file is 12 + 24
    // (fmt) + 8 (data header) + 56 = 100 bytes.
    Bytes huge = wav().chunk("fmt ", fmt).chunkClaiming("data", data, 0xFFFFFFF0).bytes();
    ASSERT_EQ(huge.size(), 100u);

    struct WalkCase {
        const char* what;
        Bytes file;
        int frames;
        Bytes expected;  // the samples that must be read
        bool bigEndianMono = false;
    };
    // Every row must give exactly the bytes present. A claimed size beyond the file is cut to what
    // remains (56 bytes, 14 frames), and the tags inside LIST text must not be taken as chunks. In
    // the AIFF row, 100 - 12 - 26 (COMM) - 16 (SSND header and fields) = 46 bytes, which is 23
    // mono frames.
    const WalkCase cases[] = {
        {"LIST with data and fmt in its text, before both",
         wav().chunk("LIST", tags).chunk("fmt ", fmt).chunk("data", data).bytes(), 14, data},
        {"LIST between fmt and data", wav().chunk("fmt ", fmt).chunk("LIST", tags).chunk("data", data).bytes(), 14,
         data},
        {"bext ending in 'd' before data",
         wav().chunk("fmt ", fmt).chunk("bext", bextEndingInD).chunk("data", data).bytes(), 14, data},
        {"odd chunk with its pad byte",
         wav().chunk("junk", Bytes(3, 'd')).chunk("fmt ", fmt).chunk("data", data).bytes(), 14, data},
        {"data before fmt", wav().chunk("data", data).chunk("fmt ", fmt).bytes(), 14, data},
        {"data size 0xFFFFFFF0 in 100 bytes", huge, 14, data},
        {"truncated recording", wav().chunk("fmt ", fmt).chunkClaiming("data", data, 4000).bytes(), 14, data},
        {"AIFF frames 0x80000010 in 100 bytes", aiff(1, 0x80000010u, 16, 44100, monoAiffData), 23, monoAiffData, true},
    };
    testsupport::TempDir dir;
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("walk.bin");
        testsupport::writeFileBytes(path, c.file);
        ZMAudiofile f(44100);
        // Every row must open, with data found whatever came before it.
        ASSERT_EQ(f.openafread(path.data()), 1);
        ASSERT_EQ(f.numSamples, c.frames);
        std::vector<float> left(static_cast<std::size_t>(c.frames)), right(left.size());
        EXPECT_EQ(f.readfloat(left.data(), right.data()), 1);
        std::vector<float> wantLeft, wantRight;
        const auto& layout = c.bigEndianMono ? sampleLayout(2) : stereo16;
        // Decodes the expected bytes into the left and right values the reader should produce;
        // mono fills both.
        testsupport::expectedChannels(layout, c.expected, c.bigEndianMono ? ByteOrder::Big : ByteOrder::Little, false,
                                      wantLeft, wantRight);
        // Exact equality: the reader and the reference must scale each sample identically.
        EXPECT_EQ(left, wantLeft);
        EXPECT_EQ(right, wantRight);
    }
}

// The byte scan keeps its one-way rule: a tag right after its own first
// character is passed over.
TEST(ZMAudiofile, SeektoidentScansForward) {
    testsupport::TempDir dir;
    const struct {
        const char* bytes;
        int result;
        long position;
    } cases[] = {{"xxdataYY", 1, 6}, {"ddataYY", 0, 7}, {"datdata", 0, 7}, {"dat", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string path = dir.file("scan.bin");
        testsupport::writeFileBytes(path, text(c.bytes));
        ZMAudiofile f(44100);
        // The file is opened directly and the object marked as reading, so seektoident runs
        // without a header read.
        f.file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f.file, nullptr);
        f.state = ZMAudiofile::kReading;
        EXPECT_EQ(f.seektoident("data"), c.result);
        EXPECT_EQ(std::ftell(f.file), c.position);
    }
}

// Appends each reported fraction to the vector passed as user data.
void recordProgress(float progress, void* user) {
    static_cast<std::vector<float>*>(user)->push_back(progress);
}

TEST(ZMAudiofile, ReadsWhatLibsndfileReads) {
    const struct {
        int format, channels, frames;
    } cases[] = {{SF_FORMAT_PCM_16, 1, 1000},
                 {SF_FORMAT_PCM_16, 2, 2048},
                 {SF_FORMAT_PCM_24, 1, 777},
                 {SF_FORMAT_PCM_24, 2, 3000}};
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.channels) + " " + std::to_string(c.frames));
        std::vector<float> noise(static_cast<std::size_t>(c.frames * c.channels));
        std::uint32_t state = 5;
        for (float& x : noise) {
            // A linear congruential step from seed 5, so the noise is the same on every run. The
            // top 24 bits divided by 2^23, minus 1, fall in [-1, 1).
            state = state * 1664525u + 1013904223u;
            x = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        }
        // Forces the full-scale negative sample into every case.
        noise[0] = -1.0f;
        const std::string path = dir.file("sf.wav");
        testsupport::sndfileWrite(path, SF_FORMAT_WAV | c.format, c.channels, 44100, noise);
        const auto reference = testsupport::sndfileRead(path);

        ZMAudiofile f(44100);
        std::vector<float> progress;
        f.progressCallback = recordProgress;
        f.progressUser = &progress;
        std::string p = path;
        ASSERT_EQ(f.openafread(p.data()), 1);
        ASSERT_EQ(f.numSamples, c.frames);
        std::vector<float> left(static_cast<std::size_t>(c.frames)), right(left.size());
        ASSERT_EQ(f.readfloat(left.data(), right.data()), 1);
        for (int i = 0; i < c.frames; ++i) {
            // The right output is compared with the last channel, which for mono is the same
            // sample as the left.
            const std::size_t k = static_cast<std::size_t>(i * c.channels);
            ASSERT_EQ(left[i], reference.interleaved[k]) << i;
            ASSERT_EQ(right[i], reference.interleaved[k + static_cast<std::size_t>(c.channels - 1)]) << i;
        }
        // Bytes of sample data. For 24-bit stereo that is 3000 × 2 × 3 = 18000, read in blocks of
        // 972, so ceil(18000 / 972) = 19 progress reports.
        const long total = static_cast<long>(c.frames) * c.channels * (c.format == SF_FORMAT_PCM_24 ? 3 : 2);
        const long block = c.format == SF_FORMAT_PCM_24 ? 972 : 1024;
        ASSERT_EQ(static_cast<long>(progress.size()), (total + block - 1) / block);
        // The first report is 0, and the later ones rise strictly but stay below 1.
        EXPECT_EQ(progress[0], 0.0f);
        for (std::size_t i = 1; i < progress.size(); ++i) {
            EXPECT_GT(progress[i], progress[i - 1]);
            EXPECT_LT(progress[i], 1.0f);
        }

        // The counted form continues where the last read stopped, from index 0.
        ASSERT_EQ(f.openafread(p.data()), 1);
        std::vector<float> part(100), partRight(100);
        // The counted form fills the arrays from index 0 each time. After 60 then 40 frames, part
        // holds frames 60 to 99.
        ASSERT_EQ(f.readfloat(part.data(), partRight.data(), 60), 1);
        ASSERT_EQ(f.readfloat(part.data(), partRight.data(), 40), 1);
        EXPECT_EQ(part[0], left[60]);
        EXPECT_EQ(part[39], left[99]);
        // A count of 0 answers 0.
        EXPECT_EQ(f.readfloat(part.data(), partRight.data(), 0), 0);
        std::vector<short> shortLeft(left.size()), shortRight(left.size());
        ASSERT_EQ(f.openafread(p.data()), 1);
        ASSERT_EQ(f.readshort(shortLeft.data(), shortRight.data()), 1);
        for (std::size_t i = 0; i < left.size(); ++i)
            ASSERT_LT(std::fabs(shortLeft[i] - left[i] * 32767.0f), 1.0f) << i;
    }
}

TEST(ZMAudiofile, ZeroFrameFileReportsZeroProgressAndFails) {
    testsupport::TempDir dir;
    std::string path = dir.file("empty.wav");
    // A valid header with an empty data chunk, which opens with 0 frames.
    testsupport::writeFileBytes(path, wav().chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16)).chunk("data", {}).bytes());
    ZMAudiofile f(44100);
    std::vector<float> progress;
    f.progressCallback = recordProgress;
    f.progressUser = &progress;
    ASSERT_EQ(f.openafread(path.data()), 1);
    EXPECT_EQ(f.numSamples, 0);
    float l = 0, r = 0;
    // With no frames, readfloat answers 0 after a single progress report of 0.
    EXPECT_EQ(f.readfloat(&l, &r), 0);
    EXPECT_EQ(progress, std::vector<float>{0.0f});
}

// frames values stepping from 'from' toward 'to'. The last value falls one step short: ramp(300,
// -1, 1) ends at -1 + 2 × 299/300 ≈ 0.9933.
std::vector<float> ramp(int frames, float from, float to) {
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<std::size_t>(i)] = from + (to - from) * static_cast<float>(i) / static_cast<float>(frames);
    return v;
}

TEST(ZMAudiofile, WritesAiffInBlocksAndReadsBack) {
    testsupport::TempDir dir;
    const std::string path = dir.file("out.aif");
    std::vector<float> left = ramp(300, -1.0f, 1.0f), right = ramp(300, 0.9f, -0.9f);
    {
        ZMAudiofile f(48000);
        // A final lower-case 'f' in the path selects AIFF.
        ASSERT_EQ(f.openafwrite(path.c_str()), 1);
        EXPECT_EQ(f.format, ZMAudiofile::kAIFF);
        ASSERT_EQ(f.writefloat(left.data(), right.data(), 300), 1);
        ASSERT_EQ(f.close(), 1);
    }
    const Bytes bytes = testsupport::readFileBytes(path);
    // A 54-byte header plus 300 frames × 2 channels × 2 bytes = 1200.
    ASSERT_EQ(bytes.size(), 54u + 1200u);
    const Bytes head = {'F',  'O',  'R', 'M', 0,   0,   0x04, 0xDE, 'A',  'I',  'F',  'F',  'C',  'O',  'M', 'M', 0, 0,
                        0,    18,   0,   2,   0,   0,   0x01, 0x2C, 0,    16,   0x40, 0x0E, 0xAC, 0x44, 0,   0,   0, 0,
                        0x09, 0x09, 'S', 'S', 'N', 'D', 0,    0,    0x04, 0xB8, 0,    0,    0,    0,    0,   0,   0, 0};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 54), head);

    // Back through both readers, equal to 16-bit precision and in order.
    const auto reference = testsupport::sndfileRead(path);
    ASSERT_EQ(reference.frames, 300);
    ZMAudiofile f(44100);
    std::string p = path;
    ASSERT_EQ(f.openafread(p.data()), 1);
    std::vector<float> l(300), r(300);
    ASSERT_EQ(f.readfloat(l.data(), r.data()), 1);
    for (std::size_t i = 0; i < 300; ++i) {
        // A tolerance of 1/16384 allows two 16-bit steps of quantization.
        EXPECT_NEAR(l[i], left[i], 1.0f / 16384.0f) << i;
        EXPECT_NEAR(r[i], right[i], 1.0f / 16384.0f) << i;
        // Exact equality with libsndfile shows the reader scales the written shorts the same way.
        EXPECT_EQ(l[i], reference.interleaved[2 * i]);
        EXPECT_EQ(r[i], reference.interleaved[2 * i + 1]);
    }
}

TEST(ZMAudiofile, WavHeaderAndSampleBytes) {
    testsupport::TempDir dir;
    const std::string path = dir.file("out.wav");
    float left[3] = {1.5f, -1.0f, 0.5f}, right[3] = {-1.5f, 1.0f, -0.00001f};
    ZMAudiofile f(44100);
    ASSERT_EQ(f.openafwrite(path.c_str()), 1);
    EXPECT_EQ(f.format, ZMAudiofile::kWAV);
    // Set after openafwrite and before writefloat; the expected header below carries this rate.
    f.sampleRate = 48000;
    ASSERT_EQ(f.writefloat(left, right, 3), 1);
    ASSERT_EQ(f.close(), 1);
    const Bytes b = testsupport::readFileBytes(path);
    // A 44-byte header plus 3 frames × 4 bytes = 56.
    ASSERT_EQ(b.size(), 56u);
    const Bytes head = {'R',  'I', 'F', 'F', 48, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                        ' ',  16,  0,   0,   0,  1, 0,   2,   0,   0x80, 0xBB, 0,   0,   0x10, 0xB1,
                        0x02, 0,   4,   0,   16, 0, 'd', 'a', 't', 'a',  12,   0,   0,   0};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 44), head);
    // 1.5 x 32767 = 49150 keeps its low 16 bits: -16386; no clipping.
    const auto sample = [&](int i) { return static_cast<short>(b[44 + 2 * i] | (b[45 + 2 * i] << 8)); };
    EXPECT_EQ(sample(0), -16386);
    EXPECT_EQ(sample(1), 16386);
    // -1.0 gives -32767, not -32768, since the scale is 32767.
    EXPECT_EQ(sample(2), -32767);
    EXPECT_EQ(sample(3), 32767);
    // 0.5 × 32767 = 16383.5 truncates to 16383.
    EXPECT_EQ(sample(4), 16383);
    // -0.00001 × 32767 ≈ -0.33 truncates to 0.
    EXPECT_EQ(sample(5), 0);
}

TEST(ZMAudiofile, WriterEdges) {
    testsupport::TempDir dir;
    // AIFF only for a lower-case final 'f'.
    for (const auto& [name, format] : std::vector<std::pair<std::string, int>>{{"a.aif", ZMAudiofile::kAIFF},
                                                                               {"a.aiff", ZMAudiofile::kAIFF},
                                                                               {"a.AIF", ZMAudiofile::kWAV},
                                                                               {"a.wav", ZMAudiofile::kWAV},
                                                                               {"a", ZMAudiofile::kWAV}}) {
        ZMAudiofile f(44100);
        ASSERT_EQ(f.openafwrite(dir.file(name).c_str()), 1) << name;
        EXPECT_EQ(f.format, format) << name;
    }
    ZMAudiofile f(44100);
    // A path whose folder does not exist answers 0, and the object stays closed.
    EXPECT_EQ(f.openafwrite(dir.file("no/such/folder.wav").c_str()), 0);
    float x = 0;
    // writefloat with no file open answers 3.
    EXPECT_EQ(f.writefloat(&x, &x, 1), 3);

    // 0 frames: the header is written and kept, the answer is 0.
    const std::string empty = dir.file("empty.wav");
    ASSERT_EQ(f.openafwrite(empty.c_str()), 1);
    EXPECT_EQ(f.writefloat(&x, &x, 0), 0);
    EXPECT_EQ(f.close(), 1);
    // 44 bytes: the WAV header alone, kept even though the write answered 0.
    EXPECT_EQ(testsupport::readFileBytes(empty).size(), 44u);

    // Format none writes nothing; AIFF data needs whole 4-byte frames.
    ASSERT_EQ(f.openafwrite(dir.file("none.wav").c_str()), 1);
    // Forcing the format to none makes writefloat write nothing and answer 0.
    f.format = ZMAudiofile::kNoFormat;
    EXPECT_EQ(f.writefloat(&x, &x, 1), 0);
    // AIFF byte order for the raw calls. 6 bytes is not a whole number of 4-byte frames, so both
    // raw writes refuse.
    f.setaiffformat();
    const unsigned char six[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(f.rawwritedata(six, 6), 0);
    // swap4bytes reverses the four bytes of a 32-bit value.
    EXPECT_EQ(ZMAudiofile::swap4bytes(0x11223344), 0x44332211);
    EXPECT_EQ(f.rawwriteswapped(six, 6), 0);
}

TEST(ZMAudiofile, AiffByteOrderOfRawWrites) {
    testsupport::TempDir dir;
    const std::string path = dir.file("raw.aif");
    ZMAudiofile f(44100);
    ASSERT_EQ(f.openafwrite(path.c_str()), 1);
    // The header first, so the raw bytes start at offset 54.
    ASSERT_EQ(f.writeaifheader(2), 1);
    const unsigned char bytes[4] = {1, 2, 3, 4};
    ASSERT_EQ(f.rawwritedata(bytes, 4), 1);
    ASSERT_EQ(f.rawwriteswapped(bytes, 4), 1);
    ASSERT_EQ(f.close(), 1);
    const Bytes b = testsupport::readFileBytes(path);
    // rawwritedata swaps each 16-bit pair (1 2 becomes 2 1), while rawwriteswapped reverses all
    // four bytes (1 2 3 4 becomes 4 3 2 1).
    EXPECT_EQ(Bytes(b.begin() + 54, b.end()), (Bytes{2, 1, 4, 3, 4, 3, 2, 1}));
}

TEST(ZMAudiofile, FailedWriteKeepsTheOldFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("keep.aif");
    const Bytes old = text("the old file");
    // 300 frames, written as one block of 256 and one of 44.
    std::vector<float> left = ramp(300, -0.5f, 0.5f), right = left;
    const struct {
        const char* what;
        OSFileFaultPlan plan;
        int writeResult;
    } cases[] = {
        {"the header", testsupport::ScopedFileFaults::failWrite(1), 0},
        {"the block of 256 frames", testsupport::ScopedFileFaults::failWrite(2), 0},
        {"the block of 44 frames", testsupport::ScopedFileFaults::failWrite(3), 0},
        {"the rename", testsupport::ScopedFileFaults::failRename(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFileBytes(path, old);
        testsupport::ScopedFileFaults faults(c.plan);
        ZMAudiofile f(44100);
        ASSERT_EQ(f.openafwrite(path.c_str()), 1);
        EXPECT_EQ(f.writefloat(left.data(), right.data(), 300), c.writeResult);
        // close answers 0 in every case. The path keeps its old bytes, and no temporary file
        // remains.
        EXPECT_EQ(f.close(), 0);
        EXPECT_EQ(testsupport::readFileBytes(path), old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.aif"});
    }
    // A file opened for writing and closed unwritten leaves the path alone.
    ZMAudiofile f(44100);
    // Opened for writing and closed with nothing written, close answers 0 and the old file stays
    // in place.
    ASSERT_EQ(f.openafwrite(path.c_str()), 1);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(testsupport::readFileBytes(path), old);
}

}  // namespace

}  // namespace zmaudiofile_test
