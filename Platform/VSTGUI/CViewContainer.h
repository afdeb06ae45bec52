#pragma once
// A view holding child views in its own coordinates (a child's rect is
// relative to the container's top-left corner). The last child added is the
// topmost: it draws last and is asked first about clicks.
#include "Platform/VSTGUI/CView.h"

#include <vector>

namespace VSTGUI {

class CViewContainer : public CView {
public:
    // [main]
    explicit CViewContainer(const CRect& size);
    // [main] Releases the reference held on each child.
    ~CViewContainer() override;

    // [main] Appends the view on top and takes over the caller's reference to
    // it. A missing view, or one attached elsewhere, is refused (false).
    virtual bool addView(CView* view);
    // [main] Takes the view out without releasing it: the reference goes back
    // to the caller. False when it is not a child.
    virtual bool removeView(CView* view);
    // [main] Takes every child out and releases them.
    virtual void removeAll();
    bool isChild(const CView* view) const;
    long getNbViews() const { return static_cast<long>(children.size()); }
    CView* getView(long index) const;

    // [main] The topmost visible child whose hitTest answers true at where
    // (container coordinates), or none.
    virtual CView* getViewAt(const CPoint& where) const;

    // [main] The background colour filled behind the children (none while
    // its alpha is 0).
    void setBackgroundColor(const CColor& colour) { backgroundColor = colour; }
    const CColor& getBackgroundColor() const { return backgroundColor; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] A drag goes to the topmost visible child whose hitTest answers
    // at the point: entering and leaving children as the point moves, the
    // drop to the child the drag is over.
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    bool isDirty() const override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isViewContainer() const override { return true; }

    // [main] Converts a point of the parent's coordinates into this container's.
    CPoint toLocal(const CPoint& where) const { return {where.x - size.left, where.y - size.top}; }

protected:
    // The frame every child reports to.
    virtual CFrame* frameForChildren() const { return parentFrame; }
    void drawChildren(CDrawContext* context, const CRect& updateRect);

    std::vector<CView*> children;
    CView* mouseDownView = nullptr;
    CView* dragChild = nullptr;
    CColor backgroundColor = kTransparentCColor;
};

}  // namespace VSTGUI
