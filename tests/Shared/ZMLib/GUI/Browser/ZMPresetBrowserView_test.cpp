// The whole preset browser: where its children sit, sorting by the sort and
// "PrgList" buttons, reports of a chosen preset, the program list filled from
// the result, emptied with Delete, saved and loaded as files, the drag label
// and drop target during a drag, and the cloud rebuilt after tags change.
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserView.h"

#include "Shared/ZMLib/GUI/Browser/ZMPresetDescriptionScreen.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"
#include "tests/Shared/ZMLib/GUI/Browser/BrowserRig.h"
#include "tests/Shared/ZMLib/PresetDatabase/PresetTree.h"
#include "tests/support/ScriptedFilePanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using browsertest::BrowserRig;
using presettest::Words;

namespace {

// An 800 x 400 browser at (10, 5) of its frame on a storage of real preset
// files, with the embedding code's sort buttons and an undo manager.
struct ViewRig : BrowserRig {
    // The 820 x 410 frame has room for the 800 x 400 browser at (10, 5); the "zmS" extension
    // matches the files the tree writes.
    ViewRig() : BrowserRig(CRect(0, 0, 820, 410)) { storage.extension = "zmS"; }
    // A preset and, unless missing, its file "Factory/<name>.zmS".
    void preset(const browsertest::PresetSpec& p, bool missing = false) {
        add(p);
        if (!missing) {
            // This runs after add, so presetCount already counts the new preset.
            tree.legacy("Factory/" + p.name + ".zmS", {static_cast<std::uint32_t>(storage.presetCount)});
        }
    }
    ZMPresetBrowserView& build() {
        storage.buildTagLists();
        view = new ZMPresetBrowserView(CRect(10, 5, 810, 405), &counter, 99, rig.frame, &storage, true);
        rig.frame->addView(view);
        // These are the buttons tests press by tag: 3 to 5 sort, 9 and 10 load and save the list,
        // 12 fills it, 20 resets; the view is their listener, so their reports reach its
        // valueChanged.
        for (int tag : {3, 4, 5, 9, 10, 12, 20, 21}) {
            view->addControl(new ZMButton(CRect(0, 0, 10, 10), view, tag, rig.frame, nullptr, false, 0), 0, 0);
        }
        // Fill and Delete record their undo entries here; the tests count them.
        view->undoManager = &undo;
        return *view;
    }
    // A report of the child with the tag at value.
    void report(int tag, float value = 0.f) {
        ZMControl* c = view->getControlByTag(tag);
        ASSERT_NE(nullptr, c) << tag;
        c->setValue(value);
        view->valueChanged(c);
    }
    // Result order as legacy names, which equal the preset names in these rigs.
    std::vector<std::string> resultNames() const {
        std::vector<std::string> names;
        for (auto i : storage.result) {
            names.push_back(storage.presets[i].legacyName);
        }
        return names;
    }
    presettest::PresetTree tree;
    ZMUndoManager undo;
    ZMPresetBrowserView* view = nullptr;
};

TEST(ZMPresetBrowserView, BuildsItsChildrenAtTheirPlaces) {
    ViewRig r;
    r.build();
    // Q 200, L 380, M 190; the view's corner is (10, 5).
    struct Place {
        int tag;
        CRect rect;
        bool visible;
    };
    const Place places[] = {
        {1, CRect(0, 20, 380, 400), true},     {2, CRect(380, 20, 400, 400), true},
        {14, CRect(400, 200, 795, 390), true}, {15, CRect(780, 200, 800, 390), true},
        {0, CRect(400, 20, 795, 200), false},  {6, CRect(400, 20, 795, 200), true},
        {23, CRect(400, 0, 470, 15), true},    {8, CRect(480, 0, 550, 15), true},
        {22, CRect(0, 0, 120, 20), false},
    };
    for (const Place& p : places) {
        ZMControl* c = r.view->getControlByTag(p.tag);
        ASSERT_NE(nullptr, c) << p.tag;
        // Places are in the view's own terms; the view sits at (10, 5) of the frame, so each one
        // is shifted by that corner before it is compared.
        CRect expected = p.rect;
        expected.offset(10, 5);
        EXPECT_EQ(expected, c->getViewSize()) << p.tag;
        EXPECT_EQ(p.visible, c->isVisible()) << p.tag;
    }
    EXPECT_EQ(r.view->resultList, r.view->getControlByTag(1));
    EXPECT_EQ(r.view->prgChangeList, r.view->getControlByTag(6));
    EXPECT_EQ(r.view->dragLabel, r.view->getControlByTag(22));
    EXPECT_EQ("hallo", r.view->dragLabel->text);

    // With false as its last argument the view builds no children; it is never added to the frame.
    ZMPresetBrowserView bare(CRect(0, 0, 800, 400), nullptr, 0, r.rig.frame, &r.storage, false);
    EXPECT_EQ(0, bare.getNbChildren());
}

TEST(ZMPresetBrowserView, SortButtonsPickTheColumnAndARepeatFlipsIt) {
    ViewRig r;
    r.preset({"ALPHA", "CC"});
    r.preset({"BETA", "AA"});
    r.preset({"GAMMA", "BB"});
    r.build();
    // The three names and authors are in opposite orders, so the author sort is told apart from
    // the name sort.
    ASSERT_EQ((std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}), r.resultNames());
    struct Case {
        int tag;
        std::vector<std::string> order;
        int column;
    };
    const Case cases[] = {
        {3, {"GAMMA", "BETA", "ALPHA"}, 0},  // the current column again: flipped
        {8, {"ALPHA", "BETA", "GAMMA"}, 0},  // "PrgList" sorts by name as well
        {4, {"BETA", "GAMMA", "ALPHA"}, 1},  // a new column keeps the direction
        {4, {"ALPHA", "GAMMA", "BETA"}, 1},
        {5, {"ALPHA", "GAMMA", "BETA"}, 2},  // equal ratings: descending, order kept
        {3, {"GAMMA", "BETA", "ALPHA"}, 0},
        {21, {"GAMMA", "BETA", "ALPHA"}, 0},  // another tag changes nothing
    };
    // Trace: tag 3 repeats column 0 and flips it to descending; tag 8 sorts by name ascending; tag
    // 4 is a new column and keeps ascending, giving authors AA, BB, CC; tag 4 again flips to
    // descending; tag 5 sorts equal ratings descending and leaves the order; tag 3 is new again
    // and keeps descending.
    for (const Case& c : cases) {
        r.report(c.tag, 1.f);
        EXPECT_EQ(c.order, r.resultNames()) << "tag " << c.tag;
        EXPECT_EQ(c.column, r.view->sortColumn) << "tag " << c.tag;
        // Only the current column's sort button reads 1; the other two read 0.
        for (int t = 3; t <= 5; ++t) {
            EXPECT_EQ(t - 3 == c.column ? 1.f : 0.f, r.view->getControlByTag(t)->getValue()) << c.tag << " " << t;
        }
    }
}

