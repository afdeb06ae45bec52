#pragma once
// A piano keyboard drawn from key bitmaps: a number of octaves, optionally a
// closing top C and keys cut from its right end. It plays notes by mouse
// into a shared key state (press, glide, right-button latch), shows the keys
// held there and per-key marks, or works as a plain value control that
// reports the clicked note.
//
// The bitmaps are vertical strips of one key per frame: white frames as high
// as the view, black frames as high as the first black-key rectangle; frame 0
// normal, 1 pressed, 2 pressed beside a pressed key, further frames for
// marks. The owner sets every pointer and bitmap after construction and keeps
// them alive longer than the view.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <array>
#include <cstdint>

class ZMKeyboardState;
class ZMKeyListener;

// What the bitmap keyboards share.
namespace ZMKeyboardKeys {
// Semitone of the white keys C to B, and of the black keys C sharp to A sharp.
inline constexpr int kWhite2TotalKey[7] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr int kBlackKeys[5] = {1, 3, 6, 8, 10};
// Tags of the octave buttons the keyboards listen to.
inline constexpr long kOctaveUpTag = 10055;
inline constexpr long kOctaveDownTag = 10056;
// [any] trunc((y - top) / height x 100 + 27), held to 27 to 127 (127 for a
// height of 0 or less).
int velocityAt(CCoord y, CCoord top, CCoord height);
// [any] The start note a source gives: trunc(*source), 0 without one or for
// a value beyond the int range.
int startNoteOf(const float* source);
// [main] The octave buttons on a start-note source: up when the top note of
// octaves octaves stays below 128, down while the start stays above 0; value
// 0 (a button's release) does nothing.
void stepOctave(float* source, long tag, float value, int octaves);
// [main] Draws frame `frame` of a vertical strip into rect; nothing for a
// null bitmap or a negative frame.
void drawKeyFrame(CDrawContext* context, CBitmap* bitmap, const CRect& rect, int frame);
// [main] The bitmap of white key i (from 0): by its place in the octave
// (C and F, D G and A, E and B); the first key's own bitmap when set.
CBitmap* whiteKeyBitmap(int i, CBitmap* cf, CBitmap* dga, CBitmap* eb, CBitmap* first);
// [main] The key of one octave under point: the first of its first blacks
// black-key rects (moved to octaveX and the view's top) holding it, edges
// included, marks *isBlack (when given); else, within the view's height, the
// lowest of its first whites white keys of width w holding it. The note
// counts from octaveNote; -1 for none or a note outside 0 to 127.
int octaveKeyAt(const CPoint& point, const CRect (&blackRects)[5], int blacks, int whites, const CRect& view,
                CCoord octaveX, CCoord w, int octaveNote, bool* isBlack);
// [main] A press on note: in value mode the view's value becomes the note
// (left button); otherwise the note is asked for unless it sounds, or, with
// the right button, a sounding note is taken up for the release and a silent
// one latched. The key listener hears of a left press, and of a right press
// with a key state.
void pressKey(ZMControl& view, ZMKeyboardState* state, ZMKeyListener* keyListener, bool valueMode, int note,
              int velocity, bool right, int& heldNote);
// [main] Ends heldNote: in value mode the value becomes -1; otherwise its
// release is asked for. heldNote becomes -1.
void releaseKey(ZMControl& view, ZMKeyboardState* state, bool valueMode, int& heldNote);
// [main] The idle step after the keyboard's own checks: when changed (or the
// view is dirty) it draws now with a context or marks the view dirty
// without one; else it marks the view dirty when startChanged.
void idleRedraw(ZMControl& view, CDrawContext* context, bool changed, bool startChanged);
// [main] A keyboard's listener call: the view's own change goes to its
// listener; the octave buttons step the start-note source; any other
// control shows message. The view is then dirty.
void keyboardValueChanged(ZMControl& view, CControl* control, float* startSource, int octaves, const char* message);
// [main] Moves heldNote to note (the value in value mode, else a glide
// request; a glide that cannot be written keeps heldNote).
void glideKey(ZMControl& view, ZMKeyboardState* state, bool valueMode, int note, int& heldNote);
}  // namespace ZMKeyboardKeys

class ZMKeyboardView : public ZMControl, public CControlListener {
public:
    // [main] 4 octaves, nothing cut, no pointers; with topC one more white
    // key (the closing C).
    ZMKeyboardView(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, bool topC);
    ~ZMKeyboardView() override;

    // [main] Nothing while invisible or paused, or without the C/F and black
    // bitmaps or a key state. Else the white keys, then the black keys, each
    // with its frame (held, beside a held key, its mark; see drawMode).
    void draw(CDrawContext* context) override;
    // [main] Plays the key under the point (see the header comment).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Ends the note the mouse holds.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] A left-button glide onto another key moves the held note there.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] True only for "ZMKV".
    bool isTypeOf(const char* name) const override;
    // [main] Idle: writes releases still waiting, then redraws (with a
    // context) or marks dirty when the held keys or the start note changed.
    void update(CDrawContext* context) override;
    // [main] The view's own changes go to its listener; the octave buttons
    // (10055 up, 10056 down) move the start-note source.
    void valueChanged(CControl* control) override;

    // [main] Cuts the top n semitones (counted down from B) off the last
    // octave; n outside 1 to 11 cuts nothing.
    void setSubFromRight(unsigned n);
    // [main] The note under the point, or -1: outside the keys, outside 0 to
    // 127, or in a black-key rectangle not drawn (beyond the closing C or cut
    // away), where the white key beneath counts. Sets *isBlack for a black
    // key (the caller clears it first).
    int mouseToKey(CPoint& point, bool* isBlack) const;
    // [main] The number of white keys drawn.
    int whiteKeyCount() const;
    // [main] The width of a white key: the C/F bitmap's, 12 without one.
    CCoord whiteKeyWidth() const;

    std::array<std::uint32_t, 4> shownHeldKeys{};
    // C sharp, D sharp, F sharp, G sharp, A sharp of one octave, relative to
    // the octave's left edge and the view's top.
    CRect blackKeyRects[5];
    ZMKeyboardState* keyState = nullptr;
    ZMKeyListener* keyListener = nullptr;
    CBitmap* whiteKeyBitmapCF = nullptr;
    CBitmap* whiteKeyBitmapDGA = nullptr;
    CBitmap* whiteKeyBitmapEB = nullptr;
    CBitmap* blackKeyBitmap = nullptr;
    CBitmap* firstKeyBitmap = nullptr;
    float* startNoteSource = nullptr;
    float shownStartNote = -1.f;
    int octaves = 4;
    int drawMode = 0;  // 0 every key, 1 only marked or pressed keys, 2 as 1 one frame lower
    int whiteKeysCut = 0;
    int blackKeysCut = 0;
    int heldNote = -1;
    bool mouseIsDown = false;
    bool joinPressed = false;
    bool valueMode = false;
    bool paused = false;
    bool topC;
    bool ignoreRightButton = false;

private:
    // Black keys drawn in octave k (all five but in the last octave).
    int blackKeysIn(int octave) const;
};
