#pragma once
// The preset dialog: the preset folders (the subfolders of the preference
// "presetpath0") and the presets of the chosen folder, a click on a preset
// loading it. With "Remote List" on it also shows the plug-in object's 128
// MIDI program slots: presets are dragged onto slots, slots onto each other,
// a slot's right-click menu inserts the current preset or the whole shown
// folder or clears the slot, a left click loads a slot, the key offset names
// the note of slot 0, and the list is saved to and loaded from ".zmmp" files.
//
// Every change of the program list pushes one "PrgList" command and sets the
// list's modified flag; it runs while the audio thread is held off
// (ZMUniClient::AudioLock), with files read beforehand into scratch chunks or
// a scratch list. When the audio thread cannot be held off nothing changes
// and no command is pushed. Loading a slot pushes one "Full Chunk".
//
// The editor builds the browser when its window opens and keeps it hidden;
// open() shows it as the frame's modal view. The browser polls the plug-in
// object on every idle tick while it is shown (current MIDI slot, loads,
// bank and program) and tracks drags there.
//
// Threads: main thread only.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/GUI/Lists/ZMListView.h"

#include <cstdint>
#include <string>
#include <vector>

class ZMUniClient;
class ZMUniClientEditor;
class ZMGridwarpEngine;
class ZMButtonStepcairn;
class ZMDisplay;
class ZMImage;
class ZMOptionMenu;
class ZMBoxDrawer;

class GW_BrowserView : public ZMViewContainer, public CControlListener {
public:
    enum Tag : int {
        kTagFolderList = 1,
        kTagPresetList = 2,
        kTagProgramList = 3,
        kTagKeyOffsetMenu = 4,
        kTagSave = 5,
        kTagOpen = 6,
        kTagListName = 7,
        kTagProgramName = 8,
        kTagDivider = 9,
        kTagRemoteList = 10,
        kTagFolderLabel = 11,
        kTagPresetLabel = 12,
        kTagSlotPresetLabel = 13,
        kTagKeyLabel = 14,
        kTagPrgLabel = 15,
        kTagKeyOffsetLabel = 16,
        kTagSeparator = 17,
        kTagDragLabel = 18,
        kTagKeyOffsetBox = 19,
        kTagKeyOffsetOpener = 20,
        kTagSlotMenu = 21,
    };
    static constexpr int kRowHeight = 20;
    static constexpr const char* kPresetExtension = "zmS";
    static constexpr const char* kSaveQuestion = "Do you want to save the MIDI Prg List ?";
    // Frame rectangles of the two layouts.
    static constexpr CCoord kCompact[4] = {303, 116, 725, 528};
    static constexpr CCoord kWide[4] = {79, 116, 944, 528};

