#pragma once
// Single-line text entry: a framework control that draws its text itself
// (kit font or picture font) and, when clicked, lets the kit's text entry it
// embeds open the window's text field over it. The owner finds the entry by
// its tag and reads the text from the embedded entry when it is told
// (valueChanged with the embedded entry as the control) that an edit ended
// with a changed text.
//
// Reference counting is off: remember and forget only raise the embedded
// entry's count, so the frame never frees the control; its creator deletes
// it, before or after the frame (a frame that was never open must outlive
// it).
#include "Platform/VSTGUI/CTextEdit.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <functional>

// The kit's text entry inside a widget: the widget hears when an edit ends.
class ZMEmbeddedTextEdit : public CTextEdit {
public:
    // [main]
    ZMEmbeddedTextEdit(const CRect& size, CControlListener* listener, long tag, CBitmap* background, long style)
        : CTextEdit(size, listener, tag, nullptr, background, style) {}
    // [main] The kit's looseFocus, then the ended hook when an edit ran.
    void looseFocus() override;
    // [main] Ends a running edit without telling the listener and clears
    // the frame's focus when it is this entry (nothing without a frame).
    void endEditSilently();
    // [main] The frame the widget is shown in (it and the parent view); null
    // when the widget leaves it: a running edit then ends silently first.
    void follow(CFrame* frame);

    // [main] The background picture into rect from its top-left, keyed
    // (drawTransparent) when transparent; nothing without one.
    void drawBackground(CDrawContext* context, const CRect& rect, bool transparent);

    std::function<void()> ended;
};

// [main] Layout editing of a control holding an entry: buttons exactly left
// move size by delta, exactly right move its right and bottom edges; then the
// control draws into the context (when given) and the entry takes size as
// its rect and mouseable area (the control's too), dirty and resynchronised
// with an open field. Returns 1.
long editEmbeddedControlRect(ZMControl& control, CRect& size, ZMEmbeddedTextEdit& entry, CDrawContext* context,
                             const CPoint& delta, long buttons);

class ZMTextEdit : public ZMControl {
public:
    // [main] Control type 5; the entry takes the listener, tag, background
    // and style, wants the focus, starts as "textedit" on the same rect and
    // mouseable area (the rect grown by the mouse margins).
    ZMTextEdit(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* background, int style);
    // [main] A running edit ends silently (no listener call, the gesture
    // closed) and the frame's focus no longer points at the entry.
    ~ZMTextEdit() override;
    // [main] The entry follows the control into and out of its frame (a
    // running edit ends silently on the way out), so that the control may be
    // deleted after the frame.
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

    // [main] Only raise the entry's count: the creator deletes the control.
    void remember() override;
    void forget() override;

    // [main] Background picture, then (unless the entry's field is open) the
    // entry's text in the picture font (left, vertically centred as set,
    // tail cut) or the control's font in the entry's colour and alignment;
    // the control is clean after.
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDirty(bool state = true) override;
    // [main] Not handled when invisible, mouse-disabled or outside the
    // entry's mouseable area. A left press opens the field (a double click
    // with the double-click style) unless the entry has the focus already;
    // only a field that opened takes the keyboard, shows "invalid" in the
    // entry until the edit reads its text back, and holds a gesture on the
    // tag until the edit ends. Handled otherwise.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void looseFocus() override;
    void takeFocus() override;
    // [main] The rect; the entry's rect is the same moved down by
    // textOffsetY at its top edge only, dirty and resynchronised with an
    // open field; the mouseable areas are the entry's rect grown by the
    // mouse margins.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // [main] No hover-information timing.
    void update(CDrawContext* context) override { (void)context; }

    // [main] The entry's background picture (the old one released, the new
    // one kept, the entry dirty).
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return textField.getBackground(); }
    // [main] "%9.9f" / "%d"; copied (at most 1023 bytes) only when it
    // differs, marking the entry dirty.
    void setText(float value);
    void setText(int value);
    // [main] Layout editing: buttons exactly left move by delta, exactly
    // right move the right and bottom edges; then drawn into the context
    // and the entry placed on the rect. Returns 1.
    long editControlRect(CDrawContext* context, CPoint& delta, long& buttons);

    ZMEmbeddedTextEdit textField;
    int textOffsetY = 0;
    bool centerVertically = true;

private:
    void copyText(const char* text);
    void placeEntry(const CRect& rect);
    void editEnded();

    bool gestureOpen = false;
};
