/*
 * Checks that steady batch processing makes no heap allocations. Four instances come from one
 * described collection: three are initialised and playing with parameter "2" at 0.5, one of those
 * is bypassed, and the fourth is never initialised. Each block queues 300 note-ons on every
 * initialised instance, moves the tick position, binds the buffers and runs all four through
 * processBatch. Two 1024-frame blocks come before the AllocationGuard, which then counts
 * allocations over 16 blocks of alternating length.
 */
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ZODIRWrapperProcessAllocation, SteadyBlocksAllocateNothing) {
    testsupport::UniClientEnvironment env;
    AAXHostCollection collection;
    ASSERT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions));
    std::string error;
    auto stereo = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
    auto mono = AAXHostInstance::create(collection, AAXHostLayout::Mono, &error);
    auto bypassed = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
    auto empty = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
    ASSERT_TRUE(stereo && mono && bypassed && empty);
    for (auto* instance : {stereo.get(), mono.get(), bypassed.get()}) {
        instance->transport().setPlaying(true);
        ASSERT_EQ(kAAXSuccess, instance->initialize());
        ASSERT_EQ(kAAXSuccess, instance->setParameter("2", 0.5));
    }
    ASSERT_EQ(kAAXSuccess, bypassed->setBypass(true));

    std::vector<float> l(1024, 0.25f), r(1024, -0.25f), ol(1024), orr(1024), m(1024, 0.1f), om(1024);
    std::vector<float> bl(1024), br(1024), el(1024), er(1024);
    const float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    float* bout[] = {bl.data(), br.data()};
    float* eout[] = {el.data(), er.data()};
    const float* monoIn[] = {m.data()};
    float* monoOut[] = {om.data()};
    AAXHostInstance* batch[] = {stereo.get(), empty.get(), mono.get(), bypassed.get()};

    auto block = [&](std::int32_t frames, int tick) {
        for (auto* instance : {stereo.get(), mono.get(), bypassed.get()}) {
            // The timestamp wraps at the block length, so 300 events fit any block: with 64 frames
            // they repeat 0 to 63.
            for (std::uint32_t i = 0; i < 300; ++i)
                instance->midi().add(i % static_cast<std::uint32_t>(frames), 0x90, 60, 100);
            // Each tick step moves the position by 120000 (960000 / 8).
            instance->transport().setTickPosition(tick * 960000LL / 8);
        }
        stereo->setBlock(in, out, frames);
        empty->setBlock(in, eout, frames);
        mono->setBlock(monoIn, monoOut, frames);
        bypassed->setBlock(in, bout, frames);
        AAXHostInstance::processBatch(batch, 4);
    };
    // The first blocks deliver the packets and let every buffer reach the
    // longest block.
    block(1024, 0);
    block(1024, 1);

    testsupport::AllocationGuard guard;
    // Odd b gives 64 frames and even b gives 512. The ticks carry on from 2, after the warm-up
    // blocks used 0 and 1.
    for (int b = 0; b < 16; ++b)
        block(b % 2 ? 64 : 512, b + 2);
    EXPECT_EQ(0, guard.count());
}
