/*
 * Attaches hover tips to the editor's symbol controls. A fixed table names each text by the view
 * that holds the control and by a tag. zmInfoControls resolves a row to the live controls, and
 * zmAttachInfoTips creates one ZMInfoTip per control, adds it to the frame and hands it to the
 * control as its mouse control. Each tip measures its text once, when it is built, and starts
 * hidden. It places itself below or above its anchor and is pulled back inside the frame's right
 * edge.
 */
#include "Stepcairn/Plugin/Editor/ZMInfoTips.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"
#include "Stepcairn/Plugin/Editor/GW_Matrix.h"
#include "Stepcairn/Plugin/Editor/GW_StepObjectView.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/Warpi_MotionDlg.h"
#include "Stepcairn/Plugin/Editor/ZMParameterControl.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include <algorithm>
#include <cmath>

namespace {

// Plate, rim and text colours; the plate's alpha is below 255, so the plate is slightly
// see-through.
constexpr CColor kPlate{24, 26, 28, 235};
constexpr CColor kRim{120, 124, 128, 255};
constexpr CColor kText{230, 230, 230, 255};
constexpr int kMarginX = 6;
// Every tip has this height; its width comes from its text.
constexpr int kHeight = 18;
constexpr int kGap = 4;  // between the tip and its control

}  // namespace

