#pragma once
// Patch cables: for each entry of an outside table, a sagging curve between
// two end points in its own colour, anti-aliased, optionally with a
// translucent fill below, all overlaid in one picture of a ZMBufferAlpha and
// copied over what lies beneath the view. Beside the picture a coarse hit
// grid records which cable runs through each cell, and the view answers for
// an outside pointer position which cable lies under it. The owner feeds the
// table and the pointer and reads the answer; the view takes no mouse input.
//
// Coordinates are view-local pixels, x from the left edge and heights from
// the bottom edge; colours are 0 to 255 as floats.
//
// Bad input draws nothing wrong: a cable with an end or a sag that is not
// finite, or left of the view, or without a column to cover, is skipped;
// heights are limited to the view; a pointer left of or below the view, or
// not finite, is under no cable. A resize rebuilds the grid at its
// resolution and draws the cables again at the next tick.
#include "Shared/ZMLib/GUI/Graphs/ZMGraphControl.h"
#include "Shared/ZMLib/GUI/Graphs/ZMRedrawMonitor.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferAlpha.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZMCableView : public ZMGraphControl {
public:
    // The eight sources of the cable table, in setExternData's order of
    // meaning.
    enum Source { kXA = 0, kHeightA, kXB, kHeightB, kSag, kRed, kGreen, kBlue, kSourceCount };
    // Cells of the hit grid under no cable.
    static constexpr float kNoCable = -1.f;

    // [main] A renderer of the view's size on the frame with fill style 1
    // and both fill colours (69, 196, 220) at alpha 50, its picture clear; no
    // grid, no cables.
    ZMCableView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] Deletes the monitor, the renderer, the copies and the grid.
    ~ZMCableView() override;

    // [main] The cable table (not owned; count entries each): end A's x and
    // height, end B's, the sag (0 straight, 1 a deep dip) and the colour.
    // The copies are made anew, all not a number, and the next tick draws
    // (a table of no cables clears the picture). A null source leaves no
    // cables.
    void setExternData(float* xA, float* heightA, float* xB, float* heightB, float* sag, unsigned count, float* red,
                       float* green, float* blue);
    // [main] Copies the eight sources into the copies.
    void saveLocal();
    // [main] True when an end point or a sag differs from its copy (two
    // values that are not numbers count as equal), or there are no copies;
    // colours are not compared.
    bool isObjDirty();
    // [main] Frees the copies.
    void clearInternBuffer();
    // [main] A grid of cells of R x R pixels for the view's size, (W / R + 1)
    // columns of (H / R + 1) cells, all kNoCable; R = 0: no grid.
    void setIndexResolution(unsigned resolution);
    // [main] Frees the grid.
    void clearIndexMap();
    // [main] The pointer's x and height sources and the target of the answer
    // (not owned).
    void setIndexPtr(float* x, float* height, float* result);
    // [main] The cable under view-local point (x, height above the bottom
    // edge): the cell in grid column x / R and row (H - height) / R (H - 1
    // for height 0); kNoCable beyond the view or without a grid.
    float evaluateIndex(unsigned x, unsigned height);

    // [main] While visible: the pointer's answer; then, when isObjDirty (or
    // after a new table or size), the copies, the grid and the picture anew
    // and the view dirty.
    void update(CDrawContext* context) override;
    // [main] While visible, copies the picture (or its part inside
    // updateRect) over the view, mirrored so that height 0 is the bottom row.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] A new width or height: a new surface, the grid rebuilt at its
    // resolution, and the cables drawn again at the next tick; then the
    // control's resize.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // [main] The grid's cell values as numbers in white, centred in their
    // cells, those meeting updateRect; nothing without a grid.
    void drawDebug(CDrawContext* context, const CRect& updateRect);

    std::unique_ptr<ZMBufferAlpha> renderer;
    std::unique_ptr<ZMRedrawMonitor> monitor;
    // Columns of cells.
    std::vector<std::vector<float>> grid;
    std::uint32_t resolution = 0;
    float* pointerX = nullptr;
    float* pointerHeight = nullptr;
    float* hitResult = nullptr;
    float* sources[kSourceCount] = {};
    std::vector<float> local[kSourceCount];
    std::uint32_t cableCount = 0;

private:
    // Draws cable i from the copies; false when it is skipped. Widens the
    // column range drawn.
    bool drawCable(std::uint32_t i, int& firstColumn, int& lastColumn);
    void markGrid(int column, int row, int previousRow, float cable);
    float pointerAnswer();

    // F + 2 entries of the cable being drawn; sized with the view.
    std::vector<float> heightRow;
    // A new table or size draws at the next tick whatever the copies hold.
    bool redrawPending = false;
};
