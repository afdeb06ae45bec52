/*
 * Turns mouse activity over a rectangle into fractional positions and 0-or-1 button flags that the
 * listener reads in valueChanged. A press inside starts tracking, each move reports while tracking
 * lasts, and a release clears the flags and reports once more. The wheel reports a one-off delta.
 * With hoverTracking, update polls the frame's pointer and reports while it is inside, plus once
 * after it leaves.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMMouseArea.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

using zmwidget::clampf;

ZMMouseArea::ZMMouseArea(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

void ZMMouseArea::takeButtons(long buttons) {
    leftDown = (buttons & kLButton) != 0 ? 1.f : 0.f;
    rightDown = (buttons & kRButton) != 0 ? 1.f : 0.f;
    shiftDown = (buttons & kShift) != 0 ? 1.f : 0.f;
    commandDown = (buttons & kControl) != 0 ? 1.f : 0.f;
}

void ZMMouseArea::takePosition(const CPoint& where, bool clamp) {
    const CCoord w = size.width(), h = size.height();
    // Positions are measured from the top-left corner: left 100, width 200 and x 150 give 0.25.
    // Points outside give values below 0 or above 1 unless clamped.
    mouseX = w > 0 ? static_cast<float>(where.x - size.left) / static_cast<float>(w) : 0.f;
    mouseY = h > 0 ? static_cast<float>(where.y - size.top) / static_cast<float>(h) : 0.f;
    if (clamp) {
        mouseX = clampf(mouseX, 0.f, 1.f);
        mouseY = clampf(mouseY, 0.f, 1.f);
    }
    value = mouseX;
}

void ZMMouseArea::tell() {
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

CMouseEventResult ZMMouseArea::onMouseDown(CPoint& where, const long& buttons) {
    if (!size.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    takeButtons(buttons);
    // A press and the wheel never clamp; moves and hover polling clamp when clampPosition is set.
    takePosition(where, false);
    // With undoOnLeftOnly, only a left-button press opens an undo step.
    if (!undoOnLeftOnly || (buttons & kLButton) != 0) {
        ZMBeginEdit();
    }
    if (sendBeginEnd) {
        beginEdit();
    }
    tell();
    tracking = true;
    return kMouseEventHandled;
}

CMouseEventResult ZMMouseArea::onMouseMoved(CPoint& where, const long& buttons) {
    if (tracking) {
        takeButtons(buttons);
        takePosition(where, clampPosition);
        tell();
        setDirty(true);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMMouseArea::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    const bool wasTracking = tracking;
    // The flags are cleared and reported even when no press started tracking.
    leftDown = rightDown = shiftDown = commandDown = 0.f;
    tell();
    tracking = false;
    setDirty(true);
    // Only a gesture that began with a press ends one.
    if (sendBeginEnd && wasTracking) {
        endEdit();
    }
    if (frame != nullptr) {
        // Hiding of the hover information is scheduled infoHideDelay after the current frameClock.
        hideInfoAt = frame->frameClock + frame->infoHideDelay;
    }
    return kMouseEventHandled;
}

bool ZMMouseArea::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!getMouseEnabled() || !size.pointInsideWithEdges(where)) {
        return false;
    }
    takeButtons(buttons);
    takePosition(where, false);
    wheelDelta = distance;
    tell();
    // The delta is reset after the call, so only the listener's handling of this one call sees a
    // non-zero value.
    wheelDelta = 0.f;
    return true;
}

void ZMMouseArea::update(CDrawContext* context) {
    (void)context;
    if (!hoverTracking || !isVisible() || frame == nullptr) {
        return;
    }
    CPoint where;
    if (!frame->getCurrentMouseLocation(where)) {
        return;
    }
    takePosition(where, clampPosition);
    oldValue = value;
    const bool nowInside = size.pointInsideWithEdges(where);
    // The listener is told while the pointer is inside, and once more on the first poll after it
    // leaves, because inside still holds the previous poll's state.
    if (nowInside || inside) {
        tell();
        setDirty(false);
    }
    inside = nowInside;
}
