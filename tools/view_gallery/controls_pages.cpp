// Pages of the value widgets: display, image, knob and the two scroll bars,
// on pictures drawn here with the kit.
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tools/view_gallery/Gallery.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The font is a function-local static, so the pointer each display stores through d->font stays
// valid after the page function returns.
CFontDesc& labelFont() {
    static CFontDesc font("NettoOffc", 12);
    return font;
}

constexpr CColor kPanel{30, 33, 38, 255};
constexpr CColor kAccent{236, 204, 120, 255};
constexpr CColor kSoft{120, 150, 190, 255};

// A rounded box the size of r, for a control's background.
CBitmap* box(GalleryStage& stage, CCoord w, CCoord h, CColor fill) {
    // The picture is exactly w by h, and the rounded rectangle ends at w - 1 and h - 1 so its
    // one-pixel frame stays inside the picture; forget releases the path once it has been drawn.
    return stage.bitmap(galleryPicture(static_cast<int>(w), static_cast<int>(h), [&](CDrawContext& c) {
        c.setFillColor(fill);
        c.setFrameColor(CColor{90, 94, 102, 255});
        CGraphicsPath* path = c.roundedRect(CRect(0, 0, w - 1, h - 1), 4, true);
        path->close();
        c.drawGraphicsPath(path, kDrawFilledAndStroked);
        path->forget();
    }));
}

// ---- ZMDisplay.

void displayPage(GalleryStage& stage) {
    // The display is given a text constructor only when text is non-null; each display is 24 px
    // tall, and its background is drawn by box at that same size.
    const auto display = [&](int x, int y, int w, const char* text, bool showValue) {
        auto* d = stage.add(text != nullptr
                                ? new ZMDisplay(CRect(x, y, x + w, y + 24), nullptr, 0, stage.frame, text, showValue)
                                : new ZMDisplay(CRect(x, y, x + w, y + 24), nullptr, 0, stage.frame));
        d->font = &labelFont();
        d->fontSize = 12;
        d->fontColour = CColor{230, 232, 236, 255};
        d->noNineSlice = true;
        d->setBackground(box(stage, w, 24, kPanel));
        d->alignment = 1;
        return d;
    };
    stage.caption(CRect(10, 6, 200, 20), "a text");
    display(10, 22, 180, "Filter Cutoff", false);
    stage.caption(CRect(210, 6, 420, 20), "a value, 3 decimals");
    display(210, 22, 180, nullptr, true)->setValue(0.5f);
    stage.caption(CRect(10, 56, 200, 70), "text and value, left");
    ZMDisplay* mix = display(10, 72, 180, "Mix ", true);
    // The caption calls this display "left", and it sets alignment 0 where the others keep 1.
    mix->alignment = 0;
    mix->textMargins[0] = 8;
    mix->setValue(0.25f);
    stage.caption(CRect(210, 56, 420, 70), "format \"%.0f Hz\"");
    ZMDisplay* hz = display(210, 72, 180, nullptr, true);
    hz->format = "%.0f Hz";
    // The maximum is raised to 20000 before 440 is set, so the value is set against that range and
    // not the default one.
    hz->setMax(20000.f);
    hz->setValue(440.f);
    stage.caption(CRect(10, 106, 200, 120), "two lines");
    // The literal holds a backslash and an n as two characters, not a newline character.
    ZMDisplay* two = display(10, 122, 180, "Slice 3\\nof 16", false);
    // The display grows from 24 to 36 px tall (122 to 158); the background is redrawn at 180 by 36
    // to match, and two lines of 18 px fill that height.
    two->setViewSize(CRect(10, 122, 190, 158));
    two->setBackground(box(stage, 180, 36, kPanel));
    two->lineHeight = 18;
    stage.caption(CRect(210, 106, 420, 120), "dragged up 30 px from 0.2");
    ZMDisplay* dragged = display(210, 122, 180, nullptr, true);
    dragged->precision = 2;
    dragged->setValue(0.2f);
    // The press at y 134 lands inside the display (122 to 146), then two moves of 15 px each take
    // the pointer 30 px up to y 104, where it is released.
    stage.mouseDown(300, 134);
    stage.mouseMove(300, 119);
    stage.mouseMove(300, 104);
    stage.mouseUp(300, 104);
    stage.tick();
}
const GalleryRegistration displayRegistration{"ZMDisplay", 400, 170, displayPage};

// ---- ZMImage.

CBitmap* badge(GalleryStage& stage, CColor ring, CColor centre) {
    // On the 80 px picture the outer disc is inset 4 px (72 px wide) and the centre disc is inset
    // 22 px (36 px wide), so a ring of 18 px shows around the centre.
    return stage.bitmap(galleryPicture(80, 80, [&](CDrawContext& c) {
        c.setFillColor(ring);
        c.drawEllipse(CRect(4, 4, 76, 76), kDrawFilled);
        c.setFillColor(centre);
        c.drawEllipse(CRect(22, 22, 58, 58), kDrawFilled);
    }));
}

