// A saved data matrix, read into a poly matrix and a mono matrix. A refused
// block leaves the matrix as it was; an accepted one leaves finite cells
// inside the matrix's dimensions.
#include "Shared/ZMLib/Grid/ZMDataMatrixMonoFloat.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/GridModelStates.h"

#include <cmath>
#include <vector>

using fuzzsupport::require;
using testsupport::stateOf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    // Inputs over 64 KiB are skipped. Every smaller input is read twice, first into a poly matrix
    // and then into a mono matrix.
    if (size > 1 << 16)
        return 0;
    {
        ZMDataMatrixPolyFloat matrix(nullptr);
        // The matrix is given dimensions and one set cell, so it is not in a default state. A
        // refused read that reset or partly overwrote it would then differ from the state recorded
        // as before.
        matrix.init(4, 2, 2, 3);
        matrix.setValue(1, 1, 2);
        const auto before = stateOf(matrix);
        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data, size);
        if (matrix.read(chunk, false) != ZMDataMatrixPolyFloat::kReadOk) {
            require(stateOf(matrix) == before, "a refused matrix is unchanged");
        } else {
            const auto after = stateOf(matrix);
            // An accepted block must leave exactly columns times rows times layers cells.
            require(after.cells.size() == after.columns * after.rows * after.layers, "every cell exists");
            for (float v : after.cells)
                require(std::isfinite(v), "cells read are finite");
            // The operations stay inside the new dimensions.
            matrix.currentLayer = after.layers > 0 ? after.layers - 1 : 0;
            // The column passed equals the column count, one past the last valid index. This
            // probes the matrix's edge on the last layer.
            matrix.incValue(after.columns, 0);
            matrix.randomize();
            matrix.rightShift(0, 0);
        }
    }
    {
        ZMDataMatrixMonoFloat matrix(nullptr);
        // One increment gives the mono matrix a known non-default state to compare against after a
        // refused read.
        matrix.incValue(2, 0);
        const auto before = stateOf(matrix);
        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data, size);
        if (matrix.read(chunk, false) != ZMDataMatrixMonoFloat::kReadOk) {
            require(stateOf(matrix) == before, "a refused matrix is unchanged");
        } else {
            // At most 64 columns are visited, which bounds the run time. Each is incremented twice
            // before its counter is checked.
            for (std::uint64_t x = 0; x < matrix.columnCount && x < 64; ++x) {
                matrix.incValue(x, 0);
                matrix.incValue(x, 0);
                require(std::isfinite(matrix.getCounter(x)), "counters are finite");
            }
        }
    }
    return 0;
}
