#include "tests/Shared/ZMLib/Distortion/LibraryDistortion.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

// Blocks, ticks, parameters, mix and tempo changes 45 -> 499.99 -> 45 BPM
// allocate nothing.
TEST(LibraryDistortionAlloc, PlayingAndTempoChangesAllocateNothing) {
    for (const testsupport::LibraryModule& m : libraryDistortion())
        EXPECT_EQ(0, testsupport::countLibraryAllocations<testsupport::AllocationGuard>(m)) << m.name;
}
