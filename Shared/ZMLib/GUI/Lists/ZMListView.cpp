/*
 * Implements the list body and the container that holds it. The body turns scrollOffset (0 to 1)
 * into a first visible index with relToAbs, draws rows downward from there, and handles pointer
 * input. A press records the row and the time. Moving while pressed scrolls by whole rows and
 * samples a speed. Release either selects the row or damps that speed, and update() then coasts on
 * it. Each body change sets ownerList->needsRedraw, so the container's render() repaints its
 * offscreen picture before copying it out. Selections arrive through valueChanged with tag 0.
 */
#include "Shared/ZMLib/GUI/Lists/ZMListView.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include <algorithm>
#include <cmath>

namespace {

float clamp01(float v) {
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

}  // namespace

// ---- ZMListViewDetail

ZMListViewDetail::ZMListViewDetail(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame),
      visibleRows(static_cast<std::uint64_t>(std::max<CCoord>(0, size.height()) / 16)) {}

std::int64_t ZMListViewDetail::now() {
    return ZMFrame::clockMilliseconds();
}

void ZMListViewDetail::setEntryHeight(unsigned long h) {
    if (h == 0) {
        return;
    }
    entryHeight = h;
    // Only whole rows count: a 100-pixel body with 16-pixel rows shows 6, and a negative height
    // gives 0.
    visibleRows = static_cast<std::uint64_t>(std::max<CCoord>(0, size.height()) / static_cast<CCoord>(h));
}

// Truncates the row span times rel. With 30 entries and 6 visible rows, rel 0.5 gives (30-6)*0.5 =
// 12. When the entries fit, the result is always 0.
int ZMListViewDetail::relToAbs(float rel) const {
    const long rows = static_cast<long>(visibleRows);
    if (count() < rows) {
        return 0;
    }
    return static_cast<int>(static_cast<float>(count() - rows) * rel);
}

// The 0.0001 bias keeps relToAbs's truncation from landing one below the index. Index 8 of span 24
// gives 0.3334, and 0.3334*24 = 8.0016, which truncates to 8. An index past the span yields more
// than 1, so callers cap it.
float ZMListViewDetail::absToRel(int index) const {
    const long rows = static_cast<long>(visibleRows);
    if (count() == rows) {
        return 0.f;
    }
    if (count() < rows) {
        return 0.0001f;
    }
    return static_cast<float>(index) / static_cast<float>(count() - rows) + 0.0001f;
}

// Gives the visible position, not the entry index; callers add firstVisible(). Truncation goes
// toward zero, so points up to one row above the top also give 0.
int ZMListViewDetail::ypixtoindex(CCoord y) const {
    return static_cast<int>((y - size.top) / static_cast<CCoord>(entryHeight));
}

// Like absToRel, but returns 0 whenever the entries do not overfill the view.
float ZMListViewDetail::offsetForFirst(long first) const {
    const long span = count() - static_cast<long>(visibleRows);
    if (span <= 0) {
        return 0.f;
    }
    return static_cast<float>(first) / static_cast<float>(span) + 0.0001f;
}

void ZMListViewDetail::notifyObserver(const char* message) {
    if (observer != nullptr) {
        observer->notify(this, message);
    }
}

// Marks the owner's offscreen picture stale, so the next render repaints it instead of only
// copying it.
void ZMListViewDetail::changed() {
    if (ownerList != nullptr) {
        ownerList->needsRedraw = true;
    }
    setDirty(true);
}

void ZMListViewDetail::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        return;
    }
    CRect rect = size;
    // The offscreen picture has its origin at the list's corner, so rows are laid out from (0, 0)
    // there.
    if ((listFlags & kZMListOffscreenOrigin) != 0) {
        rect.moveTo(0, 0);
    }
    // The font is set only when this method draws the text itself.
    if (drawCallback == nullptr && pictureFont == nullptr) {
        context->setFont(font, fontSize);
    }
    const long first = firstVisible();
    // With fixed rows, all visibleRows are drawn, even past the entries, and those show "empty".
    // Otherwise drawing stops at the last entry.
    const long last = (listFlags & kZMListFixedRows) != 0 ? first + static_cast<long>(visibleRows) - 1 : count() - 1;
    const CCoord h = static_cast<CCoord>(entryHeight);
    for (long index = first; index <= last; ++index) {
        const CCoord k = index - first;
        CRect row(rect.left, rect.top + k * h, rect.right, rect.top + (k + 1) * h);
        if (row.bottom > rect.bottom) {
            break;
        }
        const bool empty = index >= count();
        const char* text = empty ? "empty" : entries[static_cast<std::size_t>(index)].c_str();
        if (drawCallback != nullptr) {
            int state = 0;
            if (k == 0) {
                state |= kZMStateFirst;
            }
            // Also "last" when the next row would not fit inside the rect.
            if (index == last || row.bottom + h > rect.bottom) {
                state |= kZMStateLast;
            }
            if (empty) {
                state |= kZMStateEmpty;
            }
            // hoverRow is a visible position from ypixtoindex, so it is compared with k rather
            // than with index.
            if (k == hoverRow) {
                state |= kZMStateHover;
            }
            drawCallback(context, row, text, static_cast<int>(index), static_cast<ZMState>(state), callbackUser);
        } else if (pictureFont != nullptr) {
            pictureFont->draw(context, row, text, 0, false, 1);
        } else {
            context->drawString(text, row, kCenterText);
        }
    }
}

