// The graph renderer: what each style paints for flat rows, a single peak
// and the first columns, the bipolar middle row, the fades and when they are
// rebuilt, resizing the value row, the split rendering and the ring sampling.
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"
#include "tests/support/gui/RasterProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::kProbeBackground;
using testsupport::kProbeFill;
using testsupport::kProbeLine;
using testsupport::ProbeRenderer;
using testsupport::probeWord;

const std::uint32_t kLine = probeWord(kProbeLine);
const std::uint32_t kBack = probeWord(kProbeBackground);
const std::uint32_t kFill = probeWord(kProbeFill);

// Which entry of which fade a pixel word is ("fill 17", "back 255"); the
// line colour itself reads "line".
std::string fadeName(const ZMBufferDraw& r, std::uint32_t word) {
    if (word == kLine) {
        return "line";
    }
    for (int i = 0; i < 256; ++i) {
        if (probeWord(r.fillFade[i]) == word) {
            return "fill " + std::to_string(i);
        }
        if (probeWord(r.backgroundFade[i]) == word) {
            return "back " + std::to_string(i);
        }
    }
    return "other";
}

void setAll(ZMBufferDraw& r, float v) {
    for (std::int64_t i = 0; i <= r.width(); ++i) {
        r.values[i] = v;
    }
}

// A row of zeros or of ones: every column alike, line on two rows, the area's
// colour beyond them and the other colour on the other side.
TEST(ZMBufferDraw, FlatRowsInEachStyle) {
    constexpr int W = 12, H = 20;
    struct Case {
        const char* what;
        float value;
        bool inverted;
        // rows of the line colour; rows from fillFrom to fillTo - 1 take the
        // fill colour, the rest the background
        std::vector<int> lineRows;
        int fillFrom, fillTo;
    };
    const Case cases[] = {
        {"zeros filled", 0.f, false, {H - 3, H - 2}, H - 1, H},
        {"ones filled", 1.f, false, {1, 2}, 3, H},
        {"zeros inverted", 0.f, true, {H - 3, H - 2}, 0, H - 3},
        {"ones inverted", 1.f, true, {1, 2}, 0, 1},
    };
    for (const Case& c : cases) {
        ProbeRenderer p(W, H);
        setAll(p.renderer, c.value);
        if (c.inverted) {
            p.renderer.bufferDrawFillInvertRaw();
        } else {
            p.renderer.bufferDrawFillRaw(0);
        }
        for (int x = 0; x < W; ++x) {
            for (int y = 0; y < H; ++y) {
                const bool line = std::find(c.lineRows.begin(), c.lineRows.end(), y) != c.lineRows.end();
                const std::uint32_t expected = line ? kLine : (y >= c.fillFrom && y < c.fillTo ? kFill : kBack);
                ASSERT_EQ(expected, p.at(x, y)) << c.what << " at " << x << "," << y;
            }
        }
        // The hidden columns keep the background.
        EXPECT_EQ(kBack, p.at(W, 5)) << c.what;
    }
}

TEST(ZMBufferDraw, ASinglePeakShowsOneColumnLaterWithARunUpToIt) {
    constexpr int W = 12, H = 20, k = 5;
    ProbeRenderer p(W, H);
    setAll(p.renderer, 0.f);
    p.renderer.values[k] = 1.f;
    p.renderer.bufferDrawFillRaw(0);
    const ZMBufferDraw& r = p.renderer;

    // Column k + 1: the line colour itself on row 2, below it a run in the
    // fill fade from row H - 2 up to row 3, its weight growing toward the peak.
    EXPECT_EQ("line", fadeName(r, p.at(k + 1, 2)));
    EXPECT_EQ("back 0", fadeName(r, p.at(k + 1, 1)));
    // The run's first weight is 1 / 17 (16 pixels).
    EXPECT_EQ("fill " + std::to_string(static_cast<int>((1.f / 17.f) * 255.f)), fadeName(r, p.at(k + 1, H - 2)));
    int last = -1;
    for (int y = H - 2; y >= 3; --y) {
        const std::string name = fadeName(r, p.at(k + 1, y));
        ASSERT_EQ(0u, name.rfind("fill ", 0)) << y << ": " << name;
        const int index = std::stoi(name.substr(5));
        EXPECT_GT(index, last) << y;
        last = index;
    }
    EXPECT_EQ(kFill, p.at(k + 1, H - 1));
    // Column k still sits on the zero row (its centre is value k - 1): its
    // run rises toward its successor's row in the background fade.
    EXPECT_EQ("line", fadeName(r, p.at(k, H - 2)));
    EXPECT_EQ(0u, fadeName(r, p.at(k, 4)).rfind("back ", 0));
    // Column k + 2 falls back: its centre is the zero after the peak.
    EXPECT_EQ("line", fadeName(r, p.at(k + 2, H - 2)));
}

