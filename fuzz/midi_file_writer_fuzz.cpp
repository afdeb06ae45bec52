// Events made from the input (eight bytes each: status, two data bytes and a
// position), closed with finishNoteOn and written as a Standard MIDI File
// that must parse, with no variable-length quantity longer than four bytes.
#include "Host/HostMidiFile.h"
#include "Shared/ZMLib/Midi/ZMMidiFile.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <string>
#include <vector>

using fuzzsupport::require;

namespace {

// Walks a track's events and checks every delta's length.
void checkDeltas(const std::vector<unsigned char>& bytes) {
    std::size_t at = 14;
    while (at + 8 <= bytes.size()) {
        const std::size_t length = (std::size_t(bytes[at + 4]) << 24) | (std::size_t(bytes[at + 5]) << 16)
                                   | (std::size_t(bytes[at + 6]) << 8) | bytes[at + 7];
        std::size_t p = at + 8;
        const std::size_t end = p + length;
        require(end <= bytes.size(), "track lengths fit the file");
        while (p < end) {
            int n = 0;
            while (p < end && (bytes[p] & 0x80) != 0) {
                ++p;
                ++n;
            }
            require(n < 4, "deltas take at most four bytes");
            ++p;  // last byte of the delta
            if (p >= end)
                break;
            const unsigned char status = bytes[p];
            if (status == 0xFF) {
                p += 3 + bytes[p + 2];
                continue;
            }
            const int kind = status & 0xF0;
            p += kind == 0xC0 || kind == 0xD0 ? 2 : 3;
        }
        at = end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 14)
        return 0;
    ZMMidiFile file(120, 64.0, 96);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        std::memcpy(e.midiData, data + i, 3);
        float position;
        std::memcpy(&position, data + i + 4, 4);
        file.addEvent(&e, position);
    }
    file.finishNoteOn(64.0);
    static testsupport::TempDir dir;
    const std::string path = dir.file("take.mid");
    require(file.writeFile(path.c_str()), "a recording is written");
    const std::vector<unsigned char> bytes = testsupport::readFileBytes(path);
    std::vector<HostMidiEvent> events;
    std::string error;
    require(HostMidiFile::parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &events, &error),
            "the file parses");
    checkDeltas(bytes);
    return 0;
}
