/*
 * Checks that ZMMidiFile turns MIDI events placed at beat positions into Standard MIDI File bytes.
 * Events go into per-channel tracks, each track opens with tempo and time-signature meta events
 * and closes with end-of-track, and deltas are variable-length tick counts. The fixture writes
 * into a temporary folder and reads the bytes back. firstTrackEvents slices out the events of a
 * single-track file, and parsed feeds bytes to HostMidiFile::parse to get events with their
 * quarter positions. Further cases cover quantisation, stable ordering, note-offs at the end of a
 * recording, range checks on input, and keeping the old file when a write fails.
 */
#include "Shared/ZMLib/Midi/ZMMidiFile.h"

#include "Host/HostMidiFile.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zmmidifile_test {
using Bytes = std::vector<unsigned char>;

namespace {

// Builds a three-byte VstMidiEvent; each int is narrowed to char, so values above 127 keep only
// their low 8 bits, and data2 defaults to 0 for two-byte messages such as program change.
VstMidiEvent midi(int status, int data1, int data2 = 0) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    return e;
}

class MidiFileTest : public testing::Test {
protected:
    // The bytes writeFile writes, empty when it answered false.
    Bytes written(ZMMidiFile& file) {
        // The same file name is used on every call, so each write replaces the previous one.
        const std::string path = dir.file("take.mid");
        if (!file.writeFile(path.c_str()))
            return {};
        return testsupport::readFileBytes(path);
    }
    // The bytes of the first track chunk's events after tempo and time
    // signature, up to the end-of-track event.
    static Bytes firstTrackEvents(const Bytes& file) {
        // 14 bytes of MThd chunk (id, length, six data bytes), 8 of MTrk id and length, 7 for the
        // delta-0 tempo event (00 FF 51 03 plus three bytes) and 8 for the delta-0 time signature
        // (00 FF 58 04 plus four bytes): start is 37.
        const std::size_t start = 14 + 8 + 7 + 8;
        // Dropping the last four bytes removes 00 FF 2F 00; the slice is the first track's events
        // only when the file holds one track, since the end belongs to the last track.
        return Bytes(file.begin() + static_cast<long>(start), file.end() - 4);
    }
    static std::vector<HostMidiEvent> parsed(const Bytes& bytes) {
        std::vector<HostMidiEvent> events;
        std::string error;
        // A parse failure is reported with the parser's error text, and the events are still
        // returned so later assertions run.
        EXPECT_TRUE(HostMidiFile::parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &events, &error))
            << error;
        return events;
    }

    testsupport::TempDir dir;
};

}  // namespace

TEST_F(MidiFileTest, AnEmptyRecordingIsOneTrackWithTempoAndTimeSignature) {
    ZMMidiFile file(120, 16.0, 96);
    // Format 0, one track, division 0x0060 = 96; track length 0x13 = 19 bytes, holding tempo
    // 0x07A120 = 500000 microseconds per quarter (60,000,000 / 120), time signature 4/4 with 24
    // clocks per click and 8 thirty-seconds per quarter, then end of track.
    const Bytes expected = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,    0,    0x60,
                            'M',  'T',  'r',  'k',  0,    0,    0,    0x13, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1,
                            0x20, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(expected, written(file));
    EXPECT_EQ(41u, expected.size());
    // Division 480 lands big-endian in bytes 12 and 13 as 0x01 0xE0.
    ZMMidiFile fine(120, 16.0, 480);
    const Bytes bytes = written(fine);
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(0x01, bytes[12]);
    EXPECT_EQ(0xE0, bytes[13]);
}

