#pragma once
// The editor window's top view: a kit frame with the widget framework's
// millisecond clock, the in-frame modal control and the event routing its
// modal mode implies, and the idle tick that polls every view and redraws
// what became dirty.
//
// The clock reads the main run loop's clock (monotonic, so a wall clock set
// back cannot stall hover timing) in whole milliseconds.
#include "Platform/VSTGUI/CFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>

class ZMEditorBase;
class ZMPluginBase;
class ZMSystemInfo;

enum ZMWheelAxis : int { kZMWheelAxisX = 0, kZMWheelAxisY = 1 };

class ZMFrame : public CFrame {
public:
    // [main] Stamps the clock. The editor and the plug-in are not owned.
    ZMFrame(const CRect& size, VSTGUIEditorInterface* editor = nullptr, ZMPluginBase* effect = nullptr);
    // [main] Closes up to eight modal controls in the chain, then the kit
    // frame releases its views.
    ~ZMFrame() override;

    // [main] Once per idle tick: stamp the clock, redraw all when asked,
    // update the top-level views (a view whose layer mask has bit 127 set
    // is skipped unless its layer index is 100), invalidate what became
    // dirty, and update a modal control living inside a container.
    void idle();
    // [main] The clock as the run loop reads it, in milliseconds.
    static std::int64_t clockMilliseconds();

    // [main] A modal control that is not a direct child is drawn on top, and
    // the shown hover information among the frame's views above it.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] Routed by the modal control's type and mode; see the source.
    // The pressed control's tip goes first (ZMControl::dismissTips).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] Refused while a view holds the click; otherwise offered from the
    // view under the point downwards until one takes it.
    bool onWheel(const CPoint& where, ZMWheelAxis axis, const float& distance, const long& buttons);
    // [main] The host view's wheel turns: the axis form above.
    bool onWheelAxis(const CPoint& where, int axis, const float& distance, const long& buttons) override {
        return onWheel(where, axis == 0 ? kZMWheelAxisX : kZMWheelAxisY, distance, buttons);
    }
    // [main] The modal control's, or every top-level view's.
    void looseFocus() override;
    // [main] Appends the view on top (one reference); a missing or attached
    // view is refused.
    bool addView(CView* view) override;
    // [main] Takes the view out (see the kit); it stops being hovered.
    bool removeView(CView* view) override;
    void removeAll() override;
    // [main] The topmost top-level view whose mouseable area holds the point
    // (edges included); for a container its topmost hit child, a container
    // with none passed over.
    CView* getViewAt(const CPoint& where, bool deep) const;
    using CFrame::getViewAt;
    // [main] The editor's system information, or none.
    virtual ZMSystemInfo* getSystemInfo();

    // [main] Every top-level view hides its hover information.
    void hideInfos();
    // [main] Appends a view to the view list without the refusal rules
    // (modal modes 1 to 3); attaches it while open.
    void appendDirectly(CView* view);
    // [main] The editor's extra height below the frame (0 without editor base).
    int getEditorExtraHeight() const;
    ZMEditorBase* getEditorBase() const;

    std::int64_t frameClock;
    ZMControl* modalControl = nullptr;
    ZMPluginBase* frameEffect;
    CBitmap* shadowPixel = nullptr;
    void* bitmapTable = nullptr;
    const CFontDesc* defaultFont = nullptr;
    std::int32_t defaultFontSize = 10;
    std::int32_t infoShowDelay = 2;
    std::int32_t infoHideDelay = 5;
    std::int32_t passThrough = 0;
    std::int32_t drawCount = 0;
    bool redrawAll = false;
    bool updateModalOnly = false;
    bool suppressInfo = false;

private:
    // Hover enter and exit for the frame's own controls, those outside any
    // container, as a container gives them to its children; none while a
    // view is modal or a button is held.
    void updateHover();
    CMouseEventResult releaseToMouseDownView(CPoint& where, const long& buttons);
    ZMControl* hoverChild = nullptr;
    bool isDirectChild(const CView* view) const;
};
