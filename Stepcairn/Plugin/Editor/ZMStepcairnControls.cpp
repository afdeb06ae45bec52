/*
 * Implements the editor's own button, the small horizontal lane fader, the row-order drag control
 * and the draw callbacks shared by opener buttons. Buttons and faders poll their bound values in
 * update with an atomic load and redraw only when the value or text changed. A right-click on a
 * button or fader, or a Shift-click on the order control, opens the attached menu at the pointer
 * through openMenuAt, which also makes an opened option menu swallow the click's release. A fader
 * press runs prepare popup, begin edit, listener begin edit and show popup; endDrag undoes popup
 * and edit on release or on the first move seen with no button held.
 */
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"

#include <atomic>
#include <algorithm>

namespace {

// The float a bound value points to, read whole: the audio thread may
// write it (a program-slot load sets parameter values) while the editor
// polls it.
inline float boundValue(const float* value) {
    // atomic_ref needs a non-const object, hence the cast; only a relaxed load is done, which
    // makes the read whole but orders nothing else.
    return std::atomic_ref<float>(*const_cast<float*>(value)).load(std::memory_order_relaxed);
}

CHoriTxtAlign alignOf(int textAlign) {
    // 1 centres, 2 aligns right, and every other value, 0 included, aligns left.
    return textAlign == 1 ? kCenterText : textAlign == 2 ? kRightText : kLeftText;
}

// Clamps to lo and hi as passed; the fader passes its vmin and vmax.
float clamp01(float v, float lo, float hi) {
    return std::clamp(v, lo, hi);
}

// Opens a right-click menu at the click. The press answers "no further
// events", so the release that ends this click must not reach the list,
// which may have opened under the pointer: the menu swallows it.
void openMenuAt(ZMControl* menu, CPoint& where, long id, const CRect& mouseable) {
    CRect area = mouseable;
    // The id is the caller's: the button's tag, 10 + lane for a fader, or the row under the
    // pointer for the order control.
    menu->showModal(kZMModalCloseOutside, &where, id, &area);
    // Only a ZMOptionMenu that actually opened is told to swallow; other menu types are just
    // shown.
    if (auto* options = dynamic_cast<ZMOptionMenu*>(menu); options != nullptr && options->isOpen)
        options->swallowMouseUp = true;
}

}  // namespace

// ---- ZMButtonStepcairn

ZMButtonStepcairn::ZMButtonStepcairn(CRect rect, CControlListener* listener, int tag, ZMFrame* frame,
                                     CBitmap* background, CRect& margins, bool trigger, ZMControl* menu)
    : ZMControl(rect, listener, tag, frame, background),
      menu(menu),
      trigger(trigger) {
    controlType = kZMButtonControl;
    // The margins are kept as left, top, right, bottom, truncated to whole pixels.
    mouseMargins[0] = static_cast<std::int32_t>(margins.left);
    mouseMargins[1] = static_cast<std::int32_t>(margins.top);
    mouseMargins[2] = static_cast<std::int32_t>(margins.right);
    mouseMargins[3] = static_cast<std::int32_t>(margins.bottom);
    // Starts off; for a switch the value also selects the frame group in draw.
    value = 0.f;
    ZMButtonStepcairn::setViewSize(rect);
}

void ZMButtonStepcairn::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
}

// Trims from the end until the text fits width, measured in the context's current font, so that
// font must be set before the call; an empty result means not even one character fits.
std::string ZMButtonStepcairn::fitText(CDrawContext* context, const std::string& text, CCoord width) {
    std::string shown = text;
    while (!shown.empty() && context->getStringWidth(shown.c_str()) > width) {
        // Drop one whole character: continuation bytes go with their lead.
        std::size_t cut = shown.size() - 1;
        // UTF-8 continuation bytes have the form 10xxxxxx; stepping back over them lands on the
        // lead byte, so for a trailing three-byte character cut moves back two bytes and erase
        // removes all three.
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;
        shown.erase(cut);
    }
    return shown;
}

