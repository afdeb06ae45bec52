/*
 * Renders a graph of per-column heights into the bitmap's pixel memory as words of red, green,
 * blue and alpha, and fills the area under it or toward the middle row. The single-curve renderers
 * turn heights into 16-bit coverage columns and write them as alpha under the graph colour.
 * Premultiplying is left to the fills, or to premult when no fill follows. The multi-curve
 * renderers composite each curve over what earlier curves left. The three coverage columns,
 * slopeProfile, fillDepths and blockDepths are scratch shared by all renderers. Most drawing
 * methods return early unless ready() finds setSize and setDimension agreeing on one size.
 */
#include "Shared/ZMLib/GUI/Raster/ZMBufferAlpha.h"

#include "Platform/VSTGUI/PixelWords.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "the height and profile rows are 16-byte aligned");
static_assert(std::endian::native == std::endian::little,
              "pixels read as words hold red, green, blue, alpha from the low byte up");

namespace {

// Coverage sums saturate here, the largest value a 16-bit row holds; writers cap it to 255 when it
// becomes alpha.
constexpr int kMaxCoverage = 65535;

// ceil(2^24 / o) for o = 1 to 255 (entry 0 unused): for m up to 255,
// (m x entry o) >> 16 is (256 x m) div o exactly, as the error stays below
// 255 / 2^16 and a quotient that is no integer lies at least 1 / 255 below
// the next one.
constexpr std::array<std::uint32_t, 256> kInverse = [] {
    std::array<std::uint32_t, 256> r{};
    for (std::uint32_t o = 1; o < 256; ++o) {
        // For o = 3: (2^24 + 2) / 3 = 5592406, which is 2^24 / 3 rounded up.
        r[o] = ((1u << 24) + o - 1) / o;
    }
    return r;
}();

// Columns per block in fillBelow's rows.
constexpr std::size_t kRun = 8;

// Coverage writes: rows outside the accumulator and shares below 0 are left
// out.
void addCoverage(std::uint16_t* column, int rows, int row, int value) {
    // Adding saturates at kMaxCoverage instead of wrapping the 16-bit row; a value of 0 changes
    // nothing.
    if (row >= 0 && row < rows && value > 0) {
        column[row] = static_cast<std::uint16_t>(std::min(column[row] + value, kMaxCoverage));
    }
}

void setCoverage(std::uint16_t* column, int rows, int row, int value) {
    if (row >= 0 && row < rows) {
        // Overwrites the row, with the value clamped into 0 to kMaxCoverage.
        column[row] = static_cast<std::uint16_t>(std::clamp(value, 0, kMaxCoverage));
    }
}

float unitHeight(float h) {
    // For heights from the caller, NaN and infinities become 0, and the rest is kept within 0 to
    // 1.
    return std::isfinite(h) ? std::clamp(h, 0.f, 1.f) : 0.f;
}

float limitedRows(float h, float top) {
    // Like unitHeight, but bounded by top rows instead of 1.
    return std::isfinite(h) ? std::clamp(h, 0.f, top) : 0.f;
}

float limitedThickness(float t) {
    // The thickness tau is kept below 2, and non-finite values count as 0.
    return std::isfinite(t) ? std::clamp(t, 0.f, 1.99f) : 0.f;
}

// One tail's energy profile: shape(l) = l + tau x l x (1 - l).
float tailShape(float l, float tau) {
    // For l = 0.5 and tau = 1: 0.5 + 0.25 = 0.75; tau = 0 gives l itself.
    return l + tau * l * (1.f - l);
}

int cappedByte(float v) {
    // Truncates toward zero before clamping: 300.7 gives 255, and -3.2 gives 0.
    return std::clamp(static_cast<int>(v), 0, 255);
}

void premultiplyPixel(unsigned char* p) {
    // Divides by 256 through the shift, so c = a = 255 gives 254.
    const unsigned a = p[3];
    p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
    p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
    p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
}

// premultiplyPixel on a pixel read as one word (red in the low byte), for
// alpha a != 0; a pixel of alpha 0 stays. The products of red and of blue
// with a fit 16 bits each, so one multiplication serves both.
std::uint32_t premultipliedWord(std::uint32_t v) {
    const std::uint32_t a = v >> 24;
    const std::uint32_t redBlue = ((v & 0x00FF00FFu) * a >> 8) & 0x00FF00FFu;
    const std::uint32_t green = (((v >> 8) & 0xFFu) * a) & 0xFF00u;
    return a == 0 ? v : (redBlue | green | (v & 0xFF000000u));
}

using pixelwords::loadWords;
using pixelwords::Pairs;
using pixelwords::storeWords;
using pixelwords::Words;

// premultipliedWord on four pixels: each 16-bit lane holds one colour byte
// and takes its product with alpha, shifted down.
Words premultipliedWords(Words v) {
    const Words a = v >> 24;
    // Alpha is copied into both 16-bit halves of each pixel lane, so red in the low half and blue
    // in the high half are each multiplied by it in one step.
    const Pairs alpha = reinterpret_cast<Pairs>(a | a << 16);
    const Words redBlue = reinterpret_cast<Words>(reinterpret_cast<Pairs>(v & 0x00FF00FFu) * alpha >> 8);
    const Words green = reinterpret_cast<Words>(reinterpret_cast<Pairs>(v >> 8 & 0xFFu) * alpha >> 8);
    // clear marks the lanes whose alpha is 0; those keep their input word, as premultipliedWord
    // does.
    const Words clear = reinterpret_cast<Words>(a == 0);
    return (v & clear) | ((redBlue | green << 8 | (v & 0xFF000000u)) & ~clear);
}

// The colour bytes of a pixel word (red in the low byte) as they stay under
// a composite: (c x a div 256) x keep div 256 each, with a the pixel's alpha;
// the alpha byte 0. Red and blue share one multiplication, as each product
// fits 16 bits. Adding k x alpha div a' to such a byte never carries: the
// sum stays below 255.
std::uint32_t keptColour(std::uint32_t v, std::uint32_t keep) {
    const std::uint32_t a = v >> 24;
    // For c = 200, a = 128 and keep = 127: 200 x 128 >> 8 = 100, then 100 x 127 >> 8 = 49.
    const std::uint32_t redBlue = ((((v & 0x00FF00FFu) * a >> 8) & 0x00FF00FFu) * keep >> 8) & 0x00FF00FFu;
    const std::uint32_t green = (((v >> 8) & 0xFFu) * a >> 8) * keep >> 8;
    return redBlue | green << 8;
}

void setPixel(unsigned char* p, const CColor& colour, int alpha) {
    // Stores the colour as it is, not premultiplied, with the given alpha; the colour's own alpha
    // is ignored.
    p[0] = colour.red;
    p[1] = colour.green;
    p[2] = colour.blue;
    p[3] = static_cast<unsigned char>(alpha);
}

// The colour premultiplied by its own alpha.
void setPremultiplied(unsigned char* p, const CColor& colour) {
    const unsigned a = colour.alpha;
    p[0] = static_cast<unsigned char>((colour.red * a) >> 8);
    p[1] = static_cast<unsigned char>((colour.green * a) >> 8);
    p[2] = static_cast<unsigned char>((colour.blue * a) >> 8);
    p[3] = colour.alpha;
}

// A line pixel of alpha t under the fill colour: the fill behind the line,
// the result premultiplied by max(fill alpha, t).
void blendFill(unsigned char* p, const CColor& fill) {
    const unsigned t = p[3];
    // For t = 128 and fill red 255 of alpha 64 over line red 0: (128 x 255 + 0) / 256 = 127, times
    // 128 / 256 gives 63, with alpha 128.
    const unsigned a = std::max<unsigned>(fill.alpha, t);
    const unsigned char f[3] = {fill.red, fill.green, fill.blue};
    for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<unsigned char>((((256 - t) * f[k] + t * p[k]) / 256) * a / 256);
    }
    p[3] = static_cast<unsigned char>(a);
}

