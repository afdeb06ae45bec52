/*
 * Implements the settings dialog's drag bar, its three-piece opener box and the draw callbacks of
 * its openers and check boxes. The mover stores the target's size and the grab offset on a press,
 * then on each move places the target at the pointer minus that offset, clamped to the frame's
 * view size, until the release clears dragging. The box drawer paints the caps at their own widths
 * and tiles the middle between them. The callbacks have the draw-callback signature of
 * ZMButtonStepcairn; the opener ones go through drawOpenerIconAndText, and the check box one finds
 * the editor through the dialog's frame or the button's.
 */
#include "Stepcairn/Plugin/Editor/ZMSettingsWidgets.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

ZMContainerMover::ZMContainerMover(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

CMouseEventResult ZMContainerMover::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!isVisible() || !mouseableArea.pointInsideWithEdges(where) || target == nullptr)
        return kMouseEventNotHandled;
    // Size and offset are read once on the press, so every move of that drag uses the press-time
    // size of the target.
    const CRect r = target->getSizeDirect();
    targetSize[0] = static_cast<std::int64_t>(r.width());
    targetSize[1] = static_cast<std::int64_t>(r.height());
    // Offset of the pointer inside the target, e.g. a press at (130, 45) on a target whose top
    // left is (100, 40) stores (30, 5), which keeps the grabbed point under the pointer.
    grabOffset[0] = static_cast<std::int64_t>(where.x - r.left);
    grabOffset[1] = static_cast<std::int64_t>(where.y - r.top);
    dragging = true;
    return kMouseEventHandled;
}

CMouseEventResult ZMContainerMover::onMouseMoved(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!dragging || target == nullptr || frame == nullptr)
        return kMouseEventHandled;
    const CRect bounds = frame->getViewSize();
    // Only the right and bottom of the frame's size are read; the left and top limits are 0, as
    // the clamps below use.
    const std::int64_t W = static_cast<std::int64_t>(bounds.right);
    const std::int64_t H = static_cast<std::int64_t>(bounds.bottom);
    const std::int64_t w = targetSize[0];
    const std::int64_t h = targetSize[1];
    std::int64_t left = static_cast<std::int64_t>(where.x) - grabOffset[0];
    std::int64_t top = static_cast<std::int64_t>(where.y) - grabOffset[1];
    // Example: W 800, w 300 and the pointer at x 900 with offset 30 give left 870, which the
    // right-edge clamp turns into 500.
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (left + w > W)
        left = W - w;
    if (top + h > H)
        top = H - h;
    target->setViewSize(CRect(static_cast<CCoord>(left), static_cast<CCoord>(top), static_cast<CCoord>(left + w),
                              static_cast<CCoord>(top + h)));
    // Both are invalidated so the area the target left is repainted as well as where it now is.
    target->invalid();
    frame->invalid();
    return kMouseEventHandled;
}

CMouseEventResult ZMContainerMover::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    dragging = false;
    // Repaints the frame once more on release, whether or not a drag was running.
    if (frame != nullptr)
        frame->invalid();
    return kMouseEventHandled;
}

ZMBoxDrawer::ZMBoxDrawer(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {
    backgroundFlags = 1;
}

void ZMBoxDrawer::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr)
        return;
    // A missing cap counts as zero width, so the tiles then reach that edge of the view.
    const CCoord leftW = leftCap != nullptr ? leftCap->getWidth() : 0;
    const CCoord rightW = rightCap != nullptr ? rightCap->getWidth() : 0;
    if (leftCap != nullptr)
        leftCap->draw(context, CRect(size.left, size.top, size.left + leftW, size.top + leftCap->getHeight()));
    if (rightCap != nullptr)
        rightCap->draw(context, CRect(size.right - rightW, size.top, size.right, size.top + rightCap->getHeight()));
    // A zero-width tile would never advance x, hence the width test.
    if (middleTile != nullptr && middleTile->getWidth() > 0) {
        const CCoord w = middleTile->getWidth();
        const CCoord h = middleTile->getHeight();
        // Tiles run from the left cap's end to the right cap's start and the last one is cut, e.g.
        // 100 pixels between caps with 30-pixel tiles gives three whole tiles and one of 10. Caps
        // and tiles use their own bitmap heights from the view's top.
        const CCoord end = size.right - rightW;
        for (CCoord x = size.left + leftW; x < end; x += w)
            middleTile->draw(context, CRect(x, size.top, x + w < end ? x + w : end, size.top + h));
    }
    setDirty(false);
}

void entryDrawTrackOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                          void* data) {
    (void)data;
    drawOpenerIconAndText(context, rect, pressed, hovered, button, true);
}

void entryDrawZoomOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                         void* data) {
    entryDrawTrackOpener(context, rect, pressed, hovered, button, data);
}

void entryDrawCheckbox(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                       void* data) {
    auto* dialog = static_cast<ZMControl*>(data);
    // The dialog passed as data is asked for the frame first, the button's own frame only without
    // it; without an editor nothing at all is drawn.
    ZMFrame* frame = dialog != nullptr ? dialog->getZMFrame() : button->getZMFrame();
    auto* editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditorBase()) : nullptr;
    if (editor == nullptr)
        return;
    if (CBitmap* box = editor->getBmp(1164)) {
        // Source row: 17 pixels per value, with the hovered frames 34 and the pressed ones 68
        // lower; e.g. value 1 while pressed reads row 85. The box is drawn 17 by 17, 3 pixels
        // below the row's top.
        const CCoord y = static_cast<int>(button->getValue()) * 17 + (pressed ? 68 : hovered ? 34 : 0);
        box->draw(context, CRect(rect.left, rect.top + 3, rect.left + 17, rect.top + 20), CPoint(0, y));
    }
    context->setFont(editor->getFont(1), 16);
    context->setFontColor(pressed ? *getDCOColorPR(3) : hovered ? *getDCOColorMO(3) : *getDCOColor(3));
    // The text starts 26 pixels right of the row's left, past the box, in the editor's font 1 at
    // size 16.
    context->drawString(button->text.c_str(), CRect(rect.left + 26, rect.top + 1, rect.right, rect.top + 20),
                        kLeftText);
}
