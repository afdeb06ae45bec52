/*
 * Turns pointer travel into changes of four floats the owner holds. A handled press records a
 * start point, and each move adds 0.005 per pixel to one pair and tells the listener. draw paints
 * a stroked rect with a filled inside.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMScrollXY.h"

#include <algorithm>

namespace {

constexpr float kStepPerPixel = 0.005f;

// Example: 0.5 moved by 20 pixels gives 0.6, and moved by 200 pixels gives 1.5, which is clamped
// to 1.
float moved(float value, CCoord pixels) {
    return std::clamp(value + static_cast<float>(pixels) * kStepPerPixel, 0.f, 1.f);
}

}  // namespace

ZMScrollXY::ZMScrollXY(CRect size, CControlListener* listener, int tag, ZMFrame* frame, float& x, float& y,
                       float& secondX, float& secondY)
    : ZMControl(size, listener, tag, frame),
      posX(&x),
      posY(&y),
      sizeX(&secondX),
      sizeY(&secondY) {
    backgroundColour = CColor{0, 0, 0, 255};
}

void ZMScrollXY::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    context->setFrameColor(backgroundColour);
    context->setFillColor(fontColour);
    context->drawRect(size, kDrawStroked);
    CRect inside = size;
    inside.inset(1, 1);
    context->drawRect(inside, kDrawFilled);
    setDirty(false);
}

CMouseEventResult ZMScrollXY::onMouseDown(CPoint& where, const long& buttons) {
    const CMouseEventResult result = ZMControl::onMouseDown(where, buttons);
    if (result == kMouseEventHandled) {
        lastPoint = where;
    }
    return result;
}

CMouseEventResult ZMScrollXY::onMouseMoved(CPoint& where, const long& buttons) {
    // lastPoint advances on every move, so each step adds only the travel since the previous
    // event.
    const CCoord dx = where.x - lastPoint.x, dy = where.y - lastPoint.y;
    lastPoint = where;
    // With the right button held the second pair moves; its limits apply after the 0-to-1 clamp,
    // so a limit of 0.4 caps it at 0.4.
    if ((buttons & kRButton) != 0) {
        *sizeX = moved(*sizeX, dx);
        *sizeY = std::min(moved(*sizeY, dy), sizeLimitY);
        *sizeX = std::min(*sizeX, sizeLimitX);
    } else {
        *posX = moved(*posX, dx);
        *posY = moved(*posY, dy);
    }
    setDirty(true);
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMScrollXY::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventHandled;
}
