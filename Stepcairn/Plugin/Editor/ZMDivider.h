#pragma once
// A divider line of the editor's dialogs: whole tiles of its background
// picture side by side from its left edge, never a partial tile.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMDivider : public ZMControl {
public:
    // [main] The background picture is the tile.
    ZMDivider(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* tile);
    ~ZMDivider() override = default;

    // [main] Tiles at left, left + w, ... while a tile ends left of the right
    // edge; a tile without width (a picture that did not load) draws nothing.
    void draw(CDrawContext* context) override;
};
