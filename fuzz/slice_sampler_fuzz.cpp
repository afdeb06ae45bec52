// The slice sampler's readers of outside data. By the first byte the rest
// of the input is either a saved "sdcm" block read into a sampler with two
// sliced layers (even) or an audio file loaded and sliced into layer 2
// (odd). A refused block changes nothing; after anything accepted every
// ready layer's markers and range lie inside its sample, and every slice,
// the whole range and a preview play finite blocks.
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/SliceFiles.h"

#include <cmath>
#include <string>
#include <vector>

using fuzzsupport::require;

namespace {

// The block size given to ZMSystemInfo, and the number of output samples checked after each
// process call.
constexpr int kBlock = 128;

// Built once per process and reused: 9000 frames with clicks at 900, 3000 and 6100, written the
// same on both channels.
const std::string& fixedSample() {
    static const std::string path = [] {
        const std::string p = fuzzsupport::writeScratchFile("Fixed.wav", nullptr, 0, "slicer");
        const std::vector<float> x = testsupport::clicks(9000, {900, 3000, 6100});
        testsupport::writeSliceWav(p, x, x);
        return p;
    }();
    return path;
}

// A plain-value snapshot of one layer, used to show that a refused block left every field as it
// was.
struct LayerState {
    bool ready;
    std::uint64_t count, start, end, slot;
    std::vector<std::uint64_t> markers;
    std::string path;
};

// Loads each atomic into a plain value so that two snapshots can be compared.
std::vector<LayerState> stateOf(const ZMSliceSampler& s) {
    std::vector<LayerState> layers;
    for (int l = 0; l < ZMSliceSampler::kLayers; ++l) {
        LayerState st{s.layerReady[l].load(), s.markerCount[l].load(), s.rangeStart[l].load(),
                      s.rangeEnd[l].load(),   s.layerSlot[l],          {},
                      s.layerPaths[l]};
        for (const auto& m : s.markers[l])
            st.markers.push_back(m.load());
        layers.push_back(st);
    }
    return layers;
}

// Walks the layers of a; both snapshots come from stateOf, so each holds kLayers entries.
bool same(const std::vector<LayerState>& a, const std::vector<LayerState>& b) {
    for (std::size_t l = 0; l < a.size(); ++l)
        if (a[l].ready != b[l].ready || a[l].count != b[l].count || a[l].start != b[l].start || a[l].end != b[l].end
            || a[l].slot != b[l].slot || a[l].markers != b[l].markers || a[l].path != b[l].path)
            return false;
    return true;
}

// For each ready layer this checks the marker and range rules, then plays the layer and checks
// that the output stays finite.
void checkAndPlay(ZMSliceSampler& s) {
    for (int l = 0; l < ZMSliceSampler::kLayers; ++l) {
        if (!s.layerReady[l].load())
            continue;
        const std::uint64_t frames = s.frameCount[l];
        const std::uint64_t count = s.markerCount[l].load();
        // The marker count is bounded by 17.
        require(count <= 17, "at most 17 markers");
        for (std::uint64_t k = 0; k < count; ++k) {
            require(s.markers[l][k].load() <= frames, "markers inside the sample");
            // Each marker must be no smaller than the one before it; the first marker has nothing
            // to compare against.
            require(k == 0 || s.markers[l][k - 1].load() <= s.markers[l][k].load(), "markers sorted");
        }
        require(s.rangeStart[l].load() < s.rangeEnd[l].load() && s.rangeEnd[l].load() <= frames,
                "the range inside the sample");
        s.setYLayer(static_cast<unsigned long>(l));
        // Triggers 19 slices, k = 0 to 18, with the second argument running from -9 to +9 and the
        // flag set on odd k.
        for (unsigned long k = 0; k < 19; ++k)
            s.trigger(k, static_cast<float>(k) - 9.0f, 0.2f, 0.2f, 1.0f, 0.5f, k % 2 == 1, -1.0f);
        // Previews the last marker's slice: with 4 markers it previews slice 3, and with none it
        // previews slice 0.
        s.previewSlice.store(static_cast<float>(count > 0 ? count - 1 : 0));
        for (int b = 0; b < 4; ++b) {
            s.process();
            for (int i = 0; i < kBlock; ++i)
                require(std::isfinite(s.outLeft[i]) && std::isfinite(s.outRight[i]), "finite blocks");
        }
        // Fades every voice and runs one block before the next layer is played.
        s.trigger(ZMSliceSampler::kFadeAll, 0, 0, 0, 0, 0, false, 0);
        s.process();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size < 1 || size > 1 << 16)
        return 0;
    const std::string& sample = fixedSample();
    ZMMemoryManager memory;
    ZMSystemInfo info(kBlock, &memory, nullptr, nullptr);
    ZMSliceSampler s(info, 0, true);
    // Any wait the sampler makes through sleepOneMs returns at once.
    s.sleepOneMs = [] {};
    // Layer 0 is loaded and then sliced by doMathSlice, and layer 1 is loaded, so a block read
    // starts from two ready layers.
    require(s.loadFile(sample.c_str(), false, 0), "the fixed sample loads");
    s.doMathSlice();
    s.setYLayer(1);
    require(s.loadFile(sample.c_str(), false, 1), "the fixed sample loads twice");
    // Y layer 0 is selected again before the fuzzed input is applied.
    s.setYLayer(0);

    if (data[0] % 2 == 0) {
        const std::vector<LayerState> before = stateOf(s);
        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data + 1, size - 1);
        const int result = s.read(chunk, false);
        require(result == 1 || result == 2 || result == 3, "read answers 1, 2 or 3");
        // Only result 1 counts as accepted; results 2 and 3 must leave every layer snapshot
        // identical.
        if (result != 1) {
            require(same(before, stateOf(s)), "a refused block changes nothing");
            return 0;
        }
    } else {
        const std::string path = fuzzsupport::writeScratchFile("Input.wav", data + 1, size - 1, "slicer");
        s.setYLayer(2);
        // Whether this load succeeds is not checked; checkAndPlay covers whichever layers are
        // ready afterwards.
        s.loadFile(path.c_str(), false, 2);
    }
    checkAndPlay(s);
    return 0;
}
