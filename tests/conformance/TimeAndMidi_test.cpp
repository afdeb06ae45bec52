// The host's time and MIDI as odd hosts deliver them: extreme tempos, every
// tempo factor, loop and backward jumps, stop and start at any block size;
// MIDI at the edges of a block, more events than the wrapper takes, stray
// note-offs, all-notes-off, every program change and bytes out of range.
#include "tests/conformance/ConformanceRig.h"

#include <gtest/gtest.h>

namespace conformance {
namespace {

class TimeAndMidi : public ::testing::Test {
protected:
    Rig rig;
};

// Transport of the case: playing from 0, a backward jump at 1056 x 10, a
// loop jump back to 0 at 1056 x 20, stopped from 1056 x 25 to 1056 x 30,
// then playing on from where it stopped.
double casePosition(std::int64_t frame, double samplesPerQuarter) {
    const auto q = [&](std::int64_t from) { return static_cast<double>(frame - from) / samplesPerQuarter; };
    constexpr std::int64_t u = 1056;
    if (frame < 10 * u)
        return q(0);
    if (frame < 20 * u)
        return 10.0 * u / samplesPerQuarter - 3.7 + q(10 * u);
    if (frame < 25 * u)
        return q(20 * u);
    const double held = 5.0 * u / samplesPerQuarter;
    if (frame < 30 * u)
        return held;
    return held + q(30 * u);
}

TEST_F(TimeAndMidi, TransportJumpsAndTemposDoNotDependOnTheBlockSize) {
    const StereoBuffer in = noiseBuffer(1056 * 40, 12);
    for (double tempo : {45.0, 499.99}) {
        for (float mode = 0; mode <= 4; ++mode) {
            StereoBuffer reference;
            for (std::int32_t block : {1056, 32, 33, 96}) {
                SCOPED_TRACE(testing::Message() << tempo << " BPM, tempo mode " << mode << ", blocks of " << block);
                auto instance = rig.start(AAXHostLayout::Stereo, 44100.0, tempo);
                ASSERT_TRUE(instance);
                ZMUniClient& client = Rig::clientOf(*instance);
                patternAllLanes(client);
                client.setTempoMode(mode);
                s_RandIndex.store(300);
                Session session(*instance, tempo);
                const double spq = 44100.0 * 60.0 / tempo;
                session.positionOverride = [&](std::int64_t frame) { return casePosition(frame, spq); };
                StereoBuffer out;
                session.render(in, out, {block}, [&](std::int64_t frame, std::int32_t) {
                    session.playing = !(frame >= 25 * 1056 && frame < 30 * 1056);
                });
                EXPECT_EQ(-1, firstBadSample(out, false));
                if (block == 1056)
                    reference = out;
                else
                    EXPECT_LE(maxDifference(reference, out), 1e-6)
                        << "first at frame " << firstDifference(reference, out);
            }
        }
    }
}

// Records what the block loop takes out of the queue and where it cuts.
class Recorder : public ZMUniClientProbe {
public:
    void event(const ZMEvent& e) override { events.push_back(e); }
    void piece(const float*, const float*, int samples) override { pieces.push_back(samples); }
    void clear() {
        events.clear();
        pieces.clear();
    }
    std::vector<ZMEvent> events;
    std::vector<int> pieces;
};

class MidiInput : public TimeAndMidi {
protected:
    void SetUp() override {
        instance = rig.start();
        ASSERT_TRUE(instance);
        client = &Rig::clientOf(*instance);
        patternAllLanes(*client);
        client->setProbe(&recorder);
        session = std::make_unique<Session>(*instance);
        // Settle: the first blocks grow buffers and deliver the packets.
        run(512);
        recorder.clear();
    }
    void TearDown() override {
        if (client)
            client->setProbe(nullptr);
    }
    // One block of frames; its output must be finite.
    void run(std::int32_t frames) {
        const StereoBuffer in = noiseBuffer(static_cast<std::size_t>(frames), static_cast<std::uint32_t>(frame + 1));
        StereoBuffer out(in.size());
        session->block(in, out, 0, frames, {}, frame);
        frame += frames;
        EXPECT_EQ(-1, firstBadSample(out, false));
    }

