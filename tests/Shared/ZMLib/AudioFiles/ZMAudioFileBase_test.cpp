// Sample decoding of the audio-file family: every layout in WAV, AIFF and
// little-endian AIFF-C form against the reading rule, the exact values of the
// rule, the block reads of getData, and libsndfile's reading of the files it
// writes itself.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/SndfileReference.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using testsupport::AiffForm;
using testsupport::ByteOrder;
using testsupport::Bytes;
using testsupport::SampleLayout;

// Buffers are prefilled with this value; any slot that still holds it was not written by getData.
constexpr float kUntouched = -12345.0f;

// Sowt stands for an AIFF-C form with little-endian integer samples.
enum class Form { Wav, Aiff, Sowt };

const char* formName(Form f) {
    return f == Form::Wav ? "WAV" : f == Form::Aiff ? "AIFF" : "AIFF-C sowt";
}

// Plain AIFF and sowt files both use ZMAudioFileAIFF, so one reader serves both AIFF forms.
std::unique_ptr<ZMAudioFileBase> readerFor(Form f) {
    if (f == Form::Wav)
        return std::make_unique<ZMAudioFileWAV>();
    return std::make_unique<ZMAudioFileAIFF>();
}

// Two channel buffers of frames floats and a few more that must stay untouched.
struct Buffers {
    // guard extra floats past frames (4 by default) keep the sentinel, so a write beyond the frame
    // count shows up as a changed value.
    explicit Buffers(std::size_t frames, std::size_t guard = 4)
        : left(frames + guard, kUntouched),
          right(frames + guard, kUntouched) {}
    float* ptrs[2] = {nullptr, nullptr};
    // The pointer array is refilled from the vectors on each call, so the returned pointers match
    // the current storage.
    float** get() {
        ptrs[0] = left.data();
        ptrs[1] = right.data();
        return ptrs;
    }
    std::vector<float> left, right;
};

// Bit-for-bit comparison: unlike ==, a NaN matches itself and -0.0 does not match 0.0.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Index of the first sample that differs bit for bit in the first n; -1 when none.
long firstDifference(const std::vector<float>& got, const std::vector<float>& want, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!sameBits(got[i], want[i]))
            return static_cast<long>(i);
    return -1;
}

