/*
 * Builds and runs the settings dialog: a strip with two page tabs, a close button and a drag
 * handle, over a general page and a random page that share one area. The constructor makes every
 * control once; doLayout shows the page that settingsPage names and fills its controls from the
 * plug-in object, the preferences, the engine and the zoom state. valueChanged routes each event
 * by tag range: random menus write the engine's randomSettings (track modes at 1 + lane, step
 * modes at 7 + lane) and retitle their openers, openers pop their menu at the stored value, and
 * switches write the plug-in option and the preference together. While the dialog is visible,
 * update copies the engine's modes back into the menus on every tick, so changes from presets show
 * up.
 */
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"

#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Editor/ZMSettingsWidgets.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/Engine/ZMRandomModes.h"
#include "Stepcairn/Plugin/UniClient/ZMSharedValue.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <string>

namespace {

// Switch i has tag kFirstSwitch + i, so tags 58 to 63 index the three switch tables below by tag -
// kFirstSwitch.
constexpr int kFirstSwitch = GWSettingsView::kTagCCRecallLock;
constexpr int kNumSwitches = 6;
// Indexed by switch position, like kSwitchKeys and kSwitchWidths; the three tables must keep the
// same order.
const char* const kSwitchTexts[kNumSwitches] = {"CC Recall Lock",
                                                "MIDI PRG ignores Tempo",
                                                "MIDI PRG ignores Mix Setting",
                                                "Solo Mode when in User Edit",
                                                "Force Clock Retrigger (Manual Clock Mode)",
                                                "Lock Matrix Popup Position"};
// The last key, lockMatrixPosition, is the only store of that option, because optionOf gives null
// for its tag 63.
const char* const kSwitchKeys[kNumSwitches] = {"CCRecallLock", "MIDIIgnoresTempo",  "MIDIIgnoresMix",
                                               "AutoSoloUser", "RetrigManualClock", "lockMatrixPosition"};
// Button widths in pixels; the fifth switch's long text gets the widest box.
constexpr int kSwitchWidths[kNumSwitches] = {140, 240, 240, 240, 340, 240};
const char* const kLaneLabels[GWSettingsView::kLanes] = {"Slice", "Looping", "Envelope", "Filter", "FX 1", "FX 2"};

// The name of mode value in list, or null when it names no entry.
const std::string* nameIn(const std::vector<std::string>& list, float value) {
    // The stored float goes through randomModeOf with 0 as the second argument; a result below 0
    // or at or past list.size() gives null, so callers keep the opener's old text. With a list of
    // 4 names, mode 4 gives null.
    const int mode = randomModeOf(value, 0);
    return mode >= 0 && mode < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(mode)] : nullptr;
}

}  // namespace

