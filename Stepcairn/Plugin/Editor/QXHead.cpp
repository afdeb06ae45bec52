/*
 * Builds the header's buttons, menus and images with this container as their listener, sends their
 * reports to the plug-in object, and keeps a few pictures and labels in step with shared values.
 * Edits that change sequencer state push an undo command: a remembered chunk before whole-state
 * changes, or a list-line command filled in after a single lane changes. Menus and the random
 * dialog open modally, and each opening is followed by showOverlay. update polls four sources
 * every tick and dirties only what moved. playRemotePrepare rebuilds the MIDI-learn menu's entries
 * from the current trigger note and learned controller.
 */
#include "Stepcairn/Plugin/Editor/QXHead.h"

#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/ZMGridCommands.h"
#include "Stepcairn/Plugin/Editor/ZMNoteNames.h"
#include "Stepcairn/Plugin/Editor/ZMRndDialog.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/Engine/ZMRandomModes.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Stepcairn/Plugin/UniClient/ZMSharedValue.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// Packs 0xRRGGBB into an opaque colour: bits 16 to 23 become red, 8 to 15 green, 0 to 7 blue, and
// alpha is 255. The uint8_t casts drop any higher bits. For example, 0x1d1d1b gives (29, 29, 27,
// 255).
constexpr CColor rgb(unsigned v) {
    return CColor{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
                  255};
}

constexpr int kDiceFirstBitmap = 1179;  // "rndmenu_dice1_btn" ... "rndmenu_dice6_btn"
// The indicator strip's frame height. update multiplies the play flag by it, so 0 shows the top
// frame and 1 shows the frame 21 pixels down.
constexpr float kPlayIndicatorRow = 21.f;
// The parameter index used both for start/stop automation and as the MIDI-learn target and remote
// to clear.
constexpr int kStartStopParameter = 0;
// Values stored in playRemoteNote. playRemotePrepare treats any value of -1 or above as a set
// trigger, so only kNoTriggerNote counts as none.
constexpr int kNoTriggerNote = -2;
constexpr int kAnyTriggerNote = -1;

}  // namespace

