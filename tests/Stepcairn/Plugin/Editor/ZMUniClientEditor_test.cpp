/*
 * Checks the plug-in's editor against a test client whose loop runs only when a test advances it
 * with runFor. Its 25 ms timer starts at construction and drives the work in these tests: queued
 * notices, a slot store requested by the store key and a note, a deferred chunk load after a
 * program change, and taking over a loaded slot's name. A failing tick is reported and the timer
 * keeps running, and destruction stops the timer and clears the views. The tests also check
 * opening and closing on a native view, the help path and the flag raised while a save panel is
 * up. A state hook records saves and loads, and a lock hook counts handshakes.
 */
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/OS/OSFilePanel.h"
#include "Platform/VSTGUI/CFrame.h"
#include "Platform/VSTGUI/HostView.h"
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using testsupport::makeUniClient;
using testsupport::UniClientEnvironment;

namespace {

// Converts milliseconds to the units runFor takes, 1000 per millisecond, so ms(25) = 25000 is one
// timer interval.
constexpr std::int64_t ms(std::int64_t v) {
    return v * 1000;
}

// env is declared first, so it exists when makeUniClient runs and is destroyed after the client.
struct EditorTest : ::testing::Test {
    UniClientEnvironment env;
    testsupport::UniClientPtr client = makeUniClient();
};

// An editor whose timer steps are counted and, on request, fail.
class CountingEditor : public ZMUniClientEditor {
public:
    enum class Failure { none, standard, other };
    CountingEditor(ZMUniClient* client, int& steps, Failure failure = Failure::none)
        : ZMUniClientEditor(client),
          steps(steps),
          failure(failure) {}

protected:
    // The step is counted before the base step runs and before the throw. Failure::standard throws
    // a std::exception type and Failure::other throws a plain int, so both kinds of failure reach
    // the editor's handling.
    void timerStep() override {
        ++steps;
        ZMUniClientEditor::timerStep();
        if (failure == Failure::standard)
            throw std::runtime_error("broken view");
        if (failure == Failure::other)
            throw 42;
    }

private:
    // A reference to the test's counter, so the count can still be read after the editor is
    // deleted.
    int& steps;
    Failure failure;
};

}  // namespace

TEST_F(EditorTest, ThePlugInsEditorRunsA25msTimerFromItsConstruction) {
    ZMUniClientEditor* editor = client->getUniEditor();
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(editor, client->getEditor());
    EXPECT_EQ(editor, client->hostEditor);
    // Every route to the editor, through the client and the VST side, gives the same object.
    EXPECT_EQ(editor, vstEditorOf(client.get()));
    EXPECT_EQ(client.get(), editor->getClient());
    EXPECT_EQ(client.get(), editor->getEffect());
    EXPECT_TRUE(editor->getTimer().isRunning());
    EXPECT_EQ(25, editor->getTimer().getInterval());
    EXPECT_EQ(editor, editor->getTimer().getReceiver());
    EXPECT_EQ(-1, editor->pendingRemoteStoreSlot.load());
    EXPECT_FALSE(editor->deferredLoadRequested.load());
    EXPECT_FALSE(editor->textFocus);
    EXPECT_FALSE(editor->fileDialogOpen);

    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(0, rect->top);
    EXPECT_EQ(0, rect->left);
    EXPECT_EQ(640, rect->bottom);
    EXPECT_EQ(1024, rect->right);

    // Ticks of the real editor do nothing visible without a window.
    EXPECT_EQ(4, env.loop.runFor(ms(100)));
    EXPECT_TRUE(env.messages.messages.empty());
}

// Notices the library's modules post on the audio thread are shown by the
// next timer step, as notices, in the order posted.
TEST_F(EditorTest, TheTimerShowsQueuedNotices) {
    // Discards anything left in the shared queue, so only the two posts below are shown.
    ZMNoticeQueue::shared().drain([](const char*) {});
    env.messages.messages.clear();
    // post formats printf-style, so %s takes "Delay".
    ZMNoticeQueue::shared().post("unknown parameter called in %s", "Delay");
    ZMNoticeQueue::shared().post("second");
    env.loop.runFor(ms(25));
    EXPECT_EQ((std::vector<std::string>{"unknown parameter called in Delay", "second"}), env.messages.texts());
    // The first tick emptied the queue, so a second tick adds nothing.
    env.loop.runFor(ms(25));
    EXPECT_EQ(2u, env.messages.messages.size());
}

