/*
 * Runs every libraryDelays row through the shared testsupport checks. A parameterized suite gives
 * each module the sweep, split-call, bad-input and unavailable-line checks. One plain test plays
 * every module through a chain of sample-rate changes, and another compares the whole family's
 * output with the stored reference file in the source tree.
 */
#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/Delays/ZMTonalDelay.h"
#include "tests/Shared/ZMLib/Delays/LibraryDelays.h"
#include "tests/support/LibraryRateChanges.h"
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
TEST_P(LibraryDelays, LinesThatCannotBeHadStopItUntilAWorkableRate) {
    testsupport::checkLinesThatCannotBeHad(GetParam());
}

// Each instance is named after its row, so row names must stay unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(Family, LibraryDelays, ::testing::ValuesIn(libraryDelays()),
                         [](const auto& info) { return info.param.name; });

// Sample-rate changes up and down while the lines ring (the lines are
// allocated anew for the faster rate) leave every delay playing inside its
// lines.
TEST(LibraryDelaysRate, SampleRateChangesKeepPlaying) {
    for (const testsupport::LibraryModule& m : libraryDelays())
        testsupport::checkSampleRateChanges(m, {44100.0f, 96000.0f, 22050.0f, 96000.0f, 11050.0f});
}

TEST(LibraryDelaysGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryDelays(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Delays/data/DelaysGolden.ref");
}
