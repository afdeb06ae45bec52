/*
 * Browses presets and edits the MIDI program list. A folder list and a preset list are built from
 * the folders under the "presetpath0" preference; when Remote List is on, the wide layout adds the
 * program-list slots, the key-offset opener, open and save buttons and a slot menu. Clicking a
 * preset or a slot loads it and records an undo command; dragging a preset onto a slot fills that
 * slot from the file, and dragging a slot moves it. Every slot edit goes through editList, which
 * records the list for undo, runs the change under the client's audio lock and marks the list
 * modified. notify, valueChanged and update share the drag state (dragging, dropEnded,
 * draggedIndex, dragSource, dropSlot). update also polls, on each tick, the playing MIDI slot, the
 * load count, the bank and the program, and keeps both lists' selections in line with them.
 */
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/Files/ZMSort.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Presets/ZMChunkBankManager.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/ZMDivider.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Editor/ZMSettingsWidgets.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Stepcairn/Plugin/UniClient/ZMSharedValue.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

constexpr CColor kNameColour{0, 255, 198, 255};
constexpr CColor kListBackground{29, 29, 27, 255};
// Row colours for a selected row, a hovered row, a normal row, the slot now playing and the slot
// under a drag.
constexpr CColor kRowSelected{220, 255, 247, 255};
constexpr CColor kRowHover{171, 255, 236, 255};
constexpr CColor kRowNormal{0, 255, 198, 255};
constexpr CColor kRowCurrentSlot{255, 206, 137, 255};
constexpr CColor kRowDropSlot{255, 181, 62, 255};

// One format per semitone; %d takes the octave number.
constexpr const char* kNoteFormats[12] = {"C%d",  "C#%d", "D%d",  "D#%d", "E%d",  "F%d",
                                          "F#%d", "G%d",  "G#%d", "A%d",  "A#%d", "B%d"};
// The entry index equals the octave count from keyOctaves, so entry 2 is "C0" and entry 7 is "C5".
constexpr const char* kKeyOffsetEntries[8] = {"C-2", "C-1", "C0", "C1", "C2", "C3", "C4", "C5"};

// A non-finite value gives 0 instead of being cast.
int truncToInt(float v) {
    return std::isfinite(v) ? static_cast<int>(v) : 0;
}

// The key offset as a whole number of octaves 0 to 7.
int keyOctaves(float keyOffset) {
    // A non-finite offset gives 2; otherwise it is clamped to 0 ... 7 and truncated, so 3.9 gives
    // 3, -1 gives 0 and 12 gives 7.
    if (!std::isfinite(keyOffset))
        return 2;
    return static_cast<int>(std::clamp(keyOffset, 0.f, 7.f));
}

// Compares only the last two characters of the name with the last two of kPresetExtension,
// case-sensitively.
bool endsWithPresetLetters(const std::string& name) {
    const std::string ext(GW_BrowserView::kPresetExtension);
    return name.size() >= 2 && name.compare(name.size() - 2, 2, ext, ext.size() - 2, 2) == 0;
}

// The file type of program lists in the dialogs, and the preference that
// keeps the folder of the last one saved.
constexpr const char* kProgramListTypeName = "MIDI Program List";
constexpr const char* kProgramListFolderKey = "midiprglistpath";

// A program-list dialog opens in its folder, made on first use as the
// preset folders are.
void makeDialogFolder(const std::string& folder) {
    // Only a path that starts with '/' is created; an empty or relative path is left alone, and
    // creation errors go to the error_code instead of throwing.
    if (folder.empty() || folder.front() != '/')
        return;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

// Selection outranks hover.
CColor rowColour(ZMListView* list, int index, ZMState state) {
    if (list != nullptr && list->selected == index)
        return kRowSelected;
    if ((state & kZMStateHover) != 0)
        return kRowHover;
    return kRowNormal;
}

}  // namespace

GW_BrowserView::GW_BrowserView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMUniClient* clientArg)
    : ZMViewContainer(size, listener, tag, frame),
      client(clientArg) {
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditorBase()) : nullptr;
    if (client != nullptr) {
        engine = &client->engine;
        // The starting load count keeps the first update from treating a load made before the
        // browser existed as new.
        lastLoadCount = client->loadCount();
    }
    if (editor != nullptr) {
        backgroundFlags = 0x10;
        nineSlice = editor->getBackground(1);
    }
    // The children must exist first, because scanFolder fills folderList and presetList.
    buildChildren();
    // A null path rebuilds the folder list.
    scanFolder(nullptr);
    // When nothing is selected but folders exist, shownFolder is used if it lies below the folder
    // count, else the first folder.
    if (folderList->selected < 0 && !folderList->body->entries.empty())
        folderList->selected = shownFolder < static_cast<int>(folderNames.size()) ? shownFolder : 0;
    std::string path;
    // Then the preset list of the selected folder is filled.
    if (getFolderPath(path, folderList->selected))
        scanFolder(path.c_str());
    doLayout();
}

GW_BrowserView::~GW_BrowserView() = default;

