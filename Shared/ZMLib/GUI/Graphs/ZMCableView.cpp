/*
 * Holds copies of an outside cable table and redraws from them only when an end point or a sag has
 * changed, or when a new table or size is pending. Each visible tick first answers the pointer
 * from the hit grid. When a redraw is due it then refreshes the copies, empties the grid and the
 * picture, and runs drawCable for every cable. drawCable turns the copies into a row of column
 * heights for the renderer and writes the cable's index into the grid cells the curve crosses,
 * with kNoCable where nothing runs. draw and drawRect only copy the renderer's picture.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMCableView.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Graphs/ZMGraphSources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using zmgraph::readSource;

namespace {

// Fresh copies hold not-a-number, and isObjDirty treats two not-a-number values as equal, so the
// first draw after a new table comes from redrawPending rather than from the comparison.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr CColor kDefaultFill{69, 196, 220, 255};
constexpr unsigned char kCableFillAlpha = 50;

// Clamps, then truncates: 300.7 gives 255, 12.9 gives 12, and not-a-number gives 0.
std::uint8_t colourByte(float v) {
    return std::isfinite(v) ? static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f)) : 0;
}

}  // namespace

ZMCableView::ZMCableView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMGraphControl(size, listener, tag, frame),
      renderer(
          std::make_unique<ZMBufferAlpha>(static_cast<int>(size.width()), static_cast<int>(size.height()), frame)) {
    renderer->setFillColor(kDefaultFill, kCableFillAlpha);
    renderer->setFillColorRight(kDefaultFill, kCableFillAlpha);
    renderer->fillStyle = ZMBufferAlpha::kFillUnder;
    renderer->clearAlpha(0, renderer->width);
    // drawCable writes heightRow entries 0 to span + 1, and span is at most W - 2, so W + 4
    // entries leave room.
    heightRow.assign(static_cast<std::size_t>(renderer->width) + 4, 0.f);
}

ZMCableView::~ZMCableView() = default;

// ---- The cable table.

void ZMCableView::setExternData(float* xA, float* heightA, float* xB, float* heightB, float* sag, unsigned count,
                                float* red, float* green, float* blue) {
    float* given[kSourceCount] = {xA, heightA, xB, heightB, sag, red, green, blue};
    // With any source null the table counts no cables, so no loop below reads through a null
    // source.
    const bool complete = std::none_of(given, given + kSourceCount, [](float* s) { return s == nullptr; });
    cableCount = complete ? count : 0;
    for (int s = 0; s < kSourceCount; ++s) {
        sources[s] = given[s];
        local[s].assign(cableCount, kNaN);
    }
    redrawPending = true;
}

void ZMCableView::saveLocal() {
    for (int s = 0; s < kSourceCount; ++s) {
        local[s].resize(cableCount);
        for (std::uint32_t i = 0; i < cableCount; ++i) {
            local[s][i] = readSource(sources[s] + i);
        }
    }
}

bool ZMCableView::isObjDirty() {
    for (int s = kXA; s <= kSag; ++s) {
        // Copies emptied by clearInternBuffer count as dirty, so the next tick rebuilds them
        // before drawCable reads them.
        if (local[s].size() < cableCount) {
            return true;
        }
        for (std::uint32_t i = 0; i < cableCount; ++i) {
            const float now = readSource(sources[s] + i), last = local[s][i];
            if (now != last && !(std::isnan(now) && std::isnan(last))) {
                return true;
            }
        }
    }
    return false;
}

void ZMCableView::clearInternBuffer() {
    for (std::vector<float>& copy : local) {
        copy = {};
    }
}

// ---- The hit grid.

void ZMCableView::setIndexResolution(unsigned resolution) {
    clearIndexMap();
    this->resolution = resolution;
    if (resolution == 0) {
        return;
    }
    // The extra column and cell cover x = W and heights near 0, which evaluateIndex accepts; W =
    // 100, H = 50 and R = 8 give 13 columns of 7 cells.
    const unsigned columns = static_cast<unsigned>(renderer->width) / resolution + 1;
    const unsigned cells = static_cast<unsigned>(renderer->height) / resolution + 1;
    grid.assign(columns, std::vector<float>(cells, kNoCable));
}

void ZMCableView::clearIndexMap() {
    grid = {};
}

void ZMCableView::setIndexPtr(float* x, float* height, float* result) {
    pointerX = x;
    pointerHeight = height;
    hitResult = result;
}

float ZMCableView::evaluateIndex(unsigned x, unsigned height) {
    const auto w = static_cast<unsigned>(renderer->width), h = static_cast<unsigned>(renderer->height);
    if (grid.empty() || resolution == 0 || h == 0 || x > w || height > h) {
        return kNoCable;
    }
    // Heights count up from the bottom and rows down from the top: with H = 50 and R = 8, height
    // 10 gives row 40 and cell 5, height 50 gives cell 0, and height 0 is treated like height 1.
    const unsigned row = height == 0 ? h - 1 : h - height;
    return grid[x / resolution][row / resolution];
}

float ZMCableView::pointerAnswer() {
    if (pointerX == nullptr || pointerHeight == nullptr) {
        return kNoCable;
    }
    const float x = readSource(pointerX), height = readSource(pointerHeight);
    // Only positions inside the view (and a little beyond) can hit a cell;
    // the rest, negative or not finite, would not survive the conversion.
    const float limit = 1e9f;
    if (!(x >= 0.f && x < limit && height >= 0.f && height < limit)) {
        return kNoCable;
    }
    return evaluateIndex(static_cast<unsigned>(x), static_cast<unsigned>(height));
}

void ZMCableView::markGrid(int column, int row, int previousRow, float cable) {
    std::vector<float>& cells = grid[static_cast<std::size_t>(column)];
    cells[static_cast<std::size_t>(row)] = cable;
    // A jump of more than two rows between neighbouring columns also marks every cell from the
    // previous row toward the new one, so a steep cable leaves no gaps; going from row 2 to row 6
    // marks cells 2 to 6.
    if (std::abs(row - previousRow) > 2) {
        const int step = row > previousRow ? 1 : -1;
        for (int r = previousRow; r != row; r += step) {
            cells[static_cast<std::size_t>(r)] = cable;
        }
    }
}

// ---- Drawing.

bool ZMCableView::drawCable(std::uint32_t i, int& firstColumn, int& lastColumn) {
    const int w = renderer->width, h = renderer->height;
    float xL = local[kXA][i], hL = local[kHeightA][i], xR = local[kXB][i], hR = local[kHeightB][i];
    const float sag = local[kSag][i];
    if (!std::isfinite(xL) || !std::isfinite(hL) || !std::isfinite(xR) || !std::isfinite(hR) || !std::isfinite(sag)) {
        return false;
    }
    // Taken before the swap, so a cable with both ends in one column gets one extra column and
    // covers two.
    const bool sameX = xL == xR;
    if (xR < xL) {
        std::swap(xL, xR);
        std::swap(hL, hR);
    }
    // Truncation turns x in (-1, 0) into column 0, so only x at or below -1 is rejected here.
    if (xL <= -1.f) {
        return false;  // its left column would be negative
    }
    // Columns past the view all clamp alike.
    const auto column = [w](float x) { return x >= static_cast<float>(w) ? w : static_cast<int>(x); };
    const int a = column(xL);
    const int b = column(xR) + (sameX ? 1 : 0);
    // Drawing stops two columns short of the right edge, and a cable starting at W - 2 or beyond
    // is pulled back to cover W - 3 and W - 2. With W = 100, ends at x 98 and 120 give columns 97
    // to 98, and ends at 10.7 and 40.2 give columns 10 to 40.
    const int right = std::min(b, w - 2);
    const int left = b >= w - 1 && a >= w - 2 ? w - 3 : a;
    // Narrow views can leave a negative left or an empty range; the cable is then skipped before
    // any colour or grid change.
    if (left < 0 || right < left) {
        return false;
    }
    const CColor colour{colourByte(local[kRed][i]), colourByte(local[kGreen][i]), colourByte(local[kBlue][i]), 255};
    renderer->setGraphColor(colour);

    const float top = static_cast<float>(h);
    const auto limited = [top](float v) { return std::isfinite(v) ? std::clamp(v, 0.f, top) : 0.f; };
    const float h0 = limited(hL), h1 = limited(hR);
    const float rise = h1 - h0;
    const int span = right - left;
    // The curve below is h0 + rise x s - dip x s x (1 - s) for s from 0 to 1, so it meets both
    // ends and sinks by dip / 4 at the middle. For example, h0 = 20, h1 = 60 and sag 0.5 give dip
    // 30 and a middle height of 32.5 instead of 40.
    const float dip = (std::fabs(rise) + 2.f * sag * std::min(h0, h1)) * sag;
    // A cable of one column (span 0) draws only its left height.
    const float step = span > 0 ? 1.f / static_cast<float>(span) : 0.f;
    const auto r = static_cast<float>(resolution);
    const auto gridRow = [top, r](float height) { return static_cast<int>((top - height) / r); };
    // Starting from the left end's own row keeps the first column from filling a gap up from row
    // 0.
    int previousRow = grid.empty() ? 0 : gridRow(h0);
    float s = 0.f;
    for (int l = 0; l <= span; ++l, s += step) {
        const float height = limited(((s - 1.f) * dip + rise) * s + h0);
        heightRow[static_cast<std::size_t>(l)] = height;
        if (!grid.empty()) {
            const int row = gridRow(height);
            // The cable's index, as a float, is what the pointer answer returns.
            markGrid((left + l) / static_cast<int>(resolution), row, previousRow, static_cast<float>(i));
            previousRow = row;
        }
    }
    // Repeats the last height one entry past the right column; the normalising loop below includes
    // that entry.
    heightRow[static_cast<std::size_t>(span) + 1] = heightRow[static_cast<std::size_t>(span)];
    // With a fill, each cable's translucent fill takes its own colour at alpha 50.
    if (renderer->fillStyle != ZMBufferAlpha::kNoFill) {
        renderer->setFillColor(colour, kCableFillAlpha);
        renderer->setFillColorRight(colour, kCableFillAlpha);
    }
    // The thin path takes heights as fractions of the view height (32.5 in H = 50 becomes 0.65),
    // while the thick path takes them in pixels.
    if (renderer->thickness <= 1.f) {
        for (int l = 0; l <= span + 1; ++l) {
            heightRow[static_cast<std::size_t>(l)] /= top;
        }
        renderer->updateImageMulti(left, right + 1, heightRow.data());
    } else {
        renderer->drawBufferLineWidth2Multi(left, right + 1, heightRow.data());
    }
    // The widened range limits premult in update to the columns some cable touched.
    firstColumn = std::min(firstColumn, left);
    lastColumn = std::max(lastColumn, right);
    return true;
}

void ZMCableView::update(CDrawContext* context) {
    (void)context;
    if (!isVisible()) {
        return;
    }
    // The pointer is answered on every visible tick, before the change check, so the answer
    // follows the pointer even while nothing redraws.
    if (!grid.empty() && hitResult != nullptr) {
        *hitResult = pointerAnswer();
    }
    if (!redrawPending && !isObjDirty()) {
        return;
    }
    redrawPending = false;
    // drawCable reads only the copies, so they must be refreshed first.
    saveLocal();
    // Cells are reset because cables that moved would otherwise keep their old marks.
    for (std::vector<float>& cells : grid) {
        std::fill(cells.begin(), cells.end(), kNoCable);
    }
    renderer->clearAlpha(0, renderer->width);
    int first = renderer->width, last = -1;
    if (renderer->height >= 1) {
        for (std::uint32_t i = 0; i < cableCount; ++i) {
            drawCable(i, first, last);
        }
    }
    // With no cable drawn, last stays -1 and premult is skipped.
    if (last >= first) {
        renderer->premult(first, last + 1);
    }
    setDirty(true);
}

void ZMCableView::draw(CDrawContext* context) {
    if (isVisible()) {
        renderer->bitmap->drawInView(context, size, size, true, kCopyOver);
    }
}

void ZMCableView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (checkUpdate(updateRect) && isVisible()) {
        renderer->bitmap->drawInView(context, size, updateRect, true, kCopyOver);
    }
    // The dirty flag is cleared even when nothing was copied.
    setDirty(false);
}

void ZMCableView::setViewSize(const CRect& rect, bool invalidate) {
    if (rect.width() != size.width() || rect.height() != size.height()) {
        renderer->resize(frame, static_cast<int>(rect.width()), static_cast<int>(rect.height()));
        renderer->clearAlpha(0, renderer->width);
        heightRow.assign(static_cast<std::size_t>(renderer->width) + 4, 0.f);
        // Rebuilds the grid for the new width and height at the same resolution; a resolution of 0
        // still leaves no grid.
        setIndexResolution(resolution);
        redrawPending = true;
    }
    ZMControl::setViewSize(rect, invalidate);
}

void ZMCableView::drawDebug(CDrawContext* context, const CRect& updateRect) {
    if (context == nullptr || grid.empty() || resolution == 0) {
        return;
    }
    const CColor white{255, 255, 255, 255};
    context->setFrameColor(white);
    context->setFontColor(white);
    context->setLineWidth(1);
    context->setFont(kSystemFont(), resolution);
    const auto r = static_cast<CCoord>(resolution);
    const auto columns = static_cast<CCoord>(renderer->width) / r, rows = static_cast<CCoord>(renderer->height) / r;
    // The bounds are W / R and H / R without truncation, so a partial last column or row is drawn
    // too: W = 100 and R = 8 loop i over 0 to 12. Empty cells show -1.
    for (CCoord i = 0; i < columns; ++i) {
        for (CCoord j = 0; j < rows; ++j) {
            const CRect cell(size.left + i * r, size.top + j * r, size.left + (i + 1) * r, size.top + (j + 1) * r);
            if (!cell.rectOverlap(updateRect)) {
                continue;
            }
            char text[16];
            std::snprintf(text, sizeof text, "%d",
                          static_cast<int>(grid[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]));
            context->drawString(text, cell, kCenterText);
        }
    }
}
