// Pages of the preset browser's description editors: the description screen
// showing a chosen preset with a tag pick open and an edit marker lit, beside
// the same screen with no preset chosen; and the save dialog with a name
// typed. The example presets live in memory only (no edit is made, so no
// file is written); field backgrounds are drawn here in code.
#include "Shared/ZMLib/GUI/Browser/ZMDescriptionFields.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetDescriptionScreen.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetDesriptionSaveDialog.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tools/view_gallery/Gallery.h"
#include "tools/view_gallery/GalleryPresets.h"

namespace {

constexpr CColor kPanel{28, 52, 96, 255};
constexpr CColor kField{14, 26, 50, 255};
constexpr CColor kAccent{236, 204, 120, 255};

// The panel the browser would fill behind the screen, and dark fields.
void panel(GalleryStage& stage, const CRect& r) {
    auto* back = stage.add(new ZMViewContainer(r, nullptr, 0, stage.frame));
    back->backgroundFlags = 2;
    back->backgroundColour = kPanel;
}

void darkFields(GalleryStage& stage, const ZMViewContainer& owner, std::initializer_list<int> tags) {
    for (int tag : tags) {
        if (ZMTextEdit* field = zmdescription::textField(owner, tag)) {
            const int w = static_cast<int>(field->getWidth()), h = static_cast<int>(field->getHeight());
            field->setBackground(stage.bitmap(galleryPicture(w, h, [&](CDrawContext& c) {
                c.setFillColor(kField);
                c.drawRect(CRect(0, 0, w, h), kDrawFilled);
            })));
        }
    }
}

ZMPresetDescriptionScreen* screenAt(GalleryStage& stage, ZMPresetStorage& storage, ZMPresetBrowserState& browser,
                                    CCoord x, CCoord y) {
    panel(stage, CRect(x - 6, y - 6, x + 186, y + 246));
    auto* screen = stage.add(
        new ZMPresetDescriptionScreen(CRect(x, y, x + 180, y + 240), nullptr, 0, stage.frame, &browser, &storage));
    screen->doSetup();
    darkFields(stage, *screen, {3, 11, 12, 13, 14});
    return screen;
}

// Opaque button colours and a light centred label (the library's table
// starts see-through; the gallery restores it after each page).
void readableButton(ZMControl* control) {
    ZMLIB::setZMColor(kZMColour0, CColor{20, 34, 64, 255});
    ZMLIB::setZMColor(kZMColour1, CColor{150, 154, 162, 255});
    if (auto* button = dynamic_cast<ZMButton*>(control)) {
        button->fontColour = CColor{230, 232, 236, 255};
        button->textAlign = kCenterText;
    }
}

void descriptionScreenPage(GalleryStage& stage) {
    ZMPresetStorage& storage = galleryPresetStorage(stage);
    auto& browser = stage.keep<ZMPresetBrowserState>();

    stage.caption(CRect(10, 4, 200, 18), "chosen preset, tag pick open");
    ZMPresetDescriptionScreen* chosen = screenAt(stage, storage, browser, 16, 30);
    // A change marker beside the author, as an embedding editor adds one.
    auto* marker =
        new ZMDisplay(CRect(0, 0, 8, 15), nullptr, ZMPresetDescriptionScreen::kAuthorMarker, stage.frame, "*", false);
    marker->fontColour = kAccent;
    chosen->addControl(marker, 45, 40);
    readableButton(chosen->getControlByTag(ZMPresetDescriptionScreen::kUpdateButton));
    storage.currentDescription = &storage.presets[0];
    chosen->setCurrentPresetID(&storage.presets[0]);

    stage.caption(CRect(230, 4, 420, 18), "no preset: picks hidden");
    auto& none = stage.keep<ZMPresetStorage>();
    ZMPresetDescriptionScreen* empty = screenAt(stage, none, browser, 236, 30);
    readableButton(empty->getControlByTag(ZMPresetDescriptionScreen::kUpdateButton));
    empty->setCurrentPresetID(&none.emptyDescription);

    auto* pick = dynamic_cast<ZMOptionMenu*>(chosen->getControlByTag(7));
    pick->listFillColour = CColor{36, 40, 46, 255};
    pick->highlightColour = kAccent;
    pick->hoverTextColour = CColor{30, 33, 38, 255};
    pick->fontColour = CColor{230, 232, 236, 255};
    CPoint at(pick->getViewSize().right + 2, pick->getViewSize().top);
    pick->open(nullptr, at);
    const CRect row = pick->rowRect(2);
    stage.hover(row.left + 10, row.top + 4);
    stage.tick();
}
const GalleryRegistration descriptionScreenRegistration{"ZMPresetDescriptionScreen", 440, 290, descriptionScreenPage};

void saveDialogPage(GalleryStage& stage) {
    ZMPresetStorage& storage = galleryPresetStorage(stage);
    stage.caption(CRect(10, 4, 270, 18), "name typed, save button below");
    auto* dialog =
        stage.add(new ZMPresetDesriptionSaveDialog(CRect(20, 26, 280, 146), nullptr, 0, stage.frame, &storage));
    dialog->doSetup();
    darkFields(stage, *dialog, {0});
    readableButton(dialog->getControlByTag(ZMPresetDesriptionSaveDialog::kSaveButton));
    ZMTextEdit* name = zmdescription::textField(*dialog, 0);
    name->textField.setFontColor(kWhiteCColor);
    zmdescription::setFieldText(name, "Deep Space 2");
    stage.tick();
}
const GalleryRegistration saveDialogRegistration{"ZMPresetDesriptionSaveDialog", 300, 160, saveDialogPage};

}  // namespace
