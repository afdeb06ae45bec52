/*
 * Draws a field in three layers: a background (a kit bitmap, else one frame of a film strip picked
 * from the value or a bound external float, else the nine-slice frame), then the text part, then
 * the value part that valueText formats. A float selector can show only the text (0) or only the
 * value (1). update runs each tick and pulls external text, selector, external value and filler
 * output into the display, marking it dirty when something it draws has changed. Dragging and the
 * wheel change the value within min and max and tell the listener.
 */
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"

#include "Shared/ZMLib/GUI/Controls/ZMWidgetMath.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include <algorithm>
#include <cstdio>

using zmwidget::rangeFraction;
using zmwidget::truncToInt;

namespace {

// Size of every formatting buffer; value text longer than 255 characters is cut.
constexpr std::size_t kTextBuffer = 256;

// The bitmap font's alignment for a display alignment: right is the font's 3.
unsigned fontAlignment(int alignment) {
    // Maps 2 to the font's 3 and any negative to 0, and passes other values through, so 1 stays 1.
    return alignment == 2 ? 3u : static_cast<unsigned>(alignment < 0 ? 0 : alignment);
}

// Any value other than 1 or 2, negatives included, falls back to left alignment.
CHoriTxtAlign kitAlignment(int alignment) {
    switch (alignment) {
    case 1:
        return kCenterText;
    case 2:
        return kRightText;
    default:
        return kLeftText;
    }
}

}  // namespace

// Always returns at least one line: an empty text gives one empty line, and a trailing break gives
// an empty last line. Both a real newline and the two characters backslash and n split, so either
// form between "a" and "b" gives the lines "a" and "b"; a backslash not followed by n is kept as
// text.
std::vector<std::string> splitDisplayLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.emplace_back();
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            lines.emplace_back();
            // Skips the n so it does not start the new line.
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

void ZMMultipleColoredText::draw(CRect rect, CDrawContext* context, unsigned index) const {
    if (context == nullptr || index >= entries.size()) {
        return;
    }
    // Uses the entry set's own font and size with no style, so a caller that measures text
    // afterwards must set its own font again.
    context->setFont(font, fontSize);
    // rect is a copy, so the offset never moves the caller's rectangle.
    rect.offset(offsetX, offsetY);
    context->setFontColor(entries[index].second);
    context->drawString(entries[index].first.c_str(), rect, kitAlignment(alignment));
}

