/*
 * Drives a fixed list of 128 program slots, where rows() derives all row geometry from the
 * browser's row height and every hit test, scroll and draw goes through it and scrollPosition. A
 * press stores pressedSlot and pressPoint, and any move with a button held turns it into a drag of
 * that slot. The release then either selects the slot and informs the listener, or moves the
 * dragged slot to the slot under the pointer. A "drop" notification adds the result list's dragged
 * preset at the slot under the pointer, and update scrolls by one row while either kind of drag is
 * active.
 */
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"

#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr CColor kFrameGrey{127, 127, 127, 255};
constexpr CColor kDropRed{255, 0, 0, 255};
// Horizontal offsets of the number and name columns within a row.
constexpr CCoord kNumberLeft = 4;
constexpr CCoord kNameLeft = 28;
// Size of the stack buffer that getFinalPath fills with the preset's path.
constexpr CCoord kPathCapacity = 4096;

}  // namespace

ZMPrgChangeList::ZMPrgChangeList(CRect size, CControlListener* listener, int tag, ZMFrame* frame,
                                 ZMPresetStorage* storage, ZMPresetBrowserState* browser)
    : ZMControl(size, listener, tag, frame),
      storage(storage),
      browser(browser) {}

ZMBrowserRows ZMPrgChangeList::rows() const {
    // Rebuilt on every call, so a change of the browser's row height applies at once; without a
    // browser, rows are 14 pixels.
    return ZMBrowserRows(kSlots, size.top, size.height(), browser != nullptr ? browser->rowPixels() : 14);
}

int ZMPrgChangeList::ypixtoindex(int y) const {
    return rows().rowAt(y);
}

int ZMPrgChangeList::relToAbs(float position) const {
    return rows().firstFor(position);
}

float ZMPrgChangeList::absToRel(int first) const {
    return rows().positionFor(first);
}

CCoord ZMPrgChangeList::getVirtualHeight() {
    // For example, 128 slots of 14-pixel rows give 1792 pixels.
    return static_cast<CCoord>(kSlots) * rows().h;
}

int ZMPrgChangeList::slotAt(CCoord y) const {
    const ZMBrowserRows g = rows();
    // The second argument to hitRow is the number of slots from first to the end (8 when first is
    // 120); a negative row means the pointer is over no slot.
    const int first = g.firstFor(scrollPosition);
    const int k = g.hitRow(y, kSlots - first);
    return k < 0 ? -1 : first + k;
}

void ZMPrgChangeList::recordUndo() {
    if (browser != nullptr && browser->undoManager != nullptr) {
        // Called before each edit, so the entry is made while the list still holds its earlier
        // contents.
        browser->undoManager->createUndo(&storage->prgList);
    }
}

long ZMPrgChangeList::notify(CBaseObject* sender, const char* message) {
    (void)sender;
    // The drop frame is cleared afterwards so the red outline is not drawn again.
    if (message != nullptr && std::strcmp(message, "drop") == 0) {
        dropPreset();
        dropTarget = -1;
    }
    return 1;
}

void ZMPrgChangeList::dropPreset() {
    if (!isVisible() || storage == nullptr || frame == nullptr) {
        return;
    }
    CPoint where;
    frame->getCurrentMouseLocation(where);
    // A pointer left or right of the control counts as no slot, even when its y lies on a row.
    const int slot = (where.x < size.left || where.x > size.right) ? -1 : slotAt(where.y);
    const ZMPresetResultList* results = browser != nullptr ? browser->resultList : nullptr;
    const std::int32_t preset = results != nullptr ? results->dragIndex : -1;
    // The preset index is checked against both presetCount and the vector size, so a dragIndex
    // beyond either is ignored.
    if (slot >= 0 && preset >= 0 && static_cast<std::uint32_t>(preset) < storage->presetCount
        && static_cast<std::size_t>(preset) < storage->presets.size()) {
        const ZMPresetDescription& d = storage->presets[static_cast<std::size_t>(preset)];
        char path[kPathCapacity];
        // Undo is recorded only once a path is built, and the name is set only when addChunk
        // succeeds.
        if (d.getFinalPath(path, storage->extension != nullptr ? storage->extension : "")) {
            recordUndo();
            if (storage->prgList.addChunk(path, slot)) {
                storage->prgList.setName(slot, d.legacyName);
            }
        }
    }
    setDirty(true);
}

CMouseEventResult ZMPrgChangeList::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!isVisible() || !zmInsideInclusive(size, where) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    const ZMBrowserRows g = rows();
    // Summed as long long so a large scroll offset cannot overflow; for example, row 3 with 10 as
    // the first visible slot is slot 13.
    const long long slot = static_cast<long long>(g.rowAt(where.y)) + g.firstFor(scrollPosition);
    pressedSlot = slot < kSlots ? static_cast<std::int32_t>(slot) : -1;  // below slot 128: no slot
    pressPoint = where;
    dragState = 0;
    return kMouseEventHandled;
}

