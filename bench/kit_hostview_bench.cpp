// An editor-sized frame redrawn whole through the headless host view at
// zoom 1 and 2 (a 1024 x 640 picture, 96 strip cells, 30 strings and a
// nine-slice panel, then scaled into the view's picture), beside the same
// scene drawn and scaled straight on cairo. The counter ms_per_frame is the
// time of one redraw; the target is under 8 ms.
#include "Platform/VST2/AudioEffectX.h"
#include "Platform/VSTGUI/AEffGUIEditor.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kit_hostview_bench {

namespace {

constexpr int kWidth = 1024, kHeight = 640;

// Builds an opaque RGBA pattern set by byte index and seed. For seed 5, pixel 0 is red 5, green 0,
// blue 15.
std::vector<std::uint8_t> picture(int w, int h, int seed) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<std::uint8_t>(i * 7 + seed);
        rgba[i + 1] = static_cast<std::uint8_t>(i / 5);
        rgba[i + 2] = static_cast<std::uint8_t>(seed * 3);
        rgba[i + 3] = 255;
    }
    return rgba;
}

std::string label(int i) {
    return "Step " + std::to_string(i) + " 120.0";
}

// The scene as one view.
class SceneView : public CView {
public:
    // The pixel vectors are declared before the bitmaps, so each vector is filled before its
    // CBitmap is built from its data pointer. Reordering the members would hand the bitmaps empty
    // buffers.
    SceneView()
        : CView(CRect(0, 0, kWidth, kHeight)),
          backPixels(picture(kWidth, kHeight, 1)),
          stripPixels(picture(37, 37 * 96, 3)),
          panelPixels(picture(60, 60, 5)),
          back(backPixels.data(), kWidth, kHeight),
          strip(stripPixels.data(), 37, 37 * 96),
          panel(panelPixels.data(), 60, 60),
          font("NettoOffc", 11) {}

    // Layers are drawn back to front: picture, panel, strip cells, then labels, so each one covers
    // the layers before it.
    void draw(CDrawContext* ctx) override {
        back.draw(ctx, CRect(0, 0, kWidth, kHeight));
        // A nine-slice panel of 600 x 240 from a 60 x 60 picture (20-pixel edges).
        const CCoord l = 200, t = 300, r = 800, b = 540, e = 20;
        // Column edges are 200, 220, 780 and 800, and row edges 300, 320, 520 and 540. Slice (i,
        // j) reads the 20 x 20 source cell at (20i, 20j).
        const CCoord xs[4] = {l, l + e, r - e, r}, ys[4] = {t, t + e, b - e, b};
        const CCoord sx[3] = {0, 20, 40}, sy[3] = {0, 20, 40};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                // Edges and middle stretch by tiling the 20-pixel source.
                for (CCoord y = ys[j]; y < ys[j + 1]; y += e) {
                    for (CCoord x = xs[i]; x < xs[i + 1]; x += e) {
                        // min trims a last tile when a span is not a multiple of 20. Here the
                        // spans of 560 and 200 both are, so all 360 tiles (30 across, 12 down) are
                        // full.
                        const CCoord w = std::min(e, xs[i + 1] - x), h = std::min(e, ys[j + 1] - y);
                        panel.draw(ctx, CRect(x, y, x + w, y + h), CPoint(sx[i], sy[j]));
                    }
                }
            }
        }
        for (int i = 0; i < 96; ++i) {
            const CCoord x = 8 + (i % 24) * 42, y = 20 + (i / 24) * 40;
            // 7 and 96 are coprime, so each of the 96 strip frames is drawn once.
            strip.draw(ctx, CRect(x, y, x + 37, y + 37), CPoint(0, (i * 7 % 96) * 37));
        }
        ctx->setFont(&font);
        ctx->setFontColor(kWhiteCColor);
        for (int i = 0; i < 30; ++i) {
            // Six labels a row at a 160-pixel pitch, in five rows 18 pixels apart, each in a 150 x
            // 16 box.
            const CCoord x = (i % 6) * 160, y = 200 + (i / 6) * 18;
            ctx->drawString(label(i).c_str(), CRect(x, y, x + 150, y + 16), kLeftText);
        }
    }

private:
    std::vector<std::uint8_t> backPixels, stripPixels, panelPixels;
    CBitmap back, strip, panel;
    CFontDesc font;
};

