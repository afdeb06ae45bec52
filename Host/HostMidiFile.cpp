/*
 * Reads Standard MIDI Files of format 0 or 1 with tick timing into one list of channel events
 * timed in quarter notes, and parses single events written as text. parse checks the header and
 * walks the chunks with Bytes, a bounds-checked cursor. It passes each MTrk chunk to parseTrack,
 * which decodes delta times, running status and channel messages and skips meta and
 * system-exclusive data. Events from all tracks are merged by tick and divided by the header's
 * division.
 */
#include "Host/HostMidiFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kHeaderLength = 6;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kSysEx = 0xF0;
constexpr std::uint8_t kSysExContinued = 0xF7;
constexpr int kMaxQuantityBytes = 4;  // a variable-length quantity has at most four bytes

// A bounded reader over one range of the file's bytes.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool atEnd() const { return at >= size; }
    std::size_t left() const { return size - at; }
    bool byte(std::uint8_t* value) {
        if (at >= size)
            return false;
        *value = data[at++];
        return true;
    }
    bool word32(std::uint32_t* value) {
        if (left() < 4)
            return false;
        *value = (std::uint32_t(data[at]) << 24) | (std::uint32_t(data[at + 1]) << 16)
                 | (std::uint32_t(data[at + 2]) << 8) | std::uint32_t(data[at + 3]);
        at += 4;
        return true;
    }
    bool word16(std::uint16_t* value) {
        if (left() < 2)
            return false;
        *value = static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
        at += 2;
        return true;
    }
    bool tag(const char* name) {
        if (left() < 4 || std::memcmp(data + at, name, 4) != 0)
            return false;
        at += 4;
        return true;
    }
    bool skip(std::size_t n) {
        if (left() < n)
            return false;
        at += n;
        return true;
    }
    // A variable-length quantity; false when it runs past the end or has
    // more than four bytes.
    bool quantity(std::uint32_t* value) {
        std::uint32_t v = 0;
        for (int i = 0; i < kMaxQuantityBytes; ++i) {
            std::uint8_t b;
            if (!byte(&b))
                return false;
            // Each byte gives seven bits, most significant first: 0x81 0x00 gives 128. A fourth
            // byte with its high bit set fails.
            v = (v << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) {
                *value = v;
                return true;
            }
        }
        return false;
    }
    const std::uint8_t* here() const { return data + at; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// Data bytes of a channel message by its status.
int dataBytes(std::uint8_t status) {
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte; other channel
    // messages carry two.
    const int kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// order counts events as they are read across all tracks, so the sort can break a tie in tick by
// file position.
struct Placed {
    std::uint64_t tick;
    std::size_t order;
    HostMidiEvent event;
};

bool parseTrack(Bytes track, int number, std::size_t* order, std::vector<Placed>* placed, std::string* why) {
    const std::string where = "track " + std::to_string(number);
    std::uint64_t tick = 0;
    // running holds the last channel status for running status; 0 means none, as at a track's
    // start and after system-exclusive data.
    std::uint8_t running = 0;
    while (!track.atEnd()) {
        std::uint32_t delta;
        if (!track.quantity(&delta)) {
            *why = where + ": a delta time runs past the end of the track or has more than four bytes";
            return false;
        }
        tick += delta;
        std::uint8_t first;
        if (!track.byte(&first)) {
            *why = where + ": an event is missing after its delta time";
            return false;
        }
        if (first == kMeta) {
            std::uint8_t type;
            std::uint32_t length;
            if (!track.byte(&type) || !track.quantity(&length) || !track.skip(length)) {
                *why = where + ": a meta event runs past the end of the track";
                return false;
            }
            // Meta events leave running status unchanged. End of track (0x2F) stops the track even
            // when bytes follow.
            if (type == 0x2F)
                break;  // end of track
            continue;
        }
        if (first == kSysEx || first == kSysExContinued) {
            std::uint32_t length;
            if (!track.quantity(&length) || !track.skip(length)) {
                *why = where + ": a system-exclusive message runs past the end of the track";
                return false;
            }
            running = 0;
            continue;
        }
        if (first > kSysEx) {
            *why = where + ": system message " + std::to_string(first) + " cannot stand in a file";
            return false;
        }
        std::uint8_t status = first;
        std::uint8_t data[2] = {0, 0};
        int have = 0;
        // A byte below 0x80 starts a message that reuses the running status: after 0x90, the bytes
        // 3C 40 form another 0x90 message.
        if (first < 0x80) {
            if (running == 0) {
                *why = where + ": a data byte stands where a status byte is needed";
                return false;
            }
            status = running;
            data[have++] = first;
        }
        running = status;
        // Every data byte must be below 0x80; for a one-byte message data2 stays 0.
        for (int need = dataBytes(status); have < need; ++have) {
            if (!track.byte(&data[have]) || data[have] >= 0x80) {
                *why = where + ": a channel message lacks its data bytes";
                return false;
            }
        }
        HostMidiEvent event;
        event.status = status;
        event.data1 = data[0];
        event.data2 = data[1];
        placed->push_back({tick, (*order)++, event});
    }
    return true;
}

}  // namespace

bool HostMidiFile::parse(const std::vector<std::uint8_t>& bytes, std::vector<HostMidiEvent>* events,
                         std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    Bytes file(bytes.data(), bytes.size());
    std::uint32_t headerLength;
    std::uint16_t format, tracks, division;
    if (!file.tag("MThd"))
        return fail("no \"MThd\" header: not a Standard MIDI File");
    // A header longer than six bytes is allowed, and its extra bytes are skipped.
    if (!file.word32(&headerLength) || headerLength < kHeaderLength || !file.word16(&format) || !file.word16(&tracks)
        || !file.word16(&division) || !file.skip(headerLength - kHeaderLength))
        return fail("the header runs past the end of the file");
    if (format > 1)
        return fail("format " + std::to_string(format) + " is not supported (only 0 and 1)");
    // With the top bit clear, division is ticks per quarter note; it must be nonzero because it is
    // the divisor below.
    if (division & 0x8000u)
        return fail("SMPTE time division is not supported (only ticks per quarter note)");
    if (division == 0)
        return fail("the time division is 0 ticks per quarter note");

    std::vector<Placed> placed;
    std::size_t order = 0;
    int found = 0;
    // Only as many tracks as the header names are read. Chunks with any other tag are skipped by
    // their length, after the four tag bytes are passed.
    while (found < tracks && !file.atEnd()) {
        const bool isTrack = file.tag("MTrk");
        std::uint32_t length;
        if (!isTrack && !file.skip(4))
            return fail("a chunk header runs past the end of the file");
        // Checking length against the bytes left keeps the track's sub-reader and the skip below
        // inside the file.
        if (!file.word32(&length) || length > file.left())
            return fail("chunk " + std::to_string(found + 1) + " runs past the end of the file");
        if (isTrack) {
            std::string why;
            if (!parseTrack(Bytes(file.here(), length), found + 1, &order, &placed, &why))
                return fail(why);
            ++found;
        }
        file.skip(length);
    }
    if (found < tracks)
        return fail("the header names " + std::to_string(tracks) + " tracks but the file holds "
                    + std::to_string(found));

    // order is unique, so events sort by tick and then by file order: at tick 0, an event from
    // track 1 comes before one from track 2.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    if (events) {
        events->clear();
        for (Placed& p : placed) {
            // With division 480, tick 960 becomes quarter 2.0.
            p.event.quarter = static_cast<double>(p.tick) / division;
            events->push_back(p.event);
        }
    }
    return true;
}

