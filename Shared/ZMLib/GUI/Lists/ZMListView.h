#pragma once
// The scrollable list: a container holding a list body that draws the
// visible rows of a list of strings and answers clicks, drags and the wheel,
// and optionally a scroll bar attached to the body. Body and bar are
// rendered into an offscreen picture that is rendered again only when
// something in it changed. Dragging the rows may coast after the release.
//
// Times of the drag samples are milliseconds of the main run loop's clock,
// the clock the frame reads as well.
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZMListView;

// Row states handed to a row-drawing callback (bits).
enum ZMState : int {
    kZMStateFirst = 1,  // the first row drawn
    kZMStateLast = 2,   // the last row drawn
    kZMStateEmpty = 4,  // a row past the entries ("empty")
    kZMStateHover = 8,  // the row under the pointer
};

// listFlags bits.
enum ZMListFlags : std::uint32_t {
    kZMListDragScrolls = 0x1,
    kZMListScrolled = 0x2,
    kZMListSelectOnPress = 0x4,
    kZMListPressed = 0x8,
    kZMListOffscreenOrigin = 0x10,
    kZMListFixedRows = 0x20,
    kZMListKeepBar = 0x40,
    kZMListTrackHover = 0x80,
    kZMListKinetic = 0x100,
};

class ZMListViewDetail : public ZMControl {
public:
    using DrawCallback = void (*)(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                  void* user);

    // [main] Rows of 16 pixels.
    ZMListViewDetail(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMListViewDetail() override = default;

    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    CCoord getVirtualHeight() override { return static_cast<CCoord>(entries.size() * entryHeight); }
    // [main] Hover row and coasting; no hover information.
    void update(CDrawContext* context) override;

    // [main] A height of 0 is refused (rows must have extent).
    void setEntryHeight(unsigned long h);
    // [main]
    int relToAbs(float rel) const;
    float absToRel(int index) const;
    int ypixtoindex(CCoord y) const;
    // [main] The first visible index for the current scroll offset.
    int firstVisible() const { return relToAbs(scrollOffset); }
    // [main] Milliseconds of the main run loop's clock.
    static std::int64_t now();

    std::uint64_t entryHeight = 16;
    std::uint64_t visibleRows;
    std::int32_t pressRow = -1;
    std::int32_t currentRow = 0;
    CBaseObject* observer = nullptr;
    DrawCallback drawCallback = nullptr;
    void* callbackUser = nullptr;
    std::vector<std::string> entries;
    float scrollOffset = 0.f;
    ZMListView* ownerList = nullptr;
    std::int32_t hoverRow = -1;
    std::uint32_t listFlags = kZMListDragScrolls;
    std::int64_t sampleTime = 0;
    std::int64_t pressTime = 0;
    std::int32_t lastY = 0;
    std::int32_t pressX = 0;
    float velocity = 0.f;
    float mouseAccFactor = 1.f;
    bool contextClick = false;

private:
    void notifyObserver(const char* message);
    void changed();
    // scrollOffset for a first row; 0 when all entries fit exactly.
    float offsetForFirst(long first) const;
    long count() const { return static_cast<long>(entries.size()); }
};

class ZMListView : public ZMViewContainer, public CControlListener {
public:
    // [main] A body (tag 0) and, unless noScrollBar, a bar (tag 1) of
    // scrollBarWidth at the right, both reporting to the list.
    ZMListView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, bool noScrollBar, int scrollBarWidth);
    ~ZMListView() override;

    // [main]
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void update(CDrawContext* context) override;
    void setViewAndMouseSize(const CRect& rect) override;
    // [main] From the body (tag 0): the selection; from the bar: a redraw.
    void valueChanged(CControl* control) override;

    // [main]
    void addEntry(const char* text);
    void setUseOffscreen(bool state);
    void setMouseAccFactor(float f) { body->mouseAccFactor = f; }
    void checkScrollbarVisibility();
    void moveScrollToIndex(int index);
    void moveScrollToSelected() { moveScrollToIndex(selected); }
    void setupScrollBar(unsigned width, CBitmap* top, CBitmap* middle, CBitmap* bottom);
    // [main] Body and bar, with the bar's track.
    void drawList(CDrawContext* context);

    std::int32_t selected = -1;
    std::int32_t previousSelected = -1;
    ZMListViewDetail* body;
    ZMScrollbarX* scrollBar = nullptr;
    std::unique_ptr<COffscreenContext> offscreen;
    CBitmap* trackBitmap = nullptr;
    CBitmap* trackTop = nullptr;
    CBitmap* trackMiddle = nullptr;
    CBitmap* trackBottom = nullptr;
    std::int32_t trackInset = 0;
    std::int32_t barMouseLeft = 0;
    std::int32_t barMouseRight = 0;
    bool needsRedraw = true;
    bool useOffscreen = true;
    // Renders of the picture so far (a copy does not count).
    std::int64_t renderCount = 0;

private:
    void render(CDrawContext* context, const CRect* clip);
    void drawTrack(CDrawContext* context, CPoint origin);
};
