#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EngineDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zmgridwarpengineslice_test {
using Engine = ZMGridwarpEngine;
using testsupport::EngineDriver;
using testsupport::StereoBuffer;

namespace {

// 120 BPM, 44.1 kHz, tempo mode 1: a step is exactly 22050 samples.
constexpr int kStep = 22050;
constexpr int kBar = 16 * kStep;

// DC of the given level on both channels.
StereoBuffer dc(std::size_t frames, float level) {
    StereoBuffer b(frames);
    std::fill(b.left.begin(), b.left.end(), level);
    std::fill(b.right.begin(), b.right.end(), level);
    return b;
}

}  // namespace

TEST(SliceLane, EverySliceOneStepReproducesStepZeroOutsideItsFades) {
    EngineDriver drive;
    for (int c = 0; c < 16; ++c)
        drive.setStep(Engine::kSlice, c, 1.0f);
    auto buffer = testsupport::makeNoise(kBar, 5);
    const auto input = buffer;
    drive.render(buffer, 512);
    for (int k = 0; k < 16; ++k) {
        for (int j = 40; j < kStep - 40; ++j) {
            ASSERT_EQ(input.left[j], buffer.left[k * kStep + j]) << k << " " << j;
            ASSERT_EQ(input.right[j], buffer.right[k * kStep + j]) << k << " " << j;
        }
    }
}

TEST(SliceLane, NeighbouringSlicesPlayOnWithoutFades) {
    // Slice 6 at step 5 and 7 at step 6: no end fade, no start fade.
    {
        EngineDriver drive;
        drive.setStep(Engine::kSlice, 5, 6.0f);
        drive.setStep(Engine::kSlice, 6, 7.0f);
        auto buffer = testsupport::makeNoise(7 * kStep, 5);
        drive.render(buffer, 512, true, 0, 5 * kStep + 10);
        EXPECT_TRUE(drive.engine.slicePlaying);
        EXPECT_EQ(0, drive.engine.sliceEndFade);
        drive.render(buffer, 512, true, 5 * kStep + 10, 6 * kStep + 10);
        EXPECT_EQ(0, drive.engine.sliceStartFade);
        EXPECT_EQ(1, drive.engine.sliceEndFade);  // step 7 is off
    }
    // Audibly: slices 6 and 7 at steps 7 and 8 replay steps 5 and 6 two
    // steps late, unbroken across the boundary.
    EngineDriver drive;
    drive.setStep(Engine::kSlice, 7, 6.0f);
    drive.setStep(Engine::kSlice, 8, 7.0f);
    auto buffer = testsupport::makeNoise(9 * kStep, 9);
    const auto input = buffer;
    drive.render(buffer, 333);
    for (int i = 7 * kStep + 40; i < 9 * kStep - 40; ++i) {
        ASSERT_EQ(input.left[i - 2 * kStep], buffer.left[i]) << i;
        ASSERT_EQ(input.right[i - 2 * kStep], buffer.right[i]) << i;
    }
}

TEST(SliceLane, UnrelatedSlicesFadeToAndFromSilence) {
    // Bar 1 records DC 0.5; in bar 2 the input is -0.25 and slices 3 (step
    // 0) and 9 (step 1) replay bar 1.
    EngineDriver drive;
    drive.setSteps(Engine::kSlice, {3, 9});
    StereoBuffer buffer(kBar + 2 * kStep + 100);
    std::fill_n(buffer.left.begin(), kBar, 0.5f);
    std::fill_n(buffer.right.begin(), kBar, 0.5f);
    std::fill(buffer.left.begin() + kBar, buffer.left.end(), -0.25f);
    std::fill(buffer.right.begin() + kBar, buffer.right.end(), -0.25f);
    drive.render(buffer, 256);

    const float* out = buffer.left.data() + kBar;
    // Slice 3 fades to silence over its last 40 samples ...
    for (int e = kStep - 39; e <= kStep - 1; ++e)
        EXPECT_NEAR(0.5f * (1.0f - 0.025f * static_cast<float>(e - kStep + 40)), out[e], 1e-6f) << e;
    EXPECT_NEAR(0.5f, out[kStep - 41], 1e-6f);
    // ... and slice 9 fades in from silence, slope 0.025.
    for (int e = 0; e < 40; ++e)
        EXPECT_NEAR(0.5f * 0.025f * static_cast<float>(e), out[kStep + e], 1e-6f) << e;
    EXPECT_NEAR(0.5f, out[kStep + 40], 1e-6f);
    // Step 2 is off: slice 9 crossfades back to the input.
    EXPECT_NEAR(-0.25f + 0.75f * 0.05f, out[2 * kStep - 2], 1e-6f);
    EXPECT_EQ(-0.25f, out[2 * kStep + 50]);
}

