/*
 * Records MIDI channel events per channel and writes them as a Standard MIDI File.
 * ZMMidiFile::addEvent routes each event by its low status nibble to one ZMMidiTrack, which
 * quantises the position, turns it into a tick and appends a Record; finishNoteOn closes held
 * notes by counting the stored events. writeFile points the shared file member at a local atomic
 * writer while it writes, then writes the header and each track that holds events (or an empty
 * track 0 when none does), and commits only when every write succeeded. Each track's length field
 * is first written as zero and later patched by seeking back.
 */
#include "Shared/ZMLib/Midi/ZMMidiFile.h"

#include "Platform/OS/OSAtomicFileWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Quantisation grid of 240 steps per beat; a position is stored to 1/240 beat before it becomes a
// tick.
constexpr double kQuantumsPerBeat = 240.0;

// A note-off is either status 0x8n or a 0x9n with velocity 0, the usual MIDI convention.
bool isNoteOff(const std::uint8_t* bytes) {
    const int kind = bytes[0] & 0xF0;
    return kind == 0x80 || (kind == 0x90 && bytes[2] == 0);
}

// Only a 0x9n with positive velocity counts, so a byte triple is never both a note-on and a
// note-off.
bool isNoteOn(const std::uint8_t* bytes) {
    return (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0;
}

// Data bytes a channel message carries.
int dataBytes(std::uint8_t status) {
    const int kind = status & 0xF0;
    // Program change (0xCn) and channel pressure (0xDn) carry one data byte and every other
    // channel message carries two. writeTrack writes the status plus this many bytes, so bytes[3]
    // of a Record never reaches the file.
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

ZMMidiTrack::ZMMidiTrack(unsigned ticksPerBeatArg, double length) : ticksPerBeat(ticksPerBeatArg), end(length) {}

double ZMMidiTrack::quantise(double position) {
    // The negated test also sends NaN to 0.
    if (!(position > 0.0))
        return 0.0;
    // Rounds to the nearest quantum: 2.0021 beats gives 480.504 + 0.5, floor 481, so 481/240 ≈
    // 2.00417 beats; clamping to the uint32 range keeps huge positions finite.
    const double q = std::floor(position * kQuantumsPerBeat + 0.5);
    const double maxQ = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
    return (q > maxQ ? maxQ : q) / kQuantumsPerBeat;
}

std::int32_t ZMMidiTrack::tickOf(double beats, unsigned division) {
    if (!(beats > 0.0))
        return 0;
    // Ticks truncate: 1.25 beats at division 96 is exactly tick 120. A result above INT32_MAX is
    // clamped so that the cast stays defined.
    const double tick = std::floor(beats * division);
    const double maxTick = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(tick > maxTick ? maxTick : tick);
}

void ZMMidiTrack::addEvent(const VstMidiEvent* event, double position) {
    Record record;
    record.bytes[0] = static_cast<std::uint8_t>(event->midiData[0]);
    // Data bytes are masked to 7 bits, so a note number can index the 128-entry count in
    // finishNoteOn.
    record.bytes[1] = static_cast<std::uint8_t>(event->midiData[1]) & 0x7F;
    record.bytes[2] = static_cast<std::uint8_t>(event->midiData[2]) & 0x7F;
    record.bytes[3] = static_cast<std::uint8_t>(event->midiData[3]);
    const double beats = quantise(position);
    // The end test uses the quantised position, so a note-on that rounds onto the end is dropped,
    // while note-offs are kept past it so that no note stays hanging.
    if (beats >= end && !isNoteOff(record.bytes))
        return;
    record.tick = tickOf(beats, ticksPerBeat);
    events.push_back(record);
}

ZMMidiFile::ZMMidiFile(unsigned tempoArg, double length, unsigned divisionArg)
    : division(divisionArg),
      tempo(tempoArg) {
    // One track per MIDI channel, indexed by channel number.
    tracks.reserve(kNumTracks);
    for (int i = 0; i < kNumTracks; ++i)
        tracks.emplace_back(division, length);
}

ZMMidiFile::~ZMMidiFile() = default;

bool ZMMidiFile::addEvent(const VstMidiEvent* event, double position) {
    if (event == nullptr)
        return false;
    const auto status = static_cast<std::uint8_t>(event->midiData[0]);
    // 0x80 ... 0xEF covers the seven channel-message kinds; data bytes and system messages (0xF0
    // and up) are refused.
    if (status < 0x80 || status > 0xEF)
        return false;
    tracks[status & 0x0F].addEvent(event, position);
    return true;
}

void ZMMidiFile::finishNoteOn(double position) {
    for (int channel = 0; channel < kNumTracks; ++channel) {
        // Count per note, +1 for each note-on and −1 for each note-off over all stored events; a
        // surplus of offs leaves a count at or below 0 and adds nothing.
        int held[128] = {};
        for (const ZMMidiTrack::Record& r : tracks[channel].getEvents()) {
            if (isNoteOn(r.bytes))
                ++held[r.bytes[1]];
            else if (isNoteOff(r.bytes))
                --held[r.bytes[1]];
        }
        for (int note = 0; note < 128; ++note) {
            if (held[note] <= 0)
                continue;
            // Value-initialised, so the velocity midiData[2] is 0. The off goes through the
            // track's addEvent, which keeps note-offs even at or past the end.
            VstMidiEvent off{};
            off.type = kVstMidiType;
            off.byteSize = sizeof(VstMidiEvent);
            off.midiData[0] = static_cast<char>(0x80 | channel);
            off.midiData[1] = static_cast<char>(note);
            tracks[channel].addEvent(&off, position);
        }
    }
}

unsigned ZMMidiFile::getNumTracks() const {
    unsigned n = 0;
    for (const ZMMidiTrack& track : tracks)
        if (!track.getEvents().empty())
            ++n;
    return n;
}

bool ZMMidiFile::writeBytes(const void* bytes, std::size_t count) {
    return file != nullptr && file->write(bytes, count);
}

bool ZMMidiFile::writeFileHeader() {
    const unsigned used = getNumTracks();
    // An empty recording still declares one track because writeFile then writes an empty track 0;
    // format 1 is chosen only when several tracks hold events.
    const unsigned count = used == 0 ? 1 : used;
    const unsigned format = count > 1 ? 1 : 0;
    const std::uint8_t header[14] = {'M',
                                     'T',
                                     'h',
                                     'd',
                                     0,
                                     0,
                                     0,
                                     6,
                                     0,
                                     static_cast<std::uint8_t>(format),
                                     static_cast<std::uint8_t>(count >> 8),
                                     static_cast<std::uint8_t>(count),
                                     static_cast<std::uint8_t>(division >> 8),
                                     static_cast<std::uint8_t>(division)};
    return writeBytes(header, sizeof header);
}

bool ZMMidiFile::writeTempo() {
    // Microseconds per quarter note, so tempo 120 gives 500000 as three big-endian bytes;
    // writeFile refuses a tempo below kMinTempo, so the divisor is never 0.
    const unsigned t = 60000000u / tempo;
    const std::uint8_t event[7] = {0x00,
                                   0xFF,
                                   0x51,
                                   0x03,
                                   static_cast<std::uint8_t>(t >> 16),
                                   static_cast<std::uint8_t>(t >> 8),
                                   static_cast<std::uint8_t>(t)};
    return writeBytes(event, sizeof event);
}

bool ZMMidiFile::writeTimeSignature() {
    // Delta 0, meta 0x58: 4/4, 24 MIDI clocks per click, eight 32nds per quarter.
    const std::uint8_t event[8] = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    return writeBytes(event, sizeof event);
}

bool ZMMidiFile::writeTrackEnd() {
    const std::uint8_t event[4] = {0x00, 0xFF, 0x2F, 0x00};
    return writeBytes(event, sizeof event);
}

bool ZMMidiFile::writeTrackHeader(int /*track*/, std::uint64_t* lengthPosition) {
    if (file == nullptr)
        return false;
    *lengthPosition = file->position() + 4;
    const std::uint8_t header[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    return writeBytes(header, sizeof header);
}

int ZMMidiFile::writeVarBit(std::int32_t value) {
    if (value < 0)
        value = 0;
    if (value > kMaxDelta)
        value = kMaxDelta;
    std::uint8_t bytes[4];
    int n = 0;
    // Seven bits per byte, the most significant group first.
    bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
    for (value >>= 7; value > 0; value >>= 7)
        bytes[n++] = static_cast<std::uint8_t>(0x80 | (value & 0x7F));
    std::uint8_t ordered[4];
    // Reversed so that the high group comes first and only the last byte lacks the 0x80 flag: 200
    // (0xC8) is collected as 0x48, 0x81 and written as 0x81 0x48.
    for (int i = 0; i < n; ++i)
        ordered[i] = bytes[n - 1 - i];
    return writeBytes(ordered, static_cast<std::size_t>(n)) ? n : 0;
}

bool ZMMidiFile::writeTrack(int channel) {
    std::uint64_t lengthPosition = 0;
    if (!writeTrackHeader(channel, &lengthPosition) || !writeTempo() || !writeTimeSignature())
        return false;
    // In time order, events of equal tick in the order they were added, so
    // that an event added late still plays at its own tick.
    std::vector<ZMMidiTrack::Record> ordered = tracks[channel].getEvents();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ZMMidiTrack::Record& a, const ZMMidiTrack::Record& b) { return a.tick < b.tick; });
    // runningTick restarts for every track because each track's deltas count from its own tick 0.
    runningTick = 0;
    for (const ZMMidiTrack::Record& r : ordered) {
        const std::int64_t delta = std::int64_t(r.tick) - runningTick;
        runningTick = r.tick;
        // A result of 0 bytes means the write failed, since every quantity takes at least one
        // byte.
        if (writeVarBit(delta < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(delta, kMaxDelta))) == 0)
            return false;
        if (!writeBytes(r.bytes, 1 + static_cast<std::size_t>(dataBytes(r.bytes[0]))))
            return false;
    }
    if (!writeTrackEnd())
        return false;
    // The length counts only the bytes after the length field, up to and including the
    // end-of-track event.
    const std::uint64_t length = file->position() - (lengthPosition + 4);
    const std::uint8_t lengthBytes[4] = {static_cast<std::uint8_t>(length >> 24),
                                         static_cast<std::uint8_t>(length >> 16),
                                         static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    const std::uint64_t endPosition = file->position();
    // Seeks back, patches the big-endian length, then returns to the end so that the next track is
    // appended.
    return file->seek(lengthPosition) && writeBytes(lengthBytes, 4) && file->seek(endPosition);
}

bool ZMMidiFile::writeFile(const char* pathArg) {
    // These checks, which keep writeTempo's divisor and the header's division field valid, run
    // before the target is opened.
    if (pathArg == nullptr || tempo < kMinTempo || division < 1 || division > kMaxDivision)
        return false;
    OSAtomicFileWriter writer;
    if (!writer.open(pathArg))
        return false;
    path = pathArg;
    // file is set only while writing; writeBytes refuses while it is null, and it is cleared
    // before the local writer goes out of scope.
    file = &writer;
    bool ok = writeFileHeader();
    const bool none = getNumTracks() == 0;
    for (int channel = 0; ok && channel < kNumTracks; ++channel)
        if (!tracks[channel].getEvents().empty() || (none && channel == 0))
            ok = writeTrack(channel);
    file = nullptr;
    if (!ok) {
        // When any part fails, the writer discards and commit is not called.
        writer.discard();
        return false;
    }
    return writer.commit();
}