bool HostMidiFile::read(const std::string& path, std::vector<HostMidiEvent>* events, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "MIDI file '" + path + "': " + why;
        return false;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return fail(std::strerror(errno));
    // Only regular files are read, and the size limit is checked before the buffer is allocated.
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxBytes)
        return fail("too large");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return fail(std::strerror(errno));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return fail("cannot be read");
    std::string why;
    if (!parse(bytes, events, &why))
        return fail(why);
    return true;
}

// Parses QUARTER:STATUS:DATA1:DATA2, where the three bytes may be decimal or 0x-prefixed hex:
// "1.5:0x90:60:100" gives quarter 1.5, status 0x90, data1 60 and data2 100.
bool HostMidiFile::parseEvent(const std::string& text, HostMidiEvent* event) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    if (parts.size() != 4)
        return false;
    // Empty fields fail, and so do fields that start with white space, which strtod and strtol
    // would skip.
    for (const std::string& part : parts)
        if (part.empty() || std::isspace(static_cast<unsigned char>(part.front())))
            return false;

    errno = 0;
    char* end = nullptr;
    const double quarter = std::strtod(parts[0].c_str(), &end);
    // The quarter must fill its field and be finite, so "inf" fails; a negative quarter is
    // allowed.
    if (end != parts[0].c_str() + parts[0].size() || errno == ERANGE || !std::isfinite(quarter))
        return false;

    long values[3];
    for (int i = 0; i < 3; ++i) {
        const std::string& part = parts[static_cast<std::size_t>(i) + 1];
        const bool hex = part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X');
        // Signs fail, and a hex digit must follow "0x", so strtol cannot read a sign or blanks
        // there. "0x" alone is read as decimal and fails at the x.
        if (part[0] == '-' || part[0] == '+' || (hex && !std::isxdigit(static_cast<unsigned char>(part[2]))))
            return false;
        errno = 0;
        values[i] = std::strtol(part.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
        if (end != part.c_str() + part.size() || errno == ERANGE || values[i] < 0 || values[i] > 0xFF)
            return false;
    }
    // The status must have its top bit set; the data bytes may be any value up to 0xFF.
    if (values[0] < 0x80)
        return false;
    if (event) {
        event->quarter = quarter;
        event->status = static_cast<std::uint8_t>(values[0]);
        event->data1 = static_cast<std::uint8_t>(values[1]);
        event->data2 = static_cast<std::uint8_t>(values[2]);
    }
    return true;
}
