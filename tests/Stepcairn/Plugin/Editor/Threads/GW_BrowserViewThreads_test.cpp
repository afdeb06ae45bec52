// The browser edits the MIDI program list while blocks on their own thread
// load program slots on MIDI program changes: slots filled from files,
// exchanged, cleared, the current state inserted, whole lists loaded,
// with the editor's timer taking the deferred loads. The output stays
// finite; the thread sanitizer build runs this binary to find
// unguarded shared values.
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"

#include "Platform/VST2/VstEvents.h"
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/UniClientBlocks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(BrowserThreads, ProgramListEditsWhileBlocksLoadSlots) {
    testsupport::EditorHarness h;
    ZMUniClient& client = *h.client;
    VstTimeInfo time = testsupport::hostTime(120.0, 0.0, true);
    h.env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    const std::string root = h.env.folders.scratch() + "/presets";
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/Set").c_str(), 0700);
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        client.engine.stepLists[ZMGridwarpEngine::kFilter].setValue(0, 2, static_cast<float>(i + 3));
        files.push_back(root + "/Set/P" + std::to_string(i) + ".zmS");
        ASSERT_TRUE(client.save(files.back().data()));
    }
    setkeyvalue("presetpath0", root.c_str());
    client.programChanges = 1.f;
    GW_BrowserView& browser = *h.editor()->browser;
    browser.open();
    browser.folderList->selected = 0;
    browser.valueChanged(browser.folderList);
    for (int s = 0; s < 8; ++s)
        ASSERT_TRUE(browser.fillSlotFromFile(s, files[static_cast<std::size_t>(s % 3)]));
    const std::string listFile = h.env.folders.scratch() + "/set.zmmp";
    ASSERT_TRUE(client.programList.write(listFile.c_str()));

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        testsupport::BlockBuffers block(64, false, 3);
        int n = 0;
        while (!stop.load()) {
            VstMidiEvent change = testsupport::midiEvent(0, 0xC0, n++ % 8, 0);
            VstEvents list{};
            list.numEvents = 1;
            list.events[0] = reinterpret_cast<VstEvent*>(&change);
            client.processEvents(&list);
            block.process(client);
            for (int i = 0; i < 64; ++i)
                if (!std::isfinite(block.left()[static_cast<std::size_t>(i)])
                    || !std::isfinite(block.right()[static_cast<std::size_t>(i)]))
                    finite = false;
        }
    });
    for (int i = 0; i < 60; ++i) {
        browser.fillSlotFromFile(i % 8, files[static_cast<std::size_t>(i % 3)]);
        browser.exchangeSlots(i % 8, (i + 3) % 8);
        browser.applySlotMenu((i + 1) % 8, i % 3);
        browser.applySlotMenu(i % 4, 1);
        if (i % 10 == 9) {
            testsupport::ScriptedFilePanels panels;
            panels.choose(listFile);
            browser.loadProgramList();
        }
        // The browser's polling of the slot now playing and of loads.
        browser.update(nullptr);
        // The editor's timer: deferred loads and slot names of program changes.
        if (i % 5 == 0)
            h.env.loop.runFor(30000);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GE(client.undoList.getNumCommands(), 60u);
}

}  // namespace