std::uint8_t gradientByte(std::uint8_t first, std::uint8_t second, int l) {
    // l runs from 0 to 255. l = 0 gives first, and l = 128 between 0 and 255 gives 127. l = 255
    // gives (first + 255 x second) >> 8, not second itself.
    return static_cast<std::uint8_t>(((256 - l) * first + l * second) >> 8);
}

CColor gradientEntry(const CColor& first, const CColor& second, int l) {
    return CColor{gradientByte(first.red, second.red, l), gradientByte(first.green, second.green, l),
                  gradientByte(first.blue, second.blue, l), gradientByte(first.alpha, second.alpha, l)};
}

// The column renderers keep three coverage columns: once the previous one is
// written, the current becomes the previous, the next the current, and the
// written one is cleared for reuse as the next by its renderer.
void shiftColumns(std::uint16_t*& prev, std::uint16_t*& cur, std::uint16_t*& next) {
    std::uint16_t* done = prev;
    prev = cur;
    cur = next;
    next = done;
}

}  // namespace

void draw_line_antialias(unsigned int* pixels, unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1,
                         unsigned char red, unsigned char green, unsigned char blue) {
    (void)pixels, (void)x0, (void)y0, (void)x1, (void)y1, (void)red, (void)green, (void)blue;
}

// ---- Set-up.

ZMBufferAlpha::ZMBufferAlpha(int width, int height, ZMFrame* frame) : bitmap(new ZMBitmap) {
    // With alpha last in memory, the words read here hold red in the low byte and alpha in the
    // high byte. heights holds width + 4 entries because renderers read heights[c + 1] for the
    // last column c.
    bitmap->setSize(frame, width, height, true);
    pixels = bitmap->memory();
    heights.assign(static_cast<std::size_t>(std::max(width, 0)) + 4, 0.f);
    setGraphColor(CColor{69, 196, 220, 255});
    setDimension(width, height);
}

ZMBufferAlpha::~ZMBufferAlpha() {
    // forget drops this object's reference to the bitmap, which views sharing it may still hold.
    bitmap->forget();
}

void ZMBufferAlpha::setDimension(int width, int height) {
    this->width = std::max(width, 0);
    const int h = std::max(height, 0);
    // The scratch columns are reallocated and cleared only when the height changes or after
    // deAllocHeightBuffers emptied them; a change of width alone keeps them.
    if (h != this->height || coverage[0].empty()) {
        this->height = h;
        for (std::vector<std::uint16_t>& column : coverage) {
            column.assign(static_cast<std::size_t>(rows()), 0);
        }
        slopeProfile.assign(static_cast<std::size_t>(rows()), 0.f);
    }
    // heights only grows here, so a narrower width keeps its longer vector.
    if (heights.size() < static_cast<std::size_t>(this->width) + 4) {
        heights.resize(static_cast<std::size_t>(this->width) + 4, 0.f);
    }
}

void ZMBufferAlpha::createInternBuffer() {
    // Resets every height to 0 and sizes heights to width + 4, which may also shrink it.
    heights.assign(static_cast<std::size_t>(width) + 4, 0.f);
}

void ZMBufferAlpha::deAllocHeightBuffers() {
    // Releasing these makes ready() false; the next setDimension sees coverage[0] empty and
    // reallocates them.
    for (std::vector<std::uint16_t>& column : coverage) {
        column = {};
    }
    slopeProfile = {};
}

void ZMBufferAlpha::initUseBmpData() {
    // This must follow every setSize, which may replace the surface and with it the memory that
    // pixels points to.
    pixels = bitmap->memory();
}

void ZMBufferAlpha::resize(CFrame* frame, int width, int height) {
    // The order matters: the surface is resized first, then its memory is fetched, then the
    // scratch is sized to match, so that ready() sees agreeing sizes.
    bitmap->setSize(frame, width, height, true);
    initUseBmpData();
    setDimension(width, height);
}

void ZMBufferAlpha::setGraphColor(CColor colour) {
    // setGraphColor stores the colour with alpha 0; the alpha of each line pixel is passed
    // separately, from coverage.
    prepareColor(colour);
    graphColor = colour;
}

void ZMBufferAlpha::prepareColor(CColor& colour) {
    colour.alpha = 0;
}

void ZMBufferAlpha::setFillColor(CColor colour, unsigned char alpha) {
    // This only stores the colour; fillGradient, built from it, changes only when setFillMode
    // switches to another mode.
    colour.alpha = alpha;
    fillColor = colour;
}

void ZMBufferAlpha::setFillColorRight(CColor colour, unsigned char alpha) {
    colour.alpha = alpha;
    fillColorRight = colour;
}

void ZMBufferAlpha::setFillMode(unsigned mode) {
    // Calling with the current mode keeps the old gradient, so colours or sizes set since then
    // take effect only after a change of mode.
    if (mode == gradientMode) {
        return;
    }
    gradientMode = mode;
    fillGradient.clear();
    const auto ramp = [this](int count) {
        fillGradient.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Entry i gets the fraction i / count x 255, truncated. Count 4 gives 0, 63, 127, 191,
            // so the last entry never reaches the right colour exactly.
            const int l = static_cast<int>(1.f / static_cast<float>(count) * static_cast<float>(i) * 255.f);
            fillGradient[static_cast<std::size_t>(i)] = gradientEntry(fillColor, fillColorRight, l);
        }
    };
    if (mode == kGradientColumns) {
        ramp(width);
    } else if (mode == kGradientRows && fillStyle == kFillToMiddle) {
        // The table is mirrored about row half. For height 6, half 3, entries 3, then 4 and 2,
        // then 5 and 1 get fractions 0, 85, 170. Rows 0 and 5 are then set to the right colour.
        // This branch depends on fillStyle at the time of the call.
        const int half = height / 2;
        fillGradient.resize(static_cast<std::size_t>(height));
        for (int i = 0; i < half; ++i) {
            const int l = static_cast<int>(1.f / static_cast<float>(half) * static_cast<float>(i) * 255.f);
            const CColor c = gradientEntry(fillColor, fillColorRight, l);
            fillGradient[static_cast<std::size_t>(half + i)] = c;
            fillGradient[static_cast<std::size_t>(half - i)] = c;
        }
        if (height > 0) {
            fillGradient.front() = fillColorRight;
            fillGradient.back() = fillColorRight;
        }
    } else if (mode == kGradientRows) {
        ramp(height);
    }
}

bool ZMBufferAlpha::ready() const {
    // True only when pixel memory exists, the bitmap has the buffer's width and height, all
    // scratch columns hold rows() entries and heights holds at least width + 4.
    const std::size_t r = static_cast<std::size_t>(rows());
    return pixels != nullptr && width > 0 && height > 0 && bitmap->getWidth() == width && bitmap->getHeight() == height
           && coverage[0].size() == r && coverage[1].size() == r && coverage[2].size() == r && slopeProfile.size() == r
           && heights.size() >= static_cast<std::size_t>(width) + 4;
}

bool ZMBufferAlpha::limitColumns(int& first, int& end) const {
    // Clamps the half-open range [first, end) to the image columns; it returns false when nothing
    // is left, e.g. for first 5 and end 3.
    first = std::max(first, 0);
    end = std::min(end, width);
    return first < end;
}

