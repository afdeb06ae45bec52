// The header bar in an open editor: its pictures and labels from the
// plug-in's state, and its edits checked in the engine, the undo list, the
// host's requests and a fresh instance that loads the saved state.
#include "Stepcairn/Plugin/Editor/QXHead.h"

#include "Platform/VST2/AEffect.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/UndoManager.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/UniClientBlocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::PictureSpot;

namespace {

// The six step rows, lane after lane.
std::vector<float> rowsOf(ZMGridwarpEngine& engine) {
    std::vector<float> rows;
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        for (unsigned long c = 0; c < 16; ++c)
            rows.push_back(engine.stepLists[lane].getValue(0, c));
    return rows;
}

std::vector<std::string> undoNames(const UndoManager& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.getNumCommands(); ++i)
        names.push_back(list.getCommand(i)->getName());
    return names;
}

std::vector<std::string> entriesOf(ZMOptionMenu* menu) {
    std::vector<std::string> names;
    for (int i = 0; i < menu->getNbEntries(); ++i)
        names.push_back(menu->getEntry(i)->name);
    return names;
}

struct HeadTest : ::testing::Test {
    HeadTest() {
        h.wait(30);
        undo().clear();
    }

    QXHead* head() { return h.editor()->header; }
    ZMGridwarpEngine& engine() { return h.client->engine; }
    UndoManager& undo() { return h.client->undoList; }
    ZMControl* child(int tag) { return head()->getControlByTag(tag); }
    // A click in the middle of the header's child with the tag.
    void clickOn(int tag) {
        const CRect r = child(tag)->getViewSize();
        const int x = static_cast<int>(r.left + r.width() / 2);
        const int y = static_cast<int>(r.top + r.height() / 2);
        ASSERT_TRUE(h.run("click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 30\n"));
    }
    void choose(CControl* control, float v) {
        control->setValue(v);
        control->getListener()->valueChanged(control);
    }
    // Loads a state made by a scratch instance after edit(scratch).
    template <class Edit>
    void loadState(Edit edit) {
        auto scratch = testsupport::makeUniClient();
        edit(*scratch);
        void* data = nullptr;
        const VstInt32 size = scratch->getChunk(&data, false);
        std::vector<char> bytes(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        ASSERT_EQ(1, h.client->setChunk(bytes.data(), size, false));
    }
    std::vector<char> hostChunk() {
        void* data = nullptr;
        const VstInt32 size = h.client->getChunk(&data, false);
        return std::vector<char>(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    }
    // The state in host form and an instance that loads it.
    testsupport::UniClientPtr freshFromSavedState() {
        void* data = nullptr;
        const VstInt32 size = h.client->getChunk(&data, false);
        std::vector<char> bytes(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        auto fresh = testsupport::makeUniClient();
        EXPECT_NE(0, fresh->setChunk(bytes.data(), size, false));
        return fresh;
    }

    testsupport::EditorHarness h;
};

}  // namespace

TEST_F(HeadTest, ThePicturesAndLabelsFollowTheLoadedState) {
    // The dice show the main random mode's picture; a mode without one keeps
    // the last.
    struct Dice {
        float mode;
        int picture;
    };
    for (const Dice c :
         {Dice{0, 1179}, Dice{3, 1182}, Dice{5, 1184}, Dice{7, 1184}, Dice{1, 1180}, Dice{2, 1181}, Dice{4, 1183}}) {
        loadState([&](ZMUniClient& c2) { c2.engine.randomSettings[0].store(c.mode); });
        EXPECT_EQ(c.picture, h.pictureAt(889 + 8, 95 + 8).id) << c.mode;
    }
    struct Tempo {
        float mode;
        const char* label;
    };
    for (const Tempo c : {Tempo{0, "1/2"}, Tempo{1, "1/4"}, Tempo{2, "1/8"}, Tempo{3, "1/16"}, Tempo{4, "1/2T"}}) {
        loadState([&](ZMUniClient& c2) { ASSERT_TRUE(c2.setTempoMode(c.mode)); });
        h.wait(30);
        EXPECT_EQ(c.label, head()->tempoButton->text) << c.mode;
    }
    // Host sync: the start/stop button gives way to the play indicator,
    // whose second frame (from row 21) shows while the host plays.
    loadState([](ZMUniClient& c2) { c2.hostSync = 0.f; });
    EXPECT_EQ(1170, h.pictureAt(89 + 10, 93 + 10).id);
    loadState([](ZMUniClient& c2) { c2.hostSync = 1.f; });
    struct Play {
        float playing;
        bool secondFrame;
    };
    for (const Play c : {Play{1.f, true}, Play{0.f, false}, Play{1.f, true}}) {
        h.client->systemInfo.isPlaying = c.playing;
        const PictureSpot spot = h.pictureAt(89 + 10, 93 + 10);
        EXPECT_EQ(1169, spot.id);
        EXPECT_EQ(c.secondFrame, spot.row >= 21) << spot.row;
        EXPECT_FALSE(head()->getControlByTag(QXHead::kTagStartStop)->isVisible());
    }
    h.client->hostSync = 0.f;
    EXPECT_EQ(1170, h.pictureAt(89 + 10, 93 + 10).id);
}

TEST_F(HeadTest, TempoArrowsStepWithinTheFiveModesAndUndoThroughTheHandshake) {
    struct Case {
        float from;
        int arrow;
        float to;
    };
    const int up = QXHead::kTagTempoUp, down = QXHead::kTagTempoDown;
    for (const Case c : {Case{2, up, 0}, Case{0, down, 2}, Case{3, up, 4}, Case{3, down, 2}, Case{4, up, 0},
                         Case{4, down, 3}, Case{1, up, 2}}) {
        ASSERT_TRUE(h.client->setTempoMode(c.from));
        undo().clear();
        clickOn(c.arrow);
        EXPECT_EQ(c.to, engine().tempoMode) << c.from << " " << c.arrow;
        EXPECT_EQ((std::vector<std::string>{"single float val"}), undoNames(undo()));
        clickOn(QXHead::kTagUndo);
        EXPECT_EQ(c.from, engine().tempoMode);
        EXPECT_EQ(0u, undo().getCursor());
    }

    // The saved state gives a fresh instance the step length of the new mode.
    ASSERT_TRUE(h.client->setTempoMode(1));
    clickOn(QXHead::kTagTempoUp);
    const double stepLength = h.client->systemInfo.samplesPerStep;
    auto fresh = freshFromSavedState();
    EXPECT_EQ(2.f, fresh->engine.tempoMode);
    EXPECT_EQ(stepLength, fresh->systemInfo.samplesPerStep);
}

TEST_F(HeadTest, TheTempoMenuPushesOnlyAChangeAndARefusedChangePushesNothing) {
    ASSERT_TRUE(h.client->setTempoMode(1));
    choose(head()->tempoMenu, 1);
    EXPECT_EQ(0u, undo().getNumCommands());
    choose(head()->tempoMenu, 2);
    EXPECT_EQ(2.f, engine().tempoMode);
    EXPECT_EQ(1u, undo().getNumCommands());

    // A block that holds the in-process flag until the call returns: the
    // handshake gives up, the mode stays and nothing is pushed.
    h.client->setLockSleep([](void*) {}, nullptr);
    h.client->inProcess.store(true);
    clickOn(QXHead::kTagTempoUp);
    choose(head()->tempoMenu, 0);
    EXPECT_EQ(2.f, engine().tempoMode);
    EXPECT_EQ(1u, undo().getNumCommands());
    // Undo goes through the same handshake: refused, it keeps mode and
    // position; once the block has ended it restores the mode.
    clickOn(QXHead::kTagUndo);
    EXPECT_EQ(2.f, engine().tempoMode);
    EXPECT_EQ(1u, undo().getCursor());
    h.client->inProcess.store(false);
    clickOn(QXHead::kTagUndo);
    EXPECT_EQ(1.f, engine().tempoMode);
    EXPECT_EQ(0u, undo().getCursor());
}

TEST_F(HeadTest, DiceRandomiseAllLanesAsOneStepAndUndoRestoresThem) {
    const std::vector<float> before = rowsOf(engine());
    const std::vector<char> stateBefore = hostChunk();
    clickOn(QXHead::kTagRandomAll);
    EXPECT_EQ((std::vector<std::string>{"Full Chunk"}), undoNames(undo()));
    const std::vector<float> after = rowsOf(engine());
    EXPECT_NE(before, after);
    clickOn(QXHead::kTagUndo);
    EXPECT_EQ(before, rowsOf(engine()));
    EXPECT_EQ(stateBefore, hostChunk());
    clickOn(QXHead::kTagRedo);
    EXPECT_EQ(after, rowsOf(engine()));

    // Undo with nothing to undo and redo at the end of the list change
    // nothing but still redraw the whole frame.
    ZMFrame* frame = h.editor()->getZMFrame();
    for (int tag : {QXHead::kTagRedo, QXHead::kTagUndo, QXHead::kTagUndo}) {
        if (tag == QXHead::kTagUndo && undo().getCursor() > 0)
            undo().undo(h.client.get());
        const std::vector<float> rows = rowsOf(engine());
        const std::uint32_t cursor = undo().getCursor();
        frame->redrawAll = false;
        choose(static_cast<CControl*>(child(tag)), 0);
        EXPECT_TRUE(frame->redrawAll) << tag;
        EXPECT_EQ(rows, rowsOf(engine()));
        EXPECT_EQ(cursor, undo().getCursor());
    }
}

TEST_F(HeadTest, InitMenuEmptiesAllRowsOrOneRowWithItsOwnCommand) {
    engine().allRand();
    choose(head()->initMenu, 0);
    EXPECT_EQ((std::vector<std::string>{"Full Chunk"}), undoNames(undo()));
    EXPECT_EQ(std::vector<float>(96, 0.f), rowsOf(engine()));

    // "Init Loop" on a row that is already empty still pushes its command.
    undo().clear();
    choose(head()->initMenu, 2);
    EXPECT_EQ((std::vector<std::string>{"ListLine Undo Point"}), undoNames(undo()));

    // The Init button opens the menu at its own place.
    clickOn(QXHead::kTagInit);
    EXPECT_TRUE(head()->initMenu->isOpen);
}

TEST_F(HeadTest, StartStopAutomatesTheHostOnlyOnTheInternalClock) {
    h.client->hostSync = 0.f;
    h.wait(30);
    h.env.host.requests.clear();
    clickOn(QXHead::kTagStartStop);
    std::vector<std::pair<VstInt32, VstInt32>> seen;
    for (const auto& r : h.env.host.requests) {
        if (r.opcode == audioMasterBeginEdit || r.opcode == audioMasterEndEdit)
            seen.emplace_back(r.opcode, r.index);
        if (r.opcode == audioMasterAutomate) {
            seen.emplace_back(r.opcode, r.index);
            EXPECT_EQ(1.f, r.opt);
        }
    }
    const std::vector<std::pair<VstInt32, VstInt32>> expected = {
        {audioMasterBeginEdit, 0}, {audioMasterAutomate, 0}, {audioMasterEndEdit, 0}};
    EXPECT_EQ(expected, seen);
    EXPECT_FALSE(h.client->clockRunning);
    testsupport::BlockBuffers block(64);
    block.process(*h.client);
    EXPECT_TRUE(h.client->clockRunning);

    // The host/manual switch pushes nothing; with host sync the button's
    // report is ignored.
    clickOn(QXHead::kTagHostSync);
    EXPECT_EQ(1.f, h.client->hostSync);
    EXPECT_EQ(0u, undo().getNumCommands());
    h.env.host.requests.clear();
    auto* startStop = static_cast<CControl*>(child(QXHead::kTagStartStop));
    choose(startStop, 0);
    EXPECT_FALSE(h.env.host.saw(audioMasterBeginEdit));
    EXPECT_FALSE(h.env.host.saw(audioMasterAutomate));
}

TEST_F(HeadTest, ProgramArrowsCrossIntoTheNextBankFolder) {
    const std::string root = h.env.folders.scratch() + "/Presets";
    ZMRegistry("Stepcairn").setkeyvalue("presetpath", (root + "/").c_str());
    for (const char* file : {"A/one.zmS", "A/two.zmS", "B/three.zmS"}) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + file).parent_path());
        std::string path = root + "/" + file;
        ASSERT_TRUE(h.client->save(path.data()));
    }
    h.client->rescanBankManager();
    std::string two = root + "/A/two.zmS";
    ASSERT_EQ(1, h.client->load(two.data()));
    ASSERT_EQ("two", h.client->programName);
    undo().clear();

    clickOn(QXHead::kTagNextProgram);
    EXPECT_EQ("three", h.client->programName);
    clickOn(QXHead::kTagPreviousProgram);
    EXPECT_EQ("two", h.client->programName);
    EXPECT_EQ((std::vector<std::string>{"Full Chunk", "Full Chunk"}), undoNames(undo()));
    // The name button shows the program name.
    EXPECT_EQ("two", *head()->presetNameButton->externalText);
}

