// Real-time safety of the whole plug-in: ten seconds of steady processing
// with every lane active allocate nothing; the cases that may allocate
// (the host's block growing, a MIDI program-slot load, a host tempo change
// that lengthens the steps) are provoked one at a time and are the only
// allocations seen.
#include "tests/conformance/ConformanceRig.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

namespace conformance {
namespace {

class SteadyProcessing : public ::testing::Test {
protected:
    void SetUp() override {
        instance = rig.start(AAXHostLayout::Stereo, 44100.0, 128.0);
        ASSERT_TRUE(instance);
        patternAllLanes(Rig::clientOf(*instance));
        session = std::make_unique<Session>(*instance, 128.0);
        session->runIdle = false;
        // Settle with the longest block used below, then one full bar so
        // that every lane has started a run.
        blocks(4 * 44100, 512);
    }
    // Renders frames in blocks of size, automating the mix now and then.
    void blocks(std::int64_t frames, std::int32_t size) {
        for (std::int64_t done = 0; done < frames; done += size) {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(size, frames - done));
            session->block(in, out, 0, n, {}, frame);
            frame += n;
        }
    }

    Rig rig;
    std::unique_ptr<AAXHostInstance> instance;
    std::unique_ptr<Session> session;
    StereoBuffer in = noiseBuffer(8192, 3);
    StereoBuffer out = StereoBuffer(8192);
    std::int64_t frame = 0;
};

TEST_F(SteadyProcessing, TenSecondsWithEveryLaneActiveAllocateNothing) {
    testsupport::AllocationGuard guard;
    for (int second = 0; second < 10; ++second) {
        blocks(44100 / 2, 512);
        blocks(44100 / 2, 33);
    }
    EXPECT_EQ(0, guard.count());
    EXPECT_EQ(-1, firstBadSample(out, false));
}

TEST_F(SteadyProcessing, OnlyTheAllowedCasesAllocate) {
    // The host's block grows beyond anything seen: allowed once.
    {
        testsupport::AllocationGuard guard;
        blocks(8192, 8192);  // may grow the work buffers
        guard.reset();
        blocks(3 * 8192, 8192);
        EXPECT_EQ(0, guard.count()) << "blocks of the new length";
    }
    // A MIDI program-slot load: allowed in its block only.
    {
        ZMUniClient& client = Rig::clientOf(*instance);
        ZMChunk state;
        ASSERT_TRUE(client.save(state, false));
        ASSERT_TRUE(client.programList.storeWords(4, state.getWords(), state.getBlockWords()));
        client.programChanges = 1.0f;
        testsupport::AllocationGuard guard;
        instance->midi().add(100, 0xC0, 4, 0);
        blocks(512, 512);
        guard.reset();
        blocks(2 * 44100, 512);
        EXPECT_EQ(0, guard.count()) << "steady blocks after a program-slot load";
    }
    // A slower host tempo lengthens the steps: allowed; tempos whose steps
    // fit the buffers that are there allocate nothing.
    double quarter = static_cast<double>(frame) / (44100.0 * 60.0 / 128.0);
    bool first = true;
    for (double tempo : {60.0, 200.0, 100.0, 60.0}) {
        SCOPED_TRACE(testing::Message() << tempo << " BPM");
        const std::int64_t from = frame;
        const double start = quarter;
        session->settings.tempo = tempo;
        session->positionOverride = [=](std::int64_t f) {
            return start + static_cast<double>(f - from) / (44100.0 * 60.0 / tempo);
        };
        testsupport::AllocationGuard guard;
        blocks(512, 512);
        const long atChange = guard.count();
        guard.reset();
        blocks(2 * 44100, 512);
        EXPECT_EQ(0, guard.count()) << "steady blocks at the new tempo";
        // Only the first change, to the slowest tempo, may grow the buffers.
        if (!first) {
            EXPECT_EQ(0, atChange) << "the steps fit the buffers that are there";
        }
        first = false;
        quarter = start + static_cast<double>(frame - from) / (44100.0 * 60.0 / tempo);
    }
}

}  // namespace
}  // namespace conformance
