// The two envelope views: the five-stage shape in both (and where they
// differ), when each renders, the press the AHDSR view keeps, and what it
// owns.
#include "Shared/ZMLib/GUI/Graphs/ZMAHDSRView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMEnvelopeView.h"
#include "tests/support/gui/RasterProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using testsupport::allWords;
using testsupport::kProbeBackground;
using testsupport::kProbeFill;
using testsupport::kProbeLine;
using testsupport::ProbeScreen;

// Both views, 100 columns wide, on the same five floats.
struct Envelopes {
    explicit Envelopes(std::vector<float> stages, CCoord w = 100, CCoord h = 40)
        : values(std::move(stages)),
          rect(0, 0, w, h),
          envelope(rect, nullptr, 0, nullptr),
          ahdsr(rect, nullptr, 0, nullptr, false) {
        envelope.setColors(kProbeLine, kProbeBackground, kProbeFill);
        ahdsr.renderer.setColors(kProbeLine, kProbeBackground, kProbeFill);
        float* p = values.data();
        envelope.attackSource = ahdsr.attackSource = p;
        envelope.holdSource = ahdsr.holdSource = p + 1;
        envelope.decaySource = ahdsr.decaySource = p + 2;
        envelope.sustainSource = ahdsr.sustainSource = p + 3;
        envelope.releaseSource = ahdsr.releaseSource = p + 4;
    }
    // The envelope view renders once it has pixels: draw, then tick.
    void render() {
        envelope.draw(&screen.context);
        envelope.update(nullptr);
        ahdsr.update(nullptr);
    }
    std::vector<float> values;
    CRect rect;
    ProbeScreen screen;
    ZMEnvelopeView envelope;
    ZMAHDSRView ahdsr;
};

TEST(ZMEnvelopeViews, FiveStagesOverOneHundredColumns) {
    struct Column {
        int column;
        float envelope, ahdsr;
    };
    struct Case {
        const char* what;
        std::vector<float> stages;  // attack, hold, decay, sustain, release
        std::vector<Column> columns;
    };
    const Case cases[] = {
        {"all stages",
         {0.5f, 0.25f, 0.5f, 0.5f, 1.f},
         {{0, 0.f, 0.f},
          {1, 0.1f, 0.1f},
          {9, 0.9f, 0.9f},  // the ramp stops a step below 1
          {10, 1.f, 1.f},
          {14, 1.f, 1.f},
          {15, 1.f, 1.f},  // the decay starts at 1
          {16, 0.95f, 0.95f},
          {24, 0.55f, 0.55f},
          {25, 0.5f, 0.5f},
          {79, 0.5f, 0.5f},
          {80, 0.5f, 0.5f},  // the release starts at the sustain level
          {81, 0.475f, 0.475f},
          {98, 0.05f, 0.05f},
          {99, 0.f, 0.025f}}},  // the envelope view ends on 0
        {"attack 0",
         {0.f, 0.25f, 0.5f, 0.5f, 1.f},
         {{0, 0.f, 1.f},  // the envelope view keeps column 0 for the attack
          {1, 1.f, 1.f},
          {4, 1.f, 1.f},
          {5, 1.f, 1.f},  // the hold ends at column 5 in both
          {6, 0.95f, 0.95f}}},
        {"no decay and no release",
         {0.5f, 0.25f, 0.f, 0.6f, 0.f},
         {{14, 1.f, 1.f}, {15, 0.6f, 0.6f}, {98, 0.6f, 0.6f}, {99, 0.f, 0.6f}}},
    };
    for (const Case& c : cases) {
        Envelopes e(c.stages);
        e.render();
        for (const Column& col : c.columns) {
            EXPECT_NEAR(col.envelope, e.envelope.renderer.values[col.column], 1e-5f)
                << c.what << " envelope column " << col.column;
            EXPECT_NEAR(col.ahdsr, e.ahdsr.renderer.values[col.column], 1e-5f)
                << c.what << " AHDSR column " << col.column;
        }
    }
}

