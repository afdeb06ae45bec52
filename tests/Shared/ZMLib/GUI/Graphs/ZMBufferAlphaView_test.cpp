// The curve view: values into heights, what makes it render, resizing, and
// the mirrored copy over what lies beneath.
#include "Shared/ZMLib/GUI/Graphs/ZMBufferAlphaView.h"
#include "tests/support/gui/CurveProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using testsupport::CurveScreen;
using testsupport::imageBytes;

// A monitor that answers what it is told and counts the questions.
class ProbeMonitor : public ZMRedrawMonitor {
public:
    explicit ProbeMonitor(bool* answer) : answer(answer) {}
    bool needsRedraw() override { return *answer; }
    bool* answer;
};

struct CurveView {
    CurveView(CCoord w, CCoord h, std::size_t n, const std::function<float(std::size_t)>& value, CCoord left = 0,
              CCoord top = 0)
        : values(n),
          view(CRect(left, top, left + w, top + h), nullptr, 0, nullptr) {
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = value(i);
        }
        view.setExternBuffer(values.data(), static_cast<unsigned>(n));
        view.renderer->setGraphColor(CColor{200, 100, 50, 255});
    }
    float height(int column) const { return view.renderer->heights[static_cast<std::size_t>(column)]; }
    std::vector<float> values;
    ZMBufferAlphaView view;
};

TEST(ZMBufferAlphaView, ValuesBecomeHeightsAboveTheBottomRow) {
    struct Case {
        CCoord w, h;
        std::size_t n;
        float scale, polarity;
        std::function<float(std::size_t)> value;
        int column;
        float height;
    };
    const Case cases[] = {
        // One value per column: x x gain, times H - 2.
        {200, 50, 200, 1.f, 0.f, [](std::size_t) { return 0.5f; }, 77, 24.f},
        {200, 50, 200, 0.5f, 0.f, [](std::size_t) { return 0.9f; }, 3, 0.45f * 48.f},
        // Bipolar on 100 rows: gain 0.51, offset 0.5; 1.01 is limited to 1.
        {200, 100, 200, 1.f, 1.f, [](std::size_t) { return 0.f; }, 10, 49.f},
        {200, 100, 200, 1.f, 1.f, [](std::size_t) { return 1.f; }, 10, 98.f},
        // A gain below 0 moves the offset to 0.5 - 2 / H.
        {200, 100, 200, 0.2f, 1.f, [](std::size_t) { return 1.f; }, 10, (1.f * -0.29f + 0.48f) * 98.f},
        // 100 values on 200 columns: interpolated, times H - 1; the switch
        // plays no part.
        {200, 100, 100, 1.f, 1.f, [](std::size_t k) { return static_cast<float>(k) / 100.f; }, 100,
         49.5f / 100.f * 99.f},
        {200, 100, 100, 2.f, 0.f, [](std::size_t) { return 0.3f; }, 150, 0.6f * 99.f},
    };
    for (const Case& c : cases) {
        CurveView v(c.w, c.h, c.n, c.value);
        v.view.scale = c.scale;
        v.view.polarity = c.polarity;
        v.view.transferExternToInternBuffer();
        EXPECT_NEAR(c.height, v.height(c.column), 1e-3f) << c.n << " " << c.scale << " " << c.polarity;
        EXPECT_EQ(v.height(static_cast<int>(c.w) - 1), v.height(static_cast<int>(c.w)));
    }
}

TEST(ZMBufferAlphaView, TheBipolarSwitchChoosesTheFillAndRenders) {
    struct Case {
        std::int32_t styleBefore;
        float switchTo;
        std::int32_t styleAfter;
    };
    const Case cases[] = {
        {ZMBufferAlpha::kFillUnder, 1.f, ZMBufferAlpha::kFillToMiddle},
        {ZMBufferAlpha::kFillToMiddle, -1.f, ZMBufferAlpha::kFillUnder},
        {ZMBufferAlpha::kNoFill, 1.f, ZMBufferAlpha::kNoFill},
    };
    for (const Case& c : cases) {
        CurveView v(60, 40, 60, [](std::size_t) { return 0.8f; });
        float polarity = 0.f;
        v.view.polaritySource = &polarity;
        v.view.renderer->fillStyle = c.styleBefore;
        v.view.update(nullptr);  // the first tick renders
        v.view.setDirty(false);
        v.view.update(nullptr);
        EXPECT_FALSE(v.view.isDirty());
        polarity = c.switchTo;
        v.view.update(nullptr);
        EXPECT_EQ(c.styleAfter, v.view.renderer->fillStyle) << c.styleBefore;
        EXPECT_TRUE(v.view.isDirty()) << c.styleBefore;
        EXPECT_EQ(c.switchTo, v.view.polarity);
    }
}

