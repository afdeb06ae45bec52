#include "tests/Shared/ZMLib/TimeEffects/LibraryTimeEffects.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

// Blocks, ticks, parameters (the loopers re-triggered by their moving
// Gate), attributes, mix and tempo changes 45 -> 499.99 -> 45 BPM allocate
// nothing.
TEST(LibraryTimeEffectsAlloc, PlayingAndTempoChangesAllocateNothing) {
    for (const testsupport::LibraryModule& m : libraryTimeEffects())
        EXPECT_EQ(0, testsupport::countLibraryAllocations<testsupport::AllocationGuard>(m)) << m.name;
}
