#pragma once
// The slice sampler's test fixture: a sampler on its own system information
// (block 64, 44.1 kHz), a temporary folder with user preferences, and the
// files and blocks the tests build.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/SliceFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace slicetest {

constexpr int kBlock = 64;

// The words a writer puts into a chunk, cursor left at 0.
template <typename Writer>
void fill(ZMChunk& c, Writer&& writer) {
    c.beginCountPass();
    writer(c);
    ASSERT_TRUE(c.beginWritePass());
    c.setCursor(0);
    writer(c);
    c.setCursor(0);
}

// A layer record of a hand-built block.
struct Record {
    std::vector<std::uint32_t> markers = std::vector<std::uint32_t>(17, 0);
    std::uint32_t count = 0;
    std::uint32_t start = 0, end = 0;
    const char* path = "empty";
    std::vector<unsigned char> bytes;
};

// A block of the version with the records (missing ones empty).
inline void block(ZMChunk& c, int version, const std::vector<Record>& records, int tag = ZMSliceSampler::kTag) {
    fill(c, [&](ZMChunk& w) {
        w.addInt(tag);
        w.addInt(version);
        for (int l = 0; l < 16; ++l) {
            const Record r = l < static_cast<int>(records.size()) ? records[static_cast<std::size_t>(l)] : Record{};
            for (std::uint32_t m : r.markers)
                w.addInt(static_cast<int>(m));
            w.addInt(static_cast<int>(r.count));
            if (version >= 3) {
                w.addInt(static_cast<int>(r.start));
                w.addInt(static_cast<int>(r.end));
            }
            w.addString(r.path);
            if (version >= 4 && std::string(r.path) != "empty")
                w.addBytes(r.bytes.empty() ? nullptr : r.bytes.data(), r.bytes.size());
        }
    });
}

class SliceSamplerTest : public ::testing::Test {
protected:
    // A folder below the temporary one (created), ending in "/".
    std::string folder(const std::string& rel) {
        const std::string p = dir.file(rel);
        std::filesystem::create_directories(p);
        return p + "/";
    }
    std::string clickFile(const std::string& name, std::uint64_t frames, const std::vector<std::uint64_t>& at,
                          std::uint32_t rate = 44100) {
        const std::string p = dir.file(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        testsupport::writeClicks(p, frames, at, rate);
        return p;
    }
    std::string rampFile(const std::string& name, std::uint64_t frames, std::uint32_t rate = 44100) {
        const std::string p = dir.file(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        testsupport::writeRamp(p, frames, rate);
        return p;
    }
    std::vector<std::uint64_t> markersOf(int layer) const {
        std::vector<std::uint64_t> m;
        for (std::uint64_t k = 0; k < s->markerCount[layer].load(); ++k)
            m.push_back(s->markers[layer][k].load());
        return m;
    }
    void setMarkers(int layer, const std::vector<std::uint64_t>& m) {
        for (std::size_t k = 0; k < m.size(); ++k)
            s->markers[layer][k].store(m[k]);
        s->markerCount[layer].store(m.size());
    }
    // Blocks of the sampler's output; the left channel of each.
    std::vector<float> play(int blocks) {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b) {
            s->process();
            out.insert(out.end(), s->outLeft, s->outLeft + kBlock);
        }
        return out;
    }
    int activeVoices() const {
        int n = 0;
        for (const auto& v : s->voices)
            n += v.active.load() ? 1 : 0;
        return n;
    }

    testsupport::ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues values{"SliceSamplerTest"};
    testsupport::TempDir dir;
    ZMMemoryManager memory;
    ZMSystemInfo info{kBlock, &memory, nullptr, nullptr};
    std::unique_ptr<ZMSliceSampler> s = std::make_unique<ZMSliceSampler>(info, 0, false);
};

}  // namespace slicetest
