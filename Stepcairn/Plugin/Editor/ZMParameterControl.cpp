/*
 * Builds and runs one parameter row of the user-edit panel. The constructor creates every child
 * control once. init then binds them to one motion of a slot, colours them by lane and shows the
 * set that fits the motion mode: a big knob for mode 0, four knobs for the envelope follower,
 * three knobs and a glide button for stepped random, otherwise start and end faders with a curve.
 * valueChanged writes child values into the motion through setShared, and the edit callbacks open
 * and close host edits and push slot undo points. Changes that replace the whole slot go through
 * zmPublishSlot under the client's audio lock.
 */
#include "Stepcairn/Plugin/Editor/ZMParameterControl.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"
#include "Stepcairn/Plugin/Editor/QXValueDisplay.h"
#include "Stepcairn/Plugin/Editor/Warpi_MotionDlg.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/Effects/ZMMotionTables.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

// Resource ids per lane 0 to 4; the constructor uses index 0, and init later picks the lane's
// entry.
const int s_KnobBigRes[5] = {1253, 1249, 1250, 1251, 1252};
const int s_KnobSmallRes[5] = {1259, 1255, 1256, 1257, 1258};
const int s_BtnStepRes[5] = {1366, 1362, 1363, 1364, 1365};
const int s_FaderRes[5] = {1244, 1240, 1241, 1242, 1243};
const int s_CurveBase[5] = {1339, 1259, 1279, 1299, 1319};
const int s_DropdownArrowRes[5] = {1032, 1028, 1029, 1030, 1031};

namespace {

// Keeps lane indices inside the five-entry tables above.
int clampLane(int u) {
    return std::clamp(u, 0, 4);
}

// The attribute keys the formatter of (FX type, p) reads.
std::vector<int> formatterKeys(int fx, int p) {
    switch (fx) {
    case kFXLooper:
        if (p == 0)
            return {0};
        if (p == 2)
            return {2};
        return {};
    case kFXDelay:
    case kFXVinyl:
        return p <= 1 ? std::vector<int>{p} : std::vector<int>{};
    case kFXTonalizer:
        // Tonalizer parameter 1 reads both key 1 and key 0; parameter 0 reads only key 0.
        return p == 0 ? std::vector<int>{0} : p == 1 ? std::vector<int>{1, 0} : std::vector<int>{};
    case kFXPhaser:
        return p == 0 ? std::vector<int>{2} : std::vector<int>{};
    default:
        return {};
    }
}

// Returns a formatter for the same (FX, parameter) pairs for which formatterKeys lists keys, and
// nullptr otherwise.
ZMContextFormatter formatterFor(int fx, int p) {
    switch (fx) {
    case kFXLooper:
        return p == 0 ? s_strLooperSize : p == 2 ? s_strLooperPitch : nullptr;
    case kFXDelay:
        return p <= 1 ? s_strDelayTime : nullptr;
    case kFXTonalizer:
        return p <= 1 ? s_strTonalizer : nullptr;
    case kFXPhaser:
        return p == 0 ? s_strPhaserRate : nullptr;
    case kFXVinyl:
        return p <= 1 ? s_strVinylSpeed : nullptr;
    default:
        return nullptr;
    }
}

}  // namespace

// Snapshots the slot as an undo point before a change; does nothing without a client or a slot.
void zmPushSlotUndo(ZMUniClient* client, ZM_SLM_SPECIAL* slot) {
    if (client != nullptr && slot != nullptr)
        client->undoList.addCommand(new ZMCommandRememberSLM_SPECIAL(client, slot));
}

// Replaces *slot with next. Without a client this is a plain assignment with no undo. With a
// client the write happens only while the client's AudioLock is held; false means the lock was not
// held and the slot is unchanged.
bool zmPublishSlot(ZMUniClient* client, ZM_SLM_SPECIAL* slot, const ZM_SLM_SPECIAL& next, bool withUndo) {
    if (slot == nullptr)
        return false;
    if (client == nullptr) {
        *slot = next;
        return true;
    }
    // The command is built before the write, as zmPushSlotUndo builds its own, so its snapshot is
    // of the old slot.
    auto* command = withUndo ? new ZMCommandRememberSLM_SPECIAL(client, slot) : nullptr;
    {
        ZMUniClient::AudioLock lock(*client);
        if (!lock.isHeld()) {
            delete command;
            return false;
        }
        *slot = next;
    }
    // The command is pushed after the lock's scope ends, so the undo list is not touched while the
    // audio lock is held.
    if (command != nullptr)
        client->undoList.addCommand(command);
    return true;
}