QXHead::QXHead(CRect sizeArg, CControlListener* listenerArg, int tagArg, ZMFrame* frameArg)
    : ZMViewContainer(sizeArg, listenerArg, tagArg, frameArg) {
    // With no frame, or a frame whose editor is not a ZMUniClientEditor, editor and client stay
    // null. Every later use in the constructor is guarded, so the controls are still built, only
    // without pictures, fonts or shared values.
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditorBase()) : nullptr;
    client = editor != nullptr ? editor->getClient() : nullptr;
    // Yields null without an editor, so buttons get no picture instead of a lookup through a null
    // editor.
    auto bmp = [this](int id) { return editor != nullptr ? editor->getBmp(id) : nullptr; };
    CRect margins(8, 8, 8, 8);
    // A bitmap id of 0 makes a picture-less button, as used by the tempo label and the preset
    // name. Every button shares the same margins and reports to this header.
    auto button = [&](CRect r, int tag, int bitmap, bool trigger, ZMControl* menu = nullptr) {
        return new ZMButtonStepcairn(r, this, tag, frame, bitmap != 0 ? bmp(bitmap) : nullptr, margins, trigger, menu);
    };
    // Without an editor the menus get a default-constructed background.
    auto menuBackground = [this] { return editor != nullptr ? editor->getBackground(0) : ZMResizableBackground{}; };

    auto* logo = button(CRect(0, 0, 169, 31), kTagLogo, 1127, true);
    addControl(logo, 429, 27);

    // The learn menu is never opened by the header itself. It is handed to the start/stop button
    // as that button's menu, and prepareCallback refills its entries before it shows.
    learnMenu = new ZMOptionMenu(CRect(0, 0, 65, 15), this, kTagLearnMenu, frame, nullptr, 1);
    if (editor != nullptr)
        prepareOutlookMenu(learnMenu, editor);
    learnMenu->listOffsetX = 2;
    learnMenu->listOffsetY = 2;
    learnMenu->fontSize = 18;
    learnMenu->scrollbarWidth = 11;
    learnMenu->topInset = 24;
    learnMenu->bottomInset = 30;
    learnMenu->leftInset = 28;
    learnMenu->rightInset = 24;
    learnMenu->addEntry("Midi Learn");
    learnMenu->addEntry("Clear");
    // Selects the first entry as the current one.
    learnMenu->setValue(0.f);
    learnMenu->minListWidth = 235;
    learnMenu->maxListWidth = 235;
    learnMenu->setVisible(false);
    learnMenu->currentTextColour = rgb(0xfffbee);
    learnMenu->listFillColour = rgb(0x1d1d1b);
    learnMenu->highlightColour = rgb(0x1d1d1b);
    learnMenu->fontColour = rgb(0x96948d);
    learnMenu->hoverTextColour = rgb(0xcbc8bf);
    learnMenu->borderColour = kBlackCColor;
    learnMenu->spareColour = kBlackCColor;
    learnMenu->lineSpacing = 5;
    learnMenu->listBackground = menuBackground();
    // The callback is static, so prepareUserData carries this header to reach its client and
    // editor.
    learnMenu->prepareCallback = &QXHead::playRemotePrepare;
    learnMenu->prepareUserData = this;
    addControl(learnMenu, 0, 0);

    initMenu = new ZMOptionMenu(CRect(0, 0, 72, 15), this, kTagInitMenu, frame, nullptr, 1);
    initMenu->rowExtra = 5;
    if (editor != nullptr)
        prepareOutlookMenu(initMenu, editor);
    initMenu->listOffsetX = 2;
    initMenu->listOffsetY = 2;
    initMenu->fontSize = 18;
    initMenu->scrollbarWidth = 11;
    initMenu->topInset = 24;
    initMenu->bottomInset = 30;
    initMenu->leftInset = 30;
    initMenu->rightInset = 26;
    // The entry index is what initLanes receives: 0 resets every lane, and entry n resets lane n -
    // 1.
    for (const char* name : {"Init All", "Init Slice", "Init Loop", "Init Env", "Init Filter", "Init FX1", "Init FX2"})
        initMenu->addEntry(name);
    initMenu->minListWidth = 129;
    initMenu->maxListWidth = 129;
    initMenu->setVisible(false);
    initMenu->currentTextColour = *getDCOColorPR(3);
    initMenu->lineSpacing = 5;
    initMenu->listBackground = menuBackground();
    // The hidden menu is placed where it should open. The kTagInit case reads the menu's own
    // top-left as the showModal position.
    addControl(initMenu, 746, 110);

    // The button reads isPlaying through externalValue, and setValue seeds its first state from
    // the same shared value.
    startStopButton = button(CRect(0, 0, 20, 21), kTagStartStop, 1170, false, learnMenu);
    if (client != nullptr) {
        startStopButton->externalValue = &client->systemInfo.isPlaying;
        startStopButton->setValue(shared(client->systemInfo.isPlaying));
    }
    addControl(startStopButton, 89, 93);

    playIndicator = new ZMImage(CRect(0, 0, 20, 21), this, kTagPlayIndicator, frame, bmp(1169), nullptr);
    // The picture's source row follows playIndicatorOffset, which update sets from the play flag.
    playIndicator->externSourceY = &playIndicatorOffset;
    addControl(playIndicator, 89, 93);

    // The switch shows and edits client->hostSync directly. update reads the same value to swap
    // the start/stop button and the indicator.
    auto* hostSwitch = button(CRect(0, 0, 44, 17), kTagHostSync, 1165, false);
    if (client != nullptr) {
        hostSwitch->externalValue = &client->hostSync;
        hostSwitch->setValue(shared(client->hostSync));
    }
    addControl(hostSwitch, 124, 95);

    // Only modes 0 to 2 are listed. steppedTempoMode's arrows also cycle among 0 to 2 and step out
    // of 3 and 4, so neither this menu nor the arrows lead into mode 3 or 4.
    tempoMenu = new ZMOptionMenu(CRect(0, 0, 60, 100), this, kTagTempoMenu, frame, "tempo",
                                 static_cast<int>(kZMMenuNoClosedDraw | kZMMenuCurrentColour));
    if (editor != nullptr)
        prepareOutlookMenu(tempoMenu, editor);
    for (const char* name : {"1/2", "1/4", "1/8"})
        tempoMenu->addEntry(name);
    tempoMenu->currentTextColour = *getDCOColorPR(3);
    tempoMenu->listBackground = menuBackground();
    tempoMenu->fontSize = 26;
    tempoMenu->scrollbarWidth = 11;
    tempoMenu->topInset = 22;
    tempoMenu->bottomInset = 26;
    tempoMenu->leftInset = 40;
    tempoMenu->rightInset = 16;
    if (tempoMenu->menuHelper != nullptr)
        tempoMenu->menuHelper->passMouseUp = true;
    addControl(tempoMenu, 205, 102);

    // The field spans the gap between the arrows so the widest label,
    // "1/16", shows whole.
    tempoButton = button(CRect(0, 0, 58, 26), kTagTempoLabel, 0, true);
    tempoButton->textAlign = 1;
    tempoButton->font = editor != nullptr ? editor->getFont(1) : nullptr;
    tempoButton->fontSize = 22;
    tempoButton->fontColour = *getDCOColor(3);
    tempoButton->text = "1/4";
    tempoButton->hoverColour = *getDCOColorMO(3);
    tempoButton->pressedColour = *getDCOColorPR(3);
    // The mouse wheel over the label is passed to the tempo menu.
    tempoButton->wheelTarget = tempoMenu;
    addControl(tempoButton, 237, 89);

    // The tempo arrows reuse the same left and right arrow pictures as the program arrows below.
    addControl(button(CRect(0, 0, 7, 15), kTagTempoDown, 1162, true), 227, 96);
    addControl(button(CRect(0, 0, 7, 15), kTagTempoUp, 1163, true), 297, 96);

    presetNameButton = button(CRect(0, 0, 225, 26), kTagPresetName, 0, true);
    if (client != nullptr)
        presetNameButton->externalText = &client->programName;
    presetNameButton->hoverColour = rgb(0xabffec);
    presetNameButton->pressedColour = rgb(0xfffbee);
    presetNameButton->font = editor != nullptr ? editor->getFont(1) : nullptr;
    presetNameButton->fontSize = 21;
    presetNameButton->fontColour = rgb(0x00ffc6);
    addControl(presetNameButton, 360, 90);

    addControl(button(CRect(0, 0, 7, 15), kTagPreviousProgram, 1162, true), 596, 96);
    addControl(button(CRect(0, 0, 7, 15), kTagNextProgram, 1163, true), 622, 96);

    auto* save = button(CRect(0, 0, 16, 17), kTagSave, 1172, true);
    save->drawCallback = entryDrawSwitchAsTrigger;
    save->callbackData = save;
    addControl(save, 645, 95);

    addControl(button(CRect(0, 0, 18, 14), kTagUndo, 1173, true), 720, 98);
    addControl(button(CRect(0, 0, 18, 14), kTagRedo, 1171, true), 749, 98);
    addControl(button(CRect(0, 0, 43, 17), kTagInit, 1166, true), 786, 95);

    // Starts on the first dice picture. update swaps it by the main random mode, and the editor's
    // MIDI-learn menu is attached as this button's menu.
    randomAllButton = button(CRect(0, 0, 17, 17), kTagRandomAll, kDiceFirstBitmap, true,
                             editor != nullptr ? editor->midiLearnMenu : nullptr);
    randomAllButton->drawCallback = entryDrawSwitchAsTrigger;
    randomAllButton->callbackData = randomAllButton;
    addControl(randomAllButton, 889, 95);

    rndDialog = new ZMRndDialog(CRect(0, 0, 241, 273), this, kTagRandomDialog, frame);

    randomOpener = button(CRect(0, 0, 15, 7), kTagRandomOpener, 1185, true);
    randomOpener->drawCallback = entryDrawSwitchAsTrigger;
    randomOpener->callbackData = randomOpener;
    // The mouse wheel over the opener is passed to the random dialog.
    randomOpener->wheelTarget = rndDialog;
    addControl(randomOpener, 921, 101);
}

