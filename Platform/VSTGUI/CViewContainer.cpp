/*
 * Keeps an ordered list of child views and routes drawing, mouse, wheel and drag events to them,
 * turning points from the parent's coordinates into its own with toLocal. Drawing walks the list
 * front to back, so later children paint over earlier ones, while hit tests walk it back to front.
 * A press that a child handles captures that child in mouseDownView, and only that child then gets
 * moves and the release. A drag tracks the child under the point in dragChild, which gets enter,
 * move, leave and drop. Removing a child clears either pointer that names it, and attaching or
 * removing the container passes down to its children.
 */
#include "Platform/VSTGUI/CViewContainer.h"

#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CFrame.h"

#include <algorithm>

namespace VSTGUI {

CViewContainer::CViewContainer(const CRect& size) : CView(size) {}

CViewContainer::~CViewContainer() {
    // removeAll releases each child after taking it out, so the destructor drops every reference
    // the container holds.
    removeAll();
}

bool CViewContainer::addView(CView* view) {
    // A view already attached elsewhere, or already in the list, is refused so that it never has
    // two parents or two places in the list.
    if (view == nullptr || view->isAttached() || isChild(view)) {
        return false;
    }
    children.push_back(view);
    // Parents are set before attached() is called, so the child can already reach its frame when
    // it attaches.
    view->setParents(this, frameForChildren());
    // A container that is not yet attached only records the child; its own attached() later
    // attaches every child.
    if (isAttached()) {
        view->attached(this);
        view->invalid();
    }
    return true;
}

bool CViewContainer::removeView(CView* view) {
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end()) {
        return false;
    }
    // The child's area is invalidated while it still has its parents.
    view->invalid();
    if (view->isAttached()) {
        view->removed(this);
    }
    if (CFrame* frame = frameForChildren()) {
        frame->onViewRemoved(view);
    }
    // Dropping a captured child here keeps later mouse moves and the release from reaching a view
    // that has left the container.
    if (mouseDownView == view) {
        mouseDownView = nullptr;
    }
    if (dragChild == view) {
        dragChild = nullptr;
    }
    children.erase(std::find(children.begin(), children.end(), view));
    view->setParents(nullptr, nullptr);
    return true;
}

void CViewContainer::removeAll() {
    while (!children.empty()) {
        CView* view = children.back();
        // Taken from the back, so the topmost child goes first; removeView does not release, hence
        // the forget that follows.
        removeView(view);
        view->forget();
    }
}

bool CViewContainer::isChild(const CView* view) const {
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(long index) const {
    // Out-of-range indexes, negative ones included, give null.
    if (index < 0 || index >= getNbViews()) {
        return nullptr;
    }
    return children[static_cast<size_t>(index)];
}

CView* CViewContainer::getViewAt(const CPoint& where) const {
    // Reverse order makes the topmost child win where children overlap; hitTest is asked with -1
    // as the buttons.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->isVisible() && (*it)->hitTest(where, -1)) {
            return *it;
        }
    }
    return nullptr;
}

void CViewContainer::draw(CDrawContext* context) {
    drawRect(context, size);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    const CRect oldClip = context->getClipRect();
    // The part to redraw in the parent's coordinates. Example: size (10,20,110,70), update
    // (0,0,50,50), context offset (5,5): clip (10,20,50,50), clipInContext (15,25,55,55).
    CRect clip = size;
    clip.bound(updateRect);
    const CPoint offset = context->getOffset();
    // The clip is kept in the context's own coordinates.
    CRect clipInContext = clip;
    clipInContext.offset(offset.x, offset.y);
    clipInContext.bound(oldClip);
    context->setClipRect(clipInContext);
    if (backgroundColor.alpha != 0) {
        context->setFillColor(backgroundColor);
        context->drawRect(size, kDrawFilled);
    }
    // Children draw with the offset moved to this container's corner, (15,25) in the example, and
    // get the update rect in local terms, (0,0,40,30).
    context->setOffset(CPoint(offset.x + size.left, offset.y + size.top));
    CRect localUpdate = clip;
    localUpdate.offset(-size.left, -size.top);
    drawChildren(context, localUpdate);
    // Offset and clip go back to what the caller set, so sibling views draw with them unchanged.
    context->setOffset(offset);
    context->setClipRect(oldClip);
    setDirty(false);
}

