// The product's controls: buttons, the lane mini fader, the order control,
// the parameter-row fader, curve and film-strip picture, the settings
// dialog's mover and box drawer. Pictures are probe strips whose every pixel
// names its picture and source row (or column).
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Stepcairn/Plugin/Editor/ZMDivider.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Editor/ZMSettingsWidgets.h"
#include "tests/support/ControllableClock.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::probeStrip;
using testsupport::spotAt;

namespace {

// Logs the listener calls and the frame's begin and end edits.
struct Recorder : CControlListener, VSTGUIEditorInterface {
    // std::to_string prints six decimals, so entries read like "value 0.000000" and the tests
    // compare them literally.
    void valueChanged(CControl* c) override { log.push_back("value " + std::to_string(c->getValue())); }
    void controlBeginEdit(CControl*) override { log.push_back("controlBegin"); }
    void controlEndEdit(CControl*) override { log.push_back("controlEnd"); }
    // These receive the frame's begin and end edits with the parameter index, because the frame is
    // built with this recorder as its editor interface.
    void beginEdit(long index) override { log.push_back("begin " + std::to_string(index)); }
    void endEdit(long index) override { log.push_back("end " + std::to_string(index)); }
    std::vector<std::string> log;
};

// The members are built in declaration order, so rec exists before the ZMFrame constructor
// receives its address. The frame is released with forget in the destructor.
struct Controls : ::testing::Test {
    Controls() : frame(new ZMFrame(CRect(0, 0, 400, 300), &rec)) {}
    ~Controls() override { frame->forget(); }

    // Draws the control on a white image and reads the spot at (x, y).
    testsupport::PictureSpot drawnAt(CView& view, CCoord x, CCoord y) {
        // The white background lets spotAt report id -1 wherever the control drew nothing.
        COffscreenContext image(frame, 400, 300, kWhiteCColor);
        view.draw(&image);
        return spotAt(image, x, y);
    }
    CMouseEventResult press(CView& v, CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        return v.onMouseDown(p, buttons);
    }
    // Release defaults to no buttons, as a real mouse-up reports, while press and moveTo default
    // to the left button.
    CMouseEventResult release(CView& v, CCoord x, CCoord y, long buttons = 0) {
        CPoint p(x, y);
        return v.onMouseUp(p, buttons);
    }
    CMouseEventResult moveTo(CView& v, CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        return v.onMouseMoved(p, buttons);
    }

    testsupport::TestRunLoop loop;
    Recorder rec;
    ZMFrame* frame;
    CRect noMargins{0, 0, 0, 0};
};

}  // namespace

TEST_F(Controls, ButtonsToggleFromAnyValueTriggersReportZeroAndTextsCutAtWholeCharacters) {
    // 20 pixels wide and 108 tall: six frames of 18 rows.
    auto strip = probeStrip(16, 20, 18 * 6);
    ZMButtonStepcairn toggle(CRect(10, 10, 30, 28), &rec, 1, frame, strip.get(), noMargins, false, nullptr);
    toggle.setValue(0.5f);
    EXPECT_EQ(9, drawnAt(toggle, 15, 10).row);  // int(h x 0.5)
    // A click on 0.5 turns the toggle off rather than on; the next click turns it on.
    press(toggle, 15, 15);
    release(toggle, 15, 15);
    EXPECT_EQ(0.f, toggle.getValue());
    press(toggle, 15, 15);
    EXPECT_EQ(18 * 4, drawnAt(toggle, 15, 10).row);  // off, pressed
    release(toggle, 15, 15);
    EXPECT_EQ(1.f, toggle.getValue());

    // The true argument makes a trigger. Its pressed look is frame 2 (row 36 = 2 x 18), and its
    // release reports 0.
    ZMButtonStepcairn trigger(CRect(10, 40, 30, 58), &rec, 2, frame, strip.get(), noMargins, true, nullptr);
    rec.log.clear();
    press(trigger, 15, 45);
    EXPECT_EQ(36, drawnAt(trigger, 15, 40).row);  // pressed frame
    release(trigger, 15, 45);
    // The log was cleared before the press and holds only the value call, so neither the press nor
    // the release produced begin or end edits.
    EXPECT_EQ((std::vector<std::string>{"value 0.000000"}), rec.log);

    COffscreenContext image(frame, 100, 30);
    CFontDesc font("NettoOffc", 12);
    image.setFont(&font, 12);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += (i % 2 == 0) ? "\xC3\xA9" : "a";  // 40 characters, half of them two bytes
    // fitText must return a non-empty byte prefix of text no wider than 60 pixels. The last check
    // makes sure the cut never leaves a lone 0xC3 lead byte.
    const std::string shown = ZMButtonStepcairn::fitText(&image, text, 60);
    EXPECT_LT(shown.size(), text.size());
    EXPECT_FALSE(shown.empty());
    EXPECT_LE(image.getStringWidth(shown.c_str()), 60);
    EXPECT_EQ(0, text.compare(0, shown.size(), shown));
    EXPECT_NE(0xC3, static_cast<unsigned char>(shown.back()));  // never half a character
}

