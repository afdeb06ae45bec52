// The breakpoint envelope editor on a 564 x 208 view (graph 60 ... 560 x 4
// ... 204 with the button column, 20000 units at zoom 0.5 without a beat
// length): where points sit, adding, removing and dragging points, bending
// segments, the buttons, the zoom strip, the menus (sync length, load and
// save through the file panels), the value displays, and what it draws.
#include "Shared/ZMLib/GUI/Graphs/ZMFlexEnvelopeView.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelopeFile.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Five distinct colours so that each probed pixel names the part that painted it; kPaper is only
// the fill of the context in drawn(), so finding it means the view drew nothing there.
constexpr CColor kBack{200, 200, 200, 255};
constexpr CColor kCurve{255, 0, 0, 255};
constexpr CColor kFrame{0, 0, 255, 255};
constexpr CColor kMarker{0, 160, 0, 255};
constexpr CColor kPaper{255, 255, 255, 255};

// Counts every valueChanged the view sends to its listener, so the tests can tell which edits
// notify and which are silent.
struct Listener : CControlListener {
    void valueChanged(CControl*) override { ++calls; }
    int calls = 0;
};

class FlexEnvelopeView : public ::testing::Test {
protected:
    FlexEnvelopeView() {
        CRect r(0, 0, 564, 208);
        // The view is created with this fixture's listener and tag 9, then gets the envelope and
        // the four colours before it is added to the frame.
        view = new ZMFlexEnvelopeView(r, &listener, 9, rig.frame, false);
        view->setEnvelope(&env);
        view->offscreenColour = kBack;
        view->curveColour = kCurve;
        view->frameColour = kFrame;
        view->markerColour = kMarker;
        rig.frame->addView(view);
    }
    // Changing env.flags alone is not enough for the layout: setEnvelope is called again so the
    // view rebuilds its rectangles, as the zoom strip and value display tests show by the graph
    // losing 20 pixels at the bottom or the top.
    void setFlags(std::int32_t flags) {
        env.flags = flags;
        view->setEnvelope(&env);
    }
    CMouseEventResult down(CCoord x, CCoord y, long buttons = kLButton) {
        return testsupport::pressView(view, x, y, buttons);
    }
    void move(CCoord x, CCoord y) { testsupport::dragView(view, x, y); }
    void up(CCoord x, CCoord y) { testsupport::releaseView(view, x, y); }
    // Opens the menu by a press on it through the frame, then picks a row.
    void pick(ZMOptionMenu* menu, int row) {
        const CRect r = menu->getViewSize();
        CPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        rig.frame->onMouseDown(at, kLButton);
        rig.frame->onMouseUp(at, 0);
        // The menu must be open after the first press and release, and the press on the row must
        // close it again.
        ASSERT_TRUE(menu->isOpen);
        const CRect rowRect = menu->rowRect(row);
        // The point is 3 and 4 pixels inside the row's top-left corner, so the press lands in that
        // row and not on a border.
        CPoint on(rowRect.left + 3, rowRect.top + 4);
        rig.frame->onMouseDown(on, kLButton);
        rig.frame->onMouseUp(on, 0);
        ASSERT_FALSE(menu->isOpen);
    }
    // The positions of the first numPoints points, in order, for comparing the whole layout in one
    // check.
    std::vector<std::int64_t> positions() const {
        std::vector<std::int64_t> out;
        for (int k = 0; k < env.numPoints; ++k)
            out.push_back(env.points[k].position);
        return out;
    }
    // The words savetochunk writes, used to compare the complete state of two envelopes at once.
    testsupport::Words record() const {
        return testsupport::writtenWords([&](ZMChunk& c) { env.savetochunk(c); });
    }
    // The view drawn onto white paper; the pixel at (x, y).
    CColor drawn(CCoord x, CCoord y) {
        // A new context filled with kPaper for each call, so nothing from an earlier draw remains.
        COffscreenContext context(rig.frame, 600, 300, kPaper);
        view->draw(&context);
        return context.getPixel(x, y);
    }

    testsupport::FrameRig rig{0, CRect(0, 0, 600, 300)};
    // info is declared before env, so it is built first and env can be constructed from it.
    ZMSystemInfo info{1, nullptr, nullptr, nullptr};
    ZMFlexEnvelope env{info};
    Listener listener;
    ZMFlexEnvelopeView* view;
};