void ZMButtonStepcairn::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr)
        return;
    CRect r = size;
    // A callback replaces all other drawing; else the bitmap, faded while mouse input is off; else
    // the text. A button with both a bitmap and text shows only the bitmap.
    if (drawCallback != nullptr) {
        drawCallback(context, r, pressed, hovered, this, callbackData);
    } else if (background != nullptr && !getMouseEnabled()) {
        // A button that takes no clicks shows its normal frame faded.
        background->drawAlphaBlend(context, size, CPoint(0, 0), kDisabledAlpha);
    } else if (background != nullptr) {
        const CCoord h = size.height();
        CCoord y = 0;
        if (trigger) {
            // A trigger's strip holds three frames of the view's height: normal, hovered, pressed;
            // e.g. h 20 while pressed reads row 40.
            y = pressed ? 2 * h : hovered ? h : 0;
        } else {
            // A switch's strip holds six: off and on, then both hovered, then both pressed; e.g. h
            // 20, value 1, hovered reads 20 + 40 = 60.
            y = static_cast<int>(h * value) + (pressed ? 4 * h : hovered ? 2 * h : 0);
        }
        background->draw(context, size, CPoint(0, y));
    } else if (!text.empty()) {
        context->setFont(font, fontSize);
        if (pressed) {
            context->setFontColor(pressedColour);
        } else if (hovered) {
            context->setFontColor(hoverColour);
            // Only the hovered text button shows the drop-down arrow, at its right edge 8 pixels
            // down, frame row 0.
            drawDropdownArrow(context, hoverImage, size.right, size.top + 8, 0);
        } else {
            context->setFontColor(fontColour);
        }
        const std::string shown = fitText(context, text, size.width());
        context->drawString(shown.c_str(), size, alignOf(textAlign));
    }
    setDirty(false);
}

