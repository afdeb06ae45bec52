/*
 * Two controls that change other controls. ZMLayerChangeControl copies a range of bits from an
 * enter or a leave mask into the shared layer mask as the pointer enters or leaves it, then asks
 * the whole frame to redraw. ZMControlMover records each control's home position in addControl. On
 * checkUpdate or forceUpdate it places every control at home plus offset times factor, and shows
 * or hides the group by the visibility value.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMMovers.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr unsigned kLayerCount = 128;
// Any held button, the middle one included, blocks a layer switch.
constexpr long kMouseButtons = kLButton | kMButton | kRButton;

// The whole editor redraws at the next idle tick.
void redrawWholeFrame(ZMFrame* frame) {
    if (frame != nullptr) {
        frame->setDirty(true);
        frame->redrawAll = true;
    }
}

// A move in whole pixels, truncated toward zero; a move that is not finite
// or leaves the 32-bit range stays within it.
std::int32_t pixels(float distance) {
    constexpr float kLimit = 2147483520.f;  // the largest float below 2^31
    if (std::isnan(distance)) {
        return 0;
    }
    if (distance <= -kLimit) {
        return INT32_MIN;
    }
    // The value is truncated toward zero: 49.9 gives 49, and -0.7 gives 0.
    return distance < kLimit ? static_cast<std::int32_t>(distance) : INT32_MAX;
}

// 32-bit sum, wrapping as the positions are kept.
std::int32_t wrappedSum(std::int64_t home, std::int32_t move) {
    // The sum is done in unsigned arithmetic, so an overflow wraps modulo 2^32 instead of being
    // undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(home) + static_cast<std::uint32_t>(move));
}

}  // namespace

// ---- ZMLayerChangeControl.

ZMLayerChangeControl::ZMLayerChangeControl(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

void ZMLayerChangeControl::applyMask(const std::uint32_t* mask) {
    if (!isVisible() || !enabled || layerMask == nullptr || mask == nullptr) {
        return;
    }
    if (frame != nullptr && (frame->getCurrentMouseButtons() & kMouseButtons) != 0) {
        return;
    }
    for (unsigned n = firstLayer; n <= lastLayer && n < kLayerCount; ++n) {
        const std::uint32_t bit = 1u << (n % 32);
        // Layer n is bit n % 32 of word n / 32, so layer 40 is bit 8 of word 1. Only the bits from
        // firstLayer to lastLayer change.
        layerMask[n / 32] = (layerMask[n / 32] & ~bit) | (mask[n / 32] & bit);
    }
    redrawWholeFrame(frame);
}

CMouseEventResult ZMLayerChangeControl::onMouseEntered(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    applyMask(layerMasks);
    return kMouseEventHandled;
}

CMouseEventResult ZMLayerChangeControl::onMouseExited(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    // The leave mask begins four words after the enter mask.
    applyMask(layerMasks != nullptr ? layerMasks + 4 : nullptr);
    return kMouseEventHandled;
}

// ---- ZMControlMover.

void ZMControlMover::addControl(ZMControl* control) {
    if (control == nullptr) {
        return;
    }
    ZMCtrlPos record{control, control->getViewSize().left, control->getViewSize().top, true};
    auto* container = dynamic_cast<ZMViewContainer*>(control->getParentView());
    // Inside a framework container the home is the position relative to that container, or 0,0
    // when the lookup fails.
    if (container != nullptr && container->isTypeOf("ZMVC")) {
        int x = 0, y = 0;
        if (!container->getRelativeCtrlPos(control, x, y)) {
            x = y = 0;
        }
        record.homeX = x;
        record.homeY = y;
    }
    controls.push_back(record);
    // A group that is already hidden keeps a newly added control hidden too.
    if (visibility == 0.f) {
        control->setVisible(false);
        controls.back().shown = false;
    }
}

void ZMControlMover::setOffset(int x, int y) {
    offsetX = static_cast<float>(x);
    offsetY = static_cast<float>(y);
}

void ZMControlMover::frameDirty(ZMControl* control) const {
    if (mode == 1) {
        redrawWholeFrame(control->getZMFrame());
    }
}

void ZMControlMover::placeAll() {
    const std::int32_t dx = pixels(offsetX * moveX);
    const std::int32_t dy = pixels(offsetY * moveY);
    for (ZMCtrlPos& c : controls) {
        const CRect& now = c.control->getViewSize();
        const std::int32_t x = wrappedSum(c.homeX, dx);
        const std::int32_t y = wrappedSum(c.homeY, dy);
        // The size is kept and only the top-left corner moves.
        c.control->setViewAndMouseSizeVCAware(CRect(x, y, x + now.width(), y + now.height()));
        frameDirty(c.control);
    }
}

void ZMControlMover::applyVisibility(bool show) {
    for (ZMCtrlPos& c : controls) {
        // Shown is recorded for every control, but only hiding asks for a frame redraw.
        if (show && !c.control->visibleFlag) {
            c.control->setVisible(true);
        } else if (!show && c.control->visibleFlag) {
            c.control->setVisible(false);
            frameDirty(c.control);
        }
        c.shown = show;
    }
}

void ZMControlMover::checkUpdate(float x, float y, float v) {
    // Controls are placed again only when a factor changes, so setOffset alone moves nothing until
    // forceUpdate or new factors.
    if (x != moveX || y != moveY) {
        moveX = x;
        moveY = y;
        placeAll();
    }
    if (v >= 0.f) {
        visibility = v;
        if (v > 0.f) {
            applyVisibility(true);
        } else {
            applyVisibility(false);
        }
    }
}

void ZMControlMover::checkUpdateVisiblityOnly(float v) {
    visibility = v;
    // A negative v also hides and is stored, after which forceUpdate leaves the visibility alone.
    applyVisibility(v > 0.f);
}

void ZMControlMover::forceUpdate() {
    placeAll();
    if (visibility >= 0.f) {
        applyVisibility(visibility > 0.f);
    }
}
