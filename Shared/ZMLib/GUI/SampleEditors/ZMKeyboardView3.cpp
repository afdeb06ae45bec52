/*
 * Draws a keyboard of plain rectangles whose white-key count, start note and one marked note
 * follow outside values; it takes no mouse input. On each idle call, update polls
 * numWhiteKeysSource and highlightSource. It moves the highlight's mark in keyState and resizes
 * through setNumWhiteKeys, which keeps the keys below note 128 by lowering startNote. draw saves
 * the key state's held words in shownHeldKeys so that update can tell when they change.
 * valueChanged handles the hold switch and the octave buttons and forwards the view's own changes.
 */
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView3.h"

#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView.h"
#include "Shared/ZMLib/Sampler/ZMKeyboardState.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>

using namespace ZMKeyboardKeys;

namespace {

constexpr CColor kWhiteKeyColour{255, 255, 0, 255};
constexpr CColor kMarkedColour{255, 0, 0, 255};
constexpr CColor kBlackKeyColour{0, 255, 0, 255};

// The white keys with no black key to their right: E and B.
bool endsPair(int whiteInGroup) {
    return whiteInGroup == 2 || whiteInGroup == 6;
}

// The note a highlight value names, -1 for none (outside 0 to 127).
int highlightNote(float value) {
    return value >= 0.f && value < ZMKeyboardState::kNotes ? static_cast<int>(value) : -1;
}

}  // namespace

