#include "tests/Shared/ZMLib/Dynamics/LibraryDynamics.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

// Blocks, ticks, parameters, attributes, mix and tempo changes 45 -> 499.99 ->
// 45 BPM allocate nothing.
TEST(LibraryDynamicsAlloc, PlayingAndTempoChangesAllocateNothing) {
    for (const testsupport::LibraryModule& m : libraryDynamics())
        EXPECT_EQ(0, testsupport::countLibraryAllocations<testsupport::AllocationGuard>(m)) << m.name;
}