TEST_F(EditorTest, PumpingTheLoop100msGivesFourStepsAndNoneAfterDestruction) {
    int steps = 0;
    auto editor = std::make_unique<CountingEditor>(client.get(), steps);
    env.loop.runFor(ms(100));
    EXPECT_EQ(4, steps);
    // Destroying the editor stops its timer, so the next 100 ms add no steps.
    editor.reset();
    env.loop.runFor(ms(100));
    EXPECT_EQ(4, steps);
}

TEST_F(EditorTest, AFailingTimerStepIsReportedAndTheTimerGoesOn) {
    for (CountingEditor::Failure failure : {CountingEditor::Failure::standard, CountingEditor::Failure::other}) {
        env.messages.messages.clear();
        int steps = 0;
        CountingEditor editor(client.get(), steps, failure);
        // Two ticks in 50 ms both fail, and each gives the same notice under the product's title.
        // The timer still runs, and 25 ms later a third step comes.
        env.loop.runFor(ms(50));
        EXPECT_EQ(2, steps);
        ASSERT_EQ(2u, env.messages.messages.size());
        EXPECT_EQ("ZMUniClient crashed in onTimer()", env.messages.messages[0].text);
        EXPECT_EQ("Stepcairn", env.messages.messages[0].title);
        EXPECT_TRUE(editor.getTimer().isRunning());
        env.loop.runFor(ms(25));
        EXPECT_EQ(3, steps);
    }
}

TEST_F(EditorTest, WithoutAWindowOpenUpdateIdleDrawAndAboutDoNothing) {
    ZMUniClientEditor* editor = client->getUniEditor();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(nullptr, editor->getSystemWindow());
    editor->update();
    editor->idle();
    ERect area{0, 0, 10, 10};
    editor->draw(&area);
    editor->draw(nullptr);
    // Cleared here so that the empty check below covers only openAbout and showAbout.
    OSDocumentOpen::clearRequests();
    client->openAbout();
    editor->showAbout();
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(OSDocumentOpen::requests().empty());
    EXPECT_TRUE(env.messages.messages.empty());
}

TEST_F(EditorTest, OpenMakesTheFrameOnTheNativeViewAndCloseRemovesIt) {
    ZMUniClientEditor* editor = client->getUniEditor();
    VSTGUI::HostNativeParent view;
    ASSERT_TRUE(editor->open(&view, nullptr));
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(&view, editor->getSystemWindow());
    ASSERT_NE(nullptr, editor->getFrame());
    EXPECT_EQ(VSTGUI::CRect(0, 0, 1024, 640), editor->getFrame()->getViewSize());
    editor->update();
    editor->idle();
    env.loop.runFor(ms(50));
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(nullptr, editor->getFrame());
    EXPECT_EQ(nullptr, editor->getSystemWindow());
    EXPECT_TRUE(env.messages.messages.empty());
}

TEST_F(EditorTest, HelpOpensTheManualBelowTheInstallFolder) {
    struct Case {
        std::optional<std::string> installPath;
        std::vector<std::string> opened;
    };
    // The cases run in order against one registry. The nullopt case writes nothing and relies on
    // no install path having been set yet, so it must come first. Paths with and without a
    // trailing slash both give a single slash before Manual/.
    const Case cases[] = {
        {std::nullopt, {env.folders.installFolder() + "Manual/"}},  // as written on first use
        {"/opt/stepcairn", {"/opt/stepcairn/Manual/"}},
        {"/opt/stepcairn/", {"/opt/stepcairn/Manual/"}},
        {"", {}},  // no install folder: nothing opens
    };
    for (const Case& c : cases) {
        if (c.installPath)
            ZMRegistry("Stepcairn").setkeyvalue("installpath", c.installPath->c_str());
        OSDocumentOpen::clearRequests();
        client->openHelp();
        EXPECT_EQ(c.opened, OSDocumentOpen::requests());
    }
    OSDocumentOpen::clearRequests();
}

