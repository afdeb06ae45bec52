#include "tests/Shared/ZMLib/Filters/EqAndEnvelopeFilters.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

// Blocks, ticks, moving parameters, attributes, mix and tempo changes
// allocate nothing once the modules are built.
TEST(EqAndEnvelopeFiltersAlloc, PlayingAllocatesNothing) {
    for (const testsupport::LibraryModule& m : eqAndEnvelopeFilters())
        EXPECT_EQ(0, testsupport::countLibraryAllocations<testsupport::AllocationGuard>(m)) << m.name;
}