ZMParameterControl::ZMParameterControl(CRect size, CControlListener* listener, int tag, ZMFrame* frame,
                                       ZMGridwarpEngine* engine, int parameter, GW_CustomView* panel)
    : ZMViewContainer(size, listener, tag, frame),
      panel(panel),
      engine(engine),
      parameter(parameter) {
    // These fields are read through this control's formatter context; formatSlot is set in init.
    formatParameter = parameter;
    formatInfo = engine != nullptr ? engine->systemInfo : nullptr;
    // Null when the frame has no editor or the editor is not a ZMUniClientEditor; the fonts and
    // bitmaps are then null, and the MIDI-learn menu is skipped.
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditorBase()) : nullptr;
    const CFontDesc* normal = editor != nullptr ? editor->getFont(1) : nullptr;
    const int w = static_cast<int>(size.width());
    CRect none(0, 0, 0, 0);

    nameDisplay = new ZMDisplay(CRect(0, 0, w - 2, 28), this, kTagName, frame, "", false);
    nameDisplay->noNineSlice = true;
    nameDisplay->setMouseEnabled(false);
    nameDisplay->alignment = 1;
    nameDisplay->font = normal;
    nameDisplay->fontSize = 22;
    nameDisplay->fontColour = kWhiteCColor;
    nameDisplay->textCutMode = 1;
    addControl(nameDisplay, 0, 12);

    // Both menus are zero-sized. attributeMenu is shown modally from its button, and both menus
    // take the wheel turns their buttons forward through wheelTarget.
    motionMenu = new ZMOptionMenu(CRect(0, 0, 0, 0), this, kTagMotionMenu, frame, nullptr, 1);
    // The entry index equals the motion mode, which valueChanged passes to setMode.
    for (const std::string& name : s_MotionsStr)
        motionMenu->addEntry(name.c_str());
    prepareOutlookMenu(motionMenu, editor);
    addControl(motionMenu, 0, 48);
    attributeMenu = new ZMOptionMenu(CRect(0, 0, 0, 0), this, kTagAttributeMenu, frame, nullptr, 67108865);
    prepareOutlookMenu(attributeMenu, editor);
    addControl(attributeMenu, 0, 48);

    motionButton =
        new ZMButtonStepcairn(CRect(0, 0, w - 18, 15), this, kTagMotionButton, frame, nullptr, none, true, nullptr);
    motionButton->text = "Motion";
    motionButton->textAlign = 1;
    motionButton->font = normal;
    motionButton->fontSize = 13;
    motionButton->fontColour = kWhiteCColor;
    motionButton->drawCallback = entryDrawMotionOpener;
    // Cast to ZMRowHoverSource so that the draw callback gets the panel through that base.
    motionButton->callbackData = static_cast<ZMRowHoverSource*>(panel);
    motionButton->wheelTarget = motionMenu;
    addControlCenterX(motionButton, 44);

    bigKnob = new ZMKnob(CRect(0, 0, 71, 71), this, kTagBigKnob, frame, bmp(s_KnobBigRes[0]), 71, 199, 0.5f);
    bigKnob->setDefaultValue(0.5f);
    // A 5-pixel margin on every side enlarges the knob's mouse area.
    std::fill(std::begin(bigKnob->mouseMargins), std::end(bigKnob->mouseMargins), 5);
    if (editor != nullptr && editor->midiLearnMenu != nullptr)
        bigKnob->addMenu(editor->midiLearnMenu);
    addControlCenterX(bigKnob, 83);

    curve = new Curve(CRect(0, 0, 68, 55), this, kTagCurve, frame);
    curve->setBackground(bmp(1360));
    curve->overlay = bmp(1361);
    addControlCenterX(curve, 91);

    followerArrow = new ZMAniDrawer(CRect(0, 0, 22, 11), this, kTagFollowerArrow, frame, bmp(1239));
    addControl(followerArrow, 58, 88);

    // The faders start hidden; init shows them for modes above 0.
    startFader = new Fader(CRect(0, 0, 23, 65), this, kTagStartFader, frame);
    startFader->setVisible(false);
    addControl(startFader, 5, 86);
    endFader = new Fader(CRect(0, 0, 23, 65), this, kTagEndFader, frame);
    endFader->setVisible(false);
    addControl(endFader, 110, 86);

    // Two-by-two grids: each small knob has its value display 40 pixels below it.
    const int knobPos[4][2] = {{18, 73}, {81, 73}, {18, 134}, {81, 134}};
    const int smallPos[4][2] = {{15, 113}, {78, 113}, {15, 174}, {78, 174}};
    const char* captions[4] = {"Value", "Amount", "Attack", "Release"};
    for (int i = 0; i < 4; ++i) {
        smallKnobs[i] = new ZMKnobWarpi(CRect(0, 0, 39, 39), this, kTagSmallKnob1 + i, frame, bmp(s_KnobSmallRes[0]),
                                        39, 199, 0.5f);
        smallKnobs[i]->setDefaultValue(0.5f);
        // The knob's area also covers the value display below it.
        smallKnobs[i]->mouseMargins[0] = 5;
        smallKnobs[i]->mouseMargins[1] = 5;
        smallKnobs[i]->mouseMargins[2] = 5;
        smallKnobs[i]->mouseMargins[3] = 30;
        addControl(smallKnobs[i], knobPos[i][0], knobPos[i][1]);
    }
    for (int i = 0; i < 4; ++i) {
        valueSmall[i] = new QXValueDisplay(CRect(0, 0, 48, 12), this, kTagValueSmall1 + i, frame, false);
        valueSmall[i]->caption = captions[i];
        valueSmall[i]->font = normal;
        valueSmall[i]->fontSize = 10;
        valueSmall[i]->textAlign = 1;
        // pairedKnob links each display to the knob above it.
        valueSmall[i]->pairedKnob = smallKnobs[i];
        valueSmall[i]->editListener = this;
        addControl(valueSmall[i], smallPos[i][0], smallPos[i][1]);
    }
    valueLeft = new QXValueDisplay(CRect(0, 0, 48, 12), this, kTagValueLeft, frame, false);
    valueLeft->textAlign = 0;
    addControl(valueLeft, 4, 161);
    valueRight = new QXValueDisplay(CRect(0, 0, 48, 12), this, kTagValueRight, frame, false);
    valueRight->textAlign = 2;
    addControl(valueRight, 84, 161);
    valueCentre = new QXValueDisplay(CRect(0, 0, w, 12), this, kTagValueCentre, frame, false);
    valueCentre->textAlign = 1;
    addControlCenterX(valueCentre, 161);
    for (QXValueDisplay* d : {valueLeft, valueRight, valueCentre}) {
        d->font = normal;
        d->fontSize = 13;
        d->editListener = this;
        // Parameter 4 is the row that init labels Mix; its values convert with convert0to100.
        if (parameter == 4)
            d->plainConverter = convert0to100;
    }

    randomGlide =
        new ZMButtonStepcairn(CRect(0, 0, 45, 45), this, kTagGlide, frame, bmp(s_BtnStepRes[0]), none, false, nullptr);
    randomGlide->drawCallback = entryDrawRandomGlide;
    randomGlide->callbackData = this;
    addControl(randomGlide, 78, 137);

    attributeButton =
        new ZMButtonStepcairn(CRect(0, 0, w - 14, 15), this, kTagAttributeButton, frame, nullptr, none, true, nullptr);
    attributeButton->text = "Attribute";
    attributeButton->textAlign = 1;
    attributeButton->font = normal;
    attributeButton->fontSize = 13;
    attributeButton->fontColour = kWhiteCColor;
    attributeButton->drawCallback = entryDrawAttributeOpener;
    attributeButton->callbackData = static_cast<ZMRowHoverSource*>(panel);
    attributeButton->wheelTarget = attributeMenu;
    addControlCenterX(attributeButton, 198);
}