CMouseEventResult ZMListViewDetail::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible() || !getMouseEnabled() || !mouseableArea.pointInsideWithEdges(where)) {
        return kMouseEventNotHandled;
    }
    pressTime = sampleTime = now();
    velocity = 0.f;
    lastY = static_cast<std::int32_t>(where.y);
    pressX = static_cast<std::int32_t>(where.x);
    pressRow = ypixtoindex(where.y);
    // The visible row number is checked against the entry count. A press that fails this check is
    // consumed, but kZMListPressed stays clear, so later moves and the release ignore it.
    if (pressRow >= count()) {
        return kMouseEventHandled;
    }
    listFlags |= kZMListPressed;
    // Cleared so that a release without scrolling can select.
    listFlags &= ~static_cast<std::uint32_t>(kZMListScrolled);
    notifyObserver("onMouseDown");
    if ((listFlags & kZMListSelectOnPress) != 0) {
        // The value is the absolute entry index. A release on the same row selects it again.
        setValue(static_cast<float>(pressRow + firstVisible()));
        if (listener != nullptr) {
            listener->valueChanged(this);
        }
    }
    contextClick = (buttons & (kRButton | kApple)) != 0;
    return kMouseEventHandled;
}

CMouseEventResult ZMListViewDetail::onMouseMoved(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!isVisible() || !getMouseEnabled() || (listFlags & kZMListPressed) == 0) {
        return kMouseEventHandled;
    }
    currentRow = ypixtoindex(where.y);
    notifyObserver("onMouseMoved");
    // Dragging moves the rows with the pointer. Pressing on row 3 and moving to row 1 with first =
    // 10 gives first = 12, clamped to 0..count minus whole visible rows.
    if (currentRow != pressRow && (listFlags & kZMListDragScrolls) != 0) {
        if (static_cast<CCoord>(count()) * static_cast<CCoord>(entryHeight) < size.height()) {
            return kMouseEventHandled;
        }
        const long maxFirst = count() - static_cast<long>(size.height() / static_cast<CCoord>(entryHeight));
        long first = firstVisible() + (pressRow - currentRow);
        first = std::min(first, maxFirst);
        first = std::max(first, 0L);
        scrollOffset = clamp01(offsetForFirst(first));
        // The next step is measured from here, and the scrolled flag stops the release from
        // selecting.
        pressRow = currentRow;
        listFlags |= kZMListScrolled;
        changed();
    }
    if ((listFlags & kZMListScrolled) != 0 && (listFlags & kZMListKinetic) != 0) {
        const std::int32_t y = static_cast<std::int32_t>(where.y);
        if (y == lastY) {
            // Holding the pointer still on a row cancels any speed.
            velocity = 0.f;
        } else {
            const std::int64_t t = now();
            // Two moves in the same millisecond give no speed: the later
            // one only moves the sample point.
            if (t != sampleTime) {
                // Upward pixels per second, averaged with the previous speed. A 10-pixel rise in
                // 20 ms from speed 0 gives (500 + 0) * 0.5 = 250 before mouseAccFactor.
                const float v = (static_cast<float>(lastY - y) * 1000.f / static_cast<float>(t - sampleTime) + velocity)
                                * 0.5f * mouseAccFactor;
                velocity = std::clamp(v, -500.f, 500.f);
                sampleTime = t;
            }
            lastY = y;
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMListViewDetail::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    const bool pressed = (listFlags & kZMListPressed) != 0;
    if (isVisible() && pressed && getMouseEnabled() && (listFlags & kZMListScrolled) == 0) {
        notifyObserver("onMouseUp");
        // Selects only when the release is on the pressed row and inside the mouseable area. A
        // right or Command click then stops counting as a context click.
        if (ypixtoindex(where.y) == pressRow && mouseableArea.pointInsideWithEdges(where)) {
            setValue(static_cast<float>(pressRow + firstVisible()));
            if (listener != nullptr) {
                listener->valueChanged(this);
            }
            contextClick = false;
        }
    }
    // Damping runs only when the release is at the last sampled y. Otherwise the last move's speed
    // stays.
    if ((listFlags & kZMListScrolled) != 0 && (listFlags & kZMListKinetic) != 0
        && static_cast<std::int32_t>(where.y) == lastY) {
        const std::int64_t t = now() - sampleTime;
        if (static_cast<double>(t) * 0.001 >= 0.5) {
            velocity = 0.f;
        } else {
            // The factor falls from 0.15 toward 0 over the 500 ms since the last sample. At t =
            // 100 it is 0.12, so 250 becomes 30.
            velocity *= 0.15f - 0.0003f * static_cast<float>(t);
        }
        // A drag whose last sample came under 50 ms after the press, or a speed under 10, does not
        // coast.
        if (sampleTime - pressTime < 50 || std::fabs(velocity) < 10.f) {
            velocity = 0.f;
        }
        velocity = std::clamp(velocity, -500.f, 500.f);
    }
    // Cleared on every release, so coasting in update() may begin.
    listFlags &= ~static_cast<std::uint32_t>(kZMListPressed);
    return kMouseEventHandled;
}

bool ZMListViewDetail::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    if (!isVisible()) {
        return false;
    }
    const CCoord h = static_cast<CCoord>(entryHeight);
    // When the content fits, the wheel is still reported as consumed, but nothing moves.
    if (static_cast<CCoord>(count()) * h <= size.height()) {
        return true;
    }
    const float step = (buttons & kShift) != 0 ? 20.f : 1.f;
    // Shift scrolls 20 rows per unit. Positive distances move toward the start, and the result
    // truncates toward zero.
    long first = static_cast<long>(static_cast<float>(firstVisible()) - step * distance);
    // The limit keeps the fractional row. With 30 entries, 100 pixels and 16-pixel rows it is
    // 23.75, so first stops at 23.
    const float maxFirst = static_cast<float>(count()) - static_cast<float>(size.height()) / static_cast<float>(h);
    if (static_cast<float>(first) > maxFirst) {
        first = static_cast<long>(maxFirst);
    }
    first = std::max(first, 0L);
    scrollOffset = std::min(offsetForFirst(first), 1.f);
    changed();
    return true;
}

