/*
 * Builds the lane rows of the step grid (for each lane a step view, dice, mini fader and
 * lane-select button) plus the order control with its row menu, a drag line and one level pop-up
 * shared by all faders. Children are created per lane, then setupLines moves each lane's children
 * to the row the engine's lane order gives it. update re-places them whenever that order differs
 * from shownOrder, polls dice modes and tracks hover. valueChanged sorts reports by tag range into
 * parameter sets, randomizations, lane moves and row edits, pushing undo commands for most of
 * them. Drawing puts the row bands under the children and the highlights and pop-up over them.
 */
#include "Stepcairn/Plugin/Editor/QXMain.h"

#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Stepcairn/Plugin/Editor/GW_StepObjectView.h"
#include "Stepcairn/Plugin/Editor/QXValueFormatters.h"
#include "Stepcairn/Plugin/Editor/ZMBitmapManifest.h"
#include "Stepcairn/Plugin/Editor/ZMGridCommands.h"
#include "Stepcairn/Plugin/Editor/ZMPPQVisualizer.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/Editor/ZMUserEditPanel.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

using zmwidget::truncToInt;

namespace {

// Pictures by lane.
constexpr int kDiceFirst[6] = {1071, 1070, 1066, 1067, 1068, 1069};  // + 6 x mode
constexpr int kFaderBackground[6] = {1140, 1138, 1134, 1135, 1136, 1137};
constexpr int kLaneSelectPicture[6] = {1126, 1125, 1121, 1122, 1123, 1124};
constexpr int kPopupFaderStrip[6] = {1133, 1132, 1128, 1129, 1130, 1131};
constexpr int kObjectStrip[6] = {1115, 1065, 1054, 1055, 1056, 1057};
constexpr int kMatrixBackground[6] = {1147, 1146, 1142, 1143, 1144, 1145};
// A per-lane horizontal nudge added to the move arrows' x in drawRT.
constexpr int kMoveArrowShift[6] = {3, 3, -1, 11, 1, 1};
constexpr int kHoverOverlay = 1139;
constexpr CColor kPopupValueColour{230, 230, 230, 255};

// Frame positions of a row's children.
constexpr CCoord kStepX = 226, kStepY = 260;
constexpr CCoord kDiceX = 887, kDiceY = 269;
constexpr CCoord kFaderX = 919, kFaderY = 269;
constexpr CCoord kSelectX = 172, kSelectY = 270;
constexpr CCoord kOrderX = 55, kOrderY = 258;

}  // namespace

