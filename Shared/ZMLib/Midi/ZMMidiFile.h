#pragma once
// A recording of MIDI channel events, each at a position in beats, kept in 16
// tracks (one per MIDI channel) and written as a Standard MIDI File: format 0
// when one track holds events, format 1 when several do, each track starting
// with a tempo and a 4/4 time-signature event. finishNoteOn closes a
// recording with note-offs for the notes still held.
//
// Positions are quantised to 1/240 beat, then turned into ticks of the
// file's division. A track keeps its events in the order they were added and
// writes them in time order (events of equal tick in the order they were
// added), each at its own tick, without running status.
//
// Threads: one thread at a time (the main thread in the library's tools).
#include "Platform/VST2/VstEvents.h"

#include <cstdint>
#include <string>
#include <vector>

class OSAtomicFileWriter;

class ZMMidiTrack {
public:
    // One stored event: its tick and the four MIDI bytes (status, data 1 and 2
    // masked to 7 bits, data 3).
    struct Record {
        std::int32_t tick;
        std::uint8_t bytes[4];
    };

    // [main] length: the end of the track in beats.
    ZMMidiTrack(unsigned ticksPerBeat, double length);

    // [main] Stores the event at the position; at or after the end only
    // note-offs (0x8n, or 0x9n with velocity 0) are stored.
    void addEvent(const VstMidiEvent* event, double position);

    const std::vector<Record>& getEvents() const { return events; }
    unsigned getTicksPerBeat() const { return ticksPerBeat; }
    double getEnd() const { return end; }

    // [any] A position quantised to 1/240 beat (negative or NaN: 0).
    static double quantise(double position);
    // [any] The tick of a quantised position at the division, at most INT32_MAX.
    static std::int32_t tickOf(double beats, unsigned division);

private:
    std::vector<Record> events;
    unsigned ticksPerBeat;
    double end;
};

class ZMMidiFile {
public:
    static constexpr int kNumTracks = 16;
    // Limits of a writable file: 60000000 / tempo must fit in 24 bits, and the
    // division's top bit would mean SMPTE time.
    static constexpr unsigned kMinTempo = 4;
    static constexpr unsigned kMaxDivision = 32767;
    // The largest delta a variable-length quantity of four bytes holds.
    static constexpr std::int32_t kMaxDelta = 0x0FFFFFFF;

    // [main] 16 empty tracks ending at length beats.
    ZMMidiFile(unsigned tempo, double length, unsigned division);
    ~ZMMidiFile();
    ZMMidiFile(const ZMMidiFile&) = delete;
    ZMMidiFile& operator=(const ZMMidiFile&) = delete;

    // [main] Hands the event to the track of its channel. False, storing
    // nothing, for a null event or a status that is no channel message
    // (outside 0x80 ... 0xEF).
    bool addEvent(const VstMidiEvent* event, double position);
    // [main] For each track, one note-off (velocity 0) at the position for
    // every note with more note-ons than note-offs, in ascending note order.
    void finishNoteOn(double position);
    // [main] Tracks that hold events.
    unsigned getNumTracks() const;
    // [main] Writes the file whole or not at all (the previous file stays).
    // False, writing nothing, for a tempo below kMinTempo or a division outside
    // 1 ... kMaxDivision; false when a write, the flush, the close or the
    // rename fails.
    bool writeFile(const char* path);
    // [main] Does nothing.
    void doDrag() {}

    const ZMMidiTrack& getTrack(int channel) const { return tracks[channel]; }
    const std::string& getPath() const { return path; }

    // Parts of the layout, written to the file writeFile has open; each answers
    // whether every byte was written.
    bool writeFileHeader();
    bool writeTempo();
    bool writeTimeSignature();
    bool writeTrackEnd();
    // "MTrk" and a zero length, whose file position goes to lengthPosition.
    bool writeTrackHeader(int track, std::uint64_t* lengthPosition);
    // One variable-length quantity (0 ... kMaxDelta; outside: the nearest
    // end); the bytes written, 0 on a write error.
    int writeVarBit(std::int32_t value);

private:
    bool writeBytes(const void* bytes, std::size_t count);
    bool writeTrack(int channel);

    std::vector<ZMMidiTrack> tracks;
    unsigned division;
    unsigned tempo;
    std::int32_t runningTick = 0;
    OSAtomicFileWriter* file = nullptr;
    std::string path;
};
