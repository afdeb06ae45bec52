/*
 * Lays out the five-stage shape into a row of column values for ZMBufferDraw and renders it filled
 * when the cached stage values change. update polls the sources only once the pixel surface
 * exists. draw makes a missing surface and renders into it before copying, so the cache, the shape
 * and the pixels stay in step.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMEnvelopeView.h"

#include "Shared/ZMLib/GUI/Graphs/ZMGraphSources.h"

#include <algorithm>
#include <cmath>
#include <limits>

using zmgraph::readSource;
using zmgraph::unitValue;

void zmFillEnvelopeShape(float* values, std::int64_t width, const float (&stages)[5], ZMEnvelopeRamp ramp) {
    if (values == nullptr || width < 1) {
        return;
    }
    const float attack = unitValue(stages[0]), hold = unitValue(stages[1]), decay = unitValue(stages[2]),
                sustain = unitValue(stages[3]), release = unitValue(stages[4]);
    const std::int64_t w = width;
    // A stage value of 1 is worth a fifth of the width. With width 100, u = 20: attack 0.5, hold
    // 0.25 and decay 0.5 take columns 0 to 9, 10 to 14 and 15 to 24. With release 0.5, the sustain
    // takes 3.25 x 20 = 65 columns, up to 89, and the release takes the last 10.
    const float u = static_cast<float>(w) * 0.2f;
    const auto limited = [w](std::int64_t boundary) { return std::min(boundary, w); };

    // Attack: a ramp from 0 that stops one step below 1.
    std::int64_t boundary = limited(static_cast<std::int64_t>(attack * u));
    std::int64_t n = boundary;
    if (ramp == ZMEnvelopeRamp::AtLeastOneColumn && n == 0) {
        n = 1;
    }
    std::int64_t column = 0;
    for (; column < n; ++column) {
        values[column] = static_cast<float>(column) / static_cast<float>(n);
    }
    // Hold.
    boundary = limited(boundary + static_cast<std::int64_t>(hold * u));
    for (; column < boundary; ++column) {
        values[column] = 1.f;
    }
    // Decay.
    const float decayWidth = decay * u;
    // A decay of zero width gets slope 0 rather than a division by zero, and its loop then runs
    // over no columns.
    float slope = decayWidth == 0.f ? 0.f : (1.f - sustain) / decayWidth;
    boundary = limited(boundary + static_cast<std::int64_t>(decayWidth));
    for (std::int64_t k = 0; column < boundary; ++column, ++k) {
        values[column] = 1.f - static_cast<float>(k) * slope;
    }
    // Sustain: whatever the other stages leave.
    boundary = limited(boundary + static_cast<std::int64_t>((5.f - attack - hold - decay - release) * u));
    for (; column < boundary; ++column) {
        values[column] = sustain;
    }
    // Release down to the right edge.
    if (boundary != w) {
        // A sustain of 0.6 over 10 release columns gives slope 0.06, ending at 0.06 in the last
        // column. When the sustain already reaches the edge, no release column is left.
        slope = sustain / static_cast<float>(w - boundary);
    }
    for (std::int64_t k = 0; column < w; ++column, ++k) {
        values[column] = sustain - static_cast<float>(k) * slope;
    }
}

ZMEnvelopeView::ZMEnvelopeView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame),
      renderer(size) {
    // Not-a-number differs from every value, so the first takeSources reports a change for each
    // set source.
    std::fill(std::begin(cached), std::end(cached), std::numeric_limits<float>::quiet_NaN());
}

void ZMEnvelopeView::updateGraphBuffer() {
    const std::int64_t w = renderer.width();
    float* values = renderer.values.get();
    if (values == nullptr || w < 1) {
        return;
    }
    zmFillEnvelopeShape(values, w, cached, ZMEnvelopeRamp::AtLeastOneColumn);
    values[w - 1] = 0.f;
    renderer.bufferDrawFillRaw(0);
}

bool ZMEnvelopeView::takeSources() {
    float* const sources[5] = {attackSource, holdSource, decaySource, sustainSource, releaseSource};
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        if (sources[i] == nullptr) {
            continue;
        }
        // Read once: a value that is not a number never counts as a change.
        const float v = readSource(sources[i]);
        if (!std::isnan(v) && v != cached[i]) {
            cached[i] = v;
            changed = true;
        }
    }
    return changed;
}

void ZMEnvelopeView::update(CDrawContext* context) {
    // takeSources runs only once the surface exists, so a change made before then is picked up by
    // the draw that creates the surface.
    if (isVisible() && renderer.pixelBuffer->pixels != nullptr && takeSources()) {
        updateGraphBuffer();
        setDirty(true);
    }
    ZMControl::update(context);
}

void ZMEnvelopeView::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    // A surface made here (first draw, or the first after a resize dropped
    // it) is rendered before it is copied, so the view is never shown black.
    ZMRawBlit& pixels = *renderer.pixelBuffer;
    if (pixels.pixels == nullptr && pixels.ensureSurface(context)) {
        takeSources();
        updateGraphBuffer();
    }
    pixels.draw(context, renderer.rect, CPoint(0, 0));
}

void ZMEnvelopeView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    renderer.setSize(rect);
}
