/*
 * Shows a bound float as text, or a caption while its paired knob is neither hovered nor dragged,
 * and lets the user edit that value. A vertical drag or the wheel changes it, a left click fills a
 * value list for parameters that have a menu, and a right click opens a menu that hides itself on
 * a pick. attach must come first, because drawing, editing and polling all do nothing while
 * boundValue is null. At each idle tick, update compares the bound value with the last one drawn
 * and asks for a redraw when they differ.
 */
#include "Stepcairn/Plugin/Editor/QXValueDisplay.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Size of the formatted value text; its last byte is forced to zero after formatting.
constexpr std::size_t kTextSize = 32;

CHoriTxtAlign alignOf(int textAlign) {
    // 1 centres the text, 2 right-aligns it, and any other value left-aligns it.
    return textAlign == 1 ? kCenterText : textAlign == 2 ? kRightText : kLeftText;
}

}  // namespace

void QXMidiLearnHandler::valueChanged(CControl* control) {
    if (control == nullptr)
        return;
    (void)control->getValue();
    // Hides the control that reported, so the right-click menu closes once an entry is picked.
    control->setVisible(false);
}

QXValueDisplay::QXValueDisplay(CRect rect, CControlListener* listener, int tag, ZMFrame* frame, bool flag)
    : ZMControl(rect, listener, tag, frame),
      flag(flag) {}

void QXValueDisplay::attach(float* value, ZMEffect* module, unsigned parameter) {
    boundValue = value;
    effect = module;
    parameterIndex = parameter;
    // Resetting shownValue makes update's comparison fail, so the new binding is drawn at the next
    // tick.
    shownValue = kForceRedraw;
}

void QXValueDisplay::detach() {
    // The converters and parameterIndex are kept; only the pointers that enable drawing and
    // editing are cleared.
    effect = nullptr;
    boundValue = nullptr;
}

bool QXValueDisplay::showsValue() const {
    // With a caption set but no paired knob, the caption is always shown.
    if (caption.empty())
        return true;
    return pairedKnob != nullptr && (pairedKnob->hovered || pairedKnob->dragging);
}

std::string QXValueDisplay::valueText() const {
    if (boundValue == nullptr)
        return {};
    char text[kTextSize] = {};
    const float v = *boundValue;
    // The first formatter present wins: owner converter, plain converter, the effect's parameter
    // text, then percent, e.g. 0.256 gives "25.6 %".
    if (ownerConverter != nullptr)
        ownerConverter(v, text, converterOwner);
    else if (plainConverter != nullptr)
        plainConverter(v, text);
    else if (effect != nullptr)
        effect->getParameterValueString(parameterIndex, v, text);
    else
        std::snprintf(text, kTextSize, "%3.1f %%", v * 100.0f);
    // Keeps the text terminated even if a formatter fills all 32 bytes.
    text[kTextSize - 1] = 0;
    return text;
}

void QXValueDisplay::draw(CDrawContext* context) {
    if (!isVisible() || boundValue == nullptr || context == nullptr)
        return;
    context->setFont(font, fontSize);
    context->setFontColor(fontColour);
    std::string text;
    if (showsValue()) {
        // Records what is drawn so update stays quiet until the bound value moves.
        shownValue = *boundValue;
        text = valueText();
    } else {
        text = caption;
    }
    // A text wider than the field is shortened at its tail, never clipped.
    text = zmCutToWidth(context, text, size.getWidth());
    context->drawString(text.c_str(), size, alignOf(textAlign));
    setDirty(false);
}

CMouseEventResult QXValueDisplay::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible() || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    if ((buttons & kLButton) != 0 && effect != nullptr && valueList != nullptr
        && effect->paramCanHaveMenu(parameterIndex)) {
        // Entry data is the name's index; the click is reported unhandled, so no drag starts.
        std::vector<std::string> names;
        effect->fillParamMenu(parameterIndex, names);
        valueList->removeAllEntry();
        for (std::size_t i = 0; i < names.size(); ++i)
            valueList->addEntryData(names[i].c_str(), -1, static_cast<int>(i));
        valueList->setVisible(true);
        return kMouseEventNotHandled;
    }
    if ((buttons & kRButton) != 0 && menu != nullptr) {
        CRect placed = menu->getViewSize();
        // Moves the menu so its top-left corner sits at the click.
        placed.offset(where.x - placed.left, where.y - placed.top);
        menu->setViewSize(placed);
        CPoint at(where);
        menu->showModal(kZMModalCloseOutside, &at, getTag());
        menu->setListener(static_cast<QXMidiLearnHandler*>(this));
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (boundValue != nullptr)
        value = *boundValue;
    dragging = true;
    lastX = static_cast<long long>(where.x);
    lastY = static_cast<long long>(where.y);
    if (editListener != nullptr)
        editListener->controlBeginEdit(this);
    return kMouseEventHandled;
}

CMouseEventResult QXValueDisplay::onMouseMoved(CPoint& where, const long& buttons) {
    if (!isVisible() || (buttons & (kLButton | kRButton)) == 0 || !dragging || boundValue == nullptr)
        return kMouseEventNotHandled;
    const long long dy = static_cast<long long>(where.y) - lastY;
    lastX = static_cast<long long>(where.x);
    lastY = static_cast<long long>(where.y);
    // Dragging 10 pixels up (dy = -10) adds 0.1, or 0.005 with Shift, to the current bound value,
    // clamped to min and max.
    const float step = (buttons & kShift) != 0 ? 0.0005f : 0.01f;
    value = std::clamp(*boundValue - static_cast<float>(dy) * step, getMin(), getMax());
    if (listener != nullptr)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QXValueDisplay::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    if (!isVisible())
        return kMouseEventNotHandled;
    dragging = false;
    if (editListener != nullptr)
        editListener->controlEndEdit(this);
    return kMouseEventHandled;
}

bool QXValueDisplay::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    (void)buttons;
    if (!isVisible() || boundValue == nullptr)
        return false;
    // One wheel unit adds 0.0175; the begin/end pair makes each wheel step its own edit.
    value = std::clamp(*boundValue + distance * 0.0175f, getMin(), getMax());
    if (editListener != nullptr)
        editListener->controlBeginEdit(this);
    if (listener != nullptr)
        listener->valueChanged(this);
    if (editListener != nullptr)
        editListener->controlEndEdit(this);
    setDirty(true);
    return true;
}

void QXValueDisplay::update(CDrawContext* context) {
    (void)context;
    if (!isVisible() || boundValue == nullptr || shownValue == *boundValue)
        return;
    // The parent is dirtied when there is one, otherwise only this control.
    if (CView* parent = getParentView(); parent != nullptr)
        parent->setDirty(true);
    else
        setDirty(true);
}
