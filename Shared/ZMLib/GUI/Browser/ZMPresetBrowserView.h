#pragma once
// The library's preset browser: the presets of one storage in a result list
// (left half), narrowed by a tag cloud or by the embedding code's smart list
// (lower right), a description screen and the program-change list of the
// storage's own MIDI program list sharing the upper right. Children report to
// the browser by tag; a chosen preset is reported to the browser's own
// listener (lastAction 2, chosenPreset its storage index), a description
// edit with lastAction 1.
//
// Tags the browser makes: 0 description screen, 1 result list, 2 and 15
// their scroll bars, 6 program-change list, 14 tag cloud, 22 drag label, 23
// "CLOSE", 8 "PrgList" (sorts by name). Tags it reacts to but does not make:
// 3, 4, 5 sort by name, author, rating; 9 load, 10 save, 12 fill the program
// list (on a report of value 0); 13 the smart list's panel; 16 to 19 the
// filter modes (cloud, smart list of tags, authors, folders); 20 reset.
//
// Program lists are loaded whole or not at all: a file is checked before the
// list changes and the list keeps the name stored in it. Saving writes a
// temporary file renamed over the target, and names the list after the file.
//
// Threads: the main thread. The list edited is the storage's own, which no
// audio code reads, so no hand-over is needed.
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include <cstdint>
#include <string>

class ZMPresetDescriptionScreen;
class ZMPresetStorage;
class ZMPresetTagCloud;

class ZMPresetBrowserView : public ZMViewContainer, public CControlListener, public ZMPresetBrowserState {
public:
    enum Tags : int {
        kTagDescription = 0,
        kTagResultList = 1,
        kTagResultScroll = 2,
        kTagSortName = 3,
        kTagSortAuthor = 4,
        kTagSortRating = 5,
        kTagPrgChangeList = 6,
        kTagPrgListButton = 8,
        kTagLoadList = 9,
        kTagSaveList = 10,
        kTagFillList = 12,
        kTagSmartPanel = 13,
        kTagTagCloud = 14,
        kTagCloudScroll = 15,
        kTagModeCloud = 16,
        kTagModeTags = 17,
        kTagModeAuthors = 18,
        kTagModeFolders = 19,
        kTagResetFilter = 20,
        kTagDragLabel = 22,
        kTagClose = 23,
    };
    static constexpr int kDeleteKey = 22;  // virtual key code of Delete

    // [main] With build, a filled background and the children above; without,
    // no children. The storage is not owned and may be null only without
    // build.
    ZMPresetBrowserView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMPresetStorage* storage,
                        bool build);
    ~ZMPresetBrowserView() override;

    // [main] Reacts to a child by its tag; the result list and the browser
    // are marked dirty after every report.
    void valueChanged(CControl* control) override;
    // [main] The tag cloud's vector font, colour, control size s0 and five
    // text heights; relayouts in its list and spiral modes.
    virtual void setFont_Col_Sizes(CFontDesc* font, CColor colour, int s0, int s1, int s2, int s3, int s4);
    // [main] The tag cloud rebuilt from the storage's tags (or, while the
    // cloud is hidden, the smart list's items), filtered and laid out again;
    // then every picture of the lists is loaded.
    virtual void rebuild();
    // [main] Nothing.
    virtual void doSetup() {}
    // [main] Every tag and author deselected, the smart list and the cloud
    // filtered again (every preset listed), the browser redrawn.
    void resetFilter();
    // [main] Writes the program list to path (temporary file, renamed) and
    // names the list after the file; false when nothing was written (the
    // list keeps its name).
    bool saveCallback(std::string path);
    // [main] The cloud rebuilt from the storage's tags, filtered, laid out
    // again in its list and spiral modes and redrawn.
    void rebuildTagCloud() override;

    // [main] Delete empties the program-change list's selected slot (one
    // undo entry when an undo manager is set). 0 in every case.
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    // [main] Idle step: the drag label follows the pointer during a drag and
    // the program-change list's drop target follows the row under it; then
    // the container's update.
    void update(CDrawContext* context) override;

    // [main] A program-list file loaded into the storage's list (checked
    // whole first; the list keeps the name stored in it); false leaves the
    // list as it was.
    bool loadProgramList(const std::string& path);
    // [main] Slots from 0 filled with the result's presets in order (a
    // preset whose file does not load uses no slot), at most 128.
    void fillProgramList();

    ZMPresetStorage* storage;
    ZMPresetTagCloud* tagCloud = nullptr;
    ZMPresetDescriptionScreen* descriptionScreen = nullptr;
    std::int32_t lastAction = 0;  // 1 description changed, 2 preset chosen
    std::int32_t chosenPreset = -1;
    bool dragLabelEnabled = false;

private:
    void build();
    void sortBy(int column);
    void showFilterMode(int tag);
    // The cloud filtered, then laid out in its list and spiral modes.
    void filterCloud();
    void setChildValue(int tag, float value);
    void showChild(int tag, bool state);
    void recordListUndo();
    void chooseAndLoadList();
    void chooseAndSaveList();
    void followDrag();
};