ZMDisplay::ZMDisplay(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {
    controlType = kZMDisplayControl;
    fontColour = kBlackCColor;
    // Only the coloured entries get a default font here; the display's own font is not touched.
    colouredTexts.font = kNormalFont();
}

ZMDisplay::ZMDisplay(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* text, bool showValue)
    : ZMDisplay(size, listener, tag, frame) {
    // Set after delegating, since the delegated constructor leaves the member default of true.
    this->showValue = showValue;
    setstr(text);
}

// The display owns both objects, so whatever is assigned to textCondition or textFiller is deleted
// here.
ZMDisplay::~ZMDisplay() {
    delete textCondition;
    delete textFiller;
}

void ZMDisplay::setstr(const char* s) {
    // A null text leaves the current text and the dirty state as they are.
    if (s == nullptr) {
        return;
    }
    text = s;
    setDirty(true);
}

// Besides what the header lists, externalValue, showValue, prefix, suffix, format, belowText,
// nearestFrame, horizontalStrip and noNineSlice also keep their values.
void ZMDisplay::ctrlInit() {
    lineHeight = 0;
    externalText = nullptr;
    externalMax = 1.f;
    externalMin = 0.f;
    dragFactor = 1.f;
    belowThreshold = -300000.f;
    width = 3;
    precision = 3;
    framePitch = 0;
    frameCount = 0;
    lastFrameOffset = -1;
    alphaBackground = false;
    externalIsFrame = false;
    integerValue = false;
    horizontalDrag = false;
    textCutMode = 0;
    backgroundAlpha = 0;
    for (std::int32_t& m : textMargins) {
        m = 0;
    }
    alignment = 0;
    textValueSelector = nullptr;
    lastSelector = -1.f;
    // Deleting before clearing keeps the owned objects from leaking; no caller may keep using them
    // after this.
    delete textCondition;
    textCondition = nullptr;
    delete textFiller;
    textFiller = nullptr;
    fontColour = kBlackCColor;
    controlType = kZMDisplayControl;
}

void ZMDisplay::addAsterixToStringIfNotThere() {
    if (text.empty()) {
        return;
    }
    if (text.find('*') == std::string::npos) {
        text += "*";
    }
    // Marks dirty whenever the text is non-empty, even when a star was already there.
    setDirty(true);
}

float ZMDisplay::externalFraction() const {
    // Without a bound value the fraction is 0.
    return externalValue != nullptr ? rangeFraction(*externalValue, externalMin, externalMax) : 0.f;
}

CRect ZMDisplay::inset(CRect r) const {
    return CRect(r.left + textMargins[0], r.top + textMargins[1], r.right - textMargins[2], r.bottom - textMargins[3]);
}

// The first source that is set wins: the info source's text, then the plain converter with the
// prefix, then the converter with user data, then the built-in formatting. Only the built-in
// formatting adds the suffix. The below-threshold test runs after any of them, so it replaces info
// text too.
std::string ZMDisplay::valueText() {
    char out[kTextBuffer] = {0};
    const float v = getValue();
    if (infoSource != nullptr) {
        const char* info = infoSource->getInfoText();
        std::snprintf(out, sizeof out, "%s", info != nullptr ? info : "");
    } else if (stringConvert != nullptr) {
        char t[kTextBuffer] = {0};
        stringConvert(v, t);
        // Forces a terminator in case the converter filled the buffer; the converter itself must
        // stay within 256 bytes.
        t[kTextBuffer - 1] = 0;
        if (!prefix.empty()) {
            std::snprintf(out, sizeof out, "%s%s", prefix.c_str(), t);
        } else {
            std::snprintf(out, sizeof out, "%s", t);
        }
    } else if (stringConvertWithUser != nullptr) {
        stringConvertWithUser(v, out, stringConvertUser);
        out[kTextBuffer - 1] = 0;
    } else {
        if (integerValue) {
            // An integer display ignores prefix and format.
            std::snprintf(out, sizeof out, "%d", truncToInt(v));
        } else if (!prefix.empty()) {
            char f[64];
            // Width 3 and precision 3 build "%s %3.3f", so prefix "Gain" and 1.5 give "Gain
            // 1.500".
            std::snprintf(f, sizeof f, "%%s %%%d.%df", width, precision);
            std::snprintf(out, sizeof out, f, prefix.c_str(), static_cast<double>(v));
        } else if (!format.empty()) {
            // The format string must expect one double argument.
            std::snprintf(out, sizeof out, format.c_str(), static_cast<double>(v));
        } else {
            char f[64];
            // Width 3 and precision 3 give "%3.3f", so 0.25 becomes "0.250".
            std::snprintf(f, sizeof f, "%%%d.%df", width, precision);
            std::snprintf(out, sizeof out, f, static_cast<double>(v));
        }
        std::string s(out);
        s += suffix;
        if (s.size() >= kTextBuffer) {
            // Keeps text plus suffix inside the buffer: a 300-character result is cut to 255.
            s.resize(kTextBuffer - 1);
        }
        std::snprintf(out, sizeof out, "%s", s.c_str());
    }
    // A negated comparison, so NaN also counts as below; with the default -300000, a value of
    // -400000 shows belowText, which may be empty.
    if (!(v >= belowThreshold)) {
        return belowText;
    }
    return out;
}

void ZMDisplay::drawLines(CDrawContext* context, const std::string& lines, CRect rect, bool bitmapFont, int cutMode) {
    const std::vector<std::string> parts = splitDisplayLines(lines);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // Line k takes a band lineHeight tall starting k bands below rect.top: with lineHeight 14
        // the third line starts at top + 28. Bands are not clipped to rect's bottom, and the
        // kit-font path ignores cutMode.
        const CCoord top = rect.top + static_cast<CCoord>(k) * lineHeight;
        const CRect line(rect.left, top, rect.right, top + lineHeight);
        if (bitmapFont) {
            pictureFont->draw(context, line, parts[k].c_str(), fontAlignment(alignment), false, cutMode);
        } else {
            context->drawString(parts[k].c_str(), line, kitAlignment(alignment));
        }
    }
}

