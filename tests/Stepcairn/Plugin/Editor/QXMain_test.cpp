// The step grid in an open editor: what the rows draw from loaded states,
// and the edits a user makes with the mouse and keys, checked in the engine
// and in the undo list.
#include "Stepcairn/Plugin/Editor/QXMain.h"

#include "Platform/VST2/AEffect.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/GW_Matrix.h"
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/Editor/GW_StepObjectView.h"
#include "Stepcairn/Plugin/Editor/ZMPPQVisualizer.h"
#include "Stepcairn/Plugin/Editor/ZMUserEditPanel.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/UndoManager.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "tests/support/EditorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using testsupport::PictureSpot;

namespace {

using Row = std::array<float, 16>;
// Short names for the engine's lane indices, so the tests index stepLists and pick rows by lane
// rather than by display row.
constexpr int kSlice = ZMGridwarpEngine::kSlice, kLoop = ZMGridwarpEngine::kLoop,
              kEnvelope = ZMGridwarpEngine::kEnvelope, kFilter = ZMGridwarpEngine::kFilter,
              kFX1 = ZMGridwarpEngine::kFX1, kFX2 = ZMGridwarpEngine::kFX2;

// A 16-step row with every step set to v, used both to reset lanes and as an expected row.
Row allOf(float v) {
    Row r;
    r.fill(v);
    return r;
}

// Each test gets a fresh harness h, built before this constructor body runs, so the constructor
// can already reach the engine and the editor.
struct GridTest : ::testing::Test {
    GridTest() {
        // Every lane of a fresh state is off; the matrix opens at a known corner.
        for (int l = 0; l < 6; ++l)
            setRow(l, allOf(0.f));
        // With the position locked, the matrix opens at the stored corner (300, 200) instead of
        // near the click, which the tests that check its rectangle rely on.
        setkeyvalue("lockMatrixPosition", 1);
        zmStoreMatrixPosition(300, 200);
        // Gives the editor a tick to take in the cleared lanes before any test probes a picture.
        h.wait(30);
    }

    ZMGridwarpEngine& engine() { return h.client->engine; }
    // The QXMain under test, reached through the open editor.
    QXMain* grid() { return h.editor()->grid; }
    UndoManager& undo() { return h.client->undoList; }
    ZMFrame* frame() { return h.editor()->getZMFrame(); }

    // Writes all 16 steps into the lane's current edit row; row() reads the same row back, so a
    // round trip compares exactly what the grid edits.
    void setRow(int lane, const Row& values) {
        ZMListLine& l = engine().stepLists[lane];
        for (unsigned long i = 0; i < 16; ++i)
            l.setValue(l.editRow, i, values[i]);
    }
    // Reads the 16 steps of the lane's edit row from the live engine.
    Row row(int lane) {
        ZMListLine& l = engine().stepLists[lane];
        Row r;
        for (unsigned long i = 0; i < 16; ++i)
            r[i] = l.getValue(l.editRow, i);
        return r;
    }
    // One step of a live row; i must be 0 to 15, because std::array's operator[] does no bounds
    // check.
    float step(int lane, int i) { return row(lane)[static_cast<std::size_t>(i)]; }
    // The plug-in's saved state, loaded into a second instance: what a host
    // stores for the project.
    testsupport::UniClientPtr reloaded() {
        // getChunk with false asks for the bank chunk rather than a single program, and a second
        // client loads it the way a host would on reload.
        void* data = nullptr;
        const VstInt32 size = h.client->getChunk(&data, false);
        auto other = testsupport::makeUniClient();
        // EXPECT rather than ASSERT, because this helper returns a value; a failed load is still
        // reported and the caller reads whatever the second client holds.
        EXPECT_EQ(other->setChunk(data, size, false), 1);
        return other;
    }
    // Reads a lane's edit row from the reloaded client, proving that an edit reached the saved
    // state and not only the live view.
    Row savedRow(int lane) {
        auto other = reloaded();
        ZMListLine& l = other->engine.stepLists[lane];
        Row r;
        for (unsigned long i = 0; i < 16; ++i)
            r[i] = l.getValue(l.editRow, i);
        return r;
    }
    // Maps a lane to the display row that shows it through getLaneAt. It returns -1 when no row
    // shows the lane, and stepY then points 50 pixels above the grid.
    int rowOf(int lane) {
        for (int r = 0; r < 6; ++r)
            if (engine().getLaneAt(r) == lane)
                return r;
        return -1;
    }
    // The middle of step i of a lane in its row.
    int stepX(int i) { return 226 + 40 * i + 18; }
    // Rows are 50 pixels apart from y 260, and +18 lands mid-square; a lane in row 2 gives 260 +
    // 100 + 18 = 378. stepX works the same way: step 3 gives 226 + 120 + 18 = 364.
    int stepY(int lane) { return 260 + 50 * rowOf(lane) + 18; }
    // The "x y" text the harness scripts take; step 4 of the lane in row 0 gives "404 278".
    std::string at(int lane, int i) { return std::to_string(stepX(i)) + " " + std::to_string(stepY(lane)); }

    // A failing script stops only this helper, because gtest's ASSERT returns from the enclosing
    // function. The test still goes on and reports its later checks.
    void run(const std::string& script) {
        std::string error;
        ASSERT_TRUE(h.run(script, &error)) << error;
    }
    // Returns nullptr when nothing is modal, and also when the modal control is not a GW_Matrix,
    // such as the step view's popup.
    GW_Matrix* openMatrix() {
        return frame()->modalControl != nullptr ? dynamic_cast<GW_Matrix*>(frame()->modalControl) : nullptr;
    }
    // The name of the newest command, or an empty string when the list is empty, so tests can tell
    // which kind of entry an edit pushed.
    std::string lastCommand() {
        const std::size_t n = undo().getNumCommands();
        return n == 0 ? std::string() : undo().getCommand(n - 1)->getName();
    }

