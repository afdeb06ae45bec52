#pragma once
// A top-level X11 window that hosts an editor: it opens the display (the
// main screen becomes the root window's size), makes the window with a
// title (also as _NET_WM_NAME), the program's WM_CLASS and size hints that
// keep it at the editor's size (minimum = maximum, renewed when the editor
// resizes it), takes its events with detectable key auto-repeat and hands them to
// the host view living on it, takes drops by XDND (file URLs as file items,
// text as one item), and notices the window manager's close request
// (WM_DELETE_WINDOW). Its native parent makes X11 host views that draw with
// cairo-xlib and gives them the window's clipboard (X11Clipboard).
// Keys are typed through the desktop's input method, else Xlib's own (dead
// keys and Compose in the locale's table); without any, through the keysym.
#include "Platform/VSTGUI/HostView.h"
#include "Platform/VSTGUI/X11/X11Clipboard.h"

#include <memory>
#include <string>

namespace VSTGUI {

class X11Window {
public:
    X11Window();
    // [main] Destroys the window and closes the display.
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    // [main] Opens the display named by DISPLAY and its input method (the
    // process's character type becomes UTF-8 for it); false with a reason.
    bool openDisplay(std::string* error);
    // [main] Makes and maps the window (width x height pixels, at least 1).
    bool createWindow(const char* title, int width, int height, std::string* error);
    // [main] The parent the editor opens on (a window parent once created).
    HostNativeParent* parent() { return &nativeParent; }

    // [main] Waits up to timeoutMs for events and handles every pending one;
    // then redraws what the host view invalidated. Without takeInput (while a
    // dialog of another program is up) pointer and key events and drops are
    // turned away: the window is only kept drawn, and a close request noted.
    void pump(int timeoutMs, bool takeInput = true);
    bool closeRequested() const { return closing; }

    void* display() const;
    unsigned long window() const;
    // [main] Whether the window's keys go through an input method (else
    // through their keysyms alone: no dead keys, no Compose).
    bool typesThroughInputMethod() const;
    // [main] The window's selections (null before the window exists).
    X11Clipboard* clipboard() const { return selections.get(); }

private:
    struct State;
    std::unique_ptr<State> state;
    std::unique_ptr<X11Clipboard> selections;
    HostNativeParent nativeParent;
    bool closing = false;
};

}  // namespace VSTGUI
