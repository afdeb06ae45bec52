/*
 * Shows the current layer's whole file as an overview, with its play range as the selection.
 * Marker ticks and two range handles are drawn into the same offscreen image, and the mouse and
 * wheel change that range. preDraw renders the image again whenever update sees the sampler's
 * change count move or setRange stores a new range; draw only copies it. onMouseDown chooses a
 * drag mode from where the click falls within the range. onMouseMoved and onWheel work out a new
 * start and end, pass them through zmKeepRange and store them with setRange, which also tells the
 * listener.
 */
#include "Shared/ZMLib/GUI/Slicer/ZMAudioZoomView.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Slicer/ZMSliceStrip.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CColor kOverviewBackground{32, 53, 64, 255};
constexpr CColor kOverviewSelection{0, 0, 0, 255};
constexpr CColor kOverviewLine{135, 147, 153, 255};
constexpr int kTopMargin = 8;
constexpr CCoord kHandleHeight = 23;

}  // namespace

ZMAudioZoomView::ZMAudioZoomView(const CRect& sizeArg, CControlListener* listenerArg, long tagArg, ZMFrame* frameArg,
                                 ZMSliceSampler* samplerArg)
    : ZMSliceStrip(sizeArg, listenerArg, tagArg, frameArg, samplerArg),
      // One behind the sampler's count: the first idle tick renders.
      lastChange(samplerArg != nullptr ? samplerArg->changeCount.load() - 1 : 0),
      drawer(kOverviewBackground, kOverviewSelection, kOverviewLine) {}

ZMAudioZoomView::~ZMAudioZoomView() = default;

CRect ZMAudioZoomView::waveArea() const {
    return CRect(size.left + kZMStripSideMargin, size.top + kTopMargin, size.right - kZMStripSideMargin, size.bottom);
}

// Not clamped: a point left of the area gives a negative frame, and one right of it a frame past
// the end.
double ZMAudioZoomView::frameAt(CCoord x, std::int64_t frames) const {
    const CRect area = waveArea();
    return static_cast<double>(x - area.left) / static_cast<double>(area.width()) * static_cast<double>(frames);
}

void ZMAudioZoomView::preDraw() {
    if (!usable())
        return;
    const ZMSliceLayerView v = zmSliceLayerView(*sampler);
    if (!v.ready || v.left == nullptr || v.frames <= 0)
        return;
    const CRect area = waveArea();
    const CCoord w = area.width(), h = area.height();
    const auto f = static_cast<double>(v.frames);
    const auto at = [&](double frame, CCoord width) {
        return static_cast<CCoord>(std::clamp(frame / f * static_cast<double>(width), -1.0e9, 1.0e9));
    };
    // Range ends are mapped over the full image width, and they become the selection columns.
    const CCoord s = at(static_cast<double>(v.start), w), e = at(static_cast<double>(v.end), w);
    drawer.preDraw(CRect(0, 0, w, h), v.left, static_cast<unsigned long>(v.frames), frame, selectionOverlay,
                   static_cast<int>(s), static_cast<int>(e), frameOverlay);
    COffscreenContext* image = drawer.image();
    if (image == nullptr)
        return;
    if (marker != nullptr) {
        const auto count = std::min<std::uint64_t>(sampler->markerCount[v.layer].load(std::memory_order_relaxed),
                                                   ZMSliceSampler::kMarkers);
        for (std::uint64_t k = 0; k < count; ++k) {
            // Markers map onto w - 1 so that a marker on the last frame still lands inside the
            // image; each bitmap sits one pixel left of its column.
            const auto m = at(static_cast<double>(sampler->markers[v.layer][k].load(std::memory_order_relaxed)), w - 1);
            marker->draw(image, CRect(m - 1, 0, m - 1 + marker->getWidth(), marker->getHeight()));
        }
    }
    // Each handle is 5 pixels wide: the start handle reaches one pixel left of s, and the end
    // handle one pixel right of e.
    if (startHandle != nullptr)
        startHandle->draw(image, CRect(s - 1, 0, s + 4, kHandleHeight));
    if (endHandle != nullptr)
        endHandle->draw(image, CRect(e - 4, 0, e + 1, kHandleHeight));
}

void ZMAudioZoomView::draw(CDrawContext* context) {
    // Nothing is copied until the handle bitmaps are set or while the layer is not ready; the view
    // is marked clean either way.
    if (usable() && startHandle != nullptr) {
        const ZMSliceLayerView v = zmSliceLayerView(*sampler);
        if (v.ready && v.frames > 0) {
            const CRect area = waveArea();
            drawer.copyTo(context, area.left, area.top);
        }
    }
    setDirty(false);
}

void ZMAudioZoomView::update(CDrawContext* context) {
    if (sampler != nullptr) {
        const std::uint64_t now = sampler->changeCount.load(std::memory_order_relaxed);
        if (now != lastChange) {
            lastChange = now;
            preDraw();
            setDirty(true);
        }
    }
    ZMControl::update(context);
}

