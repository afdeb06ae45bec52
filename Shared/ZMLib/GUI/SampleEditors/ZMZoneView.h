#pragma once
// The zones of one zone handler as bars over a strip of key cells: the user
// creates a zone by clicking a free key (or, in single-zone mode, stretches
// the one zone to the key), moves a zone by its middle (or with Ctrl held),
// drags an edge by its end keys (Shift pushes the direct neighbour along),
// deletes with a right or double click, and drops items of drag kind 2000 to
// make zones of their type. Zones are drawn as coloured rectangles or from a
// picture with four frames per row (one-key zone, first, middle, last key).
//
// Key geometry: w = width / keysShown; cell i spans left + trunc(i x w) to
// that plus trunc(w), both ends included, and shows key first + i, first
// being the truncated float keyOffset points to (0 without it). With
// keysShown below 1, or a view of no width or height, the view shows no
// zones and takes no clicks or drops.
//
// New zones and edited edges stay in lowestKey to keyLimit - 1, as whole
// moves do. A drag whose zone left the handler (a preset load clearing it)
// ends at the next event or idle tick.
//
// The view owns neither the handler, the pop-up, the picture nor the
// callbacks. Main thread only.
#include "Platform/VSTGUI/CControl.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>

class ZMZone;
class ZMZoneHandlerInterface;

class ZMZoneView : public ZMControl, public CControlListener {
public:
    // Drag kind of the items a drop may turn into zones.
    static constexpr int kZoneDragKind = 2000;
    // Tags of the controls whose value 1 clears, copies or pastes the zones.
    static constexpr long kClearTag = 10064;
    static constexpr long kCopyTag = 10066;
    static constexpr long kPasteTag = 10067;

    using DrawZoneCallback = void (*)(CDrawContext* context, ZMZone* zone);
    using ZoneOverlayCallback = void (*)(CDrawContext* context, ZMZone* zone, CRect* rect, int firstKey, int keys);

    // [main] The handler may be null (then nothing is drawn or edited).
    ZMZoneView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMZoneHandlerInterface* handler);
    ~ZMZoneView() override = default;

    // [main] The background picture, then the zones.
    void draw(CDrawContext* context) override;
    // [main] Clears the dirty flag and invalidates the view grown by one
    // pixel at the top and the bottom.
    void invalid() override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] 0: keys stop here.
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    // [main] Kind 2000 only: a preview of the zone a drop would make, and
    // with drop set the zone itself (deleted again when the handler refuses it).
    bool dropRequest(void** items, int itemValue, int kind, CPoint& where, bool drop) override;
    // [main] Hover timing, the handler's clean-up and its redraw requests.
    void update(CDrawContext* context) override;
    // [main] Tags 10064, 10066 and 10067 at value 1 (see above).
    void valueChanged(CControl* control) override;

    // [main] Draws the zones, the drag ghost and the drop preview.
    void zonedraw(CDrawContext* context);

    ZMZoneHandlerInterface* handler;
    ZMControl* contextPopup = nullptr;
    DrawZoneCallback drawZoneCallback = nullptr;
    ZoneOverlayCallback zoneOverlayCallback = nullptr;
    ZMZone* dragZone = nullptr;
    CBitmap* zoneBitmap = nullptr;
    CColor lowColour{0, 255, 0, 255};
    CColor highColour{255, 255, 0, 255};
    CColor borderColour{255, 0, 0, 255};
    float* keyOffset = nullptr;
    int dragStartKey = 0;
    int dragKey = 0;
    int grabOffset = 0;
    int previewLow = -1;
    int previewHigh = -1;
    int previewType = 0;
    int keysShown = 48;
    int newZoneType = 0;
    int keyLimit = 128;
    int lowestKey = 0;
    long redrawIdent = 0;
    std::uint8_t bitmapAlpha = 0;
    bool allowDelete = true;
    bool multiZone = true;
    bool moveWhole = false;
    bool lowEdge = false;
    bool pushNeighbours = false;
    bool alwaysPush = false;
    bool drawBorder = true;
    bool doubleClickDeletes = true;

private:
    // Whether the view can show keys at all.
    bool hasKeys() const;
    float keyWidth() const;
    int firstKey() const;
    // The cell under x (0 to keysShown - 1), or -1.
    int cellAt(CCoord x) const;
    bool keyAllowed(int key) const { return key >= lowestKey && key < keyLimit; }
    CMouseEventResult startDrag(ZMZone* zone, int key, long buttons);
    // Ends a drag whose zone is no longer in the handler.
    void dropLostDrag();
    void clearPreview();
    void tellListener(float v);
    void moveEdge(ZMZone* zone, int key);
    bool keysFreeFor(const ZMZone* zone, int from, int to, const ZMZone* allowed) const;
    // The frame of the zone picture in rect, blended with alpha (0 opaque).
    void drawFrame(CDrawContext* context, const CRect& rect, int frameIndex, int alpha);
};
