/*
 * Shows one row of a ZMListLine, the list's edit row, as film-strip cells, one per column, where
 * each column's value selects a frame. A plain press opens a ZMListLineViewMenu pop-up: a grid of
 * choices that is added to the frame and made modal. A picked choice goes back through the owner's
 * valueChanged, which writes it into the column the pop-up was opened for. Other gestures edit
 * cells directly: Shift drags copy, Ctrl clicks and the wheel step values, right presses reset to
 * the default, and dragMode drags move values vertically. The view and its pop-up are linked
 * through owner, popupInFrame and refreshFrame. looseFocus takes the pop-up out of the frame and
 * restores the previous modal control.
 */
#include "Shared/ZMLib/GUI/Lists/ZMListLineView.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"

#include <algorithm>
#include <cstdlib>

using zmwidget::truncToInt;

// ---- ZMListLineViewMenu

ZMListLineViewMenu::ZMListLineViewMenu(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

// Cell k sits at column k % columns and row k / columns from gridX and gridY; for example, k = 5
// with 4 columns is column 1, row 1. min and max keep the rect ordered when a cell size is
// negative. Zero columns give an empty rect.
void ZMListLineViewMenu::getRect(CRect& r, unsigned long k) const {
    if (columns == 0) {
        r = CRect();
        return;
    }
    const CCoord left = gridX + static_cast<CCoord>(k % columns) * cellWidth;
    const CCoord top = gridY + static_cast<CCoord>(k / columns) * cellHeight;
    r = CRect(std::min(left, left + cellWidth), std::min(top, top + cellHeight), std::max(left, left + cellWidth),
              std::max(top, top + cellHeight));
}

// Returns the first of columns × rows cells that contains the point once shifted by origin, edges
// included, or -1 if none does. The press passes the mouseable area's corner; the release and the
// hover pass the view's corner.
int ZMListLineViewMenu::choiceAt(const CPoint& where, const CPoint& origin) const {
    const unsigned long n = static_cast<unsigned long>(columns * rows);
    for (unsigned long k = 0; k < n; ++k) {
        CRect r;
        getRect(r, k);
        r.offset(origin.x, origin.y);
        if (r.pointInsideWithEdges(where)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Cell k is copied from the same offset in the bitmap to the same offset in the view, so every
// bitmap shares the background's layout.
void ZMListLineViewMenu::drawRegion(CDrawContext* context, CBitmap* bitmap, int k) {
    CRect r;
    getRect(r, static_cast<unsigned long>(k));
    CRect dest = r;
    dest.offset(size.left, size.top);
    bitmap->draw(context, dest, CPoint(r.left, r.top));
}

void ZMListLineViewMenu::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || background == nullptr) {
        return;
    }
    background->draw(context, size, CPoint(0, 0));
    // The edited column's value minus valueOffset is the cell of the current choice; a value
    // outside the grid highlights nothing.
    if (currentBitmap != nullptr && list != nullptr && editedColumn >= 0) {
        const int c = truncToInt(list->getValue(list->editRow, static_cast<unsigned long>(editedColumn))) - valueOffset;
        if (c >= 0 && static_cast<std::uint64_t>(c) < columns * rows) {
            drawRegion(context, currentBitmap, c);
        }
    }
    if (hoverBitmap != nullptr && hoverCell >= 0) {
        drawRegion(context, hoverBitmap, hoverCell);
    }
}

// The value is the choice's index, which the owner converts before writing it.
void ZMListLineViewMenu::pick(int k) {
    setValue(static_cast<float>(k));
    if (owner != nullptr) {
        owner->valueChanged(this);
    }
}

// Any press closes the pop-up. A press inside it first takes an acceptable choice, opening an undo
// chunk on the owner's list.
CMouseEventResult ZMListLineViewMenu::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!mouseableArea.pointInsideWithEdges(where)) {
        looseFocus();
        return kMouseEventHandled;
    }
    const int k = choiceAt(where, mouseableArea.getTopLeft());
    if (k >= 0 && owner != nullptr && owner->acceptsChoice(k)) {
        owner->ZMBeginEditChunkClass(list);
        pick(k);
    }
    looseFocus();
    return kMouseEventHandled;
}

CMouseEventResult ZMListLineViewMenu::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    // A release outside the mouseable area does nothing.
    if (!mouseableArea.pointInsideWithEdges(where)) {
        return kMouseEventHandled;
    }
    const int k = choiceAt(where, size.getTopLeft());
    // A release that hits no choice (the pop-up's margin) leaves it open, as
    // the option menu's list does: the release of the click that opened the
    // pop-up under the pointer must not close it again at once.
    if (k >= 0) {
        pick(k);
        looseFocus();
    }
    return kMouseEventHandled;
}

