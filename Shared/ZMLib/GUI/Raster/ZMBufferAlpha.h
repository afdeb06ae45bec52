#pragma once
// An anti-aliased curve renderer. A curve is one height per pixel column;
// the renderer draws it into an RGBA image (bytes red, green, blue, alpha in
// memory, premultiplied once finished) whose pixels carry their exact
// coverage in the alpha byte: a line of adjustable extra thickness, and
// optionally the area under the curve, or between the curve and the middle
// row, in a flat colour or a gradient. It walks the columns once,
// accumulating each column's per-row coverage (255 per full pixel) in three
// rotating columns of H + 3 rows, and spreads the coverage of steep parts to
// the neighbouring columns.
//
// Image row 0 is the bottom row on screen and heights grow upward: the views
// copy the image mirrored (ZMBitmap::drawInView). Pixel (x, y) lies at byte
// (y x W + x) x 4 of the bitmap surface's memory.
//
// Besides the renderer of the own heights (transferBufferToImage) there are
// two that draw curves from a caller's array and composite them over what the
// image holds, so that several curves overlay (the cable view uses them), and
// two alternative renderers of the own heights.
//
// Compositing (painting colour k with alpha al onto a pixel of alpha a and
// colour byte c), in integers, left to right: a' = al + (255 - al) x a div
// 256, c' = ((c x a div 256) x (255 - al)) div 256 + (k x al with its low 8
// bits cleared) div a'.
//
// Bad input stays inside the image: heights are limited to the image (not
// finite: 0), the thickness to 0 to 1.99 in every pass, column and row ranges
// to the image, and coverage rows to the H + 3 accumulator rows. Without
// pixel memory, or while W and H differ from the bitmap's size, nothing is
// drawn.
#include "Shared/ZMLib/GUI/Raster/ZMBitmap.h"

#include <cstdint>
#include <vector>

class ZMFrame;

class ZMBufferAlpha {
public:
    // Fill styles.
    static constexpr std::int32_t kNoFill = 0;
    static constexpr std::int32_t kFillUnder = 1;
    static constexpr std::int32_t kFillToMiddle = 2;
    // Gradient modes: one colour per column, one per row.
    static constexpr std::uint32_t kGradientColumns = 1;
    static constexpr std::uint32_t kGradientRows = 2;

    // [main] A bitmap of width x height on the frame (alpha last, opaque
    // black), its pixel memory, zeroed heights, the default graph colour
    // (69, 196, 220); the fill colours start as the graph colour at alpha 0.
    ZMBufferAlpha(int width, int height, ZMFrame* frame);
    // [main] Frees the buffers and deletes the bitmap.
    virtual ~ZMBufferAlpha();
    ZMBufferAlpha(const ZMBufferAlpha&) = delete;
    ZMBufferAlpha& operator=(const ZMBufferAlpha&) = delete;

    // [main] Sets W; when the height differs from H, sets H and replaces the
    // three coverage columns and the slope profile. Heights shorter than W +
    // 4 entries grow (zeroed); nothing else changes with W.
    void setDimension(int width, int height);
    // [main] The heights become W + 4 zeroed entries.
    void createInternBuffer();
    // [main] Frees the coverage columns and the slope profile.
    void deAllocHeightBuffers();
    // [main] Takes the bitmap surface's pixel memory again (null without a
    // surface).
    void initUseBmpData();
    // [main] Resizes the image as the views do: the bitmap's surface on the
    // frame (a new one, opaque black, when the size changes), its pixel
    // memory, then setDimension.
    void resize(CFrame* frame, int width, int height);

    // [main] Red, green and blue; the stored alpha byte is 0.
    void setGraphColor(CColor colour);
    // [any] Sets the colour's alpha to 0.
    void prepareColor(CColor& colour);
    // [main] The flat fill colour (the gradient's first colour) and the
    // gradient's other end, each with the alpha given.
    void setFillColor(CColor colour, unsigned char alpha);
    void setFillColorRight(CColor colour, unsigned char alpha);
    // [main] Builds the fill gradient from the colours and the size of this
    // moment: mode 1, W entries from the fill colour (column 0) toward the
    // second one; mode 2 with fill style 2, H entries with the fill colour on
    // the middle row H div 2 and the second one on the top and bottom rows;
    // mode 2 with another style, H entries as mode 1 over the rows; other
    // modes, none. The current mode again changes nothing, even after the
    // colours changed. A gradient shorter than the image (it grew since) lends
    // its last entry to the columns or rows past its end.
    void setFillMode(unsigned mode);

