/*
 * An editing thread and an audio thread share one ZMSamplerPlusData: the audio thread renders four
 * voices until `done` is set, while the main thread runs 200 edits, cycling through a reload from
 * the file, adopting a fresh buffer, switching the data off and on, and re-initialising for four
 * voices. After the join the test checks that no edit failed, every checked sample stayed finite
 * and within ±16, at least one block played, and no voice still counts as using the data.
 */
#include "Shared/ZMLib/Sampler/Voice/ZMSamplerPlus.h"

#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/SamplerFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The editing thread loads, adopts buffers, switches the data off and on and
// resizes the voices while the audio thread plays four voices block after
// block: the handshake keeps every voice off the buffers and readers being
// replaced (the sanitizers report any freed read or race).
TEST(SamplerPlusThreads, EditingWhileFourVoicesPlay) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Kick.wav");
    ASSERT_TRUE(testsupport::writeSampleFile(path, testsupport::kickLikeSample(9000), 44100));
    ZMSystemInfo info(1024, nullptr, nullptr, nullptr);
    ZMSamplerPlusData data;
    ASSERT_TRUE(data.init(4));
    ASSERT_TRUE(data.loadFile(path.c_str(), false, nullptr));
    ZMSamplerPlus voices[4];
    for (int v = 0; v < 4; ++v)
        voices[v].init(v, &info, &data);

    std::atomic<bool> done{false};
    std::atomic<bool> broken{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        std::vector<float> l(200), r(200);
        std::uint64_t position = 0;
        while (!done.load()) {
            for (int v = 0; v < 4; ++v) {
                // Positions wrap at 12,000 frames and each voice is 1,000 frames further on, so
                // positions past the 4,000-odd frames of the buffers adopted in case 1 are played
                // too.
                voices[v].position = (position + 1000u * static_cast<unsigned>(v)) % 12000u;
                voices[v].setPitch(0.5 + 0.25 * v);
                // Voice 3 renders one sample per block, so the one-sample path also runs during
                // edits.
                voices[v].process(l.data(), r.data(), v == 3 ? 1 : 200);
                for (float x : l)
                    if (!std::isfinite(x) || std::fabs(x) > 16.0f)
                        broken = true;
            }
            position += 37;
            blocks.fetch_add(1);
            std::this_thread::yield();
        }
    });

    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        switch (i % 4) {
        case 0:
            failures += !data.loadFile(path.c_str(), false, nullptr);
            break;
        case 1: {
            const unsigned frames = 4000u + static_cast<unsigned>(i);
            // Allocates one frame more than the length given to setData, and fills that frame too;
            // the same buffer serves as both left and right.
            float* l = ZMAlocAlignedFloat(frames + 1);
            for (unsigned k = 0; k <= frames; ++k)
                l[k] = std::sin(0.01f * static_cast<float>(k)) * 0.5f;
            // The rate is 22050 for i = 1, 9, 17, … and 44100 for i = 5, 13, …; only a rejected
            // buffer is freed here, so an accepted one is left to the data.
            if (!data.setData(l, l, frames, i % 8 == 1 ? 22050 : 44100)) {
                ++failures;
                ZMDeAlocAligned(l);
            }
            break;
        }
        case 2:
            data.setActive(false);
            data.setActive(true);
            // Switching back on must leave the data ready.
            failures += data.ready.load() == 0;
            break;
        default:
            failures += !data.init(4);
            break;
        }
    }
    done = true;
    audio.join();
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(broken.load());
    EXPECT_GT(blocks.load(), 0);
    // After the join no voice may still be marked as using the data.
    EXPECT_EQ(data.inUse.load(), 0);
}

}  // namespace
