// Pages of the raster layer and the graph views: the pixel buffer's
// primitives, the renderer's three styles and split, the ring renderer, the
// waveform, scope, envelope, AHDSR and flexible table views.
#include "Shared/ZMLib/GUI/Graphs/ZMAHDSRView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMEnvelopeView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMScopeView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMTableFlexView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMWaveFormView.h"
#include "tools/view_gallery/Gallery.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// The graph pages' colours, all opaque (the kit cuts colour to alpha).
constexpr CColor kLine{236, 204, 120, 255};
// kBack is the second colour handed to every setColors call on these pages, and the ground that
// the raw blit panels fill before they paint.
constexpr CColor kBack{22, 25, 30, 255};
// kFill is the third setColors colour, and the second colour of the spokes and stripes on the raw
// blit panels.
constexpr CColor kFill{62, 104, 146, 255};
constexpr CColor kFrameColour{46, 48, 52, 255};

// A control showing a pixel buffer that paint fills once the buffer has its
// memory (after the first draw).
class RawBlitPanel : public ZMControl {
public:
    // The buffer takes the control's size in whole pixels, with width and height cut to long.
    // paint is only stored here and runs later, from update.
    RawBlitPanel(const CRect& r, ZMFrame* frame, std::function<void(ZMRawBlit&)> paint)
        : ZMControl(r, nullptr, 0, frame),
          buffer(static_cast<long>(r.width()), static_cast<long>(r.height())),
          paint(std::move(paint)) {}
    // Runs paint at most once. Until the buffer has pixel memory nothing happens, and the painted
    // flag stops later updates from painting over the same pixels again. setDirty then asks for a
    // redraw so the new pixels reach the screen.
    void update(CDrawContext*) override {
        if (buffer.pixels != nullptr && !painted) {
            paint(buffer);
            painted = true;
            setDirty(true);
        }
    }
    // Copies the buffer into the control's rectangle from the buffer's top-left. Before paint has
    // run, it shows whatever the buffer held.
    void draw(CDrawContext* context) override { buffer.draw(context, size, CPoint(0, 0)); }

private:
    ZMRawBlit buffer;
    std::function<void(ZMRawBlit&)> paint;
    bool painted = false;
};

// A control showing a renderer in one style (3: the split) over a value row.
class RendererPanel : public ZMControl {
public:
    // Samples the curve only here, width + 1 times so both ends are included. A 320-pixel panel
    // stores 321 values at t = 0, 1/320, ... 1. The curve is not kept, so a temporary lambda can
    // be passed.
    RendererPanel(const CRect& r, ZMFrame* frame, int style, const std::function<float(float)>& curve)
        : ZMControl(r, nullptr, 0, frame),
          renderer(r),
          style(style) {
        renderer.setColors(kLine, kBack, kFill);
        const std::int64_t w = renderer.width();
        for (std::int64_t i = 0; i <= w; ++i) {
            renderer.values[i] = curve(static_cast<float>(i) / static_cast<float>(w));
        }
    }
    // Renders into the pixel buffer on every update, not once, and then marks the control dirty so
    // draw shows the result. Style 3, or any value outside 0 to 2, takes the split.
    void update(CDrawContext*) override {
        switch (style) {
        case 0:
            renderer.bufferDrawFillRaw(0);
            break;
        case 1:
            renderer.bufferDrawFillInvertRaw();
            break;
        case 2:
            renderer.bufferDrawFillBipolarRaw();
            break;
        default:
            // The split column is three fifths of the width in integer arithmetic: a width of 320
            // gives 192 and a width of 640 gives 384.
            renderer.bufferDrawFillRawSplit(static_cast<unsigned>(renderer.width() * 3 / 5), CColor{255, 90, 90, 255});
            break;
        }
        setDirty(true);
    }
    // Only copies the pixels that update rendered; draw itself renders nothing.
    void draw(CDrawContext* context) override { renderer.pixelBuffer->draw(context, size, CPoint(0, 0)); }

private:
    ZMBufferDraw renderer;
    int style;
};

