/*
 * Runs the shared library checks over every modulation row as a parameterised suite and compares
 * all rows with a stored reference output. It also checks that modules built with a sync list keep
 * that list in their base.
 */
#include "tests/Shared/ZMLib/Modulation/LibraryModulation.h"
#include "tests/support/EffectContext.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

#include <memory>

class LibraryModulation : public ::testing::TestWithParam<testsupport::LibraryModule> {};

TEST_P(LibraryModulation, SweepStaysFiniteAndSilenceStaysSilent) {
    testsupport::checkLibrarySweep(GetParam());
}
TEST_P(LibraryModulation, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam());
}
TEST_P(LibraryModulation, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam());
}
TEST_P(LibraryModulation, OutOfRangeValuesStayInBounds) {
    testsupport::checkOutOfRangeValues(GetParam());
}

// Each instance is named after its row, so a failure names the module. Row names must stay unique
// and made of letters and digits for this to work.
INSTANTIATE_TEST_SUITE_P(Family, LibraryModulation, ::testing::ValuesIn(libraryModulation()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryModulationGolden, OutputsMatchTheFamilyReference) {
    // The reference path is joined at compile time from the source-directory macro, so the file is
    // read from the source tree.
    testsupport::checkLibraryGolden(libraryModulation(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Modulation/data/ModulationGolden.ref");
}

// The modules built with (id, system information, sync list), as their
// siblings, keep the list in the base.
TEST(LibraryModulationConstruction, ModulesKeepTheirSyncList) {
    testsupport::EffectContext ctx;
    ZMPowerSyncList* list = getDefaultPowerSyncList();
    const std::unique_ptr<ZMEffect> modules[] = {
        std::make_unique<ZMChorusOrlo2>(1, ctx.info, list),   std::make_unique<ZMChorusX>(1, ctx.info, list),
        std::make_unique<ZMChorusXStereo>(1, ctx.info, list), std::make_unique<ZMChorusYStereo>(1, ctx.info, list),
        std::make_unique<ZMStereoFlanger>(1, ctx.info, list), std::make_unique<ZMShepherdPhaser>(1, ctx.info, list),
    };
    // Compares pointers, so the module must hold the very list it was given.
    for (const std::unique_ptr<ZMEffect>& m : modules)
        EXPECT_EQ(list, m->syncList) << m->effectName;
}