QXMain::QXMain(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMViewContainer(size, listener, tag, frame) {
    // Clicks between the children reach the grid: they close the user-edit panel.
    childrenHit = false;
    // With no matching editor, editor, client and engine all stay null. Each later use is guarded,
    // so the grid builds without pictures or data.
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditor()) : nullptr;
    client = editor != nullptr ? editor->getClient() : nullptr;
    engine = client != nullptr ? &client->engine : nullptr;
    ZMControl* learnMenu = editor != nullptr ? editor->midiLearnMenu : nullptr;

    for (int l = 0; l < kLanes; ++l) {
        const CCoord rowY = kRowPitch * l;
        // The view is 640 pixels wide, which is 16 steps at a 40-pixel pitch. Tags of one lane's
        // children are 4 apart, so lane l's step view is kTagStepView + 4l.
        auto* view = new GW_StepObjectView(CRect(kStepX, kStepY + rowY, kStepX + 640, kStepY + rowY + 40), this,
                                           kTagStepView + 4 * l, frame, l);
        view->list = engine != nullptr ? &engine->stepLists[l] : nullptr;
        view->dragMode = 2;
        view->dragThreshold = 20;
        view->zeroIsEmpty = true;
        view->objectStrip = bmp(kObjectStrip[l]);
        // The Slice lane gets the warning picture and no tie pictures; the other lanes get the
        // five tie pieces.
        if (l == 0) {
            view->sliceWarning = bmp(1114);
        } else {
            view->tieStart = bmp(1116);
            view->tieMiddle = bmp(1117);
            view->tieJoin = bmp(1118);
            view->tieEnd = bmp(1119);
            view->tieAlone = bmp(1120);
        }
        // The pop-up shows the lane's matrix picture, cut into the lane's
        // grid of choices.
        const int grid = l == 0 ? 4 : 5;
        ZMListLineViewMenu* popup = view->popup;
        popup->background = bmp(kMatrixBackground[l]);
        popup->columns = static_cast<std::uint64_t>(grid);
        popup->rows = static_cast<std::uint64_t>(grid);
        // Sizes from the picture table: the bitmap itself loads late.
        if (const ZMPictureInfo* info = zmPictureInfo(kMatrixBackground[l])) {
            popup->cellWidth = info->width / grid;
            popup->cellHeight = info->height / grid;
        }
        popup->valueOffset = 1;
        popup->list = view->list;
        view->popupOffsetY = l == ZMGridwarpEngine::kFilter ? -50 : 12;
        view->popupPlacement = 1;
        stepViews[l] = view;
        // addControl takes positions relative to the grid, so frame coordinates are reduced by the
        // grid's origin.
        addControl(view, static_cast<int>(kStepX - size.left), static_cast<int>(kStepY + rowY - size.top));

        CRect diceMargins(12, 9, 6, 9);
        auto* dice = new ZMButtonStepcairn(CRect(0, 0, 19, 19), this, kTagDice + l, frame, bmp(kDiceFirst[l]),
                                           diceMargins, true, learnMenu);
        diceButtons[l] = dice;
        addControl(dice, static_cast<int>(kDiceX - size.left), static_cast<int>(kDiceY + rowY - size.top));

        // The fader shows and edits parameter 10 + l. valueChanged and controlBeginEdit use the
        // same index.
        float* level = client != nullptr ? &client->parameterValues[10 + l] : nullptr;
        auto* fader = new ZMWarpiMiniFader(CRect(0, 0, 21, 19), this, kTagMiniFader + 4 * l, frame,
                                           bmp(kFaderBackground[l]), level, this, l, bmp(kHoverOverlay), learnMenu);
        miniFaders[l] = fader;
        addControl(fader, static_cast<int>(kFaderX - size.left), static_cast<int>(kFaderY + rowY - size.top));

        CRect selectMargins(9, 9, 13, 9);
        auto* select = new ZMButtonStepcairn(CRect(0, 0, 31, 17), this, kTagLaneSelect + 4 * l, frame,
                                             bmp(kLaneSelectPicture[l]), selectMargins, true, nullptr);
        laneSelects[l] = select;
        // The Slice lane has no lane-select button shown.
        if (l == 0)
            select->setVisible(false);
        addControl(select, static_cast<int>(kSelectX - size.left), static_cast<int>(kSelectY + rowY - size.top));

        // The single level pop-up is created while building the Loop lane, and prepareLevelPopup
        // retargets it to whichever fader opens it.
        if (l == ZMGridwarpEngine::kLoop) {
            levelPopup = new ZMViewContainer(CRect(0, 0, 216, 72), this, kTagLevelPopup, frame);
            if (editor != nullptr) {
                levelPopup->nineSlice = editor->getBackground(0);
                levelPopup->backgroundFlags = 0x10;
            }
            popupFader = new ZMKnob(CRect(0, 0, 126, 19), this, kTagPopupFader, frame, nullptr, 19, 101, 1.1f);
            popupFader->dragDirection = 1;
            levelPopup->addControl(popupFader, 31, 24);
            // The icon takes no listener. Its source row, popupIconOffset, is set to 10 x lane
            // when the pop-up is prepared.
            popupIcon = new ZMImage(CRect(0, 0, 20, 10), nullptr, kTagPopupIcon, frame, bmp(1141), nullptr);
            popupIcon->externSourceY = &popupIconOffset;
            levelPopup->addControl(popupIcon, 165, 28);
            // The level as a number under the fader.
            popupValue = new ZMDisplay(CRect(0, 0, 126, 14), nullptr, kTagPopupValue, frame, nullptr, true);
            popupValue->font = editor != nullptr ? editor->getFont(1) : nullptr;
            popupValue->fontSize = 12;
            popupValue->fontColour = kPopupValueColour;
            popupValue->alignment = 1;
            popupValue->setstrconvert(convertTo100Percent);
            popupValue->setMouseEnabled(false);
            levelPopup->addControl(popupValue, 31, 45);
            levelPopup->setVisible(false);
            addControl(levelPopup, static_cast<int>(747 - size.left), static_cast<int>(253 - size.top));
        }
    }

    orderControl = new ZMOrderControl(CRect(0, 0, 100, 300), this, kTagOrder, frame, kLanes);
    addControl(orderControl, static_cast<int>(kOrderX - size.left), static_cast<int>(kOrderY - size.top));
    // Run after the order control exists, so every lane's children and the order control get their
    // rows from the engine's current order.
    setupLines();

    rowMenu = new ZMOptionMenu(CRect(0, 0, 0, 0), this, kTagRowMenu, frame, nullptr, 1);
    if (editor != nullptr) {
        prepareOutlookMenu(rowMenu, editor);
        prepareOutlookMenuDialog(rowMenu, editor);
    }
    rowMenu->addEntry("Shift (+1)");
    rowMenu->addEntry("Shift (+4)");
    rowMenu->addEntry("Duplicate (+4)");
    rowMenu->setVisible(false);
    orderControl->addMenu(rowMenu);
    // Placed far to the left so the hidden menu never lies under the grid; the order control opens
    // it.
    addControl(rowMenu, -10000, 0);

    dragLine = new ZMImage(CRect(0, 0, 865, 1), nullptr, kTagDragLine, frame, bmp(1053), nullptr);
    // Both offsets are read through pointers: valueChanged moves the line by dragLineOffset and
    // picks its frame by dragLineFrame.
    dragLine->externOffsetY = &dragLineOffset;
    dragLine->externSourceY = &dragLineFrame;
    addControl(dragLine, static_cast<int>(78 - size.left), static_cast<int>(253 - size.top));
    dragLine->setVisible(false);

    for (int l = 0; l < kLanes; ++l)
        for (int n = 0; n < kDiceModes; ++n)
            diceBitmaps[l][n] = bmp(kDiceFirst[l] + 6 * n);
    rowBackground = bmp(1063);
    stepHighlight = bmp(1058);
    moveArrows = bmp(1064);
    if (client != nullptr)
        lastRandomizeCount = client->randomizeCount;
    if (editor != nullptr)
        userEditPanel = dynamic_cast<ZMUserEditPanel*>(editor->userEditPanel);
}

