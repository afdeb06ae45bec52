/*
 * Implements a control that holds other controls at offsets from its own top-left corner, kept in
 * ZMChildRecord entries whose order is drawing order, last on top. Moving the container with
 * setViewSize re-places every child from its stored offset; hit tests, wheel, drag and hover go to
 * the topmost hit child, while presses go to the children from the top until one takes it. The
 * container remembers the child holding the press, the hovered child and the drag target, and
 * clears each when that child is removed. As a modal view it is added to the frame by showModal
 * and taken out by looseFocus, and its modalMode decides when a press or release closes it.
 */
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

#include <algorithm>
#include <cstring>

ZMViewContainer::ZMViewContainer(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame, nullptr) {
    // The frame tests this type before casting a modal control to a container.
    controlType = kZMViewContainerControl;
}

ZMViewContainer::~ZMViewContainer() {
    // Owned children go before the offscreen context is released.
    removeAll();
    offscreen.reset();
}

bool ZMViewContainer::isTypeOf(const char* name) const {
    // Only the exact name "ZMVC" matches.
    return name != nullptr && std::strcmp(name, "ZMVC") == 0;
}

// ---- Children.

void ZMViewContainer::addControl(ZMControl* child, int x, int y) {
    if (child == nullptr) {
        return;
    }
    // owned is true, so removeAll deletes the child; with x at -10000 the child keeps its rect and
    // the offsets stay 0.
    ZMChildRecord record{child, 0, 0, true};
    if (x != -10000) {
        record.x = x;
        record.y = y;
        // Container at (200, 100), offset (10, 20), child 30 by 15: the child lands at (210, 120,
        // 240, 135).
        child->setViewSize(
            CRect(size.left + x, size.top + y, size.left + x + child->getWidth(), size.top + y + child->getHeight()));
        // Image controls also move their home rect to the new corner.
        if (child->controlType == kZMImageControl) {
            CRect home = child->getHomeRect();
            home.moveTo(size.left + x, size.top + y);
            child->moveHomeRect(home);
        }
    }
    children.push_back(record);
    // The container becomes the parent while the frame stays the frame; marking it dirty lets the
    // next invalid pick it up.
    child->setParents(this, frame);
    child->attached(this);
    child->setDirty(true);
}

void ZMViewContainer::addControlCenterX(ZMControl* child, int y) {
    if (child != nullptr) {
        // A container 200 wide and a child 50 wide give x 75.
        addControl(child, static_cast<int>(getWidth() / 2 - child->getWidth() / 2), y);
    }
}

void ZMViewContainer::forgetChild(const ZMControl* child) {
    if (mouseDownChild == child) {
        mouseDownChild = nullptr;
    }
    if (hoverChild == child) {
        hoverChild = nullptr;
    }
    if (dragChild == child) {
        dragChild = nullptr;
    }
}

void ZMViewContainer::removeAll() {
    // The pointers to children are cleared first: a later exit or release
    // must not reach a deleted child.
    mouseDownChild = nullptr;
    hoverChild = nullptr;
    dragChild = nullptr;
    std::vector<ZMChildRecord> old;
    // The list is emptied before any delete, so a destructor that reaches back finds no children.
    old.swap(children);
    for (ZMChildRecord& record : old) {
        if (record.owned) {
            delete record.control;
        }
    }
}

void ZMViewContainer::removeControl(ZMControl* child) {
    forgetChild(child);
    // Every record of the child goes; the child itself is not deleted here.
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [child](const ZMChildRecord& r) { return r.control == child; }),
                   children.end());
}

ZMControl* ZMViewContainer::getFirstControl() const {
    return children.empty() ? nullptr : children.front().control;
}

ZMControl* ZMViewContainer::getControlByTag(long tag) const {
    for (const ZMChildRecord& r : children) {
        if (r.control->getTag() == tag) {
            return r.control;
        }
    }
    return nullptr;
}

ZMControl* ZMViewContainer::getControlByType(ZMControlTypes type) const {
    for (const ZMChildRecord& r : children) {
        if (r.control->controlType == type) {
            return r.control;
        }
    }
    return nullptr;
}

// The pointer is into the list and stops being valid when children are added or removed.
ZMChildRecord* ZMViewContainer::getControlPosByTag(int tag) {
    for (ZMChildRecord& r : children) {
        if (r.control->getTag() == tag) {
            return &r;
        }
    }
    return nullptr;
}

bool ZMViewContainer::getRelativeCtrlPos(const ZMControl* child, int& x, int& y) const {
    for (const ZMChildRecord& r : children) {
        if (r.control == child) {
            x = static_cast<int>(r.x);
            y = static_cast<int>(r.y);
            return true;
        }
    }
    return false;
}

