/*
 * Renders a row of 0-to-1 values as a filled graph into a raw pixel buffer, one pixel column per
 * value, and copies it to a draw context. Each column first paints its style's area in the flat
 * fill colour, then soft-edged runs toward the neighbouring values' rows, taking colours from the
 * two fade tables that setColors and preCacheColorFade keep in step with the colours. The split
 * variant renders twice over one buffer with a second line colour. ZMBufferDrawAuto resamples an
 * outside ring into the value row before each render and copy.
 */
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

// The y of a value in a rect of height rows, unrounded; values limited to
// 0 to 1, anything not finite taken as 0.
float valueY(float value, std::int64_t height) {
    const float v = std::isfinite(value) ? std::clamp(value, 0.f, 1.f) : 0.f;
    // Example for height 20: value 0 gives 18, value 1 gives 2 and value 0.5 gives 10, so the
    // result stays between rows 2 and height - 2.
    return static_cast<float>(height - 2) - v * static_cast<float>(height - 4);
}

// The fade entry of a weight: truncate(w x 255), kept to the table.
int fadeIndex(float weight) {
    // A weight of 0.5 gives entry 127; negative or oversized weights land on entry 0 or 255.
    return std::clamp(static_cast<int>(weight * 255.f), 0, 255);
}

}  // namespace

ZMBufferDraw::ZMBufferDraw(CRect rectangle)
    : pixelBuffer(
        std::make_unique<ZMRawBlit>(static_cast<long>(rectangle.width()), static_cast<long>(rectangle.height()))) {
    preCacheColorFade();
    // setSize stores the rect and allocates the value row when the width differs from the stored
    // rect's.
    setSize(rectangle);
}

ZMBufferDraw::~ZMBufferDraw() = default;

void ZMBufferDraw::replaceValues(std::int64_t count) {
    values.reset();
    if (count > 0) {
        // count + 1 entries, value-initialised to 0 by make_unique; a count of 0 or below leaves
        // values null, which render and prepareDraw take as nothing to draw.
        values = std::make_unique<float[]>(static_cast<std::size_t>(count) + 1);
    }
}

void ZMBufferDraw::setSize(const CRect& rectangle) {
    pixelBuffer->setSize(static_cast<long>(rectangle.width()), static_cast<long>(rectangle.height()));
    // A height-only change keeps the value row and its values.
    if (rectangle.width() != rect.width()) {
        replaceValues(rectangle.width());
    }
    rect = rectangle;
}

void ZMBufferDraw::setWidthHeight(unsigned w, unsigned h) {
    pixelBuffer->setSize(static_cast<long>(w), static_cast<long>(h));
    // Compares the new width with the stored one; the top-left corner stays where it is.
    if (rect.left + static_cast<CCoord>(w) != rect.right) {
        replaceValues(static_cast<std::int64_t>(w));
    }
    rect.right = rect.left + static_cast<CCoord>(w);
    rect.bottom = rect.top + static_cast<CCoord>(h);
}

void ZMBufferDraw::allocDrawBuffer() {
    replaceValues(rect.right - rect.left);
}

void ZMBufferDraw::setColors(CColor line, CColor background, CColor fill) {
    // Equal colours skip rebuilding the 512 fade entries.
    if (line == lineColour && background == backgroundColour && fill == fillColour) {
        return;
    }
    lineColour = line;
    backgroundColour = background;
    fillColour = fill;
    preCacheColorFade();
}

void ZMBufferDraw::preCacheColorFade() {
    for (int i = 0; i < 256; ++i) {
        // Weight i / 256, so entry 0 has weight 0 and entry 255 has 255 / 256, never a full 1;
        // calcCol gets the weight and both colours for each entry of each fade.
        const float weight = static_cast<float>(i) * 0.00390625f;
        calcCol(weight, lineColour, backgroundColour, backgroundFade[i]);
        calcCol(weight, lineColour, fillColour, fillFade[i]);
    }
}

int ZMBufferDraw::valueRow(float value, std::int64_t height) {
    return static_cast<int>(valueY(value, height));
}