// A control drawing through a ring renderer in one style at every draw.
class RingPanel : public ZMControl {
public:
    // The renderer gets the vector's data pointer and the address of position. Both must outlive
    // the panel, and the vector must not be resized. A change to position is seen at the next
    // draw.
    RingPanel(const CRect& r, ZMFrame* frame, std::vector<float>& ring, unsigned& position, int style)
        : ZMControl(r, nullptr, 0, frame),
          ringRenderer(r, ring.data(), &position, static_cast<unsigned>(ring.size())),
          style(style) {}
    // Draws straight into the context on every draw, with no update step. Style 2, and any other
    // value above 1, draws bipolar.
    void draw(CDrawContext* context) override {
        switch (style) {
        case 0:
            ringRenderer.drawFilled(context);
            break;
        case 1:
            ringRenderer.drawFilledInvert(context);
            break;
        default:
            ringRenderer.drawFilledBipolar(context);
            break;
        }
    }

private:
    ZMBufferDrawAuto ringRenderer;
    int style;
};

// A phrase of a decaying two-partial tone, 0 to 1 around 0.5.
float tone(float t) {
    // The decay restarts every half unit of t. It is 1 at t = 0 and at t = 0.5, and about 0.22
    // just before each restart.
    const float decay = std::exp(-3.f * std::fmod(t, 0.5f));
    // The partial weights add up to 1, so with the 0.42 scale the result stays within 0.08 to
    // 0.92.
    return 0.5f
           + 0.42f * decay
                 * (0.75f * std::sin(2.f * std::numbers::pi_v<float> * 9.f * t)
                    + 0.25f * std::sin(2.f * std::numbers::pi_v<float> * 23.f * t));
}

// ---- ZMRawBlit.

