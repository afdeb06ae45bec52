/*
 * Implements a static text control and a simple container panel. The label applies its own font
 * and colour on each draw and either draws one line or stacks split lines. The dialog paints its
 * box, then passes drawing, clicks and idle updates to the entries of an array its owner manages,
 * in array order.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMLabel.h"

#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"

ZMLabel::ZMLabel(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* text, CFontDesc* font,
                 unsigned int fontSize, CColor colour, unsigned int lineHeight, unsigned int alignment)
    : ZMControl(size, listener, tag, frame),
      text(text != nullptr ? text : ""),
      lineHeight(lineHeight),
      textAlign(alignment) {
    this->font = font;
    this->fontSize = static_cast<std::int32_t>(fontSize);
    fontColour = colour;
    setMouseEnabled(false);
}

void ZMLabel::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    if (font != nullptr) {
        context->setFont(font, fontSize);
    }
    context->setFontColor(fontColour);
    // Alignments past kRightText fall back to left, so 5 draws left-aligned.
    const auto align = textAlign <= kRightText ? static_cast<CHoriTxtAlign>(textAlign) : kLeftText;
    if (lineHeight == 0) {
        context->drawStringUTF8(text.c_str(), CRect(size.left + 1, size.top, size.right, size.bottom), align);
    } else {
        const std::vector<std::string> lines = splitDisplayLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Line i starts i line heights down: with lineHeight 14 the third line starts at top +
            // 28.
            const CCoord top = size.top + static_cast<CCoord>(i) * lineHeight;
            context->drawStringUTF8(lines[i].c_str(), CRect(size.left, top, size.right, top + lineHeight), align);
        }
    }
    setDirty(false);
}

// ---- ZMDialog.

ZMDialog::ZMDialog(CRect& size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

void ZMDialog::draw(CDrawContext* context) {
    context->setFillColor(CColor{0, 255, 0, 255});
    context->setFrameColor(CColor{255, 0, 0, 255});
    context->drawRect(size, kDrawFilled);
    context->drawRect(size, kDrawStroked);
    // Children draw after the box and in array order, so later entries cover earlier ones.
    for (int i = 0; i < childCount && children != nullptr; ++i) {
        if (children[i] != nullptr) {
            children[i]->draw(context);
        }
    }
    setDirty(false);
}

CMouseEventResult ZMDialog::onMouseDown(CPoint& where, const long& buttons) {
    for (int i = 0; i < childCount && children != nullptr; ++i) {
        // Hit order follows the array, so the first overlapping child takes the click.
        if (children[i] != nullptr && children[i]->hitTest(where, 0)) {
            return children[i]->onMouseDown(where, buttons);
        }
    }
    return kMouseEventNotHandled;
}

void ZMDialog::update(CDrawContext* context) {
    // A dirty dialog redraws itself, children included, and skips their own updates this round.
    if (isDirty()) {
        if (context != nullptr) {
            draw(context);
        }
        return;
    }
    for (int i = 0; i < childCount && children != nullptr; ++i) {
        if (children[i] != nullptr) {
            children[i]->update(context);
        }
    }
}
