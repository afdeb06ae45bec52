// The preset index of 128 banks x 128 presets of about 8 KB (each with a
// description), written once into a temporary preset root: rebuilding the
// database file (createDatabaseFile), reading it (readDatabaseFile) and
// indexing the tree without it (readDirect, which opens every preset). The
// files are read from the page cache. "Rebuild/foreign" rebuilds the same
// tree with a 64 MB foreign file (sparse) in one bank, which the rebuild
// judges by its header alone ("Rebuild/foreign/1"; "/0" without it).
// Counters: "presets" indexed.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "bench/temp_home.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace preset_database_bench {

namespace {

constexpr int kBanks = 128;
constexpr int kPresets = 128;
constexpr std::uint32_t kPresetWords = 2048;  // 8 KB
constexpr off_t kForeignBytes = off_t{64} << 20;

// The words of one preset: the header, a description, then a body.
std::vector<std::uint32_t> presetWords(int bank, int preset) {
    ZMPresetDescription d;
    d.author = "Author " + std::to_string(bank % 7);
    d.text1 = "Warm";
    d.text2 = "Pad";
    d.text3 = preset % 2 ? "Soft" : "Wide";
    d.tag = "Tag " + std::to_string(preset % 5);
    d.rating = preset % 6;
    const auto write = [&](ZMChunk& c) {
        c.writeHeader(ZMChunk::kFormatWithDescription);
        d.addToChunk(c);
        while (c.getCursor() < kPresetWords)
            c.addInt(0x3F000000);
    };
    ZMChunk chunk;
    chunk.beginCountPass();
    write(chunk);
    if (!chunk.beginWritePass())
        return {};
    write(chunk);  // the header step takes the counted words as the total
    return std::vector<std::uint32_t>(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

// The preset root, its database file written once; with or without the
// foreign file in bank 0.
struct Tree {
    Tree() {
        ZMLIB::setApplicationName("Stepcairn");
        root = home.root + "/presets/";
        for (int b = 0; b < kBanks; ++b) {
            const std::string bank = root + "Bank " + std::to_string(b) + "/";
            std::filesystem::create_directories(bank);
            for (int p = 0; p < kPresets; ++p) {
                const std::vector<std::uint32_t> words = presetWords(b, p);
                if (std::FILE* f = std::fopen((bank + "Preset " + std::to_string(p) + ".zmS").c_str(), "wb")) {
                    std::fwrite(words.data(), 4, words.size(), f);
                    std::fclose(f);
                }
            }
        }
        setkeyvalue("presetpath0", root.c_str());
        ZMPresetStorage storage;
        storage.createDatabaseFile();
    }
    void setForeign(bool present) {
        const std::string path = root + "Bank 0/Take.wav";
        if (!present) {
            std::filesystem::remove(path);
            return;
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return;
        const char riff[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'};
        if (::write(fd, riff, sizeof riff) != static_cast<ssize_t>(sizeof riff) || ::ftruncate(fd, kForeignBytes) != 0)
            std::filesystem::remove(path);
        ::close(fd);
    }

    BenchTempHome home;
    std::string root;
};

Tree& tree() {
    static Tree t;
    return t;
}

void Rebuild(benchmark::State& state) {
    Tree& t = tree();
    t.setForeign(state.range(0) != 0);
    for (auto _ : state) {
        ZMPresetStorage storage;
        storage.createDatabaseFile();
    }
    t.setForeign(false);
    ZMPresetStorage check;
    check.readDatabaseFile();
    if (check.presetCount != std::uint32_t(kBanks) * kPresets)
        state.SkipWithError("the database does not list every preset");
    state.counters["presets"] = check.presetCount;
}
BENCHMARK(Rebuild)
    ->Name("PresetDatabase/Rebuild/foreign")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void ReadDatabase(benchmark::State& state) {
    tree();
    std::uint32_t presets = 0;
    for (auto _ : state) {
        ZMPresetStorage storage;
        storage.readDatabaseFile();
        presets = storage.presetCount;
    }
    if (presets != std::uint32_t(kBanks) * kPresets)
        state.SkipWithError("the database does not list every preset");
    state.counters["presets"] = presets;
}
BENCHMARK(ReadDatabase)->Name("PresetDatabase/ReadDatabaseFile")->Unit(benchmark::kMillisecond)->Iterations(10);

void ReadDirect(benchmark::State& state) {
    tree();
    std::uint32_t presets = 0;
    for (auto _ : state) {
        ZMPresetStorage storage;
        storage.extension = "zmS";
        storage.readDirect();
        presets = storage.presetCount;
    }
    if (presets != std::uint32_t(kBanks) * kPresets)
        state.SkipWithError("the scan did not index every preset");
    state.counters["presets"] = presets;
}
BENCHMARK(ReadDirect)->Name("PresetDatabase/ReadDirect")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

}  // namespace preset_database_bench
