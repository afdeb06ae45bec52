/*
 * Runs the shared sweep, cut-call, bad-input and out-of-range checks against every module row, so
 * each row must pass all four.
 */
#include "tests/Shared/ZMLib/TestModules/LibraryTestModules.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

class LibraryTestModules : public ::testing::TestWithParam<testsupport::LibraryModule> {};

TEST_P(LibraryTestModules, SweepStaysFiniteAndSilenceStaysSilent) {
    testsupport::checkLibrarySweep(GetParam());
}
TEST_P(LibraryTestModules, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam());
}
TEST_P(LibraryTestModules, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam());
}
TEST_P(LibraryTestModules, OutOfRangeValuesStayInBounds) {
    testsupport::checkOutOfRangeValues(GetParam());
}

// Names each instance after its row. GoogleTest requires these names to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Family, LibraryTestModules, ::testing::ValuesIn(libraryTestModules()),
                         [](const auto& info) { return info.param.name; });
