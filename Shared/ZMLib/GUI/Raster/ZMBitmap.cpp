/*
 * Holds the bitmap's picture in one owned offscreen surface, which setSize replaces only on a new
 * size or byte order, and copies redrawn parts of it into views.
 */
#include "Shared/ZMLib/GUI/Raster/ZMBitmap.h"

ZMBitmap::ZMBitmap() : CBitmap(CPoint(0, 0)) {}

ZMBitmap::~ZMBitmap() {
    showOffscreen(nullptr);
    delete surface;
}

void ZMBitmap::setSize(CFrame* frame, int width, int height, bool alphaLast) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        showOffscreen(nullptr);
        delete surface;
        surface = nullptr;
        pixels = nullptr;
        return;
    }
    // An unchanged size and byte order keep the surface, so pixels already written survive the
    // call.
    if (surface != nullptr && getWidth() == width && getHeight() == height && this->alphaLast == alphaLast) {
        return;
    }
    showOffscreen(nullptr);
    delete surface;
    surface = new COffscreenContext(frame, width, height, CColor{0, 0, 0, 255}, alphaLast);
    this->alphaLast = alphaLast;
    pixels = surface->getMemory();
    showOffscreen(surface);
}

unsigned char* ZMBitmap::memory() {
    return pixels;
}

void ZMBitmap::drawInView(CDrawContext* context, const CRect& view, const CRect& updateRect, bool flipped,
                          CCopyMode mode) {
    if (context == nullptr || surface == nullptr) {
        return;
    }
    CRect part = updateRect;
    part.bound(view);
    if (part.isEmpty()) {
        return;
    }
    // The source point is the clipped part's offset in the view: view (10,20)-(110,70) with update
    // (0,0)-(50,40) gives part (10,20)-(50,40) from point (0,0), and flipped passes 90.
    surface->copyFrom(context, part, CPoint(part.left - view.left, part.top - view.top),
                      flipped ? view.top + view.bottom : -1, mode);
}
