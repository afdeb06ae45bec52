// The preset browser through `stepcairn snapshot`: a script in a fresh
// process clicks the preset name, switches "Remote List" on and drags a
// preset onto a program slot; the state it saves carries the filled slot
// and the switch, the preference says so, and the picture shows the wide
// dialog's frame.
#include "Host/HostStateFile.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/SnapshotRuns.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::runStepcairn;

TEST(BrowserScript, APresetDraggedOntoASlotReachesTheSavedState) {
    testsupport::UniClientEnvironment env;
    const std::string root = env.folders.scratch() + "/presets";
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/alpha").c_str(), 0700);
    const std::string start = env.folders.scratch() + "/start.state";
    const std::string saved = env.folders.scratch() + "/saved.state";
    const std::string script = env.folders.scratch() + "/script.txt";
    const std::string picture = env.folders.scratch() + "/look.png";
    const std::string tightLoop = root + "/alpha/Tight Loop.zmS";
    {
        auto client = testsupport::makeUniClient();
        std::string ab = root + "/alpha/ab.zmS";
        ASSERT_TRUE(client->save(ab.data()));
        client->engine.stepLists[ZMGridwarpEngine::kLoop].setValue(0, 3, 7.f);
        std::string path = tightLoop;
        ASSERT_TRUE(client->save(path.data()));
        void* data = nullptr;
        const VstInt32 size = client->getChunk(&data, false);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::string error;
        ASSERT_TRUE(HostStateFile::write(start, std::vector<std::uint8_t>(bytes, bytes + size), &error)) << error;
    }
    setkeyvalue("presetpath0", root.c_str());
    env.folders.setVariable("STEPCAIRN_RESOURCES", std::string(STEPCAIRN_BINARY_DIR) + "/pictures/identifiable");
    {
        // The preset name; "Remote List" in the compact dialog; "Tight
        // Loop" (row 1) dragged sideways, then onto slot 5.
        std::ofstream out(script);
        out << "click 400 100\nwait 30\nclick 593 156\nwait 30\n"
               "press 300 249\nmove 308 249\nmove 600 329\nwait 30\nrelease 600 329\nwait 30\n";
    }
    ASSERT_EQ(0, runStepcairn(
                     {"snapshot", "--load-state", start, "--script", script, "--save-state", saved, "--out", picture}));

    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(HostStateFile::read(saved, &bytes, &error)) << error;
    auto client = testsupport::makeUniClient();
    ASSERT_EQ(1, client->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false));
    EXPECT_EQ("Tight Loop", client->programList.getName(5));
    ZMChunk file;
    ASSERT_TRUE(file.LoadFromFile(tightLoop.c_str(), true));
    ASSERT_EQ(static_cast<std::uint32_t>(file.getTotalWords()), client->programList.getWordCount(5));
    EXPECT_TRUE(std::equal(file.getWords(), file.getWords() + file.getTotalWords(),
                           client->programList.getChunk(5)->getWords()));
    EXPECT_EQ(1.f, client->programChanges);
    EXPECT_EQ(0, getkeyvalue("ignorePrgChange"));

    EXPECT_EQ(1005, testsupport::pngPictureAt(picture, 79, 527).id);
}

}  // namespace