CMouseEventResult ZMButtonStepcairn::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible() || !mouseableArea.pointInsideWithEdges(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    // With a menu, a right-click opens it and asks for no moves or release, so pressed is never
    // set and no change is sent; without a menu it is treated as an ordinary press.
    if ((buttons & kRButton) != 0 && menu != nullptr) {
        openMenuAt(menu, where, getTag(), mouseableArea);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    pressed = true;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult ZMButtonStepcairn::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    // A release with no matching press is still reported handled.
    if (!pressed || !getMouseEnabled())
        return kMouseEventHandled;
    pressed = false;
    // Releasing outside the area cancels: pressed is cleared, the value stays and the listener
    // hears nothing.
    if (mouseableArea.pointInsideWithEdges(where)) {
        if (!trigger)
            value = value > 0.f ? 0.f : 1.f;
        if (listener != nullptr)
            listener->valueChanged(this);
    }
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult ZMButtonStepcairn::onMouseMoved(CPoint& where, const long& buttons) {
    (void)where;
    // Moves with a button held are claimed so the press keeps its events; moves with no button
    // fall through.
    if (isVisible() && getMouseEnabled() && (buttons & (kLButton | kMButton | kRButton)) != 0)
        return kMouseEventHandled;
    return kMouseEventNotHandled;
}

CMouseEventResult ZMButtonStepcairn::onMouseEntered(CPoint& where, const long& buttons) {
    // Entering sets hover only inside the mouseable area, while leaving always clears it.
    if (mouseableArea.pointInsideWithEdges(where)) {
        hovered = true;
        invalid();
    }
    return ZMControl::onMouseEntered(where, buttons);
}

CMouseEventResult ZMButtonStepcairn::onMouseExited(CPoint& where, const long& buttons) {
    hovered = false;
    invalid();
    return ZMControl::onMouseExited(where, buttons);
}

bool ZMButtonStepcairn::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    // The wheel is only forwarded; without wheelTarget the button ignores it.
    return wheelTarget != nullptr && wheelTarget->onWheel(where, distance, buttons);
}

void ZMButtonStepcairn::update(CDrawContext* context) {
    // A bound value takes precedence: the text is checked only when the value is unbound or
    // unchanged.
    if (externalValue != nullptr && boundValue(externalValue) != value) {
        value = boundValue(externalValue);
        invalid();
    } else if (externalText != nullptr && *externalText != text) {
        text = *externalText;
        invalid();
    }
    ZMControl::update(context);
}

void ZMButtonStepcairn::setImg(CBitmap* bitmap) {
    // Setting the same bitmap again is skipped.
    if (bitmap != background)
        setBackground(bitmap);
}

void ZMButtonStepcairn::fakeSwitch2Trigger() {
    // The button keeps its switch behaviour but is drawn as a trigger, from the first frame of
    // each group whatever its value.
    drawCallback = &entryDrawSwitchAsTrigger;
    callbackData = this;
}

// ---- ZMWarpiMiniFader

bool ZMWarpiMiniFader::m_s_Mousing = false;

ZMWarpiMiniFader::ZMWarpiMiniFader(CRect rect, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* background,
                                   float* value, ZMLevelPopupHost* grid, int lane, CBitmap* hoverOverlay,
                                   ZMControl* menu)
    : ZMControl(rect, listener, tag, frame, background),
      menu(menu),
      hoverOverlay(hoverOverlay),
      value(value),
      grid(grid),
      lane(lane) {
    // The click area is 3 pixels wider on each side and 8 taller above and below than the view;
    // setViewAndMouseSize widens by 4 instead.
    mouseableArea = CRect(rect.left - 3, rect.top - 8, rect.right + 3, rect.bottom + 8);
    if (value != nullptr)
        this->CControl::value = boundValue(value);
}

void ZMWarpiMiniFader::setViewAndMouseSize(const CRect& rect) {
    ZMControl::setViewSize(rect);
    mouseableArea = CRect(rect.left - 4, rect.top - 8, rect.right + 4, rect.bottom + 8);
}

void ZMWarpiMiniFader::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr)
        return;
    if (background != nullptr && value != nullptr) {
        // Only a 17 by 9 picture at the bottom right is drawn, from a strip of 9-pixel frames
        // picked by frameFor; the hover overlay covers the whole view, one 19-pixel row per lane.
        background->draw(context, CRect(size.right - 19, size.bottom - 11, size.right - 2, size.bottom - 2),
                         CPoint(0, 9 * frameFor(boundValue(value))));
    }
    if (hovered && hoverOverlay != nullptr)
        hoverOverlay->draw(context, size, CPoint(0, 19 * lane));
    setDirty(false);
}

CMouseEventResult ZMWarpiMiniFader::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled())
        return kMouseEventNotHandled;
    // Unlike the button, a right-click without a menu is left unhandled.
    if ((buttons & kRButton) != 0) {
        if (menu == nullptr)
            return kMouseEventNotHandled;
        // The menu id and the host edit index are both 10 + lane.
        openMenuAt(menu, where, 10 + lane, mouseableArea);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    m_s_Mousing = true;
    dragging = true;
    // Taken afresh from the bound float, so the drag starts at its current value and not at an
    // older copy.
    if (value != nullptr)
        CControl::value = boundValue(value);
    lastX = static_cast<long>(where.x);
    lastY = static_cast<long>(where.y);
    // Order: the popup is prepared, the host edit begun, the listener told, and only then the
    // popup shown.
    if (grid != nullptr)
        grid->prepareLevelPopup(this);
    if (frame != nullptr)
        frame->beginEdit(10 + lane);
    if (listener != nullptr)
        listener->controlBeginEdit(this);
    if (grid != nullptr)
        grid->showLevelPopup(this);
    return kMouseEventHandled;
}

// Popup hiding and clearing m_s_Mousing happen on every call, while endEdit is sent only once per
// drag because dragging guards it.
void ZMWarpiMiniFader::endDrag() {
    if (grid != nullptr)
        grid->hideLevelPopup();
    m_s_Mousing = false;
    if (dragging) {
        dragging = false;
        if (frame != nullptr)
            frame->endEdit(10 + lane);
    }
}