TEST(SliceLane, SixteenThenRandomCountsAsAContinuation) {
    EngineDriver drive;
    drive.setSteps(Engine::kSlice, {16, 17});
    auto buffer = testsupport::makeNoise(kBar + kStep + 10, 4);
    const auto input = buffer;
    drive.render(buffer, 512, true, 0, kBar + 10);
    ASSERT_TRUE(drive.engine.slicePlaying);
    EXPECT_EQ(0, drive.engine.sliceEndFade);
    drive.render(buffer, 512, true, kBar + 10);
    // The end of slice 16 (bar 1's step 15) plays unfaded.
    for (int e = kStep - 40; e < kStep; ++e)
        EXPECT_EQ(input.left[15 * kStep + e], buffer.left[kBar + e]) << e;
}

TEST(SliceLane, RandomSlicesResolveByTheStepRandomMode) {
    // Mode 1 "SMART" at step 0 always plays slice 1; mode 0 any slice.
    for (std::uint32_t position : {0u, 77u, 300u}) {
        EngineDriver drive;
        drive.engine.randomSettings[Engine::kFirstStepRandomSetting].store(1.0f);
        drive.setSteps(Engine::kSlice, {17});
        s_RandIndex.store(position);
        auto buffer = testsupport::makeNoise(100, 1);
        drive.render(buffer, 100);
        EXPECT_EQ(0, drive.engine.sliceReadPos - 100);  // slice 1 starts at ring index 0
        EXPECT_EQ(position + 1, s_RandIndex.load());
    }
}

TEST(SliceLane, AStoppedTransportNeitherRecordsNorPlays) {
    EngineDriver drive;
    for (int c = 0; c < 16; ++c)
        drive.setStep(Engine::kSlice, c, 1.0f);
    auto bar = testsupport::makeNoise(kBar, 2);
    drive.render(bar, 1024);
    const std::vector<float> picture(std::begin(drive.engine.slicePeakDisplay),
                                     std::end(drive.engine.slicePeakDisplay));
    const std::vector<float> ring(drive.engine.sliceRingLeft.begin(), drive.engine.sliceRingLeft.end());
    EXPECT_GT(*std::max_element(picture.begin(), picture.end()), 0.1f);

    auto stopped = testsupport::makeNoise(3 * kStep, 8);
    const auto input = stopped;
    drive.render(stopped, 1024, false);
    EXPECT_EQ(input.left, stopped.left);
    EXPECT_EQ(input.right, stopped.right);
    EXPECT_EQ(ring, std::vector<float>(drive.engine.sliceRingLeft.begin(), drive.engine.sliceRingLeft.end()));
    EXPECT_EQ(picture,
              std::vector<float>(std::begin(drive.engine.slicePeakDisplay), std::end(drive.engine.slicePeakDisplay)));
}

TEST(SliceLane, ThePeakPictureFollowsTheInputLevelOverTheBar) {
    // Quiet first half, loud second half: 40 points per step.
    EngineDriver drive;
    StereoBuffer buffer = dc(kBar, 0.1f);
    std::fill(buffer.left.begin() + kBar / 2, buffer.left.end(), -2.0f);
    drive.render(buffer, 480);
    const float* picture = drive.engine.slicePeakDisplay;
    EXPECT_NEAR(0.1f, picture[200], 1e-4f);
    EXPECT_EQ(0.97f, picture[500]);  // clipped
    EXPECT_EQ(0.97f, picture[639]);
}

TEST(SliceLane, AThirtySampleStepHasNoEndZone) {
    // A step of 30 samples: the start zone fades over the whole slice, no
    // end zone cuts in although the next slice is unrelated.
    EngineDriver drive;
    drive.ctx.info.samplesPerStep = 30.0;
    drive.ctx.info.samplesPerStepInt = 30;
    drive.engine.onBPMChange();
    drive.setSteps(Engine::kSlice, {0, 1, 5});
    drive.ctx.info.isPlaying = 1.0f;
    auto step0 = testsupport::makeNoise(30, 3);
    drive.engine.stepPosition = 0.0;
    drive.engine.lastStep = -1;
    drive.engine.processReplacing(step0.left.data(), step0.right.data(), 30, 30);
    auto step1 = testsupport::makeNoise(30, 6);
    const auto input = step1;
    drive.engine.stepPosition = 1.0;
    drive.engine.processReplacing(step1.left.data(), step1.right.data(), 30, 30);
    ASSERT_EQ(2, drive.engine.sliceEndFade);
    for (int e = 0; e < 30; ++e) {
        const float x = input.left[e];
        EXPECT_NEAR(x + (step0.left[e] - x) * 0.025f * static_cast<float>(e), step1.left[e], 1e-6f) << e;
    }
}

