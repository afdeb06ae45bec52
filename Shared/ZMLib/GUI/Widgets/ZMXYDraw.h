#pragma once
// A raster display whose pixels fade toward a colour on every idle tick: the
// owner draws points into the raster between ticks and they leave trails.
// Red, green and alpha move toward the fade colour, blue stays.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <array>
#include <cstdint>

class ZMRawBlit;

class ZMXYDraw : public ZMControl {
public:
    // [main] Raster, fade colour and decay are none; the owner sets them.
    ZMXYDraw(CRect size, CControlListener* listener, int tag, ZMFrame* frame);

    // [main] The raster at the control's rect.
    void draw(CDrawContext* context) override;
    // [main] One fade step of every pixel, then the control is dirty. No
    // hover information.
    void update(CDrawContext* context) override;

    // [any] The share of an old pixel kept per tick: the decay within 0 to
    // 1; none or not finite keeps everything (1).
    static float keptShare(const float* decay);
    // [any] What one tick makes of each byte value of a channel: truncate(old
    // x kept + truncate(target x (1 - kept))), modulo 256.
    static std::array<std::uint8_t, 256> fadeTable(float kept, std::uint8_t target);

    ZMRawBlit* raster = nullptr;          // not owned
    std::uint32_t* fadeColour = nullptr;  // red, green, blue, alpha bytes in memory order; not owned
    float* decay = nullptr;               // not owned
};