QXMain::~QXMain() {
    // Clears the shown user lane so the engine reports no custom view once the grid is gone.
    if (engine != nullptr)
        engine->customViewLane.store(-1, std::memory_order_relaxed);
}

CBitmap* QXMain::bmp(int id) const {
    return editor != nullptr ? editor->getBmp(id) : nullptr;
}

int QXMain::laneAt(int row) const {
    // Maps a row to the lane the engine's order puts there. Without an engine, row n shows lane n.
    // A lane outside the grid's range falls back to 0.
    const int l = engine != nullptr ? engine->getLaneAt(row) : row;
    return l >= 0 && l < kLanes ? l : 0;
}

// ---- Layout

void QXMain::placeChild(ZMControl* child, CCoord x, CCoord y) {
    if (child == nullptr)
        return;
    // The child's stored position is relative to the grid and is written even when the child does
    // not move.
    if (ZMChildRecord* record = getControlPosByTag(static_cast<int>(child->getTag()))) {
        record->x = x - size.left;
        record->y = y - size.top;
    }
    const CRect view = child->getViewSize();
    const CCoord dx = x - view.left, dy = y - view.top;
    if (dx == 0 && dy == 0)
        return;
    // View, mouse area and home rect all move by the same delta, so hit tests and later offsets
    // stay aligned with what is drawn.
    CRect moved = view, area = child->getMouseableArea();
    moved.offset(dx, dy);
    area.offset(dx, dy);
    child->setViewSize(moved);
    child->setMouseableArea(area);
    CRect home = child->getHomeRect();
    home.offset(dx, dy);
    child->moveHomeRect(home);
    child->setDirty(true);
}

