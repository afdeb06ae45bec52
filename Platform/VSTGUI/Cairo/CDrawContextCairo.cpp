// The draw contexts on cairo image surfaces.
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"
#include "Platform/VSTGUI/PixelWords.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace VSTGUI {

namespace {

CCoord atLeastOne(CCoord v) {
    return v < 1 ? 1 : v;
}

void setSource(cairo_t* cr, const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

}  // namespace

// Draws with the context's clip and a fresh state; restores on leaving.
class ScopedCairoState {
public:
    ScopedCairoState(cairo_t* cr, const CRect& clip) : cr(cr) {
        cairo_save(cr);
        cairo_reset_clip(cr);
        cairo_rectangle(cr, static_cast<double>(clip.left), static_cast<double>(clip.top),
                        static_cast<double>(clip.width()), static_cast<double>(clip.height()));
        cairo_clip(cr);
        cairo_new_path(cr);
    }
    ~ScopedCairoState() { cairo_restore(cr); }
    ScopedCairoState(const ScopedCairoState&) = delete;
    ScopedCairoState& operator=(const ScopedCairoState&) = delete;

private:
    cairo_t* cr;
};

CDrawContext::CDrawContext(CFrame* frame, CCoord width, CCoord height)
    : frame(frame),
      width(atLeastOne(width)),
      height(atLeastOne(height)),
      surfaceData(std::make_unique<DrawSurface>()) {
    registerKitCleanup();
    surfaceData->image =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(this->width), static_cast<int>(this->height));
    surfaceData->cr = cairo_create(surfaceData->image);
    clipRect = CRect(0, 0, this->width, this->height);
}

CDrawContext::~CDrawContext() {
    cairo_destroy(surfaceData->cr);
    cairo_surface_destroy(surfaceData->image);
}

void CDrawContext::setClipRect(const CRect& clip) {
    clipRect = clip;
    clipRect.bound(CRect(0, 0, width, height));
}

namespace {

// The stroke of a context: colour, width and dash.
void applyStroke(cairo_t* cr, const CColor& colour, CCoord lineWidth, CLineStyle style,
                 const std::vector<double>& dashes) {
    setSource(cr, colour);
    cairo_set_line_width(cr, static_cast<double>(lineWidth));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    if (style == kLineOnOffDash && !dashes.empty()) {
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0.0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
}

}  // namespace

void CDrawContext::lineTo(const CPoint& p) {
    drawLine(penPosition, p);
    penPosition = p;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
    const CCoord reach = lineWidth + 1;
    if (outsideClip(CRect(std::min(from.x, to.x) - reach, std::min(from.y, to.y) - reach,
                          std::max(from.x, to.x) + reach, std::max(from.y, to.y) + reach))) {
        return;
    }
    beginDrawing();
    cairo_t* cr = surfaceData->cr;
    {
        ScopedCairoState state(cr, clipRect);
        // Odd widths sit on pixel middles across the line; along a straight
        // line the ends stay on pixel edges, so that the line covers the
        // pixels from `from` up to, not including, `to`.
        const double half = (lineWidth % 2) != 0 ? 0.5 : 0.0;
        double x1 = static_cast<double>(from.x + offset.x), y1 = static_cast<double>(from.y + offset.y);
        double x2 = static_cast<double>(to.x + offset.x), y2 = static_cast<double>(to.y + offset.y);
        if (y1 == y2) {
            y1 += half;
            y2 += half;
        } else if (x1 == x2) {
            x1 += half;
            x2 += half;
        } else {
            x1 += half;
            y1 += half;
            x2 += half;
            y2 += half;
        }
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
        applyStroke(cr, frameColor, lineWidth, lineStyle, dashLengths);
        cairo_stroke(cr);
    }
    endDrawing();
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    if (rect.isEmpty() || outsideClip(rect)) {
        return;
    }
    beginDrawing();
    cairo_t* cr = surfaceData->cr;
    {
        ScopedCairoState state(cr, clipRect);
        const double l = static_cast<double>(rect.left + offset.x), t = static_cast<double>(rect.top + offset.y);
        const double w = static_cast<double>(rect.width()), h = static_cast<double>(rect.height());
        if (style != kDrawStroked) {
            cairo_rectangle(cr, l, t, w, h);
            setSource(cr, fillColor);
            cairo_fill(cr);
        }
        if (style != kDrawFilled) {
            const double inset = static_cast<double>(lineWidth) / 2.0;
            cairo_rectangle(cr, l + inset, t + inset, std::max(0.0, w - 2 * inset), std::max(0.0, h - 2 * inset));
            applyStroke(cr, frameColor, lineWidth, lineStyle, dashLengths);
            cairo_stroke(cr);
        }
    }
    endDrawing();
}

namespace {

// Adds the arc of the ellipse inscribed in (l, t, w, h) to the path.
void ellipseArc(cairo_t* cr, double l, double t, double w, double h, double a1, double a2) {
    if (w <= 0 || h <= 0) {
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, l + w / 2, t + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, a1, a2);
    cairo_restore(cr);
}

}  // namespace

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
    drawArc(rect, 0.f, 360.f, style);
}