void ZMBufferDraw::render(Style style, unsigned start) {
    ZMRawBlit& buffer = *pixelBuffer;
    const std::int64_t w = width(), h = rect.bottom - rect.top;
    // These checks keep every write inside the buffer: values land on rows 2 to h - 2 and soft
    // edges one row further, so h must be at least 4 and fit the buffer's height, and the columns
    // must be fewer than its row width.
    if (buffer.pixels == nullptr || !values || h < 4 || w <= 0 || w >= buffer.rowWidth || h > buffer.height) {
        return;
    }
    std::uint32_t background[256], fill[256];
    // Converted once per call, so the column loop stores ready words.
    for (int i = 0; i < 256; ++i) {
        background[i] = ZMRawBlit::colourWord(backgroundFade[i]);
        fill[i] = ZMRawBlit::colourWord(fillFade[i]);
    }
    const std::uint32_t fillWord = ZMRawBlit::colourWord(fillColour);
    const std::uint32_t lineWord = ZMRawBlit::colourWord(lineColour);
    // With start past 0 the columns are drawn over what the buffer already holds, as the split
    // rendering needs.
    if (start == 0) {
        buffer.fill(backgroundColour);
    }
    // For h 20 the middle row is 10, the row of value 0.5.
    const std::int64_t stride = buffer.rowWidth, m = middleRow(h);
    const float* v = values.get();

    for (std::int64_t c = start; c < w; ++c) {
        // Column c shows value c - 1 on row a, with values c - 2 and c as its neighbours p and n;
        // yA keeps the fraction for the soft edges.
        const float yA = valueY(v[c >= 1 ? c - 1 : 0], h);
        const int a = static_cast<int>(yA);
        const int p = valueRow(v[c >= 2 ? c - 2 : 0], h);
        const int n = valueRow(v[c], h);
        std::uint32_t* column = buffer.pixels + c;
        const auto at = [column, stride](std::int64_t row) -> std::uint32_t& { return column[row * stride]; };

        // The area in the fill colour.
        std::int64_t from = 0, to = 0;
        // Filled covers rows a to h - 1 (toward value 0), inverted rows 0 to a - 1, bipolar the
        // rows between a and the middle row.
        switch (style) {
        case Style::Filled:
            from = a, to = h;
            break;
        case Style::Inverted:
            from = 0, to = a;
            break;
        case Style::Bipolar:
            from = std::min<std::int64_t>(a, m), to = std::max<std::int64_t>(a, m);
            break;
        }
        for (std::int64_t r = from; r < to; ++r) {
            at(r) = fillWord;
        }

        // Which fade a pixel of the first run, the second run and the two
        // soft-edge rows takes.
        const auto firstRunFade = [&](std::int64_t r) -> const std::uint32_t* {
            switch (style) {
            case Style::Filled:
                return p > a ? fill : background;
            case Style::Inverted:
                return p <= a ? fill : background;
            case Style::Bipolar:
                break;
            }
            return (r > m) != (a < p) ? fill : background;
        };
        const auto secondRunFade = [&](std::int64_t r) -> const std::uint32_t* {
            switch (style) {
            case Style::Filled:
                return n >= a ? fill : background;
            case Style::Inverted:
                return n < a ? fill : background;
            case Style::Bipolar:
                break;
            }
            return (r < m) != (n < a) ? fill : background;
        };
        const auto softEdgeFade = [&](std::int64_t r, bool above) -> const std::uint32_t* {
            switch (style) {
            case Style::Filled:
                return above ? background : fill;
            case Style::Inverted:
                return above ? fill : background;
            case Style::Bipolar:
                break;
            }
            return (above ? r > m : r < m) ? fill : background;
        };

        // The first run, from the far neighbour toward the centre.
        const bool turning = (p > a && n >= a) || (p <= a && n < a);
        const int s = !turning ? p : (std::abs(p - a) > std::abs(n - a) ? p : n);
        if (s != a) {
            const int d = std::abs(s - a);
            // Weights rise from the far end toward a: for s = a + 3 the step is 0.25 and rows a +
            // 3, a + 2 and a + 1 take entries 63, 127 and 191; row a is left to the centre step.
            const float step = 1.f / static_cast<float>(d + 1);
            const int dir = s > a ? -1 : 1;
            float weight = step;
            std::int64_t r = s;
            for (int k = 0; k < d; ++k, r += dir) {
                at(r) = firstRunFade(r)[fadeIndex(weight)];
                weight += step;
            }
        }

        // The centre: the line colour at a turning point, else the second run
        // from the centre to the successor.
        if (turning) {
            at(a) = lineWord;
        } else {
            // Weights fall from 1 at a toward n: for n = a + 1, row a takes entry 255 and row a +
            // 1 entry 127.
            const int count = std::abs(n - a) + 1;
            const float step = 1.f / static_cast<float>(count);
            const int dir = n > a ? 1 : -1;
            float weight = 1.f;
            std::int64_t r = a;
            for (int k = 0; k < count; ++k, r += dir) {
                at(r) = secondRunFade(r)[fadeIndex(weight)];
                weight -= step;
            }
        }

        // Soft edges above and below a flat stretch.
        if (std::abs(a - p) <= 1) {
            const float f = yA - static_cast<float>(a);
            if (n >= a - 1) {
                at(a - 1) = softEdgeFade(a - 1, true)[fadeIndex(1.f - f)];
            }
            if (n <= a + 1) {
                at(a + 1) = softEdgeFade(a + 1, false)[fadeIndex(f)];
            }
        }
    }

    // Drawn last, so the middle line stays over every column's fill and edges.
    if (style == Style::Bipolar) {
        std::uint32_t* row = buffer.pixels + m * stride;
        std::fill(row, row + w, lineWord);
    }
}