// For each form, each layout and each frame count, a file is built, opened, its header fields are
// checked, and getData's output is compared bit for bit with expectedChannels.
TEST(ZMAudioFileBase, EveryLayoutInEveryFormReadsByTheRule) {
    testsupport::TempDir dir;
    // Counts 1 to 9 cover the smallest files one frame at a time, and 1001 a larger odd count.
    const std::uint32_t frameCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1001};
    for (Form form : {Form::Wav, Form::Aiff, Form::Sowt}) {
        for (const SampleLayout& layout : testsupport::allSampleLayouts()) {
            // "sowt" carries integer samples only.
            if (form == Form::Sowt && layout.isFloat)
                continue;
            // Plain AIFF stores big-endian samples; WAV and sowt store little-endian, which the
            // bigEndian check below expects.
            const ByteOrder order = form == Form::Aiff ? ByteOrder::Big : ByteOrder::Little;
            for (std::uint32_t frames : frameCounts) {
                SCOPED_TRACE(std::string(formName(form)) + " " + layout.name() + " frames " + std::to_string(frames));
                // The rate follows the frame count (1001 frames gives 108100), so a rate left over
                // from another case fails.
                const std::uint32_t rate = 8000 + frames * 100;
                const Bytes data = testsupport::sampleBytes(layout, frames, order, frames);
                const std::string path = dir.file("f");
                testsupport::writeFileBytes(
                    path, form == Form::Wav
                              ? testsupport::wavFile(layout, data, rate)
                              : testsupport::aiffFile(layout, data, rate,
                                                      form == Form::Sowt ? AiffForm::Sowt : AiffForm::Aiff));
                auto f = readerFor(form);
                ASSERT_EQ(f->openFile(path.c_str(), nullptr, 44100.0f), frames);
                EXPECT_EQ(f->sampleFormat, layout.format);
                EXPECT_EQ(f->channels, layout.channels);
                EXPECT_EQ(f->sampleRate, rate);
                EXPECT_EQ(f->frameCount, frames);
                EXPECT_EQ(f->isMono(), layout.channels == 1);
                EXPECT_EQ(f->bigEndian, form == Form::Aiff ? 1 : 0);

                Buffers b(frames);
                // The 64-bit integer layouts have no converter: getData returns false and the
                // sentinel in left[0] shows that nothing was stored.
                if (layout.format == kZMMono64Bit || layout.format == kZMStereo64Bit) {
                    EXPECT_FALSE(f->getData(b.get()));
                    EXPECT_EQ(b.left[0], kUntouched);
                    continue;
                }
                ASSERT_TRUE(f->getData(b.get()));
                std::vector<float> wantL, wantR;
                // The flag selects the WAV reading rule, which differs from AIFF: the value table
                // below shows 8-bit WAV samples read as unsigned.
                testsupport::expectedChannels(layout, data, order, form == Form::Wav, wantL, wantR);
                EXPECT_EQ(firstDifference(b.left, wantL, frames), -1);
                EXPECT_EQ(firstDifference(b.right, wantR, frames), -1);
                // Index frames is the first guard slot, which must keep the sentinel.
                EXPECT_EQ(b.left[frames], kUntouched);
                EXPECT_EQ(b.right[frames], kUntouched);
                // With one buffer passed as both pointers, a mono read must still leave the mono
                // samples there.
                if (layout.channels == 1) {
                    // One buffer for both channels.
                    Buffers one(frames);
                    float* same[2] = {one.left.data(), one.left.data()};
                    ASSERT_TRUE(f->getData(same));
                    EXPECT_EQ(firstDifference(one.left, wantL, frames), -1);
                }
            }
        }
    }
}

// One sample of a mono layout in a file of one form, and the value it reads as.
struct ValueCase {
    Form form;
    int format;
    Bytes sample;
    float want;
};

