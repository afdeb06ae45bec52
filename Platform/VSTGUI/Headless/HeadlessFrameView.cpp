/*
 * Attaches the view to the frame with an offscreen context of the frame's size. It redraws the
 * whole frame into that context from the origin, without a clip, and saves a fresh render as a
 * PNG.
 */
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"

#include "Platform/VSTGUI/Cairo/CairoSurface.h"

namespace VSTGUI {

HeadlessFrameView::HeadlessFrameView(CFrame* frame, const CRect& screen)
    : frame(frame),
      screen(screen),
      context(std::make_unique<COffscreenContext>(frame, frame->getWidth(), frame->getHeight(), kBlackCColor, true)) {
    frame->setPlatformView(this);
}

HeadlessFrameView::~HeadlessFrameView() {
    // A different view attached later is left in place.
    if (frame->getPlatformView() == this) {
        frame->setPlatformView(nullptr);
    }
}

COffscreenContext& HeadlessFrameView::render() {
    context->setOffset(CPoint(0, 0));
    context->resetClipRect();
    frame->draw(context.get());
    invalidated.clear();
    return *context;
}

bool HeadlessFrameView::writePNG(const std::string& path) {
    render();
    return writeContextPNG(*context, path.c_str());
}

bool HeadlessFrameView::getCurrentMouseLocation(CPoint& where) {
    if (!mouseKnown) {
        return false;
    }
    where = mouse;
    return true;
}

}  // namespace VSTGUI
