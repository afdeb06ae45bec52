#pragma once
// Probes for the raster buffer and the graph views: a pixel buffer with its
// memory (the first draw into a screen made it), opaque colours whose pixel
// words are easy to tell apart, a blend computed the way a reader of the
// pixel format expects it, and column read-outs.
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// Opaque renderer colours (transparent ones would show nothing on screen).
inline constexpr CColor kProbeLine{250, 40, 30, 255};
inline constexpr CColor kProbeBackground{10, 20, 90, 255};
inline constexpr CColor kProbeFill{60, 200, 70, 255};

// The pixel word of a colour, built from its bytes in memory order
// (alpha, red, green, blue), independently of the code under test.
inline std::uint32_t probeWord(CColor c) {
    const unsigned char bytes[4] = {c.alpha, c.red, c.green, c.blue};
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
           | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// One channel blended: truncate(old x (1 - w) + c x w) in single precision.
inline std::uint8_t probeBlend(std::uint8_t old, std::uint8_t c, float w) {
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(old) * (1.f - w) + static_cast<float>(c) * w));
}

// A word blended toward a colour, alpha kept.
inline std::uint32_t probeBlendWord(std::uint32_t word, CColor c, float w) {
    const CColor old{static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word >> 16),
                     static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word)};
    return probeWord(CColor{probeBlend(old.red, c.red, w), probeBlend(old.green, c.green, w),
                            probeBlend(old.blue, c.blue, w), old.alpha});
}

// A screen for the buffer's surface: its frame is null, as a headless
// drawing's may be.
struct ProbeScreen {
    explicit ProbeScreen(CCoord w = 400, CCoord h = 300, CColor background = kWhiteCColor)
        : context(nullptr, w, h, background, true) {}
    COffscreenContext context;
};

// Gives the buffer its memory the way a view's first draw does.
inline void givePixels(ZMRawBlit& buffer, ProbeScreen& screen) {
    buffer.draw(&screen.context, CRect(0, 0, 1, 1), CPoint(0, 0));
}

// The words of column x, rows 0 to height - 1.
inline std::vector<std::uint32_t> columnWords(const ZMRawBlit& buffer, std::int64_t x) {
    std::vector<std::uint32_t> out;
    for (std::int64_t y = 0; y < buffer.height; ++y) {
        out.push_back(buffer.pixels[y * buffer.rowWidth + x]);
    }
    return out;
}

// Every word of the buffer.
inline std::vector<std::uint32_t> allWords(const ZMRawBlit& buffer) {
    return std::vector<std::uint32_t>(buffer.pixels, buffer.pixels + buffer.pixelCount);
}

// A renderer for a w x h rect at the origin with the probe colours and its
// pixel memory.
struct ProbeRenderer {
    ProbeRenderer(CCoord w, CCoord h) : renderer(CRect(0, 0, w, h)) {
        renderer.setColors(kProbeLine, kProbeBackground, kProbeFill);
        givePixels(*renderer.pixelBuffer, screen);
    }
    std::uint32_t at(std::int64_t x, std::int64_t y) const {
        return renderer.pixelBuffer->pixels[y * renderer.pixelBuffer->rowWidth + x];
    }
    ProbeScreen screen;
    ZMBufferDraw renderer;
};

}  // namespace testsupport
