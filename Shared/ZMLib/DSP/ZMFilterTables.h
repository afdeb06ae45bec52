#pragma once
// Coefficient grids of the direct filter's state-variable types: 11 x 11
// entries stored row by row (index = 11 x row + column), row = resonance
// step, column = cutoff step (column k stands for k x sample rate / 20).
// Each entry is a pair (value, difference to the next entry); the filter
// reads only the values. Constant data, readable from any thread.
#include <array>

constexpr int kFilterTableSide = 11;
constexpr int kFilterTableEntries = kFilterTableSide * kFilterTableSide;

using ZMFilterTable = std::array<std::array<float, 2>, kFilterTableEntries>;

// Frequency coefficient f.
extern const ZMFilterTable s121FILTER1;
// Damping coefficient q.
extern const ZMFilterTable s121FILTER2;

// [any] Each returns the first value of the table; entry e's value is at [2 e],
// its difference at [2 e + 1].
const float* getFilterTable1();
const float* get121Filter1();
const float* getFilterTable2();
const float* get121Filter2();
