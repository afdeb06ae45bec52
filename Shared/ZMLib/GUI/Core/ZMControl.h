#pragma once
// The base of every widget: a kit control that knows the editor's frame and
// carries a type code, a background mode, colours, a font, an optional layer
// bit, an undo mode, and hover-information controls that show while the
// pointer rests on it. Any control can be shown modally inside the frame; the
// modal mode says how it closes and where clicks outside it go.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CControl.h"
#include "Platform/VSTGUI/CDrawContext.h"

#include <cstdint>
#include <vector>

class ZMChunkableClass;
class ZMFrame;
class ZMPictureFont;

// What kind of widget a control is; codes 8, 10 and 11 select the frame's
// and the containers' special rules.
enum ZMControlTypes : int {
    kZMPlainControl = 0,
    kZMDisplayControl = 1,
    kZMKnobControl = 2,
    kZMOptionMenuControl = 3,
    kZMTextEditControl = 5,
    kZMButtonControl = 7,
    kZMImageControl = 8,
    kZMKeyboardControl = 9,
    kZMViewContainerControl = 10,
    kZMMenuHelperControl = 11,
};

// How a control shown modally closes and where clicks outside it go. Outside
// is outside getSizeForClose, except for modes 7, 8 and 9 (the view rect).
enum ZMModalMode : int {
    kZMModalPassOutside = 0,       // clicks outside go to the other views
    kZMModalKeepClicks = 1,        // clicks outside go to the control
    kZMModalCloseOutside = 2,      // a click outside closes and is consumed
    kZMModalCloseInside = 3,       // a click inside no child takes closes
    kZMModalCloseOnClick = 4,      // any click no child takes closes
    kZMModalCloseAlways = 5,       // as 4, and every release closes
    kZMModalAskOnRelease = 6,      // as 0; a release outside asks looseFocusWanted
    kZMModalPassThrough = 7,       // clicks and releases outside reach the views beneath
    kZMModalPassThroughClose = 8,  // as 7; a release the control gets closes it
    kZMModalCloseAndPass = 9,      // a click outside closes and goes on
    kZMModalUseCallerMode = 10,    // a container's setting: take the caller's mode
};

// [any] A rect of size's width and height beside anchor: left of it (side
// 0), right (1), above (2) or below (3), gap pixels away and centred on the
// other axis; a negative left or top moves to 0. Other sides: an empty rect.
CRect calcPosition(int side, const CRect& anchor, const CRect& size, int gap);

class ZMControl : public CControl {
public:
    // [main] The frame's default font and size, and black text, when a frame
    // is given; white text without. The background bitmap is remembered.
    ZMControl(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, CBitmap* background = nullptr);
    // [main] Frees the lists only: the hover-information controls belong elsewhere.
    ~ZMControl() override;

    // ---- Kit operations with this system's meaning.
    // [main] Draws nothing.
    void draw(CDrawContext* context) override { (void)context; }
    // [main] Visible, and the value differs from the old one or the dirty flag is set.
    bool isDirty() const override;
    // [main] Stores the own visibility and marks the control dirty.
    void setVisible(bool state) override;
    // [main] The own visibility and, with a layer mask, the control's layer bit.
    bool isVisible() const override;
    // [main] Handled when visible, mouse-enabled and the point lies in the
    // view rect, edges included.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Arm the show (enter) or hide (exit) deadline of the hover information.
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    // [main] The point in the mouseable area (edges included), visible and mouse-enabled.
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    // [main] Only the frame's modal control: the previous modal control comes back.
    void looseFocus() override;
    // [main] Rects are in frame coordinates: invalidation goes straight to the frame.
    void invalidRect(CRect rect) override;
    // [main] The view rect becomes rect, the control is dirty and the
    // mouseable area is rect grown by the mouse margins.
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    // ---- The control's own operations.
    // [main]
    virtual bool dropRequest(void** data, int size, int type, CPoint& where, bool flag);
    virtual void doModal() {}
    // [main] Makes the control the frame's modal control, brings it on top
    // and hides every hover information. The base uses only the mode.
    virtual void showModal(ZMModalMode mode, CPoint* position = nullptr, long additionalId = -1,
                           CRect* closeRect = nullptr, bool flag = false);
    virtual CRect getSizeDirect() const { return size; }
    // [main] Places the control beside anchor (left when there is room, else
    // right; vertically centred), while autoPlace is set.
    virtual void autoPlacement(const CRect& anchor);
    virtual const char* getInfoText() { return "no info"; }
    bool isViewContainer() const override { return false; }
    virtual CCoord getVirtualHeight() { return size.height(); }
    // [main] Once per idle tick: the hover-information timing.
    virtual void update(CDrawContext* context);
    // [main] The mouseable area becomes rect, then setViewSize(rect).
    virtual void setViewAndMouseSize(const CRect& rect);
    // [main] Inside a ZMViewContainer: rect's top-left is the offset from the
    // container's top-left, recorded there. Elsewhere: the view moves to rect
    // and the mouseable area keeps its distances to the view's edges.
    virtual void setViewAndMouseSizeVCAware(const CRect& rect);
    virtual void addMenu(ZMControl* menu) { (void)menu; }
    virtual void setAdditionalID(long id) { (void)id; }
    virtual void setAdditionalIDOffset(long offset) { (void)offset; }
    virtual long getAdditionalID() { return -1; }
    virtual long getAdditionalIDOffset() { return -1; }
    // [main] Appends info to the list, marks it as hover information and
    // hides it.
    virtual void setMouseOverControl(ZMControl* info);
    virtual void setMouseControl(ZMControl* info);
    // [main] Type test by name: a container answers "ZMVC".
    virtual bool isTypeOf(const char* name) const {
        (void)name;
        return false;
    }
    // [main] Image widgets keep a home rect that follows every move the
    // framework makes; the base has none.
    virtual void moveHomeRect(const CRect& rect) { (void)rect; }
    virtual CRect getHomeRect() const { return size; }
    // [main] A menu proxy shown modally with this set gets the release first
    // and closes when it does not take it.
    virtual bool getPassMouseUp() const { return false; }