void GW_BrowserView::buildChildren() {
    const CFontDesc* normal = editor != nullptr ? editor->getFont(1) : nullptr;
    const CFontDesc* second = editor != nullptr ? editor->getFont(2) : nullptr;
    auto bmp = [&](int id) { return editor != nullptr ? editor->getBmp(id) : nullptr; };
    CRect noMargins(0, 0, 0, 0);
    CRect margins2(2, 2, 2, 2);
    auto display = [&](int tag, CCoord w, CCoord h, const char* text, const CFontDesc* font, int size) {
        auto* d = new ZMDisplay(CRect(0, 0, w, h), this, tag, frame, text, false);
        d->font = font;
        d->fontSize = size;
        d->fontColour = kNameColour;
        d->setMouseEnabled(false);
        return d;
    };
    auto list = [&](int tag, CCoord w, ZMListViewDetail::DrawCallback draw) {
        auto* l = new ZMListView(CRect(0, 0, w, 280), this, tag, frame, false, 8);
        l->body->setEntryHeight(kRowHeight);
        l->body->drawCallback = draw;
        l->body->callbackUser = this;
        l->body->font = normal;
        l->body->fontSize = 16;
        l->body->fontColour = kWhiteCColor;
        l->backgroundColour = kListBackground;
        l->body->listFlags |= kZMListTrackHover;
        if (editor != nullptr)
            prepareScrollBar(l, editor);
        return l;
    };

    // 8. The program name.
    programNameButton =
        new ZMButtonStepcairn(CRect(0, 0, 225, 21), this, kTagProgramName, frame, nullptr, noMargins, false, nullptr);
    // externalText ties the button to the client's programName; text gets the name at once for the
    // first draw.
    programNameButton->externalText = client != nullptr ? &client->programName : nullptr;
    if (client != nullptr)
        programNameButton->text = client->programName;
    programNameButton->font = normal;
    programNameButton->fontSize = 21;
    programNameButton->fontColour = kNameColour;
    programNameButton->hoverColour = kNameColour;
    programNameButton->pressedColour = kNameColour;
    addControl(programNameButton, 31, 27);

    // 9. The divider line.
    divider = new ZMDivider(CRect(0, 0, 375, 3), this, kTagDivider, frame, bmp(1012));
    addControl(divider, 22, 64);

    // 17. The separator between presets and slots.
    separatorImage = new ZMImage(CRect(0, 0, 144, 374), this, kTagSeparator, frame, bmp(1174), nullptr);
    separatorImage->setMouseEnabled(false);
    addControl(separatorImage, 262, 17);

    // 11, 12. Column labels.
    addControl(display(kTagFolderLabel, 148, 15, "FOLDER", normal, 13), 32, 77);
    addControl(display(kTagPresetLabel, 148, 15, "PRESET", second, 13), 202, 77);

    // 1, 2, 3. The lists.
    folderList = list(kTagFolderList, 159, entryDrawFolder);
    addControl(folderList, 32, 103);
    presetList = list(kTagPresetList, 192, entryDrawPresets);
    presetList->body->observer = this;
    addControl(presetList, 202, 103);
    programList = list(kTagProgramList, 416, entryDrawUserList);
    programList->body->observer = this;
    // Dragging a slot moves it; the list scrolls by wheel and bar.
    programList->body->listFlags &= ~static_cast<std::uint32_t>(kZMListDragScrolls);
    // One "-" row per slot gives the list kNumSlots rows; entryDrawUserList draws each slot's name
    // from the program list, not these texts.
    for (int s = 0; s < ZMMidiPrgList::kNumSlots; ++s)
        programList->addEntry("-");
    addControl(programList, 420, 103);

    // 7. The list name.
    listNameDisplay = display(kTagListName, 148, 25, "", normal, 21);
    addControl(listNameDisplay, 418, 27);

    // 6, 5. Open and save.
    openButton = new ZMButtonStepcairn(CRect(0, 0, 19, 17), this, kTagOpen, frame, bmp(1168), margins2, true, nullptr);
    openButton->drawCallback = entryDrawSwitchAsTrigger;
    openButton->callbackData = openButton;
    addControl(openButton, 594, 33);
    saveButton = new ZMButtonStepcairn(CRect(0, 0, 16, 17), this, kTagSave, frame, bmp(1172), margins2, true, nullptr);
    saveButton->drawCallback = entryDrawSwitchAsTrigger;
    saveButton->callbackData = saveButton;
    addControl(saveButton, 622, 33);

    // 16. "Key Offset".
    addControl(display(kTagKeyOffsetLabel, 80, 16, "Key Offset", normal, 16), 692, 32);

    // 19. The box behind the opener.
    keyOffsetBox = new ZMBoxDrawer(CRect(0, 0, 58, 23), this, kTagKeyOffsetBox, frame);
    keyOffsetBox->leftCap = bmp(1034);
    keyOffsetBox->middleTile = bmp(1035);
    keyOffsetBox->rightCap = bmp(1036);
    keyOffsetBox->setMouseEnabled(false);
    addControl(keyOffsetBox, 775, 31);

    // 4. The key-offset menu.
    keyOffsetMenu = new ZMOptionMenu(CRect(0, 0, 80, 20), this, kTagKeyOffsetMenu, frame, nullptr, 1);
    for (const char* entry : kKeyOffsetEntries)
        keyOffsetMenu->addEntry(entry);
    if (editor != nullptr)
        prepareOutlookMenu(keyOffsetMenu, editor);
    keyOffsetMenu->fontSize = 18;
    keyOffsetMenu->minListWidth = 64;
    keyOffsetMenu->maxListWidth = 50;
    if (client != nullptr) {
        // externalValue ties the menu to the client's octaveOffset; its value is the entry index
        // that keyOctaves gives.
        keyOffsetMenu->externalValue = &client->octaveOffset;
        keyOffsetMenu->setValue(static_cast<float>(keyOctaves(shared(client->octaveOffset))));
    }
    // The menu stays hidden; the opener shows it modally and doLayout hides it again.
    keyOffsetMenu->setVisible(false);
    addControl(keyOffsetMenu, 772, 35);

    // 20. The opener.
    keyOffsetOpener =
        new ZMButtonStepcairn(CRect(0, 0, 45, 18), this, kTagKeyOffsetOpener, frame, nullptr, noMargins, true, nullptr);
    keyOffsetOpener->hoverImage = bmp(1030);
    keyOffsetOpener->fontColour = *getDCOColor(3);
    keyOffsetOpener->hoverColour = *getDCOColorMO(3);
    keyOffsetOpener->pressedColour = *getDCOColorPR(3);
    keyOffsetOpener->font = normal;
    keyOffsetOpener->fontSize = 13;
    keyOffsetOpener->drawCallback = entryDrawKeyOffsetOpener;
    keyOffsetOpener->callbackData = this;
    keyOffsetOpener->wheelTarget = keyOffsetMenu;
    addControl(keyOffsetOpener, 782, 34);

    // 21. The slot menu.
    slotMenu = new ZMOptionMenu(CRect(0, 0, 0, 0), this, kTagSlotMenu, frame, nullptr, 1);
    if (editor != nullptr) {
        prepareOutlookMenu(slotMenu, editor);
        prepareOutlookMenuDialog(slotMenu, editor);
    }
    slotMenu->addEntry("Insert Current Preset");
    slotMenu->addEntry("Insert Current Folder");
    slotMenu->addEntry("Clear");
    slotMenu->setVisible(false);
    addControl(slotMenu, 785, 46);

    // 13, 14, 15. Slot column labels.
    addControl(display(kTagSlotPresetLabel, 148, 15, "PRESET", second, 13), 419, 77);
    addControl(display(kTagKeyLabel, 148, 15, "KEY", second, 13), 692, 77);
    addControl(display(kTagPrgLabel, 148, 15, "PRG", second, 13), 753, 77);

    // 10. "Remote List".
    remoteSwitch =
        new ZMButtonStepcairn(CRect(0, 0, 140, 22), this, kTagRemoteList, frame, bmp(1164), noMargins, false, nullptr);
    // The switch drives the client's programChanges, and wide() reads that same value, so the
    // switch chooses the layout.
    remoteSwitch->externalValue = client != nullptr ? &client->programChanges : nullptr;
    remoteSwitch->setValue(client != nullptr && shared(client->programChanges) > 0.f ? 1.f : 0.f);
    remoteSwitch->drawCallback = entryDrawRemoteList;
    remoteSwitch->callbackData = this;
    remoteSwitch->text = "Remote List";
    addControl(remoteSwitch, 283, 30);

    // 18. The drag label.
    dragLabel = display(kTagDragLabel, 120, 20, "Preset", normal, 16);
    dragLabel->setVisible(false);
    addControl(dragLabel, 0, 0);
}

