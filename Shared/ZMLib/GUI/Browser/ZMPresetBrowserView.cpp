/*
 * Builds and runs the preset browser: a result list with its scroll bar, a tag cloud with its
 * scroll bar, and a description screen sharing one rectangle with the program-change list. It also
 * adds two buttons and a hidden drag label. The inherited state pointers (resultList,
 * prgChangeList, dragLabel, browserView) reach the children built here, and the lists read them
 * back. Children report through valueChanged, which dispatches by tag to sorting, filter modes,
 * program-list load, save and fill, or closing, then marks the view for redraw. Edits to the
 * storage's program list record an undo entry first, and every update runs followDrag before
 * drawing.
 */
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserView.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/GUI/Browser/ZMBrowserRows.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetDescriptionScreen.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"

#include <cstdio>
#include <vector>

namespace {

// Size of the buffer each preset's final path is written into when filling the program list.
constexpr std::size_t kPathCapacity = 2048;

void loadPicture(CBitmap* bitmap) {
    if (bitmap != nullptr) {
        bitmap->forceLoad();
    }
}

// Forces the stripe and all three selection bitmaps to load; null entries are skipped.
void loadPictures(CBitmap* stripe, CBitmap* const (&selection)[3]) {
    loadPicture(stripe);
    for (CBitmap* b : selection) {
        loadPicture(b);
    }
}

}  // namespace

ZMPresetBrowserView::ZMPresetBrowserView(CRect size, CControlListener* listener, int tag, ZMFrame* frame,
                                         ZMPresetStorage* storage, bool build)
    : ZMViewContainer(size, listener, tag, frame),
      storage(storage) {
    // Lists reaching the browser through the shared state get this view.
    browserView = this;
    if (build) {
        // Without build the child pointers stay null, and every handler below skips what is
        // missing.
        backgroundFlags = 2;
        this->build();
    }
}

ZMPresetBrowserView::~ZMPresetBrowserView() {
    // The children go while this browser still stands (a field deleted
    // mid-edit ends its gesture with the screen, which may report here), and
    // no report reaches a child already deleted.
    resultList = nullptr;
    prgChangeList = nullptr;
    smartList = nullptr;
    dragLabel = nullptr;
    tagCloud = nullptr;
    descriptionScreen = nullptr;
    browserView = nullptr;
    removeAll();
}

