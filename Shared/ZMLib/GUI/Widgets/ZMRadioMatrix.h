#pragma once
// A grid of equal cells of which one is selected, like radio buttons in
// rows and columns. The value is the selected cell's index, row by row. The
// selection shows as the matching region of a selected-look picture drawn
// over the background. The matrix can also listen to a previous and a next
// button that step the selection with wrap-around.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMRadioMatrix : public ZMControl, public CControlListener {
public:
    // The tags of the buttons the matrix listens to.
    static constexpr long kNextTag = 10051;
    static constexpr long kPreviousTag = 10052;

    // [main] No background, no menu, no selection picture.
    ZMRadioMatrix(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMRadioMatrix() override = default;

    // [main] The background, then the selected cell's part of the selection
    // picture. Nothing without a selection picture, a bound value or a grid
    // of whole cells; no selection for an index outside the cells.
    void draw(CDrawContext* context) override;
    // [main] A right click or Control-click opens the menu (result 3); any
    // other click selects the cell under it and tells the listener.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] With a button held the cell under the point is selected and told.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Selects the cell under the point without telling anyone.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    void addMenu(ZMControl* m) override { menu = m; }

    // [main] The previous and next buttons step the bound value on release;
    // the step is told to the listener, not written to the bound value.
    void valueChanged(CControl* control) override;

    // [main] The column (row) under x (y), within the grid.
    long pixToX(long x) const;
    long pixToY(long y) const;
    // [main] True when the grid has rows and columns of at least one pixel.
    bool hasCells() const;

    ZMControl* menu = nullptr;
    float* boundValue = nullptr;
    CBitmap* selectionBitmap = nullptr;
    int choiceCount = 0;
    int columns = 0;
    int rows = 0;

private:
    CCoord cellWidth() const { return columns > 0 ? size.width() / columns : 0; }
    CCoord cellHeight() const { return rows > 0 ? size.height() / rows : 0; }
    void tell();
};
