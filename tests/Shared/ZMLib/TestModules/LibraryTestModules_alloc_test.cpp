#include "tests/Shared/ZMLib/TestModules/LibraryTestModules.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

// Blocks, ticks, parameters, attributes and tempo changes allocate nothing.
TEST(LibraryTestModulesAlloc, PlayingAndTempoChangesAllocateNothing) {
    for (const testsupport::LibraryModule& m : libraryTestModules())
        EXPECT_EQ(0, testsupport::countLibraryAllocations<testsupport::AllocationGuard>(m)) << m.name;
}
