#pragma once
// A bitmap, or a part of one, drawn as a background; clicks pass through.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMBackgroundImage : public ZMControl {
public:
    // [main] The bitmap becomes the background (one reference kept).
    ZMBackgroundImage(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* bitmap);
    ~ZMBackgroundImage() override = default;

    // [main] The bitmap from sourceOffset; drawRect only the part in the update rect.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] Not handled: the click goes on to the views beneath.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    CPoint sourceOffset;
};
