/*
 * Drives WrapperTest instances through the wrapper's audio path and checks what the probe client
 * records. It covers MIDI delivery per block, bypass, mono matching the left channel of stereo,
 * growth of the mono right-channel buffer, and batches that hold an uninitialised context. The
 * last test calls ZODIRWrapper_ProcessFunction directly on contexts that have no wrapper. Stereo
 * feeds planar noise at an offset, so successive calls cover consecutive slices of the same
 * vectors.
 */
#include "Shared/AAXWrapper/ZODIRWrapperProcess.h"

#include "tests/Shared/AAXWrapper/WrapperFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using wrappertest::noise;
using wrappertest::WrapperTest;

namespace {

// Planar stereo blocks through one instance.
struct Stereo {
    // The right channel uses seed + 7, so the two channels carry different noise.
    explicit Stereo(std::size_t n, std::uint32_t seed = 1) : l(noise(n, seed)), r(noise(n, seed + 7)), ol(n), orr(n) {}
    // The caller keeps offset + frames within the vectors' length.
    void run(AAXHostInstance& instance, std::size_t offset, std::int32_t frames) {
        const float* in[] = {l.data() + offset, r.data() + offset};
        float* out[] = {ol.data() + offset, orr.data() + offset};
        instance.process(in, out, frames);
    }
    std::vector<float> l, r, ol, orr;
};

}  // namespace

TEST_F(WrapperTest, MidiPacketsReachThePlugInUpTo256PerBlock) {
    auto instance = start();
    testsupport::ProbeUniClient& probe = probeOf(*instance);
    Stereo audio(512);

    // This first block has no queued packets and must not produce an event list.
    audio.run(*instance, 0, 256);
    EXPECT_TRUE(probe.eventLists.empty()) << "no packets, no process-events request";

    // 300 packets with timestamps i % 256 give 0 to 255 and then 0 to 43. Only the first 256 are
    // expected to arrive.
    for (std::uint32_t i = 0; i < 300; ++i) {
        AAX_MidiPacket packet;
        packet.timestamp = i % 256;
        packet.length = 3;
        packet.data[0] = 0xB0;
        packet.data[1] = static_cast<std::uint8_t>(i & 0x7F);
        packet.data[2] = static_cast<std::uint8_t>(i / 3);
        // This fourth byte must not appear in the packed event, which holds only three bytes.
        packet.data[3] = 0x55;  // not a MIDI data byte of the event
        ASSERT_TRUE(instance->midi().add(packet));
    }
    audio.run(*instance, 256, 256);
    ASSERT_EQ(1u, probe.eventLists.size());
    const auto& list = probe.eventLists[0];
    ASSERT_EQ(256u, list.size());
    for (std::uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(static_cast<VstInt32>(i % 256), list[i].first) << i;
        // The status goes in the low byte, data1 is shifted by 8 and data2 by 16. For i = 130 this
        // gives 0xB0 | 2 << 8 | 43 << 16.
        ASSERT_EQ(0xB0u | (i & 0x7F) << 8 | (i / 3) << 16, list[i].second) << i;
    }
    EXPECT_EQ(0u, wrapperOf(*instance).hostMidi().count) << "the fill count starts again each block";

    instance->midi().add(5, 0x90, 64, 1);
    audio.run(*instance, 0, 64);
    ASSERT_EQ(2u, probe.eventLists.size());
    // A single note-on at frame 5 packs to 0x90 | 64 << 8 | 1 << 16 in a second, separate list.
    EXPECT_EQ((std::vector<std::pair<VstInt32, std::uint32_t>>{{5, 0x90u | 64u << 8 | 1u << 16}}), probe.eventLists[1]);
}