// zmInfoControls resolves each row on its own, and a row whose view or control is missing gives no
// tip. For the three lane owners the tag is a lane number, not a control tag.
const ZMInfoTextRow s_InfoTexts[kZMInfoTexts] = {
    {ZMInfoOwner::Header, QXHead::kTagLogo, "About Stepcairn"},
    {ZMInfoOwner::Header, QXHead::kTagPresetName, "Preset: open the preset browser"},
    {ZMInfoOwner::Header, QXHead::kTagPreviousProgram, "Previous preset"},
    {ZMInfoOwner::Header, QXHead::kTagNextProgram, "Next preset"},
    {ZMInfoOwner::Header, QXHead::kTagSave, "Save the preset to a file"},
    {ZMInfoOwner::Header, QXHead::kTagUndo, "Undo"},
    {ZMInfoOwner::Header, QXHead::kTagRedo, "Redo"},
    {ZMInfoOwner::Header, QXHead::kTagInit, "Init: clear the steps of every lane or of one"},
    {ZMInfoOwner::Header, QXHead::kTagRandomAll, "Randomise the steps of every lane"},
    {ZMInfoOwner::Header, QXHead::kTagRandomOpener, "Random mode of the dice"},
    {ZMInfoOwner::Header, QXHead::kTagTempoDown, "Longer steps"},
    {ZMInfoOwner::Header, QXHead::kTagTempoUp, "Shorter steps"},
    {ZMInfoOwner::Header, QXHead::kTagTempoLabel, "Step length: choose from the list"},
    {ZMInfoOwner::Header, QXHead::kTagHostSync, "Sync: follow the host's transport, or the own clock"},
    // The start/stop button shows while the own clock runs the steps, the
    // play indicator in its place while the host's transport does.
    {ZMInfoOwner::Header, QXHead::kTagStartStop, "Start or stop the own clock (right click: MIDI learn)"},
    {ZMInfoOwner::Header, QXHead::kTagPlayIndicator, "Plays with the host's transport; SYNC off to start it here"},
    {ZMInfoOwner::Footer, ZMUniClientEditor::kTagSettings, "Settings"},
    {ZMInfoOwner::Footer, ZMUniClientEditor::kTagLogo, "About Stepcairn"},
    {ZMInfoOwner::Footer, ZMUniClientEditor::kTagBypass, "Bypass the effect (right click: MIDI learn)"},
    {ZMInfoOwner::Footer, ZMUniClientEditor::kTagMixModeButton, "How the dry and the wet signal mix"},
    {ZMInfoOwner::LaneSelect, 1, "Loop lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneSelect, 2, "Envelope lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneSelect, 3, "Filter lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneSelect, 4, "FX1 lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneSelect, 5, "FX2 lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneDice, 0, "Slice lane: new random steps (right click: MIDI learn)"},
    {ZMInfoOwner::LaneDice, 1, "Loop lane: new random steps (right click: MIDI learn)"},
    {ZMInfoOwner::LaneDice, 2, "Envelope lane: new random steps (right click: MIDI learn)"},
    {ZMInfoOwner::LaneDice, 3, "Filter lane: new random steps (right click: MIDI learn)"},
    {ZMInfoOwner::LaneDice, 4, "FX1 lane: new random steps (right click: MIDI learn)"},
    {ZMInfoOwner::LaneDice, 5, "FX2 lane: new random steps (right click: MIDI learn)"},
    {ZMInfoOwner::LaneLevel, 0, "Slice lane level: drag or turn the wheel (right click: MIDI learn)"},
    {ZMInfoOwner::LaneLevel, 1, "Loop lane level: drag or turn the wheel (right click: MIDI learn)"},
    {ZMInfoOwner::LaneLevel, 2, "Envelope lane level: drag or turn the wheel (right click: MIDI learn)"},
    {ZMInfoOwner::LaneLevel, 3, "Filter lane level: drag or turn the wheel (right click: MIDI learn)"},
    {ZMInfoOwner::LaneLevel, 4, "FX1 lane level: drag or turn the wheel (right click: MIDI learn)"},
    {ZMInfoOwner::LaneLevel, 5, "FX2 lane level: drag or turn the wheel (right click: MIDI learn)"},
    {ZMInfoOwner::Panel, GW_CustomView::kTagRandom, "Randomise this user slot"},
    {ZMInfoOwner::ParameterRow, ZMParameterControl::kTagFollowerArrow,
     "Envelope follower: the input's level moves the parameter"},
    {ZMInfoOwner::ParameterRow, ZMParameterControl::kTagGlide,
     "Glide on: each random value slides into the next; off: it jumps"},
    {ZMInfoOwner::Settings, GWSettingsView::kTagClose, "Close"},
    {ZMInfoOwner::Picker, Warpi_MotionDlg::kTagClose, "Close"},
    {ZMInfoOwner::Matrix, GW_Matrix::kTagClose, "Close"},
};

std::vector<ZMControl*> zmInfoControls(ZMUniClientEditor& editor, const ZMInfoTextRow& row) {
    std::vector<ZMControl*> found;
    // Null lookups are dropped here, so callers only get controls that exist.
    auto add = [&](ZMControl* control) {
        if (control != nullptr)
            found.push_back(control);
    };
    // The cast gives null when the user-edit panel is missing or is not a GW_CustomView; the
    // Panel, ParameterRow and Picker cases then add nothing.
    auto* panel = dynamic_cast<GW_CustomView*>(editor.userEditPanel);
    switch (row.owner) {
    case ZMInfoOwner::Header:
        if (editor.header != nullptr)
            add(editor.header->getControlByTag(row.tag));
        break;
    case ZMInfoOwner::Footer:
        add(editor.footerControl(row.tag));
        break;
    case ZMInfoOwner::LaneSelect:
    case ZMInfoOwner::LaneDice:
    case ZMInfoOwner::LaneLevel:
        // The three lane kinds share the grid lookup and pick the getter by owner; row.tag is
        // passed as the lane index.
        if (QXMain* grid = editor.grid; grid != nullptr)
            add(row.owner == ZMInfoOwner::LaneSelect ? static_cast<ZMControl*>(grid->laneSelect(row.tag))
                : row.owner == ZMInfoOwner::LaneDice ? static_cast<ZMControl*>(grid->diceButton(row.tag))
                                                     : static_cast<ZMControl*>(grid->miniFader(row.tag)));
        break;
    case ZMInfoOwner::Panel:
        if (panel != nullptr)
            add(panel->getControlByTag(row.tag));
        break;
    case ZMInfoOwner::ParameterRow:
        // One control per parameter row, so a single table row can yield several tips.
        if (panel != nullptr)
            for (ZMParameterControl* parameterRow : panel->rows)
                if (parameterRow != nullptr)
                    add(parameterRow->getControlByTag(row.tag));
        break;
    case ZMInfoOwner::Settings:
        if (editor.settingsDialog != nullptr)
            add(editor.settingsDialog->getControlByTag(row.tag));
        break;
    case ZMInfoOwner::Picker:
        if (panel != nullptr && panel->picker != nullptr)
            add(panel->picker->getControlByTag(row.tag));
        break;
    case ZMInfoOwner::Matrix:
        // Looks in every lane's step view, so each lane's matrix gets its own tip; the grid is
        // checked again on each pass.
        for (int lane = 0; editor.grid != nullptr && lane < QXMain::kLanes; ++lane)
            if (GW_StepObjectView* view = editor.grid->stepView(lane); view != nullptr && view->matrix != nullptr)
                add(view->matrix->getControlByTag(row.tag));
        break;
    }
    return found;
}

ZMInfoTip::ZMInfoTip(ZMFrame* frame, const char* text, const CFontDesc* font, int fontSize)
    : ZMControl(CRect(0, 0, 10, kHeight), nullptr, -1, frame),
      text(text),
      font(font),
      fontSize(fontSize) {
    // The width is measured here with a 1x1 offscreen context set to the tip's font.
    COffscreenContext measure(nullptr, 1, 1);
    measure.setFont(font, fontSize);
    // Example: a string 83.2 pixels wide gives ceil 84 plus 2 x 6 margin, so the tip is 96 wide.
    const CCoord width = std::ceil(measure.getStringWidth(text)) + 2 * kMarginX;
    setViewSize(CRect(0, 0, width, kHeight));
    // The tip is not mouse-enabled, so it does not receive mouse events itself; it starts hidden.
    setMouseEnabled(false);
    setVisible(false);
}

void ZMInfoTip::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr)
        return;
    context->setFillColor(kPlate);
    context->drawRect(size, kDrawFilled);
    context->setFrameColor(kRim);
    context->drawRect(size, kDrawStroked);
    context->setFont(font, fontSize);
    context->setFontColor(kText);
    context->drawString(text.c_str(), size, kCenterText);
    // The dirty flag is cleared only after a real draw; a hidden tip returns above without
    // clearing it.
    setDirty(false);
}