// Uses the editor's client first, else the engine's client when it is a ZMUniClient; null
// otherwise.
ZMUniClient* ZMParameterControl::client() const {
    if (editor != nullptr && editor->getClient() != nullptr)
        return editor->getClient();
    return engine != nullptr ? dynamic_cast<ZMUniClient*>(engine->client) : nullptr;
}

CBitmap* ZMParameterControl::bmp(int id) const {
    return editor != nullptr ? editor->getBmp(id) : nullptr;
}

// Sets the display's formatter and its context together, both null when no formatter fits; returns
// whether one was found.
bool ZMParameterControl::assignSpecialFunc(QXValueDisplay* display, ZMEffect* module) {
    const ZMContextFormatter f = module != nullptr ? formatterFor(module->id, parameter) : nullptr;
    display->ownerConverter = f;
    display->converterOwner = f != nullptr ? static_cast<ZMFormatterContext*>(this) : nullptr;
    return f != nullptr;
}

// Makes sure the slot has every attribute key the formatter reads, plus the parameter's own key
// when the effect offers options. Missing keys are added as 0 in a copy, and the copy is published
// without an undo point only when a key was missing, so repeated init calls write nothing.
void ZMParameterControl::ensureKeys() {
    if (slot == nullptr || effect == nullptr)
        return;
    std::vector<int> keys = formatterKeys(effect->id, parameter);
    std::vector<std::string> options;
    effect->getAttributeOptions(parameter, options);
    if (!options.empty())
        keys.push_back(parameter);
    ZM_SLM_SPECIAL next = slot->sharedCopy();
    bool missing = false;
    for (int key : keys) {
        if (!next.hasAttribute(key)) {
            next.setAttribute(key, 0);
            missing = true;
        }
    }
    if (missing)
        zmPublishSlot(client(), slot, next, false);
}