// ---- Layout.

bool GW_BrowserView::wide() const {
    // The wide layout with the slot column is used only while programChanges is above 0.
    return client != nullptr && shared(client->programChanges) > 0.f;
}

// The controls shown only in the wide layout; the four labels are looked up by tag, and a null
// lookup is skipped by doLayout.
std::vector<ZMControl*> GW_BrowserView::wideOnly() const {
    std::vector<ZMControl*> views{separatorImage, programList,  listNameDisplay, openButton,
                                  saveButton,     keyOffsetBox, keyOffsetOpener};
    for (int tag : {kTagKeyOffsetLabel, kTagSlotPresetLabel, kTagKeyLabel, kTagPrgLabel})
        views.push_back(getControlByTag(tag));
    return views;
}

void GW_BrowserView::doLayout() {
    const bool w = wide();
    // kWide and kCompact each give left, top, right and bottom.
    const CCoord* r = w ? kWide : kCompact;
    setViewSize(CRect(r[0], r[1], r[2], r[3]));
    // In the wide layout both lists move 223 pixels left (334 to 111 and 504 to 281) to make room
    // for the slots; y stays 219.
    CPoint folderAt(w ? 111 : 334, 219);
    CPoint presetAt(w ? 281 : 504, 219);
    setControlPositionAbsolut(folderAt, kTagFolderList);
    setControlPositionAbsolut(presetAt, kTagPresetList);
    setNewWidthHeight(kTagDivider, w ? 826 : 379, -1);
    for (ZMControl* view : wideOnly())
        if (view != nullptr)
            view->setVisible(w);
    // The menu shows itself only while open.
    keyOffsetMenu->setVisible(false);
    // A preset dragged onto a slot needs the rows still: the preset list
    // scrolls by dragging only while there are no slots to drop on.
    if (w)
        presetList->body->listFlags &= ~static_cast<std::uint32_t>(kZMListDragScrolls);
    else
        presetList->body->listFlags |= kZMListDragScrolls;
    if (w) {
        if (client != nullptr)
            setListName(getFileNameWithoutExtension(client->programList.listName));
        updateKeyOffsetText();
    }
    // The preset list is rebuilt at every layout, so it follows the selected folder.
    std::string path;
    if (getFolderPath(path, folderList->selected))
        scanFolder(path.c_str());
    presetList->moveScrollToSelected();
    setDirty(true);
    if (frame != nullptr)
        frame->invalid();
    if (editor != nullptr)
        editor->update();
}

// The folders are rescanned on every opening, so folders made since the last opening show; the
// overlay shown here is hidden again in looseFocus.
void GW_BrowserView::open() {
    if (frame == nullptr)
        return;
    showModal(kZMModalAskOnRelease);
    scanFolder(nullptr);
    doLayout();
    if (editor != nullptr && editor->overlay != nullptr)
        editor->overlay->setVisible(true);
}

// ---- Folders and presets.

std::string GW_BrowserView::presetFolderPreference() const {
    // The buffer starts zeroed, so nothing written gives an empty string, and scanFolder then
    // lists no folders.
    char text[kZMPreferenceTextSize] = {};
    getkeyvalue("presetpath0", text);
    return text;
}

void GW_BrowserView::scanFolder(const char* path) {
    // With a null path the folder list is rebuilt and keeps the previous selection while that
    // index is still in range; with a path the preset list of that folder is rebuilt.
    if (path == nullptr) {
        const int previous = folderList->selected;
        folderList->body->entries.clear();
        folderList->selected = -1;
        folderList->body->scrollOffset = 0.f;
        folderNames.clear();
        const std::string root = presetFolderPreference();
        if (!root.empty())
            ZM_ScanFolder(root.c_str(), folderNames, static_cast<ZMFolderTypes>(2));
        // A folder's index in folderNames equals its row in folderList, which getFolderPath and
        // folderOfBank rely on.
        std::stable_sort(folderNames.begin(), folderNames.end(), ZM_FolderCompareUpString);
        for (const std::string& name : folderNames)
            folderList->addEntry(name.c_str());
        if (previous >= 0 && previous < static_cast<int>(folderNames.size()))
            folderList->selected = previous;
        folderList->checkScrollbarVisibility();
        folderList->needsRedraw = true;
        folderList->setDirty(true);
        return;
    }
    presetList->body->entries.clear();
    presetList->selected = -1;
    presetList->body->scrollOffset = 0.f;
    std::vector<std::string> files;
    // Only files at least 3 characters long that end with the extension's last two letters are
    // listed, without their extension and sorted case-insensitively.
    ZM_ScanFolder(path, files, static_cast<ZMFolderTypes>(1));
    sortCaseInsensitive(files);
    for (const std::string& file : files) {
        if (file.size() >= 3 && endsWithPresetLetters(file))
            presetList->addEntry(getFileNameWithoutExtension(file).c_str());
    }
    // The preset in force is selected, or nothing when it is not in this folder.
    presetList->selected = presetInForce();
    presetList->checkScrollbarVisibility();
    presetList->needsRedraw = true;
    presetList->setDirty(true);
}

