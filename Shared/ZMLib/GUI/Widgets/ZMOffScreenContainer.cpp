/*
 * Renders owned child controls into an offscreen bitmap the size of the container, then copies
 * that bitmap to the screen on each draw. Mouse presses are passed to the children in
 * container-local coordinates.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMOffScreenContainer.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

ZMOffScreenContainer::ZMOffScreenContainer(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame),
      offscreen(std::make_unique<COffscreenContext>(frame, size.width(), size.height(), kBlackCColor)) {}

ZMOffScreenContainer::~ZMOffScreenContainer() {
    for (ZMControl* child : children) {
        // The container owns its children: each added control is deleted here.
        delete child;
    }
    children.clear();
    offscreen.reset();
}

void ZMOffScreenContainer::addControls(ZMControl* control) {
    if (control == nullptr) {
        return;
    }
    children.push_back(control);
    // The child is drawn into the bitmap at once, at its own coordinates.
    control->draw(offscreen.get());
}

void ZMOffScreenContainer::draw(CDrawContext* context) {
    // Only the first draw renders the children again; later draws copy the existing bitmap.
    if (!childrenDrawn) {
        childrenDrawn = true;
        for (ZMControl* child : children) {
            child->draw(offscreen.get());
        }
    }
    offscreen->copyFrom(context, size);
    setDirty(false);
}

void ZMOffScreenContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    (void)updateRect;
    draw(context);
}

CMouseEventResult ZMOffScreenContainer::onMouseDown(CPoint& where, const long& buttons) {
    where.offset(-size.left, -size.top);
    for (ZMControl* child : children) {
        const CMouseEventResult result = child->onMouseDown(where, buttons);
        // The first child that reports anything other than not implemented decides the result.
        if (result != kMouseEventNotImplemented) {
            return result;
        }
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void ZMOffScreenContainer::update(CDrawContext* context) {
    for (ZMControl* child : children) {
        // This is called non-virtually, so each child runs the base update and not its own
        // override.
        child->ZMControl::update(context);
    }
    ZMControl::update(context);
}