QXHead::~QXHead() {
    // A dialog still in a view list (shown while the header goes) leaves it
    // first, so that only this reference remains.
    if (rndDialog != nullptr) {
        if (auto* parent = dynamic_cast<CViewContainer*>(rndDialog->getParentView()))
            parent->removeView(rndDialog);
        // Drops the header's reference, taken when the dialog was created and never handed to a
        // view list.
        rndDialog->forget();
        rndDialog = nullptr;
    }
}

bool QXHead::onDrop(CDragContainer* drag, const CPoint& where) {
    (void)drag;
    (void)where;
    return false;
}

long QXHead::onKeyDown(VstKeyCode& key) {
    (void)key;
    return 0;
}

long QXHead::onKeyUp(VstKeyCode& key) {
    (void)key;
    return 0;
}

const char* QXHead::tempoLabel(int mode) {
    // Mode 4 steps every four thirds of a quarter note: a half-note triplet.
    static const char* const labels[5] = {"1/2", "1/4", "1/8", "1/16", "1/2T"};
    // A mode outside 0 to 4 returns null, and update then leaves the label text as it was.
    return mode >= 0 && mode < 5 ? labels[mode] : nullptr;
}

int QXHead::steppedTempoMode(float mode, bool up) {
    int m = 0;
    // NaN and infinity count as mode 0. Finite values are clamped to 0 to 4 and truncated, so 1.7
    // becomes 1 and then steps up to 2. Up from 3 gives 4. Down from 4 gives 3, and down from 0
    // gives 2.
    if (std::isfinite(mode))
        m = mode <= 0.f ? 0 : mode >= 4.f ? 4 : static_cast<int>(mode);
    if (up)
        return m == 2 || m >= 4 ? 0 : m + 1;
    return m == 0 ? 2 : m - 1;
}

