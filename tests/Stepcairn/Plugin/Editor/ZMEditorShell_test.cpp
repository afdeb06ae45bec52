// The open editor as a user meets it: what the window shows (identifiable
// pictures), the footer's edits with their undo commands and host
// notifications, the MIDI-learn menu, the keys, the play-position marker
// and the window's open and close rounds.
#include "Platform/OS/OSDocumentOpen.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Stepcairn/Plugin/Editor/ZMBitmapFactory.h"
#include "Stepcairn/Plugin/Editor/ZMNoteNames.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnMarker.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/UniClientBlocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::EditorHarness;
using testsupport::PictureSpot;

namespace {

// Each test gets a fresh EditorHarness, reached through these helpers. The editor is already open
// when a test starts: the open-twice test expects a second open to keep the same frame and
// buttons.
struct EditorShell : ::testing::Test {
    EditorHarness h;
    ZMUniClient& client() { return *h.client; }
    ZMUniClientEditor& editor() { return *h.editor(); }

    // Keeps only the three edit-notification opcodes, in the order they were recorded, so no other
    // host request the harness logs enters the comparisons.
    std::vector<VstInt32> hostRequests() {
        std::vector<VstInt32> seen;
        for (const auto& r : h.env.host.requests) {
            if (r.opcode == audioMasterBeginEdit || r.opcode == audioMasterAutomate || r.opcode == audioMasterEndEdit)
                seen.push_back(r.opcode);
        }
        return seen;
    }
    // Gives the newest undo command, or null when the list is empty; callers cast it and assert
    // non-null before reading its fields.
    const ZMCommandBase* lastCommand() {
        const std::size_t n = client().undoList.getNumCommands();
        return n == 0 ? nullptr : client().undoList.getCommand(n - 1);
    }
    // The buffer is zeroed so the text stays terminated whatever getEntry writes.
    std::string entry(ZMOptionMenu* menu, int index) {
        char text[256] = {};
        menu->getEntry(index, text);
        return text;
    }
};

}  // namespace

// Mix is set to 0.5 before any picture is read, so the knob's frame is known in advance.
TEST_F(EditorShell, TheWindowShowsBackgroundFooterAndOnALogoClickTheAboutBox) {
    client().setParameter(2, 0.5f);
    struct Probe {
        int x, y, id, row;
    };
    // Rows are the source rows of the picture drawn at the point.
    const Probe probes[] = {
        {10, 300, 1002, 300},  // background (no overlay)
        {500, 300, 1063, 47},  // the step grid's first row
        {849, 599, 1016, 0},   // bypass off
        {936, 596, 1026, 0},   // settings, normal frame
        {64, 596, 1025, 0},    // logo, normal frame
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ((PictureSpot{p.id, p.row}), h.pictureAt(p.x, p.y));
    }
    // The knob strip stacks frames of 19 source rows each, so dividing the source row by 19 gives
    // the frame index.
    const PictureSpot knob = h.pictureAt(541, 599);
    EXPECT_EQ(1167, knob.id);
    EXPECT_EQ(50, knob.row / 19);  // frame int(100 x 0.5)

    // Parameter 1 switches the same bypass picture, at the same point, from source row 0 to source
    // row 18.
    client().setParameter(1, 1.0f);
    EXPECT_EQ((PictureSpot{1016, 18}), h.pictureAt(849, 599));  // bypass on

    // A click on the logo plus 60 ticks of waiting brings up the about box, whose pictures then
    // cover the window's middle and its top-left corner.
    ASSERT_TRUE(h.run("click 100 610\nwait 60\n"));
    EXPECT_EQ(1003, h.pictureAt(512, 320).id);
    EXPECT_EQ((PictureSpot{1000, 0}), h.pictureAt(66, 326));
    // The version display is looked up by its tag in the about box; the dynamic_cast checks that
    // the tagged control is a ZMDisplay before its text is read.
    auto* version = dynamic_cast<ZMDisplay*>(editor().aboutBox->getControlByTag(ZMUniClientEditor::kTagVersion));
    ASSERT_NE(nullptr, version);
    EXPECT_EQ("1.0.4", version->text);
}

