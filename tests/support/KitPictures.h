#pragma once
// Picture files for the GUI kit's tests, written at test time: PNG, 24- and
// 32-bit BMP and JPEG encodings of given pixels, and damaged files (cut
// short, or claiming a huge size).
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class PictureFormat { Png, Bmp24, Bmp32, Jpeg };

// The file bytes of a width x height picture given as rows of R, G, B, A
// bytes (24-bit BMP and JPEG drop the alpha).
std::vector<unsigned char> encodePicture(PictureFormat format, int width, int height,
                                         const std::vector<std::uint8_t>& rgba);
// Writes encodePicture into path; false when it cannot be written.
bool writePicture(const std::string& path, PictureFormat format, int width, int height,
                  const std::vector<std::uint8_t>& rgba);
// A 24-bit BMP whose header claims width x height pixels but holds no pixel data.
std::vector<unsigned char> bmpHeaderClaiming(std::int32_t width, std::int32_t height);

}  // namespace testsupport
