// What an audio user does with a value table or an XY grid allocates
// nothing: single-value reads and writes, direct access in a scope, blended
// and per-layer reads, also on busy tables and outside the entries.
#include "Shared/ZMLib/Grid/ZMTable.h"
#include "Shared/ZMLib/Grid/ZMTableXY.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TableAlloc, AudioAccessAllocatesNothing) {
    testsupport::EffectContext ctx;
    ZMTable table(ctx.info, 192000);
    ZMTableXY grid(ctx.info, 4096, 0, true);
    ASSERT_TRUE(grid.setSizeY(4));
    grid.setPosY(1.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    testsupport::AllocationGuard guard;
    float sum = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        for (float p : {0.0f, 1.5f, 191999.9f, 192000.0f, -0.5f, nan, 1e30f}) {
            sum += table.getValue(p);
            sum += table.getValueRelative(p);
            sum += grid.getValue(p);
            sum += grid.getValue(p, 2.25f);
            sum += grid.getValue(p, 3ul);
        }
        for (unsigned long i : {0ul, 5ul, 191999ul, 192000ul}) {
            table.setValue(i, 0.25f);
            sum += table.getValue(i);
            sum += grid.getValue(i, 1.75f);
            grid.setValue(i, 0.5f);
        }
        sum += table.getValue() + grid.getValue();
        {
            ZMTable::AccessScope scope(table);
            if (scope)
                for (std::uint64_t i = 0; i < table.size; i += 1000)
                    table.buffer[i] += 1e-3f;
        }
        // The second pass sees busy tables, as during a resize.
        table.flags |= kTableBusy;
        grid.flags |= kTableBusy;
    }
    EXPECT_EQ(0, guard.count());
    EXPECT_TRUE(sum == sum);
}

}  // namespace
