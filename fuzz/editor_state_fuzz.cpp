// A host chunk shown in the editor: each input is set as the plug-in's host
// chunk; when accepted, the editor opens headless, runs one idle tick,
// draws a whole frame, hovers every step of the grid and prepares every
// step's matrix, then opens the user-edit panel on every lane and slot,
// then the header's random dialog, both pages of the settings dialog and
// the browser in both layouts. Whatever the loaded values, nothing reads
// outside its tables, the hover marks only slices 0 to 15, the matrix
// marks only entries of its lane and the header's labels are the tempo
// mode names.
#include "Platform/VSTGUI/HostView.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"
#include "Stepcairn/Plugin/Editor/GW_Matrix.h"
#include "Stepcairn/Plugin/Editor/GW_StepObjectView.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/ZMPPQVisualizer.h"
#include "Stepcairn/Plugin/Editor/ZMRndDialog.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <vector>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size < 4 || size > 1 << 18)
        return 0;
    auto client = testsupport::makeUniClient();
    std::vector<std::uint8_t> bytes(data, data + size);
    if (client->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false) != 1)
        return 0;

    ZMUniClientEditor* editor = client->getUniEditor();
    require(editor != nullptr, "the plug-in has an editor");
    VSTGUI::HostNativeParent parent;
    require(editor->open(&parent, nullptr), "the editor opens headless");
    VSTGUI::HostView* view = parent.view;
    require(view != nullptr, "a headless view exists");
    editor->idle();
    view->redraw(true);

    QXMain* grid = editor->grid;
    require(grid != nullptr, "the editor has a step grid");
    auto* visualizer = dynamic_cast<ZMPPQVisualizer*>(editor->visualizer);
    for (int row = 0; row < QXMain::kLanes; ++row) {
        for (int step = 0; step < GW_StepObjectView::kSteps; ++step) {
            view->motionAt(VSTGUI::CPoint(226 + 40 * step + 18, 260 + 50 * row + 18), 0);
            grid->update(nullptr);
            require(grid->hoveredStep == step && grid->hoveredRow == row,
                    "the hovered step is the one under the mouse");
            if (visualizer != nullptr)
                require(visualizer->highlightedSlice >= -1 && visualizer->highlightedSlice <= 15,
                        "the marked slice is one of the bar's");
        }
    }
    view->redraw(true);

    for (int lane = 0; lane < QXMain::kLanes; ++lane) {
        GW_StepObjectView* stepView = grid->stepView(lane);
        require(stepView != nullptr && stepView->matrix != nullptr, "every lane has its matrix");
        for (int step = 0; step < GW_StepObjectView::kSteps; ++step) {
            const float v = stepView->list->getValue(stepView->list->editRow, static_cast<unsigned long>(step));
            const int object = std::isfinite(v) && std::fabs(v) < 1000.f ? static_cast<int>(v) - 1 : -2;
            stepView->matrix->doPrepare(object, step);
            const int last = lane == 0 ? 16 : 25;
            require(stepView->matrix->selectionImage->isVisible() == (object >= 0 && object <= last),
                    "the matrix marks only an entry of its lane");
        }
        if (editor->overlay != nullptr)
            editor->overlay->setVisible(false);
    }
    // The user-edit panel on every lane and slot: whatever the slots hold
    // (types, modes, attribute choices), the panel sets itself up, names
    // each slot's effect and draws.
    auto* panel = dynamic_cast<GW_CustomView*>(editor->userEditPanel);
    require(panel != nullptr, "the editor has a user-edit panel");
    for (int u = 0; u < ZMUserEditPanel::kUserLanes; ++u) {
        grid->setupCustomView(u);
        for (int k = 0; k < 4; ++k) {
            panel->setupCustom(static_cast<float>(k), true);
            for (int i = 0; i < 4; ++i)
                require(!panel->fxNames[i]->text.empty(), "every slot's effect has a name");
            view->redraw(true);
        }
    }
    grid->closeCustomView();
    editor->idle();
    view->redraw(true);

    // The header's random dialog, opened as its opener's release does, and
    // the settings dialog on both pages, each drawn whole.
    QXHead* header = editor->header;
    require(header != nullptr && header->rndDialog != nullptr, "the editor has a header with its random dialog");
    const std::string label = header->tempoButton->text;
    require(label == "1/2" || label == "1/4" || label == "1/8" || label == "1/16" || label == "1/2T",
            "the tempo label names a mode");
    header->randomOpener->setValue(0.f);
    header->valueChanged(header->randomOpener);
    editor->idle();
    view->redraw(true);
    header->rndDialog->looseFocus();
    GWSettingsView* settings = editor->settingsDialog;
    require(settings != nullptr, "the editor has a settings dialog");
    for (ZMButtonStepcairn* tab : {settings->randomTab, settings->generalTab}) {
        tab->setValue(1.f);
        settings->valueChanged(tab);
        settings->showModal(kZMModalCloseOutside);
        editor->idle();
        view->redraw(true);
        settings->looseFocus();
    }

    // The browser in both layouts: whatever program list, key offset and
    // slot the state holds, its rows are named and drawn.
    GW_BrowserView* browser = editor->browser;
    require(browser != nullptr, "the editor has a browser");
    const float programChanges = client->programChanges;
    for (float on : {0.f, 1.f}) {
        client->programChanges = on;
        browser->open();
        require(browser->programList->isVisible() == (on > 0.f), "the slots show in the wide layout only");
        editor->idle();
        view->redraw(true);
        for (int slot : {0, 63, 127})
            require(!GW_BrowserView::slotNoteText(client->octaveOffset, slot).empty(), "every slot has a note");
        browser->looseFocus();
    }
    client->programChanges = programChanges;
    editor->idle();
    view->redraw(true);
    editor->close();
    return 0;
}
