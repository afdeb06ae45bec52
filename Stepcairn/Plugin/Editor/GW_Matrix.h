#pragma once
// The pop-up in which the user picks the object of one step: for the Slice
// lane one of 16 slices, a random slice or delete; for the other lanes one
// of 20 presets, four user slots, random, tie or delete. A step view owns
// one per lane, prepares it with the step's object, shows it as the frame's
// modal view and hears the chosen value through valueChanged. While open it
// names the entry under the mouse; closing remembers its corner in the
// preferences.
//
// Threads: main thread.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

class ZMButtonStepcairn;
class ZMContainerMover;
class ZMDisplay;
class ZMImage;
class ZMUniClientEditor;

class GW_Matrix : public ZMViewContainer, public CControlListener {
public:
    enum Tag : int {
        kTagMover = 0,
        kTagBackground = 1,
        kTagSelection = 2,
        kTagHover = 3,
        kTagClose = 4,
        kTagName = 5,
    };
    // Sizes of the Slice lane's matrix and of the others'.
    static constexpr int kSliceWidth = 204, kSliceHeight = 276;
    static constexpr int kOtherWidth = 245, kOtherHeight = 329;
    // The value a choice of the other lanes' delete entry reports.
    static constexpr int kDeleteValue = 27;

    // [main] Builds the children with the editor's pictures (found through
    // the frame; none without an editor).
    GW_Matrix(CRect size, CControlListener* listener, int tag, ZMFrame* frame, int lane);

    // [main] Readies the matrix for a step whose object (value - 1) is object:
    // the selection mark on that entry, the editor's darkening overlay shown.
    // An object outside the lane's entries (off, or a loaded value out of
    // range) shows no mark.
    void doPrepare(int object, int step);

    // [main] Children first; otherwise a click on an entry reports its value
    // and closes the matrix. Reported as not handled.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] The entry under the mouse: hover mark and name.
    void update(CDrawContext* context) override;
    // [main] Hides the overlay, stores the corner, gives the modal state back
    // and leaves the frame (the step view keeps owning the matrix).
    void looseFocus() override;
    // [main] The close button closes.
    void valueChanged(CControl* control) override;
    // [main] The rectangle less 14 pixels on the left and on the right.
    CRect getSizeForClose() const override;

    // [main] The first entry of the lane's table holding the point (frame
    // coordinates); -1 none.
    int entryAt(const CPoint& where) const;
    // [main] The value choosing entry k reports.
    int valueOfEntry(int k) const;
    // [main] The hover name of entry k (with the FX type of an FX lane's
    // user slot).
    std::string entryName(int k) const;

    int selected = -1;
    int lane;
    ZMImage* selectionImage = nullptr;
    ZMImage* hoverImage = nullptr;
    ZMImage* backgroundImage = nullptr;
    ZMUniClientEditor* editor = nullptr;
    ZMDisplay* nameDisplay = nullptr;
    ZMButtonStepcairn* closeButton = nullptr;
    ZMContainerMover* mover = nullptr;
    float selectionFrame = 0.f;
    float hoverFrame = 0.f;  // frame offset of the hover mark
    int step = -1;
    int hovered = -1;
    bool slice;

private:
    CBitmap* bmp(int id) const;
    int entries() const;
    CRect entryRect(int k) const;
    void placeChild(ZMControl* child, const CRect& at, CCoord w, CCoord h);
    void placeMark(ZMImage* mark, const CRect& at, CCoord w, CCoord h, CBitmap* picture, CCoord sourceY);
};