TEST(ZMPresetBrowserView, ModeButtonsSwitchBetweenTheCloudAndTheSmartList) {
    ViewRig r;
    r.preset({"ALPHA", "ME", 0, "Factory", {"PAD"}});
    r.preset({"BETA", "YOU", 0, "User", {"BASS"}});
    ZMPresetBrowserView& v = r.build();
    for (int tag = 16; tag <= 19; ++tag) {
        v.addControl(new ZMButton(CRect(0, 0, 10, 10), &v, tag, r.rig.frame, nullptr, false, 0), 0, 0);
    }
    // The smart list is its own panel here.
    auto* panel = new ZMSmartListView(CRect(0, 0, 395, 190), &v, 13, r.rig.frame, &r.storage, &v);
    v.addControl(panel, 400, 200);
    panel->setVisible(false);
    v.smartList = panel;
    struct Case {
        int tag;
        bool cloud;
        int mode;  // the smart list's
        std::size_t items;
    };
    const Case cases[] = {{18, false, 1, 2},
                          {19, false, 2, 2},
                          {17, false, 0, 3},
                          {16, true, 0, 3}};  // tags: PAD, BASS and the empty one
    for (const Case& c : cases) {
        // The value is set to 3 before each press, so the check shows which switch set it to -1
        // (smart list shown) and which left it (cloud shown).
        v.smartList->setValue(3.f);
        r.report(c.tag, 1.f);
        EXPECT_EQ(c.cloud, v.tagCloud->isVisible()) << c.tag;
        EXPECT_EQ(!c.cloud, panel->isVisible()) << c.tag;
        EXPECT_EQ(c.mode, v.smartList->mode) << c.tag;
        EXPECT_EQ(c.cloud ? 3.f : -1.f, v.smartList->getValue()) << c.tag;
        EXPECT_EQ(c.items, v.smartList->items.size()) << c.tag;
        for (int t = 16; t <= 19; ++t) {
            // The pressed mode button alone reads 1, so the four act as one choice.
            EXPECT_EQ(t == c.tag ? 1.f : 0.f, v.getControlByTag(t)->getValue()) << c.tag << " " << t;
        }
    }
}

