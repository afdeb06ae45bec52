/*
 * Pairs a control that paints the tempo with an embedded text entry that it owns and listens to.
 * The entry follows the frame while the control is attached, and it shares the control's dirty
 * state and focus. Each draw formats the current tempo into the entry. When the entry reports an
 * edit, valueChanged parses its text and writes the tempo back to the system information.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMBPMControl.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

ZMBPMControl::ZMBPMControl(ZMSystemInfo& info, const CRect& size, int tag, ZMFrame* frame, CBitmap* background)
    : ZMControl(size, nullptr, tag, frame, background),
      textField(size, this, tag, background, 0),
      systemInfo(&info) {
    // The entry must accept focus, because takeFocus is the only way an edit starts.
    textField.setWantsFocus(true);
    textField.setText("textedit");
    textField.setParents(frame, frame);
    controlType = kZMTextEditControl;
}

bool ZMBPMControl::attached(CView* parent) {
    // The entry follows the frame only while the control is attached; removed detaches it again.
    textField.follow(frame);
    return ZMControl::attached(parent);
}

bool ZMBPMControl::removed(CView* parent) {
    textField.follow(nullptr);
    return ZMControl::removed(parent);
}

ZMBPMControl::~ZMBPMControl() {
    // Ends any running edit without reporting it, so valueChanged never reaches a listener that is
    // already being destroyed.
    textField.endEditSilently();
}

void ZMBPMControl::remember() {
    textField.remember();
}

void ZMBPMControl::forget() {
    textField.remember();
}

void ZMBPMControl::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    textField.drawBackground(context, size, getTransparency());
    char text[256];
    // The tempo is narrowed to float before formatting, e.g. 120 gives "120.00" and 98.765 gives
    // "98.77"; the entry holds what is shown.
    std::snprintf(text, sizeof text, "%3.2f", static_cast<double>(static_cast<float>(systemInfo->tempo)));
    // update compares the live tempo against this value to decide whether to redraw.
    lastTempo = systemInfo->tempo;
    // The entry's text is only replaced when it differs, so a redraw with an unchanged tempo
    // leaves the entry alone.
    if (std::string(text) != textField.getText()) {
        textField.setText(text);
    }
    if (pictureFont != nullptr) {
        // Only the value 1 centres the text; any other value of pictureFontCentered aligns it
        // left.
        pictureFont->draw(context, size, text, pictureFontCentered == 1 ? 1 : 0, false, 0);
    } else {
        context->setFont(font, fontSize);
        context->setFontColor(textField.getFontColor());
        context->drawStringUTF8(text, size, kCenterText);
    }
    setDirty(false);
}

bool ZMBPMControl::isDirty() const {
    // Either half being dirty makes the control dirty, so a change in the entry alone still gets a
    // redraw.
    return CControl::isDirty() || textField.isDirty();
}

void ZMBPMControl::setDirty(bool state) {
    CControl::setDirty(state);
    textField.setDirty(state);
}

CMouseEventResult ZMBPMControl::onMouseDown(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}

void ZMBPMControl::takeFocus() {
    textField.takeFocus();
}

void ZMBPMControl::looseFocus() {
    textField.looseFocus();
}

void ZMBPMControl::update(CDrawContext* context) {
    (void)context;
    if (systemInfo->tempo != lastTempo) {
        setDirty(true);
    }
}

void ZMBPMControl::valueChanged(CControl* control) {
    (void)control;
    // atof gives 0 for text that is not a number, e.g. "abc" reads as 0 and becomes 45, and "30"
    // also becomes 45.
    float tempo = static_cast<float>(std::atof(textField.getText()));
    // A text that reads as no number (or as NaN) becomes the slowest tempo.
    tempo = std::isnan(tempo) ? 45.0f : std::max(tempo, 45.0f);
    // A tempo of 500 or more is dropped without a write, e.g. "640" leaves the tempo unchanged.
    if (tempo >= 500.0f) {
        return;
    }
    systemInfo->setTempo(static_cast<double>(tempo));
}

void ZMBPMControl::setBackground(CBitmap* bitmap) {
    textField.setBackground(bitmap);
    // The entry is marked dirty so the new picture shows at the next redraw.
    textField.setDirty(true);
}

long ZMBPMControl::editControlRect(CDrawContext* context, CPoint& delta, long& buttons) {
    return editEmbeddedControlRect(*this, size, textField, context, delta, buttons);
}