TEST(SliceLane, ARecordingPausedByTheTransportReplaysWithoutAClick) {
    // A 220 Hz sine runs on while the transport stops for 30000 samples in
    // the middle of step 1; in bar 2, slice 2 at step 0 replays step 1 and
    // so plays across the point where the recording paused. The sine's
    // phase there is 0.66 of a cycle off: the replay dips to silence over
    // 40 samples each side instead of jumping.
    constexpr int kPause = 30000;
    constexpr float kAmp = 0.5f;
    const double pi = std::acos(-1.0);
    EngineDriver drive;
    drive.setStep(Engine::kSlice, 0, 2.0f);
    StereoBuffer buffer(kBar + kStep + kPause);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer.left[i] = buffer.right[i] =
            kAmp * static_cast<float>(std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / 44100.0));
    const std::size_t stopAt = kStep + 5000;
    drive.render(buffer, 256, true, 0, stopAt);
    drive.render(buffer, 256, false, stopAt, stopAt + kPause);
    drive.render(buffer, 256, true, stopAt + kPause);

    const double limit = 2.0 * kAmp * std::sin(pi * 220.0 / 44100.0) + 2.0 * kAmp / 32.0;
    // The replay of slice 2, from its start to its end.
    const std::size_t from = kBar + kPause;
    for (std::size_t i = from + 1; i < from + kStep; ++i) {
        ASSERT_LE(std::fabs(buffer.left[i] - buffer.left[i - 1]), limit) << "sample " << i - from << " of slice 2";
        ASSERT_LE(std::fabs(buffer.right[i] - buffer.right[i - 1]), limit) << "sample " << i - from << " of slice 2";
    }
    // Away from the join the slice is the recording itself.
    const std::size_t join = from + 5000;
    EXPECT_NEAR(buffer.left[join - 100],
                kAmp * std::sin(2.0 * pi * 220.0 * static_cast<double>(kStep + 4900) / 44100.0), 1e-6);
    EXPECT_EQ(0.0f, buffer.left[join - 1]);
    EXPECT_EQ(0.0f, buffer.left[join]);
}

TEST(SliceLane, ASliceOfTheStepBeingRecordedPlaysOnUnderAStopsFadeOut) {
    // Slice 1 at step 0 of bar 1 replays each sample just after recording
    // it. The transport stops 5000 samples in: while the lanes fade out the
    // slice plays on, so the ring goes on taking the input under the fade
    // and the output stays the input instead of jumping into samples never
    // recorded. A call longer than the fade gives the same.
    for (int block : {64, 7, 200}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << block);
        const double pi = std::acos(-1.0);
        EngineDriver drive;
        drive.setSteps(Engine::kSlice, {1});
        StereoBuffer buffer(5400);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer.left[i] = buffer.right[i] =
                0.5f * static_cast<float>(std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / 44100.0));
        const StereoBuffer input = buffer;
        drive.render(buffer, 256, true, 0, 5000);
        drive.engine.doFadeOut();
        drive.render(buffer, block, false, 5000);
        EXPECT_TRUE(drive.engine.isFadeComplete());
        EXPECT_FALSE(drive.engine.slicePlaying);
        for (std::size_t i = 4000; i < buffer.size(); ++i) {
            ASSERT_NEAR(input.left[i], buffer.left[i], 1e-6) << i;
            ASSERT_NEAR(input.right[i], buffer.right[i], 1e-6) << i;
        }
        // The write position stays where the transport stopped.
        EXPECT_EQ(5000, drive.engine.sliceWritePos);
    }
}

TEST(SliceLane, StepsAFewSamplesShortLeaveNoOldSamplesInTheRing) {
    // At 130 BPM a step is 20353.85 samples: the steps the clock cuts on
    // whole samples fall a sample short of the ring's steps now and then.
    // Slices 1 to 16 replay the bar as it is recorded, without a seam; each
    // starts a few samples before its step's ring position, and a ring
    // sample the recording skipped there would jump to an older one.
    constexpr float kAmp = 0.5f;
    const double pi = std::acos(-1.0);
    EngineDriver drive(44100.0f, 130.0, 1.0f);
    ZMListLine* list = drive.engine.getListLineDCO(Engine::kSlice);
    for (int c = 0; c < 16; ++c)
        list->setValue(0, static_cast<unsigned long>(c), static_cast<float>(c + 1));
    const auto bar = static_cast<std::size_t>(16.0 * drive.ctx.info.samplesPerStep);
    StereoBuffer buffer(2 * bar);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer.left[i] = buffer.right[i] =
            kAmp * static_cast<float>(std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / 44100.0));
    drive.render(buffer, 100);
    const double limit = 2.0 * kAmp * std::sin(pi * 220.0 / 44100.0) + 2.0 * kAmp / 32.0;
    for (std::size_t i = 100; i < buffer.size(); ++i)
        ASSERT_LE(std::fabs(buffer.left[i] - buffer.left[i - 1]), limit) << "sample " << i;
}

}  // namespace zmgridwarpengineslice_test
