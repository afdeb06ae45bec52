/*
 * Fills its rectangle with whole copies of the background picture, side by side from the left
 * edge; any remainder narrower than one tile stays undrawn.
 */
#include "Stepcairn/Plugin/Editor/ZMDivider.h"

ZMDivider::ZMDivider(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* tile)
    : ZMControl(size, listener, tag, frame, tile) {}

void ZMDivider::draw(CDrawContext* context) {
    setDirty(false);
    if (context == nullptr || background == nullptr || !isVisible())
        return;
    const CCoord w = background->getWidth();
    if (!(w > 0))
        return;
    for (CCoord x = size.left; x + w < size.right; x += w)
        background->draw(context, CRect(x, size.top, x + w, size.bottom), CPoint(0, 0));
}
