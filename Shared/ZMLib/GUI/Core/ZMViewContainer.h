#pragma once
// A control holding child controls at offsets from its own top-left corner.
// Children keep frame coordinates: moving the container moves them. The
// container draws its background and its children, routes mouse, wheel, key
// and drag events to them (clicks topmost first, keys bottom first), gives
// them hover enter and exit events on every idle tick, and can be shown
// modally, closing itself by its modal mode.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"

#include <memory>
#include <vector>

// One child of a container: its offset from the container's top-left.
struct ZMChildRecord {
    ZMControl* control = nullptr;
    CCoord x = 0;
    CCoord y = 0;
    bool owned = true;
};

class ZMViewContainer : public ZMControl {
public:
    using Callback = void (*)(ZMViewContainer* container, void* userData);

    // [main] No background (mode 1), type code 10.
    ZMViewContainer(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] Deletes the owned children, then the offscreen context.
    ~ZMViewContainer() override;

    // ---- Kit and control operations.
    // [main] Background, then the children in list order (first drawn first).
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool isDirty() const override;
    // [main] A dirty container invalidates its whole rect; otherwise the
    // union of its dirty children's rects is invalidated once.
    void invalid() override;
    // [main] Hiding also hides the children's hover information.
    void setVisible(bool state) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    // [main] In the mouseable area, visible and mouse-enabled; with
    // childrenHit only where a child is hit.
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    // [main] Closes the container: the previous modal control comes back,
    // the frame is redrawn whole at the next idle, the container is hidden
    // and leaves the frame's view list (not released).
    void looseFocus() override;
    bool isTypeOf(const char* name) const override;
    // [main] Moves to position (kept inside the frame and written back),
    // shows itself, joins the frame's view list and becomes the modal control.
    void showModal(ZMModalMode mode, CPoint* position = nullptr, long additionalId = -1, CRect* closeRect = nullptr,
                   bool flag = false) override;
    bool isViewContainer() const override { return true; }
    // [main] Hover timing, the children's updates, then (no button held) the
    // children's enter and exit events and the update callback.
    void update(CDrawContext* context) override;
    // [main] The children move with the container's top-left.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setAdditionalID(long id) override { additionalId = id; }
    long getAdditionalID() override { return additionalId; }

    // ---- The container's own operations.
    // [main] Appends an owned child at (x, y) from the top-left; x = -10000
    // keeps its position (offsets 0, 0).
    virtual void addControl(ZMControl* child, int x, int y);
    virtual void addControlCenterX(ZMControl* child, int y);
    virtual void setAllVisible(bool state);
    virtual void setAllDirty(bool state);
    // [main] The first child with the tag moves to p (absolute), keeping its size.
    virtual void setControlPositionAbsolut(CPoint& p, int tag);
    virtual void setNewRelativePosition(CPoint p, int tag);
    // [main] The first child with the tag gets width w and, unless h < 0, height h.
    virtual void setNewWidthHeight(int tag, int w, int h);
    // [main] Closes and answers true; the frame asks before closing a mode-6
    // container on a release outside it.
    virtual bool looseFocusWanted();
    virtual CRect getSizeForClose() const { return size; }

    // [main] Deletes the owned children; no record of a child is kept.
    void removeAll();
    // [main] Forgets the child (not deleted).
    void removeControl(ZMControl* child);
    ZMControl* getFirstControl() const;
    ZMControl* getControlByTag(long tag) const;
    ZMControl* getControlByType(ZMControlTypes type) const;
    ZMChildRecord* getControlPosByTag(int tag);
    bool getRelativeCtrlPos(const ZMControl* child, int& x, int& y) const;
    // [main] The topmost visible child whose hitTest answers, or none.
    ZMControl* getViewAt(const CPoint& where) const;
    ZMControl* getCurrentView() const;
    // [main] Records (x, y) for the child and moves it there.
    void readjustControl(ZMControl* child, long x, long y);
    // [main] Draws through an offscreen context of the frame's size.
    void enableOffscreen();
    void setValueAndSend(float value, float secondary);
    // [main] The children's hover information hides (containers recursively).
    void hideInfos();
    long getNbChildren() const { return static_cast<long>(children.size()); }
    // [main] The child at index (list order), or null outside 0 to getNbChildren() - 1.
    ZMControl* getChild(long index) const {
        return index >= 0 && index < getNbChildren() ? children[static_cast<std::size_t>(index)].control : nullptr;
    }

    Callback showCallback = nullptr;
    void* showUserData = nullptr;
    Callback updateCallback = nullptr;
    void* updateUserData = nullptr;
    ZMControl* mouseDownChild = nullptr;
    ZMControl* hoverChild = nullptr;
    ZMControl* dragChild = nullptr;
    ZMResizableBackground nineSlice;
    std::int32_t modalModeSetting = kZMModalUseCallerMode;
    std::int32_t modalMode = kZMModalUseCallerMode;
    std::int64_t additionalId = -1;
    float* shownFlag = nullptr;
    float secondaryValue = 1.f;
    bool swallowMouseUp = false;
    bool childrenHit = true;

protected:
    void drawBackground(CDrawContext* target, const CRect& area, bool whole);
    void copyOffscreen(CDrawContext* context);
    ZMControl* topmostHit(const CPoint& where) const;
    // Keys go to the children bottom first; the first answer other than -1 counts.
    long offerKey(VstKeyCode& key, bool down);
    void forgetChild(const ZMControl* child);

    std::unique_ptr<COffscreenContext> offscreen;
    std::vector<ZMChildRecord> children;
};
