#pragma once
// The editor commands of `stepcairn`:
//   edit [--load-state F] [--save-state F]: a stereo instance's editor in a
//     window titled "Stepcairn" (its events, the main run loop and a 30 ms
//     view timer pumped together); closing the window saves the state when
//     asked and ends with 0; without a display, one line and 1.
//   snapshot --out F.png [--load-state F] [--script F] [--zoom Z]: the
//     editor drawn headless on a controlled clock after the script, written
//     as a PNG of the scaled size (through a temporary file); Z, a listed
//     zoom factor, scales only the picture (no preference is written).
// Both run at 44100 Hz and 120 BPM with the transport stopped.
#include "Host/HostOptionTable.h"
#include "Platform/AAX/AAX_Description.h"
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
    virtual bool closeRequested() const = 0;
};

using HostEditorWindowFactory = std::unique_ptr<HostEditorWindow> (*)();

// [main] The program's window system (none: `edit` reports no display).
void setHostEditorWindowFactory(HostEditorWindowFactory factory);

struct HostEditorOutcome {
    int status = 0;
    std::string message;
};

// [main] The commands; the outcome's message is the failure line.
HostEditorOutcome runEditCommand(const HostOptions& options, AAX_RegistrationEntry entry);
HostEditorOutcome runSnapshotCommand(const HostOptions& options, AAX_RegistrationEntry entry);

// [any] The zoom factors --zoom takes (the editor's list).
bool isListedZoomFactor(double factor);
