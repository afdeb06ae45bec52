/*
 * Turns clicks, drags and wheel turns on a row of film-strip buttons into edits of the button
 * line's current row, and draws each button's value as a strip frame. Every read and write goes
 * through valueOf and setValueOf, so all edits land in line->currentRow. A press sets pressColumn,
 * paintValue and the painted and toggledOnPress flags. Moves use them to paint across columns, and
 * a release steps a button only when no drag or immediate toggle has already changed one. update
 * watches highlightStep and currentRow, so a change made outside the view still causes a redraw.
 */
#include "Shared/ZMLib/GUI/Grid/ZMBtnLineView.h"

#include "Shared/ZMLib/GUI/Grid/ZMGridViewSupport.h"
#include "Shared/ZMLib/Grid/ZMGridSupport.h"

#include <algorithm>

ZMBtnLineView::ZMBtnLineView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

float ZMBtnLineView::valueOf(std::uint64_t column) const {
    return line->getValue(line->currentRow, column);
}

void ZMBtnLineView::setValueOf(std::uint64_t column, float v) {
    line->setValue(line->currentRow, column, v);
}

void ZMBtnLineView::notify() {
    if (notifyEachChange && listener != nullptr) {
        listener->valueChanged(this);
    }
}

void ZMBtnLineView::radioToggle(std::uint64_t column) {
    // The old state is read before every button is cleared, so pressing a button that is on leaves
    // all of them off. With values 0,1,0, a press on column 1 gives 0,0,0 and a press on column 2
    // gives 0,0,1.
    const bool wasOn = zmTruncatedInt(valueOf(column)) != 0;
    for (std::uint64_t c = 0; c < line->columnCount; ++c) {
        setValueOf(c, 0.f);
    }
    setValueOf(column, wasOn ? 0.f : 1.f);
}

void ZMBtnLineView::stepUp(std::uint64_t column) {
    line->incValue(column);
}

std::int64_t ZMBtnLineView::columnAt(const CPoint& where) const {
    if (line == nullptr || line->columnCount == 0 || !mouseableArea.pointInsideWithEdges(where)) {
        return -1;
    }
    // More buttons than pixels leave every column 0 pixels wide.
    const CCoord area = std::max<CCoord>(0, mouseableArea.width());
    const std::uint64_t count = line->columnCount;
    // The count is compared with the area before dividing. An area 320 wide with 8 buttons gives
    // columns 40 wide, while 400 buttons in the same area give width 0.
    const CCoord width = count > static_cast<std::uint64_t>(area) ? 0 : area / static_cast<CCoord>(count);
    // Hit columns come from the mouseable area split evenly, not from the strip width that draw
    // uses to place buttons.
    return zmStepAt(where.x, mouseableArea.left, width, line->columnCount);
}

void ZMBtnLineView::draw(CDrawContext* context) {
    if (!isVisible() || line == nullptr || bitmap == nullptr) {
        setDirty(false);
        return;
    }
    if (!bitmap->isLoaded()) {
        bitmap->forceLoad();
    }
    // Each button is as wide as the strip bitmap, and its frames are one view height apart, so
    // frame f starts f x h down the strip.
    const CCoord w = bitmap->getWidth(), h = size.height();
    const bool highlighted = highlightBitmap != nullptr;
    for (std::uint64_t i = 0; i < line->columnCount; ++i) {
        // Value 3 draws frame 2 (offset 2h) without drawZeroFrame and frame 3 with it. Value 0
        // without drawZeroFrame gives -1, and that button is skipped.
        const std::int64_t frame = std::int64_t{zmTruncatedInt(valueOf(i))} - (drawZeroFrame ? 0 : 1);
        if (frame < 0) {
            continue;
        }
        // The comparison is made as signed numbers, so a negative highlightStep never matches a
        // column.
        CBitmap* strip = highlighted && static_cast<std::int64_t>(i) == line->highlightStep ? highlightBitmap : bitmap;
        const CCoord left = size.left + static_cast<CCoord>(i) * w;
        zmDrawStripFrame(strip, context, CRect(left, size.top, left + w, size.bottom),
                         CPoint(0, static_cast<CCoord>(frame) * h));
    }
    setDirty(false);
}

