/*
 * Tests ZMTableXY, a stack of ZMTable layers that share one entry count and are read by blending
 * the layer at the Y position with the next one. The fixture builds a registered 4-entry grid, and
 * grid3 raises it to 3 layers filled with 10 y + x. Snapshots compare size, every layer, name and
 * range before and after a call. Block tests write a grid with writtenWords, load the words into a
 * ZMChunk and check what read does in each readMode, with older versions, with plain table blocks
 * and with damaged input. Copy and paste tests go through the static copy helpers, which TearDown
 * empties after each test.
 */
#include "Shared/ZMLib/Grid/ZMTableXY.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zmtablexy_test {
namespace {

using testsupport::loadWords;
using testsupport::word;
using testsupport::writtenWords;

// A text as ZMChunk::addString stores it: length, bytes padded to words.
void addText(std::vector<std::uint32_t>& words, const std::string& text) {
    // The length word comes first, then the bytes: "Old" takes 1 + (3 + 3) / 4 = 2 words.
    words.push_back(static_cast<std::uint32_t>(text.size()));
    std::vector<std::uint32_t> padded((text.size() + 3) / 4, 0);
    // Only text.size() bytes are copied, so the unused bytes of the last word keep the zero the
    // vector was built with.
    std::memcpy(padded.data(), text.data(), text.size());
    words.insert(words.end(), padded.begin(), padded.end());
}

// Copies exactly size entries out of the layer's buffer, so a result can be compared by value
// after the grid changes.
std::vector<float> layerValues(const ZMTableXY& grid, unsigned long y) {
    const ZMTable* layer = grid.getLayer(y);
    return std::vector<float>(layer->buffer, layer->buffer + layer->size);
}

// Layer y, entry x = 10 y + x (range 0 ... 100).
void fillGrid(ZMTableXY& grid) {
    // Every row uses grid.size because sizes reach every layer; layer 2, entry 3 gets 23.
    for (unsigned long y = 0; y < grid.getLayerCount(); ++y)
        for (unsigned long x = 0; x < grid.size; ++x)
            grid.setValue(x, y, static_cast<float>(10 * y + x));
}

// The defaulted == compares member by member, so a change in size, layer count, any value, the
// name or either bound makes two snapshots differ.
struct Snapshot {
    std::uint64_t size;
    std::vector<std::vector<float>> layers;
    std::string name;
    float minimum, maximum;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const ZMTableXY& grid) {
    Snapshot s{grid.size, {}, grid.name, grid.minimum, grid.maximum};
    for (unsigned long y = 0; y < grid.getLayerCount(); ++y)
        s.layers.push_back(layerValues(grid, y));
    return s;
}

class TableXYTest : public testing::Test {
protected:
    // The copy helpers are statics that outlive a test; clearing them keeps a clone made under one
    // copyId from being pasted in a later test, and keeps getNumClones starting at 0.
    void TearDown() override {
        s_tableCopyHelper.clear();
        s_tableDimensionalCopyHelper.clear();
    }

    // A grid of 3 layers of 4 entries on the range 0 ... 100, filled.
    ZMTableXY& grid3() {
        // The range is set before setSizeY so the added layers carry it too, as
        // SizesReachEveryLayer checks on layer 4; relative reads then divide by 100.
        grid.maximum = 100.0f;
        grid.getLayer(0)->maximum = 100.0f;
        EXPECT_TRUE(grid.setSizeY(3));
        fillGrid(grid);
        return grid;
    }

