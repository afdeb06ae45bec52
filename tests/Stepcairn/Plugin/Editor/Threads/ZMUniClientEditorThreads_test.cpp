// The whole editor's idle tick and redraw while blocks play: the marker,
// the waveform strip, the header and the grid read what the blocks write
// (play flag, position, tempo, peaks, lane values). The thread sanitizer
// build runs this binary to find values read or written unguarded.
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/UniClientBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

TEST(EditorThreads, IdleTicksAndRedrawsWhileBlocksPlay) {
    testsupport::EditorHarness h;
    for (int lane = 0; lane < 6; ++lane)
        for (unsigned long step = 0; step < 16; step += 3)
            h.client->engine.getListLineDCO(lane)->setValue(h.client->engine.getListLineDCO(lane)->editRow, step, 2.0f);
    VstTimeInfo time = testsupport::hostTime(120.0, 0.0, true);
    h.env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        testsupport::BlockBuffers block(64, false, 3);
        while (!stop.load()) {
            time.ppqPos += 0.05;  // the host plays on
            block.process(*h.client);
            for (int i = 0; i < 64; ++i)
                if (!std::isfinite(block.left()[static_cast<std::size_t>(i)]))
                    finite = false;
        }
    });
    for (int i = 0; i < 150; ++i) {
        h.editor()->idle();
        h.view()->redraw(i % 50 == 0);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
}

}  // namespace
