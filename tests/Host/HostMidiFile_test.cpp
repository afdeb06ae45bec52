/*
 * Builds Standard MIDI Files byte by byte and checks HostMidiFile against them. parse merges all
 * tracks into one time-ordered list of events measured in quarter notes, and refuses malformed
 * input with a message naming the fault. read reports a missing file through the system's error
 * text. parseEvent accepts colon-separated command-line events. The helpers compose: header and
 * track each make a chunk, file appends chunks after a header, and parse wraps the call so a test
 * gets the result, the events and the error together.
 */
#include "Host/HostMidiFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v big-endian, most significant byte first, which is how chunk lengths are stored; 6
// gives 00 00 00 06.
void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The header chunk always declares a 6-byte body: three 16-bit big-endian fields for format, track
// count and division.
Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    Bytes b = {'M', 'T', 'h', 'd'};
    put32(b, 6);
    for (std::uint16_t v : {format, tracks, division}) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}

// The declared length is the byte count of events, so a caller can hand in truncated or odd
// content and still get a well-framed chunk.
Bytes track(const Bytes& events) {
    Bytes b = {'M', 'T', 'r', 'k'};
    put32(b, static_cast<std::uint32_t>(events.size()));
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

// head is taken by value and each chunk is appended in order, so any chunk, such as the unknown
// one, can be passed in as a track.
Bytes file(Bytes head, const std::vector<Bytes>& tracks) {
    for (const Bytes& t : tracks)
        head.insert(head.end(), t.begin(), t.end());
    return head;
}

struct Parsed {
    bool ok;
    std::vector<HostMidiEvent> events;
    std::string error;
};

// Events and error are written through the pointers, and the return value becomes ok.
Parsed parse(const Bytes& bytes) {
    Parsed p;
    p.ok = HostMidiFile::parse(bytes, &p.events, &p.error);
    return p;
}

}  // namespace

TEST(HostMidiFile, TracksMergeInTimeOrderByQuarterNotes) {
    // 96 ticks per quarter. Track 1: tempo meta, note on at 0, running-status
    // note off at 48, a system-exclusive message, program change at 96.
    // Track 2 (with an unknown chunk before it): controller at 48, pressure at 192.
    const Bytes one = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60,   100,  0x30, 60,
                       0,    0x00, 0xF0, 0x02, 0x01, 0xF7, 0x30, 0xC2, 5,    0x00, 0xFF, 0x2F, 0x00};
    const Bytes two = {0x30, 0xB0, 7, 64, 0x81, 0x10, 0xD0, 90, 0x00, 0xFF, 0x2F, 0x00};
    Bytes unknown = {'X', 'Y', 'Z', 'W'};
    put32(unknown, 2);
    unknown.insert(unknown.end(), {1, 2});
    // The unknown XYZW chunk sits between the two tracks, so the parser must skip chunks it does
    // not know and still count two tracks.
    const Parsed p = parse(file(header(1, 2, 96), {track(one), unknown, track(two)}));
    ASSERT_TRUE(p.ok) << p.error;
    struct Want {
        double quarter;
        int status, d1, d2;
    } want[] = {
        {0.0, 0x90, 60, 100}, {0.5, 0x90, 60, 0}, {0.5, 0xB0, 7, 64}, {1.0, 0xC2, 5, 0}, {2.0, 0xD0, 90, 0},
    };
    // Only five events come out: the tempo, system-exclusive and end-of-track entries do not
    // appear. The running-status note off comes back as 0x90 with velocity 0. At 96 ticks per
    // quarter, tick 48 is 0.5 and tick 192 is 2.0. The two events at 0.5 keep track 1 before track
    // 2.
    ASSERT_EQ(std::size(want), p.events.size());
    for (std::size_t i = 0; i < p.events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].quarter, p.events[i].quarter);
        EXPECT_EQ(want[i].status, p.events[i].status);
        EXPECT_EQ(want[i].d1, p.events[i].data1);
        EXPECT_EQ(want[i].d2, p.events[i].data2);
    }
}

