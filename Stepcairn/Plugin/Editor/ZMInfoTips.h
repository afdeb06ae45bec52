#pragma once
// Hover information of the editor's controls whose picture is a symbol: a
// one-line text beside the control, after the frame's hover delay. The
// texts stand in one table, by the view that holds the control and its tag.
//
// Threads: main thread.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <string>
#include <vector>

class ZMUniClientEditor;

// Which view holds a control of the table, and what the row's tag means.
enum class ZMInfoOwner {
    Header,        // the control's tag in the header
    Footer,        // the control's tag among the footer controls
    LaneSelect,    // the lane (1 Loop to 5 FX2) of a lane-select button of the step grid
    LaneDice,      // the lane (0 Slice to 5 FX2) of a dice button of the step grid
    LaneLevel,     // the lane (0 Slice to 5 FX2) of a level mini fader of the step grid
    Panel,         // the control's tag in the user-edit panel
    ParameterRow,  // the control's tag in each of the user-edit panel's parameter rows
    Settings,      // the control's tag in the settings dialog
    Picker,        // the control's tag in the motion picker
    Matrix,        // the control's tag in each lane's step value matrix
};

struct ZMInfoTextRow {
    ZMInfoOwner owner;
    int tag;
    const char* text;
};

inline constexpr int kZMInfoTexts = 43;
extern const ZMInfoTextRow s_InfoTexts[kZMInfoTexts];

// [main] The editor's controls a row of the table describes (one, or one a
// row or lane for ParameterRow and Matrix); none for views the editor lacks.
std::vector<ZMControl*> zmInfoControls(ZMUniClientEditor& editor, const ZMInfoTextRow& row);

// A one-line text on a dark plate with a light rim, sized to its text.
class ZMInfoTip : public ZMControl {
public:
    // [main] Hidden; as wide as the text in font at fontSize plus margins.
    ZMInfoTip(ZMFrame* frame, const char* text, const CFontDesc* font, int fontSize);
    // [main]
    void draw(CDrawContext* context) override;
    // [main] Below the anchor, or above it when the frame has no room below,
    // centred on it and kept inside the frame: never over the control it
    // describes nor over what stands beside that control.
    void autoPlacement(const CRect& anchor) override;

    std::string text;
    const CFontDesc* font;
    int fontSize;
};

// [main] Gives every control of the table a tip (added to the frame, which
// owns it); controls the editor lacks are skipped. Call once the header,
// grid, footer, user-edit panel and dialogs are built.
void zmAttachInfoTips(ZMUniClientEditor& editor);