void ZMInfoTip::autoPlacement(const CRect& anchor) {
    // Without a frame there is no bound to keep to, so the base placement is used.
    if (frame == nullptr) {
        ZMControl::autoPlacement(anchor);
        return;
    }
    // Placement 3 is tried first with a 4-pixel gap; when its bottom passes the frame's height,
    // placement 2 is used instead.
    CRect r = calcPosition(3, anchor, size, kGap);
    if (r.bottom > frame->getHeight())
        r = calcPosition(2, anchor, size, kGap);
    // Only a tip that overhangs the right edge moves. A right edge of 650 in a 640-wide frame
    // gives min(0, -10), a shift of 10 pixels to the left; a tip inside the frame gets min(0,
    // positive) = 0.
    r.offset(std::min<CCoord>(0, frame->getWidth() - r.right), 0);
    setViewSize(r);
}

void zmAttachInfoTips(ZMUniClientEditor& editor) {
    // Without a frame no tip could be added, so nothing is attached.
    ZMFrame* frame = editor.getZMFrame();
    if (frame == nullptr)
        return;
    for (const ZMInfoTextRow& row : s_InfoTexts) {
        for (ZMControl* control : zmInfoControls(editor, row)) {
            // One tip per found control, each holding its own std::string copy of the row's text,
            // in the editor's font 1 at size 12.
            auto* tip = new ZMInfoTip(frame, row.text, editor.getFont(1), 12);
            frame->addView(tip);
            // Links the tip to its control; after addView the tip belongs to the frame.
            control->setMouseControl(tip);
        }
    }
}
