#include "tests/Shared/ZMLib/TimeEffects/LibraryTimeEffects.h"
#include "tests/support/LibraryRateChanges.h"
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

// Lines that cannot be had stop the vinyl wobble until a workable rate.
TEST(LibraryTimeEffectsRate, VinylLinesThatCannotBeHadStopItUntilAWorkableRate) {
    for (const testsupport::LibraryModule& m : libraryTimeEffects())
        if (m.name.rfind("Vinyl", 0) == 0)
            testsupport::checkLinesThatCannotBeHad(m);
}

// A sample-rate change up and down again (the buffers are allocated anew
// for the faster rate) leaves every module playing inside its buffers.
TEST(LibraryTimeEffectsRate, SampleRateChangesKeepPlaying) {
    for (const testsupport::LibraryModule& m : libraryTimeEffects())
        testsupport::checkSampleRateChanges(m, {44100.0f, 96000.0f, 22050.0f, 96000.0f});
}
