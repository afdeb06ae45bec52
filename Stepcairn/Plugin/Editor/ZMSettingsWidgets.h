#pragma once
// The settings dialog's small parts: an invisible bar that drags a dialog
// around the window (never past the frame's edges), the three-piece box
// behind each drop-down opener, and the draw callbacks of its openers and
// option switches.
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"

#include <cstdint>

class ZMViewContainer;

class ZMContainerMover : public ZMControl {
public:
    // [main] Draws nothing; the owner sets target.
    ZMContainerMover(CRect size, CControlListener* listener, int tag, ZMFrame* frame);

    // [main] A press inside the mouseable area starts a drag of the target.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Moves the target with the pointer, kept inside the frame.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    std::int64_t grabOffset[2] = {0, 0};
    std::int64_t targetSize[2] = {0, 0};
    bool dragging = false;
    ZMViewContainer* target = nullptr;
};

class ZMBoxDrawer : public ZMControl {
public:
    // [main] No background.
    ZMBoxDrawer(CRect size, CControlListener* listener, int tag, ZMFrame* frame);

    // [main] The caps at both ends and the middle tiled between them, the
    // last tile cut; a tile without width draws nothing.
    void draw(CDrawContext* context) override;

    CBitmap* leftCap = nullptr;
    CBitmap* middleTile = nullptr;
    CBitmap* rightCap = nullptr;
};

// [main] The openers of the track and zoom menus: icon and text (data unused).
void entryDrawTrackOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                          void* data);
void entryDrawZoomOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                         void* data);
// [main] An option switch: the check box frame of the value and state, the
// text beside it. data: the dialog (a ZMControl of the editor's frame).
void entryDrawCheckbox(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                       void* data);