void QXMain::setupLines() {
    for (int r = 0; r < kLanes; ++r) {
        const int l = laneAt(r);
        // shownOrder keeps the order last laid out; update compares it with the engine's order
        // each tick.
        shownOrder[r] = l;
        const CCoord rowY = kRowPitch * r;
        placeChild(stepViews[l], kStepX, kStepY + rowY);
        placeChild(diceButtons[l], kDiceX, kDiceY + rowY);
        placeChild(miniFaders[l], kFaderX, kFaderY + rowY);
        placeChild(laneSelects[l], kSelectX, kSelectY + rowY);
    }
    placeChild(orderControl, kOrderX, kOrderY);
    setDirty(true);
}

void QXMain::placePanelChild(ZMControl* child, CCoord x, CCoord y) {
    if (child == nullptr || userEditPanel == nullptr)
        return;
    // The record is kept relative to the panel, not the grid, because the child lives in the
    // panel.
    if (ZMChildRecord* record = userEditPanel->getControlPosByTag(static_cast<int>(child->getTag()))) {
        record->x = x - userEditPanel->getViewSize().left;
        record->y = y - userEditPanel->getViewSize().top;
    }
    const CRect view = child->getViewSize();
    // The child keeps its size and takes (x, y) as its new top-left.
    const CRect moved(x, y, x + view.width(), y + view.height());
    CRect area = child->getMouseableArea();
    area.offset(x - view.left, y - view.top);
    child->setViewSize(moved);
    child->setMouseableArea(area);
    // The new place is the base for the offsets the panel applies later.
    child->moveHomeRect(moved);
    child->setDirty(true);
}

bool QXMain::panelVisible() const {
    // With a panel, its visibility decides. Without one, an engine lane value of 0 or more counts
    // as shown.
    if (userEditPanel != nullptr)
        return userEditPanel->isVisible();
    return engine != nullptr && engine->customViewLane.load(std::memory_order_relaxed) >= 0;
}

bool QXMain::panelShows(int u) const {
    if (userEditPanel != nullptr)
        return userEditPanel->isVisible() && userEditPanel->lane == u;
    return engine != nullptr && engine->customViewLane.load(std::memory_order_relaxed) == u;
}

void QXMain::setupCustomView(int u) {
    // Only user lanes 0 to kUserLanes - 1 are accepted. The engine's custom lane is set before the
    // panel so both agree.
    if (engine == nullptr || u < 0 || u >= ZMUserEditPanel::kUserLanes)
        return;
    engine->customViewLane.store(u, std::memory_order_relaxed);
    int row = 0;
    // Finds the row holding lane u + 1. If no row holds it, row 0 is used, and if several do, the
    // last one wins.
    for (int r = 0; r < kLanes; ++r)
        if (laneAt(r) == u + 1)
            row = r;
    const CCoord y = kRowPitch * row;
    if (userEditPanel != nullptr) {
        userEditPanel->lane = u;
        userEditPanel->setVisible(true);
        userEditPanel->setupCustom(userEditPanel->lastSlot[u], true);
        ZMControl* cover = userEditPanel->getControlByTag(ZMUserEditPanel::kTagCover);
        ZMControl* flap = userEditPanel->getControlByTag(ZMUserEditPanel::kTagFlap);
        ZMControl* close = userEditPanel->getControlByTag(ZMUserEditPanel::kTagClose);
        CCoord flapTop = y + 254;
        // On the last row the cover is shown with frame 4u and the flap sits one pixel lower.
        // Every other row hides the cover.
        if (row == kLanes - 1) {
            userEditPanel->coverFrame = static_cast<float>(4 * u);
            if (cover != nullptr)
                cover->setVisible(true);
            flapTop = y + 255;
        } else if (cover != nullptr) {
            cover->setVisible(false);
        }
        if (flap != nullptr) {
            flap->setVisible(true);
            placePanelChild(flap, 156, flapTop);
        }
        placePanelChild(close, 172, y + 270);
        userEditPanel->setDirty(true);
    }
    // Reordering is blocked while the panel is open, so rows cannot move under it. closeCustomView
    // turns this back on.
    if (orderControl != nullptr)
        orderControl->setMouseEnabled(false);
    setDirty(true);
}