void ZMAudioZoomView::setRange(int layer, std::int64_t start, std::int64_t end) {
    const auto oldStart = static_cast<std::int64_t>(sampler->rangeStart[layer].load(std::memory_order_relaxed));
    const auto oldEnd = static_cast<std::int64_t>(sampler->rangeEnd[layer].load(std::memory_order_relaxed));
    // Only a new range renders again, but the listener is told on every call.
    if (start != oldStart || end != oldEnd) {
        sampler->rangeStart[layer].store(static_cast<std::uint64_t>(start), std::memory_order_relaxed);
        sampler->rangeEnd[layer].store(static_cast<std::uint64_t>(end), std::memory_order_relaxed);
        preDraw();
    }
    tell();
}

CMouseEventResult ZMAudioZoomView::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!usable() || !isVisible() || !getMouseEnabled() || !size.pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    const ZMSliceLayerView v = zmSliceLayerView(*sampler);
    if (!v.ready || v.frames <= 0)
        return kMouseEventNotHandled;
    const double f = frameAt(where.x, v.frames);
    // Example: range 0 ... 3000 gives third = 1000. A click before frame 1000 drags the start, one
    // up to 2000 moves the whole range, and one after that drags the end.
    const std::int64_t third = (v.end - v.start) / 3;
    if (f < static_cast<double>(v.start + third)) {
        dragMode = kDragStart;
    } else if (f <= static_cast<double>(v.end - third)) {
        dragMode = kDragRange;
        grabOffset = static_cast<std::int64_t>(f) - v.start;
        grabLength = v.end - v.start;
        // Moving the range keeps the grab point under the pointer, so nothing moves until the
        // pointer does.
        return kMouseEventHandled;
    } else {
        dragMode = kDragEnd;
    }
    // Dragging an edge moves it to the click at once.
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult ZMAudioZoomView::onMouseMoved(CPoint& where, const long& buttons) {
    (void)buttons;
    if (dragMode == kNoDrag || !usable())
        return kMouseEventNotHandled;
    setDirty(true);
    const ZMSliceLayerView v = zmSliceLayerView(*sampler);
    if (!v.ready || v.frames <= 0) {
        dragMode = kNoDrag;
        return kMouseEventNotHandled;
    }
    const std::int64_t frames = v.frames;
    const auto f = static_cast<std::int64_t>(std::clamp(frameAt(where.x, frames), -1.0e12, 1.0e12));
    std::int64_t start = v.start, end = v.end;
    switch (dragMode) {
    case kDragStart:
        // The start stays at least kZMMinRangeFrames before the end; the dragged end likewise
        // stays that far after the start.
        start = std::min(f, end - kZMMinRangeFrames);
        break;
    case kDragEnd:
        end = std::max(f, start + kZMMinRangeFrames);
        break;
    default: {
        const std::int64_t length = std::clamp<std::int64_t>(grabLength, 0, frames);
        // Example: frames 10000, length 2000, grab offset 500 and f = 9900 give 9400, held to
        // 8000, so the range is 8000 ... 10000.
        start = std::clamp<std::int64_t>(std::clamp<std::int64_t>(f, 0, frames) - grabOffset, 0, frames - length);
        end = start + length;
        break;
    }
    }
    zmKeepRange(frames, start, end);
    setRange(v.layer, start, end);
    return kMouseEventHandled;
}

CMouseEventResult ZMAudioZoomView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    dragMode = kNoDrag;
    setDirty(true);
    return kMouseEventNotHandled;
}

bool ZMAudioZoomView::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)buttons;
    if (!usable() || !isVisible() || !getMouseEnabled() || !size.pointInsideWithEdges(where))
        return false;
    const ZMSliceLayerView v = zmSliceLayerView(*sampler);
    if (!v.ready || v.frames <= 0)
        return false;
    const std::int64_t frames = v.frames;
    // Four frames per pixel of the file's scale for each wheel unit. Example: 48000 frames over a
    // 200-pixel wave width and distance 1 shift the range by 960 frames.
    double step = static_cast<double>(distance) * 4.0 * static_cast<double>(frames)
                  / static_cast<double>(size.width() - 2 * kZMStripSideMargin);
    // A non-finite step, as from a zero width, moves nothing.
    if (!std::isfinite(step))
        step = 0.0;
    const auto delta =
        static_cast<std::int64_t>(std::clamp(step, -static_cast<double>(frames), static_cast<double>(frames)));
    const std::int64_t length = v.end - v.start;
    // The length is kept and the start held so that the range stays inside the file.
    std::int64_t start = std::clamp<std::int64_t>(v.start + delta, 0, frames - length);
    std::int64_t end = start + length;
    zmKeepRange(frames, start, end);
    setRange(v.layer, start, end);
    setDirty(true);
    return true;
}
