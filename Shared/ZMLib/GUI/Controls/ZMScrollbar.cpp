/*
 * Implements drawing and mouse handling for both scroll bars over the zoom and position floats
 * their owner holds. The helpers in the anonymous namespace do the shared work: they derive the
 * attached thumb length from the scrolled control's content ratio, place the thumb at position
 * times the free track, draw it from cap pictures or plain fills, and apply one drag step that
 * holds back movement lost to clamping. Each bar branches on whether scrolled is set. Attached
 * mode works on the vertical axis and marks the scrolled control dirty so it redraws at the new
 * position. Free mode maps pointer movement onto position and zoom at 0.005 per pixel. update
 * compares the thumb it would draw now with the extent the last draw recorded.
 */
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

#include <algorithm>
#include <cmath>

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// Each piece that is set gets loadIfLate before attachedLength reads its height.
void loadPieces(CBitmap* top, CBitmap* middle, CBitmap* bottom) {
    for (CBitmap* b : {top, middle, bottom}) {
        if (b != nullptr) {
            b->loadIfLate();
        }
    }
}

// The scrolled control's content-to-view ratio, at least 1; a control of no
// height has nothing to scroll.
double contentRatio(ZMControl* scrolled) {
    const double viewHeight = static_cast<double>(scrolled->getViewSize().height());
    if (viewHeight <= 0.0) {
        return 1.0;
    }
    // Example: virtual height 600 over a view 200 high gives 3. Content shorter than the view
    // gives less than 1, which is raised to 1 so the thumb fills the bar.
    return std::max(static_cast<double>(scrolled->getVirtualHeight()) / viewHeight, 1.0);
}

long attachedLength(long barHeight, ZMControl* scrolled, CBitmap* top, CBitmap* middle, CBitmap* bottom) {
    if (scrolled == nullptr) {
        return barHeight;
    }
    loadPieces(top, middle, bottom);
    // Example: a bar 200 high with ratio 3 gives 66, truncated from 66.67.
    long length = static_cast<long>(static_cast<double>(barHeight) / contentRatio(scrolled));
    if (top != nullptr) {
        // With a top cap the thumb is never shorter than its pieces stacked, so the caps cannot
        // overlap.
        const long pieces = static_cast<long>(top->getHeight() + (middle != nullptr ? middle->getHeight() : 0)
                                              + (bottom != nullptr ? bottom->getHeight() : 0));
        length = std::max(length, pieces);
    } else {
        length = std::max(length, 15L);
    }
    return length;
}

// The three thumb pieces between left and right from thumbTop to
// thumbBottom: the caps at the ends, the middle tiled between them (a piece
// of no height ends the tiling).
void drawPieces(CDrawContext* context, CBitmap* top, CBitmap* middle, CBitmap* bottom, CCoord left, CCoord right,
                CCoord thumbTop, CCoord thumbBottom) {
    const CCoord topHeight = top->getHeight();
    const CCoord bottomHeight = bottom != nullptr ? bottom->getHeight() : 0;
    top->draw(context, CRect(left, thumbTop, right, thumbTop + topHeight));
    if (bottom != nullptr) {
        bottom->draw(context, CRect(left, thumbBottom - bottomHeight, right, thumbBottom));
    }
    // A middle piece of no height would never advance y, so the tiling loop is skipped.
    if (middle == nullptr || middle->getHeight() <= 0) {
        return;
    }
    const CCoord end = thumbBottom - bottomHeight;
    for (CCoord y = thumbTop + topHeight; y < end; y += middle->getHeight()) {
        // The last tile is cut at end. Example: top 4, bottom 4, middle 10, thumb 0..30 gives
        // tiles 4..14, 14..24 and 24..26.
        middle->draw(context, CRect(left, y, right, std::min(y + middle->getHeight(), end)));
    }
}

CCoord attachedThumbTop(const CRect& size, long length, float position) {
    // Example: top 0, height 200, length 66, position 0.5 gives 0 + 134 * 0.5 = 67.
    return size.top + static_cast<CCoord>(static_cast<float>(size.height() - length) * position);
}

