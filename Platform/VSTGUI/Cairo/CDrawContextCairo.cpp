// The draw contexts on cairo image surfaces.
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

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
    if (rect.isEmpty()) {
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
    if (rect.isEmpty()) {
        return;
    }
    beginDrawing();
    cairo_t* cr = surfaceData->cr;
    {
        ScopedCairoState state(cr, clipRect);
        const double l = static_cast<double>(rect.left + offset.x), t = static_cast<double>(rect.top + offset.y);
        const double w = static_cast<double>(rect.width()), h = static_cast<double>(rect.height());
        const double a1 = startAngle * std::numbers::pi / 180.0, a2 = endAngle * std::numbers::pi / 180.0;
        const bool whole = std::fabs(endAngle - startAngle) >= 360.f;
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

void COffscreenContext::importMemory() {
    cairo_surface_flush(surfaceData->image);
    unsigned char* data = cairo_image_surface_get_data(surfaceData->image);
    const int stride = cairo_image_surface_get_stride(surfaceData->image);
    for (CCoord y = 0; y < height; ++y) {
        unsigned char* row = data + y * stride;
        const unsigned char* in = memory.data() + y * width * 4;
        for (CCoord x = 0; x < width; ++x) {
            const unsigned char* p = in + x * 4;
            std::uint32_t a, r, g, b;
            if (alphaLast) {
                r = p[0], g = p[1], b = p[2], a = p[3];
            } else {
                a = p[0], r = p[1], g = p[2], b = p[3];
            }
            // Premultiplied components never exceed alpha.
            r = std::min(r, a);
            g = std::min(g, a);
            b = std::min(b, a);
            writeWord(row + x * 4, (a << 24) | (r << 16) | (g << 8) | b);
        }
    }
    cairo_surface_mark_dirty(surfaceData->image);
}

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destination, CPoint srcOffset, CCoord flipPosition) {
    if (dest == nullptr || destination.isEmpty()) {
        return;
    }
    beginDrawing();
    dest->beginDrawing();
    cairo_t* cr = dest->surfaceData->cr;
    {
        ScopedCairoState state(cr, dest->clipRect);
        const CPoint off = dest->getOffset();
        destination.offset(off.x, off.y);
        cairo_rectangle(cr, static_cast<double>(destination.left), static_cast<double>(destination.top),
                        static_cast<double>(destination.width()), static_cast<double>(destination.height()));
        cairo_clip(cr);
        if (flipPosition != -1) {
            cairo_translate(cr, 0, static_cast<double>(flipPosition + 2 * off.y));
            cairo_scale(cr, 1, -1);
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surfaceData->image, static_cast<double>(destination.left - srcOffset.x),
                                 static_cast<double>(destination.top - srcOffset.y));
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        if (flipPosition != -1) {
            cairo_rectangle(cr, static_cast<double>(destination.left), static_cast<double>(destination.top),
                            static_cast<double>(destination.width()), static_cast<double>(destination.height()));
            cairo_fill(cr);
        } else {
            cairo_paint(cr);
        }
    }
    dest->endDrawing();
    endDrawing();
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

void CDrawContext::drawGraphicsPath(const CGraphicsPath* path, CDrawStyle style) {
    if (path == nullptr || path->getElements().empty()) {
        return;
    }
    beginDrawing();
    cairo_t* cr = surfaceData->cr;
    {
        ScopedCairoState state(cr, clipRect);
        const double ox = static_cast<double>(offset.x), oy = static_cast<double>(offset.y);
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
