#include "tests/Shared/ZMLib/Distortion/LibraryDistortion.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

#include <thread>

class LibraryDistortion : public ::testing::TestWithParam<testsupport::LibraryModule> {};

// ZMLofi's noise stage makes a sound of its own from silence, so its
// silence cases run with the noise at 0 (its loud cases as they come).
void checkLofiSweep(const testsupport::LibraryModule& m) {
    using namespace testsupport;
    const EffectFactory make = seededFactory(m);
    std::uint32_t seed = 100;
    for (SweepCase c : sweepGroup(make, kSeededGroup, 8)) {
        const StereoBuffer loud = runSweepCase(make, c, makeNoise(44100, ++seed, 1.0f), m.form);
        EXPECT_TRUE(allFinite(loud)) << c.label;
        c.params[2] = 0.0f;
        const StereoBuffer quiet = runSweepCase(make, c, StereoBuffer(11025), m.form);
        EXPECT_LT(std::max(peak(quiet.left), peak(quiet.right)), 1e-5) << c.label;
    }
}

TEST_P(LibraryDistortion, SweepStaysFiniteAndSilenceStaysSilent) {
    if (GetParam().name == "Lofi")
        checkLofiSweep(GetParam());
    else
        testsupport::checkLibrarySweep(GetParam());
}
TEST_P(LibraryDistortion, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam());
}
TEST_P(LibraryDistortion, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam());
}
TEST_P(LibraryDistortion, OutOfRangeValuesStayInBounds) {
    testsupport::checkOutOfRangeValues(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Family, LibraryDistortion, ::testing::ValuesIn(libraryDistortion()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryDistortionGolden, OutputsMatchTheFamilyReference) {
    testsupport::checkLibraryGolden(libraryDistortion(),
                                    STEPCAIRN_SOURCE_DIR "/tests/Shared/ZMLib/Distortion/data/DistortionGolden.ref");
}

// Every module of the family built on the main thread and played on two
// threads at once, each its own instance (the thread sanitizer's build
// watches the shared data): both sound as an instance played alone.
TEST(LibraryDistortionThreads, InstancesOnTwoThreadsShareNothing) {
    using namespace testsupport;
    const auto play = [](ZMEffect& module, EffectCallForm form, StereoBuffer b) {
        EffectDriver driver(module, form);
        driver.start(static_cast<double>(b.size()));
        driver.processBuffer(b, 64);
        return b;
    };
    const StereoBuffer input = makeNoise(8192, 12, 0.5f);
    for (const LibraryModule& m : libraryDistortion()) {
        EffectContext c0, c1, c2;
        std::unique_ptr<ZMEffect> m0 = makeLibraryModule(m, c0.info);
        std::unique_ptr<ZMEffect> m1 = makeLibraryModule(m, c1.info);
        std::unique_ptr<ZMEffect> m2 = makeLibraryModule(m, c2.info);
        const StereoBuffer alone = play(*m0, m.form, input);
        StereoBuffer a, b;
        std::thread first([&] { a = play(*m1, m.form, input); });
        std::thread second([&] { b = play(*m2, m.form, input); });
        first.join();
        second.join();
        EXPECT_EQ(a.left, alone.left) << m.name;
        EXPECT_EQ(a.right, alone.right) << m.name;
        EXPECT_EQ(b.left, alone.left) << m.name;
        EXPECT_EQ(b.right, alone.right) << m.name;
    }
}
