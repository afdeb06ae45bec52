#pragma once
// What the preset browser's lists read of the browser that holds them: the
// row height they share, the sort key, the look-and-feel variant, the smart
// list's text offset, the undo manager for program-list edits, the drag
// label, the two lists themselves, the smart list, and the browser as a view
// (hidden after a style-1 double click, marked dirty after a drop or a
// description edit). Every pointer may be null; what it would have reached is
// then skipped. The browser view derives from it and overrides the two
// operations (its valueChanged, as a control listener, is the one below); a
// bare state serves lists and screens shown on their own.
#include <cstdint>

class ZMDisplay;
class ZMPrgChangeList;
class ZMPresetResultList;
class ZMSmartListView;
class ZMUndoManager;

namespace VSTGUI {
class CControl;
class CView;
}  // namespace VSTGUI

struct ZMPresetBrowserState {
    virtual ~ZMPresetBrowserState() = default;

    // [main] A child's report to the browser (the save dialog hands itself
    // over here after a save); nothing in a bare state.
    virtual void valueChanged(VSTGUI::CControl* control) { (void)control; }
    // [main] After tags were written: the tag cloud rebuilt from the
    // storage's tags, filtered again, laid out again in its list and spiral
    // modes and redrawn; nothing in a bare state, which has no cloud.
    virtual void rebuildTagCloud() {}

    // [any] The row height in pixels, from 1 to 4096.
    int rowPixels() const { return rowHeight < 1 ? 1 : (rowHeight > 4096 ? 4096 : static_cast<int>(rowHeight)); }

    std::int64_t rowHeight = 14;           // rows of the result, smart and program-change lists
    std::int32_t sortColumn = 0;           // 0 preset name, 1 author, 2 rating
    std::int32_t browserStyle = 0;         // 1: a double click in the result list chooses and hides
    std::int32_t smartTextOffsetY = 0;     // extra downward offset of the smart list's texts
    ZMUndoManager* undoManager = nullptr;  // program-list edits record an entry when set
    ZMDisplay* dragLabel = nullptr;        // hidden when a preset is dropped
    ZMPresetResultList* resultList = nullptr;
    ZMPrgChangeList* prgChangeList = nullptr;
    ZMSmartListView* smartList = nullptr;  // made by the embedding code; follows description edits
    VSTGUI::CView* browserView = nullptr;  // the browser itself
    bool showEditMarkers = true;           // the description screen shows its change markers
};
