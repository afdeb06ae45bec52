/*
 * Implements the pixel buffer declared alongside it, along with the colour helpers that build and
 * mix CColor values. The geometry code rounds the row width and derives height and pixelCount.
 * ensureSurface creates a kit offscreen surface and takes its memory as `pixels`. Primitives
 * either write whole words packed by colourWord or read channels back by shift in blendAt, so all
 * of them depend on the byte layout that the static_assert pins down. setSize, alloc and dealloc
 * drop the surface, which leaves `pixels` null until the next draw or ensureSurface call; the
 * asserting primitives must not run before then.
 */
#include "Shared/ZMLib/GUI/Raster/ZMRawBlit.h"

#include <bit>
#include <cassert>
#include <cstdlib>

// The shifts in colourWord, channel and blendAt name bytes by their position in a little-endian
// word, so the build stops here instead of producing swapped channels.
static_assert(std::endian::native == std::endian::little,
              "pixel words are laid out for a little-endian machine: alpha, red, green, blue in memory");

namespace {

// The cast through unsigned makes out-of-range values wrap instead of clamp: 300 becomes 44 and -1
// becomes 255, the same rule for intToCol and every mix below.
std::uint8_t low8(int v) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(v) & 0xFFu);
}

// Shift 24 reads blue, 16 green, 8 red and 0 alpha, the order colourWord packs.
std::uint8_t channel(std::uint32_t word, int shift) {
    return static_cast<std::uint8_t>((word >> shift) & 0xFFu);
}

}  // namespace

void calcCol(float weight, CColor first, CColor second, CColor& out) {
    const float k = 1.f - weight;
    // The difference is taken as a signed int before scaling, so a darker second colour steps
    // down: first 200, second 100, weight 0.25 gives k 0.75 and 200 + trunc(-75) = 125.
    const auto mix = [k](std::uint8_t a, std::uint8_t b) {
        return low8(a + static_cast<int>(static_cast<float>(static_cast<int>(b) - static_cast<int>(a)) * k));
    };
    out = CColor{mix(first.red, second.red), mix(first.green, second.green), mix(first.blue, second.blue),
                 mix(first.alpha, second.alpha)};
}

void calcCol(float weight, const ZMFloatArray3& first, const ZMFloatArray3& second, CColor& out) {
    const float k = 1.f - weight;
    // Example: first 10.4, second 20.6, weight 0.5 gives 10.2 x 0.5 + 10.4 = 15.5, truncated to
    // 15.
    const auto mix = [k](float a, float b) { return low8(static_cast<int>((b - a) * k + a)); };
    out = CColor{mix(first.red, second.red), mix(first.green, second.green), mix(first.blue, second.blue), 254};
}

CColor charToCol(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha) {
    return CColor{red, green, blue, alpha};
}

CColor intToCol(int red, int green, int blue, int alpha) {
    return CColor{low8(red), low8(green), low8(blue), low8(alpha)};
}

CColor multCol(CColor& colour, float factor) {
    // A factor above 1 wraps instead of saturating: 200 x 1.5 = 300 stores 44.
    const auto scale = [factor](std::uint8_t c) { return low8(static_cast<int>(static_cast<float>(c) * factor)); };
    return CColor{scale(colour.red), scale(colour.green), scale(colour.blue), colour.alpha};
}

// ---- Geometry and surface.

std::int64_t ZMRawBlit::rowWidthFor(long width, long height) {
    // Negative sizes count as 0, and only a buffer with both sizes 0 is empty, so width 0 with
    // height 5 still gets row width 4; width 10 gives 8 + 4 = 12 and width 12 gives 16.
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    if (width == 0 && height == 0) {
        return 0;
    }
    return (static_cast<std::int64_t>(width) & ~std::int64_t{3}) + 4;
}

ZMRawBlit::ZMRawBlit(long width, long height) {
    rowWidth = rowWidthFor(width, height);
    // A zero row width forces height 0, so pixelCount is 0 and ensureSurface never allocates.
    this->height = rowWidth == 0 ? 0 : (height < 0 ? 0 : height);
    // The 64-bit product is narrowed to 32 bits; fill and fadeWithRawBlit loop up to this count.
    pixelCount = static_cast<std::uint32_t>(rowWidth * this->height);
}

ZMRawBlit::~ZMRawBlit() {
    delete surface;
}

void ZMRawBlit::dropSurface() {
    // `pixels` points into the surface's memory, so both are cleared together; otherwise
    // primitives could write through a pointer into deleted memory.
    delete surface;
    surface = nullptr;
    pixels = nullptr;
}

void ZMRawBlit::setSize(long width, long height) {
    const std::int64_t w = rowWidthFor(width, height);
    const std::int64_t h = w == 0 ? 0 : (height < 0 ? 0 : height);
    // Unchanged rounded geometry keeps the surface and its pixels: widths 9 and 10 both give row
    // width 12, so this resize does nothing.
    if (w == rowWidth && h == this->height) {
        return;
    }
    rowWidth = w;
    this->height = h;
    pixelCount = static_cast<std::uint32_t>(rowWidth * this->height);
    dropSurface();
}

