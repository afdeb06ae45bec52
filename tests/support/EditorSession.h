#pragma once
// One plug-in instance in the AAX stand-in host with its editor open on a
// headless view, timers on a clock that moves only when a script waits:
// the same session `stepcairn snapshot` runs its scripts in, inside the test
// process so the editor's objects can be read beside the pictures.
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostEditorCommands.h"
#include "Host/HostEditorScript.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/SnapshotRuns.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class EditorSessionTest : public ::testing::Test {
protected:
    void SetUp() override { previous = OSRunLoop::installMain(&loop); }
    void TearDown() override {
        if (instance) {
            instance->closeEditor();
            instance.reset();
        }
        OSRunLoop::installMain(previous);
    }

    void start() {
        std::string error;
        ASSERT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions));
        instance = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
        ASSERT_TRUE(instance) << error;
        instance->setSampleRate(44100.0);
        ASSERT_EQ(kAAXSuccess, instance->initialize());
        ASSERT_EQ(kAAXSuccess, instance->openEditor());
        session.emplace(*instance, clock, loop, 0.f);
    }
    ZMUniClient& client() { return *dynamic_cast<ZODIRWrapperParameters&>(instance->effect()).client(); }
    ZMUniClientEditor& editor() { return *client().getUniEditor(); }
    ZMFrame& frame() { return *editor().getZMFrame(); }
    VSTGUI::HostView& view() { return *instance->viewContainer().parent().view; }
    AAX_CEffectGUI& gui() { return *instance->editor(); }
    AEffect* effect() { return client().getAeffect(); }
    void run(const std::string& script) {
        std::vector<HostScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(parseEditorScript(script, commands, error)) << error;
        ASSERT_TRUE(runEditorScript(commands, *session, error)) << error;
    }
    std::string lastCommand() {
        const std::size_t n = client().undoList.getNumCommands();
        return n == 0 ? std::string() : client().undoList.getCommand(n - 1)->getName();
    }
    // The view's picture as the script's "snapshot" writes it.
    std::unique_ptr<VSTGUI::COffscreenContext> look() {
        const std::string path = env.folders.scratch() + "/look.png";
        std::string error;
        EXPECT_TRUE(session->snapshot(path, error)) << error;
        return loadPng(path);
    }

    UniClientEnvironment env;
    HostSteppedClock clock;
    OSRunLoop loop{clock};
    OSRunLoop* previous = nullptr;
    AAXHostCollection collection;
    std::unique_ptr<AAXHostInstance> instance;
    std::optional<HostHeadlessSession> session;
};

// "x y" of a script line.
inline std::string scriptPoint(double x, double y) {
    return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
}

}  // namespace testsupport