// The path is the root, a '/' if the root lacks one, the folder name and a final '/'. Root "/P"
// and folder "Bass" give "/P/Bass/". A path that reaches kPresetPathSize characters is refused.
bool GW_BrowserView::getFolderPath(std::string& path, int index) const {
    if (index < 0 || index >= static_cast<int>(folderNames.size()))
        return false;
    std::string folder = presetFolderPreference();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += folderNames[static_cast<std::size_t>(index)];
    folder += '/';
    if (folder.size() >= ZMUniClient::kPresetPathSize)
        return false;
    path = std::move(folder);
    return true;
}

// The preset name comes from the shown list, so folder must be the folder that list was scanned
// from; the extension is added back unless the name already ends with its last two letters.
bool GW_BrowserView::getPresetPath(std::string& path, int folder, int preset) const {
    const auto& names = presetList->body->entries;
    if (preset < 0 || preset >= static_cast<int>(names.size()))
        return false;
    std::string full;
    if (!getFolderPath(full, folder))
        return false;
    full += names[static_cast<std::size_t>(preset)];
    if (!endsWithPresetLetters(full)) {
        full += '.';
        full += kPresetExtension;
    }
    if (full.size() >= ZMUniClient::kPresetPathSize)
        return false;
    path = std::move(full);
    return true;
}

bool GW_BrowserView::loadCurrentSelectedPreset() {
    std::string path;
    if (client == nullptr || !getPresetPath(path, folderList->selected, presetList->selected))
        return false;
    // load takes a char pointer, so the path is copied into a zero-terminated buffer.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    // The state before the load, kept for undo once the file loaded.
    auto command = std::make_unique<ZMCommandRememberChunk>(client);
    // A result other than 1 restores the previous selection; the command is then destroyed with
    // its unique_ptr, so no undo step is recorded.
    if (client->load(buffer.data()) != 1) {
        presetList->selected = presetList->previousSelected;
        presetList->needsRedraw = true;
        presetList->setDirty(true);
        return false;
    }
    // The undo list takes ownership through release.
    client->undoList.addCommand(command.release());
    // While the client's storeKeyHeld is set, the loaded state is also saved back to the same
    // path.
    if (shared(client->storeKeyHeld))
        client->save(buffer.data());
    shownPreset = presetList->selected;
    shownFolder = folderList->selected;
    return true;
}

// A bank is tied to a folder by name: -1 without a bank manager, for a bank out of range, or when
// no folder has the bank's name.
int GW_BrowserView::folderOfBank(int bank) const {
    if (client == nullptr || client->bankManager == nullptr || bank < 0
        || static_cast<std::uint64_t>(bank) >= client->bankManager->getNumBanks())
        return -1;
    const std::string& name = client->bankManager->getBank(static_cast<unsigned long>(bank))->getName();
    const auto found = std::find(folderNames.begin(), folderNames.end(), name);
    return found == folderNames.end() ? -1 : static_cast<int>(found - folderNames.begin());
}

