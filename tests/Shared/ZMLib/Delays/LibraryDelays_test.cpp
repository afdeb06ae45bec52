#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/Delays/ZMTonalDelay.h"
#include "tests/Shared/ZMLib/Delays/LibraryDelays.h"
#include "tests/support/LibraryLineFailure.h"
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

INSTANTIATE_TEST_SUITE_P(Family, LibraryDelays, ::testing::ValuesIn(libraryDelays()),
                         [](const auto& info) { return info.param.name; });

// Sample-rate changes up and down while the lines ring (the lines are
// allocated anew for the faster rate) leave every delay playing inside its
// lines.
TEST(LibraryDelaysRate, SampleRateChangesKeepPlaying) {
    for (const testsupport::LibraryModule& m : libraryDelays()) {
        testsupport::EffectContext ctx;
        std::unique_ptr<ZMEffect> module = testsupport::makeLibraryModule(m, ctx.info);
        testsupport::EffectDriver driver(*module, m.form);
        driver.start(1e9);
        for (float rate : {44100.0f, 96000.0f, 22050.0f, 96000.0f, 11050.0f}) {
            ctx.info.setSampleRate(rate);
            ctx.tempoClients.informClientsSRate();
            if (ctx.tempoClients.getNumClients() == 0)
                module->onSRATEChange();
            testsupport::StereoBuffer b = testsupport::makeNoise(40000, 6, 0.5f);
            driver.processBuffer(b, 256);
            EXPECT_TRUE(testsupport::allFinite(b)) << m.name << " at " << rate;
        }
    }
}

TEST(LibraryDelaysGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryDelays(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Delays/data/DelaysGolden.ref");
}
