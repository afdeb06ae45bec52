/*
 * Runs the shared library checks over every reverb row. Each TEST_P runs once per module, and a
 * separate test compares all modules' outputs with a stored reference file.
 */
#include "tests/Shared/ZMLib/Reverbs/LibraryReverbs.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

class LibraryReverbs : public ::testing::TestWithParam<testsupport::LibraryModule> {};

TEST_P(LibraryReverbs, SweepStaysFiniteAndSilenceStaysSilent) {
    testsupport::checkLibrarySweep(GetParam());
}
TEST_P(LibraryReverbs, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam());
}
TEST_P(LibraryReverbs, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam());
}
TEST_P(LibraryReverbs, OutOfRangeValuesStayInBounds) {
    testsupport::checkOutOfRangeValues(GetParam());
}

// Row names become the test-name suffixes, so they must stay unique and valid as gtest names.
INSTANTIATE_TEST_SUITE_P(Family, LibraryReverbs, ::testing::ValuesIn(libraryReverbs()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryReverbsGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryReverbs(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Reverbs/data/ReverbsGolden.ref");
}
