// A saved step list, read into a free list and into a size-locked one as the
// engine holds them (one row of 16 steps). A refused list is unchanged; an
// accepted one has only finite cells and a locked one keeps its size.
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <vector>

using fuzzsupport::require;

namespace {

std::vector<float> cells(const ZMListLine& list) {
    std::vector<float> values;
    for (unsigned long r = 0; r < list.rows; ++r)
        for (unsigned long c = 0; c < list.columns; ++c)
            values.push_back(list.getValue(r, c));
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    for (bool locked : {false, true}) {
        ZMListLine list(nullptr);
        list.init(16, 1);
        list.sizeLocked = locked;
        list.listSize = 27.0f;
        for (unsigned long c = 0; c < 16; ++c)
            list.setValue(0, c, static_cast<float>(c % 5));
        const auto before = cells(list);
        const unsigned long rows = list.rows, columns = list.columns;

        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data, size);
        if (list.read(chunk, false) != ZMListLine::kReadOk) {
            require(list.rows == rows && list.columns == columns && cells(list) == before,
                    "a refused list is unchanged");
            continue;
        }
        if (locked)
            require(list.rows == 1 && list.columns == 16, "a locked list keeps its size");
        for (float v : cells(list))
            require(std::isfinite(v), "cells read are finite");
        std::vector<float> row(list.columns + 1);
        list.getYData(row.data());
    }
    return 0;
}
