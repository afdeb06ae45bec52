#pragma once
// One parameter row of the user-edit panel: bound to one motion of the
// shown user slot, to the effect module that plays the slot and to host
// parameter 16 + 20u + 5k + p (u the user-slot lane, k the slot, p the
// row's parameter), whose value is the motion's start value. The row lays
// its children out by the motion's mode (static knob, curve with faders,
// envelope follower, stepped random), shows the parameter's name and value
// texts, and turns every edit into a change of the motion, of the slot's
// attribute choice or of the host parameter, with one undo command for the
// slot.
//
// Slot edits while blocks run: single values (end value, motion parameters,
// mode, the choice of an existing key) are stored whole (std::atomic_ref);
// an edit that adds a key builds the slot aside and publishes it under the
// lock-flag handshake (zmPublishSlot).
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Stepcairn/Plugin/Editor/QXValueFormatters.h"

class Curve;
class Fader;
class GW_CustomView;
class QXValueDisplay;
class ZMAniDrawer;
class ZMButtonStepcairn;
class ZMDisplay;
class ZMEffect;
class ZMGridwarpEngine;
class ZMKnob;
class ZMKnobWarpi;
class ZMOptionMenu;
class ZMUniClient;
class ZMUniClientEditor;
class ZM_SLM_SPECIAL;
struct ZMParamMotion;

// [main] Replaces *slot by next while no block runs (the lock-flag
// handshake). With withUndo, one undo command holding the slot as it was is
// pushed, only when the slot was replaced. False, nothing changed, when the
// audio thread could not be held off.
bool zmPublishSlot(ZMUniClient* client, ZM_SLM_SPECIAL* slot, const ZM_SLM_SPECIAL& next, bool withUndo);
// [main] Pushes one undo command holding the slot as it is.
void zmPushSlotUndo(ZMUniClient* client, ZM_SLM_SPECIAL* slot);

// Bitmap ids by user-slot lane 0 to 4.
extern const int s_KnobBigRes[5];
extern const int s_KnobSmallRes[5];
extern const int s_BtnStepRes[5];
extern const int s_FaderRes[5];
extern const int s_CurveBase[5];
extern const int s_DropdownArrowRes[5];

class ZMParameterControl : public ZMViewContainer, public CControlListener, public ZMFormatterContext {
public:
    enum Tag : int {
        kTagStartFader = 20000,
        kTagValueLeft = 20001,
        kTagCurve = 20002,
        kTagBigKnob = 20003,
        kTagMotionMenu = 20004,
        kTagEndFader = 20005,
        kTagValueRight = 20006,
        kTagName = 20009,
        kTagValueCentre = 20011,
        kTagSmallKnob1 = 20012,
        kTagSmallKnob2 = 20013,
        kTagSmallKnob3 = 20014,
        kTagSmallKnob4 = 20015,
        kTagGlide = 20016,
        kTagAttributeMenu = 20017,
        kTagAttributeButton = 20018,
        kTagMotionButton = 20019,
        kTagFollowerArrow = 20020,
        kTagValueSmall1 = 20021,
        kTagPicker = 10555,
    };

    // [main] Builds the children; the row is 139 x 220.
    ZMParameterControl(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMGridwarpEngine* engine,
                       int parameter, GW_CustomView* panel);

    // [main] Binds and lays the row out; a null motion keeps the motion and
    // effect, a null slot keeps the slot.
    void init(ZMParamMotion* motion, ZMEffect* effect, int lane, ZM_SLM_SPECIAL* slot, int slotIndex);
    // [main] The formatter of the effect's FX type and the row's parameter,
    // with this row as context; cleared (false) when the rule names none.
    bool assignSpecialFunc(QXValueDisplay* display, ZMEffect* effect);
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;
    // [main] Nothing.
    void updateParameterName() {}

    // [main] Host parameter of the row: 16 + 20u + 5k + p.
    int hostParameter() const { return 16 + 20 * lane + 5 * slotIndex + parameter; }
    // [main] Every attribute key the row's formatter reads, and the row's own
    // key when the effect has options for it.
    void ensureKeys();

    GW_CustomView* panel;
    Curve* curve = nullptr;
    ZMGridwarpEngine* engine;
    ZMUniClientEditor* editor = nullptr;
    QXValueDisplay* valueLeft = nullptr;
    QXValueDisplay* valueRight = nullptr;
    QXValueDisplay* valueSmall[4] = {};
    Fader* startFader = nullptr;
    Fader* endFader = nullptr;
    ZMParamMotion* motion = nullptr;
    ZM_SLM_SPECIAL* slot = nullptr;
    ZMEffect* effect = nullptr;
    ZMKnob* bigKnob = nullptr;
    ZMKnobWarpi* smallKnobs[4] = {};
    ZMDisplay* nameDisplay = nullptr;
    ZMOptionMenu* motionMenu = nullptr;
    ZMOptionMenu* attributeMenu = nullptr;
    QXValueDisplay* valueCentre = nullptr;
    ZMButtonStepcairn* randomGlide = nullptr;
    ZMButtonStepcairn* attributeButton = nullptr;
    ZMButtonStepcairn* motionButton = nullptr;
    ZMAniDrawer* followerArrow = nullptr;
    int lane = 0;
    int slotIndex = 0;
    int parameter;

private:
    ZMUniClient* client() const;
    CBitmap* bmp(int id) const;
    void setMode(int mode);
    void setAttributeChoice(int choice);
};
