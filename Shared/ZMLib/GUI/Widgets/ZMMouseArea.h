#pragma once
// An invisible area that reports the mouse over it to its listener as
// positions from 0 to 1 (left to right, top to bottom) and button states,
// while a button is held and, with hover tracking, while the mouse only
// passes over it. The control's value is the x position.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMMouseArea : public ZMControl {
public:
    // [main]
    ZMMouseArea(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMMouseArea() override = default;

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Inside the area: the position and wheelDelta told, then
    // wheelDelta is 0 again.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] With hover tracking: the mouse position, told while it is
    // inside and once more when it leaves; no hover information.
    void update(CDrawContext* context) override;

    float leftDown = 0.f;
    float rightDown = 0.f;
    float mouseX = 0.f;
    float mouseY = 0.f;
    float shiftDown = 0.f;
    float commandDown = 0.f;
    float wheelDelta = 0.f;
    bool clampPosition = true;
    bool tracking = false;
    bool inside = false;
    bool hoverTracking = false;
    bool undoOnLeftOnly = false;

private:
    void takeButtons(long buttons);
    // mouseX and mouseY of the point (0 along an axis of no extent).
    void takePosition(const CPoint& where, bool clamp);
    void tell();
};
