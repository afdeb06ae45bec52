#pragma once
// The preset browser's smart list: a grid of items, each a name and its
// preset count ("%s(%d)"), filled column by column. Mode 0 lists the
// storage's tags (a click toggles a tag of the filter; the result list shows
// the presets carrying every selected tag), mode 1 its authors and mode 2 the
// preset folders (a click selects one, or deselects it, and the result list
// shows its presets).
//
// Threads: the main thread.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"

#include <cstdint>
#include <string>
#include <vector>

struct ZMPresetBrowserState;

class ZMSmartListView : public ZMControl {
public:
    static constexpr const char* kDeselected = "NoThInG";   // after a deselecting click
    static constexpr const char* kFolderReset = "nOtHing";  // after folder mode shows every preset
    static constexpr unsigned kDimmedAlpha = 125;           // items no filtered preset carries

    // [main] Mode 0 with its items, value -1 (no item chosen). Neither storage nor state is owned;
    // either may be null.
    ZMSmartListView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMPresetStorage* storage,
                    ZMPresetBrowserState* browser);

    // [main] Rebuilds the items for the mode: tags by name, authors in list
    // order, folders by name with their preset counts.
    void setupTagMap();
    // [main] Without a list: the result list shows the current selection's
    // presets. A list given is not used. The view and the result list are
    // marked dirty either way.
    void setResult(std::vector<std::string>* list);
    // [main] Mode 0: refilters by the selected tags (a selected tag without
    // presets is deselected) and counts the filtered presets per tag;
    // other modes: setResult(nullptr).
    void applyFilter();

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Not handled.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    // [any] One more on every item named a, b, c or d (each item once).
    static void raiseCount(std::vector<ZMTagInfo>& items, const std::string& a, const std::string& b,
                           const std::string& c, const std::string& d);
    // [main] The presets carrying every selected tag of the storage (a
    // selected tag without presets is deselected on the way), and the
    // indices of the selected tags in list order when selected is given;
    // answers how many tags are selected.
    static std::size_t presetsOfSelectedTags(ZMPresetStorage& storage, std::vector<unsigned>& out,
                                             std::vector<std::int32_t>* selected);
    // [any] Appends the values found in both ascending lists.
    static void resultInBoth(const std::vector<unsigned>& a, const std::vector<unsigned>& b,
                             std::vector<unsigned>& out);

    // [main] The grid: rows (0 when the view is under one row tall), columns
    // and column width; the cell of item k.
    int gridRows() const;
    int gridColumns() const;
    CRect cellOf(std::size_t k) const;

    ZMPresetStorage* storage;
    ZMPresetBrowserState* browser;
    std::int32_t mode = 0;  // 0 tags, 1 authors, 2 folders
    std::vector<ZMTagInfo> items;
    std::string selectedName;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* separatorBitmap = nullptr;
    CBitmap* selectionBitmaps[3] = {nullptr, nullptr, nullptr};

private:
    int rowPixels() const;
    // The storage tag entry an item stands for; null when it is gone.
    ZMTagEntry* tagOf(const ZMTagInfo& item) const;
    bool highlighted(std::size_t k) const;
    void drawSeparators(CDrawContext* context, int columns, CCoord width);
    void invalidateBrowser();
};
