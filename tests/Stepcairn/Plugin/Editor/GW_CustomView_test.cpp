// The user-edit panel in an open editor: value texts, the value display,
// the motion picker, the parameter rows and the panel's slot edits, checked
// in the slots, the host's requests, the undo list and the drawn picture.
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"

#include "Platform/VST2/AEffect.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/QXValueDisplay.h"
#include "Stepcairn/Plugin/Editor/QXValueFormatters.h"
#include "Stepcairn/Plugin/Editor/Warpi_MotionDlg.h"
#include "Stepcairn/Plugin/Editor/ZMBitmapManifest.h"
#include "Stepcairn/Plugin/Editor/ZMParameterControl.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/UndoManager.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/UniClientBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::PictureSpot;

namespace {

// Lane indices as passed to slot() and open(); they match the engine's own lane numbers, since
// opening kFX2U leaves customViewLane at 4.
constexpr int kLoopU = 0, kFilterU = 2, kFX1U = 3, kFX2U = 4;

// Each test builds a fresh harness, so slot edits, undo entries and host requests never carry over
// between tests; the constructor's wait lets the editor settle before the first check.
struct PanelTest : ::testing::Test {
    PanelTest() { h.wait(30); }

    ZMGridwarpEngine& engine() { return h.client->engine; }
    // dynamic_cast yields null if the editor's user-edit panel is some other view; the tests
    // dereference the result, so they rely on it being a GW_CustomView.
    GW_CustomView* panel() { return dynamic_cast<GW_CustomView*>(h.editor()->userEditPanel); }
    UndoManager& undo() { return h.client->undoList; }
    // Returns the engine's own slot by reference, so what a test writes here is what the panel
    // reads and edits; the pointer from getUserSlot is dereferenced unchecked.
    ZM_SLM_SPECIAL& slot(int u, int k) { return *engine().getUserSlot(u, k); }
    // Opens lane index u on slot k through the grid.
    void open(int u, int k = 0) {
        // The panel copies slot state when it opens, so tests set slot fields before calling open.
        // The tab pick is simulated by handing tab k straight to the panel's valueChanged, and the
        // wait lets the panel's tick catch up.
        h.editor()->grid->setupCustomView(u);
        panel()->valueChanged(panel()->tabs[k]);
        h.wait(30);
    }
    // Drives a control as a user pick would, without the mouse: the value is set first because the
    // listener reads it back from the control. The control must already have a listener.
    void choose(CControl* control, float v) {
        control->setValue(v);
        control->getListener()->valueChanged(control);
    }
    std::string text(QXValueDisplay* d) { return d->valueText(); }