CMouseEventResult ZMPrgChangeList::onMouseMoved(CPoint& where, const long& buttons) {
    if (!isVisible() || (buttons & (kLButton | kMButton | kRButton)) == 0 || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    // Any movement away from the press point starts a drag, even by one pixel; dragSlot copies
    // pressedSlot, which may be -1.
    if (where != pressPoint) {
        dragSlot = pressedSlot;
        dragState = 2;
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMPrgChangeList::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    // A release does nothing unless the press landed on a slot.
    if (pressedSlot >= 0) {
        const int target = (where.x < size.left || where.x > size.right) ? -1 : slotAt(where.y);
        // Releasing on the pressed slot is a click: value carries the slot number to the listener.
        if (target == pressedSlot) {
            selectedSlot = target;
            value = static_cast<float>(target);
            if (listener != nullptr) {
                listener->valueChanged(this);
            }
        } else if (target >= 0 && dragSlot >= 0 && dragSlot < kSlots && storage != nullptr) {
            recordUndo();
            storage->prgList.move(dragSlot, target);
        }
        setDirty(true);
    }
    // Every release clears the press and drag state, so the next press starts fresh.
    pressedSlot = -1;
    dragSlot = -1;
    dropTarget = -1;
    return kMouseEventHandled;
}

void ZMPrgChangeList::update(CDrawContext* context) {
    (void)context;
    const ZMPresetResultList* results = browser != nullptr ? browser->resultList : nullptr;
    const bool presetDrag = results != nullptr && results->dragIndex >= 0;
    // Idle ticks do nothing unless a preset or a slot is being dragged.
    if (!presetDrag && dragSlot < 0) {
        return;
    }
    CPoint where;
    if (frame == nullptr || !frame->getCurrentMouseLocation(where) || !zmInsideInclusive(size, where)) {
        setDirty(true);
        return;
    }
    const ZMBrowserRows g = rows();
    int first = g.firstFor(scrollPosition);
    const int k = g.hitRow(where.y, kSlots - first);
    if (k >= 0) {
        // Hovering the row whose next row would cross the bottom scrolls down by one, and hovering
        // the top row scrolls up by one. With top 0, rows of 14 and bottom 100, row 6 scrolls (8 ×
        // 14 = 112 > 100) but row 5 does not (7 × 14 = 98).
        if (size.top + (k + 2) * g.h > size.bottom) {
            ++first;
        } else if (k == 0) {
            --first;
        }
    }
    // The clamp keeps the position within 0 to 1 when first goes to -1 or past the last page.
    scrollPosition = std::clamp(g.positionFor(first), 0.f, 1.f);
    setDirty(true);
}

bool ZMPrgChangeList::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    if (!isVisible()) {
        return false;
    }
    const ZMBrowserRows g = rows();
    scrollPosition = g.wheel(g.firstFor(scrollPosition), distance, (buttons & kShift) != 0);
    setDirty(true);
    return true;
}

void ZMPrgChangeList::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr) {
        return;
    }
    context->setFont(kSystemFont(), 12, kNormalFace);
    context->setFontColor(kWhiteCColor);
    context->setFrameColor(kFrameGrey);
    const ZMBrowserRows g = rows();
    const int first = g.firstFor(scrollPosition);
    // Rows start one pixel below the top, and drawing stops at the first row that would pass the
    // bottom.
    for (int i = first; i < kSlots; ++i) {
        const CCoord top = size.top + 1 + static_cast<CCoord>(i - first) * g.h;
        const CRect row(size.left, top, size.right, top + g.h);
        if (row.bottom > size.bottom) {
            break;
        }
        // Even indices, which are the odd displayed numbers, get the stripe, inset 3 pixels on the
        // left.
        if (i % 2 == 0 && stripeBitmap != nullptr) {
            drawContinues(context, stripeBitmap, CRect(size.left + 3, row.top, size.right, row.bottom));
        }
        // The bar needs all three pieces, and its height comes from the left piece.
        if (i == selectedSlot && selectionBitmaps[0] != nullptr && selectionBitmaps[1] != nullptr
            && selectionBitmaps[2] != nullptr) {
            drawLeftMiddleRight(context, selectionBitmaps[0], selectionBitmaps[1], selectionBitmaps[2],
                                CRect(row.left, row.top, row.right, row.top + selectionBitmaps[0]->getHeight()));
        }
        if (i == dropTarget) {
            context->setFrameColor(kDropRed);
            context->drawRect(CRect(row.left - 2, row.top - 1, row.right - 2, row.bottom - 1), kDrawStroked);
        }
        // A row callback replaces the default drawing; flags mark the first visible row, and the
        // last row is either slot 128 or the final row that fits.
        if (rowCallback != nullptr) {
            int flags = i == first ? kZMBrowserRowFirst : 0;
            if (i == kSlots - 1 || row.bottom + g.h > size.bottom) {
                flags |= kZMBrowserRowLast;
            }
            CRect callbackRow = row;
            rowCallback(context, callbackRow, "empty", static_cast<unsigned>(i), &flags, rowCallbackData);
            continue;
        }
        // Displayed numbers are 1-based.
        const std::string number = std::to_string(i + 1);
        const CRect numberRect(row.left + kNumberLeft, row.top + 2, row.right, row.bottom + 2);
        if (numberFont != nullptr) {
            numberFont->draw(context, numberRect, number.c_str(), 0, false, 0);
        } else {
            context->drawString(number.c_str(), numberRect, kLeftText);
        }
        const std::string name = storage != nullptr ? zmBrowserDisplayName(storage->prgList.getName(i)) : "";
        const CRect nameRect(row.left + kNameLeft, row.top + 2, row.right, row.bottom + 2);
        if (pictureFont != nullptr) {
            pictureFont->draw(context, nameRect, name.c_str(), 0, false, 1);
        } else {
            context->drawString(name.c_str(), nameRect, kCenterText);
        }
    }
}
