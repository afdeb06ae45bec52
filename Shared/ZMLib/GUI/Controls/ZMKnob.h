#pragma once
// The continuous control: a rotary knob or fader drawn from a film strip, a
// handle picture moving along the control, or a plain bar. Dragged
// vertically, horizontally or both; a click can jump to the pointer; the
// wheel steps it; Command-click or a double-click resets it; a right click
// opens an attached menu. It follows an external float at every idle tick,
// raises a touch flag while held and can mark a second value with an overlay.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>

class ZMKnob : public ZMControl {
public:
    // [main] Value range 0 to 1, default 0.5; no background bitmap.
    ZMKnob(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* bitmap, int framePitch,
           int frameCount, float dragSensitivity);
    ~ZMKnob() override = default;

    // [main]
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] The view rect grown by the hover-information controls' rects.
    CRect getSizeDirect() const override;
    // [main] Follows the external value (not during a drag) and the overlay
    // value, ends a wheel touch, then the hover information.
    void update(CDrawContext* context) override;
    void setViewAndMouseSize(const CRect& rect) override { setViewSize(rect); }
    void addMenu(ZMControl* m) override { menu = m; }

    // [main] Style 1: a black box with a white marker at the value's height.
    void drawNativeWheel(CDrawContext* context, const CRect& rect);
    // [main] The fraction shown: the external value in its range (0 for an
    // empty range), else the kit value.
    float shownFraction() const;
    // [main] The strip frame of the shown fraction, within the strip.
    int frameIndex() const;

    CPoint lastMouse;
    ZMControl* menu = nullptr;
    CBitmap* frameBitmap;
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* overlayBitmap = nullptr;
    float* externalValue = nullptr;
    float* overlayValue = nullptr;
    float* touchFlag = nullptr;
    std::int32_t wheelTouchTime = 0;
    std::int64_t touchReleaseAt = -1;
    std::int32_t framePitch;
    std::int32_t frameCount;
    std::int32_t orientation = 0;
    std::int32_t drawMode = 0;
    std::int32_t alpha = 0;
    float lastOverlayValue = 0.f;
    float externalMax = 1.f;
    float externalMin = 0.f;
    float dragSensitivity;
    std::int32_t handleMode = 0;
    std::int64_t menuId = -1;
    std::int32_t dragDirection = 0;
    std::int32_t style = 0;
    bool dragging = false;
    bool springBack = false;
    bool hidden = false;
    bool equalBands = false;
    bool menuAtPoint = true;
    bool horizontalStrip = false;
    bool keepRelative = false;

private:
    void drawPicture(CDrawContext* context, const CRect* clip);
    void drawWithMode(CBitmap* bitmap, CDrawContext* context, const CRect& dest, const CPoint& offset);
    bool overlayAllowed(float& v) const;
    bool absoluteMode() const { return handleMode != 0 && !keepRelative; }
    float pointerValue(const CPoint& where) const;
    void report();
    std::int64_t clock() const;
    std::int64_t hideDelay() const;
};