TEST(ZMBufferDraw, TheFirstColumnsReadValueZeroForMissingNeighbours) {
    constexpr int W = 12, H = 20;
    ProbeRenderer p(W, H);
    setAll(p.renderer, 0.f);
    p.renderer.values[0] = 1.f;
    p.renderer.bufferDrawFillRaw(0);
    const ZMBufferDraw& r = p.renderer;
    // Column 0: centre, predecessor and successor are all value 0: flat at 1.
    EXPECT_EQ(kLine, p.at(0, 1));
    EXPECT_EQ(kLine, p.at(0, 2));
    EXPECT_EQ(kFill, p.at(0, 3));
    // Column 1: value 0 as centre and predecessor, value 1 as successor: a
    // slope down from row 2, its second run fading out at row H - 2.
    EXPECT_EQ(kLine, p.at(1, 1));
    EXPECT_EQ(kLine, p.at(1, 2));
    const std::string end = fadeName(r, p.at(1, H - 2));
    ASSERT_EQ(0u, end.rfind("fill ", 0)) << end;
    EXPECT_LT(std::stoi(end.substr(5)), 20) << end;
}

// A peak of 1 among zeros, then a half step down (rows 18, 2 and 10 of 20;
// middle row 10): which fade the edge runs take in the inverted and the
// bipolar style. Column 5 rises from its successor, column 6 runs up from
// its predecessor below it, column 7 falls through the middle.
TEST(ZMBufferDraw, EdgeRunsTakeTheFadeOfTheSideTheyLieOn) {
    constexpr int W = 12, H = 20;
    struct Spot {
        int x, y;
        const char* fade;
    };
    struct Case {
        const char* what;
        bool bipolar;
        std::vector<Spot> spots;
    };
    const Case cases[] = {
        {"inverted: runs above the curve in the fill, below it in the background",
         false,
         {{5, 10, "fill"}, {6, 10, "back"}, {7, 5, "fill"}, {7, 14, "back"}}},
        {"bipolar: a run from below the middle toward a peak above it", true, {{6, 15, "back"}, {6, 5, "fill"}}},
    };
    for (const Case& c : cases) {
        ProbeRenderer p(W, H);
        setAll(p.renderer, 0.f);
        p.renderer.values[5] = 1.f;
        p.renderer.values[6] = 0.5f;
        if (c.bipolar) {
            p.renderer.bufferDrawFillBipolarRaw();
        } else {
            p.renderer.bufferDrawFillInvertRaw();
        }
        for (const Spot& s : c.spots) {
            const std::string name = fadeName(p.renderer, p.at(s.x, s.y));
            EXPECT_EQ(s.fade, name.substr(0, 4)) << c.what << " at " << s.x << "," << s.y << ": " << name;
        }
    }
}

TEST(ZMBufferDraw, BipolarMiddleRowInTheLineColourOverTheWholeWidth) {
    struct Case {
        int h;
        int middle;
    };
    for (const Case c : {Case{5, 3}, Case{100, 50}, Case{21, 11}}) {
        EXPECT_EQ(c.middle, ZMBufferDraw::middleRow(c.h));
        constexpr int W = 30;
        ProbeRenderer p(W, c.h);
        for (int i = 0; i <= W; ++i) {
            p.renderer.values[i] = (i / 3) % 2 == 0 ? 0.f : 1.f;  // crosses the middle
        }
        p.renderer.bufferDrawFillBipolarRaw();
        for (int x = 0; x < W; ++x) {
            ASSERT_EQ(kLine, p.at(x, c.middle)) << c.h << " at " << x;
        }
        EXPECT_EQ(kBack, p.at(W, c.middle)) << c.h;
        if (c.h == 100) {
            // Value 1 (row 2) fills down to the middle, value 0 (row 98) up to it.
            EXPECT_EQ(kFill, p.at(5, 30));
            EXPECT_EQ(kBack, p.at(5, 70));
            EXPECT_EQ(kFill, p.at(8, 70));
            EXPECT_EQ(kBack, p.at(8, 30));
        }
    }
}

TEST(ZMBufferDraw, FadesRunFromTheOtherColourToTheLineAndAreRebuiltOnlyOnAChange) {
    ZMBufferDraw r(CRect(0, 0, 10, 10));
    // Before any setColors: the fades of the default colours.
    EXPECT_EQ((CColor{0, 0, 0, 0}), r.backgroundFade[0]);
    EXPECT_EQ((CColor{255, 128, 128, 0}), r.backgroundFade[255]);
    EXPECT_EQ((CColor{255, 255, 255, 0}), r.fillFade[0]);

    r.setColors(kProbeLine, kProbeBackground, kProbeFill);
    EXPECT_EQ(kProbeBackground, r.backgroundFade[0]);
    EXPECT_EQ(kProbeFill, r.fillFade[0]);
    EXPECT_EQ(kProbeLine, r.backgroundFade[255]);
    EXPECT_EQ(kProbeLine, r.fillFade[255]);
    // Entry 64: line + trunc((other - line) x 0.75).
    EXPECT_EQ((CColor{250 - 180, 40 - 15, 30 + 45, 255}), r.backgroundFade[64]);

    r.backgroundFade[7] = CColor{1, 2, 3, 4};
    r.fillFade[9] = CColor{1, 2, 3, 4};
    r.setColors(kProbeLine, kProbeBackground, kProbeFill);
    EXPECT_EQ((CColor{1, 2, 3, 4}), r.backgroundFade[7]);
    EXPECT_EQ((CColor{1, 2, 3, 4}), r.fillFade[9]);
    CColor fill = kProbeFill;
    fill.alpha = 254;
    r.setColors(kProbeLine, kProbeBackground, fill);
    EXPECT_NE((CColor{1, 2, 3, 4}), r.backgroundFade[7]);
    EXPECT_NE((CColor{1, 2, 3, 4}), r.fillFade[9]);
}

