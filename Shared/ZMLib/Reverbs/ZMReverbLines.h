#pragma once
// Power-of-two delay lines of the library reverbs.
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

// [main] Sizes every line to the smallest power of two not below wanted: a
// line whose capacity is short is allocated anew (zeroed), the others keep
// their memory and contents. Returns that length, or 0 when the lines cannot
// be had: wanted outside 1 .. 2^24 (beyond any rate's need), or an
// allocation that fails; the lines not yet sized are then released.
template <class Lines>
int sizePowerOfTwoLines(Lines& lines, float wanted) {
    constexpr float kLongestLine = 16777216.0f;
    bool ok = wanted >= 1.0f && wanted <= kLongestLine;
    unsigned long n = 1;
    while (ok && static_cast<float>(n) < wanted)
        n <<= 1;
    for (ZMArray<float>& line : lines) {
        if (!ok) {
            line.release();
            continue;
        }
        const bool sized = line.capacity() < n ? line.alloc(n) : line.resize(n);
        ok = sized && line.data() != nullptr;
    }
    return ok ? static_cast<int>(n) : 0;
}
