#pragma once
// The host view in an X11 window: the frame's picture painted into the
// window at the editor's scale with cairo-xlib, and the kit's cursors.
#include "Platform/VSTGUI/HostView.h"

namespace VSTGUI {

class X11HostView : public HostView {
public:
    // [main] On a window parent (display and window set).
    X11HostView(CFrame* frame, HostNativeParent* parent);
    ~X11HostView() override;

    // [main] The factory a window parent names.
    static HostView* create(CFrame* frame, HostNativeParent* parent);

protected:
    void present(const CRect& rect) override;
    void showCursor(int type) override;

private:
    void* surface = nullptr;  // the window's cairo surface
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    unsigned long cursorHandle = 0;
};

}  // namespace VSTGUI
