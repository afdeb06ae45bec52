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
