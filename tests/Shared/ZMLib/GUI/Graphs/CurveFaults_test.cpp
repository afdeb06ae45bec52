// Bad input to the curve renderer, the curve view and the cable view, one
// table: values, gains and cable ends that are not numbers, thicknesses out
// of range, too few values for the columns, a resize that leaves the hit
// grid behind, a pointer outside the view, a test pattern on a narrow image.
// Each case draws and answers a number it must equal: what the sound input
// it stands for gives. The sanitizers watch every access.
#include "Shared/ZMLib/GUI/Graphs/ZMBufferAlphaView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMCableView.h"
#include "tests/support/gui/CurveProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using testsupport::CurveRenderer;
using testsupport::imageBytes;

// Quiet NaN and infinity build the not-a-number and out-of-range inputs, with −kInf giving the
// negative case.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Outcome = std::vector<double>;

// The heights a curve view of w x h makes of the values, with a gain and
// the bipolar switch.
Outcome viewHeights(CCoord w, CCoord h, std::vector<float> values, float scale, float polarity = 0.f) {
    // The view reads the values, gain and bipolar switch through pointers into this frame, so they
    // must stay alive until update returns; w + 1 height entries are returned.
    ZMBufferAlphaView view(CRect(0, 0, w, h), nullptr, 0, nullptr);
    view.setExternBuffer(values.data(), static_cast<unsigned>(values.size()));
    float gain = scale, bipolar = polarity;
    view.scaleSource = &gain;
    view.polaritySource = &bipolar;
    view.update(nullptr);
    return Outcome(view.renderer->heights.begin(), view.renderer->heights.begin() + w + 1);
}

// The image of a thick steep curve at a thickness.
Outcome steepCurve(float thickness) {
    CurveRenderer p(40, 30);
    // Heights alternate between 1 and 28 on a 30-row image, so every pair of neighbouring points
    // is far apart and the thick-line pass has to join steep segments.
    p.setHeights([](int i) { return i % 2 == 0 ? 1.f : 28.f; });
    p.r.thickness = thickness;
    p.r.transferBufferToImage();
    // Draws the thick line over columns 0 to 40 and copies the same span into the image, whose
    // bytes become the outcome.
    p.r.drawBufferLineWidth2Single(0, 40);
    p.r.updateImage(0, 40);
    const std::vector<unsigned char> bytes = imageBytes(p.r);
    return Outcome(bytes.begin(), bytes.end());
}

// The grid and the picture of a cable table on a view of w x h (grid 5).
struct CableOutcome {
    std::vector<Outcome> grid;
    Outcome image;
};

CableOutcome cables(CCoord w, CCoord h, std::vector<std::vector<float>> table,
                    const std::function<void(ZMCableView&)>& before = nullptr) {
    ZMCableView view(CRect(0, 0, w, h), nullptr, 0, nullptr);
    // The table's rows are, as pointerAnswer names them, start x, start height, end x, end height
    // and sag. n is the first row's length, and every row needs at least n entries.
    const unsigned n = static_cast<unsigned>(table[0].size());
    std::vector<float> colour(n, 200.f);
    view.setExternData(table[0].data(), table[1].data(), table[2].data(), table[3].data(), table[4].data(), n,
                       colour.data(), colour.data(), colour.data());
    // The grid resolution is set before the optional callback, so a resize in the callback happens
    // after the resolution was chosen.
    view.setIndexResolution(5);
    if (before) {
        before(view);
    }
    view.update(nullptr);
    CableOutcome out;
    for (const std::vector<float>& column : view.grid) {
        out.grid.emplace_back(column.begin(), column.end());
    }
    const std::vector<unsigned char> bytes = imageBytes(*view.renderer);
    out.image.assign(bytes.begin(), bytes.end());
    return out;
}

