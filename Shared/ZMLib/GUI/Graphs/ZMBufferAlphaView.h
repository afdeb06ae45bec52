#pragma once
// A curve view: an outside row of values 0 to 1 (a level curve, a spectrum,
// a transfer curve) shown as the anti-aliased, optionally filled curve of
// ZMBufferAlpha, value 0 at the bottom of the view. On its idle ticks it
// watches an optional gain (zoom) and an optional bipolar switch the owner
// points it at, and asks an optional ZMRedrawMonitor; when one of them says
// so it converts the values into heights and renders. A change of the values
// alone is not seen: the owner signals it through the monitor or a source,
// or converts and renders itself. The picture is copied over what lies
// beneath the view, so the panel shows where the curve leaves it clear. It
// takes no mouse input.
//
// The first tick with a row of values after construction or a resize
// renders too, so that the curve shows without waiting for a change. Values,
// gain and switch that are not finite count as 0.
#include "Shared/ZMLib/GUI/Graphs/ZMGraphControl.h"
#include "Shared/ZMLib/GUI/Graphs/ZMRedrawMonitor.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferAlpha.h"

#include <cstdint>
#include <memory>

class ZMBufferAlphaView : public ZMGraphControl {
public:
    // [main] A renderer of the view's size on the frame, its picture clear; no
    // values, gain 1, switch 0.
    ZMBufferAlphaView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] Deletes the monitor and the renderer.
    ~ZMBufferAlphaView() override;

    // [main] The row of values (not owned; count entries).
    void setExternBuffer(float* values, unsigned count);
    // [main] While visible: takes a changed gain, a changed switch (which
    // turns a renderer's fill style 1 or 2 into 2 for a switch above 0, else
    // 1; style 0 stays) and the monitor's answer; on any of them converts,
    // renders and marks the view dirty.
    void update(CDrawContext* context) override;
    // [main] While visible, copies the picture (or its part inside
    // updateRect) into the view, mirrored so that height 0 is the bottom row.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] A new width or height recreates the renderer's surface and
    // zeroes its heights (the picture clear until the next render); then the
    // control's resize.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // [main] The values into the renderer's heights (rows above the bottom),
    // W the view's width, H its height, n the count. With n = W, one value
    // per column: x x g + o limited to 0 to 1, times H - 2; g is the gain, o
    // 0, or with the switch at 1, g = gain - 0.5 + 1 / H and o = 0.5 (0.5 - 2
    // / H for g below 0). Otherwise each column interpolates linearly at a
    // position growing by (n - 1) / W, times the gain, limited to 0 to 1,
    // times H - 1 (the switch plays no part); fewer than two values give
    // zero heights. Nothing without a row or for a view narrower than 1.
    void transferExternToInternBuffer();

    std::unique_ptr<ZMBufferAlpha> renderer;
    std::unique_ptr<ZMRedrawMonitor> monitor;
    float* values = nullptr;
    std::uint32_t valueCount = 0;
    float* scaleSource = nullptr;
    float scale = 1.f;
    float* polaritySource = nullptr;
    float polarity = 0.f;

private:
    // A render waits for the first tick with values (after construction or a
    // resize).
    bool renderPending = true;
};
