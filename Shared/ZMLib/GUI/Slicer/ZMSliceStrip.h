#pragma once
// What both strips of the slice sampler's panel share: the current layer as
// they see it (its sample, frame count and play range in signed frames),
// the rules that keep an edited range valid, and their base class.
//
// A range the strips map is held inside the file; one that is empty or
// reversed maps as the whole file. An edited range is kept at least
// kZMMinRangeFrames long and inside the file: 0 <= start, start +
// kZMMinRangeFrames <= end <= frames; a file shorter than that keeps the
// whole file as its range.
#include "Platform/VSTGUI/CDragContainer.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"

#include <algorithm>
#include <cstdint>
#include <string>

// The narrowest range a drag or a wheel step leaves.
inline constexpr std::int64_t kZMMinRangeFrames = 2000;
// The strips' waveform area leaves this many pixels left and right.
inline constexpr int kZMStripSideMargin = 12;

struct ZMSliceLayerView {
    int layer = -1;  // -1: the current layer index is out of range
    bool ready = false;
    const float* left = nullptr;  // the sample's left channel, or none
    std::int64_t frames = 0;
    std::int64_t start = 0;  // the range as the strips map it
    std::int64_t end = 0;
};

// [main] The current layer of the sampler as the strips see it.
inline ZMSliceLayerView zmSliceLayerView(const ZMSliceSampler& sampler) {
    ZMSliceLayerView v;
    const int l = sampler.currentLayer.load(std::memory_order_relaxed);
    if (l < 0 || l >= ZMSliceSampler::kLayers)
        return v;
    v.layer = l;
    v.ready = sampler.layerReady[l].load(std::memory_order_relaxed);
    // Frame counts come from 32-bit file headers.
    v.frames = static_cast<std::int64_t>(std::min<std::uint64_t>(sampler.frameCount[l], 0xFFFFFFFFu));
    const std::uint64_t slot = sampler.layerSlot[l];
    if (slot < static_cast<std::uint64_t>(ZMSliceSampler::kSlots) && sampler.sampleSlots[slot].hasBuffers()) {
        v.left = sampler.sampleSlots[slot].left;
        v.frames = std::min(v.frames, static_cast<std::int64_t>(sampler.sampleSlots[slot].frames));
    } else {
        v.ready = false;
    }
    v.start = static_cast<std::int64_t>(
        std::min<std::uint64_t>(sampler.rangeStart[l].load(std::memory_order_relaxed), 0xFFFFFFFFu));
    v.end = static_cast<std::int64_t>(
        std::min<std::uint64_t>(sampler.rangeEnd[l].load(std::memory_order_relaxed), 0xFFFFFFFFu));
    v.end = std::min(v.end, v.frames);
    if (v.end <= v.start) {
        v.start = 0;
        v.end = v.frames;
    }
    return v;
}

// [any] Brings an edited range of a file of frames frames into the rules
// above.
inline void zmKeepRange(std::int64_t frames, std::int64_t& start, std::int64_t& end) {
    if (frames < kZMMinRangeFrames) {
        start = 0;
        end = std::max<std::int64_t>(frames, 0);
        return;
    }
    start = std::clamp<std::int64_t>(start, 0, frames - kZMMinRangeFrames);
    end = std::clamp<std::int64_t>(end, start + kZMMinRangeFrames, frames);
}

// [main] Loads the drag's first item, taken as a file path, into the
// current layer (not restoring, so with an undo entry). False when the drag
// holds no item; the load's own result is not reported.
inline bool zmDropIntoSampler(ZMSliceSampler* sampler, CDragContainer* drag) {
    if (sampler == nullptr || drag == nullptr)
        return false;
    long size = 0, type = 0;
    const void* item = drag->first(size, type);
    if (item == nullptr || size < 0)
        return false;
    const std::string path(static_cast<const char*>(item), static_cast<std::size_t>(size));
    sampler->loadFile(path.c_str(), false, -1);
    return true;
}

// A strip of the panel: a control on a sampler (not owned) that tells its
// listener of every edit, takes no mouse while it is 24 pixels wide or less
// (no waveform area), and loads a file dropped on it into the current
// layer.
class ZMSliceStrip : public ZMControl {
public:
    // [main]
    ZMSliceStrip(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, ZMSliceSampler* sampler);

    // [main] Loads the drag's first item as a path into the current layer
    // (not restoring) and tells the listener; false without an item.
    bool onDrop(CDragContainer* drag, const CPoint& where) override;

    ZMSliceSampler* sampler;

protected:
    // The strip has a sampler and a waveform area to map positions to.
    bool usable() const;
    // The listener's valueChanged.
    void tell();
};