// The pointer's answer at (x, height) over a view with a level cable at 20.
Outcome pointerAnswer(float x, float height) {
    ZMCableView view(CRect(0, 0, 80, 40), nullptr, 0, nullptr);
    // One level cable from (0, 20) to (79, 20) with no sag, one pixel per grid cell; result starts
    // at 99 so an unwritten answer would not pass for −1 or 0.
    float xA = 0.f, hA = 20.f, xB = 79.f, hB = 20.f, sag = 0.f, c = 255.f;
    view.setExternData(&xA, &hA, &xB, &hB, &sag, 1, &c, &c, &c);
    view.setIndexResolution(1);
    float result = 99.f;
    view.setIndexPtr(&x, &height, &result);
    view.update(nullptr);  // draws the cable into the grid
    view.update(nullptr);  // answers from the grid
    return {result};
}

// Each case computes the faulty input and a well-formed input, and the two outcomes must be equal
// element by element.
TEST(CurveFaults, BadInputDrawsWhatTheSoundInputDraws) {
    struct Case {
        const char* what;
        std::function<Outcome()> bad;
        std::function<Outcome()> sound;
    };
    const std::vector<float> ramp = {0.1f, 0.5f, 0.9f};
    const Case cases[] = {
        {"values not finite count as 0",
         [] {
             return viewHeights(4, 20, {kNaN, 0.5f, kInf, -kInf}, 1.f);
         },
         [] {
             return viewHeights(4, 20, {0.f, 0.5f, 0.f, 0.f}, 1.f);
         }},
        {"values not finite count as 0 below the bipolar offset too",
         [] {
             return viewHeights(4, 20, {kNaN, 0.5f, kInf, -kInf}, 1.f, 1.f);
         },
         [] {
             return viewHeights(4, 20, {0.f, 0.5f, 0.f, 0.f}, 1.f, 1.f);
         }},
        {"a gain not finite counts as 0",
         [] {
             return viewHeights(4, 20, {0.2f, 0.5f, 1.f, 0.7f}, kNaN);
         },
         [] {
             return viewHeights(4, 20, {0.f, 0.f, 0.f, 0.f}, 1.f);
         }},
        {"one value on 200 columns: zero heights", [] { return viewHeights(200, 20, {0.8f}, 1.f); },
         [] {
             return viewHeights(200, 20, {0.f, 0.f}, 1.f);
         }},
        {"three values on 1000 columns: the last column near the last value",
         [&ramp] {
             // On 101 rows a value maps to value × 100, so the last value, 0.9, is expected at 90
             // in the last two entries.
             const Outcome h = viewHeights(1000, 101, ramp, 1.f);
             return Outcome{std::round(h[999]), std::round(h[1000])};
         },
         [] {
             return Outcome{90.0, 90.0};
         }},
        {"two values on 8194 columns: the position summed in float reaches 1, no third value is read",
         [] {
             // On 20 rows a value maps to value × 19, so the last value, 0.6, gives 11.4, which is
             // scaled by 10 and rounded to 114.
             const Outcome h = viewHeights(8194, 20, {0.2f, 0.6f}, 1.f);
             return Outcome{std::round(h[8193] * 10.0)};
         },
         [] { return Outcome{114.0}; }},
        {"thickness 2.5 draws as 1.99", [] { return steepCurve(2.5f); }, [] { return steepCurve(1.99f); }},
        {"thickness -1 draws as 0", [] { return steepCurve(-1.f); }, [] { return steepCurve(0.f); }},
        {"thickness not finite draws as 0", [] { return steepCurve(kNaN); }, [] { return steepCurve(0.f); }},
        {"heights outside the image draw at its edges",
         [] {
             CurveRenderer p(20, 30);
             p.setHeights([](int i) { return i % 3 == 0 ? 1e9f : (i % 3 == 1 ? -50.f : kNaN); });
             p.r.transferBufferToImage();
             const std::vector<unsigned char> b = imageBytes(p.r);
             return Outcome(b.begin(), b.end());
         },
         [] {
             CurveRenderer p(20, 30);
             p.setHeights([](int i) { return i % 3 == 0 ? 29.f : 0.f; });
             p.r.transferBufferToImage();
             const std::vector<unsigned char> b = imageBytes(p.r);
             return Outcome(b.begin(), b.end());
         }},
        {"a cable with an end not a number is skipped",
         [] {
             const CableOutcome o = cables(80, 40, {{10.f, 5.f}, {kNaN, 10.f}, {60.f, 70.f}, {20.f, 10.f}, {0.f, 0.f}});
             return o.image;
         },
         [] {
             return cables(80, 40, {{40.f, 5.f}, {20.f, 10.f}, {-5.f, 70.f}, {20.f, 10.f}, {0.f, 0.f}}).image;
         }},
        {"a cable with a sag not a number is skipped",
         [] {
             return cables(80, 40, {{10.f}, {10.f}, {60.f}, {20.f}, {kInf}}).image;
         },
         [] {
             return cables(80, 40, {{-5.f}, {10.f}, {60.f}, {20.f}, {0.f}}).image;
         }},
        {"cable heights past the view draw at its edges",
         [] {
             return cables(80, 40, {{10.f}, {1e20f}, {60.f}, {-1e20f}, {0.3f}}).image;
         },
         [] {
             return cables(80, 40, {{10.f}, {40.f}, {60.f}, {0.f}, {0.3f}}).image;
         }},
        {"a view two columns wide draws no cable",
         [] {
             return cables(2, 40, {{0.f}, {10.f}, {1.f}, {20.f}, {0.f}}).image;
         },
         [] { return Outcome(2 * 40 * 4, 0.0); }},
        {"a resize without a new resolution: the grid follows the view",
         [] {
             const CableOutcome o = cables(80, 40, {{10.f}, {20.f}, {150.f}, {20.f}, {0.f}},
                                           [](ZMCableView& v) { v.setViewSize(CRect(0, 0, 160, 60)); });
             // After resizing to 160 x 60 with grid 5, the grid should have 160 / 5 + 1 = 33
             // columns of 60 / 5 + 1 = 13 entries, and cell (30, 8) must read 0.
             return Outcome{static_cast<double>(o.grid.size()), static_cast<double>(o.grid[0].size()), o.grid[30][8]};
         },
         [] {
             return Outcome{33.0, 13.0, 0.0};
         }},
        {"a pointer left of and below the view", [] { return pointerAnswer(-5.f, -5.f); },
         [] { return Outcome{-1.0}; }},
        {"a pointer on the cable answers it", [] { return pointerAnswer(0.f, 20.f); }, [] { return Outcome{0.0}; }},
        {"a pointer just left of the view", [] { return pointerAnswer(-0.5f, 20.f); }, [] { return Outcome{-1.0}; }},
        {"a pointer not a number", [] { return pointerAnswer(kNaN, 20.f); }, [] { return Outcome{-1.0}; }},
        {"a pointer far right", [] { return pointerAnswer(1e30f, 20.f); }, [] { return Outcome{-1.0}; }},
        {"the test pattern on 100 columns leaves the entries past the image",
         [] {
             // On 100 columns the test pattern must leave height entries 101 to 103 at 0 while
             // still putting some alpha in column 50.
             CurveRenderer p(100, 60);
             p.r.createTestBuffer();
             return Outcome{p.r.heights[101], p.r.heights[102], p.r.heights[103],
                            static_cast<double>(testsupport::columnAlphaSum(p.r, 50) > 0)};
         },
         [] {
             return Outcome{0.0, 0.0, 0.0, 1.0};
         }},
    };
    for (const Case& c : cases) {
        // sound is compared first, so a mismatch message shows the well-formed outcome as the
        // expected value.
        EXPECT_EQ(c.sound(), c.bad()) << c.what;
    }
}

}  // namespace
