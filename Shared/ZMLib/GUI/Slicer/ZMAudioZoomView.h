#pragma once
// The slice sampler's overview strip: the current layer's whole file with
// its play range and markers. The range's start or end is dragged near its
// ends, the whole range in its middle third, and the wheel scrolls it; a
// file dropped on the strip loads into the current layer.
//
// The waveform area is the view less 12 pixels left and right and 8 on
// top. The picture (waveform, range, marker bitmaps and handles) is
// rendered only when the sampler's change count moves or an edit asks for
// it; every draw copies it. Nothing is drawn, and no mouse or wheel event
// is taken, while the current layer is not ready or the strip is 24 pixels
// wide or less. Every edit keeps the range at least 2000 frames long and
// inside the file (ZMSliceStrip.h). Edits are reported to the listener
// with valueChanged.
#include "Shared/ZMLib/GUI/Slicer/ZMAudioDraw.h"
#include "Shared/ZMLib/GUI/Slicer/ZMSliceStrip.h"

#include <cstdint>

class ZMAudioZoomView : public ZMSliceStrip {
public:
    enum DragMode : std::int32_t { kNoDrag = 0, kDragStart = 1, kDragEnd = 2, kDragRange = 3 };

    // [main] The sampler is not owned; the bitmaps are the owner's to set.
    ZMAudioZoomView(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, ZMSliceSampler* sampler);
    ~ZMAudioZoomView() override;

    // [main] Copies the rendered picture to the waveform area, when the
    // layer is ready, the start handle is set and a picture exists.
    void draw(CDrawContext* context) override;
    // [main] Renders the picture: the left channel of the whole file with
    // the range selected, then the marker bitmap at every marker (its left
    // edge one pixel before it) and the start and end handles (5 x 23
    // pixels, reaching one pixel before the range start and one past its
    // end).
    void preDraw();
    // [main] Renders and marks the view dirty when the change count moved.
    void update(CDrawContext* context) override;
    // [main] A press nearer the start than a third of the range drags the
    // start, nearer the end the end (both move at once), between them the
    // whole range (moved from the next move on).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Applies the drag; the start stops 2000 frames before the end
    // and the end 2000 after the start and at the file end; the whole range
    // keeps its length and stops at both ends of the file.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Scrolls the whole range by distance x 4 x frames / (width -
    // 24) frames, keeping its length and stopping at both ends of the file.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;

    // [main] The waveform area in frame coordinates.
    CRect waveArea() const;

    std::uint64_t lastChange;
    ZMAudioDraw drawer;
    std::int32_t dragMode = kNoDrag;
    std::int64_t grabOffset = 0;  // frames from the range start to the press
    std::int64_t grabLength = 0;  // the range's length at the press
    // Not owned; none until the owner sets them.
    CBitmap* selectionOverlay = nullptr;
    CBitmap* startHandle = nullptr;
    CBitmap* endHandle = nullptr;
    CBitmap* frameOverlay = nullptr;
    CBitmap* marker = nullptr;

private:
    // The frame under x of a file of frames frames.
    double frameAt(CCoord x, std::int64_t frames) const;
    // Stores a new range of the current layer (renders when it moved) and
    // tells the listener.
    void setRange(int layer, std::int64_t start, std::int64_t end);
};
