/*
 * Builds the random-mode pop-up's mode list, divider and monophonic switch, and reads and writes
 * the engine's main random mode (randomSettings[0]) and monophonic flag through the plug-in object
 * that the frame's editor yields. The list rows and the switch are painted by static callbacks
 * that get the dialog back through their user pointer. Those callbacks read the engine values
 * themselves, so a redraw is enough to show a change. valueChanged either stores a newly picked
 * mode or, when the current mode is picked again, records the whole state for undo and then calls
 * the engine's allRand. Every engine value is loaded and stored relaxed, one float at a time.
 */
#include "Stepcairn/Plugin/Editor/ZMRndDialog.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/ZMDivider.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/Engine/ZMRandomModes.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

namespace {

// Id of the first dice bitmap: the row at index i uses kDiceFirstBitmap + i, and i is checked
// against kNumMainRndModes first.
constexpr int kDiceFirstBitmap = 1179;
constexpr int kCheckboxBitmap = 1164;
constexpr int kDividerBitmap = 1012;

}  // namespace

ZMRndDialog::ZMRndDialog(CRect sizeArg, CControlListener* listenerArg, int tagArg, ZMFrame* frameArg)
    : ZMViewContainer(sizeArg, listenerArg, tagArg, frameArg) {
    // Later uses of editor and client are checked for null, so a dialog without a frame or with
    // another editor type still builds, only without pictures or engine access.
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditorBase()) : nullptr;
    client = editor != nullptr ? editor->getClient() : nullptr;
    backgroundFlags = 0x10;
    if (editor != nullptr)
        nineSlice = editor->getBackground(0);

    modeList = new ZMListView(CRect(0, 0, 192, 180), this, kTagModeList, frame, false, 8);
    modeList->backgroundColour = CColor{0x1d, 0x1d, 0x1b, 255};
    ZMListViewDetail* body = modeList->body;
    body->setEntryHeight(30);
    body->visibleRows = 6;
    // The rows are painted by entryDrawRandoms, which casts callbackUser back to this dialog, so
    // the list needs no subclass.
    body->drawCallback = &ZMRndDialog::entryDrawRandoms;
    body->callbackUser = this;
    body->font = editor != nullptr ? editor->getFont(1) : nullptr;
    body->fontSize = 18;
    body->fontColour = kWhiteCColor;
    body->observer = this;
    // Hover tracking is needed because entryDrawRandoms picks the hover dice frame from
    // kZMStateHover; drag scrolling is turned off.
    body->listFlags &= ~static_cast<std::uint32_t>(kZMListDragScrolls);
    body->listFlags |= kZMListTrackHover;
    // The row index is what valueChanged stores as the mode, so the order of s_MainRndStrings must
    // match the engine's mode numbering.
    for (const std::string& name : s_MainRndStrings)
        modeList->addEntry(name.c_str());
    addControl(modeList, 24, 31);

    divider = new ZMDivider(CRect(0, 0, 200, 3), this, kTagDivider, frame,
                            editor != nullptr ? editor->getBmp(kDividerBitmap) : nullptr);
    addControl(divider, 22, 209);

    CRect margins(3, 3, 3, 3);
    monophonicSwitch =
        new ZMButtonStepcairn(CRect(0, 0, 180, 22), this, kTagMonophonic, frame, nullptr, margins, false, nullptr);
    monophonicSwitch->drawCallback = &ZMRndDialog::entryDrawMonophonic;
    monophonicSwitch->callbackData = this;
    addControl(monophonicSwitch, 34, 218);
}

// The main mode as a float, or 0 without a plug-in object; callers compare it with a row index
// converted to float.
float ZMRndDialog::mainMode() const {
    return client != nullptr ? client->engine.randomSettings[0].load(std::memory_order_relaxed) : 0.f;
}

// Syncs the switch with the engine's flag and forces the list to redraw, so the current mode's
// dice come from the engine's value.
void ZMRndDialog::prepare() {
    if (client != nullptr)
        monophonicSwitch->setValue(client->engine.monophonicMode.load(std::memory_order_relaxed));
    modeList->needsRedraw = true;
    setDirty(true);
}

bool ZMRndDialog::looseFocusWanted() {
    QXHead* header = editor != nullptr ? editor->header : nullptr;
    ZMControl* pressedChild = header != nullptr ? header->mouseDownChild : nullptr;
    if (pressedChild != nullptr) {
        if (pressedChild->getTag() != QXHead::kTagRandomOpener)
            return false;
        // The opener is drawn unpressed and the header no longer tracks it as its pressed child
        // before the dialog gives up focus.
        if (auto* opener = dynamic_cast<ZMButtonStepcairn*>(pressedChild)) {
            opener->pressed = false;
            opener->invalid();
        }
        header->mouseDownChild = nullptr;
    }
    looseFocus();
    return true;
}

