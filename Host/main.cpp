// The command-line host `stepcairn`: runs the plug-in package linked into it.
#include "Host/HostCommandLine.h"
#include "Host/HostEditorCommands.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/X11/X11Window.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace {

// The editor's window on the X display.
class X11EditorWindow final : public HostEditorWindow {
public:
    bool openDisplay(std::string* error) override { return window.openDisplay(error); }
    bool create(const char* title, int width, int height, std::string* error) override {
        return window.createWindow(title, width, height, error);
    }
    VSTGUI::HostNativeParent* parent() override { return window.parent(); }
    void pump(int timeoutMs) override { window.pump(timeoutMs); }
    void pumpWithoutInput(int timeoutMs) override { window.pump(timeoutMs, false); }
    bool closeRequested() const override { return window.closeRequested(); }

private:
    VSTGUI::X11Window window;
};

std::unique_ptr<HostEditorWindow> makeWindow() {
    return std::make_unique<X11EditorWindow>();
}

}  // namespace

// Xlib keeps process-wide tables for the life of the process that no call
// frees (its locale and input-method database, the keyboard map that key
// lookups load), and cairo's Xlib backend keeps per-display records that
// outlive the surfaces drawn on the window (32 bytes each, from a library
// without symbols, so they are named by the library); the leak check of
// sanitizer builds leaves exactly those. Only this program links them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_XlcCreateLC\n"
           "leak:_XlcDefaultLoader\n"
           "leak:_XimOpenIM\n"
           "leak:XkbGetMap\n"
           "leak:_XkbReadGetMapReply\n"
           "leak:XkbSetDetectableAutoRepeat\n"
           "leak:libcairo.so\n";
}

int main(int argc, char** argv) {
    // [main] The editor's pictures come from the styled set of this build
    // tree unless $STEPCAIRN_RESOURCES names another folder.
    if (const char* folder = std::getenv("STEPCAIRN_RESOURCES"); folder == nullptr || *folder == '\0')
        VSTGUI::CBitmap::setResourceFolders({STEPCAIRN_STYLED_PICTURES});
    setHostEditorWindowFactory(&makeWindow);
    return HostCommandLine::run(argc, argv, &GetEffectDescriptions, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
