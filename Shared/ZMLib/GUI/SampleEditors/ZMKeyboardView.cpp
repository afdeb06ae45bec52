/*
 * Implements the keyboard view mostly through the free helpers in ZMKeyboardKeys, which the view's
 * overrides call with its own fields. A press maps the point to a note through mouseToKey and
 * octaveKeyAt, derives a velocity from the height of the press, and hands both to pressKey. A drag
 * calls glideKey, and the release calls releaseKey, all of them sharing heldNote and mouseIsDown.
 * draw copies the key state's held words and the start note into shownHeldKeys and shownStartNote,
 * and update compares against these copies to decide whether to redraw.
 */
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView.h"

#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyListener.h"
#include "Shared/ZMLib/Sampler/ZMKeyboardState.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <cmath>
#include <cstring>

namespace ZMKeyboardKeys {

// Example: a press 50 pixels below the top of a 100-pixel height gives 50 + 27 = 77. The top edge
// gives 27 and the bottom edge gives 127. A NaN result fails the > 27 test and becomes 27.
int velocityAt(CCoord y, CCoord top, CCoord height) {
    if (!(height > 0))
        return 127;
    const double v = static_cast<double>(y - top) / static_cast<double>(height) * 100.0 + 27.0;
    if (!(v > 27.0))
        return 27;
    if (v >= 127.0)
        return 127;
    return static_cast<int>(v);
}

int startNoteOf(const float* source) {
    // The negated comparison also rejects NaN. The 1e9 bound keeps the cast inside the int range.
    if (source == nullptr || !(std::fabs(*source) < 1.0e9f))
        return 0;
    return static_cast<int>(*source);
}

void stepOctave(float* source, long tag, float value, int octaves) {
    if (source == nullptr || value == 0.f)
        return;
    const int start = startNoteOf(source);
    // Example with 4 octaves: a start of 48 gives 48 + 48 + 12 = 108, which is below 128, so it
    // steps up to 60. A start of 72 gives 132 and stays. Down needs a start above 12, so a start
    // of 12 never steps to 0.
    if (tag == kOctaveUpTag && 12 * octaves + start + 12 < 128)
        *source += 12.f;
    else if (tag == kOctaveDownTag && start - 12 > 0)
        *source -= 12.f;
}

void drawKeyFrame(CDrawContext* context, CBitmap* bitmap, const CRect& rect, int frame) {
    if (bitmap == nullptr || frame < 0)
        return;
    // Example: with a 40-pixel rect, frame 2 starts at 80, so the strip must be at least 120
    // pixels high.
    const CCoord top = frame * rect.height();
    // A mark naming a frame the strip does not have draws nothing.
    if (top + rect.height() > bitmap->getHeight())
        return;
    bitmap->draw(context, rect, CPoint(0, top));
}

CBitmap* whiteKeyBitmap(int i, CBitmap* cf, CBitmap* dga, CBitmap* eb, CBitmap* first) {
    if (i == 0 && first != nullptr)
        return first;
    // Index i % 7 runs C D E F G A B.
    CBitmap* const byKey[7] = {cf, dga, eb, cf, dga, dga, eb};
    return byKey[i % 7];
}

int octaveKeyAt(const CPoint& point, const CRect (&blackRects)[5], int blacks, int whites, const CRect& view,
                CCoord octaveX, CCoord w, int octaveNote, bool* isBlack) {
    // Black keys are tested before white keys because their rects lie over the white keys. A black
    // hit with an invalid note returns -1 instead of falling through to the white key beneath.
    for (int j = 0; j < blacks && j < 5; ++j) {
        CRect r = blackRects[j];
        r.offset(octaveX, view.top);
        if (r.pointInsideWithEdges(point)) {
            const int note = octaveNote + kBlackKeys[j];
            if (!ZMKeyboardState::validNote(note))
                return -1;
            if (isBlack != nullptr)
                *isBlack = true;
            return note;
        }
    }
    if (point.y < view.top || point.y > view.bottom)
        return -1;
    for (int u = 0; u < whites && u < 7; ++u) {
        // Both edges count, so a point on a shared edge goes to the lower key.
        if (octaveX + u * w <= point.x && point.x <= octaveX + (u + 1) * w) {
            const int note = octaveNote + kWhite2TotalKey[u];
            return ZMKeyboardState::validNote(note) ? note : -1;
        }
    }
    return -1;
}

void pressKey(ZMControl& view, ZMKeyboardState* state, ZMKeyListener* keyListener, bool valueMode, int note,
              int velocity, bool right, int& heldNote) {
    if (!right) {
        if (valueMode) {
            view.setValue(static_cast<float>(note));
            heldNote = note;
            if (view.getListener() != nullptr)
                view.getListener()->valueChanged(&view);
        } else if (state != nullptr) {
            if (!state->isHeld(note))
                state->requestPress(note, velocity);
            heldNote = note;
        }
        if (keyListener != nullptr)
            keyListener->keyPressed(note, velocity, false);
    } else if (state != nullptr) {
        // Setting heldNote makes the mouse-up release a sounding note. Leaving heldNote untouched
        // for a silent one means no release follows, so the note stays on.
        if (state->isHeld(note))
            heldNote = note;  // the release stops it
        else
            state->requestPress(note, velocity);  // stays on: a latch
        if (keyListener != nullptr)
            keyListener->keyPressed(note, velocity, true);
    }
}

void releaseKey(ZMControl& view, ZMKeyboardState* state, bool valueMode, int& heldNote) {
    if (heldNote != -1) {
        if (valueMode) {
            view.setValue(-1.f);
            if (view.getListener() != nullptr)
                view.getListener()->valueChanged(&view);
        } else if (state != nullptr) {
            state->requestRelease(heldNote);
        }
    }
    // This is reset even when nothing was held, so a second mouse-up sends nothing.
    heldNote = -1;
}

void glideKey(ZMControl& view, ZMKeyboardState* state, bool valueMode, int note, int& heldNote) {
    if (valueMode) {
        view.setValue(static_cast<float>(note));
        if (view.getListener() != nullptr)
            view.getListener()->valueChanged(&view);
        heldNote = note;
    } else if (state != nullptr && state->requestGlide(heldNote, note)) {
        heldNote = note;
    }
}

// A change in startChanged only marks the view dirty, even when a context is given.
void idleRedraw(ZMControl& view, CDrawContext* context, bool changed, bool startChanged) {
    if (view.isDirty() || changed) {
        if (context != nullptr) {
            view.setDirty(false);
            view.draw(context);
        } else {
            view.setDirty(true);
        }
    } else if (startChanged) {
        view.setDirty(true);
    }
}

void keyboardValueChanged(ZMControl& view, CControl* control, float* startSource, int octaves, const char* message) {
    // The view is its own listener, and its changes are forwarded unchanged.
    if (control == &view) {
        if (view.getListener() != nullptr)
            view.getListener()->valueChanged(&view);
        return;
    }
    const long t = control->getTag();
    if (t == kOctaveUpTag || t == kOctaveDownTag)
        stepOctave(startSource, t, control->getValue(), octaves);
    else
        ZMMSGBOX("%s", message);
    // Marking the view dirty makes the next draw read the stepped start note.
    view.setDirty(true);
}

}  // namespace ZMKeyboardKeys