void ZMListViewDetail::update(CDrawContext* context) {
    (void)context;
    if ((listFlags & kZMListTrackHover) != 0 && isVisible()) {
        CPoint where;
        int row = -1;
        // The row is -1 whenever the pointer is outside the view, and a redraw is asked for only
        // when the row changes.
        if (frame != nullptr && frame->getCurrentMouseLocation(where) && size.pointInside(where)) {
            row = ypixtoindex(where.y);
        }
        if (row != hoverRow) {
            hoverRow = row;
            changed();
        }
    }
    if ((listFlags & kZMListKinetic) != 0 && (listFlags & kZMListPressed) == 0 && velocity != 0.f) {
        const CCoord content = static_cast<CCoord>(count()) * static_cast<CCoord>(entryHeight);
        if (content <= 0) {
            velocity = 0.f;  // nothing to coast over
            return;
        }
        const std::int64_t t = now();
        const std::int64_t dt = t - sampleTime;
        sampleTime = t;
        // Each call moves the offset by dt*0.01*velocity over the content height. Speed 100 over
        // 16 ms on 480 pixels adds 0.0333.
        scrollOffset = clamp01(scrollOffset + static_cast<float>(dt) * 0.01f * velocity / static_cast<float>(content));
        changed();
        // The decay is per call, not per millisecond: speed 100 stops after 16 calls (100*0.8^16 ≈
        // 2.8).
        velocity *= 0.8f;
        if (std::fabs(velocity) < 3.f) {
            velocity = 0.f;
        }
    }
}

// ---- ZMListView

