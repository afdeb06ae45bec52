#pragma once
// A read-only picture of a few cycles of an oscillator shape (sine, square,
// saw, triangle or 16 random steps), drawn as a bipolar filled graph through
// the raster renderer. The shape and the number of cycles follow two floats
// the owner points the view at; the view renders again only when one of them
// changes (polled on every idle tick) and copies its pixels on every draw.
// It takes no mouse input.
#include "Shared/ZMLib/GUI/Graphs/ZMGraphControl.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"

#include <cstdint>

class ZMWaveFormView : public ZMGraphControl {
public:
    // [main] Nothing rendered until both sources are set; the 16 random
    // steps are drawn from ZMLIB::randStart (16 steps of it, each x x 2^-31).
    ZMWaveFormView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMWaveFormView() override = default;

    // [main] The renderer's colours.
    void setColors(CColor line, CColor background, CColor fill) { renderer.setColors(line, background, fill); }

    // [main] The first draw after construction or a resize creates the
    // surface and renders into it, so the picture shows at once.
    void draw(CDrawContext* context) override;
    // [main] As draw, copying only the part of the view inside updateRect.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] Renders and marks the view dirty when a source changed.
    void update(CDrawContext* context) override;
    // [main] The control's resize, then the renderer's.
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    // [main] Takes both sources' values as the last ones and renders the
    // shape: column i reads the table at phase i x d, d = (table length /
    // width) / (0.95 - 0.9 x cycles) with cycles limited to 0 to 1 (about
    // 1.05 cycles at 0, 20 at 1), the phase wrapping at the table's end; a
    // table value t becomes t x 0.5 + 0.5. Then the fading frame. Nothing is
    // rendered while a source is unset, for a shape whose whole part is not
    // 0 to 4, or for values that are not finite.
    void updateGraphBuffer();
    // [main] Whether a set source differs from the value last taken.
    bool sourcesChanged() const;

    ZMBufferDraw renderer;
    float* cyclesSource = nullptr;
    float* shapeSource = nullptr;
    float lastCycles = -1.f;
    float lastShape = -1.f;
    std::uint32_t frameRings = 0;
    CColor frameColour{0, 0, 0, 255};
    float randomSteps[16];

private:
    void drawSteps(CDrawContext* context, const CRect* updateRect);
};
