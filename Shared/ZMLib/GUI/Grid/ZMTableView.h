#pragma once
// The table editor: one ZMTable shown as a curve through its interpolated
// relative values, one bar per entry, one film-strip frame per entry, or a
// pixel graph rendered by ZMBufferDraw; around the graph an optional strip of
// beat and bar numbers, a beat grid, zero and default lines, an overlay
// table, a play marker and a loop strip below the graph. The mouse draws
// freehand, in straight lines (Ctrl), finely on one entry (Shift), moves every
// entry together (Alt), toggles entries, or drags the loop range; the wheel
// nudges the entry under the pointer; a right click opens an attached menu
// whose copy, paste, randomise and reset commands come back through
// valueChanged. What the view shows and does is chosen by display bits in the
// table's own flag word (ZMTableFlags), so a table looks the same in every
// editor.
//
// The view reads and writes the table only through its single-value
// operations, in relative values 0 ... 1, so that the table applies its own
// range, integer mode and no-repeat rule. A draw and a drag step hold the
// table's drawing lock, so that a resize does not replace the buffer under
// them; a busy table draws nothing and takes no drag step.
//
// Threads: the editor's main thread only (the audio thread only reads the
// table).
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"
#include "Shared/ZMLib/Grid/ZMTable.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Tags of the attached menu's commands; a menu control reports one with the
// value 1.0.
enum ZMTableMenuCommand : long {
    kTableMenuCopy = 10058,
    kTableMenuPaste = 10059,
    kTableMenuRandomize = 10060,
    kTableMenuDefaultize = 10061,
};

// One number of the top strip: its box, its text and its colour.
struct ZMTableBeatLabel {
    CRect box;
    std::string text;
    CColor colour;
    bool operator==(const ZMTableBeatLabel&) const = default;
};

// [any] The numbers of the top strip for U pixels per beat with hiddenBeats
// beats scrolled out to the left of a graph starting at graphLeft: beat v =
// int(hiddenBeats) at x = graphLeft - U + (1 - frac(hiddenBeats)) x U, then
// every U pixels, while x lies left of the strip's right edge. Each box is
// (x - 3, strip top, x + 16, strip bottom), skipped when it starts more than
// 14 pixels left of the strip and moved inside it otherwise. Above 20 pixels
// per beat a bar start (v divisible by 4) reads "bar" in barColour and any
// other beat "bar.beat" (above 30 pixels) or "beat" in beatColour; at 20
// pixels and below only bar starts are numbered. The text is centred in its
// box. Nothing for a U that is not positive and finite.
std::vector<ZMTableBeatLabel> zmTableBeatLabels(const CRect& strip, CCoord graphLeft, float pixelsPerBeat,
                                                float hiddenBeats, CColor barColour, CColor beatColour);

// [any] The x of every beat-grid line across graph for visibleBeats beats
// over its width with hiddenBeats scrolled out to the left: the unit is the
// first of 1/64, 1/32, ... 1 beat whose spacing is at least 16 pixels (else
// a quarter beat), the pitch that spacing doubled until it is at least 8.
// None when the spacing is not positive and finite.
std::vector<CCoord> zmTableGridLines(const CRect& graph, float visibleBeats, float hiddenBeats);

class ZMTableView : public ZMControl, public CControlListener {
public:
    // The height of the strip of beat numbers above the graph.
    static constexpr CCoord kTopStripHeight = 8;
    // Relative change per pixel of the fine and Alt gestures.
    static constexpr float kDragScale = -0.002f;
    // Relative change per wheel step (with Shift: a quarter).
    static constexpr float kWheelStep = 0.0175f;
    static constexpr float kFineWheelStep = 0.004375f;