// Turns zoom on in the resize helper with a 1024 x 640 base size and the given factor, the
// benchmark's argument of 1 or 2.
struct ZoomEditor : AEffGUIEditor {
    explicit ZoomEditor(float factor) : AEffGUIEditor(nullptr) {
        resizeHelper.zoomEnabled = true;
        resizeHelper.setOriginalWidthHeight(kWidth, kHeight);
        resizeHelper.setScaleFactor(factor);
    }
};

void HostViewFrame(benchmark::State& state) {
    ZoomEditor editor(static_cast<float>(state.range(0)));
    HostNativeParent parent;
    auto* frame = new CFrame(CRect(0, 0, kWidth, kHeight), &editor);
    frame->addView(new SceneView());
    // The native parent is set before the host view is created, and the loop reaches that view
    // through parent.view.
    frame->setNativeParent(&parent);
    frame->createHostView();
    for (auto _ : state) {
        // Passing true redraws the whole frame on every iteration, including the zoom scaling.
        parent.view->redraw(true);
    }
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    frame->forget();
}

void CairoFrame(benchmark::State& state) {
    // At 2, the shown surface is 2048 x 1280 while the scene is still drawn at 1024 x 640.
    const double scale = static_cast<double>(state.range(0));
    auto surfaceOf = [](const std::vector<std::uint8_t>& rgba, int w, int h) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_flush(s);
        unsigned char* d = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* in = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                const std::uint32_t px =
                    0xFF000000u | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
                *reinterpret_cast<std::uint32_t*>(d + y * stride + x * 4) = px;
            }
        }
        cairo_surface_mark_dirty(s);
        return s;
    };
    // The temporary vectors last only through each call, which is enough because surfaceOf copies
    // their pixels into cairo's own buffer.
    cairo_surface_t* back = surfaceOf(picture(kWidth, kHeight, 1), kWidth, kHeight);
    cairo_surface_t* strip = surfaceOf(picture(37, 37 * 96, 3), 37, 37 * 96);
    cairo_surface_t* panel = surfaceOf(picture(60, 60, 5), 60, 60);
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* shown = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * scale),
                                                        static_cast<int>(kHeight * scale));
    cairo_t* cr = cairo_create(frame);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    auto blit = [cr](cairo_surface_t* s, double x, double y, double w, double h, double sx, double sy) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, s, x - sx, y - sy);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    for (auto _ : state) {
        blit(back, 0, 0, kWidth, kHeight, 0, 0);
        const double xs[4] = {200, 220, 780, 800}, ys[4] = {300, 320, 520, 540};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                for (double y = ys[j]; y < ys[j + 1]; y += 20)
                    for (double x = xs[i]; x < xs[i + 1]; x += 20)
                        blit(panel, x, y, 20, 20, i * 20, j * 20);
        for (int i = 0; i < 96; ++i)
            blit(strip, 8 + (i % 24) * 42, 20 + (i / 24) * 40, 37, 37, 0, (i * 7 % 96) * 37);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int i = 0; i < 30; ++i) {
            cairo_save(cr);
            cairo_rectangle(cr, (i % 6) * 160, 200 + (i / 6) * 18, 150, 16);
            cairo_clip(cr);
            // The baseline is 12 pixels below the top of the box.
            cairo_move_to(cr, (i % 6) * 160, 200 + (i / 6) * 18 + 12);
            cairo_show_text(cr, label(i).c_str());
            cairo_restore(cr);
        }
        // Finishes the pending drawing on frame before it is read as a source.
        cairo_surface_flush(frame);
        // A new context is made each iteration, so its creation and teardown count in the timed
        // cost.
        cairo_t* out = cairo_create(shown);
        cairo_scale(out, scale, scale);
        cairo_set_source_surface(out, frame, 0, 0);
        // Nearest filtering at scale 1 gives a straight copy, and bilinear smooths the doubled
        // picture. SOURCE replaces the shown pixels rather than blending over the previous
        // iteration's result.
        cairo_pattern_set_filter(cairo_get_source(out), scale == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
        cairo_paint(out);
        cairo_destroy(out);
        cairo_surface_flush(shown);
    }
    // Same conversion as HostViewFrame: iterations / 1000 as an inverted rate gives milliseconds
    // per iteration.
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    cairo_destroy(cr);
    for (cairo_surface_t* s : {back, strip, panel, frame, shown})
        cairo_surface_destroy(s);
}

// Each of these two registrations runs twice, once at argument 1 and once at argument 2.
BENCHMARK(HostViewFrame)->Name("KitHostView/Kit")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(CairoFrame)->Name("KitHostView/Cairo")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kit_hostview_bench
