#pragma once
// Pieces that show, hide or move other controls: a hover area that switches
// layers of the shared layer mask while the pointer is over it, and a mover
// that slides a group of controls by a share of a distance and shows or
// hides them together.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>
#include <vector>

class ZMLayerChangeControl : public ZMControl {
public:
    // [main] No masks, layers 0 to 0, enabled.
    ZMLayerChangeControl(CRect size, CControlListener* listener, int tag, ZMFrame* frame);

    // [main] Only while visible, enabled, no mouse button held and a shared
    // layer mask is set: layers firstLayer to lastLayer (none above 127) take
    // their bits from the enter (exit: leave) mask, then the whole frame
    // redraws. No hover information.
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    // Eight words: the 128-bit enter mask, then the leave mask; not owned.
    const std::uint32_t* layerMasks = nullptr;
    unsigned int firstLayer = 0;
    unsigned int lastLayer = 0;
    bool enabled = true;

private:
    void applyMask(const std::uint32_t* mask);
};

// One control of a mover: where it sits when the move factors are 0.
struct ZMCtrlPos {
    ZMControl* control = nullptr;
    std::int64_t homeX = 0;
    std::int64_t homeY = 0;
    bool shown = true;
};

class ZMControlMover {
public:
    // [main] Factors 0, visibility 1, offsets 0, mode 0.
    ZMControlMover() = default;

    // [main] Adds a control (not owned; it must outlive the mover) at its
    // present place: its offsets inside a framework container, else its
    // left and top. Visibility 0 hides it at once.
    void addControl(ZMControl* control);
    // [main] The full move distance in pixels.
    void setOffset(int x, int y);
    // [main] New factors place every control at home + offset x factor
    // (truncated); v of 0 or more sets the visibility: above 0 shows every
    // hidden control, 0 hides every shown one. A negative v leaves it.
    void checkUpdate(float x, float y, float v);
    // [main] The visibility alone; 0 or less hides.
    void checkUpdateVisiblityOnly(float v);
    // [main] Places every control again and re-applies the visibility.
    void forceUpdate();

    float moveX = 0.f;
    float moveY = 0.f;
    float visibility = 1.f;
    std::vector<ZMCtrlPos> controls;
    float offsetX = 0.f;
    float offsetY = 0.f;
    int mode = 0;  // 1: every moved or hidden control redraws the whole frame

private:
    void placeAll();
    void applyVisibility(bool show);
    void frameDirty(ZMControl* control) const;
};
