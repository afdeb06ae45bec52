// The zone view over a float zone handler: what it draws (colours, picture
// frames, the move ghost), what presses and drags do to the zones, drops of
// zone items, the idle clean-up and the clear, copy and paste tags.
#include "Shared/ZMLib/GUI/SampleEditors/ZMZoneView.h"

#include "Shared/ZMLib/Zones/ZMFloatZone.h"
#include "tests/Shared/ZMLib/GUI/Grid/GridViewRig.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using testsupport::encodePicturePixel;
using testsupport::FrameRig;
using testsupport::PictureSpot;
using testsupport::ProbeControl;
using testsupport::probeStrip;
using testsupport::spotAt;

using Keys = std::pair<int, int>;

// A float zone handler that counts deletions of zones in no list and the
// dimensional copy and paste.
class CountingHandler : public ZMFloatZoneHandler {
public:
    CountingHandler() : ZMFloatZoneHandler(nullptr, 0, true) {}
    // Counts each deletion before handing the zone to the base handler, so the zone is still
    // deleted; the refusal test expects this count to reach 2.
    void deleteZone(ZMZone* zone) override {
        ++deleted;
        ZMFloatZoneHandler::deleteZone(zone);
    }
    // Copy and paste only count and never call the base, so the tag test sees which tags reach
    // them while the zones stay as they are.
    void copyDimensional(unsigned long, unsigned long) override { ++copies; }
    void pasteDimensional(unsigned long, unsigned long) override { ++pastes; }
    int deleted = 0;
    int copies = 0;
    int pastes = 0;
};

// A 480 x 40 view of 48 keys (10 pixels each) over a counting handler; the
// handler's lock wait does not sleep.
struct ZoneRig {
    // The global wait hook is saved before it is replaced, so the destructor can restore it and
    // later tests get the hook they had.
    ZoneRig() : previousWait(ZMZoneHandler::waitStep) {
        ZMZoneHandler::waitStep = [] {};
        // The view is added to the rig's frame so that its invalidations and cursor changes reach
        // the rig's probes.
        view = new ZMZoneView(CRect(0, 0, 480, 40), nullptr, 7, rig.frame, &handler);
        rig.frame->addView(view);
    }
    ~ZoneRig() { ZMZoneHandler::waitStep = previousWait; }
    // Makes a zone, sets its keys and adds it; the ASSERT returns only from add, so a refused zone
    // marks the test failed while the test body keeps running.
    void add(Keys k) {
        ZMZone* z = handler.createZone(0);
        z->setHiLoKey(k.first, k.second);
        ASSERT_TRUE(handler.addZone(z));
    }
    // Lists (low, high) for each zone in handler index order and stops at the first index with no
    // zone; every expectation compares against this order.
    std::vector<Keys> zones() {
        std::vector<Keys> out;
        for (unsigned long i = 0; ZMZone* z = handler.IndexToZone(i); ++i)
            out.emplace_back(z->getLo(), z->getHi());
        return out;
    }
    // The middle of key k's cell (first key 0).
    static CCoord x(int key) { return key * 10 + 5; }
    // Presses at y 20 of the 40-pixel view; keys here are view keys counted from its left edge, so
    // with keyOffset set the zone key is the view key plus the offset.
    CMouseEventResult press(int key, long buttons = kLButton) {
        return testsupport::pressView(view, x(key), 20, buttons);
    }
    void move(int key, long buttons = kLButton) { testsupport::dragView(view, x(key), 20, buttons); }
    void release(int key) { testsupport::releaseView(view, x(key), 20); }

    FrameRig rig;
    CountingHandler handler;
    ZMZoneView* view;
    // The hook that was in place before the rig, put back by the destructor.
    ZMZoneHandler::WaitStep previousWait;
};

