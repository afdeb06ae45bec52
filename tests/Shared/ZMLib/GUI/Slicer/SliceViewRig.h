#pragma once
// The slice sampler views' test rig: a frame whose plug-in gives a system
// information with an undo manager, a sampler on it, temporary user
// folders for the files and preferences, a listener log, and helpers that
// load files, set markers and ranges and draw views into an image.
#include "Shared/ZMLib/GUI/Slicer/ZMAudioSliceView.h"
#include "Shared/ZMLib/GUI/Slicer/ZMAudioZoomView.h"
#include "Shared/ZMLib/GUI/Slicer/ZMSliceSamplerView.h"
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "tests/Shared/ZMLib/GUI/Grid/GridViewRig.h"
#include "tests/Shared/ZMLib/GUI/Widgets/ListenerLog.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/SliceFiles.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sliceviews {

// Probe picture ids of the strips' bitmaps.
enum ProbeId { kSelectionId = 1, kFrameId = 2, kStartId = 3, kEndId = 4, kMarkerId = 5, kTilesId = 6 };

// The layout most tests use: a detail strip 424 pixels wide maps clicks
// onto 400 pixels, so a range of 40,000 frames gives 100 frames a pixel.
constexpr CCoord kStripWidth = 424;
constexpr std::int64_t kFileFrames = 44100;

// count markers every 4000 frames from frame 2000 on.
inline std::vector<std::uint64_t> evenMarkers(int count = 10) {
    std::vector<std::uint64_t> m;
    for (int k = 0; k < count; ++k)
        m.push_back(2000 + 4000 * static_cast<std::uint64_t>(k));
    return m;
}

struct Rig : gridviews::Rig {
    Rig() { info.memoryManager = &memory; }

    // A ramp file (or the given left channel) of frames frames, written
    // under name in the scratch folder; returns its path.
    std::string write(const std::string& name, const std::vector<float>& left, std::uint32_t rate = 44100) {
        const std::string path = folders.scratch() + "/" + name;
        testsupport::writeSliceWav(path, left, left, rate);
        return path;
    }
    // Loads a file into layer 0 (restoring: no undo entry, no slicing).
    void load(const std::string& path) { ASSERT_TRUE(sampler.loadFile(path.c_str(), true, 0)); }
    void loadRamp(std::int64_t frames = kFileFrames) {
        load(write("ramp.wav", testsupport::ramp(static_cast<std::uint64_t>(frames))));
    }
    void setMarkers(const std::vector<std::uint64_t>& m, int layer = 0) {
        for (std::size_t k = 0; k < m.size(); ++k)
            sampler.markers[layer][k].store(m[k]);
        sampler.markerCount[layer].store(m.size());
    }
    std::vector<std::uint64_t> markers(int layer = 0) const {
        std::vector<std::uint64_t> m;
        for (std::uint64_t k = 0; k < sampler.markerCount[layer].load(); ++k)
            m.push_back(sampler.markers[layer][k].load());
        return m;
    }
    void setRange(std::uint64_t start, std::uint64_t end, int layer = 0) {
        sampler.rangeStart[layer].store(start);
        sampler.rangeEnd[layer].store(end);
    }
    std::pair<std::int64_t, std::int64_t> range(int layer = 0) const {
        return {static_cast<std::int64_t>(sampler.rangeStart[layer].load()),
                static_cast<std::int64_t>(sampler.rangeEnd[layer].load())};
    }
    // Moves the clock to ms and runs one idle tick; redrawAsked then tells
    // whether that tick asked for the view to be drawn again.
    void tickAt(std::int64_t ms) {
        frames.view->clearInvalidRects();
        frames.tickAt(ms);
    }
    bool redrawAsked(const CView* view) const {
        for (const CRect& r : frames.view->invalidRects())
            if (r.rectOverlap(view->getViewSize()))
                return true;
        return false;
    }
    // An image of the frame's size on which view is drawn (cleared to
    // transparent first).
    std::unique_ptr<COffscreenContext> drawn(CView* view) {
        auto image = std::make_unique<COffscreenContext>(frame(), 600, 200, kTransparentCColor);
        view->draw(image.get());
        return image;
    }

    testsupport::ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues values{"SliceViewTest"};
    ZMMemoryManager memory;
    ZMSliceSampler sampler{info, 0, true};
    testsupport::ListenerLog listener;
};

// A panel 424 x 125 at the frame's top-left: the overview's waveform area
// is (12, 8, 412, 31), the detail strip lies at (0, 32, 424, 125) with its
// waveform area (12, 32, 412, 114).
struct PanelRig : Rig {
    explicit PanelRig(CCoord width = kStripWidth) {
        panel = new ZMSliceSamplerView(CRect(0, 0, width, 125), &listener, 7, frame(), &sampler);
        frame()->addView(panel);
    }
    ZMSliceSamplerView* panel;
};

// A strip of probe tiles: 17 tiles of 21 pixels, three rows of 93; every
// pixel names (kTilesId, row), or (kTilesId, column) by column.
inline testsupport::StripPtr probeTiles(bool byColumn = false) {
    return testsupport::probeStrip(kTilesId, 357, 279, byColumn);
}

}  // namespace sliceviews