ZMControl* ZMViewContainer::topmostHit(const CPoint& where) const {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // Only visible children count; hitTest is given -1 for the buttons.
        if (it->control->isVisible() && it->control->hitTest(where, -1)) {
            return it->control;
        }
    }
    return nullptr;
}

ZMControl* ZMViewContainer::getViewAt(const CPoint& where) const {
    return topmostHit(where);
}

ZMControl* ZMViewContainer::getCurrentView() const {
    CPoint where;
    // Without a frame or a readable mouse location there is no current view.
    if (frame == nullptr || !frame->getCurrentMouseLocation(where)) {
        return nullptr;
    }
    return topmostHit(where);
}

// The offsets are updated first; the child is then moved by the difference, with its mouseable
// area.
void ZMViewContainer::readjustControl(ZMControl* child, long x, long y) {
    for (ZMChildRecord& r : children) {
        if (r.control == child) {
            r.x = x;
            r.y = y;
        }
    }
    if (child != nullptr) {
        const CRect old = child->getViewSize();
        // Container left 200, new offset 30, child left 210: dx is 20.
        const CCoord dx = size.left + x - old.left, dy = size.top + y - old.top;
        CRect view = old;
        CRect area = child->getMouseableArea();
        view.offset(dx, dy);
        area.offset(dx, dy);
        child->setViewSize(view);
        child->setMouseableArea(area);
        if (child->controlType == kZMImageControl) {
            // An image control's home rect becomes its new view rect.
            child->moveHomeRect(view);
        }
    }
}

void ZMViewContainer::setAllVisible(bool state) {
    for (ZMChildRecord& r : children) {
        r.control->setVisible(state);
    }
}

void ZMViewContainer::setAllDirty(bool state) {
    for (ZMChildRecord& r : children) {
        r.control->setDirty(state);
    }
}

// p is a frame point; the offset becomes p minus the corner, so p.x 250 with left 200 stores 50.
// The mouseable area is not moved here, unlike setNewRelativePosition.
void ZMViewContainer::setControlPositionAbsolut(CPoint& p, int tag) {
    if (ZMChildRecord* r = getControlPosByTag(tag)) {
        CRect view = r->control->getViewSize();
        view.moveTo(p.x, p.y);
        r->control->setViewSize(view);
        r->x = p.x - size.left;
        r->y = p.y - size.top;
    }
}

void ZMViewContainer::setNewRelativePosition(CPoint p, int tag) {
    if (ZMChildRecord* r = getControlPosByTag(tag)) {
        CRect view = r->control->getViewSize();
        view.moveTo(p.x, p.y);
        r->control->setViewAndMouseSize(view);
        r->x = p.x - size.left;
        r->y = p.y - size.top;
    }
}

void ZMViewContainer::setNewWidthHeight(int tag, int w, int h) {
    if (ZMChildRecord* r = getControlPosByTag(tag)) {
        CRect view = r->control->getViewSize();
        view.right = view.left + w;
        // A negative h keeps the height.
        if (h >= 0) {
            view.bottom = view.top + h;
        }
        r->control->setViewAndMouseSize(view);
    }
}

void ZMViewContainer::enableOffscreen() {
    if (frame == nullptr) {
        return;
    }
    // The context covers the whole frame in backgroundColour; drawing goes there and the
    // container's rect is copied back.
    offscreen = std::make_unique<COffscreenContext>(frame, frame->getWidth(), frame->getHeight(), backgroundColour);
}

