/*
 * Encodes RGBA pixels into PNG, BMP or JPEG bytes in memory with stb_image_write, which calls
 * append with each chunk of output. writePicture saves those bytes to a file. bmpHeaderClaiming
 * builds, by hand, a 54-byte BMP header that promises any size but is followed by no pixels.
 */
#include "tests/support/KitPictures.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <fstream>

namespace testsupport {

namespace {

// The stb writers call this for each piece of output, with context pointing at the vector being
// filled.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* p = static_cast<const unsigned char*>(data);
    out->insert(out->end(), p, p + size);
}

// BMP header fields are little-endian, so the low byte goes first.
void put16(std::vector<unsigned char>& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

std::vector<unsigned char> encodePicture(PictureFormat format, int width, int height,
                                         const std::vector<std::uint8_t>& rgba) {
    std::vector<unsigned char> out;
    std::vector<std::uint8_t> rgb;
    if (format == PictureFormat::Bmp24 || format == PictureFormat::Jpeg) {
        // Drops each fourth (alpha) byte; i + 3 < size skips a trailing incomplete pixel.
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        }
    }
    switch (format) {
    case PictureFormat::Png:
        // The row stride is width * 4 bytes, so rows are packed with no padding.
        stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4);
        break;
    case PictureFormat::Bmp24:
        stbi_write_bmp_to_func(append, &out, width, height, 3, rgb.data());
        break;
    case PictureFormat::Bmp32:
        stbi_write_bmp_to_func(append, &out, width, height, 4, rgba.data());
        break;
    case PictureFormat::Jpeg:
        stbi_write_jpg_to_func(append, &out, width, height, 3, rgb.data(), 100);
        break;
    }
    return out;
}

bool writePicture(const std::string& path, PictureFormat format, int width, int height,
                  const std::vector<std::uint8_t>& rgba) {
    const std::vector<unsigned char> bytes = encodePicture(format, width, height, rgba);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // An empty result means the encoder failed, but the file has still been created or truncated.
    return !bytes.empty() && static_cast<bool>(f);
}

std::vector<unsigned char> bmpHeaderClaiming(std::int32_t width, std::int32_t height) {
    std::vector<unsigned char> b{'B', 'M'};
    // The file size is only the 14-byte file header and the 40-byte info header.
    put32(b, 14 + 40);
    put32(b, 0);
    // The pixel data offset equals the file size, so the data would start exactly at the end of
    // the file.
    put32(b, 14 + 40);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    // A negative height is stored as its two's-complement bits.
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, 24);
    // Compression, image size, both resolutions and both colour counts are all zero.
    for (int i = 0; i < 6; ++i) {
        put32(b, 0);
    }
    return b;
}

}  // namespace testsupport