TEST_F(HeadTest, StartStopLearnMenuNamesWhatStartsTheClock) {
    struct Case {
        int controller;  // -1 none
        int note;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {20, 48, {"Learn", "Clear (CC: 20, Key: C2)", "Any Note"}}, {20, -1, {"Learn", "Clear (CC: 20, Key: Any)"}},
        {20, -2, {"Learn", "Clear (CC: 20)", "Any Note"}},          {-1, -1, {"Learn", "Clear (Key: Any)"}},
        {-1, 60, {"Learn", "Clear (Key: C3)", "Any Note"}},         {-1, -2, {"Learn", "Clear ", "Any Note"}},
    };
    ZMOptionMenu* menu = head()->learnMenu;
    menu->setAdditionalID(0);
    for (const Case& c : cases) {
        for (auto& list : h.client->controllerLists)
            list.clear();
        if (c.controller >= 0)
            h.client->controllerLists[c.controller].push_back(0);
        h.client->playRemoteNote = c.note;
        EXPECT_TRUE(QXHead::playRemotePrepare(menu, head()));
        EXPECT_EQ(c.entries, entriesOf(menu)) << c.controller << " " << c.note;
    }

    // "Clear" forgets the controller and the note; "Any Note" lets any note
    // start the clock.
    h.client->controllerLists[20] = {0};
    h.client->playRemoteNote = 48;
    choose(menu, 1);
    EXPECT_EQ(-2, h.client->playRemoteNote);
    EXPECT_TRUE(h.client->controllerLists[20].empty());
    choose(menu, 2);
    EXPECT_EQ(-1, h.client->playRemoteNote);

    // A right click on the start/stop button opens the menu for parameter 0.
    h.client->hostSync = 0.f;
    h.wait(30);
    h.client->controllerLists[20] = {0};
    h.client->playRemoteNote = 48;
    ASSERT_TRUE(h.run("click 99 103 right\nwait 30\n"));
    EXPECT_TRUE(menu->isOpen);
    EXPECT_EQ(0, menu->getAdditionalID());
    EXPECT_EQ((std::vector<std::string>{"Learn", "Clear (CC: 20, Key: C2)", "Any Note"}), entriesOf(menu));
    menu->close();

    // "Learn", then note 50 in a block: note 50 starts and stops the clock.
    choose(menu, 0);
    EXPECT_EQ(0, h.client->midiLearnTarget);
    VstMidiEvent on = testsupport::midiEvent(0, 0x90, 50, 100);
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&on);
    h.client->processEvents(&events);
    testsupport::BlockBuffers block(64);
    block.process(*h.client);
    EXPECT_EQ(50, h.client->playRemoteNote);
}