    // [main] Builds the children, scans the folders and the shown folder's
    // presets and lays the dialog out. client may be null (nothing to show).
    GW_BrowserView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMUniClient* client);
    ~GW_BrowserView() override;

    // [main] What a click on the preset name does: shows the browser as the
    // frame's modal view (closed by a release outside it), rescans the
    // folders, lays it out and shows the editor's darkening overlay.
    void open();
    // [main] The compact or the wide layout, by the program-change switch.
    void doLayout();
    // [main] Null: the folder list again; otherwise the preset list from the
    // folder at path.
    void scanFolder(const char* path);
    // [main] The full path of folder index with a trailing "/"; false for an
    // index outside the folder list or a path that would not fit
    // ZMUniClient::kPresetPathSize bytes (path then unchanged).
    bool getFolderPath(std::string& path, int index) const;
    // [main] The path of preset preset of folder folder; false as above or for
    // a preset index outside the preset list.
    bool getPresetPath(std::string& path, int folder, int preset) const;
    // [main] Loads the preset selected in the preset list; on failure the
    // list's selection returns to the previous one. True on success.
    bool loadCurrentSelectedPreset();

    // [any] The opener text of a key offset: "C-2", "C-1", "C 0" ... "C 5".
    static std::string keyOffsetText(float keyOffset);
    // [any] The note that selects slot slot: "C-2" ... "G8", or "---" past 127.
    static std::string slotNoteText(float keyOffset, int slot);

    // ---- Program-list operations (main thread, under the handshake).
    // [main] Exchanges two slots; false (nothing pushed) for equal or invalid
    // slots or when blocks could not be held off.
    bool exchangeSlots(int from, int to);
    // [main] Fills slot with the preset file at path, named after it.
    bool fillSlotFromFile(int slot, const std::string& path);
    // [main] The slot menu's entries: 0 "Insert Current Preset", 1 "Insert
    // Current Folder", 2 "Clear".
    bool applySlotMenu(int slot, int entry);
    // [main] Loads slot's state (a "Full Chunk" pushed first); true when it
    // was loaded.
    bool loadSlot(int slot);
    // [main] The save dialog, then the file; true when a file was written.
    bool saveProgramList();
    // [main] The open dialog, then the file; true when a list was loaded.
    bool loadProgramList();

    // ---- Kit and container operations.
    void valueChanged(CControl* control) override;
    long notify(CBaseObject* sender, const char* message) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Hides the overlay, closes as a container does; under the maker's
    // own host a modified program list may then be saved.
    void looseFocus() override;
    bool looseFocusWanted() override;
    CRect getSizeForClose() const override;
    void update(CDrawContext* context) override;

    // ---- Draw callbacks (data / user: the browser).
    static void entryDrawFolder(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                void* user);
    static void entryDrawPresets(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                 void* user);
    static void entryDrawUserList(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                  void* user);
    static void entryDrawRemoteList(CDrawContext* context, CRect& rect, bool pressed, bool hovered,
                                    ZMButtonStepcairn* button, void* data);
    static void entryDrawKeyOffsetOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered,
                                         ZMButtonStepcairn* button, void* data);

    ZMUniClient* client;
    ZMGridwarpEngine* engine = nullptr;
    ZMUniClientEditor* editor = nullptr;
    ZMListView* folderList = nullptr;
    ZMListView* presetList = nullptr;
    ZMListView* programList = nullptr;
    ZMOptionMenu* keyOffsetMenu = nullptr;
    ZMOptionMenu* slotMenu = nullptr;
    ZMButtonStepcairn* programNameButton = nullptr;
    ZMButtonStepcairn* remoteSwitch = nullptr;
    ZMDisplay* listNameDisplay = nullptr;
    ZMButtonStepcairn* openButton = nullptr;
    ZMButtonStepcairn* saveButton = nullptr;
    ZMControl* divider = nullptr;
    ZMImage* separatorImage = nullptr;
    ZMDisplay* dragLabel = nullptr;
    ZMBoxDrawer* keyOffsetBox = nullptr;
    ZMButtonStepcairn* keyOffsetOpener = nullptr;
    std::int64_t mouseDownPoint[2] = {0, 0};
    int lastLoadCount = 0;
    int lastProgramSlot = -1;
    int shownFolder = 0;
    int shownPreset = 0;
    int draggedIndex = -1;
    int dropSlot = -1;
    bool dragging = false;
    // A drag ended at the last release: the click it also was loads nothing.
    bool dropEnded = false;
    // The sender of the drag under way (preset list or program list body).
    const ZMListViewDetail* dragSource = nullptr;
    // Folder names as listed (the folder list's entries).
    std::vector<std::string> folderNames;

private:
    void buildChildren();
    bool wide() const;
    // The wide-layout-only children.
    std::vector<ZMControl*> wideOnly() const;
    void scrollToShow(ZMListView* list, int index);
    // The folder list's index of a bank's folder, or -1.
    int folderOfBank(int bank) const;
    // The row of the preset in force in the shown preset list, or -1 when the
    // list does not hold it.
    int presetInForce() const;
    void redrawProgramList();
    void setListName(const std::string& name);
    void updateKeyOffsetText();
    // The program-list slot under the pointer, or -1.
    int slotUnderMouse(const CPoint& where) const;
    bool mouse(CPoint& where) const;
    void endDrag();
    // Pushes command after change() ran while blocks were held off; deletes
    // it and answers false when they could not be.
    template <class Change>
    bool editList(Change change);
    std::string presetFolderPreference() const;
};
