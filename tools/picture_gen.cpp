// Draws the editor's pictures into a folder of the build tree:
//
//   picture_gen OUTDIR [ID...]
//
// writes OUTDIR/styled/ (the pictures users see), OUTDIR/identifiable/ (for
// tests: every pixel names its picture and source row) and
// OUTDIR/contact_sheet.png (the first, middle and last frame of every styled
// picture, each read back through the GUI kit as a late bitmap), then
// OUTDIR/stamp. Every row of the editor's picture table becomes one file of
// the format its name gives and of its size. The same program always writes
// the same bytes. Given picture numbers, it draws only those, into both sets,
// and no contact sheet.
//
// Nothing here is a copy of another product's artwork: every picture is drawn
// from simple shapes in the editor's lane colours on a dark panel.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"
#include "Stepcairn/Plugin/Editor/ZMBitmapManifest.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb {
    double r, g, b;
};

constexpr Rgb hex(std::uint32_t c) {
    return Rgb{((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0};
}

const Rgb kPanel = hex(0x1d1d1b);
const Rgb kPanelDark = hex(0x131312);
const Rgb kPanelDeep = hex(0x0c0c0b);
const Rgb kRaised = hex(0x2a2a27);
const Rgb kRim = hex(0x3c3c38);
const Rgb kDim = hex(0x5a5a55);

// Normal, hover and pressed colour of lane 0 Loop, 1 Envelope, 2 Filter,
// 3 FX1, 4 FX2 and 5 Slice.
Rgb laneColour(int lane, int state) {
    const ZMLaneColours& c = kZMLaneColours[std::clamp(lane, 0, 5)];
    const std::uint32_t v = state <= 0 ? c.normal : state == 1 ? c.hover : c.pressed;
    return hex(v);
}

// The general colour (FX1's entry) where a picture names no lane.
constexpr int kGeneralLane = 3;

void setColour(cairo_t* cr, const Rgb& c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void fillRect(cairo_t* cr, double x, double y, double w, double h, const Rgb& c, double alpha = 1.0) {
    setColour(cr, c, alpha);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

// Fills the current path with `under`, then with c at alpha over it, and
// keeps the path: a tinted shape that hides what lies beneath it.
void fillOpaqueTint(cairo_t* cr, const Rgb& c, double alpha, const Rgb& under = kPanel) {
    setColour(cr, under);
    cairo_fill_preserve(cr);
    setColour(cr, c, alpha);
    cairo_fill_preserve(cr);
}

// One frame of a picture: its rect inside the picture and its index.
struct Frame {
    double x, y, w, h;
    int index;
    int count;
    // 0 at the first frame, 1 at the last.
    double position() const { return count > 1 ? static_cast<double>(index) / (count - 1) : 0.0; }
};

bool nameHas(const ZMPictureInfo& info, std::string_view word) {
    return std::string_view(info.name).find(word) != std::string_view::npos;
}

// The lane a frame of a strip shows: the lane its name gives, otherwise one
// lane per frame (six-frame strips start with the Slice lane, as their views
// count "lane + 1"; twelve frames show each lane plain and hovered).
int frameLane(const ZMPictureInfo& info, int frame) {
    // "dco" strips hold one frame per lane whatever their name says.
    if (std::optional<int> lane = zmPictureLane(info); lane && !nameHas(info, "dco"))
        return *lane;
    static constexpr int kSixLanes[] = {5, 0, 1, 2, 3, 4};
    switch (info.frames) {
    case 12:
        return kSixLanes[(frame / 2) % 6];
    case 6:
    case 7:
        return frame < 6 ? kSixLanes[frame] : 5;
    case 2:
        return 5;
    case 1:
        return kGeneralLane;
    default:
        return frame % 5;
    }
}

// The colour state a strip frame stands for: hovered odd frames of a
// twelve-frame strip, the pressed seventh frame of a seven-frame strip and
// the second of two.
int frameState(const ZMPictureInfo& info, int frame) {
    if (info.frames == 12)
        return frame % 2;
    if (info.frames == 7 || info.frames == 2)
        return frame == info.frames - 1 ? 2 : 0;
    return 0;
}

// ---- looks -------------------------------------------------------------

void drawPanel(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, f.y, 0, f.y + f.h);
    cairo_pattern_add_color_stop_rgb(g, 0, kPanel.r, kPanel.g, kPanel.b);
    cairo_pattern_add_color_stop_rgb(g, 1, kPanelDark.r, kPanelDark.g, kPanelDark.b);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, f.x, f.y, f.w, f.h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 1);
    setColour(cr, kRim);
    cairo_rectangle(cr, f.x + 0.5, f.y + 0.5, f.w - 1, f.h - 1);
    cairo_stroke(cr);
    if (f.w == 1024 && f.h == 640 && !nameHas(info, "about")) {
        // The editor's areas: header strip, step grid with its six rows, footer.
        fillRect(cr, 1, 1, 1022, 149, kPanelDeep);
        fillRect(cr, 59, 253, 890, 310, kPanelDark);
        setColour(cr, kRim);
        for (int row = 0; row <= 6; ++row) {
            cairo_move_to(cr, 59, 253.5 + 50 * row + (row == 6 ? -1 : 0));
            cairo_rel_line_to(cr, 890, 0);
        }
        cairo_stroke(cr);
        fillRect(cr, 1, 585, 1022, 54, kPanelDeep);
        if (!nameHas(info, "about")) {
            // A thin lane-coloured rule under the header.
            for (int lane = 0; lane < 6; ++lane)
                fillRect(cr, 1 + lane * 1022.0 / 6, 150, 1022.0 / 6, 2, laneColour(lane, 0));
        }
    }
}

// Text with the same unhinted, grey-antialiased outlines on every machine.
void selectLabelFont(cairo_t* cr, double size) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
}

// DejaVu Sans Bold's capitals stand 0.73 of the size; no label is drawn
// with capitals under 7 pixels.
constexpr double kLabelCap = 0.73;
constexpr double kMinLabelSize = 7.0 / kLabelCap;

// The text of a label at the largest size up to `size` whose ink fits
// maxW x maxH, never smaller than a 7-pixel cap height; centred on (cx, cy)
// in the current colour.
void drawLabel(cairo_t* cr, const std::string& text, double cx, double cy, double maxW, double maxH, double size) {
    size = std::max(size, kMinLabelSize);
    cairo_text_extents_t ext;
    for (;;) {
        selectLabelFont(cr, size);
        cairo_text_extents(cr, text.c_str(), &ext);
        if ((ext.width <= maxW && size * kLabelCap <= maxH) || size <= kMinLabelSize)
            break;
        size = std::max(kMinLabelSize, size - 0.5);
    }
    cairo_move_to(cr, std::round(cx - ext.width / 2 - ext.x_bearing), std::round(cy - ext.height / 2 - ext.y_bearing));
    cairo_show_text(cr, text.c_str());
    cairo_new_path(cr);
}

// A word mark's text for a frame: "A|B" gives A on even frames, B on odd.
std::string frameWord(const ZMPictureInfo& info, int frame) {
    const std::string_view word(info.word);
    const std::size_t bar = word.find('|');
    if (bar == std::string_view::npos)
        return std::string(word);
    return std::string(frame % 2 == 0 ? word.substr(0, bar) : word.substr(bar + 1));
}

// The size of a word in a button-like frame: capitals about half the frame
// high, at most 22 pixels (drawLabel shrinks it to the width).
double wordSize(const Frame& f) {
    return std::min(22.0, f.h * 0.5 / kLabelCap);
}

// A word in a button-like frame.
void drawWord(cairo_t* cr, const std::string& text, const Frame& f) {
    drawLabel(cr, text, f.x + f.w / 2, f.y + f.h / 2, f.w - 8, f.h - 4, wordSize(f));
}

// A step value's label as the step views and the value matrix show it:
// capitals of an 11-pixel cap height where the cell allows, with a clear
// pixel between the label and the cell's rim.
void drawStepLabel(cairo_t* cr, const std::string& text, double x, double y, double w, double h) {
    drawLabel(cr, text, x + w / 2, y + h / 2, w - 10, h - 10, 15);
}

// A die of side `side` centred on (cx, cy) showing five pips.
void drawDieSymbol(cairo_t* cr, double cx, double cy, double side);

// A plain symbol centred on (cx, cy), s half its size, in the current colour.
void drawSymbol(cairo_t* cr, ZMPictureMark mark, double cx, double cy, double s, bool on) {
    constexpr double pi = std::numbers::pi;
    const double line = std::clamp(s / 3, 1.2, 2.5);
    cairo_set_line_width(cr, line);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (mark) {
    case ZMPictureMark::Play:
        cairo_move_to(cr, cx - s * 0.6, cy - s);
        cairo_line_to(cr, cx + s * 0.8, cy);
        cairo_line_to(cr, cx - s * 0.6, cy + s);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case ZMPictureMark::Undo:
    case ZMPictureMark::Redo: {
        // An arc over the top ending in an arrowhead that points down.
        const double d = mark == ZMPictureMark::Undo ? 1 : -1;
        const double r = s * 0.75, ax = cx + d * s * 0.15, ay = cy + s * 0.35;
        if (d > 0)
            cairo_arc_negative(cr, ax, ay, r, 0, -pi);
        else
            cairo_arc(cr, ax, ay, r, pi, 2 * pi);
        cairo_stroke(cr);
        const double tipX = ax - d * r;
        cairo_move_to(cr, tipX - s * 0.5, ay - line / 2);
        cairo_line_to(cr, tipX + s * 0.5, ay - line / 2);
        cairo_line_to(cr, tipX, ay + s * 0.55);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    }
    case ZMPictureMark::Previous:
    case ZMPictureMark::Next: {
        const double d = mark == ZMPictureMark::Next ? 1 : -1;
        cairo_move_to(cr, cx - d * s * 0.55, cy - s * 0.9);
        cairo_line_to(cr, cx + d * s * 0.55, cy);
        cairo_line_to(cr, cx - d * s * 0.55, cy + s * 0.9);
        cairo_stroke(cr);
        break;
    }
    case ZMPictureMark::Gear: {
        // Eight teeth round a wheel with a hole.
        constexpr int kTeeth = 8;
        const double outer = s, inner = s * 0.72;
        for (int k = 0; k < 2 * kTeeth; ++k) {
            const double a0 = pi * k / kTeeth - pi / (2 * kTeeth), a1 = a0 + pi / kTeeth;
            const double r = k % 2 == 0 ? outer : inner;
            if (k == 0)
                cairo_move_to(cr, cx + std::cos(a0) * r, cy + std::sin(a0) * r);
            else
                cairo_line_to(cr, cx + std::cos(a0) * r, cy + std::sin(a0) * r);
            cairo_line_to(cr, cx + std::cos(a1) * r, cy + std::sin(a1) * r);
        }
        cairo_close_path(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, s * 0.32, 0, 2 * pi);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        break;
    }
    case ZMPictureMark::Die:
        drawDieSymbol(cr, cx, cy, 2 * s);
        break;
    case ZMPictureMark::Save:
        // An arrow down into a tray.
        cairo_move_to(cr, cx, cy - s);
        cairo_line_to(cr, cx, cy + s * 0.2);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - s * 0.5, cy - s * 0.1);
        cairo_line_to(cr, cx + s * 0.5, cy - s * 0.1);
        cairo_line_to(cr, cx, cy + s * 0.45);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_move_to(cr, cx - s * 0.85, cy + s * 0.35);
        cairo_line_to(cr, cx - s * 0.85, cy + s * 0.9);
        cairo_line_to(cr, cx + s * 0.85, cy + s * 0.9);
        cairo_line_to(cr, cx + s * 0.85, cy + s * 0.35);
        cairo_stroke(cr);
        break;
    case ZMPictureMark::Open:
        // A folder: a tab on the left of its top edge.
        cairo_move_to(cr, cx - s * 0.9, cy + s * 0.75);
        cairo_line_to(cr, cx - s * 0.9, cy - s * 0.7);
        cairo_line_to(cr, cx - s * 0.25, cy - s * 0.7);
        cairo_line_to(cr, cx - s * 0.05, cy - s * 0.45);
        cairo_line_to(cr, cx + s * 0.9, cy - s * 0.45);
        cairo_line_to(cr, cx + s * 0.9, cy + s * 0.75);
        cairo_close_path(cr);
        cairo_stroke(cr);
        break;
    case ZMPictureMark::Close:
        cairo_move_to(cr, cx - s * 0.7, cy - s * 0.7);
        cairo_line_to(cr, cx + s * 0.7, cy + s * 0.7);
        cairo_move_to(cr, cx + s * 0.7, cy - s * 0.7);
        cairo_line_to(cr, cx - s * 0.7, cy + s * 0.7);
        cairo_stroke(cr);
        break;
    case ZMPictureMark::DropDown:
        cairo_move_to(cr, cx - s, cy - s * 0.5);
        cairo_line_to(cr, cx + s, cy - s * 0.5);
        cairo_line_to(cr, cx, cy + s * 0.55);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case ZMPictureMark::Knob: {
        // A knob's body with its pointer, inside its travel (open at the
        // bottom), lit up to the pointer.
        const double pointer = -0.3 * pi;
        cairo_arc(cr, cx, cy, s * 0.55, 0, 2 * pi);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + std::cos(pointer) * s * 0.55, cy + std::sin(pointer) * s * 0.55);
        cairo_stroke(cr);
        cairo_set_line_width(cr, std::max(1.0, line * 0.6));
        cairo_arc(cr, cx, cy, s, 0.75 * pi, pointer + 2 * pi);
        cairo_stroke(cr);
        break;
    }
    case ZMPictureMark::Follower: {
        // A signal's swings, faint, and the envelope that follows them: it
        // jumps up to each higher peak and falls back slowly.
        static constexpr double kPeaks[] = {0.25, 0.85, 0.65, 1.0, 0.7, 0.45, 0.3, 0.2};
        constexpr int kCount = static_cast<int>(std::size(kPeaks));
        const double left = cx - s * 1.1, pitch = 2.2 * s / (kCount - 1), height = s * 0.8;
        cairo_pattern_t* colour = cairo_pattern_reference(cairo_get_source(cr));
        cairo_push_group(cr);
        cairo_set_source(cr, colour);
        for (int k = 0; k < kCount; ++k) {
            cairo_move_to(cr, left + k * pitch, cy - kPeaks[k] * height);
            cairo_line_to(cr, left + k * pitch, cy + kPeaks[k] * height);
        }
        cairo_set_line_width(cr, std::max(1.0, line * 0.6));
        cairo_stroke(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.45);
        cairo_set_source(cr, colour);
        cairo_pattern_destroy(colour);
        double envelope = 0;
        for (int k = 0; k < kCount; ++k) {
            envelope = std::max(kPeaks[k], envelope * 0.82);
            const double px = left + k * pitch, py = cy - envelope * height - line / 2;
            if (k == 0)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
        }
        cairo_set_line_width(cr, line * 0.8);
        cairo_stroke(cr);
        break;
    }
    case ZMPictureMark::Check:
        if (on) {
            cairo_move_to(cr, cx - s * 0.7, cy);
            cairo_line_to(cr, cx - s * 0.15, cy + s * 0.6);
            cairo_line_to(cr, cx + s * 0.75, cy - s * 0.65);
            cairo_stroke(cr);
        }
        break;
    default:
        break;
    }
    cairo_new_path(cr);
}