namespace {

struct PopupLog : ZMLevelPopupHost {
    void prepareLevelPopup(ZMWarpiMiniFader*) override { log->push_back("prepare"); }
    void showLevelPopup(ZMWarpiMiniFader*) override { log->push_back("show"); }
    void hideLevelPopup() override { log->push_back("hide"); }
    std::vector<std::string>* log;
};

}  // namespace

TEST_F(Controls, MiniFaderFramesDragsAndEveryDragEndsTheHostsTouch) {
    // 17 wide and 459 tall: 51 frames of 9 rows. Level v shows frame v x 50, so 1 shows 50, 0.5
    // shows 25 and 0 shows 0.
    auto strip = probeStrip(33, 17, 9 * 51);
    float level = 0.f;
    PopupLog popup;
    popup.log = &rec.log;
    // The fader reads the level through &level, so assigning level changes the drawing without
    // setValue.
    ZMWarpiMiniFader fader(CRect(100, 100, 140, 115), &rec, 1006, frame, strip.get(), &level, &popup, 2, nullptr,
                           nullptr);
    const std::pair<float, int> frames[] = {{1.f, 50}, {0.5f, 25}, {0.f, 0}};
    for (const auto& [v, f] : frames) {
        level = v;
        EXPECT_EQ(9 * f, drawnAt(fader, 121, 104).row) << v;  // (right - 19, bottom - 11)
    }

    struct Drag {
        long buttons;
        float result;
    };
    // From level 0, a 200-pixel drag right reaches 1 without Shift but only 0.1 with Shift, so
    // Shift gives finer travel.
    for (const Drag& d : {Drag{kLButton, 1.f}, Drag{kLButton | kShift, 0.1f}}) {
        level = 0.f;
        rec.log.clear();
        press(fader, 110, 105);
        moveTo(fader, 310, 105, d.buttons);
        EXPECT_NEAR(d.result, fader.getValue(), 1e-5);
        // someOneMousing is static and stays true from a mini fader's press until its drag ends.
        EXPECT_TRUE(ZMWarpiMiniFader::someOneMousing());
        release(fader, 310, 105);
        EXPECT_FALSE(ZMWarpiMiniFader::someOneMousing());
        // The popup is prepared before the host's begin edit and the control's begin edit, and the
        // host's end edit comes last.
        EXPECT_EQ("prepare", rec.log[0]);
        EXPECT_EQ("begin 12", rec.log[1]);
        EXPECT_EQ("controlBegin", rec.log[2]);
        EXPECT_EQ("end 12", rec.log.back());
    }

    // A move without a button (the release went elsewhere) ends the touch
    // once; a later release does not end it again.
    rec.log.clear();
    press(fader, 110, 105);
    moveTo(fader, 120, 105, 0);
    release(fader, 120, 105);
    // The buttonless move ended the touch, so the release must not send a second end edit.
    EXPECT_EQ(1, std::count(rec.log.begin(), rec.log.end(), "end 12"));
    EXPECT_FALSE(ZMWarpiMiniFader::someOneMousing());
}

