#pragma once
// A horizontal range selector: a lower and an upper handle on a track, the
// bar between them and an optional marker bar inside the range. Either
// handle can be dragged, or the whole range when it is narrower than the
// track. The lower value is the control's value, the upper one a member;
// the control takes its lower or its upper tag to say which one changed.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMMinMaxControl : public ZMControl {
public:
    // [main] minTag is the tag, maxTag the second tag; no background.
    ZMMinMaxControl(CRect size, CControlListener* listener, int tag, int secondTag, ZMFrame* frame);
    ~ZMMinMaxControl() override = default;

    // [main] Handles, then the bar and the marker, or the inverted bar
    // alone when the handles have crossed in overlap mode.
    void draw(CDrawContext* context) override;
    // [main] Takes a handle, or starts a range drag; a right click opens the menu.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Redraws when a bound value moved (not during a drag), then the
    // hover information.
    void update(CDrawContext* context) override;
    void addMenu(ZMControl* m) override { menu = m; }

    // [main] The x of the lower and the upper handle for handle widths w1, w2.
    CCoord lowerHandleX(CCoord w1, CCoord w2) const;
    CCoord upperHandleX(CCoord w1, CCoord w2) const;
    // [main] Where x lies on the track (0 to 1), quantised to the steps.
    float positionOf(CCoord x) const;
    // [main] p on the grid of steps (0 for the first step); unchanged
    // without steps.
    float quantise(float p) const;

    ZMControl* menu = nullptr;
    CBitmap* minHandleBitmap = nullptr;
    CBitmap* maxHandleBitmap = nullptr;
    CBitmap* barBitmap = nullptr;
    CBitmap* invertedBarBitmap = nullptr;
    CBitmap* markerBitmap = nullptr;
    CColor barColour{255, 0, 0, 255};
    CColor invertedBarColour{0, 255, 0, 255};
    CColor markerColour{255, 255, 255, 255};
    CPoint lastPoint;
    float* boundMin = nullptr;
    float* boundMax = nullptr;
    float* boundMarker = nullptr;
    float upperValue = 1.f;
    float markerValue = -1.f;
    int rangeSteps = 0;
    int maxTag;
    int minTag;
    int barInset = 2;
    int markerInset = 3;
    unsigned char barAlpha = 128;
    unsigned int steps = 0;
    bool overlapMode = false;
    bool pushMode = false;
    bool dragMin = false;
    bool rangeDrag = false;
    bool dragging = false;

private:
    void tell();
    void takeHandle(bool lower);
    void fill(CDrawContext* context, const CRect& rect, const CColor& colour);
};
