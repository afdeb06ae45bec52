// The input as the preset database "db.zm" of a preset root, read by a fresh
// storage and shown in the browser's lists on a headless frame: the result
// list drawn after every sort, the smart list's every item clicked in each
// mode, the wheel turned both ways, and a preset dragged onto a program
// slot. Whatever the database holds, the result names only presets that
// exist, the scroll positions stay finite and within 0 to 1, and every drop
// clears the drop frame.
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/gui/GuiProbes.h"

#include <cmath>
#include <string>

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
    return 0;
}