TEST_F(EditorTest, TheFileDialogFlagIsRaisedWhileASavePanelIsOpen) {
    ZMUniClientEditor* editor = client->getUniEditor();
    std::vector<bool> seen;
    // The responder records the flag as each panel asks and answers with a fixed path. The
    // previous responder is put back at the end.
    OSFilePanel::Responder previous =
        OSFilePanel::setResponder([&](const OSFilePanelRequest&) -> std::optional<std::string> {
            seen.push_back(editor->fileDialogOpen);
            return std::string("/tmp/chosen.zmS");
        });

    ZMFileChooser chooser(client.get(), "Stepcairn Preset", "zmS");
    std::string path;
    EXPECT_TRUE(chooser.save(path, "notset", "Save Preset", "Default"));
    EXPECT_FALSE(editor->fileDialogOpen);
    char buffer[kZMDialogPathSize] = "/tmp/";
    // The fixed-buffer save overload raises and lowers the flag just as the string overload does.
    EXPECT_TRUE(chooser.save(buffer, "zmS", nullptr, "Default"));
    EXPECT_FALSE(editor->fileDialogOpen);
    EXPECT_TRUE(chooser.load(path, "notset"));  // open panels leave the flag alone
    EXPECT_EQ((std::vector<bool>{true, true, false}), seen);

    OSFilePanel::setResponder(previous);
}

TEST_F(EditorTest, TheDestructorStopsTheTimerAndClearsTheViews) {
    // Two distinct non-null pointer values for the destructor to clear.
    static char head, main;
    int steps = 0;
    auto* editor = new CountingEditor(client.get(), steps);
    // Two timers run: the plug-in's own editor's and this one's. Deleting this editor leaves one.
    EXPECT_EQ(2u, env.loop.loop.timerCount());
    client->systemInfo.headView = reinterpret_cast<QXHead*>(&head);
    client->systemInfo.mainView = reinterpret_cast<QXMain*>(&main);
    delete editor;
    EXPECT_EQ(1u, env.loop.loop.timerCount());
    EXPECT_EQ(nullptr, client->systemInfo.headView);
    EXPECT_EQ(nullptr, client->systemInfo.mainView);
    EXPECT_EQ(client->getUniEditor(), client->systemInfo.editor);  // the plug-in's own editor stays
}

namespace {

// Stands in for the state chunk's writer and loader: saves a small state in
// the chunk's two passes and records every call.
class StateStandIn : public ZMUniClientStateHook {
public:
    // busy records whether the chunk was marked busy while load ran.
    struct Load {
        ZMChunk* chunk;
        bool fromHost, quiet, fromMidi, busy;
    };
    // Registers itself for its whole lifetime and unregisters on destruction, so the plug-in's own
    // writer comes back when it goes.
    explicit StateStandIn(ZMUniClient& client) : client(client) { client.setStateHook(this); }
    ~StateStandIn() override { client.setStateHook(nullptr); }

    int load(ZMChunk& chunk, bool fromHost, bool quiet, bool fromMidi) override {
        loads.push_back({&chunk, fromHost, quiet, fromMidi, chunk.isBusy()});
        return 1;
    }
    bool save(ZMChunk& chunk, bool hostForm) override {
        saves.push_back(hostForm);
        // The same header, two ints and program name are written in the count pass and the write
        // pass, so the size counted matches what is written. A failed beginWritePass makes save
        // return false.
        chunk.beginCountPass();
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1 && !chunk.beginWritePass())
                return false;
            chunk.writeHeader(formatId);
            chunk.addInt(5);
            chunk.addInt(15);
            chunk.addString(client.programName.c_str());
        }
        return true;
    }

    ZMUniClient& client;
    std::int32_t formatId = 26101977;
    std::vector<Load> loads;
    std::vector<bool> saves;
};

