#pragma once
// The cairo side of a draw context: its image surface and the cairo context
// drawing on it, and the process-wide cleanup of cairo's and fontconfig's
// caches.
#include <cairo.h>

#include <cstdint>
#include <cstring>

namespace VSTGUI {

// [any] Cairo's pixel memory holds native 32-bit words A, R, G, B (high to
// low); these read and write one at any byte address.
inline std::uint32_t readWord(const unsigned char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void writeWord(unsigned char* p, std::uint32_t w) {
    std::memcpy(p, &w, 4);
}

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
