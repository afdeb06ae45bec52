// The table editor's gestures: presses, drags, releases, the wheel and the
// attached menu's commands.
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Grid/ZMGridViewSupport.h"
#include "Shared/ZMLib/GUI/Grid/ZMTableView.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The entry index of a position (positions are never negative here).
std::int64_t entryAt(float position) {
    return position > 0.f ? static_cast<std::int64_t>(position) : 0;
}

}  // namespace

// Each early return before ZMBeginEditChunkClass ends the press without an undo snapshot. Box and
// menu presses never record one; the loop, toggle, child-control and drag gestures do.
CMouseEventResult ZMTableView::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || table == nullptr || table->size == 0
        || (tableFlags() & kTableEditable) == 0) {
        return kMouseEventNotHandled;
    }
    // lastMouse is where the first onMouseMoved measures its delta from.
    lastMouse = where;
    const auto x = static_cast<int>(where.x), y = static_cast<int>(where.y);
    // A press in the box reports the view itself to the listener and asks for no further events,
    // so no drag follows it.
    if (!box.isEmpty() && box.pointInsideWithEdges(where)) {
        if (listener != nullptr) {
            listener->valueChanged(this);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const auto n = static_cast<CCoord>(table->size);
    // A right or Super press passes the view's tag and the entry under the pointer to the menu.
    // The close rect starts at the pointer and is about one entry wide: a 200-pixel view with n =
    // 10 gives (200 - 20 + 2) / 10 = 18.2 pixels.
    if ((buttons & (kRButton | kApple)) != 0 && menu != nullptr) {
        menu->setVisible(true);
        menu->setAdditionalID(tag);
        menu->setAdditionalIDOffset(static_cast<long>(entryAt(recttotablex(x))));
        CRect close(where.x, size.top, where.x + (size.width() - 2 * n + 2) / n, size.bottom);
        menu->showModal(kZMModalCloseOutside, &where, tag, &close);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    ZMBeginEditChunkClass(table);
    // accumulated starts at the press and is advanced by each move's delta. The drag steps read
    // pointer positions from it, not from the event's point.
    accumulated = where;
    touchedLeft = touchedRight = x;
    loopGesture = fine = alt = line = false;
    const std::uint32_t flags = tableFlags();
    // A press left of the loop start drags the start, and one right of the end drags the end.
    // Inside the loop, the outer fifth at either side drags that edge and the middle moves the
    // whole loop. With start 4, end 14 and a press at 6, q = 0.2 is not below 0.2, so the loop
    // moves with anchor 6. A zero-length loop gives q = 0.5, which also moves it.
    if ((flags & kTableLoopStrip) != 0 && loopStrip.pointInsideWithEdges(where)) {
        loopGesture = true;
        const float e = recttotablex(x), start = table->loopStart, end = table->loopEnd;
        loopStartDrag = loopMove = loopEndDrag = false;
        if (e < start) {
            loopStartDrag = true;
        } else if (e > end) {
            loopEndDrag = true;
        } else {
            const float q = end > start ? (e - start) / (end - start) : 0.5f;
            if (q < 0.2f) {
                loopStartDrag = true;
            } else if (q > 0.8f) {
                loopEndDrag = true;
            } else {
                loopMove = true;
                loopAnchor = static_cast<std::int32_t>(entryAt(e));
            }
        }
        pressed = true;
        return kMouseEventHandled;
    }
    // Toggle sets a relative 0 to 1 and any other value to 0, on the entry under the press only.
    if ((flags & kTableToggle) != 0) {
        const auto e = static_cast<unsigned long>(entryAt(recttotablex(x)));
        table->setValueRelative(static_cast<float>(e), table->getValueRelative(e) == 0.f ? 1.f : 0.f);
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Child controls see the press only after the box, menu, loop strip and toggle have declined
    // it, and their result becomes the view's.
    for (ZMControl* child : childControls) {
        if (child != nullptr && child->hitTest(where, buttons)) {
            return child->onMouseDown(where, buttons);
        }
    }
    currentEntry = static_cast<std::uint64_t>(entryAt(recttotablex(x)));
    anchorValue = recttotabley(y);
    // The Alt snapshot keeps every relative value from the press. onMouseMoved then adds one
    // growing offset to these originals instead of stacking changes on values it already moved.
    // The snapshot table is made once, then resized with kTableReset at each Alt press.
    if ((buttons & kAlt) != 0) {
        offset = 0.f;
        if (!snapshotTable) {
            snapshotTable = std::make_unique<ZMTable>(table->info, static_cast<unsigned long>(table->size));
        }
        snapshotTable->setSize(static_cast<unsigned long>(table->size), kTableReset);
        for (std::uint64_t i = 0; i < table->size; ++i) {
            const auto index = static_cast<unsigned long>(i);
            snapshotTable->setValueRelative(index, table->getValueRelative(index));
        }
        alt = true;
    } else {
        // Without Alt, the pressed entry takes the pointer's value at once, and a Shift drag then
        // starts its offset from that value.
        table->setValueRelative(static_cast<unsigned long>(currentEntry), anchorValue);
    }
    showInfo();
    pressed = true;
    // The gestures are set independently here, but onMouseMoved tests them in a fixed order: Alt,
    // then Shift, then the loop, then Ctrl line or freehand.
    fine = (buttons & kShift) != 0;
    line = (buttons & kControl) != 0;
    if (fine) {
        offset = table->getValueRelative(recttotablex(x));
    }
    // Loop and toggle presses return before this line, so only drag gestures raise the indicator.
    if (pressedIndicator != nullptr) {
        *pressedIndicator = 1.f;
    }
    changed();
    return kMouseEventHandled;
}

CMouseEventResult ZMTableView::onMouseMoved(CPoint& where, const long& buttons) {
    if (!pressed || table == nullptr) {
        return kMouseEventHandled;
    }
    const CCoord dx = where.x - lastMouse.x, dy = where.y - lastMouse.y;
    lastMouse = where;
    accumulated.offset(dx, dy);
    if (alt) {
        // kDragScale is negative, so moving the pointer up raises values: 50 pixels up adds 0.1 to
        // every snapshot value, and each result is clipped to 0 ... 1.
        offset += static_cast<float>(dy) * kDragScale;
        for (std::uint64_t i = 0; i < table->size; ++i) {
            const auto index = static_cast<unsigned long>(i);
            const float before = snapshotTable ? snapshotTable->getValueRelative(index) : 0.f;
            table->setValueRelative(index, clip01(before + offset));
        }
    } else if (fine) {
        // The Shift drag changes only the pressed entry, at 0.002 per pixel, however far the
        // pointer moves sideways.
        offset += static_cast<float>(dy) * kDragScale;
        table->setValueRelative(static_cast<unsigned long>(currentEntry), offset);
    } else if (loopGesture) {
        // A move with no button held ends the loop drag and leaves the loop as it is.
        if (buttons == 0) {
            loopStartDrag = loopMove = loopEndDrag = false;
            loopAnchor = 0;
            return kMouseEventHandled;
        }
        loopStep(buttons);
    } else {
        // drawStep calls changed itself, under the lock, so this branch returns without calling
        // it.
        drawStep(buttons, dx);
        return kMouseEventHandled;
    }
    changed();
    return kMouseEventHandled;
}

// The entry under the accumulated x becomes the new start or end, or both move by its distance
// from the anchor, which then follows the pointer. The minimum length is restored first by
// extending the end (up to n), then by pulling the start back (not below 0). With n = 16, a
// minimum of 4, the start dragged to 14 and the end at 15: the end becomes 16 and the start 12.
void ZMTableView::loopStep(const long& buttons) {
    (void)buttons;
    const auto e = static_cast<float>(entryAt(recttotablex(static_cast<int>(accumulated.x))));
    const auto n = static_cast<float>(table->size);
    float start = table->loopStart, end = table->loopEnd;
    if (loopStartDrag) {
        start = e;
    } else if (loopEndDrag) {
        end = e;
    } else if (loopMove) {
        const float shift = e - static_cast<float>(loopAnchor);
        start += shift;
        end += shift;
        loopAnchor = static_cast<std::int32_t>(e);
    }
    const auto minimum = static_cast<float>(table->minLoopLength);
    if (end - start < minimum) {
        end = start + minimum > n ? n : start + minimum;
    }
    if (end - start < minimum) {
        start = std::max(0.f, end - minimum);
    }
    table->setLoopS(start);
    table->setLoopE(end);
    // The listener learns of the loop change through the view, whose value is set to 0 first.
    setValue(0.f);
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

void ZMTableView::drawStep(const long& buttons, CCoord dx) {
    // The touched range is widened before the lock, so it follows the pointer even when a busy
    // table skips this step.
    touchedLeft = std::min(touchedLeft, static_cast<std::int32_t>(accumulated.x));
    touchedRight = std::max(touchedRight, static_cast<std::int32_t>(accumulated.x));
    LockScope lock(*this);
    if (!lock) {
        return;
    }
    // A step with no button held clears pressed so that later moves are ignored, but this step's
    // values are still written.
    if (buttons == 0) {
        loopStartDrag = loopMove = loopEndDrag = false;
        pressed = false;
    }
    const float r = recttotabley(static_cast<int>(accumulated.y));
    // The Ctrl line runs from the pressed entry at anchorValue to the entry under the pointer.
    // currentEntry never moves, so each step redraws the whole line from the press. With anchor
    // 0.2 at entry 3 and the pointer at entry 7 with 0.6, the step is 0.1 and entries 4 ... 7 get
    // 0.3, 0.4, 0.5 and 0.6. Returning to the pressed entry moves the anchor value itself.
    if (line) {
        const std::int64_t e = entryAt(recttotablex(static_cast<int>(accumulated.x)));
        const auto current = static_cast<std::int64_t>(currentEntry);
        if (e == current) {
            anchorValue = r;
            table->setValueRelative(static_cast<unsigned long>(e), r);
        } else {
            const std::int64_t distance = std::abs(e - current), direction = e > current ? 1 : -1;
            const float step = (r - anchorValue) / static_cast<float>(distance);
            for (std::int64_t k = 1; k <= distance; ++k) {
                table->setValueRelative(static_cast<unsigned long>(current + direction * k),
                                        anchorValue + static_cast<float>(k) * step);
            }
        }
    } else {
        // Every entry between the previous and the current pointer column gets the same value, so
        // a fast freehand move leaves no gaps.
        const std::int64_t from = entryAt(recttotablex(static_cast<int>(accumulated.x - dx)));
        const std::int64_t to = entryAt(recttotablex(static_cast<int>(accumulated.x)));
        for (std::int64_t i = std::min(from, to); i <= std::max(from, to); ++i) {
            table->setValueRelative(static_cast<float>(i), r);
        }
    }
    changed();
}

CMouseEventResult ZMTableView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    pressed = false;
    alt = false;
    if (frame != nullptr) {
        // Hover information hides after the frame's delay, counted from this release.
        hideInfoAt = frame->frameClock + frame->infoHideDelay;
    }
    // A loop release with no button held returns before the pressed indicator is lowered and
    // before a redraw.
    if (loopGesture && buttons == 0) {
        loopStartDrag = loopMove = loopEndDrag = false;
        loopAnchor = 0;
        return kMouseEventHandled;
    }
    if (buttons == 0) {
        loopStartDrag = loopMove = loopEndDrag = false;
    }
    if (pressedIndicator != nullptr) {
        *pressedIndicator = 0.f;
    }
    changed();
    return kMouseEventHandled;
}

CMouseEventResult ZMTableView::onMouseEntered(CPoint& where, const long& buttons) {
    ZMControl::onMouseEntered(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult ZMTableView::onMouseExited(CPoint& where, const long& buttons) {
    // While pressed, leaving the view skips the exit handling, so the information stays up during
    // a drag.
    if (!pressed) {
        ZMControl::onMouseExited(where, buttons);
    }
    return kMouseEventHandled;
}

bool ZMTableView::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || table == nullptr || table->size == 0
        || (tableFlags() & kTableEditable) == 0 || !std::isfinite(distance)) {
        return false;
    }
    const auto e = static_cast<unsigned long>(entryAt(recttotablex(static_cast<int>(where.x))));
    // In integer mode the wheel adds or subtracts 1 to the entry's value and truncates it. The
    // result is clamped between the minimum and maximum, whichever of the two is smaller.
    // Otherwise a relative step is added: 0.5 + 1 × 0.0175 gives 0.5175, and zmUnitOrZero holds
    // the result to 0 ... 1.
    if ((tableFlags() & kTableInteger) != 0) {
        const float stepped = std::trunc(entryValue(e) + (distance > 0.f ? 1.f : -1.f));
        table->setValue(
            e, std::clamp(stepped, std::min(table->minimum, table->maximum), std::max(table->minimum, table->maximum)));
    } else {
        const float step = (buttons & kShift) != 0 ? kFineWheelStep : kWheelStep;
        table->setValueRelative(e, zmUnitOrZero(table->getValueRelative(e) + distance * step));
    }
    changed();
    return true;
}

void ZMTableView::valueChanged(CControl* control) {
    // Only a value of exactly 1.0 runs a command. The redraw below happens even without a table.
    if (table != nullptr && control != nullptr && control->getValue() == 1.f) {
        switch (control->getTag()) {
        case kTableMenuCopy:
            table->copy();
            break;
        case kTableMenuPaste:
            table->paste();
            break;
        case kTableMenuRandomize:
            table->randomize();
            break;
        case kTableMenuDefaultize:
            table->defaultize();
            break;
        default:
            ZMMSGBOX("unknown value innZMTableView valuechanged : val:%ld", control->getTag());
            break;
        }
    }
    changed();
}
