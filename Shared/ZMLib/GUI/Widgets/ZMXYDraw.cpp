/*
 * Fades a raster the owner draws into. update builds one lookup table per faded channel from the
 * decay and the fade colour, then rewrites each pixel through those tables. draw copies the raster
 * to the rect.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMXYDraw.h"

#include "Shared/ZMLib/GUI/Raster/ZMRawBlit.h"

#include <cmath>
#include <cstddef>

ZMXYDraw::ZMXYDraw(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

void ZMXYDraw::draw(CDrawContext* context) {
    if (isVisible() && raster != nullptr) {
        raster->draw(context, size, CPoint(0, 0));
    }
    setDirty(false);
}

float ZMXYDraw::keptShare(const float* decay) {
    if (decay == nullptr || !std::isfinite(*decay)) {
        return 1.f;
    }
    // Example: a decay of 1.5 keeps 1, and a decay of -0.2 keeps 0.
    return *decay < 0.f ? 0.f : (*decay > 1.f ? 1.f : *decay);
}

std::array<std::uint8_t, 256> ZMXYDraw::fadeTable(float kept, std::uint8_t target) {
    std::array<std::uint8_t, 256> table{};
    // Example: kept 0.5 and target 200 give toward 100, so 255 becomes 227 and 0 becomes 100.
    const int toward = static_cast<int>(static_cast<float>(target) * (1.f - kept));
    for (int v = 0; v < 256; ++v) {
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(
            static_cast<int>(static_cast<float>(v) * kept + static_cast<float>(toward)) & 255);
    }
    return table;
}

void ZMXYDraw::update(CDrawContext* context) {
    (void)context;
    if (!isVisible() || raster == nullptr || raster->pixels == nullptr || fadeColour == nullptr) {
        return;
    }
    const float kept = keptShare(decay);
    const auto* colour = reinterpret_cast<const std::uint8_t*>(fadeColour);
    const auto red = fadeTable(kept, colour[0]);
    const auto green = fadeTable(kept, colour[1]);
    // Colour bytes 0, 1 and 3 are red, green and alpha; byte 2, blue, gets no table.
    const auto alpha = fadeTable(kept, colour[3]);
    // A pixel's bytes lie in memory as alpha, red, green, blue.
    auto* p = reinterpret_cast<std::uint8_t*>(raster->pixels);
    const std::size_t count = static_cast<std::size_t>(raster->rowWidth) * static_cast<std::size_t>(raster->height);
    // Each pixel's fourth byte, blue, is left as it is.
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        p[0] = alpha[p[0]];
        p[1] = red[p[1]];
        p[2] = green[p[2]];
    }
    setDirty(true);
}
