/*
 * Implements the value display. The constructor takes a reference on the kit's normal font and on
 * the background picture, and the destructor gives both back. Each setter swaps one reference for
 * another and marks the display dirty. draw paints the picture or the back colour, then the frame,
 * then the value as text.
 */
#include "Platform/VSTGUI/CParamDisplay.h"

#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

#include <cstdio>

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* bitmap, long style)
    : CControl(size),
      font(kNormalFont()),
      style(style) {
    // The default font is held by reference like any font set later, so the destructor's forget
    // balances it.
    font->remember();
    setBackground(bitmap);
}

CParamDisplay::~CParamDisplay() {
    setBackground(nullptr);
    if (font != nullptr) {
        font->forget();
    }
}

void CParamDisplay::setFont(CFontDesc* f) {
    // A null font or the current one changes nothing; otherwise the display holds one reference on
    // whichever font it shows.
    if (f == nullptr || f == font) {
        return;
    }
    f->remember();
    if (font != nullptr) {
        font->forget();
    }
    font = f;
    setDirty();
}

void CParamDisplay::setBackground(CBitmap* bitmap) {
    // The same picture returns early, so a repeated call neither changes its reference count nor
    // dirties the display.
    if (bitmap == background) {
        return;
    }
    if (bitmap != nullptr) {
        bitmap->remember();
    }
    if (background != nullptr) {
        background->forget();
    }
    background = bitmap;
    setDirty();
}

void CParamDisplay::drawText(CDrawContext* context, const char* text) {
    context->setFont(font);
    context->setFontColor(fontColor);
    context->drawString(text, size, horiAlign);
}

void CParamDisplay::draw(CDrawContext* context) {
    if (style & kNoDrawStyle) {
        return;
    }
    if (background != nullptr) {
        background->draw(context, size);
    } else if (!transparent) {
        context->setFillColor(backColor);
        context->drawRect(size, kDrawFilled);
    }
    if (!transparent && !(style & kNoFrame)) {
        context->setFrameColor(frameColor);
        context->drawRect(size, kDrawStroked);
    }
    if (!(style & kNoTextStyle)) {
        char text[32];
        // For example, a value of 0.5 prints as "0.50"; snprintf cuts longer output to the 32-byte
        // buffer.
        std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(value));
        drawText(context, text);
    }
    // Clearing the flag after drawing keeps the frame's invalidateDirtyViews from redrawing the
    // display until something changes it again.
    setDirty(false);
}

}  // namespace VSTGUI