void ZMViewContainer::setValueAndSend(float v, float secondary) {
    setValue(v);
    // The value is set before the secondary one, and the listener hears only after both.
    secondaryValue = secondary;
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

void ZMViewContainer::hideInfos() {
    for (ZMChildRecord& r : children) {
        // Nested containers empty themselves first, then each child hides its own information.
        if (auto* inner = dynamic_cast<ZMViewContainer*>(r.control)) {
            inner->hideInfos();
        }
        r.control->hideInfo();
    }
}

// ---- Drawing.

void ZMViewContainer::drawBackground(CDrawContext* target, const CRect& area, bool whole) {
    // Bit 1 draws no background; bits 4, 2 and 0x10 are tested in that order, so a picture beats a
    // colour, and bit 4 without a picture falls through to the colour test.
    if ((backgroundFlags & 1) != 0) {
        return;
    }
    if ((backgroundFlags & 4) != 0 && background != nullptr) {
        // The picture is read at the area's offset inside the container.
        background->draw(target, area, CPoint(area.left - size.left, area.top - size.top));
    } else if ((backgroundFlags & 2) != 0) {
        if (!(target->getFillColor() == backgroundColour)) {
            target->setFillColor(backgroundColour);
        }
        CRect fill = area;
        // A partial fill grows by a pixel on each side, then stays inside the container.
        if (!whole) {
            fill.inset(-1, -1);
            fill.bound(size);
        }
        target->drawRect(fill, kDrawFilled);
    } else if ((backgroundFlags & 0x10) != 0) {
        // The nine-slice is always drawn over the whole rect.
        nineSlice.draw(size, target);
    }
}

void ZMViewContainer::copyOffscreen(CDrawContext* context) {
    if (offscreen != nullptr) {
        offscreen->copyFrom(context, size, CPoint(size.left, size.top));
    }
}

void ZMViewContainer::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr) {
        return;
    }
    CDrawContext* target = offscreen != nullptr ? offscreen.get() : context;
    // The clip is saved so the widening below can be undone.
    const CRect oldClip = target->getClipRect();
    drawBackground(target, size, true);
    for (const ZMChildRecord& r : children) {
        // A child at a negative x offset widens the clip leftwards by that much; the widening
        // stays for later children until the restore after the loop.
        if (r.x < 0) {
            CRect clip = target->getClipRect();
            clip.left += r.x;
            target->setClipRect(clip);
        }
        r.control->draw(target);
    }
    target->setClipRect(oldClip);
    copyOffscreen(context);
    // Clean after a full draw, children included only as far as their own draw cleans them.
    setDirty(false);
}

void ZMViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!isVisible() || context == nullptr || !updateRect.rectOverlap(size)) {
        return;
    }
    CDrawContext* target = offscreen != nullptr ? offscreen.get() : context;
    CRect area = updateRect;
    area.bound(size);
    drawBackground(target, area, false);
    for (const ZMChildRecord& r : children) {
        // A dirty child is redrawn even outside the update rect, still given that rect.
        if (r.control->getViewSize().rectOverlap(updateRect) || r.control->isDirty()) {
            r.control->drawRect(target, updateRect);
        }
    }
    copyOffscreen(context);
    setDirty(false);
}

// ---- Invalidation and visibility.

bool ZMViewContainer::isDirty() const {
    // Dirty when itself or any child is, nested containers answering for theirs.
    if (dirty) {
        return true;
    }
    for (const ZMChildRecord& r : children) {
        if (r.control->isDirty()) {
            return true;
        }
    }
    return false;
}

void ZMViewContainer::invalid() {
    if (!isVisible()) {
        return;
    }
    // A dirty container or a changed value repaints the whole rect, and every child counts as
    // clean.
    if (dirty || value != oldValue) {
        invalidRect(size);
        for (ZMChildRecord& r : children) {
            r.control->setDirty(false);
        }
        setDirty(false);
        return;
    }
    CRect united;
    bool any = false;
    // Dirty visible children are united: (10, 10, 20, 20) and (40, 5, 50, 15) give (10, 5, 50,
    // 20). Nested containers invalidate themselves, and hidden children stay dirty.
    for (ZMChildRecord& r : children) {
        ZMControl* child = r.control;
        if (!child->isDirty() || !child->isVisible()) {
            continue;
        }
        if (auto* inner = dynamic_cast<ZMViewContainer*>(child)) {
            inner->invalid();
            continue;
        }
        if (!any) {
            united = child->getViewSize();
            any = true;
        } else {
            united.unite(child->getViewSize());
        }
        child->setDirty(false);
    }
    if (any) {
        invalidRect(united);
    }
}

void ZMViewContainer::setVisible(bool state) {
    if (!state) {
        // The area it covered is invalidated so what lies beneath redraws.
        invalidRect(size);
        // Its children are out of reach now: what they show on hover goes too.
        hideInfos();
    }
    visibleFlag = state;
    setDirty(true);
}

// ---- Mouse.

