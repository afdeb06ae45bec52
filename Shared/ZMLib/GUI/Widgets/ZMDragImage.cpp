#include "Shared/ZMLib/GUI/Widgets/ZMDragImage.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

#include <algorithm>

using zmwidget::clampf;
using zmwidget::truncToInt;

ZMDragImage::ZMDragImage(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* image)
    : ZMControl(size, listener, tag, frame),
      image(image),
      homeRect(size) {
    controlType = kZMImageControl;
}

void ZMDragImage::drawImage(CDrawContext* context, const CRect* clip) {
    CBitmap* picture = useAlternateImage && alternateImage != nullptr ? alternateImage : image;
    if (context == nullptr || picture == nullptr || !isVisible()) {
        return;
    }
    CRect dest = size;
    CPoint offset(0, frameOffsetY);
    if (clip != nullptr) {
        dest.bound(*clip);
        if (dest.isEmpty()) {
            return;
        }
        offset.x += dest.left - size.left;
        offset.y += dest.top - size.top;
    }
    if (dragging) {
        if (alphaBlend) {
            picture->drawAlphaBlend(context, dest, offset,
                                    static_cast<unsigned char>(std::clamp(truncToInt(alpha), 0, 255)));
        } else if (getTransparency()) {
            picture->drawTransparent(context, dest, offset);
        } else {
            picture->draw(context, dest, offset);
        }
        if (showCaption) {
            if (font != nullptr) {
                context->setFont(font, fontSize);
            }
            context->setFontColor(fontColour);
            context->drawStringUTF8(caption.c_str(), size, kCenterText);
        }
    } else if (hovered && hoverAlpha != 0) {
        picture->drawAlphaBlend(context, dest, offset, static_cast<unsigned char>(std::clamp(hoverAlpha, 0, 255)));
    }
}

void ZMDragImage::draw(CDrawContext* context) {
    drawImage(context, nullptr);
}

void ZMDragImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    drawImage(context, &updateRect);
}

void ZMDragImage::tell() {
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

void ZMDragImage::moveView(const CRect& rect) {
    CRect dirtyArea = size;
    dirtyArea.unite(rect);
    setViewSize(rect);
    invalidRect(dirtyArea);
}

CMouseEventResult ZMDragImage::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!size.pointInsideWithEdges(where) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    ZMBeginEdit();
    dragging = true;
    lastPoint = where;
    value = -1.f;
    tell();
    return kMouseEventHandled;
}

CMouseEventResult ZMDragImage::onMouseMoved(CPoint& where, const long& buttons) {
    if (!dragging || buttons == 0) {
        return kMouseEventNotHandled;
    }
    CRect moved = size;
    moved.offset(where.x - lastPoint.x, where.y - lastPoint.y);
    lastPoint = where;
    value = 0.f;
    tell();
    if (!(moved == size)) {
        moveView(moved);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMDragImage::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    dragging = false;
    moveView(homeRect);
    value = 1.f;
    tell();
    return kMouseEventHandled;
}

CMouseEventResult ZMDragImage::onMouseEntered(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!mouseableArea.pointInsideWithEdges(where)) {
        return kMouseEventNotHandled;
    }
    hovered = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMDragImage::onMouseExited(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    hovered = false;
    setDirty(true);
    return kMouseEventHandled;
}

ZMBackgroundImage::ZMBackgroundImage(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* bitmap)
    : ZMControl(size, listener, tag, frame, bitmap) {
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
    part.bound(updateRect);
    if (part.isEmpty()) {
        return;
    }
    background->draw(context, part,
                     CPoint(sourceOffset.x + part.left - size.left, sourceOffset.y + part.top - size.top));
}

CMouseEventResult ZMBackgroundImage::onMouseDown(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}

ZMMouseArea::ZMMouseArea(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

void ZMMouseArea::takeButtons(long buttons) {
    leftDown = (buttons & kLButton) != 0 ? 1.f : 0.f;
    rightDown = (buttons & kRButton) != 0 ? 1.f : 0.f;
    shiftDown = (buttons & kShift) != 0 ? 1.f : 0.f;
    commandDown = (buttons & kControl) != 0 ? 1.f : 0.f;
}

void ZMMouseArea::takePosition(const CPoint& where, bool clamp) {
    const CCoord w = size.width(), h = size.height();
    mouseX = w > 0 ? static_cast<float>(where.x - size.left) / static_cast<float>(w) : 0.f;
    mouseY = h > 0 ? static_cast<float>(where.y - size.top) / static_cast<float>(h) : 0.f;
    if (clamp) {
        mouseX = clampf(mouseX, 0.f, 1.f);
        mouseY = clampf(mouseY, 0.f, 1.f);
    }
    value = mouseX;
}

void ZMMouseArea::tell() {
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

CMouseEventResult ZMMouseArea::onMouseDown(CPoint& where, const long& buttons) {
    if (!size.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    takeButtons(buttons);
    takePosition(where, false);
    if (!undoOnLeftOnly || (buttons & kLButton) != 0) {
        ZMBeginEdit();
    }
    if (sendBeginEnd) {
        beginEdit();
    }
    tell();
    tracking = true;
    return kMouseEventHandled;
}

CMouseEventResult ZMMouseArea::onMouseMoved(CPoint& where, const long& buttons) {
    if (tracking) {
        takeButtons(buttons);
        takePosition(where, clampPosition);
        tell();
        setDirty(true);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMMouseArea::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    const bool wasTracking = tracking;
    leftDown = rightDown = shiftDown = commandDown = 0.f;
    tell();
    tracking = false;
    setDirty(true);
    // Only a gesture that began with a press ends one.
    if (sendBeginEnd && wasTracking) {
        endEdit();
    }
    if (frame != nullptr) {
        hideInfoAt = frame->frameClock + frame->infoHideDelay;
    }
    return kMouseEventHandled;
}

bool ZMMouseArea::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!getMouseEnabled() || !size.pointInsideWithEdges(where)) {
        return false;
    }
    takeButtons(buttons);
    takePosition(where, false);
    wheelDelta = distance;
    tell();
    wheelDelta = 0.f;
    return true;
}

void ZMMouseArea::update(CDrawContext* context) {
    (void)context;
    if (!hoverTracking || !isVisible() || frame == nullptr) {
        return;
    }
    CPoint where;
    if (!frame->getCurrentMouseLocation(where)) {
        return;
    }
    takePosition(where, clampPosition);
    oldValue = value;
    const bool nowInside = size.pointInsideWithEdges(where);
    if (nowInside || inside) {
        tell();
        setDirty(false);
    }
    inside = nowInside;
}
