/*
 * A value control drawn as one frame of a film strip, a handle sliding along a track, a plain
 * native wheel, or, with no bitmap, a box showing the number; an overlay bitmap can mark a second
 * value on top. The shown value is the control's own value or the fraction of a bound external
 * float, which update copies in each tick except while dragging. Mouse, wheel and menu handlers
 * change the value, pass it to the listener through report, and can wrap changes in beginEdit and
 * endEdit and raise or lower a touch flag. Info show and hide times are stamped from the frame's
 * clock.
 */
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"

#include <atomic>
#include <algorithm>
#include <cstdio>

using zmwidget::clampf;
using zmwidget::truncToInt;

namespace {

// The float a bound value points to, read whole: the audio thread may
// write it (a program-slot load sets parameter values) while the editor
// polls it.
inline float boundValue(const float* value) {
    return std::atomic_ref<float>(*const_cast<float*>(value)).load(std::memory_order_relaxed);
}

// The part of dest inside clip, and the source offset moved by what was cut.
bool clipped(const CRect& dest, const CRect* clip, CRect& out, CPoint& offset) {
    out = dest;
    if (clip == nullptr) {
        return true;
    }
    out.bound(*clip);
    if (out.isEmpty()) {
        return false;
    }
    offset.x += out.left - dest.left;
    offset.y += out.top - dest.top;
    return true;
}

}  // namespace

ZMKnob::ZMKnob(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* bitmap, int framePitch,
               int frameCount, float dragSensitivity)
    : ZMControl(size, listener, tag, frame),
      frameBitmap(bitmap),
      framePitch(framePitch),
      frameCount(frameCount),
      dragSensitivity(dragSensitivity) {
    // The range is 0 to 1 with 0.5 as the default.
    controlType = kZMKnobControl;
    setMin(0.f);
    setMax(1.f);
    setDefaultValue(0.5f);
}

std::int64_t ZMKnob::clock() const {
    // Without a frame both the clock and the hide delay read 0.
    return frame != nullptr ? frame->frameClock : 0;
}

std::int64_t ZMKnob::hideDelay() const {
    return frame != nullptr ? frame->infoHideDelay : 0;
}

float ZMKnob::shownFraction() const {
    return externalValue != nullptr ? zmwidget::rangeFraction(boundValue(externalValue), externalMin, externalMax)
                                    : getValue();
}

int ZMKnob::frameIndex() const {
    // No frames means frame 0.
    if (frameCount <= 0) {
        return 0;
    }
    const double c = shownFraction();
    // With equal bands each frame gets an equal share of the range: 10 frames and 0.95 give frame
    // 9, while the default mapping gives trunc(9 * 0.95) = 8 and reaches the last frame only at
    // 1.0.
    const int index =
        equalBands ? std::min(truncToInt(frameCount * c), frameCount - 1) : truncToInt((frameCount - 1) * c);
    // A value outside its range shows the end frame rather than a spot
    // beside the strip.
    return std::clamp(index, 0, frameCount - 1);
}

void ZMKnob::drawWithMode(CBitmap* bitmap, CDrawContext* context, const CRect& dest, const CPoint& offset) {
    switch (drawMode) {
    // Mode 1 uses the low byte of alpha, mode 2 draws transparent, any other mode draws plainly.
    case 1:
        bitmap->drawAlphaBlend(context, dest, offset, static_cast<unsigned char>(alpha & 0xFF));
        break;
    case 2:
        bitmap->drawTransparent(context, dest, offset);
        break;
    default:
        bitmap->draw(context, dest, offset);
        break;
    }
}

bool ZMKnob::overlayAllowed(float& v) const {
    // Needs an overlay bitmap, an overlay value and a non-zero orientation, plus an effect whose
    // overlay switch exists and is not exactly 1.
    if (overlayBitmap == nullptr || overlayValue == nullptr || orientation == 0) {
        return false;
    }
    const ZMPluginBase* effect = frame != nullptr ? frame->frameEffect : nullptr;
    if (effect == nullptr || effect->knobOverlaySwitch == nullptr || *effect->knobOverlaySwitch == 1.f) {
        return false;
    }
    v = *overlayValue;
    // A negative overlay value, or one equal to the shown fraction, hides the overlay; v is
    // written even then.
    return v >= 0.f && v != shownFraction();
}

