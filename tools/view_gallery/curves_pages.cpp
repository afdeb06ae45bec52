// Pages of the anti-aliased curve renderer and its views: the renderer's
// test pattern, fill styles, thicknesses and gradients; its alternative and
// multi-curve renderers; the curve view in both polarities; the cable view
// over a patterned panel, thin with fill and thick with its hit grid shown.
// Every picture is copied over a panel drawn beneath it, so the translucent
// parts show what lies under them.
#include "Shared/ZMLib/GUI/Graphs/ZMBufferAlphaView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMCableView.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferAlpha.h"
#include "tools/view_gallery/Gallery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr CColor kLine{236, 204, 120, 255};
constexpr CColor kBack{22, 25, 30, 255};
constexpr CColor kGridLine{38, 44, 52, 255};
constexpr CColor kFillBlue{62, 124, 186, 255};
constexpr CColor kFillRed{210, 70, 70, 255};

constexpr float kPi = std::numbers::pi_v<float>;

// A dark panel with grid lines every step pixels: what the curves lie over.
class GridPanel : public ZMControl {
public:
    GridPanel(const CRect& r, ZMFrame* frame, int step) : ZMControl(r, nullptr, 0, frame), step(step) {
        setMouseEnabled(false);
    }
    void draw(CDrawContext* context) override {
        context->setFillColor(kBack);
        context->drawRect(size, kDrawFilled);
        context->setFrameColor(kGridLine);
        context->setLineWidth(1);
        for (CCoord x = size.left + step; x < size.right; x += step) {
            context->drawLine(CPoint(x, size.top), CPoint(x, size.bottom));
        }
        for (CCoord y = size.top + step; y < size.bottom; y += step) {
            context->drawLine(CPoint(size.left, y), CPoint(size.right, y));
        }
    }

private:
    int step;
};

// A renderer of the panel's size that paint draws once; its picture copied
// over the grid panel beneath, row 0 at the bottom.
class CurvePanel : public ZMControl {
public:
    CurvePanel(const CRect& r, ZMFrame* frame, const std::function<void(ZMBufferAlpha&)>& paint)
        : ZMControl(r, nullptr, 0, frame),
          renderer(static_cast<int>(r.width()), static_cast<int>(r.height()), frame) {
        setMouseEnabled(false);
        renderer.setGraphColor(kLine);
        paint(renderer);
    }
    void draw(CDrawContext* context) override { renderer.bitmap->drawInView(context, size, size, true, kCopyOver); }

private:
    ZMBufferAlpha renderer;
};

// A curve of 0 to 1 with gentle waves, a steep rise, a plateau and a sharp
// spike, so that flat, sloped and steep parts all show.
float showCurve(float t) {
    float v = 0.45f + 0.18f * std::sin(2.f * kPi * 2.f * t) + 0.06f * std::sin(2.f * kPi * 11.f * t);
    if (t > 0.55f && t < 0.7f) {
        v = 0.85f;
    }
    if (t > 0.8f && t < 0.82f) {
        v = 0.08f;
    }
    return v;
}

// The renderer's heights (in rows) from a curve of 0 to 1.
void curveHeights(ZMBufferAlpha& r, const std::function<float(float)>& curve) {
    const int w = r.width;
    for (int i = 0; i < w; ++i) {
        r.heights[static_cast<std::size_t>(i)] =
            curve(static_cast<float>(i) / static_cast<float>(w)) * static_cast<float>(r.height - 1);
    }
    r.heights[static_cast<std::size_t>(w)] = r.heights[static_cast<std::size_t>(w) - 1];
}

// A grid of panels of w x h, two across, each under its caption.
void panels(GalleryStage& stage, int w, int h,
            const std::vector<std::pair<const char*, std::function<void(ZMBufferAlpha&)>>>& list) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        const int x = 10 + static_cast<int>(k % 2) * (w + 20), y = 8 + static_cast<int>(k / 2) * (h + 30);
        stage.caption(CRect(x, y, x + w, y + 16), list[k].first);
        const CRect r(x, y + 20, x + w, y + 20 + h);
        stage.add(new GridPanel(r, stage.frame, 20));
        stage.add(new CurvePanel(r, stage.frame, list[k].second));
    }
}

// ---- ZMBufferAlpha.

