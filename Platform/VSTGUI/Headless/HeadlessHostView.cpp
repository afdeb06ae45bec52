/*
 * Keeps a second cairo picture that holds the frame's offscreen image, scaled by the override or
 * else by the editor's scale. present copies each dirty rect into it, and ensurePicture recreates
 * the picture whenever the scaled size changes. picturePixel and writePNG read that same picture;
 * writePNG streams it through an atomic file writer that is committed only after cairo succeeds.
 */
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"

#include <cmath>

namespace VSTGUI {

// Owns the scaled picture's surface and its size in pixels; the destructor frees the surface.
struct HeadlessHostView::Picture {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    ~Picture() {
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
    }
};

HeadlessHostView::HeadlessHostView(CFrame* frame, HostNativeParent* parent)
    : HostView(frame, parent),
      picture(std::make_unique<Picture>()) {
    registerKitCleanup();
    // A parent without a positive size takes the scaled size: a 400x300 frame at scale 2 gives
    // 800x600.
    if (parent != nullptr && (parent->width <= 0 || parent->height <= 0)) {
        parent->width = pictureWidth();
        parent->height = pictureHeight();
    }
}

HeadlessHostView::~HeadlessHostView() = default;

void HeadlessHostView::setPictureScale(float scale) {
    // A zero, negative, NaN or infinite scale clears the override. The whole frame is invalidated
    // so that the next present repaints at the new scale.
    scaleOverride = scale > 0.f && std::isfinite(scale) ? scale : 0.f;
    invalidRect(CRect(0, 0, frame->getWidth(), frame->getHeight()));
}

float HeadlessHostView::pictureScale() const {
    return scaleOverride > 0.f ? scaleOverride : getScale();
}

int HeadlessHostView::pictureWidth() const {
    return static_cast<int>(static_cast<float>(frame->getWidth()) * pictureScale());
}

int HeadlessHostView::pictureHeight() const {
    return static_cast<int>(static_cast<float>(frame->getHeight()) * pictureScale());
}

void HeadlessHostView::ensurePicture() {
    // A size below 1 is raised to 1 so cairo gets a non-empty surface. The surface is replaced
    // only when the size changes, and the old pixels are lost.
    const int w = pictureWidth() > 0 ? pictureWidth() : 1;
    const int h = pictureHeight() > 0 ? pictureHeight() : 1;
    if (picture->surface != nullptr && picture->width == w && picture->height == h) {
        return;
    }
    if (picture->surface != nullptr) {
        cairo_surface_destroy(picture->surface);
    }
    picture->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    picture->width = w;
    picture->height = h;
}

void HeadlessHostView::present(const CRect& rect) {
    ensurePicture();
    // The frame's picture, up to date, as a cairo source.
    cairo_surface_t* from = frameImage().surface().image;
    cairo_surface_flush(from);
    const double s = pictureScale();
    cairo_t* cr = cairo_create(picture->surface);
    // The clip is the dirty rect scaled and widened outward by floor, ceil and one extra pixel.
    // Rect (10,10)-(20,20) at scale 1.5 clips from (15,15) with size 16x16.
    cairo_rectangle(cr, std::floor(rect.left * s), std::floor(rect.top * s), std::ceil(rect.width() * s) + 1,
                    std::ceil(rect.height() * s) + 1);
    cairo_clip(cr);
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), s == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    // SOURCE replaces the clipped pixels instead of blending them over the old picture.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture->surface);
}

std::uint32_t HeadlessHostView::picturePixel(int x, int y) {
    ensurePicture();
    if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) {
        return 0;
    }
    cairo_surface_flush(picture->surface);
    const unsigned char* data = cairo_image_surface_get_data(picture->surface);
    const int stride = cairo_image_surface_get_stride(picture->surface);
    // Rows start every stride bytes, which may exceed width*4; size_t arithmetic keeps large
    // offsets from overflowing int.
    return readWord(data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride)
                    + static_cast<std::size_t>(x) * 4);
}

bool HeadlessHostView::writePNG(const std::string& path) {
    redraw(true);
    OSAtomicFileWriter writer;
    if (!writer.open(path)) {
        return false;
    }
    // Sink passes cairo's PNG byte stream to the writer. A failed write returns
    // CAIRO_STATUS_WRITE_ERROR, so cairo's call fails and commit is never reached.
    struct Sink {
        OSAtomicFileWriter* writer;
        static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
            auto* sink = static_cast<Sink*>(closure);
            return sink->writer->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
        }
    } sink{&writer};
    if (cairo_surface_write_to_png_stream(picture->surface, &Sink::write, &sink) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    return writer.commit();
}

}  // namespace VSTGUI
