#pragma once
// The user-edit panel: edits the four user slots U1 to U4 of one of the
// five lanes that have them (u = lane - 1: 0 Loop, 1 Envelope, 2 Filter, 3
// FX1, 4 FX2). Tabs per slot, the effect of each slot for the Filter and FX
// lanes, five parameter rows for the shown slot's motions, and init,
// random, copy and paste. While slot k shows, the engine auditions step
// value 21 + k.
//
// Every slot edit pushes one undo command holding the slot as it was. Edits
// that replace the slot (init, random, paste, a new effect type) build it
// aside and publish it under the lock-flag handshake; their undo command is
// pushed only when that succeeded.
//
// Threads: [main]; the engine reads the slots and auditionValue on the audio
// thread.
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUserEditPanel.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include <map>
#include <string>

class ZMEffect;
class ZMGridwarpEngine;
class ZMImage;
class ZMOptionMenu;
class ZMParameterControl;
class ZMUniClient;
class ZMUniClientEditor;
class Warpi_MotionDlg;

// Clipboard per lane index u (the sixth is unused); FX type -1 marks it empty.
extern ZM_SLM_SPECIAL m_CustomCopyPaste[6];
// Effect type -> position in the FX lanes' effect menu.
extern const std::map<int, int> s_FX2MenuIndex;
// Effect types of the FX lanes' effect menu, in menu order.
extern const int s_FX2MenuTypes[10];
// The panel's fill colours by lane index.
extern const CColor s_DCO[5];

class GW_CustomView : public ZMUserEditPanel, public CControlListener, public ZMRowHoverSource {
public:
    enum Tag : int {
        kTagInit = 10001,
        kTagRandom = 10002,
        kTagCopy = 10003,
        kTagPaste = 10004,
        kTagRow = 10005,  // + p
        kTagBackground = 10012,
        kTagTab = 10013,     // + k
        kTagFXName = 10017,  // + k
        kTagFXMenu = 10021,  // + k
        kTagPicker = 10555,
    };

    // [main] Builds the children and the motion picker; shows U1.
    GW_CustomView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] Deletes the picker unless the frame holds it.
    ~GW_CustomView() override;

    // [main] Shows user slot slot of the panel's lane (force: also when it
    // already shows).
    void setupCustom(float slot, bool force) override;
    void valueChanged(CControl* control) override;
    // [main] While visible: sets itself up again after an undo of a slot or
    // a state load, and keeps the hovered row and tab.
    void update(CDrawContext* context) override;
    // [main] The lane's colour, then the container's drawing.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] Only right of the leftmost 68 pixels: clicks there reach the grid.
    bool hitTest(const CPoint& where, const long buttons = -1) override;

    int hoveredRowIndex() const override { return hoveredRow; }
    const ZMButtonStepcairn* motionOpener(int row) const override;
    const ZMButtonStepcairn* attributeOpener(int row) const override;

    // [main] The user slot k of the panel's lane.
    ZM_SLM_SPECIAL* userSlot(int k) const;
    // [main] The module that plays a slot of type fx in the panel's lane.
    ZMEffect* effectFor(int fx) const;
    // [main] The effect name button text of a slot of type fx.
    std::string effectName(int fx) const;
    // [main] Sets effect type fx on slot k (the effect menu's work).
    void setEffectType(int k, int fx);

    Warpi_MotionDlg* picker = nullptr;
    ZMUniClientEditor* editor = nullptr;
    ZMGridwarpEngine* engine = nullptr;
    ZMParameterControl* rows[5] = {};
    ZM_SLM_SPECIAL* slot = nullptr;
    ZMButtonStepcairn* tabs[4] = {};
    ZMButtonStepcairn* fxNames[4] = {};
    ZMOptionMenu* fxMenus[4] = {};
    ZMButtonStepcairn* initButton = nullptr;
    ZMButtonStepcairn* randomButton = nullptr;
    ZMButtonStepcairn* copyButton = nullptr;
    ZMButtonStepcairn* pasteButton = nullptr;
    ZMButtonStepcairn* closeButton = nullptr;
    ZMImage* background = nullptr;
    ZMImage* flap = nullptr;
    ZMImage* cover = nullptr;
    float shownSlot = 0.f;
    int lastLoadCount = 0;
    float backgroundFrame = 0.f;
    float flapFrame = 0.f;  // frame offset of the flap: 50 x u
    int hoveredTab = -1;
    int hoveredRow = -1;

private:
    ZMUniClient* client() const;
    CBitmap* bmp(int id) const;
    // Replaces the shown slot under the handshake, with one undo command.
    bool publish(ZM_SLM_SPECIAL* target, const ZM_SLM_SPECIAL& next);
};

// [main] Draw callbacks of the tabs and the effect-name buttons; data: the panel.
void entryDrawUTabs(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                    void* panel);
void entryDrawTabFXName(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                        void* panel);
