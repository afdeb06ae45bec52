// Pages of the lists: the scrollable list of strings and the step-list row
// with its choice pop-up, on pictures drawn here with the kit.
#include "Shared/ZMLib/GUI/Lists/ZMListLineView.h"
#include "Shared/ZMLib/GUI/Lists/ZMListView.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tools/view_gallery/Gallery.h"

#include <cstdio>
#include <memory>

namespace {

constexpr CColor kCell{30, 33, 38, 255};
constexpr CColor kAccent{236, 204, 120, 255};
constexpr CColor kSoft{120, 150, 190, 255};

// A function-local static creates one font on first use, and every row and choice grid shares it.
CFontDesc& rowFont() {
    static CFontDesc font("NettoOffc", 11);
    return font;
}

// Rows: a dark band, the hovered one lighter, the selected one in the accent.
void drawRow(CDrawContext* context, CRect& row, const char* text, int index, ZMState state, void* user) {
    // user must point to an int holding the selected index. With -1, no row takes the accent.
    const int selected = *static_cast<const int*>(user);
    context->setFillColor(index == selected ? kAccent
                                            : ((state & kZMStateHover) != 0 ? CColor{60, 66, 76, 255} : kCell));
    context->drawRect(row, kDrawFilled);
    context->setFont(&rowFont());
    // Text on the accent row is dark so it stays readable on the light fill.
    context->setFontColor(index == selected ? kCell : CColor{220, 222, 226, 255});
    CRect inner = row;
    inner.left += 6;
    // Rows flagged empty still draw their band, but with no text.
    context->drawString((state & kZMStateEmpty) != 0 ? "" : text, inner, kLeftText);
}

// ---- ZMListView.

void listViewPage(GalleryStage& stage) {
    const char* names[] = {"Default",     "Bounce Gate",  "Broken Tape", "Chopper",    "Deep Space",  "Dusty Loop",
                           "Filter Walk", "Glass Steps",  "Half Time",   "Metal Rain", "Night Drive", "Off Grid",
                           "Pulse Train", "Reverse Hall", "Slow Motion", "Stutter",    "Tape Stop",   "Vowel Dance"};
    struct Setting {
        const char* title;
        int first;    // top row after scrolling
        int clicked;  // a row clicked (visible index), -1 none
    };
    // clicked counts visible rows. After scrolling to row 6, visible row 2 is row 8 of the list.
    const Setting settings[] = {{"top of the list", 0, -1}, {"scrolled to row 6, row 8 clicked", 6, 2}};
    // The bar's track and the three pieces of its thumb.
    const auto piece = [&](int h, CColor c) {
        return stage.bitmap(galleryPicture(10, h, [&](CDrawContext& d) {
            d.setFillColor(c);
            d.drawRect(CRect(1, 0, 9, h), kDrawFilled);
        }));
    };
    // The track is 160 high, the same as the list's height from 24 to 184.
    CBitmap* track = piece(160, CColor{40, 44, 50, 255});
    CBitmap* capTop = piece(3, kSoft);
    CBitmap* middle = piece(1, kSoft);
    CBitmap* capBottom = piece(3, kSoft);
    // The two lists sit side by side at x 10 and x 210.
    for (int i = 0; i < 2; ++i) {
        const int x = 10 + i * 200;
        stage.caption(CRect(x, 6, x + 190, 20), settings[i].title);
        auto* list = stage.add(new ZMListView(CRect(x, 24, x + 180, 184), nullptr, 0, stage.frame, false, 10));
        for (const char* n : names) {
            list->addEntry(n);
        }
        list->backgroundColour = kCell;
        list->trackBitmap = track;
        list->setupScrollBar(10, capTop, middle, capBottom);
        // Each list gets its own kept int, so a click on one does not light a row in the other.
        int& selected = stage.keep<int>(-1);
        list->body->drawCallback = drawRow;
        list->body->callbackUser = &selected;
        // absToRel turns the row index into the body's scroll offset.
        list->body->scrollOffset = list->body->absToRel(settings[i].first);
        if (settings[i].clicked >= 0) {
            // With 16 px rows, y = 24 + 2 * 16 + 8 = 64 is the middle of the third visible row.
            const CCoord y = 24 + settings[i].clicked * 16 + 8;
            stage.mouseDown(x + 60, y);
            stage.mouseUp(x + 60, y);
            // The list's selection is copied into the int that drawRow reads, so the clicked row
            // takes the accent.
            selected = list->selected;
        }
    }
    stage.tick(2);
}
const GalleryRegistration listViewRegistration{"ZMListView", 400, 194, listViewPage};

// ---- ZMListLineView.

constexpr int kChoices = 8, kCellW = 20, kCellH = 40;

// A strip of one cell per choice: a bar as high as the choice.
CBitmap* cellStrip(GalleryStage& stage, CColor bar) {
    // One 20 x 40 cell is drawn per choice, stacked into a 20 x 320 strip.
    return stage.bitmap(galleryPicture(kCellW, kCellH * kChoices, [&](CDrawContext& c) {
        for (int k = 0; k < kChoices; ++k) {
            const CCoord top = k * kCellH;
            c.setFillColor(kCell);
            c.setFrameColor(CColor{70, 74, 82, 255});
            c.drawRect(CRect(0, top, kCellW, top + kCellH), kDrawFilledAndStroked);
            // The bar height h = 34 * k / 7 grows from 0 for choice 0 to 34 for choice 7. Choice
            // 7's bar ends 3 px below the cell top.
            const CCoord h = (kCellH - 6) * k / (kChoices - 1);
            c.setFillColor(bar);
            c.drawRect(CRect(4, top + kCellH - 3 - h, kCellW - 4, top + kCellH - 3), kDrawFilled);
        }
    }));
}

// The pop-up: a 4 x 2 grid of numbered choices.
CBitmap* choiceGrid(GalleryStage& stage, CColor fill) {
    return stage.bitmap(galleryPicture(4 * 24, 2 * 24, [&](CDrawContext& c) {
        c.setFont(&rowFont());
        for (int k = 0; k < kChoices; ++k) {
            // Choices fill four per row. For example, k 5 lands in column 1 of row 1, which is the
            // rect 24, 24, 48, 48.
            const CRect r((k % 4) * 24, (k / 4) * 24, (k % 4) * 24 + 24, (k / 4) * 24 + 24);
            c.setFillColor(fill);
            c.setFrameColor(CColor{90, 94, 102, 255});
            c.drawRect(r, kDrawFilledAndStroked);
            // Four chars hold any single-digit choice and its terminator.
            char text[4];
            std::snprintf(text, sizeof text, "%d", k);
            // The grid drawn in the accent colour uses dark digits, and every other grid uses
            // light ones.
            c.setFontColor(fill == kAccent ? kCell : CColor{230, 232, 236, 255});
            c.drawString(text, r, kCenterText);
        }
    }));
}

void listLinePage(GalleryStage& stage) {
    auto& info = stage.keep<ZMSystemInfo>(64, nullptr, nullptr, nullptr);
    // Each call keeps a new list, builds a 16-step view on it and returns both. The caller then
    // sets each row's marked column.
    const auto row = [&](int y, const char* title) {
        stage.caption(CRect(10, y, 340, y + 14), title);
        auto& list = stage.keep<ZMListLine>(&info);
        list.init(16, 1);
        list.listSize = static_cast<float>(kChoices);
        // Every value lies from 0 to 7, within the eight choices set by listSize.
        const int pattern[16] = {7, 0, 3, 0, 5, 0, 3, 1, 7, 0, 2, 0, 6, 4, 2, 1};
        for (unsigned long c = 0; c < 16; ++c) {
            list.setValue(0, c, static_cast<float>(pattern[c]));
        }
        auto* view = stage.add(
            new ZMListLineView(CRect(10, y + 16, 10 + 16 * kCellW, y + 16 + kCellH), nullptr, 0, stage.frame, false));
        view->list = &list;
        view->cellBitmap = cellStrip(stage, kSoft);
        view->markerBitmap = cellStrip(stage, kAccent);
        ZMListLineViewMenu* popup = view->popup;
        popup->background = choiceGrid(stage, CColor{44, 48, 56, 255});
        popup->currentBitmap = choiceGrid(stage, kAccent);
        // The popup's 4 x 2 grid of 24 px cells matches the pictures from choiceGrid.
        popup->columns = 4;
        popup->rows = 2;
        popup->cellWidth = 24;
        popup->cellHeight = 24;
        popup->list = &list;
        return std::pair<ZMListLineView*, ZMListLine*>(view, &list);
    };
    auto [marked, markedList] = row(6, "16 steps of 8 choices, column 4 marked");
    markedList->markedColumn = 4;
    (void)marked;
    auto [edited, editedList] = row(76, "column 9 clicked: the choice pop-up, current choice lit");
    editedList->markedColumn = -1;
    edited->popupOffsetY = 4;
    // x = 10 + 9 * 20 + 10 = 200 is the middle of column 9. y = 76 + 16 + 20 = 112 is the middle
    // of the 40 px cell row.
    stage.mouseDown(10 + 9 * kCellW + 10, 76 + 16 + 20);
    stage.mouseUp(10 + 9 * kCellW + 10, 76 + 16 + 20);
    stage.tick();
}
const GalleryRegistration listLineRegistration{"ZMListLineView", 340, 200, listLinePage};

}  // namespace