// Without thumb pieces the thumb is filled with thumbColour, over the track
// filled with trackColour when one is given.
void drawAttached(CDrawContext* context, const CRect& size, long length, float position, CBitmap* top, CBitmap* middle,
                  CBitmap* bottom, const CColor* trackColour, const CColor& thumbColour, CCoord& thumbTop,
                  CCoord& thumbBottom) {
    const CCoord h = size.height();
    thumbTop = attachedThumbTop(size, length, position);
    thumbBottom = thumbTop + length;
    // The thumb extent is written before this return, so update still has a value to compare when
    // the content fits and nothing is drawn.
    if (length >= h) {
        return;
    }
    if (top != nullptr) {
        // The pieces are inset by one pixel from each side of the bar.
        drawPieces(context, top, middle, bottom, size.left + 1, size.right - 1, thumbTop, thumbBottom);
        return;
    }
    if (trackColour != nullptr) {
        context->setFillColor(*trackColour);
        context->drawRect(size, kDrawFilled);
    }
    context->setFillColor(thumbColour);
    context->drawRect(CRect(size.left + 1, thumbTop, size.right - 1, thumbBottom), kDrawFilled);
}

// One drag step of attached mode: the position moves by the pointer's
// movement over the free track. Movement that the clamp at either end
// swallows stays owed, so that the thumb waits at the end until the pointer
// comes back to the point of the thumb it holds.
void attachedDragStep(const CPoint& where, CPoint& lastMouse, float& position, long span) {
    // A track with no free room leaves the position alone and only resyncs the pointer.
    if (span <= 0) {
        lastMouse = where;
        return;
    }
    const float wanted = position + static_cast<float>(where.y - lastMouse.y) / static_cast<float>(span);
    position = clamp01(wanted);
    lastMouse = where;
    // Example: span 134, position 0.9, pointer +30. wanted is 1.124 and position becomes 1.
    // lastMouse.y lands 17 pixels above the pointer, so the pointer must come back 17 pixels
    // before the position leaves 1.
    lastMouse.y -= static_cast<CCoord>(std::lround((wanted - position) * static_cast<float>(span)));
}

}  // namespace

// ---- ZMScrollbarY.

ZMScrollbarY::ZMScrollbarY(CRect size, CControlListener* listener, int tag, ZMFrame* frame, float& zoom,
                           float& position)
    : ZMControl(size, listener, tag, frame),
      zoom(zoom),
      position(position) {
    backgroundColour = kBlackCColor;
}

long ZMScrollbarY::getScrollBarHeight() {
    return attachedLength(static_cast<long>(size.height()), scrolled, topCap, middle, bottomCap);
}

void ZMScrollbarY::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    // Attached mode records the drawn thumb extent for update's comparison, and fills the track
    // with backgroundColour.
    if (scrolled != nullptr) {
        CCoord t = 0, b = 0;
        drawAttached(context, size, getScrollBarHeight(), position, topCap, middle, bottomCap, &backgroundColour,
                     thumbColour, t, b);
        thumbTop = t;
        thumbBottom = b;
        return;
    }
    const CCoord h = size.height();
    if (topCap != nullptr) {
        // Example: h 100 gives 100 at zoom 0, which fills the bar and so draws nothing, and 5 at
        // zoom 1.
        const long length = static_cast<long>(static_cast<float>(h - 5) * (1.f - zoom) + 5.f);
        thumbTop = attachedThumbTop(size, length, position);
        thumbBottom = thumbTop + length;
        if (length >= h) {
            return;
        }
        // The pieces are drawn as wide as the top cap, starting from the bar's left edge.
        drawPieces(context, topCap, middle, bottomCap, size.left, size.left + topCap->getWidth(), thumbTop,
                   thumbBottom);
        return;
    }
    // Free mode without pictures draws a framed box with the thumb inside a 2-pixel inset. This
    // branch leaves thumbTop and thumbBottom unchanged.
    context->setFillColor(backgroundColour);
    context->drawRect(size, kDrawFilled);
    context->setFrameColor(thumbColour);
    context->drawRect(size, kDrawStroked);
    CRect inner = size;
    inner.inset(2, 2);
    const CCoord ih = inner.height();
    const CCoord length = static_cast<CCoord>(static_cast<float>(ih - 5) * (1.f - zoom) + 5.f);
    const CCoord t = static_cast<CCoord>(static_cast<float>(inner.top) + static_cast<float>(ih - length) * position);
    context->setFillColor(thumbColour);
    context->drawRect(CRect(inner.left, t, inner.right, t + length), kDrawFilled);
}