void ZMParameterControl::init(ZMParamMotion* newMotion, ZMEffect* newEffect, int newLane, ZM_SLM_SPECIAL* newSlot,
                              int newSlotIndex) {
    // The lane is clamped to 0..4 before it indexes the colour and resource tables.
    slotIndex = newSlotIndex;
    lane = clampLane(newLane);
    const int u = lane;
    const CColor colour = *getDCOColor(static_cast<unsigned>(u));
    for (ZMButtonStepcairn* b : {attributeButton, motionButton}) {
        b->fontColour = colour;
        b->hoverColour = *getDCOColorMO(static_cast<unsigned>(u));
        b->pressedColour = *getDCOColorPR(static_cast<unsigned>(u));
        b->hoverImage = bmp(s_DropdownArrowRes[u]);
    }
    // A null motion keeps the current motion and effect, and a null slot keeps the current slot;
    // setMode relies on this to rebuild the row in place.
    if (newMotion != nullptr) {
        motion = newMotion;
        effect = newEffect;
    }
    if (newSlot != nullptr)
        slot = newSlot;
    // formatSlot follows slot even when init keeps the old one.
    formatSlot = slot;
    // Before any motion is bound, only the lane colours are applied.
    if (motion == nullptr)
        return;
    ensureKeys();
    // Modes outside 0..kMotionSteppedRandom are clamped before they choose controls and curve
    // tables.
    const int m = std::clamp(motion->mode, 0, static_cast<int>(kMotionSteppedRandom));

    std::string name = motionButton->text;
    Warpi_MotionDlg::getMotionName(static_cast<unsigned>(m), name);
    motionButton->text = name;

    // Parameter 4 is always labelled Mix; other rows take the effect's parameter name.
    std::string label = "Mix";
    if (parameter != 4 && effect != nullptr)
        label = effect->getParameterName(static_cast<unsigned>(parameter));
    nameDisplay->setstr(label.c_str());
    nameDisplay->fontColour = colour;
    valueSmall[0]->caption = label;

    // The big knob's menu id is the row's host parameter, and its external value points at
    // motion->startValue within 0 to 1.
    bigKnob->menuId = hostParameter();
    bigKnob->setValue(motion->startValue);
    bigKnob->externalValue = &motion->startValue;
    bigKnob->externalMin = 0.f;
    bigKnob->externalMax = 1.f;
    bigKnob->setVisible(m == 0);

    startFader->setVisible(m > 0);
    endFader->setVisible(m > 0);
    startFader->boundValue = &motion->startValue;
    endFader->boundValue = &motion->endValue;
    startFader->setValue(motion->startValue);
    endFader->setValue(motion->endValue);
    motionMenu->setValue(static_cast<float>(m));
    motionMenu->fontColour = colour;
    // Every optional control is hidden first; the mode branches below show only the ones they use.
    curve->setVisible(false);
    curve->curveData = nullptr;
    for (ZMKnobWarpi* k : smallKnobs)
        k->setVisible(false);
    randomGlide->setVisible(false);
    followerArrow->setVisible(false);
    valueCentre->setVisible(m == 0);
    valueCentre->fontColour = colour;

    QXValueDisplay* const texts[] = {valueLeft, valueRight, valueSmall[0], valueSmall[1], valueSmall[2], valueSmall[3]};
    if (m == 0) {
        for (QXValueDisplay* d : texts)
            d->setVisible(false);
        // Mode 0 shows only the centre display and the big knob, both on startValue.
        valueCentre->attach(&motion->startValue, effect, static_cast<unsigned>(parameter));
        if (parameter != 4)
            assignSpecialFunc(valueCentre, effect);
        bigKnob->frameBitmap = bmp(s_KnobBigRes[u]);
    } else {
        for (QXValueDisplay* d : texts)
            d->fontColour = colour;
        for (ZMKnobWarpi* k : smallKnobs)
            k->frameBitmap = bmp(s_KnobSmallRes[u]);
        // Knob i drives these in order: start, end, param1, param2.
        float* smallTargets[4] = {&motion->startValue, &motion->endValue, &motion->motionParam1, &motion->motionParam2};
        // The envelope follower shows four knobs and four displays; the follower arrow's frame is
        // the lane index.
        if (m == kMotionEnvelopeFollower) {
            startFader->setVisible(false);
            endFader->setVisible(false);
            valueLeft->setVisible(false);
            valueRight->setVisible(false);
            for (QXValueDisplay* d : valueSmall)
                d->setVisible(true);
            valueSmall[0]->ownerConverter = nullptr;
            // Parameter 4 shows its value as a percentage; other rows use the effect's formatting.
            valueSmall[0]->plainConverter = parameter == 4 ? convertTo100Percent : nullptr;
            valueSmall[0]->attach(&motion->startValue, parameter == 4 ? nullptr : effect,
                                  static_cast<unsigned>(parameter));
            valueSmall[1]->caption = "Direction";
            valueSmall[1]->ownerConverter = nullptr;
            valueSmall[1]->plainConverter = s_strEnvDirection;
            valueSmall[1]->attach(&motion->endValue, nullptr, 0);
            valueSmall[2]->caption = "Attack";
            valueSmall[2]->plainConverter = s_strEnvAttTime;
            valueSmall[2]->attach(&motion->motionParam1, nullptr, 0);
            valueSmall[3]->caption = "Release";
            valueSmall[3]->plainConverter = s_strEnvRelTime;
            valueSmall[3]->attach(&motion->motionParam2, nullptr, 0);
            for (int i = 0; i < 4; ++i) {
                smallKnobs[i]->setVisible(true);
                smallKnobs[i]->externalValue = smallTargets[i];
                smallKnobs[i]->externalMax = 1.f;
                smallKnobs[i]->setValue(*smallTargets[i]);
            }
            followerArrow->setBackground(bmp(1239));
            followerArrow->frameIndex = static_cast<std::uint32_t>(u);
            followerArrow->setVisible(true);
        } else if (m == kMotionSteppedRandom) {
            startFader->setVisible(false);
            endFader->setVisible(false);
            valueLeft->setVisible(false);
            valueRight->setVisible(false);
            for (int i = 0; i < 3; ++i) {
                smallKnobs[i]->setVisible(true);
                smallKnobs[i]->externalValue = smallTargets[i];
                smallKnobs[i]->externalMax = 1.f;
                smallKnobs[i]->setValue(*smallTargets[i]);
            }
            // Glide is stored as exactly 0 or 1: any positive value becomes 1.
            ZM_SLM_SPECIAL::setShared(motion->motionParam2, motion->motionParam2 > 0.f ? 1.0f : 0.0f);
            randomGlide->setVisible(true);
            randomGlide->externalValue = &motion->motionParam2;
            randomGlide->setValue(motion->motionParam2);
            randomGlide->setImg(bmp(s_BtnStepRes[u]));
            for (int i = 0; i < 2; ++i) {
                valueSmall[i]->ownerConverter = nullptr;
                valueSmall[i]->plainConverter = parameter == 4 ? convertTo100Percent : nullptr;
                valueSmall[i]->attach(smallTargets[i], parameter == 4 ? nullptr : effect,
                                      static_cast<unsigned>(parameter));
            }
            valueSmall[2]->ownerConverter = nullptr;
            valueSmall[2]->plainConverter = s_strRandNumStepsMode;
            valueSmall[2]->attach(&motion->motionParam1, nullptr, 0);
            valueSmall[0]->setVisible(true);
            valueSmall[1]->setVisible(true);
            valueSmall[2]->setVisible(true);
            valueSmall[3]->setVisible(false);
            valueSmall[0]->caption = "Min";
            valueSmall[1]->caption = "Max";
            valueSmall[2]->caption = "# Rnd";
            if (parameter != 4) {
                assignSpecialFunc(valueSmall[0], effect);
                assignSpecialFunc(valueSmall[1], effect);
            }
        } else {
            for (QXValueDisplay* d : valueSmall)
                d->setVisible(false);
            valueLeft->setVisible(true);
            valueRight->setVisible(true);
            startFader->setBackground(bmp(s_FaderRes[u]));
            endFader->setBackground(bmp(s_FaderRes[u]));
            // Example: lane 2 with mode 3 uses bitmap 1279 + 3 = 1282 and motiondata[2].
            curve->curveStrip = bmp(s_CurveBase[u] + m);
            curve->laneFrame = u;
            curve->curveData = motiondata[m - 1];
            curve->bipolar = motiondatabipo[m - 1] != 0;
            curve->startValue = &motion->startValue;
            curve->endValue = &motion->endValue;
            curve->setVisible(true);
            valueLeft->attach(&motion->startValue, effect, static_cast<unsigned>(parameter));
            valueRight->attach(&motion->endValue, effect, static_cast<unsigned>(parameter));
            if (parameter != 4) {
                assignSpecialFunc(valueLeft, effect);
                assignSpecialFunc(valueRight, effect);
            }
        }
    }

    // The attribute menu is rebuilt on every init from the effect's options; a row whose effect
    // offers none hides its button.
    if (slot != nullptr) {
        attributeMenu->removeAllEntry();
        std::vector<std::string> options;
        if (effect != nullptr)
            effect->getAttributeOptions(parameter, options);
        if (options.empty()) {
            attributeButton->setVisible(false);
        } else {
            attributeButton->setVisible(true);
            for (const std::string& o : options)
                attributeMenu->addEntry(o.c_str());
            int a = slot->findAttribute(parameter).value_or(0);
            // A stored choice outside the option list is reset to 0 and written back, so the
            // button text never indexes past the options.
            if (a < 0 || a >= static_cast<int>(options.size())) {
                a = 0;
                slot->setSharedAttribute(parameter, 0);
            }
            attributeButton->text = options[static_cast<std::size_t>(a)];
            attributeMenu->setValue(static_cast<float>(a));
        }
    }
    setDirty(true);
}

