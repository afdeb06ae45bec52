/*
 * Shows and edits one lane's row of kSteps steps in the list's edit row. draw paints each step's
 * object from picture strips and joins runs of ties. The mouse handlers change cells by painting,
 * stepping, resetting, vertical dragging or through a picker. Each edit starts with takeSnapshot
 * and ends with finishCommand, which hands the command to the undo list when copy2New reports
 * true. A pick from the pop-up or from the owned GW_Matrix ends through valueChanged, so the
 * command stays pending while either is open. m_s_Mousing is shared by every view.
 */
#include "Stepcairn/Plugin/Editor/GW_StepObjectView.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/GW_Matrix.h"
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/Editor/ZMGridCommands.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/UndoManager.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using zmwidget::truncToInt;

bool GW_StepObjectView::m_s_Mousing = false;

namespace {

// The value a step reads as: int(value), kept far outside every lane's range
// when it lies there; -1 for a value that is not finite.
int intValue(float v) {
    // Example: 3.7 reads as 3, 1e9 as 1000, and a NaN as -1, which draw shows as off.
    return std::isfinite(v) ? std::clamp(truncToInt(v), -1000, 1000) : -1;
}

}  // namespace

GW_StepObjectView::GW_StepObjectView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, int lane)
    : ZMListLineView(size, listener, tag, frame, false),
      lane(lane) {
    // Without an editor keyValue always returns 0, and finishCommand frees every command.
    if (auto* editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditor()) : nullptr) {
        stepKeyMode = &editor->stepKeyMode;
        if (editor->getClient() != nullptr)
            undoList = &editor->getClient()->undoList;
    }
    matrix = new GW_Matrix(size, this, 0, frame, lane);
}

GW_StepObjectView::~GW_StepObjectView() {
    delete pendingCommand;
    if (matrix != nullptr) {
        if (frame != nullptr && frame->isChild(matrix)) {
            // The frame keeps the open matrix until it closes; it must not
            // answer to this view any more.
            matrix->setListener(nullptr);
        }
        matrix->forget();
    }
}

float GW_StepObjectView::cellValue(int column) const {
    return list->getValue(list->editRow, static_cast<unsigned long>(column));
}

void GW_StepObjectView::setCellValue(int column, float value) {
    list->setValue(list->editRow, static_cast<unsigned long>(column), value);
}

int GW_StepObjectView::columnWidth() const {
    // Integer width: 500 pixels over 16 steps gives 31, leaving the rightmost 4 pixels in no
    // column.
    return static_cast<int>((mouseableArea.right - mouseableArea.left) / kSteps);
}

// Both edges count, so a press on a shared edge goes to the left column.
int GW_StepObjectView::pressColumnAt(const CPoint& where) const {
    if (where.y < mouseableArea.top || where.y > mouseableArea.bottom)
        return -1;
    const CCoord w = columnWidth();
    for (int i = 0; i < kSteps; ++i) {
        const CCoord left = mouseableArea.left + i * w;
        if (where.x >= left && where.x <= left + w)
            return i;
    }
    return -1;
}

// Release columns start one pixel left and exclude their right edge: with the area at x 10 and
// 30-wide columns, x 40 is column 0 on a press but column 1 on a release.
int GW_StepObjectView::releaseColumnAt(const CPoint& where) const {
    if (where.y < mouseableArea.top || where.y > mouseableArea.bottom)
        return -1;
    const CCoord w = columnWidth();
    for (int i = 0; i < kSteps; ++i) {
        const CCoord left = mouseableArea.left - 1 + i * w;
        if (where.x >= left && where.x < left + w)
            return i;
    }
    return -1;
}

// Modes 0 to 3 give 21 to 24, the user slots' values, and mode 4 gives 25, random; 0 means no key
// value, and the Slice lane never has one.
float GW_StepObjectView::keyValue() const {
    if (lane == 0 || stepKeyMode == nullptr)
        return 0.f;
    const int mode = *stepKeyMode;
    if (mode >= 0 && mode <= 3)
        return static_cast<float>(21 + mode);
    if (mode == 4)
        return 25.f;
    return 0.f;
}

// Any command still pending, such as one left by a matrix closed without a pick, is discarded
// here.
void GW_StepObjectView::takeSnapshot() {
    delete pendingCommand;
    pendingCommand = new ZMCommandListLine(list);
}