void rawBlitPage(GalleryStage& stage) {
    // Each call places a 16-pixel caption and, 18 pixels below it, a 190 x 110 panel whose paint
    // runs on a later update.
    const auto panel = [&](int x, int y, const char* title, std::function<void(ZMRawBlit&)> paint) {
        stage.caption(CRect(x, y, x + 190, y + 16), title);
        stage.add(new RawBlitPanel(CRect(x, y + 18, x + 190, y + 128), stage.frame, std::move(paint)));
    };
    // Draws 24 spokes, 15 degrees apart and 50 pixels long, from (95, 55), alternating kLine and
    // kFill by even and odd k.
    panel(10, 8, "lines from the centre, opaque", [](ZMRawBlit& b) {
        b.fill(kBack);
        for (int k = 0; k < 24; ++k) {
            const double a = 2.0 * std::numbers::pi * k / 24.0;
            CPoint c(95, 55), e(95 + static_cast<CCoord>(50 * std::cos(a)), 55 + static_cast<CCoord>(50 * std::sin(a)));
            b.drawLine(c, e, k % 2 == 0 ? kLine : kFill);
        }
    });
    panel(210, 8, "grid of horizLine / vertLine", [](ZMRawBlit& b) {
        b.fill(kBack);
        // Lines every 10 pixels: 11 horizontal ones from y 5 to 105 and 19 vertical ones from x 5
        // to 185.
        for (unsigned y = 5; y < 110; y += 10) {
            b.horizLine(y, 5, 185, kFill);
        }
        for (unsigned x = 5; x < 190; x += 10) {
            b.vertLine(x, 5, 105, kLine);
        }
    });
    panel(410, 8, "blended lines and pixels", [](ZMRawBlit& b) {
        b.fill(kBack);
        for (int k = 0; k < 10; ++k) {
            // Ten lines cross the panel, blended from 0.1 for k = 0 up to 0.91 for k = 9.
            CPoint a(10, 10 + 9 * k), e(180, 100 - 9 * k);
            b.drawLineBlended(a, e, kLine, 0.1f + 0.09f * static_cast<float>(k));
        }
        for (int x = 0; x < 180; x += 4) {
            // Sets every fourth pixel along y 105, with the blend rising with x from 0 to 176 /
            // 180, about 0.98.
            b.drawPixel(5 + x, 105, CColor{255, 255, 255, 255}, static_cast<float>(x) / 180.f);
        }
    });
    panel(10, 150, "fading frame, 8 rings", [](ZMRawBlit& b) {
        b.fill(kFill);
        b.drawFadingFrame(kBack, 8);
    });
    panel(210, 150, "stripes, fadeWithColor 0.6, a line", [](ZMRawBlit& b) {
        b.fill(kBack);
        // Draws 55 rows, one on every other row from 0 to 108, and then fades everything 0.6
        // toward kFill. The white line comes after the fade, so it stays fully white.
        for (unsigned y = 0; y < 110; y += 2) {
            b.horizLine(y, 0, 190, kLine);
        }
        b.fadeWithColor(kFill, 0.6f);
        b.horizLine(54, 0, 190, CColor{255, 255, 255, 255});
    });
    // A second buffer of the same size with vertical stripes.
    auto& stripes = stage.keep<ZMRawBlit>(190, 110);
    // A 1 x 1 offscreen context, kept only as the target for the draw below.
    auto& scratch = stage.keep<COffscreenContext>(nullptr, 1, 1);
    // This single draw is what gives stripes its pixel memory, as happens for the panels, so fill
    // and vertLine must come after it.
    stripes.draw(&scratch, CRect(0, 0, 1, 1), CPoint(0, 0));
    stripes.fill(kBack);
    // Two-pixel columns at x and x + 1, every 16 pixels; the last pair is at 176 and 177.
    for (unsigned x = 0; x < 192; x += 16) {
        stripes.vertLine(x, 0, 110, kFill);
        stripes.vertLine(x + 1, 0, 110, kFill);
    }
    // stripes is captured by reference. It is kept by the stage, so it still exists when this
    // paint runs during the draw below.
    panel(410, 150, "fadeWithRawBlit 0.5 toward stripes", [&stripes](ZMRawBlit& b) {
        b.fill(kBack);
        CPoint a(0, 0), e(190, 110);
        b.drawLine(a, e, kLine);
        b.fadeWithRawBlit(&stripes, 0.5f);
    });
    stage.draw();  // the panels' buffers get their memory
    stage.tick();
}
const GalleryRegistration rawBlitRegistration{"ZMRawBlit", 610, 290, rawBlitPage};

// ---- ZMBufferDraw.

void bufferDrawPage(GalleryStage& stage) {
    // The titles are indexed by style, the same numbering RendererPanel::update switches on.
    const char* titles[] = {"filled (bufferDrawFillRaw)", "inverted (bufferDrawFillInvertRaw)",
                            "bipolar (bufferDrawFillBipolarRaw)", "split at 60 % (bufferDrawFillRawSplit)"};
    for (int style = 0; style < 4; ++style) {
        // Lays the panels out in a 2 x 2 grid. Even styles go at x 10 and odd ones at x 340;
        // styles 0 and 1 sit in the row at y 8, styles 2 and 3 at y 158.
        const int x = 10 + (style % 2) * 330, y = 8 + (style / 2) * 150;
        stage.caption(CRect(x, y, x + 320, y + 16), titles[style]);
        stage.add(new RendererPanel(CRect(x, y + 18, x + 320, y + 138), stage.frame, style, tone));
    }
    // The split shows on turning points: a jagged curve has one in every column.
    stage.caption(CRect(10, 308, 650, 324),
                  "split at 60 % over a jagged curve: turning points from column 384 on in red");
    stage.add(new RendererPanel(CRect(10, 326, 650, 426), stage.frame, 3, [](float t) {
        // The panel is 640 wide, so t = i / 640 and the column equals the sample index i. Even
        // columns are raised by 0.05 and odd ones lowered, which puts a turning point in every
        // column.
        const int column = static_cast<int>(t * 640.f + 0.5f);
        return tone(t) + (column % 2 == 0 ? 0.05f : -0.05f);
    }));
    stage.draw();
    stage.tick();
}
const GalleryRegistration bufferDrawRegistration{"ZMBufferDraw", 670, 436, bufferDrawPage};

