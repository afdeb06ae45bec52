// The scope: one sampling per copied frame, the draw styles and the part
// copy of drawRect.
#include "Shared/ZMLib/GUI/Graphs/ZMScopeView.h"
#include "tests/support/gui/RasterProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using testsupport::allWords;
using testsupport::ProbeScreen;
using testsupport::probeWord;

// A scope of w x h at (left, top) on a ring of 1024 samples, all at level.
struct Scope {
    Scope(CCoord w, CCoord h, float level, CCoord left = 0, CCoord top = 0)
        : ring(1024, level),
          view(CRect(left, top, left + w, top + h), nullptr, 0, nullptr) {
        view.ringRenderer.ring = ring.data();
        view.ringRenderer.position = &position;
        view.ringRenderer.length = 1024;
    }
    float value(int i) const { return view.ringRenderer.renderer.values[i]; }
    std::vector<float> ring;
    unsigned position = 0;
    ProbeScreen screen;
    ZMScopeView view;
};

TEST(ZMScopeView, SamplesOncePerCopiedFrame) {
    Scope s(64, 20, 0.2f);
    s.view.draw(&s.screen.context);  // the first draw samples and renders at once
    EXPECT_EQ(0.2f, s.value(5));
    EXPECT_FALSE(s.view.rendered);
    std::fill(s.ring.begin(), s.ring.end(), 0.4f);
    s.view.update(nullptr);
    EXPECT_EQ(0.4f, s.value(5));
    EXPECT_TRUE(s.view.isDirty());
    // A second tick before the copy takes nothing new.
    std::fill(s.ring.begin(), s.ring.end(), 0.9f);
    s.view.update(nullptr);
    EXPECT_EQ(0.4f, s.value(5));
    s.view.draw(&s.screen.context);
    s.view.update(nullptr);
    EXPECT_EQ(0.9f, s.value(5));
}

TEST(ZMScopeView, DrawStylesAndAStyleThatRendersNothing) {
    struct Case {
        int style;
        bool rendered;
        int fillRow;  // a row in the fill colour in column 10, or -1
    };
    // Level 0.75 on 20 rows sits on row 18 - 0.75 x 16 = 6: filled below,
    // inverted above, bipolar between it and the middle row 10.
    const Case cases[] = {{0, true, 15}, {1, true, 2}, {2, true, 8}, {3, false, -1}};
    for (const Case& c : cases) {
        Scope s(64, 20, 0.75f);
        s.view.drawStyle = c.style;
        s.view.draw(&s.screen.context);
        EXPECT_EQ(0.75f, s.value(10)) << c.style;  // sampled in every style
        const ZMRawBlit& b = *s.view.ringRenderer.renderer.pixelBuffer;
        const std::vector<std::uint32_t> words = allWords(b);
        const bool untouched =
            std::all_of(words.begin(), words.end(), [](std::uint32_t p) { return p == 0x000000FFu; });
        EXPECT_EQ(!c.rendered, untouched) << c.style;
        if (c.fillRow >= 0) {
            EXPECT_EQ(probeWord(CColor{109, 130, 109, 255}), b.pixels[c.fillRow * b.rowWidth + 10]) << c.style;
        }
    }
}

TEST(ZMScopeView, DrawRectOfTenByTenCopiesOnlyThatRect) {
    Scope s(64, 40, 0.5f, 20, 10);
    s.view.draw(&s.screen.context);
    ProbeScreen screen(100, 60, kWhiteCColor);
    s.view.drawRect(&screen.context, CRect(30, 20, 40, 30));
    const ZMRawBlit& b = *s.view.ringRenderer.renderer.pixelBuffer;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 30 && x < 40 && y >= 20 && y < 30;
            const std::uint32_t seen = probeWord(screen.context.getPixel(x, y));
            const std::uint32_t expected =
                inside ? b.pixels[(y - 10) * b.rowWidth + (x - 20)] : probeWord(kWhiteCColor);
            ASSERT_EQ(expected, seen) << x << "," << y;
        }
    }
    EXPECT_FALSE(s.view.rendered);
    // A rect beside the view is not the view's to draw.
    s.view.update(nullptr);
    ProbeScreen other(100, 60, kWhiteCColor);
    s.view.drawRect(&other.context, CRect(0, 0, 20, 60));
    EXPECT_EQ(kWhiteCColor, other.context.getPixel(30, 20));
    EXPECT_TRUE(s.view.rendered);
}

TEST(ZMScopeView, AResizeStartsTheSurfaceOver) {
    Scope s(64, 20, 0.75f);
    s.view.draw(&s.screen.context);
    s.view.setViewSize(CRect(0, 0, 32, 30));
    EXPECT_EQ(CRect(0, 0, 32, 30), s.view.ringRenderer.renderer.rect);
    EXPECT_EQ(nullptr, s.view.ringRenderer.renderer.pixelBuffer->pixels);
    s.view.update(nullptr);  // nothing to render into yet
    ProbeScreen screen(64, 40, kWhiteCColor);
    s.view.draw(&screen.context);  // creates the surface, shows nothing
    EXPECT_EQ(kWhiteCColor, screen.context.getPixel(5, 25));
    s.view.update(nullptr);
    s.view.draw(&screen.context);
    EXPECT_EQ((CColor{109, 130, 109, 255}), screen.context.getPixel(5, 25));
}

}  // namespace
