#pragma once
// The tempo field: shows a system information's tempo with two decimals and,
// when an edit of its embedded kit entry ends with a changed text, writes
// the typed tempo back (below 45 or not a number: 45; 500 or more: nothing
// changes). The owner starts an edit with takeFocus; clicks are not its.
// Reference counting is off as for ZMTextEdit; the system information must
// outlive the field.
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"

class ZMSystemInfo;

class ZMBPMControl : public ZMControl, public CControlListener {
public:
    // [main] Control type 5; the entry (this control its listener, the same
    // tag, the background, style 0) starts as "textedit" on the same rect.
    ZMBPMControl(ZMSystemInfo& systemInfo, const CRect& size, int tag, ZMFrame* frame, CBitmap* background);
    // [main] A running edit ends silently and the frame's focus no longer
    // points at the entry.
    ~ZMBPMControl() override;
    // [main] As ZMTextEdit's.
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

    void remember() override;
    void forget() override;
    // [main] Background picture, then the tempo as "%3.2f" (also copied into
    // the entry) in the picture font (centred when pictureFontCentered is
    // 1, else left) or centred in the control's font and the entry's colour.
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDirty(bool state = true) override;
    // [main] Never handled: editing starts with takeFocus.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void looseFocus() override;
    void takeFocus() override;
    // [main] Dirty when the tempo differs from the one last drawn.
    void update(CDrawContext* context) override;
    // [main] The entry's text read as a tempo (see above); the derived
    // tempo values follow. No tempo-change client is told.
    void valueChanged(CControl* control) override;

    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return textField.getBackground(); }
    // [main] As ZMTextEdit's.
    long editControlRect(CDrawContext* context, CPoint& delta, long& buttons);

    ZMEmbeddedTextEdit textField;
    ZMSystemInfo* systemInfo;
    double lastTempo = -1.0;
    int pictureFontCentered = 0;
};