void imagePage(GalleryStage& stage) {
    CBitmap* plain = badge(stage, kSoft, kPanel);
    CBitmap* hovered = badge(stage, kAccent, CColor{255, 255, 255, 255});
    stage.caption(CRect(10, 6, 110, 20), "a picture");
    stage.add(new ZMImage(CRect(20, 26, 100, 106), nullptr, 0, stage.frame, plain, hovered));
    stage.caption(CRect(120, 6, 230, 20), "pointer over it");
    auto* over = stage.add(new ZMImage(CRect(130, 26, 210, 106), nullptr, 0, stage.frame, plain, hovered));
    stage.caption(CRect(230, 6, 350, 20), "alpha 96");
    auto* faded = stage.add(new ZMImage(CRect(240, 26, 320, 106), nullptr, 0, stage.frame, plain, hovered));
    faded->alphaBlend = true;
    // A local float would dangle once the page function returns, so the alpha comes from
    // stage.keep.
    faded->externAlpha = &stage.keep<float>(96.f);
    stage.caption(CRect(340, 6, 470, 20), "tiled every 20 px");
    auto* tiled = stage.add(new ZMImage(CRect(350, 26, 470, 106), nullptr, 0, stage.frame, plain, hovered));
    tiled->tileStep = 20;
    // (170, 66) is the centre of the second image: x runs 130 to 210 and y runs 26 to 106.
    CPoint where(170, 66);
    over->onMouseEntered(where, 0);
    stage.tick();
}
const GalleryRegistration imageRegistration{"ZMImage", 480, 116, imagePage};

// ---- ZMKnob.

// A rotary knob strip: frames of size x size, the pointer from 7 to 5 o'clock.
CBitmap* knobStrip(GalleryStage& stage, int size, int frames) {
    // The strip stacks frames vertically, so frame f occupies rows f * size to (f + 1) * size.
    return stage.bitmap(galleryPicture(size, size * frames, [&](CDrawContext& c) {
        for (int f = 0; f < frames; ++f) {
            const double top = static_cast<double>(f * size);
            const CRect r(3, static_cast<CCoord>(top) + 3, size - 3, static_cast<CCoord>(top) + size - 3);
            c.setFillColor(kPanel);
            c.drawEllipse(r, kDrawFilled);
            c.setLineWidth(3);
            c.setFrameColor(CColor{70, 74, 82, 255});
            // The grey track covers 270 degrees, from 135 to 405 (that is, 45 past a full turn).
            c.drawArc(r, 135.f, 405.f, kDrawStroked);
            // The last frame divides by frames - 1, so at least two frames are needed; with 61
            // frames, frame 30 gives 135 + 270 * 30 / 60 = 270, which points straight up.
            const float end = 135.f + 270.f * static_cast<float>(f) / static_cast<float>(frames - 1);
            c.setFrameColor(kAccent);
            // Frame 0 would span 135 to 135, so it draws no accent arc.
            if (f > 0) {
                c.drawArc(r, 135.f, end, kDrawStroked);
            }
            // The pointer runs from the centre at radius size / 2 - 8 (20 px for 56), which keeps
            // it inside the ring inset 3 px from the edges.
            const double a = static_cast<double>(end) * std::numbers::pi / 180.0, radius = size / 2.0 - 8.0;
            const double cx = size / 2.0, cy = top + size / 2.0;
            c.setLineWidth(2);
            c.setFrameColor(CColor{240, 240, 240, 255});
            c.drawLine(
                CPoint(static_cast<CCoord>(cx), static_cast<CCoord>(cy)),
                CPoint(static_cast<CCoord>(cx + radius * std::cos(a)), static_cast<CCoord>(cy + radius * std::sin(a))));
        }
    }));
}

void knobPage(GalleryStage& stage) {
    constexpr int kSize = 56, kFrames = 61;
    CBitmap* strip = knobStrip(stage, kSize, kFrames);
    const float values[] = {0.f, 0.33f, 0.66f, 1.f};
    // The knobs stand 80 px apart, at x 14, 94, 174 and 254, each under a caption giving its
    // value.
    for (int i = 0; i < 4; ++i) {
        const int x = 14 + i * 80;
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(values[i]));
        stage.caption(CRect(x, 6, x + kSize, 20), text, kCenterText);
        auto* knob = stage.add(
            new ZMKnob(CRect(x, 24, x + kSize, 24 + kSize), nullptr, 0, stage.frame, strip, kSize, kFrames, 1.f));
        knob->setValue(values[i]);
    }
    stage.caption(CRect(334, 6, 420, 20), "dragged up", kCenterText);
    auto* dragged = stage.add(
        new ZMKnob(CRect(350, 24, 350 + kSize, 24 + kSize), nullptr, 0, stage.frame, strip, kSize, kFrames, 1.f));
    dragged->setValue(0.1f);
    // The press at (378, 60) hits the knob spanning 350 to 406 and 24 to 80; ten moves of 4 px
    // each, from y 56 to y 20, then carry the pointer 40 px up from 0.1.
    stage.mouseDown(378, 60);
    for (int y = 56; y >= 20; y -= 4) {
        stage.mouseMove(378, y);
    }
    stage.mouseUp(378, 20);
    stage.caption(CRect(430, 6, 480, 20), "style 1", kCenterText);
    // This knob has no strip and zero frames, and is 24 by 56 px; only style and value are set on
    // it.
    auto* wheel = stage.add(new ZMKnob(CRect(440, 24, 464, 80), nullptr, 0, stage.frame, nullptr, 0, 0, 1.f));
    wheel->style = 1;
    wheel->setValue(0.7f);
    stage.tick();
}
const GalleryRegistration knobRegistration{"ZMKnob", 490, 92, knobPage};