TEST(HostMidiFile, MalformedFilesAreRefusedWithTheirFault) {
    const Bytes note = {0x00, 0x90, 60, 100};
    Bytes longLength = header(0, 1, 96);
    const Bytes t = track(note);
    // Copies only the first six bytes of the track chunk, cutting it off inside its length field,
    // so chunk 1 runs past the end of the file.
    longLength.insert(longLength.end(), t.begin(), t.begin() + 6);
    const Bytes head = header(0, 1, 96);
    struct Case {
        Bytes bytes;
        std::string error;
    } cases[] = {
        {{'R', 'I', 'F', 'F'}, "no \"MThd\" header: not a Standard MIDI File"},
        {Bytes(head.begin(), head.begin() + 10), "the header runs past the end of the file"},
        {file(header(2, 1, 96), {track(note)}), "format 2 is not supported (only 0 and 1)"},
        {file(header(0, 1, 0xE728), {track(note)}),
         "SMPTE time division is not supported (only ticks per quarter note)"},
        {file(header(0, 1, 0), {track(note)}), "the time division is 0 ticks per quarter note"},
        {longLength, "chunk 1 runs past the end of the file"},
        {file(header(1, 2, 96), {track(note)}), "the header names 2 tracks but the file holds 1"},
        {file(header(0, 1, 96), {track({0x00, 60, 100})}), "track 1: a data byte stands where a status byte is needed"},
        {file(header(0, 1, 96), {track({0x00, 0x90, 60})}), "track 1: a channel message lacks its data bytes"},
        {file(header(0, 1, 96), {track({0x81, 0x81, 0x81, 0x81, 0x00})}),
         "track 1: a delta time runs past the end of the track or has more than four bytes"},
        {file(header(0, 1, 96), {track({0x00, 0xFF, 0x01, 0x09, 'a'})}),
         "track 1: a meta event runs past the end of the track"},
        {file(header(0, 1, 96), {track({0x00, 0xF0, 0x05, 0x01})}),
         "track 1: a system-exclusive message runs past the end of the track"},
        {file(header(0, 1, 96), {track({0x00, 0xF8})}), "track 1: system message 248 cannot stand in a file"},
    };
    // Every case must fail and its error must match exactly; the expected text is streamed on
    // failure to show which case broke.
    for (const Case& c : cases) {
        const Parsed p = parse(c.bytes);
        EXPECT_FALSE(p.ok) << c.error;
        EXPECT_EQ(c.error, p.error);
    }

    testsupport::TempDir dir;
    std::vector<HostMidiEvent> events;
    std::string error;
    // read on an absent path fails, quoting the path followed by the system's message for a
    // missing file.
    EXPECT_FALSE(HostMidiFile::read(dir.file("none.mid"), &events, &error));
    EXPECT_EQ("MIDI file '" + dir.file("none.mid") + "': No such file or directory", error);
}

TEST(HostMidiFile, CommandLineEventsNeedAPositionAStatusAndTwoDataBytes) {
    struct Case {
        const char* text;
        bool ok;
        double quarter;
        int s, d1, d2;
    } cases[] = {
        {"0:0xC0:5:0", true, 0.0, 0xC0, 5, 0},
        {"2.25:144:0x3C:0X7f", true, 2.25, 0x90, 60, 127},
        {"1:0xB0:200:255", true, 1.0, 0xB0, 200, 255},
        {"-1:0x80:1:2", true, -1.0, 0x80, 1, 2},
        {"0:0x7F:1:2", false, 0, 0, 0, 0},  // not a status byte
        {"0:0x90:256:2", false, 0, 0, 0, 0},
        {"0:0x90:-1:2", false, 0, 0, 0, 0},
        {"0:0x90:1", false, 0, 0, 0, 0},
        {"0:0x90:1:2:3", false, 0, 0, 0, 0},
        {"x:0x90:1:2", false, 0, 0, 0, 0},
        {"nan:0x90:1:2", false, 0, 0, 0, 0},
        {"0:0x:1:2", false, 0, 0, 0, 0},
        {"0: 144:1:2", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    // The fields are quarter:status:data1:data2, and numbers accept decimal or 0x/0X hex. Data
    // bytes range from 0 to 255, and negative or fractional quarters pass. A status below 0x80, a
    // NaN, a stray space, a missing or extra field, or empty text is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HostMidiEvent e;
        ASSERT_EQ(c.ok, HostMidiFile::parseEvent(c.text, &e));
        // On refusal e is not inspected, so parseEvent need not write it.
        if (!c.ok)
            continue;
        EXPECT_EQ(c.quarter, e.quarter);
        EXPECT_EQ(c.s, e.status);
        EXPECT_EQ(c.d1, e.data1);
        EXPECT_EQ(c.d2, e.data2);
    }
}
