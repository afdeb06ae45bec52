#pragma once
// The preset browser's result list: the storage's current result as rows of
// name, author and rating, sorted by one of the three, with a selected row.
// A press and a release on the same preset choose it (the listener hears the
// list, whose value is the preset's storage index); a press moved far enough
// drags the preset, and a release outside the list drops it on the
// program-change list. A row-drawing callback may replace the built-in rows
// and add extra rows after the presets; a click on the last of them sends
// the host the library's private request.
//
// Threads: the main thread. The sort comparators read the storage through
// the process-wide g_presetStorage, set before every sort.
#include "Shared/ZMLib/GUI/Browser/ZMBrowserRows.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>
#include <vector>

class ZMPresetStorage;
struct ZMPresetBrowserState;

// Row flags handed to a row callback (bits; extra rows << 4 on the last row).
enum ZMBrowserRowFlags : int {
    kZMBrowserRowFirst = 1,
    kZMBrowserRowLast = 2,
    kZMBrowserRowEmpty = 4,
};

using ZMBrowserRowCallback = void (*)(CDrawContext* context, CRect& row, const char* text, unsigned index, int* flags,
                                      void* data);

class ZMPresetResultList : public ZMControl {
public:
    // Lists this long scroll the selection into view after a sort.
    static constexpr std::size_t kScrollToSelectionFrom = 36;

    // [main] Neither storage nor state is owned; either may be null (nothing
    // is shown, nothing reported).
    ZMPresetResultList(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMPresetStorage* storage,
                       ZMPresetBrowserState* browser);

    // [main] Replaces the result by a copy of list (entries that name no
    // preset are left out), every preset without one; scrolls to the top,
    // sorts and sets resultChanged. The selected preset keeps its row, or
    // the selection becomes -1 when it left the result. The list being the
    // result itself only re-sorts it.
    void setResult(std::vector<unsigned>* list);
    // [main] Sorts by the browser's sortColumn (others leave the order); with
    // keepSelection the selected preset keeps its row. Unstable.
    void sortList(bool ascending, bool keepSelection);

    // [main] Order of two storage indices for the sorts; presets outside the
    // storage go last. Ratings compare as unsigned numbers.
    static bool sortAlphaUp(unsigned a, unsigned b);
    static bool sortAlphaDown(unsigned a, unsigned b);
    static bool sortAuthorUp(unsigned a, unsigned b);
    static bool sortAuthorDown(unsigned a, unsigned b);
    static bool sortRatingUp(unsigned a, unsigned b);
    static bool sortRatingDown(unsigned a, unsigned b);

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] Rows x row height.
    CCoord getVirtualHeight() override;
    // [main] Nothing: the list shows no hover information.
    void update(CDrawContext* context) override;
    virtual void doSetup() {}

    // [main] With 36 rows or more and a selection: the selected row becomes
    // the sixth visible one where the list allows it.
    void scrollselectedToMiddle();
    // [main] The view row under y.
    int ypixtoindex(int y) const;
    // [main] First visible row for a scroll position, and back.
    int relToAbs(float position) const;
    float absToRel(int first) const;
    // [main] The selected row's view row; -20000 without a selection.
    int getSelectedPresetPosition() const;
    // [main] The first visible row now.
    int firstVisible() const { return relToAbs(scrollPosition); }

    ZMPresetStorage* storage;
    ZMPresetBrowserState* browser;
    float scrollPosition = 0.f;
    bool ascending = true;
    std::int32_t pressedPreset = -1;  // storage index under the last press
    std::int32_t dragIndex = -1;      // storage index being dragged
    std::int32_t dragState = 0;       // 0 after a press, 2 dragging
    CPoint pressPoint;
    ZMBrowserRowCallback rowCallback = nullptr;
    void* rowCallbackData = nullptr;
    std::uint8_t extraRows = 0;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* selectionBitmaps[3] = {nullptr, nullptr, nullptr};
    CBitmap* ratingBitmap = nullptr;

private:
    ZMBrowserRows rows() const;
    std::size_t count() const;
    // The result entry at position, -1 outside the result.
    std::int64_t presetAt(std::int64_t position) const;
    // The selected preset's storage index, -1 none.
    std::int64_t selectedPreset() const;
    void reselect(std::int64_t preset);
    void drawRow(CDrawContext* context, const CRect& row, std::int64_t position);
};
