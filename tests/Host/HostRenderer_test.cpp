/*
 * Runs HostRenderer on a FakeGain AAX instance. The fixture registers the fake collection in each
 * test, creates and initialises instances at a chosen rate, and writes deterministic noise into
 * in.wav. render() then pipes that file through a HostRenderer into out.wav and reads it back. The
 * file-level tests check the frame count including the tail, the gain, the progress reports and
 * the channel mapping. The renderBlock tests call one block at a time with a frame position and
 * read what the fake effect recorded for that block's transport and MIDI.
 */
#include "Host/HostRenderer.h"

#include "tests/support/FakeGainEffect.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

namespace {

class Renderer : public ::testing::Test {
protected:
    // AAXHostInstance::create builds from this collection, so the fake descriptions must be
    // registered before any test makes an instance.
    void SetUp() override { ASSERT_EQ(kAAXSuccess, collection.describe(&FakeGain_GetEffectDescriptions)); }

    // The sample rate is set before initialize; the transport tests rely on it to turn frame
    // positions into quarters.
    std::unique_ptr<AAXHostInstance> make(AAXHostLayout layout, double rate) {
        std::string error;
        auto instance = AAXHostInstance::create(collection, layout, &error);
        instance->setSampleRate(rate);
        instance->initialize();
        return instance;
    }

    std::string writeInput(int channels, int frames, int rate) {
        input.resize(static_cast<std::size_t>(channels * frames));
        std::uint32_t seed = 99;
        for (auto& x : input) {
            // A linear congruential step from the fixed seed 99, so every run writes the same
            // samples; the signed 32-bit value divided by 2^32 lands in [-0.5, 0.5).
            seed = seed * 1664525u + 1013904223u;
            x = static_cast<float>(static_cast<std::int32_t>(seed)) / 4294967296.0f;
        }
        HostAudioFormat f;
        f.sampleRate = rate;
        f.channels = channels;
        // 32-bit float WAV keeps the samples exact, so the tests can compare output with ASSERT_EQ
        // rather than a tolerance.
        f.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        HostAudioFileWriter w;
        std::string path = dir.file("in.wav"), error;
        EXPECT_TRUE(w.open(path, f, &error) && w.write(input.data(), frames, &error) && w.commit(&error));
        return path;
    }

    // Renders the input file through the instance into "out.wav" and reads it back.
    std::vector<float> render(AAXHostInstance& instance, const HostRenderSettings& settings, HostAudioFormat* format,
                              std::vector<std::int64_t>* progress = nullptr) {
        HostAudioFileReader reader;
        std::string error;
        EXPECT_TRUE(reader.open(dir.file("in.wav"), &error));
        HostAudioFormat outFormat = reader.format();
        // The output copies the input's rate and format but takes the instance's channel count, so
        // a mono file fed to a stereo instance yields a stereo file.
        outFormat.channels = instance.channels();
        HostAudioFileWriter writer;
        EXPECT_TRUE(writer.open(dir.file("out.wav"), outFormat, &error));
        HostRenderer renderer(instance, settings);
        bool ok = renderer.render(
            reader, writer,
            [&](std::int64_t done, std::int64_t total) {
                // progress is optional. When given, each callback's done value is recorded, and
                // total must equal the input frames plus the tail.
                if (progress) {
                    progress->push_back(done);
                    EXPECT_EQ(reader.format().frames + settings.tailFrames, total);
                }
            },
            &error);
        EXPECT_TRUE(ok) << error;
        EXPECT_TRUE(writer.commit(&error)) << error;
        HostAudioFileReader back;
        EXPECT_TRUE(back.open(dir.file("out.wav"), &error));
        *format = back.format();
        // Interleaved samples: frames times channels.
        std::vector<float> out(static_cast<std::size_t>(back.format().frames * back.format().channels));
        back.read(out.data(), back.format().frames, &error);
        return out;
    }

    AAXHostCollection collection;
    testsupport::TempDir dir;
    std::vector<float> input;
};

}  // namespace

