#include "Shared/ZMLib/DSP/ZMDSPUtils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

TEST(ZMDSPUtils, SampleRateConversion) {
    std::vector<float> src = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> dst(16, -9.0f);
    EXPECT_EQ(1, samplerateconverter(44100.0f, 44100.0f, src.data(), dst.data(), 8));
    EXPECT_EQ(-9.0f, dst[0]);  // equal rates write nothing
    EXPECT_EQ(1, samplerateconverter(0.0f, 44100.0f, src.data(), dst.data(), 8));
    EXPECT_EQ(-9.0f, dst[0]);
    EXPECT_EQ(4, getconvertsize(44100.0f, 22050.0f, 8));
    EXPECT_EQ(0, getconvertsize(0.0f, 22050.0f, 8));
    EXPECT_EQ(1, samplerateconverter(44100.0f, 22050.0f, src.data(), dst.data(), 8));
    EXPECT_EQ((std::vector<float>{1, 3, 5, 7, -9}), std::vector<float>(dst.begin(), dst.begin() + 5));
    // Upsampling interpolates and wraps to the first sample at the end.
    EXPECT_EQ(16, getconvertsize(22050.0f, 44100.0f, 8));
    samplerateconverter(22050.0f, 44100.0f, src.data(), dst.data(), 8);
    EXPECT_FLOAT_EQ(1.5f, dst[1]);
    EXPECT_FLOAT_EQ(8.0f, dst[14]);
    EXPECT_FLOAT_EQ(4.5f, dst[15]);  // between the last sample and src[0]
}

TEST(ZMDSPUtils, ClipShapeAndGlideCounts) {
    std::vector<float> b = {1.5f, -2.0f, 0.5f, 0.999f};
    clipBuffer(b.data(), 4);
    EXPECT_EQ((std::vector<float>{0.999f, -0.999f, 0.5f, 0.999f}), b);

    struct Case {
        float x, y;
    };
    for (const Case& c : {Case{2, 0}, Case{-2, 2}, Case{11, 15}, Case{-11, -15}, Case{0, 1}, Case{10, -24}})
        EXPECT_FLOAT_EQ(c.y, processShaped(c.x)) << c.x;

    std::vector<float> steps(16, 0.0f);
    steps[3] = steps[4] = steps[5] = 8.0f;
    steps[6] = 1.0f;
    EXPECT_EQ(3.0f, ivrelGlide(16, 3, steps.data()));
    EXPECT_EQ(2.0f, ivrelGlide(16, 4.7f, steps.data()));
    EXPECT_EQ(1.0f, ivrelGlide(4, 3, steps.data()));  // stops below end
    EXPECT_EQ(0.0f, ivrelGlide(16, 6, steps.data()));
    steps[6] = 7.0f;
    EXPECT_EQ(4.0f, ivrelGlide2(16, 3, steps.data()));
    EXPECT_EQ(3.0f, ivrelGlide(16, 3, steps.data()));
}

// Only NaN and infinities become 0; every finite value, however large or
// small (1e30, the largest float, denormals, -0), keeps its exact bits, and
// only the given stretch is touched.
TEST(ZMDSPUtils, ClearNonFiniteZeroesOnlyBadSamples) {
    using L = std::numeric_limits<float>;
    const std::vector<float> finite = {0.25f, -0.0f, 1e30f, -L::max(), L::denorm_min(), L::min()};
    std::vector<float> clean = finite;
    EXPECT_FALSE(clearNonFinite(clean.data(), clean.size()));
    for (std::size_t i = 0; i < finite.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(finite[i]), std::bit_cast<std::uint32_t>(clean[i])) << i;

    std::vector<float> b = {0.5f,           L::quiet_NaN(),      1e30f, L::infinity(),
                            -L::infinity(), -L::signaling_NaN(), 2.0f,  L::quiet_NaN()};
    EXPECT_TRUE(clearNonFinite(b.data(), 7));
    EXPECT_EQ((std::vector<float>{0.5f, 0.0f, 1e30f, 0.0f, 0.0f, 0.0f, 2.0f}),
              std::vector<float>(b.begin(), b.begin() + 7));
    EXPECT_TRUE(std::isnan(b[7]));  // beyond the stretch
    EXPECT_FALSE(clearNonFinite(nullptr, 4));
}

// The two-channel test finds a NaN or infinity at any position of either
// channel (both ends and the middle, past the vectorised part as well) and
// never a finite value, however extreme.
TEST(ZMDSPUtils, AnyNonFiniteFindsBadSamplesInEitherChannel) {
    using L = std::numeric_limits<float>;
    std::vector<float> left(37), right(37);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = i % 2 ? L::max() : -1e30f;
        right[i] = i % 3 ? L::denorm_min() : -0.0f;
    }
    EXPECT_FALSE(anyNonFinite(left.data(), right.data(), left.size()));
    for (float bad : {L::quiet_NaN(), L::infinity(), -L::infinity()}) {
        for (std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{36}}) {
            for (std::vector<float>* channel : {&left, &right}) {
                const float kept = (*channel)[at];
                (*channel)[at] = bad;
                EXPECT_TRUE(anyNonFinite(left.data(), right.data(), left.size())) << bad << " at " << at;
                EXPECT_EQ(at != 36, anyNonFinite(left.data(), right.data(), 36)) << at;
                (*channel)[at] = kept;
            }
        }
    }
    EXPECT_FALSE(anyNonFinite(nullptr, right.data(), 4));
}