void QXHead::update(CDrawContext* context) {
    if (!isVisible())
        return;
    if (client == nullptr) {
        ZMViewContainer::update(context);
        return;
    }
    // The shown values start at -1, which no source is expected to hold, so the first visible tick
    // refreshes every picture and label.
    const float mainRandom = client->engine.randomSettings[0].load(std::memory_order_relaxed);
    if (mainRandom != shownMainRandom) {
        shownMainRandom = mainRandom;
        const int m = randomModeOf(mainRandom, 0);
        // A mode outside the main table keeps the old dice picture, but the button is still
        // redrawn.
        if (m >= 0 && m < kNumMainRndModes && editor != nullptr)
            randomAllButton->setImg(editor->getBmp(kDiceFirstBitmap + m));
        randomAllButton->setDirty(true);
    }
    const float tempo = shared(client->engine.tempoMode);
    if (tempo != shownTempoMode) {
        shownTempoMode = tempo;
        // A fractional mode is truncated (2.5 shows "1/8"). Anything outside 0 to 5 maps to -1,
        // which leaves the label unchanged.
        const int t = std::isfinite(tempo) && tempo >= 0.f && tempo < 5.f ? static_cast<int>(tempo) : -1;
        if (const char* label = tempoLabel(t))
            tempoButton->text = label;
        tempoButton->setDirty(true);
    }
    const float h = shared(client->hostSync);
    if (h != shownHostSync) {
        shownHostSync = h;
        // Only exactly 1 means the host drives the clock. The switch's handler stores 0 or 1 so
        // this test holds.
        const bool followHost = h == 1.f;
        startStopButton->setVisible(!followHost);
        playIndicator->setVisible(followHost);
        // Shown in the button's place, the indicator takes the pointer (for
        // its hover information) and the clicks there, which do nothing.
        playIndicator->clickable = followHost;
        setDirty(true);
    }
    // The play flag picks the frame: 0 gives offset 0 and 1 gives offset 21.
    const float offset = shared(client->systemInfo.isPlaying) * kPlayIndicatorRow;
    if (offset != playIndicatorOffset) {
        playIndicatorOffset = offset;
        playIndicator->setDirty(true);
    }
    ZMViewContainer::update(context);
}

