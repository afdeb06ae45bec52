/*
 * Draws and edits a two-handle range whose lower end is the control value and whose upper end is
 * upperValue, on a 0-to-1 track. Values may be bound to outside floats: draw copies them in first,
 * and update watches them to trigger redraws. A press picks the lower handle, the upper one or the
 * whole range and switches the tag to minTag or maxTag. Moves then change the values and tell the
 * listener, and a release tells once more and ends the edit. In overlap mode the handles share the
 * whole track instead of sitting side by side.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMMinMaxControl.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"

#include <cmath>
#include <cstdlib>

using zmwidget::clampf;
using zmwidget::truncToInt;

namespace {

// Handle widths: the pictures' widths, else `missing` pixels.
CCoord widthOf(const CBitmap* bitmap, CCoord missing) {
    // Drawing falls back to 2 pixels per handle, while hit testing in onMouseDown uses 5.
    return bitmap != nullptr ? bitmap->getWidth() : missing;
}

}  // namespace

ZMMinMaxControl::ZMMinMaxControl(CRect size, CControlListener* listener, int tag, int secondTag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame),
      maxTag(secondTag),
      minTag(tag) {}

CCoord ZMMinMaxControl::lowerHandleX(CCoord w1, CCoord w2) const {
    const CCoord W = size.width();
    if (overlapMode) {
        // In overlap mode each handle spans the full track less its own width: width 100, w1 10
        // and value 0.5 give left + 45.
        return size.left + truncToInt(static_cast<double>(W - w1) * value);
    }
    // Side by side, the lower handle travels W - w1 - w2: width 100, w1 = w2 = 10 and value 0.5
    // give left + 40.
    return size.left + truncToInt(static_cast<double>(W - w1 - w2) * value);
}

CCoord ZMMinMaxControl::upperHandleX(CCoord w1, CCoord w2) const {
    const CCoord W = size.width();
    if (overlapMode) {
        return size.left + truncToInt(static_cast<double>(W - w2) * upperValue);
    }
    // The upper handle starts after the lower handle's width, so with upperValue 1 and the numbers
    // above it sits at left + 90 and ends at the right edge.
    return size.left + w1 + truncToInt(static_cast<double>(W - w1 - w2) * upperValue);
}

float ZMMinMaxControl::quantise(float p) const {
    if (steps == 0) {
        return p;
    }
    const float n = static_cast<float>(steps);
    // Snaps to one of steps cells and returns the cell's centre. With steps 4 and p 0.6, k =
    // trunc(2.3) = 2 and the result is 2.5 / 4 = 0.625. Cell 0 maps to exactly 0, and p 1 gives
    // 3.5 / 4 = 0.875.
    const int k = truncToInt((n - 1.f) * p + 0.5f);
    return k == 0 ? 0.f : (static_cast<float>(k) + 0.5f) / n;
}

float ZMMinMaxControl::positionOf(CCoord x) const {
    float p;
    if (x > size.right) {
        p = 1.f;
    } else if (x < size.left || size.width() <= 0) {
        p = 0.f;
    } else {
        p = static_cast<float>(x - size.left) / static_cast<float>(size.width());
    }
    return quantise(p);
}

void ZMMinMaxControl::fill(CDrawContext* context, const CRect& rect, const CColor& colour) {
    context->setFillColor(colour);
    context->drawRect(rect, kDrawFilled);
}

void ZMMinMaxControl::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        return;
    }
    if (background != nullptr) {
        background->draw(context, size, CPoint(0, 0));
    }
    if (boundMin != nullptr) {
        // Bound values are copied in on every draw, so outside changes show without any other
        // call.
        value = *boundMin;
    }
    if (boundMax != nullptr) {
        upperValue = *boundMax;
    }
    if (boundMarker != nullptr) {
        markerValue = *boundMarker;
    }
    const CCoord w1 = widthOf(minHandleBitmap, 2), w2 = widthOf(maxHandleBitmap, 2);
    const CCoord x1 = lowerHandleX(w1, w2), x2 = upperHandleX(w1, w2);
    const CCoord T = size.top, B = size.bottom;
    if (boundMin != nullptr && minHandleBitmap != nullptr) {
        minHandleBitmap->draw(context, CRect(x1, T, x1 + w1, B));
    }
    if (boundMax != nullptr && maxHandleBitmap != nullptr) {
        maxHandleBitmap->draw(context, CRect(x2, T, x2 + w2, B));
    }
    // With crossed handles in overlap mode, only the inverted span from the upper handle's right
    // edge to the lower handle's left edge is drawn, never the bar or the marker.
    if (overlapMode && value > upperValue) {
        if (x2 + w2 < x1) {
            if (invertedBarBitmap != nullptr) {
                invertedBarBitmap->draw(context, CRect(x2 + w2, T, x1, B));
            } else {
                fill(context, CRect(x2 + w2, T + barInset, x1, B - barInset), invertedBarColour);
            }
        }
        return;
    }
    // A bar needs a strictly greater upper value and a gap between the handles; handles that touch
    // draw no bar.
    if (!(value < upperValue) || !(x1 + w1 < x2)) {
        return;
    }
    const CRect bar(x1 + w1, T + barInset, x2, B - barInset);
    if (barBitmap != nullptr) {
        barBitmap->drawAlphaBlend(context, bar, CPoint(0, 0), barAlpha);
    } else {
        fill(context, bar, barColour);
    }
    if (boundMarker == nullptr) {
        return;
    }
    // The marker uses the side-by-side formula even in overlap mode and runs from the lower
    // handle's right edge to x3.
    const CCoord x3 = size.left + w1 + truncToInt(static_cast<double>(size.width() - w1 - w2) * markerValue);
    const CRect marker(x1 + w1, T + markerInset, x3, B - markerInset);
    if (marker.isEmpty()) {
        return;
    }
    if (markerBitmap != nullptr) {
        markerBitmap->draw(context, marker);
    } else {
        fill(context, marker, markerColour);
    }
}

void ZMMinMaxControl::takeHandle(bool lower) {
    dragMin = lower;
    dragging = true;
    // The listener's valueChanged sees minTag or maxTag depending on the handle being dragged.
    setTag(lower ? minTag : maxTag);
}

CMouseEventResult ZMMinMaxControl::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible()) {
        return kMouseEventNotHandled;
    }
    lastPoint = where;
    dragging = dragMin = rangeDrag = false;
    const CCoord w1 = widthOf(minHandleBitmap, 5), w2 = widthOf(maxHandleBitmap, 5);
    const CCoord x1 = lowerHandleX(w1, w2), x2 = upperHandleX(w1, w2);
    const bool inHeight = where.y >= size.top && where.y <= size.bottom;
    const CCoord x = where.x;
    // A press left of the lower handle at any height, or on it within the height, takes the lower
    // handle. The upper handle is tested the same way from the right.
    if (x < x1 || (x >= x1 && x <= x1 + w1 && inHeight)) {
        takeHandle(true);
    } else if (x > x2 + w2 || (x >= x2 && x <= x2 + w2 && inHeight)) {
        takeHandle(false);
    } else {
        // Between the handles: the whole track taken (or no bound range to
        // move) picks the nearer handle; a narrower range moves as one.
        const bool fullRange = boundMin == nullptr || boundMax == nullptr || (*boundMax == 1.f && *boundMin == 0.f);
        if (fullRange) {
            // Ties go to the upper handle because the comparison is strict.
            takeHandle(std::abs(x - x1) < std::abs(x - x2));
        } else {
            const float n1 = static_cast<float>(steps) - 1.f;
            // The range's width in steps, kept fixed during the drag: steps 5, min 0.25 and max
            // 0.75 give trunc(3.5) - trunc(1.5) = 2.
            rangeSteps = truncToInt(*boundMax * n1 + 0.5f) - truncToInt(n1 * *boundMin + 0.5f);
            rangeDrag = true;
            dragging = true;
        }
    }
    if ((buttons & kRButton) != 0 && menu != nullptr) {
        // The menu takes the gesture: no drag follows.
        dragging = false;
        CRect r = menu->getViewSize();
        r.moveTo(where.x, where.y);
        menu->setViewSize(r);
        menu->setVisible(true);
        CPoint anchor = where;
        CRect close = mouseableArea;
        // The menu closes on a click outside the control's mouseable area, and the control's tag
        // goes along as its additional ID.
        menu->showModal(kZMModalCloseOutside, &anchor, tag, &close, false);
        menu->setAdditionalID(tag);
        menu->setAdditionalIDOffset(0);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    ZMBeginEdit();
    if (sendBeginEnd) {
        beginEdit();
    }
    showInfo();
    return kMouseEventHandled;
}

void ZMMinMaxControl::tell() {
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

CMouseEventResult ZMMinMaxControl::onMouseMoved(CPoint& where, const long& buttons) {
    // Moves matter only while a left or right button is held and a press has started a drag.
    if ((buttons & (kLButton | kRButton)) == 0 || !dragging) {
        return kMouseEventNotHandled;
    }
    const CCoord dx = where.x - lastPoint.x;
    lastPoint = where;
    if (rangeDrag && boundMin != nullptr && boundMax != nullptr) {
        const float d = size.width() > 0 ? static_cast<float>(dx) / static_cast<float>(size.width()) : 0.f;
        float upper = *boundMax + d, lower = *boundMin + d;
        // A shift that would carry either end past getMin or getMax is dropped whole, so the range
        // never shrinks at an edge; the listener is not told.
        if (upper > getMax() || lower < getMin()) {
            setDirty(true);
            return kMouseEventHandled;
        }
        if (steps > 0) {
            const float n = static_cast<float>(steps);
            const int k = truncToInt((n - 1.f) * lower + 0.5f);
            lower = k == 0 ? 0.f : (static_cast<float>(k) + 0.5f) / n;
            // The upper end is placed rangeSteps cells above the snapped lower end. With steps 5
            // and lower 0.3, k = 1, lower becomes 1.5 / 5 = 0.3, and with rangeSteps 2 upper
            // becomes 3.5 / 5 = 0.7.
            upper = k + rangeSteps == 0 ? 0.f : (static_cast<float>(k + rangeSteps) + 0.5f) / n;
        }
        upperValue = clampf(upper, 0.f, 1.f);
        value = clampf(lower, 0.f, 1.f);
    } else if (dragMin) {
        value = clampf(positionOf(where.x), getMin(), getMax());
        // Without overlap the lower handle may not pass the upper one: push mode carries the upper
        // value along, otherwise the lower value stops at it.
        if (!overlapMode && value > upperValue) {
            if (pushMode) {
                upperValue = value;
            } else {
                value = upperValue;
            }
        }
    } else {
        upperValue = clampf(positionOf(where.x), getMin(), getMax());
        if (!overlapMode && upperValue < value) {
            if (pushMode) {
                value = upperValue;
            } else {
                upperValue = value;
            }
        }
    }
    tell();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMMinMaxControl::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    dragging = false;
    // The listener hears the final values even when the mouse never moved.
    tell();
    if (sendBeginEnd) {
        endEdit();
    }
    setDirty(true);
    return kMouseEventHandled;
}

void ZMMinMaxControl::update(CDrawContext* context) {
    if (isVisible() && !dragging) {
        // Outside changes to bound values trigger no redraw while a drag is under way.
        const bool moved = (boundMin != nullptr && *boundMin != value)
                           || (boundMax != nullptr && *boundMax != upperValue)
                           || (boundMarker != nullptr && *boundMarker != markerValue);
        if (moved) {
            setDirty(true);
        }
    }
    ZMControl::update(context);
}
