#pragma once
// A kit bitmap whose picture lives in an offscreen surface of its own, sized
// by its owner: the owner writes the surface's pixel memory (rows of width x
// 4 bytes, top row first, premultiplied; alpha last or alpha first, as the
// owner asked) and copies the surface onto the screen, or hands the bitmap to
// whatever draws kit bitmaps. Several views may share one.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

class ZMBitmap : public CBitmap {
public:
    // [main] Empty: size 0 x 0, no surface.
    ZMBitmap();
    // [main] Releases the kit's picture and deletes the surface.
    ~ZMBitmap() override;
    ZMBitmap(const ZMBitmap&) = delete;
    ZMBitmap& operator=(const ZMBitmap&) = delete;

    // [main] Sizes the bitmap to width x height on the frame (which may be
    // null). When the size or the byte order differs from the current one,
    // the surface is replaced by a new one of that size, opaque black, with
    // alpha last in memory (alphaLast) or alpha first; otherwise the surface
    // and its pixels stay. A side below 1 or above kMaxSide leaves no surface (size 0 x 0).
    void setSize(CFrame* frame, int width, int height, bool alphaLast);
    // [main] The surface's pixel memory, taken once per surface (what is
    // written into it stays until the next draw or copy takes it); null
    // without a surface.
    unsigned char* memory();

    // [main] Copies the part of the picture inside updateRect into the view
    // rect of the context (both in the context's coordinates, the picture's
    // top-left at the view's): mirrored vertically about the view when
    // flipped, so that the picture's row 0 is the view's bottom row, and
    // opaquely or over what is there (mode). Nothing without a surface or
    // when updateRect misses the view.
    void drawInView(CDrawContext* context, const CRect& view, const CRect& updateRect, bool flipped, CCopyMode mode);

    // Owned; null while the bitmap is empty.
    COffscreenContext* surface = nullptr;

private:
    bool alphaLast = false;
    unsigned char* pixels = nullptr;
};
