// The grid's undo commands: a step list's edit row and the lane order.
#include "Stepcairn/Plugin/Editor/ZMGridCommands.h"

#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using testsupport::makeUniClient;
using testsupport::UniClientEnvironment;

namespace {

// Each test gets a fresh client. loop() is the engine's kLoop step list, row() reads the 16 values
// of one row, and fill() writes (base + i) mod 26 into the edit row, so base 1 gives 1 to 16.
struct CommandTest : ::testing::Test {
    UniClientEnvironment env;
    testsupport::UniClientPtr client = makeUniClient();
    ZMListLine& loop() { return client->engine.stepLists[ZMGridwarpEngine::kLoop]; }
    std::array<float, 16> row(ZMListLine& l, unsigned long r) {
        std::array<float, 16> v{};
        for (unsigned long i = 0; i < 16; ++i)
            v[i] = l.getValue(r, i);
        return v;
    }
    void fill(ZMListLine& l, float base) {
        for (unsigned long i = 0; i < 16; ++i)
            l.setValue(l.editRow, i, static_cast<float>((static_cast<int>(base) + i) % 26));
    }
};

TEST_F(CommandTest, ListLineUndoesAndRedoesThroughTheUndoList) {
    fill(loop(), 1);
    const auto old = row(loop(), 0);
    // The command is built before the edit so it holds row 0's old values. copy2New then takes the
    // new ones and answers true because column 3 changed. The test never deletes the command.
    auto* command = new ZMCommandListLine(&loop());
    loop().setValue(0, 3, 11.0f);
    ASSERT_TRUE(command->copy2New());
    client->undoList.addCommand(command);
    EXPECT_STREQ(command->getName(), "ListLine Undo Point");
    EXPECT_TRUE(command->needReInit());

    // Undo puts the old row back, and redo brings the 11 back into column 3.
    EXPECT_TRUE(client->undoList.undo(client.get()).done);
    EXPECT_EQ(row(loop(), 0), old);
    EXPECT_TRUE(client->undoList.redo(client.get()).done);
    EXPECT_EQ(loop().getValue(0, 3), 11.0f);
}

// The values go to the list's current edit row, whichever row that is now.
TEST_F(CommandTest, ListLineUndoWritesIntoTheCurrentEditRow) {
    ZMListLine list(nullptr);
    list.listSize = 26;
    ASSERT_TRUE(list.init(16, 2));
    fill(list, 5);
    const auto before = row(list, 0);
    ZMCommandListLine command(&list);
    list.setValue(0, 0, 25.0f);
    ASSERT_TRUE(command.copy2New());
    // The edit row moves to 1 after the capture, so undo writes the old values into row 1 while
    // row 0 keeps its 25.
    list.editRow = 1;
    ASSERT_TRUE(command.undo(client.get()));
    EXPECT_EQ(row(list, 1), before);
    EXPECT_EQ(list.getValue(0, 0), 25.0f);  // the old edit row keeps the edit
}

TEST_F(CommandTest, ListLineWithoutChangeAnswersFalseAndStillUndoesAndRedoes) {
    fill(loop(), 7);
    const auto values = row(loop(), 0);
    auto* command = new ZMCommandListLine(&loop());
    // With no change made, copy2New answers false. The command is still added, undo and redo still
    // report done, and the cursor ends at 1.
    EXPECT_FALSE(command->copy2New());
    client->undoList.addCommand(command);
    EXPECT_TRUE(client->undoList.undo(client.get()).done);
    EXPECT_EQ(row(loop(), 0), values);
    EXPECT_TRUE(client->undoList.redo(client.get()).done);
    EXPECT_EQ(row(loop(), 0), values);
    EXPECT_EQ(client->undoList.getCursor(), 1u);
}

TEST_F(CommandTest, OrderUndoRestoresAndRedoReapplies) {
    ZMGridwarpEngine& engine = client->engine;
    const int start[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(engine.setLaneOrder(start));
    // The command takes the order at construction, so a redo before any undo has nothing to apply
    // and answers false.
    auto* command = new ZMCommandRememberOrder(&engine);
    EXPECT_FALSE(command->redo(client.get()));  // nothing taken yet
    // Each lane moves one place left, and the first lane goes to the end.
    const int moved[6] = {1, 2, 3, 4, 5, 0};
    ASSERT_TRUE(engine.setLaneOrder(moved));
    client->undoList.addCommand(command);
    EXPECT_STREQ(command->getName(), "Order");

    int now[6];
    ASSERT_TRUE(client->undoList.undo(client.get()).done);
    engine.getLaneOrder(now);
    EXPECT_EQ(std::to_array(now), std::to_array(start));
    ASSERT_TRUE(client->undoList.redo(client.get()).done);
    engine.getLaneOrder(now);
    EXPECT_EQ(std::to_array(now), std::to_array(moved));
}

}  // namespace
