#pragma once
// A button line's current row as a row of buttons drawn from a film strip
// (frames one view height apart, each button the strip's width, the first at
// the view's left edge), edited with clicks, drags and the wheel: a click
// steps a button (an on/off line toggles at once, other lines on release), a
// drag paints the pressed button's value onto the buttons passed, a right
// click (or Super click) clears a button and a right drag every button
// passed, Shift + right click opens the attached menu; in radio mode one
// button is on at a time. Hit tests use the mouseable area, split evenly
// into one column per button.
//
// Every press records an undo snapshot of the line (ZMBeginEditChunkClass);
// the wheel records none. With notifyEachChange every change calls the
// listener's valueChanged.
//
// Threads: the editor's main thread only.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/Grid/ZMBtnLine.h"

#include <cstdint>

class ZMBtnLineView : public ZMControl, public CControlListener {
public:
    // [main] Every field cleared.
    ZMBtnLineView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMBtnLineView() override = default;
    // The kit's notification stays reachable beside the private notify().
    using ZMControl::notify;

    // [main] Loads a late bitmap first; draws button i as frame value - 1
    // (value with drawZeroFrame; none below 0 or past the strip), the
    // highlighted one from highlightBitmap.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] The button under the pointer one step up (distance above 0) or
    // down, or the radio toggle; true whenever the point lies in the
    // mouseable area of a visible view with a line.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] A redraw when the line's highlightStep or currentRow changed;
    // the hover timing.
    void update(CDrawContext* context) override;
    // [main] The menu (not owned).
    void addMenu(ZMControl* control) override { menu = control; }
    // [main] From the menu: a redraw.
    void valueChanged(CControl* control) override;

    // [main] The button under a point of the mouseable area, or -1.
    std::int64_t columnAt(const CPoint& where) const;

    ZMControl* menu = nullptr;
    ZMBtnLine* line = nullptr;
    CBitmap* bitmap = nullptr;
    CBitmap* highlightBitmap = nullptr;
    std::int64_t lastHighlight = 0;
    std::uint64_t lastRow = 0;
    std::uint64_t pressColumn = 0;
    float paintValue = 0.f;
    int radioMode = 0;  // 1: radio buttons
    bool painted = false;
    bool mouseDown = false;
    bool toggledOnPress = false;
    bool notifyEachChange = false;
    bool drawZeroFrame = false;  // frame = value (set) or value - 1

private:
    float valueOf(std::uint64_t column) const;
    void setValueOf(std::uint64_t column, float v);
    // Tells the listener when notifyEachChange is set.
    void notify();
    // Every button off, then button column on unless it was on.
    void radioToggle(std::uint64_t column);
    // Value + 1 while below maxValue, else 0.
    void stepUp(std::uint64_t column);
};