TEST_F(Controls, OrderControlRowsAndDragReports) {
    // 300 pixels over 6 rows gives 50 pixels per row. y2Row clamps, so both 299 and the bottom
    // edge 300 give row 5.
    ZMOrderControl order(CRect(0, 0, 20, 300), &rec, 5, frame, 6);
    EXPECT_EQ(0, order.y2Row(0));
    EXPECT_EQ(5, order.y2Row(299));
    EXPECT_EQ(5, order.y2Row(300));
    press(order, 10, 10);
    moveTo(order, 10, 160);
    // The drag picks row 0 at y 10 and ends at y 260, which is row 5. It reports twice, 0 then 1,
    // and leaves pickedRow and targetRow for the listener to read.
    release(order, 10, 260);
    EXPECT_EQ(0, order.pickedRow);
    EXPECT_EQ(5, order.targetRow);
    EXPECT_EQ((std::vector<std::string>{"value 0.000000", "value 1.000000"}), rec.log);
}

TEST_F(Controls, RowFaderMapsTravelDoubleClicksAndWheels) {
    // 3250 rows hold 50 frames of 65. Value 1 shows frame 0, 0.5 shows frame 24 (row 1560) and 0
    // shows frame 49 (row 3185).
    auto strip = probeStrip(40, 20, 65 * 50);
    Fader fader(CRect(10, 100, 30, 165), &rec, 20000, frame);
    fader.setBackground(strip.get());
    float bound = 0.f;
    fader.boundValue = &bound;
    for (const auto& [v, row] : {std::pair{1.f, 0}, std::pair{0.5f, 1560}, std::pair{0.f, 3185}}) {
        bound = v;
        EXPECT_EQ(row, drawnAt(fader, 15, 100).row) << v;
    }
    struct Travel {
        CCoord y;
        long buttons;
        float value;
    };
    const Travel travel[] = {
        {100, 0, 1.f},     {165, 0, 0.f},      {80, 0, 1.f},  // the edges; above the top still 1
        {33, kShift, 1.f}, {233, kShift, 0.f},                // Shift: 67 above, 68 below
        {-300, kAlt, 1.f}, {365, kAlt, 0.f},
    };
    // valueAt is called directly without a press, so these map absolute y positions against the
    // 65-pixel span from 100 to 165.
    for (const Travel& t : travel)
        EXPECT_FLOAT_EQ(t.value, fader.valueAt(t.y, t.buttons)) << t.y;

    rec.log.clear();
    // A double-click sets 0.5 and brackets it with the listener's and the host's begin edits
    // before and their end edits after.
    press(fader, 15, 120, kLButton | kDoubleClick);
    release(fader, 15, 120);
    EXPECT_EQ((std::vector<std::string>{"controlBegin", "begin 20000", "value 0.500000", "controlEnd", "end 20000"}),
              rec.log);

    // The row stores what the fader reports.
    struct Store : CControlListener {
        void valueChanged(CControl* c) override { *bound = c->getValue(); }
        float* bound;
    } store;
    store.bound = &bound;
    // Store writes each reported value back into bound, as the row does. Each wheel step of 1 adds
    // 0.1 and stops at 1: 0.75, 0.85, 0.95, then 1.0.
    fader.setListener(&store);
    bound = 0.75f;
    for (float expected : {0.85f, 0.95f, 1.0f}) {
        fader.onWheel(CPoint(15, 120), 1.f, 0);
        EXPECT_NEAR(expected, bound, 1e-5);
    }
}

namespace {

// A curve of a parameter row's size bound to two values of the test's own.
struct BoundCurve {
    // 68 x 55, a parameter row's curve size. Start and end are read through the pointers, so
    // assigning the floats moves the curve.
    BoundCurve(CControlListener* listener, ZMFrame* frame) : curve(CRect(50, 50, 118, 105), listener, 20002, frame) {
        curve.startValue = &start;
        curve.endValue = &end;
    }
    float start = 0.f, end = 0.f;
    Curve curve;
};

}  // namespace