float ZMBufferAlpha::thicknessForPass() const {
    return limitedThickness(thickness);
}

float ZMBufferAlpha::rowHeight(float h) const {
    // Heights are in rows, clamped to 0 through height - 1, so int row indices stay in the image.
    return limitedRows(h, static_cast<float>(height - 1));
}

CColor ZMBufferAlpha::columnColour(int column) const {
    if (gradientMode == kGradientColumns && !fillGradient.empty()) {
        // Columns past the table clamp to its last entry, which covers a table built for a
        // narrower width.
        return fillGradient[std::min(static_cast<std::size_t>(column), fillGradient.size() - 1)];
    }
    return fillColor;
}

CColor ZMBufferAlpha::rowColour(int row, const CColor& fallback) const {
    if (gradientMode == kGradientRows && !fillGradient.empty()) {
        return fillGradient[std::min(static_cast<std::size_t>(row), fillGradient.size() - 1)];
    }
    return fallback;
}

// ---- Pixel operations.

void ZMBufferAlpha::composite(unsigned char* pixel, const CColor& colour, int alpha) {
    // Alpha 0 leaves the pixel untouched.
    if (alpha == 0) {
        return;
    }
    if (alpha > 0 && alpha < 256) {
        // The quotient K div o, K = k x alpha with its low 8 bits cleared,
        // taken by multiplying with kInverse.
        std::uint32_t in;
        std::memcpy(&in, pixel, 4);
        const auto al = static_cast<std::uint32_t>(alpha);
        // The new alpha o = alpha + (255 - alpha) x a / 256 is at least alpha and at most 255, so
        // it indexes kInverse. For a clear pixel under red 200 at alpha 128: o = 128, the kept
        // colour is 0, and (200 x 128 >> 8) x 131072 >> 16 = 200.
        const std::uint32_t o = al + ((255 - al) * (in >> 24) >> 8);
        const std::uint32_t inverse = kInverse[o];
        const auto quotient = [al, inverse](std::uint8_t k) { return (k * al >> 8) * inverse >> 16; };
        const std::uint32_t out =
            keptColour(in, 255 - al)
            + (quotient(colour.red) | quotient(colour.green) << 8 | quotient(colour.blue) << 16 | o << 24);
        std::memcpy(pixel, &out, 4);
        return;
    }
    // Alpha outside 1 to 255 takes this per-byte path, with the same formulas in int arithmetic
    // and colour bytes capped at 255.
    const int a = pixel[3];
    const int out = alpha + (255 - alpha) * a / 256;
    const int k[3] = {colour.red, colour.green, colour.blue};
    for (int i = 0; i < 3; ++i) {
        const int c = ((pixel[i] * a / 256) * (255 - alpha)) / 256 + ((k[i] * alpha) & ~0xFF) / out;
        pixel[i] = static_cast<unsigned char>(std::min(c, 255));
    }
    pixel[3] = static_cast<unsigned char>(out);
}

void ZMBufferAlpha::clearAlpha(int first, int end) {
    // Zeroes the colour and alpha of the clamped columns in every row.
    if (!ready() || !limitColumns(first, end)) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::memset(pixelAt(first, y), 0, static_cast<std::size_t>(end - first) * 4);
    }
}

void ZMBufferAlpha::premult(int first, int end) {
    if (!ready() || !limitColumns(first, end)) {
        return;
    }
    const auto count = static_cast<std::size_t>(end - first);
    for (int y = 0; y < height; ++y) {
        unsigned char* p = pixelAt(first, y);
        std::size_t x = 0;
        // Pixels go four at a time through vector words, and the remaining zero to three one by
        // one; both paths leave alpha-0 pixels as they are.
        for (; x + 4 <= count; x += 4) {
            storeWords(p + 4 * x, premultipliedWords(loadWords(p + 4 * x)));
        }
        for (; x < count; ++x) {
            std::uint32_t v;
            std::memcpy(&v, p + 4 * x, 4);
            v = premultipliedWord(v);
            std::memcpy(p + 4 * x, &v, 4);
        }
    }
}

void ZMBufferAlpha::premult(int column, int fromRow, int toRow) {
    if (!ready() || column < 0 || column >= width) {
        return;
    }
    // Rows [fromRow, toRow) are clamped to the image. Unlike the premult over columns, alpha-0
    // pixels get colour 0 here.
    for (int y = std::max(fromRow, 0); y < std::min(toRow, height); ++y) {
        premultiplyPixel(pixelAt(column, y));
    }
}

void ZMBufferAlpha::drawVertLine(int column, int y1, int y2, int alpha) {
    // Only the low byte counts: 256 becomes 0 and draws nothing, and 300 becomes 44.
    alpha &= 0xFF;
    if (!ready() || alpha == 0 || column < 0 || column >= width) {
        return;
    }
    // Both end rows are inclusive and may come in either order.
    for (int y = std::max(std::min(y1, y2), 0); y <= std::min(std::max(y1, y2), height - 1); ++y) {
        composite(pixelAt(column, y), graphColor, alpha);
    }
}

void ZMBufferAlpha::fillRect(CPoint from, CPoint to, CColor colour) {
    if (!ready() || colour.alpha == 0) {
        return;
    }
    // from is inclusive and to is exclusive, both clipped to the image; each pixel is composited
    // with the colour's own alpha.
    const CCoord x0 = std::max<CCoord>(from.x, 0), x1 = std::min<CCoord>(to.x, width);
    const CCoord y0 = std::max<CCoord>(from.y, 0), y1 = std::min<CCoord>(to.y, height);
    for (CCoord y = y0; y < y1; ++y) {
        for (CCoord x = x0; x < x1; ++x) {
            composite(pixelAt(static_cast<int>(x), static_cast<int>(y)), colour, colour.alpha);
        }
    }
}

void ZMBufferAlpha::lineTo(CPoint from, CPoint to) {
    // Draws only from left to right: from.x must be below to.x.
    if (!ready() || to.x <= from.x) {
        return;
    }
    const float g = static_cast<float>(to.y - from.y) / static_cast<float>(to.x - from.x);
    const int d = g > 0.f ? 1 : -1;
    const auto put = [this](CCoord x, CCoord y, int alpha) {
        if (y >= 0 && y < height) {
            composite(pixelAt(static_cast<int>(x), static_cast<int>(y)), graphColor, alpha);
        }
    };
    // Columns left of the image are walked over without drawing.
    const CCoord first = std::max<CCoord>(from.x, 0), end = std::min<CCoord>(to.x, width);
    float y = static_cast<float>(from.y) + g * static_cast<float>(first - from.x);
    for (CCoord x = first; x < end; ++x, y += g) {
        // r is y as a CCoord. u, the part of y above r scaled to 255, goes to row r + 1, and the
        // rest, v, goes to row r.
        const auto r = static_cast<CCoord>(y);
        const int u = static_cast<int>((y - static_cast<float>(r)) * 255.f);
        const int v = 255 - u;
        if (u != 0) {
            put(x, r + 1, u);
        }
        put(x, r, v);
        // Slopes steeper than 1 add more pairs of rows from r in the direction of the slope, one
        // per unit of |g| above 1. The walk also stops once it leaves the rows just outside the
        // image.
        if (std::fabs(g) > 1.f) {
            float left = g;
            for (CCoord k = 0;; ++k) {
                const CCoord row = r + k * d;
                if (row < -1 || row > height) {
                    break;  // every further pair lies outside too
                }
                put(x, row + 1, v);
                if (u != 0) {
                    put(x, row, u);
                }
                left -= static_cast<float>(d);
                if (!(std::fabs(left) > 1.f)) {
                    break;
                }
            }
        }
    }
}

