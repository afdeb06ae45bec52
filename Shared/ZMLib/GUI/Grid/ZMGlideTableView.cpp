/*
 * Draws one row of a glide table as a band of step curves, curveHeight pixels tall, above a row of
 * glide buttons, and edits both with the mouse. stepWidth is the single gate for drawing and hit
 * tests, splitting the width evenly among the steps. Curve values are drawn from activeRow but
 * written to editRow, and glides are read and written in editRow. A press in the curve area sets a
 * step's value, or with Shift also turns its glide on. A press in the button area steps or clears
 * a glide or opens the menu, and a drag there paints glide on or off over the steps passed.
 */
#include "Shared/ZMLib/GUI/Grid/ZMGlideTableView.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Grid/ZMGridViewSupport.h"

#include <algorithm>

ZMGlideTableView::ZMGlideTableView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

bool ZMGlideTableView::stepWidth(CCoord& width) const {
    // A table 16 steps long in a view 320 wide gives steps 20 wide; more steps than pixels, or no
    // curve area, gives no layout.
    if (table == nullptr || table->stepCount == 0 || curveHeight <= 0 || size.width() <= 0
        || table->stepCount > static_cast<std::uint64_t>(size.width())) {
        return false;
    }
    width = size.width() / static_cast<CCoord>(table->stepCount);
    return true;
}

std::int64_t ZMGlideTableView::stepAt(CCoord x) const {
    CCoord w = 0;
    return stepWidth(w) ? zmStepAt(x, size.left, w, table->stepCount) : -1;
}

std::uint64_t ZMGlideTableView::pixToX(int x) const {
    CCoord w = 0;
    if (!stepWidth(w)) {
        return 0;
    }
    // Kept to the first and last step, as in the matrix view.
    const CCoord step = std::max<CCoord>(0, (x - size.left) / w);
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(step), table->stepCount - 1);
}

float ZMGlideTableView::pixToY(int y) const {
    if (curveHeight <= 0) {
        return 0.f;
    }
    // The pointer's depth below the top as a share of curveHeight: with curveHeight 100 and y 25
    // below the top this is 0.25, which callers turn into the value 0.75.
    return zmUnitOrZero(static_cast<float>(y - size.top) / static_cast<float>(curveHeight));
}

CCoord ZMGlideTableView::yToPix(float v) const {
    // Measured down from the top, so v 0.25 with curveHeight 100 gives top + 25.
    return size.top + static_cast<CCoord>(static_cast<float>(curveHeight) * zmUnitOrZero(v));
}

void ZMGlideTableView::setGlide(std::uint64_t step, std::uint64_t glide) {
    // Glides are always written to editRow.
    table->setGlide(table->editRow, step, glide);
}

// ---- Drawing.

void ZMGlideTableView::draw(CDrawContext* context) {
    CCoord w = 0;
    if (!isVisible() || buttonStrip == nullptr || table == nullptr || !stepWidth(w)) {
        setDirty(false);
        return;
    }
    // The white frame colour is used by the plain-line drawing when there is no slope strip.
    if (context->getFrameColor() != kWhiteCColor) {
        context->setFrameColor(kWhiteCColor);
    }
    for (std::uint64_t i = 0; i < table->stepCount; ++i) {
        drawStep(context, i, w);
    }
    setDirty(false);
}

void ZMGlideTableView::drawShape(CDrawContext* context, const CRect& dest, CCoord source, CPoint from, CPoint to) {
    if (slopeStrip != nullptr) {
        zmDrawStripFrame(slopeStrip, context, dest, CPoint(0, source));
    } else {
        context->drawLine(from, to);
    }
}

void ZMGlideTableView::drawStep(CDrawContext* context, std::uint64_t i, CCoord w) {
    const CCoord h = curveHeight, top = size.top;
    const CCoord x0 = size.left + static_cast<CCoord>(i) * w, x1 = x0 + w;
    // The last step wraps to step 0, so its curve leads to the first step's value.
    const std::uint64_t next = i + 1 < table->stepCount ? i + 1 : 0;
    const float here = zmUnitOrZero(table->getValue(table->activeRow, i));
    const float there = zmUnitOrZero(table->getValue(table->activeRow, next));
    // Value 1 sits at the top and value 0 is curveHeight down. With h = 100, a value of 0.75 gives
    // yA = top + 25.
    const CCoord yA = top + static_cast<CCoord>((1.f - here) * static_cast<float>(h));
    const CCoord yB = top + static_cast<CCoord>((1.f - there) * static_cast<float>(h));
    // Without a glide, the step draws a flat piece at its own level, then a joint one pixel wide
    // at x1 from yA to yB, taken from strip offset 2h(h + 1). With yA = top + 25 and yB = top +
    // 60, the joint runs from top + 24 to top + 60.
    if (table->getGlide(table->editRow, i) == 0) {
        if (slopeStrip != nullptr) {
            zmDrawStripFrame(slopeStrip, context, CRect(x0, yA - 1, x1, yA), CPoint(0, h - 1));
            CCoord t = yB, b = yA;
            if (yA < yB) {
                t = yA - 1;
                b = yB;
            }
            // A joint taller than h is cut by one pixel.
            if (b - t > h) {
                --b;
            }
            zmDrawStripFrame(slopeStrip, context, CRect(x1, t, x1 + 1, b), CPoint(0, 2 * h * (h + 1)));
        } else {
            context->drawLine(CPoint(x0, yA), CPoint(x1, yA));
        }
        return;
    }
    const CCoord d = yA - yB;
    // A positive d means the next step is higher. With h = 100 and d = 30, the frame is taken from
    // offset 3069, and rises under 4 pixels get their rectangle lifted one pixel.
    if (d > 0) {
        drawShape(context, CRect(x0, yB - (d < 4 ? 1 : 0), x1, yA + 1), h * d + h - d - 1, CPoint(x0, yA),
                  CPoint(x1, yB));
    } else if (d == 0) {
        // An unchanged level uses the same flat frame at h - 1 as a step without a glide.
        drawShape(context, CRect(x0, yA - 1, x1, yA), h - 1, CPoint(x0, yA), CPoint(x1, yB));
    } else {
        const CCoord e = -d;
        // A drop of e = 30 with h = 100 takes the frame at (130 x 100) + 100 - 30 = 13070.
        drawShape(context, CRect(x0, yA, x1, yB), (h + e) * h + h - e, CPoint(x0, yA), CPoint(x1, yB));
    }
    // The button under each step is always frame 0 of the button strip.
    zmDrawStripFrame(buttonStrip, context, CRect(x0, top + h, x1, size.bottom), CPoint(0, 0));
}

