// The sample display: what the waveform shows of a synthetic sample (column
// styles, zoom and scroll, peaks, marker, loop colours), loop points set by
// Command- and Option-clicks, loads by dialog, drop and menu (a refused file
// leaves the source), the idle poll, the bars, and the plug-in's draw lock.
#include "Shared/ZMLib/GUI/SampleEditors/ZMAudioView.h"

#include "Platform/VSTGUI/HostView.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/GUI/Widgets/ZMScrollXY.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "Shared/ZMLib/Sampler/ZMSamplerPlusData.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SamplerFiles.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Opaque, mutually distinct colours, so a single pixel read tells which element painted it. The
// tests never set the wave or marker colour, so they expect the view to paint those in kWave and
// kMarker by default; kLoop is assigned where it is used.
constexpr CColor kBack{0, 0, 0, 255};
constexpr CColor kWave{255, 255, 0, 255};
constexpr CColor kMarker{0, 255, 0, 255};
constexpr CColor kLoop{255, 0, 0, 255};

// Counts valueChanged calls and keeps the control's value at the latest one, so a test can check
// how often the view reported and what it reported.
struct CountingListener : CControlListener {
    void valueChanged(CControl* control) override {
        ++calls;
        lastValue = control->getValue();
    }
    int calls = 0;
    float lastValue = -1.f;
};

// A plain view of w x 40 at the origin over raw data, drawn into an image.
// At 40 rows a value v sits at row 40 - trunc(40 x (v / 2 + 0.5)) unzoomed:
// 0.5 at row 10, -0.5 at row 30, the centre line at row 20.
struct PlainWave {
    // The image is two pixels wider and taller than the view, so pixels just outside it keep the
    // white that draw lays down. The last constructor argument builds the view without bars, which
    // makes its waveform area the whole rectangle.
    explicit PlainWave(CCoord w = 100, std::vector<float> samples = {})
        : data(std::move(samples)),
          image(nullptr, w + 2, 42),
          view(CRect(0, 0, w, 40), nullptr, 7, nullptr, true) {
        view.backgroundColour = kBack;
        // The view gets the addresses of position and offset, so later writes to those members
        // reach it at the next update or draw without another setData.
        view.setData(data.data(), static_cast<int>(data.size()), &position, &offset);
    }
    void draw() {
        // The image is filled white first, so any pixel the view leaves unpainted reads white
        // rather than a colour from an earlier draw.
        image.setFillColor(kWhiteCColor);
        image.drawRect(CRect(0, 0, view.getViewSize().right + 2, 42), kDrawFilled);
        view.draw(&image);
    }
    CColor at(CCoord x, CCoord y) { return image.getPixel(x, y); }
    std::vector<float> data;
    float position = 0.f;
    int offset = 0;
    COffscreenContext image;
    ZMAudioView view;
};

std::vector<float> constant(std::size_t frames, float v) {
    return std::vector<float>(frames, v);
}

// With 100 columns the frames per column are frames / 100. Above 128 (20000, 12900) each column is
// a mirrored envelope from row 10 through the centre to row 30. From 33 to 128 it runs from the
// peak to the centre only, so row 25 stays background. At 32 and below only a polyline at row 10
// and the centre line are drawn, so rows 15 to 25 stay background.
TEST(ZMAudioViewDraw, ColumnStyleFollowsTheFramesPerColumn) {
    // A constant 0.5: its peak at row 10, mirrored at row 30, the middle at 20.
    struct Case {
        std::size_t frames;  // over 100 columns
        CColor row15, row19, row25;
        bool centreLine;  // row 20 drawn whole
    };
    const Case cases[] = {
        {20000, kWave, kWave, kWave, true},   // 200 a column: a mirrored envelope
        {12900, kWave, kWave, kWave, true},   // 129
        {12800, kWave, kWave, kBack, false},  // 128: peak to centre
        {3300, kWave, kWave, kBack, false},   // 33
        {3200, kBack, kBack, kBack, true},    // 32: a polyline and the centre line
        {1600, kBack, kBack, kBack, true},
    };
    for (const Case& c : cases) {
        PlainWave w(100, constant(c.frames, 0.5f));
        w.draw();
        EXPECT_EQ(kWave, w.at(50, 10)) << c.frames;
        EXPECT_EQ(c.row15, w.at(50, 15)) << c.frames;
        EXPECT_EQ(c.row19, w.at(50, 19)) << c.frames;
        // In the peak-to-centre style the centre row is not checked.
        if (c.centreLine) {
            EXPECT_EQ(kWave, w.at(50, 20)) << c.frames;
        }
        EXPECT_EQ(c.row25, w.at(50, 25)) << c.frames;
        EXPECT_EQ(kBack, w.at(50, 35)) << c.frames;
        // frameCount comes from the raw data size given to setData.
        EXPECT_EQ(c.frames, w.view.frameCount);
    }
}

