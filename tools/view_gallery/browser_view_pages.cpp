// The whole preset browser: the tag cloud mode with a tag selected, the
// author mode of the smart list with an author chosen, and a preset dragged
// over program slot 12 with the drag label and the drop frame. The embedding
// code's sort and mode buttons and the smart list are made here, as an
// editor would make them; the cloud draws with the kit's vector font.
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserView.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "tools/view_gallery/Gallery.h"
#include "tools/view_gallery/GalleryPresets.h"

#include <string>

namespace {

constexpr CCoord kW = 640, kH = 360;
constexpr int kRow = 14;
constexpr CColor kBackground{30, 33, 38, 255};
constexpr CColor kButton{64, 70, 82, 255};
constexpr CColor kText{214, 218, 226, 255};

CFontDesc& cloudFont() {
    static CFontDesc font("NettoOffc", 10);
    return font;
}

// A browser at (10, y) on its own storage, with the sort and mode buttons in
// the left header, a smart list over the cloud's place, and some program
// slots named.
ZMPresetBrowserView* addBrowser(GalleryStage& stage, CCoord y, const char* title) {
    stage.caption(CRect(10, y - 16, 10 + kW, y - 2), title);
    auto& storage = galleryPresetStorage(stage);
    auto* view =
        stage.add(new ZMPresetBrowserView(CRect(10, y, 10 + kW, y + kH), nullptr, 0, stage.frame, &storage, true));
    view->backgroundColour = kBackground;
    view->setFont_Col_Sizes(&cloudFont(), CColor{214, 218, 226, 255}, 9, 11, 13, 15, 20);
    view->resultList->ratingBitmap = galleryRatingStrip(stage, 14, CColor{232, 190, 92, 255});
    const char* labels[] = {"Name", "Author", "Rating", "Cloud", "Tags", "Authors", "Folders"};
    const int tags[] = {3, 4, 5, 16, 17, 18, 19};
    for (int k = 0; k < 7; ++k) {
        auto* button = new ZMButton(CRect(0, 0, 40, 15), view, tags[k], stage.frame, labels[k], k == 0 || k == 3, 0);
        button->backgroundColour = kButton;
        button->fontColour = kText;
        view->addControl(button, k * 43, 0);
    }
    for (int tag : {ZMPresetBrowserView::kTagClose, ZMPresetBrowserView::kTagPrgListButton}) {
        if (ZMControl* own = view->getControlByTag(tag)) {
            own->backgroundColour = kButton;
            own->fontColour = kText;
        }
    }
    const int q = static_cast<int>(kW) / 4, m = (static_cast<int>(kH) - 20) / 2;
    auto* smart = new ZMSmartListView(CRect(0, 0, 2 * q - 25, m), view, 13, stage.frame, &storage, view);
    view->addControl(smart, 2 * q, m + 10);
    smart->fontColour = kText;
    smart->setVisible(false);
    view->smartList = smart;
    for (int slot = 0; slot < 16; slot += 3) {
        storage.prgList.setName(slot, kGalleryPresets[slot % 12].name);
    }
    return view;
}

// A report of the child with the tag, as a click on it would send.
void report(ZMPresetBrowserView* view, int tag, float value) {
    if (ZMControl* c = view->getControlByTag(tag)) {
        c->setValue(value);
        view->valueChanged(c);
    }
}

// Clicks the visible tag named name.
void clickTag(GalleryStage& stage, ZMPresetTagCloud* cloud, const std::string& name) {
    for (const ZMTagInfo& t : cloud->tags) {
        if (t.visible && t.name == name) {
            stage.mouseDown(t.rect.left + 2, t.rect.top + 2);
            stage.mouseUp(t.rect.left + 2, t.rect.top + 2);
            return;
        }
    }
}

void browserViewPage(GalleryStage& stage) {
    const CCoord y0 = 24, step = kH + 34;
    ZMPresetBrowserView* cloud = addBrowser(stage, y0, "tag cloud mode, RHYTHMIC selected");
    clickTag(stage, cloud->tagCloud, "RHYTHMIC");
    stage.tick(20);

    ZMPresetBrowserView* authors = addBrowser(stage, y0 + step, "smart list of authors, MIRA chosen, sorted by rating");
    report(authors, 18, 1.f);
    const CRect first = authors->smartList->cellOf(0);
    stage.mouseDown(first.left + 4, first.top + 4);
    stage.mouseUp(first.left + 4, first.top + 4);
    report(authors, 5, 1.f);

    ZMPresetBrowserView* drag = addBrowser(stage, y0 + 2 * step, "a preset dragged over program slot 12");
    drag->dragLabelEnabled = true;
    ZMPrgChangeList* prg = drag->prgChangeList;
    prg->scrollPosition = prg->absToRel(5);
    const CRect& rows = drag->resultList->getViewSize();
    const CCoord pressY = rows.top + 2 * kRow + 7;
    stage.mouseDown(rows.left + 60, pressY);
    stage.mouseMove(rows.left + 50, pressY);
    const CRect& slots = prg->getViewSize();
    const CCoord overY = slots.top + (12 - prg->firstVisible()) * kRow + 7;
    stage.mouseMove(slots.left + 80, overY);
    stage.tick(1);
}
const GalleryRegistration browserViewRegistration{"ZMPresetBrowserView", 660, 1180, browserViewPage};

}  // namespace