void CDrawContext::drawArc(const CRect& rect, float startAngle, float endAngle, CDrawStyle style) {
    if (rect.isEmpty() || outsideClip(rect)) {
        return;
    }
    beginDrawing();
    cairo_t* cr = surfaceData->cr;
    {
        ScopedCairoState state(cr, clipRect);
        const double l = static_cast<double>(rect.left + offset.x), t = static_cast<double>(rect.top + offset.y);
        const double w = static_cast<double>(rect.width()), h = static_cast<double>(rect.height());
        // Equal angles, or a span of a full turn or more: the whole ellipse.
        const bool whole = startAngle == endAngle || std::fabs(endAngle - startAngle) >= 360.f;
        const double a1 = startAngle * std::numbers::pi / 180.0;
        const double a2 = startAngle == endAngle ? a1 + 2.0 * std::numbers::pi : endAngle * std::numbers::pi / 180.0;
        if (style != kDrawStroked) {
            if (!whole) {
                cairo_move_to(cr, l + w / 2, t + h / 2);
            }
            ellipseArc(cr, l, t, w, h, a1, a2);
            cairo_close_path(cr);
            setSource(cr, fillColor);
            cairo_fill(cr);
        }
        if (style != kDrawFilled) {
            const double inset = static_cast<double>(lineWidth) / 2.0;
            ellipseArc(cr, l + inset, t + inset, w - 2 * inset, h - 2 * inset, a1, a2);
            if (whole) {
                cairo_close_path(cr);
            }
            applyStroke(cr, frameColor, lineWidth, lineStyle, dashLengths);
            cairo_stroke(cr);
        }
    }
    endDrawing();
}

void CDrawContext::clearRect(const CRect& rect) {
    if (outsideClip(rect)) {
        return;
    }
    beginDrawing();
    cairo_t* cr = surfaceData->cr;
    {
        ScopedCairoState state(cr, clipRect);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, static_cast<double>(rect.left + offset.x), static_cast<double>(rect.top + offset.y),
                        static_cast<double>(rect.width()), static_cast<double>(rect.height()));
        cairo_fill(cr);
    }
    endDrawing();
}

COffscreenContext::COffscreenContext(CFrame* frame, CCoord width, CCoord height, const CColor& background,
                                     bool alphaLast)
    : CDrawContext(frame, width, height),
      alphaLast(alphaLast) {
    cairo_t* cr = surfaceData->cr;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setSource(cr, background);
    cairo_paint(cr);
    cairo_restore(cr);
}

COffscreenContext::~COffscreenContext() = default;

unsigned char* COffscreenContext::getMemory() {
    if (!memoryShared) {
        memory.assign(static_cast<size_t>(width * height * 4), 0);
        memoryShared = true;
    }
    exportMemory();
    return memory.data();
}

void COffscreenContext::beginDrawing() {
    if (memoryShared) {
        importMemory();
    }
}

