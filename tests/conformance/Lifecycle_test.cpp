// Instances and blocks the way demanding hosts and validators drive them:
// repeated lifecycles, many instances at once, every common rate and block
// size, blocks longer than declared, zero-length blocks, separate input and
// output buffers, rate changes mid-stream and the stretches the plug-in
// skips.
#include "tests/conformance/ConformanceRig.h"

#include <gtest/gtest.h>

namespace conformance {
namespace {

class Lifecycle : public ::testing::Test {
protected:
    Rig rig;
};

TEST_F(Lifecycle, CreateInitialiseProcessDestroyThreeTimesMonoAndStereo) {
    for (AAXHostLayout layout : {AAXHostLayout::Mono, AAXHostLayout::Stereo}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message()
                         << (layout == AAXHostLayout::Mono ? "mono" : "stereo") << " round " << round);
            auto instance = rig.start(layout);
            ASSERT_TRUE(instance);
            patternAllLanes(Rig::clientOf(*instance));
            StereoBuffer in = noiseBuffer(4096, 11 + round), out;
            Session(*instance).render(in, out, {512});
            EXPECT_EQ(-1, firstBadSample(out));
            EXPECT_GT(peakOf(out), 0.01);
            EXPECT_EQ(kAAXSuccess, instance->uninitialize());
            instance.reset();
        }
    }
}

TEST_F(Lifecycle, EightInstancesAliveAtOnceAndTheMiddleOneRemoved) {
    std::vector<std::unique_ptr<AAXHostInstance>> instances;
    for (int i = 0; i < 8; ++i) {
        instances.push_back(rig.start(i % 2 ? AAXHostLayout::Mono : AAXHostLayout::Stereo));
        ASSERT_TRUE(instances.back());
        patternAllLanes(Rig::clientOf(*instances.back()));
    }
    const StereoBuffer in = noiseBuffer(2048, 5);
    auto renderAll = [&](const char* when) {
        for (std::size_t i = 0; i < instances.size(); ++i) {
            if (!instances[i])
                continue;
            SCOPED_TRACE(testing::Message() << when << ", instance " << i);
            StereoBuffer out;
            Session(*instances[i]).render(in, out, {256});
            EXPECT_EQ(-1, firstBadSample(out));
            EXPECT_GT(peakOf(out), 0.01);
        }
    };
    renderAll("all eight");
    instances[3].reset();
    instances[4]->uninitialize();
    instances[4].reset();
    renderAll("middle ones removed");
    instances.push_back(rig.start());
    renderAll("one added again");
}

// Seeded noise, every lane patterned, the shared random position fixed:
// finite output without subnormals at every rate and block size.
TEST_F(Lifecycle, EveryRateAndBlockSizeGivesCleanOutput) {
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        for (std::int32_t block : {1, 31, 32, 33, 64, 127, 512, 1024, 4096}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << block);
            auto instance = rig.start(AAXHostLayout::Stereo, rate, 240.0);
            ASSERT_TRUE(instance);
            ZMUniClient& client = Rig::clientOf(*instance);
            patternAllLanes(client);
            s_RandIndex.store(77);
            // A third of a second: more than a step at 240 BPM.
            const StereoBuffer in = noiseBuffer(static_cast<std::size_t>(rate / 3), 3);
            StereoBuffer out;
            Session(*instance, 240.0).render(in, out, {block});
            EXPECT_EQ(-1, firstBadSample(out));
            EXPECT_GT(peakOf(out), 0.01);
        }
    }
}

// The same input, transport and automation at blocks of 1, 32, 33 and 512
// samples give the same output.
TEST_F(Lifecycle, OutputDoesNotDependOnTheBlockSize) {
    const StereoBuffer in = noiseBuffer(44100, 9);
    StereoBuffer reference;
    for (std::int32_t block : {512, 1, 32, 33}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << block);
        auto instance = rig.start(AAXHostLayout::Stereo, 44100.0, 240.0);
        ASSERT_TRUE(instance);
        patternAllLanes(Rig::clientOf(*instance));
        s_RandIndex.store(5);
        Session session(*instance, 240.0);
        // Automation at fixed frames (multiples of 1056 = 32 x 33, so that
        // every block pattern meets them at a block start).
        std::size_t done = 0;
        StereoBuffer out(in.size());
        while (done < in.size()) {
            const std::size_t next = std::min(in.size(), (done / 1056 + 1) * 1056);
            const auto frame = static_cast<std::int64_t>(done);
            if (frame % 1056 == 0) {
                const double v = static_cast<double>((frame / 1056) % 7) / 6.0;
                instance->setParameter("2", 0.3 + 0.7 * v);
                instance->setParameter("12", v);
            }
            while (done < next) {
                const auto frames = static_cast<std::int32_t>(std::min<std::size_t>(block, next - done));
                session.block(in, out, done, frames);
                done += static_cast<std::size_t>(frames);
            }
        }
        EXPECT_EQ(-1, firstBadSample(out));
        if (block == 512)
            reference = out;
        else
            EXPECT_LE(maxDifference(reference, out), 1e-6) << "first at frame " << firstDifference(reference, out);
    }
}

