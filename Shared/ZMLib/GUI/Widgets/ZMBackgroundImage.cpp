/*
 * Draws a background bitmap, or a part of one starting at sourceOffset, either whole or only
 * within an update rect, and lets every click fall through to the views beneath.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMBackgroundImage.h"

ZMBackgroundImage::ZMBackgroundImage(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* bitmap)
    : ZMControl(size, listener, tag, frame, bitmap) {
    // Marked dirty at construction so the image is painted in the first pass.
    setDirty(true);
}

void ZMBackgroundImage::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || background == nullptr) {
        return;
    }
    background->draw(context, size, sourceOffset);
}

void ZMBackgroundImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (context == nullptr || !isVisible() || background == nullptr) {
        return;
    }
    CRect part = size;
    // Clips the control's rect to the update rect, and the next check skips drawing when they
    // don't overlap.
    part.bound(updateRect);
    if (part.isEmpty()) {
        return;
    }
    // The source point moves by as much as the clipped part moves inside the control, e.g. with
    // size.left 100, part.left 130 and sourceOffset.x 10, drawing starts at source x 40.
    background->draw(context, part,
                     CPoint(sourceOffset.x + part.left - size.left, sourceOffset.y + part.top - size.top));
}

CMouseEventResult ZMBackgroundImage::onMouseDown(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}