// A step value matrix's background: one labelled cell per choice, where the
// matrix's entry rectangles lie (the picture sits 24, 50 into the matrix).
void drawMatrixCells(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    struct Cell {
        double x, y, w, h;
        std::string label;
    };
    std::vector<Cell> cells;
    if (nameHas(info, "slice")) {
        for (int k = 0; k < 16; ++k)
            cells.push_back({40.0 * (k % 4), 40.0 * (k / 4), 40, 40, std::to_string(k + 1)});
        cells.push_back({0, 163, 80, 37, "RANDOM"});
        cells.push_back({80, 163, 77, 37, "OFF"});
    } else {
        for (int k = 0; k < 20; ++k)
            cells.push_back({40.0 * (k % 5), 43.0 * (k / 5), 40, 40, std::to_string(k + 1)});
        for (int j = 0; j < 4; ++j)
            cells.push_back({50.0 * j, 172, 46, 40, std::string("U").append(std::to_string(j + 1))});
        cells.push_back({0, 215, 67, 37, "RND"});
        cells.push_back({67, 215, 66, 37, "TIE"});
        cells.push_back({133, 215, 64, 37, "OFF"});
    }
    const Rgb c = laneColour(zmPictureLane(info).value_or(kGeneralLane), 0);
    for (Cell cell : cells) {
        // The last column and row are narrower than the pitch: keep their
        // outline whole inside the picture.
        cell.w = std::min(cell.w, f.w - cell.x);
        cell.h = std::min(cell.h, f.h - cell.y);
        roundedRect(cr, f.x + cell.x + 3, f.y + cell.y + 3, cell.w - 6, cell.h - 6, 5);
        setColour(cr, c, 0.12);
        cairo_fill_preserve(cr);
        setColour(cr, c, 0.55);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        setColour(cr, c, 0.9);
        drawStepLabel(cr, cell.label, f.x + cell.x, f.y + cell.y, cell.w, cell.h);
    }
}

