#pragma once
// A control that shows its value as text: font, text and background
// colours, frame colour, horizontal alignment and style bits. The base of
// the text entry.
#include "Platform/VSTGUI/CControl.h"
#include "Platform/VSTGUI/CFontDesc.h"

namespace VSTGUI {

class CBitmap;

// Style bits of a display.
enum CParamDisplayStyle : long {
    kNoTextStyle = 1 << 1,
    kNoDrawStyle = 1 << 2,
    kNoFrame = 1 << 3,
    kDoubleClickStyle = 1 << 13,
};

class CParamDisplay : public CControl {
public:
    // [main] The background picture gets a reference; white text on black,
    // centred, the kit's normal font.
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);
    ~CParamDisplay() override;

    // [main] The font gets a reference; null keeps the current one.
    virtual void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font; }
    void setFontColor(const CColor& c) { fontColor = c; }
    const CColor& getFontColor() const { return fontColor; }
    void setBackColor(const CColor& c) { backColor = c; }
    const CColor& getBackColor() const { return backColor; }
    void setFrameColor(const CColor& c) { frameColor = c; }
    const CColor& getFrameColor() const { return frameColor; }
    void setHoriAlign(CHoriTxtAlign align) { horiAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    void setStyle(long s) { style = s; }
    long getStyle() const { return style; }
    void setTransparency(bool state) override { transparent = state; }
    bool getTransparency() const { return transparent; }
    // [main] The background picture: the old one released, the new one kept.
    virtual void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }

    // [main] Background (picture, or the back colour unless transparent),
    // frame unless kNoFrame, then the value as "%2.2f" unless kNoTextStyle.
    void draw(CDrawContext* context) override;

protected:
    // [main] Draws text in the display's rect with its font, colour and alignment.
    void drawText(CDrawContext* context, const char* text);

    CFontDesc* font;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    long style;
    bool transparent = false;
    CBitmap* background = nullptr;
};

}  // namespace VSTGUI