void GW_StepObjectView::finishCommand() {
    if (pendingCommand == nullptr)
        return;
    // Either way nothing stays pending afterwards.
    if (pendingCommand->copy2New() && undoList != nullptr) {
        undoList->addCommand(pendingCommand);
    } else {
        delete pendingCommand;
    }
    pendingCommand = nullptr;
}

// ---- Drawing

void GW_StepObjectView::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || list == nullptr || objectStrip == nullptr)
        return;
    // Values run from 0 to listSize (the last is a random slice on the Slice
    // lane, a tie on the others): objects 0 to listSize - 1.
    const int maxObject = static_cast<int>(list->listSize) - 1;
    // The tie pictures hold one kSquare-high frame per lane, lane 1 at the top; the Slice lane
    // draws no ties.
    const CCoord laneFrame = kSquare * (lane - 1);
    bool previousEmpty = true;
    for (int i = 0; i < kSteps; ++i) {
        const CCoord x = size.left + kStepPitch * i, top = size.top, bottom = size.top + kSquare;
        int v = intValue(cellValue(i));
        // With zeroIsEmpty, value 0 is empty and value n is object n - 1; without it, the value is
        // the object.
        if (zeroIsEmpty) {
            if (v == 0) {
                previousEmpty = true;
                continue;
            }
            v -= 1;
        }
        // A loaded value outside the lane's range plays as off.
        if (v < 0 || v > maxObject) {
            previousEmpty = true;
            continue;
        }
        // A tie at step 0 or after an empty step draws alone and counts as empty itself, so a
        // whole run of such ties draws alone.
        if (lane != 0 && v == 25) {
            if (i == 0 || previousEmpty) {
                if (tieAlone != nullptr)
                    tieAlone->draw(context, CRect(x, top, x + kSquare, bottom), CPoint(0, laneFrame));
                previousEmpty = true;
                continue;
            }
            // Neighbours are compared by raw cell value with kTie.
            const bool last = i == kSteps - 1 || cellValue(i + 1) != kTie;
            if (CBitmap* body = last ? tieEnd : tieMiddle)
                body->draw(context, CRect(x, top, x + kSquare, bottom), CPoint(0, laneFrame));
            // After a tie, a 6-pixel join is centred on the boundary; after another object, an
            // 8-pixel start cap sits just left of the cell.
            if (cellValue(i - 1) == kTie) {
                if (tieJoin != nullptr)
                    tieJoin->draw(context, CRect(x - 3, top, x + 3, bottom), CPoint(0, laneFrame));
            } else if (tieStart != nullptr) {
                tieStart->draw(context, CRect(x - 8, top, x, bottom), CPoint(0, laneFrame));
            }
            previousEmpty = false;
            continue;
        }
        // A slice taken from a later step of the bar (0 to 15) comes from the
        // warning strip, which has those 16 frames only; the random slice
        // (object 16) is always the object strip's.
        const bool later = lane == 0 && v < kSteps && v > i;
        CBitmap* strip = later && sliceWarning != nullptr ? sliceWarning : objectStrip;
        strip->draw(context, CRect(x, top, x + kSquare, bottom), CPoint(0, kSquare * v));
        previousEmpty = false;
    }
}

// ---- Mouse