    // The harness owns the client, the editor and the host double that every helper above reaches
    // through.
    testsupport::EditorHarness h;
};

// ---- What the rows draw

TEST_F(GridTest, RowsDrawTheirLaneBackgroundInTheLaneOrderOfALoadedState) {
    // order[r] is the lane shown in display row r. The order is built in a separate client and
    // handed over through a chunk, so the test checks loading a state rather than setting it
    // directly.
    const int order[6] = {3, 0, 5, 1, 4, 2};
    {
        auto other = testsupport::makeUniClient();
        // setLaneOrder reports whether it accepted the order; the test stops if it did not.
        ASSERT_TRUE(other->engine.setLaneOrder(order));
        for (int l = 0; l < 6; ++l)
            for (unsigned long i = 0; i < 16; ++i)
                other->engine.stepLists[l].setValue(0, i, 0.f);
        // One visible object on Loop, used to check that the step views moved with their lanes.
        other->engine.stepLists[kLoop].setValue(0, 3, 11.f);
        void* data = nullptr;
        const VstInt32 size = other->getChunk(&data, false);
        // The order and steps reach the editor's client only through setChunk, which must report
        // 1.
        ASSERT_EQ(h.client->setChunk(data, size, false), 1);
    }
    h.wait(30);
    // Each row shows strip 1063 at an offset of 50 × its lane; row 0 holds lane 3, so its expected
    // offset is 150.
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(h.pictureAt(69, 253 + 50 * r), (PictureSpot{1063, 50 * order[r]})) << "row " << r;
    // The step views followed: Loop's step 3 is in row 3, frame 10 of its strip.
    EXPECT_EQ(h.pictureAt(346, 260 + 50 * 3), (PictureSpot{1065, 37 * 10}));
}

// One drawing probe: the lane and steps to set, an x offset from the left of the step's square,
// the step probed, and the picture id and offset expected there. The probe's y is always the row's
// top + 1.
struct ObjectCase {
    const char* what;
    int lane;
    std::vector<std::pair<int, float>> steps;  // step, value
    int x;                                     // probe, relative to step 0's square
    int step;
    int id;
    int row;
};

TEST_F(GridTest, StepObjectsDrawFromTheirStrips) {
    // The tie cases share one envelope pattern and differ only in where they probe, so each checks
    // a different piece of the same tie.
    const ObjectCase cases[] = {
        {"loop preset 11", kLoop, {{3, 11.f}}, 0, 3, 1065, 371},
        {"tie start joint", kEnvelope, {{2, 5.f}, {3, 26.f}, {4, 26.f}}, -5, 3, 1116, 38},
        {"tie middle body", kEnvelope, {{2, 5.f}, {3, 26.f}, {4, 26.f}}, 10, 3, 1117, 38},
        {"tie join", kEnvelope, {{2, 5.f}, {3, 26.f}, {4, 26.f}}, 1, 4, 1118, 38},
        {"tie end body", kEnvelope, {{2, 5.f}, {3, 26.f}, {4, 26.f}}, 10, 4, 1119, 38},
        {"tie on step 0", kFilter, {{0, 26.f}}, 10, 0, 1120, 75},
        {"tie after an empty step", kFX2, {{6, 26.f}}, 10, 6, 1120, 149},
        {"slice from a later step", kSlice, {{4, 9.f}}, 5, 4, 1114, 37 * 8 + 1},
        {"slice from an earlier step", kSlice, {{12, 9.f}}, 5, 12, 1115, 37 * 8 + 1},
        {"random slice", kSlice, {{4, 17.f}}, 5, 4, 1115, 37 * 16 + 1},
    };
    // Every case clears all lanes first, so nothing from an earlier case shows through.
    for (const auto& c : cases) {
        for (int l = 0; l < 6; ++l)
            setRow(l, allOf(0.f));
        // These writes go to row 0 of the lane's list directly, not through editRow as setRow
        // does.
        for (const auto& [i, v] : c.steps)
            engine().stepLists[c.lane].setValue(0, static_cast<unsigned long>(i), v);
        // Redraws now, so the probe sees this case's state.
        h.editor()->update();
        // For example, the "tie join" case probes envelope step 4 at x = 226 + 160 + 1 = 387.
        const int x = 226 + 40 * c.step + c.x, y = 260 + 50 * rowOf(c.lane) + 1;
        EXPECT_EQ(h.pictureAt(x, y), (PictureSpot{c.id, c.row})) << c.what;
    }
}

// 40 and -3 lie outside what the Loop lane draws, so the probe 10 pixels into each square must
// still find the row background.
TEST_F(GridTest, ValuesOutsideTheLaneDrawNothing) {
    setRow(kLoop, allOf(0.f));
    engine().stepLists[kLoop].setValue(0, 2, 40.f);
    engine().stepLists[kLoop].setValue(0, 3, -3.f);
    h.editor()->update();
    for (int i : {2, 3})
        EXPECT_EQ(h.pictureAt(226 + 40 * i + 10, stepY(kLoop)).id, 1063) << i;  // the row background
}

TEST_F(GridTest, MiniFadersAndDiceFollowTheState) {
    // Parameter 10 + lane is the lane's mini fader. The expected frame offset is 9 × (int)(50.5 ×
    // level): 0.25 gives 12 frames, so 108, and 1.0 gives 50, so 450.
    for (float level : {0.f, 0.25f, 0.5f, 1.f}) {
        h.client->setParameter(10 + kEnvelope, level);
        const CRect f = grid()->miniFader(kEnvelope)->getViewSize();
        EXPECT_EQ(h.pictureAt(static_cast<int>(f.right - 19), static_cast<int>(f.bottom - 11)),
                  (PictureSpot{1134, 9 * static_cast<int>(50.5f * level)}))
            << level;
    }
    // The dice picture is id 1066 + 6 × n for random mode n, which is kept at randomSettings[1 +
    // lane]; mode 3 shows 1084.
    const CRect d = grid()->diceButton(kEnvelope)->getViewSize();
    for (int n = 0; n < 8; ++n) {
        engine().randomSettings[1 + kEnvelope] = static_cast<float>(n);
        h.wait(30);
        EXPECT_EQ(h.pictureAt(static_cast<int>(d.left + 5), static_cast<int>(d.top + 1)).id, 1066 + 6 * n) << n;
    }
    // A loaded mode outside the table keeps the picture shown.
    engine().randomSettings[1 + kEnvelope] = 9.f;
    // The dice only redraws on a tick, so the test waits before probing.
    h.wait(30);
    // The last valid mode set was 7, so its picture, 1108, must still show.
    EXPECT_EQ(h.pictureAt(static_cast<int>(d.left + 5), static_cast<int>(d.top + 1)).id, 1066 + 6 * 7);
}

// ---- Edits

TEST_F(GridTest, ClickOpensTheMatrixWhoseChoiceIsOneUndoEntry) {
    // Every Loop step starts at 1, so undo can be checked by comparing the whole row.
    setRow(kLoop, allOf(1.f));
    // The fixture locked the position, so the matrix must open at (300, 200) with its 245 × 329
    // size, and opening it pushes nothing.
    run("click " + at(kLoop, 4) + "\nwait 30\n");
    GW_Matrix* m = openMatrix();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(h.editor()->overlay->isVisible());
    EXPECT_EQ(m->getViewSize(), CRect(300, 200, 300 + 245, 200 + 329));
    EXPECT_EQ(undo().getNumCommands(), 0u);
    // Entry 10, "LOOP x4".
    const CRect e = s_OtherMatrixRects[10];
    run("click " + std::to_string(300 + e.left + 5) + " " + std::to_string(200 + e.top + 5) + "\nwait 30\n");
    EXPECT_EQ(step(kLoop, 4), 11.f);
    // The choice must also survive a save and reload, not just show in the live engine.
    EXPECT_EQ(savedRow(kLoop)[4], 11.f);
    EXPECT_EQ(openMatrix(), nullptr);
    EXPECT_FALSE(h.editor()->overlay->isVisible());
    ASSERT_EQ(undo().getNumCommands(), 1u);
    EXPECT_EQ(lastCommand(), "ListLine Undo Point");
    // Undoing the single entry brings the whole row back to all 1s.
    undo().undo(h.client.get());
    EXPECT_EQ(row(kLoop), allOf(1.f));

    // Closed by its button: nothing stored, nothing pushed.
    run("click " + at(kLoop, 6) + "\nwait 30\n");
    ASSERT_NE(openMatrix(), nullptr);
    // The close button sits at (208, 24) inside the matrix.
    run("click " + std::to_string(300 + 208 + 5) + " " + std::to_string(200 + 24 + 5) + "\nwait 30\n");
    EXPECT_EQ(openMatrix(), nullptr);
    // The undone entry stays in the list, so the count is still 1, with the cursor before it.
    // Closing the matrix by its button pushed nothing new.
    EXPECT_EQ(undo().getNumCommands(), 1u);
    EXPECT_EQ(undo().getCursor(), 0u);
}

TEST_F(GridTest, MatrixDeleteAndSliceEntries) {
    // One matrix choice: the lane and its starting value, the entry clicked, and the value the
    // step must hold afterwards.
    struct Case {
        int lane;
        float before;
        int entry;
        float after;
    };
    const Case cases[] = {
        {kFX1, 7.f, 26, 0.f},     // delete of the other lanes reports 27: off
        {kSlice, 5.f, 17, 0.f},   // the Slice lane's delete
        {kSlice, 5.f, 16, 17.f},  // random slice
        {kEnvelope, 0.f, 25, 26.f},
    };
    // Each case opens the matrix on step 8 of its lane and clicks one entry.
    for (const auto& c : cases) {
        setRow(c.lane, allOf(c.before));
        run("click " + at(c.lane, 8) + "\nwait 30\n");
        GW_Matrix* m = openMatrix();
        ASSERT_NE(m, nullptr) << c.lane;
        // The Slice lane's matrix has its own entry table; every other lane uses the shared one.
        const CRect e = c.lane == kSlice ? s_SliceMatrixRects[c.entry] : s_OtherMatrixRects[c.entry];
        // The matrix's actual rectangle is used rather than (300, 200), so the click lands right
        // wherever it opened.
        const CRect r = m->getViewSize();
        run("click " + std::to_string(r.left + e.left + 5) + " " + std::to_string(r.top + e.top + 5) + "\nwait 30\n");
        EXPECT_EQ(step(c.lane, 8), c.after) << c.lane << " " << c.entry;
    }
}

TEST_F(GridTest, HeldKeysSetUserSlotsOnLanesWithSlots) {
    // Holding key 2 while clicking sets Filter step 5 to 22 without opening the matrix, and this
    // pushes one entry.
    run("keydown 2\nclick " + at(kFilter, 5) + "\nkeyup 2\nwait 30\n");
    EXPECT_EQ(step(kFilter, 5), 22.f);
    EXPECT_EQ(openMatrix(), nullptr);
    EXPECT_EQ(undo().getNumCommands(), 1u);
    // Held r gives 25 on FX1, again with no matrix.
    run("keydown r\nclick " + at(kFX1, 1) + "\nkeyup r\nwait 30\n");
    EXPECT_EQ(step(kFX1, 1), 25.f);
    // The Slice lane has no user slots: the matrix opens.
    run("keydown 2\nclick " + at(kSlice, 5) + "\nkeyup 2\nwait 30\n");
    EXPECT_NE(openMatrix(), nullptr);
    // The held key had no effect on the Slice step, which keeps 0.
    EXPECT_EQ(step(kSlice, 5), 0.f);
}

TEST_F(GridTest, CommandClicksStepOneValueAsOneEntry) {
    // Only FX1 step 2 holds a value, 25, so each command-click has one known starting point.
    setRow(kFX1, allOf(0.f));
    engine().stepLists[kFX1].setValue(0, 2, 25.f);
    // A ctrl-click takes the value 25 down to 0; the right ctrl-click below takes it back to 25.
    run("click " + at(kFX1, 2) + " ctrl\nwait 30\n");
    EXPECT_EQ(step(kFX1, 2), 0.f);
    run("click " + at(kFX1, 2) + " right ctrl\nwait 30\n");
    EXPECT_EQ(step(kFX1, 2), 25.f);
    // Each click is its own entry, and neither one opens the matrix.
    EXPECT_EQ(undo().getNumCommands(), 2u);
    EXPECT_EQ(openMatrix(), nullptr);
    // Undo removes only the second click, leaving the 0 from the first.
    undo().undo(h.client.get());
    EXPECT_EQ(step(kFX1, 2), 0.f);
}

TEST_F(GridTest, DragsPaintTiesRandomAndClearAsOneEntry) {
    // One drag: the lane and the value its steps start at, the modifier and button text added to
    // each event, and the row expected afterwards.
    struct Case {
        const char* what;
        int lane;
        float start;
        std::string modifiers;
        std::string button;
        Row expected;
    };
    // Copies r and overwrites the listed steps; the copy is made because r is taken by value.
    auto with = [](Row r, std::initializer_list<std::pair<int, float>> set) {
        for (auto [i, v] : set)
            r[static_cast<std::size_t>(i)] = v;
        return r;
    };
    Row loopRow = allOf(3.f);
    // In the shift case the pressed step 3 keeps its 4 and steps 4–6 become 26. Option and right
    // drags change steps 3–6, the pressed step included.
    const Case cases[] = {
        {"shift ties", kEnvelope, 4.f, " shift", "", with(allOf(4.f), {{4, 26.f}, {5, 26.f}, {6, 26.f}})},
        {"shift copies the slice", kSlice, 0.f, " shift", "", with(allOf(0.f), {{3, 0.f}})},
        {"option paints random", kFX2, 1.f, " alt", "", with(allOf(1.f), {{3, 25.f}, {4, 25.f}, {5, 25.f}, {6, 25.f}})},
        {"option paints random slices", kSlice, 2.f, " alt", "",
         with(allOf(2.f), {{3, 17.f}, {4, 17.f}, {5, 17.f}, {6, 17.f}})},
        {"right drag clears", kLoop, 3.f, "", " right", with(loopRow, {{3, 0.f}, {4, 0.f}, {5, 0.f}, {6, 0.f}})},
    };
    // Each drag presses step 3, nudges 2 pixels inside it, crosses steps 4, 5 and 6, and releases
    // on 6.
    for (const auto& c : cases) {
        setRow(c.lane, allOf(c.start));
        // The slice copy needs a slice on the pressed step, so its row becomes all zeros with a 9
        // at step 3.
        if (c.lane == kSlice && std::string(c.what) == "shift copies the slice") {
            setRow(kSlice, allOf(0.f));
            engine().stepLists[kSlice].setValue(0, 3, 9.f);
        }
        // The undo list is never cleared between cases, so each drag is counted against the count
        // taken before it.
        const std::size_t before = undo().getNumCommands();
        // A first move inside the pressed step, then across the next three.
        const std::string nudge = std::to_string(stepX(3) + 2) + " " + std::to_string(stepY(c.lane));
        // The script takes modifiers per event, so they are added to the press, to every move and
        // to the release.
        run("press " + at(c.lane, 3) + c.button + c.modifiers + "\nmove " + nudge + c.modifiers + "\nmove "
            + at(c.lane, 4) + c.modifiers + "\nmove " + at(c.lane, 5) + c.modifiers + "\nmove " + at(c.lane, 6)
            + c.modifiers + "\nrelease " + at(c.lane, 6) + c.button + c.modifiers + "\nwait 30\n");
        Row expected = c.expected;
        // This case's table row is replaced here: the 9 on step 3 is copied to steps 4–6.
        if (std::string(c.what) == "shift copies the slice")
            expected = with(allOf(0.f), {{3, 9.f}, {4, 9.f}, {5, 9.f}, {6, 9.f}});
        EXPECT_EQ(row(c.lane), expected) << c.what;
        EXPECT_EQ(savedRow(c.lane), expected) << c.what;
        EXPECT_EQ(openMatrix(), nullptr) << c.what;
        // Each whole drag is exactly one entry, however many steps it changed.
        EXPECT_EQ(undo().getNumCommands(), before + 1) << c.what;
    }
}

TEST_F(GridTest, VerticalDragStepsThroughValuesAndSidewaysPaints) {
    setRow(kLoop, allOf(1.f));
    const int x = stepX(3), y = stepY(kLoop);
    // Moving 21 pixels straight up, just past the 20-pixel limit noted below, steps Loop step 3
    // from 1 to 2 as one entry without opening the matrix.
    run("press " + at(kLoop, 3) + "\nmove " + std::to_string(x) + " " + std::to_string(y - 21) + "\nrelease "
        + std::to_string(x) + " " + std::to_string(y - 21) + "\nwait 30\n");
    EXPECT_EQ(step(kLoop, 3), 2.f);
    EXPECT_EQ(openMatrix(), nullptr);
    EXPECT_EQ(undo().getNumCommands(), 1u);

    // Sideways before 20 pixels up or down: the pressed value is painted.
    setRow(kLoop, allOf(0.f));
    // A lone 7 on step 3 is the value the sideways drag must paint.
    engine().stepLists[kLoop].setValue(0, 3, 7.f);
    run("press " + at(kLoop, 3) + "\nmove " + at(kLoop, 4) + "\nmove " + at(kLoop, 5) + "\nrelease " + at(kLoop, 5)
        + "\nwait 30\n");
    EXPECT_EQ(step(kLoop, 4), 7.f);
    EXPECT_EQ(step(kLoop, 5), 7.f);
    EXPECT_EQ(openMatrix(), nullptr);
    // The sideways drag is the second entry, and neither drag opened the matrix.
    EXPECT_EQ(undo().getNumCommands(), 2u);
}

TEST_F(GridTest, MiddlePressOpensThePopupWhoseChoiceGoesToThePressedColumn) {
    setRow(kEnvelope, allOf(0.f));
    // A middle press and release opens the step view's popup as the frame's modal control.
    run("press " + at(kEnvelope, 9) + " middle\nrelease " + at(kEnvelope, 9) + " middle\nwait 30\n");
    ZMListLineViewMenu* popup = grid()->stepView(kEnvelope)->popup;
    ASSERT_EQ(frame()->modalControl, popup);
    EXPECT_EQ(popup->columns, 5u);
    // Integer division: the cells are 39 wide and 50 high.
    EXPECT_EQ(popup->cellWidth, 197 / 5);
    EXPECT_EQ(popup->cellHeight, 252 / 5);
    // Choice 6 (third row... column 1, row 1) gives value 7.
    const CRect p = popup->getViewSize();
    // Column 1, row 1 of a 5-column popup is choice 1 × 5 + 1 = 6; it is hit 5 pixels inside the
    // cell.
    const int cx = static_cast<int>(p.left + popup->cellWidth * 1 + 5),
              cy = static_cast<int>(p.top + popup->cellHeight + 5);
    run("click " + std::to_string(cx) + " " + std::to_string(cy) + "\nwait 30\n");
    EXPECT_EQ(step(kEnvelope, 9), 7.f);
    // The popup's choice lands on step 9, where it was pressed, as one entry.
    EXPECT_EQ(undo().getNumCommands(), 1u);
}

TEST_F(GridTest, LaneDragsMoveOneLaneAsOneOrderEntry) {
    struct Case {
        int from, to;
        std::array<int, 6> order;
        std::size_t entries;
    };
    // Lane 0 dragged to the bottom row puts it last, lane 5 dragged to the top puts it first, and
    // a drag onto its own row changes nothing and pushes nothing.
    const Case cases[] = {
        {0, 5, {1, 2, 3, 4, 5, 0}, 1},
        {5, 0, {5, 0, 1, 2, 3, 4}, 1},
        {2, 2, {0, 1, 2, 3, 4, 5}, 0},
    };
    for (const auto& c : cases) {
        // Each case starts from the identity order with an empty undo list, and waits for the rows
        // to settle.
        const int start[6] = {0, 1, 2, 3, 4, 5};
        ASSERT_TRUE(engine().setLaneOrder(start));
        undo().clear();
        h.wait(30);
        // x 100 is in the order control. y 258 + 50 × row + 25 is the row's middle, so row 5 gives
        // 533.
        const std::string a = "100 " + std::to_string(258 + 50 * c.from + 25);
        const std::string b = "100 " + std::to_string(258 + 50 * c.to + 25);
        run("press " + a + "\nmove " + b + "\nrelease " + b + "\nwait 30\n");
        int now[6];
        engine().getLaneOrder(now);
        EXPECT_EQ(std::to_array(now), c.order) << c.from << " to " << c.to;
        int saved[6];
        // The new order must also survive a save and reload.
        reloaded()->engine.getLaneOrder(saved);
        EXPECT_EQ(std::to_array(saved), c.order);
        EXPECT_EQ(undo().getNumCommands(), c.entries);
        if (c.entries == 1) {
            EXPECT_EQ(lastCommand(), "Order");
            // The rows follow the new order.
            EXPECT_EQ(grid()->stepView(c.order[5])->getViewSize().top, 260 + 250);
        }
    }
}

TEST_F(GridTest, RowMenuShiftsAndDuplicatesWithoutUndo) {
    struct Case {
        const char* entry;
        Row expected;
    };
    // Shift (+4) rotates the row right by 4, so step 0 gets 13. Duplicate (+4) writes the old
    // steps 0–11 into steps 4–15 and keeps steps 0–3. Shift (+1) rotates right by one.
    const Case cases[] = {
        {"Shift (+4)", {13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"Duplicate (+4)", {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"Shift (+1)", {16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        Row start;
        // Each case restarts from 1 to 16, so every expected row derives from the same start.
        for (int i = 0; i < 16; ++i)
            start[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
        setRow(kFilter, start);
        // A shift-click on the Filter row at the order control's x opens the row menu; pick
        // chooses an entry by its text.
        run("click 100 " + std::to_string(258 + 50 * rowOf(kFilter) + 25) + " shift\nwait 30\npick "
            + std::string(c.entry) + "\nwait 30\n");
        EXPECT_EQ(row(kFilter), c.expected) << c.entry;
    }
    // None of the three menu edits pushed an undo entry.
    EXPECT_EQ(undo().getNumCommands(), 0u);
}

TEST_F(GridTest, EachDiceRewritesOnlyItsOwnLaneAsOneEntry) {
    Row start;
    // Steps cycle 0, 1, 2, 3, 4, 0, …, giving the dice a known row to rewrite.
    for (int i = 0; i < 16; ++i)
        start[static_cast<std::size_t>(i)] = static_cast<float>(i % 5);
    for (int lane = 0; lane < 6; ++lane) {
        SCOPED_TRACE("lane " + std::to_string(lane));
        // All six lanes are reset each pass, so the untouched lanes can be compared with start.
        for (int l = 0; l < 6; ++l)
            setRow(l, start);
        const std::size_t before = undo().getNumCommands();
        const CRect d = grid()->diceButton(lane)->getViewSize();
        // 9 pixels into the dice button of the lane under test.
        run("click " + std::to_string(d.left + 9) + " " + std::to_string(d.top + 9) + "\nwait 30\n");
        for (int l = 0; l < 6; ++l) {
            if (l == lane)
                EXPECT_NE(row(l), start);
            else
                EXPECT_EQ(row(l), start) << "row of lane " << l;
        }
        ASSERT_EQ(undo().getNumCommands(), before + 1);
        EXPECT_EQ(lastCommand(), "ListLine Undo Point");
        undo().undo(h.client.get());
        EXPECT_EQ(row(lane), start);
        // The list is emptied so the next lane's undo finds only its own entry.
        undo().clear();
    }
}

TEST_F(GridTest, HostRandomisationRedrawsAtTheNextTick) {
    h.wait(30);
    // The dirty flag is cleared first, so the final check shows that update set it.
    grid()->setDirty(false);
    h.client->setParameter(5, 1.f);  // randomise Loop
    // The count changes at once, but the grid's copy lags until its next update.
    h.client->setParameter(5, 0.f);
    EXPECT_NE(h.client->randomizeCount, grid()->lastRandomizeCount);
    // update(nullptr) copies randomizeCount into lastRandomizeCount and marks the grid for redraw.
    grid()->update(nullptr);
    EXPECT_EQ(h.client->randomizeCount, grid()->lastRandomizeCount);
    EXPECT_TRUE(grid()->isDirty());
}

TEST_F(GridTest, MiniFaderDragIsOneRemoteEntryBracketedForTheHost) {
    h.client->setParameter(10 + kLoop, 0.f);
    h.wait(30);
    // Only the host requests this drag makes are kept.
    h.env.host.requests.clear();
    const CRect f = grid()->miniFader(kLoop)->getViewSize();
    const int x = static_cast<int>(f.left + 10), y = static_cast<int>(f.top + 9);
    // The first 1-pixel move already shows the level popup 27 pixels above the fader, with its
    // icon offset set to 10.
    run("press " + std::to_string(x) + " " + std::to_string(y) + "\nmove " + std::to_string(x + 1) + " "
        + std::to_string(y) + "\n");
    ASSERT_TRUE(grid()->levelPopup->isVisible());
    EXPECT_EQ(grid()->levelPopup->getViewSize().top, f.top - 27);
    EXPECT_EQ(grid()->popupIconOffset, 10.f);
    run("move " + std::to_string(x + 100) + " " + std::to_string(y) + "\nmove " + std::to_string(x + 200) + " "
        + std::to_string(y) + "\nrelease " + std::to_string(x + 200) + " " + std::to_string(y) + "\nwait 30\n");
    // 200 pixels to the right takes the level from 0 to its top, 1.
    EXPECT_FLOAT_EQ(h.client->getParameter(10 + kLoop), 1.f);
    EXPECT_FALSE(grid()->levelPopup->isVisible());
    ASSERT_EQ(undo().getNumCommands(), 1u);
    EXPECT_EQ(lastCommand(), "Parameter Change Remote");
    // Begin edit 11, the values, end edit 11.
    std::vector<VstInt32> seen;
    // Keeps only the begin, automate and end requests, in the order they came.
    for (const auto& r : h.env.host.requests)
        if (r.opcode == audioMasterBeginEdit || r.opcode == audioMasterEndEdit || r.opcode == audioMasterAutomate)
            seen.push_back(r.opcode);
    // At least one automate must sit between a single begin and a single end.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), audioMasterBeginEdit);
    EXPECT_EQ(seen.back(), audioMasterEndEdit);
    for (std::size_t i = 1; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i], audioMasterAutomate);
    // Both brackets must name parameter index 11.
    for (const auto& r : h.env.host.requests) {
        if (r.opcode == audioMasterBeginEdit || r.opcode == audioMasterEndEdit) {
            EXPECT_EQ(r.index, 11);
        }
    }
}

TEST_F(GridTest, LockedMatrixReopensWhereItWasLeft) {
    setRow(kFX2, allOf(3.f));
    run("click " + at(kFX2, 2) + "\nwait 30\n");
    GW_Matrix* m = openMatrix();
    ASSERT_NE(m, nullptr);
    // Drag by the bar, then close.
    run("drag 350 210 250 160\nwait 30\nclick " + std::to_string(200 + 208 + 5) + " " + std::to_string(150 + 24 + 5)
        + "\nwait 30\n");
    EXPECT_EQ(openMatrix(), nullptr);
    // Closing stored the moved corner under the MatrixPosX and MatrixPosY keys.
    EXPECT_EQ(getkeyvalue("MatrixPosX"), 200);
    EXPECT_EQ(getkeyvalue("MatrixPosY"), 150);
    zmForgetMatrixPositionRead();  // as a fresh process reads it
    // The cached read and the in-memory position are both reset, so the next open must read the
    // stored keys again.
    s_MatrixPos = ZMMatrixPosition{};
    run("click " + at(kFX2, 9) + "\nwait 30\n");
    ASSERT_NE(openMatrix(), nullptr);
    EXPECT_EQ(openMatrix()->getViewSize().getTopLeft(), CPoint(200, 150));
}

TEST_F(GridTest, MatrixPlacementStaysInsideTheFrame) {
    struct Case {
        int locked;
        int posX, posY;
        int lane, step;
        CRect expected;
    };
    const Case cases[] = {
        {1, 5000, -40, kLoop, 2, CRect(1024 - 245, 0, 1024, 329)},
        {1, -10, 900, kSlice, 2, CRect(0, 640 - 276, 204, 640)},
        // Unlocked: at the release point, 142 up, centred by 104 when there is room.
        {0, 0, 0, kLoop, 2, CRect()},
    };
    for (const auto& c : cases) {
        setkeyvalue("lockMatrixPosition", c.locked);
        zmStoreMatrixPosition(c.posX, c.posY);
        setRow(c.lane, allOf(2.f));
        run("click " + at(c.lane, c.step) + "\nwait 30\n");
        GW_Matrix* m = openMatrix();
        ASSERT_NE(m, nullptr);
        if (c.locked != 0) {
            EXPECT_EQ(m->getViewSize(), c.expected);
        } else {
            const CRect r = m->getViewSize();
            // For step 2 this is 324 − 104 = 220; only the top's lower bound is checked.
            EXPECT_EQ(r.left, stepX(c.step) - 104);
            EXPECT_GE(r.top, 0);
        }
        // Closes the matrix before the next case opens one.
        m->looseFocus();
    }
}

TEST_F(GridTest, MatrixPreparedWithTheStepsObject) {
    struct Case {
        int lane;
        float value;
        bool marked;
        int bitmap;
        CPoint size;
        std::int64_t sourceY;
    };
    // Each case sets a lane's value and checks whether the opened matrix marks it, and with which
    // picture, size and source offset. The values 0 and 30 on Slice and -2 on Envelope mark
    // nothing.
    const Case cases[] = {
        {kSlice, 6.f, true, 1115, {37, 37}, 37 * 5},
        {kSlice, 17.f, true, 1154, {77, 37}, 0},
        {kSlice, 0.f, false, 0, {}, 0},
        {kSlice, 30.f, false, 0, {}, 0},
        {kFX1, 22.f, true, 1151, {47, 37}, 37 * 3},
        {kFX2, 25.f, true, 1148, {64, 37}, 37 * 4},
        {kFilter, 26.f, true, 1149, {63, 37}, 37 * 2},
        {kLoop, 4.f, true, 1065, {37, 37}, 37 * 3},
        {kEnvelope, -2.f, false, 0, {}, 0},
    };
    for (const auto& c : cases) {
        setRow(c.lane, allOf(c.value));
        run("click " + at(c.lane, 1) + "\nwait 30\n");
        GW_Matrix* m = openMatrix();
        ASSERT_NE(m, nullptr) << c.lane << " " << c.value;
        EXPECT_EQ(m->selectionImage->isVisible(), c.marked) << c.lane << " " << c.value;
        if (c.marked) {
            // The mark must show the editor's own bitmap for that id.
            EXPECT_EQ(m->selectionImage->bitmap, h.editor()->getBmp(c.bitmap));
            const CRect r = m->selectionImage->getViewSize();
            EXPECT_EQ(CPoint(r.width(), r.height()), c.size);
            EXPECT_EQ(m->selectionImage->sourceY, c.sourceY);
        }
        m->looseFocus();
    }
}

// ---- Hover

TEST_F(GridTest, HoveringASliceStepMarksItsSlice) {
    setRow(kSlice, allOf(0.f));
    // Step 2 holds the value 5 and step 3 the value 17 used for random slices; step 1 stays empty.
    engine().stepLists[kSlice].setValue(0, 2, 5.f);
    engine().stepLists[kSlice].setValue(0, 3, 17.f);
    struct Case {
        int step;
        int highlight;
    };
    // Hovering the 5 marks slice 4. Hovering the 17 or an empty step marks none.
    for (const Case c : {Case{2, 4}, Case{3, -1}, Case{1, -1}}) {
        run("move " + at(kSlice, c.step) + "\nwait 30\n");
        auto* vis = dynamic_cast<ZMPPQVisualizer*>(h.editor()->visualizer);
        ASSERT_NE(vis, nullptr);
        EXPECT_EQ(vis->highlightedSlice, c.highlight) << c.step;
        if (c.highlight >= 0) {
            // The mark's 41 columns, (left + 162 ... left + 202), are all the picture's.
            const CRect v = vis->getViewSize();
            // The columns checked are the first, one inside, and the last of the mark.
            for (int column : {0, 5, 40})
                EXPECT_EQ(h.pictureAt(static_cast<int>(v.left + 162 + column), static_cast<int>(v.top + 2)),
                          (PictureSpot{1062, 0}))
                    << "column " << column;
        }
    }
}

TEST_F(GridTest, MatrixNamesTheHoveredEntry) {
    // getUserSlot takes the lane minus one; these slots supply the effect names in the two user
    // cases.
    ZM_SLM_SPECIAL* slot = engine().getUserSlot(kFX2 - 1, 1);
    ASSERT_NE(slot, nullptr);
    slot->type = 6;  // REVERB
    ZM_SLM_SPECIAL* odd = engine().getUserSlot(kFX1 - 1, 0);
    odd->type = 40;  // played by the bank's fallback, DELAY
    struct Case {
        int lane;
        int entry;
        const char* name;
    };
    const Case cases[] = {
        {kSlice, 2, "SLICE 3"},
        {kLoop, 10, "LOOP x4"},
        {kFX2, 21, "USER 2 (2 + CLICK) (REVERB)"},
        {kFX1, 20, "USER 1 (1 + CLICK) (DELAY)"},
    };
    for (const auto& c : cases) {
        run("click " + at(c.lane, 0) + "\nwait 30\n");
        GW_Matrix* m = openMatrix();
        ASSERT_NE(m, nullptr);
        const CRect e = c.lane == kSlice ? s_SliceMatrixRects[c.entry] : s_OtherMatrixRects[c.entry];
        const CRect r = m->getViewSize();
        // 6 pixels inside the entry; hovering must select it, name it and show the hover picture.
        run("move " + std::to_string(r.left + e.left + 6) + " " + std::to_string(r.top + e.top + 6) + "\nwait 30\n");
        EXPECT_EQ(m->hovered, c.entry);
        EXPECT_EQ(m->nameDisplay->text, c.name);
        EXPECT_TRUE(m->hoverImage->isVisible());
        m->looseFocus();
    }
}

TEST_F(GridTest, OrderHoverAtTheBottomEdgeIsTheLastRow) {
    // 557 is the last pixel of the order control, and 558, just below it, must still give row 5,
    // not a seventh row.
    run("move 100 557\nwait 30\n");  // the order control's bottom edge (258 + 300 - 1)
    EXPECT_EQ(grid()->orderHoverRow, 5);
    run("move 100 558\nwait 30\n");
    EXPECT_EQ(grid()->orderHoverRow, 5);
    run("move 100 260\nwait 30\n");
    EXPECT_EQ(grid()->orderHoverRow, 0);
}

// ---- The user-edit panel

class PanelDouble : public ZMUserEditPanel {
public:
    // A panel at a fixed rectangle with the three tagged children the grid places. It starts
    // hidden.
    explicit PanelDouble(ZMFrame* frame) : ZMUserEditPanel(CRect(156, 245, 940, 555), nullptr, 1004, frame) {
        for (int tag : {kTagClose, kTagFlap, kTagCover}) {
            auto* child = new ZMImage(CRect(0, 0, 31, 17), nullptr, tag, frame, nullptr, nullptr);
            addControl(child, 0, 0);
        }
        setVisible(false);
    }
    // Records each slot the grid asks for and ignores force, so the test can check which slots
    // were set up.
    void setupCustom(float slot, bool force) override {
        (void)force;
        calls.push_back(slot);
    }
    std::vector<float> calls;
};

TEST_F(GridTest, LaneSelectOpensMovesAndClosesThePanel) {
    // The grid uses this panel double in place of its own.
    auto* panel = new PanelDouble(frame());
    grid()->setUserEditPanel(panel);
    // Opening lane 2 must hand this 3 to setupCustom.
    panel->lastSlot[2] = 3.f;
    struct Case {
        int lane;
        int u;
        bool open;
    };
    // Filter opens lane 2 and FX2 opens lane 4. Selecting FX2 again closes the panel, leaving -1.
    const Case cases[] = {{kFilter, 2, true}, {kFX2, 4, true}, {kFX2, -1, false}};
    for (const auto& c : cases) {
        const CRect s = grid()->laneSelect(c.lane)->getViewSize();
        run("click " + std::to_string(s.left + 10) + " " + std::to_string(s.top + 8) + "\nwait 30\n");
        EXPECT_EQ(engine().customViewLane.load(), c.u) << c.lane;
        EXPECT_EQ(panel->isVisible(), c.open);
        // The order control takes no mouse input while the panel is open.
        EXPECT_EQ(grid()->orderControl->getMouseEnabled(), !c.open);
        if (c.open) {
            EXPECT_EQ(panel->lane, c.u);
            const int y = 50 * rowOf(c.lane);
            // The close button goes to (172, 50 × row + 270), and the flap to (156, 50 × row +
            // 254), one pixel lower on the last row.
            EXPECT_EQ(panel->getControlByTag(ZMUserEditPanel::kTagClose)->getViewSize().getTopLeft(),
                      CPoint(172, y + 270));
            const bool last = rowOf(c.lane) == 5;
            EXPECT_EQ(panel->getControlByTag(ZMUserEditPanel::kTagFlap)->getViewSize().getTopLeft(),
                      CPoint(156, y + (last ? 255 : 254)));
            // The cover shows only on the last row, at frame 4 × u.
            EXPECT_EQ(panel->getControlByTag(ZMUserEditPanel::kTagCover)->isVisible(), last);
            if (last) {
                EXPECT_EQ(panel->coverFrame, 4.f * c.u);
            }
        }
    }
    // One setup call per opening: 3 for lane 2 and 0 for lane 4. Closing adds none.
    EXPECT_EQ(panel->calls, (std::vector<float>{3.f, 0.f}));
    // A click no child takes closes the panel.
    grid()->setupCustomView(1);
    // (70, 300) hits no panel child, so the click closes the panel and stops the audition.
    run("click 70 300\nwait 30\n");
    EXPECT_EQ(engine().customViewLane.load(), -1);
    EXPECT_FALSE(panel->isVisible());
    // The grid is detached first, so it holds no pointer to the panel when forget is called.
    grid()->setUserEditPanel(nullptr);
    panel->forget();
}

TEST_F(GridTest, ClosingTheEditorStopsTheAudition) {
    // Lane 3 is auditioning before the editor closes.
    grid()->setupCustomView(3);
    EXPECT_EQ(engine().customViewLane.load(), 3);
    h.editor()->close();
    // Closing the editor resets the audition lane to -1.
    EXPECT_EQ(engine().customViewLane.load(), -1);
}

}  // namespace