// ---- Editing.

CMouseEventResult ZMGlideTableView::onMouseDown(CPoint& where, const long& buttons) {
    CCoord w = 0;
    if (!size.pointInsideWithEdges(where) || !isVisible() || table == nullptr || buttonStrip == nullptr
        || !stepWidth(w)) {
        return kMouseEventNotHandled;
    }
    // Both flags are cleared on every press so that the release only reacts to this press.
    curvePress = false;
    painted = false;
    const std::int64_t found = stepAt(where.x);
    if (found < 0) {
        return kMouseEventHandled;
    }
    const auto i = static_cast<std::uint64_t>(found);
    // A point below the curve band is in the button area.
    if (where.y > size.top + curveHeight) {
        showInfo();
        // A left click steps the glide at once. toggledOnPress stops the release from stepping it
        // again, and paintGlide keeps the result for dragging.
        if ((buttons & kRButton) == 0) {
            ZMBeginEditChunkClass(table);
            table->incBtnValue(i);
            toggledOnPress = true;
            paintGlide = static_cast<float>(table->getGlide(table->editRow, i));
        } else if ((buttons & kShift) != 0 && menu != nullptr) {
            menu->setVisible(true);
            menu->setAdditionalID(tag);
            menu->setAdditionalIDOffset(static_cast<long>(i));
            // The step index is passed as the menu's ID offset, with no close rectangle.
            menu->showModal(kZMModalCloseOutside, &where, tag, nullptr);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        } else {
            // A right click clears the glide and sets painted, so the release does not step it.
            ZMBeginEditChunkClass(table);
            setGlide(i, 0);
            paintGlide = 0.f;
            painted = true;
        }
    } else {
        ZMBeginEditChunkClass(table);
        curvePress = true;
        // The curve press sets the value from the pointer's height; Shift also turns the step's
        // glide on.
        table->setValue(table->editRow, i, 1.f - pixToY(static_cast<int>(where.y)));
        if ((buttons & kShift) != 0) {
            setGlide(i, 1);
        }
    }
    pressStep = i;
    mouseDown = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMGlideTableView::onMouseMoved(CPoint& where, const long& buttons) {
    CCoord w = 0;
    if (!mouseDown || !stepWidth(w)) {
        return kMouseEventHandled;
    }
    const std::uint64_t i = pixToX(static_cast<int>(where.x));
    // Once a press began in the curve band, every move sets the value of the step under the
    // pointer, even over the buttons.
    if (where.y <= size.top + curveHeight || curvePress) {
        table->setValue(table->editRow, i, 1.f - pixToY(static_cast<int>(where.y)));
    } else if (i != pressStep) {
        if ((buttons & kRButton) != 0) {
            setGlide(i, 0);
        } else {
            // Any non-zero paintGlide paints glide on, otherwise off, from the pointer's step
            // toward pressStep, stopping before pressStep.
            const std::uint64_t glide = paintGlide != 0.f ? 1 : 0;
            for (std::uint64_t s = i; s != pressStep; s = s < pressStep ? s + 1 : s - 1) {
                setGlide(s, glide);
            }
        }
        painted = true;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMGlideTableView::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    if (frame != nullptr) {
        // The info display is set to hide infoHideDelay after the frame clock at release.
        hideInfoAt = frame->frameClock + frame->infoHideDelay;
    }
    // A release steps the button under the pointer only after a tracked press that neither painted
    // nor toggled, and only when the release is inside the button area.
    if (mouseDown && !painted && !toggledOnPress && where.y > size.top + curveHeight && where.y <= size.bottom) {
        const std::int64_t i = stepAt(where.x);
        if (i >= 0) {
            table->incBtnValue(static_cast<std::uint64_t>(i));
        }
    }
    mouseDown = false;
    toggledOnPress = false;
    setDirty(true);
    return kMouseEventHandled;
}

void ZMGlideTableView::update(CDrawContext* context) {
    ZMControl::update(context);
    // Runs after the base update; each change of highlightStep or editRow causes one redraw.
    if (table != nullptr && (table->highlightStep != lastHighlight || table->editRow != lastEditRow)) {
        lastHighlight = table->highlightStep;
        lastEditRow = table->editRow;
        setDirty(true);
    }
}

void ZMGlideTableView::valueChanged(CControl* control) {
    (void)control;
    // Any value change from the menu only redraws the view.
    setDirty(true);
}