TEST_F(FlexEnvelopeView, LaysOutTheGraphAndPlacesThePoints) {
    EXPECT_EQ(view->graphRect, CRect(60, 4, 560, 204));
    // The default points at 0, 800, 1600 and 3000 map to pixels at 20 units per pixel from the
    // graph's left edge: 800 / 20 + 60 = 100, 3000 / 20 + 60 = 210.
    const long expected[] = {60, 100, 140, 210};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(view->pos2pix(static_cast<long>(env.points[k].position)), expected[k]) << k;
    // (120 - 60) × 20 = 1200; a pixel left of the graph gives -1.
    EXPECT_EQ(view->pix2pos(120), 1200);
    EXPECT_EQ(view->pix2pos(59), -1);
    // The graph spans y 4 to 204, so y 104 is halfway; values are clamped at 1 above the graph and
    // at 0 below it.
    EXPECT_FLOAT_EQ(view->pix2val(104), 0.5f);
    EXPECT_EQ(view->pix2val(0), 1.f);
    EXPECT_EQ(view->pix2val(300), 0.f);
    // A beat length that gives no usable grid counts as none.
    for (float beat : {0.f, -3.f, std::nanf(""), 0.001f}) {
        env.beatLength = &beat;
        EXPECT_EQ(view->totalLength(), 20000.f) << beat;
        EXPECT_EQ(view->pos2pix(800), 100) << beat;
    }
    // beat belongs to the loop and is gone after it, so the pointer is cleared before anything can
    // read it.
    env.beatLength = nullptr;
}

TEST_F(FlexEnvelopeView, RightClicksAndDoubleClicksAddAndRemovePoints) {
    const struct {
        std::int32_t extraFlags;
        long buttons;
        bool edits;
    } cases[] = {
        {0, kRButton, true},
        {0, kLButton | kDoubleClick, true},
        {kFlexNoDoubleClickEdit, kLButton | kDoubleClick, false},
        {kFlexNoDoubleClickEdit, kRButton, true},
    };
    for (const auto& c : cases) {
        env.reset();
        setFlags(ZMFlexEnvelope::kDefaultFlags | c.extraFlags);
        // At (120, 104) the new point gets position 1200 and value 0.5, so it goes between 800 and
        // 1600 at index 2 and is selected.
        down(120, 104, c.buttons);
        up(120, 104);
        if (!c.edits) {
            EXPECT_EQ(env.numPoints, 4) << c.buttons;
            continue;
        }
        ASSERT_EQ(positions(), (std::vector<std::int64_t>{0, 800, 1200, 1600, 3000})) << c.buttons;
        EXPECT_FLOAT_EQ(env.points[2].value, 0.5f);
        EXPECT_EQ(view->selectedPoint, 2);
        EXPECT_FALSE(view->pointDrag || view->slopeDrag || view->scrollDrag);
        // The same press on the point just made removes it, leaving the four defaults with point 0
        // selected.
        down(120, 104, c.buttons);
        EXPECT_EQ(env.numPoints, 4) << c.buttons;
        EXPECT_EQ(view->selectedPoint, 0);
    }
}

TEST_F(FlexEnvelopeView, LeftDragsMovePointsAndBendSegments) {
    // Near segment 2's middle with no point near: a slope drag, finer while
    // the left button is held; segment 2 falls, so dragging down lowers x.
    const float before = env.getSlopeRelativ(2);
    EXPECT_EQ(down(120, 104), kMouseEventHandled);
    EXPECT_TRUE(view->slopeDrag);
    EXPECT_EQ(view->selectedPoint, 2);
    // Dragging 100 pixels down lowers the relative slope by 0.125.
    move(120, 204);
    up(120, 204);
    EXPECT_NEAR(env.getSlopeRelativ(2), before - 0.125f, 1e-5f);
    EXPECT_EQ(env.numPoints, 4);

    // On point 2: a point drag by (20, 40).
    EXPECT_EQ(down(140, 44), kMouseEventHandled);
    EXPECT_TRUE(view->pointDrag);
    // The press sits on point 2 (value 0.8 at y 204 − 0.8 × 200 = 44); moving to (160, 84) gives
    // position (160 − 60) × 20 = 2000 and value (204 − 84) / 200 = 0.6.
    move(160, 84);
    up(160, 84);
    EXPECT_FLOAT_EQ(env.points[2].value, 0.6f);
    EXPECT_EQ(env.points[2].position, 2000);
    EXPECT_FALSE(view->pointDrag);
    // One notification came from the slope drag's release and one from the point drag's.
    EXPECT_EQ(listener.calls, 2) << "each release is heard";

    // Within 40 pixels of point 3 (none within 10): the wide window finds it.
    down(240, 204);
    // The point goes to the pointer's position, not by the drag's offset: (250 − 60) × 20 = 3800,
    // where an offset of 10 pixels would have given 3200.
    move(250, 204);
    up(250, 204);
    EXPECT_EQ(view->selectedPoint, 3);
    EXPECT_EQ(env.points[3].position, 3800);
}

