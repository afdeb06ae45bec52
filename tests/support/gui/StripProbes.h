#pragma once
// Probe film strips for the value widgets' tests: a bitmap whose every
// pixel names its picture id and its row (or column), and a reader that
// tells which picture and row landed at a point of a drawing.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "tests/support/PicturePixels.h"

#include <memory>

namespace testsupport {

struct BitmapDeleter {
    void operator()(CBitmap* b) const { b->forget(); }
};
using StripPtr = std::unique_ptr<CBitmap, BitmapDeleter>;

// A width x height strip; pixel (x, y) names (id, y), or (id, x) by column.
inline StripPtr probeStrip(int id, int width, int height, bool byColumn = false) {
    const auto rgba = picturePixels(id, width, height, byColumn);
    return StripPtr(new CBitmap(rgba.data(), width, height));
}

// The picture and row drawn at (x, y); id -1 for a pixel of no probe
// picture (white, or the drawing's background).
inline PictureSpot spotAt(COffscreenContext& image, CCoord x, CCoord y) {
    const CColor c = image.getPixel(x, y);
    if (c.alpha != 255 || c == kWhiteCColor) {
        return PictureSpot{-1, -1};
    }
    return decodePicturePixel(PicturePixel{c.red, c.green, c.blue});
}

}  // namespace testsupport