using namespace ZMKeyboardKeys;

ZMKeyboardView::ZMKeyboardView(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, bool topC)
    : ZMControl(size, listener, tag, frame),
      topC(topC) {
    controlType = kZMKeyboardControl;
}

ZMKeyboardView::~ZMKeyboardView() = default;

bool ZMKeyboardView::isTypeOf(const char* name) const {
    return name != nullptr && std::strcmp(name, "ZMKV") == 0;
}

void ZMKeyboardView::setSubFromRight(unsigned n) {
    // White and black keys among the top n semitones, counted down from B.
    static constexpr int kCuts[12][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2},
                                         {3, 3}, {4, 3}, {5, 3}, {5, 4}, {6, 4}, {6, 5}};
    // Example: n = 3 cuts B, A sharp and A, which is 2 white keys and 1 black key. n = 0 or n of
    // 12 or more uses row 0 and cuts nothing.
    const unsigned index = n < 12 ? n : 0;
    whiteKeysCut = kCuts[index][0];
    blackKeysCut = kCuts[index][1];
}

int ZMKeyboardView::whiteKeyCount() const {
    // Example: 4 octaves with topC and 2 white keys cut gives 28 + 1 - 2 = 27.
    return 7 * octaves + (topC ? 1 : 0) - whiteKeysCut;
}

CCoord ZMKeyboardView::whiteKeyWidth() const {
    return whiteKeyBitmapCF != nullptr && whiteKeyBitmapCF->getWidth() > 0 ? whiteKeyBitmapCF->getWidth() : 12;
}

int ZMKeyboardView::blackKeysIn(int octave) const {
    if (octave < octaves - 1)
        return 5;
    if (octave == octaves - 1)
        return blackKeysCut < 5 ? 5 - blackKeysCut : 0;
    // An octave index equal to octaves reaches here, which is the closing C.
    return 0;  // the closing C
}

int ZMKeyboardView::mouseToKey(CPoint& point, bool* isBlack) const {
    const CCoord w = whiteKeyWidth();
    const int count = whiteKeyCount();
    const CCoord dx = point.x - size.left;
    if (count <= 0 || !(dx >= 0) || dx > count * w)
        return -1;
    // A point exactly on the right edge maps to the last key instead of an index one past it.
    // Example: w = 12 and dx = 100 give index 8, so k = 1 and the octave starts 84 pixels in.
    const int whiteIndex = dx == count * w ? count - 1 : static_cast<int>(dx / w);
    const int k = whiteIndex / 7;
    const CCoord octaveX = size.left + 7 * k * w;
    // The whites count here can run past 7 or fall short. octaveKeyAt clamps it to 7, and the last
    // octave gets only its remaining keys.
    return octaveKeyAt(point, blackKeyRects, blackKeysIn(k), count - 7 * k, size, octaveX, w,
                       startNoteOf(startNoteSource) + 12 * k, isBlack);
}