// With an owner, looseFocus tells it the pop-up has left the frame, schedules the owner's hover
// information to hide, and asks the owner to redraw the frame on its next tick.
void ZMListLineViewMenu::looseFocus() {
    setDirty(true);
    if (owner != nullptr) {
        owner->popupInFrame = false;
        owner->hideInfoAt = (frame != nullptr ? frame->frameClock + frame->infoHideDelay : 0);
        owner->refreshFrame = true;
        if (frame != nullptr) {
            frame->removeView(this);
        }
    } else {
        // The frame holds an orphaned pop-up until it closes itself; taking
        // it out would leave it to nobody.
        setVisible(false);
    }
    // The frame's modal control goes back to what it was before, but only while this pop-up is
    // still the modal one.
    if (frame != nullptr && frame->modalControl == this) {
        frame->modalControl = previousModal;
        previousModal = nullptr;
        frame->setDirty(true);
    }
}

void ZMListLineViewMenu::update(CDrawContext* context) {
    (void)context;
    CPoint where;
    if (frame == nullptr || !frame->getCurrentMouseLocation(where)) {
        return;
    }
    // The hover cell follows the pointer each tick; a pointer off the grid keeps the last hover
    // cell.
    const int k = choiceAt(where, size.getTopLeft());
    if (k >= 0 && k != hoverCell) {
        hoverCell = k;
        setDirty(true);
    }
}

// ---- ZMListLineView

ZMListLineView::ZMListLineView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, bool noPopup)
    : ZMControl(size, listener, tag, frame) {
    // A view made with noPopup has no pop-up, and onMouseDown then handles no press.
    if (!noPopup) {
        popup = new ZMListLineViewMenu(size, nullptr, 0, frame);
    }
}

ZMListLineView::~ZMListLineView() {
    if (popup == nullptr) {
        return;
    }
    // When the frame still holds the pop-up, only the back link is cut, so that it no longer
    // reports to this view. Otherwise the view gives up its reference.
    if (frame != nullptr && frame->isChild(popup)) {
        popup->owner = nullptr;  // the frame keeps it
    } else {
        if (popup->owner == this) {
            popup->owner = nullptr;
        }
        popup->forget();
    }
}

// cell and setCell always address the list's edit row and need a list.
float ZMListLineView::cell(int column) const {
    return list->getValue(list->editRow, static_cast<unsigned long>(column));
}

void ZMListLineView::setCell(int column, float value) {
    list->setValue(list->editRow, static_cast<unsigned long>(column), value);
}

// The mouseable area is split into equal columns, and a shared border belongs to the left-hand
// column. With a width of 100 and 4 columns, x = left + 25 is column 0. Points above or below the
// area give -1.
int ZMListLineView::columnAt(const CPoint& where) const {
    if (list == nullptr || list->columns == 0 || where.y < mouseableArea.top || where.y > mouseableArea.bottom) {
        return -1;
    }
    const CCoord w = mouseableArea.width() / static_cast<CCoord>(list->columns);
    for (unsigned long i = 0; i < list->columns; ++i) {
        const CCoord left = mouseableArea.left + static_cast<CCoord>(i) * w;
        if (where.x >= left && where.x <= left + w) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Each column's value, truncated, is the frame index, each frame being the view's height. With
// zeroIsEmpty a 0 draws nothing and a value v shows frame v - 1. Cells are as wide as the bitmap,
// not the mouseable column.
void ZMListLineView::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || list == nullptr || cellBitmap == nullptr) {
        return;
    }
    cellBitmap->loadIfLate();
    const CCoord cw = cellBitmap->getWidth();
    for (unsigned long i = 0; i < list->columns; ++i) {
        int f = truncToInt(cell(static_cast<int>(i)));
        if (zeroIsEmpty) {
            if (f == 0) {
                continue;
            }
            f -= 1;
        }
        if (f < 0) {
            continue;
        }
        const CRect r(size.left + static_cast<CCoord>(i) * cw, size.top, size.left + static_cast<CCoord>(i + 1) * cw,
                      size.bottom);
        CBitmap* strip =
            markerBitmap != nullptr && static_cast<std::int64_t>(i) == list->markedColumn ? markerBitmap : cellBitmap;
        strip->draw(context, r, CPoint(0, static_cast<CCoord>(f) * size.height()));
    }
}

