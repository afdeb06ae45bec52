/*
 * Translates X-style input into the editor's terms. Button numbers and the event state's masks
 * become button and modifier bits. Wheel buttons become one-step scrolls, and keysyms become
 * VstKeyCode through a virtual-key table with a fallback to the keysym's Unicode character. Key
 * names become keysyms. HostClickCounter keeps the previous press between calls, so it must see
 * every press in order; hostPressButtons combines these pieces for one press.
 */
#include "Platform/VSTGUI/HostInputMapping.h"

#include "Platform/VSTGUI/HostUtf8.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

namespace VSTGUI {

namespace {

// Pairs an X keysym with the virtual key it produces; the table is searched linearly.
struct KeysymVirtual {
    std::uint32_t keysym;
    unsigned char virt;
};

// Keysyms with a virtual key, in the order of the virtual keys.
constexpr KeysymVirtual kVirtualKeys[] = {
    {0xff08, VKEY_BACK},     {0xff09, VKEY_TAB},      {0xfe20, VKEY_TAB},     {0xff0b, VKEY_CLEAR},
    {0xff0d, VKEY_RETURN},   {0xff13, VKEY_PAUSE},    {0xff1b, VKEY_ESCAPE},  {0x0020, VKEY_SPACE},
    {0xff56, VKEY_NEXT},     {0xff57, VKEY_END},      {0xff50, VKEY_HOME},    {0xff51, VKEY_LEFT},
    {0xff52, VKEY_UP},       {0xff53, VKEY_RIGHT},    {0xff54, VKEY_DOWN},    {0xff55, VKEY_PAGEUP},
    {0xff60, VKEY_SELECT},   {0xff61, VKEY_PRINT},    {0xff8d, VKEY_ENTER},   {0xff63, VKEY_INSERT},
    {0xffff, VKEY_DELETE},   {0xff6a, VKEY_HELP},     {0xffb0, VKEY_NUMPAD0}, {0xff9e, VKEY_NUMPAD0},
    {0xffb1, VKEY_NUMPAD1},  {0xffb2, VKEY_NUMPAD2},  {0xffb3, VKEY_NUMPAD3}, {0xffb4, VKEY_NUMPAD4},
    {0xffb5, VKEY_NUMPAD5},  {0xffb6, VKEY_NUMPAD6},  {0xffb7, VKEY_NUMPAD7}, {0xffb8, VKEY_NUMPAD8},
    {0xffb9, VKEY_NUMPAD9},  {0xffaa, VKEY_MULTIPLY}, {0xffab, VKEY_ADD},     {0xffac, VKEY_SEPARATOR},
    {0xffad, VKEY_SUBTRACT}, {0xffae, VKEY_DECIMAL},  {0xffaf, VKEY_DIVIDE},  {0xffbe, VKEY_F1},
    {0xffbf, VKEY_F2},       {0xffc0, VKEY_F3},       {0xffc1, VKEY_F4},      {0xffc2, VKEY_F5},
    {0xffc3, VKEY_F6},       {0xffc4, VKEY_F7},       {0xffc5, VKEY_F8},      {0xffc6, VKEY_F9},
    {0xffc7, VKEY_F10},      {0xffc8, VKEY_F11},      {0xffc9, VKEY_F12},     {0xff7f, VKEY_NUMLOCK},
    {0xff14, VKEY_SCROLL},   {0xffe1, VKEY_SHIFT},    {0xffe2, VKEY_SHIFT},   {0xffe3, VKEY_CONTROL},
    {0xffe4, VKEY_CONTROL},  {0xffe9, VKEY_ALT},      {0xffea, VKEY_ALT},     {0xffbd, VKEY_EQUALS},
};

struct KeyName {
    const char* name;
    std::uint32_t keysym;
};

// Names accepted by hostKeysymFromName, matched case-sensitively. Some keysyms have two names,
// such as Next and Page_Down.
constexpr KeyName kKeyNames[] = {
    {"BackSpace", 0xff08},    {"Tab", 0xff09},         {"ISO_Left_Tab", 0xfe20}, {"Clear", 0xff0b},
    {"Return", 0xff0d},       {"Pause", 0xff13},       {"Escape", 0xff1b},       {"space", 0x20},
    {"Next", 0xff56},         {"Page_Down", 0xff56},   {"End", 0xff57},          {"Home", 0xff50},
    {"Left", 0xff51},         {"Up", 0xff52},          {"Right", 0xff53},        {"Down", 0xff54},
    {"Prior", 0xff55},        {"Page_Up", 0xff55},     {"Select", 0xff60},       {"Print", 0xff61},
    {"KP_Enter", 0xff8d},     {"Insert", 0xff63},      {"Delete", 0xffff},       {"Help", 0xff6a},
    {"KP_0", 0xffb0},         {"KP_1", 0xffb1},        {"KP_2", 0xffb2},         {"KP_3", 0xffb3},
    {"KP_4", 0xffb4},         {"KP_5", 0xffb5},        {"KP_6", 0xffb6},         {"KP_7", 0xffb7},
    {"KP_8", 0xffb8},         {"KP_9", 0xffb9},        {"KP_Multiply", 0xffaa},  {"KP_Add", 0xffab},
    {"KP_Separator", 0xffac}, {"KP_Subtract", 0xffad}, {"KP_Decimal", 0xffae},   {"KP_Divide", 0xffaf},
    {"KP_Equal", 0xffbd},     {"F1", 0xffbe},          {"F2", 0xffbf},           {"F3", 0xffc0},
    {"F4", 0xffc1},           {"F5", 0xffc2},          {"F6", 0xffc3},           {"F7", 0xffc4},
    {"F8", 0xffc5},           {"F9", 0xffc6},          {"F10", 0xffc7},          {"F11", 0xffc8},
    {"F12", 0xffc9},          {"Num_Lock", 0xff7f},    {"Scroll_Lock", 0xff14},  {"Shift_L", 0xffe1},
    {"Shift_R", 0xffe2},      {"Control_L", 0xffe3},   {"Control_R", 0xffe4},    {"Alt_L", 0xffe9},
    {"Alt_R", 0xffea},
};

// Two presses count as a double click when at most 400 ms and 4 pixels apart on each axis.
constexpr std::int64_t kDoubleClickMs = 400;
constexpr int kDoubleClickPixels = 4;

}  // namespace

// Buttons 8 and 9 become kButton4 and kButton5. Wheel buttons 4 to 7 and any other number give 0;
// the wheel ones are handled by hostWheelStep.
long hostButtonBit(int xButton) {
    switch (xButton) {
    case 1:
        return kLButton;
    case 2:
        return kMButton;
    case 3:
        return kRButton;
    case 8:
        return kButton4;
    case 9:
        return kButton5;
    default:
        return 0;
    }
}

// The Super mask is reported as kApple.
long hostModifierBits(unsigned state) {
    long bits = 0;
    if (state & kHostShiftMask)
        bits |= kShift;
    if (state & kHostControlMask)
        bits |= kControl;
    if (state & kHostAltMask)
        bits |= kAlt;
    if (state & kHostSuperMask)
        bits |= kApple;
    return bits;
}

long hostHeldButtons(unsigned state) {
    long bits = hostModifierBits(state);
    // Bits 8, 9 and 10 of the X state are the held masks of buttons 1, 2 and 3.
    if (state & (1u << 8))
        bits |= kLButton;
    if (state & (1u << 9))
        bits |= kMButton;
    if (state & (1u << 10))
        bits |= kRButton;
    return bits;
}

// Same masks as hostModifierBits, mapped to key-event flags: Alt to MODIFIER_ALTERNATE, Super to
// MODIFIER_COMMAND.
unsigned char hostKeyModifiers(unsigned state) {
    unsigned char bits = 0;
    if (state & kHostShiftMask)
        bits |= MODIFIER_SHIFT;
    if (state & kHostAltMask)
        bits |= MODIFIER_ALTERNATE;
    if (state & kHostSuperMask)
        bits |= MODIFIER_COMMAND;
    if (state & kHostControlMask)
        bits |= MODIFIER_CONTROL;
    return bits;
}

// Each wheel notch arrives as a press of button 4, 5, 6 or 7. Buttons 4 and 6 give +1 and 5 and 7
// give -1, on the vertical and horizontal axes respectively.
bool hostWheelStep(int xButton, HostWheelAxis& axis, float& distance) {
    switch (xButton) {
    case 4:
        axis = kHostWheelVertical;
        distance = 1.f;
        return true;
    case 5:
        axis = kHostWheelVertical;
        distance = -1.f;
        return true;
    case 6:
        axis = kHostWheelHorizontal;
        distance = 1.f;
        return true;
    case 7:
        axis = kHostWheelHorizontal;
        distance = -1.f;
        return true;
    default:
        return false;
    }
}

bool hostKeyCode(std::uint32_t keysym, unsigned state, VstKeyCode& key) {
    // The modifiers are set before the lookup, so they remain even when false is returned.
    key = VstKeyCode{};
    key.modifier = hostKeyModifiers(state);
    // Virtual keys win over characters: 0x20 becomes VKEY_SPACE, not the character ' '.
    for (const KeysymVirtual& entry : kVirtualKeys) {
        if (entry.keysym == keysym) {
            key.virt = entry.virt;
            return true;
        }
    }
    // Every keysym of a character, legacy (EuroSign, lstroke, Cyrillic_pe)
    // or Unicode; control characters, surrogates and dead keys have none.
    const auto c = static_cast<std::int32_t>(xkb_keysym_to_utf32(keysym));
    // Returns false, with neither virt nor character set, when typableCharacter rejects the
    // converted value.
    if (!typableCharacter(c)) {
        return false;
    }
    key.character = c;
    return true;
}

std::uint32_t hostKeysymFromName(const char* name) {
    if (name == nullptr || *name == '\0')
        return 0;
    for (const KeyName& entry : kKeyNames)
        if (std::strcmp(entry.name, name) == 0)
            return entry.keysym;
    // Otherwise a single printable ASCII character other than space names itself: "a" gives 0x61.
    // A space must be given as "space".
    const auto c = static_cast<unsigned char>(name[0]);
    if (name[1] == '\0' && c > 0x20 && c < 0x7f)
        return c;
    // Unknown names and longer strings give 0.
    return 0;
}

bool HostClickCounter::press(int xButton, int x, int y, std::int64_t timeMs) {
    // timeMs >= lastTime stops a clock going backwards from counting. Presses of one button at
    // 1000 and 1350 ms, 3 pixels apart, make a double click.
    const bool isDouble = armed && xButton == lastButton && timeMs - lastTime <= kDoubleClickMs && timeMs >= lastTime
                          && std::abs(x - lastX) <= kDoubleClickPixels && std::abs(y - lastY) <= kDoubleClickPixels;
    // After a double click armed is cleared. A third quick press then starts a new pair: with
    // presses at 1000, 1350 and 1500 ms, the third is not a double click.
    armed = !isDouble;
    lastButton = xButton;
    lastX = x;
    lastY = y;
    lastTime = timeMs;
    return isDouble;
}

long hostPressButtons(int xButton, unsigned state, bool doubleClick) {
    long buttons = hostButtonBit(xButton) | hostModifierBits(state);
    if (doubleClick)
        buttons |= kDoubleClick;
    // Left button with Super held becomes a right click: kLButton|kApple|kShift turns into
    // kRButton|kShift.
    if ((buttons & (kLButton | kApple)) == (kLButton | kApple))
        buttons = (buttons & ~(kLButton | kRButton | kApple)) | kRButton;
    return buttons;
}

}  // namespace VSTGUI
