#pragma once
// The step grid: six rows, one per lane, shown top to bottom in the engine's
// lane order. A row holds the lane's step view, a dice button that rewrites
// the lane by its track randomiser, a level mini fader (host parameter
// 10 + lane) and a lane-select button that opens the user-edit panel for
// the lane. An invisible order control left of the rows drags a lane to
// another row; a Shift-click there opens the row menu (shift and duplicate).
// While a mini fader is dragged a level pop-up shows a larger fader, the
// lane's icon beside it and the level in percent below it.
//
// Every edit except the row menu pushes one undo command. At every idle
// tick the grid compares what it shows with the engine and lays itself out
// again, so changes made elsewhere appear at the next tick.
//
// Threads: main thread. Step values, the lane order (one published word)
// and customViewLane are whole stores the audio thread reads at its next
// step.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"

class GW_StepObjectView;
class ZMDisplay;
class ZMGridwarpEngine;
class ZMImage;
class ZMKnob;
class ZMOptionMenu;
class ZMPPQVisualizer;
class ZMUniClient;
class ZMUniClientEditor;
class ZMUserEditPanel;

class QXMain : public ZMViewContainer, public CControlListener, public ZMLevelPopupHost {
public:
    static constexpr int kLanes = 6;
    static constexpr int kDiceModes = 8;
    static constexpr int kRowPitch = 50;
    enum Tag : int {
        kTagDice = 4,           // + lane
        kTagStepView = 1004,    // + 4 x lane
        kTagMiniFader = 1006,   // + 4 x lane
        kTagLaneSelect = 1007,  // + 4 x lane
        kTagOrder = 1028,
        kTagDragLine = 1029,
        kTagLevelPopup = 1030,
        kTagPopupFader = 1031,
        kTagPopupIcon = 1032,
        kTagRowMenu = 1033,
        kTagPopupValue = 1034,
    };
    // Row menu entries.
    enum RowMenuEntry : int { kShift1 = 0, kShift4 = 1, kDuplicate4 = 2 };

    // [main] Builds the children (per lane: step view, dice, mini fader, lane
    // select; the level pop-up after the Loop lane), the order control, lays
    // out the rows, then the row menu, the drag line and the dice pictures.
    // The editor, the plug-in object and the user-edit panel are found
    // through the frame.
    QXMain(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] No lane auditions once the grid is gone.
    ~QXMain() override;

    // [main] Rows, children, then the hover marks.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] A click no child takes closes the user-edit panel.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Keys are not handled here; drops are refused.
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    // [main] The idle tick's polling: randomisations, lane order, dice,
    // children, step and order hover.
    void update(CDrawContext* context) override;

    // [main] The listener of every child.
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;

    // [main] The level pop-up (ZMLevelPopupHost).
    void prepareLevelPopup(ZMWarpiMiniFader* fader) override;
    void showLevelPopup(ZMWarpiMiniFader* fader) override;
    void hideLevelPopup() override;

    // [main] Lays the rows out for the engine's lane order.
    void setupLines();
    // [main] Opens the user-edit panel for user lane u (lane - 1).
    void setupCustomView(int u);
    // [main] Closes the user-edit panel.
    void closeCustomView();
    // [main] True while the user-edit panel is shown.
    bool panelVisible() const;
    // [main] Moves the lane of row picked to row target; the others keep
    // their relative order. Published as one word.
    void moveLane(int picked, int target);
    // [main] Rewrites a row's step list by a row menu entry.
    void applyRowMenu(int row, int entry);
    // [main] Gives the user-edit panel (null: none).
    void setUserEditPanel(ZMUserEditPanel* panel) { userEditPanel = panel; }

    GW_StepObjectView* stepView(int lane) const { return lane >= 0 && lane < kLanes ? stepViews[lane] : nullptr; }
    ZMButtonStepcairn* diceButton(int lane) const { return lane >= 0 && lane < kLanes ? diceButtons[lane] : nullptr; }
    ZMWarpiMiniFader* miniFader(int lane) const { return lane >= 0 && lane < kLanes ? miniFaders[lane] : nullptr; }
    ZMButtonStepcairn* laneSelect(int lane) const { return lane >= 0 && lane < kLanes ? laneSelects[lane] : nullptr; }

    ZMUserEditPanel* userEditPanel = nullptr;
    ZMGridwarpEngine* engine = nullptr;
    ZMOrderControl* orderControl = nullptr;
    ZMUniClient* client = nullptr;
    ZMPPQVisualizer* visualizer = nullptr;
    ZMImage* dragLine = nullptr;
    ZMButtonStepcairn* diceButtons[kLanes] = {};
    ZMUniClientEditor* editor = nullptr;
    ZMViewContainer* levelPopup = nullptr;
    ZMKnob* popupFader = nullptr;
    ZMImage* popupIcon = nullptr;
    ZMDisplay* popupValue = nullptr;
    ZMOptionMenu* rowMenu = nullptr;
    int shownOrder[kLanes] = {0, 1, 2, 3, 4, 5};
    CBitmap* diceBitmaps[kLanes][kDiceModes] = {};
    CBitmap* rowBackground = nullptr;
    CBitmap* stepHighlight = nullptr;
    CBitmap* moveArrows = nullptr;
    float dragLineFrame = 0.f;
    float dragLineOffset = 0.f;
    float popupIconOffset = 0.f;
    int lastRandomizeCount = 0;
    int hoveredRow = -1;
    int hoveredStep = -1;
    int orderHoverRow = -1;

private:
    CBitmap* bmp(int id) const;
    void drawGrid(CDrawContext* context);
    void drawRT(CDrawContext* context);
    void drawLevelPopupOnTop(CDrawContext* context);
    bool panelShows(int u) const;
    void placeChild(ZMControl* child, CCoord x, CCoord y);
    void placePanelChild(ZMControl* child, CCoord x, CCoord y);
    void updateDice(int lane);
    void updateStepHover(const CPoint& mouse, bool mouseKnown);
    void updateOrderHover(const CPoint& mouse, bool mouseKnown);
    int laneAt(int row) const;

    GW_StepObjectView* stepViews[kLanes] = {};
    ZMWarpiMiniFader* miniFaders[kLanes] = {};
    ZMButtonStepcairn* laneSelects[kLanes] = {};
};