CMouseEventResult ZMViewContainer::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible()) {
        return kMouseEventNotHandled;
    }
    // Cleared on each press, so a previous holder gets no release.
    mouseDownChild = nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        ZMControl* child = it->control;
        // Every child from the top is offered the press; the first handled result ends the search.
        const CMouseEventResult result = child->onMouseDown(where, buttons);
        // A child that wants no moves or release is not recorded as holder.
        if (result == kMouseDownEventHandledButDontNeedMovedOrUpEvents) {
            return result;
        }
        if (result == kMouseEventHandled) {
            mouseDownChild = child;
            return result;
        }
    }
    // Only a press no child took reaches the closing modes.
    const bool inside = getSizeForClose().pointInsideWithEdges(where);
    if (modalMode == kZMModalCloseAlways || modalMode == kZMModalCloseOnClick
        || (modalMode == kZMModalCloseInside && inside) || (modalMode == kZMModalCloseOutside && !inside)) {
        looseFocus();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult ZMViewContainer::onMouseUp(CPoint& where, const long& buttons) {
    // One release is consumed and the flag is reset.
    if (swallowMouseUp) {
        swallowMouseUp = false;
        return kMouseEventHandled;
    }
    // With no holder the release is reported handled.
    CMouseEventResult result = kMouseEventHandled;
    if (mouseDownChild != nullptr) {
        result = mouseDownChild->onMouseUp(where, buttons);
    }
    // Mode 8 closes once no child holds the click (the child's handler may
    // have let go of it); mode 5 on every release.
    if ((modalMode == kZMModalPassThroughClose && mouseDownChild == nullptr) || modalMode == kZMModalCloseAlways) {
        looseFocus();
    }
    mouseDownChild = nullptr;
    return result;
}

CMouseEventResult ZMViewContainer::onMouseMoved(CPoint& where, const long& buttons) {
    if (!isVisible()) {
        return kMouseEventNotHandled;
    }
    if (mouseDownChild != nullptr) {
        return mouseDownChild->onMouseMoved(where, buttons);
    }
    // With no holder, moves are declined for the rest of the press.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult ZMViewContainer::onMouseEntered(CPoint& where, const long& buttons) {
    (void)buttons;
    return isVisible() && size.pointInsideWithEdges(where) ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult ZMViewContainer::onMouseExited(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return isVisible() ? kMouseEventHandled : kMouseEventNotHandled;
}

bool ZMViewContainer::hitTest(const CPoint& where, const long buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled()) {
        return false;
    }
    // With childrenHit off the whole mouseable area counts; with it on, only a point over a child.
    if (!childrenHit) {
        return true;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (it->control->hitTest(where, buttons)) {
            return true;
        }
    }
    return false;
}

bool ZMViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!isVisible()) {
        return false;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // The topmost child under the point that takes the wheel ends the search.
        if (it->control->getViewSize().pointInsideWithEdges(where) && it->control->onWheel(where, distance, buttons)) {
            return true;
        }
    }
    return false;
}

// ---- Drag.

void ZMViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where) {
    ZMControl* target = topmostHit(where);
    // A new target makes the old one leave first.
    if (dragChild != nullptr && dragChild != target) {
        dragChild->onDragLeave(drag, where);
    }
    dragChild = target;
    if (dragChild != nullptr) {
        dragChild->onDragEnter(drag, where);
    }
}

void ZMViewContainer::onDragMove(CDragContainer* drag, const CPoint& where) {
    ZMControl* target = topmostHit(where);
    // No target yet: the one under the point enters; the same one moves; a different one swaps by
    // leave then enter.
    if (dragChild == nullptr) {
        dragChild = target;
        if (dragChild != nullptr) {
            dragChild->onDragEnter(drag, where);
        }
    } else if (dragChild == target) {
        dragChild->onDragMove(drag, where);
    } else {
        dragChild->onDragLeave(drag, where);
        dragChild = target;
        if (dragChild != nullptr) {
            dragChild->onDragEnter(drag, where);
        }
    }
}

void ZMViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where) {
    if (dragChild != nullptr) {
        dragChild->onDragLeave(drag, where);
    }
    dragChild = nullptr;
}

bool ZMViewContainer::onDrop(CDragContainer* drag, const CPoint& where) {
    ZMControl* child = dragChild;
    // Cleared before the drop, so a drop that reenters sees no target.
    dragChild = nullptr;
    return child != nullptr && child->onDrop(drag, where);
}

// ---- Keys.

long ZMViewContainer::offerKey(VstKeyCode& key, bool down) {
    // Keys go to children in insertion order, bottom first; -1 means not taken.
    for (std::size_t i = 0; i < children.size(); ++i) {
        ZMControl* child = children[i].control;
        const long result = down ? child->onKeyDown(key) : child->onKeyUp(key);
        if (result != -1) {
            return result;
        }
    }
    return -1;
}

long ZMViewContainer::onKeyDown(VstKeyCode& key) {
    return offerKey(key, true);
}

long ZMViewContainer::onKeyUp(VstKeyCode& key) {
    return offerKey(key, false);
}

// ---- Idle and modality.

