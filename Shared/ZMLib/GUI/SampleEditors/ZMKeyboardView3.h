#pragma once
// A display keyboard drawn with rectangles: any number of white keys (1 to
// 75) from a start note (a C) with octave buttons, one marked note fed from
// an outside source, and a hold switch whose release stops every held note.
// It takes no mouse input. White keys are yellow; a black key is red while
// its own note is marked in the key state, else green.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <array>
#include <cstdint>

class ZMKeyboardState;

class ZMKeyboardView3 : public ZMControl, public CControlListener {
public:
    static constexpr int kMaxWhiteKeys = 75;  // C 0 to G 10: every note
    static constexpr long kHoldTag = 10057;

    // [main] 25 white keys from note 36; black keys 0.6 of the height and
    // 0.6 of a white key wide.
    ZMKeyboardView3(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame);
    ~ZMKeyboardView3() override;

    // [main] Visible and with a key state: the keys (see the header comment).
    void draw(CDrawContext* context) override;
    // [main] Declined: the view takes no mouse input.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Idle: writes releases still waiting; while visible marks the view
    // dirty when the held keys, the white-key count source or the highlight
    // source changed (moving the highlight's mark in the key state). Never
    // draws.
    void update(CDrawContext* context) override;
    // [main] The hold switch (10057; off releases every held note) and the
    // octave buttons (10055 up, 10056 down); the view's own changes go to its
    // listener.
    void valueChanged(CControl* control) override;

    // [main] The note under the point (-1 outside the view or 0 to 127); sets
    // *isBlack for a black key (the caller clears it first).
    int mouseToKey(CPoint& point, bool* isBlack) const;
    // [main] numWhiteKeys = trunc(n) held to 1 to 75; then the start note
    // steps down by octaves (not below 0) until the keys end below 128.
    void setNumWhiteKeys(float n);

    std::array<std::uint32_t, 4> shownHeldKeys{};
    ZMKeyboardState* keyState = nullptr;
    int numWhiteKeys = 25;
    int startNote = 36;
    float blackHeight = 0.6f;  // of the view's height
    float blackWidth = 0.6f;   // of a white key's width
    float* numWhiteKeysSource = nullptr;
    float* highlightSource = nullptr;
    float shownHighlight = -1.f;
    bool hold = false;

private:
    static int whiteCountOf(float n);
};
