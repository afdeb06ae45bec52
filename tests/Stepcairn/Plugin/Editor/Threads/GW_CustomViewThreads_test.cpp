// The user-edit panel edits the slot a running block plays: blocks run on
// their own thread while the panel drags, switches modes, attributes and
// effect types. The output stays finite; the thread sanitizer build runs
// this binary to find unguarded shared values.
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"

#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/ZMParameterControl.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/UniClientBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Auto-solo is switched on in both the stored preferences and the client before the grid and the
// panel are built.
TEST(PanelThreads, EditsWhileBlocksRun) {
    testsupport::EditorHarness h;
    setkeyvalue("AutoSoloUser", 1);
    h.client->AutoSoloUser = 1;
    VstTimeInfo time = testsupport::hostTime(120.0, 0.0, true);
    h.env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    // User slot (3, 0) gets type 3 before the grid sets up its custom view for 3, so the panel
    // opens on a slot whose type is already set.
    ZM_SLM_SPECIAL& s = *h.client->engine.getUserSlot(3, 0);
    s.type = 3;
    h.editor()->grid->setupCustomView(3);
    auto* panel = dynamic_cast<GW_CustomView*>(h.editor()->userEditPanel);
    ASSERT_NE(nullptr, panel);
    panel->setupCustom(0.f, true);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    // The block thread only reads the output; any non-finite sample on either channel clears
    // finite, which is checked after join.
    std::thread audio([&] {
        testsupport::BlockBuffers block(64, false, 3);
        while (!stop.load()) {
            block.process(*h.client);
            for (int i = 0; i < 64; ++i)
                if (!std::isfinite(block.left()[static_cast<std::size_t>(i)])
                    || !std::isfinite(block.right()[static_cast<std::size_t>(i)]))
                    finite = false;
        }
    });
    // Sets the control's value and then hands it to its listener, as a user edit does, so the
    // panel's own handler reacts.
    auto choose = [](CControl* c, float v) {
        c->setValue(v);
        c->getListener()->valueChanged(c);
    };
    // Rows cycle by i % 4 and modes by i % 5, so within 20 passes, and so within 200, every row
    // meets every mode.
    const float modes[] = {0.f, 5.f, 8.f, 21.f, 22.f};
    for (int i = 0; i < 200; ++i) {
        ZMParameterControl* row = panel->rows[i % 4];
        choose(row->motionMenu, modes[i % 5]);
        // What is visible depends on the mode just chosen, so each control is touched only while
        // that mode shows it.
        if (row->endFader->isVisible())
            choose(row->endFader, static_cast<float>(i % 10) / 10.f);
        if (row->curve->isVisible()) {
            // A short drag inside the curve: press 10 pixels in from its top left, move 3 right
            // and 7 up, release.
            CPoint at = row->curve->getViewSize().getTopLeft();
            at.offset(10, 10);
            CPoint to(at.x + 3, at.y - 7);
            row->curve->onMouseDown(at, kLButton);
            row->curve->onMouseMoved(to, kLButton);
            row->curve->onMouseUp(to, kLButton);
        }
        if (row->attributeButton->isVisible())
            choose(row->attributeMenu, static_cast<float>(i % 2));
        // On passes 19, 39, up to 199, the first effect menu steps through the values (i / 20) %
        // 10, which are 0 to 9.
        if (i % 20 == 19)
            choose(panel->fxMenus[0], static_cast<float>((i / 20) % 10));
    }
    // join waits for the block in progress before finite is read.
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GE(h.client->undoList.getNumCommands(), 1u);
}

}  // namespace
