#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/OS/OSFilePanel.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using testsupport::makeUniClient;
using testsupport::UniClientEnvironment;

namespace {

constexpr std::int64_t ms(std::int64_t v) { return v * 1000; }

struct EditorTest : ::testing::Test {
    UniClientEnvironment env;
    testsupport::UniClientPtr client = makeUniClient();
};

// An editor whose timer steps are counted and, on request, fail.
class CountingEditor : public ZMUniClientEditor {
public:
    enum class Failure { none, standard, other };
    CountingEditor(ZMUniClient* client, int& steps, Failure failure = Failure::none)
        : ZMUniClientEditor(client), steps(steps), failure(failure) {}

protected:
    void timerStep() override {
        ++steps;
        ZMUniClientEditor::timerStep();
        if (failure == Failure::standard) throw std::runtime_error("broken view");
        if (failure == Failure::other) throw 42;
    }

private:
    int& steps;
    Failure failure;
};

} // namespace

TEST_F(EditorTest, ThePlugInsEditorRunsA25msTimerFromItsConstruction) {
    ZMUniClientEditor* editor = client->getUniEditor();
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(editor, client->getEditor());
    EXPECT_EQ(editor, client->hostEditor);
    EXPECT_EQ(editor, vstEditorOf(client.get()));
    EXPECT_EQ(client.get(), editor->getClient());
    EXPECT_EQ(client.get(), editor->getEffect());
    EXPECT_TRUE(editor->getTimer().isRunning());
    EXPECT_EQ(25, editor->getTimer().getInterval());
    EXPECT_EQ(editor, editor->getTimer().getReceiver());
    EXPECT_EQ(-1, editor->pendingRemoteStoreSlot.load());
    EXPECT_FALSE(editor->deferredLoadRequested.load());
    EXPECT_FALSE(editor->textFocus);
    EXPECT_FALSE(editor->fileDialogOpen);

    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(0, rect->top);
    EXPECT_EQ(0, rect->left);
    EXPECT_EQ(640, rect->bottom);
    EXPECT_EQ(1024, rect->right);

    // Ticks of the real editor do nothing visible without a window.
    EXPECT_EQ(4, env.loop.runFor(ms(100)));
    EXPECT_TRUE(env.messages.messages.empty());
}

TEST_F(EditorTest, PumpingTheLoop100msGivesFourStepsAndNoneAfterDestruction) {
    int steps = 0;
    auto editor = std::make_unique<CountingEditor>(client.get(), steps);
    env.loop.runFor(ms(100));
    EXPECT_EQ(4, steps);
    editor.reset();
    env.loop.runFor(ms(100));
    EXPECT_EQ(4, steps);
}

TEST_F(EditorTest, AFailingTimerStepIsReportedAndTheTimerGoesOn) {
    for (CountingEditor::Failure failure : {CountingEditor::Failure::standard, CountingEditor::Failure::other}) {
        env.messages.messages.clear();
        int steps = 0;
        CountingEditor editor(client.get(), steps, failure);
        env.loop.runFor(ms(50));
        EXPECT_EQ(2, steps);
        ASSERT_EQ(2u, env.messages.messages.size());
        EXPECT_EQ("ZMUniClient crashed in onTimer()", env.messages.messages[0].text);
        EXPECT_EQ("Stepcairn", env.messages.messages[0].title);
        EXPECT_TRUE(editor.getTimer().isRunning());
        env.loop.runFor(ms(25));
        EXPECT_EQ(3, steps);
    }
}

TEST_F(EditorTest, WithoutAWindowOpenUpdateIdleDrawAndAboutDoNothing) {
    ZMUniClientEditor* editor = client->getUniEditor();
    int view = 0;
    EXPECT_FALSE(editor->open(&view, nullptr));
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(nullptr, editor->getSystemWindow());
    editor->update();
    editor->idle();
    ERect area{0, 0, 10, 10};
    editor->draw(&area);
    editor->draw(nullptr);
    OSDocumentOpen::clearRequests();
    client->openAbout();
    editor->showAbout();
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(OSDocumentOpen::requests().empty());
    EXPECT_TRUE(env.messages.messages.empty());
}

TEST_F(EditorTest, HelpOpensTheManualBelowTheInstallFolder) {
    struct Case { std::optional<std::string> installPath; std::string manual; };
    const Case cases[] = {
        {std::nullopt, "/Applications/Orvane Audio/Stepcairn/Manual"},  // as written on first use
        {"/opt/stepcairn", "/opt/stepcairn/Manual"},
        {"/opt/stepcairn/", "/opt/stepcairn/Manual"},
        {"", "Manual"},
    };
    for (const Case& c : cases) {
        if (c.installPath) ZMRegistry("Stepcairn").setkeyvalue("installpath", c.installPath->c_str());
        OSDocumentOpen::clearRequests();
        client->openHelp();
        EXPECT_EQ(std::vector<std::string>{c.manual}, OSDocumentOpen::requests());
    }
    OSDocumentOpen::clearRequests();
}

TEST_F(EditorTest, TheFileDialogFlagIsRaisedWhileASavePanelIsOpen) {
    ZMUniClientEditor* editor = client->getUniEditor();
    std::vector<bool> seen;
    OSFilePanel::Responder previous =
        OSFilePanel::setResponder([&](const OSFilePanelRequest&) -> std::optional<std::string> {
            seen.push_back(editor->fileDialogOpen);
            return std::string("/tmp/chosen.zmS");
        });

    ZMFileChooser chooser(client.get(), "Stepcairn Preset", "zmS");
    std::string path;
    EXPECT_TRUE(chooser.save(path, "notset", "Save Preset", "Default"));
    EXPECT_FALSE(editor->fileDialogOpen);
    char buffer[kZMDialogPathSize] = "/tmp/";
    EXPECT_TRUE(chooser.save(buffer, "zmS", nullptr, "Default"));
    EXPECT_FALSE(editor->fileDialogOpen);
    EXPECT_TRUE(chooser.load(path, "notset"));  // open panels leave the flag alone
    EXPECT_EQ((std::vector<bool>{true, true, false}), seen);

    OSFilePanel::setResponder(previous);
}

TEST_F(EditorTest, TheDestructorStopsTheTimerAndClearsTheViews) {
    static char head, main;
    int steps = 0;
    auto* editor = new CountingEditor(client.get(), steps);
    EXPECT_EQ(2u, env.loop.loop.timerCount());
    client->systemInfo.headView = reinterpret_cast<QXHead*>(&head);
    client->systemInfo.mainView = reinterpret_cast<QXMain*>(&main);
    delete editor;
    EXPECT_EQ(1u, env.loop.loop.timerCount());
    EXPECT_EQ(nullptr, client->systemInfo.headView);
    EXPECT_EQ(nullptr, client->systemInfo.mainView);
    EXPECT_EQ(client->getUniEditor(), client->systemInfo.editor);  // the plug-in's own editor stays
}