TEST_F(Renderer, RendersEveryFrameAndTheTail) {
    writeInput(2, 1000, 48000);
    auto instance = make(AAXHostLayout::Stereo, 48000);
    // Parameter "0" of the fake effect sets its gain, so every input sample must come out halved.
    instance->setParameter("0", 0.5);
    HostRenderSettings s;
    s.blockSize = 256;
    s.tailFrames = 100;
    HostAudioFormat f;
    std::vector<std::int64_t> progress;
    std::vector<float> out = render(*instance, s, &f, &progress);
    // 1000 input frames plus 100 tail frames make 1100; with two channels that is 2200 interleaved
    // samples, of which the last 200 are silent.
    EXPECT_EQ(1100, f.frames);
    EXPECT_EQ(48000, f.sampleRate);
    ASSERT_EQ(2200u, out.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(0.5f * input[i], out[i]) << i;
    for (std::size_t i = input.size(); i < out.size(); ++i)
        ASSERT_EQ(0.0f, out[i]) << i;
    // Progress is cumulative after each 256-frame block: four full blocks reach 1024, and the
    // fifth holds the remaining 76 and ends at 1100.
    EXPECT_EQ((std::vector<std::int64_t>{256, 512, 768, 1024, 1100}), progress);
}

TEST_F(Renderer, MonoInputFeedsBothChannelsOfAStereoInstance) {
    writeInput(1, 300, 44100);
    auto stereo = make(AAXHostLayout::Stereo, 44100);
    HostAudioFormat f;
    std::vector<float> out = render(*stereo, HostRenderSettings{}, &f);
    ASSERT_EQ(2, f.channels);
    for (std::size_t i = 0; i < input.size(); ++i) {
        // A mono file feeds its one channel into both inputs, and with no parameter set the output
        // equals the input, so each frame's left and right both match it.
        ASSERT_EQ(input[i], out[2 * i]);
        ASSERT_EQ(input[i], out[2 * i + 1]);
    }

    // The same file fed to a mono instance gives a one-channel file equal to the input.
    auto mono = make(AAXHostLayout::Mono, 44100);
    out = render(*mono, HostRenderSettings{}, &f);
    EXPECT_EQ(1, f.channels);
    EXPECT_EQ(input, out);
}

TEST_F(Renderer, StereoInputCannotFeedAMonoInstance) {
    writeInput(2, 10, 44100);
    auto mono = make(AAXHostLayout::Mono, 44100);
    HostAudioFileReader reader;
    HostAudioFileWriter writer;
    std::string error;
    reader.open(dir.file("in.wav"), &error);
    HostAudioFormat f = reader.format();
    // The writer is opened as mono so that only the renderer's own channel check can refuse the
    // job; a null progress callback is accepted.
    f.channels = 1;
    writer.open(dir.file("out.wav"), f, &error);
    HostRenderer renderer(*mono, HostRenderSettings{});
    EXPECT_FALSE(renderer.render(reader, writer, nullptr, &error));
    EXPECT_EQ("a 2-channel input cannot feed a 1-channel instance", error);
}

TEST_F(Renderer, TransportPlaysFromTheStartPosition) {
    auto instance = make(AAXHostLayout::Stereo, 48000);  // 24000 frames per quarter at 120 BPM
    auto& fake = dynamic_cast<FakeGainParameters&>(instance->effect());
    HostRenderSettings s;
    s.startQuarter = -1.0;
    s.tempo = 120.0;
    HostRenderer renderer(*instance, s);
    std::vector<float> l(64), r(64), ol(64), orr(64);
    const float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    struct Case {
        std::int64_t done;
        std::int64_t ticks;
    } cases[] = {{0, -960000}, {12000, -480000}, {24000, 0}, {30000, 240000}, {1, -959960}};
    for (const Case& c : cases) {
        renderer.renderBlock(in, 2, out, 64, c.done);
        EXPECT_EQ(c.ticks, fake.lastBlock.ticks) << c.done;
        // Every block reports a playing transport at the set tempo, with a 4/4 meter and no loop.
        EXPECT_TRUE(fake.lastBlock.playing);
        EXPECT_EQ(120.0, fake.lastBlock.tempo);
        EXPECT_EQ(4, fake.lastBlock.meterNumerator);
        EXPECT_EQ(4, fake.lastBlock.meterDenominator);
        EXPECT_FALSE(fake.lastBlock.looping);
    }
}

TEST_F(Renderer, EventsGoOutAtTheirSampleOffsetInTheirBlock) {
    auto instance = make(AAXHostLayout::Stereo, 48000);  // 24000 frames per quarter at 120 BPM
    auto& fake = dynamic_cast<FakeGainParameters&>(instance->effect());
    HostRenderSettings s;
    s.startQuarter = 1.0;
    // The events are given out of order, and the renderer places them by quarter relative to
    // startQuarter 1.0. Quarter 1.5 becomes frame 12000, and 1.0 + 100/24000 becomes frame 100.
    s.events = {
        {1.5, 0xC0, 3, 0},                     // frame 12000
        {1.0, 0x90, 60, 100},                  // frame 0
        {0.5, 0x90, 61, 100},                  // before the start: never sent
        {1.5, 0xB0, 7, 64},                    // same frame: after the program change
        {1.0 + 100.0 / 24000.0, 0x80, 60, 0},  // frame 100
    };
    HostRenderer renderer(*instance, s);
    std::vector<float> l(64), r(64), ol(64), orr(64);
    const float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    struct Case {
        std::int64_t done;
        std::uint32_t count;
        std::uint32_t firstOffset, lastOffset;
        std::uint8_t firstStatus, lastStatus;
    } cases[] = {
        {0, 1, 0, 0, 0x90, 0x90},       {64, 1, 36, 36, 0x80, 0x80}, {128, 0, 0, 0, 0, 0},
        {11968, 2, 32, 32, 0xC0, 0xB0}, {12032, 0, 0, 0, 0, 0},
    };
    // Each 64-frame block starting at done receives only the events whose frame falls inside it,
    // timestamped from the block's start. Frame 100 in the block at 64 gets offset 36, and frame
    // 12000 in the block at 11968 gets offset 32. The two events at that frame keep their given
    // order. The blocks at 128 and 12032 receive none, and the event at quarter 0.5, before the
    // start, never appears.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        renderer.renderBlock(in, 2, out, 64, c.done);
        EXPECT_EQ(c.count, fake.lastBlock.midiCount);
        // With no MIDI in the block, the first and last records are not compared.
        if (c.count == 0)
            continue;
        EXPECT_EQ(c.firstOffset, fake.lastBlock.firstMidi.timestamp);
        EXPECT_EQ(c.lastOffset, fake.lastBlock.lastMidi.timestamp);
        EXPECT_EQ(c.firstStatus, fake.lastBlock.firstMidi.data[0]);
        EXPECT_EQ(c.lastStatus, fake.lastBlock.lastMidi.data[0]);
    }
}
