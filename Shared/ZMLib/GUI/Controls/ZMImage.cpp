/*
 * Draws one bitmap, or its hover bitmap while the pointer is over it, at a position, size, source
 * offset and alpha read each tick from bound floats. update calls updateExternScaleAndOffset,
 * which places the rect relative to homeRect and marks the control dirty when the source offset or
 * alpha change. drawPicture serves both full draws and clipped redraws, shifting the source offset
 * by what the clip cut off.
 */
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"

#include <algorithm>

using zmwidget::truncToInt;

namespace {
// Unset bindings point here, so update can read every binding except externAlpha without a null
// check.
float myzero = 0.f;
}  // namespace

float* ZMImage::getZeroFloat() {
    return &myzero;
}

ZMImage::ZMImage(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* bitmap, CBitmap* hoverBitmap)
    : ZMControl(size, listener, tag, frame),
      bitmap(bitmap != nullptr ? bitmap : hoverBitmap),
      hoverBitmap(hoverBitmap),
      homeRect(size) {
    controlType = kZMImageControl;
    setMouseEnabled(false);
}

void ZMImage::drawPicture(CDrawContext* context, const CRect* clip) {
    // The hover bitmap is used only while hovered and only if it exists.
    CBitmap* picture = hover && hoverBitmap != nullptr ? hoverBitmap : bitmap;
    // A negative source offset draws nothing.
    if (context == nullptr || picture == nullptr || sourceX < 0 || sourceY < 0 || !isVisible()) {
        return;
    }
    CRect dest = size;
    CPoint offset(sourceX, sourceY);
    if (clip != nullptr) {
        dest.bound(*clip);
        if (dest.isEmpty()) {
            return;
        }
        // A size.left of 100 and a clip starting at 130 move the source 30 pixels right, keeping
        // the picture in place.
        offset.x += dest.left - size.left;
        offset.y += dest.top - size.top;
    }
    // Alpha blending takes precedence over transparency, and both over tiling.
    if (alphaBlend && externAlpha != nullptr) {
        picture->drawAlphaBlend(context, dest, offset, static_cast<unsigned char>(truncToInt(*externAlpha) & 0xFF));
    } else if (getTransparency()) {
        picture->drawTransparent(context, dest, offset);
    } else if (tileStep == 0) {
        picture->draw(context, dest, offset);
    } else if (tileStep > 0) {
        // A step that does not advance (below 1) would never reach the edge:
        // such tiles draw nothing.
        for (CCoord x = dest.left; x < dest.right; x += tileStep) {
            // Every tile reads from the same source offset, so the picture repeats: a width of 100
            // with step 40 gives tiles of 40, 40 and 20. A negative step draws nothing.
            const CRect tile(x, dest.top, std::min<CCoord>(x + tileStep, dest.right), dest.bottom);
            picture->draw(context, tile, offset);
        }
    }
}

void ZMImage::draw(CDrawContext* context) {
    drawPicture(context, nullptr);
}

void ZMImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    drawPicture(context, &updateRect);
}

void ZMImage::updateExternScaleAndOffset() {
    // A frozen or hidden image ignores its bindings, and the last* fields keep their previous
    // values.
    if (frozen || !isVisible()) {
        return;
    }
    lastScaleX = *externScaleX;
    lastScaleY = *externScaleY;
    lastOffsetX = *externOffsetX;
    lastOffsetY = *externOffsetY;
    // Offsets move the home rect and scales add to its right and bottom: home left 10 and right 60
    // with offset 5 and scale 20 give left 15 and right 85.
    const CRect target(homeRect.left + truncToInt(lastOffsetX), homeRect.top + truncToInt(lastOffsetY),
                       homeRect.right + truncToInt(lastScaleX + lastOffsetX),
                       homeRect.bottom + truncToInt(lastScaleY + lastOffsetY));
    if (!(target == size)) {
        // The union is invalidated so the area the image left is repainted too.
        CRect dirtyArea = size;
        dirtyArea.unite(target);
        setViewSize(target);
        invalidRect(dirtyArea);
    }
    const std::int64_t sx = truncToInt(*externSourceX), sy = truncToInt(*externSourceY);
    if (sx != sourceX) {
        sourceX = sx;
        setDirty(true);
    }
    if (sy != sourceY) {
        sourceY = sy;
        setDirty(true);
    }
    if (externAlpha != nullptr && *externAlpha != lastAlpha) {
        lastAlpha = *externAlpha;
        setDirty(true);
    }
}

void ZMImage::update(CDrawContext* context) {
    updateExternScaleAndOffset();
    ZMControl::update(context);
}

bool ZMImage::hitTest(const CPoint& where, const long buttons) {
    (void)buttons;
    // Only clickable images are hit.
    return clickable && size.pointInsideWithEdges(where);
}

CMouseEventResult ZMImage::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    return clickable && mouseableArea.pointInsideWithEdges(where) ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult ZMImage::onMouseEntered(CPoint& where, const long& buttons) {
    // Only a hover bitmap needs a redraw.
    hover = true;
    if (hoverBitmap != nullptr) {
        setDirty(true);
    }
    if (hasHoverInfo()) {
        ZMControl::onMouseEntered(where, buttons);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMImage::onMouseExited(CPoint& where, const long& buttons) {
    hover = false;
    if (hoverBitmap != nullptr) {
        setDirty(true);
    }
    if (hasHoverInfo()) {
        ZMControl::onMouseExited(where, buttons);
    }
    return kMouseEventHandled;
}

void ZMImage::setViewAndMouseSize(const CRect& rect) {
    // homeRect changes too, so the next update places the image relative to the new rect.
    homeRect = rect;
    setMouseableArea(rect);
    setViewSize(rect);
}
