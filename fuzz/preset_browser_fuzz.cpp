// The input as the preset database "db.zm" of a preset root, read by a fresh
// storage and shown in the browser's lists on a headless frame: the result
// list drawn after every sort, the smart list's every item clicked in each
// mode, the wheel turned both ways, and a preset dragged onto a program
// slot. Whatever the database holds, the result names only presets that
// exist, the scroll positions stay finite and within 0 to 1, and every drop
// clears the drop frame.
//
// Then the whole browser on the same storage: every tag of its cloud clicked
// in both layouts, the spiral laid out, the layout switched by a double
// click, and a tag typed into the description of a preset whose file is a
// temporary copy. Last the input is loaded as a program-list file through
// the load button: a file the list refuses leaves every slot's name and
// words as they were.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/GUI/Browser/ZMDescriptionFields.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserView.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetDescriptionScreen.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/gui/GuiProbes.h"

#include <cmath>
#include <string>
#include <vector>

using fuzzsupport::require;

namespace {

constexpr std::size_t kMostItemsClicked = 300;

void requireResultValid(const ZMPresetStorage& storage) {
    for (std::uint32_t index : storage.result) {
        require(index < storage.presetCount, "the result names presets that exist");
    }
    require(storage.selectedPosition >= -1, "the selection is a position or none");
}

void requirePosition(float position) {
    require(std::isfinite(position) && position >= 0.f && position <= 1.f, "scroll positions stay in 0 to 1");
}

void requireCloudValid(const ZMPresetTagCloud& cloud) {
    for (const ZMPresetTagCloud::ZMTagInfoToDraw& record : cloud.drawList) {
        require(record.infoIndex >= 0 && static_cast<std::size_t>(record.infoIndex) < cloud.tags.size(),
                "the cloud draws only tags it holds");
    }
}

// Every visible tag of the cloud clicked once (at most kMostItemsClicked),
// each click a tick after the last.
void clickEveryTag(testsupport::FrameRig& rig, ZMPresetTagCloud& cloud, std::int64_t& ms, COffscreenContext& image) {
    std::vector<CRect> places;
    for (const ZMTagInfo& info : cloud.tags) {
        if (info.visible && places.size() < kMostItemsClicked)
            places.push_back(info.rect);
    }
    for (const CRect& r : places) {
        CPoint p(r.left + 1, r.top + 1);
        cloud.onMouseDown(p, kLButton);
        cloud.onMouseUp(p, 0);
        rig.tickAt(ms += 25);
        requireCloudValid(cloud);
    }
    cloud.draw(&image);
}

// The slots' names and words, to compare before and after a refused load.
std::vector<std::string> slotContents(const ZMMidiPrgList& list) {
    std::vector<std::string> out;
    for (int slot = 0; slot < ZMMidiPrgList::kNumSlots; ++slot) {
        std::string s = list.getName(slot) + "|";
        const ZMChunk* c = list.getChunk(slot);
        for (std::uint32_t i = 0; c != nullptr && c->getWords() != nullptr && i < list.getWordCount(slot); ++i)
            s += std::to_string(c->getWords()[i]) + ",";
        out.push_back(s);
    }
    return out;
}

void wholeBrowser(testsupport::FrameRig& rig, ZMPresetStorage& storage, const std::uint8_t* data, std::size_t size,
                  COffscreenContext& image) {
    auto* view = new ZMPresetBrowserView(CRect(0, 0, 700, 400), nullptr, 0, rig.frame, &storage, true);
    rig.frame->addView(view);
    ZMPresetTagCloud& cloud = *view->tagCloud;
    CFontDesc font("NettoOffc", 10);
    view->setFont_Col_Sizes(&font, CColor{200, 200, 200, 255}, 9, 11, 13, 15, 20);
    std::int64_t ms = 1000;
    for (int layout : {0, 1}) {
        cloud.layoutMode = layout;
        cloud.updateCloud();
        clickEveryTag(rig, cloud, ms, image);
        requireResultValid(storage);
    }
    cloud.layoutMode = 2;
    cloud.setupTextSpiral();
    requireCloudValid(cloud);
    CPoint centre(cloud.getViewSize().left + 5, cloud.getViewSize().top + 5);
    cloud.onMouseDown(centre, kLButton | kDoubleClick);
    requireCloudValid(cloud);
    view->resetFilter();
    requireResultValid(storage);
    view->draw(&image);

    // The description edit goes into a file of the scratch root that this
    // run writes, whatever folder and name the database gave the preset.
    if (storage.presetCount > 0) {
        ZMPresetDescription& d = storage.presets[0];
        d.folder = "edit";
        d.fileName = "copy";
        ZMChunk file;
        file.beginCountPass();
        file.writeHeader(ZMChunk::kFormatWithDescription);
        d.addToChunk(file);
        if (file.beginWritePass()) {
            file.writeHeader(ZMChunk::kFormatWithDescription);
            d.addToChunk(file);
            fuzzsupport::writeScratchFile("copy.zmS", reinterpret_cast<const std::uint8_t*>(file.getWords()),
                                          file.getBlockWords() * 4u, "browserroot/edit");
        }
        storage.currentDescription = &d;
        view->descriptionScreen->setCurrentPresetID(&d);
        if (ZMTextEdit* field = zmdescription::textField(*view->descriptionScreen, zmdescription::kFirstTagField)) {
            field->textField.setText("FUZZED");
            view->descriptionScreen->valueChanged(&field->textField);
        }
        requireCloudValid(cloud);
        requireResultValid(storage);
    }

    // The input as a program-list file.
    for (int slot = 0; slot < ZMMidiPrgList::kNumSlots; ++slot) {
        const std::uint32_t words[2] = {static_cast<std::uint32_t>(slot), 7u};
        storage.prgList.storeWords(slot, words, slot % 3 == 0 ? 0u : 2u);
        storage.prgList.setName(slot, "slot " + std::to_string(slot));
    }
    const std::vector<std::string> before = slotContents(storage.prgList);
    const std::string list = fuzzsupport::writeScratchFile("list.zmmp", data, size, "browserlists");
    ZMChunk check;
    ZMMidiPrgList scratch;
    const bool accepted = check.LoadFromFile(list.c_str(), true) && scratch.read(check, false) == 1;
    testsupport::ScriptedFilePanels panels;
    panels.choose(list);
    auto* load =
        new ZMButton(CRect(0, 0, 10, 10), view, ZMPresetBrowserView::kTagLoadList, rig.frame, nullptr, false, 0);
    view->addControl(load, 0, 0);
    load->setValue(0.f);
    view->valueChanged(load);
    if (!accepted)
        require(slotContents(storage.prgList) == before, "a refused program list leaves every slot");
    view->prgChangeList->draw(&image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    const std::string path = fuzzsupport::writeScratchFile(ZMPresetStorage::kDatabaseName, data, size, "browserroot");
    const std::string root = path.substr(0, path.size() - std::string(ZMPresetStorage::kDatabaseName).size());
    setkeyvalue("presetpath0", root.c_str());

    ZMPresetStorage storage;
    storage.extension = "zmS";
    storage.readDatabaseFile();

    testsupport::FrameRig rig(0, CRect(0, 0, 700, 400));
    ZMPresetBrowserState state;
    auto* results = new ZMPresetResultList(CRect(300, 0, 560, 280), nullptr, 1, rig.frame, &storage, &state);
    auto* prg = new ZMPrgChangeList(CRect(0, 0, 200, 281), nullptr, 6, rig.frame, &storage, &state);
    auto* smart = new ZMSmartListView(CRect(0, 290, 700, 400), nullptr, 13, rig.frame, &storage, &state);
    rig.frame->addView(results);
    rig.frame->addView(prg);
    rig.frame->addView(smart);
    state.resultList = results;
    state.prgChangeList = prg;
    COffscreenContext image(nullptr, 700, 400);

    results->setResult(nullptr);
    requireResultValid(storage);
    for (int column = 0; column < 4; ++column) {
        for (bool ascending : {true, false}) {
            state.sortColumn = column;
            storage.selectedPosition = storage.result.empty() ? -1 : 0;
            results->sortList(ascending, true);
            requireResultValid(storage);
            requirePosition(results->scrollPosition);
            results->draw(&image);
        }
    }
    for (float distance : {-1.f, 3.f, -100.f}) {
        results->onWheel(CPoint(310, 10), distance, kShift);
        requirePosition(results->scrollPosition);
    }

    for (int mode = 0; mode < 3; ++mode) {
        smart->mode = mode;
        smart->setValue(-1.f);
        smart->setupTagMap();
        smart->applyFilter();
        const std::size_t n = smart->items.size() < kMostItemsClicked ? smart->items.size() : kMostItemsClicked;
        for (std::size_t k = 0; k < n; ++k) {
            const CRect cell = smart->cellOf(k);
            CPoint p(cell.left + 1, cell.top + 1);
            smart->onMouseDown(p, kLButton);
            requireResultValid(storage);
        }
        smart->draw(&image);
        results->draw(&image);
    }

    // A preset dragged from the first row onto slot 3.
    CPoint press(320, 7), moved(310, 7), slot(50, 3 * 14 + 7);
    rig.view->setMouse(press, kLButton);
    results->onMouseDown(press, kLButton);
    results->onMouseMoved(moved, kLButton);
    rig.view->setMouse(slot, kLButton);
    prg->dropTarget = 3;
    prg->update(nullptr);
    results->onMouseUp(slot, 0);
    // Without a preset under the press no drag begins and nothing drops.
    if (!storage.result.empty())
        require(prg->dropTarget == -1, "a drop clears the drop frame");
    requirePosition(prg->scrollPosition);
    prg->draw(&image);

    wholeBrowser(rig, storage, data, size, image);
    return 0;
}
