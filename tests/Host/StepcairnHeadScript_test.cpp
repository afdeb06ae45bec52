// The header bar through `stepcairn snapshot`: scripts click its tempo
// arrows, tempo menu, dice, Init menu and undo in fresh processes on a
// loaded state; the edits are read back from the state each process saves.
#include "Host/HostStateFile.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/SnapshotRuns.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Flattens the 16 step values of every lane, lane after lane, into one vector so a whole state
// compares with a single equality. The Init checks below expect 96 entries.
std::vector<float> rowsOf(ZMUniClient& client) {
    std::vector<float> rows;
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        for (unsigned long c = 0; c < 16; ++c)
            rows.push_back(client.engine.stepLists[lane].getValue(0, c));
    return rows;
}

struct HeadScript : ::testing::Test {
    // A state with the tempo mode and every Filter step at 3.
    void writeStart(float tempoMode) {
        // Each call builds a fresh client, so a case never inherits edits from the state written
        // for the previous case.
        auto client = testsupport::makeUniClient();
        ASSERT_TRUE(client->setTempoMode(tempoMode));
        for (unsigned long i = 0; i < 16; ++i)
            client->engine.stepLists[ZMGridwarpEngine::kFilter].setValue(0, i, 3.f);
        // The rows are captured after the Filter steps are set and before the chunk is written, so
        // they match exactly what the start file holds.
        startRows = rowsOf(*client);
        void* data = nullptr;
        const VstInt32 size = client->getChunk(&data, false);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::string error;
        ASSERT_TRUE(HostStateFile::write(start, std::vector<std::uint8_t>(bytes, bytes + size), &error)) << error;
    }
    testsupport::UniClientPtr run(const std::string& script) {
        // Every script is prefixed with a 30 wait, so the first scripted click comes only after
        // that wait.
        return testsupport::runSnapshotScript({start, scriptPath, saved, picture}, "wait 30\n" + script);
    }

    testsupport::UniClientEnvironment env;
    std::string start = env.folders.scratch() + "/start.state";
    std::string saved = env.folders.scratch() + "/saved.state";
    std::string scriptPath = env.folders.scratch() + "/script.txt";
    std::string picture = env.folders.scratch() + "/look.png";
    std::vector<float> startRows;
};

}  // namespace

TEST_F(HeadScript, TempoEditsReachTheSavedStateWithTheirStepLength) {
    const std::string up = "click 300 103\nwait 30\n", down = "click 230 103\nwait 30\n";
    const std::string undo = "click 729 105\nwait 30\n";
    struct Case {
        float from;
        std::string script;
        float to;
    };
    // The arrows do not follow the numeric order of modes: up takes 3 to 4 but takes both 2 and 4
    // to 0, and down takes 0 to 2. The undo case checks that the header's undo puts 4 back after
    // an up.
    const Case cases[] = {
        {2, up, 0},
        {0, down, 2},
        {3, up, 4},
        {3, down, 2},
        {4, up, 0},
        {4, up + undo, 4},
        {1, "click 266 102\nwait 30\npick 1/8\nwait 30\n", 2},
    };
    for (const Case& c : cases) {
        writeStart(c.from);
        auto client = run(c.script);
        EXPECT_EQ(c.to, client->engine.tempoMode) << c.from << ": " << c.script;
        // A reference client set to the expected mode gives the step length that mode should
        // produce. Comparing samplesPerStep shows the saving process recomputed the length, not
        // just the mode field.
        auto reference = testsupport::makeUniClient();
        ASSERT_TRUE(reference->setTempoMode(c.to));
        EXPECT_EQ(reference->systemInfo.samplesPerStep, client->systemInfo.samplesPerStep) << c.from;
    }
}

TEST_F(HeadScript, DiceAndInitMenuReachTheSavedRows) {
    writeStart(1);
    // Dice only has to change something, while dice followed by undo must restore every row
    // exactly.
    EXPECT_NE(startRows, rowsOf(*run("click 897 103\nwait 30\n")));
    EXPECT_EQ(startRows, rowsOf(*run("click 897 103\nwait 30\nclick 729 105\nwait 30\n")));
    EXPECT_EQ(std::vector<float>(96, 0.f), rowsOf(*run("click 807 103\nwait 30\npick Init All\nwait 30\n")));
    // Init Filter gives all 96 zeros only because Filter is the only lane the start state made
    // nonzero.
    EXPECT_EQ(std::vector<float>(96, 0.f), rowsOf(*run("click 807 103\nwait 30\npick Init Filter\nwait 30\n")));
}
