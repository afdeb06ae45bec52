#pragma once
// Everything a reader or an operation could change in the editor's grid
// models (data matrices, glide tables, button lines), as plain comparable
// values, what mutate makes of a row, and a scope that puts the shared
// generator and the grid clipboards back as they were. Header-only, for the
// tests and the fuzz targets.
//
//   const auto before = testsupport::stateOf(line);
//   line.read(chunk, false);
//   EXPECT_EQ(before, testsupport::stateOf(line));
#include "Shared/ZMLib/Grid/ZMBtnLine.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixMonoFloat.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"
#include "Shared/ZMLib/Grid/ZMGlideTable.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/Services/ZMRandom.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace testsupport {

// Shape and every cell of every layer (layer by layer, column by column).
struct PolyState {
    std::uint64_t columns, rows, layers, values;
    std::vector<float> cells;
    bool operator==(const PolyState&) const = default;
};

inline PolyState stateOf(const ZMDataMatrixPolyFloat& m) {
    PolyState s{m.columnCount, m.rowCount, m.layerCount, m.valueCount, {}};
    for (std::uint64_t l = 0; l < m.layerCount; ++l)
        for (std::uint64_t x = 0; x < m.columnCount; ++x)
            if (const float* column = m.columnCells(x, l))
                s.cells.insert(s.cells.end(), column, column + m.rowCount);
    return s;
}

// Shape and both arrays, as far as the columns reach.
struct MonoState {
    std::uint64_t columns, rows, layers, values;
    std::vector<float> selectedRows, counters;
    bool operator==(const MonoState&) const = default;
};

inline MonoState stateOf(const ZMDataMatrixMonoFloat& m) {
    MonoState s{m.columnCount, m.rowCount, m.layerCount, m.valueCount, {}, {}};
    for (unsigned long x = 0; x < m.columnCount; ++x) {
        s.selectedRows.push_back(m.getSelectedRow(x));
        s.counters.push_back(m.getCounter(x));
    }
    return s;
}

// Size, maxValue and every step's value and flag, row by row.
struct GlideState {
    std::uint64_t steps, rows;
    float maxValue;
    std::vector<std::vector<float>> values;
    std::vector<std::vector<std::uint64_t>> glides;
    bool operator==(const GlideState&) const = default;
};

inline GlideState stateOf(const ZMGlideTable& t) {
    GlideState s{t.stepCount, t.rowCount, t.maxValue, {}, {}};
    for (std::uint64_t r = 0; r < t.rowCount; ++r) {
        s.values.emplace_back();
        s.glides.emplace_back();
        for (std::uint64_t i = 0; i < t.stepCount; ++i) {
            s.values.back().push_back(t.getValue(r, i));
            s.glides.back().push_back(t.getGlide(r, i));
        }
    }
    return s;
}

// Size, maxValue and every button, row by row.
struct LineState {
    std::uint64_t columns, rows;
    float maxValue;
    std::vector<float> buttons;
    bool operator==(const LineState&) const = default;
};

inline LineState stateOf(const ZMBtnLine& line) {
    LineState s{line.columnCount, line.rowCount, line.maxValue, {}};
    for (std::uint64_t r = 0; r < line.rowCount; ++r)
        for (std::uint64_t c = 0; c < line.columnCount; ++c)
            s.buttons.push_back(line.getValue(r, c));
    return s;
}

// What mutate makes of a row, drawn from the generator state x (advanced in
// place): each non-zero value v takes one step x and moves to
// v + (x 2^-33 + 0.25) (maxValue - 1); a result at or above maxValue becomes
// 1, then one at or below 0 becomes maxValue - 1. Zeros stay and draw nothing.
inline std::vector<float> mutatedRow(std::vector<float> row, float maxValue, std::int32_t& x) {
    for (float& v : row) {
        if (v == 0.0f)
            continue;
        x = zmRandNext(x);
        v += (static_cast<float>(x) * 0x1p-33f + 0.25f) * (maxValue - 1.0f);
        if (v >= maxValue)
            v = 1.0f;
        if (v <= 0.0f)
            v = maxValue - 1.0f;
    }
    return row;
}

// The highest value rowOf(model) shows over `rounds` calls of mutate, or NaN
// once a value leaves 0 < v < maxValue.
template <class Model, class RowOf>
float highestOverMutations(Model& model, int rounds, RowOf rowOf) {
    float highest = 0.0f;
    for (int round = 0; round < rounds; ++round) {
        model.mutate();
        for (float v : rowOf(model)) {
            if (!(v > 0.0f && v < model.maxValue))
                return std::numeric_limits<float>::quiet_NaN();
            highest = std::max(highest, v);
        }
    }
    return highest;
}

// Restores ZMLIB::randStart and empties the clipboards of the grid models
// when it ends.
class GridModelScope {
public:
    GridModelScope() = default;
    ~GridModelScope() {
        ZMLIB::randStart = savedRandStart_;
        for (ZMCopyHelper* clipboard :
             {&s_datamatrixCopyHelper, &s_datamatrixDimensionalCopyHelper, &s_glidetabletableCopyHelper,
              &s_glidetableDimensionalCopyHelper, &s_btnlinetableCopyHelper, &s_btnlineDimensionalCopyHelper})
            clipboard->clear();
    }
    GridModelScope(const GridModelScope&) = delete;
    GridModelScope& operator=(const GridModelScope&) = delete;

private:
    std::int32_t savedRandStart_ = ZMLIB::randStart;
};

}  // namespace testsupport
