/*
 * Edits a list of sample zones drawn as rectangles on a grid with keys 0 to 127 across and
 * velocities 0 to 127 running upwards. A press selects the zone under the pointer as currentZone,
 * and a left-button drag moves it in key and velocity. A double click adds a zone, and dropped
 * files add one zone each through appendZone. Every change to the shared list goes through
 * guardBegin and guardEnd, so listGuard can refuse it. Drawing goes into an offscreen buffer the
 * size of the frame, and only the view's rectangle is copied out. Outside compact mode, scroll
 * controls tied to the zoom and position values sit around the grid.
 */
#include "Shared/ZMLib/GUI/SampleEditors/ZMMappingEditor.h"

#include "Platform/VSTGUI/CDragContainer.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Widgets/ZMScrollXY.h"
#include "Shared/ZMLib/Sampler/ZMSampleZone.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kTopKey = 127;
constexpr CColor kBlackKey{100, 100, 100, 255};
constexpr CColor kCKey{220, 220, 220, 255};
constexpr CColor kWhiteKey{150, 150, 150, 255};
constexpr CColor kZoneFill{0, 255, 0, 255};
constexpr CColor kSelectedRoot{205, 200, 150, 255};
constexpr CColor kRoot{255, 200, 50, 255};
constexpr CColor kCurrentRoot{255, 255, 0, 255};
constexpr CColor kPreviewFill{150, 150, 250, 254};
constexpr unsigned char kZonePictureAlpha = 136;
constexpr int kLineStep = 14;

// The shift of a group of values (lowest ... highest) by delta, held so that
// all of them stay in 0 to 127; a group wider than that starts at 0.
int heldShift(int delta, int lowest, int highest) {
    // For example, delta 10 with lowest 5 and highest 120 gives down -5 and up 7, so the shift is
    // held to 7. When down > up the group spans more than 0 to 127: lowest 0 and highest 130 give
    // down 0 and up -3, and the result is down.
    const int down = -lowest, up = kTopKey - highest;
    return down > up ? down : std::clamp(delta, down, up);
}

bool inField(const ZMSampleZone& z) {
    // A zone is drawn and hit-tested only when both its key range and its velocity range reach
    // into 0 to 127.
    return z.lowVelocity < 128 && z.highVelocity >= 0 && z.lowKey < 128 && z.highKey >= 0;
}

bool isBlackKey(int key) {
    switch (key % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

}  // namespace

long _getMouseButtons() {
    return 0;
}

ZMMappingEditor::ZMMappingEditor(CRect size, CControlListener* listener, int tag, ZMFrame* frame, bool compact)
    : ZMControl(size, listener, tag, frame),
      compact(compact) {
    backgroundColour = CColor{140, 140, 140, 140};
    if (!compact) {
        // The three controls get tags 0 to 2, which valueChanged treats as the editor's own.
        scrollX = new ZMScrollbarX(size, this, 0, frame, xZoom, xPosition);
        scrollX->zoomMax = 0.95f;
        scrollY = new ZMScrollbarY(size, this, 1, frame, yZoom, yPosition);
        // The left button drags the first pair: the zooms.
        scrollXY = new ZMScrollXY(size, this, 2, frame, xZoom, yZoom, xPosition, yPosition);
    }
    setViewSize(size);
    fontSize = 16;
}

ZMMappingEditor::~ZMMappingEditor() {
    // The three controls made by the constructor are released with forget; in a compact editor
    // they were never made, so their pointers are null.
    for (ZMControl* c :
         {static_cast<ZMControl*>(scrollX), static_cast<ZMControl*>(scrollY), static_cast<ZMControl*>(scrollXY)}) {
        if (c != nullptr) {
            c->forget();
        }
    }
}

ZMControl* ZMMappingEditor::scrollControl(int i) const {
    // Any index from 3 up gives scrollExtra, so the loops over 0 to 3 include it.
    switch (i) {
    case 0:
        return scrollX;
    case 1:
        return scrollY;
    case 2:
        return scrollXY;
    default:
        return scrollExtra;
    }
}

void ZMMappingEditor::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    // area is the key and velocity grid, and every pixel conversion uses it rather than size.
    area = rect;
    if (!compact) {
        if (scrollX != nullptr) {
            // The X bar takes a 12-pixel strip along the bottom, the Y bar a 14-pixel strip on the
            // right, and the XY control their corner. area then shrinks by the same amounts so the
            // grid does not paint over them.
            scrollX->setViewSize(CRect(rect.left, rect.bottom - 12, rect.right, rect.bottom));
        }
        if (scrollY != nullptr) {
            scrollY->setViewSize(CRect(rect.right - 14, rect.top, rect.right, rect.bottom));
        }
        if (scrollXY != nullptr) {
            scrollXY->setViewSize(CRect(rect.right - 14, rect.bottom - 12, rect.right, rect.bottom));
        }
        for (int i = 0; i < 3; ++i) {
            if (ZMControl* c = scrollControl(i); c != nullptr) {
                c->setVisible(true);
            }
        }
        area.right -= 14;
        area.bottom -= 12;
    } else {
        // A compact editor hides all four controls, scrollExtra included, and keeps the whole view
        // as the grid.
        for (int i = 0; i < 4; ++i) {
            if (ZMControl* c = scrollControl(i); c != nullptr) {
                c->setVisible(false);
            }
        }
    }
}