void ZMKnob::drawNativeWheel(CDrawContext* context, const CRect& rect) {
    context->setFillColor(kBlackCColor);
    context->drawRect(rect, kDrawFilledAndStroked);
    context->setFillColor(kWhiteCColor);
    // A black box with a white bar 5 pixels tall whose bottom rises with the value: height 105 and
    // value 0.5 give k 50, so the bar spans bottom - 55 to bottom - 50. The value is taken as a 0
    // to 1 fraction.
    const CCoord k = truncToInt(static_cast<double>(rect.height() - 5) * getValue());
    context->drawRect(CRect(rect.left, rect.bottom - 5 - k, rect.right, rect.bottom - k), kDrawFilledAndStroked);
}

void ZMKnob::drawPicture(CDrawContext* context, const CRect* clip) {
    if (context == nullptr || !isVisible() || hidden) {
        return;
    }
    if (style == 1) {
        drawNativeWheel(context, size);
        return;
    }
    const float c = shownFraction();
    CRect dest;
    CPoint offset;
    // The background comes first, clipped like the knob.
    if (backgroundBitmap != nullptr && clipped(size, clip, dest, offset)) {
        backgroundBitmap->draw(context, dest, offset);
    }
    if (frameBitmap != nullptr) {
        // Handle mode 2 draws the bitmap once, at its own size, at a spot along the track set by
        // c.
        if (handleMode == 2) {
            // A late-loading bitmap is loaded now so that its width and height are known.
            if (frameBitmap->getLateFlag() != 0 && !frameBitmap->isLoaded()) {
                frameBitmap->forceLoad();
            }
            const CCoord w = frameBitmap->getWidth(), h = frameBitmap->getHeight();
            CRect handle = size;
            if (orientation == 2) {
                // Vertical handles are inverted so 1 is at the top: height 200, handle 20 and c
                // 0.25 put the handle's top 135 pixels down. Other orientations use the whole
                // rect.
                const CCoord t = size.top + truncToInt((1.0 - c) * static_cast<double>(size.height() - h));
                handle = CRect(size.left, t, size.left + w, t + h);
            } else if (orientation == 1) {
                const CCoord l = size.left + truncToInt(static_cast<double>(size.width() - w) * c);
                handle = CRect(l, size.top, l + w, size.top + h);
            }
            // The background's clip may have moved offset, so the handle starts from zero.
            offset = CPoint(0, 0);
            if (clipped(handle, clip, dest, offset)) {
                // With a clip the draw mode decides how to draw; a full draw follows the
                // transparency flag instead.
                if (clip != nullptr) {
                    drawWithMode(frameBitmap, context, dest, offset);
                } else if (getTransparency()) {
                    frameBitmap->drawTransparent(context, dest, offset);
                } else {
                    frameBitmap->draw(context, dest, offset);
                }
            }
        } else {
            // Frame 7 with pitch 50 reads from 350 pixels into the strip.
            const CCoord o = static_cast<CCoord>(frameIndex()) * framePitch;
            offset = horizontalStrip ? CPoint(o, 0) : CPoint(0, o);
            if (clipped(size, clip, dest, offset)) {
                if (clip != nullptr) {
                    drawWithMode(frameBitmap, context, dest, offset);
                } else if (getTransparency()) {
                    frameBitmap->drawTransparent(context, dest, offset);
                } else {
                    frameBitmap->draw(context, dest, offset);
                }
            }
        }
    } else {
        context->setFillColor(kWhiteCColor);
        context->drawRect(size, kDrawFilled);
        char t[64];
        // A bound knob shows the raw external float, not its fraction, so 0.456 appears as "0.46".
        std::snprintf(t, sizeof t, "%2.2f",
                      static_cast<double>(externalValue != nullptr ? boundValue(externalValue) : c));
        context->setFont(font, fontSize);
        context->setFontColor(kBlackCColor);
        context->drawString(t, size, kCenterText);
    }
    float v = 0.f;
    if (overlayAllowed(v)) {
        // Stored so update does not mark the knob dirty again for the same value.
        lastOverlayValue = v;
        if (overlayBitmap->getLateFlag() != 0 && !overlayBitmap->isLoaded()) {
            overlayBitmap->forceLoad();
        }
        const CCoord w = overlayBitmap->getWidth(), h = overlayBitmap->getHeight();
        if (orientation == 1) {
            const CCoord l = size.left + truncToInt(static_cast<double>(size.width() - w) * v);
            drawWithMode(overlayBitmap, context, CRect(l, size.top, l + w, size.bottom), CPoint(0, 0));
        } else if (orientation == 2) {
            // Unlike the handle, the vertical overlay is not inverted: v of 1 puts it at the
            // bottom.
            const CCoord t = size.top + truncToInt(static_cast<double>(size.height() - h) * v);
            drawWithMode(overlayBitmap, context, CRect(size.left, t, size.right, t + h), CPoint(0, 0));
        } else if (orientation == 3) {
            // Orientation 3 picks a frame of the overlay strip, stepped downward by framePitch.
            const int index =
                std::clamp(truncToInt((frameCount - 1) * static_cast<double>(v)), 0, std::max(0, frameCount - 1));
            drawWithMode(overlayBitmap, context, size, CPoint(0, static_cast<CCoord>(framePitch) * index));
        }
    }
}

