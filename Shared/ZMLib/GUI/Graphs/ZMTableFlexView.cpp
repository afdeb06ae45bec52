/*
 * Samples a ZMFlexValueSource once per pixel column into the renderer's value row, renders a
 * filled graph with its fading frame into the pixel buffer, and copies that buffer on draws. No
 * change check is made, so every visible tick samples and renders the whole width again.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMTableFlexView.h"

ZMTableFlexView::ZMTableFlexView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMGraphControl(size, listener, tag, frame),
      renderer(size) {
    renderer.allocDrawBuffer();
}

void ZMTableFlexView::updateGraphBuffer() {
    if (source == nullptr) {
        return;
    }
    const std::int32_t n = source->getNumValues();
    const std::int64_t w = renderer.width();
    float* values = renderer.values.get();
    if (n < 1 || w <= 0 || values == nullptr) {
        return;
    }
    // With 5 points and a width of 100, the step is 0.04 and the last column reads 3.96, so point
    // 4 is never quite reached. With 1 point the step is 0 and every column reads point 0.
    const float step = static_cast<float>(n - 1) / static_cast<float>(w);
    float position = 0.f;
    for (std::int64_t i = 0; i < w; ++i) {
        values[i] = source->getValueAt(position);
        position += step;
    }
    renderer.bufferDrawFillRaw(0);
    renderer.pixelBuffer->drawFadingFrame(frameColour, frameRings);
}

void ZMTableFlexView::update(CDrawContext* context) {
    (void)context;
    if (isVisible()) {
        updateGraphBuffer();
        setDirty(true);
    }
}

void ZMTableFlexView::draw(CDrawContext* context) {
    if (isVisible()) {
        renderer.pixelBuffer->draw(context, size, CPoint(0, 0));
    }
}

void ZMTableFlexView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (checkUpdate(updateRect) && isVisible()) {
        renderer.pixelBuffer->drawPart(context, size, updateRect);
    }
    // The dirty mark is cleared whether or not anything was copied.
    setDirty(false);
}

void ZMTableFlexView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    // The renderer follows the control's new rect, so the next update samples the new width.
    renderer.setSize(rect);
}
