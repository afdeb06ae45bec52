#pragma once
// The header's random-mode pop-up: the six main random modes with their
// dice, a divider and the "Monophonic Mode" switch. A click on another mode
// makes it the main mode; a click on the current mode randomises all six
// lanes as one undo step. The header shows it modally (closing on a release
// outside it, which it is asked about first) and owns it.
//
// Threads: main thread only.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/GUI/Lists/ZMListView.h"

class ZMButtonStepcairn;
class ZMDivider;
class ZMUniClient;
class ZMUniClientEditor;

class ZMRndDialog : public ZMViewContainer, public CControlListener {
public:
    enum Tag : int { kTagModeList = 0, kTagDivider = 1, kTagMonophonic = 2 };

    // [main] Builds the dialog and its children; the frame's editor gives
    // the pictures, the background and the plug-in object.
    ZMRndDialog(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    ~ZMRndDialog() override = default;

    // [main] A release outside the dialog: a header control other than the
    // opener keeps the dialog open and gets the release (false); the opener
    // (its press is dropped) or anything else closes it (true).
    bool looseFocusWanted() override;
    // [main] The mode list and the monophonic switch.
    void valueChanged(CControl* control) override;
    // [main] The monophonic switch takes the engine's value.
    void prepare();

    // [main] A mode row: its dice (current, hovered or plain frame) and name.
    static void entryDrawRandoms(CDrawContext* context, CRect& row, const char* text, int index, ZMState state,
                                 void* dialog);
    // [main] The monophonic switch: the check box of the engine's value and
    // the label.
    static void entryDrawMonophonic(CDrawContext* context, CRect& rect, bool pressed, bool hovered,
                                    ZMButtonStepcairn* button, void* dialog);

    ZMListView* modeList = nullptr;
    ZMDivider* divider = nullptr;
    ZMUniClientEditor* editor = nullptr;
    ZMUniClient* client = nullptr;
    ZMButtonStepcairn* monophonicSwitch = nullptr;

private:
    float mainMode() const;
};
