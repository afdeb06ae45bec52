#pragma once
// A preset browser's lists on a headless frame: a storage filled in code
// (name, author, rating, folder and tags per preset), a bare browser state
// with 14-pixel rows, a listener that counts its calls, and helpers that
// press, move and release the mouse the way a musician does.
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "tests/support/gui/GuiProbes.h"

#include <string>
#include <vector>

namespace browsertest {

struct Counter : CControlListener {
    void valueChanged(CControl* control) override {
        ++calls;
        last = control;
    }
    int calls = 0;
    CControl* last = nullptr;
};

struct PresetSpec {
    std::string name;
    std::string author = "ME";
    int rating = 0;
    std::string folder = "Factory";
    std::vector<std::string> tags = {};  // up to four: text1, text2, text3, tag
};

// Rows of 14 pixels; lists are placed by the tests.
struct BrowserRig {
    explicit BrowserRig(CRect frameRect = CRect(0, 0, 600, 700)) : rig(0, frameRect) {}

    void add(const PresetSpec& p) {
        ZMPresetDescription d;
        d.legacyName = p.name;
        d.fileName = p.name;
        d.author = p.author;
        d.rating = p.rating;
        d.folder = p.folder;
        std::string* fields[] = {&d.text1, &d.text2, &d.text3, &d.tag};
        for (std::size_t i = 0; i < p.tags.size() && i < 4; ++i) {
            *fields[i] = p.tags[i];
        }
        storage.addPreset(d);
    }
    // n presets "P00", "P01", ...
    void addNumbered(int n) {
        for (int i = 0; i < n; ++i) {
            add({(i < 10 ? "P0" : "P") + std::to_string(i)});
        }
    }
    ZMPresetResultList* resultList(CRect rect) {
        auto* list = new ZMPresetResultList(rect, &counter, 1, rig.frame, &storage, &state);
        rig.frame->addView(list);
        state.resultList = list;
        return list;
    }
    ZMPrgChangeList* prgList(CRect rect) {
        auto* list = new ZMPrgChangeList(rect, &counter, 6, rig.frame, &storage, &state);
        rig.frame->addView(list);
        state.prgChangeList = list;
        return list;
    }
    ZMSmartListView* smartList(CRect rect) {
        auto* list = new ZMSmartListView(rect, &counter, 13, rig.frame, &storage, &state);
        rig.frame->addView(list);
        return list;
    }

    // Press at a, move through the points, release at the last (the frame's
    // pointer follows).
    static void gesture(CControl* view, std::vector<CPoint> path, BrowserRig* r = nullptr) {
        CPoint p = path.front();
        if (r != nullptr) {
            r->pointer(p);
        }
        view->onMouseDown(p, kLButton);
        for (std::size_t i = 1; i < path.size(); ++i) {
            p = path[i];
            if (r != nullptr) {
                r->pointer(p);
            }
            view->onMouseMoved(p, kLButton);
        }
        view->onMouseUp(p, 0);
    }
    void pointer(CPoint p) { rig.view->setMouse(p, kLButton); }

    testsupport::FrameRig rig;
    ZMPresetStorage storage;
    ZMPresetBrowserState state;
    Counter counter;
};

}  // namespace browsertest
