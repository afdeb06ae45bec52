#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/Delays/ZMTonalDelay.h"
#include "tests/Shared/ZMLib/Delays/LibraryDelays.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

class LibraryDelays : public ::testing::TestWithParam<testsupport::LibraryModule> {};

TEST_P(LibraryDelays, SweepStaysFiniteAndSilenceStaysSilent) {
    testsupport::checkLibrarySweep(GetParam());
}
TEST_P(LibraryDelays, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam());
}
TEST_P(LibraryDelays, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Family, LibraryDelays, ::testing::ValuesIn(libraryDelays()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryDelaysGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryDelays(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Delays/data/DelaysGolden.ref");
}