// The about box's buttons: the web button has no address in this build, so
// it is drawn faded and a click opens nothing; the manual button opens the
// install folder's Manual/ once it exists and, before, says where a manual
// would go.
TEST_F(EditorShell, TheAboutBoxOpensAnInstalledManualAndShowsItsEmptyWebButtonDisabled) {
    // The folder path ends in a slash, and the same string is both the expected open request and
    // part of the notice.
    const std::string manual = h.env.folders.installFolder() + "Manual/";
    struct Case {
        const char* what;
        const char* click;
        bool manualInstalled;
        std::vector<std::string> opened;
        std::vector<std::string> notices;
    };
    // The cases share one fixture and run in order. The installed case comes last because
    // create_directories leaves the folder in place for every case after it.
    const Case cases[] = {
        {"web", "click 166 583\n", false, {}, {}},
        {"manual missing",
         "click 160 372\n",
         false,
         {},
         {"No manual is installed: a manual put into the folder " + manual + " opens here."}},
        {"manual installed", "click 160 372\n", true, {manual}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.manualInstalled)
            std::filesystem::create_directories(manual);
        ASSERT_TRUE(h.run("click 100 610\nwait 60\n"));
        ASSERT_TRUE(editor().aboutBox->isVisible());
        // The web button is checked on every opening of the box, before the click under test.
        const PictureSpot web = h.pictureAt(96 + 70, 579 + 4);
        EXPECT_NE(1001, web.id) << "the web button looks enabled";
        EXPECT_NE(1003, web.id) << "the web button is not drawn";
        // Both recorders are emptied after the box has opened, so only the click under test is
        // counted.
        OSDocumentOpen::clearRequests();
        h.env.messages.messages.clear();
        ASSERT_TRUE(h.run(std::string(c.click) + "wait 30\n"));
        EXPECT_EQ(c.opened, OSDocumentOpen::requests());
        EXPECT_EQ(c.notices, h.env.messages.texts());
        // A click can leave the box open; it is dismissed here, and the wait lets it go away
        // before the next case opens it again.
        if (editor().aboutBox->isVisible())
            editor().aboutBox->looseFocus();
        h.wait(30);
    }
    // The document-open requests are kept by static calls outside the fixture, so they are cleared
    // here to keep them out of later tests.
    OSDocumentOpen::clearRequests();
}

TEST_F(EditorShell, AWindowOpenedOnALoadedStateShowsItsBypassAndMixAtOnce) {
    // A host (or `stepcairn snapshot`) may draw the new window before its
    // first idle tick: the footer must already show the loaded values.
    editor().close();
    client().setParameter(1, 1.0f);
    client().setParameter(2, 0.5f);
    // No wait comes between open and the checks; that is the point of the test.
    ASSERT_TRUE(editor().open(&h.parent, nullptr));
    EXPECT_FLOAT_EQ(1.0f, editor().bypassButton->getValue());
    EXPECT_FLOAT_EQ(0.5f, editor().mixKnob->getValue());
}

TEST_F(EditorShell, MixKnobDragIsOneRemoteUndoStepAndUndoRestoresIt) {
    client().setParameter(2, 0.5f);
    // The wait lets the knob take up 0.5 before the drag starts from it.
    h.wait(30);
    // A 10-pixel drag to the right raises mix from 0.5 to 0.61.
    ASSERT_TRUE(h.run("drag 600 608 610 608\nwait 30\n"));
    EXPECT_NEAR(0.61f, client().getParameter(2), 1e-4);
    // The whole drag, with all its mouse moves, leaves exactly one command.
    ASSERT_EQ(1u, client().undoList.getNumCommands());
    EXPECT_STREQ("Parameter Change Remote", lastCommand()->getName());
    client().undoList.undo(&client());
    EXPECT_FLOAT_EQ(0.5f, client().getParameter(2));
}

