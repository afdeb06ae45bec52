/*
 * Draws the current layer's play range as a waveform with its slice markers and voice cursors, and
 * turns mouse presses into slice previews or marker moves. update runs on each idle tick and
 * compares the sampler's change and trigger counts with the last ones seen. A moved change count
 * only flags the picture outdated through preDraw; the next draw renders it with preDrawDo and
 * then copies it from the ZMAudioDraw. Markers are read and written in place in the sampler's
 * atomic arrays. onMouseDown picks a marker, places it and sets pressedMarker; onMouseMoved keeps
 * moving that marker until onMouseUp, or a move with no button held, clears it.
 */
#include "Shared/ZMLib/GUI/Slicer/ZMAudioSliceView.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Slicer/ZMSliceStrip.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr CColor kDetailBackground{86, 100, 108, 255};
constexpr CColor kDetailLine{110, 111, 112, 255};
constexpr CColor kCursorColour{237, 251, 255, 255};
constexpr int kBottomMargin = 11;
// Clicks this close to the bottom move markers; above, they preview.
constexpr CCoord kMarkerBand = 20;
// A stored path shorter than this names no file.
constexpr std::size_t kMinPathLength = 5;
constexpr CCoord kPathFontSize = 14;

// Callers keep k below the layer's marker count, clamped to kMarkers, so the row is never read
// past its end.
std::uint64_t markerAt(const ZMSliceSampler& s, int layer, std::uint64_t k) {
    return s.markers[layer][k].load(std::memory_order_relaxed);
}

}  // namespace

// The drawer gets the background colour for its selection too; preDrawDo never asks it for a
// selection.
ZMAudioSliceView::ZMAudioSliceView(const CRect& sizeArg, CControlListener* listenerArg, long tagArg, ZMFrame* frameArg,
                                   ZMSliceSampler* samplerArg)
    : ZMSliceStrip(sizeArg, listenerArg, tagArg, frameArg, samplerArg),
      // One behind the sampler's counts: the first idle tick takes them.
      lastChange(samplerArg != nullptr ? samplerArg->changeCount.load() - 1 : 0),
      lastTrigger(samplerArg != nullptr ? samplerArg->triggerCount.load() - 1 : 0),
      drawer(kDetailBackground, kDetailBackground, kDetailLine) {}

ZMAudioSliceView::~ZMAudioSliceView() = default;

// The picture is rendered at this area's size and copied to its top-left corner, so the margins
// stay free for the marker tiles.
CRect ZMAudioSliceView::waveArea() const {
    return CRect(size.left + kZMStripSideMargin, size.top, size.right - kZMStripSideMargin,
                 size.bottom - kBottomMargin);
}

// Maps x across the width less both side margins onto start ... end; a click beyond either edge is
// clamped to that end. Example: range 1000 ... 3000 and x halfway across gives 1000 + 0.5 x 2000 =
// 2000.
std::int64_t ZMAudioSliceView::positionAt(CCoord x, std::int64_t start, std::int64_t end) const {
    const double across = static_cast<double>(x - (size.left + kZMStripSideMargin))
                          / static_cast<double>(size.width() - 2 * kZMStripSideMargin);
    return start + static_cast<std::int64_t>(std::clamp(across, 0.0, 1.0) * static_cast<double>(end - start));
}

void ZMAudioSliceView::preDraw() {
    // Only flags; the work waits for draw, so several changes in one tick render once.
    imageOutdated = true;
    setDirty(true);
}

void ZMAudioSliceView::preDrawDo() {
    // An early return leaves imageOutdated set, so the next draw tries again.
    if (!usable())
        return;
    const int l = sampler->currentLayer.load(std::memory_order_relaxed);
    if (l < 0 || l >= ZMSliceSampler::kLayers)
        return;
    const std::uint64_t slotIndex = sampler->layerSlot[l];
    if (slotIndex >= static_cast<std::uint64_t>(ZMSliceSampler::kSlots))
        return;
    const ZMSliceAudioData& slot = sampler->sampleSlots[slotIndex];
    imageOutdated = false;
    const std::uint64_t frames = slot.hasBuffers() ? slot.frames : 0;
    std::uint64_t start = sampler->rangeStart[l].load(std::memory_order_relaxed);
    std::uint64_t end = sampler->rangeEnd[l].load(std::memory_order_relaxed);
    // Example: frames 1000, start 200, end 5000 gives end 999; with start 1200 the end 999 is then
    // not past the start, so the range becomes 0 ... 1000.
    if (end > frames)
        end = frames > 0 ? frames - 1 : 0;
    // An empty or reversed range is the whole file, as the strips map it.
    if (end <= start) {
        start = 0;
        end = frames;
    }
    // The corrected range is written back so the other strips and the sampler see the same range
    // that is drawn.
    sampler->rangeStart[l].store(start, std::memory_order_relaxed);
    sampler->rangeEnd[l].store(end, std::memory_order_relaxed);
    const CRect area = waveArea();
    const CRect image(0, 0, area.width(), area.height());
    // Only the left channel from the range start is drawn, with no selection, so the whole image
    // takes the background colour under the line.
    if (sampler->layerReady[l].load(std::memory_order_relaxed) && frames > 0)
        drawer.preDraw(image, slot.left + start, static_cast<unsigned long>(end - start), frame, nullptr, -1, -1,
                       frameOverlay);
    else
        drawer.preDraw(image, nullptr, 0, frame, nullptr, -1, -1, frameOverlay);
}

