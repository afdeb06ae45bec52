/*
 * Tests the overview strip that sets a layer's playback range: dragging its handles or its middle
 * and stepping the wheel, where the handles, markers and redraws land, and how rendering follows
 * the sampler's change count. Each test builds a fresh OverviewRig, loads a file, writes range and
 * markers straight into the sampler, then drives the view with press, drag and release or with
 * onWheel and reads the range back. Pictures come from tickAt followed by drawn: a tick is where
 * the view renders, and a draw only copies what the last render made.
 */
#include "Shared/ZMLib/GUI/Slicer/ZMAudioZoomView.h"

#include "tests/Shared/ZMLib/GUI/Slicer/SliceViewRig.h"

#include <functional>

using namespace sliceviews;
using testsupport::dragView;
using testsupport::pressView;
using testsupport::releaseView;

namespace {

// An overview strip 465 pixels wide at the frame's top-left: its waveform
// area starts at x 12 and is 441 pixels wide, so a 44,100-frame file maps
// 100 frames to a pixel (frame f at x 12 + f / 100).
struct OverviewRig : Rig {
    // Adding the view to the frame lets the rig's ticks and invalid rects reach it; no file is
    // loaded here, so each test picks its own.
    OverviewRig() {
        view = new ZMAudioZoomView(CRect(0, 0, 465, 31), &listener, 0, frame(), &sampler);
        frame()->addView(view);
    }
    // Integer division: frame 10000 lands at x 112, frame 40000 at x 412.
    static CCoord xOf(std::int64_t f) { return 12 + f / 100; }
    ZMAudioZoomView* view;
};

// In these cases a moved start stays at 0 or later and at least 2000 frames before the end, a
// moved end stays at the file's length or earlier and at least 2000 frames after the start, and a
// whole-range drag or wheel step keeps the length.
TEST(ZMAudioZoomView, DragsAndWheelStepsKeepTheRangeInsideTheFileAndLongEnough) {
    struct Case {
        const char* name;
        std::int64_t frames;  // a shorter file than 44100 is written at 8 kHz
        std::int64_t start, end;
        std::function<void(OverviewRig&)> gesture;
        std::int64_t wantStart, wantEnd;
    };
    using R = OverviewRig;
    // Presses on from's pixel, drags through each x in turn, then releases at the last x, or where
    // it pressed when there was no move.
    const auto drag = [](std::int64_t from, std::vector<CCoord> to) {
        return [from, to](R& r) {
            pressView(r.view, R::xOf(from), 20);
            for (CCoord x : to)
                dragView(r.view, x, 20);
            releaseView(r.view, to.empty() ? R::xOf(from) : to.back(), 20);
        };
    };
    // Every step must report itself handled; a unit of distance shifted a 20000-frame range by 400
    // frames here.
    const auto wheel = [](float distance, int steps) {
        return [distance, steps](R& r) {
            for (int i = 0; i < steps; ++i)
                EXPECT_TRUE(r.view->onWheel(CPoint(200, 20), distance, 0));
        };
    };
    // Worked: pressing the middle at frame 20000 and moving to x 222 shifts the range by 1000 to
    // 11000 ... 31000. A 1500-frame file is shorter than the 2000-frame minimum, so every gesture
    // leaves it whole.
    const Case cases[] = {
        {"start dragged past the end stops 2000 before it", 44100, 10000, 30000, drag(10000, {R::xOf(40000)}), 28000,
         30000},
        {"start dragged left of the file stops at 0", 44100, 10000, 30000, drag(10000, {R::xOf(5000), 0}), 0, 30000},
        {"end dragged past the file end stops there", 44100, 10000, 30000, drag(29000, {R::xOf(44000), 500}), 10000,
         44100},
        {"end dragged before the start stops 2000 after it", 44100, 10000, 30000, drag(29000, {0}), 10000, 12000},
        {"a press on the end moves it at once", 44100, 10000, 30000, drag(29000, {}), 10000, 29000},
        {"the whole range moves from the next move on", 44100, 10000, 30000, drag(20000, {R::xOf(21000)}), 11000,
         31000},
        {"the whole range dragged left stops at 0", 44100, 10000, 30000, drag(20000, {R::xOf(4000), 0}), 0, 20000},
        {"the whole range dragged right stops at the end", 44100, 10000, 30000, drag(20000, {R::xOf(40000), 460, 465}),
         24100, 44100},
        {"wheel forward", 44100, 10000, 30000, wheel(1.0f, 1), 10400, 30400},
        {"wheel back", 44100, 10000, 30000, wheel(-1.0f, 1), 9600, 29600},
        {"wheel forward at the end keeps the length", 44100, 24000, 44000, wheel(1.0f, 3), 24100, 44100},
        {"wheel back at the start keeps the length", 44100, 200, 20200, wheel(-1.0f, 3), 0, 20000},
        {"a 1500-frame file keeps the whole file: drag", 1500, 0, 1500, drag(100, {R::xOf(1400), 0}), 0, 1500},
        {"a 1500-frame file keeps the whole file: wheel forward", 1500, 0, 1500, wheel(1.0f, 2), 0, 1500},
        {"a 1500-frame file keeps the whole file: wheel back", 1500, 0, 1500, wheel(-1.0f, 2), 0, 1500},
    };
    // A fresh rig per case keeps the listener count and range from carrying over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverviewRig r;
        if (c.frames == kFileFrames)
            r.loadRamp();
        else
            r.load(r.write("short.wav", testsupport::ramp(static_cast<std::uint64_t>(c.frames)), 8000));
        // Clamping depends on the layer's frame count, so this is checked before the gesture.
        ASSERT_EQ(r.sampler.frameCount[0], static_cast<std::uint64_t>(c.frames));
        r.setRange(static_cast<std::uint64_t>(c.start), static_cast<std::uint64_t>(c.end));
        c.gesture(r);
        EXPECT_EQ(r.range(), std::make_pair(c.wantStart, c.wantEnd));
        // Even a clamped gesture reports a change to the listener.
        EXPECT_GE(r.listener.changes, 1);
    }
}

