/*
 * Tests the panel that holds an overview strip and a detail strip over one sampler. An edit made
 * in either strip shows in the other at the next draw without the sampler's change count moving.
 * Hiding the panel stops drawing, clicks and tick updates. A drop on the panel or on either strip
 * loads into the sampler's current layer. The file dialog starts in the audio folder preference
 * and stores the chosen file's folder back into it.
 */
#include "Shared/ZMLib/GUI/Slicer/ZMSliceSamplerView.h"

#include "Platform/VSTGUI/CDragContainer.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "tests/Shared/ZMLib/GUI/Slicer/SliceViewRig.h"
#include "tests/support/ScriptedFilePanels.h"

#include <filesystem>

using namespace sliceviews;
using testsupport::pressView;

namespace {

// The pixels of the detail strip's waveform area.
std::vector<CColor> detailPixels(COffscreenContext& image) {
    // Every second pixel of (12, 32) ... (412, 114): 200 x 41 values compared as a whole.
    std::vector<CColor> px;
    for (CCoord y = 32; y < 114; y += 2)
        for (CCoord x = 12; x < 412; x += 2)
            px.push_back(image.getPixel(x, y));
    return px;
}

TEST(ZMSliceSamplerView, AnEditInOneStripBringsTheOtherUpToDate) {
    PanelRig r;
    r.loadRamp();
    r.setRange(2000, 42000);
    r.setMarkers(evenMarkers());
    auto start = testsupport::probeStrip(kStartId, 5, 23, true);
    auto marker = testsupport::probeStrip(kMarkerId, 3, 23, true);
    r.panel->overview->startHandle = start.get();
    r.panel->overview->marker = marker.get();
    r.tickAt(25);
    const std::uint64_t changes = r.sampler.changeCount.load();
    // Marker 4 (18000) shows in the overview at x 12 + 162 - 1.
    const auto markerAt = [&](COffscreenContext& image, std::uint64_t frame) {
        // Frame 18000 gives 18000 x 399 / 44100 = 162, and the marker bitmap starts one pixel
        // left, at x 173.
        return testsupport::spotAt(image, 12 + static_cast<CCoord>(frame * 399 / 44100) - 1, 13).id == kMarkerId;
    };
    auto before = r.drawn(r.panel);
    EXPECT_TRUE(markerAt(*before, 18000));
    // A bottom click in the detail strip moves it to 17000: the overview
    // renders again at once.
    EXPECT_EQ(pressView(r.panel, 162, 117), kMouseEventHandled);
    testsupport::releaseView(r.panel, 162, 117);
    ASSERT_EQ(r.sampler.markers[0][4].load(), 17000u);
    auto moved = r.drawn(r.panel);
    EXPECT_TRUE(markerAt(*moved, 17000));
    EXPECT_FALSE(markerAt(*moved, 18000));
    // A wheel step in the overview moves the range: the detail renders it.
    EXPECT_TRUE(r.panel->onWheel(CPoint(200, 20), 5.0f, 0));
    EXPECT_EQ(r.range(), std::make_pair(std::int64_t{4100}, std::int64_t{44100}));
    auto scrolled = r.drawn(r.panel);
    EXPECT_NE(detailPixels(*scrolled), detailPixels(*moved));
    // The strips brought each other up to date without the change count moving.
    EXPECT_EQ(r.sampler.changeCount.load(), changes);
}

TEST(ZMSliceSamplerView, AnInvisiblePanelDrawsNothingAndTakesNoClick) {
    PanelRig r;
    r.loadRamp();
    r.setMarkers(evenMarkers());
    auto start = testsupport::probeStrip(kStartId, 5, 23, true);
    r.panel->overview->startHandle = start.get();
    // Hiding the panel also turns off its mouse input.
    r.panel->setVisible(false);
    EXPECT_FALSE(r.panel->getMouseEnabled());
    r.sampler.layerNames[0] = "Hidden";
    r.tickAt(25);
    // The tick did not copy the layer name while the panel was hidden.
    EXPECT_NE(r.sampler.presetName, "Hidden");  // no update either
    auto image = r.drawn(r.panel);
    for (CCoord y = 0; y < 130; y += 2)
        for (CCoord x = 0; x < 430; x += 2)
            ASSERT_EQ(image->getPixel(x, y), kTransparentCColor) << x << "," << y;
    EXPECT_EQ(pressView(r.panel, 200, 40), kMouseEventNotHandled);
    EXPECT_EQ(r.sampler.previewSlice.load(), -1.0f);
    r.panel->setVisible(true);
    r.tickAt(50);
    EXPECT_EQ(r.sampler.presetName, "Hidden");
    // y 40 is 8 pixels into the detail strip, above its marker band, so the click previews a
    // slice.
    EXPECT_EQ(pressView(r.panel, 200, 40), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_GE(r.sampler.previewSlice.load(), 0.0f);
    EXPECT_NE(r.drawn(r.panel)->getPixel(200, 40), kTransparentCColor);
}

TEST(ZMSliceSamplerView, ADropLoadsIntoTheCurrentLayer) {
    for (const char* target : {"panel", "overview", "detail"}) {
        SCOPED_TRACE(target);
        PanelRig r;
        CView* view = std::string(target) == "panel"      ? static_cast<CView*>(r.panel)
                      : std::string(target) == "overview" ? static_cast<CView*>(r.panel->overview)
                                                          : static_cast<CView*>(r.panel->detail);
        // Layer 3 becomes the current layer that every drop below must load into.
        r.sampler.setYLayer(3);
        CDragContainer empty;
        // A container with no items is refused and loads nothing.
        EXPECT_FALSE(view->onDrop(&empty, CPoint(100, 50)));
        EXPECT_FALSE(r.sampler.layerReady[3].load());
        const std::string path = r.write("dropped.wav", testsupport::ramp(9000));
        CDragContainer drag;
        drag.addItem(CDragContainer::kFile, path);
        // The load takes the first file item's path; the second item, which does not exist, does
        // not make the drop fail.
        drag.addItem(CDragContainer::kFile, "/not/this/one.wav");
        EXPECT_TRUE(view->onDrop(&drag, CPoint(100, 50)));
        EXPECT_TRUE(r.sampler.layerReady[3].load());
        EXPECT_EQ(r.sampler.layerPaths[3], path);
        EXPECT_FALSE(r.sampler.layerReady[0].load());
        // A drop is a user load, unlike the rig's restoring load, so it leaves an undo entry.
        EXPECT_GE(r.undoEntries(), 1u);  // not a restoring load
    }
}

TEST(ZMSliceSamplerView, TheDialogStartsAtTheAudioFolderAndLoadsTheChosenFile) {
    PanelRig r;
    testsupport::ScriptedFilePanels panels;
    const std::string start = r.folders.scratch() + "/start";
    ASSERT_TRUE(setkeyvalue("audiofilepath", start.c_str()));
    // A chosen path of 400 characters.
    std::string folder = r.folders.scratch() + "/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    std::filesystem::create_directories(folder);
    // The 5 subtracted covers the "/" before the name and the ".wav" after it, giving exactly 400
    // characters.
    const std::string path = folder + "/" + std::string(400 - folder.size() - 5, 'c') + ".wav";
    ASSERT_EQ(path.size(), 400u);
    testsupport::writeSliceWav(path, testsupport::ramp(9000), testsupport::ramp(9000));
    panels.choose(path);
    EXPECT_TRUE(r.panel->doFileLoadDialog());
    ASSERT_EQ(panels.requests().size(), 1u);
    EXPECT_EQ(panels.last().kind, OSFilePanelKind::open);
    // The stored folder comes back with a trailing slash added.
    EXPECT_EQ(panels.last().startFolder, start + "/");
    EXPECT_TRUE(r.sampler.layerReady[0].load());
    EXPECT_EQ(r.sampler.layerPaths[0], path);
    EXPECT_EQ(r.sampler.frameCount[0], 9000u);
    char kept[kZMPreferenceTextSize] = {};
    ASSERT_TRUE(getkeyvalue("audiofilepath", kept));
    // After a load the preference holds the chosen file's folder, so the next dialog opens there.
    EXPECT_EQ(std::string(kept), folder + "/");
    // Cancel changes nothing.
    const std::size_t undo = r.undoEntries();
    // A cancelled panel makes the dialog return false and leaves the layer, its path and the undo
    // count unchanged.
    panels.cancel();
    EXPECT_FALSE(r.panel->doFileLoadDialog());
    EXPECT_EQ(panels.requests().size(), 2u);
    EXPECT_EQ(panels.last().startFolder, folder + "/");
    EXPECT_EQ(r.sampler.layerPaths[0], path);
    EXPECT_TRUE(r.sampler.layerReady[0].load());
    EXPECT_EQ(r.undoEntries(), undo);
}

}  // namespace
