#pragma once
// The mouse editor of a breakpoint envelope: the curve over a time grid with
// a square per point (filled for the selected one), a circle on each
// segment's middle and a playhead line; as the envelope's flags choose, three
// value displays above the graph (position, value, relative slope), a zoom
// and scroll strip below it, and a column on the left with a sync-length
// menu, an "edit" menu (load, save, bulk edits) and the "Sync", "sldfix" and
// stop/sustain/release buttons.
//
// Mouse: a right click (or a double-click unless kFlexNoDoubleClickEdit)
// adds a point on empty graph space and removes one it hits; a left press on
// a point drags it, near a segment's middle bends the segment (dragging down
// bends a rising segment toward a late rise, a falling one toward an early
// fall; the left button held makes the step finer). Hit windows are 10
// pixels, then 40. A press a child control takes keeps that child for the
// moves and the release. Every release tells the listener.
//
// Time axis: the total length T is 32 grid steps, trunc(beat x 128 x sync
// factor), with a usable beat length, else 20000; the visible span is (1 -
// zoom) x T from scroll x the hidden rest.
//
// The view does not own the envelope. Everything runs on the editor's thread.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMDisplay;
class ZMFlexEnvelope;
class ZMOptionMenu;

class ZMFlexEnvelopeView : public ZMControl, public CControlListener {
public:
    enum ChildTags : int { kPositionDisplay = 0, kSlopeDisplay = 1, kValueDisplay = 2, kSyncMenu = 3, kEditMenu = 4 };
    enum EditEntries : int { kLoad = 0, kSave, kSyncToSpeed, kMirror, kReverse, kRandom, kRandomSlope };
    static constexpr float kMaxZoom = 0.98f;
    static constexpr int kNarrowHit = 10;
    static constexpr int kWideHit = 40;
    static constexpr float kUnsetTotalLength = 20000.f;

    // [main] The five children (the view their listener), the sync menu on
    // "1/4", then the layout for size. The last argument has no effect.
    ZMFlexEnvelopeView(CRect& size, CControlListener* listener, int tag, ZMFrame* frame, bool unused);
    // [main] Deletes the children; the envelope stays.
    ~ZMFlexEnvelopeView() override;

    // [main] Draws the whole editor into the context, clipped to the view;
    // nothing without a context, when hidden, without an envelope or while a
    // child is the frame's modal control. The children's texts take the
    // view's font colour.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] A dirty view is left to the frame's redraw; otherwise the
    // children update and the view becomes dirty when one of them did.
    void update(CDrawContext* context) override;
    // [main] Stores the size and lays out graph, strips, displays and column.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // [main] A child's change, by its tag; then the listener is told.
    void valueChanged(CControl* control) override;

    // [main] Keeps the envelope (not owned), brings the selected point into
    // range and lays the view out again.
    void setEnvelope(ZMFlexEnvelope* envelope);
    ZMFlexEnvelope* getEnvelope() const { return envelope; }

    // [main] Coordinate mapping between positions, values and pixels.
    long pos2pix(long position) const;
    long pix2pos(long x) const;
    float pix2val(long y) const;
    // [main] The y of a value in the graph.
    long val2pix(float value) const;
    // [main] The total length T of the time axis.
    float totalLength() const;

    CBitmap* background = nullptr;
    CPoint lastMouse;
    ZMDisplay* positionDisplay = nullptr;
    ZMDisplay* slopeDisplay = nullptr;
    ZMDisplay* valueDisplay = nullptr;
    ZMOptionMenu* syncMenu = nullptr;
    ZMOptionMenu* editMenu = nullptr;
    CRect graphRect;
    CRect zoomStripRect;
    CRect displayStripRect;
    CRect syncButtonRect;
    CRect slideFixButtonRect;
    CRect modeButtonRect;
    CColor offscreenColour{140, 140, 140, 140};
    CColor curveColour{40, 40, 40, 40};
    CColor frameColour{40, 40, 40, 40};
    CColor markerColour{40, 140, 140, 40};
    CPoint dragPoint;
    float zoom = 0.5f;
    float scroll = 0.f;
    long selectedPoint = 1;
    int lineWidth = 1;
    bool slopeDrag = false;
    bool pointDrag = false;
    bool scrollDrag = false;

private:
    ZMControl* child(int k) const;
    bool childIsModal() const;
    // The children write in the view's font colour, whatever the owner set
    // it to since the last draw (the sync menu's chosen entry too).
    void shareFontColour();
    void layout();
    void showPoint(long k);
    void setPointValue(long k, float value);
    void runEditEntry(int entry);
    CMouseEventResult pressOnGraph(const CPoint& where, long buttons);
    CMouseEventResult pressOnPoint(long k, const CPoint& where, long buttons);
    void drawButtons(CDrawContext* context);
    void drawCurve(CDrawContext* context);
    void drawPoints(CDrawContext* context);

    ZMFlexEnvelope* envelope = nullptr;
    ZMControl* pressedChild = nullptr;
};