void ZMKeyboardView::draw(CDrawContext* context) {
    if (!isVisible() || paused || whiteKeyBitmapCF == nullptr || blackKeyBitmap == nullptr || keyState == nullptr)
        return;
    // The copy taken here is what update compares against to detect changes.
    shownHeldKeys = keyState->heldWords();
    const int start = startNoteOf(startNoteSource);
    shownStartNote = static_cast<float>(start);
    const auto held = [this](int note) {
        // Note n is bit n % 32 of word n / 32.
        return ZMKeyboardState::validNote(note) && (shownHeldKeys[note / 32] >> (note % 32) & 1u) != 0;
    };
    // A frame as drawMode shows it: -1 for none.
    const auto shown = [this](int frame) {
        // Modes 1 and 2 skip frame 0, so unmarked keys that are not held are not drawn. Mode 2
        // also shifts every frame down by one.
        if (drawMode != 0 && frame == 0)
            return -1;
        return drawMode == 2 ? frame - 1 : frame;
    };

    const CCoord w = whiteKeyWidth();
    const int count = whiteKeyCount();
    bool leftPressed = false;
    for (int i = 0; i < count; ++i) {
        const int note = start + 12 * (i / 7) + kWhite2TotalKey[i % 7];
        const bool pressed = held(note);
        // Example: a held key whose left white neighbour is also held, with joinPressed set and
        // mark 0, uses frame 2. The mark adds on top of that.
        int frame = pressed ? (joinPressed && leftPressed ? 2 : 1) : 0;
        frame += keyState->mark(note);
        leftPressed = pressed;
        CBitmap* bitmap = whiteKeyBitmap(i, whiteKeyBitmapCF, whiteKeyBitmapDGA, whiteKeyBitmapEB, firstKeyBitmap);
        const CRect r(size.left + i * w, size.top, size.left + (i + 1) * w, size.bottom);
        drawKeyFrame(context, bitmap, r, shown(frame));
    }

    for (int k = 0; k < octaves; ++k) {
        for (int j = 0; j < blackKeysIn(k); ++j) {
            const int note = start + 12 * k + kBlackKeys[j];
            int frame = keyState->mark(note) + (held(note) ? 1 : 0);
            // Over a held white neighbour the key is drawn again to stay on top.
            if (drawMode == 1 && frame == 0 && (held(note - 1) || held(note + 1)))
                frame = 0;
            else
                frame = shown(frame);
            CRect r = blackKeyRects[j];
            r.offset(size.left + 7 * k * w, size.top);
            drawKeyFrame(context, blackKeyBitmap, r, frame);
        }
    }
}

CMouseEventResult ZMKeyboardView::onMouseDown(CPoint& where, const long& buttons) {
    // kApple counts as the right button.
    const bool right = (buttons & (kRButton | kApple)) != 0;
    if (!size.pointInsideWithEdges(where) || !isVisible() || (whiteKeyBitmapCF == nullptr && !valueMode)
        || (right && ignoreRightButton))
        return kMouseEventNotHandled;
    bool black = false;
    const int note = mouseToKey(where, &black);
    if (note == -1)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Example: on a black key in a 100-pixel view whose black rects end at 60, h = 40. A press 20
    // pixels down then gives 50 + 27 = 77.
    const CCoord h = size.height() - (black ? blackKeyRects[0].bottom : 0);
    const int velocity = velocityAt(where.y, size.top, h);

    pressKey(*this, keyState, keyListener, valueMode, note, velocity, right, heldNote);
    // mouseIsDown gates onMouseMoved until the release.
    mouseIsDown = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMKeyboardView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    mouseIsDown = false;
    releaseKey(*this, keyState, valueMode, heldNote);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMKeyboardView::onMouseMoved(CPoint& where, const long& buttons) {
    if (!mouseIsDown || !size.pointInsideWithEdges(where) || (buttons & kLButton) == 0)
        return kMouseEventHandled;
    const int note = mouseToKey(where, nullptr);
    // Moving within the held key changes nothing.
    if (note == -1 || note == heldNote)
        return kMouseEventHandled;
    glideKey(*this, keyState, valueMode, note, heldNote);
    setDirty(true);
    return kMouseEventHandled;
}

void ZMKeyboardView::update(CDrawContext* context) {
    // Releases are retried before the paused check, so waiting releases are still written while
    // paused.
    if (keyState != nullptr)
        keyState->retryReleases();
    if (paused)
        return;
    ZMControl::update(context);
    // The comparison uses the copies that draw stored.
    idleRedraw(*this, context, keyState != nullptr && keyState->heldWords() != shownHeldKeys,
               static_cast<float>(startNoteOf(startNoteSource)) != shownStartNote);
}

void ZMKeyboardView::valueChanged(CControl* control) {
    keyboardValueChanged(*this, control, startNoteSource, octaves,
                         "unknown value in ZMKeyboardView::valueChanged : val:");
}