GWSettingsView::GWSettingsView(CRect sizeArg, CControlListener* listenerArg, int tagArg, ZMFrame* frameArg,
                               ZMUniClient* clientArg)
    : ZMViewContainer(sizeArg, listenerArg, tagArg, frameArg),
      client(clientArg) {
    // Without a frame, or when the frame's editor is not a ZMUniClientEditor, every picture, font
    // and background lookup below yields null and the zoom menu gets no entries.
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditorBase()) : nullptr;
    auto bmp = [this](int id) { return editor != nullptr ? editor->getBmp(id) : nullptr; };
    const CFontDesc* font1 = editor != nullptr ? editor->getFont(1) : nullptr;
    const CFontDesc* font3 = editor != nullptr ? editor->getFont(3) : nullptr;
    backgroundFlags = 0x10;
    if (editor != nullptr)
        nineSlice = editor->getBackground(1);

    CRect margins4(4, 4, 4, 4);
    generalTab =
        new ZMButtonStepcairn(CRect(0, 0, 76, 23), this, kTagGeneralTab, frame, bmp(1177), margins4, false, nullptr);
    // The general tab starts pressed, to match settingsPage 0 and the hidden random page.
    generalTab->setValue(1.f);
    addControl(generalTab, 19, 17);
    randomTab =
        new ZMButtonStepcairn(CRect(0, 0, 73, 23), this, kTagRandomTab, frame, bmp(1178), margins4, false, nullptr);
    randomTab->setValue(0.f);
    addControl(randomTab, 99, 17);
    auto* close =
        new ZMButtonStepcairn(CRect(0, 0, 10, 10), this, kTagClose, frame, bmp(1045), margins4, true, nullptr);
    // Placed 35 pixels in from the right edge of the size given to the constructor, so it follows
    // the dialog's width.
    addControl(close, static_cast<int>(size.width()) - 35, 23);
    // A 150 by 40 strip at the top; its target is this container, so dragging the strip moves the
    // whole dialog.
    auto* mover = new ZMContainerMover(CRect(0, 0, 150, 40), this, kTagMover, frame);
    mover->target = this;
    addControl(mover, 172, 0);
    // Both pages use one rectangle 50 pixels shorter than the dialog and sit below the 50-pixel
    // strip that holds the tabs, close button and mover; doLayout keeps only one of them visible.
    const CRect pageRect(0, 0, size.width(), size.height() - 50);
    generalPage = new ZMViewContainer(pageRect, this, kTagGeneralPage, frame);
    generalPage->backgroundFlags = 1;
    addControl(generalPage, 0, 50);
    randomPage = new ZMViewContainer(pageRect, this, kTagRandomPage, frame);
    randomPage->backgroundFlags = 1;
    addControl(randomPage, 0, 50);

    // Text-only display: showValue is off, so only the given text is drawn.
    auto label = [&](CRect r, int tag, const char* text, const CFontDesc* font, int fontSize) {
        auto* display = new ZMDisplay(r, this, tag, frame, text, false);
        display->showValue = false;
        display->font = font;
        display->fontSize = fontSize;
        display->fontColour = *getDCOColor(3);
        return display;
    };
    // A 131 by 20 option menu styled like the editor's other menus; maxListWidth limits the width
    // of the list when it opens.
    auto menu = [&](int tag, int maxListWidth) {
        auto* m = new ZMOptionMenu(CRect(0, 0, 131, 20), this, tag, frame, nullptr,
                                   static_cast<int>(kZMMenuNoClosedDraw | kZMMenuCurrentColour));
        if (editor != nullptr)
            prepareOutlookMenu(m, editor);
        m->currentTextColour = *getDCOColorPR(3);
        m->font = font1;
        m->fontSize = 18;
        m->fontColour = *getDCOColor(3);
        m->maxListWidth = maxListWidth;
        return m;
    };
    // The opener button shows the current choice as text and hands the mouse wheel to the menu it
    // opens through wheelTarget.
    auto opener = [&](int tag, const char* text, ZMButtonDrawCallback draw, ZMOptionMenu* target) {
        auto* b = new ZMButtonStepcairn(CRect(0, 0, 111, 24), this, tag, frame, nullptr, margins4, true, nullptr);
        b->hoverImage = bmp(1030);
        b->font = font1;
        b->fontSize = 13;
        b->fontColour = *getDCOColor(3);
        b->hoverColour = *getDCOColorMO(3);
        b->pressedColour = *getDCOColorPR(3);
        b->text = text;
        b->drawCallback = draw;
        b->wheelTarget = target;
        return b;
    };

    // The random page.
    randomPage->addControl(label(CRect(0, 0, 148, 15), 7, "TRACK RANDOM", font3, 13), 115, 8);
    randomPage->addControl(label(CRect(0, 0, 148, 15), 8, "STEP RANDOM", font3, 13), 256, 8);
    // Each lane takes a 40-pixel row, so lane 2 puts its label at y 37 + 80 = 117.
    for (int j = 0; j < kLanes; ++j) {
        const int dy = 40 * j;
        // One list index per lane picks the name list in both s_RndStrVec and s_RndStpStrVec, so a
        // lane's track and step menus draw from the lists at the same index.
        const int list = rndNameListOf(j);
        randomPage->addControl(label(CRect(0, 0, 80, 28), 9 + j, kLaneLabels[j], font1, 18), 32, 37 + dy);
        // The random page's boxes force their pictures to load (load true); the zoom box below
        // does not.
        randomPage->addControl(makeBox(kTagTrackBox + j, true), 116, 38 + dy);
        trackMenus[j] = menu(kTagTrackMenu + j, 131);
        for (const std::string& name : s_RndStrVec[list])
            trackMenus[j]->addEntry(name.c_str());
        randomPage->addControl(trackMenus[j], 113, 42 + dy);
        trackOpeners[j] = opener(kTagTrackOpener + j, "H1", entryDrawTrackOpener, trackMenus[j]);
        randomPage->addControl(trackOpeners[j], 123, 41 + dy);
        randomPage->addControl(makeBox(kTagStepBox + j, false), 257, 38 + dy);
        stepMenus[j] = menu(kTagStepMenu + j, 131);
        for (const std::string& name : s_RndStpStrVec[list])
            stepMenus[j]->addEntry(name.c_str());
        randomPage->addControl(stepMenus[j], 254, 42 + dy);
        stepOpeners[j] = opener(kTagStepOpener + j, "H1", entryDrawTrackOpener, stepMenus[j]);
        randomPage->addControl(stepOpeners[j], 264, 41 + dy);
    }
    // The menus take the engine's current modes before the first draw.
    syncRandomMenus();

    // The general page.
    for (int i = 0; i < kNumSwitches; ++i) {
        auto* s = new ZMButtonStepcairn(CRect(0, 0, kSwitchWidths[i], 22), this, kFirstSwitch + i, frame, bmp(1164),
                                        margins4, false, nullptr);
        // The checkbox draw callback gets the dialog as callbackData.
        s->drawCallback = entryDrawCheckbox;
        s->callbackData = this;
        s->text = kSwitchTexts[i];
        switches[i] = s;
        // Switches are stacked in 31-pixel rows from y 8, so the sixth sits at y 163.
        generalPage->addControl(s, 32, 8 + 31 * i);
    }
    generalPage->addControl(label(CRect(0, 0, 50, 28), kTagZoomLabel, "Zoom", font1, 18), 32, 194);
    generalPage->addControl(makeBox(kTagZoomBox, false), 92, 195);
    zoomMenu = menu(kTagZoomMenu, 81);
    zoomMenu->setValue(1.f);
    if (editor != nullptr) {
        VSTGUI::ZMResizeHelper& zoom = editor->getResizeHelper();
        const std::vector<std::string> labels = zoom.getStringVec();
        // Only labels whose factor passes isValidFactor get an entry, and zoomFactors grows in
        // step, so menu entry i maps to zoomFactors[i] and not to helper index i. If helper index
        // 0 is rejected, helper index 1 becomes entry 0.
        for (std::size_t i = 0; i < labels.size() && i < zoom.factors.size(); ++i) {
            const float factor = zoom.getFactorScaleforIndex(i);
            if (zoom.isValidFactor(factor)) {
                zoomMenu->addEntry(labels[i].c_str());
                zoomFactors.push_back(factor);
            }
        }
    }
    generalPage->addControl(zoomMenu, 92, 198);
    zoomOpener = opener(kTagZoomOpener, "100%", entryDrawZoomOpener, zoomMenu);
    generalPage->addControl(zoomOpener, 96, 199);

    // The general page is shown first, matching settingsPage 0.
    randomPage->setVisible(false);
}

