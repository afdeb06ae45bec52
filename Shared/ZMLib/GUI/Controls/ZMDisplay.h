#pragma once
// The text and value field: a fixed or mirrored text, a value formatted as
// text, or both side by side, or a value shown as one frame of a film strip.
// Dragging and the wheel edit the value; a right click opens an attached
// menu. Owners configure a display through its public members and mark it
// dirty when they change what it draws.
#include "Shared/ZMLib/GUI/Controls/ZMCondition.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Several texts, each with its own colour; one of them is drawn by index.
class ZMMultipleColoredText {
public:
    // [main] Nothing when index is past the entries; otherwise the entry in
    // its colour, in rect moved by the offsets.
    void draw(CRect rect, CDrawContext* context, unsigned index) const;

    const CFontDesc* font = nullptr;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t fontSize = 12;
    std::int32_t alignment = 0;
    std::vector<std::pair<std::string, CColor>> entries;
};

// Writes a display's new text when the display's condition holds.
class ZMTextFiller {
public:
    virtual ~ZMTextFiller() = default;
    // [main]
    virtual void fill(std::string& text) = 0;
};

class ZMDisplay : public ZMControl {
public:
    // [main] Control type 1, black text, no background bitmap.
    ZMDisplay(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] A non-null text becomes the text and the display is dirty.
    ZMDisplay(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* text, bool showValue);
    // [main] Deletes the condition and the filler.
    ~ZMDisplay() override;

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] Once per idle tick: external text, selector, external value and
    // the text filler are followed, then the hover information.
    void update(CDrawContext* context) override;
    void addMenu(ZMControl* m) override { menu = m; }

    // [main]
    void setstr(const char* s);
    void setstrconvert(void (*convert)(float, char*)) { stringConvert = convert; }
    void setstrconvertwithuser(void (*convert)(float, char*, void*), void* user) {
        stringConvertWithUser = convert;
        stringConvertUser = user;
    }
    // [main] Back to the defaults of the layout and binding members (the
    // condition and filler are deleted); text, converters, menu and bitmaps stay.
    void ctrlInit();
    // [main] Appends "*" to a non-empty text that holds none.
    void addAsterixToStringIfNotThere();
    // [main] The value part's text as draw would show it now.
    std::string valueText();
    // [main] The fraction an external value stands for: 0 for an empty range.
    float externalFraction() const;

    void (*stringConvert)(float, char*) = nullptr;
    void (*stringConvertWithUser)(float, char*, void*) = nullptr;
    void* stringConvertUser = nullptr;
    ZMResizableBackground nineSlice;
    ZMMultipleColoredText colouredTexts;
    ZMCondition* textCondition = nullptr;
    ZMTextFiller* textFiller = nullptr;
    std::int32_t lineHeight = 0;
    ZMControl* menu = nullptr;
    ZMControl* infoSource = nullptr;
    float* textValueSelector = nullptr;
    float lastSelector = -1.f;
    CBitmap* frameBitmap = nullptr;
    std::int32_t alignment = 0;
    std::string* externalText = nullptr;
    std::string text;
    std::string suffix;
    std::string prefix;
    std::string format;
    std::string belowText;
    CPoint lastMouse;
    float* externalValue = nullptr;
    float externalMax = 1.f;
    float externalMin = 0.f;
    float dragFactor = 1.f;
    float belowThreshold = -300000.f;
    std::int32_t width = 3;
    std::int32_t precision = 3;
    std::int32_t framePitch = 0;
    std::int32_t frameCount = 0;
    std::int32_t lastFrameOffset = -1;
    std::int32_t textMargins[4] = {0, 0, 0, 0};  // left, top, right, bottom
    std::int32_t backgroundAlpha = 0;
    std::int32_t fontStyle = 0;
    bool alphaBackground = false;
    bool showValue = true;
    bool dragging = false;
    bool externalIsFrame = false;
    bool integerValue = false;
    bool horizontalDrag = false;
    bool nearestFrame = false;
    bool noNineSlice = false;
    std::uint8_t textCutMode = 0;  // text wider than the field: 0 drawn whole, 1 tail cut, 2 middle cut
    bool horizontalStrip = false;

private:
    CRect inset(CRect r) const;
    void drawLines(CDrawContext* context, const std::string& lines, CRect rect, bool bitmapFont, int cutMode);
};

// [main] A text split at newline characters and at backslash-n.
std::vector<std::string> splitDisplayLines(const std::string& text);
