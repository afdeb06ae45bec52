#include "Shared/ZMLib/GUI/Slicer/ZMAudioDraw.h"

#include "Platform/VSTGUI/CGraphicsPath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

#include <algorithm>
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

// The waveform's lines in the line colour, one pixel wide, covering the
// pixels the kit's drawLine covers: a line across pixel middles, its ends
// on pixel edges along it (a vertical line covers its column from one end
// up to, not including, the other). Vertical lines are collected as
// one-pixel boxes and filled at once; the others are stroked a few at a
// time, each a piece of its own (no joins). All are opaque in one colour,
// so the order does not change the picture; batching only saves the kit's
// per-line work.
class Polyline {
public:
    Polyline(CDrawContext& context, CPoint start) : context(context), pen(start), boxes(new CGraphicsPath) {}
    ~Polyline() {
        boxes->forget();
        if (lines != nullptr)
            lines->forget();
    }
    Polyline(const Polyline&) = delete;
    Polyline& operator=(const Polyline&) = delete;

    void lineTo(CPoint p) {
        if (p.x != pen.x) {
            if (lines == nullptr)
                lines = new CGraphicsPath;
            const double ox = p.y == pen.y ? 0.0 : 0.5;
            lines->moveTo(static_cast<double>(pen.x) + ox, static_cast<double>(pen.y) + 0.5);
            lines->lineTo(static_cast<double>(p.x) + ox, static_cast<double>(p.y) + 0.5);
            if (++batched == kBatch)
                flushLines();
        } else if (p.y != pen.y) {
            const auto x = static_cast<double>(p.x);
            const auto top = static_cast<double>(std::min(p.y, pen.y));
            const auto bottom = static_cast<double>(std::max(p.y, pen.y));
            boxes->moveTo(x, top);
            boxes->lineTo(x + 1.0, top);
            boxes->lineTo(x + 1.0, bottom);
            boxes->lineTo(x, bottom);
            boxes->close();
        }
        pen = p;
    }
    // Draws what is left and fills the boxes.
    void finish() {
        flushLines();
        context.setFillColor(context.getFrameColor());
        context.drawGraphicsPath(boxes, kDrawFilled);
    }

private:
    // Lines stroked together; one path of many lines costs cairo more than
    // several short ones.
    static constexpr int kBatch = 8;

    void flushLines() {
        if (lines != nullptr) {
            context.drawGraphicsPath(lines, kDrawStroked);
            lines->forget();
            lines = nullptr;
        }
        batched = 0;
    }

    CDrawContext& context;
    CPoint pen;
    CGraphicsPath* boxes;
    CGraphicsPath* lines = nullptr;
    int batched = 0;
};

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
        Polyline line(image, CPoint(0, middle));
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
            line.lineTo(CPoint(x, h - y));
            if (spp > kStrokeSpp)
                line.lineTo(CPoint(x, y));
            else if (spp > kReturnSpp)
                line.lineTo(CPoint(x, middle));
        }
        line.finish();
    }

    if (selectionOverlay != nullptr && selectionEnd >= 0) {
        const CRect over(selectionStart + 4, 0, selectionEnd - 4, h);
        if (!over.isEmpty())
            selectionOverlay->draw(&image, over);
    }
    if (frameOverlay != nullptr)
        frameOverlay->draw(&image, CRect(0, 0, w, h));
}