// A 125 by 23 box drawn from a left cap, a middle tile and a right cap; it takes no mouse input.
ZMBoxDrawer* GWSettingsView::makeBox(int tag, bool load) {
    auto* box = new ZMBoxDrawer(CRect(0, 0, 125, 23), this, tag, frame);
    box->setMouseEnabled(false);
    if (editor != nullptr) {
        CBitmap* const pieces[3] = {editor->getBmp(1034), editor->getBmp(1035), editor->getBmp(1036)};
        // draw reads the pieces' sizes: they must be loaded.
        if (load) {
            for (CBitmap* piece : pieces) {
                if (piece != nullptr && !piece->isLoaded())
                    piece->forceLoad();
            }
        }
        box->leftCap = pieces[0];
        box->middleTile = pieces[1];
        box->rightCap = pieces[2];
    }
    return box;
}

// Only the first five switch tags map to a plug-in member; kTagLockMatrix and every other tag give
// null, as does a dialog without a client.
int* GWSettingsView::optionOf(int tag) const {
    if (client == nullptr)
        return nullptr;
    switch (tag) {
    case kTagCCRecallLock:
        return &client->CCRecallLock;
    case kTagIgnoresTempo:
        return &client->MIDIIgnoresTempo;
    case kTagIgnoresMix:
        return &client->MIDIIgnoresMix;
    case kTagAutoSolo:
        return &client->AutoSoloUser;
    case kTagRetrigger:
        return &client->RetrigManualClock;
    default:
        return nullptr;
    }
}