void ZMBufferAlpha::plotLineWidth(int x, float y, int toX, float toY, float width) {
    (void)x, (void)y, (void)toX, (void)toY, (void)width;
}

// ---- Rendering the own heights.

void ZMBufferAlpha::transferBufferToImage() {
    if (!ready()) {
        return;
    }
    // Clearing first is needed, because writeColumn sets only rows with coverage and the fills
    // find the line by alpha above 0.
    std::memset(pixels, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // The line is drawn unpremultiplied when a fill follows, and fillBipolar or fillUnder
    // premultiply its pixels as they pass.
    drawBufferLineWidth2VARIANT(0, width);
    if (fillStyle == kFillToMiddle) {
        fillBipolar(0, width);
    } else if (fillStyle == kFillUnder) {
        fillUnder(0, width);
    }
}

void ZMBufferAlpha::writeColumn(const std::uint16_t* column, int x, bool premultiply) {
    // Each row with coverage is overwritten by the graph colour at alpha min(coverage, 255); rows
    // without coverage keep their pixel. lowest and highest bound the rows premultiplied
    // afterwards.
    int lowest = height, highest = -1;
    for (int y = 0; y < height; ++y) {
        if (column[y] != 0) {
            setPixel(pixelAt(x, y), graphColor, std::min<int>(column[y], 255));
            lowest = std::min(lowest, y);
            highest = y;
        }
    }
    if (premultiply && highest >= 0) {
        premult(x, lowest, highest + 1);
    }
}

void ZMBufferAlpha::compositeColumn(const std::uint16_t* column, int x) {
    // Composites instead of overwriting, so a curve lands over what earlier curves and fills left.
    for (int y = 0; y < height; ++y) {
        if (column[y] != 0) {
            composite(pixelAt(x, y), graphColor, std::min<int>(column[y], 255));
        }
    }
}

void ZMBufferAlpha::drawBufferLineWidth2VARIANT(int first, int end) {
    if (!ready() || !limitColumns(first, end)) {
        return;
    }
    const int n = rows();
    const float tau = thicknessForPass();
    const bool premultiply = fillStyle == kNoFill;
    // While column c is drawn, prev, cur and next hold columns c - 1, c and c + 1. Column c adds
    // to its own column, overwrites rows of c + 1 and adds to c - 1, which is then complete and
    // written.
    std::uint16_t* prev = coverage[0].data();
    std::uint16_t* cur = coverage[1].data();
    std::uint16_t* next = coverage[2].data();
    // Shares meant for column first - 1 go into prev at the first step and are dropped, as are
    // those for column end.
    std::fill_n(prev, n, 0);
    std::fill_n(cur, n, 0);
    for (int c = first; c < end; ++c) {
        const float a = rowHeight(heights[static_cast<std::size_t>(c)]);
        const float b = rowHeight(heights[static_cast<std::size_t>(c) + 1]);
        const float delta = b - a;
        // side shifts the spread rows. With tau below 0.98 they line up with the column's own
        // rows. Otherwise a rising segment puts them one row lower in the next column and one row
        // higher in the previous one, and a falling segment the reverse.
        const int side = tau < 0.98f ? 0 : (delta >= 0.f ? -1 : 1);
        // A flat segment starts at a with base a + 1 and strength 0, so it spreads nothing to its
        // neighbours; a rising segment starts at a, a falling one at b.
        float start = a, base = a + 1.f, t = 10.f, s = 0.f;  // flat
        if (delta > 0.f) {
            base = a;
            t = tau;
            s = 255.f;
        } else if (delta < 0.f) {
            start = b;
            t = -tau;
            s = 255.f;
        }
        std::fill_n(next, n, 0);
        int r = static_cast<int>(start);
        // partial is the share of row r above start: start 10.25 gives r = 10 and partial 191.
        const int partial = static_cast<int>((static_cast<float>(r) - start) * 255.f + 255.f);
        addCoverage(cur, n, r, partial);
        const float steep = std::fabs(delta);
        // left is the coverage still owed: the vertical span |delta| plus 1 + tau rows, in steps
        // of 255, less the partial row. delta 2 and tau 1 give 510 + 510 - 191 = 829.
        int left = static_cast<int>(steep * 255.f) + static_cast<int>(tau * 255.f + 255.f) - partial;
        ++r;
        if (left >= 256) {
            // spread grows from 0 at |delta| 1 to full strength at 2; flat segments have s = 0.
            const float spread = steep < 1.f ? 0.f : (steep < 2.f ? (steep - 1.f) * s : s);
            const float w = 1.f / (t + b - base);
            // e moves across the rows by w. Start 10.25, b 12.25 and tau 1 give w = 1/3 and e =
            // 0.25, 0.58, 0.92 for rows 11 to 13.
            float e = (static_cast<float>(r) - base) * w;
            // Each full row gets 255 in this column, e x spread in the next column and (1 - e) x
            // spread in the previous one. In the example, rows 11 to 13 get 255 and row 14 gets
            // the remaining 64.
            while (left > 255) {
                setCoverage(next, n, r + side, static_cast<int>(e * spread));
                addCoverage(prev, n, r - side, static_cast<int>((1.f - e) * spread));
                addCoverage(cur, n, r, 255);
                left -= 255;
                ++r;
                e += w;
            }
        }
        addCoverage(cur, n, r, left);
        // Column c - 1 has now also had its share from c, and is written.
        if (c > first) {
            writeColumn(prev, c - 1, premultiply);
        }
        shiftColumns(prev, cur, next);
    }
    // The last column is written after the loop, without any share from column end.
    writeColumn(prev, end - 1, premultiply);
}

void ZMBufferAlpha::fillUnder(int first, int end) {
    if (!ready() || !limitColumns(first, end)) {
        return;
    }
    // In each column, the clear rows from row 0 up to the first line pixel take the fill. The rows
    // where the line's alpha rises get the fill blended behind them, and the rest of the line is
    // only premultiplied.
    for (int x = first; x < end; ++x) {
        const CColor base = columnColour(x);
        int y = 0;
        for (; y < height && pixelAt(x, y)[3] == 0; ++y) {
            setPremultiplied(pixelAt(x, y), rowColour(y, base));
        }
        if (y == height) {
            continue;
        }
        // The whole rising stretch uses the colour of the first line row.
        const CColor met = rowColour(y, base);
        for (;; ++y) {
            unsigned char* p = pixelAt(x, y);
            const int t = p[3];
            blendFill(p, met);
            if (y + 1 >= height) {
                break;
            }
            // The walk stops at the line's peak. With alphas 80, 200, 255, 120, 0 from the first
            // line row, the rows with 80, 200 and 255 are blended and the row with 120 is
            // premultiplied.
            if (t >= pixelAt(x, y + 1)[3]) {
                for (int above = y + 1; above < height && pixelAt(x, above)[3] != 0; ++above) {
                    premultiplyPixel(pixelAt(x, above));
                }
                break;
            }
        }
    }
}

void ZMBufferAlpha::fillMiddleUp(int column) {
    // Rows from height / 2 - 1 up to the line get the fill: row 4 and above for height 10.
    fillTowardMiddle(column, +1, height / 2 - 1);
}

void ZMBufferAlpha::fillMiddleDown(int column) {
    // Rows from the line down to height / 2 - 2 get the fill: row 3 and below for height 10.
    fillTowardMiddle(column, -1, height / 2 - 2);
}

void ZMBufferAlpha::fillTowardMiddle(int column, int dir, int limit) {
    // The walk starts from the edge row in direction dir. Clear rows get the fill only from limit
    // on. From the line on, each row is blended if it lies from limit on and premultiplied
    // otherwise, until alpha stops rising; the rest of the line is then premultiplied.
    if (!ready() || column < 0 || column >= width) {
        return;
    }
    const CColor base = columnColour(column);
    // Rows from limit on in the walk's direction are filled.
    const auto filled = [dir, limit](int y) { return dir > 0 ? y >= limit : y <= limit; };
    const auto inside = [this](int y) { return y >= 0 && y < height; };
    int y = dir > 0 ? 0 : height - 1;
    for (; inside(y) && pixelAt(column, y)[3] == 0; y += dir) {
        if (filled(y)) {
            setPremultiplied(pixelAt(column, y), rowColour(y, base));
        }
    }
    for (; inside(y); y += dir) {
        unsigned char* p = pixelAt(column, y);
        const int t = p[3];
        if (filled(y)) {
            blendFill(p, rowColour(y, base));
        } else {
            premultiplyPixel(p);
        }
        if (!inside(y + dir)) {
            break;
        }
        // As in fillUnder, the walk stops at the line's peak.
        if (t >= pixelAt(column, y + dir)[3]) {
            for (int beyond = y + dir; inside(beyond) && pixelAt(column, beyond)[3] != 0; beyond += dir) {
                premultiplyPixel(pixelAt(column, beyond));
            }
            break;
        }
    }
}

void ZMBufferAlpha::fillBipolar(int first, int end) {
    if (!ready() || !limitColumns(first, end)) {
        return;
    }
    // Only the first run of line pixels from row 0 decides, by its alpha summed below middle and
    // at or above it. Alphas 50, 255, 100 on rows 4, 5, 6 of height 10 give below 50 and above
    // 355, so the fill goes up; a tie fills downward.
    const int middle = height / 2;
    for (int x = first; x < end; ++x) {
        int y = 0;
        while (y < height && pixelAt(x, y)[3] == 0) {
            ++y;
        }
        if (y == height) {
            continue;
        }
        int below = 0, above = 0;
        for (; y < height && pixelAt(x, y)[3] != 0; ++y) {
            (y < middle ? below : above) += pixelAt(x, y)[3];
        }
        if (below < above) {
            fillMiddleUp(x);
        } else {
            fillMiddleDown(x);
        }
    }
}

void ZMBufferAlpha::createTestBuffer() {
    // Fills heights with a test pattern that depends on testOffset, and renders it. It is a sine
    // plus blocks, dips and a ramp at fixed columns, which set writes only when they lie inside
    // the width.
    if (!ready()) {
        return;
    }
    const float p = testOffset;
    const int w = width;
    float* h = heights.data();
    const auto set = [w, h](int i, float v) {
        if (i < w) {
            h[i] = v;
        }
    };
    for (int i = 0; i < w; ++i) {
        h[i] = 0.47f * std::sin(static_cast<float>(i) * (113.04f * p + 6.28f) / static_cast<float>(w)) + 0.48f;
    }
    const float block[8] = {0.f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.97f};
    for (int k = 0; k < 8; ++k) {
        set(100 + k, block[k]);
    }
    for (int k = 0; k < 4; ++k) {
        set(200 + k, 0.3f);
    }
    for (int i = 0; i < w; ++i) {
        // The sine and the blocks are in 0 to 1 and are scaled to rows here; the dips and the ramp
        // set later are already in rows.
        h[i] *= static_cast<float>(height - 1);
    }
    // The entry after the last column repeats it, as the renderers read heights[c + 1].
    h[w] = h[w - 1];
    const float dips[4] = {22.4f, 22.3f, 22.02f, 22.01f};
    for (int k = 0; k < 4; ++k) {
        set(41 + k, dips[k]);
    }
    set(0, 30.f);
    float ramp = 30.3f + 2.5f * p;
    for (int i = 1; i <= 40; ++i) {
        set(i, ramp);
        ramp += 0.3f + 2.5f * p;
    }
    for (int i = 0; i < w; ++i) {
        h[i] += p;
    }
    transferBufferToImage();
}

// ---- Multi-curve renderers.

void ZMBufferAlpha::drawBufferLineWidth2Multi(int first, int end, float* curve) {
    // curve[0] belongs to the requested first column, even when clamping moves first. curve must
    // hold one entry beyond the last column drawn, since nv reads it.
    const int origin = first;
    if (curve == nullptr || !ready() || !limitColumns(first, end)) {
        return;
    }
    const int n = rows();
    const float top = static_cast<float>(height);
    float* p = slopeProfile.data();
    std::uint16_t* prev = coverage[0].data();
    std::uint16_t* cur = coverage[1].data();
    std::uint16_t* next = coverage[2].data();
    std::fill_n(prev, n, 0);
    std::fill_n(cur, n, 0);
    for (int c = first; c < end; ++c) {
        // Curve values are in rows, clamped to 0 through height.
        const float cv = limitedRows(curve[c - origin], top);
        const float nv = limitedRows(curve[c - origin + 1], top);
        const int j = static_cast<int>(cv);
        const float f = cv - static_cast<float>(j);
        const float e = std::fabs(nv - cv);
        const int up = static_cast<int>(f * 255.f);
        const int down = static_cast<int>(255.f - f * 255.f);
        int k = 0;
        // slopeProfile falls from min(e, 1) by 1 / e per row down to a final 0, with k kept within
        // rows() - 1. e = 2.5 gives 1, 0.6, 0.2, 0 with k = 3. e below 1 / 255 leaves k at 0 and
        // no profile.
        if (static_cast<int>(e * 255.f) != 0) {
            p[0] = std::min(e, 1.f);
            while (k + 1 < n - 1 && p[k] - 1.f / e > 0.f) {
                p[k + 1] = p[k] - 1.f / e;
                ++k;
            }
            ++k;
            p[k] = 0.f;
        }
        std::fill_n(next, n, 0);
        int left = static_cast<int>(e * 255.f);
        // Rising: row j gets 1 - f of 255, and the span plus f fills rows upward from j + 1. The
        // profile, shifted by f between its entries, adds to the previous column above j and
        // overwrites rows of the next column in reverse order.
        if (nv >= cv) {
            addCoverage(cur, n, j, down);
            left += up;
            int r = j + 1;
            for (; left > 255; left -= 255, ++r) {
                addCoverage(cur, n, r, 255);
            }
            addCoverage(cur, n, r, left);
            for (int q = k; q >= 1; --q) {
                addCoverage(prev, n, j + q, static_cast<int>(255.f * (p[q] + (p[q - 1] - p[q]) * f)));
                setCoverage(next, n, j + q, static_cast<int>(255.f * (p[k - q] + (p[k - q + 1] - p[k - q]) * f)));
            }
            addCoverage(prev, n, j, e <= 1.f ? static_cast<int>(static_cast<float>(down) * e) : down);
        } else {
            addCoverage(cur, n, j + 1, up);
            left += down;
            int r = j;
            for (; left > 255; left -= 255, --r) {
                addCoverage(cur, n, r, 255);
            }
            addCoverage(cur, n, r, left);
            const int jn = static_cast<int>(nv);
            const float fn = nv - static_cast<float>(jn);
            for (int q = k; q >= 1; --q) {
                setCoverage(next, n, jn + q, static_cast<int>(255.f * (p[q] + (p[q - 1] - p[q]) * fn)));
                addCoverage(prev, n, jn + q, static_cast<int>(255.f * (p[k - q] + (p[k - q + 1] - p[k - q]) * fn)));
            }
            const int edge = static_cast<int>(255.f - fn * 255.f);
            setCoverage(next, n, jn, e < 1.f ? static_cast<int>(static_cast<float>(edge) * e) : edge);
        }
        // Column c - 1 is complete and is composited over the image.
        if (c > first) {
            compositeColumn(prev, c - 1);
        }
        shiftColumns(prev, cur, next);
    }
    compositeColumn(prev, end - 1);
}

int ZMBufferAlpha::tail(float slope, float level, float thickness, int edge, int column, std::uint16_t* into) {
    // Writes one side of the line's soft edge outward from the row of level: upward from row m + 1
    // for a positive slope, otherwise downward from row m. Each step spreads strength tailShape(l)
    // over two rows by the fraction w of level, with l falling from l0 by 1 / |slope| per step.
    // Rows go to into when it is given, otherwise straight to the pixels of column. The result is
    // one row past the highest row written going up, or one below the lowest going down, but not
    // below 0.
    const float tau = limitedThickness(thickness);
    const float a = std::isfinite(slope) ? slope : 0.f;
    const float g = a == 0.f ? 0.0001f : std::fabs(a);
    // l0 is tau below slope 1, 1 from slope 3 on, and linear between: tau 0.5 at slope 2 gives
    // 0.75.
    const float l0 = g < 1.f ? tau : (g >= 3.f ? 1.f : tau + (1.f - tau) * (g - 1.f) / 2.f);
    const float b = rowHeight(level);
    const int m = static_cast<int>(b);
    // w is the part of level above row m, in 255ths; edge adds the line's own value to the first
    // row.
    const float w = (b - static_cast<float>(m)) * 255.f;
    const int limit = height;
    int written[2] = {0, 0};  // the values of the last pair, lower and upper row
    const auto write = [&](int row, int value) {
        if (into != nullptr) {
            into[row] = static_cast<std::uint16_t>(value);
        } else {
            setPixel(pixelAt(column, row), graphColor, value);
        }
    };
    float s = tailShape(l0, tau);
    if (a > 0.f) {
        if (m + 1 >= limit) {
            // At the top row nothing is written, and m + 2 is returned.
            return m + 2;
        }
        write(m + 1, cappedByte(static_cast<float>(edge) + s * (255.f - w)));
        int topmost = m + 1;
        if (m + 2 < limit) {
            written[1] = cappedByte(s * w);
            write(m + 2, written[1]);
            topmost = m + 2;
            // Steps continue while l stays above 0: l0 0.75 at slope 2 gives l = 0.25 at k = 1 and
            // stops at k = 2, which is one more pair of rows. Each lower row of a pair adds its
            // new share to the upper share written by the step before.
            for (int k = 1;; ++k) {
                const float l = l0 - static_cast<float>(k) / g;
                if (!(l > 0.f) || m + 2 + k >= limit) {
                    break;
                }
                s = tailShape(l, tau);
                write(m + 1 + k, std::min(written[1] + static_cast<int>(s * (255.f - w)), 255));
                written[1] = cappedByte(s * w);
                write(m + 2 + k, written[1]);
                topmost = m + 2 + k;
            }
        }
        return topmost + 1;
    }
    if (m < 0 || m >= limit) {
        return std::max(m - 1, 0);
    }
    // Going down, the roles of w and 255 - w swap: row m takes s x w, and row m - 1 takes s x (255
    // - w).
    write(m, cappedByte(static_cast<float>(edge) + s * w));
    int lowest = m;
    if (m - 1 >= 0) {
        written[0] = cappedByte(s * (255.f - w));
        write(m - 1, written[0]);
        lowest = m - 1;
        for (int k = 1;; ++k) {
            const float l = l0 - static_cast<float>(k) / g;
            if (!(l > 0.f) || m - 1 - k < 0) {
                break;
            }
            s = tailShape(l, tau);
            write(m - k, std::min(written[0] + static_cast<int>(s * w), 255));
            written[0] = cappedByte(s * (255.f - w));
            write(m - 1 - k, written[0]);
            lowest = m - 1 - k;
        }
    }
    return std::max(lowest - 1, 0);
}

int ZMBufferAlpha::energyGradientMulti(float slope, float level, int, int, int rows, float thickness, int edge) {
    // The two unnamed parameters are unused: the tail overwrites the rows it reaches in
    // coverage[0].
    if (!ready() || rows < 1) {
        return 0;
    }
    return tail(slope, level, thickness, edge, 0, coverage[0].data());
}

int ZMBufferAlpha::energyGradient(float slope, float level, int column, int imageWidth, int imageHeight,
                                  float thickness, int edge) {
    // imageWidth and imageHeight only need to be positive; the tail overwrites pixels of the image
    // column as the graph colour with straight alpha.
    if (!ready() || column < 0 || column >= width || imageWidth < 1 || imageHeight < 1) {
        return 0;
    }
    return tail(slope, level, thickness, edge, column, nullptr);
}

void ZMBufferAlpha::updateImageMulti(int first, int end, float* curve) {
    // As in drawBufferLineWidth2Multi, curve[0] belongs to the requested first column; here curve
    // values are in 0 to 1 and are scaled to rows.
    const int origin = first;
    if (curve == nullptr || !ready() || !limitColumns(first, end)) {
        return;
    }
    const float scale = static_cast<float>(height - 1);
    const float tau = thicknessForPass();
    std::uint16_t* column = coverage[0].data();
    // With one fill colour for the whole image the flat part under each
    // column (untouched by its line) is painted afterwards, row by row.
    const bool flatFill = fillStyle == kFillUnder && gradientMode != kGradientRows
                          && (gradientMode != kGradientColumns || fillGradient.empty());
    if (flatFill) {
        // For each drawn column, fillDepths holds the first covered row, below which fillBelow
        // paints.
        fillDepths.assign(static_cast<std::size_t>(end - first), 0);
    }
    float current = unitHeight(curve[first - origin]) * scale;
    float previous = current;
    // The column is clear but for the rows the last one wrote.
    std::fill_n(column, rows(), 0);
    int writtenFrom = 0, writtenTo = 0;
    for (int i = first; i < end; ++i) {
        // The last image column reuses its own value as the next one; otherwise curve needs one
        // entry past the last column drawn.
        const float next = i == width - 1 ? current : unitHeight(curve[i + 1 - origin]) * scale;
        std::fill(column + writtenFrom, column + writtenTo, 0);
        // current 10.25 gives r = 10 and f = 63.75: row 11 gets 63 and row 10 gets 191 before the
        // tails.
        const int r = static_cast<int>(current);
        const float f = (current - static_cast<float>(r)) * 255.f;
        if (r + 1 < height) {
            column[r + 1] = static_cast<std::uint16_t>(static_cast<int>(f) & 0xFF);
        }
        column[r] = static_cast<std::uint16_t>(static_cast<int>(255.f - f));
        // rise and fall take the steeper neighbour on each side. The 0.001 floors make one tail go
        // up and one go down even at a peak or a dip.
        float rise = std::max(previous - current, next - current);
        float fall = std::min(previous - current, next - current);
        rise = rise > 0.f ? rise : 0.001f;
        fall = fall < 0.f ? fall : -0.001f;
        // Both tails overwrite rows of column, starting at the line rows with the line's own value
        // as edge; their results bound the rows composited below.
        const int above = tail(rise, current, tau, static_cast<int>(f), 0, column);
        const int top = std::min(above, height - 1);
        const int bottom = tail(fall, current, tau, static_cast<int>(255.f - f), 0, column);
        // The tails wrote rows bottom to above - 1 at most, the line rows r
        // and r + 1 among them.
        writtenFrom = bottom;
        writtenTo = std::min(above + 1, rows());
        // Rows from bottom up to top - 1 are composited, with only their low byte as alpha.
        for (int y = bottom; y < top; ++y) {
            const int v = column[y] & 0xFF;
            if (v != 0) {
                composite(pixelAt(i, y), graphColor, v);
            }
        }
        // For a flat fill, the rows under the first covered row are left to fillBelow, and
        // fillEdge mixes the edge rows from that depth up now.
        if (flatFill) {
            const int depth = clearDepth(column, bottom);
            fillDepths[static_cast<std::size_t>(i - first)] = depth;
            fillEdge(i, depth, fillColor);
        } else if (fillStyle == kFillUnder) {
            fillUnderMulti(i);
        }
        previous = current;
        current = next;
    }
    // fillBelow runs after the last column, as it paints all recorded depths row by row.
    if (flatFill && fillColor.alpha > 0) {
        fillBelow(first, fillColor);
    }
}

int ZMBufferAlpha::clearDepth(const std::uint16_t* cover, int from) const {
    // Returns the first row from from on that has coverage, or height when none has.
    int y = from;
    while (y < height && cover[y] == 0) {
        ++y;
    }
    return y;
}

void ZMBufferAlpha::fillBelow(int first, const CColor& colour) {
    // The composite of one constant colour depends on the pixel's alpha a
    // through the new alpha o and the quotients (k x al with its low 8 bits
    // cleared) div o alone: both are tabled for every a once per call, as
    // the bytes of one word that the rest of the colour bytes is added to.
    if (colour.alpha == 0) {
        return;  // paints nothing
    }
    const std::int32_t* depths = fillDepths.data();
    const std::uint32_t al = colour.alpha, keep = 255 - al;
    const std::uint32_t k[3] = {(colour.red * al) & ~0xFFu, (colour.green * al) & ~0xFFu, (colour.blue * al) & ~0xFFu};
    std::array<std::uint32_t, 256> added;
    for (std::uint32_t a = 0; a < 256; ++a) {
        // Entry a holds the new alpha o for a pixel of alpha a in its high byte, and each quotient
        // (k with its low 8 bits cleared) div o in its own byte. paint adds keptColour, as
        // composite does.
        const std::uint32_t o = al + (keep * a >> 8);
        added[a] = (k[0] / o) | (k[1] / o) << 8 | (k[2] / o) << 16 | o << 24;
    }
    const auto paint = [&](std::uint32_t in) { return keptColour(in, keep) + added[in >> 24]; };
    // Below the curves most pixels equal their neighbours (clear, or the
    // fills of the curves drawn before): the last result is kept by value,
    // also as a pair of pixels.
    constexpr std::uint64_t kPair = 0x100000001ull;
    // The cache starts primed with the result for a clear pixel.
    std::uint32_t lastIn = 0, lastOut = paint(0);
    std::uint64_t lastInPair = 0, lastOutPair = lastOut * kPair;
    const auto result = [&](std::uint32_t in) {
        if (in != lastIn) {
            lastIn = in;
            lastOut = paint(in);
            lastInPair = in * kPair;
            lastOutPair = lastOut * kPair;
        }
        return lastOut;
    };
    // The shallowest and the deepest depth of each aligned block of kRun
    // columns.
    const std::size_t columns = fillDepths.size();
    blockDepths.resize((columns + kRun - 1) / kRun * 2);
    // Blocks are counted from index 0 of fillDepths, i.e. from column first, not from image column
    // 0.
    for (std::size_t x = 0; x < columns; ++x) {
        std::int32_t* d = blockDepths.data() + x / kRun * 2;
        d[0] = x % kRun == 0 ? depths[x] : std::min(d[0], depths[x]);
        d[1] = x % kRun == 0 ? depths[x] : std::max(d[1], depths[x]);
    }
    // The columns under row y shrink as y grows: lo and hi bound them.
    std::size_t lo = 0, hi = columns;
    // Depths never exceed height, so by row height every column is done and the loop ends.
    for (std::int32_t y = 0;; ++y) {
        // lo and hi trim the columns already done at both ends; done columns in between are
        // skipped by their depth checks.
        while (lo < hi && depths[lo] <= y) {
            ++lo;
        }
        while (hi > lo && depths[hi - 1] <= y) {
            --hi;
        }
        if (lo == hi) {
            break;
        }
        unsigned char* row = pixelAt(first, y);
        const auto single = [&](std::size_t x) {
            if (depths[x] > y) {
                std::uint32_t in;
                std::memcpy(&in, row + 4 * x, 4);
                const std::uint32_t out = result(in);
                std::memcpy(row + 4 * x, &out, 4);
            }
        };
        std::size_t x = lo;
        // Columns before the next block boundary go one at a time.
        for (; x < hi && x % kRun != 0; ++x) {
            single(x);
        }
        // Blocks under the curve in every column go by pairs of pixels.
        for (; x + kRun <= hi; x += kRun) {
            const std::int32_t* d = blockDepths.data() + x / kRun * 2;
            if (d[1] <= y) {
                continue;  // the curve runs below this row in every column
            }
            // Some columns in this block are done, so each column is checked on its own.
            if (d[0] <= y) {
                for (std::size_t k = 0; k < kRun; ++k) {
                    single(x + k);
                }
                continue;
            }
            unsigned char* p = row + 4 * x;
            for (std::size_t k = 0; k < kRun; k += 2, p += 8) {
                std::uint64_t two;
                std::memcpy(&two, p, 8);
                // Two pixels equal to the last pair read take the stored output pair without a
                // lookup.
                if (two == lastInPair) {
                    two = lastOutPair;
                } else {
                    const std::uint64_t low = result(static_cast<std::uint32_t>(two));
                    two = low | std::uint64_t{result(static_cast<std::uint32_t>(two >> 32))} << 32;
                }
                std::memcpy(p, &two, 8);
            }
        }
        // Columns after the last whole block go one at a time.
        for (; x < hi; ++x) {
            single(x);
        }
    }
}

void ZMBufferAlpha::fillUnderMulti(int column) {
    // Composites the fill under one column's curve over what is there, in rows 0 up to the first
    // covered row, then blends the curve's rising edge with fillEdge.
    if (!ready() || column < 0 || column >= width) {
        return;
    }
    const std::uint16_t* cover = coverage[0].data();
    const CColor base = columnColour(column);
    // Below the curve most pixels equal the one beneath them (clear, or the
    // fills of the curves drawn before): a pixel equal to the one composited
    // last, under the same colour, takes its result without dividing again.
    std::uint32_t lastIn = 0, lastOut = 0;
    CColor lastColour{0, 0, 0, 0};
    const auto paintBelow = [&](unsigned char* p, const CColor& c) {
        std::uint32_t in;
        std::memcpy(&in, p, 4);
        if (in == lastIn && c == lastColour) {
            std::memcpy(p, &lastOut, 4);
            return;
        }
        composite(p, c, c.alpha);
        lastIn = in;
        lastColour = c;
        std::memcpy(&lastOut, p, 4);
    };
    const int y = clearDepth(cover, 0);
    // One row is width x 4 bytes, so p moves one row per step.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4;
    unsigned char* p = pixelAt(column, 0);
    // With a row gradient, each row uses its own colour and fully transparent entries are skipped;
    // otherwise the column's colour is used, and the rows are skipped entirely when it is
    // transparent.
    if (gradientMode == kGradientRows && !fillGradient.empty()) {
        for (int row = 0; row < y; ++row, p += stride) {
            const CColor c = rowColour(row, base);
            if (c.alpha > 0) {
                paintBelow(p, c);
            }
        }
    } else if (base.alpha > 0) {
        for (int row = 0; row < y; ++row, p += stride) {
            paintBelow(p, base);
        }
    }
    // fillEdge runs even when the fill is transparent, as the line's own coverage still gives
    // alpha.
    fillEdge(column, y, base);
}

void ZMBufferAlpha::fillEdge(int column, int from, const CColor& base) {
    // From row from upward, while coverage strictly rises and up to and including the peak row,
    // each row is composited with a mix of line and fill colour at alpha max(fill alpha,
    // coverage).
    const std::uint16_t* cover = coverage[0].data();
    for (int y = from; y < height; ++y) {
        const int v = std::min<int>(cover[y], 255);
        const CColor c = rowColour(y, base);
        const int alpha = std::max<int>(c.alpha, v);
        if (alpha != 0) {
            const float rest = 1.f - static_cast<float>(v) / 255.f;
            // The weight leans quickly toward the line colour: v = 128 gives 255 - 63.25,
            // truncated to 191, so red is (191 x line + 65 x fill) >> 8.
            const int weight = static_cast<int>(255.f - rest * rest * 255.f);
            const auto mix = [weight](std::uint8_t line, std::uint8_t fill) {
                return static_cast<std::uint8_t>((weight * line + (256 - weight) * fill) >> 8);
            };
            const CColor mixed{mix(graphColor.red, c.red), mix(graphColor.green, c.green), mix(graphColor.blue, c.blue),
                               0};
            composite(pixelAt(column, y), mixed, alpha);
        }
        // Stops after the row whose next row has no higher coverage, or at the top row.
        if (y + 1 >= height || !(cover[y] < cover[y + 1])) {
            break;
        }
    }
}

// ---- Alternative renderers.

void ZMBufferAlpha::drawBufferLineWidth2Single(int first, int end) {
    if (!ready() || !limitColumns(first, end)) {
        return;
    }
    const int n = rows();
    const float tau = thicknessForPass();
    const bool premultiply = fillStyle == kNoFill;
    std::uint16_t* prev = coverage[0].data();
    std::uint16_t* cur = coverage[1].data();
    std::uint16_t* next = coverage[2].data();
    std::fill_n(prev, n, 0);
    std::fill_n(cur, n, 0);
    // A ramp of strength hs falling by step per row from row `from` in the
    // direction dir, sampled between two rows: the first row gets hs x near,
    // each further one u x near + (the previous u) x (1 - near), the last the
    // previous u x (1 - near).
    const auto ramp = [n](std::uint16_t* column, int from, int dir, float hs, float step, float near) {
        addCoverage(column, n, from, static_cast<int>(hs * near));
        float before = hs;
        int row = from + dir;
        for (float u = hs - step; u > 0.f; u -= step, row += dir) {
            addCoverage(column, n, row, static_cast<int>(u * near + before * (1.f - near)));
            before = u;
        }
        addCoverage(column, n, row, static_cast<int>(before * (1.f - near)));
    };
    for (int c = first; c < end; ++c) {
        const float d = rowHeight(heights[static_cast<std::size_t>(c)]);
        const float dNext = rowHeight(heights[static_cast<std::size_t>(c) + 1]);
        const float delta = dNext - d;
        const int j = static_cast<int>(d);
        const float f = d - static_cast<float>(j);
        const float g = std::fabs(delta);
        // hs, the ramps' strength, grows by 255 / 3.5 per unit of slope up to 255 at slope 3.5,
        // scaled by tau.
        const float hs = tau * (g < 3.5f ? g * 72.85715f : 255.f);
        // run is the coverage the column itself gets: 510 up to slope 2, then slope x 255, plus
        // hs.
        const int run = static_cast<int>((g > 2.f ? g * 255.f : 510.f) + hs);
        // The ramps fall by 255 / (g + 1) per row.
        const float step = 255.f / (g + 1.f);
        std::fill_n(next, n, 0);
        // Rising, with slope 1, tau 1 and f 0.25: hs is 72.86 and run 582. Row j gets 191, row j +
        // 1 the remaining 391 and row j + 2 a further 136, all capped to 255 when written.
        if (delta >= 0.f) {
            const int low = static_cast<int>((1.f - f) * 255.f);
            addCoverage(cur, n, j, low);
            const int rest = run - low;
            addCoverage(cur, n, j + 1, rest);
            for (int v = rest - 255, row = j + 2; v > 0; v -= 255, ++row) {
                addCoverage(cur, n, row, v);
            }
            const int jd = static_cast<int>(dNext);
            // The next column's ramp runs down from its own row, and the previous column's ramp
            // runs up from row j.
            ramp(next, jd, -1, hs, step, dNext - static_cast<float>(jd));
            ramp(prev, j, +1, hs, step, 1.f - f);
        } else {
            const int high = static_cast<int>(f * 255.f);
            addCoverage(cur, n, j + 2, high);
            addCoverage(cur, n, j + 1, 255);
            const int rest = run - high - 255;
            addCoverage(cur, n, j, rest);
            int lowest = j, lowestValue = rest;
            for (int v = rest - 255, row = j - 1; v > 0; v -= 255, --row) {
                addCoverage(cur, n, row, v);
                lowest = row;
                lowestValue = v;
            }
            ramp(next, lowest, +1, hs, step, static_cast<float>(std::min(lowestValue, 255)) / 255.f);
            ramp(prev, j + 2, -1, hs, step, f);
        }
        if (c > first) {
            writeColumn(prev, c - 1, premultiply);
        }
        shiftColumns(prev, cur, next);
    }
    writeColumn(prev, end - 1, premultiply);
}

void ZMBufferAlpha::updateImage(int first, int end) {
    // Draws from heights straight into the pixels, over what is already there, and neither clears
    // nor fills. The two line rows only raise alpha, both tails then overwrite their rows, and
    // with no fill the rows between the tails are premultiplied.
    if (!ready() || !limitColumns(first, end)) {
        return;
    }
    const float scale = static_cast<float>(height - 1);
    const float tau = thicknessForPass();
    const auto at = [this, scale](int i) { return unitHeight(heights[static_cast<std::size_t>(i)]) * scale; };
    // previous starts at the column left of first, or at column 0's own height when first is 0.
    float previous = at(first > 0 ? first - 1 : 0);
    for (int i = first; i < end; ++i) {
        const float current = at(i);
        const float next = i == width - 1 ? current : at(i + 1);
        const int r = static_cast<int>(current);
        const float f = (current - static_cast<float>(r)) * 255.f;
        const int upper = static_cast<int>(f), lower = static_cast<int>(255.f - f);
        // A line row is written only when it raises that pixel's alpha.
        if (r + 1 < height && pixelAt(i, r + 1)[3] < upper) {
            setPixel(pixelAt(i, r + 1), graphColor, upper);
        }
        if (pixelAt(i, r)[3] < lower) {
            setPixel(pixelAt(i, r), graphColor, lower);
        }
        const float rise = std::max({previous - current, next - current, 0.001f});
        const float fall = std::min({previous - current, next - current, -0.001f});
        const int top = tail(rise, current, tau, upper, i, nullptr);
        const int bottom = tail(fall, current, tau, lower, i, nullptr);
        if (fillStyle == kNoFill) {
            // The tails' results bound the rows premultiplied: bottom up to top - 1.
            premult(i, bottom, top);
        }
        previous = current;
    }
}
