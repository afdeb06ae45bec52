#pragma once
// A display-only graph of a curve that another object computes on demand:
// on every visible idle tick the view samples the source at one position
// per pixel column, renders the samples as a filled graph with an optional
// fading frame, and copies the pixels on every draw. It takes no mouse input:
// presses go on to the views beneath.
#include "Shared/ZMLib/GUI/Graphs/ZMGraphControl.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"

#include <cstdint>

// A curve of points 0 to n - 1 with values 0 to 1 between them.
class ZMFlexValueSource {
public:
    virtual ~ZMFlexValueSource() = default;
    // [main] The number of points.
    virtual std::int32_t getNumValues() = 0;
    // [main] The curve's value at a fractional point position.
    virtual float getValueAt(float position) = 0;
};

class ZMTableFlexView : public ZMGraphControl {
public:
    // [main] A renderer for the rect with a zeroed value row; no frame and no
    // source yet (nothing is drawn until one with points is set).
    ZMTableFlexView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMTableFlexView() override = default;

    // [main] The renderer's colours.
    void setColors(CColor line, CColor background, CColor fill) { renderer.setColors(line, background, fill); }
    // [main] The curve shown (not owned; it must outlive the view or be
    // replaced first).
    void setSource(ZMFlexValueSource* curve) { source = curve; }
    // [main] The fading frame: rings of one pixel blended toward the colour;
    // 0 rings for none.
    void setFrame(CColor colour, std::uint32_t rings) {
        frameColour = colour;
        frameRings = rings;
    }

    // [main] Copies the pixels (the first draw after construction or a
    // resize creates the surface, opaque black).
    void draw(CDrawContext* context) override;
    // [main] The part inside updateRect; creates the surface when none.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] While visible: resamples, renders and marks the view dirty.
    void update(CDrawContext* context) override;
    // [main] The control's resize, then the renderer's.
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    // [main] Column i reads the source at position i x (n - 1) / width
    // (summed in single precision), then the filled style and the frame;
    // nothing without a source or without points.
    void updateGraphBuffer();

    ZMBufferDraw renderer;
    std::uint32_t frameRings = 0;
    CColor frameColour{0, 0, 0, 255};
    ZMFlexValueSource* source = nullptr;
};
