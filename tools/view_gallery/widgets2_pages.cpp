// Pages of the grid, range, meter, folder and drag widgets, on pictures
// drawn here with the kit.
#include "Shared/ZMLib/GUI/Widgets/ZMBackgroundImage.h"
#include "Shared/ZMLib/GUI/Widgets/ZMDragImage.h"
#include "Shared/ZMLib/GUI/Widgets/ZMFolderSelector.h"
#include "Shared/ZMLib/GUI/Widgets/ZMLevelMeter.h"
#include "Shared/ZMLib/GUI/Widgets/ZMMinMaxControl.h"
#include "Shared/ZMLib/GUI/Widgets/ZMMouseArea.h"
#include "Shared/ZMLib/GUI/Widgets/ZMRadioMatrix.h"
#include "tools/view_gallery/Gallery.h"

#include <cstdio>

namespace {

// The font is a function-local static, so the pointer given to contexts and widgets stays valid
// after the call returns.
CFontDesc& textFont() {
    static CFontDesc font("NettoOffc", 12);
    return font;
}

constexpr CColor kPanel{30, 33, 38, 255};
constexpr CColor kEdge{90, 94, 102, 255};
constexpr CColor kAccent{236, 204, 120, 255};
constexpr CColor kSoft{120, 150, 190, 255};

// A grid of columns x rows cells of cell x cell pixels, each a rounded key
// with its number; lit draws the selected look.
CBitmap* keyGrid(GalleryStage& stage, int columns, int rows, int cell, bool lit) {
    // The picture is columns × cell by rows × cell. For a 4 × 2 grid of 36-pixel cells that is 144
    // × 72, the matrix's exact size.
    return stage.bitmap(galleryPicture(columns * cell, rows * cell, [&](CDrawContext& c) {
        c.setFont(&textFont());
        for (int r = 0; r < rows; ++r) {
            for (int k = 0; k < columns; ++k) {
                // Each key is inset 2 pixels on every side, so a 36-pixel cell holds a 32 × 32
                // key.
                const CRect key(k * cell + 2, r * cell + 2, (k + 1) * cell - 2, (r + 1) * cell - 2);
                c.setFillColor(lit ? kAccent : kPanel);
                c.setFrameColor(lit ? CColor{255, 240, 200, 255} : kEdge);
                CGraphicsPath* path = c.roundedRect(key, 4, true);
                path->close();
                c.drawGraphicsPath(path, kDrawFilledAndStroked);
                // forget releases the path that roundedRect created, once it has been drawn.
                path->forget();
                char number[16];
                // Cells are numbered row by row from 1. In a 4 × 2 grid, row 1, column 1 reads 6.
                std::snprintf(number, sizeof number, "%d", r * columns + k + 1);
                c.setFontColor(lit ? kPanel : CColor{200, 204, 210, 255});
                c.drawString(number, key, kCenterText);
            }
        }
    }));
}

// ---- ZMRadioMatrix.

void radioPage(GalleryStage& stage) {
    constexpr int kCell = 36;
    CBitmap* off = keyGrid(stage, 4, 2, kCell, false);
    CBitmap* on = keyGrid(stage, 4, 2, kCell, true);
    const auto matrix = [&](CCoord x, float selected) {
        auto* m = stage.add(new ZMRadioMatrix(CRect(x, 26, x + 4 * kCell, 26 + 2 * kCell), nullptr, 0, stage.frame));
        m->setBackground(off);
        // Both pictures share the matrix's size, so a cell's rectangle in one lines up with the
        // same cell in the other.
        m->selectionBitmap = on;
        m->columns = 4;
        m->rows = 2;
        // 8 choices match columns × rows.
        m->choiceCount = 8;
        // The bound value is a 0-based cell index, so 5 picks the key numbered 6 in the caption.
        m->boundValue = &stage.keep<float>(selected);
        return m;
    };
    stage.caption(CRect(10, 6, 160, 20), "4 x 2, cell 6 selected");
    matrix(10, 5.f);
    stage.caption(CRect(170, 6, 330, 20), "cell 1 selected");
    matrix(170, 0.f);
    stage.tick();
}
const GalleryRegistration radioRegistration{"ZMRadioMatrix", 330, 108, radioPage};

// ---- ZMMinMaxControl.

void rangePage(GalleryStage& stage) {
    // The track is 300 × 18, the size of each range control (x 10 to 310, y + 16 to y + 34).
    CBitmap* track = stage.bitmap(galleryPicture(300, 18, [](CDrawContext& c) {
        c.setFillColor(kPanel);
        c.setFrameColor(kEdge);
        c.drawRect(CRect(0, 0, 300, 18), kDrawFilledAndStroked);
    }));
    CBitmap* handle = stage.bitmap(galleryPicture(6, 18, [](CDrawContext& c) {
        c.setFillColor(CColor{235, 237, 240, 255});
        c.drawRect(CRect(0, 0, 6, 18), kDrawFilled);
    }));
    const auto range = [&](CCoord y, const char* text, float lower, float upper) {
        stage.caption(CRect(10, y, 310, y + 14), text);
        auto* r = stage.add(new ZMMinMaxControl(CRect(10, y + 16, 310, y + 34), nullptr, 1, 2, stage.frame));
        r->setBackground(track);
        r->minHandleBitmap = handle;
        r->maxHandleBitmap = handle;
        r->barColour = kSoft;
        r->invertedBarColour = CColor{210, 110, 90, 255};
        r->markerColour = kAccent;
        r->boundMin = &stage.keep<float>(lower);
        r->boundMax = &stage.keep<float>(upper);
        return r;
    };
    range(6, "range 0.2 to 0.8, marker at 0.55", 0.2f, 0.8f)->boundMarker = &stage.keep<float>(0.55f);
    // The lower bound, 0.75, is larger than the upper, 0.3, so the handles start crossed.
    ZMMinMaxControl* crossed = range(46, "crossed in overlap mode: 0.75 over 0.3", 0.75f, 0.3f);
    crossed->overlapMode = true;
    ZMMinMaxControl* stepped = range(86, "8 steps, the lower handle dragged to 0.4 snaps to 0.4375", 0.f, 0.9f);
    stepped->steps = 8;
    // The listener's part: the reported values go back to the bound floats.
    struct WriteBack : CControlListener {
        // The cast holds only because this listener is attached to nothing but the range control
        // below.
        void valueChanged(CControl* c) override {
            auto* r = static_cast<ZMMinMaxControl*>(c);
            *r->boundMin = r->getValue();
            *r->boundMax = r->upperValue;
        }
    };
    // The listener is attached before the pointer events, so the drag's reports reach it.
    stepped->setListener(&stage.keep<WriteBack>());
    // The press falls 2 pixels into the third control's track at y = 110 (its track spans 102 to
    // 120). The release at x = 130 is (130 − 10) / 300 = 0.4 of the width, the value the caption
    // starts from.
    stage.mouseDown(12, 110);
    stage.mouseMove(80, 110);
    stage.mouseMove(130, 110);
    stage.mouseUp(130, 110);
    stage.tick();
}
const GalleryRegistration rangeRegistration{"ZMMinMaxControl", 320, 128, rangePage};

// ---- ZMLevelMeter.

void levelMeterPage(GalleryStage& stage) {
    const float levels[] = {0.f, 0.0625f, 0.3f, 1.f};
    for (int i = 0; i < 4; ++i) {
        // Meters sit 46 pixels apart. Each caption is 36 wide, from x − 6 to x + 30, so its centre
        // x + 12 lines up with the 24-pixel meter's centre.
        const int x = 10 + i * 46;
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(levels[i]));
        stage.caption(CRect(x - 6, 6, x + 30, 20), text, kCenterText);
        CRect r(x, 24, x + 24, 144);
        // The last argument is false for these vertical meters and true for the two horizontal
        // ones below.
        stage.add(new ZMLevelMeter(r, nullptr, 0, stage.frame, &stage.keep<float>(levels[i]), false));
    }
    stage.caption(CRect(200, 6, 400, 20), "horizontal, 0.0625 and 0.5");
    CRect a(200, 30, 400, 46), b(200, 56, 400, 72);
    stage.add(new ZMLevelMeter(a, nullptr, 0, stage.frame, &stage.keep<float>(0.0625f), true));
    stage.add(new ZMLevelMeter(b, nullptr, 0, stage.frame, &stage.keep<float>(0.5f), true));
    stage.tick();
}
const GalleryRegistration levelMeterRegistration{"ZMLevelMeter", 410, 152, levelMeterPage};

