#pragma once
// The kit's view: a rectangle in its parent's coordinates that draws itself,
// answers mouse, wheel and key events and asks its frame to redraw it.
#include "Platform/VST2/VstKeyCode.h"
#include "Platform/VSTGUI/CBaseObject.h"
#include "Platform/VSTGUI/VSTGUIGeometry.h"

namespace VSTGUI {

class CDragContainer;
class CDrawContext;
class CFrame;

// What a mouse handler answers.
enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

class CView : public CBaseObject {
public:
    // [main]
    explicit CView(const CRect& size);
    ~CView() override = default;

    // [main] Draws the view into the context (whose offset is the parent's
    // origin). The base draws nothing.
    virtual void draw(CDrawContext* context) { (void)context; }
    // [main] Draws the part of the view inside updateRect; the base draws it whole.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);

    // [main] Mouse events, the point in the parent's coordinates.
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
    // [main] True when the wheel turn was used.
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    // [main] Keys: 1 when used, -1 to hand the key back.
    virtual long onKeyDown(VstKeyCode& key);
    virtual long onKeyUp(VstKeyCode& key);

    // [main] Dragging over the view, the point in the parent's coordinates:
    // onDrop answers whether the drop was taken (false here).
    virtual bool onDrop(CDragContainer* drag, const CPoint& where) {
        (void)drag;
        (void)where;
        return false;
    }
    virtual void onDragEnter(CDragContainer* drag, const CPoint& where) {
        (void)drag;
        (void)where;
    }
    virtual void onDragLeave(CDragContainer* drag, const CPoint& where) {
        (void)drag;
        (void)where;
    }
    virtual void onDragMove(CDragContainer* drag, const CPoint& where) {
        (void)drag;
        (void)where;
    }

    // [main] True when a click at where belongs to this view: the point lies
    // in the mouseable area (edges excluded) and the view is visible and
    // mouse-enabled.
    virtual bool hitTest(const CPoint& where, const long buttons = -1);

    // [main] Focus.
    virtual void takeFocus() {}
    virtual void looseFocus() {}
    virtual bool wantsFocus() const { return wantsFocusFlag; }
    void setWantsFocus(bool state) { wantsFocusFlag = state; }

    // [main] Redrawing: the dirty flag, and the frame's invalidation of the
    // view's rect (nothing while the view is not attached or hidden).
    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }
    virtual void invalid();
    virtual void invalidRect(CRect rect);

    // [main]
    virtual void setVisible(bool state);
    virtual bool isVisible() const { return visible; }
    virtual void setMouseEnabled(bool state = true) { mouseEnabled = state; }
    virtual bool getMouseEnabled() const { return mouseEnabled; }
    // [main] Whether pictures of the view are drawn leaving out their
    // transparent colour; widgets read it, the kit itself does not.
    virtual void setTransparency(bool state) { transparencyFlag = state; }
    bool getTransparency() const { return transparencyFlag; }

    // [main] The view rect; setViewSize also moves the mouseable area to it.
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    const CRect& getViewSize() const { return size; }
    CRect& getViewSize(CRect& rect) const { return rect = size; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    const CRect& getMouseableArea() const { return mouseableArea; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }

    // [main] Tree membership: attached is called with the parent (a container
    // or the frame) when the view joins an open frame, removed when it leaves.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return attachedFlag; }
    CFrame* getFrame() const { return parentFrame; }
    CView* getParentView() const { return parentView; }
    // [main] The view's parent and frame, set by the container that holds it.
    void setParents(CView* parent, CFrame* frame) {
        parentView = parent;
        parentFrame = frame;
    }

    // [main] The top-left corner of the view's parent in frame coordinates.
    CPoint getParentOrigin() const;

    virtual bool isViewContainer() const { return false; }

    // [main] True when updateRect (the parent's coordinates, as drawRect
    // gets it) shares pixels with the view's rect: drawRect has a part to
    // draw. An empty rect shares none.
    bool checkUpdate(const CRect& updateRect) const { return !updateRect.isEmpty() && updateRect.rectOverlap(size); }

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* parentFrame = nullptr;
    CView* parentView = nullptr;
    bool dirty = false;
    bool visible = true;
    bool mouseEnabled = true;
    bool attachedFlag = false;
    bool wantsFocusFlag = false;
    bool transparencyFlag = false;
};

}  // namespace VSTGUI