void COffscreenContext::endDrawing() {
    if (memoryShared) {
        exportMemory();
    }
}

void COffscreenContext::exportMemory() {
    cairo_surface_flush(surfaceData->image);
    const unsigned char* data = cairo_image_surface_get_data(surfaceData->image);
    const int stride = cairo_image_surface_get_stride(surfaceData->image);
    for (CCoord y = 0; y < height; ++y) {
        const unsigned char* row = data + y * stride;
        unsigned char* out = memory.data() + y * width * 4;
        for (CCoord x = 0; x < width; ++x) {
            const std::uint32_t w = readWord(row + x * 4);
            const unsigned char a = w >> 24, r = (w >> 16) & 0xFF, g = (w >> 8) & 0xFF, b = w & 0xFF;
            unsigned char* p = out + x * 4;
            if (alphaLast) {
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            } else {
                p[0] = a, p[1] = r, p[2] = g, p[3] = b;
            }
        }
    }
}

namespace {

using pixelwords::Bytes;
using pixelwords::loadWords;
using pixelwords::Pairs;
using pixelwords::storeWords;
using pixelwords::Words;
constexpr bool kLittle = std::endian::native == std::endian::little;

// The words' bytes limited to each word's alpha (its high byte when
// alphaHigh, else its low byte); the alpha byte stays.
Words limitedToAlpha(Words w, bool alphaHigh) {
    Words a = alphaHigh ? w >> 24 : w & 0xFF;
    a |= a << 8;
    a |= a << 16;
    const Bytes b = reinterpret_cast<Bytes>(w), limit = reinterpret_cast<Bytes>(a);
    return reinterpret_cast<Words>(b < limit ? b : limit);
}

// One pixel of memory (alpha at byte alphaAt, the colours in order after or
// before it) as a cairo word (A, R, G, B from the high byte down), its
// colours limited to alpha; the memory takes the limited values too.
template <std::size_t alphaAt>
std::uint32_t importPixel(unsigned char* p) {
    constexpr std::size_t colourAt = alphaAt == 3 ? 0 : 1;
    const unsigned char a = p[alphaAt];
    p[colourAt] = std::min(p[colourAt], a);
    p[colourAt + 1] = std::min(p[colourAt + 1], a);
    p[colourAt + 2] = std::min(p[colourAt + 2], a);
    return std::uint32_t{a} << 24 | std::uint32_t{p[colourAt]} << 16 | std::uint32_t{p[colourAt + 1]} << 8
           | std::uint32_t{p[colourAt + 2]};
}

// One row of pixel memory into cairo's words, importPixel for each pixel:
// premultiplied components never exceed alpha, and the memory takes the
// limited values too, as an export would give them back.
template <std::size_t alphaAt>
void importRow(unsigned char* __restrict in, unsigned char* __restrict out, std::size_t count) {
    std::size_t x = 0;
    if constexpr (kLittle) {
        // Read as words, alpha-last memory is R, G, B, A from the low byte
        // up and alpha-first memory A, R, G, B.
        for (; x + 4 <= count; x += 4) {
            const Words m = limitedToAlpha(loadWords(in + 4 * x), alphaAt == 3);
            storeWords(in + 4 * x, m);
            if constexpr (alphaAt == 3) {
                storeWords(out + 4 * x, (m & 0xFF00FF00u) | (m >> 16 & 0xFFu) | (m & 0xFFu) << 16);
            } else {
                storeWords(out + 4 * x, m << 24 | (m & 0xFF00u) << 8 | (m >> 8 & 0xFF00u) | m >> 24);
            }
        }
    }
    for (; x < count; ++x) {
        writeWord(out + 4 * x, importPixel<alphaAt>(in + 4 * x));
    }
}

// x x keep / 255 rounded to nearest for each byte, keep (0 to 255) given
// in both halves of each word, as cairo's compositing rounds it.
Words scaledBytes(Words x, Words keep) {
    const auto scaled = [keep](Words lanes) {
        Pairs t = reinterpret_cast<Pairs>(lanes) * reinterpret_cast<Pairs>(keep) + 0x80;
        t = (t + (t >> 8)) >> 8;
        return reinterpret_cast<Words>(t);
    };
    return scaled(x & 0x00FF00FFu) | scaled(x >> 8 & 0x00FF00FFu) << 8;
}

// Byte-wise sums, each limited to 255.
Words addedBytes(Words x, Words y) {
    const Bytes sum = reinterpret_cast<Bytes>(x) + reinterpret_cast<Bytes>(y);
    return reinterpret_cast<Words>(sum | (sum < reinterpret_cast<Bytes>(x)));
}

// One row of premultiplied cairo words over another, as cairo's OVER does
// it: each byte becomes source + destination x (255 - source alpha) / 255,
// rounded to nearest, limited to 255.
void overRow(const unsigned char* __restrict from, unsigned char* __restrict onto, std::size_t count) {
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const Words s = loadWords(from + 4 * x);
        const Words keep = (s >> 24 ^ 0xFFu) * 0x00010001u;
        storeWords(onto + 4 * x, addedBytes(s, scaledBytes(loadWords(onto + 4 * x), keep)));
    }
    for (; x < count; ++x) {
        const Words s = {readWord(from + 4 * x)};
        const Words d = {readWord(onto + 4 * x)};
        writeWord(onto + 4 * x, addedBytes(s, scaledBytes(d, (s >> 24 ^ 0xFFu) * 0x00010001u))[0]);
    }
}

}  // namespace

