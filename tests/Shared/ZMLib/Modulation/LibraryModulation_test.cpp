#include "tests/Shared/ZMLib/Modulation/LibraryModulation.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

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
// Parameter values outside 0..1 and NaN index no table or buffer outside
// it (the sanitizers watch the reads) and leave the output finite.
TEST_P(LibraryModulation, OutOfRangeValuesStayInBounds) {
    for (float x : {-3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()}) {
        testsupport::EffectContext ctx;
        std::unique_ptr<ZMEffect> module = testsupport::makeLibraryModule(GetParam(), ctx.info);
        for (unsigned i = 0; i < module->numParams; ++i)
            module->setParameter(i, x);
        testsupport::EffectDriver driver(*module, testsupport::EffectCallForm::Block);
        driver.start(8192.0);
        testsupport::StereoBuffer b = testsupport::makeNoise(8192, 21, 0.5f);
        driver.processBuffer(b, 100);
        EXPECT_TRUE(testsupport::allFinite(b)) << GetParam().name << " at " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Family, LibraryModulation, ::testing::ValuesIn(libraryModulation()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryModulationGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryModulation(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Modulation/data/ModulationGolden.ref");
}
