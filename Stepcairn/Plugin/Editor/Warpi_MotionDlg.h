#pragma once
// The motion picker: a small in-frame dialog with one entry per motion mode
// (20 curves, the static value, the envelope follower, stepped random). A
// parameter row prepares it for its mode and lane, shows it modally and
// listens to it; a click on an entry reports the entry's mode as the
// picker's value and closes it. The entry under the pointer is named.
//
// Also the motion-name tables the picker and the rows show.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include <string>
#include <vector>

class ZMDisplay;
class ZMImage;
class ZMUniClientEditor;
class ZMButtonStepcairn;

// Entry k: 0 to 19 motion curve k + 1, 20 the static value, 21 the envelope
// follower, 22 stepped random.
constexpr int kNumMotionEntries = 23;
// Hit rectangles of the entries, relative to the picker, edges inclusive.
extern const CRect s_EntryRects[kNumMotionEntries];
// Names of the entries, by entry.
extern const std::vector<std::string> s_InfoStripesMotion;
// Names of the modes, by mode: "Default", "Motion 1" ... "Motion 20",
// "Env Follower", "Random".
extern const std::vector<std::string> s_MotionsStr;

class Warpi_MotionDlg : public ZMViewContainer, public CControlListener {
public:
    enum Tag : int {
        kTagMover = 0,
        kTagIcons = 1,
        kTagSelection = 2,
        kTagHover = 3,
        kTagClose = 4,
        kTagName = 5,
    };

    // [main]
    Warpi_MotionDlg(CRect size, CControlListener* listener, int tag, ZMFrame* frame, int lane);

    // [main] Readies the picker for mode and lane: the darkening overlay,
    // the lane's icons and the selection mark on the mode's entry. extra is
    // kept and has no effect.
    void doPrepare(int mode, int extra, int lane);
    // [main] Children first; then a click on an entry reports its mode and
    // closes the picker (the click is answered as not handled). A click
    // between entries does nothing.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] While visible: the hover mark and the name of the entry under
    // the pointer.
    void update(CDrawContext* context) override;
    // [main] The close button closes the picker.
    void valueChanged(CControl* control) override;

    // [main] The name shown for a mode, as the rows' motion buttons show
    // it; name is left as it was for a mode outside 0 to 22.
    static void getMotionName(unsigned mode, std::string& name);
    // [main] The entry of a point relative to the picker; -1 none.
    static int entryAt(const CPoint& relative);
    // [main] The mode of entry k.
    static int entryMode(int entry);
    // [main] The entry of a mode.
    static int modeEntry(int mode);
    // [main] Moves the hover mark to an entry (-1 hides it).
    void setHovered(int entry);

    int mode = -1;
    int lane;
    ZMImage* selection = nullptr;
    ZMImage* hover = nullptr;
    ZMImage* icons = nullptr;
    ZMUniClientEditor* editor = nullptr;
    ZMDisplay* nameDisplay = nullptr;
    ZMButtonStepcairn* closeButton = nullptr;
    float selectionFrame = 0.f;
    float backgroundFrame = 400.f;
    float selectionSource = 0.f;  // frame offset of the selection mark (37 x mode - 1, or 37 x lane)
    float hoverSource = 0.f;
    int extra = 0;
    int hovered = -1;
};