// One sample per file at the extremes of each width: 16-bit reads as value/32768 and 24-bit as
// value/8388608, 8-bit reads at half scale (WAV 0x80 gives 0, AIFF 0x80 gives -0.5), the largest
// 32-bit value rounds to 1.0f, and float samples read as stored.
TEST(ZMAudioFileBase, ValuesAtTheEdgesOfEachWidth) {
    const ValueCase cases[] = {
        {Form::Wav, kZMMono16Bit, {0x00, 0x80}, -1.0f},
        {Form::Wav, kZMMono16Bit, {0xFF, 0x7F}, 0.999969482421875f},
        {Form::Aiff, kZMMono16Bit, {0x80, 0x00}, -1.0f},
        {Form::Aiff, kZMMono8Bit, {0x80}, -0.5f},
        {Form::Aiff, kZMMono8Bit, {0x7F}, 0.49609375f},
        {Form::Wav, kZMMono8Bit, {0xFF}, 0.49609375f},
        {Form::Wav, kZMMono8Bit, {0x80}, 0.0f},
        {Form::Wav, kZMMono8Bit, {0x00}, -0.5f},
        {Form::Wav, kZMMono24Bit, {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608.0f},
        {Form::Wav, kZMMono24Bit, {0x00, 0x00, 0x80}, -1.0f},
        {Form::Aiff, kZMMono24Bit, {0x7F, 0xFF, 0xFF}, 8388607.0f / 8388608.0f},
        {Form::Wav, kZMMono32Bit, {0x00, 0x00, 0x00, 0x80}, -1.0f},
        {Form::Wav, kZMMono32Bit, {0xFF, 0xFF, 0xFF, 0x7F}, 1.0f},  // rounded to the nearest float
        {Form::Aiff, kZMMono32BitFloat, {0x3F, 0xC0, 0x00, 0x00}, 1.5f},
        {Form::Wav, kZMMono32BitFloat, {0x00, 0x00, 0xC0, 0x3F}, 1.5f},
        {Form::Wav, kZMMono64BitFloat, {0, 0, 0, 0, 0, 0, 0x1C, 0xC0}, -7.0f},
    };
    testsupport::TempDir dir;
    for (const ValueCase& c : cases) {
        // sampleLayout returns the mono layout for the format, so the file holds one frame.
        const SampleLayout& layout = testsupport::sampleLayout(c.format);
        SCOPED_TRACE(std::string(formName(c.form)) + " " + layout.name());
        const std::string path = dir.file("v");
        testsupport::writeFileBytes(path, c.form == Form::Wav
                                              ? testsupport::wavFile(layout, c.sample)
                                              : testsupport::aiffFile(layout, c.sample, 44100, AiffForm::Aiff));
        auto f = readerFor(c.form);
        ASSERT_EQ(f->openFile(path.c_str(), nullptr, 44100.0f), 1u);
        Buffers b(1);
        ASSERT_TRUE(f->getData(b.get()));
        // A mono file writes the same value to both channel buffers.
        EXPECT_EQ(b.left[0], c.want);
        EXPECT_EQ(b.right[0], c.want);
    }
}

// A 24-bit stereo WAV file of 1,000 frames is read in blocks of 972 bytes (162
// frames) and a last one of 168: a file cut short after openFile keeps the
// frames of the whole blocks before the cut.
TEST(ZMAudioFileBase, ShortReadKeepsTheWholeBlocksBeforeIt) {
    testsupport::TempDir dir;
    const SampleLayout& layout = testsupport::sampleLayout(kZMStereo24Bit);
    const Bytes data = testsupport::sampleBytes(layout, 1000, ByteOrder::Little);
    std::vector<float> wantL, wantR;
    testsupport::expectedChannels(layout, data, ByteOrder::Little, true, wantL, wantR);
    // dataBytesLeft is how many sample bytes stay in the file after truncation, framesStored how
    // many leading frames must match, and ok what getData must return.
    struct Cut {
        std::uint32_t dataBytesLeft;  // data bytes left in the file
        std::uint32_t framesStored;
        bool ok;
    };
    // 6000 bytes are 1000 frames of 6 bytes, which is six 972-byte blocks plus 168; 5999 bytes
    // keep six whole blocks, 972 frames; 5831 keep five, 810; 1024 keep one, 162; 971 keep none.
    const Cut cuts[] = {
        {6000, 1000, true},     {6000 - 1, 972, false}, {972 * 6, 972, false}, {972 * 6 - 1, 810, false},
        {972 + 52, 162, false}, {971, 0, false},        {0, 0, false},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("data bytes left " + std::to_string(cut.dataBytesLeft));
        const std::string path = dir.file("cut.wav");
        testsupport::writeFileBytes(path, testsupport::wavFile(layout, data));
        ZMAudioFileWAV f;
        ASSERT_EQ(f.openFile(path.c_str(), nullptr, 44100.0f), 1000u);
        EXPECT_EQ(f.dataBytes, 6000u);
        // The truncation comes after openFile, so the reader still expects 6000 data bytes and
        // finds the shortfall only while reading.
        std::filesystem::resize_file(path, f.dataOffset + cut.dataBytesLeft);
        Buffers b(1000);
        EXPECT_EQ(f.getData(b.get()), cut.ok);
        EXPECT_EQ(firstDifference(b.left, wantL, cut.framesStored), -1);
        EXPECT_EQ(firstDifference(b.right, wantR, cut.framesStored), -1);
        // The frame after the last stored one keeps the sentinel: frames of a block that was cut
        // short are not stored.
        EXPECT_EQ(b.left[cut.framesStored], kUntouched);
        EXPECT_EQ(b.right[cut.framesStored], kUntouched);
        EXPECT_NE(f.file, nullptr) << "a failed read leaves the file open";
    }
}

// Three stray bytes after 300 stereo 16-bit frames (4 bytes each) make no frame, so openFile
// reports 300; two reads in a row give the same samples, so each call starts over from the first
// frame.
TEST(ZMAudioFileBase, PartialLastFrameIsIgnoredAndEveryCallStartsAgain) {
    testsupport::TempDir dir;
    const SampleLayout& layout = testsupport::sampleLayout(kZMStereo16Bit);
    Bytes data = testsupport::sampleBytes(layout, 300, ByteOrder::Little);
    data.insert(data.end(), {0x11, 0x22, 0x33});
    const std::string path = dir.file("odd.wav");
    testsupport::writeFileBytes(path, testsupport::wavFile(layout, data));
    ZMAudioFileWAV f;
    ASSERT_EQ(f.openFile(path.c_str(), nullptr, 0.0f), 300u);
    std::vector<float> wantL, wantR;
    testsupport::expectedChannels(layout, data, ByteOrder::Little, true, wantL, wantR);
    for (int call = 0; call < 2; ++call) {
        Buffers b(300);
        ASSERT_TRUE(f.getData(b.get()));
        EXPECT_EQ(firstDifference(b.left, wantL, 300), -1);
        EXPECT_EQ(firstDifference(b.right, wantR, 300), -1);
        EXPECT_EQ(b.left[300], kUntouched);
    }
}

// Each refusal returns false and leaves the sentinels in place: a format with no converter or
// outside the table, a null channel pointer, a null array, a closed file, and a reader that never
// opened one.
TEST(ZMAudioFileBase, GetDataRefusesWithoutStoringAnything) {
    testsupport::TempDir dir;
    const SampleLayout& layout = testsupport::sampleLayout(kZMStereo16Bit);
    const std::string path = dir.file("s.wav");
    testsupport::writeFileBytes(path,
                                testsupport::wavFile(layout, testsupport::sampleBytes(layout, 50, ByteOrder::Little)));
    // Layouts without a converter, and values outside the table.
    for (int format : {0, 6, 13, 15, -1, 1000}) {
        SCOPED_TRACE(format);
        ZMAudioFileWAV f;
        ASSERT_EQ(f.openFile(path.c_str(), nullptr, 0.0f), 50u);
        f.sampleFormat = format;
        Buffers b(50);
        EXPECT_FALSE(f.getData(b.get()));
        EXPECT_EQ(b.left[0], kUntouched);
        EXPECT_EQ(b.right[0], kUntouched);
    }
    ZMAudioFileWAV f;
    ASSERT_EQ(f.openFile(path.c_str(), nullptr, 0.0f), 50u);
    Buffers b(50);
    // A stereo file needs both pointers; a valid left pointer alone is refused.
    float* oneMissing[2] = {b.left.data(), nullptr};
    EXPECT_FALSE(f.getData(oneMissing));
    EXPECT_FALSE(f.getData(nullptr));
    EXPECT_EQ(b.left[0], kUntouched);
    // After closeFile the same reader refuses, and so does a reader that was never opened.
    f.closeFile();
    EXPECT_FALSE(f.getData(b.get()));
    ZMAudioFileAIFF never;
    EXPECT_FALSE(never.getData(b.get()));
    EXPECT_EQ(b.left[0], kUntouched);
}

// Formats 1 to 7 count as mono; 0, negative values and 8 upward, including values outside the
// table, do not.
TEST(ZMAudioFileBase, MonoLayoutsAreTheFirstSeven) {
    ZMAudioFileWAV f;
    for (int format = -1; format <= 15; ++format) {
        f.sampleFormat = format;
        EXPECT_EQ(f.isMono(), format >= 1 && format <= 7) << format;
    }
}

// libsndfile writes, both read: the values agree sample for sample (8-bit
// data at half of libsndfile's value: the readers scale it by 1/256).
TEST(ZMAudioFileBase, ReadsWhatLibsndfileWritesAsLibsndfileReadsIt) {
    // sfFormat is the libsndfile format the file is written with, wav picks the reader, and
    // wantFormat is the layout that reader must report.
    struct Case {
        const char* name;
        int sfFormat;
        int channels;
        bool wav;
        int wantFormat;
    };
    const Case cases[] = {
        {"wav_u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, true, kZMMono8Bit},
        {"wav_16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true, kZMStereo16Bit},
        {"wav_24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, true, kZMStereo24Bit},
        {"wav_32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, true, kZMMono32Bit},
        {"wav_float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, true, kZMStereo32BitFloat},
        {"wav_double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, true, kZMMono64BitFloat},
        {"wavex_float.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, true, kZMStereo32BitFloat},
        {"wavex_float_mono.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 1, true, kZMMono32BitFloat},
        {"aiff_s8.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2, false, kZMStereo8Bit},
        {"aiff_16.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, false, kZMMono16Bit},
        {"aiff_24.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, false, kZMStereo24Bit},
        {"aiff_32.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 2, false, kZMStereo32Bit},
        {"aifc_sowt.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, false, kZMStereo16Bit},
        {"aifc_float.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, false, kZMStereo32BitFloat},
        {"aifc_double.aif", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 1, false, kZMMono64BitFloat},
    };
    testsupport::TempDir dir;
    const int frames = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> source(static_cast<std::size_t>(frames * c.channels));
        // A linear congruential generator from a fixed seed: state >> 8 keeps 24 bits (0 to
        // 16777215), and dividing by 8388608 and subtracting 1 gives values in [-1, 1); the first
        // four samples alternate 0.999 and -1.0 to reach the extremes.
        std::uint32_t state = 7;
        for (std::size_t i = 0; i < source.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            source[i] = i < 4 ? (i % 2 ? -1.0f : 0.999f) : static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        }
        const std::string path = dir.file(c.name);
        // The file is written at 32000 Hz, so the sampleRate check cannot pass on the 44100 given
        // to openFile.
        testsupport::sndfileWrite(path, c.sfFormat, c.channels, 32000, source);
        // libsndfile reads its own file back, and these values are what the readers must match
        // exactly.
        const testsupport::SndfileAudio ref = testsupport::sndfileRead(path);
        ASSERT_EQ(ref.frames, frames);

        std::unique_ptr<ZMAudioFileBase> f = c.wav ? std::unique_ptr<ZMAudioFileBase>(new ZMAudioFileWAV)
                                                   : std::unique_ptr<ZMAudioFileBase>(new ZMAudioFileAIFF);
        ASSERT_EQ(f->openFile(path.c_str(), nullptr, 44100.0f), static_cast<std::uint32_t>(frames));
        EXPECT_EQ(f->sampleFormat, c.wantFormat);
        EXPECT_EQ(f->sampleRate, 32000u);
        Buffers b(frames);
        ASSERT_TRUE(f->getData(b.get()));
        const bool eightBit = c.wantFormat == kZMMono8Bit || c.wantFormat == kZMStereo8Bit;
        int differences = 0;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch) {
                // For a mono file both buffers are compared with its one channel, at index i * 1 +
                // 0.
                float want = ref.interleaved[static_cast<std::size_t>(i * c.channels + (c.channels == 2 ? ch : 0))];
                if (eightBit)
                    want *= 0.5f;
                const float got = ch == 0 ? b.left[i] : b.right[i];
                // Every difference is counted, but only the first three are reported, so a bad
                // file does not flood the output.
                if (got != want && differences++ < 3)
                    ADD_FAILURE() << "frame " << i << " channel " << ch << ": " << got << " against " << want;
            }
        EXPECT_EQ(differences, 0);
    }
}

}  // namespace