void ZMPresetBrowserView::build() {
    // q is a quarter of the width, l the height below the 20-pixel button row, m half of l.
    // Example: 800 x 420 gives q 200, l 400, m 200. The result list is then 380 wide at (0, 20)
    // with its bar at x 380, the cloud is at (400, 210), and the screen and program list are 190
    // high at (400, 20).
    const int w = static_cast<int>(size.width());
    const int h = static_cast<int>(size.height());
    const int q = w / 4;
    const int l = h - 20;
    const int m = l / 2;
    auto at = [this](ZMControl* child, int x, int y) { addControl(child, x, y); };

    resultList = new ZMPresetResultList(CRect(0, 0, 2 * q - 20, l), this, kTagResultList, frame, storage, this);
    resultList->setResult(nullptr);
    at(resultList, 0, 20);
    auto* resultScroll = new ZMScrollbarX(CRect(0, 0, 20, l), this, kTagResultScroll, frame, resultList->scrollPosition,
                                          resultList->scrollPosition);
    resultScroll->scrolled = resultList;
    at(resultScroll, 2 * q - 20, 20);

    tagCloud = new ZMPresetTagCloud(CRect(0, 0, 2 * q - 5, m), this, kTagTagCloud, frame, storage, this);
    // The cloud is set up from the storage before it is filtered; rebuildTagCloud keeps the same
    // order.
    tagCloud->initalSetup();
    tagCloud->applyFilter();
    at(tagCloud, 2 * q, m + 10);
    auto* cloudScroll = new ZMScrollbarX(CRect(0, 0, 20, m), this, kTagCloudScroll, frame, tagCloud->scrollPosition,
                                         tagCloud->scrollPosition);
    cloudScroll->scrolled = tagCloud;
    at(cloudScroll, 4 * q - 20, m + 10);

    // The screen hides itself in its set-up: after construction only the
    // program-change list shows in the rectangle the two share.
    descriptionScreen =
        new ZMPresetDescriptionScreen(CRect(0, 0, 2 * q - 5, m - 10), this, kTagDescription, frame, this, storage);
    descriptionScreen->doSetup();
    at(descriptionScreen, 2 * q, 20);
    prgChangeList = new ZMPrgChangeList(CRect(0, 0, 2 * q - 5, m - 10), this, kTagPrgChangeList, frame, storage, this);
    at(prgChangeList, 2 * q, 20);

    at(new ZMButton(CRect(0, 0, 70, 15), this, kTagClose, frame, "CLOSE", false, 0), 2 * q, 0);
    at(new ZMButton(CRect(0, 0, 70, 15), this, kTagPrgListButton, frame, "PrgList", false, 1), 2 * q + 80, 0);

    // The label starts hidden and takes no mouse input, so it never catches clicks while it
    // follows the pointer; followDrag sets its text and shows it.
    auto* label = new ZMDisplay(CRect(0, 0, 120, 20), this, kTagDragLabel, frame, nullptr, false);
    label->setVisible(false);
    label->fontColour = CColor{0, 255, 0, 255};
    label->text = "hallo";
    label->setDirty(true);
    label->setMouseEnabled(false);
    at(label, 0, 0);
    dragLabel = label;
}

// ---- Child reports.

void ZMPresetBrowserView::setChildValue(int tag, float value) {
    // A tag with no child does nothing.
    if (ZMControl* child = getControlByTag(tag)) {
        child->setValue(value);
        child->setDirty(true);
    }
}

void ZMPresetBrowserView::showChild(int tag, bool state) {
    if (ZMControl* child = getControlByTag(tag)) {
        child->setVisible(state);
    }
}

void ZMPresetBrowserView::sortBy(int column) {
    if (resultList == nullptr) {
        return;
    }
    // Choosing the current column again flips the direction; a new column keeps the current
    // direction.
    if (sortColumn == column) {
        resultList->ascending = !resultList->ascending;
    }
    // Radio group over the three tags from kTagSortName on: only the chosen column shows 1.
    for (int c = 0; c < 3; ++c) {
        setChildValue(kTagSortName + c, c == column ? 1.f : 0.f);
    }
    sortColumn = column;
    resultList->sortList(resultList->ascending, true);
}

void ZMPresetBrowserView::filterCloud() {
    if (tagCloud == nullptr) {
        return;
    }
    tagCloud->applyFilter();
    tagCloud->updateCloud();
}

void ZMPresetBrowserView::showFilterMode(int tag) {
    // The mode buttons from kTagModeCloud to kTagModeFolders act as a radio group.
    for (int t = kTagModeCloud; t <= kTagModeFolders; ++t) {
        setChildValue(t, t == tag ? 1.f : 0.f);
    }
    if (tag == kTagModeCloud) {
        showChild(kTagTagCloud, true);
        filterCloud();
        showChild(kTagSmartPanel, false);
        return;
    }
    showChild(kTagTagCloud, false);
    if (smartList != nullptr) {
        smartList->setValue(-1.f);
        // The smart list's mode is the tag's offset from kTagModeTags.
        smartList->mode = tag - kTagModeTags;
        smartList->setupTagMap();
        smartList->setResult(nullptr);
    }
    showChild(kTagSmartPanel, true);
}

