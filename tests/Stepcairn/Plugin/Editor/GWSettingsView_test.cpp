// The settings dialog in an open editor: the option switches (plug-in
// object and preferences), the random page's menus, the tabs, the zoom menu
// on fake main screens and the drawn pages (identifiable pictures).
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"

#include "Platform/VST2/AEffect.h"
#include "Platform/VSTGUI/ZMResizeHelper.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/Engine/ZMRandomModes.h"
#include "tests/support/EditorHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test starts from an open editor that has run 30 ticks so it has drawn; the destructor puts
// the fake main screen back to 1920 x 1080 because the zoom test changes it and every later dialog
// reads that size.
struct SettingsTest : ::testing::Test {
    SettingsTest() { h.wait(30); }
    ~SettingsTest() override { VSTGUI::setMainScreenSize(1920, 1080); }

    GWSettingsView* view() { return h.editor()->settingsDialog; }
    ZMGridwarpEngine& engine() { return h.client->engine; }
    // Runs a click and then a 30-tick wait, so the handler and its redraw have finished before the
    // test reads any state; a failed script returns from this helper only, not from the test.
    void click(int x, int y) {
        ASSERT_TRUE(h.run("click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 30\n"));
    }
    // Clicks 12 pixels in from the point (935, 596) of the frame, where the editor opens the
    // settings dialog.
    void openDialog() { click(935 + 12, 596 + 12); }
    // The dialog counts as shown only while it is the frame's modal control.
    bool shown() { return h.editor()->getZMFrame()->modalControl == view(); }
    // The middle of a control of the dialog in frame coordinates.
    void clickOn(ZMControl* c) {
        // Clicks 8 pixels right of the left edge at half the height, e.g. a control with top 100
        // and height 20 is clicked at (left + 8, 110).
        const CRect r = c->getViewSize();
        click(static_cast<int>(r.left + 8), static_cast<int>(r.top + r.height() / 2));
    }
    // Sets the value and calls the listener directly, as a menu pick would, with no mouse events
    // involved.
    void choose(CControl* control, float v) {
        control->setValue(v);
        control->getListener()->valueChanged(control);
    }
    static int preference(const char* key) {
        // With v starting at -1, a key that getkeyvalue leaves unwritten matches neither expected
        // switch state, 0 or 1.
        int v = -1;
        ZMRegistry("Stepcairn").getkeyvalue(key, &v);
        return v;
    }
    // A dialog built afresh in the open editor (not shown).
    std::unique_ptr<GWSettingsView, void (*)(GWSettingsView*)> build() {
        // The deleter calls forget() rather than delete, so the dialog is released through its
        // reference count.
        return {
            new GWSettingsView(CRect(304, 146, 720, 505), h.editor(), 1013, h.editor()->getZMFrame(), h.client.get()),
            [](GWSettingsView* v) { v->forget(); }};
    }
    std::vector<std::string> zoomEntries(GWSettingsView* v) {
        // Entry names in menu order; the whole list is compared, so a missing, extra or reordered
        // factor fails.
        std::vector<std::string> names;
        for (int i = 0; i < v->zoomMenu->getNbEntries(); ++i)
            names.push_back(v->zoomMenu->getEntry(i)->name);
        return names;
    }

    // h is the only data member, so it is built before the constructor body waits on it.
    testsupport::EditorHarness h;
};

}  // namespace

