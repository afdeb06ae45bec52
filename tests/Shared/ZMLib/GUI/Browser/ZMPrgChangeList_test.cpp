// The program-change list: a preset dragged out of the result list fills a
// slot (with undo), slots exchange by dragging, a click reports its slot,
// the drag's auto-scroll, and the numbers, names and drop frame it draws.
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"

#include "Shared/ZMLib/Undo/ZMUndoManager.h"
#include "tests/Shared/ZMLib/GUI/Browser/BrowserRig.h"
#include "tests/Shared/ZMLib/PresetDatabase/PresetTree.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

using browsertest::BrowserRig;
using presettest::Words;
using testsupport::spotAt;

namespace {

// The slot's stored words.
Words slotWords(ZMPresetStorage& s, int slot) {
    const ZMChunk* c = s.prgList.getChunk(slot);
    const std::uint32_t n = s.prgList.getWordCount(slot);
    return c->getWords() == nullptr ? Words{} : Words(c->getWords(), c->getWords() + n);
}

// A program list of 20 drawn rows at (0, 0) beside a result list at (300, 0)
// holding the presets "Warm" (a file in Factory) and "Gone" (no file).
struct DropRig : BrowserRig {
    DropRig() {
        warmWords = presettest::chunkFile(ZMChunk::kFormatPlain, [](ZMChunk& c) {
            for (int v : {11, 22, 33}) {
                c.addInt(v);
            }
        });
        tree.write("Factory/Warm.zmS", warmWords);
        storage.extension = "zmS";
        add({"Warm"});
        storage.presets[0].legacyName = "Warm Pad";  // the slot takes this name, not the file's
        add({"Gone"});
        results = resultList(CRect(300, 0, 560, 280));
        results->setResult(nullptr);  // Gone, Warm
        prg = prgList(CRect(0, 0, 200, 281));
        state.undoManager = &undo;
    }
    CPoint slotPoint(int slot) const { return CPoint(50, (slot - prg->firstVisible()) * 14 + 7); }
    // Drags the result row onto the point and releases it there.
    void dragPreset(int row, CPoint release) {
        const CPoint press(350, row * 14 + 7);
        gesture(results, {press, CPoint(press.x - 10, press.y), release}, this);
    }
    presettest::PresetTree tree;
    Words warmWords;
    ZMUndoManager undo;
    ZMPresetResultList* results;
    ZMPrgChangeList* prg;
};

}  // namespace

TEST(ZMPrgChangeList, ADroppedPresetFillsTheSlotAndUndoRestoresIt) {
    DropRig r;
    r.prg->dropTarget = 5;
    r.dragPreset(1, r.slotPoint(5));
    EXPECT_EQ("Warm Pad", r.storage.prgList.getName(5));
    EXPECT_EQ(r.warmWords, slotWords(r.storage, 5));
    EXPECT_EQ(1u, r.undo.getNumEntries());
    EXPECT_EQ(-1, r.prg->dropTarget);
    EXPECT_EQ(-1, r.results->dragIndex);
    EXPECT_EQ(0, r.counter.calls);  // a drag chooses nothing
    ASSERT_TRUE(r.undo.doUndo());
    EXPECT_EQ("empty", r.storage.prgList.getName(5));
    EXPECT_FALSE(r.storage.prgList.hasPrg(5));
}

