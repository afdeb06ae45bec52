// The header's random-mode dialog in an open editor: where it opens, what a
// click on a mode does, which clicks close it, the monophonic switch and the
// drawn dialog (identifiable pictures).
#include "Stepcairn/Plugin/Editor/ZMRndDialog.h"

#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/UndoManager.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "tests/support/EditorHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zmrnddialog_test {
namespace {

std::vector<float> rowsOf(ZMGridwarpEngine& engine) {
    std::vector<float> rows;
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        for (unsigned long c = 0; c < 16; ++c)
            rows.push_back(engine.stepLists[lane].getValue(0, c));
    return rows;
}

struct RndDialogTest : ::testing::Test {
    RndDialogTest() {
        h.wait(30);
        undo().clear();
    }

    ZMRndDialog* dialog() { return h.editor()->header->rndDialog; }
    ZMGridwarpEngine& engine() { return h.client->engine; }
    UndoManager& undo() { return h.client->undoList; }
    bool shown() { return h.editor()->getZMFrame()->modalControl == dialog() && dialog()->isVisible(); }
    void click(int x, int y) {
        ASSERT_TRUE(h.run("click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 30\n"));
    }
    void clickOpener() { click(921 + 7, 101 + 3); }
    void clickDice() { click(889 + 8, 95 + 8); }
    // A click on mode row i of the open dialog.
    void clickRow(int i) { click(732 + 24 + 60, 116 + 31 + 30 * i + 12); }

    testsupport::EditorHarness h;
};

}  // namespace

TEST_F(RndDialogTest, OpensAtItsPlaceAndAClickOnTheCurrentModeRandomisesAll) {
    clickOpener();
    ASSERT_TRUE(shown());
    EXPECT_EQ(732, dialog()->getViewSize().left);
    EXPECT_EQ(116, dialog()->getViewSize().top);

    // Another mode is only selected.
    engine().randomSettings[0].store(0.f);
    const std::vector<float> before = rowsOf(engine());
    clickRow(1);
    EXPECT_EQ(1.f, engine().randomSettings[0].load());
    EXPECT_EQ(0u, undo().getNumCommands());
    EXPECT_EQ(before, rowsOf(engine()));
    EXPECT_TRUE(shown());

    // The current mode again: one undo step that randomises every lane.
    clickRow(1);
    ASSERT_EQ(1u, undo().getNumCommands());
    EXPECT_STREQ("Full Chunk", undo().getCommand(0)->getName());
    EXPECT_NE(before, rowsOf(engine()));
    undo().undo(h.client.get());
    EXPECT_EQ(before, rowsOf(engine()));
}

TEST_F(RndDialogTest, HeaderControlsWorkWhileItIsOpenAndTheOpenerOrAClickOutsideClosesIt) {
    clickOpener();
    ASSERT_TRUE(shown());
    clickDice();
    EXPECT_EQ(1u, undo().getNumCommands());
    EXPECT_TRUE(shown());
    clickOpener();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(h.editor()->header->randomOpener->pressed);

    clickOpener();
    ASSERT_TRUE(shown());
    click(500, 420);
    EXPECT_FALSE(shown());
    // The overlay goes with the last modal view.
    h.wait(30);
    EXPECT_FALSE(h.editor()->overlay->isVisible());
}

TEST_F(RndDialogTest, MonophonicSwitchSetsTheEngineAndDrawsItsValue) {
    engine().monophonicMode.store(1.f);
    clickOpener();
    ASSERT_TRUE(shown());
    const int boxX = 732 + 34 + 8, boxY = 116 + 218 + 3 + 5;
    struct Case {
        float engineValue;  // set elsewhere before drawing; < 0: a click
        float expected;
    };
    for (const Case c : {Case{-1, 0.f}, Case{-1, 1.f}, Case{0.f, 0.f}, Case{1.f, 1.f}}) {
        if (c.engineValue < 0) {
            click(boxX, boxY);
        } else {
            engine().monophonicMode.store(c.engineValue);
        }
        EXPECT_EQ(c.expected, engine().monophonicMode.load());
        ASSERT_TRUE(h.run("move 10 10\nwait 30\n"));
        const testsupport::PictureSpot spot = h.pictureAt(boxX, boxY);
        EXPECT_EQ(1164, spot.id);
        EXPECT_EQ(static_cast<int>(c.expected), spot.row / 17) << spot.row;
    }
    // The header sets the switch from the engine before it shows the dialog.
    clickOpener();
    engine().monophonicMode.store(0.f);
    clickOpener();
    EXPECT_EQ(0.f, dialog()->monophonicSwitch->getValue());
}

TEST_F(RndDialogTest, DrawnDialogShowsTheDiceOfTheCurrentModeAndADividerOfWholeTiles) {
    engine().randomSettings[0].store(2.f);
    clickOpener();
    ASSERT_TRUE(h.run("move 10 10\nwait 30\n"));
    // Row i shows dice picture 1179 + i, the current row from its row 17.
    for (int i = 0; i < 6; ++i) {
        const testsupport::PictureSpot spot = h.pictureAt(732 + 24 + 10 + 8, 116 + 31 + 30 * i + 2);
        EXPECT_EQ(1179 + i, spot.id) << i;
        EXPECT_EQ(i == 2 ? 1 : 0, spot.row / 17) << i;
    }
    int dividerColumns = 0;
    for (int x = 732; x < 732 + 241; ++x)
        dividerColumns += h.pictureAt(x, 116 + 209 + 1).id == 1012;
    EXPECT_EQ(33 * 6, dividerColumns);
}

TEST_F(RndDialogTest, OpenAndCloseRoundsWithBothDialogsLeftOpenLeaveNothingBehind) {
    for (int round = 0; round < 3; ++round) {
        clickOpener();
        ASSERT_TRUE(shown());
        // The settings dialog opens over it (as the footer's settings
        // button's release does).
        h.editor()->valueChanged(h.editor()->settingsButton);
        EXPECT_EQ(static_cast<ZMControl*>(h.editor()->settingsDialog), h.editor()->getZMFrame()->modalControl);
        h.editor()->close();
        EXPECT_EQ(nullptr, h.editor()->header);
        ASSERT_TRUE(h.editor()->open(&h.parent, nullptr));
        h.view()->redraw(true);
        h.wait(30);
    }
}

}  // namespace zmrnddialog_test