    // [main] No table; the renderer for the rect; then the layout.
    ZMTableView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, bool layoutMarker);
    // [main] Forgets the child controls; frees the snapshot table, the value
    // copy and the renderer.
    ~ZMTableView() override;
    ZMTableView(const ZMTableView&) = delete;
    ZMTableView& operator=(const ZMTableView&) = delete;

    // ---- Drawing (ZMTableView.cpp).
    // [main] Under the drawing lock: nothing for an invisible view, no table,
    // a busy table (the view stays dirty) or size 0; otherwise the pixel
    // graph, the film strip (a cell bitmap set) or the vector drawing.
    void draw(CDrawContext* context) override;
    // [main] The pixel graph's part inside updateRect (its surface made on
    // first use); every other drawing is drawn whole.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] Once per idle tick while visible: a new layout when the table's
    // kTableLayoutToggle bit equals the layout marker; the child controls'
    // update; a redraw (and a new pixel graph) when the read position (with
    // kTableMarkCurrent), the glide amount, the table's Y change or (with
    // kTableWatchValues) a watched value changed; the hover timing.
    void update(CDrawContext* context) override;
    // [main] The view and mouseable area; the graph with the top strip (and
    // the box) cut from its top and the loop strip from its bottom, as the
    // table's flags say; the renderer resized to the graph.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // [main] The menu opened by a right click (not owned).
    void addMenu(ZMControl* control) override { menu = control; }
    // [main] Shows t (not owned); with kTableWatchValues the value copy grows
    // to its size.
    void setTable(ZMTable* t);
    // [main] The pixel graph's colours.
    void setColors(CColor line, CColor background, CColor fill) { renderer.setColors(line, background, fill); }
    // [main] Sets the drawing lock; answers false (the lock given back) when
    // the table is busy or there is none.
    bool aquirelock();
    // [main] Clears the drawing lock.
    void releaselock();
    // [main] The pixel graph: the value row from the table's relative values
    // (each entry over width / n columns, the first glide share of them
    // sliding from the previous value; with more entries than columns, each
    // column the entry under it), rendered filled or bipolar.
    void updateGraphBuffer();
    // [main] The pixel graph into the graph rect (the first call makes the
    // surface and renders).
    void drawAntiAliased(CDrawContext* context);
    // [main] The width at which n bars of three-pixel steps fill the view:
    // 3 x (n x (q + 1) - 1) + 2, q = (view width - 3n + 1) / n (0 at least);
    // the view width for an empty or missing table.
    long getOptimalWidth();
    // [main] The entry position under a pixel column: 0 left of the graph,
    // n - 1 at its right edge and beyond; zoom x and scroll x apply unless
    // kTableSeparators is set and kTableInterpolate clear. 0 without a table.
    float recttotablex(int x);
    // [main] The relative value under a pixel row: 0 below the graph, 1 above
    // it, zoom y and scroll y applied. 0 without a table.
    float recttotabley(int y);
    // [main] The labels the top strip draws now.
    std::vector<ZMTableBeatLabel> beatLabels() const;

    // ---- Editing (ZMTableViewEditing.cpp).
    // [main] Chooses the gesture (box, menu, loop strip, toggle, child
    // control, Alt, Shift, Ctrl, freehand, in this order) and records one undo
    // snapshot of the table. Not handled outside the mouseable area, when
    // invisible, without a table, for an empty table or with kTableEditable
    // clear.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Ends the gesture.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] One step of the gesture chosen at the press.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Hover information timing (leaving keeps it while pressed).
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    // [main] The entry under the pointer one step up or down: 1 in integer
    // mode, else kWheelStep (kFineWheelStep with Shift) relative, kept to
    // 0 ... 1 relative. No undo entry.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] A menu command reported with the value 1.0: copy, paste,
    // randomise or reset; any other tag shows "unknown value innZMTableView
    // valuechanged : val:" with the tag. The view redraws in every case.
    void valueChanged(CControl* control) override;

    // ---- Settings (the owner sets them directly).
    ZMTable* table = nullptr;
    // Created at the first Alt press; the relative values at that press.
    std::unique_ptr<ZMTable> snapshotTable;
    ZMBufferDraw renderer;
    // 0 ... 1: share of an entry's columns over which the pixel graph slides
    // from the previous value (values outside count as the nearest end, ones
    // that are not finite as 0). Not owned.
    float* glideAmount = nullptr;
    float lastGlideAmount = 0.f;
    std::int64_t lastYChange = 0;
    // The values last seen while kTableWatchValues is set.
    ZMArray<float> valueCopy;
    // Pixel heights of the film-strip outline in integer film mode: entry k
    // for the value minimum + k + 1 (the minimum at height 0). Not owned.
    const std::vector<std::int64_t>* valueHeights = nullptr;
    // Opened by a right click (or Super click). Not owned.
    ZMControl* menu = nullptr;
    // Controls over the graph that get presses first and an update each
    // tick. The view holds one reference to each and forgets it when it
    // goes; it does not draw them (their owner puts them where they show).
    ZMControl* childControls[4] = {nullptr, nullptr, nullptr, nullptr};
    CRect graphRect;
    CRect topStrip;
    CRect box;
    CRect loopStrip;
    CPoint lastMouse;
    CPoint accumulated;
    CColor backColour{140, 140, 140, 140};
    CColor barColour{40, 40, 40, 40};
    CColor lineColour{40, 40, 40, 40};
    CColor secondColour{40, 40, 40, 40};
    CColor cellLineColour{140, 254, 140, 140};
    // The top strip's numbers: bar starts and the other beats.
    CColor barLabelColour{0, 0, 0, 255};
    CColor beatLabelColour{25, 25, 25, 0};
    // Not owned.
    CBitmap* backBitmap = nullptr;
    CBitmap* barBitmap = nullptr;
    CBitmap* cellBitmap = nullptr;
    CBitmap* currentCellBitmap = nullptr;
    ZMTable* overlayTable = nullptr;
    // Set to 1.0 at a press and 0 at the release. Not owned.
    float* pressedIndicator = nullptr;
    // 0 ... 1 (values outside count as the nearest end, ones that are not
    // finite as 0).
    float zoomY = 0.f;
    float zoomX = 0.f;
    float scrollY = 0.5f;
    float scrollX = 0.f;
    float lastReadPosition = 0.f;
    float anchorValue = 0.f;
    float offset = 0.f;
    std::int32_t touchedLeft = 0;
    std::int32_t touchedRight = 0;
    std::int32_t loopAnchor = 0;
    std::uint64_t currentEntry = 0;
    std::int32_t frameCount = 16;
    bool loopGesture = false;
    bool showZeroLine = false;
    bool showDefaultLine = false;
    bool showBox = false;
    bool layoutMarker;
    bool loopStartDrag = false;
    bool loopMove = false;
    bool loopEndDrag = false;
    bool pressed = false;
    bool needsUpdate = true;
    bool fine = false;
    bool alt = false;
    bool line = false;
    // Film-strip frames side by side (each a cell wide) instead of one under
    // the other (each the view's height).
    bool horizontalStrip = false;

