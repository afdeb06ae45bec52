#pragma once
// The product's own controls: the general button of every view (a film
// strip or a text, trigger or toggle, hover and press states, an optional
// draw callback, a right-click menu, an external value and text it follows),
// the small level fader of a step-grid row, and the invisible row control
// with which a lane is dragged to another row. With them the draw callbacks
// that owners hand the button.
//
// Modifier bits as the host view delivers them: 2 left, 8 right button,
// 0x10 Shift, 0x40 Option, 0x400 double click.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <string>

class ZMButtonStepcairn;
class ZMWarpiMiniFader;

// What a button's draw callback gets: context, the view rectangle, the
// press and hover states, the button and the owner's data.
using ZMButtonDrawCallback = void (*)(CDrawContext* context, CRect& rect, bool pressed, bool hovered,
                                      ZMButtonStepcairn* button, void* data);

class ZMButtonStepcairn : public ZMControl {
public:
    // [main] Value 0. The mouseable area is rect widened by margins (left,
    // top, right, bottom). A trigger reports clicks with its value left at
    // 0; a toggle flips its value.
    ZMButtonStepcairn(CRect rect, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* background,
                      CRect& margins, bool trigger, ZMControl* menu);

    // [main] The callback when set; else the strip frame (trigger: normal,
    // hover, pressed; toggle: off, on, each also hovered and pressed; a
    // mouse-disabled button: the first frame at kDisabledAlpha); else the
    // text in the button's font, cut at its end to whole characters that
    // fit.
    void draw(CDrawContext* context) override;
    static constexpr unsigned char kDisabledAlpha = 80;
    // [main] Not handled when hidden, outside the mouseable area or
    // mouse-disabled. A right click with a menu opens it at the click
    // (additional id: the tag; result 3). Otherwise pressed.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] A release inside the mouseable area flips a toggle and tells
    // the listener.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    // [main] Handed to wheelTarget; not handled without one.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] Follows externalValue, else externalText.
    void update(CDrawContext* context) override;
    // [main] The view rectangle; the mouseable area widened by the margins.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void addMenu(ZMControl* m) override { menu = m; }

    // [main] A new background when it differs.
    void setImg(CBitmap* bitmap);
    // [main] Draws a six-frame toggle strip like a trigger (entryDrawSwitchAsTrigger).
    void fakeSwitch2Trigger();
    // [main] The longest start of text, cut at whole UTF-8 characters, whose
    // width in the context's font is at most width.
    static std::string fitText(CDrawContext* context, const std::string& text, CCoord width);

    ZMButtonDrawCallback drawCallback = nullptr;
    void* callbackData = nullptr;
    CView* wheelTarget = nullptr;
    int textAlign = 0;  // 0 left, 1 centre, 2 right
    CBitmap* hoverImage = nullptr;
    CColor hoverColour{0, 0, 0, 255};
    CColor pressedColour{0, 0, 0, 255};
    ZMControl* menu;
    float* externalValue = nullptr;
    std::string text;
    std::string* externalText = nullptr;
    bool pressed = false;
    bool hovered = false;
    bool trigger;
};

// The step grid's side of a mini fader drag: the level pop-up.
class ZMLevelPopupHost {
public:
    virtual ~ZMLevelPopupHost() = default;
    // [main] Readies the pop-up for the fader's lane and value.
    virtual void prepareLevelPopup(ZMWarpiMiniFader* fader) = 0;
    // [main] Shows it 27 pixels above the fader's top.
    virtual void showLevelPopup(ZMWarpiMiniFader* fader) = 0;
    // [main] Hides it and redraws the grid.
    virtual void hideLevelPopup() = 0;
};

class ZMWarpiMiniFader : public ZMControl {
public:
    // [main] value is the plug-in's stored level of parameter 10 + lane; the
    // mouseable area is rect widened by 3 pixels left and right, 8 up and down.
    ZMWarpiMiniFader(CRect rect, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* background, float* value,
                     ZMLevelPopupHost* grid, int lane, CBitmap* hoverOverlay, ZMControl* menu);

    // [main] The 9-pixel frame int(*value x 50.5) at the bottom right; the
    // lane's hover overlay while hovered.
    void draw(CDrawContext* context) override;
    // [main] Right click: the menu (additional id 10 + lane, result 3).
    // Otherwise the drag starts: the pop-up, the host's touch, the
    // listener's controlBeginEdit.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Ends the drag and the host's touch.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] With a button: 0.01 per pixel to the right (0.0005 with Shift).
    // Without one the drag ends as on a release that never came.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] 0.0325 per step inside the mouseable area; no touch.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    // [main] Follows *value.
    void update(CDrawContext* context) override;
    void addMenu(ZMControl* m) override { menu = m; }
    // [main] The view rectangle; the mouseable area widened by 4 pixels left
    // and right and 8 up and down.
    void setViewAndMouseSize(const CRect& rect) override;

    // [main] True while any mini fader is dragged.
    static bool someOneMousing() { return m_s_Mousing; }
    // [main] The strip frame shown for v.
    static int frameFor(float v) { return static_cast<int>(v * 50.5f); }

    ZMControl* menu;
    CBitmap* hoverOverlay;
    long lastX = 0;
    long lastY = 0;
    float* value;
    ZMLevelPopupHost* grid;
    int lane;
    bool hovered = false;
    bool dragging = false;

private:
    void endDrag();
    static bool m_s_Mousing;
};

class ZMOrderControl : public ZMControl {
public:
    // [main]
    ZMOrderControl(CRect rect, CControlListener* listener, int tag, ZMFrame* frame, int rows);

    // [main] Shift: the row menu with the row as additional id. Otherwise a
    // drag starts at the row.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Value 1 (dropped) with the target row.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Value 0 (dragging) with the target row.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override { (void)context; }
    void addMenu(ZMControl* m) override { menu = m; }

    // [main] The row under y, 0 to rows - 1.
    int y2Row(CCoord y) const;

    ZMControl* menu = nullptr;
    int rows;
    int pickedRow = 0;
    int targetRow = 0;
    bool dragging = false;

private:
    bool takes(const CPoint& where) const;
};

// Which row of the user-edit panel the pointer is over and that row's
// openers; the opener callbacks draw their icon only for that row.
class ZMRowHoverSource {
public:
    virtual ~ZMRowHoverSource() = default;
    virtual int hoveredRowIndex() const = 0;
    virtual const ZMButtonStepcairn* motionOpener(int row) const = 0;
    virtual const ZMButtonStepcairn* attributeOpener(int row) const = 0;
};

// [main] Draw callbacks. data: the button itself (switch as trigger), a
// ZMRowHoverSource (the two openers), unused (random glide).
void entryDrawSwitchAsTrigger(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                              void* data);
void entryDrawRandomGlide(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                          void* data);
void entryDrawMotionOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                           void* data);
void entryDrawAttributeOpener(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                              void* data);
// [main] A drop-down arrow icon (a strip of six equal frames) with its
// top-right corner at (right, top), from source row sourceY. Its size
// places it, so a late picture is loaded first.
void drawDropdownArrow(CDrawContext* context, CBitmap* icon, CCoord right, CCoord top, CCoord sourceY);
// [main] The icon strip of a drop-down opener at the right (rows 10 pixels
// apart: normal, hovered, pressed) and the text in the state's colour.
void drawOpenerIconAndText(CDrawContext* context, const CRect& rect, bool pressed, bool hovered,
                           ZMButtonStepcairn* button, bool withIcon);
