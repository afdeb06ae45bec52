/*
 * Maps pixels to cells of an evenly divided grid, draws each cell's animation state as a strip
 * frame with the matrix's blend mode, and passes presses, drags and wheel turns to the matrix
 * according to its editMode. cellSize is the single gate: drawing and every mouse and wheel
 * handler stop when it reports no grid, and pixToX and pixToY keep results to the last cell. A
 * press clears changedThisPress and records pressValue or the drag origin. Each move hands the
 * cell under the pointer to dragTo, and the release ends the press and tells the listener.
 * beginChange limits each press to one ZMBeginEdit.
 */
#include "Shared/ZMLib/GUI/Grid/ZMDataMatrixView.h"

#include "Shared/ZMLib/GUI/Grid/ZMGridViewSupport.h"

#include <algorithm>

ZMDataMatrixView::ZMDataMatrixView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

void ZMDataMatrixView::init(ZMDataMatrixBase* matrixArg, CBitmap* bitmapArg) {
    matrix = matrixArg;
    bitmap = bitmapArg;
    // The view is laid out again after the new matrix is stored.
    setViewSize(size);
}

void ZMDataMatrixView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
}

bool ZMDataMatrixView::cellSize(CCoord& width, CCoord& height) const {
    // Requiring no more columns or rows than pixels keeps each cell at least one pixel in each
    // direction. A 200 x 100 view with 8 columns and 4 rows gives cells of 25 x 25.
    if (matrix == nullptr || size.width() <= 0 || size.height() <= 0 || matrix->columnCount == 0
        || matrix->rowCount == 0 || matrix->columnCount > static_cast<std::uint64_t>(size.width())
        || matrix->rowCount > static_cast<std::uint64_t>(size.height())) {
        return false;
    }
    width = size.width() / static_cast<CCoord>(matrix->columnCount);
    height = size.height() / static_cast<CCoord>(matrix->rowCount);
    return true;
}

std::uint64_t ZMDataMatrixView::pixToX(long x) const {
    CCoord w = 0, h = 0;
    if (!cellSize(w, h)) {
        return 0;
    }
    // A pixel left of the view gives column 0, and one past the right edge gives the last column.
    // With cells 25 wide and x = left + 230, the result 9 is cut to 7 when there are 8 columns.
    const CCoord column = std::max<CCoord>(0, (x - size.left) / w);
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(column), matrix->columnCount - 1);
}

std::uint64_t ZMDataMatrixView::pixToY(long y) const {
    CCoord w = 0, h = 0;
    if (!cellSize(w, h)) {
        return 0;
    }
    // Rows are found the same way from the top edge and the cell height.
    const CCoord row = std::max<CCoord>(0, (y - size.top) / h);
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(row), matrix->rowCount - 1);
}

void ZMDataMatrixView::draw(CDrawContext* context) {
    CCoord w = 0, h = 0;
    if (!visibleFlag || !isVisible() || matrix == nullptr || bitmap == nullptr || !cellSize(w, h)) {
        setDirty(false);
        return;
    }
    ZMFrameBlend blend = ZMFrameBlend::Opaque;
    switch (matrix->drawMode) {
    case ZMDataMatrixBase::kDrawOpaque:
        break;
    case ZMDataMatrixBase::kDrawTransparent:
        blend = ZMFrameBlend::Transparent;
        break;
    case ZMDataMatrixBase::kDrawAlphaBlend:
        blend = ZMFrameBlend::AlphaBlend;
        break;
    // An unknown drawMode draws nothing.
    default:
        setDirty(false);
        return;
    }
    const std::uint8_t alpha = matrix->getAlphaDrawValue();
    // The strip's height is counted in cell heights, and is 0 when the bitmap reports no
    // initialisation. A strip 100 high with cells 25 high draws states 1 to 4 and skips state 5.
    const CCoord frames = bitmap->checkInitialization() ? bitmap->getHeight() / h : 0;
    for (std::uint64_t x = 0; x < matrix->columnCount; ++x) {
        for (std::uint64_t y = 0; y < matrix->rowCount; ++y) {
            const unsigned long state = matrix->getValueAnimationState(x, y);
            // Value 0 draws nothing; so does a frame past the strip.
            if (state == 0 || state > static_cast<unsigned long>(frames)) {
                continue;
            }
            const CCoord left = size.left + static_cast<CCoord>(x) * w, top = size.top + static_cast<CCoord>(y) * h;
            zmDrawStripFrame(bitmap, context, CRect(left, top, left + w, top + h),
                             CPoint(0, static_cast<CCoord>(state - 1) * h), blend, alpha);
        }
    }
    setDirty(false);
}

void ZMDataMatrixView::beginChange() {
    // Only the first change of a press records an undo entry; later calls do nothing until
    // onMouseDown clears the flag.
    if (!changedThisPress) {
        changedThisPress = true;
        ZMBeginEdit();
    }
}

