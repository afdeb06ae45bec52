/*
 * Tests the plug-in class ZMUniClient through its C-style AEffect entry points and through its own
 * methods. Each test gets a fixture whose environment supplies a recording host, preference
 * storage, folders, a message log and a run loop. Most tests build an instance with makeUniClient,
 * drive it through the dispatcher, the tail entries or direct calls, and compare the results with
 * fixed numbers. Some tests depend on call order. In the audio-lock tests, beginAudioProcess
 * refuses while lockAudio holds the lock. In the clock tests, manualStartStop only takes effect in
 * the next processed block.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/VST2/VstEvents.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMTeardownTrace.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using testsupport::makeUniClient;
using testsupport::UniClientEnvironment;
using testsupport::UniClientPtr;

namespace {

// gtest builds a new fixture for every test, so each test starts with its own environment object.
struct UniClientTest : ::testing::Test {
    UniClientEnvironment env;
};

// Fills the buffer with 'x' so that text the dispatcher leaves unwritten cannot pass as an empty
// or stale answer. It also expects the dispatcher to return 1 for each text query.
std::string query(ZMUniClient& client, VstInt32 opcode) {
    char text[kVstStringBufferSize];
    std::memset(text, 'x', sizeof text);
    AEffect* e = client.getAeffect();
    EXPECT_EQ(1, e->dispatcher(e, opcode, 0, 0, text, 0.0f));
    return text;
}

// A plug-in object whose overrides of the seven tail operations record
// that they were reached.
class TailProbe : public ZMUniClient {
public:
    // Built directly with new rather than through makeUniClient, and given the recording host's
    // callback.
    TailProbe() : ZMUniClient(&testsupport::RecordingHost::callback, 0, false) {}
    void hostUndo() override { calls.push_back("hostUndo"); }
    void hostRedo() override { calls.push_back("hostRedo"); }
    void openAbout() override { calls.push_back("openAbout"); }
    void openHelp() override { calls.push_back("openHelp"); }
    void checkForUpdates() override { calls.push_back("checkForUpdates"); }
    bool grabsAllKeys() override {
        calls.push_back("grabsAllKeys");
        return true;
    }
    int getVisibleKeyMaskBit(int key) override {
        calls.push_back("getVisibleKeyMaskBit " + std::to_string(key));
        // Returns 9 rather than 0, so the test can tell this override's answer from the product's
        // own answer, which is 0 in the product tail test.
        return 9;
    }
    // Names in call order, so the test also checks that each entry reaches its own override
    // exactly once.
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(UniClientTest, ANewInstanceReportsItsIdentity) {
    auto client = makeUniClient();
    const AEffect& e = *client->getAeffect();
    EXPECT_EQ(vstFourCharCode("zms1"), e.uniqueID);
    EXPECT_EQ(2, e.numInputs);
    EXPECT_EQ(2, e.numOutputs);
    EXPECT_EQ(128, e.numPrograms);
    EXPECT_EQ(128, client->getNumPrograms());
    EXPECT_EQ(116, e.numParams);
    EXPECT_EQ(116, client->getNumParams());
    EXPECT_EQ(client.get(), e.object);
    // Each flag is masked separately, so a failure names the missing flag and other set bits do
    // not matter.
    for (VstInt32 flag : {effFlagsHasEditor, effFlagsCanReplacing, effFlagsProgramChunks})
        EXPECT_EQ(flag, e.flags & flag) << flag;

    struct Case {
        VstInt32 opcode;
        std::string text;
    };
    const Case texts[] = {
        {effGetEffectName, "Stepcairn"}, {effGetProductString, "Stepcairn"}, {effGetVendorString, "Orvane Audio"}};
    for (const Case& c : texts)
        EXPECT_EQ(c.text, query(*client, c.opcode)) << c.opcode;
    char name[kVstStringBufferSize];
    EXPECT_TRUE(client->getEffectName(name));
    EXPECT_STREQ("Stepcairn", name);
    EXPECT_TRUE(client->getVendorString(name));
    EXPECT_STREQ("Orvane Audio", name);

    AEffect* pe = client->getAeffect();
    // The method and the dispatcher opcode must give the same version, 1040.
    EXPECT_EQ(1040, client->getVendorVersion());
    EXPECT_EQ(1040, pe->dispatcher(pe, effGetVendorVersion, 0, 0, nullptr, 0.0f));
    // The method returns a plain 1, and the dispatcher must report the same value as the VST2
    // constant kPlugCategEffect.
    EXPECT_EQ(1, client->getPlugCategory());
    EXPECT_EQ(kPlugCategEffect, pe->dispatcher(pe, effGetPlugCategory, 0, 0, nullptr, 0.0f));
    // With a null text pointer the name query returns 0 instead of 1.
    EXPECT_EQ(0, pe->dispatcher(pe, effGetEffectName, 0, 0, nullptr, 0.0f));
}

TEST_F(UniClientTest, CanDoAnswersFromItsTable) {
    auto client = makeUniClient();
    AEffect* e = client->getAeffect();
    struct Case {
        const char* text;
        VstInt32 answer;
    };
    // Matching is exact and case-sensitive: the lowercase spelling of a supported string gets 0.
    // Explicit refusals get -1, and unknown or empty strings get 0.
    const Case cases[] = {
        {"receiveVstEvents", 1},    {"receiveVstMidiEvent", 1},
        {"plugAsSend", 1},          {"supportsViewDpiScaling", 1},
        {"LiveWithoutToolbar", -1}, {"sendVstEvents", -1},
        {"sendVstTimeInfo", -1},    {"offline", 0},
        {"receivevstevents", 0},    {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer, client->canDo(c.text)) << c.text;
        // The dispatcher takes a non-const void pointer, so the string literal's const is cast
        // away.
        EXPECT_EQ(c.answer, e->dispatcher(e, effCanDo, 0, 0, const_cast<char*>(c.text), 0.0f)) << c.text;
    }
    // A null query string answers 0 instead of being read.
    EXPECT_EQ(0, client->canDo(nullptr));
}

TEST_F(UniClientTest, ConstructionLeavesTheDocumentedRatesBuffersAndValues) {
    auto client = makeUniClient();
    const QXSystemInfo& info = client->systemInfo;
    EXPECT_EQ(44100.0f, info.sampleRate);
    EXPECT_EQ(44100.0f, client->getSampleRate());
    EXPECT_EQ(32.0f, info.cRate);
    EXPECT_EQ(32, info.cRateInt);
    EXPECT_EQ(120.0, info.tempo);
    // At 44100 Hz and 120 BPM a beat lasts 0.5 s, or 22050 samples, so one step here equals one
    // beat. The tick count per beat is 22050 / 32 = 689.0625.
    EXPECT_EQ(22050.0, info.samplesPerStep);
    EXPECT_EQ(22050, info.samplesPerStepInt);
    EXPECT_EQ(1.0f, info.tempoFactor);
    EXPECT_EQ(689.0625, info.cTicksPerBeat);
    // One sample advances the clock by 1/22050, so clockPosition counts steps: 22050 samples move
    // it by 1.0.
    EXPECT_EQ(1.0 / 22050.0, client->clockIncrement);
    EXPECT_EQ(client.get(), info.client);
    EXPECT_EQ(client->getUniEditor(), info.editor);
    EXPECT_EQ(&client->memoryManager, info.memoryManager);
    EXPECT_EQ(&client->tempoClients, info.bpmChangeManager);
    EXPECT_EQ(nullptr, info.undoManager);

    EXPECT_EQ(1024, client->getBlockSize());
    for (const ZMArray<float>* buffer :
         {&client->workBufferLeft, &client->workBufferRight, &client->engine.workLeft, &client->engine.workRight}) {
        EXPECT_EQ(1024u, buffer->size());
        // Every work buffer, the client's and the engine's, must start on a 16-byte boundary.
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(buffer->data()) % 16);
        EXPECT_FALSE(buffer->isRegistering());  // the work buffers are not cleared by suspend
    }

    // What plays: Mix and the lane levels 1.0, the motion starts as the
    // slots are built, everything else 0.0.
    for (int i = 0; i < ZMUniClient::kFirstMotionStart; ++i)
        EXPECT_EQ(i == 2 || (i >= 10 && i <= 15) ? 1.0f : 0.0f, client->parameterValues[i]) << i;
    for (int i = ZMUniClient::kFirstMotionStart; i < ZMUniClient::kNumParams; ++i) {
        const int k = i - ZMUniClient::kFirstMotionStart;
        // The motion parameters come 20 per slot, 5 per group of 4 groups. For example, i =
        // kFirstMotionStart + 27 gives k = 27, slot 1, group 1, motion 2.
        EXPECT_EQ(client->engine.getUserSlot(k / 20, k % 20 / 5)->motions[k % 5].startValue, client->parameterValues[i])
            << i;
    }
    EXPECT_FLOAT_EQ(0.635f, client->getParameter(16));  // LoopU1P1 as the slot is built

    // 16 steps of 22050 samples plus 8 gives 352808. The capture buffers hold the same 16 steps
    // plus 16 samples.
    EXPECT_EQ(352808, client->engine.sliceRingSize);
    EXPECT_EQ(352816u, client->engine.loopCaptureLeft.size());  // 16 run steps and 16 samples
    EXPECT_EQ(352816u, client->engine.loopCaptureRight.size());
    // Of all the lanes, only the slice lane starts active.
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        EXPECT_EQ(lane == ZMGridwarpEngine::kSlice, client->engine.laneActive[lane]);

    EXPECT_EQ("Default", client->programName);
    EXPECT_EQ(-1, client->midiLearnTarget);
    EXPECT_EQ(1.0f, client->hostSync);
    EXPECT_EQ(2.0f, client->octaveOffset);
    EXPECT_EQ(0.0f, client->programChanges);  // "ignorePrgChange" 1 on first use
    for (int v : {client->playRemoteNote, client->heldTriggerNote, client->heldSlotNote, client->pendingSlot})
        EXPECT_EQ(-1, v);
    for (int v : {client->currentBank, client->loadCounter, client->randomizeCount, client->getProgram()})
        EXPECT_EQ(0, v);
    for (bool flag : {client->clockRunning, client->restartAfterLoad, client->storeKeyHeld, client->redrawRequested,
                      client->lastLoadFromMidi, client->underOwnHost, client->inProcess.load(), client->lockFlag.load(),
                      client->listsBeingEdited.load()})
        EXPECT_FALSE(flag);
    for (const auto& list : client->noteLists)
        EXPECT_TRUE(list.empty());
    for (const auto& list : client->controllerLists)
        EXPECT_TRUE(list.empty());
    EXPECT_TRUE(client->pressureList.empty());
    EXPECT_EQ(0.0, client->clockPosition);
    // Construction must not post any message to the environment's message log.
    EXPECT_TRUE(env.messages.messages.empty());
}

// The first block runs on fresh preferences. The second writes new values into the registry before
// it builds an instance, to show that construction reads them back.
TEST_F(UniClientTest, ConstructionWritesFirstUseDefaultsAndReadsTheOptions) {
    {
        auto client = makeUniClient();
        // First use: the stored defaults come back (RetrigManualClock 1).
        EXPECT_EQ(1, client->RetrigManualClock);
        EXPECT_EQ(1, client->MIDIIgnoresTempo);
        EXPECT_EQ(1, client->MIDIIgnoresMix);
        EXPECT_EQ(1, client->CCRecallLock);
        EXPECT_EQ(0, client->AutoSoloUser);
        ZMRegistry registry("Stepcairn");
        char path[kZMPreferenceTextSize] = {};
        // Construction also stores the install folder under "installpath", and it must equal the
        // environment's install folder.
        EXPECT_TRUE(registry.getkeyvalue("installpath", path));
        EXPECT_EQ(env.folders.installFolder(), path);
    }
    ZMRegistry registry("Stepcairn");
    registry.setkeyvalue("AutoSoloUser", 1);
    registry.setkeyvalue("ignorePrgChange", 0);
    registry.setkeyvalue("MIDIIgnoresMix", 0);
    auto client = makeUniClient();
    EXPECT_EQ(1, client->AutoSoloUser);
    // The stored option and the field are inverted. "ignorePrgChange" 0 gives programChanges 1.0,
    // while the first-use value 1 gives 0.0 in the construction test.
    EXPECT_EQ(1.0f, client->programChanges);
    EXPECT_EQ(0, client->MIDIIgnoresMix);
}

TEST_F(UniClientTest, TheHostVendorIsKnownBeforeTheProgramsAreDeclared) {
    struct Case {
        std::optional<std::string> vendor;
        int hostVendor;
        bool ownHost;
    };
    // The own vendor string marks the instance as running under its own host. Any other string,
    // and no string at all, map to their vendor codes without that mark.
    const Case cases[] = {{"Orvane Audio", kZMHostOwn, true},
                          {"Steinberg", kZMHostSteinberg, false},
                          {std::nullopt, kZMHostOther, false}};
    for (const Case& c : cases) {
        // Clears the requests before each case, so the count of vendor requests belongs only to
        // this instance.
        env.host.requests.clear();
        env.host.vendorString = c.vendor;
        auto client = makeUniClient();
        EXPECT_EQ(c.hostVendor, client->hostVendor);
        EXPECT_EQ(c.ownHost, client->underOwnHost);
        const auto asked = env.host.requestsOf(audioMasterGetVendorString);
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(client->getAeffect(), asked[0].effect);
        // When the vendor is asked for, the AEffect already shows its 116 parameters but still 0
        // programs, so the program count is filled in later.
        EXPECT_EQ(0, asked[0].numPrograms);  // 128 programs come at the end
        EXPECT_EQ(116, asked[0].numParams);
    }
}

TEST_F(UniClientTest, ACallbackThatIsNotThereYetGivesVendorZero) {
    // Under a host wrapper the instance is registered only after
    // construction: every request of the constructor is answered 0.
    auto client =
        makeUniClient(false, [](AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) -> VstIntPtr { return 0; });
    EXPECT_EQ(kZMHostOther, client->hostVendor);
    EXPECT_FALSE(client->underOwnHost);
    EXPECT_FALSE(client->updateDisplay());

    // With no callback at all the instance still builds. updateDisplay then fails, and sending
    // events returns 0 without any host call.
    auto orphan = makeUniClient(false, nullptr);
    EXPECT_EQ(kZMHostOther, orphan->hostVendor);
    EXPECT_FALSE(orphan->updateDisplay());
    EXPECT_EQ(0, orphan->ZM_sendVstEventsToHost(nullptr));
}

TEST_F(UniClientTest, HostRequestsFollowTheFlagsAndTheGate) {
    auto client = makeUniClient();
    // updateParameterNames is expected to send no request to the host here.
    client->updateParameterNames();
    EXPECT_FALSE(env.host.saw(audioMasterZMUpdateParameterNames));

    struct DisplayCase {
        VstIntPtr answer;
        bool result;
    };
    for (const DisplayCase c : {DisplayCase{0, false}, DisplayCase{1, true}}) {
        // updateDisplay passes on the host's answer: 0 gives false and 1 gives true.
        env.host.answers[audioMasterUpdateDisplay] = c.answer;
        EXPECT_EQ(c.result, client->updateDisplay());
    }

    env.host.answers[audioMasterProcessEvents] = 1;
    VstEvents events{};
    // A gate of 1.0 holds MIDI output back: the host is never asked and the send returns 0. At 0.0
    // the send returns the host's answer, 1.
    client->midiOutGate = 1.0f;
    EXPECT_EQ(0, client->ZM_sendVstEventsToHost(&events));
    EXPECT_FALSE(env.host.saw(audioMasterProcessEvents));
    client->midiOutGate = 0.0f;
    EXPECT_EQ(1, client->ZM_sendVstEventsToHost(&events));
    EXPECT_TRUE(env.host.saw(audioMasterProcessEvents));
    EXPECT_FALSE(env.host.saw(audioMasterZMUpdateParameterNames));
}

TEST_F(UniClientTest, TailEntriesReachTheObjectsOverrides) {
    // The probe is built and deleted by hand. Each AEffect tail entry takes only the effect
    // pointer and must reach the matching virtual override.
    TailProbe* probe = new TailProbe;
    AEffect* e = probe->getAeffect();
    e->hostUndo(e);
    e->hostRedo(e);
    e->openAbout(e);
    e->openHelp(e);
    e->checkForUpdates(e);
    EXPECT_TRUE(e->grabsAllKeys(e));
    EXPECT_EQ(9, e->getVisibleKeyMaskBit(e, 4));
    EXPECT_EQ((std::vector<std::string>{"hostUndo", "hostRedo", "openAbout", "openHelp", "checkForUpdates",
                                        "grabsAllKeys", "getVisibleKeyMaskBit 4"}),
              probe->calls);
    delete probe;
}

TEST_F(UniClientTest, TheProductsTailOperations) {
    auto client = makeUniClient();
    AEffect* e = client->getAeffect();
    ZMUniClientEditor* editor = client->getUniEditor();
    ASSERT_NE(nullptr, editor);

    // grabsAllKeys follows the editor's text focus.
    for (bool focus : {false, true, false}) {
        editor->setTextFocus(focus);
        EXPECT_EQ(focus, e->grabsAllKeys(e));
    }
    // For key 65 the product's own mask-bit answer is 0.
    EXPECT_EQ(0, e->getVisibleKeyMaskBit(e, 65));

    // The document-open requests are kept in a static list, so it is cleared before and after this
    // test to keep other tests independent.
    OSDocumentOpen::clearRequests();
    e->openAbout(e);  // no window: nothing happens
    e->hostUndo(e);
    e->hostRedo(e);
    e->checkForUpdates(e);
    EXPECT_TRUE(OSDocumentOpen::requests().empty());
    EXPECT_TRUE(env.messages.messages.empty());
    // Of the tail operations, only openHelp opens anything: the "Manual/" folder under the install
    // folder.
    e->openHelp(e);
    EXPECT_EQ((std::vector<std::string>{env.folders.installFolder() + "Manual/"}), OSDocumentOpen::requests());
    OSDocumentOpen::clearRequests();
}

TEST_F(UniClientTest, TheLastFourTailEntriesAreNullInEveryInstance) {
    auto first = makeUniClient();
    // Both forms of construction must leave the last four tail entries null, while
    // getVisibleKeyMaskBit stays set.
    auto second = makeUniClient(true);
    for (ZMUniClient* client : {first.get(), second.get()}) {
        const AEffect& e = *client->getAeffect();
        EXPECT_EQ(nullptr, e.getSubPresetNames);
        EXPECT_EQ(nullptr, e.setSubPreset);
        EXPECT_EQ(nullptr, e.setCustomVariableInt);
        EXPECT_EQ(nullptr, e.setCustomVariableFloat);
        EXPECT_NE(nullptr, e.getVisibleKeyMaskBit);
    }
}

TEST_F(UniClientTest, TheObjectLivesOn32ByteBoundariesAndIsFreedThroughItsBases) {
    // Deleting through either base frees the raw block kept before the
    // object (ASan reports any other free).
    for (int via = 0; via < 3; ++via) {
        ZMUniClient* client = new ZMUniClient(&testsupport::RecordingHost::callback, 0, false);
        ASSERT_NE(nullptr, client);
        // Even a plain new, outside makeUniClient, must return an address on a 32-byte boundary.
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(client) % 32);
        // via selects the static type the delete goes through: the AudioEffect base, the
        // ZMPluginBase base, or the class itself.
        if (via == 0)
            delete static_cast<AudioEffect*>(client);
        if (via == 1)
            delete static_cast<ZMPluginBase*>(client);
        if (via == 2)
            delete client;
    }
}

namespace {

// Records the teardown steps and what the object looked like at each one.
struct TeardownLog {
    // Teardown reports its steps through a plain callback with a context pointer, so the log needs
    // the client and the loop to take its snapshots.
    ZMUniClient* client = nullptr;
    const testsupport::TestRunLoop* loop = nullptr;
    std::vector<std::string> steps;
    bool viewsClearedAtEditor = false;
    // Starts at 99, not 0, so a log that never saw the "editor" step cannot pass the check for
    // zero timers.
    std::size_t timersAtEditor = 99;
    // Starts at 0, so a snapshot that was never taken fails the check for 1024.
    unsigned long engineBufferAtEditor = 0;

    // Records every step name, and at the "editor" step also takes a snapshot: whether both views
    // are null, the timer count, and the size of the engine's left buffer.
    static void note(void* context, const char* step) {
        auto* log = static_cast<TeardownLog*>(context);
        log->steps.push_back(step);
        if (std::string(step) == "editor") {
            const QXSystemInfo& info = log->client->systemInfo;
            log->viewsClearedAtEditor = info.headView == nullptr && info.mainView == nullptr;
            log->timersAtEditor = log->loop->loop.timerCount();
            log->engineBufferAtEditor = log->client->engine.workLeft.size();
        }
    }
};

}  // namespace

TEST_F(UniClientTest, TheEditorGoesFirstThenTheMembersInReverseOrder) {
    ZMUniClient* client = new ZMUniClient(&testsupport::RecordingHost::callback, 0, false);
    // Construction alone registers one timer on the run loop.
    EXPECT_EQ(1u, env.loop.loop.timerCount());
    // Fake views, as an open window would leave them.
    static char head, main;
    // The fake views are not real windows. The test only checks that teardown sets both pointers
    // to null before the "editor" step is reported.
    client->systemInfo.headView = reinterpret_cast<QXHead*>(&head);
    client->systemInfo.mainView = reinterpret_cast<QXMain*>(&main);

    TeardownLog log;
    log.client = client;
    log.loop = &env.loop;
    // The observer is installed only around the delete and removed right after, so nothing calls
    // into the log once it goes out of scope.
    ZMSetTeardownObserver(&TeardownLog::note, &log);
    delete client;
    ZMSetTeardownObserver(nullptr, nullptr);

    EXPECT_EQ((std::vector<std::string>{"editor", "bank manager", "program list", "undo list", "work buffers",
                                        "remote manager", "engine", "system information"}),
              log.steps);
    EXPECT_TRUE(log.viewsClearedAtEditor);
    EXPECT_EQ(0u, log.timersAtEditor);           // the timer stopped with the editor
    EXPECT_EQ(1024u, log.engineBufferAtEditor);  // while the engine was still whole
    // After the delete, running the loop must report 0, because the timer left with the editor.
    EXPECT_EQ(0, env.loop.runFor(100000));
}

TEST_F(UniClientTest, SetBlockSizeGrowsOrResizesAllFourBuffers) {
    auto client = makeUniClient();
    ZMArray<float>* buffers[] = {&client->workBufferLeft, &client->workBufferRight, &client->engine.workLeft,
                                 &client->engine.workRight};
    struct Case {
        VstInt32 request;
        VstInt32 blockSize;
        unsigned long size;
        unsigned long capacity;
    };
    // Capacity only grows. After 2048, a request for 256 keeps capacity 2048 with size 256. A
    // request of 0 or -7 changes nothing, and 4096 grows all four buffers again.
    const Case cases[] = {
        {2048, 2048, 2048, 2048}, {256, 256, 256, 2048},    {0, 256, 256, 2048},  // ignored
        {-7, 256, 256, 2048},                                                     // ignored
        {2048, 2048, 2048, 2048}, {4096, 4096, 4096, 4096},
    };
    for (const Case& c : cases) {
        client->setBlockSize(c.request);
        EXPECT_EQ(c.blockSize, client->getBlockSize()) << c.request;
        for (ZMArray<float>* b : buffers) {
            EXPECT_EQ(c.size, b->size()) << c.request;
            EXPECT_EQ(c.capacity, b->capacity()) << c.request;
        }
    }
}

TEST_F(UniClientTest, TheStepLengthUpdateFollowsTheSystemInformation) {
    auto client = makeUniClient();
    // Setting the tempo alone does not move anything. The samples per step must be recomputed
    // before updateStepLength picks them up.
    client->systemInfo.setTempo(90.0);
    client->systemInfo.updateSamplesPerStep();
    client->updateStepLength();
    const int step = client->systemInfo.samplesPerStepInt;
    // At 90 BPM, 44100 × 60 / 90 gives 29400 samples per step. The slice ring then holds 16 ×
    // 29400 + 8 = 470408 samples.
    EXPECT_EQ(29400, step);
    EXPECT_EQ(16 * step + 8, client->engine.sliceRingSize);
    // At 1.5 beats per second the capture holds 16 beats, 16 × 44100 / 1.5 = 470400 samples, plus
    // 16.
    EXPECT_EQ(static_cast<unsigned long>(16.0 * 44100.0 / 1.5) + 16u, client->engine.loopCaptureLeft.size());
}

TEST_F(UniClientTest, TheSharedFlagsAreAtomics) {
    using Client = ZMUniClient;
    // These are compile-time checks: the three shared flags must be std::atomic<bool>, not plain
    // bools.
    static_assert(std::is_same_v<decltype(Client::inProcess), std::atomic<bool>>);
    static_assert(std::is_same_v<decltype(Client::lockFlag), std::atomic<bool>>);
    static_assert(std::is_same_v<decltype(Client::listsBeingEdited), std::atomic<bool>>);
    auto client = makeUniClient();
    EXPECT_TRUE(client->inProcess.is_lock_free());

    // Without audio the lock is taken at once; a block then stays out.
    ASSERT_TRUE(client->lockAudio());
    // While the lock is held, beginAudioProcess refuses and leaves inProcess false, so the block
    // is skipped.
    EXPECT_FALSE(client->beginAudioProcess());
    EXPECT_FALSE(client->inProcess.load());
    client->unlockAudio();
    EXPECT_TRUE(client->beginAudioProcess());
    EXPECT_TRUE(client->inProcess.load());
    client->endAudioProcess();
    EXPECT_FALSE(client->inProcess.load());
}

TEST_F(UniClientTest, TheLockWaitsForTheBlockInProgress) {
    auto client = makeUniClient();
    ASSERT_TRUE(client->beginAudioProcess());
    // The "audio thread" finishes its block once it sees the lock raised.
    std::thread audio([&] {
        while (!client->lockFlag.load())
            std::this_thread::yield();
        client->endAudioProcess();
    });
    EXPECT_TRUE(client->lockAudio());
    audio.join();
    EXPECT_TRUE(client->lockFlag.load());
    // Once lockAudio has returned true the flag stays up, so no new block can begin until
    // unlockAudio.
    EXPECT_FALSE(client->beginAudioProcess());
    client->unlockAudio();
}

TEST_F(UniClientTest, TheLockGivesUpAfter500LooksWhenTheBlockNeverEnds) {
    auto client = makeUniClient();
    int sleeps = 0;
    // Replaces the wait between looks with a counter, so the test runs at once and can count the
    // waits.
    client->setLockSleep([](void* count) { ++*static_cast<int*>(count); }, &sleeps);
    ASSERT_TRUE(client->beginAudioProcess());
    EXPECT_FALSE(client->lockAudio());
    // On failure lockAudio returns false and lowers lockFlag again, so the audio side is not left
    // locked out.
    EXPECT_EQ(499, sleeps);  // 500 looks, a sleep between two
    EXPECT_FALSE(client->lockFlag.load());
    client->endAudioProcess();
}

TEST_F(UniClientTest, ManualStartStopDrivesTheInternalClockFromTheNextBlock) {
    auto client = makeUniClient();
    ZMGridwarpEngine& engine = client->engine;
    // The clock is driven by hand: no retrigger, and hostSync at 0.
    client->RetrigManualClock = 0;
    client->hostSync = 0.0f;
    testsupport::BlockBuffers block(64);
    testsupport::BlockProbe probe(*client);

    client->clockPosition = 3.0;
    // The engine is faded out before the start, and the first processed piece is then expected not
    // to have its lanes bypassed.
    engine.doFadeOut();
    client->manualStartStop(true);
    EXPECT_FALSE(client->clockRunning);  // a request for the next block
    block.process(*client);
    EXPECT_TRUE(client->clockRunning);
    ASSERT_EQ(1u, probe.pieces.size());
    // The start resets the clock: the first piece begins at position 0 with lastStep -1 and is
    // playing.
    EXPECT_EQ(-1, probe.pieces[0].lastStep);
    EXPECT_EQ(0.0, probe.pieces[0].position);
    EXPECT_EQ(1.0f, probe.pieces[0].playing);
    EXPECT_FALSE(probe.pieces[0].lanesBypassed);

    // Running without retrigger: a second start changes nothing.
    client->clockPosition = 2.0;
    client->manualStartStop(true);
    block.process(*client);
    // Without retrigger, a second start while running leaves the position alone, and one 64-sample
    // block adds 64/22050.
    EXPECT_DOUBLE_EQ(2.0 + 64.0 / 22050.0, client->clockPosition);
    // With retrigger it restarts.
    client->RetrigManualClock = 1;
    client->manualStartStop(true);
    block.process(*client);
    // With retrigger the position first goes back to 0, so after the block only 64/22050 remains.
    EXPECT_DOUBLE_EQ(64.0 / 22050.0, client->clockPosition);

    client->manualStartStop(false);
    block.process(*client);
    EXPECT_FALSE(client->clockRunning);
    // Stopping, too, takes effect in the block: the clock stops and the engine ends faded out.
    EXPECT_TRUE(engine.isFadedOut());

    // While a slot is pending the restart waits for its load, which resets
    // the clock first.
    client->pendingSlot = 4;
    client->clockPosition = 5.0;
    client->manualStartStop(true);
    block.process(*client);
    EXPECT_TRUE(client->clockRunning);
    ASSERT_EQ(1u, probe.slotLoads.size());
    EXPECT_EQ(0.0, probe.slotLoads[0].clockPosition);
    EXPECT_EQ(-1, probe.slotLoads[0].lastStep);
    EXPECT_FALSE(client->restartAfterLoad);
}

TEST_F(UniClientTest, SmallOperations) {
    auto client = makeUniClient();
    EXPECT_EQ(0, client->fxIdle());
    client->setProgramVar(17);
    EXPECT_EQ(17, client->getProgram());
    EXPECT_EQ(0, client->offlineNotify(nullptr, 0, true));

    struct Case {
        float value;
        const char* text;
    };
    // Parameter 2 is shown as a percentage with two decimals and a trailing space. For example,
    // 0.12345 becomes 12.345, which rounds to "12.35 ".
    const Case cases[] = {{0.5f, "50.00 "}, {0.0f, "0.00 "}, {1.0f, "100.00 "}, {0.12345f, "12.35 "}};
    for (const Case& c : cases) {
        char text[kVstStringBufferSize];
        client->getParameterDisplayByValue(2, c.value, text);
        EXPECT_STREQ(c.text, text);
    }

    float in[2][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {-1, -2, -3, -4, -5, -6, -7, -8}};
    float out[2][8] = {};
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    client->process(inputs, outputs, 8);
    // A fresh instance passes the 8 stereo frames through to the outputs unchanged.
    EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
}