TEST_F(Controls, CurveReadsTheStripFrameOfStartAndEnd) {
    BoundCurve bound(&rec, frame);
    Curve& curve = bound.curve;
    float &start = bound.start, &end = bound.end;
    struct Case {
        bool bipolar;
        float start, end;
        CCoord sourceY, destTop, destBottom;
    };
    // Both bipolar cases start at 0.3, so both source rows carry the same offset int(0.3 x 54.5) =
    // int(16.35) = 16; only the base row changes with end.
    const int a = static_cast<int>(0.3f * 54.5f);
    const Case cases[] = {
        {false, 0.f, 1.f, 2970, 50, 105},      {false, 1.f, 0.f, 5995, 50, 105},
        {false, 0.5f, 0.5f, 27, 50, 105 - 27},  // frame 0 shifted up by 27, clipped
        {true, 0.3f, 0.5f, a + 6050, 50, 105}, {true, 0.3f, 1.0f, a + 5940, 50, 105},
    };
    for (const Case& c : cases) {
        curve.bipolar = c.bipolar;
        start = c.start;
        end = c.end;
        // placement computes the source row and destination rect without drawing.
        const Curve::Placement p = curve.placement();
        EXPECT_EQ(c.sourceY, p.sourceY) << c.start << " " << c.end;
        EXPECT_EQ(c.destTop, p.dest.top);
        EXPECT_EQ(c.destBottom, p.dest.bottom);
    }

    auto strip = probeStrip(41, 10, 11 * 5);
    // A 10 x 55 strip holds five 11-row frames, so frameIndex 3 starts at row 33.
    ZMAniDrawer arrow(CRect(200, 200, 210, 211), nullptr, 20020, frame, strip.get());
    arrow.frameIndex = 3;
    EXPECT_EQ(33, drawnAt(arrow, 205, 200).row);
}

// A drag moves a unipolar curve up and down as a whole (a drag up raises
// both values); a bipolar curve takes its level from vertical and its
// depth from horizontal moves, 0.005 per pixel.
TEST_F(Controls, CurveDragsFollowThePointer) {
    BoundCurve b(&rec, frame);
    struct Case {
        bool bipolar;
        int dx, dy;
        float start, end;
    };
    // Each pixel is worth 0.005. A unipolar drag up 20 raises both values by 0.1, and a horizontal
    // drag leaves them alone. On a bipolar curve, vertical moves change start and horizontal moves
    // change end.
    const Case cases[] = {
        {false, 0, -20, 0.6f, 0.6f}, {false, 0, 20, 0.4f, 0.4f}, {false, 20, 0, 0.5f, 0.5f},
        {true, 0, -20, 0.6f, 0.5f},  {true, 20, 0, 0.5f, 0.6f},  {true, -20, 0, 0.5f, 0.4f},
    };
    for (const Case& c : cases) {
        b.curve.bipolar = c.bipolar;
        // Each case restarts from 0.5 and 0.5 at (60, 70), inside the curve's rect.
        b.start = b.end = 0.5f;
        CPoint at(60, 70), to(60 + c.dx, 70 + c.dy);
        ASSERT_EQ(kMouseEventHandled, b.curve.onMouseDown(at, kLButton));
        b.curve.onMouseMoved(to, kLButton);
        b.curve.onMouseUp(to, 0);
        EXPECT_NEAR(c.start, b.start, 1e-5) << c.bipolar << " " << c.dx << " " << c.dy;
        EXPECT_NEAR(c.end, b.end, 1e-5) << c.bipolar << " " << c.dx << " " << c.dy;
    }
}

TEST_F(Controls, BoxDrawerTilesTheMiddleAndSkipsATileWithoutWidth) {
    // Caps of 10 and 12 pixels leave 125 - 22 = 103 pixels for 7-pixel tiles, so ceil(103 / 7) =
    // 15 tile starts, counting a cut last tile. The true flag makes the spot's row field carry the
    // source column, so row 0 marks where a tile starts.
    auto left = probeStrip(50, 10, 8);
    auto middle = probeStrip(51, 7, 8, true);
    auto right = probeStrip(52, 12, 8);
    ZMBoxDrawer box(CRect(100, 100, 225, 108), nullptr, 30, frame);
    box.leftCap = left.get();
    box.middleTile = middle.get();
    box.rightCap = right.get();
    COffscreenContext image(frame, 400, 300, kWhiteCColor);
    box.draw(&image);
    int tiles = 0;
    for (int x = 100; x < 225; ++x) {
        const auto s = spotAt(image, x, 102);
        tiles += s.id == 51 && s.row == 0;
    }
    EXPECT_EQ(static_cast<int>(std::ceil((125.0 - 10 - 12) / 7)), tiles);
    // The right cap covers the box's last pixel, x 224.
    EXPECT_EQ(52, spotAt(image, 224, 102).id);

    // A picture that failed to load has no width: nothing is tiled and the
    // drawing ends.
    CBitmap missing(CResourceDescription("no_such_picture.png"), 2);
    box.middleTile = &missing;
    COffscreenContext again(frame, 400, 300, kWhiteCColor);
    box.draw(&again);
    // With no middle-tile width, nothing reaches the middle, so the pixel stays white.
    EXPECT_EQ(-1, spotAt(again, 150, 102).id);
}