TEST(ZMPresetBrowserView, ReportsAChosenPresetAndAnEditedDescription) {
    ViewRig r;
    r.preset({"ALPHA"});
    r.build();
    // A report from the result list with value 7 makes preset 7 the chosen one, sets action 2 and
    // tells the listener once, with the view itself as the control.
    r.report(1, 7.f);
    EXPECT_EQ(2, r.view->lastAction);
    EXPECT_EQ(7, r.view->chosenPreset);
    EXPECT_EQ(1, r.counter.calls);
    EXPECT_EQ(r.view, r.counter.last);
    // The description screen's report only sets action 1.
    r.report(0, 1.f);
    EXPECT_EQ(1, r.view->lastAction);
    EXPECT_EQ(1, r.counter.calls);  // only a chosen preset reaches the listener

    // A press (value 1) leaves the browser open; only the release (value 0) hides it.
    r.report(23, 1.f);  // CLOSE pressed: closes on its release
    EXPECT_TRUE(r.view->isVisible());
    r.report(23, 0.f);
    EXPECT_FALSE(r.view->isVisible());
    r.rig.frame->addView(r.view);  // closing leaves it to its owner: the frame takes it back
}

TEST(ZMPresetBrowserView, RebuildRefillsTheFilterViewShown) {
    ViewRig r;
    r.preset({"ALPHA", "ME", 0, "Factory", {"PAD"}});
    ZMPresetBrowserView& v = r.build();
    auto* smart = new ZMSmartListView(CRect(0, 0, 395, 190), &v, 13, r.rig.frame, &r.storage, &v);
    v.addControl(smart, 400, 200);
    v.smartList = smart;
    const auto holds = [](const std::vector<ZMTagInfo>& items, const char* name) {
        return std::any_of(items.begin(), items.end(), [&](const ZMTagInfo& t) { return t.name == name; });
    };
    r.storage.addTagToList(0, "WARM", false);
    // Only the filter view on show is refilled: the cloud gets WARM and the hidden smart list does
    // not.
    v.rebuild();
    EXPECT_TRUE(holds(v.tagCloud->tags, "WARM"));
    EXPECT_FALSE(holds(smart->items, "WARM"));  // the cloud shows: the smart list is left

    // With the cloud hidden, the next rebuild refills the smart list instead.
    v.tagCloud->setVisible(false);
    r.storage.addTagToList(0, "DARK", false);
    v.rebuild();
    EXPECT_TRUE(holds(smart->items, "DARK"));
}

