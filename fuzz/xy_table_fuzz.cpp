// A stored XY-table block (or a plain table block) read into a grid in each
// read mode and with skip. A refused block changes nothing; an accepted one
// leaves sizes within the limits and every layer of the grid's size.
#include "Shared/ZMLib/Grid/ZMTableXY.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/EffectContext.h"

#include <string>
#include <vector>

using fuzzsupport::require;

namespace {

struct State {
    std::vector<std::vector<float>> layers;
    std::uint64_t size;
    std::string name;
    bool operator==(const State&) const = default;
};

State stateOf(const ZMTableXY& grid) {
    State s{{}, grid.size, grid.name};
    for (unsigned long y = 0; y < grid.getLayerCount(); ++y) {
        const ZMTable* layer = grid.getLayer(y);
        s.layers.emplace_back(layer->buffer, layer->buffer + (layer->buffer ? layer->size + 1 : 0));
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    testsupport::EffectContext ctx;
    for (std::uint64_t mode : {0u, 1u, 2u, 3u}) {
        const bool skip = mode == 3;
        ZMTableXY grid(ctx.info, 6, 0, true);
        grid.readMode = skip ? 0 : mode;
        grid.setSizeY(2);
        for (unsigned long x = 0; x < 6; ++x)
            grid.setValue(x, 1ul, 0.125f * static_cast<float>(x));
        const State before = stateOf(grid);

        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data, size);
        const bool accepted = grid.read(chunk, skip) == 1;
        if (!accepted || skip) {
            require(stateOf(grid) == before, "a refused or skipped block changes nothing");
            continue;
        }
        require(grid.getLayerCount() >= 1 && grid.getLayerCount() <= ZMTableXY::kMaxLayers, "layer count in range");
        require(grid.size * grid.getLayerCount() <= ZMTable::kMaxEntries, "entries in all within the limit");
        for (unsigned long y = 0; y < grid.getLayerCount(); ++y)
            require(grid.getLayer(y)->size == grid.size, "every layer has the grid's size");
        // A plain table block resizes in every mode; an XY block only in mode 0.
        if (mode != 0 && fuzzsupport::wordAt(data, size, 0) == static_cast<std::uint32_t>(ZMTableXY::kChunkTag))
            require(grid.size == 6, "read modes 1 and 2 keep the size");
        grid.setPosY(0.5f);
        grid.getValue(1.5f);
        grid.getValue(2.0f, 0.25f);
    }
    return 0;
}