TEST_F(SettingsTest, OptionSwitchesWriteThePlugInAndThePreferenceAtOnce) {
    struct Case {
        int tag;
        int* option;  // null: the preference only
        const char* key;
    };
    ZMUniClient& c = *h.client;
    // Tags run 58 to 63; the last switch has no client field and only writes its preference.
    const Case cases[] = {
        {58, &c.CCRecallLock, "CCRecallLock"},           {59, &c.MIDIIgnoresTempo, "MIDIIgnoresTempo"},
        {60, &c.MIDIIgnoresMix, "MIDIIgnoresMix"},       {61, &c.AutoSoloUser, "AutoSoloUser"},
        {62, &c.RetrigManualClock, "RetrigManualClock"}, {63, nullptr, "lockMatrixPosition"},
    };
    openDialog();
    ASSERT_TRUE(shown());
    for (const Case& k : cases) {
        // Switches are indexed by tag minus 58, so tag 58 is switches[0] and tag 63 is
        // switches[5].
        ZMButtonStepcairn* s = view()->switches[k.tag - 58];
        const int was = s->getValue() > 0.f ? 1 : 0;
        // The five client options are copied before the click so the preference-only case can show
        // that none of them moved.
        const int others[5] = {c.CCRecallLock, c.MIDIIgnoresTempo, c.MIDIIgnoresMix, c.AutoSoloUser,
                               c.RetrigManualClock};
        clickOn(s);
        const int now = 1 - was;
        EXPECT_EQ(now, preference(k.key)) << k.key;
        if (k.option != nullptr) {
            EXPECT_EQ(now, *k.option) << k.key;
        } else {
            const int after[5] = {c.CCRecallLock, c.MIDIIgnoresTempo, c.MIDIIgnoresMix, c.AutoSoloUser,
                                  c.RetrigManualClock};
            EXPECT_TRUE(std::equal(others, others + 5, after));
        }
    }
    // A fresh editor window shows the switches as they were left.
    std::vector<float> values;
    // The values are read before closing, because the reopened editor builds a new dialog and
    // view() then returns it.
    for (ZMButtonStepcairn* s : view()->switches)
        values.push_back(s->getValue());
    h.editor()->close();
    ASSERT_TRUE(h.editor()->open(&h.parent, nullptr));
    openDialog();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values[i], view()->switches[i]->getValue()) << i;
}

TEST_F(SettingsTest, RandomPageMenusWriteTheEngineAndOpenAtTheLanesOwnMode) {
    openDialog();
    clickOn(view()->randomTab);
    ASSERT_EQ(1, view()->settingsPage);
    EXPECT_TRUE(view()->randomPage->isVisible());
    EXPECT_FALSE(view()->generalPage->isVisible());

    // FX2 uses the FX list.
    choose(view()->trackMenus[5], 2);
    // Track menu 5 writes randomSettings[6], one slot above its own index, and its opener takes
    // entry 2 of row 4 of s_RndStrVec.
    EXPECT_EQ(2.f, engine().randomSettings[6].load());
    EXPECT_EQ(s_RndStrVec[4][2], view()->trackOpeners[5]->text);

    // The step-random menu opens at the step-random mode, not the track mode.
    engine().randomSettings[1 + 2].store(1.f);
    engine().randomSettings[7 + 2].store(3.f);
    view()->valueChanged(view()->stepOpeners[2]);
    EXPECT_EQ(3.f, view()->stepMenus[2]->getValue());
    EXPECT_TRUE(view()->stepMenus[2]->isOpen);
    view()->stepMenus[2]->close();

    // A layout names each lane's modes; a mode outside its list keeps the text.
    engine().randomSettings[1 + 0].store(1.f);
    // Step mode 99 is outside lane 0's list, so doLayout still names the track opener but must
    // leave the step opener's earlier text alone.
    engine().randomSettings[7 + 0].store(99.f);
    const std::string stepText = view()->stepOpeners[0]->text;
    view()->doLayout();
    EXPECT_EQ(s_RndStrVec[0][1], view()->trackOpeners[0]->text);
    EXPECT_EQ(stepText, view()->stepOpeners[0]->text);
}

TEST_F(SettingsTest, TabsKeepTheActivePageAndUnknownTagsAreReported) {
    openDialog();
    clickOn(view()->generalTab);
    EXPECT_EQ(1.f, view()->generalTab->getValue());
    EXPECT_EQ(0.f, view()->randomTab->getValue());
    EXPECT_EQ(0, view()->settingsPage);
    EXPECT_TRUE(view()->generalPage->isVisible());
    clickOn(view()->randomTab);
    // A second click on the selected tab must keep it selected rather than toggle back to the
    // general page.
    clickOn(view()->randomTab);
    EXPECT_EQ(1.f, view()->randomTab->getValue());
    EXPECT_EQ(1, view()->settingsPage);

    CRect none(0, 0, 0, 0);
    // Tag 999 belongs to no control of the dialog, so valueChanged reports it through the message
    // sink and leaves the page as it was.
    ZMButtonStepcairn stray(CRect(0, 0, 5, 5), view(), 999, h.editor()->getZMFrame(), nullptr, none, true, nullptr);
    const int page = view()->settingsPage;
    view()->valueChanged(&stray);
    const std::vector<std::string> texts = h.env.messages.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("unhandled valueChanged in GWSettingsView", texts.back());
    EXPECT_EQ(page, view()->settingsPage);

    // The close button closes the dialog.
    clickOn(view()->getControlByTag(GWSettingsView::kTagClose));
    EXPECT_FALSE(shown());
}