void bufferAlphaPage(GalleryStage& stage) {
    const auto styled = [](int style, float thickness) {
        return [style, thickness](ZMBufferAlpha& r) {
            r.fillStyle = style;
            r.thickness = thickness;
            r.setFillColor(kFillBlue, 150);
            curveHeights(r, showCurve);
            r.transferBufferToImage();
        };
    };
    const auto gradient = [](int style, unsigned mode) {
        return [style, mode](ZMBufferAlpha& r) {
            r.fillStyle = style;
            r.setFillColor(kFillBlue, 220);
            r.setFillColorRight(kFillRed, 40);
            r.setFillMode(mode);
            curveHeights(r, showCurve);
            r.transferBufferToImage();
        };
    };
    panels(stage, 360, 110,
           {
               {"createTestBuffer: the test pattern, fill style 2",
                [](ZMBufferAlpha& r) {
                    r.setFillColor(kFillBlue, 150);
                    r.createTestBuffer();
                }},
               {"fill style 0 (line only), thickness 0.5", styled(ZMBufferAlpha::kNoFill, 0.5f)},
               {"fill style 1 (under the curve), thickness 0.5", styled(ZMBufferAlpha::kFillUnder, 0.5f)},
               {"fill style 2 (to the middle row), thickness 0.5", styled(ZMBufferAlpha::kFillToMiddle, 0.5f)},
               {"fill style 0, thickness 1.2", styled(ZMBufferAlpha::kNoFill, 1.2f)},
               {"fill style 1, thickness 1.2", styled(ZMBufferAlpha::kFillUnder, 1.2f)},
               {"gradient mode 1 (per column), fill style 1", gradient(ZMBufferAlpha::kFillUnder, 1)},
               {"gradient mode 2 (per row), fill style 2", gradient(ZMBufferAlpha::kFillToMiddle, 2)},
           });
}
const GalleryRegistration bufferAlphaRegistration{"ZMBufferAlpha", 770, 568, bufferAlphaPage};

// ---- The alternative and multi-curve renderers.

// Three curves of 0 to 1 for the multi renderers, crossing each other.
float multiCurve(int k, float t) {
    const float phase = static_cast<float>(k) * 2.1f;
    return 0.5f + (0.38f - 0.08f * static_cast<float>(k)) * std::sin(2.f * kPi * (1.f + 0.5f * k) * t + phase);
}

constexpr CColor kMultiColours[3] = {{236, 204, 120, 255}, {120, 210, 140, 255}, {230, 100, 160, 255}};

// The three curves drawn by the thick (rows) or thin (0 to 1) multi
// renderer, composited one over the other, premultiplied once at the end.
void multiCurves(ZMBufferAlpha& r, bool thick) {
    const int w = r.width;
    std::vector<float> heights(static_cast<std::size_t>(w) + 1);
    r.clearAlpha(0, w);
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i <= w; ++i) {
            const float v = multiCurve(k, static_cast<float>(std::min(i, w - 1)) / static_cast<float>(w));
            heights[static_cast<std::size_t>(i)] = thick ? v * static_cast<float>(r.height - 1) : v;
        }
        r.setGraphColor(kMultiColours[k]);
        r.setFillColor(kMultiColours[k], 50);
        if (thick) {
            r.drawBufferLineWidth2Multi(0, w, heights.data());
        } else {
            r.updateImageMulti(0, w, heights.data());
        }
    }
    r.premult(0, w);
}

void alternativesPage(GalleryStage& stage) {
    const auto single = [](float thickness) {
        return [thickness](ZMBufferAlpha& r) {
            r.fillStyle = ZMBufferAlpha::kNoFill;
            r.thickness = thickness;
            curveHeights(r, showCurve);
            r.clearAlpha(0, r.width);
            r.drawBufferLineWidth2Single(0, r.width);
        };
    };
    const auto thin = [](float thickness) {
        return [thickness](ZMBufferAlpha& r) {
            r.fillStyle = ZMBufferAlpha::kNoFill;
            r.thickness = thickness;
            curveHeights(r, showCurve);
            for (int i = 0; i <= r.width; ++i) {
                r.heights[static_cast<std::size_t>(i)] /= static_cast<float>(r.height - 1);
            }
            r.clearAlpha(0, r.width);
            r.updateImage(0, r.width);
        };
    };
    panels(stage, 360, 110,
           {
               {"drawBufferLineWidth2Single, thickness 0.5", single(0.5f)},
               {"drawBufferLineWidth2Single, thickness 1.2", single(1.2f)},
               {"updateImage (thin, energy tails), thickness 0.5", thin(0.5f)},
               {"updateImage, thickness 1.5", thin(1.5f)},
               {"drawBufferLineWidth2Multi: three curves over each other",
                [](ZMBufferAlpha& r) {
                    r.thickness = 0.5f;
                    multiCurves(r, true);
                }},
               {"updateImageMulti with fill style 1: three curves",
                [](ZMBufferAlpha& r) {
                    r.fillStyle = ZMBufferAlpha::kFillUnder;
                    r.thickness = 0.5f;
                    multiCurves(r, false);
                }},
           });
}
const GalleryRegistration alternativesRegistration{"ZMBufferAlphaAlternatives", 770, 428, alternativesPage};

