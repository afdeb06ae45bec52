#pragma once
// [any] Allocates nothing. Mapping of a normalised parameter value (0 ... 1) to
// an entry of a list of count entries: x x (count - 1) rounded half up, so that
// 0 picks the first and 1 the last entry. Every list lookup of the effects goes
// through here: values outside 0 ... 1 are clamped and NaN counts as 0, so the
// index is always below count (0 for an empty list).

// [any] x clamped to 0 ... 1; NaN gives 0.
inline float ZMClampUnit(float x) {
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// [any] Index 0 ... count - 1 of the entry that x selects (0 when count is 0).
// For x in 0 ... 1 this is long((float(count) - 1) x x + 0.5) truncated.
inline unsigned ZMListIndex(float x, unsigned count) {
    if (count == 0)
        return 0;
    const float scaled = (static_cast<float>(count) - 1.0f) * ZMClampUnit(x) + 0.5f;
    const unsigned index = static_cast<unsigned>(static_cast<long>(scaled));
    return index < count ? index : count - 1;
}
