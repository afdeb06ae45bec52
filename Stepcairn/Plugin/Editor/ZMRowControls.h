#pragma once
// The small controls of a user-edit parameter row: the vertical value
// fader, the motion-curve picture, the knob that records the pointer over
// it and the one-frame film-strip picture; with them the common look of the
// product's option menus, the lane drawers behind their lists and the
// product's scroll bar on a list.
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMOptionMenu;
class ZMListView;
class ZMUniClientEditor;

class Fader : public ZMControl {
public:
    // [main] No background bitmap; the owner sets the strip (50 frames of 65
    // pixels, frame 0 the value 1) and boundValue.
    Fader(CRect rect, CControlListener* listener, int tag, ZMFrame* frame);

    // [main] Frame int(49.5 - 49.5 x *boundValue).
    void draw(CDrawContext* context) override;
    // [main] The value under the pointer (0.5 on a double click), the kit's
    // beginEdit, the listener's valueChanged.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Steps 0.1, 0.01 with Shift, 0.001 with Option, 0.0001 with
    // both; no begin or end edit.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;

    // [main] The value of pointer y: 1 at the travel's top, 0 at its bottom.
    // The travel is the view's height, grown 67 up and 68 down with Shift,
    // 400 up and 200 down with Option.
    float valueAt(CCoord y, long buttons) const;
    // [main] The strip's source row for v.
    static int sourceRow(float v) { return 65 * static_cast<int>(49.5f - 49.5f * v); }

    float* boundValue = nullptr;
    bool dragging = false;
};

class Curve : public ZMControl {
public:
    // [main]
    Curve(CRect rect, CControlListener* listener, int tag, ZMFrame* frame);

    // [main] Only while curveData is set: the lane's screen box, the strip
    // frame of the start and end values (clipped to the view), the overlay.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Vertical moves raise the level (0.005 a pixel); a unipolar
    // curve's end follows, a bipolar one's depth takes horizontal moves.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Both values up by 0.1 a step (0.01 with Shift).
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] Redraws when a bound value moved.
    void update(CDrawContext* context) override;

    // Where the strip is read and drawn for the bound values.
    struct Placement {
        CCoord sourceY;  // row of the strip at the top of dest
        CRect dest;      // inside the view rectangle
    };
    // [main] Needs startValue and endValue.
    Placement placement() const;

    CPoint lastMouse;
    bool dragging = false;
    CBitmap* overlay = nullptr;
    CBitmap* curveStrip = nullptr;
    const void* curveData = nullptr;
    float shownStart = -1.f;
    float shownEnd = -1.f;
    float* startValue = nullptr;
    float* endValue = nullptr;
    int laneFrame = 0;
    bool bipolar = false;
};

class ZMKnobWarpi : public ZMKnob {
public:
    using ZMKnob::ZMKnob;
    // [main] Record the pointer over the knob; nothing is redrawn.
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    bool hovered = false;
};

class ZMAniDrawer : public ZMControl {
public:
    using ZMControl::ZMControl;
    // [main] Frame frameIndex of a strip whose frames are as high as the view.
    void draw(CDrawContext* context) override;

    std::uint32_t frameIndex = 0;
};

// [main] The common look of the product's option menus.
void prepareOutlookMenu(ZMOptionMenu* menu, ZMUniClientEditor* editor);
// [main] The dialog finish, after the common look: the dialog frame behind
// a list at most 291 pixels wide.
void prepareOutlookMenuDialog(ZMOptionMenu* menu, ZMUniClientEditor* editor);
// [main] The drawer of user-edit lane (0 Loop to 4 FX2) behind the menu's list.
void prepareOutlookMenuBG(ZMOptionMenu* menu, ZMUniClientEditor* editor, int lane);
// [main] The product's scroll bar and track on a list; the bar stays
// visible when every row fits.
void prepareScrollBar(ZMListView* list, ZMUniClientEditor* editor);