// Tag 60, for example, gives index 2, "MIDIIgnoresMix"; tags outside 58 to 63 give null.
const char* GWSettingsView::preferenceKeyOf(int tag) {
    return tag >= kFirstSwitch && tag < kFirstSwitch + kNumSwitches ? kSwitchKeys[tag - kFirstSwitch] : nullptr;
}

// A menu is only set when the engine's mode lies within its entries and differs from the menu's
// value, so unchanged menus are not touched on every tick.
void GWSettingsView::syncRandomMenus() {
    if (client == nullptr)
        return;
    for (int j = 0; j < kLanes; ++j) {
        const float track = client->engine.randomSettings[1 + j].load(std::memory_order_relaxed);
        const float step = client->engine.randomSettings[7 + j].load(std::memory_order_relaxed);
        const int trackMode = randomModeOf(track, 0);
        const int stepMode = randomModeOf(step, 0);
        if (trackMode >= 0 && trackMode < trackMenus[j]->getNbEntries()
            && trackMenus[j]->getValue() != static_cast<float>(trackMode))
            trackMenus[j]->setValue(static_cast<float>(trackMode));
        if (stepMode >= 0 && stepMode < stepMenus[j]->getNbEntries()
            && stepMenus[j]->getValue() != static_cast<float>(stepMode))
            stepMenus[j]->setValue(static_cast<float>(stepMode));
    }
}

// A hidden dialog skips both the sync and the container's update.
void GWSettingsView::update(CDrawContext* context) {
    if (!isVisible())
        return;
    syncRandomMenus();
    ZMViewContainer::update(context);
}

void GWSettingsView::showZoomLabel() {
    if (editor == nullptr)
        return;
    const VSTGUI::ZMResizeHelper& zoom = editor->getResizeHelper();
    // An index past the helper's labels shows "0%" instead of reading out of range.
    const std::size_t current = zoom.getCurrentScaleIndex();
    zoomOpener->text = current < zoom.labels.size() ? zoom.getStringForIndex(current) : std::string("0%");
    zoomOpener->setDirty(true);
}

// The value is set first so the list opens on the current entry; the list opens at the menu's own
// top-left corner.
void GWSettingsView::openMenu(ZMOptionMenu* menu, float value) {
    menu->setValue(value);
    const CRect r = menu->getViewSize();
    CPoint at(r.left, r.top);
    menu->open(nullptr, at);
}

void GWSettingsView::doLayout() {
    // Page 1 is the random page; every other value shows the general page.
    if (settingsPage == 1) {
        generalPage->setVisible(false);
        randomPage->setVisible(true);
        if (client != nullptr) {
            for (int j = 0; j < kLanes; ++j) {
                const int list = rndNameListOf(j);
                // An opener's text is only replaced when the mode names an entry; both openers are
                // redrawn either way.
                if (const std::string* name =
                        nameIn(s_RndStrVec[list], client->engine.randomSettings[1 + j].load(std::memory_order_relaxed)))
                    trackOpeners[j]->text = *name;
                if (const std::string* name = nameIn(
                        s_RndStpStrVec[list], client->engine.randomSettings[7 + j].load(std::memory_order_relaxed)))
                    stepOpeners[j]->text = *name;
                trackOpeners[j]->setDirty(true);
                stepOpeners[j]->setDirty(true);
            }
        }
    } else {
        generalPage->setVisible(true);
        randomPage->setVisible(false);
        // Switches 0 to 4 read the plug-in options through shared(); the last switch is read from
        // the registry below.
        for (int i = 0; i < kNumSwitches - 1; ++i) {
            int* option = optionOf(kFirstSwitch + i);
            switches[i]->setValue(option != nullptr && shared(*option) != 0 ? 1.f : 0.f);
        }
        ZMRegistry registry(kZMProductName);
        int lock = 0;
        // A key that cannot be read counts as off.
        if (!registry.getkeyvalue("lockMatrixPosition", &lock))
            lock = 0;
        switches[kNumSwitches - 1]->setValue(lock != 0 ? 1.f : 0.f);
        showZoomLabel();
    }
    setDirty(true);
}

