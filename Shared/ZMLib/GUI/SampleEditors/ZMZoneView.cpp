/*
 * Draws the zones of one zone handler as bars over a strip of key cells and edits them with the
 * mouse and with drops. A press turns its x position into a cell and key, asks the handler which
 * zone holds that key, and then opens the pop-up, deletes, creates or starts a drag. startDrag
 * stores the drag state (dragZone, grabOffset, moveWhole, lowEdge, pushNeighbours), onMouseMoved
 * applies it to the zone, and onMouseUp clears it. dropRequest keeps the preview fields that
 * zonedraw paints. update polls the handler each tick, and dropLostDrag ends any drag whose zone
 * has left the handler.
 */
#include "Shared/ZMLib/GUI/SampleEditors/ZMZoneView.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Zones/ZMZone.h"
#include "Shared/ZMLib/Zones/ZMZoneHandlerInterface.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One channel of the zone colour: low + trunc((high - low) x t), low 8 bits.
std::uint8_t blendChannel(std::uint8_t low, std::uint8_t high, float t) {
    // The product is truncated toward zero. Example: low 0, high 255, t 0.5 gives 0 + trunc(127.5)
    // = 127; low 255, high 0, t 0.5 gives 255 - 127 = 128.
    const int v = low + static_cast<int>(static_cast<float>(high - low) * t);
    return static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

ZMZoneView::ZMZoneView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMZoneHandlerInterface* handler)
    : ZMControl(size, listener, tag, frame),
      handler(handler) {}

bool ZMZoneView::hasKeys() const {
    // keyWidth divides by keysShown and cellAt loops over it, so this check stands before every
    // use of either.
    return keysShown >= 1 && size.width() > 0 && size.height() > 0;
}

float ZMZoneView::keyWidth() const {
    // Example: a view 480 wide showing 48 keys gives 10.0 per key.
    return static_cast<float>(size.width()) / static_cast<float>(keysShown);
}

int ZMZoneView::firstKey() const {
    // The float is truncated toward zero, so 12.7 shows key 12 first and -0.5 gives 0.
    return keyOffset != nullptr ? static_cast<int>(*keyOffset) : 0;
}

// A linear scan in which both ends count. Where one cell's right end equals the next cell's left,
// the lower cell wins: with w = 10, x = 20 returns 1, not 2. It returns -1 left of the first cell
// or past the last.
int ZMZoneView::cellAt(CCoord x) const {
    const float w = keyWidth();
    const auto cellWidth = static_cast<CCoord>(w);
    for (int i = 0; i < keysShown; ++i) {
        const CCoord left = size.left + static_cast<CCoord>(static_cast<float>(i) * w);
        if (x >= left && x <= left + cellWidth) {
            return i;
        }
    }
    return -1;
}

