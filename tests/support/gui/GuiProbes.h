#pragma once
// Probes for the library's widget tests: a control that logs what reaches it
// and answers as told, a frame on a test run loop with an image-backed
// platform view, and a probe glyph strip for bitmap fonts whose every pixel
// names its glyph (PicturePixels: id = glyph index, row = strip row).
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "tests/support/ControllableClock.h"
#include "tests/support/PicturePixels.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A control that logs "<name> <event>" and answers clicks as set.
class ProbeControl : public ZMControl {
public:
    ProbeControl(const CRect& r, std::string name, std::vector<std::string>* log, ZMFrame* frame, long tag = 0)
        : ZMControl(r, nullptr, tag, frame),
          name(std::move(name)),
          log(log) {}
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override {
        note("down");
        return downAnswer != kMouseEventNotImplemented ? downAnswer : ZMControl::onMouseDown(where, buttons);
    }
    CMouseEventResult onMouseUp(CPoint&, const long&) override {
        note("up");
        return upAnswer;
    }
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override {
        note("enter");
        return ZMControl::onMouseEntered(where, buttons);
    }
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override {
        note("exit");
        return ZMControl::onMouseExited(where, buttons);
    }
    bool onWheel(const CPoint&, const float&, const long&) override {
        note("wheel");
        return takesWheel;
    }
    long onKeyDown(VstKeyCode&) override {
        note("key");
        return keyAnswer;
    }
    void update(CDrawContext* context) override {
        if (logUpdates) {
            note("update");
        }
        ZMControl::update(context);
    }
    void draw(CDrawContext* context) override {
        note("draw");
        if (fill) {
            context->setFillColor(fillColour);
            context->drawRect(size, kDrawFilled);
        }
    }
    void looseFocus() override {
        note("looseFocus");
        ZMControl::looseFocus();
    }
    bool getPassMouseUp() const override { return passMouseUp; }
    void moveHomeRect(const CRect& r) override { homeRect = r; }
    CRect getHomeRect() const override { return homeRect; }

    void note(const char* event) {
        if (log != nullptr) {
            log->push_back(name + " " + event);
        }
    }

    std::string name;
    std::vector<std::string>* log;
    CMouseEventResult downAnswer = kMouseEventNotImplemented;  // the base's answer
    CMouseEventResult upAnswer = kMouseEventHandled;
    long keyAnswer = -1;
    bool takesWheel = false;
    bool passMouseUp = false;
    bool logUpdates = false;
    bool fill = false;
    CColor fillColour = kRedCColor;
    CRect homeRect;
};

// A container that logs its looseFocus calls and answers looseFocusWanted as told.
class ProbeContainer : public ZMViewContainer {
public:
    ProbeContainer(const CRect& r, std::string name, std::vector<std::string>* log, ZMFrame* frame)
        : ZMViewContainer(r, nullptr, 0, frame),
          name(std::move(name)),
          log(log) {}
    void looseFocus() override {
        if (log != nullptr) {
            log->push_back(name + " looseFocus");
        }
        ZMViewContainer::looseFocus();
    }
    bool looseFocusWanted() override {
        if (!wantsClose) {
            return false;
        }
        return ZMViewContainer::looseFocusWanted();
    }
    void update(CDrawContext* context) override {
        if (log != nullptr && logUpdates) {
            log->push_back(name + " update");
        }
        ZMViewContainer::update(context);
    }
    std::string name;
    std::vector<std::string>* log;
    bool wantsClose = true;
    bool logUpdates = false;
};

// Ends a test pop-up's life: closed when still modal, and released when it
// left the frame's view list (closing takes it out without releasing it).
inline void releasePopUp(ZMFrame* frame, ZMViewContainer* popup) {
    if (frame->modalControl == popup) {
        popup->looseFocus();
    }
    if (!frame->isChild(popup)) {
        popup->forget();
    }
}

// Mouse events sent straight to one view at (x, y), without the frame's
// routing.
inline CMouseEventResult pressView(CView* view, CCoord x, CCoord y, long buttons = kLButton) {
    CPoint p(x, y);
    return view->onMouseDown(p, buttons);
}
inline CMouseEventResult dragView(CView* view, CCoord x, CCoord y, long buttons = kLButton) {
    CPoint p(x, y);
    return view->onMouseMoved(p, buttons);
}
inline CMouseEventResult releaseView(CView* view, CCoord x, CCoord y, long buttons = 0) {
    CPoint p(x, y);
    return view->onMouseUp(p, buttons);
}

// A 400 x 300 frame on a test run loop (clock at startMs), open on an image.
struct FrameRig {
    explicit FrameRig(std::int64_t startMs = 0, CRect rect = CRect(0, 0, 400, 300))
        : loop(startMs * 1000),
          frame(new ZMFrame(rect)),
          view(std::make_unique<HeadlessFrameView>(frame)) {}
    ~FrameRig() {
        view.reset();
        frame->forget();
    }
    // Moves the clock to ms and runs one idle tick.
    void tickAt(std::int64_t ms) {
        loop.clock.set(ms * 1000);
        frame->idle();
    }
    TestRunLoop loop;
    ZMFrame* frame;
    std::unique_ptr<HeadlessFrameView> view;
};

// A glyph strip of 95 cells of cellHeight rows; glyph k is 3 + k % 5 pixels
// wide and every pixel names (k, strip row).
inline int probeGlyphWidth(int k) {
    return 3 + k % 5;
}

struct ProbeGlyphFont {
    explicit ProbeGlyphFont(int cellHeight = 10) {
        const int width = 8, height = cellHeight * ZMPictureFont::kGlyphs;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            const PicturePixel p = encodePicturePixel(y / cellHeight, y);
            for (int x = 0; x < width; ++x) {
                std::uint8_t* o = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                o[0] = p.r;
                o[1] = p.g;
                o[2] = p.b;
                o[3] = 255;
            }
        }
        bitmap = new CBitmap(rgba.data(), width, height);
        font.bitmap = bitmap;
        font.cellHeight = cellHeight;
        for (int k = 0; k < ZMPictureFont::kGlyphs; ++k) {
            font.widths[k] = static_cast<unsigned char>(probeGlyphWidth(k));
        }
    }
    ~ProbeGlyphFont() { bitmap->forget(); }
    ProbeGlyphFont(const ProbeGlyphFont&) = delete;
    ProbeGlyphFont& operator=(const ProbeGlyphFont&) = delete;

    CBitmap* bitmap;
    ZMPictureFont font;
};

}  // namespace testsupport