TEST(ZMPresetBrowserView, FillingTakesTheResultInOrderUpTo128Slots) {
    struct Case {
        int presets;
        int missing;  // a preset without a file, -1 none
        int filled;
    };
    // 200 presets stop at 128 slots; 3 presets where preset 1 has no file fill 2 slots, from
    // presets 0 and 2.
    for (const Case c : {Case{200, -1, 128}, Case{3, 1, 2}}) {
        ViewRig r;
        for (int i = 0; i < c.presets; ++i) {
            // Names padded to three digits ("P007", "P042", "P127") keep name order equal to index
            // order.
            r.preset({"P" + std::string(i < 10 ? "00" : (i < 100 ? "0" : "")) + std::to_string(i)}, i == c.missing);
        }
        r.build();
        // Slot 127 holds "kept" beforehand: the 2-slot fill must leave it, while the 128-slot fill
        // overwrites it with P127.
        ASSERT_TRUE(r.storage.prgList.storeWords(127, std::vector<std::uint32_t>{5, 6}.data(), 2));
        r.storage.prgList.setName(127, "kept");
        r.report(12, 1.f);  // a press: nothing yet
        EXPECT_FALSE(r.storage.prgList.hasPrg(0));
        // The release does the whole fill as one undo entry.
        r.report(12, 0.f);
        EXPECT_EQ(1u, r.undo.getNumEntries());
        std::vector<std::string> expected;
        // Walks the presets in order, skipping the one without a file, until filled slots are
        // taken; for {3, 1, 2} that gives presets 0 and 2.
        for (int i = 0, slot = 0; i < c.presets && slot < c.filled; ++i) {
            if (i != c.missing) {
                expected.push_back(r.storage.presets[static_cast<std::size_t>(i)].legacyName);
                ++slot;
            }
        }
        for (int slot = 0; slot < c.filled; ++slot) {
            EXPECT_EQ(expected[static_cast<std::size_t>(slot)], r.storage.prgList.getName(slot)) << slot;
            EXPECT_TRUE(r.storage.prgList.hasPrg(slot)) << slot;
        }
        // Only the short fill leaves slots after it; the full fill's slot 127 is the 128th preset,
        // P127.
        if (c.filled < 127) {
            EXPECT_FALSE(r.storage.prgList.hasPrg(c.filled)) << "slot after the last filled one";
            EXPECT_EQ("kept", r.storage.prgList.getName(127));
        } else {
            EXPECT_EQ("P127", r.storage.prgList.getName(127));
        }
    }
}

TEST(ZMPresetBrowserView, DeleteEmptiesOnlyASelectedFilledSlotOfAShownList) {
    struct Case {
        const char* what;
        int selected;
        bool hidden;
        int key;
        bool emptied;
    };
    const Case cases[] = {
        {"filled slot", 1, false, ZMPresetBrowserView::kDeleteKey, true},
        {"no selection", -1, false, ZMPresetBrowserView::kDeleteKey, false},
        {"past the list", 128, false, ZMPresetBrowserView::kDeleteKey, false},
        {"empty slot", 3, false, ZMPresetBrowserView::kDeleteKey, false},
        {"hidden list", 1, true, ZMPresetBrowserView::kDeleteKey, false},
        {"another key", 1, false, ZMPresetBrowserView::kDeleteKey + 1, false},
    };
    for (const Case& c : cases) {
        ViewRig r;
        r.build();
        ASSERT_TRUE(r.storage.prgList.storeWords(1, std::vector<std::uint32_t>{5, 6}.data(), 2));
        r.storage.prgList.setName(1, "Warm");
        // The selection and visibility are set directly; only the first case meets every condition
        // for Delete.
        r.view->prgChangeList->selectedSlot = c.selected;
        r.view->prgChangeList->setVisible(!c.hidden);
        VstKeyCode key;
        key.virt = static_cast<unsigned char>(c.key);
        // The view returns 0 in every case, including the one where it empties the slot.
        EXPECT_EQ(0, r.view->onKeyDown(key)) << c.what;
        EXPECT_EQ(!c.emptied, r.storage.prgList.hasPrg(1)) << c.what;
        // An emptied slot is named "empty" and adds one undo entry; every other case changes
        // nothing.
        EXPECT_EQ(c.emptied ? "empty" : "Warm", r.storage.prgList.getName(1)) << c.what;
        EXPECT_EQ(c.emptied ? 1u : 0u, r.undo.getNumEntries()) << c.what;
    }
}

// A program list file saved as "first.zmmp" (the name it stores), a copy
// of it named "good.zmmp" and a damaged copy.
struct ListFiles : ViewRig {
    // Slot 0 named "Stored" and the list name "Old Name.zmmp" are written to first.zmmp; good.zmmp
    // is a byte copy of it, so loading it shows which name the file itself stores.
    ListFiles() {
        ZMMidiPrgList list;
        list.storeWords(0, std::vector<std::uint32_t>{7, 8, 9}.data(), 3);
        list.setName(0, "Stored");
        list.listName = "Old Name.zmmp";
        first = dir.file("first.zmmp");
        EXPECT_TRUE(list.write(first.c_str()));
        good = dir.file("good.zmmp");
        std::filesystem::copy_file(first, good);
        const auto bytes = testsupport::readFileBytes(first);
        damaged = dir.file("damaged.zmmp");
        // The copy loses its last 12 bytes, so reading it must fail part way.
        testsupport::writeFileBytes(damaged, std::vector<unsigned char>(bytes.begin(), bytes.end() - 12));
    }
    testsupport::TempDir dir;
    std::string first, good, damaged;
};

