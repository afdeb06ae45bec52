// The preset browser in an open editor: its listing of a preset tree, its
// two layouts as drawn with the identifiable pictures, the key-offset and
// slot note texts, the program-list edits made with the mouse (saved state
// and undo list read back), its files and the polling of MIDI slots.
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"

#include "Platform/VST2/VstEvents.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/UniClientBlocks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::uint32_t>;

std::string readAll(const std::string& path) {
    // Binary mode keeps the bytes unchanged, so the save tests can compare files byte for byte.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::string& bytes) {
    // Truncating matters for the cut-file loop, which rewrites one file with ever longer prefixes
    // and must leave none of the earlier content behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The words of a program list as its section writes them.
Words listWords(ZMMidiPrgList& list) {
    // A count pass sizes the chunk, then the cursor returns to 0 so the second write fills it from
    // the start; getBlockWords bounds the copy to what was written.
    ZMChunk chunk;
    chunk.beginCountPass();
    list.write(chunk);
    EXPECT_TRUE(chunk.beginWritePass());
    chunk.setCursor(0);
    list.write(chunk);
    return Words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

Words slotWords(ZMMidiPrgList& list, int slot) {
    const ZMChunk* c = list.getChunk(slot);
    const std::uint32_t n = list.getWordCount(slot);
    // An empty slot has no words and gives an empty vector, so it compares equal to nothing that
    // holds data.
    return c->getWords() ? Words(c->getWords(), c->getWords() + n) : Words{};
}

Words fileWords(const std::string& path) {
    ZMChunk c;
    EXPECT_TRUE(c.LoadFromFile(path.c_str(), true)) << path;
    // The whole file is taken, so a slot equal to it holds exactly the file's words.
    return Words(c.getWords(), c.getWords() + c.getTotalWords());
}

Words stateWords(ZMUniClient& client) {
    ZMChunk c;
    // The client's full saved state, used to tell whether a load or undo changed anything.
    EXPECT_TRUE(client.save(c, false));
    return Words(c.getWords(), c.getWords() + c.getBlockWords());
}

struct Browser : ::testing::Test {
    Browser() {
        root = h.env.folders.scratch() + "/presets";
        ::mkdir(root.c_str(), 0700);
        // The folders are made in an order other than the expected listing, so the listing test
        // shows a sort rather than creation order.
        for (const char* folder : {"beta", "alpha", "Orvane Basics", "Alpha2", "alpha_b"})
            ::mkdir((root + "/" + folder).c_str(), 0700);
        // Four distinct presets in "alpha", one file that only looks like one.
        const char* names[] = {"ab.zmS", "xmS", "Tight Loop.zmS", "mS"};
        // Each preset saves loop step (0, 0) as i + 1, so after a load the value tells the file:
        // "ab" gives 1 and "Tight Loop" gives 3.
        for (int i = 0; i < 4; ++i) {
            c().engine.stepLists[ZMGridwarpEngine::kLoop].setValue(0, 0, static_cast<float>(i + 1));
            std::string path = root + "/alpha/" + names[i];
            EXPECT_TRUE(c().save(path.data())) << path;
        }
        // Forty bytes of 'x' under the preset extension make a damaged preset; notes.txt is a file
        // of another type.
        writeAll(root + "/alpha/broken.zmS", std::string(40, 'x'));
        writeAll(root + "/alpha/notes.txt", "x");
        setkeyvalue("presetpath0", root.c_str());
        setkeyvalue("presetpath", root.c_str());
        c().rescanBankManager();
        // The live state is then set to 9, which no file holds, so reading 9 later shows that
        // nothing was loaded.
        c().engine.stepLists[ZMGridwarpEngine::kLoop].setValue(0, 0, 9.f);
        b().open();
        h.wait(30);
    }

    ZMUniClient& c() { return *h.client; }
    GW_BrowserView& b() { return *h.editor()->browser; }
    std::vector<std::string>& presets() { return b().presetList->body->entries; }
    std::vector<std::string>& folders() { return b().folderList->body->entries; }
    std::size_t commands() { return c().undoList.getNumCommands(); }
    const char* lastCommand() { return c().undoList.getCommand(commands() - 1)->getName(); }
    // Sets the row and calls valueChanged as a click would; a name not in the list changes
    // nothing.
    void selectFolder(const std::string& name) {
        for (std::size_t i = 0; i < folders().size(); ++i)
            if (folders()[i] == name) {
                b().folderList->selected = static_cast<int>(i);
                b().valueChanged(b().folderList);
            }
    }
    void wide(bool on) {
        // The remote switch's value says whether the wide layout is on; it is clicked 290 pixels
        // in from the dialog's left edge (303 compact, 79 wide), 40 below its top at 116.
        if ((b().remoteSwitch->getValue() > 0.f) != on)
            click(on ? 303 + 290 : 79 + 290, 116 + 40);
        ASSERT_EQ(on, b().programList->isVisible());
    }
    void click(int x, int y, const char* extra = "") {
        ASSERT_TRUE(h.run("click " + std::to_string(x) + " " + std::to_string(y) + extra + "\nwait 30\n"));
    }
    // Frame points of the wide layout: a preset row, a slot row.
    static std::string presetRow(int row, int dx = 0) {
        // Rows are 20 pixels apart from y 229; dx moves the pointer a few pixels within a row so
        // that a press becomes a drag.
        return std::to_string(300 + dx) + " " + std::to_string(229 + 20 * row);
    }
    static std::string slotRow(int row) { return "600 " + std::to_string(229 + 20 * row); }
    std::string presetFile(const std::string& name) { return root + "/alpha/" + name + ".zmS"; }

    testsupport::EditorHarness h;
    std::string root;
};

TEST_F(Browser, ListsFoldersAndPresetsInDisplayOrder) {
    // The expected order is the display order the browser fixes, not the order in which the
    // fixture made the folders.
    EXPECT_EQ(folders(), (std::vector<std::string>{"Orvane Basics", "alpha", "Alpha2", "alpha_b", "beta"}));
    selectFolder("alpha");
    // Files sorted by name; "xmS" ends with the extension's letters and keeps
    // its name; the two-letter "mS" and other files are left out.
    EXPECT_EQ(presets(), (std::vector<std::string>{"ab", "broken", "Tight Loop", "xmS"}));
    std::string path;
    EXPECT_TRUE(b().getPresetPath(path, b().folderList->selected, 3));
    EXPECT_EQ(root + "/alpha/xmS", path);
    EXPECT_TRUE(b().getPresetPath(path, b().folderList->selected, 2));
    EXPECT_EQ(presetFile("Tight Loop"), path);
    // Indices outside the lists, and a path longer than the plug-in's buffer.
    EXPECT_FALSE(b().getFolderPath(path, -1));
    EXPECT_FALSE(b().getFolderPath(path, 5));
    EXPECT_FALSE(b().getPresetPath(path, 1, 4));
    // A folder name as long as the plug-in's path buffer cannot fit, and the failing call must
    // leave path as the last success set it.
    b().folderNames[1] = std::string(ZMUniClient::kPresetPathSize, 'a');
    EXPECT_FALSE(b().getFolderPath(path, 1));
    EXPECT_EQ(presetFile("Tight Loop"), path) << "unchanged";
}

TEST_F(Browser, AClickLoadsThePresetAsTheHostWould) {
    selectFolder("alpha");
    const Words initial = stateWords(c());
    const std::size_t commands = c().undoList.getNumCommands();
    b().presetList->selected = 2;
    b().valueChanged(b().presetList);
    // A fresh client loading the same file must end in the same state words as the click, which
    // shows the click loads as a host's file load does.
    auto fresh = testsupport::makeUniClient();
    std::string path = presetFile("Tight Loop");
    ASSERT_EQ(1, fresh->load(path.data()));
    EXPECT_EQ(stateWords(*fresh), stateWords(c()));
    EXPECT_EQ("Tight Loop", c().programName);
    // One "Full Chunk" step, which gives the state before the load back.
    ASSERT_EQ(commands + 1, c().undoList.getNumCommands());

    // A damaged file: the state stays, the selection returns, no step.
    const Words before = stateWords(c());
    // Row 1 is "broken"; the failed load must put the selection back to previousSelected, 2, and
    // push no undo step.
    b().presetList->selected = 1;
    b().presetList->previousSelected = 2;
    EXPECT_FALSE(b().loadCurrentSelectedPreset());
    EXPECT_EQ(2, b().presetList->selected);
    EXPECT_EQ(before, stateWords(c()));
    EXPECT_EQ(commands + 1, c().undoList.getNumCommands());

    // Undoing the click's one step restores the state from before it.
    c().undoList.undo(&c());
    EXPECT_EQ(initial, stateWords(c()));
}

TEST_F(Browser, TheSelectionMarksThePresetInForceOrNone) {
    // The banks order their folders apart from this list: "alpha_b" comes
    // before "Alpha2" among the banks and after it here.
    std::string deep = root + "/alpha_b/Deep.zmS";
    ASSERT_TRUE(c().save(deep.data()));
    c().rescanBankManager();
    selectFolder("alpha_b");
    b().presetList->selected = 0;
    b().valueChanged(b().presetList);
    h.wait(30);
    // After the load the list stays on alpha_b and row 0, though the banks order that folder
    // differently.
    ASSERT_GE(b().folderList->selected, 0);
    EXPECT_EQ("alpha_b", folders()[static_cast<std::size_t>(b().folderList->selected)]);
    EXPECT_EQ(0, b().presetList->selected);

    selectFolder("alpha");
    b().presetList->selected = 2;
    b().valueChanged(b().presetList);
    h.wait(30);
    EXPECT_EQ(2, b().presetList->selected);
    // A folder without the preset in force shows no selection, and returning to alpha marks row 2
    // again.
    selectFolder("beta");
    EXPECT_EQ(-1, b().presetList->selected);
    selectFolder("alpha");
    EXPECT_EQ(2, b().presetList->selected);

    // A state from a file outside the banks keeps the bank's program number,
    // but no row of the list is in force: none is marked, now, after another
    // folder and once the browser opens again.
    std::string outside = h.env.folders.scratch() + "/Default.zmS";
    ASSERT_TRUE(c().save(outside.data()));
    // The load comes from a file outside the preset root, so no row of any folder matches it.
    ASSERT_EQ(1, c().load(outside.data()));
    h.wait(30);
    EXPECT_EQ(-1, b().presetList->selected);
    selectFolder("beta");
    selectFolder("alpha");
    EXPECT_EQ(-1, b().presetList->selected);
    b().looseFocus();
    b().open();
    h.wait(30);
    EXPECT_EQ(-1, b().presetList->selected);
}

TEST_F(Browser, KeyOffsetAndSlotNotes) {
    const struct {
        float keyOffset;
        const char* opener;
    } openers[] = {{0.f, "C-2"}, {1.f, "C-1"}, {2.f, "C 0"}, {7.f, "C 5"}, {2.9f, "C 0"}};
    for (const auto& o : openers)
        EXPECT_EQ(o.opener, GW_BrowserView::keyOffsetText(o.keyOffset)) << o.keyOffset;
    const struct {
        float keyOffset;
        int slot;
        const char* note;
    } notes[] = {{2.f, 0, "C0"},   {2.f, 127, "---"}, {2.f, 103, "G8"}, {2.f, 104, "---"}, {0.f, 0, "C-2"},
                 {0.f, 12, "C-1"}, {0.f, 13, "C#-1"}, {0.f, 24, "C0"},  {0.f, 127, "G8"},  {1.f, 11, "B-1"}};
    for (const auto& n : notes)
        EXPECT_EQ(n.note, GW_BrowserView::slotNoteText(n.keyOffset, n.slot)) << n.keyOffset << " " << n.slot;

    // The menu sets the plug-in's offset and the opener's text.
    wide(true);
    // Menu value 0 sets octave offset 0, whose opener text is "C-2".
    b().keyOffsetMenu->setValue(0.f);
    b().valueChanged(b().keyOffsetMenu);
    EXPECT_EQ(0.f, c().octaveOffset);
    EXPECT_EQ("C-2", b().keyOffsetOpener->text);
}

TEST_F(Browser, LayoutsAsDrawn) {
    // Compact: the dialog frame's bottom-left corner, the switch's box off.
    EXPECT_EQ(CRect(303, 116, 725, 528), b().getViewSize());
    EXPECT_EQ(1005, h.pictureAt(303, 527).id);
    // Row 0 of the switch picture when compact, 17 when wide: frame = row / 17, as in the check
    // boxes.
    testsupport::PictureSpot box = h.pictureAt(303 + 283, 116 + 30 + 3);
    EXPECT_EQ(1164, box.id);
    EXPECT_EQ(0, box.row);
    EXPECT_FALSE(b().programList->isVisible());

    wide(true);
    EXPECT_EQ(CRect(79, 116, 944, 528), b().getViewSize());
    EXPECT_EQ(1005, h.pictureAt(79, 527).id);
    box = h.pictureAt(79 + 283, 116 + 30 + 3);
    EXPECT_EQ(1164, box.id);
    EXPECT_EQ(17, box.row);
    EXPECT_EQ(CRect(111, 219, 111 + 159, 219 + 280), b().folderList->getViewSize());
    EXPECT_EQ(CRect(499, 219, 499 + 416, 219 + 280), b().programList->getViewSize());
    // Turning the wide layout on writes ignorePrgChange 0 and turns program changes on in the
    // client; turning it off reverses both.
    EXPECT_EQ(0, getkeyvalue("ignorePrgChange"));
    EXPECT_EQ(1.f, c().programChanges);

    // Off again: the wide-only controls go, the preference says so.
    wide(false);
    EXPECT_EQ(CRect(303, 116, 725, 528), b().getViewSize());
    EXPECT_EQ(CRect(334, 219, 334 + 159, 219 + 280), b().folderList->getViewSize());
    // These tags are the controls only the wide layout shows.
    for (int tag : {3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 19, 20})
        EXPECT_FALSE(b().getControlByTag(tag)->isVisible()) << tag;
    EXPECT_EQ(1, getkeyvalue("ignorePrgChange"));
    EXPECT_EQ(0.f, c().programChanges);
}

TEST_F(Browser, ThePresetNameOpensItAndAReleaseOutsideClosesIt) {
    b().looseFocus();
    h.wait(30);
    EXPECT_FALSE(h.editor()->isBrowserShown());
    // The header's preset name.
    click(400, 100);
    EXPECT_TRUE(h.editor()->isBrowserShown());
    EXPECT_TRUE(h.editor()->overlay->isVisible());
    EXPECT_EQ(1005, h.pictureAt(303, 527).id);
    // A release inside the browser keeps it; one outside (below the
    // dialog's frame) closes it, as does the preset name again.
    click(500, 200);
    EXPECT_TRUE(h.editor()->isBrowserShown());
    // y 600 is below the dialog's bottom at 528, so this release is outside it.
    click(500, 600);
    EXPECT_FALSE(h.editor()->isBrowserShown());
    EXPECT_FALSE(h.editor()->overlay->isVisible());
    click(400, 100);
    ASSERT_TRUE(h.editor()->isBrowserShown());
    click(400, 100);
    EXPECT_FALSE(h.editor()->isBrowserShown());
    // Closing by the preset name must not leave its button drawn pressed.
    EXPECT_FALSE(h.editor()->header->presetNameButton->pressed);
}

TEST_F(Browser, DraggingAPresetOntoASlotFillsIt) {
    wide(true);
    selectFolder("alpha");
    const std::size_t before = commands();
    // Press on "Tight Loop", move 8 pixels to start the drag, move over slot 5 and wait so the
    // drag is shown, then release there.
    ASSERT_TRUE(h.run("press " + presetRow(2) + "\nmove " + presetRow(2, 8) + "\nmove " + slotRow(5) + "\nwait 30\n"
                      + "release " + slotRow(5) + "\nwait 30\n"));
    EXPECT_EQ(fileWords(presetFile("Tight Loop")), slotWords(c().programList, 5));
    EXPECT_EQ("Tight Loop", c().programList.getName(5));
    // The fill is one "PrgList" step, and undoing it empties slot 5 again.
    ASSERT_EQ(before + 1, commands());
    EXPECT_STREQ("PrgList", lastCommand());
    EXPECT_EQ(1, c().programList.modified);
    EXPECT_FALSE(b().dragLabel->isVisible());
    c().undoList.undo(&c());
    EXPECT_FALSE(c().programList.hasPrg(5));

    // A drag that ends back on its own row is no click: nothing loads.
    const std::string before2 = c().programName;
    // The drag starts but ends on its own row, so neither a slot fill nor a load happens.
    ASSERT_TRUE(h.run("press " + presetRow(2) + "\nmove " + presetRow(2, 8) + "\nwait 30\nrelease " + presetRow(2, 8)
                      + "\nwait 30\n"));
    EXPECT_EQ(before2, c().programName);
    EXPECT_EQ(9.f, c().engine.stepLists[ZMGridwarpEngine::kLoop].getValue(0, 0));
    EXPECT_EQ("empty", c().programList.getName(5));
}

TEST_F(Browser, SlotDragsExchangeAndASlotOntoItselfPushesNothing) {
    wide(true);
    ASSERT_TRUE(b().fillSlotFromFile(3, presetFile("ab")));
    const std::size_t before = commands();
    // Slot 3 is dragged over slot 4 and back onto itself, so no exchange and no undo step happen.
    ASSERT_TRUE(h.run("press " + slotRow(3) + "\nmove " + slotRow(4) + "\nmove " + slotRow(3) + "\nwait 30\nrelease "
                      + slotRow(3) + "\nwait 30\n"));
    EXPECT_EQ(before, commands());
    EXPECT_EQ("ab", c().programList.getName(3));
    // Not a click either: nothing loaded.
    EXPECT_EQ(9.f, c().engine.stepLists[ZMGridwarpEngine::kLoop].getValue(0, 0));

    ASSERT_TRUE(
        h.run("press " + slotRow(3) + "\nmove " + slotRow(7) + "\nwait 30\nrelease " + slotRow(7) + "\nwait 30\n"));
    EXPECT_EQ(before + 1, commands());
    EXPECT_EQ("ab", c().programList.getName(7));
    EXPECT_EQ("empty", c().programList.getName(3));
}

TEST_F(Browser, ADropNearTheBottomEdgeScrollsFirst) {
    wide(true);
    selectFolder("alpha");
    ASSERT_EQ(0, b().programList->body->firstVisible());
    // Slot row 13 lies at y 489, 10 pixels above the list's bottom at 499; the wait lets the list
    // scroll before the drop.
    ASSERT_TRUE(h.run("press " + presetRow(0) + "\nmove " + presetRow(0, 8) + "\nmove " + slotRow(13) + "\nwait 30\n"));
    const int first = b().programList->body->firstVisible();
    EXPECT_GT(first, 0);
    ASSERT_TRUE(h.run("release " + slotRow(13) + "\nwait 30\n"));
    // The drop lands on the row under the pointer after scrolling, firstVisible + 13, so slot 13
    // stays empty.
    EXPECT_EQ("ab", c().programList.getName(first + 13));
    EXPECT_FALSE(c().programList.hasPrg(13));
}

TEST_F(Browser, SlotMenuAndClicks) {
    wide(true);
    selectFolder("alpha");
    // "Insert Current Preset" through the menu a right click opens.
    ASSERT_TRUE(h.run("click " + slotRow(3) + " right\nwait 30\npick Insert Current Preset\nwait 30\n"));
    EXPECT_EQ(stateWords(c()), slotWords(c().programList, 3));
    EXPECT_EQ(c().programName, c().programList.getName(3));
    EXPECT_STREQ("PrgList", lastCommand());

    // "Insert Current Folder" stops at the damaged file, and at slot 127.
    EXPECT_TRUE(b().applySlotMenu(10, 1));
    EXPECT_EQ("ab", c().programList.getName(10));
    EXPECT_FALSE(c().programList.hasPrg(11));
    // With "broken" gone from the entries, insertion from 126 fills 126 and 127 and stops there,
    // leaving "xmS" out.
    b().presetList->body->entries = {"ab", "Tight Loop", "xmS"};
    EXPECT_TRUE(b().applySlotMenu(126, 1));
    EXPECT_EQ("ab", c().programList.getName(126));
    EXPECT_EQ("Tight Loop", c().programList.getName(127));
    EXPECT_EQ(fileWords(presetFile("Tight Loop")), slotWords(c().programList, 127));

    // "Clear".
    const std::size_t before = commands();
    EXPECT_TRUE(b().applySlotMenu(126, 2));
    EXPECT_EQ("empty", c().programList.getName(126));
    EXPECT_FALSE(c().programList.hasPrg(126));
    EXPECT_EQ(before + 1, commands());

    // A left click on a filled slot loads it with one "Full Chunk".
    const std::size_t beforeClick = commands();
    // Slot 10 holds "ab", whose saved loop value is 1, so loading it shows 1.
    click(600, 229 + 20 * 10);
    EXPECT_EQ(beforeClick + 1, commands());
    EXPECT_STREQ("Full Chunk", lastCommand());
    EXPECT_EQ(1.f, c().engine.stepLists[ZMGridwarpEngine::kLoop].getValue(0, 0));
    EXPECT_EQ("ab", c().programName);
    // An empty slot: nothing.
    click(600, 229 + 20 * 12);
    EXPECT_EQ(beforeClick + 1, commands());
}

TEST_F(Browser, EditsThatCannotHoldTheAudioThreadOffChangeNothing) {
    // A block that never leaves: every handshake gives up.
    c().inProcess.store(true);
    c().setLockSleep([](void*) {}, nullptr);
    const Words list = listWords(c().programList);
    const std::size_t before = commands();
    EXPECT_FALSE(b().fillSlotFromFile(3, presetFile("ab")));
    EXPECT_FALSE(b().applySlotMenu(3, 0));
    EXPECT_FALSE(b().exchangeSlots(3, 4));
    EXPECT_EQ(list, listWords(c().programList));
    EXPECT_EQ(before, commands());
    EXPECT_EQ(0, c().programList.modified);
    c().inProcess.store(false);
}

TEST_F(Browser, ProgramListFiles) {
    wide(true);
    ASSERT_TRUE(b().fillSlotFromFile(0, presetFile("ab")));
    ASSERT_TRUE(b().fillSlotFromFile(9, presetFile("Tight Loop")));
    const std::string file = h.env.folders.scratch() + "/Live Set.zmmp";
    // Both dialogs offer program lists and open in the lists' folder, made
    // when the first of them opens.
    const std::string listFolder = ZMMidiPrgList::getMidiProgramListsFolder();
    const std::vector<OSFilePanelFilter> listType{{"MIDI Program List", "zmmp"}};
    auto offersLists = [&](const OSFilePanelRequest& panel) {
        EXPECT_EQ(listFolder, panel.startFolder);
        EXPECT_TRUE(std::filesystem::is_directory(listFolder)) << listFolder;
        ASSERT_EQ(listType.size(), panel.filters.size());
        EXPECT_EQ(listType[0].name, panel.filters[0].name);
        EXPECT_EQ(listType[0].extension, panel.filters[0].extension);
    };
    // The lists' folder must not exist yet; the first dialog makes it.
    ASSERT_FALSE(std::filesystem::exists(listFolder));
    {
        testsupport::ScriptedFilePanels panels;
        panels.choose(file);
        ASSERT_TRUE(b().saveProgramList());
        EXPECT_EQ("Save File", panels.last().title);
        EXPECT_EQ("Default", panels.last().defaultName);
        offersLists(panels.last());
    }
    // The list takes the file's name without its extension and counts as saved.
    EXPECT_EQ("Live Set", c().programList.listName);
    EXPECT_EQ(0, c().programList.modified);
    const Words saved = listWords(c().programList);
    const std::string bytes = readAll(file);

    // A fresh process loads it with names and words.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 1;
        {
            testsupport::EditorHarness other;
            other.client->programChanges = 1.f;
            testsupport::ScriptedFilePanels panels;
            panels.choose(file);
            GW_BrowserView& view = *other.editor()->browser;
            if (view.loadProgramList() && other.client->programList.getName(9) == "Tight Loop") {
                other.client->programList.listName = "Live Set";
                Words words = listWords(other.client->programList);
                code = words == saved ? 0 : 2;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a normal exit with code 0 passes.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Cut files, a word count past the end and cancelled dialogs change
    // neither the list nor the undo list.
    ASSERT_TRUE(b().applySlotMenu(5, 0));
    const Words current = listWords(c().programList);
    const std::size_t before = commands();
    const std::string cut = h.env.folders.scratch() + "/cut.zmmp";
    auto refused = [&](const std::string& content, const char* what) {
        writeAll(cut, content);
        testsupport::ScriptedFilePanels panels;
        panels.choose(cut);
        EXPECT_FALSE(b().loadProgramList()) << what;
        EXPECT_EQ(current, listWords(c().programList)) << what;
        EXPECT_EQ(before, commands()) << what;
    };
    // Prefixes of 0, 17, 34 and so on bytes, each shorter than the whole file.
    for (std::size_t n = 0; n < bytes.size(); n += 17)
        refused(bytes.substr(0, n), ("cut at " + std::to_string(n)).c_str());
    // Slot 0's word count (right after its name "ab") made larger than
    // what follows.
    std::string longer = bytes;
    // The count's four bytes are searched from the position of "ab" onward, and replaced by count
    // + 1000 so slot 0 claims more words than the file holds.
    const std::uint32_t count = c().programList.getWordCount(0);
    const std::string countBytes(reinterpret_cast<const char*>(&count), 4);
    const std::size_t countAt = longer.find(countBytes, longer.find("ab"));
    ASSERT_NE(std::string::npos, countAt);
    const std::uint32_t past = count + 1000;
    longer.replace(countAt, 4, reinterpret_cast<const char*>(&past), 4);
    refused(longer, "slot 0's words past the end");
    {
        // The first cancel answers the load and the second the save; both fail and exactly two
        // dialogs open.
        testsupport::ScriptedFilePanels panels;
        panels.cancel();
        panels.cancel();
        EXPECT_FALSE(b().loadProgramList());
        EXPECT_FALSE(b().saveProgramList());
        EXPECT_EQ(2u, panels.requests().size());
    }
    EXPECT_EQ(current, listWords(c().programList));
    EXPECT_EQ(before, commands());
    EXPECT_EQ(bytes, readAll(file));

    // A good load pushes one command and takes the file's name.
    std::filesystem::remove(listFolder);
    {
        testsupport::ScriptedFilePanels panels;
        panels.choose(file);
        EXPECT_TRUE(b().loadProgramList());
        offersLists(panels.last());
    }
    EXPECT_EQ(before + 1, commands());
    EXPECT_EQ("ab", c().programList.getName(0));
    EXPECT_EQ("Live Set", c().programList.listName);
}

TEST_F(Browser, AFailedSaveKeepsTheOldFile) {
    const std::string file = h.env.folders.scratch() + "/Keep.zmmp";
    {
        testsupport::ScriptedFilePanels panels;
        panels.choose(file);
        ASSERT_TRUE(b().saveProgramList());
    }
    const std::string old = readAll(file);
    ASSERT_TRUE(b().fillSlotFromFile(0, presetFile("ab")));
    // A failing second write, close or rename must each leave the old file whole, the list still
    // modified and a message shown.
    for (const auto& plan : {testsupport::ScopedFileFaults::failWrite(2), testsupport::ScopedFileFaults::failClose(),
                             testsupport::ScopedFileFaults::failRename()}) {
        testsupport::ScopedFileFaults faults(plan);
        testsupport::ScriptedFilePanels panels;
        panels.choose(file);
        h.env.messages.messages.clear();
        EXPECT_FALSE(b().saveProgramList());
        EXPECT_EQ(old, readAll(file));
        EXPECT_EQ(1, c().programList.modified);
        EXPECT_FALSE(h.env.messages.messages.empty());
    }
}

TEST_F(Browser, AMidiSlotChangeSelectsItsRowAtTheNextTick) {
    wide(true);
    selectFolder("alpha");
    ASSERT_TRUE(b().fillSlotFromFile(7, presetFile("Tight Loop")));
    b().presetList->selected = 1;
    // A program change in a block.
    VstMidiEvent change = testsupport::midiEvent(0, 0xC0, 7, 0);
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&change);
    // The event is queued and a 64-frame block is processed, which sets the client's MIDI program
    // slot.
    c().processEvents(&events);
    testsupport::BlockBuffers block(64);
    block.process(c());
    EXPECT_EQ(7.f, c().systemInfo.midiProgramSlot);
    // The browser only follows the slot at its next tick, so the row changes after the wait.
    EXPECT_NE(7, b().programList->selected);
    h.wait(30);
    EXPECT_EQ(7, b().programList->selected);
    // Selecting a slot clears the preset row and remembers slot 7.
    EXPECT_EQ(-1, b().presetList->selected);
    EXPECT_EQ(7, b().lastProgramSlot);
}

TEST_F(Browser, ClosingAsksToSaveOnlyUnderTheMakersHost) {
    wide(true);
    ASSERT_TRUE(b().fillSlotFromFile(0, presetFile("ab")));
    {
        testsupport::ScriptedFilePanels panels;
        b().looseFocus();
        // Under other hosts closing asks nothing and opens no dialog, though the list is modified.
        EXPECT_TRUE(panels.requests().empty());
        EXPECT_FALSE(b().isVisible());
        EXPECT_FALSE(h.editor()->overlay->isVisible());
    }
    // The maker's own host asks; Cancel keeps the list unsaved, OK saves it.
    c().hostVendor = kZMHostOwn;
    const std::string file = h.env.folders.scratch() + "/Asked.zmmp";
    // Cancel opens no save dialog and keeps the list modified; OK saves through one dialog and
    // clears the flag.
    for (OSAlertAnswer answer : {OSAlertAnswer::Cancel, OSAlertAnswer::OK}) {
        b().open();
        h.env.messages.messages.clear();
        h.env.messages.scriptAnswers({answer});
        testsupport::ScriptedFilePanels panels;
        panels.choose(file);
        b().looseFocus();
        ASSERT_EQ(1u, h.env.messages.messages.size());
        EXPECT_NE(std::string::npos, h.env.messages.texts()[0].find(GW_BrowserView::kSaveQuestion));
        EXPECT_EQ(answer == OSAlertAnswer::OK ? 1u : 0u, panels.requests().size());
        EXPECT_EQ(answer == OSAlertAnswer::OK ? 0 : 1, c().programList.modified);
    }
    // Saved: nothing more to ask.
    b().open();
    h.env.messages.messages.clear();
    // The list was saved by the OK pass, so closing now asks nothing.
    b().looseFocus();
    EXPECT_TRUE(h.env.messages.messages.empty());
}

}  // namespace
