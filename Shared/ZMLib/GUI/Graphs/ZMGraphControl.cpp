/*
 * Each of the three mouse handlers ignores its point and buttons, changes no state and answers
 * kMouseEventNotHandled.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMGraphControl.h"

CMouseEventResult ZMGraphControl::onMouseDown(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}

CMouseEventResult ZMGraphControl::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}

CMouseEventResult ZMGraphControl::onMouseMoved(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}