private:
    // Holds the drawing lock for one draw or drag step.
    class LockScope {
    public:
        explicit LockScope(ZMTableView& v) : view(v), held(v.aquirelock()) {}
        ~LockScope() {
            if (held) {
                view.releaselock();
            }
        }
        LockScope(const LockScope&) = delete;
        LockScope& operator=(const LockScope&) = delete;
        explicit operator bool() const { return held; }

    private:
        ZMTableView& view;
        bool held;
    };

    std::uint32_t tableFlags() const;
    // Marks the view dirty and renders the pixel graph again when it shows one.
    void changed();
    // The table's entry i, the read position kept as it was (unless another
    // reader moved it meanwhile).
    float entryValue(unsigned long i);
    // The y of a relative value in curve drawing.
    CCoord curveY(float relative) const;
    // Visible and hidden beats, and the visible entries' walk.
    float visibleBeats() const;
    float hiddenBeats() const;
    void drawVector(CDrawContext* context, std::uint32_t flags);
    void drawLines(CDrawContext* context);
    void drawCurve(CDrawContext* context, std::uint32_t flags, CCoord& markerColumn);
    void drawBars(CDrawContext* context, std::uint32_t flags);
    void drawTopStrip(CDrawContext* context);
    void drawFilmStrip(CDrawContext* context, std::uint32_t flags);
    // Freehand and line steps under the drawing lock.
    void drawStep(const long& buttons, CCoord dx);
    void loopStep(const long& buttons);
};
