#pragma once
// The cairo side of a draw context: its image surface and the cairo context
// drawing on it, and the process-wide cleanup of cairo's and fontconfig's
// caches.
#include <cairo.h>

namespace VSTGUI {

struct DrawSurface {
    cairo_surface_t* image = nullptr;
    cairo_t* cr = nullptr;
};

// [main] Frees cairo's and fontconfig's process-wide caches when the process
// exits (registered once, on the first context made), so that a leak check
// sees only what the program itself keeps.
void registerKitCleanup();
// [main] Called at exit: releases the fonts kept for drawing.
void releaseFontCache();

}  // namespace VSTGUI

namespace VSTGUI {

class CDrawContext;

// [main] Writes the context's image as a PNG file (non-premultiplied RGBA);
// false when the file cannot be written.
bool writeContextPNG(CDrawContext& context, const char* path);

}  // namespace VSTGUI