void GWSettingsView::valueChanged(CControl* control) {
    if (control == nullptr)
        return;
    const int tag = static_cast<int>(control->getTag());
    const float value = control->getValue();
    if (tag >= kTagTrackMenu && tag < kTagTrackMenu + kLanes) {
        const int k = tag - kTagTrackMenu;
        // The menu value is cut to a whole entry index and stored as a float; lane k's track mode
        // lives in randomSettings[1 + k].
        const int chosen = static_cast<int>(value);
        if (client != nullptr)
            client->engine.randomSettings[1 + k].store(static_cast<float>(chosen), std::memory_order_relaxed);
        if (const std::string* name = nameIn(s_RndStrVec[rndNameListOf(k)], static_cast<float>(chosen)))
            trackOpeners[k]->text = *name;
        trackOpeners[k]->setDirty(true);
    } else if (tag >= kTagTrackOpener && tag < kTagTrackOpener + kLanes) {
        const int k = tag - kTagTrackOpener;
        if (client != nullptr)
            openMenu(trackMenus[k], client->engine.randomSettings[1 + k].load(std::memory_order_relaxed));
    } else if (tag >= kTagStepMenu && tag < kTagStepMenu + kLanes) {
        const int k = tag - kTagStepMenu;
        // Step modes sit six slots after the track modes, in randomSettings[7 + k].
        const int chosen = static_cast<int>(value);
        if (client != nullptr)
            client->engine.randomSettings[7 + k].store(static_cast<float>(chosen), std::memory_order_relaxed);
        if (const std::string* name = nameIn(s_RndStpStrVec[rndNameListOf(k)], static_cast<float>(chosen)))
            stepOpeners[k]->text = *name;
        stepOpeners[k]->setDirty(true);
    } else if (tag >= kTagStepOpener && tag < kTagStepOpener + kLanes) {
        const int k = tag - kTagStepOpener;
        if (client != nullptr)
            openMenu(stepMenus[k], client->engine.randomSettings[7 + k].load(std::memory_order_relaxed));
    } else if (tag >= kFirstSwitch && tag < kFirstSwitch + kNumSwitches) {
        // Any positive value counts as on; the option and the preference are written together, so
        // the next opening shows the same state.
        const int v = value > 0.f ? 1 : 0;
        if (int* option = optionOf(tag))
            share(*option, v);
        ZMRegistry registry(kZMProductName);
        registry.setkeyvalue(preferenceKeyOf(tag), v);
    } else {
        switch (tag) {
        case kTagGeneralTab:
        case kTagRandomTab:
            // Either tab picks the page, and both tab values are set so that exactly one tab looks
            // pressed.
            settingsPage = tag == kTagRandomTab ? 1 : 0;
            generalTab->setValue(settingsPage == 0 ? 1.f : 0.f);
            randomTab->setValue(settingsPage == 1 ? 1.f : 0.f);
            doLayout();
            break;
        case kTagClose:
            looseFocus();
            break;
        case kTagZoomMenu: {
            const int entry = static_cast<int>(value);
            // An entry outside zoomFactors gives factor 0, which the check below ignores.
            const float factor = entry >= 0 && entry < static_cast<int>(zoomFactors.size()) ? zoomFactors[entry] : 0.f;
            if (factor != 0.f && editor != nullptr) {
                editor->setScaleFactor(factor);
                showZoomLabel();
            }
            break;
        }
        case kTagZoomOpener:
            if (editor != nullptr) {
                const VSTGUI::ZMResizeHelper& zoom = editor->getResizeHelper();
                // The entry whose factor equals the current one is looked up; if several match,
                // the last wins, and if none match, entry 0 is used.
                const float current = zoom.getFactorScaleforIndex(zoom.getCurrentScaleIndex());
                int entry = 0;
                for (std::size_t i = 0; i < zoomFactors.size(); ++i) {
                    if (zoomFactors[i] == current)
                        entry = static_cast<int>(i);
                }
                openMenu(zoomMenu, static_cast<float>(entry));
            }
            break;
        default:
            ZMMSGBOX("unhandled valueChanged in GWSettingsView");
            break;
        }
    }
    // The dialog is redrawn after every event, handled or not.
    setDirty(true);
}