CMouseEventResult ZMScrollbarY::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    // Free mode starts a drag wherever the press lands.
    if (scrolled == nullptr) {
        lastMouse = where;
        dragging = true;
        setDirty(true);
        return kMouseEventHandled;
    }
    dragging = true;
    // When the content fits the view, there is nothing to scroll and no drag starts.
    if (contentRatio(scrolled) <= 1.0) {
        dragging = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const long length = getScrollBarHeight();
    const CCoord h = size.height();
    const CCoord t = getThumbTop();
    lastMouse = where;
    // A press on the thumb starts a drag from this point.
    if (where.x >= size.left && where.x <= size.right && where.y >= t && where.y <= t + length) {
        return kMouseEventHandled;
    }
    // A press off the thumb pages by the thumb's share of the bar (66 of 200 moves by 0.33), up
    // when above the thumb and down otherwise. No drag follows.
    const float page = h > 0 ? static_cast<float>(length) / static_cast<float>(h) : 0.f;
    position = where.y < t ? std::max(0.f, position - page) : std::min(1.f, position + page);
    setDirty(true);
    scrolled->setDirty(true);
    dragging = false;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult ZMScrollbarY::onMouseMoved(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!dragging) {
        return kMouseEventNotHandled;
    }
    if (scrolled != nullptr) {
        // The span is the free track, the bar height less the thumb.
        attachedDragStep(where, lastMouse, position, static_cast<long>(size.height()) - getScrollBarHeight());
        scrolled->setDirty(true);
        setDirty(true);
        return kMouseEventHandled;
    }
    const CCoord dx = where.x - lastMouse.x;
    const CCoord dy = where.y - lastMouse.y;
    lastMouse = where;
    const float oldZoom = zoom, oldPosition = position;
    // Horizontal movement changes the zoom when dragZoom is set, and vertical movement changes the
    // position; 200 pixels cover the whole range.
    if (dragZoom) {
        zoom = clamp01(zoom + static_cast<float>(dx) * 0.005f);
    }
    position = clamp01(position + static_cast<float>(dy) * 0.005f);
    // The listener hears only of an actual change.
    if ((zoom != oldZoom || position != oldPosition) && listener != nullptr) {
        listener->valueChanged(this);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMScrollbarY::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    setDirty(true);
    dragging = false;
    return kMouseEventHandled;
}

bool ZMScrollbarY::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    // The wheel is taken only over the bar and only when attached. It is forwarded to a point one
    // pixel inside the scrolled control's top-left corner. The result is true whatever the
    // scrolled control returns.
    if (!size.pointInsideWithEdges(where) || scrolled == nullptr) {
        return false;
    }
    const CRect& target = scrolled->getViewSize();
    scrolled->onWheel(CPoint(target.left + 1, target.top + 1), distance, buttons);
    setDirty(true);
    return true;
}

void ZMScrollbarY::update(CDrawContext* context) {
    (void)context;
    // The owner's position may change outside the bar, so each tick the current thumb is checked
    // against the recorded extent and the bar redraws on any difference.
    if (scrolled == nullptr || !isVisible()) {
        return;
    }
    const long length = getScrollBarHeight();
    const CCoord t = getThumbTop();
    if (t != thumbTop || t + length != thumbBottom) {
        setDirty(true);
    }
}

CCoord ZMScrollbarY::getThumbTop() {
    return attachedThumbTop(size, getScrollBarHeight(), position);
}

// ---- ZMScrollbarX.

ZMScrollbarX::ZMScrollbarX(CRect size, CControlListener* listener, int tag, ZMFrame* frame, float& zoom,
                           float& position)
    : ZMControl(size, listener, tag, frame),
      zoom(zoom),
      position(position) {
    backgroundColour = ZMLIB::getZMColor(static_cast<ZMColours>(10));
    fontColour = backgroundColour;
}

long ZMScrollbarX::getScrollBarHeight() {
    return attachedLength(static_cast<long>(size.height()), scrolled, topCap, middle, bottomCap);
}