void QXHead::showOverlay() {
    if (editor != nullptr)
        editor->showOverlay();
}

void QXHead::changeTempoMode(int mode) {
    // The command keeps the mode before the change; it is pushed only when
    // the change was applied.
    auto command = std::make_unique<ZMCommandFloatValueWithSetter>(&client->engine.tempoMode,
                                                                   ZMCommandFloatValueWithSetter::kTempoMode);
    if (client->setTempoMode(static_cast<float>(mode)))
        client->undoList.addCommand(command.release());
}

void QXHead::initLanes(int entry) {
    ZMGridwarpEngine& engine = client->engine;
    // Entry 0 remembers the whole state as one chunk, then defaults each lane's list.
    if (entry == 0) {
        client->undoList.addCommand(new ZMCommandRememberChunk(client));
        for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane) {
            if (ZMListLine* list = engine.getListLineDCO(lane))
                list->defaultize();
        }
    } else if (entry >= 1 && entry <= ZMGridwarpEngine::kNumLanes) {
        if (ZMListLine* list = engine.getListLineDCO(entry - 1)) {
            // The command captures the lane before defaultize, and copy2New records the result, so
            // one undo step restores the lane. For example, entry 3 resets lane 2.
            auto* command = new ZMCommandListLine(list);
            list->defaultize();
            command->copy2New();
            client->undoList.addCommand(command);
        }
    } else {
        // Entries outside 0 to kNumLanes change nothing and skip the grid redraw.
        return;
    }
    if (grid != nullptr)
        grid->setDirty(true);
}

void QXHead::refreshAfterUndo() {
    if (editor != nullptr)
        editor->refreshBrowser();
    if (frame != nullptr) {
        // Undo and redo can change any view, so the whole frame is marked for a full repaint.
        frame->redrawAll = true;
        frame->invalid();
    }
}

