/*
 * Implements the base view's defaults. Each event handler declines. hitTest uses the mouseable
 * area. Invalidation converts the view's rect from its parent's coordinates to the frame's before
 * handing it to the frame. Resizing and hiding invalidate the old rect first, so the pixels it
 * leaves are redrawn.
 */
#include "Platform/VSTGUI/CView.h"

#include "Platform/VSTGUI/CFrame.h"

namespace VSTGUI {

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

void CView::drawRect(CDrawContext* context, const CRect& updateRect) {
    (void)updateRect;
    draw(context);
    setDirty(false);
}

CMouseEventResult CView::onMouseDown(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseEntered(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseExited(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    (void)distance;
    (void)buttons;
    return false;
}

long CView::onKeyDown(VstKeyCode& key) {
    (void)key;
    // -1 hands the key back, so the frame offers it to the next view in line or uses Tab to move
    // the focus.
    return -1;
}

long CView::onKeyUp(VstKeyCode& key) {
    (void)key;
    return -1;
}

bool CView::hitTest(const CPoint& where, const long buttons) {
    (void)buttons;
    return visible && mouseEnabled && mouseableArea.pointInside(where);
}

void CView::invalid() {
    // The flag is cleared because the whole rect is invalidated here, so invalidateDirtyViews does
    // not repeat it.
    setDirty(false);
    invalidRect(size);
}

void CView::invalidRect(CRect rect) {
    // A hidden view, or one without a frame, asks for no redraw.
    if (!visible || parentFrame == nullptr) {
        return;
    }
    const CPoint origin = getParentOrigin();
    rect.offset(origin.x, origin.y);
    parentFrame->invalidRect(rect);
}

void CView::setVisible(bool state) {
    if (visible == state) {
        return;
    }
    if (!state) {
        // Hiding invalidates while the view is still visible, since invalidRect ignores hidden
        // views; showing relies on the dirty flag set below.
        invalidRect(size);
    }
    visible = state;
    setDirty(true);
}

void CView::setViewSize(const CRect& rect, bool invalidate) {
    if (invalidate) {
        // The old rect is invalidated before it is replaced and the new one after, so both areas
        // are redrawn. The mouseable area is reset to the new rect, dropping any custom one.
        invalidRect(size);
    }
    size = rect;
    mouseableArea = rect;
    setDirty(true);
    if (invalidate) {
        invalidRect(size);
    }
}

bool CView::attached(CView* parent) {
    (void)parent;
    attachedFlag = true;
    return true;
}

bool CView::removed(CView* parent) {
    (void)parent;
    attachedFlag = false;
    return true;
}

CPoint CView::getParentOrigin() const {
    CPoint origin;
    // Adds the top-left corner of each ancestor below the frame. For example, a view in a
    // container at (10,20), inside one at (5,5), gets origin (15,25).
    for (const CView* p = parentView; p != nullptr && p != parentFrame; p = p->getParentView()) {
        origin.offset(p->getViewSize().left, p->getViewSize().top);
    }
    return origin;
}

}  // namespace VSTGUI
