#pragma once
// The one mapping from X-style input (button numbers 1 to 9, the modifier
// state word, keysyms) to the kit's button bits and VST key codes, shared by
// the X11 window, the headless view and editor scripts. The X values are the
// protocol's numbers, so this header needs no X11 header.
#include "Platform/VST2/VstKeyCode.h"
#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <cstdint>

namespace VSTGUI {

// The X modifier state bits the mapping reads.
enum HostModifierState : unsigned {
    kHostShiftMask = 1u << 0,
    kHostControlMask = 1u << 2,
    kHostAltMask = 1u << 3,    // Mod1
    kHostSuperMask = 1u << 6,  // Mod4
};

enum HostWheelAxis : int { kHostWheelHorizontal = 0, kHostWheelVertical = 1 };

// [any] The kit bit of an X button: 1, 2, 3, 8, 9 give left, middle, right,
// button 4 and button 5; every other number none.
long hostButtonBit(int xButton);
// [any] The kit's modifier bits of an X state word.
long hostModifierBits(unsigned state);
// [any] The kit's bits of the buttons an X state word says are held
// (Button1 to Button3 masks) and of its modifiers.
long hostHeldButtons(unsigned state);
// [any] The VST key modifier bits of an X state word: Ctrl 8, Shift 1,
// Alt 2, Super 4.
unsigned char hostKeyModifiers(unsigned state);
// [any] The wheel step of X buttons 4 to 7 (up, down, left, right): the axis
// and a distance of 1, up and left positive; false for other buttons.
bool hostWheelStep(int xButton, HostWheelAxis& axis, float& distance);
// [any] A key as the kit sees it: keys with a virtual code get it (character
// 0), other keysyms their Unicode character (libxkbcommon's table, legacy
// keysyms included); false when the keysym is neither (a dead key alone, a
// modifier without a code). The modifiers come from the state word.
bool hostKeyCode(std::uint32_t keysym, unsigned state, VstKeyCode& key);
// [any] The keysym of a key name as X spells it ("KP_Add", "Return", "a");
// 0 when unknown. Scripts name keys this way.
std::uint32_t hostKeysymFromName(const char* name);

// Counts presses into double clicks: a press of the same button within
// 400 ms and 4 pixels (each axis) of the previous press is a double click;
// the press after a double click starts afresh.
class HostClickCounter {
public:
    // [main] Whether this press is a double click. timeMs is any
    // millisecond clock that does not go back.
    bool press(int xButton, int x, int y, std::int64_t timeMs);

private:
    int lastButton = 0;
    int lastX = 0;
    int lastY = 0;
    std::int64_t lastTime = 0;
    bool armed = false;
};

// [any] The kit's button word of a press: the button's bit, the modifiers,
// 0x400 for a double click; a left press with Super arrives as a right press
// without the Super bit (the double-click bit stays).
long hostPressButtons(int xButton, unsigned state, bool doubleClick);

}  // namespace VSTGUI