// ---- ZMBufferDrawAuto.

void bufferDrawAutoPage(GalleryStage& stage) {
    // 4096 samples span t from 0 to just under 1, so the tone's decay restarts at sample 2048.
    auto& ring = stage.keep<std::vector<float>>(4096);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        ring[i] = tone(static_cast<float>(i) / 4096.f);
    }
    // The write position, kept by the stage and shared by address with all three panels.
    auto& position = stage.keep<unsigned>(1500u);
    const char* titles[] = {"drawFilled", "drawFilledInvert", "drawFilledBipolar"};
    for (int style = 0; style < 3; ++style) {
        // Three rows 110 pixels apart, each panel 512 x 80.
        const int y = 8 + style * 110;
        stage.caption(CRect(10, y, 500, y + 16), titles[style]);
        stage.add(new RingPanel(CRect(10, y + 18, 522, y + 98), stage.frame, ring, position, style));
    }
    stage.caption(CRect(10, 338, 530, 354), "a ring of 4096 samples, written up to 1500: one sample per column");
    stage.draw();  // creates the surfaces; the final draw renders
}
const GalleryRegistration bufferDrawAutoRegistration{"ZMBufferDrawAuto", 532, 360, bufferDrawAutoPage};

// ---- ZMWaveFormView.

void waveFormPage(GalleryStage& stage) {
    const char* shapes[] = {"sine", "square", "saw", "triangle", "random steps"};
    // Each column's cycles value, which is also formatted into its heading with one decimal.
    const float cycles[] = {0.f, 0.5f, 1.f};
    for (int c = 0; c < 3; ++c) {
        char text[32];
        std::snprintf(text, sizeof text, "cycles %.1f", static_cast<double>(cycles[c]));
        stage.caption(CRect(90 + c * 190, 6, 270 + c * 190, 22), text, kCenterText);
    }
    for (int s = 0; s < 5; ++s) {
        // Five shape rows 80 pixels apart, each holding the three cycle columns 190 pixels apart.
        const int y = 26 + s * 80;
        stage.caption(CRect(8, y, 86, y + 70), shapes[s]);
        for (int c = 0; c < 3; ++c) {
            auto* view =
                stage.add(new ZMWaveFormView(CRect(90 + c * 190, y, 270 + c * 190, y + 70), nullptr, 0, stage.frame));
            view->setColors(kLine, kBack, kFill);
            // Each view points at its own kept float, so the value outlives this function. The
            // shape is the row index s as a float, in the order of the row labels.
            view->shapeSource = &stage.keep<float>(static_cast<float>(s));
            view->cyclesSource = &stage.keep<float>(cycles[c]);
            view->frameRings = 3;
            view->frameColour = kFrameColour;
        }
    }
    stage.tick();
}
const GalleryRegistration waveFormRegistration{"ZMWaveFormView", 660, 430, waveFormPage};

// ---- ZMScopeView.