TEST(ZMZoneView, DrawsZonesAsColouredBarsOverTheKeysShown) {
    ZoneRig r;
    // keyOffset makes key 36 the first cell, so the 48 cells show keys 36 to 83 and key 40's cell
    // ends at x 49.
    float first = 36.f;
    r.view->keyOffset = &first;
    r.view->drawBorder = false;
    r.add({30, 40});  // from the view's left to the end of key 40's cell
    r.add({80, 83});  // keys 44 to 47 of the view: t above 1, held to 1
    r.add({90, 95});  // beyond the view
    COffscreenContext image(r.rig.frame, 480, 40, kBlackCColor);
    r.view->draw(&image);
    struct Probe {
        CCoord x;
        CColor colour;
    };
    // t = (30 + 11 / 2) / 48 for the first zone: red 0 + trunc(255 x t).
    const CColor first40{static_cast<std::uint8_t>(static_cast<int>(255.f * (35.f / 48.f))), 255, 0, 255};
    const Probe probes[] = {
        {0, first40},
        {45, first40},
        {49, first40},
        {50, kBlackCColor},
        {439, kBlackCColor},
        {440, CColor{255, 255, 0, 255}},
        {479, CColor{255, 255, 0, 255}},
    };
    // Row 2 is sampled: x 49 is the last pixel of key 40's cell, x 50 the first black one, and x
    // 440 to 479 covers keys 80 to 83.
    for (const Probe& p : probes)
        EXPECT_EQ(p.colour, image.getPixel(p.x, 2)) << "x " << p.x;

    // While a player holds the list nothing more is drawn.
    r.handler.setAudioLock(true);
    COffscreenContext locked(r.rig.frame, 480, 40, kBlackCColor);
    r.view->draw(&locked);
    // Had anything been drawn, x 0 would show the first zone's colour.
    EXPECT_EQ(kBlackCColor, locked.getPixel(0, 2));
    r.handler.setAudioLock(false);

    // The view's redraw reaches one pixel above and below it.
    r.rig.view->clearInvalidRects();
    r.view->invalid();
    EXPECT_EQ((std::vector<CRect>{CRect(0, -1, 480, 41)}), r.rig.view->invalidRects());
}

TEST(ZMZoneView, PressesGrabAnEdgeOrTheWholeZoneWithTheirCursor) {
    struct Case {
        int key;
        long buttons;
        bool whole;
        bool lowEdge;
        int cursor;
    };
    // On zone 10 to 14 the end keys take an edge with the horizontal-size cursor and inner keys
    // take the whole zone with the hand; in the Ctrl row lowEdge is still expected true because
    // key 10 is the low key.
    const Case cases[] = {
        {10, kLButton, false, true, kCursorHSize},           // low key: its edge
        {14, kLButton, false, false, kCursorHSize},          // high key
        {12, kLButton, true, false, kCursorHand},            // a middle key: the whole zone
        {10, kLButton | kControl, true, true, kCursorHand},  // Ctrl: the whole zone
    };
    // A fresh rig per case, so no drag state carries from one press to the next.
    for (const Case& c : cases) {
        ZoneRig r;
        r.add({10, 14});
        EXPECT_EQ(kMouseEventHandled, r.press(c.key, c.buttons));
        EXPECT_EQ(c.whole, r.view->moveWhole) << c.key;
        EXPECT_EQ(c.lowEdge, r.view->lowEdge) << c.key;
        EXPECT_EQ(c.cursor, r.rig.view->cursor()) << c.key;
        // While the press is held the view's value reads 1; the release must drop dragZone and
        // reset the cursor.
        EXPECT_EQ(1.f, r.view->getValue());
        r.release(c.key);
        EXPECT_EQ(kCursorDefault, r.rig.view->cursor());
        EXPECT_EQ(nullptr, r.view->dragZone);
    }
}

