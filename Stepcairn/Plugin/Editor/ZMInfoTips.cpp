#include "Stepcairn/Plugin/Editor/ZMInfoTips.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CColor kPlate{24, 26, 28, 235};
constexpr CColor kRim{120, 124, 128, 255};
constexpr CColor kText{230, 230, 230, 255};
constexpr int kMarginX = 6;
constexpr int kHeight = 18;

}  // namespace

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
    {ZMInfoOwner::Header, QXHead::kTagStartStop, "Start or stop the own clock (right click: MIDI learn)"},
    {ZMInfoOwner::Footer, ZMUniClientEditor::kTagSettings, "Settings"},
    {ZMInfoOwner::Footer, ZMUniClientEditor::kTagLogo, "About Stepcairn"},
    {ZMInfoOwner::Footer, ZMUniClientEditor::kTagBypass, "Bypass the effect (right click: MIDI learn)"},
    {ZMInfoOwner::Footer, ZMUniClientEditor::kTagMixModeButton, "How the dry and the wet signal mix"},
    {ZMInfoOwner::LaneSelect, 1, "Loop lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneSelect, 2, "Envelope lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneSelect, 3, "Filter lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneSelect, 4, "FX1 lane: edit its user slots U1 to U4"},
    {ZMInfoOwner::LaneSelect, 5, "FX2 lane: edit its user slots U1 to U4"},
};

ZMInfoTip::ZMInfoTip(ZMFrame* frame, const char* text, const CFontDesc* font, int fontSize)
    : ZMControl(CRect(0, 0, 10, kHeight), nullptr, -1, frame),
      text(text),
      font(font),
      fontSize(fontSize) {
    COffscreenContext measure(nullptr, 1, 1);
    measure.setFont(font, fontSize);
    const CCoord width = std::ceil(measure.getStringWidth(text)) + 2 * kMarginX;
    setViewSize(CRect(0, 0, width, kHeight));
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
    setDirty(false);
}

void ZMInfoTip::autoPlacement(const CRect& anchor) {
    ZMControl::autoPlacement(anchor);
    if (frame == nullptr)
        return;
    CRect r = size;
    const CCoord dx = std::min<CCoord>(0, frame->getWidth() - r.right) + std::max<CCoord>(0, -r.left);
    const CCoord dy = std::min<CCoord>(0, frame->getHeight() - r.bottom) + std::max<CCoord>(0, -r.top);
    r.offset(dx, dy);
    setViewSize(r);
}

void zmAttachInfoTips(ZMUniClientEditor& editor) {
    ZMFrame* frame = editor.getZMFrame();
    if (frame == nullptr)
        return;
    for (const ZMInfoTextRow& row : s_InfoTexts) {
        ZMControl* control = nullptr;
        switch (row.owner) {
        case ZMInfoOwner::Header:
            control = editor.header != nullptr ? editor.header->getControlByTag(row.tag) : nullptr;
            break;
        case ZMInfoOwner::Footer:
            control = editor.footerControl(row.tag);
            break;
        case ZMInfoOwner::LaneSelect:
            control = editor.grid != nullptr ? editor.grid->laneSelect(row.tag) : nullptr;
            break;
        }
        if (control == nullptr)
            continue;
        auto* tip = new ZMInfoTip(frame, row.text, editor.getFont(1), 12);
        frame->addView(tip);
        control->setMouseControl(tip);
    }
}