// ---- The scroll bars (free: the thumb length is the zoom, a drag moves it).

struct BarSetting {
    // Both scroll-bar pages read these pairs; every case listed holds each value between 0 and 1.
    float zoom, position;
};
// The four cases are: no zoom at the start, half zoom at 0.3, a long thumb at the end, and an
// almost full thumb in the middle.
const BarSetting kBars[] = {{0.f, 0.f}, {0.5f, 0.3f}, {0.8f, 1.f}, {0.95f, 0.5f}};

// A press at from, moves halfway and on to `to`, and the release there.
void drag(GalleryStage& stage, CPoint from, CPoint to) {
    stage.mouseDown(from.x, from.y);
    // Passing through the midpoint gives the control one move in between; for (316, 40) to (316,
    // 100), that move is at y 70.
    stage.mouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    stage.mouseMove(to.x, to.y);
    stage.mouseUp(to.x, to.y);
    stage.tick();
}

void scrollbarYPage(GalleryStage& stage) {
    const auto bar = [&](CCoord x, const BarSetting& b) {
        // Each vertical bar is 16 by 160 px (y 26 to 186) and gets its own kept zoom and position
        // floats.
        auto* made = stage.add(new ZMScrollbarY(CRect(x, 26, x + 16, 186), nullptr, 0, stage.frame,
                                                stage.keep<float>(b.zoom), stage.keep<float>(b.position)));
        made->backgroundColour = kPanel;
        made->thumbColour = kSoft;
        return made;
    };
    for (int i = 0; i < 4; ++i) {
        // The captions sit at x 16, 86, 156 and 226, and each bar is placed 12 px to the right of
        // its caption.
        const int x = 16 + i * 70;
        char text[32];
        std::snprintf(text, sizeof text, "z %.2f p %.1f", static_cast<double>(kBars[i].zoom),
                      static_cast<double>(kBars[i].position));
        stage.caption(CRect(x - 10, 6, x + 60, 20), text);
        bar(x + 12, kBars[i]);
    }
    stage.caption(CRect(286, 6, 380, 20), "dragged down");
    ZMScrollbarY* dragged = bar(308, BarSetting{0.7f, 0.f});
    dragged->thumbColour = kAccent;
    dragged->dragZoom = false;
    // The press at y 40 lies near the top of the bar, where the thumb sits for position 0, and the
    // drag carries it 60 px down.
    drag(stage, CPoint(316, 40), CPoint(316, 100));
}
const GalleryRegistration scrollbarYRegistration{"ZMScrollbarY", 380, 196, scrollbarYPage};

void scrollbarXPage(GalleryStage& stage) {
    // The bar's picture is filled with library colour 11 (transparent by
    // default): the page gives it the panel colour.
    ZMLIB::setZMColor(static_cast<ZMColours>(11), kPanel);
    // Each horizontal bar is 280 by 14 px.
    const auto bar = [&](CCoord y, const BarSetting& b) {
        auto* made = stage.add(new ZMScrollbarX(CRect(10, y, 290, y + 14), nullptr, 0, stage.frame,
                                                stage.keep<float>(b.zoom), stage.keep<float>(b.position)));
        made->backgroundColour = kSoft;
        made->fontColour = CColor{90, 94, 102, 255};
        return made;
    };
    for (int i = 0; i < 4; ++i) {
        // The rows are 40 px apart (y 8, 48, 88, 128), with each bar 16 px below its caption.
        const int y = 8 + i * 40;
        char text[32];
        std::snprintf(text, sizeof text, "zoom %.2f, position %.1f", static_cast<double>(kBars[i].zoom),
                      static_cast<double>(kBars[i].position));
        stage.caption(CRect(10, y, 300, y + 14), text);
        bar(y + 16, kBars[i]);
    }
    stage.caption(CRect(10, 168, 300, 182), "dragged right from 0");
    ZMScrollbarX* dragged = bar(184, BarSetting{0.7f, 0.f});
    dragged->dragZoom = false;
    dragged->backgroundColour = kAccent;
    // The press at x 30 lies near the left end, where the thumb sits for position 0; the drag
    // moves 70 px right, passing x 65.
    drag(stage, CPoint(30, 190), CPoint(100, 190));
}
const GalleryRegistration scrollbarXRegistration{"ZMScrollbarX", 300, 208, scrollbarXPage};

}  // namespace
