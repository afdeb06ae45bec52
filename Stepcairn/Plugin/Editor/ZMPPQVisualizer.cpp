/*
 * Draws the strip above the step grid: a centre line, one filled path of peak columns read from
 * memory the audio thread writes, an overlay bitmap, then selection marks chosen from the engine's
 * open user lane. update is called with no context on idle and only marks the view dirty while the
 * host plays.
 */
#include "Stepcairn/Plugin/Editor/ZMPPQVisualizer.h"

#include "Platform/VSTGUI/CGraphicsPath.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Stepcairn/Plugin/Engine/ZMEngineOwner.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include <atomic>
#include <cmath>

namespace {

constexpr int kMarkSize = 41;

// Reads a float the audio thread writes, as a relaxed load through std::atomic_ref over the plain
// float.
float relaxed(float& value) {
    return std::atomic_ref<float>(value).load(std::memory_order_relaxed);
}

}  // namespace

ZMPPQVisualizer::ZMPPQVisualizer(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

void ZMPPQVisualizer::setHighlightedSlice(int slice) {
    if (slice != highlightedSlice) {
        highlightedSlice = slice;
        setDirty(true);
    }
}

void ZMPPQVisualizer::drawMark(CDrawContext* context, int position, int frame) {
    if (selection == nullptr)
        return;
    // Marks sit 40 pixels apart per step, plus 2: position 3 starts at left + 122.
    const CCoord x = size.left + kStepPixels * position + 2;
    // The bitmap stacks 41-pixel frames vertically; frame f starts at y = 41 * f.
    selection->draw(context, CRect(x, size.top + 2, x + kMarkSize, size.top + 2 + kMarkSize),
                    CPoint(0, static_cast<CCoord>(kMarkSize * frame)));
}

void ZMPPQVisualizer::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        return;
    }
    const CCoord h = size.height();
    const CCoord mid = size.top + h / 2;
    context->setFrameColor(kLineColour);
    context->setLineWidth(1);
    context->drawLine(CPoint(size.left, mid), CPoint(size.right, mid));
    if (peaks != nullptr) {
        // Each column is the one-pixel line from mid - a to mid + a + 1 (its
        // last pixel row mid + a); all of them go out as one filled path,
        // which covers the same pixels as 640 lines at a fraction of the cost.
        auto* columns = new CGraphicsPath;
        for (int i = 0; i < kColumns; ++i) {
            // A NaN peak fails p >= 0 and also draws as silence.
            float p = relaxed(peaks[i]);
            // The engine keeps its points within 0 to 0.97; anything else
            // draws as silence rather than outside the strip.
            if (!(p >= 0.0f) || p > 1.0f)
                p = 0.0f;
            // The half-height is a whole number of pixels: p 0.5 in a 60-pixel strip gives a = 15,
            // a column from mid - 15 to mid + 16.
            const double a = static_cast<double>(static_cast<CCoord>(p * static_cast<float>(h) * 0.5f));
            const double x = static_cast<double>(size.left + 3 + i), m = static_cast<double>(mid);
            columns->moveTo(x, m - a);
            columns->lineTo(x + 1, m - a);
            columns->lineTo(x + 1, m + a + 1);
            columns->lineTo(x, m + a + 1);
            columns->close();
        }
        context->setFillColor(kLineColour);
        context->drawGraphicsPath(columns, kDrawFilled);
        // Releases the path created above.
        columns->forget();
    }
    if (overlay != nullptr) {
        overlay->draw(context, size, CPoint(0, 0));
    }
    if (engine == nullptr) {
        return;
    }
    const int u = engine->customViewLane.load(std::memory_order_relaxed);
    // -1 means no user lane is open, so only the hovered Slice position is marked, with frame 0.
    if (u == -1) {
        if (highlightedSlice >= 0 && highlightedSlice < stepCount)
            drawMark(context, highlightedSlice, 0);
        return;
    }
    // User lane u maps to list u + 1 and to mark frame u + 1.
    ZMListLine* list = engine->getListLineDCO(u + 1);
    if (u < 0 || list == nullptr)
        return;
    const bool all = engine->client != nullptr && engine->client->autoSoloUser();
    const float audition = static_cast<float>(engine->auditionValue.load(std::memory_order_relaxed));
    for (int j = 0; j < stepCount; ++j) {
        // A step is marked when its edit-row value exactly equals the audition value; every step
        // is marked when the client auto-solos.
        if (all || list->getValue(list->editRow, static_cast<unsigned long>(j)) == audition)
            drawMark(context, j, u + 1);
    }
}

void ZMPPQVisualizer::update(CDrawContext* context) {
    if (context != nullptr) {
        draw(context);
        return;
    }
    // Idle ticks request a redraw only while the host plays, so a stopped strip keeps its last
    // picture.
    if (systemInfo != nullptr && relaxed(systemInfo->isPlaying) != 0.0f)
        setDirty(true);
}