// ---- ZMLevelMeterPic.

// A strip of frames LEDs high: frame f lights f segments, green to unity,
// red above.
CBitmap* ledStrip(GalleryStage& stage, int frames, int unity) {
    constexpr int kW = 20, kH = 120;
    return stage.bitmap(galleryPicture(kW, kH * frames, [&](CDrawContext& c) {
        // Integer division: with 20 frames each segment is 120 / 19 = 6 pixels, so even the 19
        // segments of the last frame, 114 pixels, fit in 120.
        const int segment = kH / (frames - 1);
        for (int f = 0; f < frames; ++f) {
            c.setFillColor(kPanel);
            c.drawRect(CRect(0, f * kH, kW, (f + 1) * kH), kDrawFilled);
            // Frame f lights segments 1 to f, counted up from the frame's bottom, so frame 0 is
            // dark.
            for (int s = 1; s <= f; ++s) {
                const CCoord bottom = (f + 1) * kH - (s - 1) * segment;
                // With unity 16, segments 1 to 13 are green, 14 to 16 amber (the last three up to
                // unity) and 17 to 19 red.
                c.setFillColor(s > unity ? CColor{220, 70, 60, 255}
                                         : (s > unity - 3 ? kAccent : CColor{110, 200, 120, 255}));
                c.drawRect(CRect(2, bottom - segment + 1, kW - 2, bottom), kDrawFilled);
            }
        }
    }));
}