void ZMMappingEditor::setVisible(bool state) {
    ZMControl::setVisible(state);
    // Mouse input follows visibility, so a hidden editor takes no presses.
    setMouseEnabled(state);
}

CCoord ZMMappingEditor::keytopix(long key) const {
    const float w = static_cast<float>(area.right - area.left);
    // Key 0 maps to area.left, and each key's column runs from keytopix(k) to keytopix(k + 1).
    return area.left + static_cast<CCoord>(w * static_cast<float>(key) * kOneBy127);
}

CCoord ZMMappingEditor::velotopix(long velocity) const {
    const float h = static_cast<float>(area.bottom - area.top);
    // Velocity grows upwards, so velocity 0 sits on area.bottom.
    return area.bottom - static_cast<CCoord>(h * static_cast<float>(velocity) * kOneBy127);
}

long ZMMappingEditor::pixtokey(long x) const {
    // A grid of zero width or zero height would divide by zero, so every point then maps to 0.
    if (area.right == area.left) {
        return 0;
    }
    // For example, a point halfway across a 254-pixel grid gives 127 / 254 * 127 = 63.5, which
    // truncates to key 63.
    return static_cast<long>(static_cast<float>(x - area.left) / static_cast<float>(area.right - area.left) * 127.f);
}

long ZMMappingEditor::pixtoVelo(long y) const {
    if (area.bottom == area.top) {
        return 0;
    }
    return static_cast<long>(static_cast<float>(area.bottom - y) / static_cast<float>(area.bottom - area.top) * 127.f);
}

CRect ZMMappingEditor::zoneRect(const ZMSampleZone& z) const {
    // The top edge uses highVelocity + 1 and the right edge highKey + 1, so a zone covers the
    // whole row of its highest velocity and the whole column of its highest key.
    return CRect(keytopix(z.lowKey), velotopix(z.highVelocity + 1), keytopix(z.highKey + 1), velotopix(z.lowVelocity));
}

void ZMMappingEditor::tellListener(float v) {
    // The value tells the listener what happened: 0 for a selection or for new zones, 1 for a drag
    // of the current zone.
    setValue(v);
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

bool ZMMappingEditor::guardBegin() {
    // Without a listGuard every edit goes ahead. With one, the guard may refuse an edit, and the
    // callers then leave the list unchanged.
    return listGuard == nullptr || listGuard->beginZoneListEdit();
}

void ZMMappingEditor::guardEnd() {
    if (listGuard != nullptr) {
        listGuard->endZoneListEdit();
    }
}

void ZMMappingEditor::drawDownwards(CDrawContext* context, const std::string& text, CCoord left, CCoord right,
                                    CCoord top) {
    // A line's box is the frame's font size high, but at least as high as
    // the capitals of the font drawn with and a descent of room above and
    // below them: the kit centres the capitals in the box and cuts the text
    // to it, so a lower box took the tails off g, j, p, q and y.
    const CFontDesc& drawn = context->getFont();
    const CCoord lineHeight =
        std::max<CCoord>(frame != nullptr ? frame->defaultFontSize : fontSize,
                         static_cast<CCoord>(std::ceil(drawn.getCapHeight() + 2.0 * drawn.getDescent())) + 1);
    // Each character gets its own box, kLineStep pixels below the previous one, so the name reads
    // top to bottom down the zone; boxes taller than the step overlap.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char one[2] = {text[i], 0};
        const CCoord y = top + static_cast<CCoord>(i) * kLineStep;
        context->drawString(one, CRect(left, y, right, y + lineHeight), kCenterText);
    }
}

