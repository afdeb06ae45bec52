#pragma once
// The slice sampler's detail strip: the current layer's play range with
// its numbered slice markers and a cursor for every sounding voice. A click
// in the upper part previews the slice under it; a click in the bottom 20
// pixels moves the nearest marker of that slice there and drags it, the
// markers staying sorted; a file dropped on the strip loads into the
// current layer.
//
// The waveform area is the view less 12 pixels left and right and 11 at
// the bottom; marker positions map the range onto width - 25 pixels, clicks
// onto width - 24. The waveform picture is rendered only when it is
// outdated (the change count moved, or the overview edited the range) and
// copied on every draw; markers, tiles and cursors are drawn over the copy.
// The marker tiles are one bitmap: 21-pixel tiles, tile k at x = 21 k for
// a marker that starts a slice, x = 336 for the last marker; row 0 at rest,
// row 93 while a voice plays the slice, row 186 for the sampler's
// highlighted slice. A layer that is not ready shows the path its file was
// stored under (when it had one) and takes no mouse. A strip 24 pixels wide
// or less draws nothing and takes no mouse.
#include "Shared/ZMLib/GUI/Slicer/ZMAudioDraw.h"
#include "Shared/ZMLib/GUI/Slicer/ZMSliceStrip.h"

#include <cstdint>

class ZMAudioSliceView : public ZMSliceStrip {
public:
    // Tile geometry of the marker bitmap.
    static constexpr CCoord kTileWidth = 21;
    static constexpr CCoord kLastTileX = 336;
    static constexpr CCoord kPlayingRow = 93;
    static constexpr CCoord kHighlightRow = 186;

    // [main] The sampler is not owned; the bitmaps are the owner's to set.
    ZMAudioSliceView(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, ZMSliceSampler* sampler);
    ~ZMAudioSliceView() override;

    // [main] Renders when outdated, copies the picture and draws markers,
    // tiles and voice cursors; or names the missing file.
    void draw(CDrawContext* context) override;
    // [main] Marks the picture outdated and the view dirty.
    void preDraw();
    // [main] Renders the picture now: the range is first made valid in the
    // sampler (an end past the file becomes its last frame, an empty or
    // reversed range the whole file), then the left channel of
    // the range is drawn, or only the background while the layer is not
    // ready. Nothing without a sample slot.
    void preDrawDo();
    // [main] A moved change count outdates the picture and names the layer
    // in the sampler's presetName; a moved trigger count, or any voice
    // sounding, marks the view dirty.
    void update(CDrawContext* context) override;
    // [main] Above the bottom 20 pixels: the sampler previews the slice
    // under the click at its next block. In them: the nearer marker of that
    // slice moves there (one undo entry of the sampler first) and stays
    // pressed for the drag; nothing moves on a layer without markers.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Drags the pressed marker (while a button is held), keeping the
    // markers sorted: it takes the place of those it passes.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    // [main] The waveform area in frame coordinates.
    CRect waveArea() const;

    std::uint64_t lastChange;
    std::uint64_t lastTrigger;
    ZMAudioDraw drawer;
    std::int32_t pressedMarker = -1;
    // Not owned; none until the owner sets them.
    CBitmap* markerTiles = nullptr;
    CBitmap* frameOverlay = nullptr;
    bool imageOutdated = true;

private:
    // The frame under x within the range start ... end.
    std::int64_t positionAt(CCoord x, std::int64_t start, std::int64_t end) const;
    void drawMissingPath(CDrawContext* context, int layer);
};