void levelMeterPicPage(GalleryStage& stage) {
    // 20 frames of 20 × 120 match the meters' size, and unity 16 here matches unityFrame below.
    CBitmap* strip = ledStrip(stage, 20, 16);
    const float levels[] = {0.1f, 0.5f, 1.f, 2.f};
    for (int i = 0; i < 4; ++i) {
        const int x = 14 + i * 46;
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(levels[i]));
        stage.caption(CRect(x - 10, 6, x + 30, 20), text, kCenterText);
        auto* meter = stage.add(new ZMLevelMeterPic(CRect(x, 24, x + 20, 144), nullptr, 0, stage.frame, strip, 20,
                                                    &stage.keep<float>(levels[i])));
        meter->unityFrame = 16;
    }
    stage.tick();
}
const GalleryRegistration levelMeterPicRegistration{"ZMLevelMeterPic", 200, 152, levelMeterPicPage};

// ---- ZMRegPathVisualizer and ZMFolderSelector.

constexpr const char* kFolder = "/home/ann/Music/Orvane Audio/Stepcairn/Samples/Drums";

void pathPage(GalleryStage& stage) {
    // One long path is shown in three widths, 380, 220 and 110 pixels, in rows 40 pixels apart.
    const int widths[] = {380, 220, 110};
    for (int i = 0; i < 3; ++i) {
        const int y = 6 + i * 40;
        char text[32];
        std::snprintf(text, sizeof text, "%d px", widths[i]);
        stage.caption(CRect(10, y, 200, y + 14), text);
        auto* display = stage.add(
            new ZMRegPathVisualizer(CRect(10, y + 16, 10 + widths[i], y + 34), nullptr, 0, stage.frame, nullptr));
        // The path is set on the display directly, since no preference is passed to it.
        display->prefValue = kFolder;
        display->font = &textFont();
        display->fontSize = 12;
        display->setBackground(stage.bitmap(galleryPicture(widths[i], 18, [](CDrawContext& c) {
            c.setFillColor(kPanel);
            c.drawRect(CRect(0, 0, 2000, 18), kDrawFilled);
        })));
    }
    stage.tick();
}
const GalleryRegistration pathRegistration{"ZMRegPathVisualizer", 400, 128, pathPage};

void folderPage(GalleryStage& stage) {
    stage.caption(CRect(10, 6, 300, 20), "the whole folder path");
    auto* selector = stage.add(new ZMFolderSelector(CRect(10, 24, 390, 42), nullptr, 0, stage.frame, nullptr));
    selector->prefValue = kFolder;
    selector->font = &textFont();
    selector->fontSize = 12;
    selector->setBackground(stage.bitmap(galleryPicture(380, 18, [](CDrawContext& c) {
        c.setFillColor(kPanel);
        c.drawRect(CRect(0, 0, 380, 18), kDrawFilled);
    })));
    stage.tick();
}
const GalleryRegistration folderRegistration{"ZMFolderSelector", 400, 50, folderPage};

// ---- ZMDragImage, ZMBackgroundImage and ZMMouseArea.

CBitmap* padPicture(GalleryStage& stage) {
    // The rounded rect ends at 89 × 59, one pixel inside the 90 × 60 picture, so its stroke is not
    // cut off.
    return stage.bitmap(galleryPicture(90, 60, [](CDrawContext& c) {
        c.setFillColor(kSoft);
        c.setFrameColor(CColor{230, 234, 240, 255});
        CGraphicsPath* path = c.roundedRect(CRect(0, 0, 89, 59), 8, true);
        path->close();
        c.drawGraphicsPath(path, kDrawFilledAndStroked);
        path->forget();
    }));
}