void CViewContainer::drawChildren(CDrawContext* context, const CRect& updateRect) {
    for (CView* child : children) {
        // Children outside the update rect are skipped; each child still draws with the update
        // rect as given.
        if (child->isVisible() && child->getViewSize().rectOverlap(updateRect)) {
            child->drawRect(context, updateRect);
        }
    }
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons) {
    CPoint local = toLocal(where);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* child = *it;
        // Only the topmost visible, enabled child under the point gets the press; children below
        // it are never asked, even when it does not handle it.
        if (child->isVisible() && child->getMouseEnabled() && child->hitTest(local, buttons)) {
            const CMouseEventResult result = child->onMouseDown(local, buttons);
            if (result == kMouseEventHandled) {
                // Only a fully handled press captures the child for later moves and the release.
                mouseDownView = child;
            }
            if (result != kMouseEventNotHandled && result != kMouseEventNotImplemented) {
                return result;
            }
            return kMouseEventNotHandled;
        }
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons) {
    CView* view = mouseDownView;
    // The capture ends with every release, whatever the child answers.
    mouseDownView = nullptr;
    if (view == nullptr) {
        return kMouseEventNotHandled;
    }
    CPoint local = toLocal(where);
    view->onMouseUp(local, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons) {
    if (mouseDownView == nullptr) {
        return kMouseEventNotHandled;
    }
    CPoint local = toLocal(where);
    const CMouseEventResult result = mouseDownView->onMouseMoved(local, buttons);
    // Any answer other than handled or not implemented releases the capture, so later moves go
    // nowhere.
    if (result != kMouseEventHandled && result != kMouseEventNotImplemented) {
        mouseDownView = nullptr;
    }
    return result;
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    const CPoint local = toLocal(where);
    // The wheel goes to the topmost visible child under the point, whether or not it takes mouse
    // events.
    CView* view = getViewAt(local);
    return view != nullptr && view->onWheel(local, distance, buttons);
}

bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where) {
    CView* child = dragChild;
    // The drag ends with the drop, so dragChild is cleared before the child is asked.
    dragChild = nullptr;
    return child != nullptr && child->onDrop(drag, toLocal(where));
}

void CViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where) {
    const CPoint local = toLocal(where);
    CView* target = getViewAt(local);
    // A child still marked from an earlier drag gets its leave before the new target enters.
    if (dragChild != nullptr && dragChild != target) {
        dragChild->onDragLeave(drag, local);
    }
    dragChild = target;
    if (target != nullptr) {
        target->onDragEnter(drag, local);
    }
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where) {
    if (dragChild != nullptr) {
        dragChild->onDragLeave(drag, toLocal(where));
    }
    dragChild = nullptr;
}

void CViewContainer::onDragMove(CDragContainer* drag, const CPoint& where) {
    const CPoint local = toLocal(where);
    CView* target = getViewAt(local);
    // Moving within the same child only forwards the move; crossing into another child sends leave
    // to the old one and enter to the new.
    if (target == dragChild) {
        if (target != nullptr) {
            target->onDragMove(drag, local);
        }
        return;
    }
    if (dragChild != nullptr) {
        dragChild->onDragLeave(drag, local);
    }
    dragChild = target;
    if (target != nullptr) {
        target->onDragEnter(drag, local);
    }
}

bool CViewContainer::isDirty() const {
    if (CView::isDirty()) {
        return true;
    }
    // Each child container answers with this same override, so the check reaches every level
    // below.
    return std::any_of(children.begin(), children.end(), [](const CView* v) { return v->isDirty(); });
}

bool CViewContainer::attached(CView* parent) {
    CView::attached(parent);
    for (CView* child : children) {
        // Parents are set again after CView::attached has run, so each child gets the frame as it
        // stands once the container is attached.
        child->setParents(this, frameForChildren());
        child->attached(this);
    }
    return true;
}

bool CViewContainer::removed(CView* parent) {
    // Children are detached before the container itself, the reverse of attached().
    for (CView* child : children) {
        child->removed(this);
    }
    return CView::removed(parent);
}

}  // namespace VSTGUI
