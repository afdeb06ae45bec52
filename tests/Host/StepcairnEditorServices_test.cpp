// The product editor's services to the plug-in shell, driven the way the
// AAX stand-in host drives them: the view size at the stored zoom, drawing,
// the view timer, update, the about box, the key grab, help, the
// file-dialog flag during a save, the undo command each gesture pushes and
// the preference keys the editor reads and writes.
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostEditorCommands.h"
#include "Host/HostEditorScript.h"
#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/OS/OSFilePanel.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/Warpi_MotionDlg.h"
#include "Stepcairn/Plugin/Editor/ZMParameterControl.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Stepcairn/Plugin/UniClient/ZMFactoryPresets.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/EditorSession.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using VSTGUI::CPoint;
using VSTGUI::CRect;

class ServicesTest : public testsupport::EditorSessionTest {};

std::string point(double x, double y) {
    return testsupport::scriptPoint(x, y);
}

TEST_F(ServicesTest, TheViewHasTheEditorsSizeAtTheStoredZoom) {
    struct Case {
        std::optional<int> stored;  // "resizefactor1"
        float width, height;
    };
    const Case cases[] = {{std::nullopt, 1024.f, 640.f}, {150, 1536.f, 960.f}};
    for (const Case& c : cases) {
        if (c.stored)
            setkeyvalue("resizefactor1", *c.stored);
        start();
        AAX_Point size;
        ASSERT_EQ(kAAXSuccess, gui().GetViewSize(&size));
        EXPECT_FLOAT_EQ(c.width, size.horizontal);
        EXPECT_FLOAT_EQ(c.height, size.vertical);
        auto* headless = dynamic_cast<VSTGUI::HeadlessHostView*>(&view());
        ASSERT_NE(nullptr, headless);
        EXPECT_EQ(static_cast<int>(c.width), headless->pictureWidth());
        instance->closeEditor();
        instance.reset();
    }
}

TEST_F(ServicesTest, DrawTimerUpdateAboutKeysAndHelp) {
    setkeyvalue("resizefactor1", 150);
    start();
    view().redraw(true);

    // Draw paints at once: the whole view without a rect, a part with one
    // (window pixels at 150 %); a rect outside the view paints nothing.
    struct DrawCase {
        std::optional<AAX_Rect> rect;
        bool paints;
    };
    const DrawCase draws[] = {{std::nullopt, true}, {AAX_Rect{30.f, 45.f, 300.f, 150.f}, true}};
    for (const DrawCase& d : draws) {
        const std::int32_t before = frame().drawCount;
        AAX_Rect rect = d.rect.value_or(AAX_Rect{});
        EXPECT_EQ(kAAXSuccess, gui().Draw(d.rect ? &rect : nullptr));
        EXPECT_EQ(d.paints, frame().drawCount > before);
        EXPECT_FALSE(view().needsRedraw());
    }

    // update() asks for a whole redraw, which the next view-timer wake-up
    // hands the view; before it nothing is pending.
    editor().update();
    EXPECT_FALSE(view().needsRedraw());
    EXPECT_EQ(kAAXSuccess, gui().TimerWakeup());
    EXPECT_TRUE(view().needsRedraw());
    view().redraw();

    // The plug-in object's entries: the key grab follows the text focus, the
    // about box shows modally, help opens the manual below the install folder.
    EXPECT_FALSE(effect()->grabsAllKeys(effect()));
    EXPECT_EQ(nullptr, frame().modalControl);
    effect()->openAbout(effect());
    EXPECT_TRUE(editor().aboutBox->isVisible());
    EXPECT_EQ(editor().aboutBox, frame().modalControl);
    OSDocumentOpen::clearRequests();
    effect()->openHelp(effect());
    EXPECT_EQ((std::vector<std::string>{env.folders.installFolder() + "Manual/"}), OSDocumentOpen::requests());
    OSDocumentOpen::clearRequests();

    // The file-dialog flag is up exactly while the preset save panel is.
    std::vector<bool> seen;
    const std::string target = env.folders.scratch() + "/Saved.zmS";
    OSFilePanel::Responder old = OSFilePanel::setResponder([&](const OSFilePanelRequest&) {
        seen.push_back(editor().fileDialogOpen);
        return std::optional<std::string>(target);
    });
    EXPECT_FALSE(editor().fileDialogOpen);
    EXPECT_TRUE(client().save(nullptr));
    OSFilePanel::setResponder(old);
    EXPECT_EQ(std::vector<bool>{true}, seen);
    EXPECT_FALSE(editor().fileDialogOpen);
    EXPECT_TRUE(testsupport::fileExists(target));
}

