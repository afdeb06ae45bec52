#pragma once
// Identifiable pixels: a colour that names a picture (an id below 1024) and
// a row (or a column) below 16384, so that a drawing can be read back as
// "which picture, which row". R = id & 0xFF, G = row & 0xFF,
// B = ((row >> 8) & 0x3F) | ((id >> 8) << 6). The one pair that would give
// white (id 1023, row 16383) is not used, so a picture never holds white.
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

struct PicturePixel {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const PicturePixel&) const = default;
};

struct PictureSpot {
    int id = 0;
    int row = 0;
    bool operator==(const PictureSpot&) const = default;
};

inline constexpr int kPictureIds = 1024;
inline constexpr int kPictureRows = 16384;

// True for the pairs that have a colour.
constexpr bool pictureSpotValid(int id, int row) {
    return id >= 0 && id < kPictureIds && row >= 0 && row < kPictureRows
           && !(id == kPictureIds - 1 && row == kPictureRows - 1);
}

constexpr PicturePixel encodePicturePixel(int id, int row) {
    return PicturePixel{static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(row & 0xFF),
                        static_cast<std::uint8_t>(((row >> 8) & 0x3F) | ((id >> 8) << 6))};
}

constexpr PictureSpot decodePicturePixel(PicturePixel p) {
    return PictureSpot{p.r | ((p.b >> 6) << 8), p.g | ((p.b & 0x3F) << 8)};
}

// Rows of R, G, B, A bytes (opaque) of a width x height picture whose every
// pixel names id and its row, or its column when byColumn is set.
inline std::vector<std::uint8_t> picturePixels(int id, int width, int height, bool byColumn = false) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PicturePixel p = encodePicturePixel(id, byColumn ? x : y);
            std::uint8_t* o = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
            o[0] = p.r;
            o[1] = p.g;
            o[2] = p.b;
            o[3] = 255;
        }
    }
    return rgba;
}

}  // namespace testsupport
