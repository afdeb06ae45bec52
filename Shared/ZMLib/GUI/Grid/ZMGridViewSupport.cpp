/*
 * Draws one frame of a film strip after checking its offset and extent against the picture, finds
 * the step whose span holds a pixel, and brings a float into 0 ... 1 with non-finite values turned
 * to 0. The three functions share no state.
 */
#include "Shared/ZMLib/GUI/Grid/ZMGridViewSupport.h"

#include <algorithm>
#include <cmath>

bool zmDrawStripFrame(CBitmap* strip, CDrawContext* context, CRect dest, CPoint offset, ZMFrameBlend blend,
                      unsigned char alpha, bool sideways) {
    if (strip == nullptr || context == nullptr || dest.isEmpty() || !strip->checkInitialization()) {
        return false;
    }
    const CCoord w = strip->getWidth(), h = strip->getHeight();
    // The offset must lie inside the picture; an offset equal to the width or height already
    // counts as outside.
    if (offset.x < 0 || offset.y < 0 || offset.x >= w || offset.y >= h) {
        return false;
    }
    // Along the frames a frame must lie wholly in the picture; across them
    // the destination is cut to what the picture holds.
    if (sideways) {
        if (offset.x + dest.width() > w) {
            return false;
        }
        dest.setHeight(std::min(dest.height(), h - offset.y));
    } else {
        if (offset.y + dest.height() > h) {
            return false;
        }
        dest.setWidth(std::min(dest.width(), w - offset.x));
    }
    switch (blend) {
    case ZMFrameBlend::Opaque:
        strip->draw(context, dest, offset);
        break;
    case ZMFrameBlend::Transparent:
        strip->drawTransparent(context, dest, offset);
        break;
    case ZMFrameBlend::AlphaBlend:
        strip->drawAlphaBlend(context, dest, offset, alpha);
        break;
    }
    return true;
}

std::int64_t zmStepAt(CCoord x, CCoord left, CCoord width, std::uint64_t count) {
    if (count == 0 || width < 0 || x < left) {
        return -1;
    }
    const CCoord d = x - left;
    // With zero-width steps every step collapses onto left, so only x equal to left matches, as
    // step 0.
    if (width == 0) {
        return d == 0 ? 0 : -1;
    }
    // With left 10, width 5 and count 3: x 20 gives d 10, step 2 and rest 0, so step 1; x 25 gives
    // step 3 with rest 0, so step 2; x 26 gives -1.
    const auto step = static_cast<std::uint64_t>(d / width);
    const CCoord rest = d % width;
    if (step > count || (step == count && rest != 0)) {
        return -1;
    }
    // An edge shared by two steps belongs to the first.
    return static_cast<std::int64_t>(step > 0 && rest == 0 ? step - 1 : step);
}

float zmUnitOrZero(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}