void COffscreenContext::importMemory() {
    cairo_surface_flush(surfaceData->image);
    unsigned char* data = cairo_image_surface_get_data(surfaceData->image);
    const int stride = cairo_image_surface_get_stride(surfaceData->image);
    const auto rows = [&](auto alphaAtConstant) {
        const std::size_t w = static_cast<std::size_t>(width);
        for (CCoord y = 0; y < height; ++y) {
            importRow<decltype(alphaAtConstant)::value>(memory.data() + static_cast<std::size_t>(y) * w * 4,
                                                        data + y * stride, w);
        }
    };
    if (alphaLast) {
        rows(std::integral_constant<std::size_t, 3>{});
    } else {
        rows(std::integral_constant<std::size_t, 0>{});
    }
    cairo_surface_mark_dirty(surfaceData->image);
}

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destination, CPoint srcOffset, CCoord flipPosition,
                                 CCopyMode mode) {
    if (dest == nullptr || destination.isEmpty()) {
        return;
    }
    beginDrawing();
    dest->beginDrawing();
    // Over another context: whole pixels only (coordinates are integers),
    // blended here row by row.
    const auto copyOver = [&] {
        const CPoint off = dest->getOffset();
        destination.offset(off.x, off.y);
        // The image's top-left in device pixels and, flipped, the device row
        // that the image's row 0 lands on; rows and columns outside the image
        // are clear and leave dest as it is.
        const CCoord left = destination.left - srcOffset.x, top = destination.top - srcOffset.y;
        const bool flipped = flipPosition != -1;
        const CCoord rowZero = flipPosition + 2 * off.y - 1 - top;
        CRect area = destination;
        area.bound(dest->clipRect);
        area.bound(CRect(0, 0, dest->width, dest->height));
        area.bound(flipped ? CRect(left, rowZero - height + 1, left + width, rowZero + 1)
                           : CRect(left, top, left + width, top + height));
        if (area.isEmpty()) {
            return;
        }
        cairo_surface_t* into = dest->surfaceData->image;
        cairo_surface_flush(surfaceData->image);
        cairo_surface_flush(into);
        const unsigned char* source = cairo_image_surface_get_data(surfaceData->image);
        const int sourceStride = cairo_image_surface_get_stride(surfaceData->image);
        unsigned char* target = cairo_image_surface_get_data(into);
        const int targetStride = cairo_image_surface_get_stride(into);
        const auto count = static_cast<std::size_t>(area.width());
        for (CCoord y = area.top; y < area.bottom; ++y) {
            const CCoord v = flipped ? rowZero - y : y - top;
            overRow(source + v * sourceStride + (area.left - left) * 4, target + y * targetStride + area.left * 4,
                    count);
        }
        cairo_surface_mark_dirty_rectangle(into, static_cast<int>(area.left), static_cast<int>(area.top),
                                           static_cast<int>(area.width()), static_cast<int>(area.height()));
    };
    if (mode == kCopyOver && dest != this) {
        copyOver();
        dest->endDrawing();
        return;
    }
    cairo_t* cr = dest->surfaceData->cr;
    {
        ScopedCairoState state(cr, dest->clipRect);
        const CPoint off = dest->getOffset();
        destination.offset(off.x, off.y);
        cairo_rectangle(cr, static_cast<double>(destination.left), static_cast<double>(destination.top),
                        static_cast<double>(destination.width()), static_cast<double>(destination.height()));
        cairo_clip(cr);
        // The area filled is the destination on dest, taken before the
        // mirror: a flip about another line than the destination's middle
        // moves the picture, never the area.
        cairo_rectangle(cr, static_cast<double>(destination.left), static_cast<double>(destination.top),
                        static_cast<double>(destination.width()), static_cast<double>(destination.height()));
        if (flipPosition != -1) {
            cairo_translate(cr, 0, static_cast<double>(flipPosition + 2 * off.y));
            cairo_scale(cr, 1, -1);
        }
        cairo_set_operator(cr, mode == kCopyOver ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surfaceData->image, static_cast<double>(destination.left - srcOffset.x),
                                 static_cast<double>(destination.top - srcOffset.y));
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_fill(cr);
    }
    dest->endDrawing();
    // A copy onto another context only reads this surface: its memory holds
    // what the surface holds already.
    if (dest == this) {
        endDrawing();
    }
}