// Frames alternate between low and high, 16 to a column. The column's peak is the value of larger
// magnitude; when the magnitudes are equal (-0.5 against 0.5) it is the minimum.
TEST(ZMAudioViewDraw, AColumnShowsItsLargerExcursionAndTheMinimumOnATie) {
    struct Case {
        float low, high, peak;
    };
    const Case cases[] = {{-0.5f, 0.25f, -0.5f}, {-0.25f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {0.25f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        std::vector<float> samples(1600);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = i % 2 == 0 ? c.low : c.high;
        PlainWave w(100, samples);
        w.draw();
        EXPECT_FLOAT_EQ(c.peak, w.view.columnPeaks[50]) << c.low << " " << c.high;
        // Unzoomed row of the peak: -0.5 gives 40 - 10 = 30, 0.5 gives 40 - 30 = 10, and 0.25
        // gives 40 - 25 = 15.
        const CCoord row = 40 - static_cast<CCoord>(40 * (0.5 * c.peak + 0.5));
        EXPECT_EQ(kWave, w.at(50, row)) << c.low << " " << c.high;
    }
}

TEST(ZMAudioViewDraw, ValuesThatAreNotFiniteReadAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    // 3200 frames at 32 to a column: columns 0 to 49 hold only NaN and infinities, and columns 50
    // to 99 hold 1e30.
    std::vector<float> samples(3200, 0.f);
    for (std::size_t i = 0; i < 1600; ++i)
        samples[i] = i % 3 == 0 ? std::nanf("") : (i % 3 == 1 ? inf : -inf);
    for (std::size_t i = 1600; i < 3200; ++i)
        samples[i] = 1e30f;  // finite but far out: held to the top
    PlainWave w(100, samples);
    w.draw();
    // Non-finite values count as 0, so these columns peak at 0 and column 20 is drawn on the
    // centre row.
    for (int column : {0, 20, 49})
        EXPECT_EQ(0.f, w.view.columnPeaks[column]) << column;
    // The finite outlier keeps its value as the peak but is drawn clamped to the top row.
    EXPECT_EQ(1e30f, w.view.columnPeaks[75]);
    EXPECT_EQ(kWave, w.at(75, 0));
    EXPECT_EQ(kWave, w.at(20, 20));
}

TEST(ZMAudioViewDraw, ZoomAndScrollChooseTheFramesShown) {
    // 10,000 frames: +0.5 in the first and last 100, -0.5 between.
    std::vector<float> samples(10000, -0.5f);
    for (std::size_t i = 0; i < 100; ++i)
        samples[i] = samples[9900 + i] = 0.5f;
    struct Case {
        float xZoom, xPosition;
        int offset;
        bool firstHalfHigh, secondHalfHigh;  // columns 10 and 40, 60 and 90
        CCoord edge;                         // first column showing -0.5 (or +0.5)
    };
    // With xZoom 0.98 the view shows 2% of the 10,000 frames, so 200 frames at 2 a column.
    // xPosition 1 moves that window to the end. offset shifts the first frame shown: 50 puts +0.5
    // only in columns 0 to 24. A negative offset counts back from the end and wraps, so from 9,900
    // both halves are +0.5.
    const Case cases[] = {
        {0.98f, 0.f, 0, true, false, 50},    // 200 frames from 0: 2 a column
        {0.98f, 1.f, 0, false, true, 50},    // the last 200 frames
        {0.98f, 0.f, 50, true, false, 25},   // from frame 50
        {0.98f, 0.f, -100, true, true, 50},  // from 100 frames before the end, wrapping
    };
    for (const Case& c : cases) {
        PlainWave w(100, samples);
        w.offset = c.offset;
        w.view.xZoom = c.xZoom;
        w.view.xPosition = c.xPosition;
        w.draw();
        const CColor high = c.firstHalfHigh ? kWave : kBack;
        const CColor low = c.secondHalfHigh ? kWave : kBack;
        // The pixels checked lie 10 columns either side of the edge (40 and 60, or 15 and 35 with
        // offset 50), on row 10, the +0.5 level.
        EXPECT_EQ(high, w.at(c.edge - 10, 10)) << c.xPosition << " " << c.offset;
        EXPECT_EQ(low, w.at(c.edge + 10, 10)) << c.xPosition << " " << c.offset;
        // At 2 frames a column the polyline style draws no mirror, so row 30 shows the wave only
        // where the column holds -0.5.
        EXPECT_EQ(c.firstHalfHigh ? kBack : kWave, w.at(c.edge - 10, 30)) << c.xPosition << " " << c.offset;
    }
}

TEST(ZMAudioViewDraw, VerticalZoomMagnifiesTheChosenPartOfTheRange) {
    struct Case {
        float yZoom, yPosition, value;
        CCoord row;
    };
    // yZoom 0 shows the whole range -1 to 1. yZoom 1 shows a quarter of it: yPosition 0 picks 0.5
    // to 1, so 0.875 maps to 40 - 40 x 0.75 = row 10, and yPosition 1 picks -1 to -0.5. yZoom 0.5
    // at 0.5 shows -0.4 to 0.4, so 0.2 lands at 40 - 40 x 0.6 / 0.8 = row 10.
    const Case cases[] = {
        {0.f, 0.5f, 0.5f, 10},   {0.f, 0.f, -0.5f, 30},    // unzoomed: the position does nothing
        {1.f, 0.f, 0.875f, 10},  {1.f, 0.f, 0.625f, 30},   // the top quarter fills the height
        {1.f, 1.f, -0.625f, 10}, {1.f, 1.f, -0.875f, 30},  // the bottom quarter
        {0.5f, 0.5f, 0.2f, 10},                            // 2.5 times, around the middle
        {1.f, 0.f, 0.f, 40},                               // below the window: held to the bottom
    };
    for (const Case& c : cases) {
        PlainWave w(100, constant(1600, c.value));
        w.view.yZoom = c.yZoom;
        w.view.yPosition = c.yPosition;
        w.draw();
        EXPECT_EQ(kWave, w.at(50, c.row)) << c.yZoom << " " << c.value;
        // The opposite row stays background, because at 16 frames a column only the polyline and
        // the centre line are drawn.
        EXPECT_EQ(kBack, w.at(50, c.row == 10 ? 30 : 10)) << c.yZoom << " " << c.value;
    }
}

TEST(ZMAudioViewDraw, TheFirstPointIgnoresTheZoom) {
    // yZoom 1 at position 0 puts 0.875 in the middle; the pen starts at the
    // unzoomed level of the first frame (row 2), so column 0 reaches up there.
    PlainWave w(100, constant(1600, 0.875f));
    w.view.yZoom = 1.f;
    w.view.yPosition = 0.f;
    w.draw();
    // Column 0 is where the pen falls from its high start to the zoomed level at row 20, so it
    // crosses row 4. Column 50 lies flat on row 20.
    EXPECT_EQ(kWave, w.at(0, 4));
    EXPECT_EQ(kBack, w.at(50, 4));
}

TEST(ZMAudioViewDraw, TheMarkerTakesTheLastColumnNearThePlayPosition) {
    struct Case {
        float position;  // 16 frames a column
        CCoord column;   // -1: no marker
    };
    // There are 16 frames to a column. Positions 32 and 40 both mark column 3, 1 marks column 1,
    // and 1599 marks the last column. A position past the end (1700) or before the start (-40)
    // gives no marker.
    const Case cases[] = {{32.f, 3}, {40.f, 3}, {1.f, 1}, {1599.f, 99}, {1700.f, -1}, {-40.f, -1}};
    for (const Case& c : cases) {
        PlainWave w(100, constant(1600, -0.5f));
        // The first draw comes before the position is set, so it is the later update that places
        // the marker.
        w.draw();
        w.position = c.position;
        w.view.update(nullptr);  // takes the position from the raw data
        EXPECT_EQ(c.position, w.view.markerPosition);
        // The update marks the view dirty so that a redraw follows.
        EXPECT_TRUE(w.view.isDirty());
        w.draw();
        int found = 0;
        // Row 5 lies far above the -0.5 line at row 30, so only the marker's colour can appear
        // there, and it may appear in exactly one column.
        for (CCoord x = 0; x < 100; ++x)
            if (w.at(x, 5) == kMarker) {
                ++found;
                EXPECT_EQ(c.column, x) << c.position;
            }
        EXPECT_EQ(c.column >= 0 ? 1 : 0, found) << c.position;
    }
}

TEST(ZMAudioViewDraw, APositionMoveRedrawsFromTheKeptPeaksAndABarChangeComputesAnew) {
    PlainWave w(100, constant(1600, 0.5f));
    w.draw();
    // The data changes under the view without any call telling it, so the kept peaks are all the
    // view has.
    std::fill(w.data.begin(), w.data.end(), -0.5f);
    w.position = 800.f;
    // A position change alone only marks the view for a redraw and leaves columnPeaks as they
    // were.
    w.view.update(nullptr);
    w.draw();
    EXPECT_EQ(kWave, w.at(30, 10));  // still the peaks of 0.5
    // The bar carries the view's own zoom and position, so no value changes. Its valueChanged with
    // kTagScrollbarX is what makes the next draw compute the peaks from the new data.
    ZMScrollbarX bar(CRect(0, 0, 10, 10), nullptr, ZMAudioView::kTagScrollbarX, nullptr, w.view.xZoom,
                     w.view.xPosition);
    w.view.valueChanged(&bar);
    w.draw();
    // Now -0.5 at 16 frames a column: the polyline sits on row 30 and row 10 is background.
    EXPECT_EQ(kBack, w.at(30, 10));
    EXPECT_EQ(kWave, w.at(30, 30));
}

TEST(ZMAudioViewDraw, WhatTheOwnerChangesDirectlyShowsAtTheNextDraw) {
    // The lines are kept between draws: each of these must draw them anew
    // (0.5 in columns 0 to 49 at row 10, -0.5 after them at row 30).
    struct Case {
        const char* what;
        std::function<void(PlainWave&)> change;
        CCoord x, y;
        CColor colour;
    };
    // Each change is made between two draws without telling the view. A new wave colour must
    // recolour column 20. yZoom 1 takes 0.5 off row 10. Shrinking the view to 20 rows leaves row
    // 30 outside it, white from the fill, where the kept lines would paint -0.5.
    const Case cases[] = {
        {"wave colour", [](PlainWave& w) { w.view.waveColour = kLoop; }, 20, 10, kLoop},
        {"vertical zoom", [](PlainWave& w) { w.view.yZoom = 1.f; }, 20, 10, kBack},
        {"view size", [](PlainWave& w) { w.view.setViewSize(CRect(0, 0, 100, 20)); }, 60, 30, kWhiteCColor},
    };
    for (const Case& c : cases) {
        std::vector<float> samples = constant(1600, 0.5f);
        std::fill(samples.begin() + 800, samples.end(), -0.5f);
        PlainWave w(100, samples);
        w.draw();
        c.change(w);
        w.draw();
        EXPECT_EQ(c.colour, w.at(c.x, c.y)) << c.what;
    }
}

TEST(ZMAudioViewGeometry, BarsSurroundTheWaveAndTheAreaGrowsWithItsPeaks) {
    ZMAudioView plain(CRect(10, 10, 110, 60), nullptr, 0, nullptr, true);
    // Without bars the waveform area is the whole view, with one kept peak for each of its 100
    // columns.
    EXPECT_EQ(CRect(10, 10, 110, 60), plain.waveRect);
    EXPECT_EQ(nullptr, plain.scrollbarX);
    EXPECT_EQ(100u, plain.columnPeaks.size());

    ZMAudioView view(CRect(0, 0, 223, 120), nullptr, 0, nullptr, false);
    // With bars the area is inset 3 on the left and 8 at the top. It leaves 20 on the right for
    // the vertical bar and the corner field, and 12 below for the horizontal bar, so 223 wide
    // gives 200 columns.
    EXPECT_EQ(CRect(3, 8, 203, 108), view.waveRect);
    ASSERT_NE(nullptr, view.scrollbarX);
    EXPECT_EQ(CRect(3, 110, 203, 120), view.scrollbarX->getViewSize());
    EXPECT_EQ(CRect(213, 8, 223, 108), view.scrollbarY->getViewSize());
    EXPECT_EQ(CRect(213, 110, 223, 120), view.scrollXY->getViewSize());
    EXPECT_EQ(200u, view.columnPeaks.size());

    // Wider areas: the peaks grow with them and a draw reaches the last column.
    std::vector<float> samples = constant(48000, 0.5f);
    COffscreenContext image(nullptr, 400, 130);
    view.backgroundColour = kBack;
    view.setData(samples.data(), static_cast<int>(samples.size()), nullptr, nullptr);
    // Turning the vertical bar off removes it and the corner field. Their width goes to the
    // waveform and the horizontal bar, giving 220 columns.
    view.turnOffYScrollbar();
    EXPECT_EQ(nullptr, view.scrollbarY);
    EXPECT_EQ(nullptr, view.scrollXY);
    EXPECT_EQ(CRect(3, 8, 223, 108), view.waveRect);
    EXPECT_EQ(CRect(3, 110, 223, 120), view.scrollbarX->getViewSize());
    EXPECT_EQ(220u, view.columnPeaks.size());
    // 48,000 frames over 220 columns is about 218 to a column, the mirrored-envelope style. Row
    // 60, between the two 0.5 levels of rows 8 to 108, is therefore filled out to x 222.
    view.draw(&image);
    EXPECT_EQ(kWave, image.getPixel(222, 60));

    // The resize keeps the vertical bar off. Only the 3-pixel left inset and 12 rows at the bottom
    // are taken, leaving 397 columns.
    view.setViewSize(CRect(0, 0, 400, 130));
    EXPECT_EQ(CRect(3, 8, 400, 118), view.waveRect);  // the vertical bar stays off
    EXPECT_EQ(397u, view.columnPeaks.size());
    view.draw(&image);
    EXPECT_EQ(kWave, image.getPixel(399, 60));

    // No column: nothing to draw, nothing read.
    ZMAudioView narrow(CRect(0, 0, 0, 40), nullptr, 0, nullptr, true);
    narrow.setData(samples.data(), 100, nullptr, nullptr);
    narrow.draw(&image);
    EXPECT_TRUE(narrow.columnPeaks.empty());
}

TEST(ZMAudioViewDraw, TheLoopRegionTakesTheLoopColourOnceTheOwnerGivesOne) {
    // 16384 is half the 16-bit range, so these samples read as 0.5 once loaded.
    std::vector<short> samples(1600, 16384);  // 0.5
    ZMSampleData sample;
    ASSERT_TRUE(sample.load(samples.data(), nullptr, 1600, 44100.f));
    sample.loopStart = 408;  // 16 frames a column: columns 26 to 74 lie inside
    sample.loopEnd = 1192;
    // 408 / 16 = 25.5 and 1192 / 16 = 74.5, so columns 26 to 74 lie wholly inside the loop.
    // Without a loopColour the inside reads as kBack here. Once a colour is given, the wave inside
    // and both boundary lines take it, while columns 10 and 90 keep kWave.
    for (bool coloured : {false, true}) {
        PlainWave w(100);
        w.view.setData(&sample);
        w.view.showLoop = true;
        if (coloured)
            w.view.loopColour = kLoop;
        w.draw();
        const CColor inside = coloured ? kLoop : kBack;
        EXPECT_EQ(kWave, w.at(10, 10)) << coloured;
        EXPECT_EQ(inside, w.at(50, 10)) << coloured;
        EXPECT_EQ(kWave, w.at(90, 10)) << coloured;
        // Boundary lines at the first and the last column inside.
        EXPECT_EQ(inside, w.at(26, 35)) << coloured;
        EXPECT_EQ(inside, w.at(74, 35)) << coloured;
        // Row 35 lies below the 0.5 line and away from the centre, so only the vertical boundary
        // lines reach it.
        EXPECT_EQ(kBack, w.at(50, 35)) << coloured;
    }
}

// ---------------------------------------------------------------- loop clicks

// 1,000 frames alternating every 50 between -1000 and +1000: rising zero
// crossings at 50, 150, ..., 950. A view 1,000 wide maps x to frame x, also
// with bars (its waveform area then starts at x 3 and is 977 wide).
struct LoopRig {
    // The last argument says whether the view is plain. The rig sets itself as loop listener so
    // each click's report is counted.
    explicit LoopRig(bool plain = true) : view(CRect(0, 0, 1000, 40), nullptr, 0, nullptr, plain) {
        std::vector<short> s(1000);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = (i / 50) % 2 == 0 ? -1000 : 1000;
        EXPECT_TRUE(sample.load(s.data(), nullptr, 1000, 44100.f));
        sample.loopStart = 100;
        sample.loopEnd = 900;
        view.setData(&sample);
        view.showLoop = true;
        view.loopListener = &loops;
    }
    ZMSampleData sample;
    CountingListener loops;
    ZMAudioView view;
};

TEST(ZMAudioViewLoop, CommandAndOptionClicksSnapToRisingZeroCrossings) {
    struct Case {
        const char* what;
        long modifier;
        CCoord x;
        int offset;  // start offset: -1 at x 0 is the current loop point
        std::int32_t loopStart, loopEnd;
        std::int32_t wantStart, wantEnd;
        bool bars;
    };
    // A click looks for the next rising crossing strictly after its frame: 300 gives 350, and 350
    // gives 450. Command moves the start only to a crossing before the end; from 360 the next is
    // 450, the end itself, so nothing moves. Option moves the end only past the start, and 150
    // lies before 600. Past the last crossing (960) nothing moves.
    const Case cases[] = {
        {"command moves the start", kControl, 300, 0, 100, 900, 350, 900, false},
        {"command at a crossing takes the next", kControl, 350, 0, 100, 900, 450, 900, false},
        {"command: next crossing at the end", kControl, 360, 0, 100, 450, 100, 450, false},
        {"command: none found", kControl, 960, 0, 100, 900, 100, 900, false},
        {"command from the loop start", kControl, 0, -1, 100, 900, 150, 900, false},
        {"option moves the end", kAlt, 500, 0, 100, 900, 100, 550, false},
        {"option before the start", kAlt, 100, 0, 600, 900, 600, 900, false},
        {"option from the loop end", kAlt, 0, -1, 100, 900, 100, 950, false},
        {"command wins over option", kControl | kAlt, 300, 0, 100, 900, 350, 900, false},
        {"with bars the view's edges map, not the waveform's", kControl, 545, 0, 100, 900, 550, 900, true},
    };
    for (const Case& c : cases) {
        // With bars, x still maps over the whole 1000-pixel view, so 545 reads as frame 545 and
        // snaps to 550.
        LoopRig r(!c.bars);
        int offset = c.offset;
        float position = 0.f;
        // The raw data is cleared but the sample from the rig stays the source. Only the position
        // and offset pointers are set, and the offset chooses the frame that x 0 maps to.
        r.view.setData(nullptr, 0, &position, &offset);
        r.sample.loopStart = c.loopStart;
        r.sample.loopEnd = c.loopEnd;
        CPoint p(c.x, 20);
        EXPECT_EQ(kMouseEventHandled, r.view.onMouseDown(p, kLButton | c.modifier)) << c.what;
        EXPECT_EQ(c.wantStart, r.sample.loopStart) << c.what;
        EXPECT_EQ(c.wantEnd, r.sample.loopEnd) << c.what;
        // The loop listener is called once per click, even when no loop point moves.
        EXPECT_EQ(1, r.loops.calls) << c.what;
    }
}

TEST(ZMAudioViewLoop, ClicksFollowTheZoomAndScroll) {
    LoopRig r;
    r.view.xZoom = 0.5f;  // 500 frames shown
    r.view.xPosition = 1.f;
    CPoint p(300, 20);  // frame 500 + 150
    r.view.onMouseDown(p, kLButton | kControl);
    // Frame 650 is itself a rising crossing, so the start moves to the next one, 750.
    EXPECT_EQ(750, r.sample.loopStart);
}

// ---------------------------------------------------------------- loads

// Product preferences in temporary folders, scripted panels, a frame whose
// plug-in holds the draw flags, and sample files to load.
struct LoadTest : ::testing::Test {
    // The frame gets the plug-in and a native parent before its host view is made, and drops go
    // through that host view. Notes.wav carries a .wav name over text bytes, so the loaders must
    // refuse it.
    LoadTest() {
        frame = new ZMFrame(CRect(0, 0, 300, 120), nullptr, &plugin);
        frame->setNativeParent(&parent);
        frame->createHostView();
        host = frame->getHostView();
        shortFile = dir.file("Short.wav");
        longFile = dir.file("Long.aif");
        textFile = dir.file("Notes.wav");
        EXPECT_TRUE(testsupport::writeSampleFile(shortFile, testsupport::kickLikeSample(3000), 44100));
        EXPECT_TRUE(testsupport::writeSampleFile(longFile, testsupport::kickLikeSample(5000), 44100));
        testsupport::writeFileBytes(textFile, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    }
    ~LoadTest() override { frame->forget(); }

    ZMAudioView* addView(bool plain = true) {
        auto* view = new ZMAudioView(CRect(0, 0, 300, 120), &listener, 9, frame, plain);
        frame->addView(view);
        return view;
    }
    bool drop(const std::string& path, CPoint at = CPoint(150, 60)) {
        return host->dropAt({{CDragContainer::kFile, path}}, at);
    }
    // Returns "<missing>" when the key is absent, so a failed read shows plainly in an assertion
    // message.
    static std::string pref(const char* key) {
        char out[kZMPreferenceTextSize];
        return getkeyvalue(key, out) ? std::string(out) : std::string("<missing>");
    }

    testsupport::ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues app{"Stepcairn"};
    testsupport::ScriptedFilePanels panels;
    testsupport::RecordingMessageSink messages;
    testsupport::RecordingHost recording;
    testsupport::TestRunLoop loop;
    testsupport::TempDir dir;
    ZMPluginBase plugin{&testsupport::RecordingHost::callback, 0, 4, false};
    HostNativeParent parent;
    ZMFrame* frame;
    HostView* host;
    CountingListener listener;
    std::string shortFile, longFile, textFile;
};

TEST_F(LoadTest, ASampleDataPressOpensTheAudioDialogAndLoadsTheChoice) {
    setkeyvalue("audiofilepath", "/data/loops");
    ZMSampleData sample;
    ZMAudioView* view = addView();
    view->setData(&sample);
    panels.choose(longFile);
    CPoint p(150, 60);
    // The press loads through the dialog yet reports itself as not handled.
    EXPECT_EQ(kMouseEventNotHandled, view->onMouseDown(p, kLButton));
    EXPECT_EQ(5000, sample.length);
    EXPECT_EQ(5000.f, view->getValue());
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(5000.f, listener.lastValue);
    // A load marks the kept peaks stale, so the next draw computes them again.
    EXPECT_TRUE(view->peaksStale);
    ASSERT_EQ(1u, panels.requests().size());
    EXPECT_EQ(OSFilePanelKind::open, panels.last().kind);
    // The stored audio path becomes the dialog's start folder, with a trailing slash added.
    EXPECT_EQ("/data/loops/", panels.last().startFolder);
    bool offersWav = false;
    for (const OSFilePanelFilter& f : panels.last().filters)
        offersWav = offersWav || f.extension == "wav";
    EXPECT_TRUE(offersWav);

    // A cancel and a refused file leave the sample; the value and the call follow.
    const short* samples = sample.left;
    panels.cancel();
    view->onMouseDown(p, kLButton);
    panels.choose(textFile);
    view->onMouseDown(p, kLButton);
    EXPECT_EQ(samples, sample.left);
    EXPECT_EQ(5000, sample.length);
    // Each press reports to the listener, including the two that loaded nothing: 1 + 2 = 3.
    EXPECT_EQ(3, listener.calls);
}

TEST_F(LoadTest, ASamplerPlusPressLoadsAndReportsOnlyASuccess) {
    ZMSamplerPlusData data;
    data.analysisMode = 4;
    ASSERT_TRUE(data.loadFile(shortFile.c_str(), false, nullptr));
    ZMAudioView* view = addView();
    view->setData(&data);
    CPoint p(150, 60);
    panels.cancel();
    // With ZMSamplerPlusData the press also reports not handled.
    EXPECT_EQ(kMouseEventNotHandled, view->onMouseDown(p, kLButton));
    panels.choose(textFile);
    view->onMouseDown(p, kLButton);
    // Neither the cancel nor the refused text file reports, and the region keeps its 3000 frames.
    EXPECT_EQ(0, listener.calls);
    EXPECT_EQ(3000u, data.regionLength);
    panels.choose(longFile);
    view->onMouseDown(p, kLButton);
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(5000.f, view->getValue());
    // Every press opened the dialog, the cancelled one included.
    EXPECT_EQ(3u, panels.requests().size());
}

TEST_F(LoadTest, DropsLoadAFileAndARefusedOneLeavesTheSource) {
    // Creates a fifo under a .wav name in the temporary folder.
    testsupport::SpecialFiles special(dir.path(), ".wav");
    ZMSampleData sample;
    ASSERT_TRUE(sample.load(shortFile.c_str()));
    ZMSamplerPlusData data;
    data.analysisMode = 4;
    ASSERT_TRUE(data.loadFile(shortFile.c_str(), false, nullptr));
    for (bool plus : {false, true}) {
        ZMAudioView* view = addView();
        if (plus)
            view->setData(&data);
        else
            view->setData(&sample);
        listener.calls = 0;
        const void* before = plus ? static_cast<const void*>(data.left) : sample.left;
        for (const std::string& refused : {textFile, special.fifo, dir.file("missing.wav")}) {
            bool taken = false;
            // Opening a fifo can block until a writer appears, so the drop runs under a watch that
            // fails if it never returns. A refused drop still counts as taken.
            EXPECT_TRUE(testsupport::returnsWithoutBlocking(special.fifo, [&] { taken = drop(refused); }));
            EXPECT_TRUE(taken) << refused;
        }
        EXPECT_EQ(before, plus ? static_cast<const void*>(data.left) : sample.left);
        EXPECT_EQ(3000u, plus ? data.regionLength : static_cast<std::uint64_t>(sample.length));
        // With ZMSampleData each refused drop reports, giving three calls; with ZMSamplerPlusData
        // none do.
        EXPECT_EQ(plus ? 0 : 3, listener.calls);
        EXPECT_TRUE(drop(longFile));
        EXPECT_EQ(5000.f, view->getValue()) << plus;
        EXPECT_EQ(plus ? 1 : 4, listener.calls);
        EXPECT_EQ(5000u, plus ? data.regionLength : static_cast<std::uint64_t>(sample.length));
        // Short is reloaded so the next pass starts again from 3000 frames.
        ASSERT_TRUE(plus ? data.loadFile(shortFile.c_str(), false, nullptr) : sample.load(shortFile.c_str()));
        frame->removeView(view);
        view->forget();
    }
    // Without a source, or without an item, nothing is taken.
    ZMAudioView* view = addView();
    // With no source set, a file drop is not taken.
    EXPECT_FALSE(drop(longFile));
    view->setData(&sample);
    // With a source but an empty item list, nothing is taken either.
    EXPECT_FALSE(host->dropAt({}, CPoint(150, 60)));
}

TEST_F(LoadTest, TheIdlePollNoticesNewSamplerPlusContentAndAReadySample) {
    ZMSamplerPlusData data;
    data.analysisMode = 4;
    ASSERT_TRUE(data.loadFile(shortFile.c_str(), false, nullptr));
    ZMAudioView* view = addView();
    view->setData(&data);
    // The first poll sees content it has not seen before and reports the region length.
    view->update(nullptr);
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(3000.f, view->getValue());
    // A poll with nothing changed does not report.
    view->update(nullptr);
    EXPECT_EQ(1, listener.calls);
    // A new start, then a new length, then a new name: each seen once.
    int calls = 1;
    const auto changed = [&](const std::function<void()>& change) {
        change();
        // peaksStale is cleared first, which shows that the poll itself sets it again.
        view->peaksStale = false;
        view->update(nullptr);
        EXPECT_EQ(++calls, listener.calls);
        EXPECT_EQ(static_cast<float>(data.regionLength), view->getValue());
        EXPECT_TRUE(view->peaksStale);
    };
    changed([&] { data.regionStart = 100; });
    changed([&] { data.regionLength = 1000; });
    changed([&] { data.presetName = "Other"; });
    EXPECT_EQ(1u, data.ready.load());  // the voices' flag is not the view's

    ZMSampleData sample;
    ASSERT_TRUE(sample.load(shortFile.c_str()));
    view->setData(&sample);
    view->peaksStale = false;
    ASSERT_EQ(1u, sample.ready.load());
    view->update(nullptr);
    // For ZMSampleData the poll consumes the ready flag, taking it from 1 to 0, and marks the
    // peaks stale.
    EXPECT_EQ(0u, sample.ready.load());
    EXPECT_TRUE(view->peaksStale);
}

TEST_F(LoadTest, TheMenusFolderEntryStoresTheSampleFolderAndAFileEntryLoads) {
    const std::string folder = dir.file("kit");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    ASSERT_TRUE(testsupport::writeSampleFile(folder + "/Snare.wav", testsupport::kickLikeSample(2000), 44100));
    ZMSampleData sample;
    ZMAudioView* view = addView();
    view->setData(&sample);
    ZMOptionMenu menu(CRect(0, 0, 50, 10), view, ZMAudioView::kTagSampleMenu, frame, nullptr,
                      kZMMenuFiles | kZMMenuSelectFolder);
    view->sampleMenu = &menu;
    // Index 0 is the folder entry, which opens the folder dialog.
    menu.setValue(0.f);
    panels.choose(folder);
    view->valueChanged(&menu);
    // The chosen folder is stored under Samplepath with a trailing slash, and the menu then lists
    // its files.
    EXPECT_EQ(folder + "/", pref("Samplepath"));
    ASSERT_EQ(1u, panels.requests().size());
    EXPECT_EQ(OSFilePanelKind::folder, panels.last().kind);
    EXPECT_EQ("Choose Sample Directory", panels.last().title);
    const int snare = menu.getIndex("Snare.wav");
    ASSERT_GT(snare, 0);

    menu.setValue(static_cast<float>(snare));
    view->valueChanged(&menu);
    EXPECT_EQ(2000, sample.length);
    // A file entry loads directly, without another dialog, so Snare's 2000 frames arrive.
    EXPECT_EQ(1u, panels.requests().size());
}

TEST_F(LoadTest, AnUnknownChildIsReported) {
    ZMAudioView* view = addView();
    testsupport::ProbeControl other(CRect(0, 0, 5, 5), "other", nullptr, frame, 12);
    // Tag 12 matches none of the view's own controls, so the view posts a message instead.
    view->valueChanged(&other);
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_EQ("unknown value in ZMAudioView valuechanged : val:", messages.messages[0].text);
}

// Records the plug-in's drawing marker whenever it is drawn.
struct MarkProbe : ZMControl {
    // The probe sits in the view's top-right corner and is handed to the view as extraView, so
    // drawing the view draws it.
    MarkProbe(ZMPluginBase& plugin) : ZMControl(CRect(290, 0, 300, 10), nullptr, 0, nullptr), plugin(plugin) {}
    void draw(CDrawContext*) override { seen.push_back(plugin.drawingFlag.load()); }
    ZMPluginBase& plugin;
    std::vector<int> seen;
};

TEST_F(LoadTest, TheDrawLockStopsDrawingAndTheMarkerIsUpOnlyWhileDrawing) {
    std::vector<float> samples = constant(3000, 0.5f);
    ZMAudioView* view = addView(false);
    view->backgroundColour = kBack;
    view->setData(samples.data(), 3000, nullptr, nullptr);
    auto* probe = new MarkProbe(plugin);
    view->extraView = probe;
    COffscreenContext image(nullptr, 300, 120);
    image.setFillColor(kWhiteCColor);
    image.drawRect(CRect(0, 0, 300, 120), kDrawFilled);

    // With the lock held the draw returns at once: the image stays white, the probe is never
    // drawn, and the stale peaks stay stale.
    plugin.drawLock.store(1);
    view->draw(&image);
    EXPECT_EQ(kWhiteCColor, image.getPixel(100, 50));
    EXPECT_TRUE(probe->seen.empty());
    EXPECT_TRUE(view->peaksStale);

    plugin.drawLock.store(0);
    EXPECT_EQ(0, plugin.drawingFlag.load());
    view->draw(&image);
    // While the view draws, the flag is 1, as the probe saw, and it returns to 0 afterwards.
    EXPECT_EQ(std::vector<int>{1}, probe->seen);
    EXPECT_EQ(0, plugin.drawingFlag.load());
    // The pixel at (100, 100) lies in the waveform area (3, 8, 280, 108), away from the line, so
    // it shows the background.
    EXPECT_EQ(kBack, image.getPixel(100, 100));
    // The unlocked draw computed the peaks and cleared the stale mark.
    EXPECT_FALSE(view->peaksStale);

    // A probe drawn by a lone view without a plug-in sees the flag at rest.
    ZMAudioView lone(CRect(0, 0, 100, 40), nullptr, 0, nullptr, true);
    // This view has no frame, so no plug-in flag is raised around its draw.
    lone.setData(samples.data(), 3000, nullptr, nullptr);
    lone.extraView = new MarkProbe(plugin);
    lone.draw(&image);
    EXPECT_EQ(std::vector<int>{0}, static_cast<MarkProbe*>(lone.extraView)->seen);
}

TEST_F(LoadTest, BarsTakeTheirPressesAndTheCornerDragsZoomsWithTheLeftButton) {
    ZMAudioView* view = addView(false);
    // waveRect (3, 8, 280, 108): x bar below, y bar right, corner field below it.
    struct Case {
        CCoord x, y;
        long buttons;
        CCoord dx, dy;
        float xZoom, yZoom, xPosition, yPosition;
    };
    // In these cases 20 pixels of drag move a value by 0.1. On a bar, motion along it sets the
    // position and motion across it sets the zoom. In the corner field the left button sets both
    // zooms and the right button both positions. 400 pixels would give an x zoom of 2, which is
    // held at 0.98.
    const Case cases[] = {
        {100, 115, kLButton, 20, 10, 0.05f, 0.f, 0.1f, 0.5f},  // x bar: position across, zoom down
        {295, 50, kLButton, 10, 20, 0.f, 0.05f, 0.f, 0.6f},    // y bar
        {295, 115, kLButton, 20, 40, 0.1f, 0.2f, 0.f, 0.5f},   // corner, left: the zooms
        {295, 115, kRButton, 20, -40, 0.f, 0.f, 0.1f, 0.3f},   // corner, right: the positions
        {295, 115, kLButton, 400, 0, 0.98f, 0.f, 0.f, 0.5f},   // the x zoom stops at 0.98
    };
    for (const Case& c : cases) {
        // Each case starts with no zoom, x at the start and y centred.
        view->xZoom = view->yZoom = view->xPosition = 0.f;
        view->yPosition = 0.5f;
        view->peaksStale = false;
        CPoint p(c.x, c.y);
        EXPECT_EQ(kMouseEventHandled, view->onMouseDown(p, c.buttons)) << c.x << "," << c.y;
        CPoint to(c.x + c.dx, c.y + c.dy);
        view->onMouseMoved(to, c.buttons);
        view->onMouseUp(to, 0);
        EXPECT_NEAR(c.xZoom, view->xZoom, 1e-5) << c.x << "," << c.y << " " << c.buttons;
        EXPECT_NEAR(c.yZoom, view->yZoom, 1e-5) << c.x << "," << c.y << " " << c.buttons;
        EXPECT_NEAR(c.xPosition, view->xPosition, 1e-5) << c.x << "," << c.y << " " << c.buttons;
        EXPECT_NEAR(c.yPosition, view->yPosition, 1e-5) << c.x << "," << c.y << " " << c.buttons;
        EXPECT_TRUE(view->peaksStale);
        // The release ends the drag, so no control keeps the mouse.
        EXPECT_EQ(nullptr, view->mouseTarget);
    }
    // Without a source a press in the wave is taken; outside the view or
    // while hidden it is not.
    CPoint inside(100, 50), outside(100, 130);
    EXPECT_EQ(kMouseEventHandled, view->onMouseDown(inside, kLButton));
    EXPECT_EQ(kMouseEventNotHandled, view->onMouseDown(outside, kLButton));
    view->setVisible(false);
    EXPECT_EQ(kMouseEventNotHandled, view->onMouseDown(inside, kLButton));
    // None of these presses opened the audio dialog.
    EXPECT_TRUE(panels.requests().empty());
}

TEST_F(LoadTest, TheNameDisplayShowsAndHidesOnItsCountdowns) {
    ZMSampleData sample;
    ASSERT_TRUE(sample.load(shortFile.c_str()));
    ZMAudioView* view = addView();
    view->setData(&sample);
    ZMDisplay display(CRect(0, 0, 50, 10), nullptr, 0, frame);
    display.setVisible(false);
    view->nameDisplay = &display;
    view->showNameCountdown = 1;
    view->hideNameCountdown = 3;
    std::vector<bool> shown;
    for (int tick = 0; tick < 5; ++tick) {
        view->update(nullptr);
        shown.push_back(display.isVisible());
    }
    // The display stays hidden on the first poll, shows on the second and third, and is hidden
    // again from the fourth. It shows the file's name without its extension.
    EXPECT_EQ((std::vector<bool>{false, true, true, false, false}), shown);
    EXPECT_EQ("Short", display.text);
    // nameDisplayOff keeps the display hidden even when the show countdown has run out.
    view->nameDisplayOff = true;
    view->showNameCountdown = 0;
    view->update(nullptr);
    EXPECT_FALSE(display.isVisible());
}

}  // namespace