// A block longer than the declared block size is processed whole; with
// separate buffers the input is never written.
TEST_F(Lifecycle, LongerBlocksThanDeclaredAndSeparateBuffers) {
    auto instance = rig.start();
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    patternAllLanes(client);
    client.setBlockSize(64);
    const StereoBuffer in = noiseBuffer(3 * 8192, 21);
    const StereoBuffer pristine = in;
    StereoBuffer out;
    s_RandIndex.store(40);
    Session(*instance).render(in, out, {8192, 100, 8192, 8192});
    EXPECT_EQ(-1, firstBadSample(out));
    EXPECT_GT(peakOf(out, 8192 + 100), 0.01);
    EXPECT_EQ(pristine.left, in.left);
    EXPECT_EQ(pristine.right, in.right);

    // The same input through a fresh instance in blocks within the
    // declared size gives the same output.
    auto other = rig.start();
    ASSERT_TRUE(other);
    patternAllLanes(Rig::clientOf(*other));
    StereoBuffer small;
    s_RandIndex.store(40);
    Session(*other).render(in, small, {64});
    EXPECT_LE(maxDifference(out, small), 1e-6) << "first at frame " << firstDifference(out, small);
}

TEST_F(Lifecycle, ZeroLengthBlocksChangeNothing) {
    auto a = rig.start();
    auto b = rig.start();
    ASSERT_TRUE(a && b);
    patternAllLanes(Rig::clientOf(*a));
    patternAllLanes(Rig::clientOf(*b));
    const StereoBuffer in = noiseBuffer(8192, 4);
    StereoBuffer outA, outB;
    // The random position is shared by every instance: both start alike.
    s_RandIndex.store(3);
    Session(*a).render(in, outA, {512});
    s_RandIndex.store(3);
    Session sessionB(*b);
    std::size_t done = 0;
    outB = StereoBuffer(in.size());
    while (done < in.size()) {
        sessionB.block(in, outB, done, 0);
        sessionB.block(in, outB, done, 512);
        done += 512;
    }
    EXPECT_LE(maxDifference(outA, outB), 1e-6) << "first at frame " << firstDifference(outA, outB);
}

// The host changes the sample rate between blocks: the plug-in follows it
// and stays clean, at every rate it may be given.
TEST_F(Lifecycle, SampleRateChangesMidStream) {
    auto instance = rig.start();
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    patternAllLanes(client);
    Session session(*instance, 240.0);
    std::int64_t frame = 0;
    for (double rate : {44100.0, 192000.0, 22050.0, 96000.0, 8000.0, 48000.0, 250000.0, 44100.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        instance->setSampleRate(rate);
        client.setSampleRate(static_cast<float>(rate));
        const StereoBuffer in = noiseBuffer(20000, static_cast<std::uint32_t>(rate));
        StereoBuffer out;
        session.render(in, out, {300, 17, 1024}, {}, frame);
        frame += static_cast<std::int64_t>(in.size());
        EXPECT_EQ(-1, firstBadSample(out));
    }
}

// While the lock flag is set and before position 0 the block is passed dry.
TEST_F(Lifecycle, SkippedStretchesCarryTheDryInput) {
    auto instance = rig.start();
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    patternAllLanes(client);
    const StereoBuffer in = noiseBuffer(4096, 8);

    // Pre-roll: the transport two quarter notes before 0.
    StereoBuffer out;
    Session(*instance, 120.0, -2.0).render(in, out, {512});
    EXPECT_EQ(-1, firstDifference(in, out, 0.0));

    // The lock flag.
    client.lockFlag.store(true);
    StereoBuffer locked;
    Session(*instance, 120.0, 4.0).render(in, locked, {333});
    client.lockFlag.store(false);
    EXPECT_EQ(-1, firstDifference(in, locked, 0.0));
}

}  // namespace
}  // namespace conformance
