#pragma once
// Probes for the curve renderer and the views on it: a renderer with its
// pixel memory and read-outs of its image (row 0 the bottom row), screens to
// copy onto, and the image pixel a view's screen pixel shows.
#include "Shared/ZMLib/GUI/Raster/ZMBufferAlpha.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// A line colour whose premultiplied bytes are easy to tell apart.
inline constexpr CColor kCurveLine{200, 100, 50, 255};

using Rgba = std::array<int, 4>;

// The bytes of image pixel (x, y): red, green, blue, alpha.
inline Rgba rgbaAt(const ZMBufferAlpha& r, int x, int y) {
    const unsigned char* p = r.pixels + (static_cast<std::int64_t>(y) * r.width + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

inline int alphaAt(const ZMBufferAlpha& r, int x, int y) {
    return rgbaAt(r, x, y)[3];
}

// The alphas of column x, row 0 first.
inline std::vector<int> columnAlphas(const ZMBufferAlpha& r, int x) {
    std::vector<int> out;
    for (int y = 0; y < r.height; ++y) {
        out.push_back(alphaAt(r, x, y));
    }
    return out;
}

inline int columnAlphaSum(const ZMBufferAlpha& r, int x) {
    int sum = 0;
    for (int a : columnAlphas(r, x)) {
        sum += a;
    }
    return sum;
}

// Every byte of the image.
inline std::vector<unsigned char> imageBytes(const ZMBufferAlpha& r) {
    return std::vector<unsigned char>(r.pixels, r.pixels + static_cast<std::size_t>(r.width) * r.height * 4);
}

// The colour premultiplied by its alpha, as the renderer finishes pixels.
inline Rgba premultiplied(CColor c) {
    return Rgba{(c.red * c.alpha) >> 8, (c.green * c.alpha) >> 8, (c.blue * c.alpha) >> 8, c.alpha};
}

// A renderer of w x h without a frame, line colour kCurveLine, thickness
// 0.5, no fill, its image cleared.
struct CurveRenderer {
    CurveRenderer(int w, int h) : r(w, h, nullptr) {
        r.setGraphColor(kCurveLine);
        r.thickness = 0.5f;
        r.fillStyle = ZMBufferAlpha::kNoFill;
        r.clearAlpha(0, w);
    }
    // Heights 0 to W (the entry after the last column included).
    void setHeights(const std::function<float(int)>& height) {
        for (int i = 0; i <= r.width; ++i) {
            r.heights[static_cast<std::size_t>(i)] = height(i);
        }
    }
    void flat(float height) {
        setHeights([height](int) { return height; });
    }
    ZMBufferAlpha r;
};

// A screen of w x h in one colour.
struct CurveScreen {
    explicit CurveScreen(CCoord w = 120, CCoord h = 80, CColor background = CColor{255, 0, 0, 255})
        : context(nullptr, w, h, background, true) {}
    COffscreenContext context;
};

}  // namespace testsupport