void ZMParameterControl::setMode(int mode) {
    // With no motion, or the same mode, there is no undo point and no rebuild.
    if (motion == nullptr || mode == motion->mode)
        return;
    zmPushSlotUndo(client(), slot);
    // When motion lies inside the slot's motions array, its index goes to setSharedMode; any other
    // motion is written directly.
    if (slot != nullptr && motion >= slot->motions && motion < slot->motions + ZM_SLM_SPECIAL::kNumMotions)
        slot->setSharedMode(static_cast<int>(motion - slot->motions), mode);
    else
        motion->mode = mode;
    // Null arguments keep motion, effect and slot, so this call only rebuilds the controls for the
    // new mode.
    init(nullptr, nullptr, lane, nullptr, slotIndex);
}

void ZMParameterControl::setAttributeChoice(int choice) {
    if (slot == nullptr)
        return;
    const std::optional<int> current = slot->findAttribute(parameter);
    // For an existing key, the undo point and the write happen only when the choice differs.
    if (current.has_value()) {
        if (*current != choice) {
            zmPushSlotUndo(client(), slot);
            slot->setSharedAttribute(parameter, choice);
        }
        return;
    }
    // For a missing key, the slot is republished with the key added; init reads a missing key as
    // 0, so choosing 0 adds no undo point.
    ZM_SLM_SPECIAL next = slot->sharedCopy();
    next.setAttribute(parameter, choice);
    zmPublishSlot(client(), slot, next, choice != 0);
}