TEST(ZMZoneView, DragsMoveEdgesAndZonesWithinTheirRules) {
    struct Case {
        const char* name;
        std::vector<Keys> zones;
        int pressKey;
        long buttons;
        std::vector<int> moves;
        std::vector<Keys> after;
        int lowestKey = 0;
        int keyLimit = 128;
    };
    // Each case presses pressKey, moves through moves in order, releases at the last move and
    // compares after in handler order. With Shift, edge 20 dragged to 25 pushes the neighbour's
    // low key to 26; without Shift it stays at 20 since 21 belongs to the neighbour. A whole move
    // keeps the grab offset: pressed at 12 on 10 to 14 and moved to 24, it lands on 22 to 26.
    // keyLimit is exclusive: with 40 the high edge stops at 39.
    const Case cases[] = {
        {"edge blocked by the neighbour", {{10, 20}, {21, 30}}, 20, kLButton, {25}, {{10, 20}, {21, 30}}},
        {"Shift pushes the neighbour", {{10, 20}, {21, 30}}, 20, kLButton | kShift, {25}, {{10, 25}, {26, 30}}},
        {"the pushed neighbour follows back",
         {{10, 20}, {21, 30}},
         20,
         kLButton | kShift,
         {25, 15},
         {{10, 15}, {16, 30}}},
        {"a neighbour is not pushed to nothing",
         {{10, 20}, {21, 25}},
         20,
         kLButton | kShift,
         {25},
         {{10, 20}, {21, 25}}},
        {"only the direct neighbour is pushed",
         {{10, 20}, {23, 30}},
         20,
         kLButton | kShift,
         {25},
         {{10, 20}, {23, 30}}},
        {"the grabbed edge flips",
         {{10, 20}},
         10,
         kLButton,
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         {{20, 24}}},
        {"a whole move", {{10, 14}}, 12, kLButton, {24}, {{22, 26}}},
        {"a whole move onto a zone", {{10, 14}, {20, 25}}, 12, kLButton, {18}, {{10, 14}, {20, 25}}},
        {"a whole move past key 127", {{120, 124}}, 122, kLButton, {127}, {{120, 124}}},
        {"an edge held below the key limit", {{30, 35}}, 35, kLButton, {45}, {{30, 39}}, 0, 40},
        {"an edge held above the lowest key", {{12, 15}}, 12, kLButton, {5}, {{10, 15}}, 10, 128},
    };
    // In the flip case the low edge 10 walks up one key at a time past the high 20, and at 24 the
    // zone reads 20 to 24: the old high edge has become the low.
    for (const Case& c : cases) {
        ZoneRig r;
        // Cases past the 48 shown keys scroll the view by 100 keys, and every press and move is
        // shifted back by the same amount: key 122 is pressed at view key 22 and key 127 reached
        // at view key 27.
        float first = c.pressKey >= 48 ? 100.f : 0.f;
        r.view->keyOffset = &first;
        r.view->lowestKey = c.lowestKey;
        r.view->keyLimit = c.keyLimit;
        for (Keys k : c.zones)
            r.add(k);
        const int shift = static_cast<int>(first);
        r.press(c.pressKey - shift, c.buttons);
        for (int k : c.moves)
            r.move(k - shift, c.buttons);
        r.release(c.moves.back() - shift);
        EXPECT_EQ(c.after, r.zones()) << c.name;
    }
}

