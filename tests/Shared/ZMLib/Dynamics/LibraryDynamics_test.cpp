/*
 * Runs every row of libraryDynamics() through four shared checks as one value-parameterised suite,
 * then compares the whole family's output against a stored reference file.
 */
#include "tests/Shared/ZMLib/Dynamics/LibraryDynamics.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

class LibraryDynamics : public ::testing::TestWithParam<testsupport::LibraryModule> {};

TEST_P(LibraryDynamics, SweepStaysFiniteAndSilenceStaysSilent) {
    testsupport::checkLibrarySweep(GetParam());
}
TEST_P(LibraryDynamics, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam());
}
TEST_P(LibraryDynamics, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam());
}
TEST_P(LibraryDynamics, OutOfRangeValuesStayInBounds) {
    testsupport::checkOutOfRangeValues(GetParam());
}

// The lambda names each instance after its row, so row names must be unique valid test names, or
// instantiation fails.
INSTANTIATE_TEST_SUITE_P(Family, LibraryDynamics, ::testing::ValuesIn(libraryDynamics()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryDynamicsGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryDynamics(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Dynamics/data/DynamicsGolden.ref");
}