CMouseEventResult GW_StepObjectView::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || list == nullptr || popup == nullptr
        || popup->background == nullptr || (frame != nullptr && frame->modalControl != nullptr)) {
        return kMouseEventNotHandled;
    }
    // dragState: 0 undecided, 1 painting across steps, 2 vertical drag.
    dragState = 0;
    const int i = pressColumnAt(where);
    if (i < 0)
        return kMouseEventHandled;
    const bool left = (buttons & kLButton) != 0;
    const bool shift = (buttons & kShift) != 0;
    // Shift-left paints: the pressed step's value goes to each step crossed, and the release opens
    // no matrix.
    if (left && shift) {
        takeSnapshot();
        dragValue = cellValue(i);
        pressedColumn = i;
        pressed = true;
        m_s_Mousing = true;
        valueDragArmed = false;
        return kMouseEventHandled;
    }
    if ((buttons & kControl) != 0) {
        takeSnapshot();
        if (left)
            list->incValue(static_cast<unsigned long>(i));
        else
            list->deIncValue(static_cast<unsigned long>(i));
        setDirty(true);
        finishCommand();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Shift-right opens the menu for this step; a plain right press sets the default and keeps
    // painting it while dragged.
    if ((buttons & (kRButton | kApple)) != 0) {
        if (shift && menu != nullptr) {
            menu->setVisible(true);
            menu->setAdditionalID(getTag());
            menu->setAdditionalIDOffset(i);
            CRect area(where.x, size.top, size.right, size.bottom);
            menu->showModal(kZMModalCloseOutside, &where, getTag(), &area, false);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        takeSnapshot();
        setCellValue(i, list->defaultValue);
        pressed = true;
        valueDragArmed = false;
        setDirty(true);
        return kMouseEventHandled;
    }
    if (!left || dragMode == 0) {
        // The pop-up's pick completes this snapshot.
        takeSnapshot();
        pressedColumn = i;
        // The pop-up takes its size from its picture.
        popup->background->checkInitialization();
        openPopup(where.x, where.y, i, false);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    takeSnapshot();
    if (const float key = keyValue(); key != 0.f) {
        setCellValue(i, key);
        setDirty(true);
    }
    // The fraction is centred so the move code maps it back unchanged: value 13 with listSize 25
    // gives 12.5 / 24 ≈ 0.52, and 24 * 0.52 + 0.5 truncates to 13.
    dragValue = list->listSize > 1.f ? (cellValue(i) - 0.5f) / (list->listSize - 1.f) : 0.f;
    lastMouse = where;
    pressPoint = where;
    pressedColumn = i;
    pressed = true;
    m_s_Mousing = true;
    valueDragArmed = true;
    return kMouseEventHandled;
}

CMouseEventResult GW_StepObjectView::onMouseMoved(CPoint& where, const long& buttons) {
    if (!pressed || list == nullptr)
        return kMouseEventNotHandled;
    const int d = pressColumnAt(where);
    const bool left = (buttons & kLButton) != 0;
    const bool shift = (buttons & kShift) != 0, option = (buttons & kAlt) != 0;
    if (left && (shift || option)) {
        // A plain press keeps the vertical drag's 0..1 fraction in dragValue;
        // Shift pressed later paints the pressed step's value instead.
        if (shift && dragMode == 2 && dragState != 1) {
            dragValue = cellValue(static_cast<int>(pressedColumn));
            dragState = 1;
        }
        if (d >= 0) {
            // Right of the pressed step on a non-Slice lane, Shift paints ties that extend it;
            // Option paints the random value, 17 on the Slice lane and 25 on the others.
            if (shift)
                setCellValue(d, lane != 0 && d > pressedColumn ? kTie : dragValue);
            else
                setCellValue(d, lane == 0 ? 17.f : 25.f);
        }
        valueDragArmed = valueDragArmed && shift;
    } else if ((buttons & (kRButton | kApple)) != 0) {
        if (d >= 0)
            setCellValue(d, list->defaultValue);
    } else if (left && dragMode == 1) {
        if (list->listSize > 1.f) {
            dragValue = std::clamp(dragValue - 0.01f * static_cast<float>(where.y - lastMouse.y), 0.f, 0.99f);
            setCellValue(static_cast<int>(pressedColumn),
                         static_cast<float>(truncToInt((list->listSize - 1.f) * dragValue + 0.5f)));
        }
        lastMouse = where;
    } else if (left && dragMode == 2) {
        // Decided once per press: a vertical move past dragThreshold starts a vertical drag, and
        // leaving the pressed column sideways first starts painting the pressed value.
        if (dragState == 0) {
            const CCoord w = columnWidth();
            const CCoord colLeft = mouseableArea.left + pressedColumn * w;
            if (std::llabs(where.y - pressPoint.y) > dragThreshold) {
                dragState = 2;
            } else if (where.x < colLeft || where.x > colLeft + w) {
                dragState = 1;
                dragValue = cellValue(static_cast<int>(pressedColumn));
            }
        }
        if (dragState == 1) {
            if (d >= 0)
                setCellValue(d, dragValue);
        } else if (dragState == 2) {
            if (list->listSize > 1.f) {
                // On the first vertical move lastMouse is still the press point, so that move
                // applies the whole distance, threshold included.
                dragValue = std::clamp(dragValue - 0.2f * dragSensitivity * static_cast<float>(where.y - lastMouse.y),
                                       0.f, 0.99f);
                setCellValue(static_cast<int>(pressedColumn),
                             static_cast<float>(truncToInt((list->listSize - 1.f) * dragValue + 0.5f)));
            }
            lastMouse = where;
        }
    }
    setDirty(true);
    return kMouseEventHandled;
}

// Unlocked, the matrix opens 142 above the click, raised to fit the bottom, and shifted 104 left
// when the click is over 104 from the right edge; a missing "lockMatrixPosition" counts as locked.
CRect GW_StepObjectView::matrixRectFor(CCoord x, CCoord y) const {
    const bool slice = lane == 0;
    const CCoord w = slice ? GW_Matrix::kSliceWidth : GW_Matrix::kOtherWidth;
    const CCoord h = slice ? GW_Matrix::kSliceHeight : GW_Matrix::kOtherHeight;
    const CCoord frameW = frame != nullptr ? frame->getWidth() : 1024;
    const CCoord frameH = frame != nullptr ? frame->getHeight() : 640;
    CCoord left = x, top = y - 142;
    int locked = 1;
    if (!getkeyvalue("lockMatrixPosition", &locked))
        locked = 1;
    if (locked != 0) {
        zmReadMatrixPosition();
        left = s_MatrixPos.x;
        top = s_MatrixPos.y;
    } else {
        if (top + h > frameH)
            top = frameH - h;
        if (x + 104 < frameW)
            left -= 104;
    }
    // The remembered corner comes from the preferences and may lie anywhere:
    // the matrix stays inside the frame, as dialogs moved by their bar do.
    left = std::clamp<CCoord>(left, 0, std::max<CCoord>(0, frameW - w));
    // Example: a 245 by 329 matrix in a 1024 by 640 frame with remembered corner (900, 500) opens
    // at (779, 311); a frame smaller than the matrix pins the corner to 0.
    top = std::clamp<CCoord>(top, 0, std::max<CCoord>(0, frameH - h));
    return CRect(left, top, left + w, top + h);
}

void GW_StepObjectView::openMatrix(const CPoint& where, int column) {
    // Sized before doPrepare, because placeChild places the marks from the matrix's current
    // corner.
    const CRect r = matrixRectFor(where.x, where.y);
    matrix->setViewAndMouseSize(r);
    // Object is value - 1 whatever zeroIsEmpty says, so off gives -1 and no mark; the column is
    // where the pick is written.
    matrix->doPrepare(intValue(cellValue(column)) - 1, column);
    matrix->showModal(kZMModalCloseOutside);
    matrix->setDirty(true);
    showInfo();
    valueDragArmed = false;
}

CMouseEventResult GW_StepObjectView::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!isVisible() || list == nullptr)
        return kMouseEventNotHandled;
    m_s_Mousing = false;
    // A plain left press in dragMode 2 that neither moved far nor left its column: the release
    // writes the key value or opens the matrix.
    if (dragMode == 2 && dragState == 0 && valueDragArmed) {
        const int i = releaseColumnAt(where);
        if (i >= 0) {
            if (const float key = keyValue(); key != 0.f) {
                setCellValue(i, key);
                setDirty(true);
            } else {
                // Returning before finishCommand keeps the press's snapshot pending until the
                // matrix reports a pick.
                openMatrix(where, i);
                pressed = false;
                return kMouseEventHandled;
            }
        }
    }
    valueDragArmed = false;
    finishCommand();
    // Every release ends the press, so no later move paints without one.
    pressed = false;
    return kMouseEventHandled;
}

void GW_StepObjectView::valueChanged(CControl* control) {
    if (control != nullptr && control == matrix) {
        int v = truncToInt(matrix->getValue());
        if (v == GW_Matrix::kDeleteValue)
            v = 0;
        // A step outside the row or a value past listSize is dropped, yet the command is still
        // finished.
        if (list != nullptr && matrix->step >= 0 && matrix->step < kSteps && v >= 0
            && static_cast<float>(v) <= list->listSize)
            setCellValue(matrix->step, static_cast<float>(v));
        finishCommand();
        setDirty(true);
        return;
    }
    ZMListLineView::valueChanged(control);
    finishCommand();
}
