// The bar waveform strip: peak columns, slice and user-slot marks, and
// redraws that follow the transport.
#include "Stepcairn/Plugin/Editor/ZMPPQVisualizer.h"

#include "Platform/VSTGUI/CDrawContext.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/UniClientHarness.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using testsupport::PictureSpot;
using testsupport::spotAt;

namespace {

// The id the overlay probe strip stamps into every pixel it supplies; spotAt reads it back, so a
// spot carrying this id was drawn from the overlay picture.
constexpr int kOverlay = 60;  // probe ids: picture - 1000
constexpr int kSelection = 62;

// Builds the 645 x 45 strip at (222, 186) on the test client's system info, engine and peak array.
// Every peak is zeroed and customViewLane is set to -1, so each test starts with silent columns
// and no user panel open.
struct VisualizerTest : ::testing::Test {
    VisualizerTest() {
        vis = new ZMPPQVisualizer(CRect(222, 186, 867, 231), nullptr, 1000, rig.frame);
        vis->systemInfo = &client->systemInfo;
        vis->engine = &client->engine;
        vis->peaks = client->engine.slicePeakDisplay;
        vis->selection = selection.get();
        std::fill(std::begin(client->engine.slicePeakDisplay), std::end(client->engine.slicePeakDisplay), 0.0f);
        client->engine.customViewLane = -1;
    }
    // Drops the reference taken by new in the constructor.
    ~VisualizerTest() override { vis->forget(); }

    // Each call replaces the previous image, so a returned reference stays usable only until the
    // next call.
    COffscreenContext& drawn() {
        image = std::make_unique<COffscreenContext>(nullptr, 1024, 640);
        vis->draw(image.get());
        return *image;
    }
    // The marks drawn: step position and strip frame, read at each mark's middle.
    std::vector<std::pair<int, int>> marks() {
        COffscreenContext& img = drawn();
        std::vector<std::pair<int, int>> found;
        // Steps are 40 pixels wide from the left edge and are read 22 pixels into each step at the
        // vertical middle. The frame is row / 41 because the selection strip stacks six 41-row
        // frames; for example, row 123 is frame 3.
        for (int j = 0; j < 16; ++j) {
            const PictureSpot s = spotAt(img, 222 + 40 * j + 22, 186 + 22);
            if (s.id == kSelection)
                found.emplace_back(j, s.row / 41);
        }
        return found;
    }

    testsupport::UniClientEnvironment env;
    testsupport::UniClientPtr client = testsupport::makeUniClient();
    testsupport::FrameRig rig{0, CRect(0, 0, 1024, 640)};
    // 41 pixels wide and 246 tall: six frames of 41 rows.
    testsupport::StripPtr selection = testsupport::probeStrip(kSelection, 41, 246);
    ZMPPQVisualizer* vis;
    std::unique_ptr<COffscreenContext> image;
};

TEST_F(VisualizerTest, PeakColumnSpansFromMidMinusToMidPlusOne) {
    client->engine.slicePeakDisplay[10] = 0.97f;  // a = int(0.97 x 45 x 0.5) = 21
    COffscreenContext& img = drawn();
    // Peak column i sits at left + 3 + i, and the centre line runs 22 rows below the top of the
    // 45-pixel strip.
    const int x = 222 + 3 + 10, mid = 186 + 22;
    const CColor line = ZMPPQVisualizer::kLineColour;
    EXPECT_EQ(img.getPixel(x, mid - 21), line);
    EXPECT_EQ(img.getPixel(x, mid + 21), line);
    EXPECT_NE(img.getPixel(x, mid - 22), line);
    EXPECT_NE(img.getPixel(x, mid + 22), line);
    EXPECT_NE(img.getPixel(x + 1, mid - 1), line);  // a silent column is the centre line only
    EXPECT_EQ(img.getPixel(x + 1, mid), line);
}

TEST_F(VisualizerTest, OverlayCoversTheView) {
    auto overlay = testsupport::probeStrip(kOverlay, 645, 45);
    vis->overlay = overlay.get();
    // The overlay strip is the view's size and is drawn 1:1 from its top-left, so offset (300, 5)
    // shows row 5.
    EXPECT_EQ(spotAt(drawn(), 222 + 300, 186 + 5), (PictureSpot{kOverlay, 5}));
}

TEST_F(VisualizerTest, SliceMarkOnlyWithoutUserPanel) {
    vis->setHighlightedSlice(4);
    EXPECT_EQ(marks(), (std::vector<std::pair<int, int>>{{4, 0}}));
    // Frame 0 at (left + 162, top + 2).
    EXPECT_EQ(spotAt(drawn(), 222 + 162, 186 + 2), (PictureSpot{kSelection, 0}));
    // Opening a user panel suppresses the slice highlight, so the same draw now finds no marks.
    client->engine.customViewLane = 2;  // Filter's panel open
    client->engine.auditionValue = 23;
    EXPECT_TRUE(marks().empty());
}

TEST_F(VisualizerTest, UserPanelMarksTheStepsPlayingTheEditedSlot) {
    // Lane 2 is the Filter lane here. All 16 steps are set to 1, then steps 2 and 9 to 22 and step
    // 10 to 23; with audition value 22, only steps 2 and 9 are marked, in frame 3.
    ZMListLine& filter = client->engine.stepLists[ZMGridwarpEngine::kFilter];
    for (unsigned long i = 0; i < 16; ++i)
        filter.setValue(0, i, 1.0f);
    filter.setValue(0, 2, 22.0f);
    filter.setValue(0, 9, 22.0f);
    filter.setValue(0, 10, 23.0f);
    client->engine.customViewLane = 2;
    client->engine.auditionValue = 22;
    EXPECT_EQ(marks(), (std::vector<std::pair<int, int>>{{2, 3}, {9, 3}}));
    // With AutoSoloUser set, every step is marked whatever its value.
    client->AutoSoloUser = 1;
    EXPECT_EQ(marks().size(), 16u);
}

TEST_F(VisualizerTest, RedrawsOnIdleOnlyWhilePlaying) {
    // The view starts clean, so any dirty flag afterwards comes from update. While stopped, a
    // changed peak does not dirty it; once isPlaying is 1, the same idle update does.
    vis->setDirty(false);
    client->systemInfo.isPlaying = 0.0f;
    client->engine.slicePeakDisplay[0] = 0.5f;
    vis->update(nullptr);
    EXPECT_FALSE(vis->isDirty());
    client->systemInfo.isPlaying = 1.0f;
    vis->update(nullptr);
    EXPECT_TRUE(vis->isDirty());
}

TEST_F(VisualizerTest, HighlightChangeMarksDirty) {
    vis->setDirty(false);
    // On a fresh view, setting -1 leaves it clean, while a real slice index dirties it.
    vis->setHighlightedSlice(-1);
    EXPECT_FALSE(vis->isDirty());
    vis->setHighlightedSlice(3);
    EXPECT_TRUE(vis->isDirty());
}

}  // namespace