TEST_F(SettingsTest, ZoomMenuListsTheFactorsThatFitTheScreen) {
    struct Screen {
        int w, h;
        std::vector<std::string> entries;
    };
    // A 0 x 0 screen offers only 100 %, 1100 x 700 adds 90 %, and 2048 x 1280 runs from 90 % to
    // 200 % in steps of 10.
    const Screen screens[] = {
        {0, 0, {"100 %"}},
        {1100, 700, {"90 %", "100 %"}},
        {2048,
         1280,
         {"90 %", "100 %", "110 %", "120 %", "130 %", "140 %", "150 %", "160 %", "170 %", "180 %", "190 %", "200 %"}},
    };
    for (const Screen& s : screens) {
        VSTGUI::setMainScreenSize(s.w, s.h);
        auto v = build();
        EXPECT_EQ(s.entries, zoomEntries(v.get())) << s.w;
        // Before the first layout the opener reads "100%".
        EXPECT_EQ("100%", v->zoomOpener->text);
    }

    // An entry stands for the factor it was listed for; after a factor the
    // host refuses, the opener shows the scale in force.
    VSTGUI::setMainScreenSize(1100, 700);
    auto v = build();
    v->doLayout();
    EXPECT_EQ("100 %", v->zoomOpener->text);
    // The host answers yes to the can-do query but 0 to the resize, so the pick of entry 0 (90 %)
    // is refused and the opener keeps 100 %.
    h.env.host.answers[audioMasterCanDo] = 1;
    h.env.host.answers[audioMasterSizeWindow] = 0;
    choose(v->zoomMenu, 0);
    EXPECT_EQ("100 %", v->zoomOpener->text);
    h.env.host.answers[audioMasterSizeWindow] = 1;
    choose(v->zoomMenu, 0);
    EXPECT_EQ("90 %", v->zoomOpener->text);
    // Opening the menu from its opener selects the entry of the factor in force, entry 0 for 90 %.
    v->valueChanged(v->zoomOpener);
    EXPECT_EQ(0.f, v->zoomMenu->getValue());
    EXPECT_TRUE(v->zoomMenu->isOpen);
    v->zoomMenu->close();
    choose(v->zoomMenu, 1);
    EXPECT_EQ("100 %", v->zoomOpener->text);
}

TEST_F(SettingsTest, DrawnPagesShowCheckBoxesByValueAndTheTrackBoxes) {
    // These two options make the first box draw frame 1 and the second frame 0.
    h.client->CCRecallLock = 1;
    h.client->MIDIIgnoresTempo = 0;
    openDialog();
    // The pointer goes to (10, 10) so no box is hovered when the pictures are read.
    ASSERT_TRUE(h.run("move 10 10\nwait 30\n"));
    // Check boxes: rows 17 x value; hovered from row 34.
    struct Box {
        int index;
        int frame;
    };
    // x = 344 and y0 = 215; boxes sit 31 pixels apart, so box 1 is at y 246.
    const int x = 304 + 32 + 8, y0 = 146 + 50 + 8 + 3 + 8;
    for (const Box b : {Box{0, 1}, Box{1, 0}}) {
        const testsupport::PictureSpot spot = h.pictureAt(x, y0 + 31 * b.index);
        EXPECT_EQ(1164, spot.id);
        // The frame is the picture row divided by 17, e.g. row 20 gives frame 1.
        EXPECT_EQ(b.frame, spot.row / 17) << b.index;
    }
    ASSERT_TRUE(h.run("move " + std::to_string(x) + " " + std::to_string(y0 + 31) + "\nwait 30\n"));
    // Hovering box 1, whose value is 0, draws frame 2, from row 34.
    EXPECT_EQ(2, h.pictureAt(x, y0 + 31).row / 17);

    // The random page: the box drawer's left cap behind each opener.
    ASSERT_TRUE(h.run("move 10 10\nwait 30\n"));
    clickOn(view()->randomTab);
    // The pointer leaves again after the tab click so the opener boxes are read unhovered.
    ASSERT_TRUE(h.run("move 10 10\nwait 30\n"));
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(1034, h.pictureAt(304 + 116 + 1, 146 + 50 + 38 + 40 * j + 10).id) << j;
}