void drawAbout(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    drawPanel(cr, info, f);
    selectLabelFont(cr, 72);
    const char* name = "Stepcairn";
    cairo_text_extents_t ext;
    cairo_text_extents(cr, name, &ext);
    cairo_move_to(cr, f.x + (f.w - ext.width) / 2 - ext.x_bearing, f.y + 250);
    setColour(cr, laneColour(kGeneralLane, 0));
    cairo_show_text(cr, name);
    // A light plate under the version line, which is drawn in dark text
    // at (399, 475, 519, 509).
    roundedRect(cr, f.x + 387, f.y + 466, 144, 52, 8);
    setColour(cr, Rgb{0.86, 0.85, 0.81});
    cairo_fill(cr);
}

// Nine-slice pieces and tiled lines: the panel face with a light rim along
// the sides the name gives.
void drawTile(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    fillRect(cr, f.x, f.y, f.w, f.h, kPanel);
    bool left = nameHas(info, "left"), right = nameHas(info, "right"), top = nameHas(info, "top"),
         bottom = nameHas(info, "bottom");
    if (!left && !right && !top && !bottom) {
        if (f.h == 1)
            left = right = f.w > 2;
        else
            top = true;
        if (f.h == 1 && f.w <= 2)
            left = true;
    }
    const Rgb rim = nameHas(info, "uds_") ? laneColour(frameLane(info, 0), 0) : kRim;
    if (top)
        fillRect(cr, f.x, f.y, f.w, 1, rim);
    if (bottom)
        fillRect(cr, f.x, f.y + f.h - 1, f.w, 1, rim);
    if (left)
        fillRect(cr, f.x, f.y, 1, f.h, rim);
    if (right)
        fillRect(cr, f.x + f.w - 1, f.y, 1, f.h, rim);
    if (nameHas(info, "divider"))
        fillRect(cr, f.x, f.y + 1, std::max(1.0, f.w - 2), 1, kDim);
}

// The colour of a button frame. Triggers run normal, hover, pressed; a toggle
// strip runs off, on, off hovered, on hovered, off pressed, on pressed.
Rgb buttonColour(int lane, int frame, bool toggle, bool& on) {
    if (!toggle) {
        // Frames past the third (the hover icons' spare frames) repeat the
        // three states dimmed.
        on = frame < 3;
        return laneColour(lane, frame % 3);
    }
    on = frame % 2 == 1;
    const int state = frame / 2;
    if (on)
        return laneColour(lane, state);
    static const Rgb kOff[] = {hex(0x85857e), hex(0xa8a8a0), hex(0xc8c8c0)};
    return kOff[std::clamp(state, 0, 2)];
}

