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

INSTANTIATE_TEST_SUITE_P(Family, LibraryModulation, ::testing::ValuesIn(libraryModulation()),
                         [](const auto& info) { return info.param.name; });