// Every zone gets a gridColour outline. Decorated zones are also filled: red when a non-current
// zone has no sample data, otherwise with the zone picture or a plain colour. They also get their
// root-key column.
void ZMMappingEditor::drawZoneRect(CDrawContext* context, const ZMSampleZone& z, bool current, bool decorated) {
    const CRect r = zoneRect(z);
    context->setFrameColor(gridColour);
    context->drawRect(r, kDrawStroked);
    if (!decorated) {
        return;
    }
    CBitmap* picture = current ? currentZoneBitmap : filledZoneBitmap;
    if (!current && z.sample.left == nullptr) {
        context->setFillColor(kRedCColor);
        context->drawRect(r, kDrawFilled);
    } else {
        if (picture != nullptr) {
            // The picture is blended at alpha 136 over the key stripes.
            picture->drawAlphaBlend(context, r, CPoint(0, 0), kZonePictureAlpha);
        } else {
            context->setFillColor(current ? kWhiteCColor : kZoneFill);
            context->drawRect(r, kDrawFilled);
        }
        context->drawRect(r, kDrawStroked);
        // The root key is marked by a column inside the zone that stops one pixel short of the
        // zone's bottom.
        const CRect root(keytopix(z.rootKey), r.top, keytopix(z.rootKey + 1), r.bottom - 1);
        context->setFillColor(z.selected != 0 ? kSelectedRoot : current ? kCurrentRoot : kRoot);
        context->drawRect(root, kDrawFilled);
    }
    // The fill goes back to the zone colour for the drawing that follows in the caller.
    context->setFillColor(kZoneFill);
}

