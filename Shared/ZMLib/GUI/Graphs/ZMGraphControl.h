#pragma once
// The base of the display-only graph views: a control that takes no mouse
// input. Presses, releases and moves answer not handled, so that they go on
// to the views beneath.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMGraphControl : public ZMControl {
public:
    // [main] As ZMControl's.
    using ZMControl::ZMControl;
    ~ZMGraphControl() override = default;

    // [main] Not handled.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
};