TEST_F(MidiFileTest, TracksAreWrittenPerChannelWithTheirOwnDeltas) {
    ZMMidiFile ten(120, 16.0, 96);
    // Status 0x99 at beat 1.0 gives delta 96 = 0x60 at division 96; one channel still yields
    // format 0.
    auto on = midi(0x99, 36, 100);
    ten.addEvent(&on, 1.0);
    const Bytes one = written(ten);
    EXPECT_EQ(0, one[9]);   // format 0
    EXPECT_EQ(1, one[11]);  // one track
    EXPECT_EQ((Bytes{0x60, 0x99, 36, 100}), firstTrackEvents(one));

    ZMMidiFile two(120, 16.0, 96);
    auto a = midi(0x90, 60, 90), b = midi(0x91, 62, 80);
    // Two channels give format 1 with two tracks: channel 0's note sits at beat 2 (192 ticks),
    // channel 1's at beat 1.
    two.addEvent(&a, 2.0);
    two.addEvent(&b, 1.0);
    EXPECT_EQ(2u, two.getNumTracks());
    const Bytes bytes = written(two);
    EXPECT_EQ(1, bytes[9]);
    EXPECT_EQ(2, bytes[11]);
    // Each track restarts its running tick: 192 and 96 ticks from its start.
    const std::vector<HostMidiEvent> events = parsed(bytes);
    ASSERT_EQ(2u, events.size());
    // The parser merges tracks by time, so channel 1's event at beat 1 comes first.
    EXPECT_DOUBLE_EQ(1.0, events[0].quarter);
    EXPECT_EQ(0x91, events[0].status);
    EXPECT_DOUBLE_EQ(2.0, events[1].quarter);
    // First chunk: 15 bytes of tempo and time signature, 2 for delta 192 (0x81 0x40), 3 for the
    // note and 4 for end of track, 24 in all; the extra 8 skip the second MTrk id and length.
    const Bytes second(bytes.begin() + 14 + 8 + 24 + 8, bytes.end());  // the first chunk holds 24 bytes
    // The second track repeats tempo and time signature, so each track stands on its own.
    EXPECT_EQ((Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x04,
                     0x02, 0x18, 0x08, 0x60, 0x91, 62,   80,   0x00, 0xFF, 0x2F, 0x00}),
              second);
}

