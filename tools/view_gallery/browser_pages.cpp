// Pages of the preset browser's lists: the result list (stripes, selection
// bar and rating stars, with the kit's font and with a picture font), the
// smart list in its three modes, and the program-change list scrolled with a
// selection and a drop frame. Presets, pictures and the picture font are
// made here in code.
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "tools/view_gallery/Gallery.h"
#include "tools/view_gallery/GalleryPresets.h"

#include <string>
#include <vector>

namespace {

// Row height in pixels, shared by the stripes, the selection bar pieces, the rating strip and the
// list rects; picture fonts use cells of kRow - 2 = 12 rows.
constexpr int kRow = 14;
constexpr CColor kStripe{38, 42, 49, 255};
constexpr CColor kAccent{236, 204, 120, 255};
constexpr CColor kBar{70, 92, 128, 255};

// A function-local static, so the description is built once and outlives every page that measures
// or draws with it.
CFontDesc& glyphFont() {
    static CFontDesc font("NettoOffc", 10);
    return font;
}

// A picture font of light glyphs, one cell of kRow - 2 rows per character,
// each glyph as wide as the kit's font draws it plus one pixel.
ZMPictureFont& pictureFont(GalleryStage& stage, CColor colour) {
    // The stage keeps the font, so lists that point at it stay valid until the page is written.
    auto& font = stage.keep<ZMPictureFont>();
    const int cell = kRow - 2;
    COffscreenContext measure(nullptr, 8, 8);
    measure.setFont(&glyphFont());
    for (int k = 0; k < ZMPictureFont::kGlyphs; ++k) {
        const char text[2] = {static_cast<char>(32 + k), 0};
        // Glyph k is character 32 + k, so glyph 0 is the space; a glyph the font measures at 5.6
        // gets width 6 after the +1 and truncation.
        font.widths[k] = static_cast<unsigned char>(measure.getStringWidth(text) + 1);
    }
    // The picture is 16 pixels wide for every glyph, and glyph k sits in rows k * cell to (k + 1)
    // * cell. For example, 'A' (65) is k = 33, in rows 396 to 408.
    font.bitmap = stage.bitmap(galleryPicture(16, cell * ZMPictureFont::kGlyphs, [&](CDrawContext& c) {
        c.setFont(&glyphFont());
        c.setFontColor(colour);
        for (int k = 0; k < ZMPictureFont::kGlyphs; ++k) {
            const char text[2] = {static_cast<char>(32 + k), 0};
            c.drawString(text, CRect(0, k * cell, 16, (k + 1) * cell), kLeftText);
        }
    }));
    font.cellHeight = cell;
    return font;
}

// A w x h picture in one colour, used for stripes, the separator and the bar's middle piece; the
// stage holds the reference.
CBitmap* filled(GalleryStage& stage, int w, int h, CColor colour) {
    return stage.bitmap(galleryPicture(w, h, [&](CDrawContext& c) {
        c.setFillColor(colour);
        c.drawRect(CRect(0, 0, w, h), kDrawFilled);
    }));
}

// The selection bar: rounded accent ends and a middle piece.
void selectionBar(GalleryStage& stage, CBitmap* (&bar)[3]) {
    // Left end, 3 wide: bar colour from column 1, one row clear top and bottom, and a 1-pixel
    // accent edge in column 0 inset two rows, so the corner looks rounded.
    bar[0] = stage.bitmap(galleryPicture(3, kRow, [](CDrawContext& c) {
        c.setFillColor(kBar);
        c.drawRect(CRect(1, 1, 3, kRow - 1), kDrawFilled);
        c.setFillColor(kAccent);
        c.drawRect(CRect(0, 2, 1, kRow - 2), kDrawFilled);
    }));
    bar[1] = filled(stage, 4, kRow, kBar);
    // Right end, 2 wide: only column 0 is filled, so the last column stays transparent.
    bar[2] = stage.bitmap(galleryPicture(2, kRow, [](CDrawContext& c) {
        c.setFillColor(kBar);
        c.drawRect(CRect(0, 1, 1, kRow - 1), kDrawFilled);
    }));
}

// ---- ZMPresetResultList.

void resultListPage(GalleryStage& stage) {
    struct Setting {
        const char* title;
        bool pictureFont;
        int sortColumn;
        bool ascending;
    };
    const Setting settings[] = {{"kit font, sorted by name, row 4 chosen", false, 0, true},
                                {"picture font, sorted by rating (best first)", true, 2, false}};
    // The stripe and stars are made once and shared by both lists. Each list gets its own storage
    // and state, so its sort settings stay its own.
    CBitmap* stripe = filled(stage, 8, kRow, kStripe);
    CBitmap* stars = galleryRatingStrip(stage, kRow, kAccent);
    for (int i = 0; i < 2; ++i) {
        const Setting& s = settings[i];
        const CCoord x = 10 + i * 280;
        stage.caption(CRect(x, 6, x + 270, 20), s.title);
        auto& storage = galleryPresetStorage(stage);
        auto& state = stage.keep<ZMPresetBrowserState>();
        state.sortColumn = s.sortColumn;
        auto* list = stage.add(
            new ZMPresetResultList(CRect(x, 24, x + 262, 24 + 10 * kRow), nullptr, 1, stage.frame, &storage, &state));
        state.resultList = list;
        list->stripeBitmap = stripe;
        list->ratingBitmap = stars;
        selectionBar(stage, list->selectionBitmaps);
        if (s.pictureFont) {
            list->pictureFont = &pictureFont(stage, CColor{214, 218, 226, 255});
        }
        list->ascending = s.ascending;
        list->setResult(nullptr);
        // 24 (list top) + 4 rows * 14 = 80, plus 7 gives 87, the middle of row index 4, as the
        // first caption says.
        const CCoord y = 24 + 4 * kRow + 7;
        stage.mouseDown(x + 40, y);
        stage.mouseUp(x + 40, y);
    }
    // One tick after both clicks lets the views catch up before the stage draws and writes the
    // page.
    stage.tick();
}
const GalleryRegistration resultListRegistration{"ZMPresetResultList", 560, 180, resultListPage};

// ---- ZMSmartListView.

void smartListPage(GalleryStage& stage) {
    const char* titles[] = {"tags: AMBIENT, DARK, WIDE selected", "authors: MIRA chosen", "folders: Factory/FX chosen"};
    CBitmap* stripe = filled(stage, 8, kRow, kStripe);
    CBitmap* separator = filled(stage, 1, 6, CColor{80, 86, 96, 255});
    for (int mode = 0; mode < 3; ++mode) {
        // Each mode takes 96 pixels: a 14-pixel caption, 4 pixels of gap and a 70-pixel list at y
        // + 18. The last list (y = 198) ends at 286, inside the 292-pixel page.
        const CCoord y = 6 + mode * 96;
        stage.caption(CRect(10, y, 400, y + 14), titles[mode]);
        auto& storage = galleryPresetStorage(stage);
        auto& state = stage.keep<ZMPresetBrowserState>();
        // The result the smart list filters: kept off the page.
        auto* results =
            stage.add(new ZMPresetResultList(CRect(0, 0, 10, 10), nullptr, 1, stage.frame, &storage, &state));
        // The hidden result list is reached through state.resultList; it is given no place on the
        // page.
        results->setVisible(false);
        state.resultList = results;
        auto* smart = stage.add(
            new ZMSmartListView(CRect(10, y + 18, 450, y + 18 + 5 * kRow), nullptr, 13, stage.frame, &storage, &state));
        smart->fontColour = CColor{214, 218, 226, 255};
        smart->stripeBitmap = stripe;
        smart->separatorBitmap = separator;
        selectionBar(stage, smart->selectionBitmaps);
        smart->mode = mode;
        // The tag map and the filter run before the picks, so items holds this mode's names when
        // the loop below searches them.
        smart->setupTagMap();
        smart->applyFilter();
        const std::vector<std::string> picks = mode == 0   ? std::vector<std::string>{"AMBIENT", "DARK", "WIDE"}
                                               : mode == 1 ? std::vector<std::string>{"MIRA"}
                                                           : std::vector<std::string>{"Factory/FX"};
        for (const std::string& pick : picks) {
            // Every item whose name matches is clicked 6 pixels inside its cell; a name that is
            // not found gets no click.
            for (std::size_t k = 0; k < smart->items.size(); ++k) {
                if (smart->items[k].name == pick) {
                    const CRect cell = smart->cellOf(k);
                    stage.mouseDown(cell.left + 6, cell.top + 6);
                    stage.mouseUp(cell.left + 6, cell.top + 6);
                }
            }
        }
    }
    stage.tick();
}
const GalleryRegistration smartListRegistration{"ZMSmartListView", 460, 292, smartListPage};

// ---- ZMPrgChangeList.

void prgListPage(GalleryStage& stage) {
    auto& storage = galleryPresetStorage(stage);
    const char* names[] = {"Bounce Gate",
                           "Deep Space",
                           "Night Drive",
                           "Half Time",
                           "Glass Steps",
                           "Off Grid.zmS",
                           "Factory/FX/Pulse Train.zmS"};
    // Slots 12 to 18 get names. The last two keep an extension or a folder path, so the page shows
    // how the list draws such names.
    for (int i = 0; i < 7; ++i) {
        storage.prgList.setName(12 + i, names[i]);
    }
    auto& state = stage.keep<ZMPresetBrowserState>();
    stage.caption(CRect(10, 6, 260, 20), "scrolled to slot 11, slot 14 selected,");
    stage.caption(CRect(10, 20, 260, 34), "a preset dragged over slot 16");
    auto* list = stage.add(
        new ZMPrgChangeList(CRect(12, 40, 252, 40 + 12 * kRow + 1), nullptr, 6, stage.frame, &storage, &state));
    state.prgChangeList = list;
    list->stripeBitmap = filled(stage, 8, kRow, kStripe);
    selectionBar(stage, list->selectionBitmaps);
    // Numbers and names get separate picture fonts in two colours; each call keeps its own font
    // and bitmap.
    list->numberFont = &pictureFont(stage, CColor{140, 170, 210, 255});
    list->pictureFont = &pictureFont(stage, CColor{214, 218, 226, 255});
    // absToRel converts slot index 10 into the list's scroll position. The captions count one
    // higher than the indices 10, 13 and 15 set here.
    list->scrollPosition = list->absToRel(10);
    list->selectedSlot = 13;
    list->dropTarget = 15;
    stage.tick();
}
const GalleryRegistration prgListRegistration{"ZMPrgChangeList", 270, 220, prgListPage};

}  // namespace
