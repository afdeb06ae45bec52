// The shared colour table and the colour helpers of the library.
#include "Shared/ZMLib/Services/ZMLIB.h"

#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <cstdint>
#include <utility>

namespace {

// The 15 shared colours, and after them the scratch entry that indices out
// of range reach.
VSTGUI::CColor zmColours[kNumZMColours + 1] = {
    {150, 150, 150, 50}, {200, 200, 200, 0}, {16, 16, 16, 16},   {50, 50, 50, 50},
    {200, 200, 200, 0},  {240, 245, 250, 0}, {100, 100, 100, 0}, {200, 210, 250, 0},
    {130, 140, 170, 0},  {100, 110, 140, 0}, {60, 60, 60, 0},    {190, 190, 190, 0},
    {0, 200, 0, 0},      {250, 250, 10, 0},  {200, 210, 250, 0}, {0, 0, 0, 0},
};

VSTGUI::CColor& entry(ZMColours index) {
    const int i = static_cast<int>(index);
    // Negative indices and those of kNumZMColours and above reach the scratch entry after the 15
    // colours; e.g. -1 and 20 both give zmColours[15].
    return zmColours[i >= 0 && i < kNumZMColours ? i : kNumZMColours];
}

}  // namespace

VSTGUI::CColor& ZMLIB::getZMColor(ZMColours index) {
    return entry(index);
}

void ZMLIB::setZMColor(ZMColours index, VSTGUI::CColor colour) {
    entry(index) = colour;
}

void ZMLIB::setZMColor(ZMColours index, char red, char green, char blue) {
    // Each char is converted to a byte, so a negative char such as -56 becomes 200; alpha is set
    // to 0.
    entry(index) = VSTGUI::CColor{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                  static_cast<std::uint8_t>(blue), 0};
}

int colToInt(VSTGUI::CColor colour) {
    // Each channel is widened before shifting so alpha fills bits 24 to 31; red 1, green 2, blue
    // 3, alpha 4 give 0x04030201.
    const std::uint32_t v = std::uint32_t{colour.red} | (std::uint32_t{colour.green} << 8)
                            | (std::uint32_t{colour.blue} << 16) | (std::uint32_t{colour.alpha} << 24);
    return static_cast<int>(v);
}

VSTGUI::CColor intToCol(int value) {
    const auto v = static_cast<std::uint32_t>(value);
    // The bytes are read back in the order colToInt packs them; the unsigned value makes the top
    // byte shift down without sign extension.
    return VSTGUI::CColor{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                          static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>(v >> 24)};
}

void colorAdd(VSTGUI::CColor& colour, unsigned amount) {
    // The sum is masked to a byte, so red 250 plus 10 wraps to 4.
    colour.red = static_cast<std::uint8_t>((colour.red + amount) & 0xFF);
    colour.green = static_cast<std::uint8_t>((colour.green + amount) & 0xFF);
    colour.blue = static_cast<std::uint8_t>((colour.blue + amount) & 0xFF);
}

void repairRect(VSTGUI::CRect& rect) {
    // Only the order changes: left 10 and right 2 become left 2 and right 10, so the width is
    // kept.
    if (rect.right < rect.left) {
        std::swap(rect.left, rect.right);
    }
    if (rect.bottom < rect.top) {
        std::swap(rect.top, rect.bottom);
    }
}
