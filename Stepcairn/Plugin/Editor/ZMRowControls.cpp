/*
 * Draws the row controls, handles their mouse input, and styles option menus and list scroll bars.
 * Fader turns a vertical position into a 0-to-1 value that it reports to its listener, and it
 * draws the background row that sourceRow gives for the value it is bound to. Curve writes a start
 * and an end value straight through its pointers, storing each whole because blocks read them, and
 * it draws a curve picture chosen and placed from those two values. ZMKnobWarpi tracks hover and
 * ZMAniDrawer draws one frame of a strip. The prepare functions only set fields, from the editor's
 * fonts, colours and bitmaps.
 */
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"

#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/GUI/Lists/ZMListView.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// The curve's values belong to a user slot that blocks read while they run:
// each is stored whole.
void storeWhole(float& target, float v) {
    std::atomic_ref<float>(target).store(v, std::memory_order_relaxed);
}

}  // namespace

// ---- Fader

Fader::Fader(CRect rect, CControlListener* listener, int tag, ZMFrame* frame) : ZMControl(rect, listener, tag, frame) {}

// Nothing is drawn until a value is bound; the strip row comes from the bound value rather than
// from value, so the fader shows what its owner stores.
void Fader::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr)
        return;
    if (background != nullptr && boundValue != nullptr)
        background->draw(context, size, CPoint(0, sourceRow(*boundValue)));
    setDirty(false);
}

// The top maps to 1 and the bottom to 0; Shift widens the range by 67 above and 68 below, Alt by
// 400 above and 200 below. Example: with top 0, bottom 100 and y 25, the plain result is 0.75;
// with Shift, c = 92/235 ≈ 0.39, which gives ≈ 0.61.
float Fader::valueAt(CCoord y, long buttons) const {
    CCoord top = size.top;
    CCoord bottom = size.bottom;
    if ((buttons & kShift) != 0) {
        top -= 67;
        bottom += 68;
    } else if ((buttons & kAlt) != 0) {
        top -= 400;
        bottom += 200;
    }
    double c = 0.0;
    // A range of no height is caught before the division and gives 1, as does a point at or above
    // the top.
    if (y <= top || bottom <= top)
        c = 0.0;
    else if (y >= bottom)
        c = 1.0;
    else
        c = static_cast<double>(y - top) / static_cast<double>(bottom - top);
    return clamp01(static_cast<float>(1.0 - c));
}

CMouseEventResult Fader::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible() || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    // A double-click resets the value to the middle, 0.5.
    value = (buttons & kDoubleClick) != 0 ? 0.5f : valueAt(where.y, buttons);
    if (sendBeginEnd)
        beginEdit();
    if (listener != nullptr)
        listener->valueChanged(this);
    // dragging records that this fader took the press, so onMouseUp sends endEdit once, and only
    // for such presses.
    dragging = true;
    return kMouseEventHandled;
}

CMouseEventResult Fader::onMouseMoved(CPoint& where, const long& buttons) {
    // The point is not checked against the rect, so a drag keeps working past the edges, and a
    // modifier pressed mid-drag changes the range at once.
    if (!isVisible() || !getMouseEnabled() || (buttons & (kLButton | kMButton | kRButton)) == 0)
        return kMouseEventNotHandled;
    value = valueAt(where.y, buttons);
    if (listener != nullptr)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult Fader::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    if (dragging) {
        dragging = false;
        if (sendBeginEnd)
            endEdit();
    }
    return kMouseEventHandled;
}

bool Fader::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    if (!isVisible())
        return false;
    const bool shift = (buttons & kShift) != 0;
    const bool option = (buttons & kAlt) != 0;
    // The step is 0.0001 with Shift and Alt, 0.01 with Shift, 0.001 with Alt, otherwise 0.1, times
    // distance, counted from the bound value when there is one. Example: bound 0.5, distance 2 and
    // Shift give 0.52.
    const float step = shift && option ? 0.0001f : shift ? 0.01f : option ? 0.001f : 0.1f;
    const float base = boundValue != nullptr ? *boundValue : value;
    value = clamp01(base + distance * step);
    if (listener != nullptr)
        listener->valueChanged(this);
    setDirty(true);
    return true;
}