int GW_BrowserView::presetInForce() const {
    // The preset in force bears the program name in the folder of the bank
    // in force. A state from elsewhere (the "Default" beside the folders, a
    // host's project, a program slot) keeps the bank but not such a name.
    if (client == nullptr || folderList->selected < 0 || folderList->selected != folderOfBank(client->currentBank))
        return -1;
    const auto& names = presetList->body->entries;
    const auto found = std::find(names.begin(), names.end(), client->programName);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// ---- Texts.

std::string GW_BrowserView::keyOffsetText(float keyOffset) {
    // 0 gives "C-2", 1 gives "C-1", and the rest give "C " and k - 2, so k 5 gives "C 3".
    const int k = keyOctaves(keyOffset);
    if (k == 0)
        return "C-2";
    if (k == 1)
        return "C-1";
    return "C " + std::to_string(k - 2);
}

std::string GW_BrowserView::slotNoteText(float keyOffset, int slot) {
    // The note number is the offset times 12.01, truncated, plus the slot. Offset 2 and slot 5
    // give 24 + 5 = 29, entry 5 and octave 29 / 12 - 2 = 0, so "F0"; offset 7 and slot 50 give
    // 134, which is "---".
    const float k = std::isfinite(keyOffset) ? std::clamp(keyOffset, 0.f, 7.f) : 2.f;
    const int n = static_cast<int>(k * 12.01f) + slot;
    if (n < 0 || n >= 128)
        return "---";
    char text[16];
    std::snprintf(text, sizeof text, kNoteFormats[n % 12], n / 12 - 2);
    return text;
}

void GW_BrowserView::updateKeyOffsetText() {
    if (client == nullptr)
        return;
    keyOffsetOpener->text = keyOffsetText(shared(client->octaveOffset));
    keyOffsetOpener->setDirty(true);
}

void GW_BrowserView::setListName(const std::string& name) {
    listNameDisplay->setstr(name.c_str());
    listNameDisplay->setDirty(true);
}

void GW_BrowserView::redrawProgramList() {
    programList->needsRedraw = true;
    programList->setDirty(true);
}

// ---- Program-list edits.

template <class Change>
bool GW_BrowserView::editList(Change change) {
    if (client == nullptr)
        return false;
    // The snapshot is taken before the lock, so it holds the list as it was before the change.
    auto command = std::make_unique<ZMCommandRememberPrgList>(client);
    bool changed = false;
    {
        // The inner scope releases the lock before the undo push and the redraw.
        ZMUniClient::AudioLock lock(*client);
        if (!lock.isHeld())
            return false;
        changed = change();
    }
    if (!changed)
        return false;
    client->undoList.addCommand(command.release());
    client->programList.modified = 1;
    redrawProgramList();
    return true;
}

bool GW_BrowserView::exchangeSlots(int from, int to) {
    // Slot numbers must lie in 0 ... kNumSlots - 1; moving a slot onto itself changes nothing.
    if (from == to || from < 0 || to < 0 || from >= ZMMidiPrgList::kNumSlots || to >= ZMMidiPrgList::kNumSlots)
        return false;
    if (!editList([&] {
            client->programList.move(from, to);
            return true;
        }))
        return false;
    // A selection on either moved slot is cleared, so it does not mark a row that now holds
    // another program.
    if (programList->selected == from || programList->selected == to)
        programList->selected = -1;
    return true;
}

bool GW_BrowserView::fillSlotFromFile(int slot, const std::string& path) {
    if (client == nullptr || slot < 0 || slot >= ZMMidiPrgList::kNumSlots)
        return false;
    ZMChunk loaded;
    if (!loaded.LoadFromFile(path.c_str(), false))
        return false;
    // The stored length is the smaller of the total and block word counts, with a total of 0 or
    // less counting as 0; a total of 500 and a block of 480 store 480 words.
    const std::int32_t total = loaded.getTotalWords();
    const std::uint32_t words = std::min(total > 0 ? static_cast<std::uint32_t>(total) : 0u, loaded.getBlockWords());
    const bool filled = editList([&] {
        if (!client->programList.storeWords(slot, loaded.getWords(), words))
            return false;
        // The slot is named after the file, without extension.
        client->programList.setName(slot, getFileNameWithoutExtension(path));
        return true;
    });
    if (filled && programList->selected == slot)
        programList->selected = -1;
    return filled;
}

// Entry 0 stores the current state, entry 1 the shown folder's presets from slot onward, entry 2
// clears the slot; other entries do nothing.
bool GW_BrowserView::applySlotMenu(int slot, int entry) {
    if (client == nullptr || slot < 0 || slot >= ZMMidiPrgList::kNumSlots)
        return false;
    ZMMidiPrgList& list = client->programList;
    switch (entry) {
    case 0: {
        ZMChunk saved;
        // The state is saved to a chunk before the lock is taken; only the store into the slot
        // runs under it.
        if (!client->save(saved, false))
            return false;
        const std::string name = client->programName;
        return editList([&] {
            if (!list.storeWords(slot, saved.getWords(), saved.getBlockWords()))
                return false;
            list.setName(slot, name);
            return true;
        });
    }
    case 1: {
        // Every file is read first; the slots then change at once.
        struct Loaded {
            ZMChunk chunk;
            std::uint32_t words = 0;
            std::string name;
        };
        std::vector<std::unique_ptr<Loaded>> files;
        const int folder = folderList->selected;
        const int count = static_cast<int>(presetList->body->entries.size());
        // Files are read in list order while slot + i stays below kNumSlots; the first preset that
        // cannot be pathed or loaded ends the run.
        for (int i = 0; i < count && slot + i < ZMMidiPrgList::kNumSlots; ++i) {
            std::string path;
            if (!getPresetPath(path, folder, i))
                break;
            auto file = std::make_unique<Loaded>();
            if (!file->chunk.LoadFromFile(path.c_str(), false))
                break;
            const std::int32_t total = file->chunk.getTotalWords();
            file->words = std::min(total > 0 ? static_cast<std::uint32_t>(total) : 0u, file->chunk.getBlockWords());
            file->name = getFileNameWithoutExtension(path);
            files.push_back(std::move(file));
        }
        if (files.empty())
            return false;
        return editList([&] {
            bool any = false;
            // The first slot that storeWords refuses ends the run; the slots filled before it
            // stay, and all of them form one undo step.
            for (std::size_t i = 0; i < files.size(); ++i) {
                const int s = slot + static_cast<int>(i);
                if (!list.storeWords(s, files[i]->chunk.getWords(), files[i]->words))
                    break;
                list.setName(s, files[i]->name);
                any = true;
            }
            return any;
        });
    }
    case 2: {
        const ZMChunk* chunk = list.getChunk(slot);
        if (chunk != nullptr && chunk->isExternal()) {
            // Outside data is not ours to free: only the name goes.
            return editList([&] {
                list.setName(slot, ZMMidiPrgList::kEmptyName);
                return true;
            });
        }
        // Otherwise clearEntry's result decides whether anything changed and an undo step is kept.
        return editList([&] { return list.clearEntry(slot); });
    }
    default:
        return false;
    }
}

// The slot's words, words * 4 bytes, are loaded from a copy; an empty slot or a failed copy loads
// nothing.
bool GW_BrowserView::loadSlot(int slot) {
    if (client == nullptr || !client->programList.hasPrg(slot))
        return false;
    const std::uint32_t words = client->programList.getWordCount(slot);
    const ZMChunk* source = client->programList.getChunk(slot);
    ZMChunk copy;
    if (words == 0 || source == nullptr || !copy.assignCopy(source->getWords(), std::size_t(words) * 4))
        return false;
    // The undo snapshot is taken before the load and pushed only when the load returns 1.
    auto command = std::make_unique<ZMCommandRememberChunk>(client);
    if (client->load(copy, false, false, true) != 1)
        return false;
    client->undoList.addCommand(command.release());
    client->programName = client->programList.getName(slot);
    // The slot clicked is the slot now playing.
    share(client->systemInfo.midiProgramSlot, static_cast<float>(slot));
    return true;
}

// ---- Files.

bool GW_BrowserView::saveProgramList() {
    if (client == nullptr)
        return false;
    ZMFileChooser chooser(client, kProgramListTypeName, ZMMidiPrgList::kExtension);
    // The dialog offers "Default" in the program-lists folder; the folder from the stored
    // preference, else the program-lists folder, is created first.
    std::string path = ZMMidiPrgList::getMidiProgramListsFolder() + "Default";
    char start[kZMPreferenceTextSize] = {};
    makeDialogFolder(getkeyvalue(kProgramListFolderKey, start) ? start : ZMMidiPrgList::getMidiProgramListsFolder());
    if (!chooser.save(path, kProgramListFolderKey, "Save File", "Default"))
        return false;
    // "EMPTY" or a path shorter than 2 characters counts as no choice.
    if (path == "EMPTY" || path.size() < 2)
        return false;
    if (!client->programList.write(path.c_str())) {
        ZMMSGBOX("saving MIDI Prg List to %s failed", path.c_str());
        return false;
    }
    // The list name and the modified flag change only after the write succeeded.
    client->programList.listName = getFileNameWithoutExtension(path);
    client->programList.modified = 0;
    setListName(client->programList.listName);
    return true;
}

bool GW_BrowserView::loadProgramList() {
    if (client == nullptr)
        return false;
    ZMFileChooser chooser(client, kProgramListTypeName, ZMMidiPrgList::kExtension);
    std::string chosen = ZMMidiPrgList::getMidiProgramListsFolder();
    makeDialogFolder(chosen);
    bool loaded = false;
    if (chooser.load(chosen, "notset")) {
        if (chosen != "EMPTY") {
            // The file is read into a scratch list first, so a failed read leaves the client's
            // list as it was; the swap runs under the audio lock as one undo step.
            ZMMidiPrgList scratch;
            scratch.copyNamesFrom(client->programList);
            if (scratch.read(chosen.c_str()) == 1) {
                loaded = editList([&] {
                    client->programList.swap(scratch);
                    return true;
                });
                if (loaded) {
                    client->programList.listName = getFileNameWithoutExtension(chosen);
                    client->programList.modified = 0;
                    setListName(client->programList.listName);
                }
            }
        }
    }
    // The slots are redrawn even when the dialog was cancelled.
    redrawProgramList();
    return loaded;
}

// ---- Events.

void GW_BrowserView::valueChanged(CControl* control) {
    if (control == nullptr || client == nullptr)
        return;
    const float value = control->getValue();
    switch (control->getTag()) {
    case kTagFolderList: {
        std::string path;
        if (getFolderPath(path, folderList->selected))
            scanFolder(path.c_str());
        break;
    }
    case kTagPresetList:
        // dropEnded is set by the mouse-up in notify; the list's value change for that same
        // release is swallowed and the old selection restored.
        if (dropEnded) {
            // The release of a drag, not a click: nothing is loaded.
            dropEnded = false;
            presetList->selected = presetList->previousSelected;
            break;
        }
        // After a preset loads, no slot is marked selected.
        if (loadCurrentSelectedPreset()) {
            programList->selected = -1;
            redrawProgramList();
        }
        break;
    case kTagProgramList: {
        const int slot = programList->selected;
        // A right click opens the slot menu 35 pixels above the pointer, or near the list's
        // top-left when the pointer is unknown, and keeps the old selection; the slot travels as
        // the menu's additional ID.
        if (programList->body->contextClick) {
            CPoint at;
            if (!mouse(at))
                at = programList->getViewSize().getTopLeft();
            at.y -= 35;
            programList->selected = programList->previousSelected;
            slotMenu->showModal(kZMModalCloseOutside, &at, slot);
            break;
        }
        // A click that ends a drag loads nothing.
        if (dragging || dropEnded) {
            dropEnded = false;
            programList->selected = programList->previousSelected;
            break;
        }
        // A click on an empty slot, or a failed load, puts the previous selection back.
        if (slot >= 0 && slot < ZMMidiPrgList::kNumSlots && client->programList.hasPrg(slot) && loadSlot(slot)) {
            presetList->selected = -1;
            presetList->needsRedraw = true;
        } else {
            programList->selected = programList->previousSelected;
        }
        redrawProgramList();
        break;
    }
    case kTagKeyOffsetMenu:
        // The menu value is stored as whole octaves 0 ... 7; the slots' note names and the opener
        // text follow it.
        share(client->octaveOffset, static_cast<float>(keyOctaves(value)));
        redrawProgramList();
        updateKeyOffsetText();
        break;
    case kTagSave:
        // Open and save act on release, when the value falls back to 0.
        if (value == 0.f)
            saveProgramList();
        break;
    case kTagOpen:
        if (value == 0.f)
            loadProgramList();
        break;
    case kTagRemoteList:
        share(client->programChanges, value > 0.f ? 1.f : 0.f);
        // The preference is stored inverted: ignorePrgChange is 1 while Remote List is off.
        setkeyvalue("ignorePrgChange", value <= 0.f ? 1 : 0);
        doLayout();
        if (frame != nullptr)
            frame->invalid();
        if (editor != nullptr)
            editor->update();
        break;
    case kTagKeyOffsetOpener:
        if (value == 0.f) {
            CPoint at = keyOffsetMenu->getViewSize().getTopLeft();
            keyOffsetMenu->showModal(kZMModalCloseOutside, &at);
        }
        break;
    case kTagSlotMenu:
        // The slot comes from the additional ID given when the menu was shown.
        applySlotMenu(static_cast<int>(slotMenu->getAdditionalID()), truncToInt(value));
        redrawProgramList();
        break;
    default:
        break;
    }
    setDirty(true);
}

bool GW_BrowserView::mouse(CPoint& where) const {
    return frame != nullptr && frame->getCurrentMouseLocation(where);
}

// The row is the pointer's distance from the list top divided by kRowHeight, plus the first
// visible row; -1 while the list is hidden, outside it or past the last slot.
int GW_BrowserView::slotUnderMouse(const CPoint& where) const {
    const CRect area = programList->getViewSize();
    if (!programList->isVisible() || !area.pointInside(where))
        return -1;
    const int row = static_cast<int>((where.y - area.top) / kRowHeight);
    const int slot = programList->body->firstVisible() + row;
    return slot >= 0 && slot < ZMMidiPrgList::kNumSlots ? slot : -1;
}

// Clears every drag field but dropEnded, which only the list's next value change clears.
void GW_BrowserView::endDrag() {
    dragLabel->setVisible(false);
    dropSlot = -1;
    dragging = false;
    dragSource = nullptr;
    draggedIndex = -1;
    setDirty(true);
}

// Events come from the list bodies that have this view as observer; preset events count only in
// the wide layout, where there are slots to drop on. 0 means ignored, 1 handled.
long GW_BrowserView::notify(CBaseObject* sender, const char* message) {
    const ZMListViewDetail* body = dynamic_cast<const ZMListViewDetail*>(sender);
    const bool fromPresets = body != nullptr && body == presetList->body;
    const bool fromSlots = body != nullptr && body == programList->body;
    if (message == nullptr || client == nullptr || !(fromSlots || (fromPresets && wide())))
        return 0;
    const std::string what(message);
    CPoint where;
    const bool known = mouse(where);
    // A press resets the drag flags and records the point for the sideways test.
    if (what == "onMouseDown") {
        dragging = false;
        dropEnded = false;
        mouseDownPoint[0] = known ? static_cast<std::int64_t>(where.x) : 0;
        mouseDownPoint[1] = known ? static_cast<std::int64_t>(where.y) : 0;
    } else if (what == "onMouseMoved") {
        // A drag starts once, needs a pressed row and never starts from a right click.
        if (dragLabel->isVisible() || body->pressRow < 0 || body->contextClick)
            return 1;
        // A drag starts when the pointer reaches another row, or, for presets only, moves more
        // than 5 pixels sideways from the press.
        const bool otherRow = body->currentRow != body->pressRow;
        const bool sideways =
            fromPresets && known && std::llabs(static_cast<std::int64_t>(where.x) - mouseDownPoint[0]) > 5;
        if (!otherRow && !sideways)
            return 1;
        // pressRow counts visible rows, so the first visible row is added to get the list index.
        const int index = body->firstVisible() + body->pressRow;
        const auto& names = body->entries;
        if (index < 0 || index >= static_cast<int>(names.size()))
            return 1;
        draggedIndex = index;
        dragSource = body;
        // The label shows the preset's name or the slot's program name.
        dragLabel->setstr(fromPresets ? names[static_cast<std::size_t>(index)].c_str()
                                      : client->programList.getName(index).c_str());
        dragging = true;
        dragLabel->setVisible(true);
        if (known) {
            const CRect r = dragLabel->getViewSize();
            dragLabel->setViewSize(CRect(where.x, where.y, where.x + r.width(), where.y + r.height()));
        }
    } else if (what == "onMouseUp") {
        if (!dragging)
            return 1;
        // A dragged slot is moved to the slot under the pointer; a dragged preset fills that slot
        // from its file in the selected folder.
        const int source = draggedIndex;
        const bool presetSource = dragSource == presetList->body;
        dragLabel->setVisible(false);
        const int target = known ? slotUnderMouse(where) : -1;
        if (target >= 0 && source >= 0) {
            if (!presetSource) {
                if (target != source)
                    exchangeSlots(source, target);
            } else {
                std::string path;
                if (getPresetPath(path, folderList->selected, source))
                    fillSlotFromFile(target, path);
            }
        }
        endDrag();
        // The release ends the drag; it loads nothing.
        dropEnded = true;
    }
    return 1;
}

// The drag label hides on any release that reaches the container.
CMouseEventResult GW_BrowserView::onMouseUp(CPoint& where, const long& buttons) {
    const CMouseEventResult result = ZMViewContainer::onMouseUp(where, buttons);
    dragLabel->setVisible(false);
    return result;
}

// Closing hides the overlay, ends any drag and, when getHostVendor returns 1 and the list was
// modified, asks whether to save it.
void GW_BrowserView::looseFocus() {
    if (editor != nullptr && editor->overlay != nullptr)
        editor->overlay->setVisible(false);
    ZMViewContainer::looseFocus();
    endDrag();
    if (client != nullptr && client->getHostVendor() == 1 && client->programList.modified != 0
        && ZMMSGBOXOKAY(kSaveQuestion))
        saveProgramList();
}

bool GW_BrowserView::looseFocusWanted() {
    // A release outside that ends a press on one of the header's other
    // controls goes to that control; the browser stays.
    if (QXHead* head = editor != nullptr ? editor->header : nullptr) {
        if (ZMControl* captured = head->mouseDownChild) {
            if (captured->getTag() != QXHead::kTagPresetName)
                return false;
            // The preset-name button's pressed state is cleared before the browser closes, so it
            // does not stay drawn pressed.
            if (auto* button = dynamic_cast<ZMButtonStepcairn*>(captured)) {
                button->pressed = false;
                button->invalid();
            }
            head->mouseDownChild = nullptr;
        }
    }
    looseFocus();
    return true;
}

// The close area is the view inset by 15 pixels on each side.
CRect GW_BrowserView::getSizeForClose() const {
    CRect r = size;
    r.inset(15, 15);
    return r;
}

// ---- Polling.

void GW_BrowserView::scrollToShow(ZMListView* list, int index) {
    // A negative index, meaning nothing selected, leaves the scroll as it is.
    if (index < 0)
        return;
    list->moveScrollToIndex(index);
}

void GW_BrowserView::update(CDrawContext* context) {
    // A hidden browser or one without a client only runs the container's update.
    if (!isVisible() || client == nullptr) {
        ZMViewContainer::update(context);
        return;
    }
    // 1. The MIDI slot now playing.
    const float slotValue = shared(client->systemInfo.midiProgramSlot);
    // A non-finite slot value counts as no slot.
    const int slot = std::isfinite(slotValue) ? static_cast<int>(slotValue) : -1;
    if (slot != lastProgramSlot) {
        lastProgramSlot = slot;
        redrawProgramList();
        if (slot >= 0)
            scrollToShow(programList, slot);
    }
    // 2. Loads.
    const int loads = client->loadCount();
    if (loads != lastLoadCount) {
        lastLoadCount = loads;
        if (shared(client->lastLoadFromMidi)) {
            programList->selected = lastProgramSlot;
            presetList->selected = -1;
            redrawProgramList();
        } else {
            presetList->selected = presetInForce();
        }
        presetList->needsRedraw = true;
        presetList->setDirty(true);
    }
    // 3. Bank and program: the bank's folder is found in the folder list by
    // its name, as the banks are ordered and counted apart from the list.
    const int folder = folderOfBank(client->currentBank);
    const int program = client->getProgram();
    // A new bank folder rescans it and selects the preset in force in both lists.
    if (folder >= 0 && shownFolder != folder) {
        shownFolder = folder;
        folderList->selected = folder;
        std::string path;
        if (getFolderPath(path, folderList->selected))
            scanFolder(path.c_str());
        shownPreset = program;
        presetList->selected = presetInForce();
        scrollToShow(folderList, folderList->selected);
        scrollToShow(presetList, presetList->selected);
        folderList->needsRedraw = presetList->needsRedraw = true;
        setDirty(true);
    } else if (shownPreset != program) {
        shownPreset = program;
        if (folderList->selected != shownFolder) {
            folderList->selected = shownFolder < static_cast<int>(folderNames.size()) ? shownFolder : -1;
            std::string path;
            if (getFolderPath(path, folderList->selected))
                scanFolder(path.c_str());
        }
        presetList->selected = presetInForce();
        scrollToShow(folderList, folderList->selected);
        scrollToShow(presetList, presetList->selected);
        folderList->needsRedraw = presetList->needsRedraw = true;
        setDirty(true);
    }
    // 4. The drag label follows the pointer.
    CPoint where;
    const bool known = mouse(where);
    if (dragLabel->isVisible() && known) {
        const CRect r = dragLabel->getViewSize();
        if (r.left != where.x || r.top != where.y) {
            dragLabel->setViewSize(CRect(where.x, where.y, where.x + r.width(), where.y + r.height()));
            setDirty(true);
        }
    }
    // 5. The drop slot, scrolling at the list's edges.
    int drop = -1;
    // A drop slot exists only while a drag is over the visible program list.
    if (dragging && draggedIndex >= 0 && known && programList->isVisible()
        && programList->getViewSize().pointInside(where)) {
        const CRect area = programList->getViewSize();
        ZMListViewDetail* rows = programList->body;
        const int first = rows->firstVisible();
        const int row = static_cast<int>((where.y - area.top) / kRowHeight);
        const CCoord rowBottom = area.top + static_cast<CCoord>(row + 1) * kRowHeight;
        const int count = static_cast<int>(rows->entries.size());
        const int visible = static_cast<int>(rows->visibleRows);
        // The pointer in the bottom row with rows below scrolls one row down; in the top row with
        // rows above it scrolls one row up; elsewhere the row under it is the drop slot. The
        // offset from absToRel is capped at 1.
        if (area.bottom - rowBottom < kRowHeight && first + visible < count) {
            rows->scrollOffset = std::min(rows->absToRel(first + 1), 1.f);
            redrawProgramList();
        } else if (row == 0 && first > 0) {
            rows->scrollOffset = std::min(rows->absToRel(first - 1), 1.f);
            redrawProgramList();
        } else if (first + row < ZMMidiPrgList::kNumSlots) {
            drop = first + row;
        }
    }
    // The slots are redrawn only when the drop slot changes.
    if (drop != dropSlot) {
        dropSlot = drop;
        redrawProgramList();
    }
    ZMViewContainer::update(context);
}

// ---- Drawing.

void GW_BrowserView::entryDrawFolder(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                     void* user) {
    auto* browser = static_cast<GW_BrowserView*>(user);
    // Empty rows draw nothing.
    if (browser == nullptr || (state & kZMStateEmpty) != 0)
        return;
    const CFontDesc* font = browser->editor != nullptr ? browser->editor->getFont(1) : nullptr;
    context->setFont(font, 16);
    context->setFontColor(rowColour(browser->folderList, index, state));
    context->drawString(text, row, kLeftText);
}

void GW_BrowserView::entryDrawPresets(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                      void* user) {
    auto* browser = static_cast<GW_BrowserView*>(user);
    if (browser == nullptr || (state & kZMStateEmpty) != 0)
        return;
    const CFontDesc* font = browser->editor != nullptr ? browser->editor->getFont(1) : nullptr;
    context->setFont(font, 16);
    context->setFontColor(rowColour(browser->presetList, index, state));
    drawStringAligned(context, row, text, 0);
}

void GW_BrowserView::entryDrawUserList(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                       void* user) {
    (void)text;
    auto* browser = static_cast<GW_BrowserView*>(user);
    if (browser == nullptr || browser->client == nullptr || (state & kZMStateEmpty) != 0)
        return;
    ZMUniClient* client = browser->client;
    CColor colour = rowColour(browser->programList, index, state);
    // The playing slot gets its colour unless selected or hovered; the drop colour overrides both
    // while the drag label is shown.
    if (index == browser->lastProgramSlot && browser->programList->selected != index && (state & kZMStateHover) == 0)
        colour = kRowCurrentSlot;
    if (browser->dragLabel->isVisible() && index == browser->dropSlot)
        colour = kRowDropSlot;
    const CFontDesc* font = browser->editor != nullptr ? browser->editor->getFont(1) : nullptr;
    context->setFont(font, 16);
    context->setFontColor(colour);
    // The name fills the first 225 pixels; the slot number and its note name sit near the right
    // edge.
    drawStringAligned(context, CRect(row.left, row.top, row.left + 225, row.bottom),
                      client->programList.getName(index).c_str(), 0);
    const std::string number = std::to_string(index);
    context->drawString(number.c_str(), CRect(row.right - 76, row.top, row.right, row.bottom), kLeftText);
    const std::string note = slotNoteText(shared(client->octaveOffset), index);
    context->drawString(note.c_str(), CRect(row.right - 138, row.top, row.right - 62, row.bottom), kLeftText);
}

void GW_BrowserView::entryDrawRemoteList(CDrawContext* context, CRect& rect, bool pressed, bool hovered,
                                         ZMButtonStepcairn* button, void* data) {
    auto* browser = static_cast<GW_BrowserView*>(data);
    // The picture row is 17 times v, v + 2 when hovered or v + 4 when pressed, with v 1 in the
    // wide layout; wide and hovered gives row offset 51.
    const int v = browser != nullptr && browser->wide() ? 1 : 0;
    if (CBitmap* box = button->getBackground()) {
        const CCoord y = 17 * (pressed ? v + 4 : hovered ? v + 2 : v);
        box->draw(context, CRect(rect.left, rect.top + 3, rect.left + 17, rect.top + 20), CPoint(0, y));
    }
    const CFontDesc* font = browser != nullptr && browser->editor != nullptr ? browser->editor->getFont(1) : nullptr;
    context->setFont(font, 16);
    context->setFontColor(pressed ? *getDCOColorPR(3) : hovered ? *getDCOColorMO(3) : *getDCOColor(3));
    context->drawString("Remote List", CRect(rect.left + 26, rect.top + 1, rect.right, rect.bottom), kLeftText);
}

void GW_BrowserView::entryDrawKeyOffsetOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered,
                                              ZMButtonStepcairn* button, void* data) {
    (void)data;
    drawOpenerIconAndText(context, rect, pressed, hovered, button, true);
}
