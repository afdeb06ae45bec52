#pragma once
// A data matrix as a grid of cells, each drawn from a film strip one cell
// wide (frame k, k cell heights down, shows the value k + 1; value 0 draws
// nothing), and edited with the mouse and the wheel. The view knows the
// matrix only through ZMDataMatrixBase: its editMode chooses what a click
// does (pick and paint, drag to move, cycle, cycle then move), its drawMode
// how the frames are drawn (opaque, transparent, alpha-blended).
//
// A matrix with no columns or rows, or with more of them than the view has
// pixels, is not drawn and takes no mouse or wheel. The first change of a
// press records one undo entry (ZMBeginEdit); the wheel records none.
//
// Threads: the editor's main thread only.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixBase.h"

#include <cstdint>

class ZMDataMatrixView : public ZMControl {
public:
    // [main] No matrix, no bitmap, not pressed.
    ZMDataMatrixView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMDataMatrixView() override = default;

    // [main] Stores both (not owned) and lays the view out again.
    void init(ZMDataMatrixBase* matrixArg, CBitmap* bitmapArg);

    // [main] Every cell of value v > 0 as frame v - 1 of the strip, column by
    // column; a frame outside the strip draws nothing.
    void draw(CDrawContext* context) override;
    // [main] Shift + right click steps every cell up and is not tracked (not
    // handled); otherwise the press acts by the matrix's editMode.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Ends the press and tells the listener.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] The drag of the editMode on the cell under the pointer (kept to
    // the grid).
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] The cell under the pointer one step up (distance above 0) or down.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] A redraw when the matrix's current layer changed; the hover timing.
    void update(CDrawContext* context) override;
    // [main] As ZMControl's.
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    // [main] The column and row under a pixel, kept to the grid (0 when the
    // view has no grid).
    std::uint64_t pixToX(long x) const;
    std::uint64_t pixToY(long y) const;

    CBitmap* bitmap = nullptr;
    CPoint lastPoint;
    ZMDataMatrixBase* matrix = nullptr;
    int pressValue = 0;
    std::uint64_t dragX = 0;
    std::uint64_t dragY = 0;
    bool mouseDown = false;
    std::uint64_t shownLayer = 0;

private:
    // The cell size; false when the view has no grid.
    bool cellSize(CCoord& width, CCoord& height) const;
    // The undo entry before the first change of a press.
    void beginChange();
    // The drag step of the editMode on cell (x, y).
    void dragTo(std::uint64_t x, std::uint64_t y, const long& buttons);

    bool changedThisPress = false;
};