CMouseEventResult ZMDataMatrixView::onMouseDown(CPoint& where, const long& buttons) {
    CCoord w = 0, h = 0;
    if (!size.pointInsideWithEdges(where) || !visibleFlag || matrix == nullptr || !cellSize(w, h)) {
        return kMouseEventNotHandled;
    }
    changedThisPress = false;
    // Shift + right click steps every cell and returns not handled, so mouseDown is not set for
    // this press.
    if ((buttons & kRButton) != 0 && (buttons & kShift) != 0) {
        beginChange();
        for (std::uint64_t x = 0; x < matrix->columnCount; ++x) {
            for (std::uint64_t y = 0; y < matrix->rowCount; ++y) {
                matrix->incValue(x, y);
            }
        }
        setDirty(true);
        return kMouseEventNotHandled;
    }
    lastPoint = where;
    mouseDown = true;
    const std::uint64_t x = pixToX(static_cast<long>(where.x)), y = pixToY(static_cast<long>(where.y));
    // Shift and Control fill a row or column only on a single click, not on a double click.
    const bool once = (buttons & kDoubleClick) == 0;
    switch (matrix->editMode) {
    case ZMDataMatrixBase::kPickAndPaint:
        // Picking changes nothing on the press, so a click without movement records no undo entry;
        // dragTo paints the picked value.
        pressValue = static_cast<int>(matrix->getValueAnimationState(x, y));
        break;
    case ZMDataMatrixBase::kDragToMove:
        dragX = x;
        dragY = y;
        break;
    case ZMDataMatrixBase::kCycle: {
        beginChange();
        // The right button steps down and any other steps up. With Shift, a cell that becomes 3
        // sets every cell of row y to 3; with Control, every cell of column x.
        const int v = (buttons & kRButton) != 0 ? matrix->deIncValue(x, y) : matrix->incValue(x, y);
        pressValue = v;
        if ((buttons & kShift) != 0 && once) {
            for (std::uint64_t c = 0; c < matrix->columnCount; ++c) {
                matrix->setValue(c, y, v);
            }
        } else if ((buttons & kControl) != 0 && once) {
            for (std::uint64_t r = 0; r < matrix->rowCount; ++r) {
                matrix->setValue(x, r, v);
            }
        }
        break;
    }
    case ZMDataMatrixBase::kCycleThenMove:
        beginChange();
        // Steps the pressed cell up, then lets the drag move it like kDragToMove.
        pressValue = matrix->incValue(x, y);
        dragX = x;
        dragY = y;
        break;
    default:
        break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

void ZMDataMatrixView::dragTo(std::uint64_t x, std::uint64_t y, const long& buttons) {
    switch (matrix->editMode) {
    case ZMDataMatrixBase::kPickAndPaint:
        beginChange();
        matrix->setValue(x, y, pressValue);
        break;
    case ZMDataMatrixBase::kDragToMove:
    case ZMDataMatrixBase::kCycleThenMove:
        // Swaps only when the pointer enters a new cell, and the origin follows the value.
        // Dragging from (0,0) through (1,0) to (2,0) swaps (0,0) with (1,0), then (1,0) with
        // (2,0), and carries the value to (2,0). A skipped cell is swapped over directly.
        if (x != dragX || y != dragY) {
            beginChange();
            matrix->swapValues(dragX, dragY, x, y);
            dragX = x;
            dragY = y;
        }
        break;
    case ZMDataMatrixBase::kCycle:
        // While dragging in cycle mode, the Shift and Control fills apply on every move, whatever
        // kind of click started the press.
        beginChange();
        matrix->setValue(x, y, pressValue);
        if ((buttons & kShift) != 0) {
            for (std::uint64_t c = 0; c < matrix->columnCount; ++c) {
                matrix->setValue(c, y, pressValue);
            }
        } else if ((buttons & kControl) != 0) {
            for (std::uint64_t r = 0; r < matrix->rowCount; ++r) {
                matrix->setValue(x, r, pressValue);
            }
        }
        break;
    default:
        break;
    }
}

CMouseEventResult ZMDataMatrixView::onMouseMoved(CPoint& where, const long& buttons) {
    CCoord w = 0, h = 0;
    // Returning this for untracked moves stops further move and release events for the drag.
    if (matrix == nullptr || !mouseDown || !cellSize(w, h)) {
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    lastPoint = where;
    dragTo(pixToX(static_cast<long>(where.x)), pixToY(static_cast<long>(where.y)), buttons);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMDataMatrixView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    mouseDown = false;
    // The listener hears of every release, whether or not the press changed anything.
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
    return kMouseEventHandled;
}

bool ZMDataMatrixView::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)buttons;
    CCoord w = 0, h = 0;
    if (!size.pointInsideWithEdges(where) || !isVisible() || matrix == nullptr || !cellSize(w, h)) {
        return false;
    }
    const std::uint64_t x = pixToX(static_cast<long>(where.x)), y = pixToY(static_cast<long>(where.y));
    // The wheel records no undo entry and does not notify the listener.
    if (distance > 0.f) {
        matrix->incValue(x, y);
    } else {
        matrix->deIncValue(x, y);
    }
    setDirty(true);
    return true;
}

void ZMDataMatrixView::update(CDrawContext* context) {
    // Caches the layer so that each layer change causes one redraw.
    if (matrix != nullptr && matrix->currentLayer != shownLayer) {
        shownLayer = matrix->currentLayer;
        setDirty(true);
    }
    ZMControl::update(context);
}
