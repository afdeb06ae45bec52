#pragma once
// An image the user picks up and drags across the editor: it follows the
// mouse and springs back home on release, telling its listener -1 at the
// press, 0 for every move and 1 at the drop. While it rests it can show a
// faint copy of itself under the pointer.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <string>

class ZMDragImage : public ZMControl {
public:
    // [main] The image is not owned; the home rect is size.
    ZMDragImage(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* image);
    ~ZMDragImage() override = default;

    // [main] While dragging the picture (and the caption); resting and
    // hovered the faint picture. Nothing without a picture.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Hover state only: no hover information is armed.
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    void moveHomeRect(const CRect& rect) override { homeRect = rect; }
    CRect getHomeRect() const override { return homeRect; }

    CPoint lastPoint;
    std::string caption;
    CBitmap* image;
    CBitmap* alternateImage = nullptr;
    float alpha = 255.f;
    CRect homeRect;
    int frameOffsetY = 0;
    int hoverAlpha = 0;
    bool hovered = false;
    bool useAlternateImage = false;
    bool dragging = false;
    bool showCaption = false;

private:
    void drawImage(CDrawContext* context, const CRect* clip);
    void tell();
    // Takes rect as the view rect and redraws where the image was and is.
    void moveView(const CRect& rect);
};

// A bitmap, or a part of one, drawn as a background; clicks pass through.
class ZMBackgroundImage : public ZMControl {
public:
    // [main] The bitmap becomes the background (one reference kept).
    ZMBackgroundImage(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* bitmap);
    ~ZMBackgroundImage() override = default;

    // [main] The bitmap from sourceOffset; drawRect only the part in the update rect.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] Not handled: the click goes on to the views beneath.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    CPoint sourceOffset;
};

// An invisible area that reports the mouse over it to its listener as
// positions from 0 to 1 (left to right, top to bottom) and button states,
// while a button is held and, with hover tracking, while the mouse only
// passes over it. The control's value is the x position.
class ZMMouseArea : public ZMControl {
public:
    // [main]
    ZMMouseArea(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMMouseArea() override = default;

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Inside the area: the position and wheelDelta told, then
    // wheelDelta is 0 again.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] With hover tracking: the mouse position, told while it is
    // inside and once more when it leaves; no hover information.
    void update(CDrawContext* context) override;

    float leftDown = 0.f;
    float rightDown = 0.f;
    float mouseX = 0.f;
    float mouseY = 0.f;
    float shiftDown = 0.f;
    float commandDown = 0.f;
    float wheelDelta = 0.f;
    bool clampPosition = true;
    bool tracking = false;
    bool inside = false;
    bool hoverTracking = false;
    bool undoOnLeftOnly = false;

private:
    void takeButtons(long buttons);
    // mouseX and mouseY of the point (0 along an axis of no extent).
    void takePosition(const CPoint& where, bool clamp);
    void tell();
};