    testsupport::EditorHarness h;
};

// ---- Value texts

TEST(ValueTexts, FormattersWriteTheirTexts) {
    // Every expected text below fits in these 32 bytes.
    char t[32];
    // Formatters that need only the value, each with one input and the exact text it must write.
    struct Simple {
        void (*f)(float, char*);
        float v;
        const char* expected;
    } simple[] = {
        {convertTo100Percent, 0.05f, "5.00 %"}, {convertTo100Percent, 0.5f, "50.0 %"},
        {convertTo100Percent, 1.f, "100 %"},    {s_strEnvDirection, 0.f, "-100 %"},
        {s_strEnvDirection, 0.5f, "0.0 %"},     {s_strEnvDirection, 1.f, "100 %"},
        {s_strEnvDirection, NAN, "-100 %"},     {s_strRandNumStepsMode, 0.f, "1"},
        {s_strRandNumStepsMode, 1.f, "16"},     {s_strEnvAttTime, 0.5f, "500ms"},
        {s_strEnvRelTime, 0.5f, "2000ms"},      {s_strGlideMode, 0.6f, "Glide"},
        {convert0to100, 0.5f, "   50.00"},
    };
    for (const Simple& c : simple) {
        c.f(c.v, t);
        EXPECT_STREQ(c.expected, t) << c.expected;
    }

    // The context carries the slot whose choices the slot-reading formatters consult; it reaches
    // them as the void* argument.
    ZM_SLM_SPECIAL s;
    ZMFormatterContext ctx;
    ctx.formatSlot = &s;
    // Each branch of the formatters that read the slot's choices: the
    // row's parameter, the choices by key, the value and the text.
    struct WithSlot {
        void (*f)(float, char*, void*);
        int p;
        std::vector<std::pair<int, int>> choices;
        float v;
        const char* expected;
    } withSlot[] = {
        {s_strLooperSize, 0, {{0, 0}}, 0.5f, "5"},
        {s_strLooperSize, 0, {{0, 3}}, 0.5f, "-1"},
        {s_strLooperPitch, 2, {{2, 1}}, 0.5f, "0"},
        {s_strLooperPitch, 2, {{2, 0}}, 0.5f, "0.00"},
        {s_strVinylSpeed, 0, {{0, 2}}, 0.f, "-100.00%"},
        {s_strVinylSpeed, 0, {{0, 9}}, 0.f, "-100.00%"},
        {s_strVinylSpeed, 1, {{1, -4}}, 1.f, "100.00%"},
        // The phaser's rate: choice 1 of key 2 is its tempo sync, read from
        // the sync list's ends; any other choice is a percentage.
        {s_strPhaserRate, 0, {{2, 1}}, 0.f, "1/1"},
        {s_strPhaserRate, 0, {{2, 1}}, 1.f, "1/128P"},
        {s_strPhaserRate, 0, {{2, 0}}, 0.5f, "50.00"},
        {s_strPhaserRate, 0, {{2, 2}}, 0.5f, "50.00"},
        {s_strPhaserRate, 0, {{0, 1}}, 0.5f, "50.00"},
        // The Tonalizer's notes: each side reads its own scale (0 chromatic
        // over five octaves, 6 octaves); the right side's "Link to Left"
        // (24) takes the left side's.
        {s_strTonalizer, 0, {{0, 6}, {1, 0}}, 0.75f, "C4"},
        {s_strTonalizer, 1, {{0, 6}, {1, 0}}, 0.75f, "A3"},
        {s_strTonalizer, 1, {{0, 6}, {1, 24}}, 0.75f, "C4"},
        {s_strTonalizer, 1, {{0, 0}, {1, 24}}, 0.75f, "A3"},
        {s_strTonalizer, 0, {{0, 24}, {1, 6}}, 0.75f, "C-2"},
    };
    for (const WithSlot& c : withSlot) {
        // Cleared for every case so choices from earlier cases cannot change the text.
        s.clearAttributes();
        for (const auto& [key, choice] : c.choices)
            s.setAttribute(key, choice);
        ctx.formatParameter = c.p;
        c.f(c.v, t, &ctx);
        EXPECT_STREQ(c.expected, t) << c.expected << " (parameter " << c.p << ", value " << c.v << ")";
    }
    // Vinyl choice 9 reads as choice 3 (-100 to 200 %).
    s.setAttribute(0, 9);
    // With parameter 0 the vinyl formatter reads key 0, which now holds 9.
    ctx.formatParameter = 0;
    s_strVinylSpeed(1.f, t, &ctx);
    EXPECT_STREQ("200.00%", t);
}

TEST_F(PanelTest, DelayTextsAndTheKeysTheyRead) {
    char t[32];
    ZM_SLM_SPECIAL s;
    ZMFormatterContext ctx;
    ctx.formatSlot = &s;
    // The delay-time text also needs the client's system info besides the slot.
    ctx.formatInfo = &h.client->systemInfo;
    // At full value with no keys set in the slot, the text is the sync value 1/64.
    s_strDelayTime(1.f, t, &ctx);
    EXPECT_STREQ("1/64", t);
    EXPECT_FALSE(s.hasAttribute(0));  // formatters only read

    // Binding a DELAY row adds the key its text reads, with 0.
    ZM_SLM_SPECIAL& fx = slot(kFX1U, 1);
    // Type 3 is the DELAY module, as in the AttributeChoices test.
    fx.type = 3;
    // Cleared so any key found after opening can only have been added by binding the row.
    fx.clearAttributes();
    open(kFX1U, 1);
    EXPECT_EQ(std::optional<int>(0), fx.findAttribute(0));
    EXPECT_EQ(std::optional<int>(0), fx.findAttribute(1));
    // Only rows whose texts read the slot get an owner converter: row 0 here does and row 3 does
    // not.
    EXPECT_NE(nullptr, panel()->rows[0]->valueCentre->ownerConverter);
    EXPECT_EQ(nullptr, panel()->rows[3]->valueCentre->ownerConverter);
}

// ---- Value display

TEST(ValueDisplay, TextDragWheelAndRedraw) {
    // The display's default text is a percentage with three significant digits, so 0.256 reads
    // 25.6 %.
    float v = 0.256f;
    struct Listener : CControlListener {
        void valueChanged(CControl* c) override { values.push_back(c->getValue()); }
        void controlBeginEdit(CControl*) override { ++begins; }
        void controlEndEdit(CControl*) override { ++ends; }
        std::vector<float> values;
        int begins = 0, ends = 0;
    } l;
    // A parent container gives the display a dirty flag to check and an origin for the mouse
    // points below.
    ZMViewContainer parent(CRect(0, 0, 200, 100), nullptr, 0, nullptr);
    auto* d = new QXValueDisplay(CRect(0, 0, 48, 12), &l, 1, nullptr, false);
    d->editListener = &l;
    parent.addControl(d, 10, 10);
    // The display reads through this pointer, so later assignments to v set where each drag and
    // wheel step starts.
    d->attach(&v, nullptr, 0);
    EXPECT_EQ("25.6 %", d->valueText());

    // The first tick after attach redraws the row even without a change.
    d->shownValue = v;
    parent.setDirty(false);
    d->attach(&v, nullptr, 0);
    d->update(nullptr);
    EXPECT_TRUE(parent.isDirty());

    // One vertical drag without and one with shift, each starting from 0.5.
    for (long shift : {0L, static_cast<long>(kShift)}) {
        v = 0.5f;
        // Dragging from y 15 to y 5 moves 10 pixels up: plainly that adds 0.1 (0.01 per pixel,
        // giving 0.6), with shift only 0.005 (giving 0.505).
        CPoint at(20, 15), up(20, 5);
        // The press must be reported as handled for the move and release to count as a drag.
        EXPECT_EQ(kMouseEventHandled, d->onMouseDown(at, kLButton | shift));
        d->onMouseMoved(up, kLButton | shift);
        d->onMouseUp(up, kLButton | shift);
        EXPECT_NEAR(shift != 0 ? 0.505f : 0.6f, l.values.back(), 1e-6f);
    }
    // Each drag brackets its changes in exactly one begin and one end edit.
    EXPECT_EQ(2, l.begins);
    EXPECT_EQ(2, l.ends);
    v = 0.99f;
    // One wheel step up from 0.99 lands on exactly 1, the top of the range, and opens an edit like
    // a drag does.
    d->onWheel(CPoint(20, 15), 1.f, 0);
    EXPECT_EQ(1.f, l.values.back());
    EXPECT_EQ(3, l.begins);

    // Unbound: no wheel, nothing drawn.
    d->detach();
    EXPECT_FALSE(d->onWheel(CPoint(20, 15), 1.f, 0));
}

TEST(ValueDisplay, CaptionYieldsWhileThePairedKnobIsTouched) {
    float v = 0.5f;
    ZMKnobWarpi knob(CRect(0, 0, 39, 39), nullptr, 2, nullptr, nullptr, 39, 199, 0.5f);
    QXValueDisplay d(CRect(0, 0, 48, 12), nullptr, 1, nullptr, false);
    d.attach(&v, nullptr, 0);
    d.caption = "Attack";
    d.pairedKnob = &knob;
    // With a caption and an idle paired knob, the display shows its caption rather than the value.
    EXPECT_FALSE(d.showsValue());
    CPoint p(5, 5);
    knob.onMouseEntered(p, 0);
    EXPECT_TRUE(d.showsValue());
    // Leaving the knob alone would bring the caption back; dragging keeps the value shown even
    // after the pointer has left.
    knob.onMouseExited(p, 0);
    knob.dragging = true;
    EXPECT_TRUE(d.showsValue());

    // The learn handler hides the menu when an entry is picked.
    ZMControl menu(CRect(0, 0, 10, 10), nullptr, 3, nullptr);
    // The display is itself a learn handler; called with a control, the handler hides that
    // control.
    static_cast<QXMidiLearnHandler&>(d).valueChanged(&menu);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(PanelTest, ValueListAndLearnMenu) {
    open(kFX1U, 0);
    ZMParameterControl* row = panel()->rows[0];
    QXValueDisplay* d = row->valueCentre;
    ZMOptionMenu list(CRect(0, 0, 0, 0), nullptr, 5, h.editor()->getZMFrame(), nullptr, 0);
    d->valueList = &list;
    ZMEffect* module = row->effect;
    // Finds the first parameter of the row's module that can have a value menu; if there is none,
    // named stays at numParams and the list check is skipped.
    unsigned named = module->numParams;
    for (unsigned i = 0; i < module->numParams && named == module->numParams; ++i)
        if (module->paramCanHaveMenu(i))
            named = i;
    if (named < module->numParams) {
        d->parameterIndex = named;
        CPoint at = d->getViewSize().getTopLeft();
        at.offset(2, 2);
        // A left click on a parameter with a menu goes to the value list and is reported as not
        // handled; the list then holds one entry per name that fillParamMenu gives.
        EXPECT_EQ(kMouseEventNotHandled, d->onMouseDown(at, kLButton));
        std::vector<std::string> names;
        module->fillParamMenu(named, names);
        EXPECT_EQ(static_cast<int>(names.size()), list.getNbEntries());
    }
    // Unhooked before the local list goes out of scope, so the display keeps no pointer to it.
    d->valueList = nullptr;
    // A right click opens the attached menu at the click with the learn handler listening.
    ZMControl* learn = h.editor()->midiLearnMenu;
    d->addMenu(learn);
    CPoint at = d->getViewSize().getTopLeft();
    at.offset(3, 3);
    d->onMouseDown(at, kRButton);
    EXPECT_EQ(static_cast<QXMidiLearnHandler*>(d), learn->getListener());
    learn->getListener()->valueChanged(learn);
    EXPECT_FALSE(learn->isVisible());
    // The editor's shared learn menu is handed back to the editor and detached from this display,
    // so nothing after the test reaches the display through it.
    learn->looseFocus();
    learn->setListener(h.editor());
    d->addMenu(nullptr);
}

// ---- Motion picker

TEST_F(PanelTest, PickerMarksHoversAndPicks) {
    Warpi_MotionDlg* p = panel()->picker;
    ZMFrame* frame = h.editor()->getZMFrame();
    const CPoint origin = p->getViewSize().getTopLeft();
    // Per mode: the lane it is prepared for, the expected selection bitmap, the entry it marks,
    // the selection's width and its source offset, for example 6 * 37 = 222 for mode 7.
    struct Case {
        int mode, lane, bitmap, entry, width;
        float source;
    } cases[] = {
        {7, kFX2U, 1372, 6, 37, 6 * 37.f}, {0, kFX2U, 1373, 20, 64, 4 * 37.f}, {22, kLoopU, 1367, 22, 64, 0.f}};
    for (const Case& c : cases) {
        // Prepared with -1 as the middle argument, so the picker is set up by mode and lane alone.
        p->doPrepare(c.mode, -1, c.lane);
        EXPECT_EQ(h.editor()->getBmp(c.bitmap), p->selection->bitmap) << c.mode;
        EXPECT_EQ(c.source, p->selectionSource) << c.mode;
        const CRect& e = s_EntryRects[c.entry];
        // The selection is the marked entry's rectangle, made width by 37 and placed relative to
        // the picker's origin.
        EXPECT_EQ(CRect(0, 0, c.width, 37).offset(origin.x + e.left, origin.y + e.top), p->selection->getViewSize());
        // The background frame steps 200 per lane: 800 for FX2 (lane 4) and 0 for Loop.
        EXPECT_EQ(200.f * c.lane, p->backgroundFrame);
    }

    // Names by mode as the rows' motion buttons show them.
    std::string name = "keep";
    Warpi_MotionDlg::getMotionName(1, name);
    EXPECT_EQ("Linear", name);
    Warpi_MotionDlg::getMotionName(0, name);
    EXPECT_EQ("Parameter", name);
    Warpi_MotionDlg::getMotionName(21, name);
    EXPECT_EQ("Envelope Follower", name);
    // Modes 21 and 23 share the same name.
    Warpi_MotionDlg::getMotionName(23, name);
    EXPECT_EQ("Envelope Follower", name);

    struct Picks : CControlListener {
        void valueChanged(CControl* c) override { modes.push_back(static_cast<int>(c->getValue())); }
        std::vector<int> modes;
    } picks;
    // Clicks entry 20, entry 0 and an empty point; the last one uses a fixed spot in picker
    // coordinates.
    for (int entry : {20, 0, -1}) {
        CPoint at =
            entry >= 0 ? s_EntryRects[entry].getTopLeft() : CPoint(30, 211);  // between the curves and the last row
        at.offset(origin.x + 1, origin.y + 1);
        // Reopened for each click because a pick closes the picker; the listener is set after
        // showModal.
        p->showModal(kZMModalCloseOutside, nullptr);
        p->setListener(&picks);
        p->onMouseDown(at, kLButton);
        // A pick closes the picker, while the empty point leaves it open.
        EXPECT_EQ(entry < 0, p->isVisible()) << entry;
        p->looseFocus();
    }
    // Entry 20 reports mode 0 and entry 0 mode 1, so entries are not numbered by mode; the empty
    // click reports nothing.
    EXPECT_EQ((std::vector<int>{0, 1}), picks.modes);
    (void)frame;

    // Hover names the entry.
    p->showModal(kZMModalCloseOutside, nullptr);
    p->setHovered(21);
    EXPECT_EQ("Envelope Follower", p->nameDisplay->text);
    EXPECT_EQ(h.editor()->getBmp(1159), p->hover->bitmap);
    p->looseFocus();
}

TEST_F(PanelTest, MotionButtonOpensThePickerForItsRow) {
    // Mode 7 on this row's motion, so the opened picker marks it with the same bitmap as mode 7 in
    // the picker test.
    slot(kFX2U, 0).motions[1].mode = 7;
    open(kFX2U, 0);
    ZMParameterControl* row = panel()->rows[1];
    const CRect b = row->motionButton->getViewSize();
    h.run("click " + std::to_string(int(b.left + 20)) + " " + std::to_string(int(b.top + 5)) + "\nwait 30\n");
    Warpi_MotionDlg* p = panel()->picker;
    ASSERT_TRUE(p->isVisible());
    // The picker opens 30 pixels left of the row, with its top 340 pixels above the row's bottom.
    EXPECT_EQ(CPoint(row->getViewSize().left - 30, row->getViewSize().bottom - 340), p->getViewSize().getTopLeft());
    EXPECT_EQ(h.editor()->getBmp(1372), p->selection->bitmap);
    const CPoint o = p->getViewSize().getTopLeft();
    auto at = [&](int entry) {
        const CRect& e = s_EntryRects[entry];
        return std::to_string(int(o.x + e.left + 10)) + " " + std::to_string(int(o.y + e.top + 10));
    };
    h.run("move " + at(21) + "\nwait 30\n");
    EXPECT_EQ("Envelope Follower", p->nameDisplay->text);
    // Counted after the hover so the check below measures only the click.
    const std::size_t n = undo().getNumCommands();
    h.run("click " + at(21) + "\nwait 30\n");
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(21, slot(kFX2U, 0).motions[1].mode);
    // A pick on the row's own picker pushes one undo entry and renames the row's motion button.
    EXPECT_EQ(n + 1, undo().getNumCommands());
    EXPECT_EQ("Envelope Follower", row->motionButton->text);
}

// ---- Drop-down arrows

// The arrow icons are late pictures that nothing else draws: each opener
// must show its arrow the first time it is drawn, at the right edge of the
// opener, its top the given rows below the opener's.
TEST_F(PanelTest, EveryDropDownOpenerShowsItsArrow) {
    // Samples 3 pixels inside the opener's right edge, 2 pixels below the given offset from its
    // top.
    auto arrowAt = [&](ZMControl* opener, int top) {
        const CRect r = opener->getViewSize();
        return h.pictureAt(static_cast<int>(r.right - 3), static_cast<int>(r.top + top + 2));
    };
    auto move = [&](const CRect& r, int dx, int dy) {
        h.run("move " + std::to_string(int(r.left + dx)) + " " + std::to_string(int(r.top + dy)) + "\nwait 30\n");
    };
    // A row's motion opener while the pointer is on its row, in the lane's
    // colour (Loop 1032), and hovered itself.
    open(kLoopU);
    ZMParameterControl* row = panel()->rows[1];
    // A point inside the row that is not on the motion opener, so only the row is hovered.
    move(row->getViewSize(), 20, 180);
    EXPECT_EQ((PictureSpot{1032, 2}), arrowAt(row->motionButton, 7));
    move(row->motionButton->getViewSize(), 20, 5);
    EXPECT_EQ((PictureSpot{1032, 12}), arrowAt(row->motionButton, 7));
    // The effect-name opener of a hovered slot tab (FX1 1030).
    open(kFX1U);
    move(panel()->tabs[2]->getViewSize(), 5, 5);
    EXPECT_EQ((PictureSpot{1030, 2}), arrowAt(panel()->fxNames[2], 8));
    // The panel is closed before the settings click.
    h.editor()->grid->closeCustomView();
    h.wait(30);

    // The settings dialog's openers, on its first page.
    h.run("click 947 608\nwait 30\n");
    EXPECT_EQ((PictureSpot{1030, 2}), arrowAt(h.editor()->settingsDialog->zoomOpener, 7));
    h.editor()->settingsDialog->looseFocus();
    h.wait(30);

    // The browser's key-offset opener (wide layout).
    h.client->programChanges = 1.f;
    ASSERT_TRUE(h.editor()->showBrowser());
    h.wait(30);
    EXPECT_EQ((PictureSpot{1030, 2}), arrowAt(h.editor()->browser->keyOffsetOpener, 7));
}

// ---- Opening through the grid

TEST_F(PanelTest, LaneSelectOpensAndClosesThePanel) {
    QXMain* grid = h.editor()->grid;
    ZMButtonStepcairn* select = grid->laneSelect(ZMGridwarpEngine::kLoop);
    // The clicks hit 3 pixels inside the lane-select button; the same click both opens and closes
    // the panel.
    const CRect r = select->getViewSize();
    const std::string click =
        "click " + std::to_string(int(r.left + 3)) + " " + std::to_string(int(r.top + 3)) + "\nwait 30\n";
    h.run(click);
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_EQ(0, engine().customViewLane.load());
    EXPECT_EQ(21, engine().auditionValue.load());
    PictureSpot bg = h.pictureAt(940 - 20, 555 - 20);
    EXPECT_EQ(1246, bg.id);
    EXPECT_EQ(std::optional<int>(0), zmPictureFrameOfRow(1246, bg.row));
    // The panel is placed 270 above the select button's top, so the close button lands at the
    // button's top edge and the flap 16 pixels above it.
    const CCoord y = r.top - 270;
    EXPECT_EQ(0, panel()->flap->sourceY);
    EXPECT_EQ(CPoint(172, y + 270), panel()->closeButton->getViewSize().getTopLeft());
    EXPECT_EQ(y + 254, panel()->flap->getViewSize().top);
    // The leftmost 68 pixels pass clicks to the grid.
    EXPECT_FALSE(panel()->hitTest(CPoint(156 + 60, 400)));
    EXPECT_TRUE(panel()->hitTest(CPoint(156 + 70, 400)));
    h.run(click);
    EXPECT_FALSE(panel()->isVisible());

    // FX2 sits in the last grid row: the cover shows with frame 4u and the flap is one pixel lower.
    grid->setupCustomView(kFX2U);
    h.wait(30);
    const CCoord y5 = grid->laneSelect(ZMGridwarpEngine::kFX2)->getViewSize().top - 270;
    EXPECT_TRUE(panel()->cover->isVisible());
    // Lane 4 times 4 gives cover frame 16.
    EXPECT_EQ(16.f, panel()->coverFrame);
    EXPECT_EQ(y5 + 255, panel()->flap->getViewSize().top);
    // The flap reads its picture 200 lower for this lane than for Loop.
    EXPECT_EQ(200, panel()->flap->sourceY);
    EXPECT_EQ(4, engine().customViewLane.load());
}

// ---- Rows by mode

TEST_F(PanelTest, RowsLayOutByMode) {
    ZM_SLM_SPECIAL& s = slot(kLoopU, 0);
    // Per mode, which row widgets must be visible and how many small knobs show.
    struct Case {
        int mode;
        bool knob, faders, curve;
        int smallKnobs;
        bool glide, arrow;
    } cases[] = {{0, true, false, false, 0, false, false},
                 {5, false, true, true, 0, false, false},
                 {21, false, false, false, 4, false, true},
                 {22, false, false, false, 3, true, false}};
    for (const Case& c : cases) {
        // The same values for every mode, so each layout's pictures can be checked against 0.5.
        s.motions[0].mode = c.mode;
        s.motions[0].startValue = 0.5f;
        s.motions[0].endValue = 0.75f;
        s.motions[0].motionParam2 = 0.3f;
        // Reopened for each mode because the row lays itself out from the slot when the panel
        // opens.
        open(kLoopU, 0);
        ZMParameterControl* row = panel()->rows[0];
        EXPECT_EQ(c.knob, row->bigKnob->isVisible()) << c.mode;
        EXPECT_EQ(c.faders, row->startFader->isVisible()) << c.mode;
        EXPECT_EQ(c.curve, row->curve->isVisible()) << c.mode;
        int shown = 0;
        for (ZMKnobWarpi* k : row->smallKnobs)
            shown += k->isVisible() ? 1 : 0;
        EXPECT_EQ(c.smallKnobs, shown) << c.mode;
        EXPECT_EQ(c.glide, row->randomGlide->isVisible()) << c.mode;
        EXPECT_EQ(c.arrow, row->followerArrow->isVisible()) << c.mode;
        const CRect rowRect = row->getViewSize();
        if (c.mode == 0) {
            const CRect k = row->bigKnob->getViewSize();
            PictureSpot spot = h.pictureAt(int(k.left + 35), int(k.top + 35));
            EXPECT_EQ(1253, spot.id);
            // The knob strip has frames 0 to 198 over the value range, so a start value of 0.5
            // shows frame 99.
            EXPECT_EQ(std::optional<int>(int(198 * 0.5f)), zmPictureFrameOfRow(1253, spot.row));
        } else if (c.mode == 5) {
            const CRect f = row->startFader->getViewSize();
            PictureSpot spot = h.pictureAt(int(f.left + 5), int(f.top + 5));
            EXPECT_EQ(1244, spot.id);
            // The fader picture steps 65 rows per position, with position int(49.5 - 49.5 * v);
            // for 0.5 that is int(24.75) = 24, and sampling 5 pixels down gives row 65 * 24 + 5 =
            // 1565.
            EXPECT_EQ(65 * int(49.5f - 49.5f * 0.5f) + 5, spot.row);
            EXPECT_EQ(h.editor()->getBmp(1344), row->curve->curveStrip);
        } else if (c.mode == 21) {
            EXPECT_EQ(h.editor()->getBmp(1259), row->smallKnobs[0]->frameBitmap);
            EXPECT_EQ(0u, row->followerArrow->frameIndex);
            EXPECT_EQ(1239, h.pictureAt(int(rowRect.left + 60), int(rowRect.top + 93)).id);
        } else {
            EXPECT_EQ(h.editor()->getBmp(1366), row->randomGlide->getBackground());
            EXPECT_EQ(1.f, s.motions[0].motionParam2);  // the glide flag is normalised
        }
    }
    // Parameter 4 is the mix, shown in percent in random mode.
    s.motions[4].mode = 22;
    s.motions[4].startValue = 0.25f;
    open(kLoopU, 0);
    EXPECT_EQ("Mix", panel()->rows[4]->nameDisplay->text);
    EXPECT_EQ("25.0 %", text(panel()->rows[4]->valueSmall[0]));
}

// ---- Slot edits

TEST_F(PanelTest, EffectTypeInitAndRandom) {
    ZM_SLM_SPECIAL& s = slot(kFX1U, 1);
    s.type = 3;
    s.motions[2].mode = 7;
    open(kFX1U, 1);
    // A choice set only to show that switching type rebuilds the keys.
    s.setAttribute(4, 3);
    const std::size_t before = undo().getNumCommands();
    choose(panel()->fxMenus[1], 1.f);  // "REVERB"
    EXPECT_EQ(6, s.type);
    // The keys are rebuilt from the new module, each with 0.
    ZMEffect* reverb = panel()->effectFor(6);
    // Key i must exist with 0 exactly where the reverb module offers choices for parameter i and
    // be absent elsewhere, including key 4 set above unless reverb has choices for it.
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> options;
        if (i < static_cast<int>(reverb->numParams))
            reverb->getAttributeOptions(i, options);
        EXPECT_EQ(options.empty() ? std::optional<int>() : std::optional<int>(0), s.findAttribute(i)) << i;
    }
    // Every motion mode is reset to 0, including the 7 set on motion 2 before the switch.
    for (const ZMParamMotion& m : s.motions)
        EXPECT_EQ(0, m.mode);
    const float starts[5] = {0.3f, 0.5f, 0.6f, 0.5f, 1.f};
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(starts[p], s.motions[p].startValue) << p;
    EXPECT_EQ(before + 1, undo().getNumCommands());
    EXPECT_EQ("REVERB", panel()->fxNames[1]->text);
    // Picking the current type again is ignored: no undo entry and the row's mode is kept.
    s.motions[1].mode = 3;
    choose(panel()->fxMenus[1], 1.f);
    EXPECT_EQ(before + 1, undo().getNumCommands());
    EXPECT_EQ(3, s.motions[1].mode);

    // Init keeps the start values of VINYL and DISTORTION2 and resets modes and choices.
    for (int type : {13, 5}) {
        s.type = type;
        s.motions[0].mode = 4;
        s.motions[0].startValue = 0.77f;
        s.setAttribute(0, 2);
        open(kFX1U, 1);
        const std::size_t n = undo().getNumCommands();
        choose(panel()->initButton, 0.f);
        EXPECT_EQ(0, s.motions[0].mode);
        EXPECT_EQ(0.77f, s.motions[0].startValue);
        EXPECT_EQ(std::optional<int>(0), s.findAttribute(0));
        EXPECT_EQ(n + 1, undo().getNumCommands());
    }
    // Random pushes one entry; undo brings the slot back and the panel follows at the next tick.
    const ZM_SLM_SPECIAL kept = s;
    choose(panel()->randomButton, 0.f);
    undo().undo(h.client.get());
    EXPECT_EQ(kept, s);
    h.wait(30);
    EXPECT_FALSE(h.client->redrawRequested);

    // Filter slot set to the vowel filter.
    ZM_SLM_SPECIAL& f = slot(kFilterU, 2);
    f.type = 1;
    open(kFilterU, 2);
    EXPECT_EQ("FILTER", panel()->fxNames[2]->text);
    choose(panel()->fxMenus[2], 1.f);
    EXPECT_EQ(2, f.type);
    EXPECT_EQ("VOWELFILTER", panel()->fxNames[2]->text);
}

TEST_F(PanelTest, CopyInFX1PastesInFX2) {
    ZM_SLM_SPECIAL& a = slot(kFX1U, 0);
    // Non-default contents, so the equality after pasting shows that they were copied.
    a.type = 8;
    a.motions[1].mode = 21;
    a.motions[1].endValue = 0.9f;
    open(kFX1U, 0);
    choose(panel()->copyButton, 0.f);
    open(kFX2U, 0);
    // Once a copy is held, the paste button shows in another lane.
    EXPECT_TRUE(panel()->pasteButton->isVisible());
    const std::size_t n = undo().getNumCommands();
    choose(panel()->pasteButton, 0.f);
    // The paste writes the whole slot and pushes exactly one undo entry.
    EXPECT_EQ(a, slot(kFX2U, 0));
    EXPECT_EQ(n + 1, undo().getNumCommands());
}

TEST_F(PanelTest, UnknownTypesAreNamedByTheirModule) {
    ZM_SLM_SPECIAL& s = slot(kFX1U, 3);
    // A type outside the known list still gets a module, and its name.
    s.type = 40;
    open(kFX1U, 3);
    EXPECT_EQ("DELAY", panel()->fxNames[3]->text);
    // Opening the menu for an unknown type marks no entry, so its value is -1; looseFocus closes
    // it again.
    choose(panel()->fxNames[3], 1.f);
    EXPECT_EQ(-1.f, panel()->fxMenus[3]->getValue());
    panel()->fxMenus[3]->looseFocus();
}

TEST_F(PanelTest, RowEditsMotionsAttributesAndTheHost) {
    ZM_SLM_SPECIAL& s = slot(kLoopU, 0);
    s.motions[0].mode = 0;
    open(kLoopU, 0);
    ZMParameterControl* row = panel()->rows[0];
    std::size_t n = undo().getNumCommands();
    // Value 5 selects mode 5, and the row switches layout at once, hiding the knob and showing the
    // curve.
    choose(row->motionMenu, 5.f);
    EXPECT_EQ(5, s.motions[0].mode);
    EXPECT_FALSE(row->bigKnob->isVisible());
    EXPECT_TRUE(row->curve->isVisible());
    EXPECT_EQ(n + 1, undo().getNumCommands());
    // The picker picking the current mode adds nothing.
    panel()->picker->setValue(5.f);
    row->valueChanged(panel()->picker);
    EXPECT_EQ(n + 1, undo().getNumCommands());
    // Undo restores the slot at once, but the row shows the knob again only after the next tick.
    undo().undo(h.client.get());
    EXPECT_EQ(0, s.motions[0].mode);
    h.wait(30);
    EXPECT_TRUE(row->bigKnob->isVisible());

    // Big-knob drag: begin edit 16 + 5k + p of Loop, automated values, end edit.
    slot(kLoopU, 1).motions[2].mode = 0;
    open(kLoopU, 1);
    row = panel()->rows[2];
    h.env.host.requests.clear();
    const CRect k = row->bigKnob->getViewSize();
    const int x = int(k.left + 35), y = int(k.top + 35);
    // Presses the knob's centre, drags 30 pixels up and releases.
    h.run("press " + std::to_string(x) + " " + std::to_string(y) + "\nmove " + std::to_string(x) + " "
          + std::to_string(y - 30) + "\nrelease " + std::to_string(x) + " " + std::to_string(y - 30) + "\nwait 30\n");
    std::vector<VstInt32> seen;
    for (const auto& r : h.env.host.requests)
        if (r.opcode == audioMasterBeginEdit || r.opcode == audioMasterEndEdit || r.opcode == audioMasterAutomate) {
            seen.push_back(r.opcode);
            EXPECT_EQ(16 + 5 + 2, r.index);
        }
    // At least a begin, one automate and an end, in that order at the ends.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(audioMasterBeginEdit, seen.front());
    EXPECT_EQ(audioMasterEndEdit, seen.back());
    // The host-side parameter ends equal to the slot's start value.
    EXPECT_EQ(h.client->getParameter(16 + 5 + 2), slot(kLoopU, 1).motions[2].startValue);

    // Small knob 1 writes the start value without telling the host.
    ZM_SLM_SPECIAL& r = slot(kLoopU, 1);
    r.motions[1].mode = 21;
    open(kLoopU, 1);
    row = panel()->rows[1];
    h.env.host.requests.clear();
    // Small knob 0 of a follower row writes the motion's start value directly.
    choose(row->smallKnobs[0], 0.125f);
    EXPECT_EQ(0.125f, r.motions[1].startValue);
    EXPECT_FALSE(h.env.host.saw(audioMasterAutomate));
}

TEST_F(PanelTest, AttributeChoices) {
    // FX1 DELAY: parameters 0 and 1 have sync choices.
    ZM_SLM_SPECIAL& s = slot(kFX1U, 2);
    s.type = 3;
    // An out-of-range choice that the binding replaces with 0 when the panel opens.
    s.setAttribute(0, 99);
    open(kFX1U, 2);
    ZMParameterControl* row = panel()->rows[0];
    EXPECT_EQ(std::optional<int>(0), s.findAttribute(0));
    EXPECT_TRUE(row->attributeButton->isVisible());
    EXPECT_EQ(0.f, row->attributeMenu->getValue());
    const std::size_t n = undo().getNumCommands();
    // Changing the choice pushes one undo entry; choosing the same one again pushes none.
    choose(row->attributeMenu, 1.f);
    EXPECT_EQ(std::optional<int>(1), s.findAttribute(0));
    EXPECT_EQ(n + 1, undo().getNumCommands());
    choose(row->attributeMenu, 1.f);
    EXPECT_EQ(n + 1, undo().getNumCommands());
    // A parameter without options hides the button.
    int hidden = 0;
    // For each row the button shows exactly when the effect has choices for the row's parameter.
    for (ZMParameterControl* r : panel()->rows) {
        std::vector<std::string> options;
        r->effect->getAttributeOptions(r->parameter, options);
        EXPECT_EQ(!options.empty(), r->attributeButton->isVisible()) << r->parameter;
        hidden += options.empty() ? 1 : 0;
    }
    // At least one hidden button, so both sides of the rule above are exercised.
    EXPECT_GT(hidden, 0);
}

TEST_F(PanelTest, LoadWhileOpenSetsThePanelUpAgain) {
    open(kLoopU, 0);
    panel()->rows[0]->nameDisplay->setstr("stale");
    // A changed load counter makes the open panel rebuild its rows at the next tick, overwriting
    // the stale name.
    ++h.client->loadCounter;
    h.wait(30);
    EXPECT_NE("stale", panel()->rows[0]->nameDisplay->text);
}

TEST_F(PanelTest, AuditionedSlotEditIsHeard) {
    // Set both as a stored preference and on the client.
    setkeyvalue("AutoSoloUser", 1);
    h.client->AutoSoloUser = 1;
    VstTimeInfo time = testsupport::hostTime(120.0, 0.0, true);
    // The host answers time queries with a pointer to this local, so the ppq advances made in
    // render are what the plugin sees.
    h.env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    ZM_SLM_SPECIAL& s = slot(kFX1U, 1);
    s.type = 3;
    open(kFX1U, 1);
    // Eight blocks of 4096 samples; at 120 bpm each advances 4096 / 44100 * 2 ≈ 0.186 beats.
    auto render = [&] {
        testsupport::BlockBuffers block(4096, false, 11);
        for (int i = 0; i < 8; ++i) {
            block.process(*h.client);
            time.ppqPos += 4096.0 / 44100.0 * 2.0;
        }
        return block.left();
    };
    // The render right after the start and the one right after the switch are dropped; only the
    // render that follows each is compared.
    render();
    const std::vector<float> before = render();
    choose(panel()->fxMenus[1], 1.f);  // REVERB
    render();
    const std::vector<float> after = render();
    EXPECT_NE(before, after);
}

}  // namespace
