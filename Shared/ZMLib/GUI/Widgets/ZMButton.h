#pragma once
// The library's general push button: momentary, latching, cycling, toggle,
// release-triggered and menu buttons in one class. It shows one frame of a
// background strip, a value text from a callback, or a plain box, with an
// optional label on top, can take its value from a bound float or a
// condition, and opens an attached menu on a right click.
#include "Shared/ZMLib/GUI/Controls/ZMCondition.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"

#include <cstdint>

// Behaviours of ZMButton; other values act as kZMButtonTrigger.
enum ZMButtonMode : int {
    kZMButtonMomentary = 0,        // press 1, release 0
    kZMButtonCycle = 1,            // each press counts on to stateCount
    kZMButtonSet = 2,              // press 1
    kZMButtonTrigger = 3,          // press 1, flashes
    kZMButtonMomentaryAlways = 4,  // as 0, the release always reported
    kZMButtonRepeat = 5,           // as 4, moves without buttons report again
    kZMButtonOnRelease = 6,        // reported on release only
    kZMButtonToggle = 7,           // 0 to 1 (right click 2), others to 0
    kZMButtonCycleOnRelease = 8,   // counts on when released inside
    kZMButtonMenu = 9,             // opens the attached option menu
};

// Layout bits of the background strip (one frame per control height).
enum ZMButtonStripLayout : int {
    kZMStripPressedFrames = 1,  // each value has a pressed frame after its normal one
    kZMStripHoverFrames = 2,    // each value has a hover frame after those
    kZMStripThreeStates = 4,    // 0 normal, 1 pressed, 2 hovered, whatever the value
    kZMStripOnOff = 8,          // 0 off, 1 on, 2 hovered while off
};

class ZMButton : public ZMControl, public ZMOptionMenuExtraCallBack {
public:
    static constexpr int kValueTextSize = 256;

    // [main] Value 1 when state is set, else 0; a non-empty text is copied
    // as the label; text colour entry 1 of the library colour table.
    ZMButton(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* text, bool state, int mode);
    // [main] Frees the label and the condition.
    ~ZMButton() override;

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    // [main] Follows the bound value and the condition, then the hover timing.
    void update(CDrawContext* context) override;
    void addMenu(ZMControl* m) override { menu = m; }
    bool isTypeOf(const char* name) const override;
    // [main] The rect united with those of the plain hover-information controls.
    CRect getSizeDirect() const override;

    // [main] The button lights while a menu it is registered with is open.
    void onMenuOpen(ZMOptionMenu* openedMenu) override;
    void onMenuClose(ZMOptionMenu* closedMenu) override;

    // [main] A null or empty text is ignored.
    void setButtonText(const char* text);
    // [main] 1 for a null or empty text, else strcmp of the label ("" when
    // none) with it.
    int cmpButtonText(const char* text) const;
    void setstrconvert(void (*convert)(float, char*)) { valueToText = convert; }

    // [main] The strip frame drawn for a state index at rest, pressed or hovered.
    int stripFrame(int state) const;

    void (*valueToText)(float, char*) = nullptr;
    ZMCondition* valueCondition = nullptr;  // owned
    ZMControl* menu = nullptr;              // not owned
    std::int32_t textAlign = kLeftText;
    ZMMultipleColoredText coloredText;
    char* buttonText = nullptr;  // owned
    const char* fallbackText = nullptr;
    float* boundValue = nullptr;
    std::int32_t stripLayout = 0;
    std::int32_t buttonMode;
    std::int32_t stateCount = 2;
    std::int32_t flashCount = 0;
    bool pressed = false;
    bool hovered = false;
    bool clickableWhenHidden = false;
    bool coloredTextOnly = false;
    bool menuAtClick = true;
    bool menuOnAnyClick = false;

private:
    void notifyEdit();
    void flash();
    void drawLabel(CDrawContext* context, const char* label);
    void armHide();
    bool openMenuAtClick(CPoint& where);
    const char* label() const;
};