void QXMain::closeCustomView() {
    if (engine != nullptr)
        engine->customViewLane.store(-1, std::memory_order_relaxed);
    if (userEditPanel != nullptr) {
        userEditPanel->setVisible(false);
        if (ZMControl* flap = userEditPanel->getControlByTag(ZMUserEditPanel::kTagFlap))
            flap->setVisible(false);
        if (ZMControl* cover = userEditPanel->getControlByTag(ZMUserEditPanel::kTagCover))
            cover->setVisible(false);
    }
    if (orderControl != nullptr)
        orderControl->setMouseEnabled(true);
    // The visualizer is redrawn as well, since it may lie under the closed panel.
    if (visualizer != nullptr)
        visualizer->setDirty(true);
    setDirty(true);
}

// ---- Edits

void QXMain::moveLane(int picked, int target) {
    // Bad rows, equal rows or no engine leave the order as it is.
    if (engine == nullptr || picked < 0 || picked >= kLanes || target < 0 || target >= kLanes || picked == target)
        return;
    int order[kLanes];
    engine->getLaneOrder(order);
    const int v = order[picked];
    // The picked lane moves to target and the lanes between shift one place toward where it was.
    // For example, [0,1,2,3,4,5] with picked 1 and target 4 becomes [0,2,3,4,1,5]. Picked 4 and
    // target 1 gives [0,4,1,2,3,5].
    if (picked < target) {
        for (int i = picked; i < target; ++i)
            order[i] = order[i + 1];
    } else {
        for (int i = picked; i > target; --i)
            order[i] = order[i - 1];
    }
    order[target] = v;
    engine->setLaneOrder(order);
}

void QXMain::applyRowMenu(int row, int entry) {
    if (engine == nullptr || row < 0 || row >= kLanes)
        return;
    ZMListLine* list = engine->getListLineDCO(laneAt(row));
    if (list == nullptr)
        return;
    // All 16 old values are read before any is written, so each result draws only on the old row.
    float s[16], n[16];
    for (int i = 0; i < 16; ++i)
        s[i] = list->getValue(list->editRow, static_cast<unsigned long>(i));
    switch (entry) {
    case kShift1:
        // Rotates right by one: step 15 wraps to step 0.
        n[0] = s[15];
        for (int i = 1; i < 16; ++i)
            n[i] = s[i - 1];
        break;
    case kShift4:
        // Rotates right by four: n[0] takes s[12] and n[4] takes s[0].
        for (int i = 0; i < 16; ++i)
            n[i] = s[(i + 12) % 16];
        break;
    case kDuplicate4:
        // Keeps the first four steps and copies each of the first twelve old steps four places
        // later. Old values 0..15 become 0,1,2,3,0,1,...,11.
        for (int i = 0; i < 4; ++i)
            n[i] = s[i];
        for (int i = 4; i < 16; ++i)
            n[i] = s[i - 4];
        break;
    default:
        return;
    }
    for (int i = 0; i < 16; ++i)
        list->setValue(list->editRow, static_cast<unsigned long>(i), n[i]);
    setDirty(true);
}