void ZMListLineView::openPopup(CCoord x, CCoord y, int column, bool atRelease) {
    if (popup == nullptr || popup->background == nullptr) {
        return;
    }
    // The pop-up is centred on x and pulled inside the mouseable area, right edge first: x = 100
    // with w = 60 gives left = 70. A nonzero popupOffsetX replaces this with a fixed offset, and
    // placement 1 centres the pop-up over the column.
    const CCoord w = popup->background->getWidth(), h = popup->background->getHeight();
    CCoord left = x - w / 2;
    CCoord top = y + popupOffsetY;
    if (popupOffsetX != 0) {
        left = x + popupOffsetX;
    } else if (left + w > mouseableArea.right) {
        left = mouseableArea.right - w;
    } else {
        left = std::max(left, mouseableArea.left);
    }
    if (popupPlacement == 1 && list != nullptr && list->columns > 0) {
        const CCoord cw = mouseableArea.width() / static_cast<CCoord>(list->columns);
        left = size.left + column * cw + cw / 2 - w / 2;
    }
    // Only a pop-up opened at the release is lifted to fit the frame's height.
    if (atRelease && frame != nullptr && top + h > frame->getHeight()) {
        top = frame->getHeight() - h;
    }
    popup->setViewAndMouseSize(CRect(left, top, left + w, top + h));
    popup->editedColumn = column;
    popup->hoverCell = -1;
    popup->owner = this;
    popup->setVisible(true);
    popup->showModal(kZMModalCloseOutside, nullptr, 0, nullptr, false);
    // The pop-up is added to the frame once; popupInFrame records that the frame took it.
    if (frame != nullptr && !frame->isChild(popup)) {
        if (frame->addView(popup)) {
            popupInFrame = true;
        }
    }
    popup->setDirty(true);
    showInfo();
}