void QXHead::valueChanged(CControl* control) {
    if (control == nullptr)
        return;
    // Without a client, reports only repaint the header.
    if (client == nullptr) {
        setDirty(true);
        return;
    }
    const float value = control->getValue();
    // Trigger buttons act on the report whose value is 0, taken here as the release.
    const bool released = value == 0.f;
    switch (control->getTag()) {
    case kTagStartStop:
        // Start/stop works only on the manual clock. beginEdit and endEdit bracket the automated
        // set so the host sees one complete gesture.
        if (shared(client->hostSync) == 0.f) {
            client->beginEdit(kStartStopParameter);
            client->setParameterAutomated(kStartStopParameter, value);
            client->endEdit(kStartStopParameter);
        }
        break;
    case kTagRandomAll:
        if (released) {
            // The chunk is taken before allRand so undo restores every lane.
            client->undoList.addCommand(new ZMCommandRememberChunk(client));
            client->engine.allRand();
            if (grid != nullptr)
                grid->setDirty(true);
        }
        break;
    case kTagSave:
        if (released)
            client->save(static_cast<char*>(nullptr));
        break;
    case kTagPresetName:
        if (released && editor != nullptr && editor->showBrowser())
            showOverlay();
        break;
    case kTagNextProgram:
    case kTagPreviousProgram:
        // Program stepping acts on every report, not only on release. The chunk is taken first so
        // the switch can be undone.
        client->undoList.addCommand(new ZMCommandRememberChunk(client));
        client->setProgram(client->getProgram() + (control->getTag() == kTagNextProgram ? 1 : -1));
        client->updateDisplay();
        break;
    case kTagTempoUp:
    case kTagTempoDown:
        // The arrows step from the current mode; for example, up from 2 gives 0, which
        // changeTempoMode then tries to apply.
        changeTempoMode(steppedTempoMode(shared(client->engine.tempoMode), control->getTag() == kTagTempoUp));
        break;
    case kTagInit:
        if (released && initMenu != nullptr) {
            CPoint at(initMenu->getViewSize().left, initMenu->getViewSize().top);
            initMenu->showModal(kZMModalCloseOutside, &at);
            showOverlay();
        }
        break;
    case kTagLogo:
        if (editor != nullptr) {
            if (editor->isBrowserShown())
                editor->closeBrowser();
            else
                editor->showAbout();
        }
        break;
    case kTagRandomOpener:
        if (released && rndDialog != nullptr) {
            rndDialog->prepare();
            CPoint at(kRandomDialogX, kRandomDialogY);
            rndDialog->showModal(kZMModalAskOnRelease, &at);
            showOverlay();
        }
        break;
    case kTagHostSync:
        // Any positive value is stored as 1, so update's test for exactly 1 matches the switch.
        share(client->hostSync, value > 0.f ? 1.f : 0.f);
        break;
    case kTagTempoLabel:
        if (tempoMenu != nullptr) {
            // The menu is marked with the current mode before it opens.
            tempoMenu->setValue(shared(client->engine.tempoMode));
            CPoint at(tempoMenu->getViewSize().left, tempoMenu->getViewSize().top);
            tempoMenu->showModal(kZMModalCloseOutside, &at);
            showOverlay();
        }
        break;
    case kTagTempoMenu: {
        const int chosen = static_cast<int>(value);
        // Picking the mode already in use pushes no command.
        if (static_cast<float>(chosen) != shared(client->engine.tempoMode))
            changeTempoMode(chosen);
        break;
    }
    case kTagUndo:
        client->undoList.undo(client);
        refreshAfterUndo();
        break;
    case kTagRedo:
        client->undoList.redo(client);
        refreshAfterUndo();
        break;
    case kTagLearnMenu: {
        const int entry = static_cast<int>(value);
        // Entries match playRemotePrepare: 0 arms learning for start/stop, 1 clears the learned
        // remote and the trigger key, and 2 makes any key start the clock. Entry 2 is offered only
        // while the trigger is not already any.
        if (entry == 0) {
            share(client->midiLearnTarget, kStartStopParameter);
        } else if (entry == 1) {
            client->clearRemote(kStartStopParameter);
            share(client->playRemoteNote, kNoTriggerNote);
        } else if (entry == 2) {
            share(client->playRemoteNote, kAnyTriggerNote);
        }
        break;
    }
    case kTagInitMenu:
        initLanes(static_cast<int>(value));
        break;
    default:
        // An unknown tag shows a message box, and the header is still marked dirty below.
        ZMMSGBOX("unhandled valueChanged in QXHead");
        break;
    }
    setDirty(true);
}

bool QXHead::playRemotePrepare(ZMOptionMenu* menu, void* headerData) {
    auto* header = static_cast<QXHead*>(headerData);
    // With a null menu nothing is rebuilt; the result is still true.
    if (menu == nullptr)
        return true;
    menu->removeAllEntry();
    menu->addEntry("Learn");
    ZMUniClient* client = header != nullptr ? header->client : nullptr;
    // Without a client the trigger counts as none, and without an editor the controller counts as
    // unlearned.
    const int note = client != nullptr ? shared(client->playRemoteNote) : kNoTriggerNote;
    const int controller = header != nullptr && header->editor != nullptr
                               ? header->editor->learnedController(static_cast<int>(menu->getAdditionalID()))
                               : -1;
    auto noteText = [note] { return note == kAnyTriggerNote ? std::string("Any)") : zmNoteName(note) + ")"; };
    std::string clear = "Clear ";
    // For example, controller 7 with any note gives "Clear (CC: 7, Key: Any)". Controller 7 with
    // no trigger gives "Clear (CC: 7)". Neither set gives just "Clear ".
    if (controller >= 0) {
        clear += "(CC: ";
        if (note >= kAnyTriggerNote)
            clear += std::to_string(controller) + ", Key: " + noteText();
        else
            clear += std::to_string(controller) + ")";
    } else if (note >= kAnyTriggerNote) {
        clear += "(Key: " + noteText();
    }
    menu->addEntry(clear.c_str());
    // The third entry is left out when any note already triggers, so entries 0 and 1 keep the
    // indices valueChanged expects.
    if (note != kAnyTriggerNote)
        menu->addEntry("Any Note");
    return true;
}