void dragPage(GalleryStage& stage) {
    CBitmap* pad = padPicture(stage);
    stage.caption(CRect(10, 6, 140, 20), "resting, hovered");
    // The view is 90 × 60, the pad picture's size.
    auto* resting = stage.add(new ZMDragImage(CRect(20, 26, 110, 86), nullptr, 0, stage.frame, pad));
    resting->hoverAlpha = 90;
    CPoint over(60, 50);
    // The enter call is made directly on the view, with a point inside it, rather than by a
    // pointer move through the stage.
    resting->onMouseEntered(over, 0);
    stage.caption(CRect(150, 6, 380, 20), "mid-drag by (110, 40), caption on");
    auto* dragged = stage.add(new ZMDragImage(CRect(150, 26, 240, 86), nullptr, 0, stage.frame, pad));
    dragged->caption = "Kick 01";
    dragged->showCaption = true;
    dragged->font = &textFont();
    dragged->fontSize = 12;
    dragged->fontColour = kPanel;
    // The press is inside the second view (150 to 240), and the two moves add up to (110, 40).
    // There is no release, so the page is caught mid-drag.
    stage.mouseDown(190, 50);
    stage.mouseMove(250, 70);
    stage.mouseMove(300, 90);
    stage.tick();
}
const GalleryRegistration dragRegistration{"ZMDragImage", 400, 160, dragPage};

void backgroundPage(GalleryStage& stage) {
    CBitmap* picture = stage.bitmap(galleryPicture(300, 60, [](CDrawContext& c) {
        // 15 stripes, each 20 wide. Red climbs from 60 to 200 and blue falls from 200 to 60; at x
        // = 280 they are 200 and 60, both within a byte.
        for (int x = 0; x < 300; x += 20) {
            c.setFillColor(
                CColor{static_cast<std::uint8_t>(60 + x / 2), 90, static_cast<std::uint8_t>(200 - x / 2), 255});
            c.drawRect(CRect(x, 0, x + 20, 60), kDrawFilled);
        }
    }));
    stage.caption(CRect(10, 6, 300, 20), "the whole picture");
    stage.add(new ZMBackgroundImage(CRect(10, 24, 310, 84), nullptr, 0, stage.frame, picture));
    stage.caption(CRect(10, 92, 300, 106), "from offset (150, 0)");
    // The view is 150 wide, and the source offset of 150 shows the picture's right half.
    stage.add(new ZMBackgroundImage(CRect(10, 110, 160, 170), nullptr, 0, stage.frame, picture))->sourceOffset =
        CPoint(150, 0);
    stage.tick();
}
const GalleryRegistration backgroundRegistration{"ZMBackgroundImage", 320, 178, backgroundPage};

void mouseAreaPage(GalleryStage& stage) {
    // The area draws nothing: the page outlines it and prints what it reported.
    stage.add(new ZMBackgroundImage(CRect(10, 26, 210, 126), nullptr, 0, stage.frame,
                                    stage.bitmap(galleryPicture(200, 100, [](CDrawContext& c) {
                                        c.setFrameColor(kEdge);
                                        c.drawRect(CRect(0, 0, 200, 100), kDrawStroked);
                                    }))));
    // The area shares the outline's rectangle and is added after it, so it lies on top and takes
    // the pointer.
    auto* area = stage.add(new ZMMouseArea(CRect(10, 26, 210, 126), nullptr, 0, stage.frame));
    // Relative to the area's corner (10, 26), the press at (60, 51) is (50, 25) and the move to
    // (200, 200) is (190, 174), as the caption states.
    stage.mouseDown(60, 51, kLButton | kShift);
    stage.mouseMove(200, 200, kLButton | kShift);
    char text[96];
    // The values are read between the move and the release, so they show the state mid-drag.
    std::snprintf(text, sizeof text, "pressed at (50, 25), dragged to (190, 174): x %.2f y %.2f left %.0f shift %.0f",
                  static_cast<double>(area->mouseX), static_cast<double>(area->mouseY),
                  static_cast<double>(area->leftDown), static_cast<double>(area->shiftDown));
    stage.caption(CRect(10, 6, 420, 20), text);
    stage.mouseUp(200, 200);
    stage.tick();
}
const GalleryRegistration mouseAreaRegistration{"ZMMouseArea", 420, 134, mouseAreaPage};

}  // namespace