TEST(ZMZoneView, ClicksCreateDeleteOrOpenThePopUp) {
    {
        SCOPED_TRACE("a click on a free key makes a zone and drags it; not outside the allowed keys");
        ZoneRig r;
        r.view->lowestKey = 10;
        r.view->keyLimit = 40;
        // Keys 5 and 44 lie below lowestKey 10 and at or above keyLimit 40, so those presses leave
        // no zone; the press at 20 dragged to 22 makes the one zone 20 to 22.
        r.press(5);
        r.release(5);
        r.press(44);
        r.release(44);
        EXPECT_TRUE(r.zones().empty());
        r.press(20);
        r.move(22);
        r.release(22);
        EXPECT_EQ((std::vector<Keys>{{20, 22}}), r.zones());
    }
    {
        SCOPED_TRACE("right and double clicks delete");
        ZoneRig r;
        r.add({10, 14});
        r.add({20, 24});
        // Neither press is released: each deletes the zone under it on the press itself.
        r.press(12, kRButton);
        r.press(22, kLButton | kDoubleClick);
        EXPECT_TRUE(r.zones().empty());
    }
    {
        SCOPED_TRACE("without allowDelete a right click keeps the zone");
        ZoneRig r;
        r.view->allowDelete = false;
        r.add({10, 14});
        r.press(12, kRButton);
        EXPECT_EQ((std::vector<Keys>{{10, 14}}), r.zones());
    }
    {
        SCOPED_TRACE("with a pop-up a right click opens it with the key");
        struct IdProbe : ProbeControl {
            using ProbeControl::ProbeControl;
            void setAdditionalID(long id) override { additional = id; }
            long additional = -1;
        };
        ZoneRig r;
        r.add({10, 14});
        auto* popup = new IdProbe(CRect(0, 0, 60, 30), "popup", nullptr, r.rig.frame);
        r.view->contextPopup = popup;
        // The press asks for no moved or up events, so no drag starts and the zone under it stays.
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.press(12, kRButton));
        EXPECT_EQ(12, popup->additional);
        EXPECT_EQ(popup, r.rig.frame->modalControl);
        // The pop-up keeps its 60 x 30 size with its top left at the press point, x(12) = 125 and
        // y 20.
        EXPECT_EQ(CRect(125, 20, 185, 50), popup->getViewSize());
        EXPECT_EQ((std::vector<Keys>{{10, 14}}), r.zones());
        // The pop-up loses focus before it is removed from the frame, and forget then releases the
        // test's reference.
        popup->looseFocus();
        r.rig.frame->removeView(popup);
        popup->forget();
    }
    {
        SCOPED_TRACE("single-zone mode stretches the one zone");
        ZoneRig r;
        r.view->multiZone = false;
        // With no zone to stretch, the press is accepted without follow-up events and no zone is
        // made.
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.press(30));
        EXPECT_TRUE(r.zones().empty());
        r.add({40, 45});
        // The press at 30 lies below the zone 40 to 45, so its low edge moves to 30 and its high
        // stays 45.
        r.press(30);
        r.release(30);
        EXPECT_EQ((std::vector<Keys>{{30, 45}}), r.zones());
    }
}

TEST(ZMZoneView, EditingPressesRecordTheHandlerForUndo) {
    // This test uses the grid rig, which counts undo entries, instead of ZoneRig.
    gridviews::Rig rig;
    CountingHandler handler;
    auto* view = new ZMZoneView(CRect(0, 0, 480, 40), nullptr, 7, rig.frame(), &handler);
    rig.frame()->addView(view);
    view->undoMode = 1;
    testsupport::pressView(view, ZoneRig::x(20), 20);  // a new zone
    testsupport::releaseView(view, ZoneRig::x(20), 20);
    EXPECT_EQ(1u, rig.undoEntries());
    gridviews::MenuProbe menu(rig.frame());
    view->contextPopup = &menu;
    testsupport::pressView(view, ZoneRig::x(20), 20, kRButton);  // the pop-up records nothing
    EXPECT_EQ(1u, rig.undoEntries());
    EXPECT_EQ(20, menu.additionalId);
    // Clearing the pop-up makes the next right click delete the zone, and leaves the view without
    // a pointer to the MenuProbe that lives on the stack.
    view->contextPopup = nullptr;
    testsupport::pressView(view, ZoneRig::x(20), 20, kRButton);  // a deletion
    EXPECT_EQ(2u, rig.undoEntries());
    EXPECT_EQ(0ul, handler.getNumZones());
}

TEST(ZMZoneView, DropsOfZoneItemsPreviewAndMakeZones) {
    struct Case {
        const char* name;
        int kind;
        CCoord x, y;
        bool answer;
        std::vector<Keys> after;
    };
    // A zone waits at 30 to 35.
    const Case cases[] = {
        {"near the top: up to the next zone", 2000, 105, 0, true, {{10, 29}, {30, 35}}},
        {"s = 12 (y 2): up to the next zone", 2000, 105, 2, true, {{10, 29}, {30, 35}}},
        {"past the last zone: up to 127", 2000, 405, 0, true, {{30, 35}, {40, 127}}},
        {"near the bottom: one key", 2000, 105, 40, true, {{10, 10}, {30, 35}}},
        {"halfway: s keys more", 2000, 105, 20, true, {{10, 16}, {30, 35}}},
        {"on a zone: nothing", 2000, 325, 0, true, {{30, 35}}},
        {"another kind: refused", 1999, 105, 0, false, {{30, 35}}},
        {"outside the view: refused", 2000, 105, 60, false, {{30, 35}}},
    };
    // x 105 is key 10, x 405 key 40 and x 325 key 32 inside the waiting zone; y sets how far the
    // new zone reaches, from up to the next zone at the top to one key at the bottom (y 20 gives
    // 10 to 16), and y 60 is below the 40-pixel view.
    for (const Case& c : cases) {
        ZoneRig r;
        r.add({30, 35});
        CPoint p(c.x, c.y);
        // Each point is asked twice, with the last flag false and then true; both answers must
        // agree, and after holds at most one new zone.
        EXPECT_EQ(c.answer, r.view->dropRequest(nullptr, 0, c.kind, p, false)) << c.name;
        EXPECT_EQ(c.answer, r.view->dropRequest(nullptr, 0, c.kind, p, true)) << c.name;
        EXPECT_EQ(c.after, r.zones()) << c.name;
        // previewLow must be back to -1 after the drops, so no preview is left behind.
        EXPECT_EQ(-1, r.view->previewLow) << c.name;
    }
}

