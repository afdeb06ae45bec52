/*
 * Turns an external float array into an alpha bitmap. On each idle tick, update watches the scale
 * and polarity sources, a monitor and a pending flag. Any change rewrites the renderer's column
 * heights from the array, renders the image and marks the view dirty. A resize rebuilds the
 * renderer's buffers and leaves a render pending. Draw copies the bitmap, either whole or just the
 * update rect.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMBufferAlphaView.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Graphs/ZMGraphSources.h"

#include <algorithm>
#include <cmath>

using zmgraph::readSource;
using zmgraph::unitValue;

namespace {

// A watched value changed: differs, unless both are not numbers.
bool differs(float now, float last) {
    // NaN never equals itself, so without this test a NaN source would count as changed on every
    // tick.
    return now != last && !(std::isnan(now) && std::isnan(last));
}

// Non-finite scale and values become 0, so every height written stays finite.
float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.f;
}

}  // namespace

ZMBufferAlphaView::ZMBufferAlphaView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMGraphControl(size, listener, tag, frame),
      renderer(
          std::make_unique<ZMBufferAlpha>(static_cast<int>(size.width()), static_cast<int>(size.height()), frame)) {
    renderer->clearAlpha(0, renderer->width);
}

ZMBufferAlphaView::~ZMBufferAlphaView() = default;

// The array is not owned. Setting it does not redraw; the picture follows at the next update that
// has a reason to render.
void ZMBufferAlphaView::setExternBuffer(float* values, unsigned count) {
    this->values = values;
    valueCount = count;
}

void ZMBufferAlphaView::update(CDrawContext* context) {
    (void)context;
    if (!isVisible()) {
        return;
    }
    // A pending render waits for an array, and renderPending stays set after a render done without
    // one.
    bool changed = renderPending && values != nullptr;
    if (scaleSource != nullptr) {
        const float v = readSource(scaleSource);
        if (differs(v, scale)) {
            scale = v;
            changed = true;
        }
    }
    if (polaritySource != nullptr) {
        const float v = readSource(polaritySource);
        if (differs(v, polarity)) {
            polarity = v;
            changed = true;
            // Polarity only switches between the two fill styles; a view with no fill keeps none.
            if (renderer->fillStyle != ZMBufferAlpha::kNoFill) {
                renderer->fillStyle = v > 0.f ? ZMBufferAlpha::kFillToMiddle : ZMBufferAlpha::kFillUnder;
            }
        }
    }
    if (monitor != nullptr && monitor->needsRedraw()) {
        changed = true;
    }
    if (changed) {
        transferExternToInternBuffer();
        renderer->transferBufferToImage();
        renderPending = values == nullptr;
        setDirty(true);
    }
}

void ZMBufferAlphaView::transferExternToInternBuffer() {
    const int w = renderer->width, h = renderer->height;
    // Heights need w + 1 entries, because the last one is filled as a copy of the one before it.
    if (values == nullptr || w < 1 || renderer->heights.size() < static_cast<std::size_t>(w) + 1) {
        return;
    }
    float* out = renderer->heights.data();
    const float s = finiteOrZero(scale);
    const auto value = [this](std::uint32_t i) { return finiteOrZero(readSource(values + i)); };
    // One value per column. With polarity exactly 1 and h = 100, s = 1: g = 0.51 and o = 0.5, so
    // the values 1, 0 and -1 map to 1.01, 0.5 and -0.01 before unitValue and the scaling by 98
    // rows.
    if (valueCount == static_cast<std::uint32_t>(w)) {
        float g = s, o = 0.f;
        if (polarity == 1.f) {
            g = s - 0.5f + 1.f / static_cast<float>(h);
            o = g >= 0.f ? 0.5f : 0.5f - 2.f / static_cast<float>(h);
        }
        const float rows = static_cast<float>(std::max(h - 2, 0));
        for (int i = 0; i < w; ++i) {
            out[i] = unitValue(value(static_cast<std::uint32_t>(i)) * g + o) * rows;
        }
    } else if (valueCount < 2) {
        std::fill_n(out, w, 0.f);
    } else {
        const float rows = static_cast<float>(std::max(h - 1, 0));
        // Resamples linearly. With 5 values and w = 8, step = 0.5, and column 3 has q = 1.5 and
        // lies halfway between values 1 and 2. Capping k at count - 2 keeps k + 1 within the
        // array.
        const float step = static_cast<float>(valueCount - 1) / static_cast<float>(w);
        const auto last = static_cast<int>(valueCount - 2);
        float q = 0.f;
        for (int i = 0; i < w; ++i, q += step) {
            const int k = std::min(static_cast<int>(q), last);
            const float x0 = value(static_cast<std::uint32_t>(k)), x1 = value(static_cast<std::uint32_t>(k) + 1);
            out[i] = unitValue((x0 + (x1 - x0) * (q - static_cast<float>(k))) * s) * rows;
        }
    }
    out[w] = out[w - 1];
}

void ZMBufferAlphaView::draw(CDrawContext* context) {
    if (isVisible()) {
        renderer->bitmap->drawInView(context, size, size, true, kCopyOver);
    }
}

void ZMBufferAlphaView::drawRect(CDrawContext* context, const CRect& updateRect) {
    // Only the update rect is copied, and the dirty flag is cleared even when nothing was drawn.
    if (checkUpdate(updateRect) && isVisible()) {
        renderer->bitmap->drawInView(context, size, updateRect, true, kCopyOver);
    }
    setDirty(false);
}

void ZMBufferAlphaView::setViewSize(const CRect& rect, bool invalidate) {
    // A pure move keeps the buffers; only a change of width or height rebuilds them.
    if (rect.width() != size.width() || rect.height() != size.height()) {
        renderer->resize(frame, static_cast<int>(rect.width()), static_cast<int>(rect.height()));
        renderer->createInternBuffer();
        renderer->clearAlpha(0, renderer->width);
        renderPending = true;
    }
    ZMControl::setViewSize(rect, invalidate);
}