TEST_F(EditorShell, BypassTellsTheHostAndDryWetDoNot) {
    // A click on bypass records a 0 to 1 change of parameter 1. The host hears begin, automate and
    // end, in that order, with one automate that carries index 1 and value 1.
    ASSERT_TRUE(h.run("click 870 608\nwait 30\n"));
    auto* bypass = dynamic_cast<const ZMCommandParameter*>(lastCommand());
    ASSERT_NE(nullptr, bypass);
    EXPECT_EQ(1, bypass->index);
    EXPECT_FLOAT_EQ(0.f, bypass->beforeValue);
    EXPECT_FLOAT_EQ(1.f, bypass->afterValue);
    EXPECT_EQ((std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}), hostRequests());
    const auto automate = h.env.host.requestsOf(audioMasterAutomate);
    ASSERT_EQ(1u, automate.size());
    EXPECT_EQ(1, automate[0].index);
    EXPECT_FLOAT_EQ(1.f, automate[0].opt);

    struct Case {
        const char* click;
        float before, after;
    };
    // Mix is set directly to 0.3. The cases run in sequence, so the left click records 0.3 to 0
    // and the right click then records 0 to 1.
    client().setParameter(2, 0.3f);
    const Case cases[] = {{"click 525 607\n", 0.3f, 0.f}, {"click 686 607\n", 0.f, 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        // Requests are cleared in each case, so the emptiness check sees only this click.
        h.env.host.requests.clear();
        ASSERT_TRUE(h.run(c.click));
        auto* cmd = dynamic_cast<const ZMCommandParameter*>(lastCommand());
        ASSERT_NE(nullptr, cmd);
        EXPECT_EQ(2, cmd->index);
        EXPECT_FLOAT_EQ(c.before, cmd->beforeValue);
        EXPECT_FLOAT_EQ(c.after, cmd->afterValue);
        EXPECT_FLOAT_EQ(c.after, client().getParameter(2));
        EXPECT_TRUE(hostRequests().empty());
    }
}

TEST_F(EditorShell, MixModeMenuSetsTheMixerWithoutUndoAndTheButtonFollows) {
    // The count is taken first because the menu choice must add no command.
    const std::size_t commands = client().undoList.getNumCommands();
    std::string error;
    ASSERT_TRUE(h.run("click 770 607\nwait 30\n", &error)) << error;
    // The overlay must show while the menu is open and be gone once an entry is picked.
    EXPECT_TRUE(editor().overlay->isVisible());  // darkens the window while the menu is open
    ASSERT_TRUE(h.run("pick Mix Wet\nwait 60\n", &error)) << error;
    EXPECT_FALSE(editor().overlay->isVisible());
    EXPECT_EQ(2, client().mainMixer.getMode());
    EXPECT_EQ(commands, client().undoList.getNumCommands());
    // Running the loop for a while gives idle time to relabel the button from the mixer's mode,
    // which is 2 after Mix Wet.
    h.env.loop.runFor(30000);
    EXPECT_EQ("Mix Wet", editor().mixModeButton->text);
    EXPECT_EQ(2, editor().lastMixMode);
}