// The mark of a button-like frame in the current colour: its word, its
// lane's name or its symbol.
void drawMark(cairo_t* cr, const ZMPictureInfo& info, const Frame& f, bool on) {
    switch (info.mark) {
    case ZMPictureMark::None:
    case ZMPictureMark::StepValues:
    case ZMPictureMark::Tie:
        return;
    case ZMPictureMark::Word:
        drawWord(cr, frameWord(info, f.index), f);
        return;
    case ZMPictureMark::LaneName: {
        // A name too wide for the frame at the smallest size gives way to
        // its short form.
        static constexpr const char* kShort[] = {"LOOP", "ENV", "FLT", "FX1", "FX2", "SLC"};
        const int lane = frameLane(info, f.index);
        std::string name = zmPictureLaneName(lane);
        selectLabelFont(cr, kMinLabelSize);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, name.c_str(), &ext);
        if (ext.width > f.w - 6)
            name = kShort[lane];
        drawLabel(cr, name, f.x + f.w / 2, f.y + f.h / 2, f.w - 6, f.h - 4, wordSize(f));
        return;
    }
    default:
        break;
    }
    // A symbol fills about three quarters of the frame's shorter side.
    drawSymbol(cr, info.mark, f.x + f.w / 2, f.y + f.h / 2, std::min(f.w, f.h) * 0.36, on);
}

void drawButton(cairo_t* cr, const ZMPictureInfo& info, const Frame& f, bool toggle) {
    const int lane = zmPictureLane(info).value_or(kGeneralLane);
    bool on = false;
    Rgb c = buttonColour(lane, f.index, toggle, on);
    if (info.mark == ZMPictureMark::Word && std::strchr(info.word, '|') != nullptr) {
        // A switch between two modes names the mode in force: both are lit.
        on = true;
        c = laneColour(lane, f.index / 2);
    }
    fillRect(cr, f.x, f.y, f.w, f.h, kPanelDark);
    if (f.w < 10 && f.h > f.w) {
        // A narrow arrow button is its chevron alone: a box would leave it
        // no room.
        setColour(cr, c);
        drawSymbol(cr, info.mark, f.x + f.w / 2, f.y + f.h / 2, f.h * 0.3, on);
        return;
    }
    const double inset = std::min(f.w, f.h) >= 6 ? 1 : 0;
    roundedRect(cr, f.x + inset, f.y + inset, f.w - 2 * inset, f.h - 2 * inset, std::min(f.w, f.h) / 4);
    setColour(cr, c, on ? 0.28 : 0.12);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    setColour(cr, c);
    cairo_stroke(cr);
    setColour(cr, c);
    drawMark(cr, info, f, on);
}

void drawKnob(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    const Rgb c = laneColour(zmPictureLane(info).value_or(kGeneralLane), 0);
    const double cx = f.x + f.w / 2, cy = f.y + f.h / 2, r = std::min(f.w, f.h) / 2 - 3;
    const double a0 = 0.75 * std::numbers::pi, span = 1.5 * std::numbers::pi;
    const double a = a0 + span * f.position();
    const double ring = std::max(2.0, r * 0.16);
    // A dark disc under the ring; the corners stay clear.
    cairo_arc(cr, cx, cy, std::min(r + ring / 2 + 1, std::min(f.w, f.h) / 2), 0, 2 * std::numbers::pi);
    setColour(cr, kPanel);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r * 0.72, 0, 2 * std::numbers::pi);
    setColour(cr, kRaised);
    cairo_fill(cr);
    cairo_set_line_width(cr, ring);
    cairo_arc(cr, cx, cy, r, a0, a0 + span);
    setColour(cr, kRim);
    cairo_stroke(cr);
    if (f.index > 0) {
        cairo_arc(cr, cx, cy, r, a0, a);
        setColour(cr, c);
        cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, cx + std::cos(a) * r * 0.2, cy + std::sin(a) * r * 0.2);
    cairo_line_to(cr, cx + std::cos(a) * r * 0.68, cy + std::sin(a) * r * 0.68);
    setColour(cr, laneColour(5, 0));
    cairo_stroke(cr);
}

// Frame 0 stands for the top value; the cap moves down by one step a frame.
void drawFaderV(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    const Rgb c = laneColour(zmPictureLane(info).value_or(kGeneralLane), 0);
    fillRect(cr, f.x, f.y, f.w, f.h, kPanel);
    const double capH = 6, margin = 3;
    const double travel = f.h - 2 * margin - capH;
    const double capY = f.y + margin + travel * f.position();
    fillRect(cr, f.x + f.w / 2 - 1, f.y + margin, 2, f.h - 2 * margin, kRim);
    fillRect(cr, f.x + f.w / 2 - 1, capY + capH, 2, f.y + f.h - margin - capY - capH, c, 0.8);
    roundedRect(cr, f.x + 2, capY, f.w - 4, capH, 2);
    setColour(cr, laneColour(5, 0));
    cairo_fill(cr);
    fillRect(cr, f.x + 4, capY + capH / 2 - 0.5, f.w - 8, 1, c);
}

// A level bar from the left up to the frame's value, with a cap at its end.
void drawBar(cairo_t* cr, const ZMPictureInfo& info, const Frame& f, bool withCap) {
    const Rgb c = laneColour(zmPictureLane(info).value_or(kGeneralLane), 0);
    fillRect(cr, f.x, f.y, f.w, f.h, kPanelDark);
    const double margin = 1;
    const double inner = f.w - 2 * margin;
    fillRect(cr, f.x + margin, f.y + f.h / 2 - 1, inner, 2, kRim);
    const double capW = withCap ? 3 : 0;
    const double len = (inner - capW) * f.position();
    fillRect(cr, f.x + margin, f.y + 2, len, f.h - 4, c, withCap ? 0.55 : 1.0);
    if (withCap) {
        const double capX = f.x + margin + len;
        roundedRect(cr, capX, f.y + 1, 3, f.h - 2, 1);
        setColour(cr, laneColour(5, 0));
        cairo_fill(cr);
    }
}

