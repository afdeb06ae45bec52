/*
 * Turns clicks, drags and previous/next button presses into a cell index (column plus row times
 * columns), stores it in value and reports it to the listener. draw instead shows the cell named
 * by the owner's boundValue. A cell's size is the grid size divided by columns and rows, and
 * pixToX and pixToY clamp a point to the grid so that any point gives an index inside it.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMRadioMatrix.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>

ZMRadioMatrix::ZMRadioMatrix(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

bool ZMRadioMatrix::hasCells() const {
    return cellWidth() > 0 && cellHeight() > 0;
}

// A point at or left of the grid gives column 0, and one at or past its right edge gives the last
// column; for a width of 100 and 4 columns, x = left + 99 gives 99 / 25 truncated, which is column
// 3.
long ZMRadioMatrix::pixToX(long x) const {
    if (!hasCells() || x <= size.left) {
        return 0;
    }
    if (x >= size.right) {
        return columns - 1;
    }
    // A grid wider than its whole cells leaves a strip at the right edge
    // that belongs to the last column.
    return std::min<long>(columns - 1, static_cast<long>((x - size.left) / cellWidth()));
}

long ZMRadioMatrix::pixToY(long y) const {
    if (!hasCells() || y <= size.top) {
        return 0;
    }
    if (y >= size.bottom) {
        return rows - 1;
    }
    return std::min<long>(rows - 1, static_cast<long>((y - size.top) / cellHeight()));
}

void ZMRadioMatrix::tell() {
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

void ZMRadioMatrix::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || selectionBitmap == nullptr || boundValue == nullptr || !hasCells()) {
        return;
    }
    if (background != nullptr) {
        background->draw(context, size, CPoint(0, 0));
    }
    // The index comes from boundValue, not from value, so the drawn selection follows only what
    // the owner stores there; with 4 columns and 3 rows, index 6 is column 2, row 1, and index 12
    // gives row 3 and draws no selection.
    const int index = zmwidget::truncToInt(*boundValue);
    if (index < 0 || index / columns >= rows) {
        return;
    }
    const CCoord column = index % columns, row = index / columns;
    const CCoord w = cellWidth(), h = cellHeight();
    const CRect cell(size.left + column * w, size.top + row * h, size.left + (column + 1) * w,
                     size.top + (row + 1) * h);
    selectionBitmap->draw(context, cell, CPoint(column * w, row * h));
}

CMouseEventResult ZMRadioMatrix::onMouseDown(CPoint& where, const long& buttons) {
    if (!size.pointInsideWithEdges(where) || !getMouseEnabled() || !hasCells()) {
        return kMouseEventNotHandled;
    }
    if ((buttons & (kRButton | kApple)) != 0 && menu != nullptr) {
        menu->setVisible(true);
        menu->setAdditionalID(tag);
        menu->setAdditionalIDOffset(0);
        CPoint anchor = where;
        CRect close = size;
        menu->showModal(kZMModalCloseOutside, &anchor, tag, &close, true);
        setDirty(true);
        if (frame != nullptr) {
            hideInfoAt = frame->frameClock + frame->infoHideDelay;
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    ZMBeginEdit();
    // With 4 columns, a press in column 1 of row 2 stores 1 + 2 * 4 = 9.
    value = static_cast<float>(pixToX(static_cast<long>(where.x)) + pixToY(static_cast<long>(where.y)) * columns);
    tell();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMRadioMatrix::onMouseMoved(CPoint& where, const long& buttons) {
    if (!hasCells()) {
        return kMouseEventNotHandled;
    }
    if (buttons != 0) {
        value = static_cast<float>(pixToX(static_cast<long>(where.x)) + pixToY(static_cast<long>(where.y)) * columns);
        tell();
        setDirty(true);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMRadioMatrix::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!hasCells()) {
        return kMouseEventNotHandled;
    }
    value = static_cast<float>(pixToX(static_cast<long>(where.x)) + pixToY(static_cast<long>(where.y)) * columns);
    return kMouseEventHandled;
}

void ZMRadioMatrix::valueChanged(CControl* control) {
    if (control == nullptr) {
        return;
    }
    const long buttonTag = control->getTag();
    if (buttonTag != kNextTag && buttonTag != kPreviousTag) {
        ZMMSGBOX("unknown value in RadioMatrix::valueChanged : val:");
        return;
    }
    // Only a button value of 0, its release, steps.
    if (control->getValue() != 0.f || boundValue == nullptr) {
        return;
    }
    float stepped;
    if (buttonTag == kNextTag) {
        stepped = *boundValue + 1.f;
        // The negated comparisons also send a NaN bound value to the wrap target; with choiceCount
        // 4, next from 3 gives 4, which wraps to 0, and previous from 0 gives -1, which wraps to
        // 3.
        if (!(stepped < static_cast<float>(choiceCount))) {
            stepped = 0.f;
        }
    } else {
        stepped = *boundValue - 1.f;
        if (!(stepped >= 0.f)) {
            stepped = static_cast<float>(choiceCount - 1);
        }
    }
    value = stepped;
    tell();
}