TEST_F(EditorShell, LearnMenuNamesWhatTheParameterIsLearntOnAndLearns) {
    struct Case {
        int controller, note;
        const char* label;
    };
    // The label gives the controller first, then a note, then nothing. A note name follows
    // zmNoteName, so 60 gives C3 and 13 gives C#-1.
    const Case cases[] = {
        {7, -1, "Clear (CC: 7)"}, {-1, 60, "Clear (Key: C3)"}, {-1, 13, "Clear (Key: C#-1)"},
        {9, 61, "Clear (CC: 9)"},  // controller and note: the controller's
        {-1, -1, "Clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every assignment is cleared in each case, so only this case's entries show up in the
        // label.
        for (auto& list : client().controllerLists)
            list.clear();
        for (auto& list : client().noteLists)
            list.clear();
        if (c.controller >= 0)
            client().controllerLists[c.controller].push_back(1);
        if (c.note >= 0)
            client().noteLists[c.note].push_back(1);
        std::string error;
        // A right-click on bypass opens the learn menu, and entry 1 is its clear item.
        ASSERT_TRUE(h.run("wait 400\nclick 870 608 right\n", &error)) << error;
        EXPECT_EQ(c.label, entry(editor().midiLearnMenu, 1));
        // Dropping the frame's focus closes the menu before the next case.
        editor().getZMFrame()->looseFocus();
    }
    for (auto& list : client().noteLists)
        list.clear();

    std::string error;
    // Picking Midi Learn from bypass's menu makes parameter 1 the learn target.
    ASSERT_TRUE(h.run("wait 400\nclick 870 608 right\nwait 30\npick Midi Learn\n", &error)) << error;
    EXPECT_EQ(1, client().midiLearnTarget);
    // The host answers time queries with 120 bpm and transport stopped, for the block processed
    // below.
    VstTimeInfo time = testsupport::hostTime(120.0, 0.0, false);
    h.env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    // A control change (status 0xB0, channel 1) on controller 20 with value 100.
    VstMidiEvent cc = testsupport::midiEvent(0, 0xB0, 20, 100);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&cc);
    // The event is queued first; only the 64-sample block that follows lets controller 20 learn
    // parameter 1.
    client().processEvents(&list);
    testsupport::BlockBuffers(64).process(client());
    EXPECT_EQ(std::vector<int>{1}, client().controllerLists[20]);

    // The clear entry now names CC 20, and picking it empties that controller's list.
    ASSERT_TRUE(h.run("wait 400\nclick 870 608 right\nwait 30\npick Clear (CC: 20)\n", &error)) << error;
    EXPECT_TRUE(client().controllerLists[20].empty());
}

