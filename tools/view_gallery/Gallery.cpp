// The gallery's pages, stage and program: `view_gallery OUTDIR [PAGE...]`
// writes OUTDIR/<page>.png for every page (or the ones named) and, for a
// whole run, OUTDIR/contact_sheet.png with every page under its name.
#include "tools/view_gallery/Gallery.h"

#include "Platform/OS/OSClock.h"
#include "Platform/OS/OSRunLoop.h"
#include "Platform/VSTGUI/CFontDesc.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Every page starts from this seed of the shared generator.
constexpr std::int32_t kGallerySeed = 1977;

// Built on first use, so a registration made during static initialisation finds it ready. Being a
// map, it hands pages back sorted by name, and a second page registered under a name replaces the
// first.
std::map<std::string, GalleryPage>& registry() {
    static std::map<std::string, GalleryPage> pages;
    return pages;
}

CFontDesc& captionFont() {
    static CFontDesc font("NettoOffc", 11);
    return font;
}

// A line of text on the page.
class Caption : public ZMControl {
public:
    Caption(const CRect& r, ZMFrame* frame, std::string text, CHoriTxtAlign align)
        : ZMControl(r, nullptr, 0, frame),
          text(std::move(text)),
          align(align) {
        // Captions take no mouse input.
        setMouseEnabled(false);
    }
    void draw(CDrawContext* context) override {
        context->setFont(&captionFont());
        context->setFontColor(kGalleryText);
        context->drawString(text.c_str(), size, align);
    }

private:
    std::string text;
    CHoriTxtAlign align;
};

// A clock that moves only when the stage ticks.
class StageClock final : public OSClock {
public:
    // Returns only the stored time; nothing but GalleryStage::tick moves it.
    std::int64_t nowMicroseconds() const override { return now; }
    std::int64_t now = 0;
};

}  // namespace

struct GalleryStage::Clock {
    // Members are built in declaration order, so the clock exists before the loop is built on it.
    // The previous main loop is kept so the destructor can reinstall it.
    Clock() : loop(clock), previous(OSRunLoop::installMain(&loop)) {}
    ~Clock() { OSRunLoop::installMain(previous); }
    StageClock clock;
    OSRunLoop loop;
    OSRunLoop* previous;
};

GalleryRegistration::GalleryRegistration(const char* name, int width, int height,
                                         std::function<void(GalleryStage&)> build) {
    registry()[name] = GalleryPage{name, width, height, std::move(build)};
}

// Returns copies in name order.
std::vector<GalleryPage> galleryPages() {
    std::vector<GalleryPage> pages;
    for (const auto& [name, page] : registry()) {
        pages.push_back(page);
    }
    return pages;
}

// Library colours are saved before any page can change them, so the destructor can put them back.
// The generator is reseeded so each page draws the same random values on every run. The frame is
// created here and released with forget in the destructor.
GalleryStage::GalleryStage(int width, int height) : clock(std::make_unique<Clock>()) {
    for (int i = 0; i < kNumZMColours; ++i) {
        libraryColours.push_back(ZMLIB::getZMColor(static_cast<ZMColours>(i)));
    }
    ZMLIB::randStart = kGallerySeed;
    frame = new ZMFrame(CRect(0, 0, width, height));
    frame->setBackgroundColor(kGalleryBackground);
    frame->suppressInfo = true;
    view = std::make_unique<VSTGUI::HeadlessFrameView>(frame);
}

GalleryStage::~GalleryStage() {
    // The view goes first because it was built on the frame.
    view.reset();
    frame->forget();
    for (CBitmap* b : bitmaps) {
        b->forget();
    }
    // Last kept first: a model may unregister from one kept before it.
    while (!kept.empty()) {
        kept.pop_back();
    }
    for (int i = 0; i < kNumZMColours; ++i) {
        ZMLIB::setZMColor(static_cast<ZMColours>(i), libraryColours[static_cast<std::size_t>(i)]);
    }
}

// The stage takes over one reference to the bitmap and releases it when the stage is destroyed.
CBitmap* GalleryStage::bitmap(CBitmap* made) {
    bitmaps.push_back(made);
    return made;
}

void GalleryStage::caption(const CRect& rect, const char* text, CHoriTxtAlign align) {
    add(new Caption(rect, frame, text, align));
}

std::int64_t GalleryStage::nowMs() const {
    // The clock counts microseconds, so after 4 ticks of 25000 it reads 100000 and this returns
    // 100.
    return clock->clock.now / 1000;
}

void GalleryStage::tick(int count) {
    // Each step advances the clock 25 ms, then runs due run-loop work, then lets the frame idle.
    for (int i = 0; i < count; ++i) {
        clock->clock.now += 25000;
        clock->loop.pump();
        frame->idle();
    }
}

void GalleryStage::draw() {
    view->render();
}

void GalleryStage::mouseDown(CCoord x, CCoord y, long buttons) {
    CPoint p(x, y);
    // The view is given the position and buttons before the frame handles the event.
    view->setMouse(p, buttons);
    frame->onMouseDown(p, buttons);
}