    std::unique_ptr<AAXHostInstance> instance;
    ZMUniClient* client = nullptr;
    Recorder recorder;
    std::unique_ptr<Session> session;
    std::int64_t frame = 0;
};

TEST_F(MidiInput, EventsAtTheFirstAndLastSampleCutTheBlockThere) {
    instance->midi().add(0, 0xB0, 20, 1);
    instance->midi().add(511, 0xB0, 21, 2);
    run(512);
    ASSERT_EQ(2u, recorder.events.size());
    EXPECT_EQ(20, recorder.events[0].data1);
    EXPECT_EQ(21, recorder.events[1].data1);
    int total = 0;
    for (int n : recorder.pieces)
        total += n;
    EXPECT_EQ(512, total);
    ASSERT_GE(recorder.pieces.size(), 2u);
    EXPECT_EQ(1, recorder.pieces.back());
}

TEST_F(MidiInput, AtMost256EventsOfABlockAreTaken) {
    for (std::uint32_t count : {256u, 300u}) {
        SCOPED_TRACE(testing::Message() << count << " events");
        recorder.clear();
        for (std::uint32_t i = 0; i < count; ++i)
            instance->midi().add(i * 512 / count, 0xB0, static_cast<std::uint8_t>(30 + i % 20),
                                 static_cast<std::uint8_t>(i % 128));
        run(512);
        run(512);
        EXPECT_EQ(256u, recorder.events.size());
    }
}

TEST_F(MidiInput, StrayNoteOffsAllNotesOffProgramChangesAndBytesOutOfRange) {
    // A note-off without its note-on, and a note-on of velocity 0.
    instance->midi().add(3, 0x80, 64, 0);
    instance->midi().add(4, 0x95, 65, 0);
    // Controller 123 on channel 1: all notes off.
    instance->midi().add(5, 0xB0, 123, 0);
    run(256);
    ASSERT_EQ(3u, recorder.events.size());
    EXPECT_EQ(kZMMidiNoteOff, recorder.events[0].code);
    EXPECT_EQ(kZMMidiNoteOff, recorder.events[1].code);
    EXPECT_EQ(kZMMidiAllNotesOff, recorder.events[2].code);

    // Program changes while they are switched off are dropped; switched on,
    // 0 to 127 are each taken (the slots are empty: nothing loads).
    recorder.clear();
    client->programChanges = 0.0f;
    instance->midi().add(0, 0xC0, 5, 0);
    run(256);
    EXPECT_TRUE(recorder.events.empty());
    client->programChanges = 1.0f;
    recorder.clear();
    for (int program = 0; program < 128; ++program) {
        instance->midi().add(static_cast<std::uint32_t>(program), 0xC0, static_cast<std::uint8_t>(program), 0);
    }
    run(256);
    ASSERT_EQ(128u, recorder.events.size());
    for (int program = 0; program < 128; ++program) {
        EXPECT_EQ(kZMMidiProgramChange, recorder.events[program].code);
        EXPECT_EQ(program, recorder.events[program].data1);
    }

    // Data bytes of 128 and above come in brought into 0 to 127.
    recorder.clear();
    instance->midi().add(1, 0x90, 200, 255);
    instance->midi().add(2, 0xB0, 128, 130);
    instance->midi().add(3, 0xE0, 255, 255);
    instance->midi().add(4, 0xD0, 180, 0);
    run(256);
    ASSERT_FALSE(recorder.events.empty());
    for (const ZMEvent& e : recorder.events) {
        EXPECT_TRUE(e.data1 >= 0 && e.data1 <= 127) << e.code << " " << e.data1;
        EXPECT_TRUE(e.data2 >= 0 && e.data2 <= 127) << e.code << " " << e.data2;
    }
}

}  // namespace
}  // namespace conformance