// 1 is sent when a drag starts or a zone is deleted, and 0 on release.
void ZMZoneView::tellListener(float v) {
    setValue(v);
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

void ZMZoneView::draw(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    if (background != nullptr) {
        background->draw(context, size, CPoint(0, 0));
    }
    if (handler != nullptr) {
        zonedraw(context);
    }
}

void ZMZoneView::drawFrame(CDrawContext* context, const CRect& rect, int frameIndex, int alpha) {
    // The picture's frames are stacked vertically, each as tall as the view: with height 20, frame
    // 9 starts at y 180.
    const CPoint offset(0, static_cast<CCoord>(frameIndex) * size.height());
    if (alpha == 0) {
        zoneBitmap->draw(context, rect, offset);
    } else {
        zoneBitmap->drawAlphaBlend(context, rect, offset, static_cast<unsigned char>(alpha));
    }
}

void ZMZoneView::zonedraw(CDrawContext* context) {
    if (handler == nullptr || !hasKeys()) {
        return;
    }
    // Only the coloured mode writes index labels, so the font is set only for it.
    if (zoneBitmap == nullptr) {
        context->setFont(font, fontSize);
        context->setFontColor(kBlackCColor);
    }
    context->setFrameColor(kBlackCColor);
    const unsigned long n = handler->getNumZones();
    std::vector<ZMZone*>* list = handler->getZones();
    if (list == nullptr || list->size() < n) {
        setDirty(true);  // an edit is under way: drawn again at the next tick
        return;
    }
    const float w = keyWidth();
    const int first = firstKey();
    const auto cellWidth = static_cast<CCoord>(w);
    const auto cellLeft = [&](int cell) { return size.left + static_cast<CCoord>(static_cast<float>(cell) * w); };
    for (unsigned long i = 0; i < n; ++i) {
        // Checked before each zone, so the rest of the zones stay undrawn for this pass once the
        // handler reports a lock.
        if (handler->isAudioLocked()) {
            break;
        }
        ZMZone* zone = (*list)[i];
        if (zone == nullptr || zone->removed.load() != 0) {
            continue;
        }
        // The callback replaces the default fill, frames and border for this zone.
        if (drawZoneCallback != nullptr) {
            drawZoneCallback(context, zone);
            continue;
        }
        const int low = zone->getLo(), high = zone->getHi();
        const int relLow = low - first, relHigh = high - first;
        // Zones wholly outside the shown keys are skipped. With first 36 and 48 keys shown, 30..35
        // (relHigh -1) and 84..90 (relLow 48) are both skipped.
        if (relHigh < 0 || relLow >= keysShown) {
            continue;
        }
        // A zone that runs past either side is clipped to the view edge. The right side is the
        // left of the cell after the zone's last key: with w = 10 and left 0, relative keys 2..4
        // span 20 to 50.
        CRect rect(relLow < 0 ? size.left : cellLeft(relLow), size.top,
                   relHigh >= keysShown ? size.right : cellLeft(relHigh + 1), size.bottom);
        if (zoneBitmap == nullptr) {
            // t comes from the zone's absolute middle key over keysShown. Example: zone 10..13
            // gives 10 + 4 / 2 = 12, and 12 / 48 = 0.25, so red becomes trunc(255 x 0.25) = 63.
            // Middle keys at or above keysShown clamp to the high colour.
            const float t =
                std::clamp(static_cast<float>(low + (high - low + 1) / 2) / static_cast<float>(keysShown), 0.f, 1.f);
            context->setFillColor(CColor{blendChannel(lowColour.red, highColour.red, t),
                                         blendChannel(lowColour.green, highColour.green, t),
                                         blendChannel(lowColour.blue, highColour.blue, t), lowColour.alpha});
            context->drawRect(rect, kDrawFilled);
            char text[32];
            // The label is the zone's index in the handler's list.
            std::snprintf(text, sizeof text, "%lu", i);
            context->drawString(text, rect, kCenterText);
        } else {
            // Each picture row holds four frames, and the handler chooses the row.
            const int row = handler->getViewOffset(static_cast<int>(i)) + handler->getStateOffset();
            const int firstShown = std::max(relLow, 0);
            const int lastShown = std::min(relHigh, keysShown - 1);
            const int v = lastShown - firstShown;
            if (v == 0) {
                drawFrame(context, rect, 4 * row, bitmapAlpha);
            } else {
                for (int j = 0; j <= v; ++j) {
                    // The last shown cell always takes frame +3. The first takes +1 only when the
                    // zone's low key is on screen, so a zone cut off at the left begins with
                    // middle frames. Example: row 1 with three cells from the low key gives frames
                    // 5, 6, 7.
                    const int frameIndex = j == v ? 4 * row + 3 : j == 0 && relLow >= 0 ? 4 * row + 1 : 4 * row + 2;
                    const CCoord x = rect.left + static_cast<CCoord>(static_cast<float>(j) * w);
                    drawFrame(context, CRect(x, rect.top, x + cellWidth, rect.bottom), frameIndex, bitmapAlpha);
                }
            }
            if (zoneOverlayCallback != nullptr) {
                // The overlay receives the first shown key and the number of shown keys.
                zoneOverlayCallback(context, zone, &rect, first + firstShown, v + 1);
            }
        }
        // Reached in both default modes, but not by zones given to drawZoneCallback.
        if (drawBorder) {
            context->setFrameColor(borderColour);
            context->drawRect(rect, kDrawStroked);
            context->setFrameColor(kBlackCColor);
        }
    }
    // The ghost of a whole-zone move, where the zone would land.
    if (dragZone != nullptr && moveWhole && zoneBitmap != nullptr) {
        const long index = handler->zoneToIndex(dragZone);
        const int ghostLow = dragKey - grabOffset;
        // onMouseMoved moves the zone to exactly dragKey - grabOffset whenever it can. So the
        // ghost appears only while a move is blocked by range or by neighbours, and it shows where
        // the pointer would put the zone.
        if (index >= 0 && ghostLow != dragZone->getLo()) {
            const int width = dragZone->getHi() - dragZone->getLo() + 1;
            const int relLow = ghostLow - first;
            if (relLow + width > keysShown) {
                return;  // neither ghost nor preview
            }
            const int row = handler->getViewOffset(static_cast<int>(index)) + handler->getStateOffset();
            const int start = relLow < lowestKey ? 0 : relLow;
            for (int cell = std::max(start, 0); cell < relLow + width; ++cell) {
                const CCoord x = cellLeft(cell);
                // Middle frames at half alpha (128).
                drawFrame(context, CRect(x, size.top, x + cellWidth, size.bottom), 4 * row + 2, 128);
            }
        }
    }
    if (previewLow >= 0 && previewHigh >= 0) {
        // The preview spans previewLow to previewHigh inclusive, with no clipping to the view.
        const CRect rect(cellLeft(previewLow - first), size.top, cellLeft(previewHigh - first + 1), size.bottom);
        context->setFillColor(kRedCColor);
        context->drawRect(rect, kDrawFilled);
        if (const char* type = handler->getTypeString(previewType); type != nullptr) {
            context->setFont(font, fontSize);
            context->setFontColor(kBlackCColor);
            context->drawString(type, rect, kLeftText);
        }
    }
}

void ZMZoneView::invalid() {
    setDirty(false);
    CRect r = size;
    r.top -= 1;
    r.bottom += 1;
    invalidRect(r);
}

CMouseEventResult ZMZoneView::startDrag(ZMZone* zone, int key, long buttons) {
    dragZone = zone;
    dragStartKey = dragKey = key;
    const int low = zone->getLo(), high = zone->getHi();
    const int width = high - low + 1;
    // Example: zone 10..15, width 6, key 12: 12 < 13, so the low edge is taken and grabOffset is
    // 2.
    lowEdge = key < low + width / 2;
    // Only keys strictly inside move the zone whole, so a one- or two-key zone moves only with
    // Ctrl.
    moveWhole = (key > low && key < high) || (buttons & kControl) != 0;
    grabOffset = key - low;
    pushNeighbours = alwaysPush || (buttons & kShift) != 0;
    handler->keyClicked(key);
    if (frame != nullptr) {
        frame->setCursor(moveWhole ? kCursorHand : kCursorHSize);
    }
    tellListener(1.f);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMZoneView::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || handler == nullptr || !hasKeys()) {
        return kMouseEventNotHandled;
    }
    dropLostDrag();
    const int first = firstKey();
    // A press above or below the cells counts as no cell.
    const int cell = where.y >= size.top && where.y <= size.bottom ? cellAt(where.x) : -1;
    if (cell >= 0) {
        const int k = first + cell;
        showInfo();
        ZMZone* z = handler->keyToZone(k);
        if (contextPopup != nullptr && (buttons & (kRButton | kApple)) != 0) {
            handler->keyClicked(k);
            invalid();
            CRect r = contextPopup->getViewSize();
            r.moveTo(where.x, where.y);
            contextPopup->setViewSize(r);
            CPoint at = where;
            contextPopup->showModal(kZMModalCloseOutside, &at, tag);
            contextPopup->setAdditionalID(k);
            contextPopup->setAdditionalIDOffset(0);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        ZMBeginEditChunkClass(handler->getChunkInterface());
        const bool doubleClick = (buttons & kDoubleClick) != 0;
        // Deletion needs allowDelete and either the right button or, with doubleClickDeletes, a
        // double click.
        if (z != nullptr && allowDelete && ((buttons & kRButton) != 0 || (doubleClick && doubleClickDeletes))) {
            handler->remZone(z);
            tellListener(1.f);
            setDirty(true);
            return kMouseEventHandled;
        }
        if (z != nullptr) {
            return startDrag(z, k, buttons);
        }
        if ((buttons & kLButton) != 0 && keyAllowed(k)) {
            if (multiZone) {
                ZMZone* created = handler->createZone(newZoneType);
                if (created == nullptr) {
                    return kMouseEventHandled;
                }
                // A one-key zone dragged at once: low equals high, so key < low + 0 fails and the
                // high edge follows the pointer, flipping to the low edge if the pointer goes
                // below.
                created->setHiLoKey(k, k);
                setDirty(true);
                if (!handler->addZone(created)) {
                    handler->deleteZone(created);
                    return kMouseEventHandled;
                }
                return startDrag(created, k, buttons);
            }
            // Single-zone mode stretches the one zone to reach the key instead of creating a zone.
            ZMZone* only = handler->IndexToZone(0);
            if (only == nullptr) {
                return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
            }
            if (k < only->getLo()) {
                only->setHiLoKey(k, only->getHi());
            } else if (k > only->getHi()) {
                only->setHiLoKey(only->getLo(), k);
            }
            return startDrag(only, k, buttons);
        }
    }
    // Reached off the cells, or without the left button, or on a key outside lowestKey..keyLimit -
    // 1. Single-zone mode then stretches the zone to the nearest shown key on the side of the
    // press.
    if (multiZone) {
        return kMouseEventHandled;
    }
    ZMZone* only = handler->IndexToZone(0);
    if (only == nullptr) {
        return kMouseEventHandled;
    }
    if (where.x < size.left) {
        const int k = std::max(first, lowestKey);
        only->setHiLoKey(k, only->getHi());
        return startDrag(only, k, buttons);
    }
    if (where.x > size.right) {
        const int k = std::min(first + keysShown - 1, keyLimit - 1);
        only->setHiLoKey(only->getLo(), k);
        return startDrag(only, k, buttons);
    }
    return kMouseEventHandled;
}

// True when each key in from..to is unzoned, is the zone itself, or is allowed. An empty range
// (from > to) is true.
bool ZMZoneView::keysFreeFor(const ZMZone* zone, int from, int to, const ZMZone* allowed) const {
    for (int key = from; key <= to; ++key) {
        const ZMZone* other = handler->keyToZone(key);
        if (other != nullptr && other != zone && other != allowed) {
            return false;
        }
    }
    return true;
}

void ZMZoneView::moveEdge(ZMZone* z, int k) {
    const int low = z->getLo(), high = z->getHi();
    // The edge swaps once the pointer passes the other edge. Example: zone 10..15 dragged by its
    // low edge to 17 becomes a high-edge drag, setting high to 17.
    if (lowEdge && k > high) {
        lowEdge = false;
    } else if (!lowEdge && k < low) {
        lowEdge = true;
    }
    k = std::clamp(k, lowestKey, keyLimit - 1);
    if (lowEdge) {
        ZMZone* below = low > 0 ? handler->keyToZone(low - 1) : nullptr;
        if (below == z) {
            below = nullptr;
        }
        if (k < low) {
            // Growing down overlaps the lower neighbour only when it keeps at least one key.
            // Example: neighbour 5..9, zone 10.., k = 7: 5 < 7, so the neighbour becomes 5..6.
            const bool mayPush = pushNeighbours && below != nullptr && below->getLo() < k;
            if (!keysFreeFor(z, k, low - 1, mayPush ? below : nullptr)) {
                return;
            }
        }
        // When shrinking, a pushed neighbour's high follows as well, so it grows and stays
        // adjacent.
        if (pushNeighbours && below != nullptr && below->getHi() != k - 1) {
            below->setHi(k - 1);
        }
        if (k != z->getLo()) {
            z->setLo(k);
        }
        return;
    }
    ZMZone* above = handler->keyToZone(high + 1);
    if (above == z) {
        above = nullptr;
    }
    if (k >= high) {
        // The same rule upward: the upper neighbour must keep its high above k.
        const bool mayPush = pushNeighbours && above != nullptr && above->getHi() > k;
        if (!keysFreeFor(z, high, k, mayPush ? above : nullptr)) {
            return;
        }
    }
    if (pushNeighbours && above != nullptr && above->getLo() != k + 1) {
        above->setLo(k + 1);
    }
    if (k != z->getHi()) {
        z->setHi(k);
    }
}

CMouseEventResult ZMZoneView::onMouseMoved(CPoint& where, const long& buttons) {
    (void)buttons;
    // Only the horizontal position counts, so the pointer may leave the strip vertically during a
    // drag.
    CPoint p(where.x, mouseableArea.top + 1);
    if (!hasKeys() || mouseableArea.height() <= 0 || handler == nullptr) {
        return kMouseEventHandled;
    }
    dropLostDrag();
    const int cell = cellAt(p.x);
    if (cell < 0 || dragZone == nullptr) {
        return kMouseEventHandled;
    }
    const int k = firstKey() + cell;
    ZMZone* z = dragZone;
    if (moveWhole) {
        if (k != z->getLo()) {
            dragKey = k;
            const int width = z->getHi() - z->getLo() + 1;
            const int newLow = k - grabOffset;
            // The whole new range must lie within lowestKey..keyLimit - 1 and be free. Otherwise
            // the zone stays put and zonedraw shows the ghost. Example: zone 10..15 with
            // grabOffset 2 at key 20 becomes 18..23.
            if (newLow >= lowestKey && newLow + width <= keyLimit
                && keysFreeFor(z, newLow, newLow + width - 1, nullptr)) {
                z->setHiLoKey(newLow, newLow + width - 1);
            }
        }
    } else {
        moveEdge(z, k);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMZoneView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    dragZone = nullptr;
    if (frame != nullptr) {
        hideInfoAt = frame->frameClock + frame->infoHideDelay;
        frame->setCursor(kCursorDefault);
    }
    tellListener(0.f);
    hideInfo();
    setDirty(true);
    return kMouseEventHandled;
}

long ZMZoneView::onKeyDown(VstKeyCode& key) {
    (void)key;
    return 0;
}

long ZMZoneView::onKeyUp(VstKeyCode& key) {
    (void)key;
    return 0;
}

void ZMZoneView::clearPreview() {
    // Invalidates only when a preview was shown, so repeated misses outside the view cause no
    // redraws.
    const bool shown = previewLow >= 0 || previewHigh >= 0;
    previewLow = previewHigh = -1;
    if (shown) {
        invalid();
    }
}

bool ZMZoneView::dropRequest(void** items, int itemValue, int kind, CPoint& where, bool drop) {
    (void)items;
    if (kind != kZoneDragKind || handler == nullptr || !hasKeys()) {
        return false;
    }
    if (!size.pointInsideWithEdges(where)) {
        clearPreview();
        return false;
    }
    // The cell is found by proportion and capped at the last one. Example: 48 keys over 480
    // pixels, x 125 from the left, gives trunc(12.5) = 12.
    const int cell =
        std::min(keysShown - 1, static_cast<int>(static_cast<float>(keysShown) * static_cast<float>(where.x - size.left)
                                                 / static_cast<float>(size.width())));
    const int k = firstKey() + cell;
    int maxHigh = 0;
    if (!keyAllowed(k) || !handler->getPossibleRange(k, maxHigh)) {
        clearPreview();
        // A refused key clears the preview but still returns true.
        return true;
    }
    maxHigh = std::min(maxHigh, keyLimit - 1);
    // s runs from 13 at the top to 0 at the bottom. Example: height 130, y 65 down gives
    // trunc(6.5) = 6, so high = min(k + 6, maxHigh). Within the top thirteenth, s is 12 or more
    // and the zone reaches maxHigh.
    const int s =
        static_cast<int>(13.f - 13.f * static_cast<float>(where.y - size.top) / static_cast<float>(size.height()));
    const int high = s < 12 ? std::min(k + s, maxHigh) : maxHigh;
    if (k != previewLow || high != previewHigh || itemValue != previewType) {
        previewLow = k;
        previewHigh = high;
        previewType = itemValue;
        invalid();
    }
    if (drop) {
        // The zone is built from the preview just stored, which matches the pointer.
        ZMZone* zone = handler->createZone(itemValue);
        if (zone != nullptr) {
            zone->setHiLoKey(previewLow, previewHigh);
            if (!handler->addZone(zone)) {
                handler->deleteZone(zone);
            }
        }
        clearPreview();
        setDirty(true);
    }
    return true;
}

void ZMZoneView::dropLostDrag() {
    // A negative index means the zone is no longer in the handler's list.
    if (dragZone == nullptr || handler == nullptr || handler->zoneToIndex(dragZone) >= 0) {
        return;
    }
    dragZone = nullptr;
    if (frame != nullptr) {
        frame->setCursor(kCursorDefault);
    }
    setDirty(true);
}

void ZMZoneView::update(CDrawContext* context) {
    ZMControl::update(context);
    if (handler == nullptr) {
        return;
    }
    dropLostDrag();
    handler->tryCleanUp();
    const long ident = handler->getRedrawIdent();
    // A changed ident takes precedence and leaves the request flag set, so that flag is consumed
    // and cleared on a later tick.
    if (ident != redrawIdent) {
        redrawIdent = ident;
        setDirty(true);
    } else if (handler->redrawRequest.load() != 0) {
        setDirty(true);
        handler->redrawRequest.store(0);
    }
}

void ZMZoneView::valueChanged(CControl* control) {
    // Only the exact value 1 acts; any change still redraws the view and the frame.
    if (control != nullptr && control->getValue() == 1.f && handler != nullptr) {
        switch (control->getTag()) {
        case kClearTag:
            handler->clearZones(false);
            break;
        case kCopyTag:
            handler->copyDimensional(0, 0);
            break;
        case kPasteTag:
            handler->pasteDimensional(0, 0);
            break;
        default:
            break;
        }
    }
    setDirty(true);
    if (frame != nullptr) {
        frame->setDirty(true);
    }
}
