#include "tests/Shared/ZMLib/Modulation/LibraryModulation.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

// Blocks, ticks, parameters, attributes, mix and tempo changes 45 -> 499.99 ->
// 45 BPM while sweeping allocate nothing.
TEST(LibraryModulationAlloc, PlayingAndTempoChangesAllocateNothing) {
    for (const testsupport::LibraryModule& m : libraryModulation())
        EXPECT_EQ(0, testsupport::countLibraryAllocations<testsupport::AllocationGuard>(m)) << m.name;
}