    // [main] Renders the whole image from the heights: cleared, the line,
    // then the fill of the fill style.
    void transferBufferToImage();
    // [main] The line of columns first to end - 1, each pixel the graph colour
    // with its coverage as alpha; premultiplied with fill style 0.
    void drawBufferLineWidth2VARIANT(int first, int end);
    // [main] The fills; each premultiplies the line pixels it meets.
    void fillUnder(int first, int end);
    void fillMiddleUp(int column);
    void fillMiddleDown(int column);
    // [main] Per column: fillMiddleUp when the line's lowest unbroken run has
    // less alpha below the middle row than from it up, else fillMiddleDown;
    // columns without line pixels stay empty.
    void fillBipolar(int first, int end);
    // [main] Zeroes whole pixels of columns first to end - 1.
    void clearAlpha(int first, int end);
    // [main] Columns first to end - 1, every row: pixels of alpha a != 0
    // take each colour byte c as (c x a) >> 8.
    void premult(int first, int end);
    // [main] The same for rows fromRow to toRow - 1 of one column, whatever
    // the alpha.
    void premult(int column, int fromRow, int toRow);
    // [main] Composites the graph colour with alpha's low 8 bits (nothing
    // when 0) over rows min(y1, y2) to max(y1, y2) of the column.
    void drawVertLine(int column, int y1, int y2, int alpha);
    // [main] Composites the colour at its own alpha (nothing when 0) over
    // columns from.x to to.x - 1 and rows from.y to to.y - 1.
    void fillRect(CPoint from, CPoint to, CColor colour);
    // [main] A thin anti-aliased line in the graph colour, one column at a
    // time from from.x to to.x - 1; nothing when to.x <= from.x.
    void lineTo(CPoint from, CPoint to);
    // [main] Fills the heights with a test pattern (offset by testOffset) and
    // renders it. Made for images at least 204 wide and some 45 rows high;
    // entries past the image are left out.
    void createTestBuffer();
    // [main] Does nothing.
    void plotLineWidth(int x, float y, int toX, float toY, float width);

    // ---- Multi-curve renderers: curves from the caller's array, composited
    // over the image, never premultiplied (the owner premultiplies once after
    // all of them). heights[0] belongs to column first, heights[end - first]
    // to the column after the last.

    // [main] Thick curve, heights in rows.
    void drawBufferLineWidth2Multi(int first, int end, float* heights);
    // [main] Thin curve with energy tails along steep slopes, heights 0 to 1
    // (times H - 1); with fill style 1 also fillUnderMulti per column.
    void updateImageMulti(int first, int end, float* heights);
    // [main] One energy tail of the thin multi renderer, written into the
    // first coverage column (rows = H); see energyGradient. The two unnamed
    // integers carry nothing.
    int energyGradientMulti(float slope, float level, int, int, int rows, float thickness, int edge);
    // [main] The fill of the thin multi renderer under one column, from the
    // first coverage column as written for it.
    void fillUnderMulti(int column);

    // ---- Alternative renderers of the own heights into an empty image.

    // [main] Thick: coverage runs of at least two pixels with ramped
    // spreading; heights in rows; premultiplied with fill style 0.
    void drawBufferLineWidth2Single(int first, int end);
    // [main] Thin: a two-pixel line with energy tails; heights 0 to 1.
    void updateImage(int first, int end);
    // [main] Draws one energy tail into the column: upward for a slope above
    // 0, else downward, starting at the height's row, each written pixel the
    // graph colour with the tail's alpha (edge added to the first row).
    // Answers the row above the topmost row written upward (height's row + 2
    // when none), or the row below the lowest written downward (height's row
    // - 1 when none), not below 0.
    int energyGradient(float slope, float level, int column, int imageWidth, int imageHeight, float thickness,
                       int edge);

    // [any] Paints colour k with alpha al onto one pixel (see the file
    // comment); nothing when al is 0.
    static void composite(unsigned char* pixel, const CColor& colour, int alpha);

    ZMBitmap* bitmap = nullptr;
    unsigned char* pixels = nullptr;
    std::int32_t fillStyle = kFillToMiddle;
    CColor graphColor{69, 196, 220, 0};
    CColor fillColor{69, 196, 220, 0};
    CColor fillColorRight{69, 196, 220, 0};
    std::int32_t width = 0;
    std::int32_t height = 0;
    // W + 4 entries; entry W repeats entry W - 1.
    std::vector<float> heights;
    // H + 3 entries.
    std::vector<float> slopeProfile;
    // Three columns of H + 3 entries; the renderers rotate them.
    std::vector<std::uint16_t> coverage[3];
    // Empty: no gradient.
    std::vector<CColor> fillGradient;
    std::uint32_t gradientMode = 0;
    float testOffset = 0.f;
    // Extra line thickness in pixels; each pass takes it limited to 0 to 1.99.
    float thickness = 0.5f;

private:
    bool ready() const;
    int rows() const { return height + 3; }
    unsigned char* pixelAt(int x, int y) { return pixels + (static_cast<std::int64_t>(y) * width + x) * 4; }
    float thicknessForPass() const;
    float rowHeight(float h) const;
    CColor columnColour(int column) const;
    CColor rowColour(int row, const CColor& fallback) const;
    // The fill of one column toward the middle row, walking up (dir +1) or
    // down (-1) from the image's edge; rows from limit on take the fill.
    void fillTowardMiddle(int column, int dir, int limit);
    void writeColumn(const std::uint16_t* column, int x, bool premultiply);
    void compositeColumn(const std::uint16_t* column, int x);
    int tail(float slope, float level, float thickness, int edge, int column, std::uint16_t* into);
    bool limitColumns(int& first, int& end) const;
    // The rows under the curve up to its lowest coverage, searched from row
    // `from` (all rows below it are clear).
    int clearDepth(const std::uint16_t* cover, int from) const;
    // The fill of one column from row `from` up along the curve's edge.
    void fillEdge(int column, int from, const CColor& base);
    // The flat fill of the columns from first on under their depths in
    // fillDepths, row by row.
    void fillBelow(int first, const CColor& colour);
    std::vector<std::int32_t> fillDepths;
    // fillBelow's scratch: the shallowest and deepest depth of each block of
    // columns.
    std::vector<std::int32_t> blockDepths;
};

// [any] Does nothing.
void draw_line_antialias(unsigned int* pixels, unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1,
                         unsigned char red, unsigned char green, unsigned char blue);