CMouseEventResult ZMBtnLineView::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || line == nullptr) {
        return kMouseEventNotHandled;
    }
    // Cleared on every press so that onMouseUp sees only the drags of this press.
    painted = false;
    const std::int64_t found = columnAt(where);
    // A point in the area that maps to no column is still reported as handled.
    if (found < 0) {
        return kMouseEventHandled;
    }
    const auto i = static_cast<std::uint64_t>(found);
    showInfo();
    // The snapshot comes before any branch changes the line, including the radio and menu paths.
    ZMBeginEditChunkClass(line);
    if (radioMode == 1) {
        radioToggle(i);
        notify();
        setDirty(true);
        // Radio presses are complete on the press, so they ask for no move or release events.
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & (kRButton | kApple)) == 0) {
        // On lines whose maxValue is not 1, the press only records the value to paint, and the
        // step waits for the release. On an on/off line the value toggles at once (0 becomes 1, 1
        // becomes 0), and toggledOnPress stops the release from stepping it again.
        if (line->maxValue != 1.f) {
            paintValue = valueOf(i);
        } else {
            toggledOnPress = true;
            setValueOf(i, valueOf(i) < 1.f ? valueOf(i) + 1.f : 0.f);
            paintValue = valueOf(i);
            notify();
            setDirty(true);
        }
    } else if ((buttons & kShift) != 0 && menu != nullptr) {
        menu->setVisible(true);
        menu->setAdditionalID(tag);
        // The column index goes to the menu as the offset of its ID, so the menu's result can be
        // tied to button i.
        menu->setAdditionalIDOffset(static_cast<long>(i));
        CRect close(where.x, size.top, size.right, size.bottom);
        menu->showModal(kZMModalCloseOutside, &where, tag, &close);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    } else {
        // A right or Super click without the Shift and menu case clears the button and sets
        // painted, so the release does not step it.
        setValueOf(i, 0.f);
        paintValue = 0.f;
        painted = true;
        notify();
        setDirty(true);
    }
    // Only tracked presses reach here; the radio and menu paths return with mouseDown unchanged.
    pressColumn = i;
    mouseDown = true;
    return kMouseEventHandled;
}

CMouseEventResult ZMBtnLineView::onMouseMoved(CPoint& where, const long& buttons) {
    if (!mouseDown || line == nullptr) {
        return kMouseEventHandled;
    }
    const std::int64_t found = columnAt(where);
    // Movement inside the pressed column changes nothing, so a slightly shaky click still counts
    // as a click.
    if (found < 0 || static_cast<std::uint64_t>(found) == pressColumn) {
        return kMouseEventHandled;
    }
    const auto i = static_cast<std::uint64_t>(found);
    // A right drag clears only the column under the pointer, not the range between it and the
    // press.
    if ((buttons & (kRButton | kApple)) != 0) {
        setValueOf(i, 0.f);
    } else {
        // Walks from the pointer's column toward pressColumn and stops before it. Pressing column
        // 2 and moving to 5 writes 5, 4 and 3, so columns jumped over by a fast move are filled
        // too.
        for (std::uint64_t c = i; c != pressColumn; c = c < pressColumn ? c + 1 : c - 1) {
            setValueOf(c, paintValue);
        }
    }
    notify();
    painted = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMBtnLineView::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!mouseDown || line == nullptr) {
        return kMouseEventHandled;
    }
    const std::int64_t i = columnAt(where);
    // The column stepped is the one under the release point, which may differ from the pressed
    // one.
    if (i >= 0 && !painted && !toggledOnPress) {
        stepUp(static_cast<std::uint64_t>(i));
        notify();
    }
    // Reset so the next press starts untracked and untoggled.
    mouseDown = false;
    toggledOnPress = false;
    setDirty(true);
    return kMouseEventHandled;
}

bool ZMBtnLineView::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)buttons;
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || line == nullptr) {
        return false;
    }
    const std::int64_t found = columnAt(where);
    // The wheel is reported as handled anywhere in the area, even where no column is found.
    if (found >= 0) {
        const auto i = static_cast<std::uint64_t>(found);
        if (radioMode == 1) {
            radioToggle(i);
        } else if (distance > 0.f) {
            stepUp(i);
        } else {
            // A distance of 0 or below steps the button down.
            line->deIncValue(i);
        }
        notify();
        setDirty(true);
    }
    return true;
}

void ZMBtnLineView::update(CDrawContext* context) {
    // Compares against the cached values and refreshes the cache, so each change causes one
    // redraw.
    if (line != nullptr && (line->highlightStep != lastHighlight || line->currentRow != lastRow)) {
        lastHighlight = line->highlightStep;
        lastRow = line->currentRow;
        setDirty(true);
    }
    ZMControl::update(context);
}

void ZMBtnLineView::valueChanged(CControl* control) {
    (void)control;
    // Any value change from the menu only redraws the view.
    setDirty(true);
}