TEST_F(FlexEnvelopeView, ButtonsToggleSyncSlideFixAndStepTheMode) {
    setFlags(ZMFlexEnvelope::kDefaultFlags & ~(kFlexSustain | kFlexRelease));
    env.sustainStart = env.sustainEnd = -1;
    const struct {
        bool sustain, release;
        int start, end;
    } steps[] = {{true, true, 1, 2}, {false, true, -1, -1}, {false, false, -1, -1}};
    for (const auto& s : steps) {
        // Each press on this button steps the mode: from neither flag to sustain and release with
        // the sustain loop on points 1 to 2, then release only with the loop cleared to -1, then
        // neither.
        EXPECT_EQ(down(30, 184), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ((env.flags & kFlexSustain) != 0, s.sustain);
        EXPECT_EQ((env.flags & kFlexRelease) != 0, s.release);
        EXPECT_EQ(env.sustainStart, s.start);
        EXPECT_EQ(env.sustainEnd, s.end);
    }
    down(30, 104);
    EXPECT_NE(env.flags & kFlexSync, 0);
    down(30, 144);
    EXPECT_NE(env.flags & kFlexSlideFix, 0);
    down(30, 144);
    EXPECT_EQ(env.flags & kFlexSlideFix, 0);
}

TEST_F(FlexEnvelopeView, ZoomStripDragsAndDoubleClicksStayBelowTheLimit) {
    setFlags(ZMFlexEnvelope::kDefaultFlags | kFlexZoomStrip);
    // The strip takes the bottom 15 pixels of the graph plus a 5-pixel gap, so the graph now ends
    // at 184.
    EXPECT_EQ(view->zoomStripRect, CRect(60, 189, 560, 204));
    EXPECT_EQ(view->graphRect.bottom, 184);
    view->zoom = 0.f;
    EXPECT_EQ(down(300, 195), kMouseEventHandled);
    // A drag of 490 pixels down would push the zoom far past the limit; it stops at 0.98.
    move(300, 685);
    up(300, 685);
    EXPECT_FLOAT_EQ(view->zoom, 0.98f);
    EXPECT_GT(view->pix2pos(300), 0) << "the span is 2 % of the total";

    down(300, 195, kLButton | kDoubleClick);
    // A double click sets the zoom to the last point's position over the total length: 3000 /
    // 20000 = 0.15.
    EXPECT_FLOAT_EQ(view->zoom, 3000.f / 20000.f);
    env.setPosition(3, 20000);  // as long as the view: zoom 1 would leave no span
    down(300, 195, kLButton | kDoubleClick);
    // With the last point at 20000 the ratio would be 1, so the zoom is held at 0.98 and the
    // scroll reset to 0.
    EXPECT_FLOAT_EQ(view->zoom, 0.98f);
    EXPECT_EQ(view->scroll, 0.f);
}

TEST_F(FlexEnvelopeView, SyncMenuResyncsAndIgnoresUnknownIds) {
    pick(view->syncMenu, 3);  // "1/8"
    // Each default position is scaled by 0.125: 800 → 100, 1600 → 200, 3000 → 375.
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 100, 200, 375}));
    EXPECT_EQ(env.syncFactor, 0.125f);
    // Ids outside the menu's entries must leave the sync factor as it was.
    for (float id : {24.f, -1.f, 1000.f}) {
        view->syncMenu->setValue(id);
        view->valueChanged(view->syncMenu);
        EXPECT_EQ(env.syncFactor, 0.125f) << id;
    }
}