TEST_F(MidiFileTest, DeltasAreVariableLengthQuantities) {
    struct Case {
        std::int32_t delta;
        Bytes bytes;
    };
    // Seven bits per byte with the high bit set on all but the last: 128 = 1*128 + 0 gives 0x81
    // 0x00, 0x4000 needs three bytes, and 0x0FFFFFFF is the largest four-byte value.
    const Case cases[] = {{0, {0x00}},
                          {127, {0x7F}},
                          {128, {0x81, 0x00}},
                          {0x3FFF, {0xFF, 0x7F}},
                          {0x4000, {0x81, 0x80, 0x00}},
                          {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const Case& c : cases) {
        // At division 240 a tick is a 1/240 beat quantum.
        ZMMidiFile file(120, 1e9, 240);
        auto on = midi(0x90, 60, 1);
        // A length of 1e9 beats keeps even the 0x0FFFFFFF-tick case before the end of the
        // recording.
        file.addEvent(&on, c.delta / 240.0);
        Bytes expected = c.bytes;
        expected.insert(expected.end(), {0x90, 60, 1});
        EXPECT_EQ(expected, firstTrackEvents(written(file))) << c.delta;
    }
}

TEST_F(MidiFileTest, PositionsAreQuantised) {
    struct Case {
        double position;
        std::int32_t tick;
    };
    // At division 96, beat 1.0 is 96 ticks and 0.5 is 48; 0.0021 beat is about 0.2 tick and gives
    // 0, and a negative position or NaN also gives tick 0.
    for (Case c : {Case{1.0, 96}, Case{0.0021, 0}, Case{0.5, 48}, Case{-1.0, 0},
                   Case{std::numeric_limits<double>::quiet_NaN(), 0}})
        EXPECT_EQ(c.tick, ZMMidiTrack::tickOf(ZMMidiTrack::quantise(c.position), 96)) << c.position;
}

// Events added out of time order play at their own ticks: a track is written
// sorted by tick, events of equal tick in the order they were added.
TEST_F(MidiFileTest, EventsAreWrittenInTimeOrderEachAtItsOwnTick) {
    ZMMidiFile file(120, 16.0, 480);
    auto on = midi(0x90, 60, 100), program = midi(0xC0, 5), off = midi(0x80, 60, 0);
    file.addEvent(&on, 0.5);        // tick 240
    file.addEvent(&program, 0.25);  // tick 120
    file.addEvent(&off, 7.9);       // tick 3792
    const Bytes bytes = written(file);
    // Deltas 120, 120 and 3552 (0x9B 0x60).
    EXPECT_EQ((Bytes{0x78, 0xC0, 5, 0x78, 0x90, 60, 100, 0x9B, 0x60, 0x80, 60, 0}), firstTrackEvents(bytes));
    // Parsing back shows each quarter is its tick over 480, e.g. 3792 / 480 = 7.9.
    const std::vector<HostMidiEvent> events = parsed(bytes);
    ASSERT_EQ(3u, events.size());
    EXPECT_DOUBLE_EQ(0.25, events[0].quarter);
    EXPECT_DOUBLE_EQ(0.5, events[1].quarter);
    EXPECT_DOUBLE_EQ(3792.0 / 480.0, events[2].quarter);

    // Equal ticks keep the order they were added in.
    ZMMidiFile ties(120, 16.0, 96);
    auto late = midi(0x90, 64, 1), first = midi(0x90, 60, 2), second = midi(0xB0, 7, 3), third = midi(0x80, 60, 0);
    ties.addEvent(&late, 2.0);
    ties.addEvent(&first, 1.0);
    ties.addEvent(&second, 1.001);  // the same 1/240 beat
    ties.addEvent(&third, 1.0);
    // Deltas 96, 0, 0, 96: the three events at tick 96 keep their add order and late follows at
    // tick 192.
    EXPECT_EQ((Bytes{0x60, 0x90, 60, 2, 0x00, 0xB0, 7, 3, 0x00, 0x80, 60, 0, 0x60, 0x90, 64, 1}),
              firstTrackEvents(written(ties)));
}

// A run of events at one tick longer than a sort handles by insertion (a
// burst of controllers, a chord with its program change) comes back in the
// order it was added, behind an event added earlier at a later tick.
TEST_F(MidiFileTest, FortyEventsAtOneTickKeepTheOrderTheyWereAddedIn) {
    ZMMidiFile file(120, 16.0, 96);
    auto later = midi(0x90, 72, 100);
    // Added first but at a later tick, this event must come out after all forty events at beat 1.
    file.addEvent(&later, 3.0);
    for (int i = 0; i < 40; ++i) {
        // Every third event is a controller with data1 i, the rest are note-ons on note 30 + i, so
        // any reordering shows in status or data1.
        auto e = i % 3 == 0 ? midi(0xB0, i, 127 - i) : midi(0x90, 30 + i, 1 + i);
        file.addEvent(&e, 1.0);
    }
    const std::vector<HostMidiEvent> events = parsed(written(file));
    ASSERT_EQ(41u, events.size());
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(1.0, events[i].quarter);
        EXPECT_EQ(i % 3 == 0 ? 0xB0 : 0x90, events[i].status);
        EXPECT_EQ(i % 3 == 0 ? i : 30 + i, events[i].data1);
    }
    EXPECT_DOUBLE_EQ(3.0, events[40].quarter);
    EXPECT_EQ(72, events[40].data1);
}

TEST_F(MidiFileTest, PastTheEndOnlyNoteOffsStayAndFinishingClosesHeldNotes) {
    ZMMidiFile file(120, 4.0, 96);
    auto on60 = midi(0x90, 60, 100), on64 = midi(0x90, 64, 100), off64 = midi(0x90, 64, 0), cc = midi(0xB0, 7, 100),
         on62 = midi(0x90, 62, 90);
    file.addEvent(&on60, 0.0);
    file.addEvent(&on60, 0.5);  // held twice: one note-off
    file.addEvent(&on64, 1.0);
    file.addEvent(&off64, 5.0);  // a note-off after the end stays
    file.addEvent(&cc, 5.0);     // dropped
    file.addEvent(&on62, 4.0);   // at the end: dropped
    // Closes only note 60; note 64 was already closed by the velocity-0 note-on at beat 5.
    file.finishNoteOn(3.0);
    // Stored events are not sorted by tick: the note-off made at beat 3 comes fifth, after off64
    // at beat 5.
    const auto& events = file.getTrack(0).getEvents();
    ASSERT_EQ(5u, events.size());
    EXPECT_EQ(0x80, events[4].bytes[0]);
    EXPECT_EQ(60, events[4].bytes[1]);
    EXPECT_EQ(0, events[4].bytes[2]);

    ZMMidiFile chord(120, 4.0, 96);
    // The chord is added as 67, 60, 64, but its closing note-offs come out in ascending note
    // order.
    for (int note : {67, 60, 64}) {
        auto on = midi(0x93, note, 80);
        chord.addEvent(&on, 0.0);
    }
    chord.finishNoteOn(2.0);
    const auto& closed = chord.getTrack(3).getEvents();
    ASSERT_EQ(6u, closed.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0x83, closed[3 + i].bytes[0]);
        EXPECT_EQ((std::array<int, 3>{60, 64, 67})[i], closed[3 + i].bytes[1]);
    }
}