// ---- Curve

Curve::Curve(CRect rect, CControlListener* listener, int tag, ZMFrame* frame) : ZMControl(rect, listener, tag, frame) {}

// Start and end are scaled to steps 0 to 54. Unipolar frames are 55 pixels per step of difference,
// with start above end placed after 3025 and the picture shifted to begin at the lower value.
// Example: start 0.2 (a 10) and end 0.6 (b 32) give y 1210 and shift -10.
Curve::Placement Curve::placement() const {
    const int a = static_cast<int>(*startValue * 54.5f);
    CCoord y = 0;
    CCoord shift = 0;
    if (bipolar) {
        // Bipolar: k is the end's distance from 0.5 in steps, and y is a + 110k, plus 6050 for
        // ends at or below 0.5; start 0.5 with end 0.75 gives 27 + 2970 = 2997.
        const int k = static_cast<int>(std::fabs(*endValue - 0.5f) * 109.5f);
        y = a + 110 * k + (*endValue <= 0.5f ? 6050 : 0);
    } else {
        const int b = static_cast<int>(*endValue * 54.5f);
        if (a > b) {
            y = 55 * (a - b) + 3025;
            shift = 54 - a;
        } else {
            y = 55 * (b - a);
            shift = -a;
        }
    }
    // The shifted rect is clipped to the control; when its top is cut, the source y moves down by
    // the same amount, so the visible part stays in place.
    CRect dest = size;
    dest.offset(0, shift);
    if (dest.bottom > size.bottom)
        dest.bottom = size.bottom;
    if (dest.top < size.top) {
        y += size.top - dest.top;
        dest.top = size.top;
    }
    return {y, dest};
}

void Curve::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr || curveData == nullptr || startValue == nullptr || endValue == nullptr)
        return;
    // Background and overlay are drawn one pixel larger on each side, from source y 57 ×
    // laneFrame, with the curve between them.
    CRect grown = size;
    grown.inset(-1, -1);
    if (background != nullptr)
        background->draw(context, grown, CPoint(0, 57 * laneFrame));
    if (curveStrip != nullptr) {
        const Placement p = placement();
        if (p.dest.height() > 0)
            curveStrip->draw(context, p.dest, CPoint(0, p.sourceY));
    }
    if (overlay != nullptr)
        overlay->draw(context, grown, CPoint(0, 57 * laneFrame));
    setDirty(false);
}

// Only mouseableArea takes presses. The listener hears only the press; the drag itself writes the
// values.
CMouseEventResult Curve::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled())
        return kMouseEventNotHandled;
    dragging = true;
    lastMouse = where;
    if (listener != nullptr)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult Curve::onMouseMoved(CPoint& where, const long& buttons) {
    (void)buttons;
    // Each pixel moves a value by 0.005 and dragging up raises the start. When unipolar the end
    // follows vertical movement too, and when bipolar it follows horizontal movement. Example: 20
    // pixels up raises both by 0.1 when unipolar.
    if (dragging && startValue != nullptr && endValue != nullptr) {
        const float dx = static_cast<float>(where.x - lastMouse.x);
        const float dy = static_cast<float>(where.y - lastMouse.y);
        lastMouse = where;
        storeWhole(*startValue, clamp01(*startValue - 0.005f * dy));
        storeWhole(*endValue, clamp01(bipolar ? *endValue + 0.005f * dx : *endValue - 0.005f * dy));
        if (CView* parent = getParentView())
            parent->setDirty(true);
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult Curve::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    dragging = false;
    return kMouseEventHandled;
}

bool Curve::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    if (!isVisible())
        return false;
    if (startValue != nullptr && endValue != nullptr) {
        // Both values move together by 0.1, or 0.01 with Shift, per wheel unit, each clamped on
        // its own.
        const float step = ((buttons & kShift) != 0 ? 0.01f : 0.1f) * distance;
        storeWhole(*startValue, clamp01(*startValue + step));
        storeWhole(*endValue, clamp01(*endValue + step));
    }
    if (CView* parent = getParentView())
        parent->setDirty(true);
    invalid();
    return true;
}

