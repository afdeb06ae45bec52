#pragma once
// A group of controls drawn once into an image of the container's size and
// shown from it: a child is drawn when it is added and at the first draw,
// later changes of a child do not reach the screen. Children's rects are in
// the container's own coordinates; clicks are handed on in them.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <memory>
#include <vector>

class ZMOffScreenContainer : public ZMControl {
public:
    // [main] The image is the control's size, opaque black.
    ZMOffScreenContainer(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] Deletes every child, first to last, then the image.
    ~ZMOffScreenContainer() override;

    // [main] The children into the image at the first draw, then the image
    // copied at the control's rect.
    void draw(CDrawContext* context) override;
    // [main] The whole image, whatever the update rect.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] where becomes the container's coordinates (the caller's point
    // moves); the first child answer other than 0 counts, else 3.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Every child's hover timing, then the container's own.
    void update(CDrawContext* context) override;

    // [main] Takes the control (owned) and draws it into the image at once.
    virtual void addControls(ZMControl* control);

    std::vector<ZMControl*> children;
    std::unique_ptr<COffscreenContext> offscreen;
    bool childrenDrawn = false;
};
