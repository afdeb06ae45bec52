// A stored value-table block, read into a table, consumed with skip, and
// collected into a morph chunk. A refused block changes nothing; an accepted
// one leaves a size within the limits and finite entries.
#include "Shared/ZMLib/Grid/ZMMorphChunk.h"
#include "Shared/ZMLib/Grid/ZMTable.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/EffectContext.h"

#include <cmath>
#include <vector>

using fuzzsupport::require;

namespace {

// Copies size + 1 values from the buffer, for example 9 values when size is 8; a table with no
// buffer gives an empty vector.
std::vector<float> entries(const ZMTable& t) {
    return t.buffer ? std::vector<float>(t.buffer, t.buffer + t.size + 1) : std::vector<float>{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    testsupport::EffectContext ctx;
    // The same input is read twice, first normally and then with skip, each time into a fresh
    // table.
    for (bool skip : {false, true}) {
        ZMTable table(ctx.info, 8);
        table.maximum = 4.0f;
        // Stores the pattern 0, 1, 2, 3, 4, 0, 1, 2, which stays within the maximum of 4.
        for (unsigned long i = 0; i < 8; ++i)
            table.setValue(i, static_cast<float>(i % 5));
        const auto before = entries(table);
        const float minimum = table.minimum, maximum = table.maximum, defaultValue = table.defaultValue;

        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data, size);
        const bool accepted = table.read(chunk, skip) == 1;
        // Skip consumes the block without applying it, so a skipped read is held to the same rule
        // as a refused one.
        if (!accepted || skip) {
            require(entries(table) == before && table.minimum == minimum && table.maximum == maximum
                        && table.defaultValue == defaultValue,
                    "a refused or skipped block changes nothing");
            continue;
        }
        require(table.size <= ZMTable::kMaxEntries, "an accepted size stays within the limit");
        for (float v : entries(table))
            require(std::isfinite(v), "entries read are finite");
        // Looks up values at 0.5 and with the default argument on whatever size was read.
        table.getValue(0.5f);
        table.getValue();
    }
    // A fresh table of 16 entries collects the input into a morph chunk, giving at most one value
    // per entry.
    ZMTable table(ctx.info, 16);
    ZMChunk chunk;
    fuzzsupport::fillChunk(chunk, data, size);
    ZMMorphChunk morph;
    table.writeMorphChunk(chunk, morph);
    require(morph.getNumValues() <= 16, "one morph value per entry at most");
    for (float v : morph.values)
        require(v >= 0.0f && v <= 1.0f, "morph values are relative");
    // The collected morph values are fed back into the table.
    table.readMorphChunk(morph);
    return 0;
}
