/*
 * Draws two level meters. The bar meter keeps the fourth root of the owner's level as shownLevel
 * and draws it as one-pixel lines whose colour comes from each line's position. It asks for a
 * redraw when that root changes. The picture meter maps the square root of a shared peak-hold
 * float onto a film-strip frame, with a separate overload range above 1. It takes and clears that
 * float only when the frame would change, and lets a dropped peak fall back by a fixed step per
 * draw.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMLevelMeter.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"

#include <algorithm>
#include <cmath>

using zmwidget::truncToInt;

namespace {

// The highest level the picture meter shows (the square root of 2).
constexpr float kOverloadTop = 1.414f;
// How far the shown peak falls per redraw.
constexpr float kPeakFall = 0.055f;

std::uint8_t lowByte(long long v) {
    // Only the low byte is kept, so channel values outside 0..255 wrap: -1 gives 255.
    return static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

float ZMLevelMeter::fourthRoot(float level) {
    // NaN, infinities and non-positive levels read as 0; 0.0625 gives 0.5, half the bar.
    if (!std::isfinite(level) || level <= 0.f) {
        return 0.f;
    }
    return std::sqrt(std::sqrt(level));
}

ZMLevelMeter::ZMLevelMeter(CRect& size, CControlListener* listener, int tag, ZMFrame* frame, float* level,
                           bool horizontal)
    : ZMControl(size, listener, tag, frame),
      level(level),
      horizontal(horizontal) {}

void ZMLevelMeter::draw(CDrawContext* context) {
    // shownLevel is taken before the visibility check, so update compares against the level the
    // last draw call saw.
    shownLevel = fourthRoot(level != nullptr ? *level : 0.f);
    if (context == nullptr || !isVisible()) {
        return;
    }
    context->setFillColor(backgroundColour);
    context->drawRect(size, kDrawFilled);
    const CCoord width = size.width(), height = size.height();
    if (width <= 0 || height <= 0) {
        return;
    }
    if (horizontal) {
        const CCoord n = truncToInt(static_cast<double>(shownLevel) * static_cast<double>(width));
        for (CCoord i = 0; i < std::min(n, width); ++i) {
            // With width 100 the first column is red 254, green 253, and the last is red 155,
            // green 0.
            context->setFrameColor(CColor{lowByte(254 - i), lowByte(255 - (i + 1) * 255 / width), 0, 255});
            context->moveTo(CPoint(size.left + i, size.top));
            context->lineTo(CPoint(size.left + i, size.bottom));
        }
        return;
    }
    const CCoord y0 = truncToInt(static_cast<double>(size.bottom) - static_cast<double>(shownLevel) * height);
    if (y0 >= size.bottom) {
        return;
    }
    const CCoord n = size.bottom - y0;
    // greenStart makes the bottom row green 255: height 100 and shownLevel 0.5 give n 50,
    // greenStart 128, a top row of green 130 and a bottom row of 255.
    const CCoord greenStart = 255 - ((n * 255 / height) % 256);
    // Rows above the control (levels over 1) are left out.
    for (CCoord k = std::max<CCoord>(0, size.top - y0); k < n; ++k) {
        context->setFrameColor(CColor{lowByte(254 - k), lowByte(greenStart + (k + 1) * 255 / height), 0, 255});
        context->moveTo(CPoint(size.left, y0 + k));
        context->lineTo(CPoint(size.right, y0 + k));
    }
}

void ZMLevelMeter::update(CDrawContext* context) {
    (void)context;
    // shownLevel starts at -1, so the first visible update always asks for a draw.
    if (isVisible() && fourthRoot(level != nullptr ? *level : 0.f) != shownLevel) {
        setDirty(true);
    }
}

ZMLevelMeterPic::ZMLevelMeterPic(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* strip,
                                 unsigned int frames, float* level)
    : ZMControl(size, listener, tag, frame, strip),
      stripFrames(frames),
      unityFrame(frames),
      level(level) {
    setDirty(true);
}

float ZMLevelMeterPic::getMaxValue() {
    return level != nullptr ? *level : 0.f;
}

void ZMLevelMeterPic::resetMaxValue() {
    if (level != nullptr) {
        *level = 0.f;
    }
}

int ZMLevelMeterPic::frameOf(float s) const {
    const float unity = static_cast<float>(unityFrame);
    // Levels up to 1 spread over frames 0..unityFrame and the overload over the frames beyond it:
    // with 40 frames and unityFrame 30, 0.5 gives 15, 1.2 gives 34 and 1.414 gives 39; with
    // unityFrame equal to stripFrames, as the constructor sets it, every level from 1 up lands on
    // the last frame.
    const float over = (static_cast<float>(stripFrames) - unity) * 2.41f;
    const float position = s <= 1.f ? s * unity : unity + (s - 1.f) * over;
    // A strip of 0 frames still clamps to frame 0.
    const int last = static_cast<int>(std::max(1u, stripFrames)) - 1;
    return std::clamp(truncToInt(position), 0, last);
}

void ZMLevelMeterPic::update(CDrawContext* context) {
    (void)context;
    const float maxValue = getMaxValue();
    const float s = std::isfinite(maxValue) && maxValue > 0.f ? std::min(std::sqrt(maxValue), kOverloadTop) : 0.f;
    // Compared as the draw maps it, so a level shows whichever frame the
    // meter last drew.
    if (frameOf(s) == lastFrame) {
        return;
    }
    current = s;
    if (s > peak) {
        peak = s;
    }
    resetMaxValue();
    setDirty(true);
}

void ZMLevelMeterPic::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        return;
    }
    int index;
    if (current >= peak) {
        index = frameOf(current);
    } else {
        // The held peak falls by kPeakFall on each draw, so its speed follows how often the meter
        // redraws.
        peak = std::max(0.f, peak - kPeakFall);
        index = frameOf(peak);
    }
    // lastFrame is recorded even when no strip is drawn, so update's comparison still works.
    lastFrame = index;
    if (background == nullptr || stripFrames == 0) {
        return;
    }
    // Frames are stepped by the control's width or height, so each strip frame must be exactly the
    // control's size.
    const CPoint source = horizontal ? CPoint(index * size.width(), 0) : CPoint(0, index * size.height());
    if (getTransparency()) {
        background->drawTransparent(context, size, source);
    } else {
        background->draw(context, size, source);
    }
}
