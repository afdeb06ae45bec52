// A saved glide table, read with and without keeping the table's own
// dimensions. A refused block leaves the table as it was; an accepted one
// leaves finite values and flags of 0 or 1 inside the table, and keep
// changes nothing.
#include "Shared/ZMLib/Grid/ZMGlideTable.h"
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
    for (bool keep : {false, true}) {
        ZMGlideTable table(nullptr);
        table.init(16, 2);
        table.setValue(1, 3, 0.75f);
        table.setGlide(0, 5, 1);
        const auto before = stateOf(table);
        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data, size);
        const int result = table.read(chunk, keep);
        if (result != ZMGlideTable::kReadOk || keep) {
            require(stateOf(table) == before, "a refused or kept table is unchanged");
            continue;
        }
        const auto after = stateOf(table);
        for (const auto& row : after.values)
            for (float v : row)
                require(std::isfinite(v), "values read are finite");
        for (const auto& row : after.glides)
            for (std::uint64_t g : row)
                require(g <= 1, "flags read are 0 or 1");
        std::vector<float> curve(table.stepCount + 1);
        table.getYData(curve.data());
        table.editRow = table.activeRow = table.rowCount;  // rows that do not exist
        table.randomize();
        require(stateOf(table) == after, "a row that does not exist is never written");
    }
    return 0;
}