void ZMRawBlit::alloc() {
    dropSurface();
}

void ZMRawBlit::dealloc() {
    dropSurface();
}

bool ZMRawBlit::ensureSurface(CDrawContext* context) {
    // An existing surface is reused, and a null context or empty geometry leaves `pixels` null,
    // which makes the result false.
    if (surface == nullptr && context != nullptr && rowWidth > 0 && height > 0) {
        surface = new COffscreenContext(context->getFrame(), rowWidth, height, CColor{0, 0, 0, 255}, false);
        pixels = reinterpret_cast<std::uint32_t*>(surface->getMemory());
    }
    return pixels != nullptr;
}

void ZMRawBlit::draw(CDrawContext* context, const CRect& destination, const CPoint& sourceOffset) {
    if (context == nullptr) {
        return;
    }
    // The first call only creates the surface, so nothing shows until a later draw, after the
    // primitives have written the pixels.
    if (surface == nullptr) {
        ensureSurface(context);
        return;
    }
    surface->copyFrom(context, destination, sourceOffset, -1);
}

void ZMRawBlit::drawPart(CDrawContext* context, const CRect& view, const CRect& updateRect) {
    if (context == nullptr) {
        return;
    }
    if (surface == nullptr) {
        ensureSurface(context);
        return;
    }
    CRect part = updateRect;
    part.bound(view);
    if (part.isEmpty()) {
        return;
    }
    // The clipped part's offset from the view's corner picks the source: with view left 100 and
    // part left 130, copying starts at surface column 30.
    surface->copyFrom(context, part, CPoint(part.left - view.left, part.top - view.top), -1);
}

// ---- Primitives.

void ZMRawBlit::blendAt(std::uint32_t& pixel, const CColor& colour, float weight) {
    // A weight outside 0 to 1 can push a channel past 255, and low8 then wraps it.
    const float keep = 1.f - weight;
    const auto mix = [keep, weight](std::uint8_t old, std::uint8_t c) -> std::uint32_t {
        return low8(static_cast<int>(static_cast<float>(old) * keep + static_cast<float>(c) * weight));
    };
    pixel = mix(channel(pixel, 24), colour.blue) << 24 | mix(channel(pixel, 16), colour.green) << 16
            | mix(channel(pixel, 8), colour.red) << 8 | (pixel & 0xFFu);
}

void ZMRawBlit::fill(CColor colour) {
    assert(pixels != nullptr);
    // The word is built once; the loop writes every word, the hidden columns on the right
    // included.
    const std::uint32_t word = colourWord(colour);
    for (std::uint32_t i = 0; i < pixelCount; ++i) {
        pixels[i] = word;
    }
}

void ZMRawBlit::drawPixel(long x, long y, CColor colour) {
    assert(pixels != nullptr && x >= 0 && x < rowWidth && y >= 0 && y < height);
    // Rows are rowWidth words apart, which is the rounded width rather than the width asked for.
    pixels[y * rowWidth + x] = colourWord(colour);
}

void ZMRawBlit::drawPixel(long x, long y, CColor colour, float weight) {
    assert(pixels != nullptr && x >= 0 && x < rowWidth && y >= 0 && y < height);
    blendAt(pixels[y * rowWidth + x], colour, weight);
}

void ZMRawBlit::horizLine(unsigned y, unsigned fromX, unsigned toX, CColor colour) {
    assert(pixels != nullptr && fromX <= toX && toX <= rowWidth && y < height);
    const std::uint32_t word = colourWord(colour);
    std::uint32_t* row = pixels + static_cast<std::int64_t>(y) * rowWidth;
    for (unsigned x = fromX; x < toX; ++x) {
        row[x] = word;
    }
}

void ZMRawBlit::vertLine(unsigned x, unsigned fromY, unsigned toY, CColor colour) {
    assert(pixels != nullptr && fromY <= toY && toY <= height && x < rowWidth);
    const std::uint32_t word = colourWord(colour);
    for (unsigned y = fromY; y < toY; ++y) {
        pixels[static_cast<std::int64_t>(y) * rowWidth + x] = word;
    }
}