TEST(ZMBufferAlphaView, RendersWhenTheMonitorAsksNotWhenValuesChange) {
    CurveView v(60, 40, 60, [](std::size_t) { return 0.25f; });
    bool answer = false;
    v.view.monitor = std::make_unique<ProbeMonitor>(&answer);
    v.view.update(nullptr);  // the first tick with values renders
    EXPECT_FLOAT_EQ(0.25f * 38.f, v.height(5));
    const std::vector<unsigned char> first = imageBytes(*v.view.renderer);
    v.view.setDirty(false);
    std::fill(v.values.begin(), v.values.end(), 0.75f);
    v.view.update(nullptr);
    EXPECT_FALSE(v.view.isDirty());
    EXPECT_EQ(first, imageBytes(*v.view.renderer));
    answer = true;
    v.view.update(nullptr);
    EXPECT_TRUE(v.view.isDirty());
    EXPECT_FLOAT_EQ(0.75f * 38.f, v.height(5));
    EXPECT_NE(first, imageBytes(*v.view.renderer));
    // A changed gain renders too.
    answer = false;
    float gain = 1.f;
    v.view.scaleSource = &gain;
    v.view.update(nullptr);
    gain = 0.5f;
    v.view.setDirty(false);
    v.view.update(nullptr);
    EXPECT_TRUE(v.view.isDirty());
    EXPECT_FLOAT_EQ(0.375f * 38.f, v.height(5));
}

TEST(ZMBufferAlphaView, ANewSizeRecreatesTheSurfaceAndTheHeights) {
    CurveView v(60, 40, 60, [](std::size_t) { return 0.5f; });
    v.view.update(nullptr);
    ZMBufferAlpha& r = *v.view.renderer;
    const COffscreenContext* before = r.bitmap->surface;
    v.view.setViewSize(CRect(10, 10, 70, 50));  // moved, same size
    EXPECT_EQ(before, r.bitmap->surface);
    EXPECT_NE(0.f, v.height(3));
    v.view.setViewSize(CRect(10, 10, 70, 80));  // taller
    EXPECT_NE(nullptr, r.bitmap->surface);
    EXPECT_EQ(70, r.bitmap->getHeight());
    EXPECT_EQ(70, r.height);
    EXPECT_EQ(73u, r.coverage[0].size());
    EXPECT_EQ(std::vector<float>(64, 0.f), r.heights);
    EXPECT_EQ(std::vector<unsigned char>(60 * 70 * 4, 0), imageBytes(r));  // clear until rendered
    EXPECT_EQ(CRect(10, 10, 70, 80), v.view.getViewSize());
    v.view.update(nullptr);  // and the next tick renders at the new size
    EXPECT_FLOAT_EQ(0.5f * 68.f, v.height(3));
}

TEST(ZMBufferAlphaView, ThePictureIsMirroredOverWhatLiesBeneath) {
    // Image row 0 painted opaque green and column 0 half-transparent white:
    // the green lands on the view's bottom row, the red screen shows through
    // the clear pixels and mixes with the white ones.
    CurveView v(
        40, 30, 40, [](std::size_t) { return 0.f; }, 10, 5);
    ZMBufferAlpha& r = *v.view.renderer;
    for (int x = 0; x < 40; ++x) {
        unsigned char* p = r.pixels + x * 4;
        p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 255;
    }
    for (int y = 1; y < 30; ++y) {
        unsigned char* p = r.pixels + (y * 40) * 4;
        p[0] = p[1] = p[2] = p[3] = 128;
    }
    CurveScreen whole(60, 40);
    v.view.draw(&whole.context);
    EXPECT_EQ((CColor{0, 255, 0, 255}), whole.context.getPixel(10, 34));
    EXPECT_EQ((CColor{0, 255, 0, 255}), whole.context.getPixel(49, 34));
    EXPECT_EQ((CColor{255, 0, 0, 255}), whole.context.getPixel(30, 5));
    EXPECT_EQ((CColor{255, 0, 0, 255}), whole.context.getPixel(30, 35));  // below the view
    const CColor mixed = whole.context.getPixel(10, 5);
    EXPECT_EQ(255, mixed.alpha);
    EXPECT_NEAR(128 + 127, mixed.red, 1);
    EXPECT_NEAR(128, mixed.green, 1);
    // A strip drawn alone equals the whole drawing inside it, and leaves the
    // rest of the screen.
    for (const CRect& strip : {CRect(0, 30, 60, 36), CRect(0, 5, 60, 9), CRect(20, 0, 25, 40)}) {
        CurveScreen part(60, 40);
        v.view.drawRect(&part.context, strip);
        for (CCoord y = 0; y < 40; ++y) {
            for (CCoord x = 0; x < 60; ++x) {
                const bool inside = x >= strip.left && x < strip.right && y >= strip.top && y < strip.bottom;
                const CColor expected = inside ? whole.context.getPixel(x, y) : CColor{255, 0, 0, 255};
                ASSERT_EQ(expected, part.context.getPixel(x, y)) << strip.top << " " << x << "," << y;
            }
        }
    }
    // An invisible view copies nothing.
    v.view.setVisible(false);
    CurveScreen hidden(60, 40);
    v.view.draw(&hidden.context);
    EXPECT_EQ((CColor{255, 0, 0, 255}), hidden.context.getPixel(10, 34));
}

}  // namespace
