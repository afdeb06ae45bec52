#include "Shared/ZMLib/GUI/Slicer/ZMAudioSliceView.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "tests/Shared/ZMLib/GUI/Slicer/SliceViewRig.h"

#include <filesystem>

using namespace sliceviews;
using testsupport::dragView;
using testsupport::pressView;
using testsupport::releaseView;

namespace {

constexpr CColor kCursor{237, 251, 255, 255};

// A detail strip 424 x 93 at the frame's top-left on a ramp file with the
// range 2000 ... 42000: clicks map 100 frames to a pixel (frame p at x 12 +
// (p - 2000) / 100; the tests click where that fraction of the width is
// exact in binary); markers every 4000 frames from 2000 on map to x =
// (m - 2000) x 399 / 40000. Clicks above y 73 preview, below move markers.
struct DetailRig : Rig {
    DetailRig() {
        view = new ZMAudioSliceView(CRect(0, 0, kStripWidth, 93), &listener, 1, frame(), &sampler);
        frame()->addView(view);
        loadRamp();
        setRange(2000, 42000);
        setMarkers(evenMarkers());
    }
    static CCoord xOf(std::int64_t p) { return 12 + (p - 2000) / 100; }
    static CCoord markerX(std::uint64_t m) { return static_cast<CCoord>((m - 2000) * 399 / 40000); }
    ZMAudioSliceView* view;
};

TEST(ZMAudioSliceView, ATopClickPreviewsTheSliceUnderIt) {
    DetailRig r;
    // Also the row just above the 20-pixel marker band at the bottom.
    EXPECT_EQ(pressView(r.view, DetailRig::xOf(9000), 72), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(r.sampler.previewSlice.load(), 1.0f);
    EXPECT_EQ(pressView(r.view, DetailRig::xOf(17000), 10), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(r.sampler.previewSlice.load(), 3.0f);
    // Nothing is pressed: a drag moves no marker.
    const auto before = r.markers();
    dragView(r.view, DetailRig::xOf(27000), 10);
    EXPECT_EQ(r.markers(), before);
    EXPECT_EQ(r.listener.changes, 0);
    EXPECT_EQ(r.undoEntries(), 0u);
    // The next block plays slice 3: frames from 14000 on, after the fade in.
    r.sampler.process();
    EXPECT_TRUE(r.sampler.voices[0].active.load());
    EXPECT_EQ(r.sampler.voices[0].slice.load(), 3u);
    EXPECT_FLOAT_EQ(r.sampler.outLeft[50], 14050.0f * testsupport::kRampScale);
}

TEST(ZMAudioSliceView, ABottomClickMovesTheNearerMarkerOfItsSlice) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> markers;
        std::int64_t p;
        float moved;
        std::vector<std::uint64_t> want;
    };
    const auto with = [](std::vector<std::uint64_t> m, std::size_t k, std::uint64_t v) {
        m[k] = v;
        return m;
    };
    const auto even = evenMarkers();
    const Case cases[] = {
        {"nearer marker 4", even, 17000, 4, with(even, 4, 17000)},
        {"nearer marker 3", even, 14500, 3, with(even, 3, 14500)},
        {"halfway keeps marker 1", {2000, 15000, 19000, 30000}, 17000, 1, {2000, 17000, 19000, 30000}},
        {"the last marker moves itself", even, 39500, 9, with(even, 9, 39500)},
        {"before all slices marker 0", {6000, 10000, 14000}, 4500, 0, {4500, 10000, 14000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailRig r;
        r.setMarkers(c.markers);
        EXPECT_EQ(pressView(r.view, DetailRig::xOf(c.p), 85), kMouseEventHandled);
        EXPECT_EQ(r.markers(), c.want);
        EXPECT_EQ(r.view->getValue(), c.moved);
        EXPECT_EQ(r.listener.log, (std::vector<std::string>{"changed " + std::to_string(int(c.moved)) + " tag 1"}));
        EXPECT_EQ(r.undoEntries(), 1u);
        EXPECT_EQ(r.sampler.previewSlice.load(), -1.0f);
    }
}

TEST(ZMAudioSliceView, ADraggedMarkerKeepsTheMarkersSorted) {
    DetailRig r;
    pressView(r.view, DetailRig::xOf(17000), 85);  // marker 4
    dragView(r.view, DetailRig::xOf(24500), 85);   // past marker 5 (22000)
    auto want = evenMarkers();
    want[4] = 22000;
    want[5] = 24500;
    EXPECT_EQ(r.markers(), want);
    EXPECT_EQ(r.view->getValue(), 5.0f);
    // Back past markers 4 ... 1: the marker takes index 1.
    dragView(r.view, DetailRig::xOf(4500), 85);
    EXPECT_EQ(r.markers(),
              (std::vector<std::uint64_t>{2000, 4500, 6000, 10000, 14000, 22000, 26000, 30000, 34000, 38000}));
    EXPECT_EQ(r.view->getValue(), 1.0f);
    // Past the end of the range it stops at the range end, the last index.
    dragView(r.view, 600, 85);
    EXPECT_EQ(r.markers().back(), 42000u);
    EXPECT_EQ(r.view->getValue(), 9.0f);
    EXPECT_EQ(r.undoEntries(), 1u);
    // Released, or moved without a button, nothing moves any more.
    releaseView(r.view, 600, 85);
    const auto after = r.markers();
    dragView(r.view, DetailRig::xOf(3000), 85);
    dragView(r.view, DetailRig::xOf(3000), 85, 0);
    EXPECT_EQ(r.markers(), after);
}

TEST(ZMAudioSliceView, MarkerTilesShowPlayingAndHighlightedSlices) {
    DetailRig r;
    auto rows = probeTiles();
    auto columns = probeTiles(true);
    r.view->markerTiles = rows.get();
    const auto tileAt = [&](COffscreenContext& image, std::uint64_t k) {
        return testsupport::spotAt(image, DetailRig::markerX(2000 + 4000 * k) + 2, 40);
    };
    r.tickAt(25);
    auto rest = r.drawn(r.view);
    EXPECT_EQ(tileAt(*rest, 2), (testsupport::PictureSpot{kTilesId, 40}));
    // highlightSlice rounds to the nearest marker.
    for (const auto& [highlight, marker] : {std::pair{2.4f, 2u}, std::pair{2.6f, 3u}}) {
        r.sampler.highlightSlice.store(highlight);
        auto lit = r.drawn(r.view);
        for (std::uint64_t k = 0; k < 10; ++k)
            EXPECT_EQ(tileAt(*lit, k).row, k == marker ? 186 + 40 : 40) << highlight << " " << k;
    }
    r.sampler.highlightSlice.store(-1.0f);
    // Tile k for the markers that start slices, the one at x 336 for the last.
    r.view->markerTiles = columns.get();
    auto byColumn = r.drawn(r.view);
    EXPECT_EQ(tileAt(*byColumn, 0).row, 0);
    EXPECT_EQ(tileAt(*byColumn, 1).row, 21);
    EXPECT_EQ(tileAt(*byColumn, 8).row, 168);
    EXPECT_EQ(tileAt(*byColumn, 9).row, 336);
}

TEST(ZMAudioSliceView, AVoiceOnASliceShowsItsRowAndAMovingCursor) {
    DetailRig r;
    auto rows = probeTiles();
    r.view->markerTiles = rows.get();
    r.sampler.trigger(2, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    ASSERT_TRUE(r.sampler.voices[0].active.load());
    // The cursor leaves marker 2's tile after about 1100 frames and stays
    // before marker 3's.
    const CCoord from = DetailRig::markerX(10000) + 23, to = DetailRig::markerX(14000) + 2;
    const auto cursorAt = [&](COffscreenContext& image) {
        for (CCoord x = from; x < to; ++x)
            if (image.getPixel(x, 50) == kCursor)
                return x;
        return CCoord{-1};
    };
    std::vector<CCoord> cursors;
    for (int tick = 0; tick < 3; ++tick) {
        for (int b = 0; b < (tick == 0 ? 20 : 8); ++b)
            r.sampler.process();
        r.tickAt(25 * (tick + 1));
        EXPECT_TRUE(r.redrawAsked(r.view));  // a sounding voice redraws every tick
        auto image = r.drawn(r.view);
        EXPECT_EQ(testsupport::spotAt(*image, DetailRig::markerX(10000) + 2, 40).row, 93 + 40);
        EXPECT_EQ(testsupport::spotAt(*image, DetailRig::markerX(14000) + 2, 40).row, 40);
        cursors.push_back(cursorAt(*image));
        // The cursor runs from the top to 11 pixels above the bottom.
        EXPECT_EQ(image->getPixel(cursors.back(), 0), kCursor);
        EXPECT_EQ(image->getPixel(cursors.back(), 81), kCursor);
        EXPECT_NE(image->getPixel(cursors.back(), 82), kCursor);
    }
    EXPECT_GT(cursors[0], from);
    EXPECT_GT(cursors[1], cursors[0]);
    EXPECT_GT(cursors[2], cursors[1]);
    // Once the voice ended, a tick without change leaves the strip clean.
    for (int b = 0; b < 200; ++b)
        r.sampler.process();
    r.tickAt(100);
    r.drawn(r.view);
    r.tickAt(125);
    EXPECT_FALSE(r.redrawAsked(r.view));
}

TEST(ZMAudioSliceView, AMissingFileIsNamedByItsStoredPath) {
    DetailRig r;
    const std::string path = r.write("missing loop.wav", testsupport::ramp(9000));
    ASSERT_TRUE(r.sampler.loadFile(path.c_str(), true, 0));
    ZMChunk chunk;
    chunk.beginCountPass();
    r.sampler.write(chunk);
    ASSERT_TRUE(chunk.beginWritePass());
    chunk.setCursor(0);
    r.sampler.write(chunk);
    chunk.setCursor(0);
    // The sample leaves memory and disk: the chunk's path finds nothing.
    r.sampler.loadFile("", true, 0);
    std::filesystem::remove(path);
    ASSERT_EQ(r.sampler.read(chunk, false), 1);
    ASSERT_FALSE(r.sampler.layerReady[0].load());
    ASSERT_EQ(r.sampler.storedPaths[0], path);
    auto tiles = probeTiles();
    r.view->markerTiles = tiles.get();
    r.tickAt(25);
    auto image = r.drawn(r.view);
    // White text inside (15, 53, 424, 93), nothing anywhere else.
    CRect text(1000, 1000, -1, -1);
    int white = 0;
    for (CCoord y = 0; y < 100; ++y)
        for (CCoord x = 0; x < 440; ++x) {
            const CColor c = image->getPixel(x, y);
            if (c == kTransparentCColor)
                continue;
            ASSERT_TRUE(x >= 15 && y >= 53 && y < 93) << x << "," << y;
            white += c == kWhiteCColor ? 1 : 0;
            text =
                CRect(std::min(text.left, x), std::min(text.top, y), std::max(text.right, x), std::max(text.bottom, y));
        }
    EXPECT_GT(white, 10);
    EXPECT_LE(text.left, 17);
    EXPECT_GT(text.right, 200);
    // A layer that never had a file shows nothing; neither does "empty".
    for (const char* stored : {"", "empty"}) {
        r.sampler.storedPaths[0] = stored;
        auto none = r.drawn(r.view);
        for (CCoord y = 0; y < 100; y += 3)
            for (CCoord x = 0; x < 440; x += 3)
                ASSERT_EQ(none->getPixel(x, y), kTransparentCColor) << stored << " " << x << "," << y;
    }
    // A layer that is not ready takes no click.
    EXPECT_EQ(pressView(r.view, 100, 10), kMouseEventNotHandled);
}

TEST(ZMAudioSliceView, RendersOnlyWhenOutdatedAndNamesTheLayer) {
    DetailRig r;
    r.sampler.layerNames[0] = "Break";
    r.tickAt(25);
    EXPECT_EQ(r.sampler.presetName, "Break");
    auto before = r.drawn(r.view);
    // Quiet samples without a change: every draw copies the old picture.
    const std::uint64_t slot = r.sampler.layerSlot[0];
    std::fill(r.sampler.sampleSlots[slot].left, r.sampler.sampleSlots[slot].left + kFileFrames, 0.0f);
    r.tickAt(50);
    EXPECT_FALSE(r.redrawAsked(r.view));
    for (int i = 0; i < 2; ++i) {
        auto again = r.drawn(r.view);
        for (CCoord x = 12; x < 412; x += 5)
            ASSERT_EQ(again->getPixel(x, 20), before->getPixel(x, 20)) << x;
    }
    // A moved change count renders once and names the layer again.
    r.sampler.layerNames[0] = "Quiet break";
    r.sampler.changeCount.fetch_add(1);
    r.tickAt(75);
    EXPECT_TRUE(r.redrawAsked(r.view));
    EXPECT_EQ(r.sampler.presetName, "Quiet break");
    auto after = r.drawn(r.view);
    int changed = 0;
    for (CCoord x = 12; x < 412; x += 5)
        changed += after->getPixel(x, 20) != before->getPixel(x, 20) ? 1 : 0;
    EXPECT_GT(changed, 10);
}

}  // namespace
