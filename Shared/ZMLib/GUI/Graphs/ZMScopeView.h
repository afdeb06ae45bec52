#pragma once
// An oscilloscope: the latest stretch of an outside ring of samples (values
// 0 to 1, written by the audio side with its write position), sampled one
// value per pixel column and drawn as a filled, inverted or bipolar graph.
// Each frame is sampled and rendered at most once between two copies: an
// idle tick renders, the next draw copies, and only then does the following
// tick sample again. It takes no mouse input.
#include "Shared/ZMLib/GUI/Graphs/ZMGraphControl.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"

class ZMScopeView : public ZMGraphControl {
public:
    // [main] No ring yet (the owner sets ringRenderer.ring, .position and
    // .length, and drawStyle); the ring renderer's grey and green colours.
    ZMScopeView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMScopeView() override = default;

    // [main] The renderer's colours.
    void setColors(CColor line, CColor background, CColor fill) {
        ringRenderer.renderer.setColors(line, background, fill);
    }

    // [main] The first draw creates the surface and renders at once; every
    // draw copies the pixels and lets the next tick sample again.
    void draw(CDrawContext* context) override;
    // [main] As draw, copying only the part of the view inside updateRect.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] Unless a rendering waits for its copy: samples the ring, renders
    // in drawStyle (0 filled, 1 inverted, 2 bipolar, anything else nothing)
    // and marks the view dirty.
    void update(CDrawContext* context) override;
    // [main] The control's resize, then the renderer's width and height.
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    bool firstDrawDone = false;
    ZMBufferDrawAuto ringRenderer;
    int drawStyle = 0;
    bool rendered = false;

private:
    void drawSteps(CDrawContext* context, const CRect* updateRect);
};