TEST(ZMPrgChangeList, DropsThatLandNowhereChangeNothing) {
    struct Case {
        const char* what;
        int row;  // result row dragged (0 Gone, 1 Warm)
        CPoint release;
    };
    const Case cases[] = {
        {"a preset without its file", 0, CPoint(50, 5 * 14 + 7)},
        {"beside the list", 1, CPoint(201, 5 * 14 + 7)},
        {"above the list", 1, CPoint(50, -3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropRig r;
        r.prg->dropTarget = 5;
        r.dragPreset(c.row, c.release);
        for (int slot = 0; slot < ZMPrgChangeList::kSlots; ++slot) {
            ASSERT_FALSE(r.storage.prgList.hasPrg(slot)) << slot;
        }
        EXPECT_EQ(0u, r.undo.getNumEntries());
        EXPECT_EQ(-1, r.prg->dropTarget);
    }
}

TEST(ZMPrgChangeList, DraggedSlotsExchangeAndAClickReportsItsSlot) {
    struct Case {
        const char* what;
        int from;
        CPoint release;  // from the press
        std::string name3, name10;
        int calls;
        std::size_t undoEntries;
    };
    const Case cases[] = {
        {"3 onto 10", 3, CPoint(0, 7 * 14), "ten", "three", 0, 1},
        {"3 onto 3", 3, CPoint(0, 0), "three", "ten", 1, 0},
        {"3 moved 1 pixel onto 3", 3, CPoint(1, 0), "three", "ten", 1, 0},
        {"3 beside the list", 3, CPoint(200, 0), "three", "ten", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropRig r;
        r.storage.prgList.setName(3, "three");
        r.storage.prgList.setName(10, "ten");
        const std::uint32_t words3[] = {3, 3, 3};
        r.storage.prgList.storeWords(3, words3, 3);
        const CPoint press = r.slotPoint(c.from);
        const CPoint release(press.x + c.release.x, press.y + c.release.y);
        BrowserRig::gesture(r.prg, {press, CPoint(press.x + 1, press.y), release});
        EXPECT_EQ(c.name3, r.storage.prgList.getName(3));
        EXPECT_EQ(c.name10, r.storage.prgList.getName(10));
        EXPECT_EQ(c.name10 == "three", r.storage.prgList.hasPrg(10));
        EXPECT_EQ(c.calls, r.counter.calls);
        if (c.calls == 1) {
            EXPECT_EQ(3.f, r.prg->getValue());
            EXPECT_EQ(3, r.prg->selectedSlot);
        }
        EXPECT_EQ(c.undoEntries, r.undo.getNumEntries());
        EXPECT_EQ(-1, r.prg->dragSlot);
    }
}

TEST(ZMPrgChangeList, DrawsNumbersNamesAndTheDropFrameScrolledToTheEnd) {
    DropRig r;
    r.storage.prgList.setName(127, "Banks/Last.Pad");
    testsupport::ProbeGlyphFont numbers(10), names(10);
    r.prg->numberFont = &numbers.font;
    r.prg->pictureFont = &names.font;
    r.prg->setViewSize(CRect(10, 20, 210, 20 + 281));
    r.prg->scrollPosition = 1.f;
    EXPECT_EQ(108, r.prg->firstVisible());
    r.prg->dropTarget = 110;
    COffscreenContext image(nullptr, 300, 320, kWhiteCColor);
    r.prg->draw(&image);
    const CCoord lastTop = 20 + 1 + 19 * 14;
    // "128": '1' (5 pixels wide), '2' (6), '8' through the number font at left + 4.
    EXPECT_EQ('1' - 32, spotAt(image, 14, lastTop + 2).id);
    EXPECT_EQ('2' - 32, spotAt(image, 19, lastTop + 2).id);
    EXPECT_EQ('8' - 32, spotAt(image, 25, lastTop + 2).id);
    EXPECT_EQ('L' - 32, spotAt(image, 10 + 28, lastTop + 2).id);  // "Last", folders and extension gone
    EXPECT_EQ('1' - 32, spotAt(image, 14, 20 + 1 + 2).id);        // "109" on the first row
    // The red frame of slot 110 (third row), one pixel up and two left.
    const CCoord frameTop = 20 + 1 + 2 * 14 - 1;
    EXPECT_EQ((CColor{255, 0, 0, 255}), image.getPixel(100, frameTop));
    EXPECT_EQ((CColor{255, 0, 0, 255}), image.getPixel(10 - 2, frameTop + 5));
    EXPECT_NE((CColor{255, 0, 0, 255}), image.getPixel(100, frameTop + 14 + 14));
}

TEST(ZMPrgChangeList, DragsScrollWhileThePointerRestsOnTheEdgeRows) {
    DropRig r;
    r.prg->scrollPosition = r.prg->absToRel(3);
    ASSERT_EQ(3, r.prg->firstVisible());
    r.prg->update(nullptr);  // no drag: no scrolling
    EXPECT_EQ(3, r.prg->firstVisible());
    r.prg->dragSlot = 4;
    r.pointer(CPoint(50, 7));
    for (int expected : {2, 1, 0, 0}) {
        r.prg->update(nullptr);
        EXPECT_EQ(expected, r.prg->firstVisible());
    }
    r.pointer(CPoint(50, 19 * 14 + 7));  // the last whole row
    r.prg->update(nullptr);
    EXPECT_EQ(1, r.prg->firstVisible());
    r.pointer(CPoint(250, 7));  // outside: stays
    r.prg->update(nullptr);
    EXPECT_EQ(1, r.prg->firstVisible());
}

TEST(ZMPrgChangeList, WheelStopsAtBothEnds) {
    DropRig r;
    EXPECT_TRUE(r.prg->onWheel(CPoint(5, 5), 1.f, 0));
    EXPECT_EQ(0, r.prg->firstVisible());
    EXPECT_TRUE(r.prg->onWheel(CPoint(5, 5), -1.f, kShift));
    EXPECT_EQ(20, r.prg->firstVisible());
    for (int i = 0; i < 6; ++i) {
        r.prg->onWheel(CPoint(5, 5), -1.f, kShift);
    }
    EXPECT_EQ(108, r.prg->firstVisible());
    EXPECT_EQ(128 * 14, r.prg->getVirtualHeight());
}