void ZMDisplay::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        return;
    }
    // Background: a kit bitmap, else the film strip, else the nine-slice frame.
    if (CBitmap* bg = getBackground()) {
        if (alphaBackground) {
            // Only the low byte of backgroundAlpha is used, so 256 acts as 0.
            bg->drawAlphaBlend(context, size, CPoint(0, 0), static_cast<unsigned char>(backgroundAlpha & 0xFF));
        } else if (getTransparency()) {
            bg->drawTransparent(context, size, CPoint(0, 0));
        } else {
            bg->draw(context, size, CPoint(0, 0));
        }
    } else if (frameBitmap != nullptr) {
        int frameIndex;
        // A frame-index binding uses the external float directly as the frame number.
        if (externalValue != nullptr && externalIsFrame) {
            frameIndex = truncToInt(*externalValue);
        } else if (externalValue != nullptr) {
            // A range binding spreads its fraction over frameCount - 1 steps: with 11 frames a
            // fraction of 0.37 gives 3.7 and frame 3, or 4.2 and frame 4 when nearestFrame rounds.
            double f = static_cast<double>(frameCount - 1) * externalFraction();
            if (nearestFrame) {
                f += 0.5;
            }
            frameIndex = truncToInt(f);
        } else {
            // Without a binding the control's own value is taken as the fraction itself, so it is
            // expected in 0 to 1.
            frameIndex = truncToInt(static_cast<double>(frameCount - 1) * getValue());
        }
        // A value outside its range shows the end frame rather than a spot
        // beside the strip.
        frameIndex = std::clamp(frameIndex, 0, std::max(0, frameCount - 1));
        // Frame 4 with a pitch of 40 pixels is read from 160 pixels into the strip.
        const int o = truncToInt(static_cast<double>(frameIndex) * framePitch);
        if (externalValue != nullptr) {
            // Recorded only for bound displays, where update compares its own computed offset with
            // this to decide on a redraw.
            lastFrameOffset = o;
        }
        const CPoint offset = horizontalStrip ? CPoint(o, 0) : CPoint(0, o);
        if (getTransparency()) {
            frameBitmap->drawTransparent(context, size, offset);
        } else {
            frameBitmap->draw(context, size, offset);
        }
    } else if (!noNineSlice) {
        nineSlice.draw(size, context);
    }

    const bool bitmapFont = pictureFont != nullptr;
    CRect textRect = inset(size);
    bool textRan = false;
    // The text part runs when there is text or a coloured entry set, and the selector is absent or
    // exactly 0.
    if ((!text.empty() || !colouredTexts.entries.empty())
        && (textValueSelector == nullptr || *textValueSelector == 0.f)) {
        textRan = true;
        if (bitmapFont) {
            // Multi-line layout takes precedence over the coloured entries.
            if (lineHeight != 0) {
                drawLines(context, text, textRect, true, textCutMode);
            } else if (!colouredTexts.entries.empty() && externalValue != nullptr) {
                // The bound float picks the entry; a negative or too-large index draws "Err".
                const int index = truncToInt(*externalValue);
                const char* shown = index >= 0 && static_cast<std::size_t>(index) < colouredTexts.entries.size()
                                        ? colouredTexts.entries[static_cast<std::size_t>(index)].first.c_str()
                                        : "Err";
                pictureFont->draw(context, textRect, shown, static_cast<unsigned>(colouredTexts.alignment), true,
                                  textCutMode);
            } else {
                pictureFont->draw(context, textRect, text.c_str(), fontAlignment(alignment), true, textCutMode);
            }
        } else {
            // Keeps what was drawn so its width can move the value part to the right.
            std::string shownText = text;
            if (font != nullptr) {
                context->setFont(font, fontSize, fontStyle);
            }
            context->setFontColor(fontColour);
            context->setFontSpace(fontSpace);
            if (lineHeight != 0) {
                drawLines(context, text, textRect, false, 0);
            } else if (!colouredTexts.entries.empty() && externalValue != nullptr) {
                const int index = truncToInt(*externalValue);
                if (index >= 0) {
                    colouredTexts.draw(size, context, static_cast<unsigned>(index));
                }
            } else {
                shownText = zmCutToWidth(context, text, textRect.getWidth(), textCutMode);
                context->drawString(shownText.c_str(), textRect, kitAlignment(alignment));
            }
            // Set again because colouredTexts.draw sets its own font, and the width below must be
            // measured in the display's font.
            if (font != nullptr) {
                context->setFont(font, fontSize, fontStyle);
            }
            // The value part starts after the text; the bitmap-font path does not move it.
            textRect.left += context->getStringWidth(shownText.c_str());
        }
    }

    // A selector of 1 shows only the value; a selector value other than 0 or 1 hides both parts.
    if (showValue && (textValueSelector == nullptr || *textValueSelector == 1.f)) {
        const std::string shown = valueText();
        // When the text part ran, the margins apply again to the already inset and shifted rect.
        const CRect valueRect = inset(textRan ? textRect : size);
        if (bitmapFont) {
            if (lineHeight != 0) {
                drawLines(context, shown, valueRect, true, 0);
            } else {
                pictureFont->draw(context, valueRect, shown.c_str(), fontAlignment(alignment), false, 0);
            }
        } else {
            if (font != nullptr) {
                context->setFont(font, fontSize, fontStyle);
            }
            context->setFontColor(fontColour);
            context->setFontSpace(fontSpace);
            if (lineHeight != 0) {
                drawLines(context, shown, valueRect, false, 0);
            } else {
                context->drawString(shown.c_str(), valueRect, kitAlignment(alignment));
            }
            // Spacing goes back to 0 after the value; the text part leaves its spacing set.
            context->setFontSpace(0.f);
        }
    }
}

