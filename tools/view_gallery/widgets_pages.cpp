// Pages of the general widgets: the text button, label, dialog, links, the
// XY field, the off-screen container, the fading XY display, layer switching
// and the control mover, on pictures drawn here with the kit.
#include "Shared/ZMLib/GUI/Controls/ZMCondition.h"
#include "Shared/ZMLib/GUI/Raster/ZMRawBlit.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/GUI/Widgets/ZMLabel.h"
#include "Shared/ZMLib/GUI/Widgets/ZMLinks.h"
#include "Shared/ZMLib/GUI/Widgets/ZMMovers.h"
#include "Shared/ZMLib/GUI/Widgets/ZMOffScreenContainer.h"
#include "Shared/ZMLib/GUI/Widgets/ZMScrollXY.h"
#include "Shared/ZMLib/GUI/Widgets/ZMXYDraw.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tools/view_gallery/Gallery.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>

namespace {

CFontDesc& widgetFont() {
    static CFontDesc font("NettoOffc", 12);
    return font;
}

constexpr CColor kPanel{30, 33, 38, 255};
constexpr CColor kAccent{236, 204, 120, 255};
constexpr CColor kSoft{120, 150, 190, 255};
constexpr CColor kLight{230, 232, 236, 255};
constexpr CColor kEdge{90, 94, 102, 255};

// A rounded box of w x h.
void roundedBox(CDrawContext& c, CRect r, CColor fill, CColor edge) {
    c.setFillColor(fill);
    c.setFrameColor(edge);
    CGraphicsPath* path = c.roundedRect(r, 4, true);
    path->close();
    c.drawGraphicsPath(path, kDrawFilledAndStroked);
    path->forget();
}

// A button strip of w x h frames: off, off pressed, off hovered, on, on
// pressed, on hovered (layout bits 0 and 1).
CBitmap* buttonStrip(GalleryStage& stage, int w, int h) {
    // There are six fills in the frame order set out above, from the off look at index 0 to the
    // on-hovered look at index 5.
    const CColor fills[6] = {
        kPanel, CColor{20, 22, 26, 255}, CColor{48, 52, 60, 255}, CColor{150, 120, 50, 255}, CColor{120, 95, 40, 255},
        kAccent};
    return stage.bitmap(galleryPicture(w, h * 6, [&](CDrawContext& c) {
        for (int i = 0; i < 6; ++i) {
            // Each frame ends one pixel short in both directions, so its stroke stays inside its h
            // rows. For 90 × 26 the strip is 90 × 156.
            roundedBox(c, CRect(0, i * h, w - 1, i * h + h - 1), fills[i], kEdge);
        }
    }));
}

// A filled rect behind other views.
class Panel : public ZMControl {
public:
    // The panel ignores the mouse, so it never takes clicks meant for the views laid over it.
    Panel(const CRect& r, ZMFrame* frame, CColor colour) : ZMControl(r, nullptr, 0, frame) {
        backgroundColour = colour;
        setMouseEnabled(false);
    }
    void draw(CDrawContext* context) override {
        context->setFillColor(backgroundColour);
        context->drawRect(size, kDrawFilled);
        // The panel is marked clean after drawing, so it is not drawn again until something marks
        // it dirty.
        setDirty(false);
    }
};

// The library colours a plain button box draws with: opaque on the page
// (the gallery restores the table after each page).
void opaqueButtonColours() {
    ZMLIB::setZMColor(kZMColour0, CColor{36, 38, 44, 255});
    ZMLIB::setZMColor(kZMColour1, CColor{150, 154, 162, 255});
    ZMLIB::setZMColor(kZMColour10, CColor{86, 110, 140, 255});
}

ZMButton* button(GalleryStage& stage, CRect r, const char* text, int mode) {
    auto* b = stage.add(new ZMButton(r, nullptr, 0, stage.frame, text, false, mode));
    b->font = &widgetFont();
    b->fontSize = 12;
    b->fontColour = kLight;
    b->textAlign = kCenterText;
    return b;
}

// ---- ZMButton.

void swingText(float value, char* out) {
    // At most kValueTextSize bytes are written, and %% prints a literal percent sign. The bound
    // 0.54 reads "Swing 54 %".
    std::snprintf(out, ZMButton::kValueTextSize, "Swing %.0f %%", static_cast<double>(value * 100.f));
}

void buttonPage(GalleryStage& stage) {
    opaqueButtonColours();
    CBitmap* strip = buttonStrip(stage, 90, 26);
    const auto stripButton = [&](int x, int y, const char* text, int mode) {
        ZMButton* b = button(stage, CRect(x, y, x + 90, y + 26), text, mode);
        b->setBackground(strip);
        // Both layout bits select the six-frame layout that buttonStrip draws.
        b->stripLayout = kZMStripPressedFrames | kZMStripHoverFrames;
        return b;
    };
    stage.caption(CRect(10, 6, 110, 20), "toggle, off");
    stripButton(10, 22, "Sync", kZMButtonToggle);
    stage.caption(CRect(110, 6, 210, 20), "toggle, on");
    stripButton(110, 22, "Sync", kZMButtonToggle)->setValue(1.f);
    stage.caption(CRect(210, 6, 310, 20), "hovered");
    // The hover at (250, 35) after the first tick falls inside this button (210 to 300, 22 to 48).
    stripButton(210, 22, "Loop", kZMButtonToggle);
    stage.caption(CRect(310, 6, 410, 20), "held down");
    // The press at (350, 35) lands here and is never released, so the momentary button stays held.
    stripButton(310, 22, "Tap", kZMButtonMomentary);

    stage.caption(CRect(10, 60, 110, 74), "cycle, 3 states");
    ZMButton* rate = button(stage, CRect(10, 76, 100, 102), "", kZMButtonCycle);
    // The three coloured entries give one text and colour per state.
    rate->stateCount = 3;
    rate->coloredText.font = &widgetFont();
    rate->coloredText.alignment = kCenterText;
    rate->coloredText.entries = {{"1/4", kLight}, {"1/8", kAccent}, {"1/16", kSoft}};
    rate->setValue(1.f);
    stage.caption(CRect(110, 60, 210, 74), "value text");
    ZMButton* swing = button(stage, CRect(110, 76, 200, 102), "", kZMButtonSet);
    swing->boundValue = &stage.keep<float>(0.54f);
    swing->backgroundColour = kSoft;
    swing->fontColour = kPanel;
    swing->setstrconvert(swingText);
    stage.caption(CRect(210, 60, 310, 74), "plain box, on");
    button(stage, CRect(210, 76, 300, 102), "Bypass", kZMButtonToggle)->setValue(1.f);
    stage.caption(CRect(310, 60, 410, 74), "lit by a condition");
    ZMButton* lit = stripButton(310, 76, "FX page", kZMButtonSet);
    // The condition is built on the cycle button rate above.
    lit->valueCondition = new ZMViewVisibleCondition(rate);

    stage.tick();
    stage.hover(250, 35);
    stage.mouseDown(350, 35);
    stage.tick();
}
const GalleryRegistration buttonRegistration{"ZMButton", 420, 112, buttonPage};

// ---- ZMLabel.

void labelPage(GalleryStage& stage) {
    const auto label = [&](CRect r, const char* text, unsigned lineHeight, unsigned align, CColor colour) {
        // The panel is added before the label, so it lies under it.
        stage.add(new Panel(r, stage.frame, kPanel));
        return stage.add(new ZMLabel(r, nullptr, 0, stage.frame, text, &widgetFont(), 12, colour, lineHeight, align));
    };
    stage.caption(CRect(10, 6, 300, 20), "one line, left");
    label(CRect(10, 22, 300, 42), "Stepcairn: tempo-synced step effects", 0, kLeftText, kLight);
    stage.caption(CRect(10, 50, 140, 64), "lines 16 apart, centred");
    label(CRect(10, 66, 140, 118), "Slice\nLoop\\nEnvelope", 16, kCenterText, kAccent);
    stage.caption(CRect(160, 50, 300, 64), "lines, right");
    label(CRect(160, 66, 300, 118), "120.00 BPM\n4/4\\nBar 17", 16, kRightText, kSoft);
}
const GalleryRegistration labelRegistration{"ZMLabel", 310, 128, labelPage};

// ---- ZMDialog.

// The dialog's children belong to the page: deleted when it ends.
struct DialogChildren {
    // The destructor deletes every non-null slot. Slot 1 is never filled and stays null, and
    // deleting null does nothing.
    ~DialogChildren() {
        for (ZMControl* c : controls) {
            delete c;
        }
    }
    ZMControl* controls[4] = {};
};

void dialogPage(GalleryStage& stage) {
    opaqueButtonColours();
    CRect box(20, 20, 280, 130);
    auto* dialog = stage.add(new ZMDialog(box, nullptr, 0, stage.frame));
    DialogChildren& owned = stage.keep<DialogChildren>();
    owned.controls[0] = new ZMLabel(CRect(30, 30, 270, 50), nullptr, 0, stage.frame,
                                    "Replace the preset \"Warm Tape\"?", &widgetFont(), 12, kPanel, 0, kLeftText);
    for (int i = 2; i < 4; ++i) {
        const CCoord x = i == 2 ? 40 : 170;
        // Buttons "Replace" and "Cancel" get tags 1 and 2 (i − 1), and the dialog is their
        // listener.
        auto* b = new ZMButton(CRect(x, 90, x + 90, 116), dialog, i - 1, stage.frame, i == 2 ? "Replace" : "Cancel",
                               false, kZMButtonMomentary);
        b->font = &widgetFont();
        b->fontSize = 12;
        b->fontColour = kLight;
        b->textAlign = kCenterText;
        owned.controls[i] = b;
    }
    // The dialog's children point into the kept struct's array, so that array outlives the
    // dialog's use of it.
    dialog->children = owned.controls;
    dialog->childCount = 4;
    stage.tick();
    // The press is inside "Replace" (40 to 130, 90 to 116) and is never released.
    stage.mouseDown(80, 100);  // "Replace" held down
}
const GalleryRegistration dialogRegistration{"ZMDialog", 300, 150, dialogPage};

// ---- ZMWebLink and ZMLocalLink.

// A link picture: the text on a panel, frames high frames of h.
CBitmap* linkPicture(GalleryStage& stage, int w, int h, const char* text, CColor ink, int frames) {
    return stage.bitmap(galleryPicture(w, h * frames, [&](CDrawContext& c) {
        for (int i = 0; i < frames; ++i) {
            // Only frame 0 gets the panel fill; later frames are darker. The text is drawn 1 pixel
            // lower than the box.
            roundedBox(c, CRect(0, i * h, w - 1, i * h + h - 1), i == 0 ? kPanel : CColor{18, 20, 24, 255}, kEdge);
            c.setFont(&widgetFont(), 12);
            c.setFontColor(ink);
            c.drawStringUTF8(text, CRect(0, i * h + 1, w, i * h + h + 1), kCenterText);
        }
    }));
}

void webLinkPage(GalleryStage& stage) {
    const auto link = [&](int y, const char* address, int type) {
        auto* l = stage.add(new ZMWebLink(CRect(10, y, 190, y + 24), nullptr, 0, stage.frame, address));
        l->setType(static_cast<ZMWebLink::eWeblinkType>(type));
        l->setBackground(linkPicture(stage, 180, 24, "orvane.example", kSoft, 1));
        l->hoverBitmap = linkPicture(stage, 180, 24, "orvane.example", kAccent, 1);
        char text[160];
        // The caption reads address right after setType, while the site address set above is in
        // force. Longer addresses are cut at 159 characters.
        std::snprintf(text, sizeof text, "opens %s", l->address.c_str());
        stage.caption(CRect(200, y + 5, 470, y + 19), text);
        return l;
    };
    ZMLIB::setWebAddress("https://orvane.example");
    stage.caption(CRect(10, 6, 190, 20), "the site");
    link(22, nullptr, 0);
    stage.caption(CRect(10, 52, 190, 66), "newsletter, hovered");
    link(68, nullptr, 1);
    // The site address is cleared once both links exist.
    ZMLIB::setWebAddress("");
    // (100, 80) lies inside the second link (68 to 92).
    stage.hover(100, 80);
}
const GalleryRegistration webLinkRegistration{"ZMWebLink", 480, 104, webLinkPage};

void localLinkPage(GalleryStage& stage) {
    // The manual's address is made of the install folder and the product name.
    const std::string product = ZMLIB::applicationName;
    ZMLIB::setApplicationName("Stepcairn");
    const auto link = [&](int y, const char* caption, bool folderOnly) {
        auto* l = stage.add(new ZMLocalLink(CRect(10, y, 150, y + 24), nullptr, 0, stage.frame, nullptr, folderOnly));
        l->setBackground(linkPicture(stage, 140, 24, "Manual", kLight, 2));
        l->hoverBitmap = linkPicture(stage, 140, 24, "Manual", kAccent, 2);
        stage.caption(CRect(10, y - 16, 150, y - 2), caption);
        // The tail from the folder name on is shown, or the whole address if that folder is not in
        // it.
        const char* tail = std::strstr(l->address.c_str(), "/Orvane Audio/");
        char text[160];
        std::snprintf(text, sizeof text, "opens ...%s", tail != nullptr ? tail : l->address.c_str());
        stage.caption(CRect(160, y + 5, 470, y + 19), text);
        return l;
    };
    link(22, "the manual file", false);
    link(68, "the folder, pressed", true);
    // The hovered flag is set directly, with no pointer event.
    link(114, "the manual, hovered", false)->hovered = 1;
    ZMLIB::setApplicationName(product);
    // The press falls inside the second link (68 to 92), the one captioned as pressed.
    stage.mouseDown(80, 80);
}
const GalleryRegistration localLinkRegistration{"ZMLocalLink", 480, 148, localLinkPage};

// ---- ZMScrollXY.

void scrollXYPage(GalleryStage& stage) {
    // The field is given these kept floats, and the captions below read the same floats after the
    // drags.
    float& x = stage.keep<float>(0.2f);
    float& y = stage.keep<float>(0.4f);
    float& w = stage.keep<float>(0.5f);
    float& h = stage.keep<float>(0.5f);
    auto* field = stage.add(new ZMScrollXY(CRect(10, 22, 210, 142), nullptr, 0, stage.frame, x, y, w, h));
    field->backgroundColour = kEdge;
    field->fontColour = kPanel;
    field->sizeLimitX = 0.8f;
    stage.caption(CRect(10, 6, 210, 20), "dragged 100 px right, 20 down");
    // The left drag runs from (60, 60) to (160, 80), which is 100 pixels right and 20 down.
    stage.mouseDown(60, 60);
    stage.mouseMove(110, 70);
    stage.mouseMove(160, 80);
    stage.mouseUp(160, 80);
    // The second drag is a 100-pixel right-button drag, and sizeLimitX is what caps the width at
    // 0.80.
    stage.mouseDown(60, 60, kLButton | kRButton);
    stage.mouseMove(160, 60, kRButton);
    stage.mouseUp(160, 60, kRButton);
    char text[96];
    std::snprintf(text, sizeof text, "position %.2f, %.2f", static_cast<double>(x), static_cast<double>(y));
    stage.caption(CRect(220, 40, 420, 54), text);
    std::snprintf(text, sizeof text, "size %.2f, %.2f (right drag,", static_cast<double>(w), static_cast<double>(h));
    stage.caption(CRect(220, 60, 420, 74), text);
    stage.caption(CRect(220, 76, 420, 90), "capped at 0.80)");
}
const GalleryRegistration scrollXYRegistration{"ZMScrollXY", 420, 152, scrollXYPage};

// ---- ZMOffScreenContainer.

void offScreenPage(GalleryStage& stage) {
    auto* pads = stage.add(new ZMOffScreenContainer(CRect(10, 22, 330, 62), nullptr, 0, stage.frame));
    CBitmap* strip = buttonStrip(stage, 72, 32);
    const char* names[] = {"Slice", "Loop", "Filter", "FX1"};
    for (int i = 0; i < 4; ++i) {
        // The button rects are given as offsets inside the container: 72 × 32 steps, 79 pixels
        // apart. Only "Loop" (i = 1) starts on.
        auto* b = new ZMButton(CRect(4 + i * 79, 4, 76 + i * 79, 36), nullptr, i, stage.frame, names[i], i == 1,
                               kZMButtonToggle);
        b->font = &widgetFont();
        b->fontColour = kLight;
        b->textAlign = kCenterText;
        b->setBackground(strip);
        b->stripLayout = kZMStripPressedFrames | kZMStripHoverFrames;
        pads->addControls(b);
    }
    stage.caption(CRect(10, 6, 330, 20), "four buttons drawn once into the image");
    // A click reaches the child in the container's coordinates, but the
    // image keeps what was drawn first.
    stage.mouseDown(130, 40);
    stage.mouseUp(130, 40);
    stage.caption(CRect(10, 66, 330, 80), "\"Filter\" clicked on: the image does not change");
}
const GalleryRegistration offScreenRegistration{"ZMOffScreenContainer", 340, 90, offScreenPage};

// ---- ZMXYDraw.

void xyDrawPage(GalleryStage& stage) {
    // The raster is 300 × 160, the display's size.
    auto& raster = stage.keep<ZMRawBlit>(300L, 160L);
    auto* display = stage.add(new ZMXYDraw(CRect(10, 22, 310, 182), nullptr, 0, stage.frame));
    display->raster = &raster;
    CColor fade{22, 25, 30, 255};
    std::uint32_t& colourWord = stage.keep<std::uint32_t>(0u);
    // The four bytes of the colour are copied into a 32-bit word, which is the form fadeColour
    // points at.
    std::memcpy(&colourWord, &fade, sizeof colourWord);
    display->fadeColour = &colourWord;
    display->decay = &stage.keep<float>(0.97f);
    stage.draw();  // the raster takes its memory
    // The fill comes after the draw, because only then does the raster have memory to fill.
    raster.fill(fade);
    // A Lissajous figure of a stereo signal, drawn a piece per tick: the
    // older pieces have faded.
    constexpr double kPi = std::numbers::pi;
    CPoint last(150, 80);
    // x moves at 3 and y at 2 times a, about a centre of (150, 80), which keeps the figure within
    // 30 to 270 and 16 to 144. Every 320 segments one full figure is drawn, and 241 ticks × 4
    // segments make about three.
    for (int t = 0; t <= 240; ++t) {
        for (int k = 0; k < 4; ++k) {
            const double a = (t * 4 + k) * 2 * kPi / 320.0;
            CPoint p(150 + static_cast<CCoord>(120 * std::sin(3 * a)), 80 + static_cast<CCoord>(64 * std::sin(2 * a)));
            raster.drawLine(last, p, CColor{236, 204, 22, 255});
            last = p;
        }
        stage.tick();
    }
    stage.caption(CRect(10, 6, 310, 20), "a stereo trace fading at decay 0.97");
}
const GalleryRegistration xyDrawRegistration{"ZMXYDraw", 320, 192, xyDrawPage};

// ---- ZMLayerChangeControl.

void layerPage(GalleryStage& stage) {
    // The layer masks are kept, so the pointers that the labels and areas hold stay valid. Bit 0
    // (layer 0) is on from the start.
    std::uint32_t* shared = stage.keep<std::array<std::uint32_t, 4>>().data();
    shared[0] = 1u;  // layer 0: the page itself
    std::uint32_t* masks = stage.keep<std::array<std::uint32_t, 8>>().data();
    masks[0] = 1u | 1u << 5 | 1u << 6;  // entering shows the area's layer
    masks[4] = 1u;                      // leaving hides it
    const auto area = [&](int x, const char* text, unsigned layer) {
        stage.add(new Panel(CRect(x, 22, x + 140, 52), stage.frame, kPanel));
        auto* l = stage.add(
            new ZMLabel(CRect(x, 22, x + 140, 52), nullptr, 0, stage.frame, text, &widgetFont(), 12, kLight, 0, 1));
        l->layerMask = shared;
        auto* a = stage.add(new ZMLayerChangeControl(CRect(x, 22, x + 140, 52), nullptr, 0, stage.frame));
        a->layerMask = shared;
        a->layerMasks = masks;
        // The first and last layer are the same, so each area covers exactly one layer.
        a->firstLayer = layer;
        a->lastLayer = layer;
        return a;
    };
    area(10, "FX1 (hovered)", 5);
    area(170, "FX2", 6);
    const auto page = [&](int x, const char* text, int layer) {
        auto* l = stage.add(new ZMLabel(CRect(x, 60, x + 140, 100), nullptr, 0, stage.frame, text, &widgetFont(), 12,
                                        kAccent, 18, kCenterText));
        l->layerMask = shared;
        // The pages take layers 5 and 6, the layers of the FX1 and FX2 areas.
        l->layerIndex = layer;
    };
    page(10, "Chorus\nDepth 40 %", 5);
    page(170, "Flanger\nRate 1/8", 6);
    // (60, 36) lies inside the FX1 area (10 to 150, 22 to 52).
    stage.hover(60, 36);
    stage.caption(CRect(10, 6, 330, 20), "the pointer on FX1 shows its page only");
}
const GalleryRegistration layerRegistration{"ZMLayerChangeControl", 330, 110, layerPage};

// ---- ZMControlMover.

void moverPage(GalleryStage& stage) {
    auto& drawer = stage.keep<ZMControlMover>();
    auto& hidden = stage.keep<ZMControlMover>();
    const auto knobLabel = [&](int y, const char* text) {
        // The home panel is never added to a mover, so it stays put and marks where the moved
        // panel and label started.
        stage.add(new Panel(CRect(10, y, 110, y + 22), stage.frame, CColor{40, 43, 48, 255}));  // home
        auto* back = stage.add(new Panel(CRect(10, y, 110, y + 22), stage.frame, kPanel));
        auto* l = stage.add(
            new ZMLabel(CRect(10, y, 110, y + 22), nullptr, 0, stage.frame, text, &widgetFont(), 12, kLight, 0, 1));
        return std::pair<ZMControl*, ZMControl*>(back, l);
    };
    for (auto [back, label] : {knobLabel(22, "Attack 5 ms"), knobLabel(48, "Release 80 ms")}) {
        drawer.addControl(back);
        drawer.addControl(label);
    }
    // The offset is 200 pixels, and an update at 0.5 slides the group by half of it, 100 pixels,
    // as the caption says.
    drawer.setOffset(200, 0);
    drawer.mode = 1;
    drawer.checkUpdate(0.5f, 0.f, 1.f);
    stage.caption(CRect(10, 6, 330, 20), "slid by half of 200 px");
    // This is called while the group has no controls yet; the Hold panel and label are added after
    // it.
    hidden.checkUpdateVisiblityOnly(0.f);
    const auto [holdBack, hold] = knobLabel(84, "Hold 20 ms");
    hidden.addControl(holdBack);
    hidden.addControl(hold);
    stage.caption(CRect(120, 88, 330, 102), "a group at visibility 0: hidden");
    stage.tick();
}
const GalleryRegistration moverRegistration{"ZMControlMover", 330, 112, moverPage};

}  // namespace