TEST(ZMPresetBrowserView, LoadsAProgramListWholeOrNotAtAll) {
    struct Case {
        const char* what;
        int file;  // 0 good, 1 damaged, 2 cancelled
        bool loaded;
    };
    for (const Case c : {Case{"good", 0, true}, Case{"damaged", 1, false}, Case{"cancelled", 2, false}}) {
        ListFiles r;
        r.build();
        r.storage.prgList.setName(5, "Mine");
        // The name is kept so the failed loads can be checked to leave it as it was.
        const std::string before = r.storage.prgList.listName;
        testsupport::ScriptedFilePanels panels;
        if (c.file == 2) {
            panels.cancel();
        } else {
            panels.choose(c.file == 0 ? r.good : r.damaged);
        }
        // The panel opens only on the release; the press makes no request.
        r.report(9, 1.f);  // a press opens nothing
        EXPECT_TRUE(panels.requests().empty()) << c.what;
        r.report(9, 0.f);
        EXPECT_EQ(1u, panels.requests().size()) << c.what;
        EXPECT_EQ(c.loaded, r.storage.prgList.hasPrg(0)) << c.what;
        EXPECT_EQ(c.loaded ? "Stored" : "empty", r.storage.prgList.getName(0)) << c.what;
        // A good load takes "first.zmmp", the name stored inside, not "good.zmmp"; loading never
        // adds an undo entry.
        EXPECT_EQ(c.loaded ? "first.zmmp" : before, r.storage.prgList.listName) << c.what;  // the name stored in it
        EXPECT_EQ(0u, r.undo.getNumEntries()) << c.what;
    }
}

TEST(ZMPresetBrowserView, SavesTheListThroughATemporaryFileNamedAfterIt) {
    ListFiles r;
    r.build();
    r.storage.prgList.storeWords(2, std::vector<std::uint32_t>{1, 2}.data(), 2);
    r.storage.prgList.setName(2, "Two");
    {
        // Each scripted panel set is scoped to one block, so its answers do not carry over to the
        // next press.
        testsupport::ScriptedFilePanels panels;
        panels.choose(r.dir.file("saved.zmmp"));
        // Tag 10 saves on the release and asks for a file name through the panel.
        r.report(10, 0.f);
    }
    EXPECT_EQ("saved.zmmp", r.storage.prgList.listName);
    ZMMidiPrgList back;
    ASSERT_EQ(1, back.read(r.dir.file("saved.zmmp").c_str()));
    EXPECT_EQ("Two", back.getName(2));
    // Loaded back through the browser, which keeps the name a file stores,
    // the list is named after the file it was saved as.
    r.storage.prgList.listName = "Old Name.zmmp";
    {
        testsupport::ScriptedFilePanels panels;
        panels.choose(r.dir.file("saved.zmmp"));
        r.report(9, 0.f);
    }
    EXPECT_EQ("saved.zmmp", r.storage.prgList.listName);

    // A bare name and a path into a missing folder both fail; neither leaves a file "x" nor
    // renames the list.
    EXPECT_FALSE(r.view->saveCallback("x"));
    EXPECT_FALSE(std::filesystem::exists("x"));
    EXPECT_FALSE(r.view->saveCallback(r.dir.file("no/such/folder.zmmp")));
    EXPECT_EQ("saved.zmmp", r.storage.prgList.listName);
    EXPECT_EQ(1u, r.tree.sink.messages.size());
}

// Drags the first result row across program slots 2 and 5 and drops it on 5.
struct DragRig : ViewRig {
    // One preset, WARM, makes the result list's top row the one the drag picks up.
    DragRig() {
        preset({"WARM"});
        build();
    }
    // Moves the frame's pointer and the result list's drag together, then ticks the frame one
    // millisecond later.
    void at(CPoint p) {
        pointer(p);
        view->resultList->onMouseMoved(p, kLButton);
        rig.tickAt(++ms);
    }
    // The point over row r of the program list (rows of 14 from its top, y 25):
    // slot r while the list is not scrolled.
    static CPoint slot(int r) { return CPoint(500, 25 + r * 14 + 7); }
    int ms = 0;
};

