#pragma once
// Two plain controls: a label that draws a fixed text on one line or broken
// into lines, taking no mouse input, and a dialog panel that draws a framed
// box and hands drawing, idle updates and clicks to child controls its owner
// fills in.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <string>

class ZMLabel : public ZMControl {
public:
    // [main] text must not be null (it is copied); the font is not owned
    // (none draws with the context's current font). lineHeight 0 draws one
    // line; alignment is the kit's (0 left, 1 centre, 2 right). Mouse input
    // is off.
    ZMLabel(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* text, CFontDesc* font,
            unsigned int fontSize, CColor colour, unsigned int lineHeight, unsigned int alignment);

    // [main] Nothing while invisible. One line starts one pixel right of the
    // left edge; lines broken at newlines and backslash-n are lineHeight apart.
    void draw(CDrawContext* context) override;

    std::string text;
    unsigned int lineHeight;
    unsigned int textAlign;
};

class ZMDialog : public ZMControl, public CControlListener {
public:
    // [main] No children.
    ZMDialog(CRect& size, CControlListener* listener, int tag, ZMFrame* frame);

    // [main] A green box framed in red, then every child in array order.
    void draw(CDrawContext* context) override;
    // [main] The first child hit takes the click; none hit: not handled.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] A dirty dialog draws itself into the context (none given: the
    // frame redraws it); otherwise the children's idle updates. No hover
    // information of its own.
    void update(CDrawContext* context) override;
    void doModal() override {}
    // [main] Reports of the children are not used.
    void valueChanged(CControl* control) override { (void)control; }

    int childCount = 0;
    ZMControl** children = nullptr;  // the owner's array; entries may be null
};
