#pragma once
// Hover information of the editor's controls whose picture is a symbol: a
// one-line text, beside the control, after the frame's hover delay. The
// texts stand in one table, by the view that holds the control and its tag.
//
// Threads: main thread.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <string>

class ZMUniClientEditor;

// Which view holds a control of the table.
enum class ZMInfoOwner { Header, Footer, LaneSelect };

struct ZMInfoTextRow {
    ZMInfoOwner owner;
    int tag;  // the control's tag; for LaneSelect the lane (1 Loop to 5 FX2)
    const char* text;
};

inline constexpr int kZMInfoTexts = 24;
extern const ZMInfoTextRow s_InfoTexts[kZMInfoTexts];

// A one-line text on a dark plate with a light rim, sized to its text.
class ZMInfoTip : public ZMControl {
public:
    // [main] Hidden; as wide as the text in font at fontSize plus margins.
    ZMInfoTip(ZMFrame* frame, const char* text, const CFontDesc* font, int fontSize);
    // [main]
    void draw(CDrawContext* context) override;
    // [main] Beside the anchor as the control base places it, then kept
    // inside the frame.
    void autoPlacement(const CRect& anchor) override;

    std::string text;
    const CFontDesc* font;
    int fontSize;
};

// [main] Gives every control of the table a tip (added to the frame, which
// owns it); controls the editor lacks are skipped. Call once the header,
// grid and footer are in the frame.
void zmAttachInfoTips(ZMUniClientEditor& editor);
