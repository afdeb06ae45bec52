// A player on its own thread reads a sample while this thread replaces its
// buffers: the handshake keeps it off buffers that are being freed (ASan) and
// orders every access (ThreadSanitizer in `make tsan`).
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "tests/Shared/ZMLib/Sampler/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace samplertest;

namespace {

// Reads every frame and the first guard while it holds the sample.
void playerLoop(ZMSampleData& s, std::atomic<bool>& stop, std::atomic<long>& played) {
    while (!stop.load()) {
        if (!s.beginPlayback()) {
            std::this_thread::yield();
            continue;
        }
        long sum = 0;
        for (int i = 0; s.left != nullptr && i <= s.length; ++i)
            sum += s.left[i] + (s.right ? s.right[i] : 0);
        s.playPosition.store(static_cast<float>(sum & 1));
        s.endPlayback();
        played.fetch_add(1);
    }
}

}  // namespace

TEST(SampleThreads, APlayerReadsWhileTheMainThreadReplacesTheBuffers) {
    ZMSampleData source;
    const std::vector<short> l = wave(300), r = wave(300, 3);
    setSamples(source, l, &r);
    source.storeSamplesInChunk = 1;
    const Words block = testsupport::writtenWords(source);

    ZMSampleData s;
    setSamples(s, wave(100));
    std::atomic<bool> stop{false};
    std::atomic<long> played{0};
    std::thread player(playerLoop, std::ref(s), std::ref(stop), std::ref(played));
    for (int wait = 0; wait < 10000 && played.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int edit = 0; edit < 500; ++edit) {
        switch (edit % 3) {
        case 0:
            setSamples(s, wave(50 + edit % 200));
            break;
        case 1: {
            ZMChunk chunk;
            testsupport::loadWords(chunk, block);
            ASSERT_EQ(s.read(chunk, false), ZMSampleData::kReadOk);
            break;
        }
        default:
            s.clear();
            break;
        }
    }
    stop.store(true);
    player.join();
    EXPECT_GT(played.load(), 0);
    EXPECT_EQ(s.busy.load(), 0);
    EXPECT_EQ(s.inUse.load(), 0);
}
