/*
 * Registers, at most once, an exit handler that frees cairo's and fontconfig's static caches, and
 * writes a draw context's cairo image surface to a PNG file after flushing pending drawing.
 */
#include "Platform/VSTGUI/Cairo/CairoSurface.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>

namespace VSTGUI {

namespace {

void releaseCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace

void registerKitCleanup() {
    static std::once_flag once;
    // call_once keeps repeated calls from adding the handler more than once.
    std::call_once(once, [] { std::atexit(releaseCaches); });
}

}  // namespace VSTGUI

#include "Platform/VSTGUI/CDrawContext.h"

namespace VSTGUI {

bool writeContextPNG(CDrawContext& context, const char* path) {
    if (path == nullptr) {
        return false;
    }
    // An offscreen context's memory may hold pixels not yet drawn.
    if (auto* offscreen = dynamic_cast<COffscreenContext*>(&context)) {
        (void)offscreen->getPixel(0, 0);
    }
    cairo_surface_t* image = context.surface().image;
    cairo_surface_flush(image);
    return cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
}

}  // namespace VSTGUI