ZMListView::ZMListView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, bool noScrollBar,
                       int scrollBarWidth)
    : ZMViewContainer(size, listener, tag, frame) {
    const CCoord w = size.width(), h = size.height();
    const CCoord bodyWidth = noScrollBar ? w : w - scrollBarWidth;
    // The list listens to the body with tag 0, which is how valueChanged tells selections apart.
    body = new ZMListViewDetail(CRect(0, 0, bodyWidth, h), this, 0, frame);
    body->ownerList = this;
    // Matches the default useOffscreen = true; setUseOffscreen keeps the flag and the mode in
    // step.
    body->listFlags |= kZMListOffscreenOrigin;
    addControl(body, 0, 0);
    if (!noScrollBar) {
        scrollBar =
            new ZMScrollbarX(CRect(0, 0, scrollBarWidth, h), this, 1, frame, body->scrollOffset, body->scrollOffset);
        scrollBar->scrolled = body;
        addControl(scrollBar, static_cast<int>(w - scrollBarWidth), 0);
    }
}

ZMListView::~ZMListView() = default;

void ZMListView::drawTrack(CDrawContext* context, CPoint origin) {
    const CCoord W = size.width(), H = size.height();
    // The track sits at the list's right edge, moved left by trackInset.
    const CCoord x = origin.x + W - trackInset;
    if (trackBitmap != nullptr) {
        trackBitmap->loadIfLate();
        trackBitmap->draw(context, CRect(x, origin.y, x + trackBitmap->getWidth(), origin.y + H), CPoint(0, 0));
    } else if (trackTop != nullptr && trackMiddle != nullptr && trackBottom != nullptr) {
        trackTop->loadIfLate();
        trackMiddle->loadIfLate();
        trackBottom->loadIfLate();
        const CCoord tw = trackTop->getWidth();
        const CCoord topH = trackTop->getHeight(), midH = trackMiddle->getHeight(), botH = trackBottom->getHeight();
        trackTop->draw(context, CRect(x, origin.y, x + tw, origin.y + topH), CPoint(0, 0));
        const CCoord bottomTop = origin.y + H - botH;
        // A middle piece of no height would never advance: it draws nothing.
        if (midH > 0) {
            // Middles repeat while a whole piece fits above the bottom cap. For H 100, caps of 10
            // and middles of 15, middles go at 10 to 70, and 85 to 90 stays bare.
            for (CCoord y = origin.y + topH; y + midH <= bottomTop; y += midH) {
                trackMiddle->draw(context, CRect(x, y, x + tw, y + midH), CPoint(0, 0));
            }
        }
        trackBottom->draw(context, CRect(x, bottomTop, x + tw, origin.y + H), CPoint(0, 0));
    }
}

void ZMListView::drawList(CDrawContext* context) {
    ++renderCount;
    const bool offscreenOrigin = (body->listFlags & kZMListOffscreenOrigin) != 0;
    body->draw(context);
    if (scrollBar != nullptr && scrollBar->isVisible()) {
        // The track is drawn before the bar so the bar lies over it.
        drawTrack(context, offscreenOrigin ? CPoint(0, 0) : size.getTopLeft());
        if (offscreenOrigin) {
            const CRect home = scrollBar->getViewSize();
            CRect moved = home;
            // The bar's rect is in frame coordinates, so it is shifted by the list's corner while
            // it draws into the picture and then set back. The saved mouseable area is restored as
            // well, leaving the hit area as it was.
            moved.offset(-size.left, -size.top);
            const CRect area = scrollBar->getMouseableArea();
            scrollBar->setViewSize(moved, false);
            scrollBar->draw(context);
            scrollBar->setViewSize(home, false);
            scrollBar->setMouseableArea(area);
        } else {
            scrollBar->draw(context);
        }
    }
}

void ZMListView::render(CDrawContext* context, const CRect* clip) {
    if (context == nullptr || !isVisible()) {
        return;
    }
    // Direct drawing repaints every time and leaves needsRedraw untouched.
    if (!useOffscreen) {
        drawList(context);
        return;
    }
    const CCoord w = size.width(), h = size.height();
    if (offscreen == nullptr || needsRedraw || offscreen->getWidth() != w || offscreen->getHeight() != h) {
        // A new picture is made only when none exists or the size changed; otherwise the old one
        // is repainted.
        if (offscreen == nullptr || offscreen->getWidth() != w || offscreen->getHeight() != h) {
            offscreen = std::make_unique<COffscreenContext>(getFrame(), w, h, backgroundColour);
        }
        CBitmap* bg = getBackground();
        if ((backgroundFlags & 4) != 0 && bg != nullptr) {
            bg->draw(offscreen.get(), CRect(0, 0, w, h), CPoint(0, 0));
        } else {
            offscreen->setFillColor(backgroundColour);
            offscreen->drawRect(CRect(0, 0, w, h), kDrawFilled);
        }
        drawList(offscreen.get());
        needsRedraw = false;
    }
    CRect dest = size;
    CPoint source(0, 0);
    if (clip != nullptr) {
        dest.bound(*clip);
        if (dest.isEmpty()) {
            return;
        }
        // Copies only the clipped part. A list at (100,50)-(300,250) clipped by (150,0)-(400,100)
        // copies (150,50)-(300,100) from picture point (50,0).
        source = CPoint(dest.left - size.left, dest.top - size.top);
    }
    offscreen->copyFrom(context, dest, source);
}