void scopePage(GalleryStage& stage) {
    // One second at 48000 samples, all zero until the loop below writes it.
    auto& ring = stage.keep<std::vector<float>>(48000);
    auto& position = stage.keep<unsigned>(0u);
    const char* titles[] = {"drawStyle 0: filled", "drawStyle 1: inverted", "drawStyle 2: bipolar"};
    std::vector<ZMScopeView*> scopes;
    for (int style = 0; style < 3; ++style) {
        const int y = 8 + style * 110;
        stage.caption(CRect(10, y, 500, y + 16), titles[style]);
        auto* scope = stage.add(new ZMScopeView(CRect(10, y + 18, 490, y + 98), nullptr, 0, stage.frame));
        // All three scopes read the same ring and the same position.
        scope->ringRenderer.ring = ring.data();
        scope->ringRenderer.position = &position;
        scope->ringRenderer.length = static_cast<unsigned>(ring.size());
        scope->drawStyle = style;
        scopes.push_back(scope);
    }
    // The "audio side" writes a second of a tone burst, 1200 samples per tick,
    // while the editor ticks and draws.
    std::size_t written = 0;
    // 30 ticks of 1200 samples write 36000 samples in all. position is set after each batch and
    // ends at 36000. The tone runs at a quarter speed, t * 0.25.
    for (int frame = 0; frame < 30; ++frame) {
        for (int k = 0; k < 1200; ++k, ++written) {
            const float t = static_cast<float>(written) / 48000.f;
            ring[written % ring.size()] = tone(t * 0.25f);
        }
        position = static_cast<unsigned>(written % ring.size());
        stage.tick();
        stage.draw();
    }
    // Writes 18000 more samples at written / 192000, which is the same quarter speed, so the tone
    // goes on without a jump. With 54000 written in all, the position wraps to 54000 % 48000 =
    // 6000.
    for (int k = 0; k < 18000; ++k, ++written) {
        ring[written % ring.size()] = tone(static_cast<float>(written) / 192000.f);
    }
    position = static_cast<unsigned>(written % ring.size());
    stage.tick();
    stage.caption(CRect(10, 338, 500, 354), "48000-sample ring, sampled once per copied frame");
}
const GalleryRegistration scopeRegistration{"ZMScopeView", 500, 360, scopePage};

// ---- The envelope views.

struct EnvelopeSetting {
    const char* title;
    // Attack, hold, decay, sustain and release, in the order pointAt wires them.
    float stages[5];
};
const EnvelopeSetting kEnvelopes[] = {
    {"A .5  H .25  D .5  S .5  R 1", {0.5f, 0.25f, 0.5f, 0.5f, 1.f}},
    {"A 0  H 0  D .3  S .8  R .2", {0.f, 0.f, 0.3f, 0.8f, 0.2f}},
    {"A 1  H 1  D 1  S .2  R 1", {1.f, 1.f, 1.f, 0.2f, 1.f}},
    {"A .1  H 0  D 0  S 1  R .6", {0.1f, 0.f, 0.f, 1.f, 0.6f}},
};

template <class View>
void pointAt(GalleryStage& stage, View* view, const float (&stages)[5]) {
    // Copies the five values into a vector kept by the stage, a new one for each call. The
    // pointers below therefore stay valid after this returns, and no two views share values.
    auto& values = stage.keep<std::vector<float>>(stages, stages + 5);
    view->attackSource = &values[0];
    view->holdSource = &values[1];
    view->decaySource = &values[2];
    view->sustainSource = &values[3];
    view->releaseSource = &values[4];
}

void envelopePage(GalleryStage& stage) {
    ZMEnvelopeView* view = nullptr;
    // A 2 x 2 grid of 260 x 90 views. After the loop, view is the last one, placed at (280, 146).
    for (int i = 0; i < 4; ++i) {
        const int x = 10 + (i % 2) * 270, y = 8 + (i / 2) * 120;
        stage.caption(CRect(x, y, x + 260, y + 16), kEnvelopes[i].title);
        view = stage.add(new ZMEnvelopeView(CRect(x, y + 18, x + 260, y + 108), nullptr, 0, stage.frame));
        view->setColors(kLine, kBack, kFill);
        pointAt(stage, view, kEnvelopes[i].stages);
    }
    stage.draw();  // the pixel buffers get their memory; the tick renders
    stage.tick();
    // The last one laid out again narrower once shown: the page's draw
    // shows it in its new size.
    view->setViewSize(CRect(280, 146, 480, 236));
    stage.caption(CRect(486, 146, 550, 162), "resized");
}
const GalleryRegistration envelopeRegistration{"ZMEnvelopeView", 550, 250, envelopePage};