TEST(ZMBufferDraw, ResizingKeepsTheValueRowUnlessTheWidthChanges) {
    ZMBufferDraw r(CRect(0, 0, 10, 10));
    r.values[3] = 0.7f;
    r.setSize(CRect(0, 0, 10, 40));
    EXPECT_EQ(0.7f, r.values[3]);
    r.setWidthHeight(10, 30);
    EXPECT_EQ(0.7f, r.values[3]);
    EXPECT_EQ(CRect(0, 0, 10, 30), r.rect);
    r.setSize(CRect(0, 0, 12, 30));
    EXPECT_EQ(0.f, r.values[3]);
    EXPECT_EQ(0.f, r.values[12]);
    r.values[3] = 0.7f;
    r.setWidthHeight(11, 30);
    EXPECT_EQ(0.f, r.values[3]);
    EXPECT_EQ(CRect(0, 0, 11, 30), r.rect);
    EXPECT_EQ(12, r.pixelBuffer->rowWidth);
    r.setSize(CRect(0, 0, 0, 30));
    EXPECT_EQ(nullptr, r.values);
    r.bufferDrawFillRaw(0);  // no value row: nothing happens
}

TEST(ZMBufferDraw, SplitRenderingGivesTurningPointsTheSecondColourFromTheSplitOn) {
    constexpr int W = 200, H = 40;
    const CColor second{20, 250, 250, 255};
    ProbeRenderer p(W, H);
    for (int i = 0; i <= W; ++i) {
        p.renderer.values[i] = i % 2 == 0 ? 0.2f : 0.8f;  // every column a turning point
    }
    p.renderer.bufferDrawFillRawSplit(100, second);
    for (int c = 2; c < W; ++c) {
        const int a = ZMBufferDraw::valueRow(p.renderer.values[c - 1], H);
        ASSERT_EQ(c < 100 ? kLine : probeWord(second), p.at(c, a)) << c;
    }
    // The renderer's own colours and rect come back.
    EXPECT_EQ(kProbeLine, p.renderer.lineColour);
    EXPECT_EQ(CRect(0, 0, W, H), p.renderer.rect);
}

TEST(ZMBufferDrawAuto, RingSamplingStartsOnAWholeStepPastTheWritePosition) {
    constexpr unsigned L = 1024, W = 256;
    std::vector<float> ring(L);
    for (unsigned i = 0; i < L; ++i) {
        ring[i] = static_cast<float>(i) / 2048.f;
    }
    struct Case {
        unsigned position;
        std::vector<unsigned> first;  // the ring indices the first columns read
        unsigned lastIndex;
    };
    const Case cases[] = {
        {1000, {1004, 1008, 1012, 1016, 1020, 0, 4}, 1000},
        {1022, {0, 4, 8}, 1020},
        {0, {4, 8}, 0},
    };
    for (const Case& c : cases) {
        unsigned position = c.position;
        ZMBufferDrawAuto a(CRect(0, 0, W, 50), ring.data(), &position, L);
        a.prepareDraw();
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(ring[c.first[i]], a.renderer.values[i]) << c.position << " column " << i;
        }
        EXPECT_EQ(ring[c.lastIndex], a.renderer.values[W - 1]) << c.position;
    }
    // The grey and green colours, opaque.
    ZMBufferDrawAuto a(CRect(0, 0, W, 50), ring.data(), nullptr, L);
    EXPECT_EQ((CColor{169, 169, 169, 255}), a.renderer.lineColour);
    EXPECT_EQ((CColor{118, 118, 118, 255}), a.renderer.backgroundFade[0]);
    EXPECT_EQ((CColor{109, 130, 109, 255}), a.renderer.fillFade[0]);
}

TEST(ZMBufferDrawAuto, SamplesOutsideZeroToOneBecomeZero) {
    std::vector<float> ring(64, 0.25f);
    const float bad[] = {1.5f, -0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 4; ++i) {
        ring[static_cast<std::size_t>(4 * i)] = bad[i];
    }
    unsigned position = 63;
    ZMBufferDrawAuto a(CRect(0, 0, 16, 10), ring.data(), &position, 64);
    a.prepareDraw();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(0.f, a.renderer.values[i]) << bad[i];
    }
    EXPECT_EQ(0.25f, a.renderer.values[4]);
}

}  // namespace