void ZMMappingEditor::draw(CDrawContext* context) {
    if (!isVisible() || sampleZones == nullptr) {
        return;
    }
    // The buffer is the frame's size so that the view can be copied out at its own position.
    const CCoord w = frame != nullptr ? frame->getWidth() : size.right;
    const CCoord h = frame != nullptr ? frame->getHeight() : size.bottom;
    // The buffer is rebuilt whenever the frame size changes, compared against a size of at least
    // 1.
    if (offscreen == nullptr || offscreen->getWidth() != std::max<CCoord>(w, 1)
        || offscreen->getHeight() != std::max<CCoord>(h, 1)) {
        offscreen = std::make_unique<COffscreenContext>(frame, w, h, backgroundColour);
    } else {
        // Only the view's part is copied out: only it is drawn again.
        offscreen->setClipRect(size);
        offscreen->clearRect(size);
        offscreen->setFillColor(backgroundColour);
        offscreen->drawRect(size, kDrawFilled);
    }
    COffscreenContext* c = offscreen.get();
    c->setClipRect(size);
    for (int i = 0; i < 4; ++i) {
        // Scroll controls are painted before the grid; in the non-compact layout the grid's area
        // leaves their strips free.
        if (ZMControl* s = scrollControl(i); s != nullptr && s->isVisible()) {
            s->draw(c);
        }
    }
    // Key stripes with a line at each key's left.
    c->setFrameColor(kBlackCColor);
    for (int k = 0; k <= kTopKey; ++k) {
        const CRect column(keytopix(k), area.top, keytopix(k + 1), area.bottom);
        c->setFillColor(isBlackKey(k) ? kBlackKey : k % 12 == 0 ? kCKey : kWhiteKey);
        c->drawRect(column, kDrawFilled);
        c->drawLine(CPoint(column.left, area.top), CPoint(column.left, area.bottom));
    }
    c->drawLine(CPoint(area.left, area.bottom), CPoint(area.right, area.bottom));
    // Horizontal lines mark every 12 velocity steps, from 12 to 120.
    for (int v = 12; v <= 120; v += 12) {
        const CCoord y = velotopix(v);
        c->drawLine(CPoint(area.left, y), CPoint(area.right, y));
    }
    c->setFrameColor(gridColour);
    c->drawRect(area, kDrawStroked);
    c->setFillColor(kZoneFill);
    c->setFont(font, fontSize);
    c->setFontColor(kBlackCColor);
    // With kOutlineOnlyZones zones or more, the zones other than the current one are drawn as
    // outlines only.
    const bool decorate = sampleZones->size() < kOutlineOnlyZones;
    for (const ZMSampleZone* z : *sampleZones) {
        if (z == nullptr || !inField(*z)) {
            continue;
        }
        // The current zone is drawn undecorated here and drawn again last, so it sits on top of
        // the others.
        drawZoneRect(c, *z, false, decorate && z != currentZone);
    }
    if (currentZone != nullptr) {
        drawZoneRect(c, *currentZone, true, true);
        if (!currentZone->sample.name.empty()) {
            const CRect r = zoneRect(*currentZone);
            drawDownwards(c, currentZone->sample.name, r.left, r.right, r.top);
        }
    }
    // The preview shows where each dragged file will land. Normally the files sit side by side
    // from dropKey, dropSpan + 1 keys apart. In layer mode they share one key, each file one
    // velocity step higher starting at 2 to 3, with its name stacked 16 pixels higher per file.
    if (dragPreview) {
        c->setFillColor(kPreviewFill);
        c->setFrameColor(gridColour);
        int key = dropKey;
        int lowVelocity = dropLowVelocity, highVelocity = dropHighVelocity;
        if (layerMode) {
            lowVelocity = 1;
            highVelocity = 2;
        }
        for (std::size_t i = 0; i < dragFileNames.size(); ++i) {
            const std::string& name = dragFileNames[i];
            if (layerMode) {
                ++lowVelocity;
                ++highVelocity;
            }
            const CRect r(keytopix(key), velotopix(highVelocity), keytopix(key + dropSpan + 1), velotopix(lowVelocity));
            c->drawRect(r, kDrawFilledAndStroked);
            if (layerMode) {
                const CCoord top = r.top - 16 * static_cast<CCoord>(i);
                c->drawString(name.c_str(), CRect(r.left, top, r.left + 100, top + kLineStep), kCenterText);
                continue;
            }
            drawDownwards(c, name, r.left, r.right, r.top);
            // Only the first file shows its top and bottom velocity numbers.
            if (i == 0) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", highVelocity);
                c->drawString(text, CRect(r.left, r.top, r.right, r.top + kLineStep), kLeftText);
                std::snprintf(text, sizeof text, "%d", lowVelocity);
                c->drawString(text, CRect(r.left, r.bottom - kLineStep, r.right, r.bottom), kLeftText);
            }
            key += dropSpan + 1;
        }
    }
    setDirty(false);
    // Only the view's rectangle is copied to the real context, at the same position.
    c->copyFrom(context, size, size.getTopLeft());
}