TEST_F(HeadTest, LogoClosesTheBrowserThePresetNameOpensOrShowsTheAboutBoxAndStrayTagsAreReported) {
    CRect none(0, 0, 0, 0);
    ZMButtonStepcairn stray(CRect(0, 0, 5, 5), head(), 999, h.editor()->getZMFrame(), nullptr, none, true, nullptr);
    head()->valueChanged(&stray);
    const std::vector<std::string> texts = h.env.messages.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("unhandled valueChanged in QXHead", texts.back());

    // The preset name opens the browser; the logo then closes it, and only
    // the next click shows the about box.
    clickOn(QXHead::kTagPresetName);
    EXPECT_EQ(static_cast<ZMControl*>(h.editor()->browser), h.editor()->getZMFrame()->modalControl);
    EXPECT_TRUE(h.editor()->overlay->isVisible());
    clickOn(QXHead::kTagLogo);
    EXPECT_EQ(nullptr, h.editor()->getZMFrame()->modalControl);
    EXPECT_FALSE(h.editor()->overlay->isVisible());
    clickOn(QXHead::kTagLogo);
    EXPECT_EQ(static_cast<ZMControl*>(h.editor()->aboutBox), h.editor()->getZMFrame()->modalControl);
    EXPECT_TRUE(h.editor()->aboutBox->isVisible());
}