void ZMRndDialog::valueChanged(CControl* control) {
    if (control != nullptr && client != nullptr) {
        // Any positive switch value stores 1, anything else stores 0.
        if (control->getTag() == kTagMonophonic) {
            client->engine.monophonicMode.store(control->getValue() > 0.f ? 1.f : 0.f, std::memory_order_relaxed);
        } else if (control == modeList) {
            const int m = modeList->selected;
            if (m >= 0 && m < kNumMainRndModes) {
                // Another row only stores the new mode; the current row clicked again first pushes
                // a full-state undo command and then randomises, so one undo reverts the
                // randomisation. Example: with mode 2 current, clicking row 4 stores 4.0, and
                // clicking row 4 again randomises.
                if (static_cast<float>(m) != mainMode()) {
                    client->engine.randomSettings[0].store(static_cast<float>(m), std::memory_order_relaxed);
                    modeList->needsRedraw = true;
                } else {
                    client->undoList.addCommand(new ZMCommandRememberChunk(client));
                    client->engine.allRand();
                    if (frame != nullptr)
                        frame->invalid();
                }
            }
        }
    }
    setDirty(true);
}

void ZMRndDialog::entryDrawRandoms(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                   void* dialogData) {
    auto* dialog = static_cast<ZMRndDialog*>(dialogData);
    if (context == nullptr || dialog == nullptr)
        return;
    CCoord y = 0;
    // The dice frames sit at source y 0 (plain), 17 (hover) and 34 (current); the current mode
    // wins over hover.
    if (static_cast<float>(index) == dialog->mainMode()) {
        context->setFontColor(*getDCOColorPR(3));
        y = 17;
    } else if ((state & kZMStateHover) != 0) {
        context->setFontColor(*getDCOColorMO(3));
        y = 34;
    } else {
        context->setFontColor(*getDCOColor(3));
    }
    CBitmap* dice = nullptr;
    if (dialog->editor != nullptr && index >= 0 && index < kNumMainRndModes)
        dice = dialog->editor->getBmp(kDiceFirstBitmap + index);
    if (dice != nullptr)
        dice->draw(context, CRect(row.left + 10, row.top, row.left + 27, row.top + 17), CPoint(0, y));
    if (text != nullptr) {
        // The rows are drawn in the editor's standard font at the body's size.
        if (dialog->editor != nullptr)
            context->setFont(dialog->editor->getFont(1), 18);
        // Names start at the row's left plus 23 plus the icon width, with 17 assumed when no dice
        // bitmap is found, so names stay aligned; a 17-wide dice puts the text at left + 40.
        const CCoord iconWidth = dice != nullptr ? dice->getWidth() : 17;
        context->drawString(text, CRect(row.left + 23 + iconWidth, row.top - 3, row.right, row.top + 14), kLeftText);
    }
}

void ZMRndDialog::entryDrawMonophonic(CDrawContext* context, CRect& rect, bool pressed, bool hovered,
                                      ZMButtonStepcairn* button, void* dialogData) {
    (void)button;
    auto* dialog = static_cast<ZMRndDialog*>(dialogData);
    if (context == nullptr || dialog == nullptr || dialog->editor == nullptr)
        return;
    const float mono =
        dialog->client != nullptr ? dialog->client->engine.monophonicMode.load(std::memory_order_relaxed) : 0.f;
    // Any stored value below 1 counts as off.
    const int on = mono >= 1.f ? 1 : 0;
    if (CBitmap* box = dialog->editor->getBmp(kCheckboxBitmap)) {
        // The source y adds 17 when the switch is on, plus 0, 34 or 68 for plain, hovered or
        // pressed; on and hovered gives 17 + 34 = 51.
        const CCoord y = on * 17 + (pressed ? 68 : hovered ? 34 : 0);
        box->draw(context, CRect(rect.left, rect.top + 3, rect.left + 17, rect.top + 20), CPoint(0, y));
    }
    context->setFont(dialog->editor->getFont(1), 18);
    context->setFontColor(pressed ? *getDCOColorPR(3) : hovered ? *getDCOColorMO(3) : *getDCOColor(3));
    context->drawString("Monophonic Mode", CRect(rect.left + 30, rect.top, rect.right, rect.top + 20), kLeftText);
}
