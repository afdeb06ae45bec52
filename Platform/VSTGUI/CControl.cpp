/*
 * Passes a control's edit gestures to its listener and then, through the frame, to the editor with
 * the control's tag, and keeps a control dirty while its value differs from the one recorded when
 * it was last marked clean.
 */
#include "Platform/VSTGUI/CControl.h"

#include "Platform/VSTGUI/CFrame.h"

namespace VSTGUI {

CControl::CControl(const CRect& size, CControlListener* listener, long tag)
    : CView(size),
      listener(listener),
      tag(tag) {}

void CControl::bounceValue() {
    if (value > vmax) {
        value = vmax;
    } else if (value < vmin) {
        value = vmin;
    }
}

void CControl::beginEdit() {
    if (listener != nullptr) {
        listener->controlBeginEdit(this);
    }
    if (parentFrame != nullptr) {
        parentFrame->beginEdit(tag);
    }
}

void CControl::endEdit() {
    if (listener != nullptr) {
        listener->controlEndEdit(this);
    }
    if (parentFrame != nullptr) {
        parentFrame->endEdit(tag);
    }
}

bool CControl::isDirty() const {
    return CView::isDirty() || oldValue != value;
}

void CControl::setDirty(bool state) {
    CView::setDirty(state);
    // Only marking clean records the value: a new control has value 0 and oldValue 1, so it stays
    // dirty until its first setDirty(false).
    if (!state) {
        oldValue = value;
    }
}

}  // namespace VSTGUI
