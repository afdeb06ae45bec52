#pragma once
// The editor commands of `stepcairn`:
//   edit [--load-state F] [--save-state F]: a stereo instance's editor in a
//     window titled "Stepcairn" (its events, the main run loop and a 30 ms
//     view timer pumped together); its file panels are the desktop's dialog
//     program, its notices and questions the desktop's message program (and
//     one line each on standard error), and its links go to xdg-open
//     (Platform/OS); closing the window saves the state when asked, else
//     says when the state changed since it was last kept (opened, or a
//     preset saved or loaded since), and ends with 0 once the last notice
//     was read; a first SIGINT or SIGTERM ends the session the same way but
//     says it on standard error alone and ends with 130 or 143, and a
//     signal while the session ends ends the program at once. Without a
//     display, one line and 1. A --save-state that is the program itself
//     (2) or a folder (1) is refused before anything opens. Nothing
//     processes audio here.
//   snapshot --out F.png [--load-state F] [--script F] [--zoom Z]
//     [--save-state F]: the editor drawn headless on a controlled clock
//     after the script, written as a PNG of the scaled size (through a
//     temporary file); Z, a listed zoom factor, scales only the picture (no
//     preference is written); the state after the script saved when asked.
//     Usage errors (2) before any work: an --out (or a script's snapshot
//     file) not ending in ".png" in any case, unless it is a device or
//     FIFO; an --out that is the file of --load-state, --save-state or
//     --script, or a --save-state that is the script. A script that is a
//     folder is a failure (1).
// Both run at 44100 Hz and 120 BPM with the transport stopped. Before the
// product's instance is made, both write the factory presets a fresh user
// lacks (ZODIRWriteFactoryContent; a failure is one warning line).
#include "Host/HostOptionTable.h"
#include "Host/HostEditorScript.h"
#include "Platform/AAX/AAX_Description.h"
#include "Platform/OS/OSClock.h"
#include "Platform/OS/OSRunLoop.h"
#include "Platform/VSTGUI/HostView.h"

#include <memory>
#include <string>

// A window on the display, as the host's window system gives it.
class HostEditorWindow {
public:
    virtual ~HostEditorWindow() = default;
    // [main] False with a one-line reason when there is no display.
    virtual bool openDisplay(std::string* error) = 0;
    // [main] Makes and shows the window.
    virtual bool create(const char* title, int width, int height, std::string* error) = 0;
    virtual VSTGUI::HostNativeParent* parent() = 0;
    // [main] Handles the events of up to timeoutMs.
    virtual void pump(int timeoutMs) = 0;
    // [main] The same while a dialog program is up: the window is kept drawn
    // and a close request noted; pointer, keys and drops are turned away.
    virtual void pumpWithoutInput(int timeoutMs) = 0;
    virtual bool closeRequested() const = 0;
};

using HostEditorWindowFactory = std::unique_ptr<HostEditorWindow> (*)();

// [main] The program's window system (none: `edit` reports no display).
void setHostEditorWindowFactory(HostEditorWindowFactory factory);

class AAXHostInstance;
class ZMUniClient;

// [main] The product's plug-in object behind the instance, or null (another
// package's).
ZMUniClient* hostPluginOf(AAXHostInstance& instance);

// A clock that moves only when told to (the snapshot's).
class HostSteppedClock final : public OSClock {
public:
    std::int64_t nowMicroseconds() const override { return now; }
    std::int64_t now = 0;
};

// A script's session on an instance's headless editor: waiting steps the
// clock from one due timer to the next (the run loop's and the 30 ms view
// timer), so timers fire at their own times; snapshots write the picture.
class HostHeadlessSession final : public HostScriptSession {
public:
    // [main] pictureScale 0: the editor's.
    HostHeadlessSession(AAXHostInstance& instance, HostSteppedClock& clock, OSRunLoop& loop, float pictureScale);
    VSTGUI::HostView* view() override;
    std::int64_t nowMs() override { return clock.now / 1000; }
    void wait(int ms) override;
    bool snapshot(const std::string& path, std::string& error) override;

private:
    AAXHostInstance& instance;
    HostSteppedClock& clock;
    OSRunLoop& loop;
    float pictureScale;
    std::int64_t nextViewTick;
};

struct HostEditorOutcome {
    int status = 0;
    std::string message;
};

// [main] The commands; the outcome's message is the failure line.
HostEditorOutcome runEditCommand(const HostOptions& options, AAX_RegistrationEntry entry);
HostEditorOutcome runSnapshotCommand(const HostOptions& options, AAX_RegistrationEntry entry);

// [any] The zoom factors --zoom takes (the editor's list).
bool isListedZoomFactor(double factor);
