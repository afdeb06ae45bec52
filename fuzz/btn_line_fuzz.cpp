// A saved button line (the step lists' block), read into a free line and a
// size-locked one. A refused block leaves the line as it was; an accepted
// one leaves finite buttons, and a locked line keeps its size.
#include "Shared/ZMLib/Grid/ZMBtnLine.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/GridModelStates.h"

#include <cmath>
#include <vector>

using fuzzsupport::require;
using testsupport::stateOf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    for (bool locked : {false, true}) {
        ZMBtnLine line(nullptr);
        line.init(16, 1);
        line.sizeLock = locked;
        line.maxValue = 3.0f;
        for (std::uint64_t c = 0; c < 16; ++c)
            line.setValue(0, c, static_cast<float>(c % 4));
        const auto before = stateOf(line);
        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data, size);
        if (line.read(chunk, false) != ZMBtnLine::kReadOk) {
            require(stateOf(line) == before, "a refused line is unchanged");
            continue;
        }
        if (locked)
            require(line.columnCount == 16 && line.rowCount == 1 && line.maxValue == 3.0f,
                    "a locked line keeps its size and maxValue");
        for (float v : stateOf(line).buttons)
            require(std::isfinite(v), "buttons read are finite");
        line.mutate();
        line.leftShift(0, 0);
    }
    return 0;
}