    testsupport::EffectContext ctx;
    // The last argument false registers the grid with ctx.info, which
    // RegistrationAndLayerCountCallback counts; it starts with 4 entries and one layer.
    ZMTableXY grid{ctx.info, 4, 0, false};
};

TEST_F(TableXYTest, ReadsBlendTheCurrentLayerWithTheNext) {
    grid3();
    // At 1.25 layer 1 is current and layer 2 gets weight 0.25: entry 2 reads 0.75 × 12 + 0.25 × 22
    // = 14.5.
    grid.setPosY(1.25f);
    EXPECT_EQ(1u, grid.getCurrentLayer());
    for (unsigned long i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(0.75f * (10.0f + i) + 0.25f * (20.0f + i), grid.getValue(i)) << i;
        EXPECT_FLOAT_EQ(0.75f * (10.0f + i) + 0.25f * (20.0f + i), grid.getValue(static_cast<float>(i))) << i;
    }
    // The relative value is that blend over the range: 14.5 / 100 = 0.145.
    EXPECT_FLOAT_EQ((0.75f * 12.0f + 0.25f * 22.0f) / 100.0f, grid.getValueRelative(2ul));
    grid.setPosY(2.5f);  // no layer after the last
    // At 2.5 only layer 2 counts, so entry 3 reads 23 unblended.
    EXPECT_EQ(23.0f, grid.getValue(3ul));
    EXPECT_EQ(23.0f, grid.getValue());  // at the read position
    // Writes go to the current layer.
    grid.setValue(1ul, 55.0f);
    EXPECT_EQ(55.0f, grid.getLayer(2)->buffer[1]);
    EXPECT_EQ(11.0f, grid.getLayer(1)->buffer[1]);
}

TEST_F(TableXYTest, FewerLayersKeepTheLastOneCurrent) {
    grid3();
    grid.setPosY(2.5f);
    // Shrinking to 2 layers pulls the position from 2.5 down to just under 2, while layer 1, the
    // last one left, stays current.
    ASSERT_TRUE(grid.setSizeY(2));
    EXPECT_EQ(2.0f, grid.getPosY());  // 2 - 1e-8 in float
    EXPECT_EQ(1u, grid.getCurrentLayer());
    // Layer 1 has no layer after it, so entry 3 reads its own 13.
    EXPECT_EQ(13.0f, grid.getValue(3ul));
    // Zero layers and more than kMaxLayers are refused, and the count stays 2.
    EXPECT_FALSE(grid.setSizeY(0));
    EXPECT_FALSE(grid.setSizeY(ZMTableXY::kMaxLayers + 1));
    EXPECT_EQ(2u, grid.getLayerCount());
}

TEST_F(TableXYTest, LayerPositionsOutsideTheLayersReadZero) {
    grid3();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Positions at or past the layer count, negative, NaN or infinite read 0 in both the float and
    // the entry overloads.
    for (float y : {3.0f, 3.5f, 1e30f, -0.5f, nan, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(0.0f, grid.getValue(1.0f, y)) << y;
        EXPECT_EQ(0.0f, grid.getValue(1ul, y)) << y;
    }
    EXPECT_EQ(0.0f, grid.getValue(1.0f, 3ul));
    // y = 0.5 weighs layer 0 (1) and layer 1 (11) equally: 6.
    EXPECT_FLOAT_EQ(6.0f, grid.getValue(1.0f, 0.5f));
    EXPECT_FLOAT_EQ(6.0f, grid.getValue(1ul, 0.5f));
    EXPECT_EQ(21.0f, grid.getValue(1.0f, 2ul));
    // Entry reads by layer fall back to layer 0.
    EXPECT_EQ(1.0f, grid.getValue(1ul, 7ul));
    // Layer 0's entry 1 on range 100: 1 / 100 = 0.01.
    EXPECT_EQ(0.01f, grid.getValueRelative(1ul, 7ul));
    grid.setValue(0ul, 7ul, 99.0f);  // ignored
    grid.setValueRelative(0ul, 7ul, 0.5f);
    // Unlike setValue, the relative write with layer 7 lands in layer 0: 0.5 of range 100 gives
    // 50.
    EXPECT_EQ(50.0f, grid.getLayer(0)->buffer[0]);
}

TEST_F(TableXYTest, SizesReachEveryLayer) {
    grid3();
    // A length in bars resizes all three layers at once.
    ASSERT_TRUE(grid.setBars(1.0f, kTableReset));
    EXPECT_EQ(2756u, grid.size);
    for (unsigned long y = 0; y < 3; ++y)
        EXPECT_EQ(2756u, grid.getLayer(y)->size) << y;
    // More entries in all than a grid takes: nothing changes.
    EXPECT_FALSE(grid.setSize(ZMTable::kMaxEntries / 2, kTableKeep));
    // The refused resize leaves the layers at their old size.
    EXPECT_EQ(2756u, grid.getLayer(2)->size);
    ASSERT_TRUE(grid.setSizeY(5));
    // Layers added after a resize take the current size and the range.
    EXPECT_EQ(2756u, grid.getLayer(4)->size);
    EXPECT_EQ(100.0f, grid.getLayer(4)->maximum);
}

TEST_F(TableXYTest, TouchingMarksTheNameOnce) {
    grid.setTouched();
    // The second call finds the marker already there and adds no second one.
    grid.setTouched();
    EXPECT_EQ("Default*", grid.name);
}

TEST_F(TableXYTest, BlocksRoundTripOrFitTheReadMode) {
    grid3();
    grid.name = "Sweep";
    // The 12 value words are 3 layers × 4 entries.
    const auto words = writtenWords(grid);
    ASSERT_EQ(6u + 12u + 3u, words.size());  // the name: a length word and 5 bytes
    EXPECT_EQ(word(666555777), words[0]);
    EXPECT_EQ(word(1003), words[1]);

    // Mode 0: sizes, values and name.
    {
        // The copy starts with 9 entries and one layer; mode 0 takes size, layer count, values and
        // name from the block, so the snapshots match.
        ZMTableXY copy(ctx.info, 9, 0, true);
        ZMChunk chunk;
        loadWords(chunk, words);
        ASSERT_EQ(1, copy.read(chunk, false));
        EXPECT_EQ(snapshotOf(grid), snapshotOf(copy));
    }
    // Mode 2: the size stays, the overlap is read.
    {
        // Mode 2 keeps 2 entries and one layer and reads only layer 0's first two values, 0 and 1.
        ZMTableXY copy(ctx.info, 2, 0, true);
        copy.readMode = 2;
        ZMChunk chunk;
        loadWords(chunk, words);
        ASSERT_EQ(1, copy.read(chunk, false));
        EXPECT_EQ(2u, copy.size);
        EXPECT_EQ(1u, copy.getLayerCount());
        EXPECT_EQ((std::vector<float>{0, 1}), layerValues(copy, 0));
    }
}

TEST_F(TableXYTest, ResamplingAveragesOrRepeats) {
    struct Case {
        unsigned long stored, into;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {8, 4, {0.5f, 2.5f, 4.5f, 6.5f}}, {2, 4, {0, 0, 1, 1}}, {3, 0, {}},  // nothing to resample into
    };
    for (const Case& c : cases) {
        ZMTableXY source(ctx.info, c.stored, 0, true);
        source.maximum = 100.0f;
        fillGrid(source);
        ZMTableXY copy(ctx.info, c.into, 0, true);
        // Mode 1 resamples the stored row into the copy's own size.
        copy.readMode = 1;
        ZMChunk chunk;
        loadWords(chunk, writtenWords(source));
        // Even with no entries to fill, the read still succeeds.
        ASSERT_EQ(1, copy.read(chunk, false));
        EXPECT_EQ(c.expected, layerValues(copy, 0)) << c.stored << " into " << c.into;
    }
}

TEST_F(TableXYTest, OlderVersionsHoldRelativeValues) {
    for (int version : {1001, 1000}) {
        std::vector<std::uint32_t> words = {word(666555777), word(version), word(0.0f), word(10.0f), word(2.0f),
                                            word(2),         word(1),       word(0.5f), word(1.0f)};
        if (version == 1001)
            addText(words, "Old");
        ZMTableXY g(ctx.info, 4, 0, true);
        g.name = "Before";
        ZMChunk chunk;
        loadWords(chunk, words);
        ASSERT_EQ(1, g.read(chunk, false)) << version;
        EXPECT_EQ(version == 1001 ? "Old" : "Default", g.name);
        // The stored 0.5 and 1.0 are not taken as is: they read back as 6 and 10.
        EXPECT_EQ((std::vector<float>{6, 10}), layerValues(g, 0)) << version;
    }
}

TEST_F(TableXYTest, PlainTableBlocks) {
    grid3();
    // Layer 1 is current, so a table block writes there.
    grid.setPosY(1ul);
    // A block starting with the float 0.4 is consumed without effect.
    {
        const Snapshot before = snapshotOf(grid);
        ZMChunk chunk;
        loadWords(chunk, {0x3ECCCCCDu, word(1.0f), word(0.0f), word(2), word(0.5f), word(0.5f)});
        EXPECT_EQ(1, grid.read(chunk, false));
        // The whole 6-word block is consumed and the read reports success.
        EXPECT_EQ(0u, chunk.wordsLeft());
        EXPECT_EQ(before, snapshotOf(grid));
    }
    // Any other table block resizes every layer and writes the current one.
    ZMTable table(ctx.info, 3);
    table.maximum = 100.0f;
    for (unsigned long i = 0; i < 3; ++i)
        table.setValue(i, 40.0f + static_cast<float>(i));
    ZMChunk chunk;
    loadWords(chunk, writtenWords(table));
    ASSERT_EQ(1, grid.read(chunk, false));
    for (unsigned long y = 0; y < 3; ++y)
        EXPECT_EQ(3u, grid.getLayer(y)->size);
    EXPECT_EQ((std::vector<float>{40, 41, 42}), layerValues(grid, 1));
    // Layers other than the current one come back zeroed, not cut short: layer 0 held 0, 1, 2.
    EXPECT_EQ((std::vector<float>{0, 0, 0}), layerValues(grid, 0));
}

TEST_F(TableXYTest, DamagedBlocksAreRefusedAndChangeNothing) {
    grid3();
    const auto good = writtenWords(grid);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<std::uint32_t>> damaged;
    const std::pair<std::size_t, std::uint32_t> fields[] = {
        {4, word(-1)},  {4, word(1 << 25)}, {5, word(5000)},
        {5, word(-1)},  {4, word(1 << 30)}, {5, word(4)},  // one layer more than the words left
        {3, word(nan)}, {2, word(nan)},
    };
    // Each pair overwrites one word of an intact block.
    for (const auto& [index, value] : fields)
        damaged.push_back(good), damaged.back()[index] = value;
    // No layers, with rows longer than the words left.
    damaged.push_back(good), damaged.back()[4] = word(1 << 20), damaged.back()[5] = word(0);
    // Every cut from 1 word up to one word short of the full block.
    for (std::size_t cut = 1; cut < good.size(); ++cut)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    // For every damaged block, each read mode and both skip settings, read returns 0 and the
    // snapshot, including the 0.5 at entry 0, stays as it was.
    for (const auto& block : damaged) {
        for (std::uint64_t mode : {0u, 1u, 2u}) {
            for (bool skip : {false, true}) {
                ZMTableXY g(ctx.info, 5, 0, true);
                g.readMode = mode;
                g.setValue(0ul, 0.5f);
                const Snapshot before = snapshotOf(g);
                ZMChunk chunk;
                loadWords(chunk, block);
                EXPECT_EQ(0, g.read(chunk, skip)) << block.size() << " words, mode " << mode;
                EXPECT_EQ(before, snapshotOf(g));
            }
        }
    }
}

TEST_F(TableXYTest, PasteWithoutAClipboardTakesTheCopiedLayer) {
    grid3();
    grid.setPosY(2ul);
    // No copyId is set here, so no clone is stored; copy and paste work on the grid's own layers.
    grid.copy(1, 3);
    grid.setPosY(0ul);
    grid.paste(1, 2);  // the range is not used
    EXPECT_EQ(layerValues(grid, 2), layerValues(grid, 0));
    grid.setPosY(1ul);
    grid.doDimensionalCopy(0, 0);
    grid.setPosY(0ul);
    grid.doDimensionalPaste(0, 0);
    EXPECT_EQ(layerValues(grid, 1), layerValues(grid, 0));
    EXPECT_EQ(0u, s_tableCopyHelper.getNumClones());
}

TEST_F(TableXYTest, PasteFromTheClipboardRepeatsTheCopiedRange) {
    grid3();
    grid.copyId = 7;
    grid.setPosY(2ul);
    const std::size_t modules = ctx.info.initModules.size();
    grid.copy(1, 3);                                  // entries 21, 22
    // The clone lands in s_tableCopyHelper under copyId 7, not in ctx.info.
    EXPECT_EQ(modules, ctx.info.initModules.size());  // the clone is not registered
    ASSERT_EQ(1u, s_tableCopyHelper.getNumClones());
    grid.setPosY(0ul);
    grid.paste(0, 0);
    // paste(0, 0) fills all 4 entries of layer 0 by repeating 21, 22.
    EXPECT_EQ((std::vector<float>{21, 22, 21, 22}), layerValues(grid, 0));
    grid.setPosY(1ul);
    grid.paste(1, 2);
    // paste(1, 2) writes only entry 1 of layer 1.
    EXPECT_EQ((std::vector<float>{10, 21, 12, 13}), layerValues(grid, 1));
    grid.copyId = 8;  // no clone under this id
    grid.paste(0, 0);
    EXPECT_EQ((std::vector<float>{10, 21, 12, 13}), layerValues(grid, 1));
}

TEST_F(TableXYTest, DimensionalPasteFillsALayerGroup) {
    grid.maximum = 100.0f;
    grid.getLayer(0)->maximum = 100.0f;
    ASSERT_TRUE(grid.setSizeY(4));
    fillGrid(grid);
    // Group size 2 splits the 4 layers into {0, 1} and {2, 3}.
    grid.layerGroupSize = 2;
    grid.dimensionalCopyId = 3;
    grid.setPosY(1ul);  // the clone starts at layer 0 of the group
    grid.doDimensionalCopy(0, 0);
    grid.setPosY(3ul);  // pastes into layers 2 and 3
    grid.doDimensionalPaste(0, 0);
    EXPECT_EQ(layerValues(grid, 0), layerValues(grid, 2));
    EXPECT_EQ(layerValues(grid, 1), layerValues(grid, 3));
    grid.layerGroupSize = 0;  // nothing happens
    grid.setPosY(0ul);
    grid.setValue(0ul, 99.0f);
    grid.doDimensionalPaste(0, 0);
    // With group size 0, layer 0 keeps its 99.
    EXPECT_EQ(99.0f, grid.getLayer(0)->buffer[0]);
}

TEST_F(TableXYTest, RegistrationAndLayerCountCallback) {
    const std::size_t before = ctx.info.initModules.size();
    {
        ZMTableXY registered(ctx.info, 4, 0, false);
        ZMTableXY unregistered(ctx.info, 4, 0, true);
        // Only the grid built with false registers, and a clone does not register either.
        EXPECT_EQ(before + 1, ctx.info.initModules.size());
        ZMInitInterface* clone = registered.createClone();
        EXPECT_EQ(before + 1, ctx.info.initModules.size());
        delete clone;
    }
    // Both grids leaving scope take the registered count back down.
    EXPECT_EQ(before, ctx.info.initModules.size());

    int calls = 0;
    ZMTableXY::LayerCountCallback callback{[](void* c) { ++*static_cast<int*>(c); }, &calls};
    grid.layerCountCallback = &callback;
    grid.setSizeY(3);
    grid.setSizeY(3);
    grid.setSizeY(2);
    // The callback fires only when the count changes: 1 to 3, then 3 to 2; the repeated 3 does not
    // count.
    EXPECT_EQ(2, calls);
    // Reset so the fixture grid keeps no pointer to this local callback.
    grid.layerCountCallback = nullptr;
}

TEST_F(TableXYTest, CloneCopiesLayersAndAlignsTheCurrentLayer) {
    grid3();
    grid.layerGroupSize = 2;
    grid.copyId = 4;
    grid.setPosY(1ul);
    // The clone is unregistered, carries copyId and all layers, and starts at the first layer of
    // its group: position 1 with group size 2 gives layer 0.
    auto* clone = dynamic_cast<ZMTableXY*>(grid.createClone());
    ASSERT_NE(nullptr, clone);
    EXPECT_TRUE(clone->notRegistered);
    EXPECT_EQ(0u, clone->getCurrentLayer());
    EXPECT_EQ(4, clone->copyId);
    for (unsigned long y = 0; y < 3; ++y)
        EXPECT_EQ(layerValues(grid, y), layerValues(*clone, y));
    delete clone;
}

TEST_F(TableXYTest, GridCommandsActOnTheCurrentLayer) {
    grid3();
    grid.setPosY(1ul);
    grid.doDimensionalLeftShift(0, 0);
    // The left shift rotates layer 1, moving 10 from the front to the end.
    EXPECT_EQ((std::vector<float>{11, 12, 13, 10}), layerValues(grid, 1));
    grid.doDimensionalRightShift(0, 0);
    EXPECT_EQ((std::vector<float>{10, 11, 12, 13}), layerValues(grid, 1));
    grid.doFullInit();
    // doFullInit zeros only the current layer; layer 2 keeps 20 ... 23.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), layerValues(grid, 1));
    EXPECT_EQ((std::vector<float>{20, 21, 22, 23}), layerValues(grid, 2));
    grid.doDimensionalRandomize();
    EXPECT_EQ((std::vector<float>{20, 21, 22, 23}), layerValues(grid, 2));
    // Randomizing also touches only layer 1, and leaves it no longer all zero.
    EXPECT_NE((std::vector<float>{0, 0, 0, 0}), layerValues(grid, 1));
    EXPECT_EQ(1, grid.getYChange());
}

}  // namespace

}  // namespace zmtablexy_test
