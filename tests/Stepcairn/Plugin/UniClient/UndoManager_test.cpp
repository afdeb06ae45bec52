/*
 * Tests the undo list on its own, using commands that log each call made to them and their own
 * deletion. The list keeps a cursor that counts the applied commands. Undo moves the cursor down
 * and redo moves it up, but only when the command agrees. A push after undoing deletes the undone
 * commands, and clearing or destroying the list deletes everything it holds, newest first.
 */
#include "Stepcairn/Plugin/UniClient/UndoManager.h"

#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A command that logs what the list asks of it, and its destruction.
class LoggingCommand : public ZMCommandBase {
public:
    // log is held by reference, so its entries outlive the command and can show its deletion.
    LoggingCommand(std::vector<std::string>& log, std::string name, bool reInit = false)
        : log(log),
          name(std::move(name)),
          reInit(reInit) {}
    ~LoggingCommand() override { log.push_back("delete " + name); }

    // Setting refuse makes undo and redo answer false while still logging the call.
    bool undo(ZMUniClient*) override {
        log.push_back("undo " + name);
        return !refuse;
    }
    bool redo(ZMUniClient*) override {
        log.push_back("redo " + name);
        return !refuse;
    }
    // needReInit logs as well, so the tests can see that it is asked after a step and not when
    // there is nothing to step.
    bool needReInit() const override {
        log.push_back("needReInit " + name);
        return reInit;
    }
    const char* getName() const override { return name.c_str(); }

    std::vector<std::string>& log;
    std::string name;
    bool reInit;
    bool refuse = false;
};

struct UndoListTest : ::testing::Test {
    std::vector<std::string> log;
    UndoManager list;

    // The list takes ownership of the command; the raw pointer is handed back only so a test can
    // flip refuse.
    LoggingCommand* push(const char* name, bool reInit = false) {
        auto* command = new LoggingCommand(log, name, reInit);
        list.addCommand(command);
        return command;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (std::size_t i = 0; i < list.getNumCommands(); ++i)
            result.push_back(list.getCommand(i)->getName());
        return result;
    }
};

}  // namespace

TEST_F(UndoListTest, APushAfterUndoingDiscardsTheUndoneCommandsNewestFirst) {
    push("A");
    push("B");
    push("C");
    EXPECT_EQ(3u, list.getCursor());
    EXPECT_TRUE(list.undo(nullptr).done);
    EXPECT_TRUE(list.undo(nullptr).done);
    EXPECT_EQ(1u, list.getCursor());
    log.clear();
    push("D");
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), names());
    EXPECT_EQ(2u, list.getCursor());
    // C, the newest undone command, is deleted before B.
    EXPECT_EQ((std::vector<std::string>{"delete C", "delete B"}), log);
    EXPECT_FALSE(list.canRedo());
}

TEST_F(UndoListTest, UndoAndRedoMoveTheCursorAndAskNeedReInitAfterTheStep) {
    EXPECT_FALSE(list.undo(nullptr).done);  // empty list
    EXPECT_FALSE(list.redo(nullptr).done);
    EXPECT_TRUE(log.empty());
    push("A", true);
    push("B", false);
    EXPECT_FALSE(list.redo(nullptr).done);  // nothing undone yet
    EXPECT_TRUE(log.empty());

    enum Op { Undo, Redo };
    struct Case {
        Op op;
        bool done;
        bool reInit;
        std::uint32_t cursor;
        std::vector<std::string> calls;
    };
    // Each row gives the outcome of one step. The steps undo B then A, fail to undo at 0, redo A
    // then B, and fail to redo at 2.
    const Case cases[] = {
        {Undo, true, false, 1, {"undo B", "needReInit B"}},
        {Undo, true, true, 0, {"undo A", "needReInit A"}},
        {Undo, false, false, 0, {}},
        {Redo, true, true, 1, {"redo A", "needReInit A"}},
        {Redo, true, false, 2, {"redo B", "needReInit B"}},
        {Redo, false, false, 2, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        log.clear();
        const UndoManager::Step step = c.op == Undo ? list.undo(nullptr) : list.redo(nullptr);
        EXPECT_EQ(c.done, step.done) << n;
        EXPECT_EQ(c.reInit, step.needReInit) << n;
        EXPECT_EQ(c.cursor, list.getCursor()) << n;
        EXPECT_EQ(c.calls, log) << n;
        // With two commands, undo is possible while the cursor is above 0 and redo while it is
        // below 2.
        EXPECT_EQ(c.cursor > 0, list.canUndo()) << n;
        EXPECT_EQ(c.cursor < 2, list.canRedo()) << n;
        ++n;
    }
}

TEST_F(UndoListTest, ARefusedStepKeepsTheCursor) {
    push("A");
    LoggingCommand* b = push("B", true);
    b->refuse = true;
    const UndoManager::Step refused = list.undo(nullptr);
    EXPECT_FALSE(refused.done);
    // A refused undo reports no reinit, even though B asks for one.
    EXPECT_FALSE(refused.needReInit);
    EXPECT_EQ(2u, list.getCursor());
    b->refuse = false;
    ASSERT_TRUE(list.undo(nullptr).done);
    b->refuse = true;
    // A refused redo likewise keeps the cursor at 1 and keeps both commands.
    EXPECT_FALSE(list.redo(nullptr).done);
    EXPECT_EQ(1u, list.getCursor());
    EXPECT_EQ(2u, list.getNumCommands());
}

TEST_F(UndoListTest, ClearingAndDestructionDeleteNewestFirst) {
    {
        UndoManager owner;
        for (const char* name : {"A", "B", "C"})
            owner.addCommand(new LoggingCommand(log, name));
        owner.undo(nullptr);
        log.clear();
    }
    EXPECT_EQ((std::vector<std::string>{"delete C", "delete B", "delete A"}), log);

    push("D");
    push("E");
    log.clear();
    list.clear();
    EXPECT_EQ((std::vector<std::string>{"delete E", "delete D"}), log);
    EXPECT_EQ(0u, list.getCursor());
    EXPECT_EQ(0u, list.getNumCommands());
    // A null command is not added.
    list.addCommand(nullptr);
    EXPECT_EQ(0u, list.getNumCommands());
}
