#pragma once
// A platform view without a window: the frame draws into an image, the
// invalidated rects, cursors and the pointer are kept for whoever drives it
// (tests and snapshots).
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CFrame.h"

#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class HeadlessFrameView : public IPlatformFrameView {
public:
    // [main] Attaches itself to the frame (which opens) with an image of the
    // frame's size; the frame is not owned and must outlive the view or be
    // detached first.
    explicit HeadlessFrameView(CFrame* frame, const CRect& screen = CRect(0, 0, 1920, 1080));
    // [main] Detaches itself from the frame.
    ~HeadlessFrameView() override;
    HeadlessFrameView(const HeadlessFrameView&) = delete;
    HeadlessFrameView& operator=(const HeadlessFrameView&) = delete;

    // [main] Draws the whole frame into the image (alpha last in memory) and
    // forgets the invalidated rects.
    COffscreenContext& render();
    COffscreenContext& image() { return *context; }
    // [main] render, then the image as a PNG file; false when it cannot be written.
    bool writePNG(const std::string& path);

    // [main] What the frame asked for.
    const std::vector<CRect>& invalidRects() const { return invalidated; }
    void clearInvalidRects() { invalidated.clear(); }
    int cursor() const { return cursorType; }

    // [main] The pointer and buttons the frame is told about.
    void setMouse(const CPoint& where, long buttons) {
        mouse = where;
        mouseKnown = true;
        mouseButtons = buttons;
    }

    void invalidRect(const CRect& rect) override { invalidated.push_back(rect); }
    bool getCurrentMouseLocation(CPoint& where) override;
    long getCurrentMouseButtons() override { return mouseButtons; }
    void setCursor(int type) override { cursorType = type; }
    CRect getScreenSize() override { return screen; }

private:
    CFrame* frame;
    CRect screen;
    std::unique_ptr<COffscreenContext> context;
    std::vector<CRect> invalidated;
    int cursorType = kCursorDefault;
    CPoint mouse;
    bool mouseKnown = false;
    long mouseButtons = 0;
};

}  // namespace VSTGUI
