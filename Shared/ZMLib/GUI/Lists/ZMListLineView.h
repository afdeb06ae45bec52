#pragma once
// One row of a step list shown as cells, each a picture chosen by the
// column's value, and edited in place: a click opens a pop-up of all
// choices, Command-click steps a choice, a right click restores the
// default, the wheel steps, Shift-dragging paints one value across cells
// and a vertical drag runs through the choices. Undo entries are recorded
// before edits; nothing is reported to the listener (owners watch the list).
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>

class ZMListLine;
class ZMListLineView;

// The choice pop-up: a picture of all choices in a grid, shown modally in
// the frame beside the clicked cell; the picked choice goes to its owner.
class ZMListLineViewMenu : public ZMControl {
public:
    // [main]
    ZMListLineViewMenu(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMListLineViewMenu() override = default;

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Closes: out of the frame (not released) while it has an owner;
    // without one it only hides and stops being modal.
    void looseFocus() override;
    // [main] The choice under the pointer.
    void update(CDrawContext* context) override;

    // [main] The rect of choice k in pop-up coordinates; empty without columns.
    void getRect(CRect& r, unsigned long k) const;
    // [main] The first choice whose rect (relative to origin) holds the point; -1 none.
    int choiceAt(const CPoint& where, const CPoint& origin) const;

    std::uint64_t columns = 0;
    std::uint64_t rows = 0;
    std::int32_t gridX = 0;
    std::int32_t gridY = 0;
    CBitmap* background = nullptr;
    CBitmap* currentBitmap = nullptr;
    CBitmap* hoverBitmap = nullptr;
    std::uint8_t valueOffset = 0;
    std::int64_t editedColumn = -1;
    std::int32_t hoverCell = -1;
    std::int32_t cellWidth = 10;
    std::int32_t cellHeight = 10;
    ZMListLineView* owner = nullptr;
    ZMListLine* list = nullptr;

private:
    void pick(int k);
    void drawRegion(CDrawContext* context, CBitmap* bitmap, int k);
};

class ZMListLineView : public ZMControl, public CControlListener {
public:
    // [main] Creates its pop-up unless noPopup (the owner provides one).
    ZMListLineView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, bool noPopup);
    // [main] Deletes the pop-up unless the frame holds it; then the pop-up
    // forgets its owner.
    ~ZMListLineView() override;

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;
    // [main] The pop-up's pick goes into its edited column; a pick that
    // would store a value at or past the list size is ignored.
    void valueChanged(CControl* control) override;

    // [main] Whether picking choice k stores a value within the list.
    bool acceptsChoice(int k) const;
    // [main] The column under the point (mouseable-area columns, the
    // boundary pixel belonging to the left one); -1 none.
    int columnAt(const CPoint& where) const;
    // [main] Opens the pop-up for column at (x, y).
    void openPopup(CCoord x, CCoord y, int column, bool atRelease);

    ZMControl* menu = nullptr;
    ZMListLine* list = nullptr;
    ZMListLineViewMenu* popup = nullptr;
    CPoint lastMouse;
    CBitmap* cellBitmap = nullptr;
    CBitmap* markerBitmap = nullptr;
    std::int64_t lastMarked = 0;
    std::int64_t lastRow = 0;
    std::int64_t pressedColumn = 0;
    float dragValue = 0.f;
    std::int32_t popupOffsetY = 0;
    std::int32_t popupOffsetX = 0;
    std::int32_t popupPlacement = 0;
    std::int32_t dragMode = 0;
    std::int32_t dragState = 0;
    std::int32_t dragThreshold = 3;
    float dragSensitivity = 0.01f;
    bool pressed = false;
    bool zeroIsEmpty = false;
    bool popupInFrame = false;
    bool refreshFrame = false;
    bool valueDragArmed = false;

private:
    float cell(int column) const;
    void setCell(int column, float value);
    void valueDrag(CCoord y, float perPixel);
};