// A chunk without a word buffer gives an empty vector; otherwise getBlockWords words are copied.
std::vector<std::uint32_t> wordsOf(const ZMChunk& chunk) {
    if (!chunk.getWords())
        return {};
    return std::vector<std::uint32_t>(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

}  // namespace

TEST_F(EditorTest, TheStoreKeyAndANoteStoreTheStateInThatSlotAtTheNextTick) {
    StateStandIn state(*client);
    ZMUniClientEditor& editor = *client->getUniEditor();
    client->storeKeyHeld = true;
    client->programName = "Verse";
    ZMUserEvent note(0, kZMMidiNoteOn, 24 + 5, 100);  // octave offset 2: slot 5
    client->processEvent(&note);
    EXPECT_EQ(5, editor.pendingRemoteStoreSlot.load());
    EXPECT_FALSE(client->programList.hasPrg(5));

    // The note only queued the slot; the save into slot 5 happens on this tick.
    env.loop.runFor(ms(25));
    EXPECT_EQ(std::vector<bool>{false}, state.saves);  // file form
    ASSERT_TRUE(client->programList.hasPrg(5));
    const std::vector<std::uint32_t> words = wordsOf(*client->programList.getChunk(5));
    // The stored block is ten words: word 0 holds the count 10 and word 4 holds formatId.
    ASSERT_EQ(10u, words.size());
    EXPECT_EQ(10u, words[0]);
    EXPECT_EQ(26101977u, words[4]);
    EXPECT_EQ(10u, client->programList.getWordCount(5));
    EXPECT_EQ("Verse", client->programList.getName(5));
    EXPECT_EQ(-1, editor.pendingRemoteStoreSlot.load());
    EXPECT_FALSE(client->programList.getChunk(5)->isBusy());
    EXPECT_FALSE(client->lockFlag.load());
    EXPECT_TRUE(state.loads.empty());

    // The tick reset the pending slot to -1, so this tick saves nothing.
    env.loop.runFor(ms(25));
    EXPECT_EQ(1u, state.saves.size());  // once per request
}

TEST_F(EditorTest, ABusySlotTakesOnlyTheNameAndAnUnknownFormatIsStoredWithANotice) {
    StateStandIn state(*client);
    ZMUniClientEditor& editor = *client->getUniEditor();

    // A busy slot keeps its data (none here) and still takes the name.
    client->programName = "Bridge";
    // The busy mark is set by the test, and the tick leaves it set.
    client->programList.getChunk(7)->setBusy(true);
    editor.pendingRemoteStoreSlot = 7;
    env.loop.runFor(ms(25));
    EXPECT_FALSE(client->programList.hasPrg(7));
    EXPECT_EQ("Bridge", client->programList.getName(7));
    EXPECT_EQ(-1, editor.pendingRemoteStoreSlot.load());
    EXPECT_TRUE(client->programList.getChunk(7)->isBusy());  // not ours to clear
    client->programList.getChunk(7)->setBusy(false);
    EXPECT_TRUE(env.messages.messages.empty());

    // A format of another kind is reported, then stored and named all the same.
    state.formatId = 4711;
    client->programName = "Chorus";
    editor.pendingRemoteStoreSlot = 7;
    env.loop.runFor(ms(25));
    // The format notice is the only message, and the state is still stored below.
    EXPECT_EQ(std::vector<std::string>{"\t This is no valid Stepcairn format!"}, env.messages.texts());
    ASSERT_TRUE(client->programList.hasPrg(7));
    const std::vector<std::uint32_t> words = wordsOf(*client->programList.getChunk(7));
    ASSERT_EQ(10u, words.size());
    EXPECT_EQ(4711u, words[4]);
    EXPECT_EQ("Chorus", client->programList.getName(7));
    EXPECT_EQ(-1, editor.pendingRemoteStoreSlot.load());
    EXPECT_FALSE(client->programList.getChunk(7)->isBusy());

    // The plug-in's own writer stores its file-form state.
    client->setStateHook(nullptr);
    client->programName = "Outro";
    editor.pendingRemoteStoreSlot = 7;
    env.loop.runFor(ms(25));
    ASSERT_TRUE(client->programList.hasPrg(7));
    EXPECT_EQ(554534u, client->programList.getChunk(7)->getWords()[8]);
    EXPECT_EQ("Outro", client->programList.getName(7));
    EXPECT_EQ(-1, editor.pendingRemoteStoreSlot.load());
}

TEST_F(EditorTest, AProgramChangeMakesTheNextTickLoadTheDeferredChunk) {
    StateStandIn state(*client);
    ZMUniClientEditor& editor = *client->getUniEditor();
    env.loop.runFor(ms(25));
    EXPECT_TRUE(state.loads.empty());

    const std::uint32_t words[5] = {5, 15, 0, 0, 26101977};
    // assignCopy takes a byte count: sizeof words is 20 for the five words.
    ASSERT_TRUE(editor.deferredLoadChunk.assignCopy(words, sizeof words));
    // With programChanges at 1, the program-change event only sets deferredLoadRequested; the load
    // waits for the tick.
    client->programChanges = 1.0f;
    ZMUserEvent change(0, kZMMidiProgramChange, 3, 0);
    client->processEvent(&change);
    EXPECT_TRUE(editor.deferredLoadRequested.load());
    env.loop.runFor(ms(25));
    ASSERT_EQ(1u, state.loads.size());
    EXPECT_EQ(&editor.deferredLoadChunk, state.loads[0].chunk);
    EXPECT_FALSE(state.loads[0].fromHost);
    EXPECT_FALSE(state.loads[0].quiet);
    EXPECT_FALSE(state.loads[0].fromMidi);
    // The chunk is busy while load runs and clear again after it.
    EXPECT_TRUE(state.loads[0].busy);
    EXPECT_FALSE(editor.deferredLoadChunk.isBusy());
    EXPECT_FALSE(editor.deferredLoadRequested.load());
    env.loop.runFor(ms(25));
    EXPECT_EQ(1u, state.loads.size());
}

TEST_F(EditorTest, TheTickTakesOverTheNameOfALoadedSlot) {
    StateStandIn state(*client);
    const std::uint32_t words[5] = {5, 15, 0, 0, 26101977};
    ASSERT_TRUE(client->programList.storeWords(9, words, 5));
    client->programList.setName(9, "Finale");
    client->programChanges = 1.0f;
    client->programName = "Default";
    // loadMIDIRemote loads at once (one load already recorded), but the slot's name reaches
    // programName only on the next tick.
    client->loadMIDIRemote(9);
    EXPECT_EQ(1u, state.loads.size());
    EXPECT_EQ("Default", client->programName);
    env.loop.runFor(ms(25));
    EXPECT_EQ("Finale", client->programName);
}

namespace {

// Counts the lock-flag handshakes. A block that arrives during one, as an
// audio thread's would, is run from the hook and counted when it passes dry
// (it never reaches the engine).
struct HandshakeWatch {
    ZMUniClient& client;
    testsupport::BlockProbe& probe;
    int handshakes = 0;
    int dryBlocks = 0;

    // Each call counts a handshake and runs a 64-frame block through the client. If the probe
    // gains no piece, the block passed dry.
    static void hook(void* context) {
        auto& watch = *static_cast<HandshakeWatch*>(context);
        ++watch.handshakes;
        const std::size_t pieces = watch.probe.pieces.size();
        testsupport::BlockBuffers block(64);
        block.process(watch.client);
        if (watch.probe.pieces.size() == pieces)
            ++watch.dryBlocks;
    }
};

}  // namespace

TEST_F(EditorTest, ProgramChangesToEmptySlotsTakeNoHandshakeAndPassNoBlockDry) {
    // The host's time answer says 120 BPM and playing, so blocks run their normal path.
    VstTimeInfo time = testsupport::hostTime(120.0, 0.0, true);
    env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    testsupport::BlockProbe probe(*client);
    HandshakeWatch watch{*client, probe};
    client->setLockHook(&HandshakeWatch::hook, &watch);
    client->programChanges = 1.0f;
    ZMUniClientEditor& editor = *client->getUniEditor();
    const int loadsBefore = client->loadCounter;

    struct Case {
        const char* name;
        bool deferredState;  // the deferred chunk holds a state
        int changes;
        int handshakes;  // expected, and as many blocks passed dry
        int loads;
    };
    // A hundred changes to empty slots must take no handshake. One change with a saved state in
    // the deferred chunk takes one handshake, passes one block dry and gives one load.
    for (const Case& c : {Case{"empty", false, 100, 0, 0}, Case{"holding a state", true, 1, 1, 1}}) {
        SCOPED_TRACE(c.name);
        if (c.deferredState) {
            ASSERT_TRUE(client->save(editor.deferredLoadChunk, false));
        }
        watch.handshakes = watch.dryBlocks = 0;
        const int loads = client->loadCounter;
        for (int i = 0; i < c.changes; ++i) {
            // 0xC0 is a MIDI program change on channel 1, with program i.
            VstMidiEvent change = testsupport::midiEvent(0, 0xC0, i, 0);  // no slot holds a state
            VstEvents list{};
            list.numEvents = 1;
            list.events[0] = reinterpret_cast<VstEvent*>(&change);
            client->processEvents(&list);
            const std::size_t pieces = probe.pieces.size();
            testsupport::BlockBuffers block(256);
            block.process(*client);
            // Outside a handshake, each 256-frame block reaches the engine.
            EXPECT_GT(probe.pieces.size(), pieces) << "change " << i;
            EXPECT_TRUE(editor.deferredLoadRequested.load());
            env.loop.runFor(ms(25));
            EXPECT_FALSE(editor.deferredLoadRequested.load());
        }
        EXPECT_EQ(c.handshakes, watch.handshakes);
        EXPECT_EQ(c.handshakes, watch.dryBlocks);
        EXPECT_EQ(c.loads, client->loadCounter - loads);
    }
    // Over both cases, only the saved state was loaded.
    EXPECT_EQ(1, client->loadCounter - loadsBefore);
    client->setLockHook(nullptr, nullptr);
}
