/*
 * Draws a draggable picture and moves it with the mouse. A press starts the drag and reports -1.
 * Each move shifts the view rect by the pointer's travel since the last event and reports 0. The
 * release puts the view back on homeRect and reports 1. Whole and clipped redraws go through one
 * routine, and at rest only the hover copy is ever drawn.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMDragImage.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"

#include <algorithm>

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
        // The bitmap offset moves by as much as the clip cut off the top-left corner, so the
        // visible part lines up: size.left 10 and a clip left of 30 start drawing 20 pixels into
        // the picture.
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
        // At rest, only a hovered control with a non-zero hoverAlpha draws anything: the faint
        // copy.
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
    // The dirty area is taken before setViewSize replaces size, so both the old and the new place
    // are redrawn and no trail is left.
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
    // lastPoint is the reference for the next move's delta.
    lastPoint = where;
    value = -1.f;
    tell();
    return kMouseEventHandled;
}

CMouseEventResult ZMDragImage::onMouseMoved(CPoint& where, const long& buttons) {
    // A move with no button held is not part of a drag.
    if (!dragging || buttons == 0) {
        return kMouseEventNotHandled;
    }
    CRect moved = size;
    moved.offset(where.x - lastPoint.x, where.y - lastPoint.y);
    lastPoint = where;
    // 0 is reported for every drag event, even one that leaves the rect where it was.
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
    // The release resets without checking dragging, and the image goes home before the listener
    // hears 1.
    dragging = false;
    moveView(homeRect);
    value = 1.f;
    tell();
    return kMouseEventHandled;
}

CMouseEventResult ZMDragImage::onMouseEntered(CPoint& where, const long& buttons) {
    (void)buttons;
    // Hover is tested against mouseableArea, not the view rect.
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