void ZMKnob::draw(CDrawContext* context) {
    drawPicture(context, nullptr);
}

void ZMKnob::drawRect(CDrawContext* context, const CRect& updateRect) {
    drawPicture(context, &updateRect);
}

void ZMKnob::report() {
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

float ZMKnob::pointerValue(const CPoint& where) const {
    if (dragDirection == 1) {
        // A rect with no width cannot be divided by, so the pointer only picks an end.
        if (size.width() <= 0) {
            return where.x > size.left ? 1.f : 0.f;
        }
        return clampf(static_cast<float>(where.x - size.left) / static_cast<float>(size.width()), 0.f, 1.f);
    }
    if (size.height() <= 0) {
        return where.y < size.top ? 1.f : 0.f;
    }
    // Vertical is inverted: height 100 and a pointer 25 pixels below the top give 0.75.
    return clampf(1.f - static_cast<float>(where.y - size.top) / static_cast<float>(size.height()), 0.f, 1.f);
}

CMouseEventResult ZMKnob::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible()) {
        return kMouseEventNotHandled;
    }
    // Right click or the Apple modifier opens the menu; a negative menuId uses the tag as its ID.
    // The info hide is scheduled and no drag starts.
    if ((buttons & (kRButton | kApple)) != 0 && menu != nullptr) {
        menu->setVisible(true);
        const long id = menuId < 0 ? getTag() : static_cast<long>(menuId);
        menu->setAdditionalID(id);
        menu->setAdditionalIDOffset(0);
        CRect area = size;
        menu->showModal(kZMModalCloseOutside, menuAtPoint ? &where : nullptr, id, &area, true);
        setDirty(true);
        hideInfoAt = clock() + hideDelay();
        dragging = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    ZMBeginEdit();
    // Control-click resets to the default in either mode; double-click resets only in relative
    // mode.
    const bool doubleClickResets = (buttons & kDoubleClick) != 0 && !absoluteMode();
    if ((buttons & kControl) != 0 || doubleClickResets) {
        if (sendBeginEnd) {
            beginEdit();
        }
        setValue(getDefaultValue());
        // The flag is raised and lowered around the reset with a report at each step, so the
        // listener sees a touch, then a release, both carrying the default value.
        if (touchFlag != nullptr) {
            *touchFlag = 1.f;
            report();
            *touchFlag = 0.f;
            report();
        } else {
            report();
        }
        if (sendBeginEnd) {
            endEdit();
        }
        hideInfoAt = clock() + hideDelay();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    showInfo();
    dragging = true;
    lastMouse = where;
    if (touchFlag != nullptr) {
        *touchFlag = 1.f;
        report();
    }
    if (sendBeginEnd) {
        beginEdit();
    }
    // In absolute mode the press itself jumps to the pointer.
    if (absoluteMode()) {
        setValue(pointerValue(where));
        report();
        setDirty(true);
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMKnob::onMouseMoved(CPoint& where, const long& buttons) {
    if ((buttons & (kLButton | kRButton)) == 0 || !dragging) {
        return kMouseEventNotHandled;
    }
    if (absoluteMode()) {
        setValue(pointerValue(where));
    } else {
        // Relative drag works from the last point; screen y grows down and the unit is negative,
        // so up raises the value. Direction 2 lets both up and right raise it; an unknown
        // direction changes nothing but still reports. Up 20 pixels at sensitivity 1 adds 0.2.
        const CCoord dx = where.x - lastMouse.x, dy = where.y - lastMouse.y;
        lastMouse = where;
        CCoord step = 0;
        switch (dragDirection) {
        case 0:
            step = dy;
            break;
        case 1:
            step = -dx;
            break;
        case 2:
            step = dy - dx;
            break;
        default:
            break;
        }
        const float unit = (buttons & kShift) != 0 ? -0.0005f : -0.01f;
        setValue(getValue() + static_cast<float>(step) * dragSensitivity * unit);
    }
    // Clamped in both modes, since pointerValue's 0 to 1 need not match min and max.
    setValue(clampf(getValue(), getMin(), getMax()));
    report();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMKnob::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    hideInfoAt = clock() + hideDelay();
    dragging = false;
    // A spring-back knob returns to 0.5; only a knob without spring-back lowers the touch flag
    // here.
    if (springBack) {
        setValue(0.5f);
        report();
    } else if (touchFlag != nullptr) {
        *touchFlag = 0.f;
        report();
    }
    if (sendBeginEnd) {
        endEdit();
    }
    setDirty(true);
    return kMouseEventHandled;
}

bool ZMKnob::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    if (!isVisible() || springBack) {
        return false;
    }
    // These products are 0.0055 per wheel unit with Shift and 0.0175 without; spring-back knobs
    // ignore the wheel.
    const float step = (buttons & kShift) != 0 ? -0.05f * -0.11f : -0.05f * -0.35f;
    setValue(clampf(getValue() + distance * step, getMin(), getMax()));
    // The flag stays raised until update sees the clock pass touchReleaseAt; update then lowers it
    // without a report.
    if (wheelTouchTime != 0 && touchFlag != nullptr) {
        *touchFlag = 1.f;
        touchReleaseAt = clock() + wheelTouchTime;
    }
    if (sendBeginEnd) {
        beginEdit();
    }
    report();
    if (sendBeginEnd) {
        endEdit();
    }
    setDirty(true);
    return true;
}

CMouseEventResult ZMKnob::onMouseEntered(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    if (frame != nullptr && !frame->suppressInfo) {
        // Schedules the info show unless the frame suppresses info; -1 cancels a pending hide.
        showInfoAt = clock() + frame->infoShowDelay;
    }
    hideInfoAt = -1;
    return kMouseEventHandled;
}

CMouseEventResult ZMKnob::onMouseExited(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    // A drag that leaves the knob keeps its info until release, which schedules the hide.
    if (!dragging) {
        hideInfoAt = clock() + hideDelay();
    }
    showInfoAt = -1;
    return kMouseEventHandled;
}

CRect ZMKnob::getSizeDirect() const {
    CRect r = size;
    // Includes the info controls, so a redraw of this size also covers them.
    for (const ZMControl* info : mouseOverControls) {
        r.unite(info->getSizeDirect());
    }
    return r;
}

void ZMKnob::update(CDrawContext* context) {
    if (isVisible()) {
        // Not while dragging, so the bound value cannot undo the drag in progress.
        if (externalValue != nullptr && !dragging) {
            const float c = shownFraction();
            if (c != getValue()) {
                setValue(c);
                setDirty(true);
            }
        }
        if (overlayBitmap != nullptr && orientation != 0 && overlayValue != nullptr
            && *overlayValue != lastOverlayValue) {
            lastOverlayValue = *overlayValue;
            setDirty(true);
        }
        // -1 means no release is pending; the release happens on the first tick after the time has
        // passed.
        if (touchReleaseAt != -1 && !dragging && clock() > touchReleaseAt) {
            touchReleaseAt = -1;
            if (touchFlag != nullptr && *touchFlag != 0.f) {
                *touchFlag = 0.f;
            }
        }
    }
    ZMControl::update(context);
}
