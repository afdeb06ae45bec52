// A picture file as the GUI kit reads it: any bytes either load as a picture
// of accepted size or leave the bitmap unloaded, and a loaded picture copies
// and draws within its bounds, also from source rects past its edges.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 20) {
        return 0;
    }
    CBitmap bitmap(nullptr, 0, 0);
    const bool loaded = bitmap.loadFromMemory(data, size);
    require(loaded == bitmap.isLoaded(), "the answer tells whether a picture is held");
    if (!loaded) {
        require(bitmap.getWidth() == 0 && bitmap.getHeight() == 0, "an unloaded bitmap has no size");
        unsigned char canary[4] = {1, 2, 3, 4};
        require(!bitmap.CopyRawData(canary) && canary[0] == 1 && canary[3] == 4, "nothing copied when unloaded");
        return 0;
    }
    const CCoord w = bitmap.getWidth(), h = bitmap.getHeight();
    require(w >= 1 && h >= 1 && w <= CBitmap::kMaxSide && h <= CBitmap::kMaxSide, "size within bounds");
    require(static_cast<std::size_t>(w * h * 4) <= CBitmap::kMaxBytes, "pixels within bounds");
    // Large pictures are only measured: copying them would slow every run.
    if (w * h > 1 << 20) {
        return 0;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(w * h * 4));
    require(bitmap.CopyRawData(raw.data()), "a loaded bitmap copies");
    COffscreenContext context(nullptr, 16, 16);
    for (const CPoint offset : {CPoint(0, 0), CPoint(-3, -5), CPoint(w - 2, h - 2), CPoint(w, h)}) {
        bitmap.draw(&context, CRect(0, 0, 16, 16), offset);
        bitmap.drawTransparent(&context, CRect(2, 2, 12, 12), offset);
        bitmap.drawAlphaBlend(&context, CRect(0, 0, 8, 8), offset, 100);
    }
    return 0;
}
