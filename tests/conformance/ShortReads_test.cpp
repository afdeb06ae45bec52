// Every file reader against files that end early. The readers take the file's
// size and read it whole in one call, so a reader that is handed its data in
// pieces of 17 bytes sees, when the pieces stop, a file that ends at a
// multiple of 17 bytes. For each reader (preset files, MIDI program lists,
// controller maps, the host's state files and MIDI files) every such cut of a
// real file is refused with what was loaded before left byte-identical, and
// the file put together from all its 17-byte pieces reads to the same state as
// the file written in one piece.
#include "tests/conformance/ConformanceRig.h"

#include "Host/HostMidiFile.h"
#include "Host/HostStateFile.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMDynamicWriteChunk.h"
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using conformance::Rig;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPiece = 17;

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the first length bytes of data as path, 17 bytes per write.
void writeInPieces(const std::string& path, const Bytes& data, std::size_t length) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    for (std::size_t at = 0; at < length; at += kPiece)
        ASSERT_EQ(std::min(kPiece, length - at), std::fwrite(data.data() + at, 1, std::min(kPiece, length - at), f));
    ASSERT_EQ(0, std::fclose(f));
}

Bytes stateOf(ZMUniClient& client) {
    ZMChunk chunk;
    EXPECT_TRUE(client.save(chunk, true));
    const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.getWords());
    return Bytes(p, p + chunk.getBlockBytes());
}

// One reader: a real file, a way to read a file into the thing it loads,
// and that thing's state as bytes.
struct Reader {
    const char* name;
    Bytes file;
    std::function<bool(const std::string& path)> read;  // true when the file was taken
    std::function<Bytes()> state;
};

class ShortReads : public ::testing::Test {
protected:
    void SetUp() override {
        instance = rig.start();
        ASSERT_TRUE(instance);
        dir = std::filesystem::temp_directory_path()
              / ("stepcairn-short-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                 + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }

    // Every cut of the reader's file at a multiple of 17 bytes is refused and
    // changes nothing; the whole file, written in 17-byte pieces, loads to
    // the state the file read in one piece gives.
    void check(Reader& r, const std::string& file, const Bytes& wholeState) {
        ASSERT_GT(r.file.size(), kPiece) << r.name;
        const Bytes before = r.state();
        for (std::size_t length = 0; length < r.file.size(); length += kPiece) {
            writeInPieces(file, r.file, length);
            EXPECT_FALSE(r.read(file)) << r.name << ": a file cut at " << length << " of " << r.file.size()
                                       << " bytes was taken";
            ASSERT_EQ(before, r.state()) << r.name << ": a file cut at " << length << " bytes changed the state";
        }
        writeInPieces(file, r.file, r.file.size());
        EXPECT_TRUE(r.read(file)) << r.name;
        EXPECT_EQ(wholeState, r.state()) << r.name;
    }

    Rig rig;
    std::unique_ptr<AAXHostInstance> instance;
    std::filesystem::path dir;
};

// A state that differs from the defaults everywhere the files reach.
void randomise(ZMUniClient& client, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int p = 10; p < ZMUniClient::kNumParams; ++p)
        client.setParameter(p, unit(random));
    conformance::patternAllLanes(client);
}

TEST_F(ShortReads, PresetFilesCutAnywhereAreRefused) {
    ZMUniClient& client = Rig::clientOf(*instance);
    randomise(client, 1);
    const std::string file = path("Preset.zmS");
    ASSERT_TRUE(client.save(const_cast<char*>(file.c_str())));
    Reader r{"preset file", readAll(file),
             [&](const std::string& p) { return client.load(const_cast<char*>(p.c_str())) == 1; },
             [&] { return stateOf(client); }};
    ASSERT_TRUE(r.read(file));
    const Bytes whole = r.state();
    randomise(client, 2);
    check(r, file, whole);
}

TEST_F(ShortReads, ControllerMapFilesCutAnywhereAreRefused) {
    ZMUniClient& client = Rig::clientOf(*instance);
    for (int i = 0; i < 12; ++i)
        client.controllerLists[i * 9].push_back(10 + i);
    for (int i = 0; i < 6; ++i)
        client.noteLists[36 + i].push_back(20 + i);
    client.playRemoteNote = 60;
    const std::string file = path("Map.zmm");
    client.exportMidiCCMap(const_cast<char*>(file.c_str()));
    auto lists = [&] {
        ZMDynamicWriteChunk chunk;
        client.exportMidiCCMap(chunk);
        const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.getWords());
        return Bytes(p, p + std::size_t(chunk.getCursor()) * 4);
    };
    const Bytes whole = lists();
    // Other learned lists, for the cut files to leave alone.
    for (auto& l : client.controllerLists)
        l.clear();
    for (auto& l : client.noteLists)
        l.clear();
    client.controllerLists[1].push_back(5);
    client.playRemoteNote = 48;
    Reader r{"controller map", readAll(file),
             [&](const std::string& p) {
                 const Bytes old = lists();
                 client.importMidiCCMap(const_cast<char*>(p.c_str()));
                 return lists() != old;
             },
             lists};
    check(r, file, whole);
}

