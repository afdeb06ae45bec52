#include "tests/Shared/ZMLib/TimeEffects/LibraryTimeEffects.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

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
// Parameter values outside 0..1 and NaN index no table or buffer outside
// it (the sanitizers watch the reads) and leave the output finite.
TEST_P(LibraryTimeEffects, OutOfRangeValuesStayInBounds) {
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

INSTANTIATE_TEST_SUITE_P(Family, LibraryTimeEffects, ::testing::ValuesIn(libraryTimeEffects()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryTimeEffectsGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryTimeEffects(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/TimeEffects/data/TimeEffectsGolden.ref");
}
