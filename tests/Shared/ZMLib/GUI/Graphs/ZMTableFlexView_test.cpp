// The flexible table view: where it samples its source, its fading frame,
// and that presses go on to the views beneath it.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/GUI/Graphs/ZMTableFlexView.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/RasterProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::kProbeBackground;
using testsupport::kProbeFill;
using testsupport::kProbeLine;
using testsupport::probeBlendWord;
using testsupport::ProbeScreen;
using testsupport::probeWord;

// A curve of n points that records where it is asked and answers a ramp.
struct ProbeSource : ZMFlexValueSource {
    // Stands in for a curve: keeps n points, logs every position asked of it in order, and answers
    // position/(n-1), so with n = 5 position 2 gives 0.5; with one point or none it answers 0.
    explicit ProbeSource(std::int32_t n) : n(n) {}
    std::int32_t getNumValues() override { return n; }
    float getValueAt(float position) override {
        positions.push_back(position);
        return n > 1 ? position / static_cast<float>(n - 1) : 0.f;
    }
    std::int32_t n;
    std::vector<float> positions;
};

// With five points and a width of 100, columns are sampled 4/100 = 0.04 apart, so column 50 asks
// position 2 and column 99 asks 3.96, never the last point at 4 itself.
TEST(ZMTableFlexView, SamplesOnePositionPerColumnUpToJustBeforeTheLastPoint) {
    ProbeSource source(5);
    ZMTableFlexView view(CRect(0, 0, 100, 30), nullptr, 0, nullptr);
    view.setSource(&source);
    view.update(nullptr);
    ASSERT_EQ(100u, source.positions.size());
    EXPECT_EQ(0.f, source.positions[0]);
    EXPECT_NEAR(2.f, source.positions[50], 0.001f);
    EXPECT_NEAR(3.96f, source.positions[99], 0.001f);
    // The rendered value is the ramp's answer for that column's position, here 2/4 = 0.5.
    EXPECT_NEAR(source.positions[50] / 4.f, view.renderer.values[50], 1e-6f);
    EXPECT_TRUE(view.isDirty());
    // Every visible tick samples again; a hidden view does not.
    view.update(nullptr);
    // A second update samples all 100 columns again, giving 200 positions in the log.
    EXPECT_EQ(200u, source.positions.size());
    view.setVisible(false);
    view.update(nullptr);
    // While hidden, update leaves the log at 200.
    EXPECT_EQ(200u, source.positions.size());
}

TEST(ZMTableFlexView, ThreeRingsBlendTheOuterRingsTowardTheFrameColour) {
    ProbeSource source(2);
    ProbeScreen screen;
    const CColor frameColour{255, 255, 0, 255};
    ZMTableFlexView plain(CRect(0, 0, 60, 30), nullptr, 0, nullptr);
    ZMTableFlexView framed(CRect(0, 0, 60, 30), nullptr, 0, nullptr);
    // Both views are built alike, so any pixel difference between them comes from the frame alone.
    for (ZMTableFlexView* v : {&plain, &framed}) {
        v->setColors(kProbeLine, kProbeBackground, kProbeFill);
        v->setSource(&source);
        // Drawing first is needed because update renders only into a surface that already exists.
        v->draw(&screen.context);  // creates the surface
    }
    framed.setFrame(frameColour, 3);
    plain.update(nullptr);
    framed.update(nullptr);
    const ZMRawBlit& a = *plain.renderer.pixelBuffer;
    const ZMRawBlit& b = *framed.renderer.pixelBuffer;
    struct Probe {
        int x, y;
        float weight;  // 0: as without a frame
    };
    // A frame 3 pixels wide blends its outer ring by 0.75, the next by 0.5 and the third by 0.25,
    // toward the frame colour; row 3 and the inside keep the unframed pixel.
    const Probe probes[] = {{30, 0, 0.75f}, {0, 15, 0.75f},  {63, 15, 0.75f}, {30, 1, 0.5f},
                            {30, 2, 0.25f}, {30, 29, 0.75f}, {30, 3, 0.f},    {20, 15, 0.f}};
    for (const Probe& p : probes) {
        const std::uint32_t original = a.pixels[p.y * a.rowWidth + p.x];
        // Weight 0 demands an exact match with the plain view's pixel.
        const std::uint32_t expected = p.weight == 0.f ? original : probeBlendWord(original, frameColour, p.weight);
        EXPECT_EQ(expected, b.pixels[p.y * b.rowWidth + p.x]) << p.x << "," << p.y;
    }
    // Drawn: the picture and its frame reach the screen.
    framed.draw(&screen.context);
    // The framed top edge on screen is the buffer's own blended pixel.
    EXPECT_EQ(b.pixels[0 * b.rowWidth + 30], probeWord(screen.context.getPixel(30, 0)));
}

TEST(ZMTableFlexView, DrawRectCopiesOnlyThePartAskedFromItsPlaceInThePicture) {
    ProbeSource source(4);
    ProbeScreen screen;
    ZMTableFlexView view(CRect(20, 10, 80, 50), nullptr, 0, nullptr);
    view.setColors(kProbeLine, kProbeBackground, kProbeFill);
    view.setSource(&source);
    view.draw(&screen.context);  // creates the surface
    view.update(nullptr);
    const ZMRawBlit& b = *view.renderer.pixelBuffer;
    ProbeScreen part(100, 60, kWhiteCColor);
    // The view sits at (20, 10), so screen pixel (x, y) comes from buffer pixel (x - 20, y - 10):
    // the asked rect's corner (30, 20) reads buffer (10, 10). Everything outside the rect stays
    // white.
    view.drawRect(&part.context, CRect(30, 20, 40, 30));
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 30 && x < 40 && y >= 20 && y < 30;
            const std::uint32_t expected =
                inside ? b.pixels[(y - 10) * b.rowWidth + (x - 20)] : probeWord(kWhiteCColor);
            ASSERT_EQ(expected, probeWord(part.context.getPixel(x, y))) << x << "," << y;
        }
    }
}

TEST(ZMTableFlexView, APressReachesTheControlBeneath) {
    std::vector<std::string> log;
    ZMViewContainer container(CRect(0, 0, 200, 100), nullptr, 0, nullptr);
    // The probe covers the whole container beneath the view and answers presses as handled.
    auto* probe = new testsupport::ProbeControl(CRect(0, 0, 200, 100), "probe", &log, nullptr);
    probe->downAnswer = kMouseEventHandled;
    auto* view = new ZMTableFlexView(CRect(10, 10, 110, 60), nullptr, 0, nullptr);
    container.addControl(probe, 0, 0);
    // The view is added after the probe and overlaps it at the pressed point.
    container.addControl(view, 10, 10);
    CPoint where(50, 30);
    // The view declines the press itself.
    EXPECT_EQ(kMouseEventNotHandled, view->onMouseDown(where, kLButton));
    // Because the view declines, the container hands the press on to the probe beneath, which logs
    // it.
    EXPECT_EQ(kMouseEventHandled, container.onMouseDown(where, kLButton));
    EXPECT_EQ(std::vector<std::string>{"probe down"}, log);
    // Release and movement are declined too.
    EXPECT_EQ(kMouseEventNotHandled, view->onMouseUp(where, kLButton));
    EXPECT_EQ(kMouseEventNotHandled, view->onMouseMoved(where, kLButton));
}

}  // namespace
