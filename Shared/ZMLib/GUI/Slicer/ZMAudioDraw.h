#pragma once
// The waveform picture of the slice sampler's strips: a stretch of samples
// rendered into an offscreen image of the strip's size, with an optional
// selected stretch, a selection overlay and a frame overlay. The image is
// rendered only when its owner asks (preDraw) and copied on every draw.
//
// A column x of a W-pixel image covers the samples from x x spp up to
// (x + 1) x spp, spp = frames / W. Of these only every (0.02 x spp + 6)-th
// is looked at (integer part); the one of largest magnitude gives the
// column's height. Long stretches (spp > 128) draw each column as a stroke
// mirrored about the middle; shorter ones as a line through the column
// heights, returning to the middle after each column while spp > 32.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

#include <memory>

class ZMFrame;

class ZMAudioDraw {
public:
    // [main] No image until the first preDraw.
    ZMAudioDraw(const CColor& background, const CColor& selection, const CColor& line);
    ~ZMAudioDraw();
    ZMAudioDraw(const ZMAudioDraw&) = delete;
    ZMAudioDraw& operator=(const ZMAudioDraw&) = delete;

    // [main] Renders frames samples from data into an image of rect's size
    // (made anew when missing or of another size). selectionStart < 0: no
    // selection; otherwise the pixels selectionStart ... selectionEnd take
    // the selection colour and the overlay is drawn over them, 4 pixels in
    // from each side. The frame overlay covers the whole image. Without data
    // (or frames) only the fill is drawn; a bitmap not given is not drawn.
    // A rect without pixels renders nothing.
    void preDraw(CRect rect, const float* data, unsigned long frames, ZMFrame* frame, CBitmap* selectionOverlay,
                 int selectionStart, int selectionEnd, CBitmap* frameOverlay);

    // [main] The rendered image, or none yet.
    COffscreenContext* image() const { return offscreen.get(); }
    // [main] Copies the image to dest's top-left corner (its own size); false
    // without an image.
    bool copyTo(CDrawContext* context, CCoord left, CCoord top) const;

    CColor backgroundColour;
    CColor selectionColour;
    CColor lineColour;

private:
    std::unique_ptr<COffscreenContext> offscreen;
};