CMouseEventResult ZMWarpiMiniFader::onMouseMoved(CPoint& where, const long& buttons) {
    if ((buttons & (kLButton | kMButton | kRButton)) == 0) {
        // A release that never arrived: the drag, and the host's touch, end here.
        if (dragging || m_s_Mousing)
            endDrag();
        return kMouseEventHandled;
    }
    // Only horizontal motion counts, 0.01 a pixel or 0.0005 with Shift; e.g. 25 pixels right from
    // 0.5 gives 0.75, then clamped to vmin and vmax.
    const long dx = static_cast<long>(where.x) - lastX;
    lastX = static_cast<long>(where.x);
    lastY = static_cast<long>(where.y);
    const float step = (buttons & kShift) != 0 ? 0.0005f : 0.01f;
    CControl::value = clamp01(CControl::value + static_cast<float>(dx) * step, vmin, vmax);
    if (listener != nullptr)
        listener->valueChanged(this);
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult ZMWarpiMiniFader::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    endDrag();
    return kMouseEventHandled;
}

bool ZMWarpiMiniFader::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)buttons;
    if (!mouseableArea.pointInsideWithEdges(where))
        return false;
    // Each wheel unit moves 0.0325, with no fine step and no begin or end edit.
    CControl::value = clamp01(CControl::value + distance * 0.0325f, vmin, vmax);
    if (listener != nullptr)
        listener->valueChanged(this);
    invalid();
    return true;
}

CMouseEventResult ZMWarpiMiniFader::onMouseEntered(CPoint& where, const long& buttons) {
    // The test keeps repeated enter events from redrawing.
    if (!hovered) {
        hovered = true;
        invalid();
    }
    return ZMControl::onMouseEntered(where, buttons);
}

CMouseEventResult ZMWarpiMiniFader::onMouseExited(CPoint& where, const long& buttons) {
    if (hovered) {
        hovered = false;
        invalid();
    }
    return ZMControl::onMouseExited(where, buttons);
}

void ZMWarpiMiniFader::update(CDrawContext* context) {
    // Changes to the bound float made elsewhere are picked up on every update.
    if (value != nullptr && boundValue(value) != CControl::value) {
        CControl::value = boundValue(value);
        invalid();
    }
    ZMControl::update(context);
}

// ---- ZMOrderControl

ZMOrderControl::ZMOrderControl(CRect rect, CControlListener* listener, int tag, ZMFrame* frame, int rows)
    : ZMControl(rect, listener, tag, frame),
      rows(rows) {}

// Maps y to a row by its share of the view's height: at or below the bottom is the last row, at or
// above the top, or with no height, row 0. E.g. 8 rows, top 0, height 160, y 70 gives 8 x 0.4375 =
// 3.5, so row 3.
int ZMOrderControl::y2Row(CCoord y) const {
    double x = 0.0;
    if (y >= size.bottom)
        x = 1.0;
    else if (y <= size.top || size.height() <= 0)
        x = 0.0;
    else
        x = static_cast<double>(y - size.top) / static_cast<double>(size.height());
    const int row = static_cast<int>(rows * x);
    // A share of exactly 1 would give rows, one past the last row, hence the cap.
    return row >= rows ? rows - 1 : row;
}

bool ZMOrderControl::takes(const CPoint& where) const {
    // Tests the view's size, while the menu below is still placed with mouseableArea.
    return isVisible() && getMouseEnabled() && size.pointInsideWithEdges(where);
}

CMouseEventResult ZMOrderControl::onMouseDown(CPoint& where, const long& buttons) {
    if (!takes(where))
        return kMouseEventNotHandled;
    // A Shift-click opens the menu for the row under the pointer instead of starting a drag, and
    // is consumed even without a menu.
    if ((buttons & kShift) != 0) {
        if (menu != nullptr)
            openMenuAt(menu, where, y2Row(where.y), mouseableArea);
        return kMouseEventHandled;
    }
    dragging = true;
    // pickedRow is the row the drag started on; targetRow, set on moves and release, is the row
    // under the pointer.
    pickedRow = y2Row(where.y);
    return kMouseEventHandled;
}