TEST(NoteNames, OctaveIsTheFloorOfTheNoteOverTwelveLessTwo) {
    // The octave is floor(note / 12) - 2. For example, 13 gives 1 - 2 = -1 and C#, so C#-1; 127
    // gives 10 - 2 = 8 and 127 mod 12 = 7, which is G, so G8.
    const std::pair<int, const char*> cases[] = {{0, "C-2"},  {11, "B-2"}, {12, "C-1"}, {13, "C#-1"},
                                                 {25, "C#0"}, {60, "C3"},  {127, "G8"}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(name, zmNoteName(note)) << note;
}

TEST_F(EditorShell, KeysHoldStepModesStepProgramsAndHoldTheStoreKey) {
    VstKeyCode three{'3', 0, 0};
    VstKeyCode r{'r', 0, 0};
    VstKeyCode other{'x', 0, 0};
    // The key '3' holds step mode 2, and the release of any key, even 'x', resets the mode to -1.
    EXPECT_TRUE(h.view()->keyDown(three));
    EXPECT_EQ(2, editor().stepKeyMode);
    h.view()->keyUp(other);
    EXPECT_EQ(-1, editor().stepKeyMode);
    // The key 'r' holds step mode 4.
    h.view()->keyDown(r);
    EXPECT_EQ(4, editor().stepKeyMode);
    h.view()->keyUp(r);
    EXPECT_EQ(-1, editor().stepKeyMode);

    // The arrows act on release: a program step (setProgram, which crosses
    // banks at their ends) and the host told to read the display again.
    VstKeyCode right{0, VKEY_RIGHT, 0};
    VstKeyCode left{0, VKEY_LEFT, 0};
    // Each arrow is checked in turn. The host must hear the display update on release, and not
    // before it.
    for (VstKeyCode key : {right, left}) {
        h.env.host.requests.clear();
        EXPECT_TRUE(h.view()->keyDown(key));
        EXPECT_FALSE(h.env.host.saw(audioMasterUpdateDisplay));
        EXPECT_TRUE(h.view()->keyUp(key));
        EXPECT_TRUE(h.env.host.saw(audioMasterUpdateDisplay));
    }

    VstKeyCode insert{0, VKEY_INSERT, 0};
    // Insert held marks the store key as held on the client.
    h.view()->keyDown(insert);
    EXPECT_TRUE(client().storeKeyHeld);
    client().programName = "Stored Here";
    // A remote program change to slot 5 while the store key is held queues a store into slot 5 at
    // once. Idle time then carries it out, saves the current program name there and clears the
    // slot back to -1.
    client().loadMIDIRemote(5);
    EXPECT_EQ(5, editor().pendingRemoteStoreSlot.load());
    h.env.loop.runFor(30000);
    EXPECT_EQ(-1, editor().pendingRemoteStoreSlot.load());
    EXPECT_TRUE(client().programList.hasPrg(5));
    EXPECT_EQ("Stored Here", client().programList.getName(5));
    h.view()->keyUp(insert);
    EXPECT_FALSE(client().storeKeyHeld);
}

TEST_F(EditorShell, MarkerStandsAtTheStepOfThePlayPosition) {
    QXSystemInfo& info = client().systemInfo;
    struct Case {
        double ppq;
        float playing;
        long x;
    };
    // The cases run in order on one fixture. 639 × 4.5 / 16 = 179.7, so the marker stands at the
    // truncated 224 + 179 = 403. The last case adds whole 16-beat turns and must land on the same
    // x.
    const Case cases[] = {
        {4.5, 0.f, 224},                // stopped: the left edge
        {4.5, 1.f, 403},                // 224 + 639 x 4.5 / 16
        {4.5 + 16.0 * 1e12, 1.f, 403},  // far past any int
    };
    info.tempoFactor = 1.f;
    for (const Case& c : cases) {
        info.ppqPos = c.ppq;
        info.isPlaying = c.playing;
        h.wait(30);
        EXPECT_EQ(c.x, editor().marker->x) << c.ppq;
    }
}

TEST_F(EditorShell, OpenTwiceBuildsOnceAndCloseLeavesNothingBehind) {
    CFrame* frame = editor().getFrame();
    ZMButtonStepcairn* bypass = editor().bypassButton;
    EXPECT_TRUE(editor().open(&h.parent, nullptr));
    EXPECT_EQ(frame, editor().getFrame());
    EXPECT_EQ(bypass, editor().bypassButton);
    // Exactly one bitmap-factory reference is held while the window is open, and it must fall to 0
    // at every close.
    EXPECT_EQ(1, ZMBitmapFactory::references());

    // A view the editor keeps outside the frame goes with the window, also
    // when it was shown (and so held by the frame) at the close.
    for (int round = 0; round < 3; ++round) {
        auto* kept = new ZMViewContainer(CRect(0, 0, 10, 10), nullptr, 1, editor().getZMFrame());
        editor().adoptView(kept);
        // Only in round 1 is the view also added to the frame, so the close must handle a kept
        // view that the frame holds too.
        if (round == 1)
            editor().getZMFrame()->addView(kept);
        editor().close();
        EXPECT_EQ(nullptr, client().systemInfo.headView);
        EXPECT_EQ(nullptr, client().systemInfo.mainView);
        EXPECT_EQ(nullptr, editor().bypassButton);
        EXPECT_EQ(0, ZMBitmapFactory::references());
        ASSERT_TRUE(editor().open(&h.parent, nullptr));
    }
    // A second close in a row must leave the count at 0.
    editor().close();
    editor().close();
    EXPECT_EQ(0, ZMBitmapFactory::references());
}

TEST_F(EditorShell, DialogArrowsByLane) {
    EXPECT_EQ(ZMBitmapFactory::get(1032), editor().getDCODialogArrow(0));
    EXPECT_EQ(ZMBitmapFactory::get(1031), editor().getDCODialogArrow(4));
    // Lanes 0 and 4 get their arrows; lane 5 gets none.
    EXPECT_EQ(nullptr, editor().getDCODialogArrow(5));
}
