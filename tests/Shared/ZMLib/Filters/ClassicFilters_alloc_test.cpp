// The classic filters allocate nothing while an owner drives them:
// parameters (in and out of range), attributes, mix, ticks, run starts,
// blocks in both forms, value texts and tempo changes.
#include "tests/Shared/ZMLib/Filters/ClassicFilters.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectAllocCheck.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

TEST(ClassicFiltersAlloc, DrivenWithoutAllocating) {
    for (const ClassicFilter& f : classicFilters()) {
        EXPECT_EQ(0, testsupport::countLibraryAllocations<testsupport::AllocationGuard>(f.module)) << f.module.name;
        EXPECT_EQ(0, testsupport::countAllocationsWhileDriven(f.module.make, testsupport::EffectCallForm::Block))
            << f.module.name;
        EXPECT_EQ(0, testsupport::countAllocationsWhileDriven(f.module.make, testsupport::EffectCallForm::Wet))
            << f.module.name;
    }
}