CMouseEventResult ZMDisplay::onMouseDown(CPoint& where, const long& buttons) {
    if (!size.pointInsideWithEdges(where) || !getMouseEnabled() || !isVisible()) {
        return kMouseEventNotHandled;
    }
    // A right click with a menu opens it at the pointer and ends the gesture; any other press
    // starts a drag, even when no value is shown, though moves then do nothing.
    if ((buttons & kRButton) != 0 && menu != nullptr) {
        CRect area = mouseableArea;
        menu->showModal(kZMModalCloseOutside, &where, getTag(), &area, false);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    dragging = true;
    lastMouse = where;
    return kMouseEventHandled;
}

CMouseEventResult ZMDisplay::onMouseMoved(CPoint& where, const long& buttons) {
    if (!showValue || (buttons & (kLButton | kRButton)) == 0 || !dragging) {
        return kMouseEventNotHandled;
    }
    // Screen y grows downward and the unit is negative, so dragging up raises the value;
    // horizontal mode negates x so dragging right raises it. Up 10 pixels with dragFactor 1 adds
    // 0.1, or 0.005 with Shift.
    const CCoord d = horizontalDrag ? -(where.x - lastMouse.x) : where.y - lastMouse.y;
    lastMouse = where;
    const float unit = (buttons & kShift) != 0 ? -0.0005f : -0.01f;
    setValue(zmwidget::clampf(getValue() + static_cast<float>(d) * dragFactor * unit, getMin(), getMax()));
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMDisplay::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    // An integer display is snapped here, on release, and the listener is not told of the snapped
    // value.
    dragging = false;
    if (integerValue) {
        setValue(static_cast<float>(truncToInt(getValue())));
    }
    setDirty(true);
    return kMouseEventNotHandled;
}

bool ZMDisplay::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    (void)buttons;
    if (!getMouseEnabled() || !isVisible()) {
        return false;
    }
    // One wheel unit adds 0.0175 before clamping; the wheel works even when no value is shown.
    setValue(zmwidget::clampf(getValue() + distance * 0.0175f, getMin(), getMax()));
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
    setDirty(true);
    return true;
}

void ZMDisplay::update(CDrawContext* context) {
    // A hidden display skips everything, the base update included.
    if (!isVisible()) {
        return;
    }
    if (externalText != nullptr && *externalText != text) {
        text = *externalText;
        setDirty(true);
    }
    // lastSelector keeps the selector so each change redraws once.
    if (textValueSelector != nullptr && *textValueSelector != lastSelector) {
        setDirty(true);
        lastSelector = *textValueSelector;
    }
    // While dragging, the bound value is not read back, so it cannot undo the drag in progress.
    if (externalValue != nullptr && !dragging) {
        if (!externalIsFrame) {
            const float r = externalFraction();
            if (r != getValue()) {
                setValue(r);
                // Redraws only when the frame offset moves: 11 frames, pitch 40 and fraction 0.37
                // give frame 3 and offset 120. Without a drawn strip lastFrameOffset stays -1, so
                // every change of the value redraws.
                const int offset =
                    truncToInt(static_cast<double>(truncToInt((frameCount - 1) * static_cast<double>(r))) * framePitch);
                if (offset != lastFrameOffset) {
                    setDirty(true);
                }
            }
        } else if (*externalValue != getValue()) {
            setValue(*externalValue);
            // The same test with the bound float taken as a frame number.
            if (truncToInt(static_cast<double>(truncToInt(*externalValue)) * framePitch) != lastFrameOffset) {
                setDirty(true);
            }
        }
    }
    // The filler runs, and the display is marked dirty, on every tick while the condition holds.
    if (textCondition != nullptr && textFiller != nullptr && textCondition->isTrue()) {
        textFiller->fill(text);
        setDirty(true);
    }
    ZMControl::update(context);
}
