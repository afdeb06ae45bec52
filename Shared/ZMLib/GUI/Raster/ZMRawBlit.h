#pragma once
// A software pixel buffer for graph views: 32-bit pixel words written
// straight into the memory of a kit offscreen surface, which is then copied
// into a draw context. A pixel's bytes lie in memory as alpha, red, green,
// blue (the kit's alpha-first offscreen layout); read as a little-endian word
// that is blue << 24 | green << 16 | red << 8 | alpha. Rows are the requested
// width rounded down to a multiple of 4, plus 4, pixels long (1 to 4 hidden
// columns on the right); row 0 is the top row.
//
// The buffer has no pen, clip or transform: every primitive takes its colour
// and coordinates and writes at once. Primitives check no bounds (builds with
// assertions assert the coordinates); callers keep them inside the buffer and
// render only while `pixels` is set, which is from the first draw after
// construction or a resize on.
//
// Blends change red, green and blue only and keep a pixel's alpha; each
// channel becomes truncate(old x (1 - w) + colour x w) in single precision.
// The kit takes the memory as premultiplied alpha: colour bytes above the
// alpha byte are cut to it, so only opaque colours show as given.
#include "Platform/VSTGUI/CDrawContext.h"

#include <cstdint>

// Red, green and blue on the 0 to 255 scale.
struct ZMFloatArray3 {
    float red = 0.f;
    float green = 0.f;
    float blue = 0.f;
};

// [any] Per channel (red, green, blue, alpha): first + truncate((second -
// first) x (1 - weight)), the difference a signed integer, the sum kept to
// 8 bits. Weight 1 gives first, weight 0 second.
void calcCol(float weight, CColor first, CColor second, CColor& out);
// [any] Red, green and blue: truncate((second - first) x (1 - weight) +
// first), kept to 8 bits; alpha is always 254.
void calcCol(float weight, const ZMFloatArray3& first, const ZMFloatArray3& second, CColor& out);
// [any]
CColor charToCol(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
// [any] The low 8 bits of each integer.
CColor intToCol(int red, int green, int blue, int alpha);
// [any] Red, green and blue each truncate(channel x factor), kept to 8 bits;
// alpha as it is. The argument is not changed.
CColor multCol(CColor& colour, float factor);

class ZMRawBlit {
public:
    // [main] No surface and no memory yet. Width and height 0 leave the
    // buffer empty (row width 0); negative sizes count as 0.
    ZMRawBlit(long width, long height);
    // [main] Deletes the surface and with it the memory.
    virtual ~ZMRawBlit();
    ZMRawBlit(const ZMRawBlit&) = delete;
    ZMRawBlit& operator=(const ZMRawBlit&) = delete;

    // [any] The row width a requested width gives: (width & ~3) + 4, 0 for
    // an empty buffer.
    static std::int64_t rowWidthFor(long width, long height);
    // [any] The pixel word of a colour.
    static std::uint32_t colourWord(const CColor& colour) {
        return static_cast<std::uint32_t>(colour.blue) << 24 | static_cast<std::uint32_t>(colour.green) << 16
               | static_cast<std::uint32_t>(colour.red) << 8 | colour.alpha;
    }

    // [main] Nothing when the rounded row width and the height stay;
    // otherwise the new geometry, and the surface and pixels are dropped.
    void setSize(long width, long height);
    // [main] Both drop the surface and the pixels: the next draw starts again
    // from opaque black.
    void alloc();
    void dealloc();
    // [main] The first call after construction or a drop creates the surface
    // (row width x height, opaque black) on the context's frame, takes its
    // memory as the pixels and copies nothing. Later calls copy the surface
    // into the context: sourceOffset lands on destination's top-left corner,
    // clipped to destination.
    void draw(CDrawContext* context, const CRect& destination, const CPoint& sourceOffset);
    // [main] Creates the surface as the first draw does when there is none;
    // true when the pixels are there afterwards.
    bool ensureSurface(CDrawContext* context);
    // [main] The part of a view's picture inside updateRect (both in the
    // context's coordinates; the picture's top-left at view's): copied when
    // the surface exists, otherwise the surface is created and nothing copied.
    void drawPart(CDrawContext* context, const CRect& view, const CRect& updateRect);

    // [main] Pixel primitives (see the file comment).
    void fill(CColor colour);
    void drawPixel(long x, long y, CColor colour);
    void drawPixel(long x, long y, CColor colour, float weight);
    // [main] Columns fromX to toX - 1 of row y; rows fromY to toY - 1 of column x.
    void horizLine(unsigned y, unsigned fromX, unsigned toX, CColor colour);
    void vertLine(unsigned x, unsigned fromY, unsigned toY, CColor colour);
    // [main] A one-pixel line without end caps: |dx| > |dy| walks the columns
    // from the endpoint with the smaller x, otherwise the rows from the one
    // with the smaller y; the far endpoint is not drawn.
    void drawLine(CPoint& a, CPoint& b, CColor colour);
    void drawLineBlended(CPoint& a, CPoint& b, CColor colour, float weight);
    // [main] Every pixel toward the colour (colour x weight truncated first).
    void fadeWithColor(CColor colour, float weight);
    // [main] Every pixel toward the pixel of the same index in other, which
    // must be at least as large.
    void fadeWithRawBlit(ZMRawBlit* other, float weight);
    // [main] Rings of one pixel blended toward the colour, the outermost with
    // weight rings / (rings + 1), each further one 1 / (rings + 1) less; the
    // horizontal edges without their corners first, then the vertical edges
    // with them. Rings reach over the whole row width; a ring that would
    // leave the buffer is skipped.
    void drawFadingFrame(CColor colour, unsigned rings);
    // [any]
    unsigned int charToIntCol(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
    // [main] The stored word at (x, y).
    unsigned int getpixelColor(unsigned x, unsigned y);

    // Owned by the surface; null without one.
    std::uint32_t* pixels = nullptr;
    std::int64_t rowWidth = 0;
    std::int64_t height = 0;
    std::uint32_t pixelCount = 0;
    // Owned; made by the first draw.
    COffscreenContext* surface = nullptr;

private:
    void dropSurface();
    void blendAt(std::uint32_t& pixel, const CColor& colour, float weight);
    void line(CPoint& a, CPoint& b, CColor colour, float weight, bool blended);
};
