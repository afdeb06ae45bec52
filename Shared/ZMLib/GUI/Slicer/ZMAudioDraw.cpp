#include "Shared/ZMLib/GUI/Slicer/ZMAudioDraw.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

#include <cmath>
#include <cstdint>

namespace {

// spp above this: mirrored strokes; above kReturnSpp: back to the middle
// after each column.
constexpr float kStrokeSpp = 128.0f;
constexpr float kReturnSpp = 32.0f;

// The column height of value v (-1 ... 1) in an image h pixels high, held
// within 0 ... h.
CCoord columnHeight(float v, CCoord h) {
    const float y = static_cast<float>(h) * (0.5f * v + 0.5f);
    if (!(y > 0.0f))
        return 0;
    if (y >= static_cast<float>(h))
        return h;
    return static_cast<CCoord>(y);
}

}  // namespace

ZMAudioDraw::ZMAudioDraw(const CColor& background, const CColor& selection, const CColor& line)
    : backgroundColour(background),
      selectionColour(selection),
      lineColour(line) {}

ZMAudioDraw::~ZMAudioDraw() = default;

bool ZMAudioDraw::copyTo(CDrawContext* context, CCoord left, CCoord top) const {
    if (!offscreen || context == nullptr)
        return false;
    offscreen->copyFrom(context, CRect(left, top, left + offscreen->getWidth(), top + offscreen->getHeight()));
    return true;
}

void ZMAudioDraw::preDraw(CRect rect, const float* data, unsigned long frames, ZMFrame* frame,
                          CBitmap* selectionOverlay, int selectionStart, int selectionEnd, CBitmap* frameOverlay) {
    const CCoord w = rect.width(), h = rect.height();
    if (w < 1 || h < 1)
        return;
    if (!offscreen || offscreen->getWidth() != w || offscreen->getHeight() != h)
        offscreen = std::make_unique<COffscreenContext>(frame, w, h, backgroundColour, false);
    COffscreenContext& image = *offscreen;
    image.setOffset(CPoint(0, 0));
    image.resetClipRect();

    image.setFillColor(backgroundColour);
    if (selectionStart < 0) {
        image.drawRect(CRect(0, 0, w, h), kDrawFilled);
    } else {
        image.drawRect(CRect(0, 0, selectionStart, h), kDrawFilled);
        if (w > selectionEnd)
            image.drawRect(CRect(selectionEnd, 0, w, h), kDrawFilled);
        image.setFillColor(selectionColour);
        image.drawRect(CRect(selectionStart, 0, selectionEnd, h), kDrawFilled);
    }

    if (data != nullptr && frames > 0) {
        image.setFrameColor(lineColour);
        image.setLineWidth(1);
        image.setLineStyle(kLineSolid);
        const float spp = static_cast<float>(frames) / static_cast<float>(w);
        const auto stride = static_cast<std::uint64_t>(0.02f * spp) + 6;
        const CCoord middle = h / 2;
        image.moveTo(CPoint(0, middle));
        float a = 0.0f;
        for (CCoord x = 0; x < w; ++x) {
            const float b = a + spp;
            const auto from = static_cast<std::uint64_t>(a);
            const auto to = static_cast<std::uint64_t>(b);
            float most = 0.0f, least = 0.0f;
            if (to < frames && from < to) {
                for (std::uint64_t i = from; i < to; i += stride) {
                    const float s = data[i];
                    if (s > most)
                        most = s;
                    if (s < least)
                        least = s;
                }
            }
            a = b;
            const float v = most > -least ? most : least;
            const CCoord y = columnHeight(v, h);
            image.lineTo(CPoint(x, h - y));
            if (spp > kStrokeSpp)
                image.lineTo(CPoint(x, y));
            else if (spp > kReturnSpp)
                image.lineTo(CPoint(x, middle));
        }
    }

    if (selectionOverlay != nullptr && selectionEnd >= 0) {
        const CRect over(selectionStart + 4, 0, selectionEnd - 4, h);
        if (!over.isEmpty())
            selectionOverlay->draw(&image, over);
    }
    if (frameOverlay != nullptr)
        frameOverlay->draw(&image, CRect(0, 0, w, h));
}
