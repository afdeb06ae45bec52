#include "tests/Shared/ZMLib/TimeEffects/LibraryTimeEffects.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

class LibraryTimeEffects : public ::testing::TestWithParam<testsupport::LibraryModule> {};

TEST_P(LibraryTimeEffects, SweepStaysFiniteAndSilenceStaysSilent) {
    testsupport::checkLibrarySweep(GetParam());
}
TEST_P(LibraryTimeEffects, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam());
}
TEST_P(LibraryTimeEffects, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam());
}
TEST_P(LibraryTimeEffects, OutOfRangeValuesStayInBounds) {
    testsupport::checkOutOfRangeValues(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Family, LibraryTimeEffects, ::testing::ValuesIn(libraryTimeEffects()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryTimeEffectsGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryTimeEffects(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/TimeEffects/data/TimeEffectsGolden.ref");
}
