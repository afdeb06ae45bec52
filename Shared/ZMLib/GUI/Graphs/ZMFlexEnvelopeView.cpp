/*
 * An editor for a ZMFlexEnvelope. It lays out a graph, an optional strip of three value displays,
 * an optional zoom strip and an optional button column from the envelope's flags, then draws grid
 * lines, the curve, the play head and the break points, and turns mouse presses and drags into
 * edits on the envelope. It owns three displays and two option menus; through child they are
 * placed by layout, drawn, updated and offered presses first, and they report back through
 * valueChanged. Positions map to pixels through totalLength, zoom and scroll, and values map
 * linearly from 0 at the graph's bottom to 1 at its top. A press starts one of a child press, a
 * point drag, a slope drag or a scroll drag; moves act on it, and the release clears them all and
 * notifies the listener.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMFlexEnvelopeView.h"

#include "Shared/ZMLib/Effects/ZMSyncTypes.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelopeFile.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Sync entry k shows ZMSyncStrings[k + 1] and, when chosen, resyncs to ZMSyncValues[k + 1], so
// both tables are read from index 1 to 24.
constexpr int kNumSyncEntries = 24;
// The edit menu reports the index of its entry; valueChanged compares it with kLoad and kSave, and
// runEditEntry with the other entry constants, so this order has to match them.
constexpr const char* kEditEntryNames[] = {"Load", "Save", "Sync to Speed", "mirror", "reverse", "random", "rnd slope"};

// A pixel or position from a computed float: truncated toward zero, held
// far inside the range of long, 0 for not a number.
long toLong(float v) {
    if (std::isnan(v))
        return 0;
    // Truncates toward zero after clamping: 3.9 gives 3, -2.7 gives -2, and 5e12 gives 1e9.
    return static_cast<long>(std::trunc(std::clamp(v, -1e9f, 1e9f)));
}

long coord(CCoord c) {
    return toLong(static_cast<float>(c));
}

// Edges that crossed (a view too small for its strips) meet instead.
void keepInOrder(CRect& r) {
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
}

bool usablePath(const char* path) {
    // Rejects empty and one-character paths and the literal "EMPTY" before any file is opened.
    return std::strlen(path) > 1 && std::strcmp(path, "EMPTY") != 0;
}

}  // namespace

ZMFlexEnvelopeView::ZMFlexEnvelopeView(CRect& size, CControlListener* listener, int tag, ZMFrame* frame, bool unused)
    : ZMControl(size, listener, tag, frame) {
    (void)unused;
    // The five children start with empty rects; layout places them once an envelope is set.
    positionDisplay = new ZMDisplay(CRect(), this, kPositionDisplay, frame);
    slopeDisplay = new ZMDisplay(CRect(), this, kSlopeDisplay, frame);
    valueDisplay = new ZMDisplay(CRect(), this, kValueDisplay, frame);
    // The position display shows whole positions, capped only at 1e9.
    positionDisplay->setMax(1e9f);
    positionDisplay->precision = 0;
    syncMenu = new ZMOptionMenu(CRect(), this, kSyncMenu, frame, nullptr, 2);
    syncMenu->fontSize = 14;
    for (int id = 0; id < kNumSyncEntries; ++id)
        syncMenu->addEntry(ZMSyncStrings[id + 1]);
    syncMenu->setCurrent(2);
    editMenu = new ZMOptionMenu(CRect(), this, kEditMenu, frame, "edit", 0);
    editMenu->fontSize = 14;
    for (const char* name : kEditEntryNames)
        editMenu->addEntry(name);
    // Without an envelope layout returns at once, so here this only sets the base size.
    setViewSize(size);
}

ZMFlexEnvelopeView::~ZMFlexEnvelopeView() {
    // The view owns its five children and deletes them through child.
    for (int k = 0; k < 5; ++k)
        delete child(k);
}

ZMControl* ZMFlexEnvelopeView::child(int k) const {
    // Every loop over the children uses this order for drawing, updating and presses, so the
    // position display gets the first chance at a press.
    ZMControl* children[5] = {positionDisplay, slopeDisplay, valueDisplay, syncMenu, editMenu};
    return k >= 0 && k < 5 ? children[k] : nullptr;
}

bool ZMFlexEnvelopeView::childIsModal() const {
    if (frame == nullptr || frame->modalControl == nullptr)
        return false;
    for (int k = 0; k < 5; ++k) {
        ZMControl* c = child(k);
        if (frame->modalControl == c)
            return true;
    }
    // An open menu is modal through its list proxy.
    return syncMenu->isOpen || editMenu->isOpen;
}

void ZMFlexEnvelopeView::shareFontColour() {
    for (int k = 0; k < 5; ++k)
        child(k)->fontColour = fontColour;
    syncMenu->closedTextColour = fontColour;
}

void ZMFlexEnvelopeView::setEnvelope(ZMFlexEnvelope* e) {
    envelope = e;
    // The new envelope may have fewer points, so the selection is pulled into its range.
    if (envelope != nullptr)
        selectedPoint = std::clamp<long>(selectedPoint, 0, envelope->numPoints - 1);
    // The layout depends on the envelope's flags, so a new envelope lays the view out again.
    setViewSize(size);
}

// ---- Coordinates.

float ZMFlexEnvelopeView::totalLength() const {
    if (envelope == nullptr || envelope->gridLength() <= 0.f)
        return kUnsetTotalLength;
    // 128 units per beat length times the sync factor: a beat length of 1 and a factor of 2 give
    // 256. Lengths under 1, too large or not finite fall back to kUnsetTotalLength.
    const float t = std::trunc(*envelope->beatLength * 128.f * envelope->syncFactor);
    return t >= 1.f && t < 2e9f ? t : kUnsetTotalLength;
}

long ZMFlexEnvelopeView::pos2pix(long position) const {
    const float total = totalLength();
    // Zoom hides a fraction of the total length, and scroll chooses how much of the hidden part
    // lies left of the view. Total 128, zoom 0.5 and scroll 0.5 leave positions 32 to 96 visible,
    // so in a 200-pixel graph position 64 lands 100 pixels from the left edge.
    const float visible = (1.f - zoom) * total;
    const float hidden = total - visible;
    const float width = static_cast<float>(graphRect.right - graphRect.left);
    return coord(graphRect.left) + toLong(width * (static_cast<float>(position) - hidden * scroll) / visible);
}

long ZMFlexEnvelopeView::pix2pos(long x) const {
    // Pixels left of the graph give -1, and a graph of no width maps every other pixel to 0.
    if (envelope == nullptr || x < coord(graphRect.left))
        return -1;
    const float total = totalLength();
    const float visible = std::trunc(total * (1.f - zoom));
    const float width = static_cast<float>(graphRect.right - graphRect.left);
    if (width <= 0.f)
        return 0;
    // The inverse of pos2pix, except that the visible length is truncated first.
    return toLong(static_cast<float>(x - coord(graphRect.left)) * (visible / width) + (total - visible) * scroll);
}

float ZMFlexEnvelopeView::pix2val(long y) const {
    const float top = static_cast<float>(graphRect.top);
    const float bottom = static_cast<float>(graphRect.bottom);
    const float fy = static_cast<float>(y);
    // Above the graph reads as 1 and below it as 0; with top 20 and bottom 120, y = 70 gives 0.5.
    // A graph with no height reads as 1.
    if (fy < top || bottom <= top)
        return 1.f;
    if (fy > bottom)
        return 0.f;
    return (bottom - fy) / (bottom - top);
}

long ZMFlexEnvelopeView::val2pix(float value) const {
    const float bottom = static_cast<float>(graphRect.bottom);
    // Value 0 is the bottom edge and 1 the top; values outside 0 to 1 land outside the graph.
    return toLong(bottom - value * (bottom - static_cast<float>(graphRect.top)));
}

// ---- Layout.

void ZMFlexEnvelopeView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    layout();
}

void ZMFlexEnvelopeView::layout() {
    if (envelope == nullptr)
        return;
    const std::int32_t flags = envelope->flags;
    const bool column = (flags & kFlexButtonColumn) != 0;
    // The graph is inset 4 pixels, or 60 on the left to make room for the button column.
    graphRect = CRect(size.left + (column ? 60 : 4), size.top + 4, size.right - 4, size.bottom - 4);
    keepInOrder(graphRect);

    const bool displays = (flags & kFlexValueDisplays) != 0;
    displayStripRect = CRect();
    if (displays) {
        // The display strip is 15 pixels high with a 5-pixel gap before the graph, and is split
        // into thirds for position, value and slope from left to right.
        displayStripRect = CRect(graphRect.left, graphRect.top, graphRect.right, graphRect.top + 15);
        graphRect.top += 20;
        const CCoord w = std::trunc((displayStripRect.right - displayStripRect.left) / 3);
        const CCoord l = displayStripRect.left, t = displayStripRect.top, b = displayStripRect.bottom;
        positionDisplay->setViewSize(CRect(l, t, l + w, b));
        valueDisplay->setViewSize(CRect(l + w, t, l + 2 * w, b));
        slopeDisplay->setViewSize(CRect(l + 2 * w, t, l + 3 * w, b));
    } else {
        // Without the strip the displays get empty rects and are hidden.
        for (ZMDisplay* d : {positionDisplay, valueDisplay, slopeDisplay})
            d->setViewSize(CRect());
    }
    for (ZMDisplay* d : {positionDisplay, valueDisplay, slopeDisplay})
        d->setVisible(displays);

    zoomStripRect = CRect();
    if ((flags & kFlexZoomStrip) != 0) {
        // The zoom strip takes the bottom 15 pixels of the graph area, again with a 5-pixel gap.
        zoomStripRect = CRect(graphRect.left, graphRect.bottom - 15, graphRect.right, graphRect.bottom);
        graphRect.bottom -= 20;
    }
    // Edges are evened again after the strips shrank the graph.
    keepInOrder(graphRect);

    syncButtonRect = slideFixButtonRect = modeButtonRect = CRect();
    if (column) {
        // Five equal rows share the view's height less 8. A view 208 pixels high gives rows of 40
        // for the sync menu, the edit menu and the sync, slide-fix and mode buttons, in that
        // order.
        const CCoord row = std::trunc((size.height() - 8) / 5);
        // The column ends 5 pixels short of the graph's left edge.
        const CCoord left = size.left + 4, right = graphRect.left - 5;
        const auto rowRect = [&](int k) {
            return CRect(left, size.top + 4 + k * row, right, size.top + 4 + (k + 1) * row);
        };
        syncMenu->setViewSize(rowRect(0));
        editMenu->setViewSize(rowRect(1));
        syncButtonRect = rowRect(2);
        slideFixButtonRect = rowRect(3);
        modeButtonRect = rowRect(4);
    } else {
        syncMenu->setViewSize(CRect());
        editMenu->setViewSize(CRect());
    }
    syncMenu->setVisible(column);
    editMenu->setVisible(column);
}

// ---- Drawing.

void ZMFlexEnvelopeView::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || envelope == nullptr || childIsModal())
        return;
    const CRect oldClip = context->getClipRect();
    // Drawing is clipped to the part of the view inside the old clip, which is restored at the
    // end.
    CRect clip = size;
    clip.bound(oldClip);
    context->setClipRect(clip);
    context->clearRect(size);
    context->setFillColor(offscreenColour);
    context->drawRect(size, kDrawFilled);
    shareFontColour();
    for (int k = 0; k < 5; ++k)
        if (child(k)->isVisible())
            child(k)->draw(context);
    if (background != nullptr)
        background->draw(context, size);

    context->setLineWidth(lineWidth);
    context->setFillColor(curveColour);
    context->setFrameColor(frameColour);
    context->drawRect(graphRect);
    // A second frame one pixel outside the first doubles the graph's border.
    CRect outer = graphRect;
    outer.inset(-1, -1);
    context->drawRect(outer);

    if ((envelope->flags & kFlexButtonColumn) != 0)
        drawButtons(context);

    const float grid = envelope->gridLength();
    // Grid lines fall every 4 units per beat length times the sync factor; with a beat length of 1
    // and a factor of 1, that is a line every 4 positions.
    const float step = grid > 0.f ? std::trunc(*envelope->beatLength * 4.f * envelope->syncFactor) : 0.f;
    if ((envelope->flags & kFlexGridLines) != 0 && step >= 1.f) {
        const long left = coord(graphRect.left), right = coord(graphRect.right);
        // The loop walks positions from 0 and stops at the first line at or past the right edge;
        // lines at or left of the left edge are skipped.
        for (long k = 0;; ++k) {
            const long x = pos2pix(toLong(static_cast<float>(k) * step));
            if (x >= right)
                break;
            if (x > left)
                context->drawLine(CPoint(x, graphRect.top), CPoint(x, graphRect.bottom));
        }
    }

    drawCurve(context);
    drawPoints(context);

    context->setFrameColor(frameColour);
    if ((envelope->flags & kFlexValueDisplays) != 0)
        context->drawRect(displayStripRect);
    if ((envelope->flags & kFlexZoomStrip) != 0)
        context->drawRect(zoomStripRect);
    context->setClipRect(oldClip);
    setDirty(false);
}

void ZMFlexEnvelopeView::drawButtons(CDrawContext* context) {
    const std::int32_t flags = envelope->flags;
    const char* mode = (flags & kFlexSustain) != 0 ? "sustain" : (flags & kFlexRelease) != 0 ? "release" : "stop";
    const struct {
        const CRect& rect;
        bool on;
        const char* label;
    } buttons[] = {{syncButtonRect, (flags & kFlexSync) != 0, "Sync"},
                   {slideFixButtonRect, (flags & kFlexSlideFix) != 0, "sldfix"},
                   {modeButtonRect, (flags & (kFlexSustain | kFlexRelease)) != 0, mode}};
    context->setFont(font, fontSize);
    context->setFontColor(fontColour);
    for (const auto& b : buttons) {
        if (b.on)
            context->drawRect(b.rect, kDrawFilled);
        context->drawRect(b.rect);
        context->drawString(b.label, b.rect, kCenterText);
    }
}

void ZMFlexEnvelopeView::drawCurve(CDrawContext* context) {
    context->setFrameColor(curveColour);
    const long left = coord(graphRect.left), right = coord(graphRect.right);
    const CCoord bottom = graphRect.bottom;
    // One sample per pixel column: each column's position is looked up on the envelope and joined
    // to the previous point. When filled, a line also drops to the bottom and the pen moves back
    // to the curve.
    for (long x = left; x < right; ++x) {
        const CPoint p(x, val2pix(envelope->getValueByPosition(pix2pos(x))));
        if (x == left) {
            context->moveTo(p);
            continue;
        }
        context->lineTo(p);
        if ((envelope->flags & kFlexFilled) != 0) {
            context->drawLine(p, CPoint(x, bottom));
            context->moveTo(p);
        }
    }
    // The play head is a vertical line from the bottom up to the curve's value at the play
    // position.
    const long head = pos2pix(envelope->playPosition);
    context->drawLine(CPoint(head, bottom),
                      CPoint(head, val2pix(envelope->getValueByPosition(envelope->playPosition))));
}

void ZMFlexEnvelopeView::drawPoints(CDrawContext* context) {
    const long left = coord(graphRect.left), right = coord(graphRect.right);
    for (int k = 0; k < envelope->numPoints; ++k) {
        const ZMFlexBreakPoint& p = envelope->points[k];
        // The sustain start and end points use the marker colour, and the selected point's 8-pixel
        // square is filled.
        const bool marker = k == envelope->sustainStart || k == envelope->sustainEnd;
        context->setFrameColor(marker ? markerColour : curveColour);
        const long x = pos2pix(static_cast<long>(p.position));
        if (x >= left && x <= right) {
            const long y = val2pix(p.value);
            const CRect square(x - 4, y - 4, x + 4, y + 4);
            if (k == selectedPoint)
                context->drawRect(square, kDrawFilled);
            context->drawRect(square);
        }
        if (k == 0)
            continue;
        const ZMFlexBreakPoint& prev = envelope->points[k - 1];
        // Each segment gets a small circle at the curve's value halfway between its two points,
        // drawn only when it falls inside the graph's columns.
        const long middle = static_cast<long>(prev.position + (p.position - prev.position) / 2);
        const long mx = pos2pix(middle);
        if (mx >= left && mx <= right) {
            const long my = val2pix(envelope->getValueByPosition(middle));
            context->drawEllipse(CRect(mx - 2, my - 2, mx + 2, my + 2));
        }
    }
}

void ZMFlexEnvelopeView::update(CDrawContext* context) {
    if (!isVisible())
        return;
    // The base update runs before the dirty check, so its hover timing advances even on ticks that
    // return early.
    ZMControl::update(context);  // the hover information's timing
    if (isDirty())
        return;  // the frame redraws a dirty view
    bool childDirty = false;
    // Only visible children are updated, and any of them turning dirty marks the whole view dirty.
    for (int k = 0; k < 5; ++k) {
        ZMControl* c = child(k);
        if (!c->isVisible())
            continue;
        c->update(context);
        childDirty = childDirty || c->isDirty();
    }
    if (childDirty)
        setDirty(true);
}

// ---- Mouse.

CMouseEventResult ZMFlexEnvelopeView::onMouseDown(CPoint& where, const long& buttons) {
    if (!size.pointInsideWithEdges(where) || !isVisible() || envelope == nullptr)
        return kMouseEventNotHandled;
    // lastMouse is the origin of the deltas onMouseMoved applies.
    lastMouse = where;
    pressedChild = nullptr;
    // Children get the first chance at a press; one that handles it becomes pressedChild and
    // receives the moves and the release.
    for (int k = 0; k < 5; ++k) {
        ZMControl* c = child(k);
        if (!c->hitTest(where, buttons))
            continue;
        const CMouseEventResult result = c->onMouseDown(where, buttons);
        if (result == kMouseEventHandled)
            pressedChild = c;
        setDirty(true);
        return result;
    }
    std::int32_t& flags = envelope->flags;
    if ((flags & kFlexZoomStrip) != 0 && zoomStripRect.pointInsideWithEdges(where)) {
        // A double click sets zoom to the envelope's size over totalLength, limited to kMaxZoom,
        // and scrolls to the start: a size of 32 in a total of 128 gives zoom 0.25, with 96
        // positions visible.
        if ((buttons & kDoubleClick) != 0) {
            zoom = std::clamp(static_cast<float>(envelope->getSize()) / totalLength(), 0.f, kMaxZoom);
            scroll = 0.f;
            setDirty(true);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        // A single press in the strip starts a scroll drag, in which vertical moves zoom and
        // horizontal moves scroll.
        scrollDrag = true;
        return kMouseEventHandled;
    }
    // The buttons toggle the envelope's flags in place.
    if ((flags & kFlexButtonColumn) != 0) {
        bool pressed = true;
        if (syncButtonRect.pointInsideWithEdges(where)) {
            flags ^= kFlexSync;
        } else if (slideFixButtonRect.pointInsideWithEdges(where)) {
            flags ^= kFlexSlideFix;
        } else if (modeButtonRect.pointInsideWithEdges(where)) {
            // The mode button cycles stop, then sustain (sustain and release flags, sustain points
            // 1 and 2), then release (sustain cleared and its points set to -1), then stop.
            if ((flags & kFlexSustain) != 0) {
                flags &= ~kFlexSustain;
                envelope->sustainStart = envelope->sustainEnd = -1;
            } else if ((flags & kFlexRelease) != 0) {
                flags &= ~kFlexRelease;
            } else {
                flags |= kFlexSustain | kFlexRelease;
                envelope->sustainStart = 1;
                envelope->sustainEnd = 2;
            }
        } else {
            pressed = false;
        }
        if (pressed) {
            setDirty(true);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
    }
    // A press that hit nothing above goes to the graph code, even when it lies inside the view but
    // outside graphRect.
    return pressOnGraph(where, buttons);
}

CMouseEventResult ZMFlexEnvelopeView::pressOnGraph(const CPoint& where, long buttons) {
    const long x = coord(where.x);
    const float value = pix2val(coord(where.y));
    const long right = coord(graphRect.right);
    const bool editClick =
        (buttons & kRButton) != 0 || ((buttons & kDoubleClick) != 0 && (envelope->flags & kFlexNoDoubleClickEdit) == 0);
    // Points are searched first within kNarrowHit pixels and then within kWideHit; near the right
    // edge the window does not extend past the press.
    for (const int reach : {kNarrowHit, kWideHit}) {
        const long from = pix2pos(x - reach);
        const long to = pix2pos(x >= right - reach ? x : x + reach);
        const int point = envelope->hitBP(from, to, value);
        if (point >= 0)
            return pressOnPoint(point, where, buttons);
        // An edit click that finds no point close by inserts one at the press and selects it by
        // searching again, before any slope or wider point search.
        if (reach == kNarrowHit && editClick) {
            envelope->insertpoint(pix2pos(x), value);
            selectedPoint = envelope->hitBP(from, to, value);
            setDirty(true);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        // When no point is found, a segment under the window starts a slope drag on it.
        const int segment = envelope->hitSlope(from, to);
        if (segment >= 0) {
            selectedPoint = segment;
            slopeDrag = true;
            setDirty(true);
            return kMouseEventHandled;
        }
    }
    // A press on empty graph is taken without starting a drag.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult ZMFlexEnvelopeView::pressOnPoint(long k, const CPoint& where, long buttons) {
    // An edit click on a point removes it and resets the selection to point 0.
    if ((buttons & kRButton) != 0
        || ((buttons & kDoubleClick) != 0 && (envelope->flags & kFlexNoDoubleClickEdit) == 0)) {
        envelope->removepoint(k);
        selectedPoint = 0;
        pointDrag = false;
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    showPoint(k);
    // Other buttons only show the point in the displays.
    if ((buttons & kLButton) == 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    selectedPoint = k;
    pointDrag = true;
    // The point jumps to the press height at once, before any move.
    setPointValue(k, pix2val(coord(where.y)));
    // dragPoint starts at the press and is moved by each mouse delta.
    dragPoint = where;
    setDirty(true);
    return kMouseEventHandled;
}

void ZMFlexEnvelopeView::showPoint(long k) {
    slopeDisplay->setValue(envelope->getSlopeRelativ(k));
    valueDisplay->setValue(envelope->getValueRelativ(static_cast<int>(k)));
    positionDisplay->setValue(envelope->validIndex(k) ? static_cast<float>(envelope->points[k].position) : 0.f);
    for (ZMDisplay* d : {positionDisplay, valueDisplay, slopeDisplay})
        d->setDirty(true);
}

void ZMFlexEnvelopeView::setPointValue(long k, float value) {
    // setValueRelativ gives the last point the end value and recomputes both segments.
    envelope->setValueRelativ(k, value);
}

CMouseEventResult ZMFlexEnvelopeView::onMouseMoved(CPoint& where, const long& buttons) {
    // Without an envelope, moves are ignored.
    if (envelope == nullptr)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (pressedChild != nullptr) {
        const CMouseEventResult result = pressedChild->onMouseMoved(where, buttons);
        setDirty(true);
        return result;
    }
    const CCoord dx = where.x - lastMouse.x, dy = where.y - lastMouse.y;
    lastMouse = where;
    dragPoint.offset(dx, dy);
    // A point drag sets both value and position from dragPoint on every move.
    if (pointDrag) {
        setPointValue(selectedPoint, pix2val(coord(dragPoint.y)));
        envelope->setPosition(selectedPoint, pix2pos(coord(dragPoint.x)));
        if ((envelope->flags & kFlexValueDisplays) != 0)
            showPoint(selectedPoint);
    } else if (slopeDrag && envelope->validIndex(selectedPoint) && selectedPoint > 0) {
        float x = envelope->getSlopeRelativ(selectedPoint);
        // Steps are 0.005 per vertical pixel, a quarter of that with the left button held. The
        // step is added for a rising segment and subtracted for a falling one, then limited to 0
        // to 1; dy = 10 with the left button adds 0.0125.
        const float step = static_cast<float>(dy) * 0.005f * ((buttons & kLButton) != 0 ? 0.25f : 1.f);
        const bool rising = envelope->points[selectedPoint].value >= envelope->points[selectedPoint - 1].value;
        x = std::clamp(rising ? x + step : x - step, 0.f, 1.f);
        envelope->setSlopeRelativ(selectedPoint, x);
        if ((envelope->flags & kFlexValueDisplays) != 0) {
            slopeDisplay->setValue(x);
            slopeDisplay->setDirty(true);
        }
    } else if (scrollDrag) {
        // At 0.002 per pixel, a 100-pixel drag changes zoom or scroll by 0.2.
        zoom = std::clamp(zoom + static_cast<float>(dy) * 0.002f, 0.f, kMaxZoom);
        scroll = std::clamp(scroll + static_cast<float>(dx) * 0.002f, 0.f, 1.f);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMFlexEnvelopeView::onMouseUp(CPoint& where, const long& buttons) {
    if (pressedChild != nullptr) {
        pressedChild->onMouseUp(where, buttons);
        pressedChild = nullptr;
    }
    // Every release ends all drags and tells the listener, even without an edit.
    slopeDrag = pointDrag = scrollDrag = false;
    if (listener != nullptr)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

// ---- Children.

void ZMFlexEnvelopeView::valueChanged(CControl* control) {
    if (envelope == nullptr || control == nullptr)
        return;
    const float value = control->getValue();
    switch (control->getTag()) {
    // The position display's value is not applied.
    case kPositionDisplay:
        break;
    case kSlopeDisplay:
        envelope->setSlopeRelativ(selectedPoint, value);
        break;
    case kValueDisplay:
        setPointValue(selectedPoint, value);
        break;
    case kSyncMenu: {
        // Menu index k maps to ZMSyncValues[k + 1], the same offset as its entry names; values out
        // of range or not finite change nothing.
        const long id = std::isfinite(value) ? std::lround(value) : -1;
        if (id >= 0 && id < kNumSyncEntries)
            envelope->resyncTo(static_cast<float>(ZMSyncValues[id + 1]));
        break;
    }
    case kEditMenu: {
        const long entry = std::isfinite(value) ? std::lround(value) : -1;
        if (entry == kLoad || entry == kSave) {
            char path[kZMDialogPathSize] = {};
            ZMFileChooser chooser(frame != nullptr ? frame->frameEffect : nullptr);
            const bool chosen = entry == kLoad ? chooser.load(path, kFlexEnvelopeExtension, nullptr, nullptr)
                                               : chooser.save(path, kFlexEnvelopeExtension, nullptr, nullptr);
            // The last byte is forced to a terminator before the path is checked.
            path[kZMDialogPathSize - 1] = '\0';
            // A cancelled dialog or an unusable path returns before the view is marked dirty or
            // the listener is told.
            if (!chosen || !usablePath(path))
                return;
            if (entry == kLoad && loadFlexEnvelopeFile(*envelope, path))
                selectedPoint = std::clamp<long>(selectedPoint, 0, envelope->numPoints - 1);
            if (entry == kSave)
                saveFlexEnvelopeFile(*envelope, path);
        } else {
            runEditEntry(static_cast<int>(entry));
        }
        break;
    }
    default:
        // An unknown tag shows a message box and still marks the view dirty and notifies the
        // listener.
        ZMMSGBOX("unknown value in ZMFlexEnvelopeView : val:");
        break;
    }
    setDirty(true);
    if (listener != nullptr)
        listener->valueChanged(this);
}

void ZMFlexEnvelopeView::runEditEntry(int entry) {
    switch (entry) {
    case kSyncToSpeed:
        envelope->quantize();
        break;
    case kMirror:
        envelope->mirror();
        break;
    case kReverse:
        envelope->backward();
        break;
    case kRandom:
        envelope->randomize();
        break;
    case kRandomSlope:
        envelope->randomizeSlope();
        break;
    default:
        // Other entries do nothing.
        break;
    }
}
