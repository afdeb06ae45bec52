#include "tests/Shared/ZMLib/Modulation/LibraryModulation.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Family, LibraryModulation, ::testing::ValuesIn(libraryModulation()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryModulationGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryModulation(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Modulation/data/ModulationGolden.ref");
}
