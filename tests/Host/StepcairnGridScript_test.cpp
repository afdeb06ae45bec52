// The step grid through `stepcairn snapshot`: editor scripts run in fresh
// processes on a loaded state, the edits read back from the state each
// process saves, and the matrix's remembered corner from one process to
// the next.
#include "Host/HostStateFile.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/SnapshotRuns.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Row = std::array<float, 16>;

struct GridScript : ::testing::Test {
    GridScript() {
        // Loop all 1, Envelope all 4, Filter 1 to 16, FX1 all 25, FX2 all 1,
        // Slice off; the lanes in their first order.
        auto client = testsupport::makeUniClient();
        for (unsigned long i = 0; i < 16; ++i) {
            client->engine.stepLists[ZMGridwarpEngine::kSlice].setValue(0, i, 0.f);
            client->engine.stepLists[ZMGridwarpEngine::kLoop].setValue(0, i, 1.f);
            client->engine.stepLists[ZMGridwarpEngine::kEnvelope].setValue(0, i, 4.f);
            client->engine.stepLists[ZMGridwarpEngine::kFilter].setValue(0, i, static_cast<float>(i + 1));
            client->engine.stepLists[ZMGridwarpEngine::kFX1].setValue(0, i, 25.f);
            client->engine.stepLists[ZMGridwarpEngine::kFX2].setValue(0, i, 1.f);
        }
        void* data = nullptr;
        const VstInt32 size = client->getChunk(&data, false);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::string error;
        EXPECT_TRUE(HostStateFile::write(start, std::vector<std::uint8_t>(bytes, bytes + size), &error)) << error;
        // The processes share these preferences: the matrix opens at its
        // remembered corner, (0, 0) until one is stored.
        setkeyvalue("lockMatrixPosition", 1);
    }

    // Runs the script on the start state in a fresh process; the state it
    // saved, loaded into a client.
    testsupport::UniClientPtr run(const std::string& script) {
        return testsupport::runSnapshotScript({start, scriptPath, saved, picture}, script);
    }
    static Row row(ZMUniClient& client, int lane) {
        Row r;
        for (unsigned long i = 0; i < 16; ++i)
            r[i] = client.engine.stepLists[lane].getValue(0, i);
        return r;
    }
    static std::string at(int row, int step) {
        return std::to_string(226 + 40 * step + 18) + " " + std::to_string(260 + 50 * row + 18);
    }

    testsupport::UniClientEnvironment env;
    std::string start = env.folders.scratch() + "/start.state";
    std::string saved = env.folders.scratch() + "/saved.state";
    std::string scriptPath = env.folders.scratch() + "/script.txt";
    std::string picture = env.folders.scratch() + "/look.png";
};

TEST_F(GridScript, EditsReachTheSavedState) {
    struct Case {
        const char* what;
        std::string script;
        int lane;
        std::vector<std::pair<int, float>> changed;  // step, value
    };
    const std::string filterRow = "100 " + std::to_string(258 + 3 * 50 + 25);
    const Case cases[] = {
        // The matrix opens at the remembered corner, (0, 0) without one: entry 10 "LOOP x4".
        {"matrix choice", "click " + at(1, 4) + "\nwait 30\nclick 44 156\nwait 30\n", 1, {{4, 11.f}}},
        {"held key", "keydown 2\nclick " + at(3, 5) + "\nkeyup 2\nwait 30\n", 3, {{5, 22.f}}},
        {"command click", "click " + at(4, 2) + " ctrl\nwait 30\n", 4, {{2, 0.f}}},
        {"shift drag",
         "press " + at(2, 3) + " shift\nmove " + at(2, 4) + " shift\nmove " + at(2, 5) + " shift\nmove " + at(2, 6)
             + " shift\nrelease " + at(2, 6) + " shift\nwait 30\n",
         2,
         {{4, 26.f}, {5, 26.f}, {6, 26.f}}},
        {"vertical drag", "press " + at(1, 7) + "\nmove 524 307\nrelease 524 307\nwait 30\n", 1, {{7, 2.f}}},
        {"row menu",
         "click " + filterRow + " shift\nwait 30\npick Shift (+1)\nwait 30\n",
         3,
         {{0, 16.f}, {1, 1.f}, {15, 15.f}}},
    };
    for (const auto& c : cases) {
        auto client = run(c.script);
        EXPECT_EQ(client->engine.getLaneAt(0), 0) << c.what;
        const Row r = row(*client, c.lane);
        for (const auto& [i, v] : c.changed)
            EXPECT_EQ(r[static_cast<std::size_t>(i)], v) << c.what << " step " << i;
    }
}

TEST_F(GridScript, LaneDragReachesTheSavedOrder) {
    auto client = run("press 100 283\nmove 100 533\nrelease 100 533\nwait 30\n");
    int order[6];
    client->engine.getLaneOrder(order);
    EXPECT_EQ(std::to_array(order), (std::array<int, 6>{1, 2, 3, 4, 5, 0}));
}

TEST_F(GridScript, LockedMatrixOpensWhereTheLastProcessLeftIt) {
    // Opened at (0, 0), dragged by its bar to (300, 200), closed by its button.
    run("click " + at(1, 4) + "\nwait 30\ndrag 50 10 350 210\nwait 30\nclick 513 229\nwait 30\n");
    env.folders.setVariable("STEPCAIRN_RESOURCES", std::string(STEPCAIRN_BINARY_DIR) + "/pictures/identifiable");
    run("click " + at(1, 4) + "\nwait 30\n");
    // The Loop matrix's background picture from (24, 50) inside it, beside
    // the selection mark of the first entry.
    const testsupport::PictureSpot spot = testsupport::pngPictureAt(picture, 300 + 24 + 46, 200 + 50 + 2);
    EXPECT_EQ(spot.id, 1146);
    EXPECT_EQ(spot.row, 2);
}

}  // namespace
