#pragma once
// The key and velocity mapping of a multi-sample instrument: each zone of the
// owner's list a rectangle over keys 0 to 127 (across) and velocities 0 to 127
// (upwards). A click selects the last zone under the pointer, a left drag
// moves the selected zone (size and root distance kept), a double click adds
// a one-key zone, and audio files dropped from the desktop become one zone
// each with the file loaded (a file that does not load gives a zone without
// frames, drawn red).
//
// Mapping, single precision with 1/127 taken as 0.007874016, for the area's
// left l, top t, right r and bottom b:
//   keytopix(k) = l + trunc((r - l) x k / 127)
//   velotopix(v) = b - trunc((b - t) x v / 127)
//   pixtokey(x) = trunc((x - l) / (r - l) x 127), pixtoVelo(y) likewise.
// Drags, double clicks and drops keep keys and velocities in 0 to 127.
//
// The field is drawn into one frame-sized off-screen picture kept between
// draws (made again when the frame's size changes) and copied in one step.
// The editor owns its scroll controls, never the zones or their list; an
// owner whose players read the list may give a list guard, run around every
// append and move. Main thread only.
#include "Platform/VSTGUI/CControl.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <memory>
#include <string>
#include <vector>

class ZMSampleZone;
class ZMScrollbarX;
class ZMScrollbarY;
class ZMScrollXY;

// What an owner does to keep its players off the zone list while the editor
// appends or moves zones.
class ZMZoneListGuard {
public:
    virtual ~ZMZoneListGuard() = default;
    // [main] Before a change: true when the players are held off and the
    // change may go ahead. endZoneListEdit follows every call.
    virtual bool beginZoneListEdit() = 0;
    // [main] After the change (or after a refused begin).
    virtual void endZoneListEdit() = 0;
};

class ZMMappingEditor : public ZMControl, public CControlListener {
public:
    static constexpr float kOneBy127 = 0.007874016f;
    // Zone counts from which zones are only outlined.
    static constexpr std::size_t kOutlineOnlyZones = 301;

    // [main] Not compact: a horizontal and a vertical scroll bar and an XY
    // field along the right and bottom edges, the editor their listener.
    ZMMappingEditor(CRect size, CControlListener* listener, int tag, ZMFrame* frame, bool compact);
    // [main] Deletes the scroll controls; the zones stay.
    ~ZMMappingEditor() override;

    // [main] The view and the area; not compact, the scroll controls and the
    // area 14 pixels narrower and 12 lower.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // [main] Also enables or disables the mouse.
    void setVisible(bool state) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Dragged files: a preview of the zones a drop makes, from the
    // key under the pointer, wider the higher the pointer is in the view.
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    // [main] One zone per path from the key under where, dropRangeWidth + 1
    // keys wide, the root dropRootOffset above its low key; created (when
    // given) receives them.
    bool onDrop(const std::string* paths, long count, long unused, const CPoint& where,
                std::vector<ZMSampleZone*>* created);
    bool onDrop(const std::string* paths, long count, long unused, const CPoint& where) {
        return onDrop(paths, count, unused, where, nullptr);
    }
    void update(CDrawContext* context) override;
    // [main] Tags 0 to 2 (the scroll controls) redraw; any other shows a message.
    void valueChanged(CControl* control) override;

    // [main]
    CCoord keytopix(long key) const;
    CCoord velotopix(long velocity) const;
    long pixtokey(long x) const;
    long pixtoVelo(long y) const;

    std::vector<ZMSampleZone*>* sampleZones = nullptr;
    ZMSampleZone* currentZone = nullptr;
    ZMZoneListGuard* listGuard = nullptr;
    CRect area;
    CBitmap* filledZoneBitmap = nullptr;
    CBitmap* currentZoneBitmap = nullptr;
    CColor gridColour{40, 40, 40, 40};
    float xZoom = 0.f;
    float xPosition = 0.f;
    float yZoom = 0.f;
    float yPosition = 0.5f;
    ZMScrollbarX* scrollX = nullptr;
    ZMScrollbarY* scrollY = nullptr;
    ZMScrollXY* scrollXY = nullptr;
    ZMControl* scrollExtra = nullptr;
    bool compact;
    CPoint lastPoint;
    // The grabbed key's distance from the zone's low key, and the zone's
    // high velocity above the grabbed velocity, at the press: a drag keeps
    // them, so a zone moves by whole keys and velocities as the pointer
    // crosses them and not at all while it rests.
    int grabKey = 0;
    int grabVelocity = 0;
    std::vector<std::string> dragFileNames;
    int dragItemCount = 0;
    int dropKey = 0;
    int dropSpan = 0;
    int dropLowVelocity = 0;
    int dropHighVelocity = 127;
    bool dragPreview = false;
    bool layerMode = false;
    CPoint dragPosition;
    int dropRangeWidth = 0;
    int dropRootOffset = 0;

private:
    ZMControl* scrollControl(int i) const;
    // Keys spanned from the stored drag position: 24 at the top, 0 at the bottom.
    int spanAtDragPosition() const;
    void tellListener(float v);
    // A new zone on low ... low + span, root rootOffset above low, kept in
    // 0 to 127 with its size; appended under the guard (deleted when refused).
    ZMSampleZone* appendZone(int low, int span, int rootOffset, int lowVelocity, int highVelocity, const char* path);
    bool guardBegin();
    void guardEnd();
    void drawZoneRect(CDrawContext* context, const ZMSampleZone& zone, bool current, bool decorated);
    void drawDownwards(CDrawContext* context, const std::string& text, CCoord left, CCoord right, CCoord top);
    CRect zoneRect(const ZMSampleZone& zone) const;

    std::unique_ptr<COffscreenContext> offscreen;
};

// [any] The mouse buttons as the editor reads them: none.
long _getMouseButtons();
