// Ranges, strips and gestures that once divided by zero, wrapped unsigned
// frame counts or walked past the marker row; the sanitizers watch every
// case.
#include "tests/Shared/ZMLib/GUI/Slicer/SliceViewRig.h"

#include <functional>

using namespace sliceviews;
using testsupport::dragView;
using testsupport::pressView;
using testsupport::releaseView;

namespace {

// Checks the sampler's range after a gesture: a file under 2000 frames must show all of it;
// otherwise the range lies within 0 to the frame count and spans at least 2000 frames. A
// 1500-frame file, for example, expects (0, 1500).
void keepsTheRangeValid(PanelRig& r) {
    const auto [s, e] = r.range();
    const auto f = static_cast<std::int64_t>(r.sampler.frameCount[0]);
    if (f < 2000) {
        EXPECT_EQ(r.range(), std::make_pair(std::int64_t{0}, f));
        return;
    }
    EXPECT_GE(s, 0);
    EXPECT_GE(e, s + 2000);
    EXPECT_LE(e, f);
}

TEST(SliceViewFaults, BadRangesNarrowStripsAndEmptyLayersStayHarmless) {
    struct Case {
        const char* name;
        CCoord width;
        std::function<void(PanelRig&)> run;
    };
    // A range with end at or before its start maps as the whole file: a
    // click at the detail's middle (frame 22050) previews slice 5.
    const auto reversed = [](std::uint64_t s, std::uint64_t e) {
        // Each case body loads the ramp and even markers, then sets the bad range s to e before
        // the gestures.
        return [s, e](PanelRig& r) {
            r.loadRamp();
            r.setMarkers(evenMarkers());
            r.setRange(s, e);
            EXPECT_EQ(pressView(r.panel, 212, 40), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
            EXPECT_EQ(r.sampler.previewSlice.load(), 5.0f);
            // A bottom click nearer marker 6 (26000) at frame 24806.
            EXPECT_EQ(pressView(r.panel, 237, 120), kMouseEventHandled);
            releaseView(r.panel, 237, 120);
            EXPECT_EQ(r.sampler.markers[0][6].load(), 24806u);
            r.tickAt(25);
            r.drawn(r.panel);
            // Drawing repaired the range in the sampler: the whole file.
            EXPECT_EQ(r.range(), std::make_pair(std::int64_t{0}, kFileFrames));
            // The bad range is set again before each gesture, since drawing repaired the last one.
            r.setRange(s, e);
            pressView(r.panel->overview, 100, 20);
            dragView(r.panel->overview, 300, 20);
            releaseView(r.panel->overview, 300, 20);
            keepsTheRangeValid(r);
            r.setRange(s, e);
            EXPECT_TRUE(r.panel->onWheel(CPoint(200, 20), -3.0f, 0));
            keepsTheRangeValid(r);
        };
    };
    const Case cases[] = {
        {"end equal to start", kStripWidth, reversed(5000, 5000)},
        {"end before start", kStripWidth, reversed(30000, 10000)},
        {"wheel at both ends of a 1500-frame file", kStripWidth,
         [](PanelRig& r) {
             // The 1500-frame file is under the 2000-frame minimum, so every wheel step, even
             // 1e30, must leave the range at the whole file.
             r.load(r.write("short.wav", testsupport::ramp(1500), 8000));
             for (float d : {-1.0f, -40.0f, 1.0f, 40.0f, 1.0e30f}) {
                 EXPECT_TRUE(r.panel->onWheel(CPoint(200, 20), d, 0));
                 keepsTheRangeValid(r);
             }
         }},
        {"a strip 20 pixels wide", 20,
         [](PanelRig& r) {
             r.loadRamp();
             r.setMarkers(evenMarkers());
             auto tiles = probeTiles();
             auto start = testsupport::probeStrip(kStartId, 5, 23, true);
             r.panel->detail->markerTiles = tiles.get();
             r.panel->overview->startHandle = start.get();
             r.tickAt(25);
             auto image = r.drawn(r.panel);
             // The check spans 30 columns and 130 rows, past the 20-pixel strip, and every pixel
             // must stay transparent: neither the tiles nor the start handle are drawn.
             for (CCoord y = 0; y < 130; ++y)
                 for (CCoord x = 0; x < 30; ++x)
                     ASSERT_EQ(image->getPixel(x, y), kTransparentCColor) << x << "," << y;
             const auto before = r.range();
             // Presses on the overview, marker and detail rows and the wheel are all refused, and
             // the range, markers and preview slice keep their values.
             EXPECT_EQ(pressView(r.panel, 10, 20), kMouseEventNotHandled);
             EXPECT_EQ(pressView(r.panel, 10, 120), kMouseEventNotHandled);
             EXPECT_EQ(pressView(r.panel, 10, 40), kMouseEventNotHandled);
             EXPECT_FALSE(r.panel->onWheel(CPoint(10, 20), 1.0f, 0));
             EXPECT_EQ(r.range(), before);
             EXPECT_EQ(r.markers(), evenMarkers());
             EXPECT_EQ(r.sampler.previewSlice.load(), -1.0f);
         }},
        {"a bottom drag without markers", kStripWidth,
         [](PanelRig& r) {
             r.loadRamp();
             r.setMarkers({});
             // Every slot of marker row 0 is copied, past the count too, so the test can show that
             // the drags touch none of them.
             std::vector<std::uint64_t> row;
             for (auto& m : r.sampler.markers[0])
                 row.push_back(m.load());
             pressView(r.panel, 200, 120);
             dragView(r.panel->detail, 300, 120);
             dragView(r.panel->detail, 100, 120);
             // With no marker the press picks none, so both drags change nothing, notify no
             // listener and record no undo.
             EXPECT_EQ(r.panel->detail->pressedMarker, -1);
             std::vector<std::uint64_t> after;
             for (auto& m : r.sampler.markers[0])
                 after.push_back(m.load());
             EXPECT_EQ(after, row);
             EXPECT_EQ(r.listener.changes, 0);
             EXPECT_EQ(r.undoEntries(), 0u);
         }},
        {"a drag whose markers were sliced away", kStripWidth,
         [](PanelRig& r) {
             r.loadRamp();
             r.setMarkers(evenMarkers());
             r.setRange(2000, 42000);
             pressView(r.panel, 387, 120);  // the last marker, index 9
             ASSERT_EQ(r.panel->detail->pressedMarker, 9);
             // The marker count drops to 3 while marker 9 is held; the next drag must let go of
             // it, leaving slot 9 at 39500 and the three remaining markers as they were.
             r.sampler.markerCount[0].store(3);
             dragView(r.panel->detail, 100, 120);
             EXPECT_EQ(r.panel->detail->pressedMarker, -1);
             EXPECT_EQ(r.markers(), (std::vector<std::uint64_t>{2000, 6000, 10000}));
             EXPECT_EQ(r.sampler.markers[0][9].load(), 39500u);
         }},
    };
    for (const Case& c : cases) {
        // Each case runs on a fresh PanelRig of its width, and any failure is traced by the case
        // name.
        SCOPED_TRACE(c.name);
        PanelRig r(c.width);
        c.run(r);
    }
}

}  // namespace