CColor COffscreenContext::getPixel(CCoord x, CCoord y) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return kTransparentCColor;
    }
    beginDrawing();
    cairo_surface_flush(surfaceData->image);
    const unsigned char* data = cairo_image_surface_get_data(surfaceData->image);
    const int stride = cairo_image_surface_get_stride(surfaceData->image);
    const std::uint32_t w = readWord(data + y * stride + x * 4);
    return CColor{static_cast<std::uint8_t>((w >> 16) & 0xFF), static_cast<std::uint8_t>((w >> 8) & 0xFF),
                  static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 24)};
}

}  // namespace VSTGUI

namespace VSTGUI {

CGraphicsPath* CDrawContext::roundedRect(const CRect& r, double radius, bool roundFirstEdge) {
    auto* path = new CGraphicsPath;
    const double x = static_cast<double>(r.left), y = static_cast<double>(r.top);
    const double right = static_cast<double>(r.right), bottom = static_cast<double>(r.bottom);
    path->moveTo(x + radius, y);
    if (roundFirstEdge) {
        path->lineTo(right - radius, y);
        path->quadTo(right, y, right, y + radius);
    } else {
        path->lineTo(right, y);
    }
    path->lineTo(right, bottom - radius);
    path->quadTo(right, bottom, right - radius, bottom);
    path->lineTo(x + radius, bottom);
    path->quadTo(x, bottom, x, bottom - radius);
    if (roundFirstEdge) {
        path->lineTo(x, y + radius);
        path->quadTo(x, y, x + radius, y);
    } else {
        path->lineTo(x, y);
    }
    return path;
}

namespace {

// A rectangle in whole device pixels, [left, right) x [top, bottom).
struct PixelBox {
    long left, top, right, bottom;
};

bool wholePixel(double v, long& out) {
    if (!(std::fabs(v) < 1e9) || v != std::floor(v))
        return false;
    out = static_cast<long>(v);
    return true;
}

// The path as a list of rectangles when it is made only of closed,
// axis-aligned four-corner figures on whole pixels, all wound the same way;
// false for anything else. Under the nonzero rule such figures cover
// exactly their union.
bool alignedBoxes(const std::vector<CGraphicsPath::Element>& elements, double ox, double oy,
                  std::vector<PixelBox>& boxes) {
    using E = CGraphicsPath::Element;
    if (elements.size() % 5 != 0)
        return false;
    boxes.clear();
    boxes.reserve(elements.size() / 5);
    int winding = 0;
    for (std::size_t i = 0; i < elements.size(); i += 5) {
        const E* e = &elements[i];
        if (e[0].kind != E::kMoveTo || e[1].kind != E::kLineTo || e[2].kind != E::kLineTo || e[3].kind != E::kLineTo
            || e[4].kind != E::kClose)
            return false;
        long x[4], y[4];
        for (int k = 0; k < 4; ++k)
            if (!wholePixel(e[k].x + ox, x[k]) || !wholePixel(e[k].y + oy, y[k]))
                return false;
        // Either the first edge runs along x and the second along y, or the
        // other way round; the last two edges come back the same way.
        const bool xFirst = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
        const bool yFirst = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
        if (!xFirst && !yFirst)
            return false;
        const long w = xFirst ? x[1] - x[0] : x[2] - x[1];
        const long h = xFirst ? y[2] - y[1] : y[1] - y[0];
        if (w == 0 || h == 0)
            continue;  // covers nothing
        const int sign = ((w > 0) == (h > 0)) == xFirst ? 1 : -1;
        if (winding != 0 && sign != winding)
            return false;
        winding = sign;
        boxes.push_back({std::min(x[0], x[2]), std::min(y[0], y[2]), std::max(x[0], x[2]), std::max(y[0], y[2])});
    }
    return true;
}

// Writes the boxes, cut to the clip, straight into the image surface in an
// opaque colour: the pixels cairo's fill would give, without its
// rasteriser. False (nothing written) where that does not hold.
bool fillBoxesDirect(cairo_t* cr, cairo_surface_t* image, const CRect& clip, const CColor& colour,
                     const std::vector<PixelBox>& boxes) {
    if (colour.alpha != 255 || cairo_get_group_target(cr) != image
        || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER
        || cairo_get_fill_rule(cr) != CAIRO_FILL_RULE_WINDING)
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(image, &dx, &dy);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0 || dx != 0 || dy != 0)
        return false;
    const long width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const long cl = std::max<long>(0, static_cast<long>(clip.left)),
               ct = std::max<long>(0, static_cast<long>(clip.top));
    const long cr2 = std::min<long>(width, static_cast<long>(clip.right));
    const long cb = std::min<long>(height, static_cast<long>(clip.bottom));
    if (cl >= cr2 || ct >= cb)
        return true;
    // Each column of the clip takes the one run of rows a box gives it; a
    // column that two boxes meet in is left to cairo.
    const long columns = cr2 - cl;
    std::vector<std::int32_t> top(static_cast<std::size_t>(columns), 0), bottom(static_cast<std::size_t>(columns), 0);
    long ul = cr2, ut = cb, ur = cl, ub = ct;
    for (const PixelBox& b : boxes) {
        const long l = std::max(b.left, cl), t = std::max(b.top, ct);
        const long r = std::min(b.right, cr2), btm = std::min(b.bottom, cb);
        if (l >= r || t >= btm)
            continue;
        for (long x = l - cl; x < r - cl; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            if (bottom[i] != 0)
                return false;
            top[i] = static_cast<std::int32_t>(t);
            bottom[i] = static_cast<std::int32_t>(btm);
        }
        ul = std::min(ul, l), ut = std::min(ut, t), ur = std::max(ur, r), ub = std::max(ub, btm);
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    if (data == nullptr)
        return false;
    const long stride = cairo_image_surface_get_stride(image);
    const std::uint32_t word = 0xFF000000u | (std::uint32_t(colour.red) << 16) | (std::uint32_t(colour.green) << 8)
                               | std::uint32_t(colour.blue);
    // Row by row, every column of the row at once: the rows lie a whole
    // stride apart, so that going down a column would miss the cache at
    // every pixel.
    for (long y = ut; y < ub; ++y) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(data + y * stride) + ul;
        const std::int32_t row = static_cast<std::int32_t>(y);
        const std::int32_t* t = top.data() + (ul - cl);
        const std::int32_t* btm = bottom.data() + (ul - cl);
        for (long x = 0; x < ur - ul; ++x) {
            const bool inside = (row >= t[x]) & (row < btm[x]);
            pixels[x] = inside ? word : pixels[x];
        }
    }
    if (ul < ur && ut < ub)
        cairo_surface_mark_dirty_rectangle(image, static_cast<int>(ul), static_cast<int>(ut), static_cast<int>(ur - ul),
                                           static_cast<int>(ub - ut));
    return true;
}

}  // namespace