// ---- ZMBufferAlphaView.

void bufferAlphaViewPage(GalleryStage& stage) {
    constexpr int kW = 360, kH = 130;
    // A spectrum of 512 bins, resampled onto 360 columns.
    auto& spectrum = stage.keep<std::vector<float>>(512);
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        const float f = static_cast<float>(i) / 512.f;
        spectrum[i] = 0.75f * std::exp(-3.f * f) + 0.2f * std::exp(-std::pow((f - 0.3f) * 30.f, 2.f))
                      + 0.15f * std::exp(-std::pow((f - 0.62f) * 40.f, 2.f));
    }
    // A decaying wave of -1 to 1, one value per column.
    auto& wave = stage.keep<std::vector<float>>(kW);
    for (int i = 0; i < kW; ++i) {
        const float t = static_cast<float>(i) / kW;
        wave[static_cast<std::size_t>(i)] = std::exp(-2.5f * t) * std::sin(2.f * kPi * 6.f * t);
    }
    auto& polarityOff = stage.keep<float>(0.f);
    auto& polarityOn = stage.keep<float>(0.f);
    auto& zoom = stage.keep<float>(1.f);

    const auto place = [&](int x, int y, const char* title, std::vector<float>& values) {
        stage.caption(CRect(x, y, x + kW, y + 16), title);
        const CRect r(x, y + 20, x + kW, y + 20 + kH);
        stage.add(new GridPanel(r, stage.frame, 20));
        auto* view = stage.add(new ZMBufferAlphaView(r, nullptr, 0, stage.frame));
        view->renderer->setGraphColor(kLine);
        view->renderer->setFillColor(kFillBlue, 160);
        view->setExternBuffer(values.data(), static_cast<unsigned>(values.size()));
        return view;
    };
    auto* a = place(10, 8, "polarity 0: 512 spectrum bins on 360 columns, fill style 1", spectrum);
    a->renderer->fillStyle = ZMBufferAlpha::kFillUnder;
    a->polaritySource = &polarityOff;
    auto* b = place(390, 8, "polarity 0 -> 1: a wave of -1 to 1, style 1 became 2", wave);
    b->renderer->fillStyle = ZMBufferAlpha::kFillUnder;
    b->polaritySource = &polarityOn;
    auto* c = place(10, 168, "polarity 0, zoom 0.5 -> 2, gradient mode 2, fill style 1", spectrum);
    c->renderer->fillStyle = ZMBufferAlpha::kFillUnder;
    c->renderer->setFillColorRight(kFillRed, 30);
    c->renderer->setFillMode(2);
    c->scaleSource = &zoom;
    auto* d = place(390, 168, "polarity 1, fill style 0, thickness 1.2", wave);
    d->renderer->fillStyle = ZMBufferAlpha::kNoFill;
    d->renderer->thickness = 1.2f;
    auto& polarityD = stage.keep<float>(1.f);
    d->polaritySource = &polarityD;
    zoom = 0.5f;
    stage.tick();
    polarityOn = 1.f;  // the switch turns fill style 1 into 2
    zoom = 2.f;
    stage.tick();
}
const GalleryRegistration bufferAlphaViewRegistration{"ZMBufferAlphaView", 760, 330, bufferAlphaViewPage};

// ---- ZMCableView.

// A patterned panel with a round jack at each cable end.
class JackPanel : public ZMControl {
public:
    JackPanel(const CRect& r, ZMFrame* frame, std::vector<CPoint> jacks)
        : ZMControl(r, nullptr, 0, frame),
          jacks(std::move(jacks)) {
        setMouseEnabled(false);
    }
    void draw(CDrawContext* context) override {
        context->setFillColor(kBack);
        context->drawRect(size, kDrawFilled);
        // Diagonal stripes and a row of modules: a busy panel to see through.
        context->setFrameColor(kGridLine);
        context->setLineWidth(3);
        const CCoord w = size.width(), h = size.height();
        for (CCoord d = 0; d < w + h; d += 14) {
            // The part of the diagonal x = left + d - t, y = top + t inside.
            const CCoord t0 = std::max<CCoord>(0, d - w), t1 = std::min(h, d);
            context->drawLine(CPoint(size.left + d - t0, size.top + t0), CPoint(size.left + d - t1, size.top + t1));
        }
        context->setLineWidth(1);
        context->setFrameColor(CColor{90, 96, 110, 255});
        for (CCoord x = size.left + 4; x + 90 < size.right; x += 98) {
            context->drawRect(CRect(x, size.top + 4, x + 90, size.bottom - 4));
        }
        for (const CPoint& p : jacks) {
            const CPoint c(size.left + p.x, size.bottom - p.y);
            context->setFillColor(CColor{12, 12, 14, 255});
            context->drawEllipse(CRect(c.x - 6, c.y - 6, c.x + 6, c.y + 6), kDrawFilled);
            context->setFrameColor(CColor{170, 175, 185, 255});
            context->drawEllipse(CRect(c.x - 6, c.y - 6, c.x + 6, c.y + 6));
        }
    }

private:
    std::vector<CPoint> jacks;
};

