#pragma once
// MIDI input of the command-line host: the channel messages of a Standard
// MIDI File (format 0 or 1) and single events given on the command line,
// each placed at a position in quarter notes. The tempo map is ignored: a
// file event lies at its tick count divided by the file's ticks per quarter
// note. Meta events and system-exclusive messages are skipped.
#include <cstdint>
#include <string>
#include <vector>

struct HostMidiEvent {
    double quarter = 0.0;  // position in quarter notes
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;  // 0 for the one-data-byte messages (0xCn, 0xDn)
};

class HostMidiFile {
public:
    static constexpr std::size_t kMaxBytes = 64u * 1024u * 1024u;

    // [any] Parses the bytes of a Standard MIDI File; the events of all tracks
    // in time order (events at the same position keep their file order, track
    // by track). False with a one-line reason naming what is wrong: no "MThd"
    // header, a header or track that runs past the end, format 2, SMPTE time
    // division, a time or length that does not fit, a data byte where a status
    // byte is needed.
    static bool parse(const std::vector<std::uint8_t>& bytes, std::vector<HostMidiEvent>* events, std::string* error);
    // [main] Reads and parses a file; the reason names the file.
    static bool read(const std::string& path, std::vector<HostMidiEvent>* events, std::string* error);

    // [any] Parses QN:S:D1:D2 (position as a decimal number, the three bytes in
    // decimal or 0x-hex, the status 0x80 to 0xFF, data bytes 0 to 255). False
    // for anything else.
    static bool parseEvent(const std::string& text, HostMidiEvent* event);
};