void CDrawContext::drawGraphicsPath(const CGraphicsPath* path, CDrawStyle style) {
    if (path == nullptr || path->getElements().empty()) {
        return;
    }
    {
        // The path's extent, control points and stroke included.
        double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
        for (const CGraphicsPath::Element& e : path->getElements()) {
            if (e.kind == CGraphicsPath::Element::kClose)
                continue;
            const bool curve = e.kind == CGraphicsPath::Element::kQuadTo;
            const double cx = curve ? e.controlX : e.x, cy = curve ? e.controlY : e.y;
            l = std::min({l, e.x, cx}), t = std::min({t, e.y, cy});
            r = std::max({r, e.x, cx}), b = std::max({b, e.y, cy});
        }
        const double reach = static_cast<double>(lineWidth + 1);
        if (l <= r && std::fabs(l) < 1e12 && std::fabs(r) < 1e12 && std::fabs(t) < 1e12 && std::fabs(b) < 1e12
            && outsideClip(CRect(static_cast<CCoord>(std::floor(l - reach)), static_cast<CCoord>(std::floor(t - reach)),
                                 static_cast<CCoord>(std::ceil(r + reach)),
                                 static_cast<CCoord>(std::ceil(b + reach))))) {
            return;
        }
    }
    beginDrawing();
    cairo_t* cr = surfaceData->cr;
    const double ox = static_cast<double>(offset.x), oy = static_cast<double>(offset.y);
    // Opaque columns and bars (meters, waveforms) go straight to the pixels;
    // everything else through cairo's rasteriser.
    std::vector<PixelBox> boxes;
    if (style == kDrawFilled && alignedBoxes(path->getElements(), ox, oy, boxes)
        && fillBoxesDirect(cr, surfaceData->image, clipRect, fillColor, boxes)) {
        endDrawing();
        return;
    }
    {
        ScopedCairoState state(cr, clipRect);
        double lastX = 0, lastY = 0;
        for (const CGraphicsPath::Element& e : path->getElements()) {
            switch (e.kind) {
            case CGraphicsPath::Element::kMoveTo:
                cairo_move_to(cr, e.x + ox, e.y + oy);
                break;
            case CGraphicsPath::Element::kLineTo:
                cairo_line_to(cr, e.x + ox, e.y + oy);
                break;
            case CGraphicsPath::Element::kQuadTo:
                // The quadratic curve as the cubic of the same shape.
                cairo_get_current_point(cr, &lastX, &lastY);
                cairo_curve_to(cr, lastX + 2.0 / 3.0 * (e.controlX + ox - lastX),
                               lastY + 2.0 / 3.0 * (e.controlY + oy - lastY), e.x + ox + 2.0 / 3.0 * (e.controlX - e.x),
                               e.y + oy + 2.0 / 3.0 * (e.controlY - e.y), e.x + ox, e.y + oy);
                break;
            case CGraphicsPath::Element::kClose:
                cairo_close_path(cr);
                break;
            }
        }
        if (style != kDrawStroked) {
            setSource(cr, fillColor);
            if (style == kDrawFilledAndStroked) {
                cairo_fill_preserve(cr);
            } else {
                cairo_fill(cr);
            }
        }
        if (style != kDrawFilled) {
            applyStroke(cr, frameColor, lineWidth, lineStyle, dashLengths);
            cairo_stroke(cr);
        }
    }
    endDrawing();
}

}  // namespace VSTGUI