void ZMAudioSliceView::drawMissingPath(CDrawContext* context, int layer) {
    const std::string& path = sampler->storedPaths[layer];
    // Paths shorter than kMinPathLength and the stored word "empty" mean no file, so nothing is
    // written.
    if (path.size() < kMinPathLength || path == "empty")
        return;
    context->setFont(kSystemFont(), kPathFontSize);
    context->setFontColor(kWhiteCColor);
    context->drawString(path.c_str(), CRect(size.left + 15, size.bottom - 40, size.right, size.bottom), kLeftText);
}

void ZMAudioSliceView::draw(CDrawContext* context) {
    // Cleared first, so each early return below still leaves the view clean.
    setDirty(false);
    if (!usable() || context == nullptr)
        return;
    ZMSliceLayerView v = zmSliceLayerView(*sampler);
    if (v.layer < 0)
        return;
    // This check comes before any rendering, so a layer that is not ready keeps its last picture
    // outdated.
    if (v.frames <= 0 || !v.ready) {
        drawMissingPath(context, v.layer);
        return;
    }
    if (imageOutdated) {
        preDrawDo();
        // preDrawDo may have rewritten the range, so the view is read again before any column is
        // mapped.
        v = zmSliceLayerView(*sampler);
    }
    const CRect area = waveArea();
    drawer.copyTo(context, area.left, area.top);

    context->setFrameColor(kCursorColour);
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    const double span = static_cast<double>(v.end - v.start);
    const auto width = static_cast<double>(size.width() - 2 * kZMStripSideMargin - 1);
    // Column of a frame relative to the range start, over the wave width less one pixel. The clamp
    // keeps the cast to CCoord in range for frames far outside the range.
    const auto columnOf = [&](double frame) {
        return static_cast<CCoord>(std::clamp((frame - static_cast<double>(v.start)) / span * width, -1.0e9, 1.0e9));
    };
    const auto cursor = [&](CCoord x) {
        x += area.left;
        if (x >= area.left && x < area.right)
            context->drawLine(CPoint(x, size.top), CPoint(x, area.bottom));
    };
    // A voice playing the whole range.
    for (const ZMSliceSampleReader& voice : sampler->voices) {
        if (voice.active.load(std::memory_order_relaxed)
            && voice.slice.load(std::memory_order_relaxed) == ZMSliceSampler::kWholeRange) {
            // Only the first such voice gets a cursor; its position counts from the range start.
            cursor(columnOf(static_cast<double>(v.start) + std::floor(voice.position.load(std::memory_order_relaxed))));
            break;
        }
    }
    // A stored count above kMarkers is held to kMarkers, so the marker rows are never read past
    // their end.
    const auto count = std::min<std::uint64_t>(sampler->markerCount[v.layer].load(std::memory_order_relaxed),
                                               ZMSliceSampler::kMarkers);
    const float highlight = sampler->highlightSlice.load(std::memory_order_relaxed);
    for (std::uint64_t k = 0; k < count; ++k) {
        const auto m = static_cast<std::int64_t>(markerAt(*sampler, v.layer, k));
        // Markers outside the drawn range get neither a tile nor a cursor.
        if (m < v.start || m > v.end)
            continue;
        const CCoord x = columnOf(static_cast<double>(m));
        CCoord row = 0;
        for (const ZMSliceSampleReader& voice : sampler->voices) {
            // A voice playing slice k draws its cursor from marker k on; only the first such voice
            // is shown.
            if (voice.active.load(std::memory_order_relaxed) && voice.slice.load(std::memory_order_relaxed) == k) {
                cursor(columnOf(static_cast<double>(m) + std::floor(voice.position.load(std::memory_order_relaxed))));
                row = kPlayingRow;
                break;
            }
        }
        // Checked after the playing test, so the highlighted slice shows the highlight row even
        // while it plays. The float is rounded, so 2.6 selects marker 3.
        if (highlight >= 0.0f && highlight < static_cast<float>(ZMSliceSampler::kMarkers)
            && static_cast<std::uint64_t>(highlight + 0.5f) == k)
            row = kHighlightRow;
        if (markerTiles != nullptr) {
            // Marker k takes the tile at 21 k, and the last marker always takes the tile at 336.
            const CCoord tileX = k + 1 == count ? kLastTileX : kTileWidth * static_cast<CCoord>(k);
            markerTiles->draw(context, CRect(x + size.left + 2, size.top, x + size.left + 23, size.bottom),
                              CPoint(tileX, row));
        }
    }
}

