#pragma once
// What the step grid needs of the user-edit panel, the view that edits the
// four user slots of one lane: its lane, the slot it last showed per lane,
// the cover picture's frame, setupCustom, and the three children the grid
// places beside the lane's row (close button, flap, cover).
//
// Threads: main thread.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

class ZMUserEditPanel : public ZMViewContainer {
public:
    enum Tag : int { kTagClose = 10010, kTagFlap = 10025, kTagCover = 10026 };
    static constexpr int kUserLanes = 5;

    using ZMViewContainer::ZMViewContainer;

    // [main] Shows user slot slot (0 to 3) of the panel's lane.
    virtual void setupCustom(float slot, bool force) = 0;

    float lastSlot[kUserLanes] = {0.f, 0.f, 0.f, 0.f, 0.f};  // slot last shown per lane index
    float coverFrame = 0.f;                                  // source offset of the cover picture
    int lane = 0;                                            // lane index u: lane - 1
};