TEST_F(ShortReads, ProgramListFilesCutAnywhereAreRefused) {
    ZMUniClient& client = Rig::clientOf(*instance);
    ZMMidiPrgList written;
    for (int slot : {0, 5, 127}) {
        randomise(client, static_cast<std::uint32_t>(slot + 3));
        ZMChunk state;
        ASSERT_TRUE(client.save(state, false));
        ASSERT_TRUE(written.storeWords(slot, state.getWords(), state.getBlockWords()));
        written.setName(slot, "slot " + std::to_string(slot));
    }
    const std::string file = path("List.zmmp");
    ASSERT_TRUE(written.write(file.c_str()));
    auto contents = [](ZMMidiPrgList& list) {
        ZMDynamicWriteChunk chunk;
        list.write(chunk);
        const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.getWords());
        return Bytes(p, p + std::size_t(chunk.getCursor()) * 4);
    };
    ZMMidiPrgList whole;
    ASSERT_EQ(1, whole.read(file.c_str()));
    ZMMidiPrgList list;
    ASSERT_TRUE(list.storeWords(3, written.getChunk(0)->getWords(), written.getWordCount(0)));
    Reader r{"program list", readAll(file), [&](const std::string& p) { return list.read(p.c_str()) == 1; },
             [&] { return contents(list); }};
    check(r, file, contents(whole));
}

TEST_F(ShortReads, HostStateFilesCutAnywhereAreRefused) {
    ZMUniClient& client = Rig::clientOf(*instance);
    randomise(client, 9);
    Bytes chunk;
    ASSERT_EQ(kAAXSuccess, instance->getChunk(&chunk));
    const std::string file = path("state.scstate");
    std::string error;
    ASSERT_TRUE(HostStateFile::write(file, chunk, &error)) << error;
    // As the command-line host loads a state: read the file, then set it.
    auto load = [&](const std::string& p) {
        Bytes bytes;
        return HostStateFile::read(p, &bytes, nullptr) && instance->setChunk(bytes) == kAAXSuccess;
    };
    ASSERT_TRUE(load(file));
    auto state = [&] {
        Bytes bytes;
        EXPECT_EQ(kAAXSuccess, instance->getChunk(&bytes));
        return bytes;
    };
    const Bytes whole = state();
    randomise(client, 10);
    Reader r{"host state file", readAll(file), load, state};
    check(r, file, whole);
}

TEST_F(ShortReads, MidiFilesCutAnywhereAreRefused) {
    // Format 1, two tracks, 96 ticks per quarter: notes, a controller and
    // program changes with running status.
    Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
    const Bytes tracks[] = {
        {0x00, 0x90, 60, 100, 0x30, 60, 0, 0x00, 0xB0, 7, 90, 0x60, 0xC0, 3, 0x00, 0xFF, 0x2F, 0x00},
        {0x10, 0x91, 64, 80, 0x20, 0x81, 64, 0, 0x81, 0x00, 0xC1, 5, 0x00, 0xFF, 0x2F, 0x00},
    };
    for (const Bytes& t : tracks) {
        midi.insert(midi.end(), {'M', 'T', 'r', 'k', 0, 0, 0, static_cast<std::uint8_t>(t.size())});
        midi.insert(midi.end(), t.begin(), t.end());
    }
    auto asBytes = [](const std::vector<HostMidiEvent>& events) {
        Bytes b;
        for (const HostMidiEvent& e : events) {
            const auto* q = reinterpret_cast<const std::uint8_t*>(&e.quarter);
            b.insert(b.end(), q, q + sizeof e.quarter);
            b.insert(b.end(), {e.status, e.data1, e.data2});
        }
        return b;
    };
    std::vector<HostMidiEvent> whole;
    std::string error;
    ASSERT_TRUE(HostMidiFile::parse(midi, &whole, &error)) << error;
    ASSERT_EQ(7u, whole.size());
    std::vector<HostMidiEvent> events = {HostMidiEvent{1.0, 0x90, 1, 1}};
    Reader r{"MIDI file", midi,
             [&](const std::string& p) {
                 std::vector<HostMidiEvent> got;
                 std::string why;
                 if (!HostMidiFile::read(p, &got, &why)) {
                     EXPECT_FALSE(why.empty());
                     return false;
                 }
                 events = got;
                 return true;
             },
             [&] { return asBytes(events); }};
    check(r, path("song.mid"), asBytes(whole));
}

}  // namespace
