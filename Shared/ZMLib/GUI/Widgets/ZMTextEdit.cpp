/*
 * Joins a framework control to a kit text entry it holds by value. The control draws the entry's
 * text itself, opens the entry's field on a press, and passes size, background, text and dirty
 * state on to the entry. The entry reports the end of an edit through its ended hook, which closes
 * the gesture the press opened. attached and removed keep the entry's frame in step with the
 * control's, and the destructor ends a running edit without telling the listener.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"

#include "Platform/VSTGUI/CFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include <cstdio>
#include <string>

void ZMEmbeddedTextEdit::looseFocus() {
    // This is read before the kit's call, which may end the edit, so the hook fires only when an
    // edit was running as the call began.
    const bool wasEditing = isEditing();
    CTextEdit::looseFocus();
    if (wasEditing && ended) {
        ended();
    }
}

void ZMEmbeddedTextEdit::endEditSilently() {
    // The listener is detached while looseFocus runs, so any value change the kit reports goes
    // nowhere; it is restored afterwards.
    CControlListener* owner = listener;
    listener = nullptr;
    CFrame* frame = getFrame();
    if (frame != nullptr && frame->getFocusView() == this) {
        frame->setFocusView(nullptr);
    }
    // An edit that runs without the focus (the frame's focus moved by hand).
    looseFocus();
    listener = owner;
}

void ZMEmbeddedTextEdit::follow(CFrame* frame) {
    // Leaving a frame ends the edit before the parents are cleared, while getFrame still finds the
    // old frame and its focus.
    if (frame == nullptr) {
        endEditSilently();
    }
    setParents(frame, frame);
}

void ZMEmbeddedTextEdit::drawBackground(CDrawContext* context, const CRect& rect, bool transparent) {
    if (CBitmap* picture = getBackground()) {
        if (transparent) {
            picture->drawTransparent(context, rect, CPoint(0, 0));
        } else {
            picture->draw(context, rect, CPoint(0, 0));
        }
    }
}

ZMTextEdit::ZMTextEdit(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* background,
                       int style)
    : ZMControl(size, listener, tag, frame, background),
      textField(size, nullptr, 0, nullptr, 0) {
    textField.setListener(listener);
    textField.setTag(tag);
    textField.setWantsFocus(true);
    controlType = kZMTextEditControl;
    textField.setBackground(background);
    textField.setStyle(style);
    textField.setText("textedit");
    textField.setParents(frame, frame);
    // The hook captures this, so the destructor clears it before ending the edit.
    textField.ended = [this] { editEnded(); };
    placeEntry(size);
}

bool ZMTextEdit::attached(CView* parent) {
    textField.follow(frame);
    return ZMControl::attached(parent);
}

bool ZMTextEdit::removed(CView* parent) {
    textField.follow(nullptr);
    return ZMControl::removed(parent);
}

ZMTextEdit::~ZMTextEdit() {
    textField.ended = nullptr;
    textField.endEditSilently();
    // With the hook cleared, editEnded no longer runs, so an open gesture is closed here.
    if (gestureOpen) {
        gestureOpen = false;
        textField.endEdit();
    }
}

void ZMTextEdit::remember() {
    textField.remember();
}

void ZMTextEdit::forget() {
    textField.remember();
}

void ZMTextEdit::placeEntry(const CRect& rect) {
    textField.setViewSize(rect);
    textField.setDirty(true);
    // Example: rect 10,10,110,30 with margins 2,3,4,5 (left, top, right, bottom) gives the area
    // 8,7,114,35.
    const CRect area(rect.left - mouseMargins[0], rect.top - mouseMargins[1], rect.right + mouseMargins[2],
                     rect.bottom + mouseMargins[3]);
    textField.setMouseableArea(area);
    // The kit's mouseable area is no virtual: the control keeps the entry's.
    mouseableArea = area;
    if (frame != nullptr && frame->getPlatformView() != nullptr) {
        frame->getPlatformView()->syncTextField(&textField);
    }
}

void ZMTextEdit::setViewSize(const CRect& rect, bool invalidate) {
    (void)invalidate;
    size = rect;
    // Example: textOffsetY 4 and a rect top of 20 put the entry's top at 24, while the control's
    // own size keeps 20.
    placeEntry(CRect(rect.left, rect.top + textOffsetY, rect.right, rect.bottom));
}

void ZMTextEdit::setBackground(CBitmap* bitmap) {
    textField.setBackground(bitmap);
    textField.setDirty(true);
}

void ZMTextEdit::copyText(const char* text) {
    // Unchanged text leaves the entry clean, so repeated sets cause no redraw.
    if (std::string(text) != textField.getText()) {
        textField.setText(text);
        textField.setDirty(true);
    }
}

void ZMTextEdit::setText(float value) {
    char text[256];
    std::snprintf(text, sizeof text, "%9.9f", static_cast<double>(value));
    copyText(text);
}

void ZMTextEdit::setText(int value) {
    char text[256];
    std::snprintf(text, sizeof text, "%d", value);
    copyText(text);
    // The control is marked dirty whenever it or the entry is dirty, and setDirty also pushes that
    // state back into the entry.
    if (CControl::isDirty() || textField.isDirty()) {
        setDirty(true);
    }
}

bool ZMTextEdit::isDirty() const {
    return CControl::isDirty() || textField.isDirty();
}

void ZMTextEdit::setDirty(bool state) {
    CControl::setDirty(state);
    textField.setDirty(state);
}

void ZMTextEdit::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    textField.drawBackground(context, size, getTransparency());
    // While the field is open it shows the text: the entry's own, unscrolled,
    // would show past the field's edge.
    if (!textField.isEditing()) {
        const std::string text = textField.getText();
        if (pictureFont != nullptr) {
            pictureFont->draw(context, size, text.c_str(), 0, centerVertically, 1);
        } else {
            context->setFont(font, fontSize);
            context->setFontColor(textField.getFontColor());
            context->drawStringUTF8(text.c_str(), size, textField.getHoriAlign());
        }
    }
    setDirty(false);
}

CMouseEventResult ZMTextEdit::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible() || !getMouseEnabled() || !textField.getMouseableArea().pointInsideWithEdges(where)) {
        return kMouseEventNotHandled;
    }
    CFrame* kitFrame = frame;
    // A right press alone or any left press makes the frame the entry's parent view; other presses
    // keep the entry's current frame as its parent view.
    if (buttons == kRButton || (buttons & kLButton) != 0) {
        textField.setParents(kitFrame, kitFrame);
    } else {
        textField.setParents(kitFrame, textField.getFrame());
    }
    // With the double-click style a single left press opens nothing, and an entry that already
    // holds the frame's focus is not reopened.
    if ((buttons & kLButton) != 0 && kitFrame != nullptr && kitFrame->getFocusView() != &textField
        && ((textField.getStyle() & kDoubleClickStyle) == 0 || (buttons & kDoubleClick) != 0)) {
        textField.beginEdit();
        gestureOpen = true;
        takeFocus();
        if (textField.isEditing()) {
            // Until the edit reads the field back, the owner sees "invalid".
            copyText("invalid");
        } else {
            // Nothing opened: no gesture stays open on the tag.
            gestureOpen = false;
            textField.endEdit();
        }
    }
    return kMouseEventHandled;
}

void ZMTextEdit::takeFocus() {
    // The entry takes the keyboard (the key-grab flag) once its field opens.
    textField.takeFocus();
}

void ZMTextEdit::looseFocus() {
    textField.looseFocus();
}

void ZMTextEdit::editEnded() {
    // Runs from the entry's ended hook; the flag makes the gesture close once, whichever of this
    // method and the destructor gets there first.
    if (gestureOpen) {
        gestureOpen = false;
        textField.endEdit();
    }
}

long ZMTextEdit::editControlRect(CDrawContext* context, CPoint& delta, long& buttons) {
    return editEmbeddedControlRect(*this, size, textField, context, delta, buttons);
}

long editEmbeddedControlRect(ZMControl& control, CRect& size, ZMEmbeddedTextEdit& entry, CDrawContext* context,
                             const CPoint& delta, long buttons) {
    // Buttons are compared whole, so a left drag with a modifier moves nothing; example: a right
    // drag of 5,-3 widens the rect by 5 and shortens it by 3.
    if (buttons == kLButton) {
        size.offset(delta.x, delta.y);
    } else if (buttons == kRButton) {
        size.right += delta.x;
        size.bottom += delta.y;
    }
    if (context != nullptr) {
        control.draw(context);
    }
    entry.setViewSize(size);
    entry.setDirty(true);
    entry.setMouseableArea(size);
    control.setMouseableArea(size);
    if (CFrame* frame = entry.getFrame(); frame != nullptr && frame->getPlatformView() != nullptr) {
        frame->getPlatformView()->syncTextField(&entry);
    }
    return 1;
}