// Gestures in order: a Shift left press starts a copy drag, Ctrl steps the value, a right press
// resets to the default (opening the menu with Shift), and a left press with dragMode arms a value
// drag. Anything else opens the pop-up.
CMouseEventResult ZMListLineView::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || list == nullptr
        || (popup != nullptr && popup->background == nullptr) || popup == nullptr) {
        return kMouseEventNotHandled;
    }
    dragState = 0;
    const int i = columnAt(where);
    if (i < 0) {
        setDirty(true);
        return kMouseEventHandled;
    }
    const bool left = (buttons & kLButton) != 0;
    if (left && (buttons & kShift) != 0) {
        dragValue = cell(i);
        pressedColumn = i;
        pressed = true;
        setDirty(true);
        return kMouseEventHandled;
    }
    if ((buttons & kControl) != 0) {
        ZMBeginEditChunkClass(list);
        if (left) {
            list->incValue(static_cast<unsigned long>(i));
        } else {
            list->deIncValue(static_cast<unsigned long>(i));
        }
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & (kRButton | kApple)) != 0) {
        if ((buttons & kShift) != 0 && menu != nullptr) {
            menu->setVisible(true);
            menu->setAdditionalID(getTag());
            menu->setAdditionalIDOffset(i);
            CRect area(where.x, size.top, size.right, size.bottom);
            menu->showModal(kZMModalCloseOutside, &where, getTag(), &area, false);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        ZMBeginEditChunkClass(list);
        setCell(i, list->defaultValue);
        pressed = true;
        valueDragArmed = false;
        setDirty(true);
        return kMouseEventHandled;
    }
    if (left && dragMode != 0) {
        ZMBeginEditChunkClass(list);
        // dragValue is the cell's position in 0 ... 1, which valueDrag rounds back to a choice.
        // With listSize 5 and a cell of 2: (2 - 0.5) / 4 = 0.375, and 4 × 0.375 + 0.5 truncates
        // back to 2.
        dragValue = list->listSize > 1.f ? (cell(i) - 0.5f) / (list->listSize - 1.f) : 0.f;
        lastMouse = where;
        pressedColumn = i;
        pressed = true;
        valueDragArmed = true;
        setDirty(true);
        return kMouseEventHandled;
    }
    openPopup(where.x, where.y, i, false);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void ZMListLineView::valueDrag(CCoord y, float perPixel) {
    const CCoord dy = y - lastMouse.y;
    lastMouse.y = y;
    // A list of one choice (or none) has nothing to drag through.
    if (list->listSize <= 1.f) {
        return;
    }
    // Moving up raises the value. The 0.99 cap keeps the rounded result at listSize - 1 or below:
    // with listSize 5, 4 × 0.99 + 0.5 = 4.46, which gives 4.
    dragValue = std::clamp(dragValue - perPixel * static_cast<float>(dy), 0.f, 0.99f);
    setCell(static_cast<int>(pressedColumn), static_cast<float>(truncToInt((list->listSize - 1.f) * dragValue + 0.5f)));
}

CMouseEventResult ZMListLineView::onMouseMoved(CPoint& where, const long& buttons) {
    if (!pressed || list == nullptr) {
        return kMouseEventNotHandled;
    }
    const int j = columnAt(where);
    const bool left = (buttons & kLButton) != 0;
    if (left && (buttons & kShift) != 0) {
        if (j >= 0) {
            setCell(j, dragValue);
        }
    } else if ((buttons & kRButton) != 0) {
        if (j >= 0) {
            setCell(j, list->defaultValue);
        }
    } else if (left && dragMode == 1) {
        valueDrag(where.y, 0.01f);
        lastMouse.x = where.x;
    } else if (left && dragMode == 2) {
        // dragMode 2 chooses once per press. Vertical motion beyond dragThreshold drags the value;
        // reaching another column first copies the pressed column's value across.
        if (dragState == 0) {
            if (std::llabs(where.y - lastMouse.y) > dragThreshold) {
                dragState = 2;
            } else if (j != pressedColumn) {
                dragState = 1;
                dragValue = cell(static_cast<int>(pressedColumn));
            }
        }
        if (dragState == 1 && j >= 0) {
            setCell(j, dragValue);
        } else if (dragState == 2) {
            valueDrag(where.y, dragSensitivity);
        }
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMListLineView::onMouseUp(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || list == nullptr) {
        return kMouseEventNotHandled;
    }
    // In dragMode 2, an armed press that never became a drag opens the pop-up at the release.
    if (dragMode == 2 && dragState == 0 && valueDragArmed) {
        const int i = columnAt(where);
        if (i >= 0) {
            openPopup(where.x, where.y, i, true);
        }
    }
    valueDragArmed = false;
    // pressed is cleared only when the release reports the right button.
    if ((buttons & kRButton) != 0) {
        pressed = false;
    }
    return kMouseEventHandled;
}

bool ZMListLineView::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)buttons;
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible()) {
        return false;
    }
    const int i = columnAt(where);
    // Between columns, the wheel event is taken but nothing changes.
    if (i < 0) {
        return true;
    }
    if (distance > 0.f) {
        list->incValue(static_cast<unsigned long>(i));
    } else {
        list->deIncValue(static_cast<unsigned long>(i));
    }
    setDirty(true);
    return true;
}

void ZMListLineView::update(CDrawContext* context) {
    ZMControl::update(context);
    // refreshFrame is set by the pop-up's looseFocus and served here, on the view's next tick.
    if (refreshFrame) {
        refreshFrame = false;
        if (frame != nullptr) {
            frame->setDirty(true);
        }
    }
    if (list != nullptr) {
        if (markerBitmap != nullptr && list->markedColumn != lastMarked) {
            lastMarked = list->markedColumn;
            setDirty(true);
        }
        if (static_cast<std::int64_t>(list->editRow) != lastRow) {
            lastRow = static_cast<std::int64_t>(list->editRow);
            setDirty(true);
        }
    }
}

bool ZMListLineView::acceptsChoice(int k) const {
    // With zeroIsEmpty, choice k is stored as k + 1, so k + 1 must stay below listSize: with
    // listSize 8, the choices are 0 ... 6.
    return list != nullptr && k >= 0 && static_cast<float>(k) + (zeroIsEmpty ? 1.f : 0.f) < list->listSize;
}

void ZMListLineView::valueChanged(CControl* control) {
    // The reporting control is taken as this view's pop-up. Its choice goes to the column it was
    // opened for.
    auto* from = static_cast<ZMListLineViewMenu*>(control);
    if (list != nullptr && from != nullptr && from->editedColumn >= 0) {
        const int k = truncToInt(from->getValue());
        if (acceptsChoice(k)) {
            setCell(static_cast<int>(from->editedColumn), static_cast<float>(k) + (zeroIsEmpty ? 1.f : 0.f));
        }
    }
    hideInfoAt = frame != nullptr ? frame->frameClock + frame->infoHideDelay : 0;
    setDirty(true);
}
