#pragma once
// An open product editor for tests: a plug-in object built in a
// UniClientEnvironment (its run loop drives the editor's timer), the
// identifiable pictures (every pixel names its picture and source row), a
// 1920 x 1080 screen and the editor open on a headless host view. Input
// goes through the host view as a window's would, or through the editor
// scripts of `stepcairn snapshot`.
//
//   testsupport::EditorHarness h;
//   h.run("click 100 600\nwait 50\n");
//   EXPECT_EQ(1002, h.pictureAt(10, 300).id);
#include "Host/HostEditorScript.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/HostView.h"
#include "Platform/VSTGUI/ZMResizeHelper.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/UniClientHarness.h"

#include <string>
#include <vector>

namespace testsupport {

class EditorHarness : public HostScriptSession {
public:
    EditorHarness() {
        VSTGUI::CBitmap::setResourceFolders({std::string(STEPCAIRN_BINARY_DIR) + "/pictures/identifiable"});
        VSTGUI::setMainScreenSize(1920, 1080);
        client = makeUniClient();
        editor()->open(&parent, nullptr);
        view()->redraw(true);
    }
    ~EditorHarness() override {
        client.reset();
        VSTGUI::CBitmap::setResourceFolders({});
    }

    ZMUniClientEditor* editor() const { return client->getUniEditor(); }

    // HostScriptSession.
    VSTGUI::HostView* view() override { return parent.view; }
    std::int64_t nowMs() override { return env.loop.now() / 1000; }
    void wait(int milliseconds) override {
        // The host's 30 ms view timer runs beside the editor's own.
        for (int left = milliseconds; left > 0; left -= 30) {
            env.loop.runFor(static_cast<std::int64_t>(left < 30 ? left : 30) * 1000);
            editor()->idle();
        }
        view()->redraw();
    }
    bool snapshot(const std::string& path, std::string& error) override {
        (void)path;
        error = "no pictures in tests";
        return false;
    }

    // Runs an editor script; false with the runner's reason in error.
    bool run(const std::string& script, std::string* error = nullptr) {
        std::vector<HostScriptCommand> commands;
        std::string why;
        const bool ok = parseEditorScript(script, commands, why) && runEditorScript(commands, *this, why);
        if (error != nullptr)
            *error = why;
        return ok;
    }

    // One idle tick of the editor and a redraw, then the picture (id from
    // 1000) and source row at an unscaled point; id -1 where no picture is.
    PictureSpot pictureAt(int x, int y) {
        editor()->idle();
        view()->redraw(true);
        const VSTGUI::CColor c = view()->frameImage().getPixel(x, y);
        if (c.alpha != 255)
            return {-1, -1};
        PictureSpot spot = decodePicturePixel(PicturePixel{c.red, c.green, c.blue});
        spot.id += 1000;
        return spot;
    }

    UniClientEnvironment env;
    UniClientPtr client;
    VSTGUI::HostNativeParent parent;
};

}  // namespace testsupport