TEST(ZMZoneView, AZoneTheHandlerRefusesIsDeleted) {
    testsupport::RecordingMessageSink messages;
    ZoneRig r;
    r.handler.setAudioLock(true);  // the player never lets go: every add is refused
    CPoint p(105, 0);
    // The drop is still answered true although its zone is refused.
    EXPECT_TRUE(r.view->dropRequest(nullptr, 0, 2000, p, true));
    r.press(20);
    // One deletion for the refused dropped zone and one for the zone the press tried to make.
    EXPECT_EQ(2, r.handler.deleted);
    r.handler.setAudioLock(false);
    // Checked after the lock is lifted: neither refused zone is left in the list.
    EXPECT_TRUE(r.zones().empty());
}

TEST(ZMZoneView, DrawsPictureFramesPerRowAndTheMoveGhost) {
    ZoneRig r;
    r.view->drawBorder = false;
    r.view->keyLimit = 24;
    auto strip = probeStrip(7, 10, 8 * 40);  // two rows of four frames, 40 pixels each
    r.view->zoneBitmap = strip.get();
    r.add({2, 5});  // index 0: the handler's row 1
    r.add({8, 8});  // index 1: row 0, a one-key zone
    // Reads the strip row drawn at x, y 20 and returns its frame index (row / 40), or -1 where the
    // pixel is not from picture 7.
    const auto frameAt = [&](COffscreenContext& image, CCoord x) {
        const PictureSpot s = spotAt(image, x, 20);
        return s.id == 7 ? s.row / 40 : -1;
    };
    {
        COffscreenContext image(r.rig.frame, 480, 40, kBlackCColor);
        r.view->draw(&image);
        // Row 20 of a frame sits at y 20, so each frame lines up with the view's 40-pixel height.
        EXPECT_EQ(20, spotAt(image, 25, 20).row % 40);
        // In handler row 1 (frames 4 to 7), keys 2 to 5 show frames 5, 6, 6 and 7: low edge,
        // middle, high edge; the one-key zone at 8 on row 0 shows frame 0, and keys 1 and 9,
        // outside every zone, show none.
        const std::pair<int, int> expected[] = {{2, 5}, {3, 6}, {4, 6}, {5, 7}, {8, 0}, {1, -1}, {9, -1}};
        for (auto [key, frame] : expected)
            EXPECT_EQ(frame, frameAt(image, ZoneRig::x(key))) << "key " << key;
    }
    // A whole move that would pass the key limit: the zone stays, its ghost
    // shows the middle frame at alpha 128 where the pointer would put it.
    r.press(3);
    r.move(23);  // low key 22, up to 25: past the limit, the zone stays
    COffscreenContext image(r.rig.frame, 480, 40, kBlackCColor);
    r.view->draw(&image);
    EXPECT_EQ((std::vector<Keys>{{2, 5}, {8, 8}}), r.zones());
    // Every key of the ghost, ends included, shows row 20 of frame 6; at alpha 128 over black each
    // channel is about 128/255 of the picture's, within 1 for rounding, and key 26 past the ghost
    // stays black.
    for (int key = 22; key <= 25; ++key) {
        const auto expected = encodePicturePixel(7, 6 * 40 + 20);
        const CColor c = image.getPixel(ZoneRig::x(key), 20);
        EXPECT_NEAR(expected.r * 128 / 255, c.red, 1) << key;
        EXPECT_NEAR(expected.g * 128 / 255, c.green, 1) << key;
        EXPECT_NEAR(expected.b * 128 / 255, c.blue, 1) << key;
    }
    EXPECT_EQ(kBlackCColor, image.getPixel(ZoneRig::x(26), 20));
    r.release(23);
}