void GalleryStage::mouseMove(CCoord x, CCoord y, long buttons) {
    CPoint p(x, y);
    view->setMouse(p, buttons);
    frame->onMouseMoved(p, buttons);
}

void GalleryStage::mouseUp(CCoord x, CCoord y, long buttons) {
    CPoint p(x, y);
    view->setMouse(p, buttons);
    frame->onMouseUp(p, buttons);
}

void GalleryStage::hover(CCoord x, CCoord y) {
    CPoint p(x, y);
    // A move with no buttons, then a tick of the stage.
    view->setMouse(p, 0);
    frame->onMouseMoved(p, 0);
    tick();
}

bool GalleryStage::writePNG(const std::string& path) {
    // Writes whatever the view last rendered, so draw must be called first, as main does.
    return VSTGUI::writeContextPNG(view->image(), path.c_str());
}

CBitmap* GalleryStage::snapshot() {
    // The caller owns the new bitmap; main releases each one with forget.
    return new CBitmap(view->image());
}

CBitmap* galleryPicture(int w, int h, const std::function<void(CDrawContext&)>& paint) {
    // Starts fully transparent at w by h; the caller owns the returned bitmap.
    COffscreenContext image(nullptr, w, h, kTransparentCColor);
    paint(image);
    return new CBitmap(image);
}

namespace {

struct Shot {
    std::string name;
    CBitmap* picture;
};

// Every page at its own size under its name, shelf by shelf.
bool writeContactSheet(const std::vector<Shot>& shots, const std::string& path) {
    // Pages are placed left to right and wrap to a new shelf when the next one would pass the
    // right edge. With 800x600 pages, the first sits at x 12 and the second at 824; the third at
    // 1636 would end past 1700, so it starts a shelf at y 12 + 618 + 12 = 642.
    constexpr int kSheetWidth = 1700, kGap = 12, kLabel = 18;
    struct Cell {
        int x, y;
    };
    std::vector<Cell> cells;
    int x = kGap, y = kGap, shelf = 0;
    for (const Shot& s : shots) {
        const int w = static_cast<int>(s.picture->getWidth()), h = static_cast<int>(s.picture->getHeight());
        // The x > kGap test keeps a page wider than the sheet on a shelf of its own instead of
        // opening an empty shelf above it.
        if (x + w + kGap > kSheetWidth && x > kGap) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        cells.push_back(Cell{x, y});
        x += w + kGap;
        // A shelf is as tall as its tallest page plus the label strip.
        shelf = std::max(shelf, h + kLabel);
    }
    // The last shelf plus a bottom gap; with no shots the sheet is 24 pixels tall.
    const int height = y + shelf + kGap;
    COffscreenContext sheet(nullptr, kSheetWidth, height, CColor{30, 31, 34, 255});
    CFontDesc font("NettoOffc", 13, kBoldFace);
    sheet.setFont(&font);
    sheet.setFontColor(kGalleryText);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Cell& c = cells[i];
        const CCoord w = shots[i].picture->getWidth(), h = shots[i].picture->getHeight();
        // The name sits in the label strip, 4 pixels short of the picture drawn just below it.
        sheet.drawString(shots[i].name.c_str(), CRect(c.x, c.y, c.x + w, c.y + kLabel - 4), kLeftText);
        shots[i].picture->draw(&sheet, CRect(c.x, c.y + kLabel, c.x + w, c.y + kLabel + h));
    }
    return VSTGUI::writeContextPNG(sheet, path.c_str());
}

}  // namespace

// Exits with 2 on bad usage, 1 if any file could not be written, else 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: view_gallery OUTDIR [PAGE...]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "view_gallery: cannot make %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    // Any names after OUTDIR limit the run to those pages; a name no page has is simply ignored.
    const std::vector<std::string> wanted(argv + 2, argv + argc);
    std::vector<Shot> shots;
    int failed = 0;
    for (const GalleryPage& page : galleryPages()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), page.name) == wanted.end()) {
            continue;
        }
        // A fresh stage per page, destroyed at the end of the loop body, so colours and the main
        // run loop are restored before the next page.
        GalleryStage stage(page.width, page.height);
        page.build(stage);
        stage.draw();
        const std::string path = (out / (page.name + ".png")).string();
        if (!stage.writePNG(path)) {
            std::fprintf(stderr, "view_gallery: cannot write %s\n", path.c_str());
            ++failed;
            // A page whose PNG failed is counted and left off the contact sheet.
            continue;
        }
        shots.push_back(Shot{page.name, stage.snapshot()});
    }
    // The contact sheet is written only for a whole run.
    if (wanted.empty() && !writeContactSheet(shots, (out / "contact_sheet.png").string())) {
        std::fprintf(stderr, "view_gallery: cannot write the contact sheet\n");
        ++failed;
    }
    for (Shot& s : shots) {
        s.picture->forget();
    }
    // Counts pages written, not pages tried.
    std::printf("%zu pages in %s\n", shots.size(), out.c_str());
    return failed == 0 ? 0 : 1;
}