void ZMPresetBrowserView::valueChanged(CControl* control) {
    if (control == nullptr) {
        return;
    }
    const float value = control->getValue();
    switch (control->getTag()) {
    case kTagDescription:
        // lastAction records the last reporter: 1 for the description screen, 2 for the result
        // list.
        lastAction = 1;
        break;
    case kTagResultList:
        lastAction = 2;
        // The result list's value is the chosen preset index, passed on as this browser's own
        // report.
        chosenPreset = static_cast<std::int32_t>(value);
        if (listener != nullptr) {
            listener->valueChanged(this);
        }
        break;
    case kTagSortName:
    // The PrgList button takes the same path as the name sort header.
    case kTagPrgListButton:
        sortBy(0);
        break;
    case kTagSortAuthor:
        sortBy(1);
        break;
    case kTagSortRating:
        sortBy(2);
        break;
    case kTagLoadList:
        // The list buttons act only on the report whose value is 0.
        if (value == 0.f) {
            chooseAndLoadList();
        }
        break;
    case kTagSaveList:
        if (value == 0.f) {
            chooseAndSaveList();
        }
        break;
    case kTagFillList:
        if (value == 0.f) {
            fillProgramList();
        }
        break;
    case kTagModeCloud:
    case kTagModeTags:
    case kTagModeAuthors:
    case kTagModeFolders:
        showFilterMode(static_cast<int>(control->getTag()));
        break;
    case kTagResetFilter:
        resetFilter();
        break;
    case kTagClose:
        if (value == 0.f) {
            looseFocus();
            setVisible(false);
            if (auto* close = dynamic_cast<ZMButton*>(getControlByTag(kTagClose))) {
                close->hovered = false;
            }
        }
        break;
    default:
        break;
    }
    // Every report, handled or not, ends with the result list and the browser marked dirty.
    if (resultList != nullptr) {
        resultList->setDirty(true);
    }
    setDirty(true);
}

// ---- Filters.

void ZMPresetBrowserView::rebuildTagCloud() {
    if (tagCloud == nullptr) {
        return;
    }
    // The cloud is rebuilt from the storage's tags, then filterCloud filters and updates it.
    tagCloud->initalSetup();
    filterCloud();
    tagCloud->setDirty(true);
}

// Only a visible cloud is filtered; otherwise the smart list rebuilds its tag map and filters. All
// list bitmaps are then forced to load.
void ZMPresetBrowserView::rebuild() {
    if (tagCloud != nullptr) {
        tagCloud->initalSetup();
        if (tagCloud->isVisible()) {
            filterCloud();
        } else if (smartList != nullptr) {
            smartList->setupTagMap();
            smartList->applyFilter();
        }
        loadPicture(tagCloud->capLeftLarge);
        loadPicture(tagCloud->capRightLarge);
        loadPicture(tagCloud->capLeft);
        loadPicture(tagCloud->capRight);
    }
    if (smartList != nullptr) {
        loadPicture(smartList->separatorBitmap);
        loadPictures(smartList->stripeBitmap, smartList->selectionBitmaps);
    }
    if (prgChangeList != nullptr) {
        loadPictures(prgChangeList->stripeBitmap, prgChangeList->selectionBitmaps);
    }
    if (resultList != nullptr) {
        loadPictures(resultList->stripeBitmap, resultList->selectionBitmaps);
    }
}

void ZMPresetBrowserView::resetFilter() {
    if (tagCloud != nullptr) {
        // Draw records whose infoIndex falls outside tags are skipped.
        for (const ZMPresetTagCloud::ZMTagInfoToDraw& record : tagCloud->drawList) {
            if (record.infoIndex >= 0 && static_cast<std::size_t>(record.infoIndex) < tagCloud->tags.size()) {
                tagCloud->tags[static_cast<std::size_t>(record.infoIndex)].visible = true;
            }
        }
    }
    if (storage != nullptr) {
        // Clearing selected on every tag and author removes all filters; the smart list is then
        // filtered again and deselected with -1.
        for (ZMTagEntry& entry : storage->tagList) {
            entry.selected = 0;
        }
        for (ZMTagEntry& entry : storage->authorList) {
            entry.selected = 0;
        }
    }
    if (smartList != nullptr) {
        smartList->applyFilter();
        smartList->setValue(-1.f);
    }
    filterCloud();
    // Invalidates the whole browser for a full redraw.
    invalidRect(size);
}