ZMKeyboardView3::ZMKeyboardView3(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {
    controlType = kZMKeyboardControl;
}

ZMKeyboardView3::~ZMKeyboardView3() = default;

// The negated test also catches NaN, which becomes one key. 25.9 gives 25, and anything from 75 up
// gives 75.
int ZMKeyboardView3::whiteCountOf(float n) {
    if (!(n >= 1.f))
        return 1;
    return n >= kMaxWhiteKeys ? kMaxWhiteKeys : static_cast<int>(n);
}

void ZMKeyboardView3::setNumWhiteKeys(float n) {
    numWhiteKeys = whiteCountOf(n);
    const double keys = n >= 1.f ? std::min(static_cast<double>(n), static_cast<double>(kMaxWhiteKeys)) : 1.0;
    // The untruncated count is used here. With 25 keys from note 96, both 96 + 43 + 1 = 140 and 84
    // + 44 = 128 are too high, so the start note stops at 72, where the sum is 116.
    while (startNote >= 12 && startNote + keys * 1.72 + 1 >= 128)
        startNote -= 12;
}

void ZMKeyboardView3::draw(CDrawContext* context) {
    if (!isVisible() || keyState == nullptr || numWhiteKeys < 1)
        return;
    shownHeldKeys = keyState->heldWords();
    const double w = static_cast<double>(size.width()) / numWhiteKeys;
    context->setLineWidth(1);
    context->setFrameColor(kBlackCColor);
    context->setFillColor(kWhiteKeyColour);
    for (int i = 0; i < numWhiteKeys; ++i) {
        // Edges come from the unrounded key width and are then truncated, so neighbouring keys
        // share an edge and the row fills the view without gaps.
        const CRect r(static_cast<int>(size.left + i * w), size.top, static_cast<int>(size.left + (i + 1) * w),
                      size.bottom);
        context->drawRect(r, kDrawFilledAndStroked);
    }
    const double half = blackWidth * w / 2;
    const CCoord bottom = size.top + static_cast<int>(size.height() * blackHeight);
    for (int i = 0; i < numWhiteKeys; ++i) {
        // E and B, the third and seventh keys of each group, have no black key after them.
        if (endsPair(i % 7))
            continue;
        const double boundary = size.left + (i + 1) * w;
        // The black key sits centred on the boundary to the right of white key i; after the last
        // white key it is cut off at the view's edge.
        const CCoord right = static_cast<CCoord>(i == numWhiteKeys - 1 ? boundary : boundary + half);
        const CRect r(static_cast<int>(boundary - half), size.top, right, bottom);
        // A black key's note is one above the white key to its left.
        const int note = startNote + 12 * (i / 7) + kWhite2TotalKey[i % 7] + 1;
        context->setFillColor(keyState->mark(note) != 0 ? kMarkedColour : kBlackKeyColour);
        context->drawRect(r, kDrawFilledAndStroked);
    }
}

CMouseEventResult ZMKeyboardView3::onMouseDown(CPoint&, const long&) {
    return kMouseEventNotHandled;
}

CMouseEventResult ZMKeyboardView3::onMouseUp(CPoint&, const long&) {
    return kMouseEventNotHandled;
}

CMouseEventResult ZMKeyboardView3::onMouseMoved(CPoint&, const long&) {
    return kMouseEventNotHandled;
}

int ZMKeyboardView3::mouseToKey(CPoint& point, bool* isBlack) const {
    if (!size.pointInsideWithEdges(point) || numWhiteKeys < 1 || !(size.width() > 0))
        return -1;
    const double w = static_cast<double>(size.width()) / numWhiteKeys;
    // A point on the right edge would index one past the last key, so it is held to the last key.
    const int l = std::min(static_cast<int>((point.x - size.left) / w), numWhiteKeys - 1);
    int note = kWhite2TotalKey[l % 7] + startNote + 12 * (l / 7);
    if (point.y < size.top + size.height() * blackHeight) {
        const double d = point.x - size.left - l * w;
        const double half = blackWidth * w / 2;
        const int u = l % 7;
        int step = 0;
        // In the black-key band, a point within half a black key's width of the left edge lies on
        // the black key below, except on C and F. Near the right edge it lies on the black key
        // above, except on E and B. With w = 20 and blackWidth 0.6, half is 6, so d = 3 on D gives
        // C sharp.
        if (d < half && u != 0 && u != 3)
            step = -1;
        else if (d > w - half && !endsPair(u))
            step = 1;
        if (step != 0) {
            note += step;
            if (isBlack != nullptr)
                *isBlack = true;
        }
    }
    // A note outside 0 to 127 gives -1 rather than a key.
    return ZMKeyboardState::validNote(note) ? note : -1;
}

void ZMKeyboardView3::update(CDrawContext* context) {
    if (keyState != nullptr)
        keyState->retryReleases();
    if (!isVisible())
        return;
    ZMControl::update(context);
    if (isDirty() || (keyState != nullptr && keyState->heldWords() != shownHeldKeys))
        setDirty(true);
    if (numWhiteKeysSource != nullptr && whiteCountOf(*numWhiteKeysSource) != numWhiteKeys) {
        setNumWhiteKeys(*numWhiteKeysSource);
        setDirty(true);
    }
    if (highlightSource != nullptr && keyState != nullptr && *highlightSource != shownHighlight) {
        // The old highlight's mark is cleared before the new one is set, so the highlight leaves
        // no mark behind on the note it moved away from.
        if (const int old = highlightNote(shownHighlight); old >= 0)
            keyState->setMark(old, 0);
        shownHighlight = *highlightSource;
        if (const int now = highlightNote(shownHighlight); now >= 0)
            keyState->setMark(now, 1);
        setDirty(true);
    }
}

void ZMKeyboardView3::valueChanged(CControl* control) {
    if (control == this) {
        if (listener != nullptr)
            listener->valueChanged(this);
        return;
    }
    switch (control->getTag()) {
    case kHoldTag:
        hold = control->getValue() != 0.f;
        if (!hold && keyState != nullptr)
            keyState->requestReleaseAll();
        break;
    case kOctaveDownTag:
        // Down is refused once startNote is 12 or lower.
        if (startNote > 12)
            startNote -= 12;
        break;
    case kOctaveUpTag:
        // With 25 keys, 1 + 25 * 1.72 = 44, so up is allowed only from a start below 78. From 72
        // it goes to 84; from 84 it stays.
        if (startNote + 1 + numWhiteKeys * 1.72 < 122)
            startNote += 12;
        break;
    default:
        ZMMSGBOX("unknown value in ZMKeyboardView::valueChanged : val:");
        break;
    }
    setDirty(true);
}
