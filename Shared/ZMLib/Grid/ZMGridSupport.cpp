/*
 * Supplies the grid helpers used by the table readers and editors. These are the count check for
 * chunk readers, header int input and output, float-to-integer conversions that never cast an
 * out-of-range value, and the random cell and mutation helpers. All random helpers advance
 * ZMLIB::randStart.
 */
#include "Shared/ZMLib/Grid/ZMGridSupport.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"

#include <cmath>

bool zmGridCountsFit(std::initializer_list<int> counts, std::uint64_t wordsPerItem, std::uint64_t wordsLeft) {
    for (int count : counts)
        if (count < 0 || static_cast<std::uint64_t>(count) > kGridMaxReadSide)
            return false;
    // A count of 0 anywhere leaves nothing to read, however large the others.
    std::uint64_t items = 1;
    // The product saturates at the largest uint64 instead of overflowing, and a later 0 still
    // brings it back to 0. Counts {3, 5} give 15.
    for (int count : counts)
        items = items == 0 || static_cast<std::uint64_t>(count) <= std::numeric_limits<std::uint64_t>::max() / items
                    ? items * static_cast<std::uint64_t>(count)
                    : std::numeric_limits<std::uint64_t>::max();
    // Dividing instead of multiplying avoids overflow. 64 items at 2 words fit in 130 words left,
    // since 2 ≤ 130 / 64 = 2, but not in 127, where 127 / 64 = 1.
    return items == 0 || (items <= wordsLeft && wordsPerItem <= wordsLeft / items);
}

bool zmReadInts(ZMChunk& chunk, int* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = chunk.getInt();
    return !chunk.hasOverrun();
}

void zmWriteInts(ZMChunk& chunk, std::initializer_list<int> values) {
    for (int value : values)
        chunk.addInt(value);
}

int zmTruncatedInt(float value) {
    if (std::isnan(value))
        return 0;
    // Both bounds are exact floats, and the comparison comes before the cast because converting an
    // out-of-range float to int is undefined.
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

std::uint64_t zmTruncatedUnsigned(float value) {
    // The negated test catches NaN along with zero and negatives.
    if (!(value > 0.0f))
        return 0;
    if (value >= 18446744073709551616.0f)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

int zmClampedInt(std::uint64_t value) {
    return value > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                               : static_cast<int>(value);
}

float zmFiniteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

int zmRandomCell(float emptyChance, float span) {
    const float r1 = ZMLIB::getRandValue(0);
    if (emptyChance == 0.0f)
        return zmTruncatedInt(r1 * span + 0.5f);
    if (r1 > emptyChance)
        return zmTruncatedInt(ZMLIB::getRandValue(0) * span + 0.5f);
    return 0;
}

float zmMutatedValue(float value, float top) {
    // One draw. The seed is advanced and then used, so successive calls never reuse it.
    ZMLIB::randStart = zmRandNext(ZMLIB::randStart);
    float moved = value + (static_cast<float>(ZMLIB::randStart) * 0x1p-33f + 0.25f) * (top - 1.0f);
    // A move that reaches top wraps to 1, and one at or below 0 goes to top - 1.
    if (moved >= top)
        moved = 1.0f;
    if (moved <= 0.0f)
        moved = top - 1.0f;
    return moved;
}