void ZMBufferDraw::bufferDrawFillRaw(unsigned start) {
    render(Style::Filled, start);
}

void ZMBufferDraw::bufferDrawFillInvertRaw() {
    render(Style::Inverted, 0);
}

void ZMBufferDraw::bufferDrawFillBipolarRaw() {
    render(Style::Bipolar, 0);
}

void ZMBufferDraw::bufferDrawFill(CDrawContext* context) {
    bufferDrawFillRaw(0);
    pixelBuffer->draw(context, rect, CPoint(0, 0));
}

void ZMBufferDraw::bufferDrawFillInvert(CDrawContext* context) {
    bufferDrawFillInvertRaw();
    pixelBuffer->draw(context, rect, CPoint(0, 0));
}

void ZMBufferDraw::bufferDrawFillBipolar(CDrawContext* context) {
    bufferDrawFillBipolarRaw();
    pixelBuffer->draw(context, rect, CPoint(0, 0));
}

void ZMBufferDraw::bufferDrawFillRawSplit(unsigned split, CColor colour) {
    const std::int64_t w = width();
    if (w <= 0) {
        return;
    }
    // Limited to the width; with split 0 the first pass has width 0 and draws nothing, and the
    // second pass, starting at 0, clears and draws the whole buffer.
    const auto first = static_cast<unsigned>(std::min<std::int64_t>(split, w));
    const CRect whole = rect;
    const CColor line = lineColour;
    // The first pass renders only the first columns; the second, on the whole rect, reads values
    // first - 1 and first - 2 from the shared row, so the curve continues across the seam.
    rect.right = rect.left + first;
    render(Style::Filled, 0);
    rect = whole;
    lineColour = colour;
    render(Style::Filled, first);
    lineColour = line;
}

// ---- Ring renderer.

ZMBufferDrawAuto::ZMBufferDrawAuto(CRect rectangle, float* ring, unsigned* position, unsigned length)
    : renderer(rectangle),
      ring(ring),
      position(position),
      length(length) {
    // Opaque colours differ from the defaults with alpha 0, so setColors rebuilds the fades.
    renderer.setColors(CColor{169, 169, 169, 255}, CColor{118, 118, 118, 255}, CColor{109, 130, 109, 255});
}

void ZMBufferDrawAuto::prepareDraw() {
    const std::int64_t w = renderer.width();
    float* values = renderer.values.get();
    if (w <= 0 || values == nullptr) {
        return;
    }
    if (ring == nullptr || length == 0) {
        std::fill(values, values + w, 0.f);
        return;
    }
    const unsigned written =
        position != nullptr ? std::atomic_ref<unsigned>(*position).load(std::memory_order_relaxed) : 0u;
    const unsigned at = written % length;
    const float ringLength = static_cast<float>(length);
    const float step = ringLength / static_cast<float>(w);
    const float e = static_cast<float>(at) + step;
    // Example: length 1024 and 256 columns give step 4; write position 10 gives e = 14, s = 14 and
    // start 12, so the columns read 12, 16, ..., 1020, then wrap to 0, 4 and 8.
    const auto s = static_cast<std::uint64_t>(e < ringLength ? e : e - ringLength);
    const std::uint64_t whole = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(step));
    float g = static_cast<float>(s - s % whole);
    for (std::int64_t i = 0; i < w; ++i) {
        auto index = static_cast<std::uint64_t>(g);
        if (index >= length) {
            index = 0;
        }
        const float sample = ring[index];
        // The range test also turns NaN into 0, as every comparison with it fails.
        values[i] = sample >= 0.f && sample <= 1.f ? sample : 0.f;
        g += step;
        // Wraps to exactly 0, dropping any fractional overshoot past the end.
        if (!(g < ringLength)) {
            g = 0.f;
        }
    }
}

void ZMBufferDrawAuto::copy(CDrawContext* context) {
    // Copies the last rendering into the renderer's rect without rendering again.
    renderer.pixelBuffer->draw(context, renderer.rect, CPoint(0, 0));
}

void ZMBufferDrawAuto::drawFilled(CDrawContext* context) {
    prepareDraw();
    drawFilledRaw();
    copy(context);
}

void ZMBufferDrawAuto::drawFilledInvert(CDrawContext* context) {
    prepareDraw();
    drawFilledInvertRaw();
    copy(context);
}

void ZMBufferDrawAuto::drawFilledBipolar(CDrawContext* context) {
    prepareDraw();
    drawFilledBipolarRaw();
    copy(context);
}