void ZMParameterControl::valueChanged(CControl* control) {
    if (control == nullptr || motion == nullptr) {
        setDirty(true);
        return;
    }
    const float v = control->getValue();
    switch (control->getTag()) {
    // Start-value changes also go to the host as automation of the row's host parameter, before
    // the shared write.
    case kTagStartFader:
    case kTagBigKnob:
        if (ZMUniClient* c = client(); c != nullptr)
            c->setParameterAutomated(hostParameter(), v);
        ZM_SLM_SPECIAL::setShared(motion->startValue, v);
        break;
    // The end fader and small knob 2 both write the end value, and knob 1 writes the start value,
    // matching smallTargets in init.
    case kTagEndFader:
    case kTagSmallKnob2:
        ZM_SLM_SPECIAL::setShared(motion->endValue, v);
        break;
    case kTagSmallKnob1:
        ZM_SLM_SPECIAL::setShared(motion->startValue, v);
        break;
    case kTagSmallKnob3:
        ZM_SLM_SPECIAL::setShared(motion->motionParam1, v);
        break;
    case kTagSmallKnob4:
    case kTagGlide:
        // controlBeginEdit pushes nothing for the glide button, so its undo point is pushed here.
        if (control->getTag() == kTagGlide)
            zmPushSlotUndo(client(), slot);
        ZM_SLM_SPECIAL::setShared(motion->motionParam2, v);
        break;
    case kTagAttributeMenu: {
        const int a = static_cast<int>(v);
        char text[256] = {};
        // The button text follows the menu entry only when that entry exists.
        if (attributeMenu->getEntry(a, text))
            attributeButton->text = text;
        setAttributeChoice(a);
        break;
    }
    // Styles the attribute menu in the lane's colours and opens it modally 100 pixels above the
    // row's bottom; it closes on a click outside it.
    case kTagAttributeButton: {
        const int u = lane;
        attributeMenu->fontColour = *getDCOColor(static_cast<unsigned>(u));
        attributeMenu->hoverTextColour = *getDCOColorMO(static_cast<unsigned>(u));
        attributeMenu->currentTextColour = *getDCOColorPR(static_cast<unsigned>(u));
        attributeMenu->listFillColour = CColor{29, 29, 27, 255};
        attributeMenu->highlightColour = CColor{29, 29, 27, 255};
        attributeMenu->borderColour = kBlackCColor;
        attributeMenu->spareColour = kBlackCColor;
        attributeMenu->maxListWidth = 0;
        attributeMenu->fontSize = 20;
        attributeMenu->scrollbarWidth = 11;
        attributeMenu->topInset = 6;
        attributeMenu->bottomInset = 9;
        attributeMenu->leftInset = 9;
        attributeMenu->rightInset = 3;
        attributeMenu->lineSpacing = 5;
        prepareOutlookMenuBG(attributeMenu, editor, u);
        CPoint at(size.left, size.bottom - 100);
        attributeMenu->showModal(kZMModalCloseOutside, &at);
        break;
    }
    case kTagMotionButton:
        if (panel != nullptr && panel->picker != nullptr) {
            Warpi_MotionDlg* picker = panel->picker;
            // Prepares the picker with the current mode and the row's lane, opens it, then sets
            // this row as its listener.
            picker->doPrepare(motion->mode, -1, lane);
            CPoint at(size.left - 30, size.bottom - 340);
            picker->showModal(kZMModalCloseOutside, &at);
            picker->setListener(this);
        }
        break;
    case kTagMotionMenu:
    case kTagPicker:
        setMode(static_cast<int>(v));
        break;
    default:
        break;
    }
    // Every path marks the row dirty, including the early return for a null control.
    setDirty(true);
}

// One undo point per gesture, pushed at its start so that it holds the values from before the
// drag.
void ZMParameterControl::controlBeginEdit(CControl* control) {
    if (control == nullptr)
        return;
    switch (control->getTag()) {
    case kTagStartFader:
    case kTagBigKnob:
        // Start-value edits also open a host edit on the row's host parameter, which
        // controlEndEdit closes.
        if (ZMUniClient* c = client(); c != nullptr)
            c->beginEdit(hostParameter());
        zmPushSlotUndo(client(), slot);
        break;
    case kTagEndFader:
    case kTagSmallKnob1:
    case kTagSmallKnob2:
    case kTagSmallKnob3:
    case kTagSmallKnob4:
        zmPushSlotUndo(client(), slot);
        break;
    default:
        break;
    }
}

void ZMParameterControl::controlEndEdit(CControl* control) {
    if (control == nullptr)
        return;
    const long tag = control->getTag();
    // Only the start controls opened a host edit, so only they close one.
    if (tag == kTagStartFader || tag == kTagBigKnob)
        if (ZMUniClient* c = client(); c != nullptr)
            c->endEdit(hostParameter());
}