TEST(ZMPresetBrowserView, DuringADragTheLabelNamesThePresetAndTheTargetFollowsTheRows) {
    // Over rows 2 and 5 of the list, unscrolled and scrolled to slot 40 (the
    // framed and the filled slot count from the first one shown).
    for (const int first : {0, 40}) {
        SCOPED_TRACE(first);
        DragRig r;
        r.view->dragLabelEnabled = true;
        // Scrolling to slot 40 shows that target and drop count from the first row shown.
        r.view->prgChangeList->scrollPosition = r.view->prgChangeList->absToRel(first);
        ASSERT_EQ(first, r.view->prgChangeList->firstVisible());
        // The result list's first row spans y 25 to 39 of the frame, so y 32 presses on WARM.
        CPoint press(100, 32);
        r.pointer(press);
        r.view->resultList->onMouseDown(press, kLButton);
        // A first move inside the result list, before the pointer reaches the program list.
        r.at(CPoint(90, 32));
        for (int row : {2, 5}) {
            r.at(DragRig::slot(row));
            EXPECT_TRUE(r.view->dragLabel->isVisible());
            EXPECT_EQ("WARM", r.view->dragLabel->text);
            EXPECT_EQ(DragRig::slot(row), r.view->dragLabel->getViewSize().getTopLeft());
            // Row 5 while slot 40 is first shown targets 40 + 5 = 45.
            EXPECT_EQ(first + row, r.view->prgChangeList->dropTarget);
        }
        CPoint release = DragRig::slot(5);
        r.view->resultList->onMouseUp(release, 0);
        // The label is hidden on the tick after the release.
        r.rig.tickAt(++r.ms);
        EXPECT_FALSE(r.view->dragLabel->isVisible());
        EXPECT_EQ("WARM", r.storage.prgList.getName(first + 5));
    }
}

TEST(ZMPresetBrowserView, WithoutTheLabelADropShowsNoLabelNorFrameAndStillFills) {
    DragRig r;
    CPoint press(100, 32);
    r.pointer(press);
    r.view->resultList->onMouseDown(press, kLButton);
    r.at(CPoint(90, 32));
    r.at(DragRig::slot(5));
    // The label is not enabled here, so none shows and no slot is framed as target.
    EXPECT_FALSE(r.view->dragLabel->isVisible());
    EXPECT_EQ(-1, r.view->prgChangeList->dropTarget);
    CPoint release = DragRig::slot(5);
    r.view->resultList->onMouseUp(release, 0);
    EXPECT_EQ("WARM", r.storage.prgList.getName(5));
}

TEST(ZMPresetBrowserView, TagsWrittenLaterReachTheCloudAndResetClearsEverySelection) {
    ViewRig r;
    r.preset({"ALPHA", "ME", 0, "Factory", {"PAD"}});
    r.preset({"BETA", "ME", 0, "Factory", {"BASS"}});
    ZMPresetBrowserView& v = r.build();
    // The names the cloud draws, looked up through each draw record's index into its tags.
    auto names = [&v] {
        std::vector<std::string> n;
        for (const auto& record : v.tagCloud->drawList) {
            n.push_back(v.tagCloud->tags[static_cast<std::size_t>(record.infoIndex)].name);
        }
        return n;
    };
    auto has = [](const std::vector<std::string>& n, const char* name) {
        return std::find(n.begin(), n.end(), name) != n.end();
    };
    ASSERT_FALSE(has(names(), "WARM"));
    // The tag is written to the preset and to the storage's tag list; the cloud shows it only
    // after rebuildTagCloud.
    r.storage.presets[0].text2 = "WARM";
    r.storage.addTagToList(0, "WARM", false);
    v.rebuildTagCloud();
    EXPECT_TRUE(has(names(), "WARM"));

    ASSERT_EQ("PAD", r.storage.tagList[0].name);
    // Selecting PAD narrows the result to ALPHA; the reset button (tag 20) clears that selection
    // and both presets come back.
    r.storage.tagList[0].selected = 1;
    v.tagCloud->applyFilter();
    ASSERT_EQ(1u, r.storage.result.size());
    r.report(20, 1.f);
    EXPECT_EQ(0, r.storage.tagList[0].selected);
    EXPECT_EQ(2u, r.storage.result.size());
}

}  // namespace