TEST_F(WrapperTest, BypassCopiesInputWithoutThePlugInButStillDeliversMidi) {
    // Each layout gets a fresh instance, so the probe's counters start over.
    for (AAXHostLayout layout : {AAXHostLayout::Stereo, AAXHostLayout::Mono}) {
        auto instance = start(layout);
        testsupport::ProbeUniClient& probe = probeOf(*instance);
        ASSERT_EQ(kAAXSuccess, instance->setParameter("2", 0.3));  // audible if processed
        ASSERT_EQ(kAAXSuccess, instance->setBypass(true));
        // Parameter calls from setParameter and setBypass are cleared, so only calls made while
        // processing bypassed blocks are checked.
        probe.parameterCalls.clear();
        const int calls = probe.processCalls.load();

        Stereo audio(1024);
        instance->midi().add(3, 0x90, 60, 100);
        const float* in[] = {audio.l.data(), audio.r.data()};
        float* out[] = {audio.ol.data(), audio.orr.data()};
        // Four 256-frame blocks cover all 1024 samples.
        for (int b = 0; b < 4; ++b) {
            const float* inBlock[] = {in[0] + 256 * b, in[1] + 256 * b};
            float* outBlock[] = {out[0] + 256 * b, out[1] + 256 * b};
            instance->process(inBlock, outBlock, 256);
        }
        EXPECT_EQ(audio.l, audio.ol);
        // The right output is compared only for the stereo layout.
        if (layout == AAXHostLayout::Stereo) {
            EXPECT_EQ(audio.r, audio.orr);
        }
        EXPECT_EQ(calls, probe.processCalls.load()) << "processReplacing not called";
        ASSERT_EQ(1u, probe.eventLists.size()) << "MIDI still arrives";
        EXPECT_TRUE(probe.parameterCalls.empty()) << "the master bypass never reaches setParameter";

        ASSERT_EQ(kAAXSuccess, instance->setBypass(false));
        audio.run(*instance, 0, 256);
        // After bypass is switched off, one block makes exactly one more process call.
        EXPECT_EQ(calls + 1, probe.processCalls.load());
    }
}

TEST_F(WrapperTest, MonoSoundsLikeTheLeftChannelOfStereo) {
    auto stereo = start(AAXHostLayout::Stereo);
    auto mono = start(AAXHostLayout::Mono);
    for (auto* instance : {stereo.get(), mono.get()})
        ASSERT_EQ(kAAXSuccess, instance->setParameter("2", 0.5));

    // Lengths 512, 512, 100, 1024 and 512 sum to 2660.
    const std::size_t n = 512 + 512 + 100 + 1024 + 512;
    std::vector<float> x = noise(n, 9), stereoL(n), stereoR(n), monoOut(n);
    std::size_t done = 0;
    for (std::int32_t block : {512, 512, 100, 1024, 512}) {
        // Both stereo inputs carry the same signal as the mono input, so stereo left should equal
        // the mono output sample for sample.
        const float* stereoIn[] = {x.data() + done, x.data() + done};
        float* stereoOutput[] = {stereoL.data() + done, stereoR.data() + done};
        const float* monoIn[] = {x.data() + done};
        float* monoOutput[] = {monoOut.data() + done};
        stereo->process(stereoIn, stereoOutput, block);
        mono->process(monoIn, monoOutput, block);
        done += static_cast<std::size_t>(block);
    }
    ASSERT_EQ(n, done);
    EXPECT_EQ(stereoL, monoOut);
    // With the pass-through engine, Mix 0.5 in mode 0 keeps the level.
    double err = 0.0;
    // The level check starts at sample 64.
    for (std::size_t i = 64; i < n; ++i)
        err = std::max(err, static_cast<double>(std::fabs(monoOut[i] - x[i])));
    EXPECT_LT(err, 1e-6);
}

TEST_F(WrapperTest, MonoRightChannelGrowsOnlyWithALongerBlock) {
    auto mono = start(AAXHostLayout::Mono);
    ZODIRWrapperParameters& w = wrapperOf(*mono);
    std::vector<float> x = noise(4096, 3), y(4096);
    struct Step {
        std::int32_t frames;
        std::size_t capacity;
    } steps[] = {{512, 1024}, {1024, 1024}, {3000, 3000}, {64, 3000}, {4096, 4096}};
    for (const Step& s : steps) {
        const float* in[] = {x.data()};
        float* out[] = {y.data()};
        mono->process(in, out, s.frames);
        EXPECT_EQ(s.capacity, w.monoRightCapacity()) << s.frames;
        // Only the first s.frames samples of each block are compared.
        EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + s.frames),
                  std::vector<float>(y.begin(), y.begin() + s.frames))
            << "Mix 1 passes the signal";
    }
}