// Pip places of a die with n pips (1 to 8), in units of a third of its side.
void drawPips(cairo_t* cr, int n, double x, double y, double side) {
    static const std::vector<std::vector<std::pair<double, double>>> kPips = {
        {{1, 1}},
        {{0, 0}, {2, 2}},
        {{0, 0}, {1, 1}, {2, 2}},
        {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
        {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}},
        {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {2, 2}},
        {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
    };
    const auto& pips = kPips[std::clamp(n, 1, 8) - 1];
    const double cell = side / 3, r = std::max(0.8, cell * 0.28);
    for (const auto& [px, py] : pips) {
        cairo_arc(cr, x + cell * (px + 0.5), y + cell * (py + 0.5), r, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
}

void drawDieSymbol(cairo_t* cr, double cx, double cy, double side) {
    const double x = cx - side / 2, y = cy - side / 2;
    roundedRect(cr, x, y, side, side, side / 5);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    drawPips(cr, 5, x + 1, y + 1, side - 2);
}

int diceCount(const ZMPictureInfo& info) {
    const char* at = std::strstr(info.name, "dice");
    return at != nullptr && at[4] >= '1' && at[4] <= '8' ? at[4] - '0' : 1;
}

void drawDice(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    const int lane = zmPictureLane(info).value_or(kGeneralLane);
    // Three frames: normal, hover, pressed; five: the toggle layout's first five.
    bool on = false;
    const Rgb c = buttonColour(lane, f.index, info.frames != 3, on);
    const double side = std::min(f.w, f.h) - 2;
    const double x = f.x + (f.w - side) / 2, y = f.y + (f.h - side) / 2;
    roundedRect(cr, x, y, side, side, side / 5);
    fillOpaqueTint(cr, c, on ? 0.3 : 0.12, kPanelDark);
    setColour(cr, c);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    drawPips(cr, diceCount(info), x + 1, y + 1, side - 2);
}

int curveNumber(const ZMPictureInfo& info) {
    // "uds_motion_<lane>_NN_..."
    std::string_view name(info.name);
    const std::size_t at = name.find('_', std::string_view("uds_motion_").size());
    if (at == std::string_view::npos || at + 2 >= name.size())
        return 1;
    return (name[at + 1] - '0') * 10 + (name[at + 2] - '0');
}

// Curve m drawn as the curve view reads it. A unipolar frame d (0 to 54)
// rises d rows from the bottom row; frame 55 + e falls e rows from the top.
// A bipolar frame of 110 rows holds the curve around row 54: frames 0 to 54
// swing by k rows, frames 55 to 109 by k rows the other way.
void drawCurve(cairo_t* cr, const ZMPictureInfo& info, const Frame& f, bool bipolar) {
    const int lane = zmPictureLane(info).value_or(kGeneralLane);
    const int m = std::clamp(curveNumber(info), 1, 20);
    const float* data = getMotionData(m - 1);
    fillRect(cr, f.x, f.y, f.w, f.h, kPanelDeep);
    setColour(cr, kPanelDark);
    for (double gx = f.x + 8.5; gx < f.x + f.w; gx += 17) {
        cairo_move_to(cr, gx, f.y);
        cairo_line_to(cr, gx, f.y + f.h);
    }
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    double base = 0, depth = 0;
    if (bipolar) {
        base = 54.5;
        depth = f.index < 55 ? -f.index : (f.index - 55);
    } else if (f.index < 55) {
        base = 54.5;
        depth = -f.index;
    } else {
        base = 0.5;
        depth = f.index - 55;
    }
    const int points = static_cast<int>(f.w);
    for (int i = 0; i < points; ++i) {
        const double t = static_cast<double>(i) / (points - 1);
        const int p = std::min(511, static_cast<int>(t * 511));
        const double v = data != nullptr ? data[p] : t;
        const double y = f.y + base + depth * v;
        if (i == 0)
            cairo_move_to(cr, f.x + i + 0.5, y);
        else
            cairo_line_to(cr, f.x + i + 0.5, y);
    }
    cairo_set_line_width(cr, 1.5);
    setColour(cr, laneColour(lane, 0));
    cairo_stroke(cr);
}

// ---- motion picker

// Where the picker's entries lie in a frame of its picture, which it shows
// 24, 50 into itself: motion curve k (0 to 19) in a 37-pixel square at
// (40 (k mod 5), 40 (k div 5)); the static value, the envelope follower and
// random in 64 x 37 cells along the bottom. The mark of the chosen entry
// covers the same square or cell.
struct EntryCell {
    double x, y, w, h;
};

EntryCell motionCurveCell(int k) {
    return {40.0 * (k % 5), 40.0 * (k / 5), 37, 37};
}

constexpr EntryCell kMotionOtherCells[] = {{0, 163, 64, 37}, {67, 163, 64, 37}, {133, 163, 64, 37}};
constexpr ZMPictureMark kMotionOtherMarks[] = {ZMPictureMark::Knob, ZMPictureMark::Follower, ZMPictureMark::Die};

// An entry's face: a rounded cell tinted in the lane's colour, brighter and
// ringed more strongly when it is the chosen one.
void drawMotionFace(cairo_t* cr, int lane, const EntryCell& c, bool chosen) {
    roundedRect(cr, c.x + 1, c.y + 1, c.w - 2, c.h - 2, 5);
    fillOpaqueTint(cr, laneColour(lane, 0), chosen ? 0.32 : 0.1, kPanelDeep);
    setColour(cr, laneColour(lane, chosen ? 2 : 0), chosen ? 1.0 : 0.5);
    cairo_set_line_width(cr, chosen ? 2 : 1);
    cairo_stroke(cr);
}

// Motion curve `curve` (0 to 19) plotted in an entry's cell as an effect
// run reads it: a unipolar curve from its start value at the bottom to its
// end value at the top, a bipolar one around a middle line by its depth.
void drawMotionPlot(cairo_t* cr, int curve, int lane, const EntryCell& c, bool chosen) {
    const double left = c.x + 6, right = c.x + c.w - 6, top = c.y + 7, bottom = c.y + c.h - 7;
    const bool bipolar = isMotionBipolar(curve);
    const double zero = bipolar ? (top + bottom) / 2 : bottom;
    const double scale = bipolar ? (bottom - top) / 2 : bottom - top;
    setColour(cr, laneColour(lane, 0), 0.35);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, left, std::round(zero) + 0.5);
    cairo_line_to(cr, right, std::round(zero) + 0.5);
    cairo_stroke(cr);
    // Four samples a pixel draw a step as the upright it is.
    const int samples = static_cast<int>((right - left) * 4);
    for (int i = 0; i <= samples; ++i) {
        const double p = static_cast<double>(i) / samples;
        const double v = std::clamp<double>(motionCurveAt(curve, p), bipolar ? -1.0 : 0.0, 1.0);
        if (i == 0)
            cairo_move_to(cr, left + p * (right - left), zero - v * scale);
        else
            cairo_line_to(cr, left + p * (right - left), zero - v * scale);
    }
    setColour(cr, laneColour(lane, chosen ? 2 : 0));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
}

// The symbol of the static value, the follower or random in its cell.
void drawMotionSymbol(cairo_t* cr, ZMPictureMark mark, int lane, const EntryCell& c, bool chosen) {
    setColour(cr, laneColour(lane, chosen ? 2 : 0));
    drawSymbol(cr, mark, c.x + c.w / 2, c.y + c.h / 2, c.h * 0.32, true);
}

// One frame per lane: every entry the picker offers.
void drawMotionPicker(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    const int lane = frameLane(info, f.index);
    auto at = [&f](EntryCell c) { return EntryCell{f.x + c.x, f.y + c.y, c.w, c.h}; };
    for (int k = 0; k < kNumMotionCurves; ++k) {
        const EntryCell c = at(motionCurveCell(k));
        drawMotionFace(cr, lane, c, false);
        drawMotionPlot(cr, k, lane, c, false);
    }
    for (std::size_t j = 0; j < std::size(kMotionOtherCells); ++j) {
        const EntryCell c = at(kMotionOtherCells[j]);
        drawMotionFace(cr, lane, c, false);
        drawMotionSymbol(cr, kMotionOtherMarks[j], lane, c, false);
    }
}

// The chosen entry's mark: a curve strip holds curve n in frame n, the
// others their symbol in one frame per lane.
void drawMotionMark(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    const int lane = frameLane(info, f.index);
    const EntryCell c{f.x, f.y, f.w, f.h};
    drawMotionFace(cr, lane, c, true);
    if (info.mark == ZMPictureMark::CurvePlot)
        drawMotionPlot(cr, std::min(f.index, kNumMotionCurves - 1), lane, c, true);
    else
        drawMotionSymbol(cr, info.mark, lane, c, true);
}

// ---- marks over other pictures

// The mark of the entry under the pointer: a ring in the lane's colour and
// a faint tint inside, through which the entry stays readable.
void drawHoverMark(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    const Rgb c = laneColour(frameLane(info, f.index), frameState(info, f.index));
    roundedRect(cr, f.x + 1, f.y + 1, f.w - 2, f.h - 2, 6);
    setColour(cr, c, 0.14);
    cairo_fill_preserve(cr);
    setColour(cr, c);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// A piece of a scroll bar's thumb, which the bar draws 5 pixels wide from
// the piece's left edge over its track: a light body, rounded at the caps,
// with a dark groove down its middle to grip.
void drawScrollThumb(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    constexpr double kWidth = 5;
    const bool top = nameHas(info, "top"), bottom = nameHas(info, "bottom");
    // Open ends run on past the piece, so that the pieces join straight.
    const double y0 = top ? f.y + 0.5 : f.y - 4, y1 = bottom ? f.y + f.h - 0.5 : f.y + f.h + 4;
    roundedRect(cr, f.x + 0.5, y0, kWidth - 1, y1 - y0, 2);
    setColour(cr, hex(0xa8a8a0));
    cairo_fill_preserve(cr);
    setColour(cr, hex(0xd8d8d0));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double g0 = top ? f.y + 3 : f.y, g1 = bottom ? f.y + f.h - 3 : f.y + f.h;
    fillRect(cr, f.x + 2, g0, 1, g1 - g0, kDim);
}

void drawLaneStrip(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    const Rgb c = laneColour(frameLane(info, f.index), frameState(info, f.index));
    // The tie pieces lie on a lane's row as step cells do: clear outside
    // their shape.
    const bool tie = info.mark == ZMPictureMark::Tie;
    if (!tie)
        fillRect(cr, f.x, f.y, f.w, f.h, kPanel);
    if (f.w < 6 || f.h < 6) {
        // A line or a small block: the colour with a dark dash every sixth pixel.
        fillRect(cr, f.x, f.y, f.w, f.h, c, 0.85);
        for (double x = f.x + 5; x < f.x + f.w; x += 6)
            fillRect(cr, x, f.y, 1, f.h, kPanelDeep);
        if (f.w < 6)
            fillRect(cr, f.x, f.y, 1, 1, kPanelDeep);
        return;
    }
    roundedRect(cr, f.x + 1, f.y + 1, f.w - 2, f.h - 2, std::min(6.0, std::min(f.w, f.h) / 4));
    if (tie) {
        fillOpaqueTint(cr, c, 0.16);
    } else {
        setColour(cr, c, 0.16);
        cairo_fill_preserve(cr);
    }
    cairo_set_line_width(cr, 1);
    setColour(cr, c);
    cairo_stroke(cr);
    setColour(cr, c);
    if (info.mark == ZMPictureMark::Word) {
        drawStepLabel(cr, frameWord(info, f.index), f.x, f.y, f.w, f.h);
    } else if (info.mark == ZMPictureMark::LaneName) {
        // The row background: the lane's name where the rows are dragged.
        drawLabel(cr, zmPictureLaneName(frameLane(info, f.index)), f.x + 44, f.y + f.h / 2, 76, 14, 14);
    } else if (info.mark == ZMPictureMark::Tie
               && (nameHas(info, "element_b") || nameHas(info, "element_d") || nameHas(info, "element_e"))) {
        // The bodies say what they are; the joints between them stay plain.
        drawStepLabel(cr, "TIE", f.x, f.y, f.w, f.h);
    }
    if (nameHas(info, "pfeil")) {
        setColour(cr, c);
        cairo_move_to(cr, f.x + 4, f.y + 3);
        cairo_line_to(cr, f.x + f.w - 4, f.y + f.h / 2);
        cairo_line_to(cr, f.x + 4, f.y + f.h - 3);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// One mark per frame with the label of the step value it stands for
// (frame n is value n + 1).
void drawObjectStrip(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    const std::optional<int> lane = zmPictureLane(info);
    const Rgb c = laneColour(lane.value_or(kGeneralLane), nameHas(info, "warning") ? 2 : 0);
    roundedRect(cr, f.x + 2, f.y + 2, f.w - 4, f.h - 4, 5);
    fillOpaqueTint(cr, c, 0.22);
    setColour(cr, c);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    drawStepLabel(cr, zmStepValueLabel(lane == 5, f.index + 1), f.x, f.y, f.w, f.h);
}

void drawOverlay(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    if (nameHas(info, "abdunklung")) {
        // The darkening behind dialogs: darker towards the edges.
        cairo_pattern_t* g = cairo_pattern_create_radial(f.x + f.w / 2, f.y + f.h / 2, 40, f.x + f.w / 2, f.y + f.h / 2,
                                                         std::max(f.w, f.h) / 1.4);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.5);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.75);
        cairo_set_source(cr, g);
        cairo_rectangle(cr, f.x, f.y, f.w, f.h);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        return;
    }
    if (nameHas(info, "trenner")) {
        // The browser's separator lies over the preset list (see through)
        // and ends in the gap before the program list: a rule down its right
        // edge along the lists, which start 86 pixels below its top and
        // are 280 high.
        fillRect(cr, f.x + f.w - 1, f.y + 86, 1, 280, kDim);
        return;
    }
    const Rgb c = laneColour(frameLane(info, f.index), 0);
    if (nameHas(info, "scanlines")) {
        for (double y = f.y + 1; y < f.y + f.h; y += 3)
            fillRect(cr, f.x, y, f.w, 1, c, 0.12);
        return;
    }
    if (nameHas(info, "wave_overlay")) {
        for (int step = 0; step <= 16; ++step)
            fillRect(cr, f.x + std::min(f.w - 1, std::floor(step * f.w / 16)), f.y, 1, f.h, kRim, 0.8);
        fillRect(cr, f.x, f.y + f.h / 2, f.w, 1, kRim, 0.5);
        return;
    }
    // A hover ring.
    roundedRect(cr, f.x + 0.5, f.y + 0.5, f.w - 1, f.h - 1, 3);
    setColour(cr, c);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void drawMarker(cairo_t* cr, const Frame& f) {
    fillRect(cr, f.x, f.y, f.w, f.h, laneColour(5, 0));
    fillRect(cr, f.x + f.w - 1, f.y, 1, f.h, laneColour(5, 2), 0.6);
    fillRect(cr, f.x, f.y, f.w, 3, laneColour(kGeneralLane, 0));
}

void drawStyledFrame(cairo_t* cr, const ZMPictureInfo& info, const Frame& f) {
    cairo_save(cr);
    cairo_rectangle(cr, f.x, f.y, f.w, f.h);
    cairo_clip(cr);
    switch (info.look) {
    case ZMPictureLook::Panel:
        drawPanel(cr, info, f);
        if (nameHas(info, "matrix_bg"))
            drawMatrixCells(cr, info, f);
        break;
    case ZMPictureLook::About:
        drawAbout(cr, info, f);
        break;
    case ZMPictureLook::Tile:
        drawTile(cr, info, f);
        break;
    case ZMPictureLook::Trigger:
    case ZMPictureLook::Icon:
        drawButton(cr, info, f, false);
        break;
    case ZMPictureLook::Toggle:
        drawButton(cr, info, f, info.frames > 2);
        break;
    case ZMPictureLook::Knob:
        drawKnob(cr, info, f);
        break;
    case ZMPictureLook::FaderV:
        drawFaderV(cr, info, f);
        break;
    case ZMPictureLook::FaderH:
        drawBar(cr, info, f, true);
        break;
    case ZMPictureLook::MiniFader:
        drawBar(cr, info, f, false);
        break;
    case ZMPictureLook::Dice:
        drawDice(cr, info, f);
        break;
    case ZMPictureLook::CurveUni:
        drawCurve(cr, info, f, false);
        break;
    case ZMPictureLook::CurveBi:
        drawCurve(cr, info, f, true);
        break;
    case ZMPictureLook::LaneStrip:
        drawLaneStrip(cr, info, f);
        break;
    case ZMPictureLook::ObjectStrip:
        drawObjectStrip(cr, info, f);
        break;
    case ZMPictureLook::Overlay:
        drawOverlay(cr, info, f);
        break;
    case ZMPictureLook::Marker:
        drawMarker(cr, f);
        break;
    case ZMPictureLook::HoverMark:
        drawHoverMark(cr, info, f);
        break;
    case ZMPictureLook::ScrollThumb:
        drawScrollThumb(cr, info, f);
        break;
    case ZMPictureLook::MotionIcons:
        drawMotionPicker(cr, info, f);
        break;
    case ZMPictureLook::MotionMark:
        drawMotionMark(cr, info, f);
        break;
    }
    cairo_restore(cr);
}

// ---- files -------------------------------------------------------------

bool writeBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void put16(unsigned char*& o, std::uint32_t v) {
    *o++ = v & 0xFF;
    *o++ = (v >> 8) & 0xFF;
}

void put32(unsigned char*& o, std::uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

// An uncompressed 32-bit BMP written row by row: rows go bottom-up, each
// pixel B, G, R, A. The caller hands rows from the bottom of the picture up.
class BmpWriter {
public:
    BmpWriter(const fs::path& path, int width, int height)
        : out(path, std::ios::binary | std::ios::trunc),
          row(static_cast<std::size_t>(width) * 4) {
        const std::uint32_t pixelBytes = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4;
        unsigned char header[54];
        unsigned char* o = header;
        *o++ = 'B';
        *o++ = 'M';
        put32(o, 54 + pixelBytes);
        put32(o, 0);
        put32(o, 54);
        put32(o, 40);
        put32(o, static_cast<std::uint32_t>(width));
        put32(o, static_cast<std::uint32_t>(height));  // positive: bottom-up
        put16(o, 1);
        put16(o, 32);
        put32(o, 0);  // no compression
        put32(o, pixelBytes);
        put32(o, 2835);  // 72 dpi
        put32(o, 2835);
        put32(o, 0);
        put32(o, 0);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // The row to fill next, width x 4 bytes.
    unsigned char* next() { return row.data(); }
    void put() { out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size())); }
    bool close() {
        out.close();
        return static_cast<bool>(out);
    }

private:
    std::ofstream out;
    std::vector<unsigned char> row;
};

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

bool writePng(const fs::path& path, cairo_surface_t* s) {
    std::vector<unsigned char> bytes;
    return cairo_surface_write_to_png_stream(s, appendPng, &bytes) == CAIRO_STATUS_SUCCESS && writeBytes(path, bytes);
}

// A cairo picture as a BMP: its words are B, G, R, A bytes in memory
// (premultiplied), which is the BMP's order once alpha is taken out.
bool writeBmp(const fs::path& path, cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    BmpWriter file(path, w, h);
    for (int y = h - 1; y >= 0; --y) {
        const unsigned char* in = data + static_cast<std::size_t>(y) * stride;
        unsigned char* o = file.next();
        for (int x = 0; x < w; ++x) {
            std::uint32_t word;
            std::memcpy(&word, in + 4 * x, 4);
            const unsigned a = word >> 24;
            auto straight = [a](unsigned v) {
                return static_cast<unsigned char>(a == 255 ? v : a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a));
            };
            o[4 * x] = straight(word & 0xFF);
            o[4 * x + 1] = straight((word >> 8) & 0xFF);
            o[4 * x + 2] = straight((word >> 16) & 0xFF);
            o[4 * x + 3] = static_cast<unsigned char>(a);
        }
        file.put();
    }
    return file.close();
}

bool writeStyled(const fs::path& path, const ZMPictureInfo& info) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, info.width, info.height);
    cairo_t* cr = cairo_create(s);
    const int frameHeight = info.frames > 1 ? info.pitch : info.height;
    for (int n = 0; n < info.frames; ++n) {
        const double top = static_cast<double>(n) * info.pitch;
        const double h = std::min<double>(frameHeight, info.height - top);
        drawStyledFrame(cr, info, Frame{0, top, static_cast<double>(info.width), h, n, info.frames});
    }
    cairo_destroy(cr);
    const bool ok = zmPictureIsBmp(info) ? writeBmp(path, s) : writePng(path, s);
    cairo_surface_destroy(s);
    return ok;
}

// The pictures the editor draws over others: see-through in the identifiable
// set except for their first and last rows.
bool isOverlay(int id) {
    return id == 1052 || id == 1060 || id == 1139 || id == 1361;
}

// Every pixel of source row y of picture i = id - 1000 is R = i & 0xFF,
// G = y & 0xFF, B = ((y >> 8) & 0x3F) | ((i >> 8) << 6), opaque.
std::uint32_t identifiableWord(int id, int y) {
    const std::uint32_t i = static_cast<std::uint32_t>(id - kZMFirstPictureId);
    const std::uint32_t r = i & 0xFF, g = static_cast<std::uint32_t>(y) & 0xFF,
                        b = ((static_cast<std::uint32_t>(y) >> 8) & 0x3F) | ((i >> 8) << 6);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

bool writeIdentifiable(const fs::path& path, int id, const ZMPictureInfo& info) {
    const int w = info.width, h = info.height;
    if (zmPictureIsBmp(info)) {
        BmpWriter file(path, w, h);
        for (int y = h - 1; y >= 0; --y) {
            const std::uint32_t word = identifiableWord(id, y);
            const unsigned char px[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                         static_cast<unsigned char>(word >> 16), 255};
            unsigned char* o = file.next();
            for (int x = 0; x < w; ++x)
                std::memcpy(o + 4 * x, px, 4);
            file.put();
        }
        return file.close();
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const bool clear = isOverlay(id) && y != 0 && y != h - 1;
        const std::uint32_t word = clear ? 0 : identifiableWord(id, y);
        unsigned char* o = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x)
            std::memcpy(o + 4 * x, &word, 4);
    }
    cairo_surface_mark_dirty(s);
    const bool ok = writePng(path, s);
    cairo_surface_destroy(s);
    return ok;
}

// ---- contact sheet -----------------------------------------------------

// The first, middle and last frame of every styled picture, read back as
// late bitmaps through the kit and drawn into one offscreen picture, each
// frame cut to at most 320 x 200 pixels, placed shelf by shelf.
bool writeContactSheet(const fs::path& styled, const fs::path& out) {
    using namespace VSTGUI;
    constexpr int kSheetWidth = 2048, kGap = 6, kMaxW = 320, kMaxH = 200;
    struct Cell {
        int id, frame, x, y, w, h;
    };
    std::vector<Cell> cells;
    int x = kGap, y = kGap, shelf = 0;
    const ZMPictureInfo* table = zmPictureTable();
    for (int i = 0; i < kZMPictureCount; ++i) {
        const ZMPictureInfo& info = table[i];
        const int frameHeight = info.frames > 1 ? info.pitch : info.height;
        const int shown[] = {0, info.frames / 2, info.frames - 1};
        const int count = info.frames >= 3 ? 3 : info.frames;
        for (int k = 0; k < count; ++k) {
            const int frame = count == 3 ? shown[k] : k;
            const int w = std::min(info.width, kMaxW), h = std::min(frameHeight, kMaxH);
            if (x + w + kGap > kSheetWidth) {
                x = kGap;
                y += shelf + kGap;
                shelf = 0;
            }
            cells.push_back(Cell{kZMFirstPictureId + i, frame, x, y, w, h});
            x += w + kGap;
            shelf = std::max(shelf, h);
        }
        x += kGap * 2;
    }
    const int sheetHeight = y + shelf + kGap;

    CBitmap::setResourceFolders({styled.string()});
    COffscreenContext sheet(nullptr, kSheetWidth, sheetHeight, CColor{64, 64, 60, 255});
    sheet.beginDrawing();
    int unread = 0;
    for (int i = 0; i < kZMPictureCount; ++i) {
        CBitmap bitmap(CResourceDescription(table[i].name), 2);
        bitmap.forceLoad();
        if (!bitmap.isLoaded()) {
            std::fprintf(stderr, "picture_gen: %s cannot be read back\n", table[i].name);
            ++unread;
            continue;
        }
        for (const Cell& c : cells) {
            if (c.id != kZMFirstPictureId + i)
                continue;
            bitmap.draw(&sheet, CRect(c.x, c.y, c.x + c.w, c.y + c.h),
                        CPoint(0, static_cast<CCoord>(c.frame) * table[i].pitch));
        }
    }
    sheet.endDrawing();
    return unread == 0 && writeContextPNG(sheet, out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: picture_gen OUTDIR [ID...]\n");
        return 2;
    }
    // Fonts and cairo's caches are let go at exit, as in every program of the kit.
    VSTGUI::registerKitCleanup();
    const fs::path out(argv[1]);
    // Given numbers draw only those pictures, without the contact sheet.
    std::vector<int> ids;
    for (int a = 2; a < argc; ++a) {
        char* end = nullptr;
        const long id = std::strtol(argv[a], &end, 10);
        if (end == argv[a] || *end != '\0' || zmPictureInfo(static_cast<int>(id)) == nullptr) {
            std::fprintf(stderr, "picture_gen: no picture %s\n", argv[a]);
            return 2;
        }
        ids.push_back(static_cast<int>(id));
    }
    if (ids.empty()) {
        for (int id = kZMFirstPictureId; id <= kZMLastPictureId; ++id)
            ids.push_back(id);
    }
    const fs::path styled = out / "styled", identifiable = out / "identifiable";
    std::error_code ec;
    fs::create_directories(styled, ec);
    fs::create_directories(identifiable, ec);
    if (ec) {
        std::fprintf(stderr, "picture_gen: cannot make %s\n", out.c_str());
        return 1;
    }
    // Each picture is drawn on its own; a few threads share the list.
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int k = next++; k < static_cast<int>(ids.size()); k = next++) {
            const int id = ids[static_cast<std::size_t>(k)];
            const ZMPictureInfo& info = *zmPictureInfo(id);
            if (!writeStyled(styled / info.name, info) || !writeIdentifiable(identifiable / info.name, id, info)) {
                std::fprintf(stderr, "picture_gen: cannot write %s\n", info.name);
                ++failures;
            }
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    if (failures != 0)
        return 1;
    if (argc > 2)
        return 0;
    if (!writeContactSheet(styled, out / "contact_sheet.png")) {
        std::fprintf(stderr, "picture_gen: cannot write the contact sheet\n");
        return 1;
    }
    std::ofstream stamp(out / "stamp", std::ios::trunc);
    stamp << kZMPictureCount << " pictures\n";
    return stamp ? 0 : 1;
}