    // ---- Non-virtual operations.
    // [main] Shows the hover information unless another view covers this
    // control: no hover information is drawn over an open menu or dialog,
    // nor for a control under a panel.
    void showInfo();
    // [main] This control is view or lies inside it.
    bool isWithin(const CView* view) const;
    void hideInfo();
    // [main] A press on the control: its shown tips (the hover information
    // placed beside it) go; they show again when the pointer next enters
    // the control.
    void dismissTips();
    void updateInfo() { updateHoverTiming(); }
    // [main] The control has hover information to show.
    bool hasHoverInfo() const { return !mouseControls.empty() || !mouseOverControls.empty(); }
    // [main] Mode 1 moves down by dy, 2 by dy / 2, 3 lowers the bottom by dy,
    // 4 and 6 move right by dx, 5 by dx / 2; others nothing.
    void adjustAlignment(int mode, int dy, int dx);
    // [main] The position recorded by the parent container; false (outputs
    // untouched) when the parent is not a ZMViewContainer.
    bool getVCRelatedPosition(int& x, int& y);
    // [main] Moves the control back inside the frame, keeping its size.
    void fixPosition();
    // [main] True when r leaves the frame to the left, top or right.
    bool checkForOverlapAndFail(const CRect& r);
    // [main] Records an undo entry before an edit (undo mode 1: this tag,
    // 2: the whole state) when the plug-in has an undo manager.
    void ZMBeginEdit();
    void ZMBeginEditChunkClass(ZMChunkableClass* object);
    // [main] Shadow rings right of and below rect, blended from one pixel.
    void drawShadow(CDrawContext* context, CRect* rect);
    // [main] Invalidates the rect (frame coordinates).
    void setRectDirty(CRect rect, bool unused) {
        (void)unused;
        invalidRect(rect);
    }
    // [main] Bit layerIndex of the layer mask; indices outside 0 to 127 count as clear.
    bool layerBit() const;
    ZMFrame* getZMFrame() const { return frame; }
    CBitmap* getBackground() const { return background; }
    // [main] The background picture (one reference, as the constructor's);
    // the control is dirty.
    void setBackground(CBitmap* bitmap) {
        if (bitmap != nullptr)
            bitmap->remember();
        if (background != nullptr)
            background->forget();
        background = bitmap;
        setDirty(true);
    }

    // Members set directly by widgets, containers and the editor.
    ZMFrame* frame;
    CColor backgroundColour{0, 0, 255, 255};
    CColor fontColour;
    float fontSpace = 0.f;
    std::int32_t mouseMargins[4] = {0, 0, 0, 0};  // left, top, right, bottom
    ZMControl* previousModal = nullptr;
    std::int32_t undoMode = 0;
    ZMPictureFont* pictureFont = nullptr;
    std::uint32_t* layerMask = nullptr;  // four words, shared; bit n in word n / 32
    const CFontDesc* font = nullptr;
    std::vector<ZMControl*> mouseOverControls;
    std::vector<ZMControl*> mouseControls;
    std::int32_t backgroundFlags = 1;
    std::int32_t layerIndex = 0;
    std::int32_t controlType = kZMPlainControl;
    std::int32_t fontSize = 10;
    std::int64_t hideInfoAt = -1;
    std::int64_t showInfoAt = -1;
    std::int32_t shadowAlpha = 128;
    std::int32_t shadowAlphaStep = -20;
    std::int32_t shadowSize = 5;
    bool visibleFlag = true;
    bool alphaBlend = false;
    bool sendBeginEnd = true;
    bool infoShown = false;
    bool autoPlace = true;
    // Hover information of another control (set by setMouseOverControl and
    // setMouseControl): as a view of the frame it is drawn above every other,
    // the modal control included.
    bool hoverInfo = false;

protected:
    void updateHoverTiming();
    // Nothing covers the control: with a modal control, the control is it or
    // lies inside it; otherwise the topmost view under the pointer (when the
    // pointer is known) is the control or holds it.
    bool uncovered() const;
    // [main] Moves view rect, mouseable area and home rect so that the view's
    // top-left lands on (x, y), keeping their sizes.
    void moveTo(CCoord x, CCoord y);

    CBitmap* background;
};
