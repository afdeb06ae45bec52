#pragma once
// A set of 128 flags held as four unsigned 32-bit words; flag i lives in
// word i / 32, bit i % 32. In a chunk it is its four words in order.
#include <cstdint>

class ZMBitfield128 {
public:
    std::uint32_t words[4] = {0, 0, 0, 0};

    constexpr ZMBitfield128() = default;
    constexpr ZMBitfield128(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3)
        : words{w0, w1, w2, w3} {}

    // [any] Flags outside 0..127 are ignored (tests read false).
    constexpr void set(int index, bool on = true) {
        if (index < 0 || index >= 128)
            return;
        const std::uint32_t mask = 1u << (index & 31);
        if (on)
            words[index >> 5] |= mask;
        else
            words[index >> 5] &= ~mask;
    }
    constexpr void clear(int index) { set(index, false); }
    constexpr bool test(int index) const {
        return index >= 0 && index < 128 && (words[index >> 5] >> (index & 31)) & 1u;
    }
    constexpr void clearAll() { words[0] = words[1] = words[2] = words[3] = 0; }
    constexpr bool any() const { return (words[0] | words[1] | words[2] | words[3]) != 0; }

    friend constexpr bool operator==(const ZMBitfield128& a, const ZMBitfield128& b) {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2]
               && a.words[3] == b.words[3];
    }
};