void ZMAudioSliceView::update(CDrawContext* context) {
    if (sampler != nullptr) {
        const std::uint64_t change = sampler->changeCount.load(std::memory_order_relaxed);
        if (change != lastChange) {
            lastChange = change;
            // The picture is only flagged here; the frame is marked dirty as well, so the whole
            // window redraws.
            preDraw();
            if (frame != nullptr)
                frame->setDirty(true);
            const int l = sampler->currentLayer.load(std::memory_order_relaxed);
            if (l >= 0 && l < ZMSliceSampler::kLayers)
                sampler->presetName = sampler->layerNames[l];
        }
        const std::uint64_t trigger = sampler->triggerCount.load(std::memory_order_relaxed);
        if (trigger != lastTrigger) {
            lastTrigger = trigger;
            setDirty(true);
        }
        // While any voice sounds, the view stays dirty on every tick so its cursors keep moving.
        for (const ZMSliceSampleReader& voice : sampler->voices) {
            if (voice.active.load(std::memory_order_relaxed)) {
                setDirty(true);
                break;
            }
        }
    }
    ZMControl::update(context);
}

CMouseEventResult ZMAudioSliceView::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!usable() || !isVisible() || !getMouseEnabled() || !size.pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    const ZMSliceLayerView v = zmSliceLayerView(*sampler);
    if (!v.ready || v.frames <= 0)
        return kMouseEventNotHandled;
    const int l = v.layer;
    // p is clamped into the range, so a click in a margin acts at the range's first or last frame.
    const std::int64_t p = positionAt(where.x, v.start, v.end);
    const auto count =
        std::min<std::uint64_t>(sampler->markerCount[l].load(std::memory_order_relaxed), ZMSliceSampler::kMarkers);
    const auto m = [&](std::uint64_t k) { return static_cast<std::int64_t>(markerAt(*sampler, l, k)); };
    // The slice holding p: the last marker holds everything from it on.
    std::uint64_t k = 0;
    for (; k < count; ++k) {
        if (k + 1 == count ? p >= m(k) : (m(k) <= p && p < m(k + 1)))
            break;
    }
    // k equals count when p lies before the first marker or there are no markers; that value is
    // still stored as the preview.
    if (where.y < size.bottom - kMarkerBand) {
        sampler->previewSlice.store(static_cast<float>(k), std::memory_order_relaxed);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (count == 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    std::uint64_t moved = k;
    // With no slice found, the first marker moves when p is before it, otherwise the last one
    // does.
    if (k == count)
        moved = p >= m(0) ? count - 1 : 0;
    else if (k + 1 < count && std::llabs(m(k + 1) - p) < std::llabs(p - m(k)))
        moved = k + 1;
    // The undo entry is made before the store, so it holds the markers as they were before the
    // move.
    if (sampler->info != nullptr && sampler->info->undoManager != nullptr)
        sampler->info->undoManager->createUndo(static_cast<ZMChunkableClass*>(sampler));
    sampler->markers[l][moved].store(static_cast<std::uint64_t>(p), std::memory_order_relaxed);
    pressedMarker = static_cast<std::int32_t>(moved);
    // The listener gets the moved marker's index as the value.
    setValue(static_cast<float>(moved));
    tell();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMAudioSliceView::onMouseMoved(CPoint& where, const long& buttons) {
    // A move with no button held ends the drag, even if the up event was missed.
    if ((buttons & (kLButton | kMButton | kRButton)) == 0)
        pressedMarker = -1;
    if (pressedMarker < 0 || !getMouseEnabled() || !usable())
        return kMouseEventNotHandled;
    const ZMSliceLayerView v = zmSliceLayerView(*sampler);
    const int l = v.layer;
    const auto count = l >= 0 ? std::min<std::uint64_t>(sampler->markerCount[l].load(std::memory_order_relaxed),
                                                        ZMSliceSampler::kMarkers)
                              : 0;
    // The layer may have changed under the drag.
    if (!v.ready || v.frames <= 0 || static_cast<std::uint64_t>(pressedMarker) >= count) {
        pressedMarker = -1;
        return kMouseEventNotHandled;
    }
    const auto p = static_cast<std::uint64_t>(positionAt(where.x, v.start, v.end));
    auto& row = sampler->markers[l];
    std::uint64_t i = static_cast<std::uint64_t>(pressedMarker);
    // Shifts passed markers one place so the row stays sorted. Example: markers 100, 500, 900 with
    // marker 2 pressed and p = 300: 500 moves into place 2, 100 stops the walk, and place 1 takes
    // 300, giving 100, 300, 500 with marker 1 pressed.
    while (i > 0 && row[i - 1].load(std::memory_order_relaxed) >= p) {
        row[i].store(row[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
        --i;
    }
    while (i + 1 < count && row[i + 1].load(std::memory_order_relaxed) <= p) {
        row[i].store(row[i + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
        ++i;
    }
    row[i].store(p, std::memory_order_relaxed);
    pressedMarker = static_cast<std::int32_t>(i);
    setValue(static_cast<float>(i));
    tell();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMAudioSliceView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    // Returns not handled; ending the drag is all this view needs from the up event.
    pressedMarker = -1;
    setDirty(true);
    return kMouseEventNotHandled;
}