void ZMPresetBrowserView::setFont_Col_Sizes(CFontDesc* font, CColor colour, int s0, int s1, int s2, int s3, int s4) {
    if (tagCloud != nullptr) {
        tagCloud->setFont_Col_Sizes(font, colour, s0, s1, s2, s3, s4);
    }
}

// ---- The program list.

void ZMPresetBrowserView::recordListUndo() {
    // Called before each program-list change, so the undo entry holds the list as it was before.
    if (undoManager != nullptr && storage != nullptr) {
        undoManager->createUndo(&storage->prgList);
    }
}

bool ZMPresetBrowserView::loadProgramList(const std::string& path) {
    if (storage == nullptr) {
        return false;
    }
    ZMChunk file;
    if (!file.LoadFromFile(path.c_str(), false)) {
        return false;
    }
    // Only a read result of exactly 1 counts as success.
    return storage->prgList.read(file, false) == 1;
}

bool ZMPresetBrowserView::saveCallback(std::string path) {
    // Paths shorter than two characters are rejected.
    if (storage == nullptr || path.size() < 2) {
        return false;
    }
    if (!storage->prgList.write(path.c_str())) {
        // A failed write is also reported in a message box.
        ZMMSGBOX("saving MIDI Prg List to %s failed", path.c_str());
        return false;
    }
    return true;
}

void ZMPresetBrowserView::chooseAndLoadList() {
    ZMFileChooser chooser(frame != nullptr ? frame->frameEffect : nullptr);
    // The buffer starts with the program-list folder, and the chooser writes its choice into it.
    std::vector<char> path(kZMDialogPathSize, '\0');
    std::snprintf(path.data(), path.size(), "%s", ZMMidiPrgList::getMidiProgramListsFolder().c_str());
    if (!chooser.load(path.data(), ZMMidiPrgList::kExtension, nullptr, nullptr)) {
        return;
    }
    const std::string chosen(path.data());
    // The text "EMPTY" is not loaded. The load result is ignored, and the list is redrawn either
    // way.
    if (chosen != "EMPTY") {
        loadProgramList(chosen);
        if (prgChangeList != nullptr) {
            prgChangeList->setDirty(true);
        }
    }
}

void ZMPresetBrowserView::chooseAndSaveList() {
    ZMFileChooser chooser(frame != nullptr ? frame->frameEffect : nullptr);
    chooser.addFileType("MIDI Program List", ZMMidiPrgList::kExtension);
    std::string path = ZMMidiPrgList::getMidiProgramListsFolder();
    // Saves only when the chooser succeeds and the path is not "EMPTY".
    if (chooser.save(path, "midiprglistpath", "Save File", "Default") && path != "EMPTY") {
        saveCallback(path);
    }
}

void ZMPresetBrowserView::fillProgramList() {
    if (storage == nullptr) {
        return;
    }
    // One undo entry covers the whole fill. slot advances only for presets whose path resolves and
    // is added, so skipped presets leave no gaps. Example: result [5, 99, 7] with 99 out of range
    // fills slots 0 and 1.
    recordListUndo();
    int slot = 0;
    const char* extension = storage->extension != nullptr ? storage->extension : "";
    for (const std::uint32_t index : storage->result) {
        // Both presetCount and the vector size bound the index.
        if (index >= storage->presetCount || index >= storage->presets.size()) {
            continue;
        }
        const ZMPresetDescription& d = storage->presets[index];
        char path[kPathCapacity];
        if (!d.getFinalPath(path, extension) || !storage->prgList.addChunk(path, slot)) {
            continue;
        }
        storage->prgList.setName(slot, d.legacyName);
        // Filling stops once every slot is used.
        if (++slot >= ZMMidiPrgList::kNumSlots) {
            break;
        }
    }
    if (prgChangeList != nullptr) {
        prgChangeList->setDirty(true);
    }
}

