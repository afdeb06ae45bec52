#pragma once
// A picture of a five-stage envelope (attack, hold, decay, sustain, release)
// from five floats its owner points it at, each 0 to 1, drawn as a filled
// graph through the raster renderer. It renders when one of the values
// changes (polled on every idle tick, once the pixel buffer exists) and when
// a draw makes a new pixel buffer (after construction or a resize), and
// copies its pixels on every draw. It does not edit the values.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"

#include <cstdint>

// How the two envelope views lay out the first stage.
enum class ZMEnvelopeRamp {
    AtLeastOneColumn,    // an attack under one column still takes column 0 (value 0)
    NoneUnderOneColumn,  // an attack under one column draws no ramp
};

// [any] Fills values[0 .. width - 1] with the five-stage shape. With
// u = width x 0.2, each of attack, hold and decay takes up to u columns
// (truncate(value x u) each, counted from the attack's truncated length),
// the sustain takes truncate((5 - attack - hold - decay - release) x u)
// columns but stops at the width, and the release runs from the sustain's end
// down to the right edge. The attack ramps i / n, the hold is 1, the decay
// falls from 1 by (1 - sustain) / (decay x u) a column, the release falls
// from the sustain level by sustain / (its column count). Each value is
// limited to 0 to 1 (anything not finite gives 0); a width under 1 fills
// nothing.
void zmFillEnvelopeShape(float* values, std::int64_t width, const float (&stages)[5], ZMEnvelopeRamp ramp);

class ZMEnvelopeView : public ZMControl {
public:
    // [main] No sources yet: the owner sets all five before the first tick.
    ZMEnvelopeView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMEnvelopeView() override = default;

    // [main] The renderer's colours.
    void setColors(CColor line, CColor background, CColor fill) { renderer.setColors(line, background, fill); }

    // [main] Copies the pixels. The first draw after construction or a
    // resize creates the surface and renders the sources into it first.
    void draw(CDrawContext* context) override;
    // [main] Once the pixels exist: takes each changed source, renders when
    // any changed and marks the view dirty; then the hover information.
    void update(CDrawContext* context) override;
    // [main] The control's resize, then the renderer's.
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    // [main] The shape from the values last taken, its last column 0, in
    // the filled style.
    void updateGraphBuffer();
    // [main] Takes each set source whose value changed into the cache (a
    // value that is not a number is no change); true when any did.
    bool takeSources();

    ZMBufferDraw renderer;
    // The values last taken, in source order; not a number until taken, so
    // that the first tick with pixels renders.
    float cached[5];
    float* attackSource = nullptr;
    float* holdSource = nullptr;
    float* decaySource = nullptr;
    float* sustainSource = nullptr;
    float* releaseSource = nullptr;
};
