#pragma once
// The glide table editor. The upper band, curveHeight pixels tall, shows the
// step values of the table's activeRow as a stepped curve (0 at the band's
// bottom, 1 at its top): a jump as a flat segment, a glide (the flag of
// editRow) as a slope to the next step's level, drawn as kit lines or from a
// strip of pre-drawn slope images. The lower band holds a glide button under
// every gliding step. Pressing in the curve band draws values; pressing in
// the button band toggles a glide (left), clears it (right) or opens the
// attached menu (Shift + right); a drag across the button band paints the
// pressed button's new state.
//
// The slope strip is a column of images curveHeight pixels apart: image k
// (k = 0 ... H) holds a rise of k pixels on its last rows, image H + e a fall
// of e pixels, and the vertical connector of a jump starts at 2 x H x (H + 1).
//
// Values are drawn limited to 0 ... 1. A table of no steps, more steps than
// the view has pixels, or a curve band of no height is not drawn and takes no
// mouse. A press that changes the table records one undo entry
// (ZMBeginEditChunkClass).
//
// Threads: the editor's main thread only.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/Grid/ZMGlideTable.h"

#include <cstdint>

class ZMGlideTableView : public ZMControl, public CControlListener {
public:
    // [main] No table, menu or strips; nothing pressed.
    ZMGlideTableView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMGlideTableView() override = default;

    // [main] The curve and the glide buttons (nothing without a table and
    // a button strip).
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] The hover timing; a redraw when the table's highlightStep or
    // editRow changed.
    void update(CDrawContext* context) override;
    // [main] The menu opened by Shift + right click in the button band (not owned).
    void addMenu(ZMControl* control) override { menu = control; }
    // [main] From the menu: a redraw.
    void valueChanged(CControl* control) override;

    // [main] The step under x, at most stepCount - 1 (0 left of the view).
    std::uint64_t pixToX(int x) const;
    // [main] f = (y - top) / curveHeight, limited to 0 ... 1.
    float pixToY(int y) const;
    // [main] top + (int)(curveHeight x v).
    CCoord yToPix(float v) const;

    ZMControl* menu = nullptr;
    ZMGlideTable* table = nullptr;
    CBitmap* buttonStrip = nullptr;
    CBitmap* slopeStrip = nullptr;
    std::int64_t lastHighlight = 0;
    std::uint64_t lastEditRow = 0;
    CCoord curveHeight = 0;
    std::uint64_t pressStep = 0;
    float paintGlide = 0.f;
    bool painted = false;
    bool mouseDown = false;
    bool toggledOnPress = false;
    bool curvePress = false;

private:
    // The step width; false when the view cannot show the table.
    bool stepWidth(CCoord& width) const;
    // The step under x with both step edges counted, or -1.
    std::int64_t stepAt(CCoord x) const;
    void drawStep(CDrawContext* context, std::uint64_t i, CCoord w);
    // The shape of step i: the slope strip's image or a kit line.
    void drawShape(CDrawContext* context, const CRect& dest, CCoord source, CPoint from, CPoint to);
    void setGlide(std::uint64_t step, std::uint64_t glide);
};
