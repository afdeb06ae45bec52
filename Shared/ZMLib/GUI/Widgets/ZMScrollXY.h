#pragma once
// A field that edits two pairs of values by dragging: the left button moves
// the first pair, the right button the second, 0.005 per pixel, each kept in
// 0 to 1 (the second pair also below its own limits). The four values belong
// to the owner.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMScrollXY : public ZMControl {
public:
    // [main] The floats are not owned and must outlive the field; the frame
    // colour (first colour) is opaque black.
    ZMScrollXY(CRect size, CControlListener* listener, int tag, ZMFrame* frame, float& x, float& y, float& secondX,
               float& secondY);

    // [main] The rect stroked in the first colour, its inside filled with the second.
    void draw(CDrawContext* context) override;
    // [main] The framework's press; a taken press starts the drag there.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Moves a pair by the pointer's travel and tells the listener.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    CPoint lastPoint;
    float* posX;
    float* posY;
    float* sizeX;
    float* sizeY;
    float sizeLimitX = 1.f;
    float sizeLimitY = 1.f;
};
