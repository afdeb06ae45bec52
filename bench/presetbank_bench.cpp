// Start-up scan of a preset folder of 128 banks x 128 presets into memory
// (ZMChunkBankManager::scanFolder), for presets of 1,024 and 4,096 words.
// The files are written once per size into a temporary folder, so the scan
// reads from the page cache. Counters: "files" scanned, "resident_MiB" the
// growth of the process's resident memory over the first scan (banks held),
// "held_MiB" the preset words held.
#include "Shared/ZMLib/Presets/ZMChunkBankManager.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace presetbank_bench {

namespace {

constexpr int kMagic = 554534;
constexpr int kBanks = 128;
constexpr int kPresets = 128;

// Resident memory of this process in KiB (VmRSS), 0 when unknown.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// A preset folder of kBanks x kPresets files of the given size, removed at exit.
class PresetTree {
public:
    explicit PresetTree(std::uint32_t words) {
        std::string pattern = (std::filesystem::temp_directory_path() / "stepcairn-bench-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (const char* made = mkdtemp(buffer.data()))
            root_ = made;
        std::vector<std::uint32_t> file(words, 0x3F000000u);
        file[0] = words;
        file[1] = 15;
        file[2] = std::bit_cast<std::uint32_t>(120.0f);
        file[3] = std::bit_cast<std::uint32_t>(44100.0f);
        file[4] = 26101977;
        file[5] = 5;
        file[6] = 15;
        file[7] = 0;
        file[8] = kMagic;
        for (int b = 0; b < kBanks; ++b) {
            const std::string bank = root_ + "/Bank " + std::to_string(b);
            std::filesystem::create_directories(bank);
            for (int p = 0; p < kPresets; ++p) {
                std::FILE* f = std::fopen((bank + "/Preset " + std::to_string(p) + ".zmS").c_str(), "wb");
                if (f == nullptr)
                    continue;
                std::fwrite(file.data(), 4, file.size(), f);
                std::fclose(f);
            }
        }
    }
    ~PresetTree() {
        std::error_code ignored;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

const PresetTree& treeOf(std::uint32_t words) {
    static std::map<std::uint32_t, std::unique_ptr<PresetTree>> trees;
    auto& tree = trees[words];
    if (!tree)
        tree = std::make_unique<PresetTree>(words);
    return *tree;
}

void BM_StartupScan(benchmark::State& state) {
    const auto words = static_cast<std::uint32_t>(state.range(0));
    const PresetTree& tree = treeOf(words);

    const long before = residentKiB();
    auto manager = std::make_unique<ZMChunkBankManager>("zmS", 3, kMagic);
    manager->scanFolder(tree.root().c_str(), false);
    const long after = residentKiB();
    std::size_t files = 0;
    for (unsigned long b = 0; b < manager->getNumBanks(); ++b)
        files += manager->getNumEntries(b);
    if (files != std::size_t(kBanks) * kPresets)
        state.SkipWithError("the scan did not find every preset");

    for (auto _ : state) {
        manager->scanFolder(tree.root().c_str(), false);
        benchmark::DoNotOptimize(manager->getChunkEntry(kBanks - 1, kPresets - 1));
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["resident_MiB"] = static_cast<double>(after - before) / 1024.0;
    state.counters["held_MiB"] = static_cast<double>(files) * words * 4 / (1024.0 * 1024.0);
}
BENCHMARK(BM_StartupScan)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(5);

// Looking a program up by bank and name in a full set of banks.
void BM_ProgramLookup(benchmark::State& state) {
    const PresetTree& tree = treeOf(1024);
    ZMChunkBankManager manager("zmS", 3, kMagic);
    manager.scanFolder(tree.root().c_str(), false);
    const std::string bank = "Bank 127";
    const std::string name = "Preset 127";
    for (auto _ : state) {
        const long b = manager.getBankIndex(bank);
        benchmark::DoNotOptimize(manager.getBankProgramIndex(static_cast<unsigned long>(b), name));
    }
}
BENCHMARK(BM_ProgramLookup);

}  // namespace

}  // namespace presetbank_bench