void ZMViewContainer::update(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    // Hover timing advances before the children update.
    updateHoverTiming();
    // By index: a child's update may add children.
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i].control->update(context);
    }
    // No hover change, and no update callback, while a button is held or without a frame.
    if (frame == nullptr || frame->getCurrentMouseButtons() != 0) {
        return;
    }
    CPoint where;
    ZMControl* found = frame->getCurrentMouseLocation(where) ? topmostHit(where) : nullptr;
    CPoint none(0, 0);
    if (found != nullptr) {
        if (found != hoverChild) {
            if (hoverChild != nullptr) {
                // The exit gets the point (0, 0).
                hoverChild->onMouseExited(none, 0);
            }
            if (frame->getCurrentMouseLocation(where)) {
                found->onMouseEntered(where, 0);
            }
            hoverChild = found;
        }
    } else {
        if (hoverChild != nullptr) {
            hoverChild->onMouseExited(none, 0);
        }
        hoverChild = nullptr;
    }
    // Runs once per tick, after hover.
    if (updateCallback != nullptr) {
        updateCallback(this, updateUserData);
    }
}

void ZMViewContainer::showModal(ZMModalMode mode, CPoint* position, long id, CRect* closeRect, bool flag) {
    if (frame == nullptr) {
        return;
    }
    if (position != nullptr) {
        // Only right and bottom are clamped: frame 400 by 300 with extra 50, container 120 by 80
        // at (350, 320) moves to (280, 270). The caller's point is changed too.
        const CCoord w = getWidth(), h = getHeight();
        const CCoord maxRight = frame->getWidth();
        const CCoord maxBottom = frame->getHeight() + frame->getEditorExtraHeight();
        if (position->x + w > maxRight) {
            position->x = maxRight - w;
        }
        if (position->y + h > maxBottom) {
            position->y = maxBottom - h;
        }
        setViewSize(CRect(position->x, position->y, position->x + w, position->y + h));
    }
    // modalModeSetting overrides the caller's mode unless it asks for the caller's.
    modalMode = modalModeSetting == kZMModalUseCallerMode ? mode : modalModeSetting;
    setVisible(true);
    if (shownFlag != nullptr) {
        *shownFlag = 1.f;
    }
    // Added on top of the frame's views.
    frame->addView(this);
    if (showCallback != nullptr) {
        // The id is set only when a show callback will read it.
        setAdditionalID(id);
        showCallback(this, showUserData);
    }
    ZMControl::showModal(mode, position, id, closeRect, flag);
}

void ZMViewContainer::looseFocus() {
    // Only the current modal restores the one it covered and clears its link.
    if (frame != nullptr && frame->modalControl == this) {
        frame->modalControl = previousModal;
        previousModal = nullptr;
        frame->setDirty(true);
    }
    if (frame != nullptr) {
        // The frame redraws everything at the next idle.
        frame->redrawAll = true;
    }
    setVisible(false);
    if (shownFlag != nullptr) {
        *shownFlag = 0.f;
    }
    if (frame != nullptr) {
        // Removal also clears the frame's hover if it was this container.
        frame->removeView(this);
    }
    // Child pointers go, so no later exit or release reaches a child of a closed container.
    dragChild = nullptr;
    hoverChild = nullptr;
    mouseDownChild = nullptr;
}

bool ZMViewContainer::looseFocusWanted() {
    // The base container always closes and reports true, so the frame consumes the release.
    looseFocus();
    return true;
}

void ZMViewContainer::setViewSize(const CRect& rect, bool invalidate) {
    (void)invalidate;
    const CRect old = size;
    // The old area is invalidated before the move.
    invalidRect(old);
    size = rect;
    setDirty(true);
    // The mouseable area resets to the whole new rect.
    mouseableArea = rect;
    // A change of size alone leaves the children where they are.
    if (rect.left == old.left && rect.top == old.top) {
        return;
    }
    for (ZMChildRecord& r : children) {
        ZMControl* child = r.control;
        const CRect view = child->getViewSize();
        // Children are re-placed from their offsets: container moved to left 300, offset 10, child
        // left 210 gives dx 100.
        const CCoord dx = rect.left + r.x - view.left, dy = rect.top + r.y - view.top;
        CRect moved = view;
        CRect area = child->getMouseableArea();
        moved.offset(dx, dy);
        area.offset(dx, dy);
        child->setViewSize(moved);
        child->setMouseableArea(area);
        // Image controls shift their home rect by the same amount.
        if (child->controlType == kZMImageControl) {
            CRect home = child->getHomeRect();
            home.offset(dx, dy);
            child->moveHomeRect(home);
        }
    }
}
