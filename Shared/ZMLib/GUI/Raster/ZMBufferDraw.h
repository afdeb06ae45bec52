#pragma once
// The filled-graph renderer: a row of values, one per pixel column, drawn
// into a ZMRawBlit as a curve with soft edges, filled below it (filled
// style), above it (inverted) or between it and the middle row (bipolar),
// and copied into a draw context. Edges take their colours from two
// precomputed 256-entry fades (line to background, line to fill), so a frame
// costs one table lookup per edge pixel.
//
// Value v lies on row truncate((H - 2) - v x (H - 4)) of a rect H rows high:
// 0 on row H - 2, 1 on row 2, leaving a row above and below for the edges.
// Values are limited to 0 to 1 there (anything not finite counts as 0), and
// a rect under 4 rows renders nothing. Column c is drawn around value c - 1
// (the picture lags the value row by one column), with values c - 2 and c as
// its neighbours (indices below 0 read value 0).
//
// ZMBufferDrawAuto fills the row from an outside ring of samples (an audio
// writer's ring and write position) before each drawing.
#include "Shared/ZMLib/GUI/Raster/ZMRawBlit.h"

#include <cstdint>
#include <memory>

class ZMBufferDraw {
public:
    // [main] Default colours (line 255, 128, 128; background 0, 0, 0; fill
    // 255, 255, 255; all with alpha 0, so they show transparent until set)
    // with their fades, a pixel buffer for the rect and a zeroed value row of
    // width + 1 entries.
    explicit ZMBufferDraw(CRect rectangle);
    // [main] Frees the value row and deletes the pixel buffer.
    virtual ~ZMBufferDraw();
    ZMBufferDraw(const ZMBufferDraw&) = delete;
    ZMBufferDraw& operator=(const ZMBufferDraw&) = delete;

    // [main] Resizes the pixel buffer; a new width replaces the value row
    // with zeros (width + 1 entries, none for width 0); stores the rect.
    void setSize(const CRect& rectangle);
    // [main] The same for a size at the stored top-left corner.
    void setWidthHeight(unsigned width, unsigned height);
    // [main] A fresh zeroed value row of right - left + 1 entries (none for
    // an empty width).
    void allocDrawBuffer();
    // [main] Stores the colours and rebuilds the fades, unless all twelve
    // bytes are the stored ones.
    void setColors(CColor line, CColor background, CColor fill);
    // [main] Entry i of each fade: line + truncate((other - line) x (1 - i /
    // 256)) per channel; entry 0 is the other colour, entry 255 the line's.
    void preCacheColorFade();

    // [main] Render into the pixel buffer (nothing without pixels or value
    // row). bufferDrawFillRaw(start) with start > 0 keeps the pixels and
    // draws columns start to W - 1 over them.
    void bufferDrawFillRaw(unsigned start);
    void bufferDrawFillInvertRaw();
    void bufferDrawFillBipolarRaw();
    // [main] Render, then the pixel buffer's draw into the rect.
    void bufferDrawFill(CDrawContext* context);
    void bufferDrawFillInvert(CDrawContext* context);
    void bufferDrawFillBipolar(CDrawContext* context);
    // [main] The filled style with the first split columns in the line colour
    // and the columns from split on with colour as the line colour (the fades
    // stay as they are, so only the line colour's own pixels change).
    void bufferDrawFillRawSplit(unsigned split, CColor colour);

    // [any] The row a value lands on in a rect of height rows.
    static int valueRow(float value, std::int64_t height);
    // [any] The bipolar middle row of a rect of height rows.
    static std::int64_t middleRow(std::int64_t height) { return height - 2 - (height - 4) / 2; }

    std::int64_t width() const { return rect.right - rect.left; }

    CColor backgroundFade[256];
    CColor fillFade[256];
    // One value per column and one never read; null for width 0.
    std::unique_ptr<float[]> values;
    CColor lineColour{255, 128, 128, 0};
    CColor backgroundColour{0, 0, 0, 0};
    CColor fillColour{255, 255, 255, 0};
    CRect rect;
    std::unique_ptr<ZMRawBlit> pixelBuffer;

private:
    enum class Style { Filled, Inverted, Bipolar };
    void render(Style style, unsigned start);
    void replaceValues(std::int64_t count);
};

class ZMBufferDrawAuto {
public:
    // [main] The renderer for the rect on the ring (not owned; any of the
    // three may be null or 0), with grey and green colours: line 169, 169,
    // 169; background 118, 118, 118; fill 109, 130, 109; all opaque.
    ZMBufferDrawAuto(CRect rectangle, float* ring, unsigned* position, unsigned length);
    // [main]
    virtual ~ZMBufferDrawAuto() = default;

    // [main] One sample per column: the step is length / columns, and the
    // walk starts on a whole multiple of that step (at least 1) just past
    // the write position (read once, taken modulo the length) and wraps to
    // 0 at the end of the ring. Samples outside 0 to 1, and anything not a
    // number, become 0; without a ring (or with length 0) the row is zeros.
    void prepareDraw();
    // [main] prepareDraw, the raw rendering of the style and the copy.
    void drawFilled(CDrawContext* context);
    void drawFilledInvert(CDrawContext* context);
    void drawFilledBipolar(CDrawContext* context);
    // [main] Only the raw rendering.
    void drawFilledRaw() { renderer.bufferDrawFillRaw(0); }
    void drawFilledInvertRaw() { renderer.bufferDrawFillInvertRaw(); }
    void drawFilledBipolarRaw() { renderer.bufferDrawFillBipolarRaw(); }

    ZMBufferDraw renderer;
    float* ring;
    // Advanced by the writer, possibly on the audio thread; read relaxed.
    unsigned* position;
    unsigned length;

private:
    void copy(CDrawContext* context);
};
