// The level meters: the bar's lit rows and colours, levels that are not
// levels, the picture meter's frames, overload, falling peak and shared
// float, and a level it once could not show.
#include "Shared/ZMLib/GUI/Widgets/ZMLevelMeter.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using testsupport::probeStrip;
using testsupport::spotAt;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ZMLevelMeter, AVerticalBarLightsTheLowerRowsFromYellowToRed) {
    float level = 0.0625f;  // fourth root 0.5
    CRect rect(10, 20, 30, 120);
    ZMLevelMeter meter(rect, nullptr, 0, nullptr, &level, false);
    COffscreenContext out(nullptr, 40, 140, kWhiteCColor);
    meter.draw(&out);
    EXPECT_FLOAT_EQ(0.5f, meter.shownLevel);
    EXPECT_EQ(kBlackCColor, out.getPixel(20, 69));  // the background above the bar
    // 50 rows from y 70; the start of green is 255 - 127.
    EXPECT_EQ((CColor{254, 130, 0, 255}), out.getPixel(20, 70));
    EXPECT_EQ((CColor{254, 130, 0, 255}), out.getPixel(10, 70));
    EXPECT_EQ((CColor{254, 130, 0, 255}), out.getPixel(29, 70));
    EXPECT_EQ((CColor{205, 255, 0, 255}), out.getPixel(20, 119));
    EXPECT_EQ(kWhiteCColor, out.getPixel(30, 70));  // nothing right of the control
    EXPECT_EQ(kWhiteCColor, out.getPixel(20, 120));
}

TEST(ZMLevelMeter, AHorizontalBarGrowsFromTheLeft) {
    float level = 0.0625f;
    CRect rect(0, 0, 100, 10);
    ZMLevelMeter meter(rect, nullptr, 0, nullptr, &level, true);
    COffscreenContext out(nullptr, 100, 10, kWhiteCColor);
    meter.draw(&out);
    EXPECT_EQ((CColor{254, 253, 0, 255}), out.getPixel(0, 5));  // 255 - 255 / 100
    EXPECT_EQ((CColor{205, 128, 0, 255}), out.getPixel(49, 5));
    EXPECT_EQ(kBlackCColor, out.getPixel(50, 5));
}

TEST(ZMLevelMeter, LevelsThatAreNoLevelsDrawOnlyTheBackgroundAndLoudOnesStopAtTheEdge) {
    struct Case {
        float level;
        CColor top, bottom;  // rows 20 and 119 of the control; row 19 stays white
    };
    const Case cases[] = {
        {0.f, kBlackCColor, kBlackCColor},
        {-0.5f, kBlackCColor, kBlackCColor},
        {kNaN, kBlackCColor, kBlackCColor},
        {kInf, kBlackCColor, kBlackCColor},
        {-kInf, kBlackCColor, kBlackCColor},
        // A bar of 200 rows, the lower 100 shown (green starts at 255 - 254).
        {16.f, CColor{154, 2, 0, 255}, CColor{55, 255, 0, 255}},
        {1e30f, CColor{0, 0, 0, 255}, CColor{0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        float level = c.level;
        CRect rect(10, 20, 30, 120);
        ZMLevelMeter meter(rect, nullptr, 0, nullptr, &level, false);
        COffscreenContext out(nullptr, 40, 140, kWhiteCColor);
        meter.draw(&out);
        EXPECT_TRUE(std::isfinite(meter.shownLevel)) << c.level;
        if (c.level != 1e30f) {
            EXPECT_EQ(c.top, out.getPixel(20, 20)) << c.level;
            EXPECT_EQ(c.bottom, out.getPixel(20, 119)) << c.level;
        }
        EXPECT_EQ(kWhiteCColor, out.getPixel(20, 19)) << c.level;
        // Drawn, the meter rests until the level moves.
        meter.setDirty(false);
        meter.update(nullptr);
        EXPECT_FALSE(meter.isDirty()) << c.level;
        level = 0.5f;
        meter.update(nullptr);
        EXPECT_TRUE(meter.isDirty()) << c.level;
    }
}

// A picture meter of 20 frames of 10 x 8 (unity frame 16) and its shared
// float, drawn whenever its idle tick marks it dirty.
struct PictureMeter {
    PictureMeter()
        : strip(probeStrip(5, 10, 8 * 20)),
          meter(CRect(0, 0, 10, 8), nullptr, 0, nullptr, strip.get(), 20, &shared) {
        meter.unityFrame = 16;
    }
    // One idle tick with the level written; the frame drawn (-1 none).
    int tick(float level) {
        shared = level;
        meter.update(nullptr);
        if (!meter.CView::isDirty()) {
            return -1;
        }
        meter.setDirty(false);
        COffscreenContext out(nullptr, 10, 8, kWhiteCColor);
        meter.draw(&out);
        EXPECT_EQ(0.f, shared);  // cleared with every change of frame
        return spotAt(out, 5, 0).row / 8;
    }
    float shared = 0.f;
    testsupport::StripPtr strip;
    ZMLevelMeterPic meter;
};

TEST(ZMLevelMeterPic, ShowsUnityOverloadAndAPeakFallingToZero) {
    PictureMeter m;
    EXPECT_EQ(16, m.tick(1.f));
    EXPECT_EQ(19, m.tick(2.f));  // square root 1.414
    EXPECT_EQ(-1, m.tick(4.f));  // no higher frame: nothing to do
    EXPECT_EQ(4.f, m.shared);
    // Falling 0.055 a redraw from 1.414.
    float peak = 1.414f;
    std::vector<int> expected, shown;
    while (expected.empty() || expected.back() > 0) {
        peak = std::max(0.f, peak - 0.055f);
        expected.push_back(
            std::min(19, static_cast<int>(peak <= 1.f ? peak * 16.f : 16.f + (peak - 1.f) * 4.f * 2.41f)));
    }
    for (int i = 0; i < 40; ++i) {
        const int frame = m.tick(0.f);
        if (frame >= 0) {
            shown.push_back(frame);
        }
    }
    EXPECT_EQ(expected, shown);
    EXPECT_EQ(0, m.meter.lastFrame);
}

TEST(ZMLevelMeterPic, SettlesOnTheFrameOfAHeldLevelBelowTheLastShown) {
    PictureMeter m;
    EXPECT_EQ(13, m.tick(0.7119f));  // s 0.84375: frame position 13.5
    int last = 13;
    for (int i = 0; i < 10; ++i) {
        const int frame = m.tick(0.4225f);  // s 0.65: frame position 10.4
        if (frame >= 0) {
            EXPECT_LT(frame, last);
            last = frame;
        }
    }
    EXPECT_EQ(10, last);
    EXPECT_EQ(10, m.meter.lastFrame);
}

TEST(ZMLevelMeterPic, LevelsThatAreNoLevelsCountAsSilence) {
    for (float bad : {kNaN, -1.f, kInf, -kInf}) {
        PictureMeter m;
        EXPECT_EQ(0, m.tick(bad)) << bad;
        EXPECT_EQ(-1, m.tick(bad)) << bad;
    }
}

}  // namespace