TEST_F(MidiFileTest, OutOfRangeInputIsRefusedOrBroughtIntoRange) {
    // Tempo 0 or 3 and division 0 or 32768 make writeFile fail without creating a file; tempo 4
    // and division 32767, used below, are accepted.
    for (auto [tempo, division] :
         {std::pair{0u, 96u}, std::pair{3u, 96u}, std::pair{120u, 0u}, std::pair{120u, 32768u}}) {
        ZMMidiFile file(tempo, 4.0, division);
        EXPECT_FALSE(file.writeFile(dir.file("refused.mid").c_str())) << tempo << " " << division;
        EXPECT_FALSE(testsupport::fileExists(dir.file("refused.mid")));
    }
    ZMMidiFile file(4, 4.0, 32767);
    // 0xF0 and 0x40 (high bit clear) are refused as statuses; the note-on's out-of-range data
    // bytes are masked to 7 bits, 200 to 72 and 255 to 127.
    auto sysex = midi(0xF0, 1, 2), data = midi(0x40, 1, 2), high = midi(0x90, 200, 255);
    EXPECT_FALSE(file.addEvent(&sysex, 0.0));
    EXPECT_FALSE(file.addEvent(&data, 0.0));
    EXPECT_FALSE(file.addEvent(nullptr, 0.0));
    EXPECT_TRUE(file.addEvent(&high, std::numeric_limits<double>::quiet_NaN()));
    // A negative finish position still closes the held note, placed at quarter 0 like the NaN
    // note-on.
    file.finishNoteOn(-1.0);
    const auto& events = file.getTrack(0).getEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(200 & 0x7F, events[0].bytes[1]);
    EXPECT_EQ(255 & 0x7F, events[0].bytes[2]);
    const std::vector<HostMidiEvent> parsedEvents = parsed(written(file));
    ASSERT_EQ(2u, parsedEvents.size());
    EXPECT_EQ(0.0, parsedEvents[1].quarter);
    EXPECT_EQ(0x80, parsedEvents[1].status);
}

TEST_F(MidiFileTest, AFailedWriteKeepsTheOldFile) {
    const std::string path = dir.file("take.mid");
    const Bytes old = {'o', 'l', 'd'};
    ZMMidiFile file(120, 4.0, 96);
    auto on = midi(0x90, 60, 100);
    file.addEvent(&on, 1.0);
    std::vector<OSFileFaultPlan> plans;
    // A write failure at each of the first 12 writes, then failures at close, rename and create.
    for (unsigned n = 1; n <= 12; ++n)
        plans.push_back(testsupport::ScopedFileFaults::failWrite(n));
    plans.push_back(testsupport::ScopedFileFaults::failClose());
    plans.push_back(testsupport::ScopedFileFaults::failRename());
    plans.push_back(testsupport::ScopedFileFaults::failCreate());
    for (const OSFileFaultPlan& plan : plans) {
        // The old content is restored before each plan, so every failure is checked against the
        // same three bytes.
        testsupport::writeFileBytes(path, old);
        testsupport::ScopedFileFaults faults(plan);
        const bool ok = file.writeFile(path.c_str());
        if (ok)  // the file needed fewer writes than the plan's number
            continue;
        EXPECT_EQ(old, testsupport::readFileBytes(path)) << plan.failWriteNumber;
        EXPECT_EQ((std::vector<std::string>{"take.mid"}), dir.entries()) << "no temporary file is left";
    }
    // Once the fault scope ends the same object writes normally, so failed writes leave it usable.
    EXPECT_TRUE(file.writeFile(path.c_str()));
    EXPECT_EQ(1u, parsed(testsupport::readFileBytes(path)).size());
}

}  // namespace zmmidifile_test