void ZMRawBlit::line(CPoint& a, CPoint& b, CColor colour, float weight, bool blended) {
    assert(pixels != nullptr);
    const auto ax = static_cast<std::int32_t>(a.x), ay = static_cast<std::int32_t>(a.y);
    const auto bx = static_cast<std::int32_t>(b.x), by = static_cast<std::int32_t>(b.y);
    // Only the magnitudes of the deltas are used, to choose the axis that advances one pixel per
    // step.
    const std::int32_t dx = ax - bx, dy = ay - by;
    const auto put = [&](std::int32_t x, std::int32_t y) {
        if (blended) {
            drawPixel(x, y, colour, weight);
        } else {
            drawPixel(x, y, colour);
        }
    };
    // Example: a (0,0), b (10,3) walks x 0 to 9 with slope 0.3; y = trunc(0.5 + 0.3k), so k = 2
    // gives trunc(1.1) = 1 and k = 5 gives trunc(2.0) = 2.
    if (std::abs(dx) > std::abs(dy)) {
        const bool fromA = ax < bx;
        const std::int32_t x0 = fromA ? ax : bx, y0 = fromA ? ay : by, y1 = fromA ? by : ay;
        const std::int32_t n = std::abs(dx);
        const float s = static_cast<float>(y1 - y0) / static_cast<float>(n);
        for (std::int32_t k = 0; k < n; ++k) {
            put(x0 + k, static_cast<std::int32_t>(static_cast<float>(y0) + 0.5f + static_cast<float>(k) * s));
        }
        return;
    }
    const std::int32_t n = std::abs(dy);
    // Equal endpoints give no steps on either axis, so nothing is drawn.
    if (n == 0) {
        return;
    }
    const bool fromA = ay < by;
    const std::int32_t y0 = fromA ? ay : by, x0 = fromA ? ax : bx, x1 = fromA ? bx : ax;
    const float s = static_cast<float>(x1 - x0) / static_cast<float>(n);
    for (std::int32_t k = 0; k < n; ++k) {
        put(static_cast<std::int32_t>(static_cast<float>(x0) + 0.5f + static_cast<float>(k) * s), y0 + k);
    }
}

void ZMRawBlit::drawLine(CPoint& a, CPoint& b, CColor colour) {
    line(a, b, colour, 1.f, false);
}

void ZMRawBlit::drawLineBlended(CPoint& a, CPoint& b, CColor colour, float weight) {
    line(a, b, colour, weight, true);
}

void ZMRawBlit::fadeWithColor(CColor colour, float weight) {
    assert(pixels != nullptr);
    const float keep = 1.f - weight;
    // The colour term is scaled and truncated once before the loop: colour 255 at weight 0.5 gives
    // 127, and each channel becomes trunc(old x 0.5 + 127).
    const auto scaled = [weight](std::uint8_t c) {
        return static_cast<float>(low8(static_cast<int>(static_cast<float>(c) * weight)));
    };
    const float r = scaled(colour.red), g = scaled(colour.green), b = scaled(colour.blue);
    const auto mix = [keep](std::uint8_t old, float c) -> std::uint32_t {
        return low8(static_cast<int>(static_cast<float>(old) * keep + c));
    };
    // height x rowWidth equals pixelCount for the stored geometry, so the hidden columns fade too.
    const std::uint32_t count = static_cast<std::uint32_t>(height * rowWidth);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        pixels[i] =
            mix(channel(p, 24), b) << 24 | mix(channel(p, 16), g) << 16 | mix(channel(p, 8), r) << 8 | (p & 0xFFu);
    }
}

void ZMRawBlit::fadeWithRawBlit(ZMRawBlit* other, float weight) {
    assert(pixels != nullptr && other != nullptr && other->pixels != nullptr && other->pixelCount >= pixelCount);
    for (std::uint32_t i = 0; i < pixelCount; ++i) {
        const std::uint32_t o = other->pixels[i];
        // The other buffer's word is decoded back into red, green and blue; the alpha passed is
        // ignored, because blendAt keeps this buffer's own alpha.
        blendAt(pixels[i], CColor{channel(o, 8), channel(o, 16), channel(o, 24), 255}, weight);
    }
}

void ZMRawBlit::drawFadingFrame(CColor colour, unsigned rings) {
    if (rings == 0 || pixels == nullptr) {
        return;
    }
    const std::int64_t w = rowWidth, h = height;
    // Example: 3 rings give step 0.25 and weights 0.75, 0.5 and 0.25 from the outside in.
    const float step = 1.f / static_cast<float>(rings + 1);
    float weight = 1.f;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(rings); ++i) {
        weight -= step;
        // The horizontal edges run from column i + 1 to w - i - 2, which leaves the corners to the
        // vertical pass; 2i + 2 < w keeps that range non-empty.
        if (2 * i + 2 < w && i < h) {
            std::uint32_t* top = pixels + i * w;
            std::uint32_t* bottom = pixels + (h - 1 - i) * w;
            for (std::int64_t x = i + 1; x <= w - i - 2; ++x) {
                blendAt(top[x], colour, weight);
                blendAt(bottom[x], colour, weight);
            }
        }
        if (2 * i < h && i < w) {
            // The vertical pass covers rows i to h - 1 - i, corners included.
            for (std::int64_t y = i; y <= h - 1 - i; ++y) {
                blendAt(pixels[y * w + i], colour, weight);
                blendAt(pixels[y * w + w - 1 - i], colour, weight);
            }
        }
    }
}

unsigned int ZMRawBlit::charToIntCol(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha) {
    // Packs the bytes in the same order as colourWord.
    return colourWord(CColor{red, green, blue, alpha});
}

unsigned int ZMRawBlit::getpixelColor(unsigned x, unsigned y) {
    assert(pixels != nullptr && x < rowWidth && y < height);
    // Returns the packed word, with blue in the top byte and alpha in the low byte.
    return pixels[static_cast<std::int64_t>(y) * rowWidth + x];
}