// Compares the bound values with the ones last seen and invalidates on a change, so values written
// through the pointers by other code reach the screen without a notification.
void Curve::update(CDrawContext* context) {
    if (curveData == nullptr || startValue == nullptr || endValue == nullptr)
        return;
    if (shownStart != *startValue) {
        shownStart = *startValue;
        invalid();
    }
    if (shownEnd != *endValue) {
        shownEnd = *endValue;
        invalid();
    }
    ZMControl::update(context);
}

// ---- ZMKnobWarpi, ZMAniDrawer

CMouseEventResult ZMKnobWarpi::onMouseEntered(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    hovered = true;
    return kMouseEventHandled;
}

CMouseEventResult ZMKnobWarpi::onMouseExited(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    hovered = false;
    return kMouseEventHandled;
}

void ZMAniDrawer::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr)
        return;
    if (background != nullptr)
        background->draw(context, size, CPoint(0, size.height() * frameIndex));
    setDirty(false);
}

// ---- Menu looks and scroll bars

void prepareOutlookMenu(ZMOptionMenu* menu, ZMUniClientEditor* editor) {
    menu->listOffsetX = 0;
    menu->listOffsetY = 18;
    menu->maxListWidth = 120;
    menu->scrollbarColour = CColor{0x2e, 0x2f, 0x32, 255};
    menu->scrollbarThumbColour = CColor{0x6f, 0xdb, 0xa2, 255};
    menu->font = editor->getFont(1);
    menu->fontSpace = 0.f;
    menu->fontColour = *getDCOColor(3);
    menu->listFillColour = ZMUniClientEditor::kFrameColour;
    menu->highlightColour = ZMUniClientEditor::kFrameColour;
    menu->hoverTextColour = *getDCOColorMO(3);
    menu->borderColour = kBlackCColor;
    menu->spareColour = kBlackCColor;
    menu->fontSize = 26;
    menu->scrollbarWidth = 11;
    menu->topInset = 6;
    menu->bottomInset = 9;
    menu->leftInset = 9;
    menu->rightInset = 3;
    menu->listBackground = editor->getBackground(5);
}

void prepareOutlookMenuDialog(ZMOptionMenu* menu, ZMUniClientEditor* editor) {
    menu->maxListWidth = 291;
    menu->font = editor->getFont(1);
    menu->fontSpace = 0.f;
    menu->fontColour = *getDCOColor(3);
    menu->currentTextColour = *getDCOColorPR(3);
    menu->fontSize = 18;
    menu->scrollbarWidth = 11;
    menu->topInset = 18;
    menu->bottomInset = 22;
    menu->leftInset = 25;
    menu->rightInset = 16;
    menu->listBackground = editor->getBackground(0);
}

// Only lanes 0 to 4 set the list background, to editor background 2 + lane; any other lane leaves
// it unchanged.
void prepareOutlookMenuBG(ZMOptionMenu* menu, ZMUniClientEditor* editor, int lane) {
    if (lane >= 0 && lane <= 4)
        menu->listBackground = editor->getBackground(2 + lane);
}

// list, its body and editor must not be null; the thumb pieces go through setupScrollBar, while
// the track pieces are assigned directly.
void prepareScrollBar(ZMListView* list, ZMUniClientEditor* editor) {
    list->barMouseLeft = 7;
    list->barMouseRight = 7;
    CBitmap* const thumbTop = editor->getBmp(1051);
    CBitmap* const thumbMiddle = editor->getBmp(1050);
    CBitmap* const thumbBottom = editor->getBmp(1049);
    list->setupScrollBar(7, thumbTop, thumbMiddle, thumbBottom);
    list->trackTop = editor->getBmp(1048);
    list->trackMiddle = editor->getBmp(1047);
    list->trackBottom = editor->getBmp(1046);
    list->trackInset = 7;
    // The bar sizes its thumb by the pieces' heights before it draws them and
    // draws no piece of no height: the thumb's pieces are read now, as the
    // track's are, or the thumb would never show.
    for (CBitmap* piece : {list->trackTop, list->trackMiddle, list->trackBottom, thumbTop, thumbMiddle, thumbBottom}) {
        if (piece != nullptr && !piece->isLoaded())
            piece->forceLoad();
    }
    list->body->listFlags |= kZMListKeepBar;
}
