#pragma once
// The bitmap keyboard in a simpler form: whole octaves only, and instead of
// the held keys one highlighted key, the current note of an outside source
// (frame 1, plus the key's mark). It plays notes into a key state like
// ZMKeyboardView; the right-button latch only while rightLatch is set.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMKeyboardState;
class ZMKeyListener;

class ZMKeyboardView2 : public ZMControl, public CControlListener {
public:
    // [main] 4 octaves, no pointers.
    ZMKeyboardView2(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame);
    ~ZMKeyboardView2() override;

    // [main] Nothing while invisible or paused, or without the C/F and black
    // bitmaps, a key state or a current-note source; else every key, the
    // current note in frame 1, each plus its mark.
    void draw(CDrawContext* context) override;
    // [main] As ZMKeyboardView, with the velocity over the full height; a
    // right-button press only while rightLatch is set.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Every move with the left button over a new key glides there.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Idle: writes releases still waiting, then redraws (with a
    // context) or marks dirty when the current note or the start note changed.
    void update(CDrawContext* context) override;
    // [main] As ZMKeyboardView.
    void valueChanged(CControl* control) override;

    // [main] The note under the point or -1 (outside the keys or 0 to 127);
    // the octave from the view's width.
    int mouseToKey(CPoint& point) const;
    // [main] The C/F bitmap's width, 12 without one.
    CCoord whiteKeyWidth() const;

    CRect blackKeyRects[5];
    ZMKeyboardState* keyState = nullptr;
    ZMKeyListener* keyListener = nullptr;
    CBitmap* whiteKeyBitmapCF = nullptr;
    CBitmap* whiteKeyBitmapDGA = nullptr;
    CBitmap* whiteKeyBitmapEB = nullptr;
    CBitmap* blackKeyBitmap = nullptr;
    CBitmap* firstKeyBitmap = nullptr;
    float* startNoteSource = nullptr;
    float* currentNoteSource = nullptr;
    float shownStartNote = -1.f;
    float shownCurrentNote = -1.f;
    int octaves = 4;
    int heldNote = -1;
    bool valueMode = false;
    bool paused = false;
    bool rightLatch = false;
};
