#pragma once
// The step-data views' test rig: a frame on a test run loop whose plug-in
// gives a system information with an undo manager, a menu that records how
// it was opened, a listener that counts reports, and an image to draw into.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/gui/GuiProbes.h"

#include <vector>

namespace gridviews {

// A plug-in whose system information carries an undo manager.
class UndoPlugin : public ZMPluginBase {
public:
    UndoPlugin() : ZMPluginBase(&testsupport::RecordingHost::callback, 0, 8, false) {}
    ZMSystemInfo* getSysInfo() override { return info; }
    ZMSystemInfo* info = nullptr;
};

struct Rig {
    Rig() {
        manager.setPluginBase(&plugin);
        plugin.info = &info;
        frames.frame->frameEffect = &plugin;
    }
    ZMFrame* frame() { return frames.frame; }
    std::size_t undoEntries() const { return manager.getNumEntries(); }

    testsupport::RecordingHost host;
    testsupport::FrameRig frames;
    ZMUndoManager manager;
    UndoPlugin plugin;
    ZMSystemInfo info{64, nullptr, nullptr, &manager};
};

// A menu that records how it was opened.
struct MenuProbe : ZMControl {
    explicit MenuProbe(ZMFrame* frame) : ZMControl(CRect(0, 0, 10, 10), nullptr, 0, frame) { setVisible(false); }
    void showModal(ZMModalMode m, CPoint* p, long id, CRect* close, bool) override {
        ++opened;
        mode = m;
        at = p != nullptr ? *p : CPoint(-1, -1);
        shownId = id;
        closeRect = close != nullptr ? *close : CRect();
    }
    void setAdditionalID(long id) override { additionalId = id; }
    void setAdditionalIDOffset(long o) override { additionalOffset = o; }
    int opened = 0;
    int mode = -1;
    CPoint at;
    long shownId = -2, additionalId = -2, additionalOffset = -2;
    CRect closeRect;
};

// Counts the reports of a control.
struct CountingListener : CControlListener {
    void valueChanged(CControl* c) override {
        ++count;
        last = c;
    }
    int count = 0;
    CControl* last = nullptr;
};

}  // namespace gridviews
