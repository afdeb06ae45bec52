/*
 * Paints the frame's offscreen cairo image into the parent's X11 window and sets the window's
 * pointer shape from the X cursor font. The window's cairo-xlib surface matches the frame's size
 * at the current scale; it is kept between calls, remade when that size changes, and destroyed
 * with the view, as is the last cursor. Drawing and cursor changes need the parent's display and
 * window, and do nothing until both exist.
 */
#include "Platform/VSTGUI/X11/X11HostView.h"

#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>

#include <cmath>

namespace VSTGUI {

namespace {

// The X cursor font's shapes.
constexpr unsigned kShapeArrow = 68;
constexpr unsigned kShapeHorizontal = 108;
constexpr unsigned kShapeHand = 60;

}  // namespace

X11HostView::X11HostView(CFrame* frame, HostNativeParent* parent) : HostView(frame, parent) {
    registerKitCleanup();
}

X11HostView::~X11HostView() {
    if (surface != nullptr) {
        cairo_surface_destroy(static_cast<cairo_surface_t*>(surface));
    }
    // The window gets its default pointer back before the cursor is freed; nothing is done if no
    // cursor was ever set or there is no display.
    auto* display = static_cast<Display*>(parent->display);
    if (cursorHandle != 0 && display != nullptr) {
        XUndefineCursor(display, parent->window);
        XFreeCursor(display, cursorHandle);
    }
}

// Has the signature of the native parent's createView. The view is heap-allocated and this class
// keeps no pointer to it.
HostView* X11HostView::create(CFrame* frame, HostNativeParent* parent) {
    return new X11HostView(frame, parent);
}

void X11HostView::present(const CRect& rect) {
    auto* display = static_cast<Display*>(parent->display);
    if (display == nullptr || parent->window == 0) {
        return;
    }
    // Device size: a 400 x 300 frame at scale 1.5 needs a 600 x 450 surface. An xlib surface has a
    // fixed size, so a zoom change replaces it.
    const double s = getScale();
    const int w = static_cast<int>(frame->getWidth() * s);
    const int h = static_cast<int>(frame->getHeight() * s);
    if (surface == nullptr || w != surfaceWidth || h != surfaceHeight) {
        if (surface != nullptr) {
            cairo_surface_destroy(static_cast<cairo_surface_t*>(surface));
        }
        const int screen = DefaultScreen(display);
        surface = cairo_xlib_surface_create(display, parent->window, DefaultVisual(display, screen), w, h);
        surfaceWidth = w;
        surfaceHeight = h;
    }
    // The frame's image is flushed so that cairo has finished its pending drawing before the image
    // is read as a source.
    cairo_surface_t* from = frameImage().surface().image;
    cairo_surface_flush(from);
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(surface));
    // The clip is in device pixels. Its origin is floored and its size is ceiled plus one pixel,
    // so pixels a fractional scale only partly covers are repainted too. At scale 1.5, left 10.3
    // and width 3 give x 15 and width 6.
    cairo_rectangle(cr, std::floor(rect.left * s), std::floor(rect.top * s), std::ceil(rect.width() * s) + 1,
                    std::ceil(rect.height() * s) + 1);
    cairo_clip(cr);
    // The scale is applied after clipping, so the clip stays in device pixels while the source is
    // placed in frame units. Nearest filtering copies pixels unchanged at scale 1. SOURCE replaces
    // the window's pixels instead of blending over them.
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), s == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The surface and the connection are flushed so the picture reaches the server without waiting
    // for the next event.
    cairo_surface_flush(static_cast<cairo_surface_t*>(surface));
    XFlush(display);
}

void X11HostView::showCursor(int type) {
    auto* display = static_cast<Display*>(parent->display);
    if (display == nullptr || parent->window == 0) {
        return;
    }
    // Any kit cursor type other than horizontal resize or hand becomes the arrow. The new cursor
    // is defined on the window before the old one is freed.
    const unsigned shape = type == kCursorHSize ? kShapeHorizontal : type == kCursorHand ? kShapeHand : kShapeArrow;
    const Cursor cursor = XCreateFontCursor(display, shape);
    XDefineCursor(display, parent->window, cursor);
    if (cursorHandle != 0) {
        XFreeCursor(display, cursorHandle);
    }
    cursorHandle = cursor;
    XFlush(display);
}

}  // namespace VSTGUI