CMouseEventResult ZMMappingEditor::onMouseDown(CPoint& where, const long& buttons) {
    if (!size.pointInsideWithEdges(where) || !isVisible() || sampleZones == nullptr) {
        return kMouseEventNotHandled;
    }
    // A double click adds a one-key zone with no sample at the clicked key, covering every
    // velocity from 0 to 127, and asks for no further events.
    if ((buttons & kDoubleClick) != 0) {
        appendZone(static_cast<int>(pixtokey(where.x)), 0, 0, 0, 127, nullptr);
        if (frame != nullptr) {
            frame->setDirty(true);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    bool hit = false;
    // Every zone under the point is visited, so the last one in list order becomes current and the
    // listener is told once per hit. grabKey and grabVelocity keep the point's offset from the
    // zone's low key and top velocity for the drag.
    for (ZMSampleZone* z : *sampleZones) {
        if (z == nullptr || !inField(*z) || !zoneRect(*z).pointInsideWithEdges(where)) {
            continue;
        }
        hit = true;
        currentZone = z;
        grabKey = static_cast<int>(pixtokey(where.x)) - z->lowKey;
        grabVelocity = z->highVelocity - static_cast<int>(pixtoVelo(where.y));
        tellListener(0.f);
    }
    // A click on empty grid clears the selection, and the listener is told without a new value.
    if (!hit && currentZone != nullptr) {
        currentZone = nullptr;
        if (listener != nullptr) {
            listener->valueChanged(this);
        }
    }
    setDirty(true);
    // After selection, a scroll control may still take the press; lastPoint is set only when none
    // does.
    for (int i = 0; i < 4; ++i) {
        if (ZMControl* s = scrollControl(i); s != nullptr && s->hitTest(where, buttons)) {
            return s->onMouseDown(where, buttons);
        }
    }
    lastPoint = where;
    return kMouseEventHandled;
}

CMouseEventResult ZMMappingEditor::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventHandled;
}

CMouseEventResult ZMMappingEditor::onMouseMoved(CPoint& where, const long& buttons) {
    lastPoint = where;
    if (currentZone != nullptr && (buttons & kLButton) != 0) {
        ZMSampleZone& z = *currentZone;
        // The grab offsets keep the point at the same spot in the zone while it moves. The key
        // shift is held over the low key, high key and root together, and the velocity shift over
        // both velocities, so no value leaves 0 to 127.
        const int newLow = static_cast<int>(pixtokey(where.x)) - grabKey;
        const int newHigh = static_cast<int>(pixtoVelo(where.y)) + grabVelocity;
        const int dKey = heldShift(newLow - z.lowKey, std::min(z.lowKey, z.rootKey), std::max(z.highKey, z.rootKey));
        const int dVelocity = heldShift(newHigh - z.highVelocity, std::min(z.lowVelocity, z.highVelocity),
                                        std::max(z.lowVelocity, z.highVelocity));
        // The zone changes only when the guard allows it, but the listener is told with value 1
        // either way.
        if (guardBegin()) {
            z.lowKey += dKey;
            z.highKey += dKey;
            z.rootKey += dKey;
            z.lowVelocity += dVelocity;
            z.highVelocity += dVelocity;
        }
        guardEnd();
        tellListener(1.f);
    }
    setDirty(true);
    return kMouseEventHandled;
}

// The span comes from the drag's height in the view: 24 at or above the top, 0 at or below the
// bottom. For example, with height 200 and a point 50 below the top, 50 / 200 * 24 = 6, so the
// span is 18.
int ZMMappingEditor::spanAtDragPosition() const {
    float f = 0.f;
    if (dragPosition.y > size.bottom) {
        f = 24.f;
    } else if (dragPosition.y >= size.top && size.height() > 0) {
        f = static_cast<float>(dragPosition.y - size.top) / static_cast<float>(size.height()) * 24.f;
    }
    return static_cast<int>(24.f - f);
}

void ZMMappingEditor::onDragEnter(CDragContainer* drag, const CPoint& where) {
    if (drag == nullptr) {
        return;
    }
    dragItemCount = static_cast<int>(drag->getCount());
    // Only the first item's type decides whether names are collected and the preview is shown.
    if (drag->getType(0) == CDragContainer::kFile) {
        dragFileNames.clear();
        long itemSize = 0, type = 0;
        for (const void* item = drag->first(itemSize, type); item != nullptr; item = drag->next(itemSize, type)) {
            dragFileNames.push_back(getFileNameWithoutExtension(static_cast<const char*>(item)));
        }
        dragPreview = true;
    }
    // A drop arrives with its entry at the same point and no moves between.
    dragPosition = where;
    dropKey = static_cast<int>(pixtokey(where.x));
    // Layer mode fixes the preview span at 1; otherwise the span comes from the pointer's height.
    dropSpan = layerMode ? 1 : spanAtDragPosition();
    dropLowVelocity = 0;
    dropHighVelocity = 127;
    setDirty(true);
}

void ZMMappingEditor::onDragMove(CDragContainer* drag, const CPoint& where) {
    (void)drag;
    setDirty(true);
    // In layer mode the span stays fixed and only the key follows the pointer.
    if (!layerMode) {
        dragPosition = where;
        dropSpan = spanAtDragPosition();
    }
    dropKey = static_cast<int>(pixtokey(where.x));
}

void ZMMappingEditor::onDragLeave(CDragContainer* drag, const CPoint& where) {
    (void)drag;
    (void)where;
    dragPreview = false;
    setDirty(true);
}

ZMSampleZone* ZMMappingEditor::appendZone(int low, int span, int rootOffset, int lowVelocity, int highVelocity,
                                          const char* path) {
    span = std::clamp(span, 0, kTopKey);
    // With a delta of 0 the shift is zero unless the keys or the root stick out of 0 to 127. For
    // example, low 120, span 12 and root offset 0 give highest 132, down -120 and up -5, so the
    // zone moves to 115 to 127.
    const int shift = heldShift(0, std::min(low, low + rootOffset), std::max(low + span, low + rootOffset));
    low += shift;
    auto* zone = new ZMSampleZone(low, low + span);
    zone->rootKey = low + rootOffset;
    zone->lowVelocity = std::clamp(lowVelocity, 0, kTopKey);
    zone->highVelocity = std::clamp(highVelocity, 0, kTopKey);
    if (path != nullptr) {
        // The sample is loaded before the guard is asked. If the guard refuses, the zone is
        // deleted and nullptr is returned, so callers must handle null.
        zone->sample.load(path);
    }
    const bool held = guardBegin();
    if (held) {
        sampleZones->push_back(zone);
    }
    guardEnd();
    if (!held) {
        delete zone;
        return nullptr;
    }
    return zone;
}

bool ZMMappingEditor::onDrop(CDragContainer* drag, const CPoint& where) {
    (void)where;
    if (drag == nullptr || sampleZones == nullptr) {
        return false;
    }
    // In layer mode every file lands on dropKey with span 0, at velocities 1 to 2 for the first
    // file, 2 to 3 for the next, and so on. Otherwise the files go side by side, span + 1 keys
    // apart, with dropSpan as each zone's width.
    int key = dropKey;
    int span = spanAtDragPosition();
    if (layerMode) {
        dropLowVelocity = 0;
        dropHighVelocity = 1;
        span = 1;
    }
    long itemSize = 0, type = 0;
    const void* item = drag->first(itemSize, type);
    bool firstMade = false;
    for (int i = 0; i < dragItemCount && item != nullptr; ++i) {
        if (layerMode) {
            dropSpan = 0;
            ++dropLowVelocity;
            ++dropHighVelocity;
        }
        // Items of other types make no zone but still advance the key.
        if (type == CDragContainer::kFile) {
            ZMSampleZone* zone =
                appendZone(key, dropSpan, 0, dropLowVelocity, dropHighVelocity, static_cast<const char*>(item));
            // The first zone actually made becomes current.
            if (zone != nullptr && !firstMade) {
                currentZone = zone;
                firstMade = true;
            }
        }
        if (!layerMode) {
            key += span + 1;
        }
        item = drag->next(itemSize, type);
    }
    // The listener is told once, with value 0, for the whole drop.
    tellListener(0.f);
    dragPreview = false;
    setDirty(true);
    return true;
}

bool ZMMappingEditor::onDrop(const std::string* paths, long count, long unused, const CPoint& where,
                             std::vector<ZMSampleZone*>* created) {
    (void)unused;
    if (sampleZones == nullptr || paths == nullptr) {
        return false;
    }
    // Each path makes a zone dropRangeWidth + 1 keys wide, covering every velocity, with its root
    // dropRootOffset above its low key. The zones are placed end to end from the key under where,
    // and a refused zone still takes its place. created collects the zones that were made.
    if (count > 0) {
        int key = static_cast<int>(pixtokey(where.x));
        for (long i = 0; i < count; ++i) {
            ZMSampleZone* zone = appendZone(key, dropRangeWidth, dropRootOffset, 0, 127, paths[i].c_str());
            if (zone != nullptr && created != nullptr) {
                created->push_back(zone);
            }
            key += 1 + dropRangeWidth;
        }
    }
    setDirty(true);
    return true;
}

void ZMMappingEditor::update(CDrawContext* context) {
    // Scroll controls are updated only while the editor is visible, has a zone list and is not
    // already dirty.
    if (!isVisible() || sampleZones == nullptr || dirty) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (ZMControl* s = scrollControl(i); s != nullptr) {
            s->update(context);
        }
    }
}

void ZMMappingEditor::valueChanged(CControl* control) {
    const long t = control != nullptr ? control->getTag() : -1;
    // Tags 0 to 2 belong to the editor's own scroll controls, and any change from them only needs
    // a redraw.
    if (t >= 0 && t <= 2) {
        setDirty(true);
        return;
    }
    ZMMSGBOX("unknown value in patternvaluechanged : val:");
}
