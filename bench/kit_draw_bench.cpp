// One editor frame's drawing through the GUI kit against the same scene
// drawn straight on cairo: a 1024 x 640 picture, an 886 x 300 picture
// blended, 96 strip frames of 37 x 37, 40 strings and 200 fills, on a
// 1024 x 640 image. The counter ms_per_frame is the time of one frame.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kit_draw_bench {

namespace {

constexpr int kWidth = 1024, kHeight = 640;

// Fills w * h opaque RGBA pixels with a pattern that varies by byte index and seed. With seed 1,
// the pixel at i = 4 gets red 29, green 0 and blue 3.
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

// Both benchmarks draw from these bytes: the full-size back picture, an 886 x 300 panel, and 96
// frames of 37 x 37 stacked vertically.
struct Pictures {
    std::vector<std::uint8_t> back = picture(kWidth, kHeight, 1);
    std::vector<std::uint8_t> panel = picture(886, 300, 2);
    std::vector<std::uint8_t> strip = picture(37, 37 * 96, 3);
};

std::string label(int i) {
    return "Step " + std::to_string(i) + " 120.0";
}

void KitFrame(benchmark::State& state) {
    Pictures p;
    CBitmap back(p.back.data(), kWidth, kHeight), panel(p.panel.data(), 886, 300), strip(p.strip.data(), 37, 37 * 96);
    COffscreenContext ctx(nullptr, kWidth, kHeight);
    CFontDesc font("NettoOffc", 11);
    ctx.setFont(&font);
    ctx.setFontColor(kWhiteCColor);
    for (auto _ : state) {
        back.draw(&ctx, CRect(0, 0, kWidth, kHeight));
        // Blended at 160 of 255 into a box whose side margins are both 69 (69 + 886 + 69 = 1024).
        // CairoFrame uses 160 / 255 for the same weight.
        panel.drawAlphaBlend(&ctx, CRect(69, 170, 955, 470), CPoint(0, 0), 160);
        for (int i = 0; i < 96; ++i) {
            // 24 cells a row at a 42-pixel pitch, over 4 rows. The last column ends at 8 + 23 * 42
            // + 37 = 1011, inside the width.
            const CCoord x = 8 + (i % 24) * 42, y = 20 + (i / 24) * 40;
            // Because 7 and 96 share no factor, i * 7 % 96 picks each of the 96 frames once. For
            // example, i = 14 gives frame 2, which is source y 74.
            strip.draw(&ctx, CRect(x, y, x + 37, y + 37), CPoint(0, (i * 7 % 96) * 37));
        }
        for (int i = 0; i < 200; ++i) {
            ctx.setFillColor(CColor{static_cast<std::uint8_t>(i), 80, 120, 255});
            // Ten rows of 20 fills, 15 pixels apart. The last row spans y 615 to 625, inside the
            // 640 height, and red i fits a byte up to 199.
            const CCoord x = (i % 20) * 50, y = 480 + (i / 20) * 15;
            ctx.drawRect(CRect(x, y, x + 40, y + 10), kDrawFilled);
        }
        for (int i = 0; i < 40; ++i) {
            const CCoord x = (i % 8) * 128, y = 200 + (i / 8) * 20;
            ctx.drawString(label(i).c_str(), CRect(x, y, x + 120, y + 16), kLeftText);
        }
    }
    // The value is iterations / 1000; kIsRate divides it by elapsed seconds and kInvert flips the
    // result. For example, 500 iterations in 2 s give 0.25, inverted to 4 ms a frame.
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CairoFrame(benchmark::State& state) {
    Pictures p;
    auto surfaceOf = [](const std::vector<std::uint8_t>& rgba, int w, int h) {
        // Cairo asks for a flush before its data is written directly and mark_dirty afterwards.
        // Alpha is forced to 255, so the premultiplied format needs no scaling of the colour
        // bytes.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_flush(s);
        unsigned char* d = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* in = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                // Red goes into bits 16-23, green into 8-15 and blue into 0-7 of a native-endian
                // word, as ARGB32 stores it. Rows step by cairo's stride, which may exceed w * 4.
                const std::uint32_t px =
                    0xFF000000u | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
                *reinterpret_cast<std::uint32_t*>(d + y * stride + x * 4) = px;
            }
        }
        cairo_surface_mark_dirty(s);
        return s;
    };
    cairo_surface_t* back = surfaceOf(p.back, kWidth, kHeight);
    cairo_surface_t* panel = surfaceOf(p.panel, 886, 300);
    cairo_surface_t* strip = surfaceOf(p.strip, 37, 37 * 96);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    // Clipping to the target box and placing the source at (x - sx, y - sy) puts source pixel (sx,
    // sy) at (x, y). Nearest filtering keeps pixels unblended, and save/restore stops each clip
    // narrowing the next.
    auto blit = [cr](cairo_surface_t* s, double x, double y, double w, double h, double sx, double sy, double a) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, s, x - sx, y - sy);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint_with_alpha(cr, a);
        cairo_restore(cr);
    };
    for (auto _ : state) {
        blit(back, 0, 0, kWidth, kHeight, 0, 0, 1.0);
        blit(panel, 69, 170, 886, 300, 0, 0, 160 / 255.0);
        for (int i = 0; i < 96; ++i) {
            blit(strip, 8 + (i % 24) * 42, 20 + (i / 24) * 40, 37, 37, 0, (i * 7 % 96) * 37, 1.0);
        }
        for (int i = 0; i < 200; ++i) {
            cairo_set_source_rgb(cr, i / 255.0, 80 / 255.0, 120 / 255.0);
            cairo_rectangle(cr, (i % 20) * 50, 480 + (i / 20) * 15, 40, 10);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int i = 0; i < 40; ++i) {
            cairo_save(cr);
            cairo_rectangle(cr, (i % 8) * 128, 200 + (i / 8) * 20, 120, 16);
            cairo_clip(cr);
            // Text starts at its baseline, so the pen sits 12 pixels below the top of the clipped
            // 16-pixel box.
            cairo_move_to(cr, (i % 8) * 128, 200 + (i / 8) * 20 + 12);
            cairo_show_text(cr, label(i).c_str());
            cairo_restore(cr);
        }
    }
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(back);
    cairo_surface_destroy(panel);
    cairo_surface_destroy(strip);
}

BENCHMARK(KitFrame)->Name("KitDraw/Kit")->Unit(benchmark::kMillisecond);
BENCHMARK(CairoFrame)->Name("KitDraw/Cairo")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kit_draw_bench