void ZMScrollbarX::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    if (scrolled != nullptr) {
        CCoord t = 0, b = 0;
        // thumbTop and thumbBottom are stored as 32-bit values here, so the drawn extent is
        // truncated.
        drawAttached(context, size, getScrollBarHeight(), position, topCap, middle, bottomCap, nullptr, kWhiteCColor, t,
                     b);
        thumbTop = static_cast<std::int32_t>(t);
        thumbBottom = static_cast<std::int32_t>(b);
        return;
    }
    const CCoord w = size.width(), h = size.height();
    // Free mode draws into an offscreen picture one pixel larger than the bar each way, then
    // copies that picture onto the context.
    COffscreenContext picture(frame, w + 1, h + 1, ZMLIB::getZMColor(static_cast<ZMColours>(11)));
    picture.setFrameColor(fontColour);
    picture.drawRect(CRect(0, 0, w, h), kDrawStroked);
    // Example: w 100 at zoom 0 gives a thumb 98 wide at left 1 for position 0. At zoom 1 the thumb
    // is 5 wide, and position 1 puts its left at 94.
    const CCoord thumbWidth = static_cast<CCoord>(static_cast<float>(w - 7) * (1.f - zoom) + 5.f);
    const CCoord l = static_cast<CCoord>(static_cast<float>(w - 2 - thumbWidth) * position + 1.0f);
    picture.setFillColor(backgroundColour);
    picture.drawRect(CRect(l, 1, l + thumbWidth, h - 1), kDrawFilled);
    picture.copyFrom(context, CRect(size.left, size.top, size.right + 1, size.bottom + 1));
}

CMouseEventResult ZMScrollbarX::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    // Unlike ZMScrollbarY, this bar tests visibility and its mouseable area itself.
    if (!isVisible() || !mouseableArea.pointInsideWithEdges(where)) {
        return kMouseEventNotHandled;
    }
    dragging = true;
    if (scrolled == nullptr) {
        lastMouse = where;
        setDirty(true);
        return kMouseEventHandled;
    }
    if (contentRatio(scrolled) <= 1.0) {
        dragging = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const long length = getScrollBarHeight();
    const CCoord h = size.height();
    const CCoord t = attachedThumbTop(size, length, position);
    lastMouse = where;
    if (where.x >= mouseableArea.left && where.x <= mouseableArea.right && where.y >= t && where.y <= t + length) {
        return kMouseEventHandled;
    }
    // Paging works as in ZMScrollbarY, but it also tells the listener. With keepDragging the drag
    // continues from the press point.
    const float page = h > 0 ? static_cast<float>(length) / static_cast<float>(h) : 0.f;
    position = where.y < t ? std::max(0.f, position - page) : std::min(1.f, position + page);
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
    setDirty(true);
    scrolled->setDirty(true);
    if (keepDragging) {
        return kMouseEventHandled;
    }
    dragging = false;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult ZMScrollbarX::onMouseMoved(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!dragging) {
        return kMouseEventNotHandled;
    }
    if (scrolled != nullptr) {
        attachedDragStep(where, lastMouse, position, static_cast<long>(size.height()) - getScrollBarHeight());
        scrolled->setDirty(true);
        setDirty(true);
        if (listener != nullptr) {
            listener->valueChanged(this);
        }
        return kMouseEventHandled;
    }
    const CCoord dx = where.x - lastMouse.x;
    const CCoord dy = where.y - lastMouse.y;
    lastMouse = where;
    // The axes are swapped from ZMScrollbarY: vertical movement changes the zoom, limited to
    // zoomMax, and horizontal movement changes the position. The listener is told on every move,
    // even when nothing changed.
    if (dragZoom) {
        zoom = std::clamp(zoom + static_cast<float>(dy) * 0.005f, 0.f, zoomMax);
    }
    position = clamp01(position + static_cast<float>(dx) * 0.005f);
    setDirty(true);
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMScrollbarX::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    setDirty(true);
    dragging = false;
    return kMouseEventHandled;
}

bool ZMScrollbarX::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    // The wheel counts over the mouseable area rather than the view rect.
    if (!mouseableArea.pointInsideWithEdges(where) || scrolled == nullptr) {
        return false;
    }
    const CRect& target = scrolled->getViewSize();
    scrolled->onWheel(CPoint(target.left + 1, target.top + 1), distance, buttons);
    setDirty(true);
    return true;
}

void ZMScrollbarX::update(CDrawContext* context) {
    (void)context;
    if (scrolled == nullptr || !isVisible()) {
        return;
    }
    const long length = getScrollBarHeight();
    const CCoord t = attachedThumbTop(size, length, position);
    if (t != thumbTop || t + length != thumbBottom) {
        setDirty(true);
    }
}
