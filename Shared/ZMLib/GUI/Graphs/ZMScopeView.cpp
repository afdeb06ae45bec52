/*
 * Renders an oscilloscope frame into the ring renderer's pixel buffer on idle ticks and copies
 * that buffer onto the screen on draws. The rendered flag couples the two halves: update sets it
 * after rendering and returns early while it is set, and drawSteps clears it once the copy is
 * made. The first drawSteps creates the surface before calling update, so the first copy already
 * holds a frame.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMScopeView.h"

ZMScopeView::ZMScopeView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMGraphControl(size, listener, tag, frame),
      ringRenderer(size, nullptr, nullptr, 0) {}

void ZMScopeView::update(CDrawContext* context) {
    (void)context;
    // While a rendered frame still waits for its copy, rendering again would overwrite it before
    // it is ever shown.
    if (!isVisible() || rendered) {
        return;
    }
    ringRenderer.prepareDraw();
    switch (drawStyle) {
    case 0:
        ringRenderer.renderer.bufferDrawFillRaw(0);
        break;
    case 1:
        ringRenderer.renderer.bufferDrawFillInvertRaw();
        break;
    case 2:
        ringRenderer.renderer.bufferDrawFillBipolarRaw();
        break;
    // An unknown drawStyle still runs prepareDraw and still sets rendered, so the buffer keeps its
    // previous picture.
    default:
        break;
    }
    rendered = true;
    setDirty(true);
}

void ZMScopeView::drawSteps(CDrawContext* context, const CRect* updateRect) {
    ZMRawBlit& buffer = *ringRenderer.renderer.pixelBuffer;
    // The surface must exist before update renders into it; firstDrawDone limits this to a single
    // time.
    if (!firstDrawDone) {
        buffer.ensureSurface(context);
        update(context);
        firstDrawDone = true;
    }
    if (updateRect != nullptr) {
        buffer.drawPart(context, size, *updateRect);
    } else {
        buffer.draw(context, size, CPoint(0, 0));
    }
    // Clearing the flag only after the copy is what allows the next tick to sample again.
    rendered = false;
}

void ZMScopeView::draw(CDrawContext* context) {
    if (isVisible()) {
        drawSteps(context, nullptr);
    }
}

void ZMScopeView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (checkUpdate(updateRect) && isVisible()) {
        drawSteps(context, &updateRect);
    }
    // The dirty mark is cleared even when the update rect misses the view or the view is hidden.
    setDirty(false);
}

void ZMScopeView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    // Negative sizes become 0 before the unsigned cast, so a width of -5 gives an empty renderer
    // instead of a huge one.
    ringRenderer.renderer.setWidthHeight(static_cast<unsigned>(rect.width() < 0 ? 0 : rect.width()),
                                         static_cast<unsigned>(rect.height() < 0 ? 0 : rect.height()));
}