TEST_F(Controls, DividerDrawsOnlyWholeTilesAndNothingWithoutATileWidth) {
    struct Case {
        int width;
        int tiles;
    };
    // 6-pixel tiles: 200 pixels hold 33 (the last 2 stay empty); a tile that
    // would end on the right edge is left out.
    for (const Case c : {Case{200, 33}, Case{198, 32}, Case{7, 1}, Case{6, 0}, Case{3, 0}}) {
        // The tile is 6 x 3, the divider's height; width 200 fits 33 whole tiles (198 pixels).
        auto tile = probeStrip(60, 6, 3, true);
        ZMDivider divider(CRect(10, 20, 10 + c.width, 23), nullptr, 1, frame, tile.get());
        COffscreenContext image(frame, 400, 300, kWhiteCColor);
        divider.draw(&image);
        int starts = 0;
        int last = -1;
        for (int x = 0; x < 400; ++x) {
            const auto s = spotAt(image, x, 21);
            starts += s.id == 60 && s.row == 0;
            if (s.id == 60)
                last = x;
        }
        EXPECT_EQ(c.tiles, starts) << c.width;
        if (c.tiles > 0) {
            // The last drawn pixel is left + tiles x 6 - 1; for 33 tiles that is 10 + 198 - 1 =
            // 207.
            EXPECT_EQ(10 + c.tiles * 6 - 1, last) << c.width;
        }
    }
    // A picture that did not load has no width: the drawing ends at once.
    CBitmap missing(CResourceDescription("no_such_picture.png"), 2);
    ZMDivider divider(CRect(10, 20, 210, 23), nullptr, 1, frame, &missing);
    COffscreenContext image(frame, 400, 300, kWhiteCColor);
    divider.draw(&image);
    EXPECT_EQ(-1, spotAt(image, 12, 21).id);
}

TEST_F(Controls, MoverKeepsTheDialogInsideTheFrame) {
    // The dialog is 100 x 80 at (100, 100), and the mover is its top 10-pixel band.
    ZMViewContainer dialog(CRect(100, 100, 200, 180), nullptr, 1013, frame);
    ZMContainerMover mover(CRect(100, 100, 200, 110), nullptr, 2, frame);
    mover.target = &dialog;
    // A press outside the mover's rect is not handled and starts no drag.
    EXPECT_EQ(kMouseEventNotHandled, press(mover, 300, 300));
    EXPECT_FALSE(mover.dragging);
    struct Case {
        CCoord x, y;
        CRect place;
    };
    // Pressing at (110, 110) and moving to (60, 60) shifts the dialog by -50, giving (50, 50, 150,
    // 130). A move to (-50, -50) would give left -60, so it is held at 0. The far move is held at
    // the frame's 400 x 300 corner.
    const Case cases[] = {
        {60, 60, CRect(50, 50, 150, 130)},        // free
        {-50, -50, CRect(0, 0, 100, 80)},         // left and top edges
        {1000, 1000, CRect(300, 220, 400, 300)},  // right and bottom edges
    };
    for (const Case& c : cases) {
        // Every case starts from the same place, because the previous drag moved the dialog.
        dialog.setViewSize(CRect(100, 100, 200, 180));
        ASSERT_EQ(kMouseEventHandled, press(mover, 110, 110));
        moveTo(mover, c.x, c.y);
        release(mover, c.x, c.y);
        EXPECT_EQ(c.place, dialog.getViewSize()) << c.x;
    }
}