void ahdsrPage(GalleryStage& stage) {
    for (int i = 0; i < 4; ++i) {
        const int x = 10 + (i % 2) * 270, y = 8 + (i / 2) * 120;
        stage.caption(CRect(x, y, x + 260, y + 16), kEnvelopes[i].title);
        CRect r(x, y + 18, x + 260, y + 108);
        // The colours go to the view's renderer, not to the view itself.
        auto* view = stage.add(new ZMAHDSRView(r, nullptr, 0, stage.frame, false));
        view->renderer.setColors(kLine, kBack, kFill);
        pointAt(stage, view, kEnvelopes[i].stages);
    }
    stage.tick();
    stage.mouseDown(100, 60);  // a press is kept, nothing changes on screen
    stage.mouseUp(100, 60);
    stage.draw();  // creates the surfaces; the final draw renders
}
const GalleryRegistration ahdsrRegistration{"ZMAHDSRView", 550, 250, ahdsrPage};

// ---- ZMTableFlexView.

// A filter-like response over 9 points, read with linear interpolation.
class ResponseCurve : public ZMFlexValueSource {
public:
    // Reports 9 values, but points holds 10, so the interpolation at position 8 can read
    // points[9]. The last two values match, so the curve ends flat.
    std::int32_t getNumValues() override { return 9; }
    float getValueAt(float position) override {
        static const float points[10] = {0.55f, 0.56f, 0.6f, 0.72f, 0.93f, 0.62f, 0.3f, 0.12f, 0.04f, 0.04f};
        const int i = static_cast<int>(position);
        const float f = position - static_cast<float>(i);
        // Blends linearly between neighbours: position 3.5 gives 0.72 + (0.93 - 0.72) * 0.5 =
        // 0.825.
        return points[i] + (points[i + 1] - points[i]) * f;
    }
};

// A table of 4096 points: a sweep of partials.
class SweepCurve : public ZMFlexValueSource {
public:
    std::int32_t getNumValues() override { return 4096; }
    float getValueAt(float position) override {
        const float t = position / 4096.f;
        // The phase grows as 3t + 20t², so the frequency rises from 3 to 43 cycles per unit of t.
        // The amplitude shrinks from 0.45 to 0.18 at t = 1, which keeps values within 0.05 to
        // 0.95.
        return 0.5f + 0.45f * std::sin(2.f * std::numbers::pi_v<float> * (3.f + 20.f * t) * t) * (1.f - 0.6f * t);
    }
};

void flexPage(GalleryStage& stage) {
    auto& response = stage.keep<ResponseCurve>();
    auto& sweep = stage.keep<SweepCurve>();
    struct Setting {
        const char* title;
        ZMFlexValueSource* source;
        std::uint32_t rings;
    };
    // Each source is shown twice, once with frame rings and once without; a rings value of 0 gives
    // no frame.
    const Setting settings[] = {
        {"9-point response, no frame", &response, 0},
        {"9-point response, 4 rings", &response, 4},
        {"4096-point sweep, no frame", &sweep, 0},
        {"4096-point sweep, 8 rings", &sweep, 8},
    };
    for (int i = 0; i < 4; ++i) {
        // A 2 x 2 grid of 310 x 100 views, with columns 320 apart and rows 130 apart.
        const int x = 10 + (i % 2) * 320, y = 8 + (i / 2) * 130;
        stage.caption(CRect(x, y, x + 310, y + 16), settings[i].title);
        auto* view = stage.add(new ZMTableFlexView(CRect(x, y + 18, x + 310, y + 118), nullptr, 0, stage.frame));
        view->setColors(kLine, kBack, kFill);
        view->setSource(settings[i].source);
        view->setFrame(kFrameColour, settings[i].rings);
    }
    stage.draw();
    stage.tick();
    stage.mouseDown(60, 60);  // not handled: goes on beneath
    stage.mouseUp(60, 60);
}
const GalleryRegistration flexRegistration{"ZMTableFlexView", 640, 270, flexPage};

}  // namespace
