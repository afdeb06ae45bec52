/*
 * Shows whole octaves of bitmap keys from a start note read through startNoteSource and highlights
 * the note read through currentNoteSource. It plays notes into keyState through the shared
 * keyboard helpers on press, glide and release. draw stores the values it painted in
 * shownStartNote and shownCurrentNote, and update compares the sources against them to decide
 * whether a redraw is due. heldNote carries the sounding note from a press, through moves, to the
 * release.
 */
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView2.h"

#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView.h"
#include "Shared/ZMLib/Sampler/ZMKeyboardState.h"

using namespace ZMKeyboardKeys;

ZMKeyboardView2::ZMKeyboardView2(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {
    controlType = kZMKeyboardControl;
}

ZMKeyboardView2::~ZMKeyboardView2() = default;

CCoord ZMKeyboardView2::whiteKeyWidth() const {
    return whiteKeyBitmapCF != nullptr && whiteKeyBitmapCF->getWidth() > 0 ? whiteKeyBitmapCF->getWidth() : 12;
}

// The white key comes from the point's share of the view's width. With 4 octaves (28 white keys)
// and a width of 336, a point 100 pixels in gives 28 * 100 / 336 = 8.3, so white key 8 in octave
// 1. octaveKeyAt then resolves the key within that octave from the black key rects and the
// octave's base note.
int ZMKeyboardView2::mouseToKey(CPoint& point) const {
    const int count = 7 * octaves;
    const CCoord width = size.width();
    if (count <= 0 || !(width > 0) || point.x < size.left || point.x > size.right)
        return -1;
    // A point exactly on the right edge would give index count, one past the last key, so it is
    // mapped to the last key instead.
    const int whiteIndex = point.x == size.right ? count - 1 : static_cast<int>(count * (point.x - size.left) / width);
    const int k = whiteIndex / 7;
    const CCoord w = whiteKeyWidth();
    const CCoord octaveX = size.left + 7 * k * w;
    return octaveKeyAt(point, blackKeyRects, 5, 7, size, octaveX, w, startNoteOf(startNoteSource) + 12 * k, nullptr);
}

void ZMKeyboardView2::draw(CDrawContext* context) {
    if (!isVisible() || paused || whiteKeyBitmapCF == nullptr || blackKeyBitmap == nullptr || keyState == nullptr
        || currentNoteSource == nullptr)
        return;
    const int start = startNoteOf(startNoteSource);
    shownStartNote = static_cast<float>(start);
    shownCurrentNote = *currentNoteSource;
    const int current = startNoteOf(currentNoteSource);
    // A key's frame is its mark in the key state, plus 1 when it is the current note and that note
    // is valid.
    const auto frameOf = [this, current](int note) {
        return (note == current && ZMKeyboardState::validNote(note) ? 1 : 0) + keyState->mark(note);
    };

    const CCoord w = whiteKeyWidth();
    for (int i = 0; i < 7 * octaves; ++i) {
        const int note = start + 12 * (i / 7) + kWhite2TotalKey[i % 7];
        CBitmap* bitmap = whiteKeyBitmap(i, whiteKeyBitmapCF, whiteKeyBitmapDGA, whiteKeyBitmapEB, firstKeyBitmap);
        const CRect r(size.left + i * w, size.top, size.left + (i + 1) * w, size.bottom);
        drawKeyFrame(context, bitmap, r, frameOf(note));
    }
    for (int k = 0; k < octaves; ++k) {
        for (int j = 0; j < 5; ++j) {
            // blackKeyRects hold the five black keys of one octave relative to the view's
            // top-left, and each octave shifts them right by seven white keys.
            CRect r = blackKeyRects[j];
            r.offset(size.left + 7 * k * w, size.top);
            drawKeyFrame(context, blackKeyBitmap, r, frameOf(start + 12 * k + kBlackKeys[j]));
        }
    }
}

CMouseEventResult ZMKeyboardView2::onMouseDown(CPoint& where, const long& buttons) {
    // kApple counts as a right press, just as the right button does.
    const bool right = (buttons & (kRButton | kApple)) != 0;
    if (!size.pointInsideWithEdges(where) || !isVisible() || (whiteKeyBitmapCF == nullptr && !valueMode)
        || (right && !rightLatch))
        return kMouseEventNotHandled;
    const int note = mouseToKey(where);
    // A press that lands on no key is taken but asks for no moves or release, so no note is left
    // held.
    if (note == -1)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const int velocity = velocityAt(where.y, size.top, size.height());
    pressKey(*this, keyState, keyListener, valueMode, note, velocity, right, heldNote);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMKeyboardView2::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    releaseKey(*this, keyState, valueMode, heldNote);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMKeyboardView2::onMouseMoved(CPoint& where, const long& buttons) {
    // Moves without the left button, or outside the view, change nothing.
    if (!size.pointInsideWithEdges(where) || (buttons & kLButton) == 0)
        return kMouseEventHandled;
    const int note = mouseToKey(where);
    if (note == -1 || note == heldNote)
        return kMouseEventHandled;
    glideKey(*this, keyState, valueMode, note, heldNote);
    setDirty(true);
    return kMouseEventHandled;
}

void ZMKeyboardView2::update(CDrawContext* context) {
    // Releases still waiting are retried on every idle call, even while paused.
    if (keyState != nullptr)
        keyState->retryReleases();
    if (paused)
        return;
    ZMControl::update(context);
    const float current = currentNoteSource != nullptr ? *currentNoteSource : 0.f;
    idleRedraw(*this, context, current != shownCurrentNote,
               static_cast<float>(startNoteOf(startNoteSource)) != shownStartNote);
}

void ZMKeyboardView2::valueChanged(CControl* control) {
    // Changes from other controls go to the shared keyboard helper together with this view's
    // start-note source and octave count.
    keyboardValueChanged(*this, control, startNoteSource, octaves,
                         "unknown value in ZMKeyboardView2::valueChanged : val:");
}