void QXMain::valueChanged(CControl* control) {
    if (control == nullptr)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    // Fader tags are every fourth tag from kTagMiniFader; the lane is the distance divided by 4.
    // For example, kTagMiniFader + 8 is lane 2 and sets parameter 12.
    if (tag >= kTagMiniFader && tag <= kTagMiniFader + 4 * (kLanes - 1) && (tag - kTagMiniFader) % 4 == 0) {
        if (client != nullptr)
            client->setParameterAutomated(static_cast<VstInt32>(10 + (tag - kTagMiniFader) / 4), value);
    } else if (tag >= kTagLaneSelect && tag <= kTagLaneSelect + 4 * (kLanes - 1) && (tag - kTagLaneSelect) % 4 == 0) {
        // Acts on the release report: a second click on the lane already shown closes the panel,
        // otherwise the panel opens for u.
        if (value == 0.f) {
            const int u = std::max(0, static_cast<int>(tag - kTagLaneSelect) / 5);
            if (panelShows(u))
                closeCustomView();
            else
                setupCustomView(u);
        }
    } else if (tag == kTagOrder) {
        const int picked = orderControl->pickedRow, target = orderControl->targetRow;
        // A value of 0 comes while dragging. The line takes the picked lane's frame once, at the
        // start. It sits above the target row when moving up, and below it when moving down. For
        // example, picked 3 and target 1 gives an offset of 1 x kRowPitch.
        if (value == 0.f) {
            if (!dragLine->isVisible()) {
                dragLineFrame = static_cast<float>(laneAt(picked));
                dragLine->setVisible(true);
            }
            dragLineOffset = static_cast<float>(kRowPitch * target + (picked < target ? kRowPitch : 0));
            dragLine->updateExternScaleAndOffset();
            setDirty(true);
        } else {
            dragLine->setVisible(false);
            if (picked != target && engine != nullptr) {
                // The command is built before moveLane so it records the order before the move.
                // Without a client it is deleted, not leaked.
                auto* command = new ZMCommandRememberOrder(engine);
                if (client != nullptr)
                    client->undoList.addCommand(command);
                else
                    delete command;
                moveLane(picked, target);
                setupLines();
            }
            setDirty(true);
        }
    } else if (tag == kTagRowMenu) {
        // The row the menu was opened for travels as the menu's additional ID.
        applyRowMenu(static_cast<int>(rowMenu->getAdditionalID()), truncToInt(value));
    } else if (tag >= kTagDice && tag < kTagDice + kLanes) {
        if (value == 0.f && engine != nullptr) {
            const int l = static_cast<int>(tag - kTagDice);
            // The command captures the lane before the randomizer and copy2New after it, making
            // one undo step. Any lane not listed uses the second custom randomizer.
            auto* command = new ZMCommandListLine(&engine->stepLists[l]);
            switch (l) {
            case ZMGridwarpEngine::kSlice:
                engine->randomizeSlice();
                break;
            case ZMGridwarpEngine::kLoop:
                engine->randomizeLoop();
                break;
            case ZMGridwarpEngine::kEnvelope:
                engine->randomizeEnvelope();
                break;
            case ZMGridwarpEngine::kFilter:
                engine->randomizeFilter();
                break;
            case ZMGridwarpEngine::kFX1:
                engine->randomizeCustom1();
                break;
            default:
                engine->randomizeCustom2();
                break;
            }
            command->copy2New();
            if (client != nullptr)
                client->undoList.addCommand(command);
            else
                delete command;
            setDirty(true);
        }
    }
    // Every report ends with an editor update, whichever branch ran.
    if (editor != nullptr)
        editor->update();
}

void QXMain::controlBeginEdit(CControl* control) {
    if (control == nullptr || client == nullptr)
        return;
    const long tag = control->getTag();
    // Only a mini fader's drag start pushes a parameter command. The undo step is taken before the
    // value moves, so a whole drag undoes at once.
    for (int k = 0; k < kLanes; ++k) {
        if (tag == kTagMiniFader + 4 * k) {
            client->undoList.addCommand(new ZMCommandParameterRemote(client, 10 + k));
            return;
        }
    }
}

// ---- Level pop-up

void QXMain::prepareLevelPopup(ZMWarpiMiniFader* fader) {
    if (fader == nullptr || popupFader == nullptr)
        return;
    // The lane is clamped so a bad fader lane still indexes the picture tables.
    const int l = std::clamp(fader->lane, 0, kLanes - 1);
    popupFader->frameBitmap = bmp(kPopupFaderStrip[l]);
    popupFader->setTag(10 + l);
    // The knob and the number point at the fader's own parameter value, so all three show the same
    // level. The knob's tag becomes 10 + l.
    popupFader->externalValue = fader->value;
    popupFader->externalMin = 0.f;
    popupFader->externalMax = 1.f;
    if (fader->value != nullptr)
        popupFader->setValue(*fader->value);
    popupFader->setDirty(true);
    popupIconOffset = static_cast<float>(10 * l);
    popupIcon->updateExternScaleAndOffset();
    popupIcon->setDirty(true);
    popupValue->externalValue = fader->value;
    if (fader->value != nullptr)
        popupValue->setValue(*fader->value);
    popupValue->setDirty(true);
}

void QXMain::showLevelPopup(ZMWarpiMiniFader* fader) {
    if (levelPopup == nullptr || fader == nullptr)
        return;
    levelPopup->setVisible(true);
    const CRect r = levelPopup->getViewSize();
    // The pop-up opens 27 pixels above the fader. Its stored position is updated too, so later
    // relayouts keep it there.
    const CCoord top = fader->getViewSize().top - 27;
    if (ZMChildRecord* record = getControlPosByTag(kTagLevelPopup))
        record->y = top - size.top;
    levelPopup->setViewSize(CRect(r.left, top, r.right, top + r.height()));
    setDirty(true);
}