TEST(ZMZoneView, IdleTicksCleanUpAndFollowTheHandler) {
    ZoneRig r;
    r.add({10, 14});
    ZMZone* z = r.handler.IndexToZone(0);
    z->inUse.store(1);  // a player holds it: removal is queued
    // The right click asks for deletion while the zone is in use, so the zone is still counted.
    r.press(12, kRButton);
    EXPECT_EQ(1ul, r.handler.getNumZones());
    z->inUse.store(0);
    // Once inUse is back to 0, an idle tick carries out the queued removal.
    r.rig.tickAt(25);
    EXPECT_EQ(0ul, r.handler.getNumZones());

    // A drag whose zone left the handler ends.
    r.add({20, 24});
    r.press(22);
    // The dragged zone leaves the handler while the press is held; the next move must notice this
    // and end the drag.
    r.handler.clearZones(false);
    r.move(30);
    EXPECT_EQ(nullptr, r.view->dragZone);
    EXPECT_EQ(kCursorDefault, r.rig.view->cursor());
    // With the dirty flag cleared and a redraw request raised, the tick must take the request and
    // set it back to 0.
    r.view->setDirty(false);
    r.handler.redrawRequest.store(1);
    r.rig.tickAt(50);
    EXPECT_EQ(0, r.handler.redrawRequest.load());
}

TEST(ZMZoneView, ClearCopyAndPasteTagsAtValueOne) {
    ZoneRig r;
    r.add({10, 14});
    struct Case {
        long tag;
        float value;
        unsigned long zones;
        int copies, pastes;
    };
    // Counts add up across the cases on one rig with one zone: 10064 at value 0 does nothing,
    // 10066 adds a copy, 10067 a paste, 10065 changes none of the three counts, and 10064 at value
    // 1 clears the zone.
    const Case cases[] = {
        {10064, 0.f, 1, 0, 0}, {10066, 1.f, 1, 1, 0}, {10067, 1.f, 1, 1, 1},
        {10065, 1.f, 1, 1, 1}, {10064, 1.f, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // A bare control with no frame carries the tag and value; valueChanged is called on it
        // directly.
        ProbeControl control(CRect(0, 0, 1, 1), "c", nullptr, nullptr, c.tag);
        control.setValue(c.value);
        r.view->valueChanged(&control);
        EXPECT_EQ(c.zones, r.handler.getNumZones()) << c.tag;
        EXPECT_EQ(c.copies, r.handler.copies) << c.tag;
        EXPECT_EQ(c.pastes, r.handler.pastes) << c.tag;
    }
}

TEST(ZMZoneView, NoKeysMeansNoZonesClicksOrDrops) {
    for (int keys : {0, -3}) {
        ZoneRig r;
        r.add({2, 5});
        // keysShown 0 and -3 both mean no keys: zone 2 to 5 is not drawn at x 35 (key 3), the
        // press and the drop are refused, and the zone list is kept.
        r.view->keysShown = keys;
        COffscreenContext image(r.rig.frame, 480, 40, kBlackCColor);
        r.view->draw(&image);
        EXPECT_EQ(kBlackCColor, image.getPixel(35, 20));
        EXPECT_EQ(kMouseEventNotHandled, r.press(30));
        CPoint p(105, 0);
        EXPECT_FALSE(r.view->dropRequest(nullptr, 0, 2000, p, true));
        EXPECT_EQ((std::vector<Keys>{{2, 5}}), r.zones());
    }
    ZoneRig r;
    // A view 0 pixels wide refuses a press too.
    r.view->setViewSize(CRect(0, 0, 0, 40));
    EXPECT_EQ(kMouseEventNotHandled, r.press(0));
}

}  // namespace
