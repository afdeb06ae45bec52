// The waveform view: the shapes and cycle counts it shows, the random steps
// it draws from the shared generator, when it renders again, and its draw
// paths (the whole view and a part of it).
#include "Shared/ZMLib/GUI/Graphs/ZMWaveFormView.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tests/support/gui/RasterProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using testsupport::allWords;
using testsupport::kProbeBackground;
using testsupport::kProbeFill;
using testsupport::kProbeLine;
using testsupport::ProbeScreen;
using testsupport::probeWord;

// A waveform view of w x h at the origin on its two sources.
struct Wave {
    Wave(CCoord w, CCoord h, float shapeValue, float cyclesValue)
        : shape(shapeValue),
          cycles(cyclesValue),
          view(CRect(0, 0, w, h), nullptr, 0, nullptr) {
        view.setColors(kProbeLine, kProbeBackground, kProbeFill);
        view.shapeSource = &shape;
        view.cyclesSource = &cycles;
    }
    float value(int i) const { return view.renderer.values[i]; }
    std::uint32_t pixel(int x, int y) const {
        const ZMRawBlit& b = *view.renderer.pixelBuffer;
        return b.pixels[y * b.rowWidth + x];
    }
    float shape;
    float cycles;
    ProbeScreen screen;
    ZMWaveFormView view;
};

TEST(ZMWaveFormView, SineAtCyclesZeroShowsALittleMoreThanOneCycle) {
    Wave w(200, 100, 0.f, 0.f);
    w.view.draw(&w.screen.context);     // creates the surface and renders at once
    EXPECT_FLOAT_EQ(0.5f, w.value(0));  // sine 0 on the middle
    const float* v = w.view.renderer.values.get();
    const int peak = static_cast<int>(std::max_element(v, v + 200) - v);
    EXPECT_EQ(48, peak);
    // The picture lags the value row one column: the top of the curve is in
    // column 49, and no column reaches higher.
    const int peakRow = ZMBufferDraw::valueRow(v[peak], 100);
    EXPECT_EQ(probeWord(kProbeLine), w.pixel(peak + 1, peakRow));
    for (int x = 0; x < 200; ++x) {
        for (int y = 0; y < peakRow - 1; ++y) {
            ASSERT_NE(probeWord(kProbeLine), w.pixel(x, y)) << x << "," << y;
        }
    }
    // Drawn on the screen: column 49 of the view shows the line colour there.
    w.view.draw(&w.screen.context);
    EXPECT_EQ(kProbeLine, w.screen.context.getPixel(peak + 1, peakRow));
    // About 5 % of a second cycle: the last column is past the start again.
    EXPECT_GT(v[199], 0.5f);
    EXPECT_LT(v[199], 0.7f);
}

TEST(ZMWaveFormView, CyclesOneShowsTwentyCycles) {
    Wave w(200, 60, 0.f, 1.f);
    w.view.draw(&w.screen.context);
    int crossings = 0;
    for (int i = 0; i + 10 < 200; ++i) {
        ASSERT_NEAR(w.value(i), w.value(i + 10), 0.02f) << i;  // one cycle per 10 columns
        crossings += (w.value(i) - 0.5f) * (w.value(i + 1) - 0.5f) < 0.f ? 1 : 0;
    }
    EXPECT_GE(crossings, 30);
}

TEST(ZMWaveFormView, RandomStepsAreSixteenStepsOfTheSharedGenerator) {
    const std::int32_t saved = ZMLIB::randStart;
    ZMLIB::randStart = 123456789;
    // The generator written out: x = (x x 16807, kept to 32 bits) rem 2^31 - 1.
    std::vector<float> expected;
    std::int64_t x = 123456789;
    for (int k = 0; k < 16; ++k) {
        x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x * 16807)) % 2147483647;
        expected.push_back(static_cast<float>(x) * 0x1p-31f * 0.5f + 0.5f);
    }
    Wave w(160, 40, 4.f, 0.f);
    EXPECT_EQ(static_cast<std::int32_t>(x), ZMLIB::randStart);
    ZMLIB::randStart = saved;

    w.view.draw(&w.screen.context);
    // Flat steps in order, one step about every 9.5 columns.
    std::vector<float> runs;
    for (int i = 0; i < 160; ++i) {
        if (runs.empty() || runs.back() != w.value(i)) {
            runs.push_back(w.value(i));
        }
    }
    ASSERT_GE(runs.size(), 16u);
    EXPECT_EQ(expected, std::vector<float>(runs.begin(), runs.begin() + 16));
    for (float v : runs) {
        EXPECT_GE(v, 0.f);
        EXPECT_LE(v, 1.f);
    }
}

TEST(ZMWaveFormView, ShapesOutsideTheTablesRenderNothingAndAreNotRetried) {
    for (float shape : {5.f, -1.f, 7.5f}) {
        Wave w(64, 30, shape, 0.3f);
        w.view.draw(&w.screen.context);
        ASSERT_NE(nullptr, w.view.renderer.pixelBuffer->pixels);
        const std::vector<std::uint32_t> words = allWords(*w.view.renderer.pixelBuffer);
        EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](std::uint32_t p) { return p == 0x000000FFu; })) << shape;
        EXPECT_EQ(shape, w.view.lastShape);
        w.view.setDirty(false);
        for (int tick = 0; tick < 10; ++tick) {
            w.view.update(nullptr);
        }
        EXPECT_FALSE(w.view.isDirty()) << shape;
    }
}

TEST(ZMWaveFormView, RendersAgainOnlyWhenASourceChanges) {
    Wave w(64, 30, 2.f, 0.3f);
    w.view.draw(&w.screen.context);
    w.view.setDirty(false);
    w.view.update(nullptr);
    EXPECT_FALSE(w.view.isDirty());
    const std::vector<std::uint32_t> saw = allWords(*w.view.renderer.pixelBuffer);
    w.shape = 3.f;
    w.view.update(nullptr);
    EXPECT_TRUE(w.view.isDirty());
    EXPECT_NE(saw, allWords(*w.view.renderer.pixelBuffer));
    // A frame asked for shows from the next rendering on, over the graph.
    w.view.frameRings = 2;
    w.view.frameColour = CColor{255, 255, 0, 255};
    w.cycles = 0.4f;
    w.view.update(nullptr);
    // The outer ring's weight: 1 - 1 / 3.
    EXPECT_EQ(testsupport::probeBlendWord(probeWord(kProbeBackground), w.view.frameColour, 1.f - 1.f / 3.f),
              w.pixel(10, 0));
}

TEST(ZMWaveFormView, DrawRectCopiesOnlyThePartAsked) {
    Wave w(60, 40, 1.f, 0.2f);
    w.view.setViewSize(CRect(20, 10, 80, 50));
    ProbeScreen screen(100, 60, kWhiteCColor);
    w.view.drawRect(&screen.context, CRect(30, 20, 40, 30));
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 30 && x < 40 && y >= 20 && y < 30;
            const CColor seen = screen.context.getPixel(x, y);
            if (inside) {
                // The square's pixel (x - 20, y - 10), opaque.
                const std::uint32_t word = w.pixel(x - 20, y - 10);
                ASSERT_EQ(word, probeWord(seen)) << x << "," << y;
            } else {
                ASSERT_EQ(kWhiteCColor, seen) << x << "," << y;
            }
        }
    }
    // An update rect beside the view draws nothing.
    ProbeScreen other(100, 60, kWhiteCColor);
    w.view.drawRect(&other.context, CRect(0, 0, 20, 60));
    EXPECT_EQ(kWhiteCColor, other.context.getPixel(25, 15));
}

}  // namespace