void QXMain::hideLevelPopup() {
    if (levelPopup != nullptr)
        levelPopup->setVisible(false);
    setDirty(true);
    // invalid forces a repaint, since the pop-up was drawn over neighbouring children.
    invalid();
}

// ---- Polling

void QXMain::updateDice(int lane) {
    if (engine == nullptr || diceButtons[lane] == nullptr)
        return;
    const float mode = engine->randomSettings[1 + lane].load(std::memory_order_relaxed);
    // A loaded mode outside the table keeps the picture shown.
    if (!(mode >= 0.f && mode < static_cast<float>(kDiceModes)))
        return;
    diceButtons[lane]->setImg(diceBitmaps[lane][static_cast<int>(mode)]);
}

void QXMain::updateStepHover(const CPoint& mouse, bool mouseKnown) {
    // Hover is frozen while a fader or step is held, so a drag does not move the highlight.
    if (ZMWarpiMiniFader::someOneMousing() || GW_StepObjectView::someOneMousing())
        return;
    int step = -1, row = -1;
    if (mouseKnown && size.pointInsideWithEdges(mouse)) {
        for (int r = 0; r < kLanes; ++r) {
            const GW_StepObjectView* view = stepViews[laneAt(r)];
            const CRect v = view->getViewSize();
            if (v.pointInsideWithEdges(mouse)) {
                const CCoord from = std::min(v.left - 2, v.right);
                const double span = static_cast<double>(std::llabs(v.left - 2 - v.right));
                // The span runs from two pixels left of the view to its right edge. For a
                // 640-pixel view it is 642, so a mouse 320 pixels past that start gives 320 / 642
                // x 15.99 ≈ 7.97, which is step 7.
                step = std::clamp(static_cast<int>(static_cast<double>(mouse.x - from) / span * 15.99), 0, 15);
                row = r;
                break;
            }
        }
    }
    // Nothing changes while the pointer stays on the same step and row.
    if (step == hoveredStep && row == hoveredRow)
        return;
    int slice = -1;
    if (row >= 0 && laneAt(row) == ZMGridwarpEngine::kSlice && engine != nullptr) {
        const ZMListLine& list = engine->stepLists[ZMGridwarpEngine::kSlice];
        const float v = list.getValue(list.editRow, static_cast<unsigned long>(step));
        // Only a Slice step holding slice 1 to 16 highlights a slice in the visualizer, as index 0
        // to 15. Any other step clears the highlight with -1.
        if (v >= 1.f && v <= 16.f)
            slice = static_cast<int>(v) - 1;
    }
    if (visualizer != nullptr)
        visualizer->setHighlightedSlice(slice);
    hoveredStep = step;
    hoveredRow = row;
    setDirty(true);
}

void QXMain::updateOrderHover(const CPoint& mouse, bool mouseKnown) {
    int row = -1;
    // No order hover is shown while the order control drags or the panel is open.
    if (orderControl != nullptr && !orderControl->dragging && mouseKnown && !panelVisible()) {
        const CRect o = orderControl->getViewSize();
        if (o.pointInsideWithEdges(mouse) && o.height() > 0) {
            // The bottom edge belongs to the last row.
            row = std::min(kLanes - 1, static_cast<int>(static_cast<double>(mouse.y - o.top) / o.height() * kLanes));
        }
    }
    if (row != orderHoverRow) {
        orderHoverRow = row;
        setDirty(true);
    }
}

void QXMain::update(CDrawContext* context) {
    // This runs even while hidden, so a randomization made meanwhile still repaints the grid.
    if (client != nullptr && client->randomizeCount != lastRandomizeCount) {
        lastRandomizeCount = client->randomizeCount;
        setDirty(true);
    }
    if (!isVisible())
        return;
    for (int i = 0; i < kLanes; ++i) {
        // One mismatch relays every row and the panel, then stops the loop. The remaining dice
        // refresh on the next tick.
        if (shownOrder[i] != laneAt(i)) {
            setupLines();
            if (panelVisible() && engine != nullptr)
                setupCustomView(engine->customViewLane.load(std::memory_order_relaxed));
            break;
        }
        updateDice(i);
    }
    // While any modal control is open, the children and hover are not updated.
    if (frame != nullptr && frame->modalControl != nullptr)
        return;
    ZMViewContainer::update(context);
    CPoint mouse;
    const bool known = frame != nullptr && frame->getCurrentMouseLocation(mouse);
    updateStepHover(mouse, known);
    updateOrderHover(mouse, known);
}