long ZMPresetBrowserView::onKeyDown(VstKeyCode& key) {
    // Only Delete acts, and only while the program list shows; every path returns 0.
    if (key.virt != kDeleteKey || prgChangeList == nullptr || !prgChangeList->isVisible() || storage == nullptr) {
        return 0;
    }
    const int slot = prgChangeList->selectedSlot;
    // An out-of-range or empty slot records no undo entry.
    if (slot < 0 || slot >= ZMMidiPrgList::kNumSlots || !storage->prgList.hasPrg(slot)) {
        return 0;
    }
    recordListUndo();
    storage->prgList.clearEntry(slot);
    prgChangeList->setDirty(true);
    setDirty(true);
    return 0;
}

long ZMPresetBrowserView::onKeyUp(VstKeyCode& key) {
    (void)key;
    return 0;
}

// ---- Drags.

void ZMPresetBrowserView::followDrag() {
    ZMDisplay* label = dragLabel;
    if (label == nullptr) {
        return;
    }
    // The drag source is the result list's dragIndex or the program list's dragSlot; -1 when the
    // list is absent.
    const std::int32_t preset = resultList != nullptr ? resultList->dragIndex : -1;
    const std::int32_t slot = prgChangeList != nullptr ? prgChangeList->dragSlot : -1;
    const bool presetDrag = preset >= 0 && storage != nullptr
                            && static_cast<std::uint32_t>(preset) < storage->presetCount
                            && static_cast<std::size_t>(preset) < storage->presets.size();
    // A valid preset drag wins over a slot drag. The text is set only as the label appears, so it
    // stays fixed for the whole drag.
    if (dragLabelEnabled && (presetDrag || slot >= 0)) {
        if (!label->isVisible()) {
            label->text = presetDrag
                              ? zmBrowserDisplayName(storage->presets[static_cast<std::size_t>(preset)].legacyName)
                              : zmBrowserDisplayName(storage != nullptr ? storage->prgList.getName(slot) : "");
            label->setVisible(true);
            label->setDirty(true);
        }
    } else {
        if (label->isVisible()) {
            label->setVisible(false);
            // The whole browser is invalidated so the label's last spot is painted over.
            invalidRect(size);
        }
        return;
    }
    CPoint mouse;
    // Without a mouse location, the label stays where it was.
    if (frame == nullptr || !frame->getCurrentMouseLocation(mouse)) {
        return;
    }
    setControlPositionAbsolut(mouse, kTagDragLabel);
    setDirty(true);
    // A drop target is worked out only while the pointer is horizontally within the program list.
    if (prgChangeList == nullptr || mouse.x < prgChangeList->getViewSize().left
        || mouse.x > prgChangeList->getViewSize().right) {
        return;
    }
    const CRect& list = prgChangeList->getViewSize();
    // Example: list top 20, row height 14, y 50 gives view row 2; with the first shown row 10, the
    // target is slot 12.
    const ZMBrowserRows rows(ZMPrgChangeList::kSlots, list.top, list.height(), rowPixels());
    const int k = rows.hitRow(mouse.y, ZMPrgChangeList::kSlots);
    const int target = k >= 0 ? rows.firstFor(prgChangeList->scrollPosition) + k : -1;
    // A target outside the slots leaves the previous dropTarget.
    if (target >= 0 && target < ZMPrgChangeList::kSlots) {
        prgChangeList->dropTarget = target;
        prgChangeList->setDirty(true);
    }
}

void ZMPresetBrowserView::update(CDrawContext* context) {
    // followDrag runs first so the label's new place is drawn in the same update.
    followDrag();
    ZMViewContainer::update(context);
}
