/*
 * Runs a stereo and a mono instance of the fake plug-in through eight rounds of work under an
 * allocation guard. Each round adds 300 MIDI events, moves the transport, processes both instances
 * as a batch and runs one extra short stereo block. The plug-in posts a parameter request from
 * every block. The test expects no heap allocation at all once the first block has been processed.
 */
#include "Host/AAXHostInstance.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/FakeGainEffect.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AAXHostInstanceAllocation, SteadyBlocksAllocateNothing) {
    AAXHostCollection collection;
    ASSERT_EQ(kAAXSuccess, collection.describe(&FakeGain_GetEffectDescriptions));
    std::string error;
    auto stereo = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
    auto mono = AAXHostInstance::create(collection, AAXHostLayout::Mono, &error);
    ASSERT_TRUE(stereo && mono);
    stereo->initialize();
    mono->initialize();
    auto& fake = dynamic_cast<FakeGainParameters&>(stereo->effect());
    fake.requestGainOnProcess = 0.5;  // the plug-in posts a request from every block

    std::vector<float> l(512, 0.25f), r(512, -0.25f), ol(512), orr(512), m(512, 0.1f), om(512);
    const float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    const float* monoIn[] = {m.data()};
    float* monoOut[] = {om.data()};
    AAXHostInstance* batch[] = {stereo.get(), mono.get()};

    // A first block delivers the packets posted by initialize.
    stereo->process(in, out, 512);
    stereo->setBypass(true);  // a packet waiting for the next block

    // The guard starts only after the warm-up block, so allocations made by initialize and by the
    // first delivery are excluded.
    testsupport::AllocationGuard guard;
    for (int block = 0; block < 8; ++block) {
        for (std::uint32_t i = 0; i < 300; ++i)
            stereo->midi().add(i, 0x90, 60, 100);
        stereo->transport().setQuarterPosition(block * 0.5);
        stereo->setBlock(in, out, 512);
        mono->setBlock(monoIn, monoOut, 512);
        AAXHostInstance::processBatch(batch, 2);
        stereo->process(in, out, 64);
    }
    EXPECT_EQ(0, guard.count());
    EXPECT_TRUE(fake.lastBlock.bypassed);
    // Each round runs two stereo blocks, one in the batch and one direct, so 8 rounds give 16; the
    // warm-up block at 264 is the extra one subtracted.
    EXPECT_EQ(16, fake.blocks - 1);
}
