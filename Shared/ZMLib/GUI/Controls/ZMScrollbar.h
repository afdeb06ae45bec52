#pragma once
// Two vertical scroll bars bound to an owner's position (0 start, 1 end) and
// zoom (0: the thumb fills the bar, 1: it is 5 pixels long). Attached to a
// scrolled control, a bar takes its thumb length from that control's
// virtual height and moves only the position; free, the thumb length comes
// from the zoom and a drag changes the position along one axis and the zoom
// along the other. ZMScrollbarX is vertical too when attached; only its
// free mode draws a horizontal thumb.
//
// An attached thumb stays under the pointer while it is dragged: movement
// past either end of the track is not taken until the pointer comes back.
// Attached and without thumb pictures, ZMScrollbarY fills its track with
// backgroundColour and its thumb with thumbColour (white by default);
// ZMScrollbarX draws a white thumb on no track.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>

class ZMScrollbarY : public ZMControl {
public:
    // [main] The floats belong to the owner and must outlive the bar.
    ZMScrollbarY(CRect size, CControlListener* listener, int tag, ZMFrame* frame, float& zoom, float& position);
    ~ZMScrollbarY() override = default;

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;

    // [main] The thumb length of attached mode: the bar's height divided by
    // the scrolled control's virtual-to-view height ratio (at least 1; a
    // control of no height counts 1), at least the three thumb pieces or 15.
    long getScrollBarHeight();
    // [main] The top of the attached thumb at the current position.
    CCoord getThumbTop();

    CColor thumbColour = kWhiteCColor;
    CBitmap* topCap = nullptr;
    CBitmap* middle = nullptr;
    CBitmap* bottomCap = nullptr;
    ZMControl* scrolled = nullptr;
    CPoint lastMouse;
    std::int64_t thumbTop = 0;
    std::int64_t thumbBottom = 0;
    float& zoom;
    float& position;
    bool dragZoom = true;
    bool dragging = false;
};

class ZMScrollbarX : public ZMControl {
public:
    // [main] Colour 10 of the library colours becomes the background and
    // the font colour. zoomMax starts at 1.
    ZMScrollbarX(CRect size, CControlListener* listener, int tag, ZMFrame* frame, float& zoom, float& position);
    ~ZMScrollbarX() override = default;

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;

    // [main] As ZMScrollbarY::getScrollBarHeight.
    long getScrollBarHeight();

    CPoint lastMouse;
    ZMControl* scrolled = nullptr;
    CBitmap* topCap = nullptr;
    CBitmap* middle = nullptr;
    CBitmap* bottomCap = nullptr;
    std::int32_t thumbTop = 0;
    std::int32_t thumbBottom = 0;
    float& zoom;
    float& position;
    float zoomMax = 1.f;
    bool dragZoom = true;
    bool keepDragging = false;
    bool dragging = false;
};