void ZMListView::draw(CDrawContext* context) {
    render(context, nullptr);
}

void ZMListView::drawRect(CDrawContext* context, const CRect& updateRect) {
    render(context, &updateRect);
}

void ZMListView::update(CDrawContext* context) {
    if (isVisible()) {
        ZMViewContainer::update(context);
    }
}

void ZMListView::valueChanged(CControl* control) {
    // Any child's change asks for a repaint, including the bar's.
    needsRedraw = true;
    if (control != nullptr && control->getTag() == 0) {
        previousSelected = selected;
        // The body's value is an entry index, truncated to an integer.
        selected = static_cast<std::int32_t>(body->getValue());
        if (listener != nullptr) {
            listener->valueChanged(this);
        }
    }
    setDirty(true);
}

void ZMListView::addEntry(const char* text) {
    // A null text is added as an empty entry.
    body->entries.emplace_back(text != nullptr ? text : "");
    needsRedraw = true;
    checkScrollbarVisibility();
}

void ZMListView::setUseOffscreen(bool state) {
    useOffscreen = state;
    if (state) {
        body->listFlags |= kZMListOffscreenOrigin;
    } else {
        body->listFlags &= ~static_cast<std::uint32_t>(kZMListOffscreenOrigin);
    }
}

void ZMListView::checkScrollbarVisibility() {
    if (scrollBar == nullptr) {
        return;
    }
    // The bar is needed when kZMListKeepBar is set or when there are more entries than whole
    // visible rows. Nothing happens unless that differs from the bar's current visibility.
    const bool needed = (body->listFlags & kZMListKeepBar) != 0 || body->visibleRows < body->entries.size();
    if (needed == scrollBar->isVisible()) {
        return;
    }
    scrollBar->setVisible(needed);
    if (needed) {
        body->setViewAndMouseSize(CRect(size.left, size.top, size.right - scrollBar->getWidth(), size.bottom));
    } else {
        // With the bar hidden, the view goes back to the top and the body takes the full width.
        body->scrollOffset = 0.f;
        body->setViewAndMouseSize(size);
    }
    needsRedraw = true;
    setDirty(true);
}

void ZMListView::moveScrollToIndex(int index) {
    // With no bar at all, it still scrolls; only a hidden bar stops it.
    if (scrollBar != nullptr && !scrollBar->isVisible()) {
        return;
    }
    body->velocity = 0.f;
    const int first = body->firstVisible();
    // Scrolls only when the index is outside the visible rows, and then puts it at the top. With
    // 30 entries and 6 rows, index 28 gives more than 1, which is capped to 1, so first becomes
    // 24.
    if (index < first || index >= first + static_cast<int>(body->visibleRows)) {
        const long span = static_cast<long>(body->entries.size()) - static_cast<long>(body->visibleRows);
        body->scrollOffset = span == 0 ? 0.f : std::min(body->absToRel(index), 1.f);
        needsRedraw = true;
        setDirty(true);
    }
}

void ZMListView::setupScrollBar(unsigned width, CBitmap* top, CBitmap* middle, CBitmap* bottom) {
    if (scrollBar != nullptr) {
        scrollBar->keepDragging = true;
        scrollBar->topCap = top;
        scrollBar->middle = middle;
        scrollBar->bottomCap = bottom;
        const CCoord w = static_cast<CCoord>(width);
        scrollBar->setViewSize(CRect(size.right - w, size.top, size.right, size.bottom));
        scrollBar->setMouseableArea(
            CRect(size.right - w - barMouseLeft, size.top, size.right + barMouseRight, size.bottom));
        body->setViewAndMouseSize(CRect(size.left, size.top, size.right - w, size.bottom));
    }
    needsRedraw = true;
}

void ZMListView::setViewAndMouseSize(const CRect& rect) {
    setMouseableArea(rect);
    setViewSize(rect);
    // The body is given the rect less 20 pixels on the right; the bar itself is not moved here.
    body->setViewAndMouseSize(CRect(rect.left, rect.top, rect.right - 20, rect.bottom));
    needsRedraw = true;
}