CMouseEventResult ZMOrderControl::onMouseMoved(CPoint& where, const long& buttons) {
    if (!isVisible() || !getMouseEnabled() || (buttons & (kLButton | kMButton | kRButton)) == 0)
        return kMouseEventNotHandled;
    // Moves send value 0 and the release sends value 1, so the listener can tell a move from the
    // drop.
    value = 0.f;
    targetRow = y2Row(where.y);
    if (listener != nullptr)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult ZMOrderControl::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    // Only a drag begun by onMouseDown sends the drop.
    if (!dragging || !getMouseEnabled())
        return kMouseEventNotHandled;
    dragging = false;
    targetRow = y2Row(where.y);
    value = 1.f;
    if (listener != nullptr)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

// ---- Draw callbacks

void entryDrawSwitchAsTrigger(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                              void* data) {
    // The owner comes from data, which fakeSwitch2Trigger sets to the button itself; rows 0, 2h
    // and 4h are the off frames of each group, whatever the value.
    auto* owner = static_cast<ZMButtonStepcairn*>(data);
    if (owner == nullptr || owner->getBackground() == nullptr)
        return;
    const CCoord h = rect.height();
    owner->getBackground()->draw(context, rect, CPoint(0, pressed ? 4 * h : hovered ? 2 * h : 0));
    (void)button;
}

void entryDrawRandomGlide(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                          void* data) {
    (void)data;
    if (button == nullptr || button->getBackground() == nullptr)
        return;
    const CCoord h = rect.height();
    // The value is inverted to pick the row: value 1 reads the first frame, value 0 the second;
    // e.g. h 20, value 0, pressed reads 20 + 80 = 100.
    CCoord y = static_cast<int>(h * (1.f - button->getValue()));
    y += pressed ? 4 * h : hovered ? 2 * h : 0;
    button->getBackground()->draw(context, rect, CPoint(0, y));
}

void drawDropdownArrow(CDrawContext* context, CBitmap* icon, CCoord right, CCoord top, CCoord sourceY) {
    if (context == nullptr || icon == nullptr || !icon->checkInitialization())
        return;
    // One sixth of the icon's height is drawn, right-aligned to right, from sourceY.
    icon->draw(context, CRect(right - icon->getWidth(), top, right, top + icon->getHeight() / 6), CPoint(0, sourceY));
}

void drawOpenerIconAndText(CDrawContext* context, const CRect& rect, bool pressed, bool hovered,
                           ZMButtonStepcairn* button, bool withIcon) {
    if (withIcon)
        drawDropdownArrow(context, button->hoverImage, rect.right, rect.top + 7, pressed ? 20 : hovered ? 10 : 0);
    if (button->text.empty())
        return;
    context->setFont(button->font, button->fontSize);
    context->setFontColor(pressed ? button->pressedColour : hovered ? button->hoverColour : button->fontColour);
    context->drawString(button->text.c_str(), rect, alignOf(button->textAlign));
}

namespace {

void drawRowOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                   void* data, bool attribute) {
    // The arrow shows only on the opener of the row under the pointer, as the panel reports it; no
    // panel or a negative row shows no arrow.
    auto* panel = static_cast<ZMRowHoverSource*>(data);
    bool icon = false;
    if (panel != nullptr) {
        const int row = panel->hoveredRowIndex();
        if (row >= 0)
            icon = (attribute ? panel->attributeOpener(row) : panel->motionOpener(row)) == button;
    }
    drawOpenerIconAndText(context, rect, pressed, hovered, button, icon);
}

}  // namespace

void entryDrawMotionOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                           void* data) {
    drawRowOpener(context, rect, pressed, hovered, button, data, false);
}

void entryDrawAttributeOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                              void* data) {
    drawRowOpener(context, rect, pressed, hovered, button, data, true);
}
