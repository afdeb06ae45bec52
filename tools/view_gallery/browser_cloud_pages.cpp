// The preset browser's tag cloud: the list layout in picture fonts, two tags
// selected (selected fonts and end caps), the move animation half-way after
// a click, the kit's vector font, and the spiral. Presets, the five class
// fonts, the selected fonts and the caps are made here in code.
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "tools/view_gallery/Gallery.h"

#include <cstdint>
#include <string>

namespace {

constexpr CCoord kCloudW = 400, kCloudH = 200;
constexpr CColor kAccent{236, 204, 120, 255};

const char* const kWords[] = {"AMBIENT", "BASS",    "BRIGHT", "CHORD",  "DARK",    "DRUMS", "DUB",   "EPIC",
                              "FILTER",  "GATE",    "GLITCH", "GROOVE", "HALL",    "HOUSE", "LOFI",  "METAL",
                              "MODERN",  "NOISE",   "PADS",   "PERC",   "PITCH",   "PLUCK", "PULSE", "REVERSE",
                              "RHYTHM",  "SLICER",  "SOFT",   "SPACE",  "STUTTER", "SWEEP", "TAPE",  "TECHNO",
                              "TRANCE",  "VINTAGE", "VOCAL",  "WARM"};
constexpr int kWordCount = static_cast<int>(std::size(kWords));

// 160 presets with four tags each, drawn from a fixed sequence that favours
// the first words, so that counts spread from one preset to dozens.
ZMPresetStorage& cloudStorage(GalleryStage& stage) {
    auto& storage = stage.keep<ZMPresetStorage>();
    std::uint32_t seed = 20261215;
    const auto draw = [&]() {
        seed = seed * 1664525u + 1013904223u;
        const int a = static_cast<int>((seed >> 8) % kWordCount);
        const int b = static_cast<int>((seed >> 20) % kWordCount);
        return std::min(a, b);  // small indices come more often
    };
    for (int i = 0; i < 160; ++i) {
        ZMPresetDescription d;
        d.legacyName = "Preset " + std::to_string(i) + ".zmS";
        d.fileName = d.legacyName;
        d.author = "ME";
        d.folder = "Factory";
        d.text1 = kWords[draw()];
        d.text2 = kWords[draw()];
        d.text3 = kWords[draw()];
        d.tag = kWords[draw()];
        storage.addPreset(d);
    }
    storage.buildTagLists();
    return storage;
}

CFontDesc& kitFont() {
    static CFontDesc font("NettoOffc", 10);
    return font;
}

// A picture font drawn with the kit's font at size points: a cell of
// cell rows per character, each glyph as wide as the kit draws it plus one,
// on a filled cell when a background is given.
ZMPictureFont& classFont(GalleryStage& stage, CCoord size, int cell, CColor colour,
                         const CColor* background = nullptr) {
    auto& font = stage.keep<ZMPictureFont>();
    COffscreenContext measure(nullptr, 8, 8);
    measure.setFont(&kitFont(), size);
    int widest = 1;
    for (int k = 0; k < ZMPictureFont::kGlyphs; ++k) {
        const char text[2] = {static_cast<char>(32 + k), 0};
        const int w = static_cast<int>(measure.getStringWidth(text)) + 1;
        font.widths[k] = static_cast<unsigned char>(w);
        widest = std::max(widest, w);
    }
    font.bitmap = stage.bitmap(galleryPicture(widest, cell * ZMPictureFont::kGlyphs, [&](CDrawContext& c) {
        c.setFont(&kitFont(), size);
        c.setFontColor(colour);
        if (background != nullptr) {
            c.setFillColor(*background);
            c.drawRect(CRect(0, 0, widest, cell * ZMPictureFont::kGlyphs), kDrawFilled);
        }
        for (int k = 0; k < ZMPictureFont::kGlyphs; ++k) {
            const char text[2] = {static_cast<char>(32 + k), 0};
            c.drawString(text, CRect(0, k * cell, widest, (k + 1) * cell), kLeftText);
        }
    }));
    font.cellHeight = cell;
    return font;
}

// An end cap: a rounded accent bar of w x h, open towards the tag.
CBitmap* cap(GalleryStage& stage, int w, int h, bool left) {
    return stage.bitmap(galleryPicture(w, h, [&](CDrawContext& c) {
        c.setFillColor(kAccent);
        c.drawRect(CRect(left ? 1 : 0, 1, left ? w : w - 1, h - 1), kDrawFilled);
        c.drawRect(CRect(left ? 0 : w - 1, 3, left ? 1 : w, h - 3), kDrawFilled);
    }));
}

struct CloudLook {
    ZMPictureFont* classes[5];
    ZMPictureFont* selected;
    ZMPictureFont* selectedLarge;
};

CloudLook cloudLook(GalleryStage& stage) {
    CloudLook look{};
    const CCoord sizes[5] = {8, 9, 11, 13, 17};
    const int cells[5] = {10, 11, 13, 15, 19};
    for (int k = 0; k < 5; ++k) {
        const auto grey = static_cast<std::uint8_t>(120 + 30 * k);
        look.classes[k] =
            &classFont(stage, sizes[k], cells[k], CColor{grey, grey, static_cast<std::uint8_t>(grey + 8), 255});
    }
    look.selected = &classFont(stage, 13, 15, CColor{24, 26, 30, 255}, &kAccent);
    look.selectedLarge = &classFont(stage, 17, 19, CColor{24, 26, 30, 255}, &kAccent);
    return look;
}

// A cloud at (x, y) with its own storage and an off-page result list.
ZMPresetTagCloud* addCloud(GalleryStage& stage, CCoord x, CCoord y, const char* title) {
    stage.caption(CRect(x, y - 16, x + kCloudW, y - 2), title);
    auto& storage = cloudStorage(stage);
    auto& state = stage.keep<ZMPresetBrowserState>();
    auto* results = stage.add(new ZMPresetResultList(CRect(0, 0, 10, 10), nullptr, 1, stage.frame, &storage, &state));
    results->setVisible(false);
    state.resultList = results;
    results->setResult(nullptr);
    auto* cloud = stage.add(
        new ZMPresetTagCloud(CRect(x, y, x + kCloudW, y + kCloudH), nullptr, 14, stage.frame, &storage, &state));
    cloud->setBackground(nullptr);
    cloud->initalSetup();
    cloud->applyFilter();
    return cloud;
}

void usePictureFonts(GalleryStage& stage, ZMPresetTagCloud* cloud) {
    const CloudLook look = cloudLook(stage);
    cloud->selectedFont = look.selected;
    cloud->selectedFontLarge = look.selectedLarge;
    cloud->capLeft = cap(stage, 5, 15, true);
    cloud->capRight = cap(stage, 5, 15, false);
    cloud->capLeftLarge = cap(stage, 6, 19, true);
    cloud->capRightLarge = cap(stage, 6, 19, false);
    cloud->setCloudPicFont(look.classes[0], look.classes[1], look.classes[2], look.classes[3], look.classes[4]);
}

// Clicks the tag that shows name, as a user would.
void clickTag(GalleryStage& stage, ZMPresetTagCloud* cloud, const std::string& name) {
    for (const ZMTagInfo& t : cloud->tags) {
        if (t.visible && t.name == name) {
            stage.mouseDown(t.rect.left + 2, t.rect.top + 2);
            stage.mouseUp(t.rect.left + 2, t.rect.top + 2);
            return;
        }
    }
}

void tagCloudPage(GalleryStage& stage) {
    const CCoord col[2] = {10, 430}, row[3] = {24, 258, 492};
    ZMPresetTagCloud* plain = addCloud(stage, col[0], row[0], "picture fonts, list layout, nothing selected");
    usePictureFonts(stage, plain);

    ZMPresetTagCloud* selected = addCloud(stage, col[1], row[0], "AMBIENT and BASS selected: selected fonts, end caps");
    usePictureFonts(stage, selected);
    clickTag(stage, selected, "AMBIENT");
    clickTag(stage, selected, "BASS");
    selected->animationCounter = 0;

    ZMPresetTagCloud* vector = addCloud(stage, col[0], row[1], "vector font: NettoOffc 9, 11, 13, 15, 20");
    vector->setFont_Col_Sizes(&kitFont(), CColor{214, 218, 226, 255}, 9, 11, 13, 15, 20);

    ZMPresetTagCloud* vectorPicked = addCloud(stage, col[1], row[1], "vector font, BASS selected");
    vectorPicked->setFont_Col_Sizes(&kitFont(), CColor{214, 218, 226, 255}, 9, 11, 13, 15, 20);
    clickTag(stage, vectorPicked, "BASS");
    vectorPicked->animationCounter = 0;

    ZMPresetTagCloud* spiral = addCloud(stage, col[0], row[2], "spiral layout");
    spiral->layoutMode = 2;
    usePictureFonts(stage, spiral);
    spiral->setupTextSpiral();

    ZMPresetTagCloud* moving = addCloud(stage, col[1], row[2], "10 of 19 ticks after a click on DARK");
    usePictureFonts(stage, moving);
    clickTag(stage, moving, "DARK");
    stage.tick(9);
}
const GalleryRegistration tagCloudRegistration{"ZMPresetTagCloud", 840, 702, tagCloudPage};

}  // namespace
