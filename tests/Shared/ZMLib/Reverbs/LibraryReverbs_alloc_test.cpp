#include "tests/Shared/ZMLib/Reverbs/LibraryReverbs.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

// Blocks, ticks, moving parameters, attributes, mix and tempo changes
// 45 -> 499.99 -> 45 BPM while the reverbs ring allocate nothing.
TEST(LibraryReverbsAlloc, PlayingAndTempoChangesAllocateNothing) {
    for (const testsupport::LibraryModule& m : libraryReverbs())
        EXPECT_EQ(0, testsupport::countLibraryAllocations<testsupport::AllocationGuard>(m)) << m.name;
}