TEST_F(WrapperTest, AnEmptyContextPassesItsInputAndTheBatchGoesOn) {
    auto a = start();
    // make() gives an instance that start() would also have initialised.
    auto empty = make();  // created, never initialised: no wrapper address yet
    auto c = start();
    ASSERT_EQ(kAAXSuccess, a->setParameter("2", 0.5));
    Stereo sa(256, 1), se(256, 2), sc(256, 3);
    // The outputs are filled with 7 first, so a copied input can be told apart from untouched
    // memory.
    std::fill(se.ol.begin(), se.ol.end(), 7.0f);  // stale samples
    std::fill(se.orr.begin(), se.orr.end(), 7.0f);
    const float* ina[] = {sa.l.data(), sa.r.data()};
    float* outa[] = {sa.ol.data(), sa.orr.data()};
    const float* ine[] = {se.l.data(), se.r.data()};
    float* oute[] = {se.ol.data(), se.orr.data()};
    const float* inc[] = {sc.l.data(), sc.r.data()};
    float* outc[] = {sc.ol.data(), sc.orr.data()};
    a->setBlock(ina, outa, 256);
    empty->setBlock(ine, oute, 256);
    c->setBlock(inc, outc, 256);
    AAXHostInstance* batch[] = {a.get(), empty.get(), c.get()};
    AAXHostInstance::processBatch(batch, 3);

    // Each initialised instance is processed once.
    EXPECT_EQ(1, probeOf(*a).processCalls.load());
    EXPECT_EQ(0, probeOf(*empty).processCalls.load());
    EXPECT_EQ(1, probeOf(*c).processCalls.load()) << "the context after the empty one is processed";
    EXPECT_EQ(se.l, se.ol) << "no stale output";
    EXPECT_EQ(se.r, se.orr);
    EXPECT_EQ(sc.l, sc.ol);
}

TEST(ZODIRWrapperProcess, ContextsWithoutWrapperOrBlockArePassedOver) {
    // The outputs are filled with 9 first, to detect any write.
    std::vector<float> in0 = noise(32, 1), in1 = noise(32, 2), out0(32, 9.0f), out1(32, 9.0f);
    float* inputs[] = {in0.data(), in1.data()};
    float* outputs[] = {out0.data(), out1.data()};
    std::int32_t frames = 32;
    std::int32_t bypass = 0;
    ZODIRWrapperParameters* noWrapper = nullptr;
    // zeroPort has a wrapper slot that holds null, noPort has no slot at all, and the batch also
    // holds a null entry.
    ZODIRWrapper_Alg_Context zeroPort{&bypass, inputs, outputs, &frames, nullptr, nullptr, &noWrapper};
    ZODIRWrapper_Alg_Context noPort{&bypass, inputs, outputs, &frames, nullptr, nullptr, nullptr};
    void* batch[] = {&zeroPort, nullptr, &noPort};
    // The function walks the half-open range of context pointers [begin, end).
    ZODIRWrapper_ProcessFunction<2, 2>(batch, batch + 3);
    EXPECT_EQ(in0, out0);
    EXPECT_EQ(in1, out1);

    std::fill(out0.begin(), out0.end(), 9.0f);
    // With one channel and only zeroPort in range, just out0 is expected to equal its input.
    ZODIRWrapper_ProcessFunction<1, 1>(batch, batch + 1);
    EXPECT_EQ(in0, out0);

    std::fill(out0.begin(), out0.end(), 9.0f);
    // With a negative frame count the output must keep its 9s.
    frames = -5;
    ZODIRWrapper_ProcessFunction<2, 2>(batch, batch + 1);
    EXPECT_EQ(std::vector<float>(32, 9.0f), out0) << "a negative length is no block";
    // An empty null range must return without touching anything.
    ZODIRWrapper_ProcessFunction<2, 2>(nullptr, nullptr);
}
