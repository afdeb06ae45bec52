#pragma once
// The numeric field of a user-edit parameter row: shows a bound float as a
// text (a converter's, the bound effect module's, or a percentage), or a
// caption while its paired knob is neither hovered nor dragged. Vertical
// drags and the wheel change the value; the display reports each change to
// its listener, which stores it. A left click on a parameter whose module
// names its values fills and shows the value list; a right click opens the
// attached menu (the editor's MIDI-learn menu) at the click, with the
// display's learn handler as the menu's listener, which hides the menu when
// an entry is picked.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <string>

class ZMEffect;
class ZMKnobWarpi;
class ZMOptionMenu;

class QXMidiLearnHandler : public CControlListener {
public:
    // [main] Reads the picked entry and hides the control.
    void valueChanged(CControl* control) override;
};

class QXValueDisplay : public ZMControl, public QXMidiLearnHandler {
public:
    // [main] flag is kept for the owner.
    QXValueDisplay(CRect rect, CControlListener* listener, int tag, ZMFrame* frame, bool flag);

    // [main] Nothing while hidden or unbound.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Dragging up raises the value: 0.01 a pixel, 0.0005 with Shift.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] 0.0175 a step, inside one begin and end edit.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] Marks the parent dirty when the bound value moved since drawing.
    void update(CDrawContext* context) override;
    void addMenu(ZMControl* m) override { menu = m; }

    // [main] Binds the display; the next update redraws.
    void attach(float* value, ZMEffect* module, unsigned parameter);
    // [main] Unbinds; nothing is drawn afterwards.
    void detach();
    // [main] The text shown for the bound value (not the caption).
    std::string valueText() const;
    // [main] True when the caption gives way to the value.
    bool showsValue() const;

    void (*plainConverter)(float value, char* text) = nullptr;
    void (*ownerConverter)(float value, char* text, void* owner) = nullptr;
    ZMKnobWarpi* pairedKnob = nullptr;
    void* converterOwner = nullptr;
    std::string caption;
    int textAlign = 1;  // 0 left, 1 centre, 2 right
    CControlListener* editListener = nullptr;
    float shownValue = 0.f;
    float* boundValue = nullptr;
    ZMEffect* effect = nullptr;
    unsigned parameterIndex = 0;
    ZMOptionMenu* valueList = nullptr;
    ZMControl* menu = nullptr;
    long long lastX = 0;
    long long lastY = 0;
    bool dragging = false;
    bool flag;

    // The shown value after attach: never a real value, so the next update redraws.
    static constexpr float kForceRedraw = 1000.345f;
};