// A cable view that also writes its hit grid's cell numbers over itself.
class DebugCableView : public ZMCableView {
public:
    using ZMCableView::ZMCableView;
    void draw(CDrawContext* context) override {
        ZMCableView::draw(context);
        drawDebug(context, size);
    }
    void drawRect(CDrawContext* context, const CRect& updateRect) override {
        ZMCableView::drawRect(context, updateRect);
        drawDebug(context, updateRect);
    }
};

struct CableTable {
    std::vector<float> xA, hA, xB, hB, sag, red, green, blue;
};

void cableViewPage(GalleryStage& stage) {
    constexpr int kW = 400, kH = 240;
    auto& t = stage.keep<CableTable>();
    // Eight cables: long and short, rising and falling, slack and taut, one
    // with both ends in one column, crossing each other.
    const float ends[8][5] = {
        {30, 200, 330, 190, 0.6f}, {60, 60, 250, 210, 0.3f}, {110, 200, 370, 60, 0.8f}, {150, 120, 200, 120, 1.f},
        {20, 110, 380, 120, 0.2f}, {280, 200, 280, 40, 0.f}, {80, 170, 300, 100, 1.f},  {340, 40, 390, 210, 0.5f},
    };
    const float colours[8][3] = {
        {236, 90, 80},   {90, 200, 120},  {240, 200, 80}, {110, 160, 250},
        {230, 120, 220}, {240, 240, 240}, {90, 220, 220}, {250, 150, 60},
    };
    std::vector<CPoint> jacks;
    for (int i = 0; i < 8; ++i) {
        t.xA.push_back(ends[i][0]);
        t.hA.push_back(ends[i][1]);
        t.xB.push_back(ends[i][2]);
        t.hB.push_back(ends[i][3]);
        t.sag.push_back(ends[i][4]);
        t.red.push_back(colours[i][0]);
        t.green.push_back(colours[i][1]);
        t.blue.push_back(colours[i][2]);
        jacks.emplace_back(ends[i][0], ends[i][1]);
        jacks.emplace_back(ends[i][2], ends[i][3]);
    }
    auto& pointer = stage.keep<std::vector<float>>(std::vector<float>{200.f, 0.f, -1.f});

    const auto place = [&](ZMCableView* view, int x, const char* title) {
        stage.caption(CRect(x, 8, x + kW, 24), title);
        view->setExternData(t.xA.data(), t.hA.data(), t.xB.data(), t.hB.data(), t.sag.data(), 8, t.red.data(),
                            t.green.data(), t.blue.data());
        view->setIndexResolution(20);
        view->setIndexPtr(&pointer[0], &pointer[1], &pointer[2]);
        return view;
    };
    const CRect left(10, 28, 10 + kW, 28 + kH), right(430, 28, 430 + kW, 28 + kH);
    stage.add(new JackPanel(left, stage.frame, jacks));
    place(stage.add(new ZMCableView(left, nullptr, 0, stage.frame)), 10,
          "thickness 0.5: thin cables with their fill (alpha 50)");
    stage.add(new JackPanel(right, stage.frame, jacks));
    auto* thick = place(stage.add(new DebugCableView(right, nullptr, 0, stage.frame)), 430,
                        "thickness 1.5: thick, no fill; drawDebug, cells of 20");
    thick->renderer->thickness = 1.5f;
    thick->renderer->fillStyle = ZMBufferAlpha::kNoFill;
    stage.tick();
    // The pointer on the lowest point of cable 3 (the short, slack one),
    // then beside every cable.
    const float probes[][2] = {{175.f, 55.f}, {200.f, 5.f}};
    for (int k = 0; k < 2; ++k) {
        pointer[0] = probes[k][0];
        pointer[1] = probes[k][1];
        stage.tick();
        char text[96];
        std::snprintf(text, sizeof text, "pointer at x %.0f, height %.0f: cable %.0f", static_cast<double>(pointer[0]),
                      static_cast<double>(pointer[1]), static_cast<double>(pointer[2]));
        stage.caption(CRect(10 + k * 300, 274, 300 + k * 300, 290), text);
    }
}
const GalleryRegistration cableViewRegistration{"ZMCableView", 840, 298, cableViewPage};

}  // namespace
