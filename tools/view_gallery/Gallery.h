#pragma once
// The view gallery: one page per library view class, each a headless frame
// with the view on example data, driven by scripted idle ticks and mouse
// events, written as <Class>.png, and one contact sheet of all pages.
//
// A page lives in the <topic>_pages.cpp file of the views it shows and
// registers itself with one line:
//
//   const GalleryRegistration knobPage{"ZMKnob", 360, 160, buildKnobPage};
//
// where buildKnobPage(GalleryStage& stage) puts views on stage.frame and
// scripts them. Every page starts from the same clock (0 ms), the same seed
// of ZMLIB::randStart and no hover information, so a page draws the same
// bytes on every run; after the build function the stage is drawn once more
// and written out. The library colour table comes back as it was after each
// page.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GalleryStage;

struct GalleryPage {
    std::string name;  // the class shown; the file is <name>.png
    int width;
    int height;
    std::function<void(GalleryStage&)> build;
};

// [main] Adds the page to the gallery (at static initialisation).
struct GalleryRegistration {
    GalleryRegistration(const char* name, int width, int height, std::function<void(GalleryStage&)> build);
};

// [main] The pages registered, sorted by name.
std::vector<GalleryPage> galleryPages();

// A page's frame on an image, its clock and what the page keeps alive.
class GalleryStage {
public:
    // [main] A frame of the page's size, open on a headless view, with the
    // page background; the clock at 0 ms.
    GalleryStage(int width, int height);
    ~GalleryStage();
    GalleryStage(const GalleryStage&) = delete;
    GalleryStage& operator=(const GalleryStage&) = delete;

    // [main] Puts a view on top of the frame (the frame keeps it).
    template <class View>
    View* add(View* view) {
        frame->addView(view);
        return view;
    }
    // [main] Keeps an object (a source, a ring, a model) until the page is
    // written; the views may point at it.
    template <class T, class... Args>
    T& keep(Args&&... args) {
        auto owned = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        kept.push_back(std::move(owned));
        return ref;
    }
    // [main] A kit bitmap the page uses (one reference kept until the end).
    CBitmap* bitmap(CBitmap* made);
    // [main] A text label in the page background colour's contrast.
    void caption(const CRect& rect, const char* text, CHoriTxtAlign align = kLeftText);

    // [main] Idle ticks of 25 ms each, as the editor's timer runs them.
    void tick(int count = 1);
    // [main] Draws the whole frame, as the window would.
    void draw();
    // [main] Mouse events at a frame point.
    void mouseDown(CCoord x, CCoord y, long buttons = kLButton);
    void mouseMove(CCoord x, CCoord y, long buttons = kLButton);
    void mouseUp(CCoord x, CCoord y, long buttons = 0);
    // [main] The pointer over a point without a button, then one tick.
    void hover(CCoord x, CCoord y);

    // [main] Writes what the frame shows now; false when it cannot.
    bool writePNG(const std::string& path);
    // [main] A copy of what the frame shows now.
    CBitmap* snapshot();

    std::int64_t nowMs() const;

    ZMFrame* frame;

private:
    struct Clock;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<VSTGUI::HeadlessFrameView> view;
    std::vector<std::shared_ptr<void>> kept;
    std::vector<CBitmap*> bitmaps;
    // The library colour table as the page found it (a page may set colours).
    std::vector<CColor> libraryColours;
};

// [main] A bitmap of w x h drawn by paint on a transparent image.
CBitmap* galleryPicture(int w, int h, const std::function<void(CDrawContext&)>& paint);

// The page background and the colours the graph pages share.
inline constexpr CColor kGalleryBackground{46, 48, 52, 255};
inline constexpr CColor kGalleryText{220, 222, 226, 255};