// Probe strips by column let each pixel tell which column of which bitmap covers it.
TEST(ZMAudioZoomView, HandlesAndMarkersSitOnTheirFrames) {
    OverviewRig r;
    r.loadRamp();
    r.setRange(10000, 30000);
    r.setMarkers({0, 22050, 44100});
    auto start = testsupport::probeStrip(kStartId, 5, 23, true);
    auto end = testsupport::probeStrip(kEndId, 5, 23, true);
    auto marker = testsupport::probeStrip(kMarkerId, 3, 23, true);
    r.view->startHandle = start.get();
    r.view->endHandle = end.get();
    r.view->marker = marker.get();
    // Without this tick nothing would have been rendered, and the draw would copy an empty
    // picture.
    r.tickAt(25);
    auto image = r.drawn(r.view);
    // The area's top-left is (12, 8); s = 100, e = 300 and marker m at
    // m x 440 / 44100 pixels into it.
    const auto spot = [&](CCoord x, CCoord y) { return testsupport::spotAt(*image, 12 + x, 8 + y); };
    // The start handle's five columns span 99 ... 103, one pixel left of s; the end handle ends on
    // e at 300.
    EXPECT_EQ(spot(99, 0), (testsupport::PictureSpot{kStartId, 0}));
    EXPECT_EQ(spot(103, 22), (testsupport::PictureSpot{kStartId, 4}));
    EXPECT_NE(spot(104, 10).id, kStartId);
    EXPECT_NE(spot(98, 10).id, kStartId);
    EXPECT_EQ(spot(296, 0), (testsupport::PictureSpot{kEndId, 0}));
    EXPECT_EQ(spot(300, 22), (testsupport::PictureSpot{kEndId, 4}));
    EXPECT_NE(spot(301, 10).id, kEndId);
    // Marker 22050 lands at 220 and its 3-pixel bitmap starts one pixel left, at 219; marker 44100
    // at 440 starts at 439.
    EXPECT_EQ(spot(219, 5), (testsupport::PictureSpot{kMarkerId, 0}));
    EXPECT_NE(spot(218, 5).id, kMarkerId);
    EXPECT_EQ(spot(0, 5), (testsupport::PictureSpot{kMarkerId, 1}));  // marker 0 at -1: its column 1 at 0
    EXPECT_EQ(spot(439, 5), (testsupport::PictureSpot{kMarkerId, 0}));
    // Nothing is drawn above the area.
    EXPECT_EQ(image->getPixel(112, 3), kTransparentCColor);
}

// A file held at 0.9 fills row 10 with the waveform colour, so a later quiet render is easy to
// tell apart.
TEST(ZMAudioZoomView, RendersOnlyWhenTheChangeCountMovesAndCopiesOnEveryDraw) {
    OverviewRig r;
    std::vector<float> loud(kFileFrames, 0.9f);
    r.load(r.write("loud.wav", loud));
    auto start = testsupport::probeStrip(kStartId, 5, 23, true);
    r.view->startHandle = start.get();
    // Before the first tick nothing was rendered: nothing to copy.
    EXPECT_EQ(r.drawn(r.view)->getPixel(20, 12), kTransparentCColor);
    r.tickAt(25);
    auto before = r.drawn(r.view);
    // The samples go quiet without a change count: ticks render nothing,
    // every draw copies the same picture.
    const std::uint64_t slot = r.sampler.layerSlot[0];
    // Zeroing the slot's samples directly leaves the change count where it was, so the view has no
    // cause to render.
    std::fill(r.sampler.sampleSlots[slot].left, r.sampler.sampleSlots[slot].left + kFileFrames, 0.0f);
    r.tickAt(50);
    r.tickAt(75);
    for (int i = 0; i < 2; ++i) {
        auto again = r.drawn(r.view);
        for (CCoord x = 12; x < 453; x += 7)
            ASSERT_EQ(again->getPixel(x, 10), before->getPixel(x, 10)) << x;
    }
    // The waveform's line colour here shows the loud file was what got rendered.
    EXPECT_EQ(before->getPixel(200, 10), (CColor{135, 147, 153, 255}));
    // A moved change count renders once: the quiet file shows.
    r.sampler.changeCount.fetch_add(1);
    r.tickAt(100);
    EXPECT_TRUE(r.redrawAsked(r.view));
    // Only the render after the count moved shows the zeroed samples.
    EXPECT_NE(r.drawn(r.view)->getPixel(200, 10), (CColor{135, 147, 153, 255}));
}

}  // namespace
