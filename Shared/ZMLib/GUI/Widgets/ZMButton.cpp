/*
 * A multi-mode button whose value comes from a click, a bound float, or a condition. The mouse
 * handlers set the value according to the button mode and report each change to the listener
 * through notifyEdit, wrapped in begin and end edit calls when sendBeginEnd is set. draw picks one
 * frame from a vertical bitmap strip using the value, the pressed and hover flags, the strip
 * layout and a short flash countdown, and falls back to a filled rectangle or a formatted value
 * when there is no bitmap. update marks the button dirty when a bound value or condition no longer
 * matches the shown value.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

#include <cmath>
#include <cstring>

namespace {

// The whole-number part of a value as a state index; values that are not
// finite count as 0 and huge ones stay within a range no strip reaches.
int stateOf(float value) {
    // NaN and infinities count as state 0, so a bad bound value still picks the strip's first
    // frame.
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr float kLimit = 1.0e6f;
    // The clamp keeps the conversion to int defined; e.g. 2.7 gives 2 and -3.5 gives -3.
    return static_cast<int>(value < -kLimit ? -kLimit : (value > kLimit ? kLimit : value));
}

char* copyOf(const char* text) {
    const std::size_t length = std::strlen(text);
    // Copies the text including its terminator into a new array that the button frees with
    // delete[].
    char* copy = new char[length + 2];
    std::memcpy(copy, text, length + 1);
    copy[length + 1] = '\0';
    return copy;
}

}  // namespace

ZMButton::ZMButton(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* text, bool state,
                   int mode)
    : ZMControl(size, listener, tag, frame),
      buttonMode(mode) {
    coloredText.font = kNormalFont();
    coloredText.fontSize = 12;
    // Any true state starts at 1 and any false state at 0.
    value = state ? 1.f : 0.f;
    // An empty or null text leaves buttonText null, so label() falls back to fallbackText.
    if (text != nullptr && text[0] != '\0') {
        buttonText = copyOf(text);
        setDirty(true);
    }
    controlType = kZMButtonControl;
    fontColour = ZMLIB::getZMColor(kZMColour1);
}

ZMButton::~ZMButton() {
    delete[] buttonText;
    delete valueCondition;
}

bool ZMButton::isTypeOf(const char* name) const {
    return name != nullptr && std::strcmp(name, "ZMBUTTON") == 0;
}

CRect ZMButton::getSizeDirect() const {
    CRect whole = size;
    // The reported size covers the button plus every mouse-over control, skipping null entries.
    for (const ZMControl* info : mouseOverControls) {
        if (info != nullptr) {
            whole.unite(info->getSizeDirect());
        }
    }
    return whole;
}

void ZMButton::onMenuOpen(ZMOptionMenu* openedMenu) {
    (void)openedMenu;
    // The value stays at 1 while the menu is open, so the button shows as on until onMenuClose
    // resets it.
    setValue(1.f);
    setDirty(true);
}

void ZMButton::onMenuClose(ZMOptionMenu* closedMenu) {
    (void)closedMenu;
    setValue(0.f);
    setDirty(true);
}

void ZMButton::setButtonText(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    // The copy is made before the old text is freed, so passing the button's own text still works;
    // an empty text never clears the label.
    char* copy = copyOf(text);
    delete[] buttonText;
    buttonText = copy;
    setDirty(true);
}

int ZMButton::cmpButtonText(const char* text) const {
    if (text == nullptr || text[0] == '\0') {
        // A null or empty argument compares as greater, and a button without text compares as "".
        return 1;
    }
    return std::strcmp(buttonText != nullptr ? buttonText : "", text);
}

const char* ZMButton::label() const {
    if (buttonText != nullptr && buttonText[0] != '\0') {
        return buttonText;
    }
    return fallbackText;
}

// ---- Drawing.

int ZMButton::stripFrame(int state) const {
    // The three-state layout has only three frames, e.g. pressed gives 1 and hovered gives 2, and
    // the value is ignored.
    if ((stripLayout & kZMStripThreeStates) != 0) {
        return pressed ? 1 : (hovered ? 2 : 0);
    }
    if ((stripLayout & kZMStripOnOff) != 0) {
        return value != 0.f ? 1 : (hovered ? 2 : 0);
    }
    const int pressedFrames = (stripLayout & kZMStripPressedFrames) != 0 ? 1 : 0;
    const int hoverFrames = (stripLayout & kZMStripHoverFrames) != 0 ? 1 : 0;
    // Each state owns 1 + pressed + hover frames, e.g. with both flags set, state 2 starts at
    // frame 6, pressed shows 7 and hovered shows 8.
    int frameIndex = state * (1 + pressedFrames + hoverFrames);
    if (pressed && pressedFrames != 0) {
        frameIndex += 1;
    } else if (hovered && hoverFrames != 0) {
        frameIndex += 1 + pressedFrames;
    }
    return frameIndex;
}

void ZMButton::drawLabel(CDrawContext* context, const char* text) {
    if (pictureFont != nullptr) {
        // The picture font centres the text only for kCenterText; every other alignment draws
        // left-aligned.
        pictureFont->draw(context, size, text, textAlign == kCenterText ? 1u : 0u, true, 0);
        return;
    }
    context->setFontColor(fontColour);
    context->setFont(font != nullptr ? font : kNormalFont(), fontSize);
    context->drawStringUTF8(text, size, static_cast<CHoriTxtAlign>(textAlign));
}

void ZMButton::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    // A condition overrides a bound value, since it is applied last.
    if (boundValue != nullptr) {
        setValue(*boundValue);
    }
    if (valueCondition != nullptr) {
        setValue(valueCondition->isTrue() ? 1.f : 0.f);
    }
    if (coloredTextOnly) {
        coloredText.draw(size, context, static_cast<unsigned>(stateOf(value)));
        setDirty(false);
        return;
    }
    int state;
    // After flash() sets the count to 3, the next two draws show state 1; the third finds the
    // count at 1 and shows stateOf(0.33), which is 0.
    if (flashCount >= 2) {
        --flashCount;
        setValue(0.33f);
        state = 1;
    } else {
        state = stateOf(value);
    }
    if (background != nullptr) {
        // The strip's frames are stacked vertically, one button height each, so frame n is read
        // from y = n times the height.
        background->draw(context, size, CPoint(0, static_cast<CCoord>(stripFrame(state)) * size.height()));
    } else if (valueToText != nullptr && boundValue != nullptr) {
        context->setFillColor(backgroundColour);
        context->drawRect(size, kDrawFilled);
        char text[kValueTextSize] = {};
        valueToText(*boundValue, text);
        // Forces a terminator in case valueToText fills the whole buffer.
        text[kValueTextSize - 1] = '\0';
        drawLabel(context, text);
    } else {
        context->setFrameColor(ZMLIB::getZMColor(kZMColour1));
        context->setFillColor(ZMLIB::getZMColor(value != 0.f ? kZMColour10 : kZMColour0));
        context->drawRect(size, kDrawFilled);
        context->drawRect(size, kDrawStroked);
    }
    const char* text = label();
    if (text != nullptr && text[0] != '\0') {
        drawLabel(context, text);
    } else {
        // Without a label, the coloured text is drawn for the current state.
        coloredText.draw(size, context, static_cast<unsigned>(stateOf(value)));
    }
    setDirty(false);
}

// ---- Mouse.

void ZMButton::notifyEdit() {
    if (sendBeginEnd) {
        beginEdit();
    }
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
    if (sendBeginEnd) {
        endEdit();
    }
}

void ZMButton::flash() {
    // Only a button whose flashCount is already above 0 flashes; one left at 0 never does.
    if (flashCount > 0) {
        flashCount = 3;
    }
}

void ZMButton::armHide() {
    if (frame != nullptr) {
        // Sets the frame clock time at which the info display hides after the mouse is released.
        hideInfoAt = frame->frameClock + frame->infoHideDelay;
    }
}

bool ZMButton::openMenuAtClick(CPoint& where) {
    menu->setAdditionalIDOffset(0);
    menu->setAdditionalID(tag);
    if (menuAtClick) {
        const CRect r = menu->getViewSize();
        // Moves the menu in two steps, first across and then down, keeping its size, so its
        // top-left corner ends at the click.
        menu->setViewSize(CRect(where.x, r.top, where.x + r.width(), r.bottom));
        const CRect moved = menu->getViewSize();
        menu->setViewSize(CRect(moved.left, where.y, moved.right, where.y + moved.height()));
    }
    CRect area = mouseableArea;
    menu->showModal(kZMModalCloseOutside, menuAtClick ? &where : nullptr, tag, &area, false);
    return true;
}

CMouseEventResult ZMButton::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || (!isVisible() && !clickableWhenHidden)) {
        return kMouseEventNotHandled;
    }
    auto* optionMenu = dynamic_cast<ZMOptionMenu*>(menu);
    if (buttonMode == kZMButtonMenu && optionMenu != nullptr) {
        const CRect r = optionMenu->getSizeDirect();
        CPoint corner(r.left, r.top);
        // A menu-mode button with an option menu opens it at the menu's own corner and returns not
        // handled.
        optionMenu->open(nullptr, corner, nullptr, false);
        return kMouseEventNotHandled;
    }
    // A right click or kApple opens the menu, or any click when menuOnAnyClick is set; no move or
    // up events follow.
    if (menu != nullptr && ((buttons & (kRButton | kApple)) != 0 || menuOnAnyClick)) {
        openMenuAtClick(where);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Only the left button presses a button, except in toggle mode, where the right button sets 2.
    if (buttonMode != kZMButtonToggle && (buttons & kLButton) == 0) {
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    ZMBeginEdit();
    showInfo();
    pressed = true;
    switch (buttonMode) {
    case kZMButtonMomentary:
    case kZMButtonMomentaryAlways:
    case kZMButtonRepeat:
        setValue(1.f);
        flash();
        notifyEdit();
        break;
    case kZMButtonCycle: {
        float next = (boundValue != nullptr ? *boundValue : value) + 1.f;
        // A right click with three or more states resets to 0, and the count wraps, e.g. with
        // stateCount 3, value 2 goes to 0.
        if (next >= static_cast<float>(stateCount) || (stateCount >= 3 && (buttons & kRButton) != 0)) {
            next = 0.f;
        }
        setValue(next);
        notifyEdit();
        break;
    }
    case kZMButtonSet:
        setValue(1.f);
        notifyEdit();
        break;
    case kZMButtonOnRelease:
        setValue(1.f);
        // On-release mode shows the press without reporting it; onMouseUp reports the value
        // returning to 0.
        break;
    case kZMButtonToggle:
        setValue(value == 0.f ? ((buttons & kRButton) != 0 ? 2.f : 1.f) : 0.f);
        notifyEdit();
        break;
    case kZMButtonCycleOnRelease:
        break;
    default:  // trigger, a menu button without a menu and unknown modes
        setValue(1.f);
        flash();
        notifyEdit();
        break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMButton::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    pressed = false;
    armHide();
    switch (buttonMode) {
    case kZMButtonMomentary:
        // Momentary mode only reports the release when the value is still nonzero.
        if (value != 0.f) {
            setValue(0.f);
            notifyEdit();
        }
        break;
    case kZMButtonMomentaryAlways:
    case kZMButtonRepeat:
    case kZMButtonOnRelease:
        setValue(0.f);
        notifyEdit();
        break;
    case kZMButtonCycleOnRelease:
        // Cycle-on-release only advances when released inside the mouseable area, so dragging off
        // the button cancels the press.
        if (mouseableArea.pointInsideWithEdges(where)) {
            float next = value + 1.f;
            if (next >= static_cast<float>(stateCount)) {
                next = 0.f;
            }
            setValue(next);
            notifyEdit();
        }
        break;
    default:
        break;
    }
    if (buttonMode != kZMButtonMomentaryAlways) {
        setDirty(true);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMButton::onMouseMoved(CPoint& where, const long& buttons) {
    if (buttonMode == kZMButtonRepeat) {
        if (value == 1.f && (buttons & (kLButton | kRButton)) == 0) {
            notifyEdit();
        }
    } else if (buttonMode == kZMButtonCycleOnRelease) {
        const bool inside = mouseableArea.pointInsideWithEdges(where);
        // Cycle-on-release tracks hover during a drag and redraws only when it crosses the edge.
        if (inside != hovered) {
            hovered = inside;
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMButton::onMouseEntered(CPoint& where, const long& buttons) {
    hovered = true;
    // Hover only changes the picture in layouts with hover or on/off frames, so only those are
    // redrawn.
    if ((stripLayout & (kZMStripHoverFrames | kZMStripThreeStates | kZMStripOnOff)) != 0) {
        setDirty(true);
    }
    return ZMControl::onMouseEntered(where, buttons);
}

CMouseEventResult ZMButton::onMouseExited(CPoint& where, const long& buttons) {
    // The base handler runs before hovered is cleared, and its result is returned.
    const CMouseEventResult result = ZMControl::onMouseExited(where, buttons);
    hovered = false;
    if ((stripLayout & (kZMStripHoverFrames | kZMStripThreeStates | kZMStripOnOff)) != 0) {
        setDirty(true);
    }
    return result;
}

void ZMButton::update(CDrawContext* context) {
    if (isVisible()) {
        // A change in the bound value also arms the info hide, just as a mouse release does.
        if (boundValue != nullptr && *boundValue != value) {
            setDirty(true);
            armHide();
        }
        if (valueCondition != nullptr && (valueCondition->isTrue() ? 1.f : 0.f) != value) {
            setDirty(true);
        }
    }
    ZMControl::update(context);
}