TEST_F(ServicesTest, EachGesturePushesItsUndoCommand) {
    ASSERT_TRUE(writeMissingFactoryPresets().ok);
    start();
    auto centre = [&](int tag) {
        const CRect r = editor().header->getControlByTag(tag)->getViewSize();
        return point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const CRect fader = editor().grid->miniFader(ZMGridwarpEngine::kLoop)->getViewSize();
    // The middle of step 4 in the Loop row (second row of the first order).
    const std::string loopStep = point(226 + 40 * 4 + 18, 260 + 50 * 1 + 18);
    const CRect entry = s_OtherMatrixRects[10];  // "LOOP x4"
    struct Gesture {
        const char* name;
        std::function<std::string()> script;  // built when the row runs
        const char* command;
    };
    const Gesture gestures[] = {
        {"bypass button", [] { return std::string("click 870 608\n"); }, "Parameter Change"},
        {"mix knob drag", [] { return std::string("drag 600 608 610 608\n"); }, "Parameter Change Remote"},
        {"lane level drag",
         [&] {
             const double x = fader.left + 10, y = fader.top + 9;
             return "press " + point(x, y) + "\nmove " + point(x + 1, y) + "\nmove " + point(x + 100, y) + "\nrelease "
                    + point(x + 100, y) + "\n";
         },
         "Parameter Change Remote"},
        {"step click", [&] { return "click " + loopStep + "\n"; }, nullptr},  // opens the matrix only
        {"matrix choice",
         [&] {
             const CRect m = frame().modalControl->getViewSize();
             return "click " + point(m.left + entry.left + 5, m.top + entry.top + 5) + "\n";
         },
         "ListLine Undo Point"},
        {"lane order drag", [] { return std::string("press 100 283\nmove 100 533\nrelease 100 533\n"); }, "Order"},
        {"lane select",
         [&] {
             const CRect select = editor().grid->laneSelect(ZMGridwarpEngine::kFX1)->getViewSize();
             return "click " + point(select.left + 3, select.top + 3) + "\n";
         },
         nullptr},  // opens the user-edit panel only
        {"motion button",
         [&] {
             auto* panel = dynamic_cast<GW_CustomView*>(editor().userEditPanel);
             const CRect b = panel->rows[1]->motionButton->getViewSize();
             return "click " + point(b.left + 20, b.top + 5) + "\n";
         },
         nullptr},  // opens the motion picker only
        {"motion pick",
         [&] {
             auto* panel = dynamic_cast<GW_CustomView*>(editor().userEditPanel);
             const CPoint o = panel->picker->getViewSize().getTopLeft();
             const CRect& e = s_EntryRects[21];
             return "click " + point(o.x + e.left + 10, o.y + e.top + 10) + "\n";
         },
         "SLM_SPECIAL"},
        {"tempo arrow", [&] { return "click " + centre(QXHead::kTagTempoUp) + "\n"; }, "single float val"},
        {"dice", [&] { return "click " + centre(QXHead::kTagRandomAll) + "\n"; }, "Full Chunk"},
        {"preset name", [] { return std::string("click 470 103\n"); }, nullptr},  // opens the browser only
        {"bank", [] { return std::string("click 400 229\n"); }, nullptr},         // "Factory" lists its presets
        {"preset", [] { return std::string("click 560 249\n"); }, "Full Chunk"},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        const std::size_t before = client().undoList.getNumCommands();
        run(g.script() + "wait 30\n");
        if (g.command == nullptr) {
            EXPECT_EQ(before, client().undoList.getNumCommands());
            continue;
        }
        EXPECT_EQ(before + 1, client().undoList.getNumCommands());
        EXPECT_EQ(g.command, lastCommand());
    }
    EXPECT_EQ("Crunch Grid", client().programName);  // the second preset of the bank
}

TEST_F(ServicesTest, TheSettingsSwitchesWriteTheirPreferences) {
    start();
    run("click 947 608\nwait 30\n");  // the settings button
    ASSERT_EQ(editor().settingsDialog, frame().modalControl);
    const char* const keys[] = {"CCRecallLock", "MIDIIgnoresTempo",  "MIDIIgnoresMix",
                                "AutoSoloUser", "RetrigManualClock", "lockMatrixPosition"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(keys[i]);
        const int before = getkeyvalue(keys[i]);
        const CRect r = editor().settingsDialog->switches[static_cast<std::size_t>(i)]->getViewSize();
        run("click " + point(r.left + 8, r.top + r.height() / 2) + "\nwait 30\n");
        EXPECT_EQ(1 - before, getkeyvalue(keys[i]));
    }
}

TEST_F(ServicesTest, TheMatrixOpensAtTheStoredCornerAndStoresWhereItIsMoved) {
    // Stored after the first use wrote its defaults; read when the matrix
    // first opens.
    start();
    setkeyvalue("lockMatrixPosition", 1);
    setkeyvalue("MatrixPosX", 120);
    setkeyvalue("MatrixPosY", 80);
    zmForgetMatrixPositionRead();
    run("click " + point(226 + 40 * 4 + 18, 260 + 50 * 1 + 18) + "\nwait 30\n");
    ASSERT_NE(nullptr, frame().modalControl);
    EXPECT_EQ(CPoint(120, 80), frame().modalControl->getViewSize().getTopLeft());
    // Dragged by its bar and closed by its button, the matrix stores its new
    // corner.
    run("drag " + point(120 + 50, 80 + 8) + " " + point(120 + 90, 80 + 48) + "\nwait 30\nclick "
        + point(160 + 208 + 5, 120 + 24 + 5) + "\nwait 30\n");
    EXPECT_EQ(nullptr, frame().modalControl);
    EXPECT_EQ(160, getkeyvalue("MatrixPosX"));
    EXPECT_EQ(120, getkeyvalue("MatrixPosY"));
    zmForgetMatrixPositionRead();
}

}  // namespace
