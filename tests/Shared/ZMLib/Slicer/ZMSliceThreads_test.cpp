/*
 * Runs the sampler's audio path on a second thread while the main thread keeps changing the same
 * sampler object. The two threads share only the sampler and three atomics: a stop flag, a count
 * of non-finite samples and a count of processed blocks.
 */
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"

#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "tests/Shared/ZMLib/Slicer/SliceSamplerFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace slicetest;

namespace {

// An audio thread triggers, previews and renders blocks without pause while
// the main thread loads, slices, reads, pastes and switches layers 300
// times each. Every block stays finite; the sanitizers see no bad access or
// race.
TEST_F(SliceSamplerTest, TheAudioSideRunsThroughEveryMainThreadOperation) {
    const std::string a = clickFile("a.wav", 9000, {900, 3000, 6100});
    const std::string b = rampFile("b.wav", 12000);
    ASSERT_TRUE(s->loadFile(a.c_str(), false, 0));
    ASSERT_TRUE(s->loadFile(b.c_str(), false, 1));
    // The layer copied here is pasted back on every loop pass, so the paste always has something
    // to read from the static copy helper.
    s->dimensionalCopyId = 5;
    s->doDimensionalCopy(0, 0);
    ZMChunk saved;
    // The sampler's state is written once into a chunk, so each pass can read back a known-good
    // state.
    fill(saved, [&](ZMChunk& w) { s->write(w); });

    std::atomic<bool> stop{false};
    std::atomic<long> bad{0}, blocks{0};
    std::thread audio([&] {
        unsigned n = 0;
        while (!stop.load()) {
            ++n;
            // The arguments vary by modulo counters, so over the run the audio thread cycles
            // through a range of slice indexes and pitch offsets and alternates the boolean flag.
            s->trigger(n % 19, static_cast<float>(n % 25) - 12.0f, 0.2f, 0.2f, 0.5f, 0.3f, n % 3 == 0, -1.0f);
            if (n % 7 == 0)
                s->previewSlice.store(static_cast<float>(n % 18));
            s->process();
            for (int k = 0; k < kBlock; ++k)
                if (!std::isfinite(s->outLeft[k]) || !std::isfinite(s->outRight[k]))
                    bad.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    // Each operation uses the loop index to vary its input. Loads alternate between the two files
    // and rotate over layers 0 to 2, and sensitivity steps through 0.0 to 0.9.
    for (int i = 0; i < 300; ++i) {
        s->choke.store(i % 2 == 0);
        EXPECT_TRUE(s->loadFile(i % 2 ? a.c_str() : b.c_str(), false, i % 3));
        s->setYLayer(static_cast<unsigned long>(i % 3));
        s->doSensSlice(static_cast<float>(i % 10) * 0.1f);
        s->doMathSlice();
        s->doRandSlice();
        s->fixMarker();
        // The cursor is rewound so every read starts at the beginning of the saved chunk. A read
        // of 1 means it succeeded.
        saved.setCursor(0);
        EXPECT_EQ(s->read(saved, false), 1);
        s->doDimensionalPaste(0, 0);
        // An empty path must fail to load, even while the audio thread is running.
        EXPECT_FALSE(s->loadFile("", false, 2));
    }
    // The stop flag is raised only after all 300 passes, so the audio thread overlaps the whole
    // sequence. The join comes before the counters are checked.
    stop.store(true);
    audio.join();
    // The copy helper is static and outlives this test, so it is emptied here to keep later tests
    // from seeing the pasted layer.
    s_slicerDimensionalCopyHelper.clear();
    EXPECT_EQ(bad.load(), 0);
    // A count above zero shows the audio loop actually ran. Without it, a zero bad count would
    // prove nothing.
    EXPECT_GT(blocks.load(), 0);
}

}  // namespace