TEST_F(FlexEnvelopeView, EditMenuSavesAndLoadsThroughTheFilePanels) {
    testsupport::ScopedZMLIBValues values{"Stepcairn", 15};
    testsupport::ScriptedFilePanels panels;
    testsupport::RecordingMessageSink sink;
    testsupport::TempDir dir;
    const std::string path = dir.file("edited.zme");
    panels.choose(path);
    pick(view->editMenu, ZMFlexEnvelopeView::kSave);
    // 92 bytes are 23 words; the second word is the second value set through ScopedZMLIBValues.
    ASSERT_EQ(testsupport::readFileBytes(path).size(), 92u);
    EXPECT_EQ(testsupport::readFileWords(path)[1], 15u);
    const testsupport::Words saved = record();

    env.insertpoint(2000, 0.2f);
    env.insertpoint(2500, 0.3f);
    // Point 5 exists only while the two extra points are there; the load leaves fewer points, so
    // the selection must be pulled back into range.
    view->selectedPoint = 5;
    const auto choose = [&](int entry) {
        view->editMenu->setValue(static_cast<float>(entry));
        view->valueChanged(view->editMenu);
    };
    panels.choose(path);
    int heard = listener.calls;
    choose(ZMFlexEnvelopeView::kLoad);
    EXPECT_EQ(record(), saved);
    EXPECT_LT(view->selectedPoint, env.numPoints) << "the selection is brought into range";
    EXPECT_EQ(listener.calls, heard + 1);

    // Cancelled panels: nothing changes and the listener hears nothing.
    env.insertpoint(2000, 0.2f);
    const testsupport::Words edited = record();
    heard = listener.calls;
    panels.cancel();
    choose(ZMFlexEnvelopeView::kLoad);
    panels.cancel();
    choose(ZMFlexEnvelopeView::kSave);
    EXPECT_EQ(record(), edited);
    EXPECT_EQ(listener.calls, heard);
    // The cancelled save left the file from the first save, still 23 words.
    EXPECT_EQ(testsupport::readFileWords(path).size(), 23u);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(FlexEnvelopeView, EditEntriesTwoToSixRunTheOperationsTheyName) {
    float beat = 100.f;  // a grid of 400 units
    const auto prepare = [&](ZMFlexEnvelope& e) {
        e.reset();
        e.beatLength = &beat;
        e.insertpoint(2100, 0.3f);  // off the grid; values 0, 1, 0.8, 0.3, 0
    };
    const auto choose = [&](int entry) {
        view->editMenu->setValue(static_cast<float>(entry));
        view->valueChanged(view->editMenu);
    };
    const struct {
        int entry;
        const char* name;
        void (ZMFlexEnvelope::*operation)();
    } cases[] = {
        {2, "Sync to Speed", &ZMFlexEnvelope::quantize},   {3, "mirror", &ZMFlexEnvelope::mirror},
        {4, "reverse", &ZMFlexEnvelope::backward},         {5, "random", &ZMFlexEnvelope::randomize},
        {6, "rnd slope", &ZMFlexEnvelope::randomizeSlope},
    };
    // Each entry is checked against running the operation it names directly on an envelope
    // prepared the same way; reseeding rand with 5 before both makes the random entries give equal
    // results.
    for (const auto& c : cases) {
        char name[64] = {};
        ASSERT_TRUE(view->editMenu->getEntry(c.entry, name));
        EXPECT_STREQ(name, c.name);
        ZMFlexEnvelope expected{info};
        prepare(expected);
        std::srand(5);
        (expected.*c.operation)();
        prepare(env);
        std::srand(5);
        choose(c.entry);
        EXPECT_EQ(record(), testsupport::writtenWords([&](ZMChunk& w) { expected.savetochunk(w); })) << c.name;
    }

    // "random" spreads the values over 0 ... 1; the end value stays.
    std::srand(11);
    float low = 1.f, high = 0.f;
    // Eight runs of "random" from seed 11; the last point is left out of low and high because it
    // must stay 0.
    for (int run = 0; run < 8; ++run) {
        choose(5);
        for (int k = 0; k + 1 < env.numPoints; ++k) {
            low = std::min(low, env.points[k].value);
            high = std::max(high, env.points[k].value);
        }
        EXPECT_EQ(env.points[env.numPoints - 1].value, 0.f);
    }
    EXPECT_GE(low, 0.f);
    EXPECT_LT(low, 0.25f);
    EXPECT_GT(high, 0.75f);
    EXPECT_LT(high, 1.f);
}

TEST_F(FlexEnvelopeView, ValueDisplaysEditTheSelectedPoint) {
    setFlags(ZMFlexEnvelope::kDefaultFlags | kFlexValueDisplays);
    EXPECT_EQ(view->graphRect, CRect(60, 24, 560, 204));
    // With value displays the graph starts at y 24, so it is 180 tall and point 2 at 0.8 sits at
    // 204 − 0.8 × 180 = 60.
    EXPECT_EQ(view->valueDisplay->getViewSize(), CRect(226, 4, 392, 19));
    down(140, 60);  // point 2 (0.8) at y 60 in the shorter graph
    up(140, 60);
    EXPECT_FLOAT_EQ(view->valueDisplay->getValue(), 0.8f);
    // Dragging 10 pixels up on the value display raises the selected point's value by 0.1, from
    // 0.8 to 0.9.
    EXPECT_EQ(down(300, 10), kMouseEventHandled);
    move(300, 0);
    up(300, 0);
    EXPECT_NEAR(env.points[2].value, 0.9f, 1e-6f);

    // A selection that is no point (after a refused insertion) edits nothing.
    view->selectedPoint = -1;
    const testsupport::Words before = record();
    view->valueDisplay->setValue(0.3f);
    view->valueChanged(view->valueDisplay);
    view->slopeDisplay->setValue(0.3f);
    view->valueChanged(view->slopeDisplay);
    EXPECT_EQ(record(), before);
}

TEST_F(FlexEnvelopeView, DrawsCurveSelectionAndGridLines) {
    EXPECT_EQ(drawn(100, 4), kCurve) << "the curve reaches point 1 at the top";
    // The filled square at point 1 is drawn only while that point is selected; selecting point 0
    // leaves the background there.
    EXPECT_EQ(drawn(98, 6), kCurve) << "the selected point's square is filled";
    view->selectedPoint = 0;
    EXPECT_EQ(drawn(98, 6), kBack);

    EXPECT_EQ(drawn(91, 150), kBack);
    float beat = 100.f;  // grid lines every 400 units: x 91, 122, ...
    env.beatLength = &beat;
    EXPECT_EQ(drawn(91, 150), kFrame);
    // Drawing reads the grid flag straight from the envelope, so no setEnvelope is needed for this
    // change.
    env.flags &= ~kFlexGridLines;
    EXPECT_EQ(drawn(91, 150), kBack);
    EXPECT_EQ(drawn(580, 150), kPaper) << "nothing outside the view";
    // A draw without a context must simply return.
    view->draw(nullptr);
}

TEST_F(FlexEnvelopeView, MenusAndDisplaysWriteInTheViewsFontColour) {
    // A dark panel with light text, set after construction as an owner does.
    setFlags(ZMFlexEnvelope::kDefaultFlags | kFlexValueDisplays);
    view->offscreenColour = CColor{28, 31, 36, 255};
    view->fontColour = CColor{250, 200, 20, 255};
    COffscreenContext context(rig.frame, 600, 300, kPaper);
    view->draw(&context);
    const struct {
        const char* what;
        ZMControl* child;
    } children[] = {{"sync menu (1/4)", view->syncMenu},
                    {"edit menu", view->editMenu},
                    {"position display", view->positionDisplay},
                    {"value display", view->valueDisplay},
                    {"slope display", view->slopeDisplay}};
    for (const auto& c : children) {
        const CRect r = c.child->getViewSize();
        bool lit = false;
        // The panel's red is 28 and the font's 250, so any pixel in a child with red at 128 or
        // more can only be text.
        for (CCoord y = r.top; y < r.bottom && !lit; ++y)
            for (CCoord x = r.left; x < r.right && !lit; ++x)
                lit = context.getPixel(x, y).red >= 128;
        EXPECT_TRUE(lit) << c.what << ": no text in the font colour";
    }
}

TEST_F(FlexEnvelopeView, DrawsNothingWhileAMenuIsOpen) {
    const CRect r = view->syncMenu->getViewSize();
    CPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Only a press, no release: the menu stays open for the first draw.
    rig.frame->onMouseDown(at, kLButton);
    ASSERT_TRUE(view->syncMenu->isOpen);
    EXPECT_EQ(drawn(300, 100), kPaper);
    view->syncMenu->close();
    EXPECT_EQ(drawn(300, 100), kBack);
}

TEST_F(FlexEnvelopeView, UpdateLeavesADirtyViewToTheFrame) {
    view->setDirty(true);
    // update leaves a dirty view dirty instead of clearing it.
    view->update(nullptr);
    EXPECT_TRUE(view->isDirty());
    setFlags(ZMFlexEnvelope::kDefaultFlags | kFlexValueDisplays);
    view->setDirty(false);
    view->valueDisplay->setDirty(true);
    view->update(nullptr);
    // A dirty child display is enough to mark the whole view dirty on update.
    EXPECT_TRUE(view->isDirty()) << "a changed display redraws the view";
}

}  // namespace