// ---- Drawing

void QXMain::drawGrid(CDrawContext* context) {
    if (rowBackground == nullptr)
        return;
    for (int r = 0; r < kLanes; ++r) {
        const CCoord top = 253 + kRowPitch * r;
        // Each row draws its lane's band from the shared picture, kRowPitch x lane down, so bands
        // follow the lane order.
        rowBackground->draw(context, CRect(69, top, 955, top + kRowPitch), CPoint(0, kRowPitch * laneAt(r)));
    }
}

void QXMain::drawRT(CDrawContext* context) {
    if (hoveredStep >= 0 && hoveredRow >= 0 && stepHighlight != nullptr && engine != nullptr) {
        const int l = laneAt(hoveredRow);
        const ZMListLine& list = engine->stepLists[l];
        const bool off = list.getValue(list.editRow, static_cast<unsigned long>(hoveredStep)) == 0.f;
        const CCoord x = 224 + 40 * hoveredStep, y = 258 + kRowPitch * hoveredRow;
        // The highlight picture holds two 41-pixel frames per lane, 82 pixels apart; the second
        // frame is used for an off step.
        stepHighlight->draw(context, CRect(x, y, x + 41, y + 41), CPoint(0, 82 * l + (off ? 41 : 0)));
    }
    if (orderHoverRow >= 0 && moveArrows != nullptr && orderControl != nullptr) {
        const int q = std::min(orderHoverRow, kLanes - 1);
        const int l = laneAt(q);
        const CRect o = orderControl->getViewSize();
        // The arrows are placed per row and picked per lane, 37 pixels apart in the picture, with
        // the lane's nudge added to x.
        const CCoord x = o.left + 47 + kMoveArrowShift[l], y = o.top + 3 + kRowPitch * q;
        moveArrows->draw(context, CRect(x, y, x + 9, y + 37), CPoint(0, 37 * l));
    }
}

void QXMain::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible())
        return;
    drawGrid(context);
    // Order matters: the bands go under the children, and the hover highlights and the pop-up go
    // over them.
    ZMViewContainer::draw(context);
    drawRT(context);
    drawLevelPopupOnTop(context);
}

void QXMain::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (context == nullptr || !isVisible())
        return;
    drawGrid(context);
    ZMViewContainer::drawRect(context, updateRect);
    drawRT(context);
    drawLevelPopupOnTop(context);
}

void QXMain::drawLevelPopupOnTop(CDrawContext* context) {
    // The pop-up lies among the children of the lanes after Loop; drawn
    // again last, no row's dice or fader covers it.
    if (levelPopup != nullptr && levelPopup->isVisible())
        levelPopup->draw(context);
}

// ---- Events

CMouseEventResult QXMain::onMouseDown(CPoint& where, const long& buttons) {
    const CMouseEventResult result = ZMViewContainer::onMouseDown(where, buttons);
    // Only clicks no child handled, and that fall inside the grid, close the panel and refresh the
    // editor.
    if (result == kMouseEventNotHandled && isVisible() && size.pointInsideWithEdges(where)) {
        if (panelVisible())
            closeCustomView();
        if (editor != nullptr)
            editor->update();
    }
    return result;
}

CMouseEventResult QXMain::onMouseUp(CPoint& where, const long& buttons) {
    return ZMViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult QXMain::onMouseMoved(CPoint& where, const long& buttons) {
    return ZMViewContainer::onMouseMoved(where, buttons);
}

long QXMain::onKeyDown(VstKeyCode& key) {
    (void)key;
    return -1;
}

long QXMain::onKeyUp(VstKeyCode& key) {
    (void)key;
    return -1;
}

bool QXMain::onDrop(CDragContainer* drag, const CPoint& where) {
    (void)drag;
    (void)where;
    return false;
}