TEST(ZMEnvelopeViews, EachRendersOnAChangeTheAHDSRViewAlsoOnEveryDraw) {
    Envelopes e({0.5f, 0.25f, 0.5f, 0.5f, 1.f});
    // Without pixels the envelope view waits; its first tick with them renders.
    e.envelope.update(nullptr);
    EXPECT_EQ(0.f, e.envelope.renderer.values[10]);
    e.render();
    EXPECT_EQ(1.f, e.envelope.renderer.values[10]);

    e.envelope.setDirty(false);
    e.ahdsr.setDirty(false);
    e.envelope.update(nullptr);
    e.ahdsr.update(nullptr);
    EXPECT_FALSE(e.envelope.isDirty());
    EXPECT_FALSE(e.ahdsr.isDirty());

    // A source that becomes not a number is no change.
    e.values[3] = std::numeric_limits<float>::quiet_NaN();
    e.envelope.update(nullptr);
    e.ahdsr.update(nullptr);
    EXPECT_FALSE(e.envelope.isDirty());
    EXPECT_FALSE(e.ahdsr.isDirty());
    EXPECT_EQ(0.5f, e.envelope.cached[3]);
    EXPECT_EQ(0.5f, e.ahdsr.cached[3]);

    e.values[3] = 0.25f;
    e.envelope.update(nullptr);
    e.ahdsr.update(nullptr);
    EXPECT_TRUE(e.envelope.isDirty());
    EXPECT_TRUE(e.ahdsr.isDirty());
    EXPECT_EQ(0.25f, e.envelope.renderer.values[40]);
    EXPECT_EQ(0.25f, e.ahdsr.renderer.values[40]);

    // The AHDSR view renders its value row at every draw.
    ZMRawBlit& pixels = *e.ahdsr.renderer.pixelBuffer;
    e.ahdsr.draw(&e.screen.context);  // creates the surface
    ASSERT_NE(nullptr, pixels.pixels);
    e.ahdsr.draw(&e.screen.context);
    EXPECT_EQ(testsupport::probeWord(kProbeFill), pixels.getpixelColor(40, 35));
    pixels.fill(kWhiteCColor);
    e.ahdsr.draw(&e.screen.context);
    EXPECT_EQ(testsupport::probeWord(kProbeFill), pixels.getpixelColor(40, 35));
    EXPECT_EQ(kProbeFill, e.screen.context.getPixel(40, 35));
}

TEST(ZMEnvelopeViews, TheEnvelopeViewShowsItsShapeInTheFirstDrawAfterAResize) {
    Envelopes e({0.5f, 0.25f, 0.5f, 0.5f, 1.f});
    e.render();
    // Moved and made smaller: the first draw shows the shape there at once,
    // not the new pixel buffer's black and not nothing.
    e.envelope.setViewSize(CRect(120, 50, 180, 80));
    e.envelope.draw(&e.screen.context);
    EXPECT_EQ(kProbeFill, e.screen.context.getPixel(150, 75)) << "below the sustain level";
    EXPECT_EQ(kProbeBackground, e.screen.context.getPixel(150, 55)) << "above it";
}

TEST(ZMAHDSRView, APressIsKeptOnlyWithAnAttackSource) {
    struct Case {
        bool attackSet;
        CPoint where;
        CMouseEventResult result;
    };
    const Case cases[] = {
        {true, CPoint(30, 12), kMouseDownEventHandledButDontNeedMovedOrUpEvents},
        {false, CPoint(30, 12), kMouseEventNotHandled},
        {true, CPoint(130, 12), kMouseEventNotHandled},
    };
    for (const Case& c : cases) {
        CRect r(0, 0, 100, 40);
        float attack = 0.5f;
        ZMAHDSRView view(r, nullptr, 0, nullptr, true);
        view.attackSource = c.attackSet ? &attack : nullptr;
        CPoint where = c.where;
        EXPECT_EQ(c.result, view.onMouseDown(where, kLButton)) << c.attackSet << " " << c.where.x;
        EXPECT_EQ(c.result == kMouseEventNotHandled ? CPoint() : c.where, view.pressPoint);
    }
    CRect r(0, 0, 100, 40);
    ZMAHDSRView view(r, nullptr, 0, nullptr, false);
    CPoint where(5, 5);
    view.setDirty(false);
    EXPECT_EQ(kMouseEventHandled, view.onMouseMoved(where, 0));
    EXPECT_TRUE(view.isDirty());
    EXPECT_EQ(kMouseEventHandled, view.onMouseUp(where, 0));
}

TEST(ZMAHDSRView, OwnsItsBitmapAndItsObject) {
    struct Watched : CBaseObject {
        explicit Watched(bool* gone) : gone(gone) {}
        ~Watched() override { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    {
        CRect r(0, 0, 30, 20);
        ZMAHDSRView view(r, nullptr, 0, nullptr, false);
        view.setOwnedObject(new Watched(&gone));
        std::uint32_t* memory = view.createOffScreen();
        ASSERT_NE(nullptr, memory);
        ASSERT_NE(nullptr, view.offScreen);
        EXPECT_EQ(30, view.offScreen->getWidth());
        EXPECT_EQ(20, view.offScreen->getHeight());
        EXPECT_TRUE(std::all_of(memory, memory + 600, [](std::uint32_t w) { return w == 0; }));
        EXPECT_EQ((CColor{255, 255, 255, 0}), view.offScreen->getTransparentColor());
        // A second bitmap replaces the first.
        EXPECT_NE(nullptr, view.createOffScreen());
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);  // (and the bitmaps: the leak check watches)
}

}  // namespace
