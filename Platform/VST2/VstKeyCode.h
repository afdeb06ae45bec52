#pragma once
// A key event of the VST 2 model: a character, or a virtual key for keys
// without one, and the modifier bits held.
#include <cstdint>

struct VstKeyCode {
    std::int32_t character = 0;  // the character typed, 0 for a virtual key
    unsigned char virt = 0;      // one of VstVirtualKey, 0 for a character
    unsigned char modifier = 0;  // VstModifierKey bits
};

enum VstVirtualKey : unsigned char {
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
};

enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,  // Alt
    MODIFIER_COMMAND = 1 << 2,    // Ctrl on this system
    MODIFIER_CONTROL = 1 << 3,    // Super on this system
};
