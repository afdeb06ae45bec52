/*
 * Drives the client's MIDI handling through host event lists and single applied events. It checks
 * how messages become queued user events, how learned note, controller and pressure lists set
 * parameters, how program changes and octave-offset notes load program slots, and how a
 * play-remote note runs the internal clock. MidiTest builds a client whose host answers time
 * queries with the fixture's own time member. Tests either send lists through processEvents, which
 * queues them for a later block to apply, or apply one event at once through processEvent.
 * StateRecorder is installed as the state hook, so each slot load is recorded together with the
 * client's step and pending slot at that moment.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/VST2/VstEvents.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using testsupport::BlockBuffers;
using testsupport::BlockProbe;
using testsupport::hostTime;
using testsupport::makeUniClient;
using testsupport::midiEvent;

namespace {

// Stands in for the state loader: records every load with what the object
// looked like then, and can change the tempo mode as a real load may.
class StateRecorder : public ZMUniClientStateHook {
public:
    // One recorded call to load, holding the flags the client passed and a snapshot of engine and
    // pending state taken before the load returns.
    struct Load {
        int slot;  // program slot whose chunk was loaded, -1 another chunk
        // The three flags exactly as the client passed them; the slot tests expect a MIDI-driven
        // load to arrive as not from host, quiet and from MIDI.
        bool fromHost, quiet, fromMidi;
        // Engine step at the moment of the load, so a test can compare it with the step the client
        // sets once the load returns.
        int lastStep;
        int pendingSlot;
    };
    explicit StateRecorder(ZMUniClient& client) : client(client) { client.setStateHook(this); }
    ~StateRecorder() override { client.setStateHook(nullptr); }

    // Finds the slot by comparing the chunk's address with each of the 128 program-list chunks; a
    // chunk outside the list leaves slot at -1.
    int load(ZMChunk& chunk, bool fromHost, bool quiet, bool fromMidi) override {
        int slot = -1;
        for (int i = 0; i < 128; ++i)
            if (client.programList.getChunk(i) == &chunk)
                slot = i;
        // The snapshot is taken before the tempo mode is changed, so lastStep shows the state the
        // client had when it asked for the load.
        loads.push_back({slot, fromHost, quiet, fromMidi, client.engine.lastStep, client.pendingSlot});
        // A negative value leaves the tempo mode alone; zero or more mimics a loaded state that
        // switches tempo mode, which the restart-step cases depend on.
        if (tempoModeAfterLoad >= 0.0f)
            client.engine.tempoMode = tempoModeAfterLoad;
        return 1;
    }
    // Saving is not exercised here and always reports false.
    bool save(ZMChunk&, bool) override { return false; }

    // Slot numbers in load order, so an expectation such as {3} checks both which slot loaded and
    // that it loaded exactly once.
    std::vector<int> slots() const {
        std::vector<int> s;
        for (const Load& l : loads)
            s.push_back(l.slot);
        return s;
    }

    ZMUniClient& client;
    std::vector<Load> loads;
    float tempoModeAfterLoad = -1.0f;
};

struct MidiTest : ::testing::Test {
    // Program changes on and RetrigManualClock at 0 are the defaults; cases that need the fading
    // path or disabled program changes set them themselves.
    void SetUp() override {
        client = makeUniClient();
        time = hostTime(120.0, 0.0, true);
        // The host returns the fixture's time member for audioMasterGetTime, so a test can move
        // the host position by editing time.
        env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
        client->programChanges = 1.0f;
        client->RetrigManualClock = 0;
    }

    // Hands the events to processEvents as one host list.
    void send(std::vector<VstMidiEvent> midi) {
        // Entries point into the midi vector passed by value, which stays alive until
        // processEvents has returned.
        VstEvents list{};
        list.numEvents = static_cast<VstInt32>(midi.size());
        for (std::size_t i = 0; i < midi.size(); ++i)
            list.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        // processEvents is expected to report 1 for every list, including the ones whose messages
        // are all dropped.
        EXPECT_EQ(1, client->processEvents(&list));
    }
    // Applies one event directly.
    void apply(int code, int d1, int d2 = 0) {
        // Skips the queue and the MIDI status decoding, so codes and out-of-range data bytes reach
        // the event handler exactly as given.
        ZMUserEvent e(0, code, d1, d2);
        client->processEvent(&e);
    }
    void block(int frames = 64) {
        // A fresh buffer set per call; frames controls the block length, so a test can make a
        // block long enough to finish a fade.
        BlockBuffers b(frames);
        b.process(*client);
    }
    // A slot holding a small state.
    void fillSlot(int slot, const std::string& name = "Slot") {
        // Six words stored as the slot's data, with the last word set to the slot number;
        // storeWords must accept them, otherwise the test stops here.
        const std::uint32_t words[6] = {6, 15, 0, 0, 26101977, static_cast<std::uint32_t>(slot)};
        ASSERT_TRUE(client->programList.storeWords(slot, words, 6));
        client->programList.setName(slot, name);
    }
    // Copies the queue in order so the test can read codes, data and delays without draining it.
    std::vector<ZMUserEvent> queued() const {
        std::vector<ZMUserEvent> events;
        for (std::size_t i = 0; i < client->eventQueue.size(); ++i)
            events.push_back(client->eventQueue.at(i));
        return events;
    }
    ZMUniClientEditor& editor() { return *client->getUniEditor(); }

    testsupport::UniClientEnvironment env;
    testsupport::UniClientPtr client;
    VstTimeInfo time{};
};

}  // namespace

// Each case sends a single message at frame offset 17 and checks what, if anything, is queued.
TEST_F(MidiTest, MessagesBecomeQueuedEventsOrAreDropped) {
    struct Case {
        int status, d1, d2;
        int code;
        int q1, q2;
    };
    // Only status 0xB0 with controller 123 counts as all-notes-off; on channel 2 (0xB1) the same
    // controller is an ordinary controller. Velocity 0 turns a note on into a note off, and data
    // bytes above 127 are clamped, so 200 and 255 both become 127.
    const Case cases[] = {
        {0x90, 60, 100, kZMMidiNoteOn, 60, 100},
        {0x93, 60, 0, kZMMidiNoteOff, 60, 0},  // velocity 0 is a note off
        {0x85, 61, 64, kZMMidiNoteOff, 61, 64},
        {0xB0, 123, 0, kZMMidiAllNotesOff, 123, 0},
        {0xB1, 123, 0, kZMMidiController, 123, 0},
        {0xBF, 20, 64, kZMMidiController, 20, 64},
        {0xE4, 5, 127, kZMMidiPitchBend, 5, 127},
        {0xC2, 9, 0, kZMMidiProgramChange, 9, 0},
        {0xD0, 30, 0, kZMMidiChannelPressure, 30, 0},
        {0x90, 200, 255, kZMMidiNoteOn, 127, 127},  // data bytes into 0 to 127
        {0xA0, 60, 10, 0, 0, 0},                    // polyphonic pressure: dropped
        {0xF8, 0, 0, 0, 0, 0},                      // system message: dropped
        {0x40, 60, 10, 0, 0, 0},                    // no status byte: dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        client->eventQueue.clear();
        send({midiEvent(17, c.status, c.d1, c.d2)});
        if (c.code == 0) {
            EXPECT_TRUE(client->eventQueue.empty());
            continue;
        }
        ASSERT_EQ(1u, client->eventQueue.size());
        const ZMUserEvent e = client->eventQueue.front();
        // Every queued MIDI event carries the same kind and second values, and the message's frame
        // offset becomes its delay.
        EXPECT_EQ(100, e.kind);
        EXPECT_EQ(1, e.second);
        EXPECT_EQ(17, e.delay);
        EXPECT_EQ(c.code, e.code);
        EXPECT_EQ(c.q1, e.data1);
        EXPECT_EQ(c.q2, e.data2);
    }
}

// Editing the lists drops controllers, program changes and pressure but keeps notes and pitch
// bend. Program changes off drops only the program change; the order of the remaining codes
// matches the order the statuses were sent in.
TEST_F(MidiTest, EditingTheListsOrSwitchingProgramChangesOffDropsTheirMessages) {
    const std::vector<int> statuses = {0x90, 0xB0, 0xC0, 0xD0, 0xE0};
    struct Case {
        bool editing;
        float programChanges;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {false,
         1.0f,
         {kZMMidiNoteOn, kZMMidiController, kZMMidiProgramChange, kZMMidiChannelPressure, kZMMidiPitchBend}},
        {false, 0.0f, {kZMMidiNoteOn, kZMMidiController, kZMMidiChannelPressure, kZMMidiPitchBend}},
        {true, 1.0f, {kZMMidiNoteOn, kZMMidiPitchBend}},
    };
    for (const Case& c : cases) {
        client->eventQueue.clear();
        client->listsBeingEdited = c.editing;
        client->programChanges = c.programChanges;
        std::vector<VstMidiEvent> midi;
        for (int s : statuses)
            midi.push_back(midiEvent(0, s, 1, 1));
        send(midi);
        std::vector<int> codes;
        for (const ZMUserEvent& e : queued())
            codes.push_back(e.code);
        EXPECT_EQ(c.codes, codes);
    }
    // Reset so later tests start with the lists unlocked.
    client->listsBeingEdited = false;
}

// A non-MIDI event and a trailing null entry are skipped without stopping the list.
TEST_F(MidiTest, EventsAreQueuedInTimeOrderAndSameOffsetsKeepArrivalOrder) {
    VstMidiEvent other{};
    other.type = 6;  // not MIDI
    std::vector<VstMidiEvent> midi = {midiEvent(300, 0x90, 1, 1), midiEvent(100, 0x90, 2, 1),
                                      midiEvent(100, 0x90, 3, 1), other,
                                      midiEvent(0, 0x90, 4, 1),   midiEvent(300, 0x90, 5, 1)};
    VstEvents list{};
    // numEvents is one more than the filled entries, so the last pointer stays null from the
    // zero-initialised list.
    list.numEvents = static_cast<VstInt32>(midi.size()) + 1;  // one null entry
    for (std::size_t i = 0; i < midi.size(); ++i)
        list.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    client->processEvents(&list);
    std::vector<int> order, delays;
    for (const ZMUserEvent& e : queued()) {
        order.push_back(e.data1);
        delays.push_back(e.delay);
    }
    // Sorted by offset: 0, 100, 100, 300, 300. Ties keep arrival order, so 2 comes before 3 and 1
    // before 5.
    EXPECT_EQ((std::vector<int>{4, 2, 3, 1, 5}), order);
    // Delays are relative to the event before: 0, 100-0=100, 100-100=0, 300-100=200, 300-300=0.
    EXPECT_EQ((std::vector<int>{0, 100, 0, 200, 0}), delays);
    // A null list is accepted and still reports 1.
    EXPECT_EQ(1, client->processEvents(nullptr));
}

TEST_F(MidiTest, LearnedNotesControllersAndPressureSetTheirParameters) {
    client->noteLists[60] = {40};
    client->controllerLists[123] = {30};
    client->controllerLists[20] = {31};
    client->pressureList = {32};
    // Parameter 30 starts at 0, so the channel-1 all-notes-off case can only pass if that message
    // changes nothing.
    client->setParameter(30, 0.0f);  // as the all-notes-off case leaves it
    struct Case {
        std::vector<VstMidiEvent> midi;
        int parameter;
        float value;
    };
    // Note velocities scale by 1/128, so 127 gives 0.9921875 and 64 gives 0.5. Controllers scale
    // by 1/127, so 127 gives 1.0. Channel pressure 127 also reaches exactly 1.0.
    const Case cases[] = {
        {{midiEvent(0, 0x90, 60, 127)}, 40, 0.9921875f},
        {{midiEvent(0, 0x80, 60, 127)}, 40, 0.0f},
        {{midiEvent(0, 0x90, 60, 64)}, 40, 0.5f},
        {{midiEvent(0, 0x90, 60, 0)}, 40, 0.0f},     // velocity 0: note off
        {{midiEvent(0, 0xB0, 123, 127)}, 30, 0.0f},  // channel 1: all notes off, nothing
        {{midiEvent(0, 0xB1, 123, 127)}, 30, 1.0f},  // channel 2: the learned controller
        {{midiEvent(0, 0xB5, 20, 64)}, 31, 64 * 0.007874016f},
        {{midiEvent(0, 0xD0, 127, 0)}, 32, 1.0f},
    };
    for (const Case& c : cases) {
        // Sent through the queue, so the value is only applied by the block that follows.
        send(c.midi);
        block();
        EXPECT_FLOAT_EQ(c.value, client->getParameter(c.parameter)) << c.parameter;
    }
    // Checks that the expected note value is exactly 127/128 in float, so the first case can be
    // compared with no tolerance.
    EXPECT_EQ(0.9921875f, 127 * 0.0078125f);
}

TEST_F(MidiTest, ALearnMovesTheTargetAndAppliesTheValueAtOnce) {
    // Rebuilds lists with parameter 7 repeated inside single lists and spread across several
    // lists, so each learn shows which occurrences it removes.
    const auto prepare = [&] {
        for (auto& l : client->noteLists)
            l.clear();
        for (auto& l : client->controllerLists)
            l.clear();
        client->pressureList.clear();
        client->noteLists[5] = {7, 9, 7};
        client->noteLists[6] = {7};
        client->controllerLists[3] = {7, 8, 7};
        client->controllerLists[20] = {8};
        client->pressureList = {7};
    };

    // Controller: first occurrence of the first note list, every controller
    // occurrence, appended to the controller's list, value applied.
    prepare();
    // Learning parameter 7 from controller 20 with value 127.
    client->midiLearnTarget = 7;
    apply(kZMMidiController, 20, 127);
    EXPECT_EQ(-1, client->midiLearnTarget);
    // Only the first occurrence in the first note list holding 7 goes: {7,9,7} becomes {9,7},
    // while the later note list 6 keeps its 7.
    EXPECT_EQ((std::vector<int>{9, 7}), client->noteLists[5]);
    EXPECT_EQ((std::vector<int>{7}), client->noteLists[6]);
    // Controller lists lose every occurrence: {7,8,7} becomes {8}. The pressure list is left
    // alone.
    EXPECT_EQ((std::vector<int>{8}), client->controllerLists[3]);
    // Appended after the entry the controller already had, and the value 127 is applied at once as
    // 1.0.
    EXPECT_EQ((std::vector<int>{8, 7}), client->controllerLists[20]);
    EXPECT_EQ((std::vector<int>{7}), client->pressureList);
    EXPECT_EQ(1.0f, client->getParameter(7));
    // The learn takes the edit lock and must release it when it finishes.
    EXPECT_FALSE(client->listsBeingEdited.load());

    // Note: the same removals, appended to the note's list, velocity applied.
    prepare();
    client->midiLearnTarget = 7;
    // Velocity 64 is learned and applied as 64/128 = 0.5.
    apply(kZMMidiNoteOn, 50, 64);
    EXPECT_EQ(-1, client->midiLearnTarget);
    EXPECT_EQ((std::vector<int>{9, 7}), client->noteLists[5]);
    EXPECT_EQ((std::vector<int>{8}), client->controllerLists[3]);
    EXPECT_EQ((std::vector<int>{7}), client->noteLists[50]);
    EXPECT_EQ(0.5f, client->getParameter(7));

    // Pressure: appended, nothing removed elsewhere.
    prepare();
    // Pressure learning adds to the single pressure list and removes nothing from the note or
    // controller lists.
    client->midiLearnTarget = 40;
    apply(kZMMidiChannelPressure, 127);
    EXPECT_EQ((std::vector<int>{7, 40}), client->pressureList);
    EXPECT_EQ(1.0f, client->getParameter(40));
    EXPECT_EQ(-1, client->midiLearnTarget);

    // Target 0 on a note: the play-remote note.
    client->midiLearnTarget = 0;
    apply(kZMMidiNoteOn, 72, 100);
    EXPECT_EQ(72, client->playRemoteNote);
    EXPECT_EQ(-1, client->midiLearnTarget);

    // Targets above 116 are not learned by notes; a controller takes them.
    prepare();
    // Note 50 leaves target 117 waiting and unlearned; controller 21 then learns it.
    client->midiLearnTarget = 117;
    apply(kZMMidiNoteOn, 50, 64);
    EXPECT_EQ(117, client->midiLearnTarget);
    EXPECT_TRUE(client->noteLists[50].empty());
    apply(kZMMidiController, 21, 0);
    EXPECT_EQ((std::vector<int>{117}), client->controllerLists[21]);

    // While the lists are edited elsewhere a note learn waits; controller
    // and pressure events are skipped.
    prepare();
    client->midiLearnTarget = 7;
    // With the lists being edited elsewhere, a note learn keeps the target for later, and
    // controller and pressure learns are dropped.
    client->listsBeingEdited = true;
    apply(kZMMidiNoteOn, 50, 64);
    apply(kZMMidiController, 20, 64);
    apply(kZMMidiChannelPressure, 64);
    EXPECT_EQ(7, client->midiLearnTarget);
    EXPECT_TRUE(client->noteLists[50].empty());
    EXPECT_EQ((std::vector<int>{7, 8, 7}), client->controllerLists[3]);
    EXPECT_EQ((std::vector<int>{7}), client->pressureList);
    EXPECT_TRUE(client->listsBeingEdited.load());
    // Cleared here because the learn path never clears a flag it did not set.
    client->listsBeingEdited = false;
}

TEST_F(MidiTest, PitchBendCoversMinusOneToOne) {
    struct Case {
        int msb;
        float bend;
    };
    // The endpoints and the centre map to -1, 0 and 1, and 32 gives -0.5. Since 127 reaches
    // exactly 1.0, the upper half cannot share the 1/64 step of the lower half.
    for (const Case c : {Case{0, -1.0f}, Case{32, -0.5f}, Case{64, 0.0f}, Case{127, 1.0f}}) {
        apply(kZMMidiPitchBend, 0, c.msb);
        EXPECT_FLOAT_EQ(c.bend, client->systemInfo.pitchBend) << c.msb;
    }
}

TEST_F(MidiTest, DataBytesOutsideTheirRangeTouchNothingOutOfRange) {
    // Bytes that reach the event loop unchecked are brought into 0 to 127
    // before they index a list (ASan sees any access outside).
    StateRecorder recorder(*client);
    // Slot 127 holds a state so the clamped program change below has something to load.
    fillSlot(127);
    client->noteLists[127] = {50};
    client->controllerLists[0] = {51};
    client->midiLearnTarget = -1;
    struct Case {
        int code, d1, d2;
        int parameter;
        float value;
    };
    // 200 and 1000 clamp to note 127. -5 and INT_MIN clamp to controller 0. Values clamp the same
    // way: 300 gives velocity 127 (0.9921875), 200 gives controller value 1.0, and -9 gives 0.
    // Pressure 400 only has to stay in range.
    const Case cases[] = {
        {kZMMidiNoteOn, 200, 300, 50, 0.9921875f},  {kZMMidiNoteOff, 1000, 0, 50, 0.0f},
        {kZMMidiController, -5, 200, 51, 1.0f},     {kZMMidiController, std::numeric_limits<int>::min(), -9, 51, 0.0f},
        {kZMMidiChannelPressure, 400, 0, -1, 0.0f},
    };
    for (const Case& c : cases) {
        apply(c.code, c.d1, c.d2);
        if (c.parameter >= 0) {
            EXPECT_FLOAT_EQ(c.value, client->getParameter(c.parameter)) << c.d1;
        }
    }
    apply(kZMMidiProgramChange, 200);
    apply(kZMMidiProgramChange, -3);
    // Program 200 clamps to slot 127, which loads. -3 clamps to slot 0, which is empty, so nothing
    // more loads.
    EXPECT_EQ((std::vector<int>{127}), recorder.slots());  // program 200 is slot 127; -3 is slot 0 (empty)
    // An unknown code is ignored; the check is that the call returns without touching anything.
    apply(999, 1, 1);                                      // unknown codes do nothing
}

// The slot is the note minus 12 times the octave offset, with the offset kept between 0 and 7.
TEST_F(MidiTest, NotesSelectSlotsByTheOctaveOffset) {
    StateRecorder recorder(*client);
    for (int slot : {0, 12, 36, 127})
        fillSlot(slot);
    struct Case {
        float offset;
        int note;
        int slot;
        bool loads;
    };
    // With offset 2, note 24 gives slot 0 and note 23 gives -1, which loads nothing. NaN falls
    // back to 2, so 36 gives 12. An offset of 20 is capped at 7, so 127 - 84 = 43, an empty slot.
    // An offset of -1 acts as 0, so 127 gives 127.
    const Case cases[] = {
        {2.0f, 24, 0, true},     {2.0f, 36, 12, true}, {2.0f, 23, -1, false},
        {0.0f, 12, 12, true},    {1.0f, 48, 36, true}, {NAN, 36, 12, true},  // not a number: the default 2.0
        {20.0f, 127, 43, false},                                             // at most 7 octaves: slot 43, empty
        {-1.0f, 127, 127, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        recorder.loads.clear();
        client->octaveOffset = c.offset;
        apply(kZMMidiNoteOn, c.note, 100);
        // heldSlotNote follows the computed slot even when nothing loads, and the matching note
        // off always sets it back to -1.
        EXPECT_EQ(c.slot, client->heldSlotNote);
        EXPECT_EQ(c.loads ? std::vector<int>{c.slot} : std::vector<int>{}, recorder.slots());
        apply(kZMMidiNoteOff, c.note);
        EXPECT_EQ(-1, client->heldSlotNote);
    }
    ASSERT_FALSE(recorder.loads.empty());
    const StateRecorder::Load& load = recorder.loads.back();
    // A note-driven load is not from the host, is quiet and is from MIDI.
    EXPECT_FALSE(load.fromHost);
    EXPECT_TRUE(load.quiet);
    EXPECT_TRUE(load.fromMidi);
}

TEST_F(MidiTest, SlotSelectionFollowsStoreKeyStateAndProgramChanges) {
    StateRecorder recorder(*client);
    fillSlot(5, "Chorus");
    struct Case {
        bool storeKey;
        float programChanges;
        int slot;
        int stored;
        std::vector<int> loads;
    };
    // Without the store key, only slot 5 with a state and program changes on loads. With the store
    // key held the editor is told to store instead, even when program changes are off. Only slots
    // 0 to 127 reach the editor.
    const Case cases[] = {
        {false, 1.0f, 5, -1, {5}}, {false, 1.0f, 6, -1, {}},  // no state in the slot
        {false, 0.0f, 5, -1, {}},                             // program changes off
        {false, 1.0f, -2, -1, {}}, {false, 1.0f, 128, -1, {}},
        {true, 1.0f, 5, 5, {}},                               // store key: the editor stores, nothing loads
        {true, 0.0f, 9, 9, {}},    {true, 1.0f, -1, -1, {}},  // only slots 0 to 127 go to the editor
        {true, 1.0f, 128, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        recorder.loads.clear();
        // Reset before each case so a stored slot cannot carry over into the next expectation.
        editor().pendingRemoteStoreSlot = -1;
        client->storeKeyHeld = c.storeKey;
        client->programChanges = c.programChanges;
        client->loadMIDIRemote(c.slot);
        EXPECT_EQ(c.stored, editor().pendingRemoteStoreSlot.load());
        EXPECT_EQ(c.loads, recorder.slots());
        // heldSlotNote takes the requested value even when it is -2 or 128.
        EXPECT_EQ(c.slot, client->heldSlotNote);  // in every case
    }
    client->storeKeyHeld = false;
    client->programChanges = 1.0f;
    client->programName = "Default";
    client->loadMIDIRemote(5);
    // The program slot in systemInfo is set by the load itself.
    EXPECT_EQ(5.0f, client->systemInfo.midiProgramSlot);
    // The load only records the slot's name; applySlotProgramName copies it into programName.
    EXPECT_EQ("Default", client->programName);  // written on the main thread only
    client->applySlotProgramName();
    EXPECT_EQ("Chorus", client->programName);
    // A second apply keeps the same name, so applying is safe to repeat.
    client->applySlotProgramName();
    EXPECT_EQ("Chorus", client->programName);
}

TEST_F(MidiTest, WithProgramChangesOffProgramChangesAreNotEvenQueued) {
    StateRecorder recorder(*client);
    fillSlot(3);
    client->programChanges = 0.0f;
    // With program changes off the message is dropped at the queue, so the block that follows has
    // nothing to load.
    send({midiEvent(0, 0xC0, 3, 0)});
    EXPECT_TRUE(client->eventQueue.empty());
    block();
    EXPECT_TRUE(recorder.loads.empty());
    EXPECT_FALSE(editor().deferredLoadRequested.load());

    client->programChanges = 1.0f;
    // Switched back on, the block loads slot 3 and asks the editor for a deferred load.
    send({midiEvent(10, 0xC0, 3, 0)});
    block();
    EXPECT_EQ((std::vector<int>{3}), recorder.slots());
    EXPECT_TRUE(editor().deferredLoadRequested.load());
}

TEST_F(MidiTest, ThePlayRemoteNoteStartsAndStopsTheInternalClock) {
    // The internal clock only runs with host sync off; the end of the test covers host sync on.
    client->hostSync = 0.0f;
    client->clockPosition = 3.5;
    client->engine.lastStep = 9;
    struct Step {
        int code;
        int note;
        bool running;
        double position;
        int held;
    };
    struct Case {
        int remote;
        int retrig;
        std::vector<Step> steps;
    };
    // Remote -1 accepts any note. Without retrigger a second note only takes over the held note,
    // with the position still 2.0, and only releasing the held note stops the clock. With
    // retrigger each note on restarts at 0. Remote 60 ignores note 61 both ways. Remote -2 reacts
    // to no note.
    const Case cases[] = {
        // -1: any note; a running clock is not restarted without retrigger.
        {-1,
         0,
         {{kZMMidiNoteOn, 40, true, 0.0, 40},
          {kZMMidiNoteOn, 41, true, 2.0, 41},
          {kZMMidiNoteOff, 40, true, 2.0, 41},
          {kZMMidiNoteOff, 41, false, 2.0, -1}}},
        {-1,
         1,
         {{kZMMidiNoteOn, 40, true, 0.0, 40},
          {kZMMidiNoteOn, 41, true, 0.0, 41},
          {kZMMidiNoteOff, 41, false, 2.0, -1}}},
        {60,
         0,
         {{kZMMidiNoteOn, 61, false, 2.0, -1},
          {kZMMidiNoteOn, 60, true, 0.0, 60},
          {kZMMidiNoteOff, 61, true, 2.0, 60},
          {kZMMidiNoteOff, 60, false, 2.0, -1}}},
        {-2, 0, {{kZMMidiNoteOn, 60, false, 2.0, -1}}},  // waiting to be learned: no note
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        client->playRemoteNote = c.remote;
        client->RetrigManualClock = c.retrig;
        client->clockRunning = false;
        client->heldTriggerNote = -1;
        for (const Step& s : c.steps) {
            // The position and step are reset before every step, so a restart shows as position
            // 0.0 and step -1.
            client->clockPosition = 2.0;
            client->engine.lastStep = 9;
            apply(s.code, s.note, 100);
            EXPECT_EQ(s.running, client->clockRunning) << s.note;
            EXPECT_EQ(s.position, client->clockPosition) << s.note;
            EXPECT_EQ(s.held, client->heldTriggerNote) << s.note;
            // A start sets playing and puts the reported position at 0.
            if (s.code == kZMMidiNoteOn && s.position == 0.0) {
                EXPECT_EQ(-1, client->engine.lastStep);
                EXPECT_EQ(1.0f, client->systemInfo.isPlaying);
                EXPECT_EQ(0.0, client->systemInfo.ppqPos);
            }
            // Stopping the clock fades the lanes out.
            if (s.code == kZMMidiNoteOff && !s.running) {
                EXPECT_TRUE(client->engine.isFadedOut());
            }
            // Brings the lanes back so the next step starts from a faded-in engine.
            client->engine.doFadeIn(true);
        }
    }

    // With host sync the note is only held.
    client->hostSync = 1.0f;
    client->playRemoteNote = -1;
    client->clockRunning = false;
    apply(kZMMidiNoteOn, 50, 100);
    EXPECT_FALSE(client->clockRunning);
    EXPECT_EQ(50, client->heldTriggerNote);
    apply(kZMMidiNoteOff, 50);
    EXPECT_EQ(-1, client->heldTriggerNote);
}

// Notes lose only the first list holding the parameter and one entry there. Controllers lose every
// occurrence in every list. Pressure loses its first occurrence only.
TEST_F(MidiTest, ClearRemoteRemovesTheParameterFromTheLearnedLists) {
    client->noteLists[3] = {4, 9};
    client->noteLists[10] = {9, 9};
    client->controllerLists[1] = {9, 5, 9};
    client->controllerLists[127] = {9};
    client->pressureList = {9, 2, 9};
    EXPECT_TRUE(client->clearRemote(9));
    EXPECT_EQ((std::vector<int>{4}), client->noteLists[3]);
    EXPECT_EQ((std::vector<int>{9, 9}), client->noteLists[10]);  // first list holding it only
    EXPECT_EQ((std::vector<int>{5}), client->controllerLists[1]);
    EXPECT_TRUE(client->controllerLists[127].empty());
    EXPECT_EQ((std::vector<int>{2, 9}), client->pressureList);
    // Parameters held nowhere, including the largest unsigned value, still report success and
    // change nothing.
    EXPECT_TRUE(client->clearRemote(77));
    EXPECT_TRUE(client->clearRemote(0xFFFFFFFFu));
    EXPECT_EQ((std::vector<int>{2, 9}), client->pressureList);
    // Both the lock and the editing flag must be released after clearing.
    EXPECT_FALSE(client->lockFlag.load());
    EXPECT_FALSE(client->listsBeingEdited.load());
}

// The audio thread is held inside a block piece while clearRemote runs, so the lock can never be
// taken.
TEST_F(MidiTest, ClearRemoteGivesUpWhileABlockStaysInProcess) {
    client->noteLists[3] = {9};
    client->controllerLists[1] = {9};
    client->pressureList = {9};
    int sleeps = 0;
    // The injected sleep counts waits instead of sleeping, making the number of retries
    // observable.
    client->setLockSleep([](void* context) { ++*static_cast<int*>(context); }, &sleeps);
    BlockProbe probe(*client);
    std::atomic<bool> inBlock{false}, returned{false};
    // Each piece signals that it is inside and then spins until the main thread has finished
    // trying, which keeps the block in process for the whole attempt.
    probe.onPiece = [&](std::size_t) {
        inBlock = true;
        while (!returned)
            std::this_thread::yield();
    };
    BlockBuffers held(64);
    std::thread audio([&] { held.process(*client); });
    while (!inBlock)
        std::this_thread::yield();
    const bool cleared = client->clearRemote(9);
    returned = true;
    audio.join();

    EXPECT_FALSE(cleared);
    // The lock is looked at kLockLooks times with a sleep between looks, so one fewer sleep than
    // looks before giving up.
    EXPECT_EQ(ZMUniClient::kLockLooks - 1, sleeps);
    // Giving up leaves every list as it was.
    EXPECT_EQ((std::vector<int>{9}), client->noteLists[3]);
    EXPECT_EQ((std::vector<int>{9}), client->controllerLists[1]);
    EXPECT_EQ((std::vector<int>{9}), client->pressureList);
    EXPECT_FALSE(client->lockFlag.load());

    // Once the hook is removed, a plain block runs in one piece of 64, so a failed clear leaves
    // processing unaffected.
    probe.onPiece = nullptr;
    probe.clear();
    block(64);
    EXPECT_EQ((std::vector<int>{64}), probe.pieceSizes());
}

TEST_F(MidiTest, AProgramChangeDuringARunningFadeLoadsAtItsEnd) {
    // The internal clock with RetrigManualClock: slots wait for the fade.
    StateRecorder recorder(*client);
    fillSlot(1);
    fillSlot(2);
    client->hostSync = 0.0f;
    client->RetrigManualClock = 1;
    BlockProbe probe(*client);
    // Slot 1 at offset 0 starts the fade, and slot 2 at offset 10 replaces it as the pending slot,
    // so slot 1 never loads.
    send({midiEvent(0, 0xC0, 1, 0), midiEvent(10, 0xC0, 2, 0)});
    block(512);

    // The block splits at the second event (10) and at the end of the fade, 22 samples later. Slot
    // 2 loads after those two pieces, at sample 32, and the remaining 480 samples run with the
    // lanes back.
    EXPECT_EQ((std::vector<int>{10, 22, 480}), probe.pieceSizes());
    ASSERT_EQ(1u, probe.slotLoads.size());
    EXPECT_EQ(2, probe.slotLoads[0].slot);
    EXPECT_EQ(2u, probe.slotLoads[0].piecesBefore);
    EXPECT_EQ((std::vector<int>{2}), recorder.slots());
    EXPECT_EQ(-1, client->pendingSlot);
    EXPECT_TRUE(probe.pieces[1].lanesBypassed);
    EXPECT_FALSE(probe.pieces[2].lanesBypassed);
    // No mixer may still be ramping once the lanes have come back.
    for (const ZMDryWetMixer& mixer : client->engine.laneMixers)
        EXPECT_EQ(0, mixer.getRampCount());

    // Lanes already out: the slot loads at once and they come back at once.
    client->engine.doFadeOut();
    block(64);
    ASSERT_TRUE(client->engine.isFadeComplete());
    recorder.loads.clear();
    client->loadMIDIRemote(1);
    EXPECT_EQ((std::vector<int>{1}), recorder.slots());
    EXPECT_EQ(-1, client->pendingSlot);
    EXPECT_FALSE(client->engine.isFadedOut());

    // A note that starts the clock while a slot is pending restarts it after
    // the load.
    client->clockRunning = false;
    client->octaveOffset = 0.0f;
    // With offset 0, note 2 selects slot 2 and starts the clock. As that slot is pending, the
    // restart is marked for after the load.
    apply(kZMMidiNoteOn, 2, 100);
    EXPECT_EQ(2, client->pendingSlot);
    EXPECT_TRUE(client->restartAfterLoad);
}

TEST_F(MidiTest, AProgramChangeMeetingASaveLoadsAtTheFirstBlockAfterIt) {
    StateRecorder recorder(*client);
    fillSlot(3, "Three");
    // Host sync loads within the sequence; the internal clock with
    // RetrigManualClock loads with the lanes out, already out or fading.
    struct Case {
        float hostSync;
        int retrig;
        bool lanesOut;
    };
    const Case cases[] = {{1.0f, 0, false}, {0.0f, 1, true}, {0.0f, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostSync + c.retrig * 2 + c.lanesOut * 4);
        client->hostSync = c.hostSync;
        client->RetrigManualClock = c.retrig;
        if (c.lanesOut) {
            client->engine.doFadeOut();
            block(256);
            ASSERT_TRUE(client->engine.isFadeComplete());
        } else {
            client->engine.doFadeIn(true);
        }
        recorder.loads.clear();
        client->applySlotProgramName();
        client->programName = "Default";

        // While stateReading is set, the program change cannot load in either of the two blocks
        // that follow and stays deferred.
        client->stateReading.store(true);
        send({midiEvent(5, 0xC0, 3, 0)});
        block(256);
        block(256);
        EXPECT_TRUE(recorder.loads.empty());
        client->applySlotProgramName();
        // The name is not applied while the load is deferred.
        EXPECT_EQ("Default", client->programName);  // the name comes with the state
        if (c.retrig) {
            EXPECT_TRUE(client->engine.isFadeComplete());  // lanes stay out meanwhile
        }

        client->stateReading.store(false);
        BlockProbe probe(*client);
        // The first block after reading ends loads before its first piece and clears both the
        // pending and deferred slots.
        block(64);
        ASSERT_EQ((std::vector<int>{3}), recorder.slots());
        ASSERT_EQ(1u, probe.slotLoads.size());
        EXPECT_EQ(0u, probe.slotLoads[0].piecesBefore);  // at the block's start
        EXPECT_EQ(-1, client->pendingSlot);
        EXPECT_EQ(-1, client->deferredSlot);
        EXPECT_FALSE(client->engine.isFadedOut());
        client->applySlotProgramName();
        EXPECT_EQ("Three", client->programName);
        // One more block must not load the slot a second time.
        block(64);
        EXPECT_EQ(1u, recorder.loads.size());
    }
}

TEST_F(MidiTest, ALoadWithinARunMarksTheRestartAndKeepsTheStep) {
    StateRecorder recorder(*client);
    fillSlot(4);
    // Factor 2 is the tempo factor the worked step below uses.
    client->systemInfo.tempoFactor = 2.0f;
    struct Case {
        int left;
        int lastStep;
        int ignoresTempo;
        float modeAfter;
        int step;
        bool restart;
    };
    // A load with more than 2 samples left in the slice restarts at the next step. With
    // MIDIIgnoresTempo set, or the tempo mode changed by the load, the step is recomputed from
    // tempo factor times position: trunc(2 x 9.6) = 19, and 19 mod 16 = 3. A step of -1 is left
    // alone.
    const Case cases[] = {
        {900, 5, 1, -1.0f, 3, true},  // trunc(2 x 9.6) mod 16 = 3
        {900, 5, 0, -1.0f, 5, true},  // tempo mode unchanged: the step stays
        {900, 5, 0, 2.0f, 3, true},   // tempo mode changed by the load
        {2, 5, 1, -1.0f, 5, false},   // fewer than 3 samples left: between runs
        {900, -1, 1, -1.0f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        client->hostSync = 1.0f;
        client->RetrigManualClock = 1;  // with host sync it loads within the sequence all the same
        client->MIDIIgnoresTempo = c.ignoresTempo;
        client->engine.tempoMode = 1.0f;
        client->engine.restartAtNextStep = false;
        client->engine.lastStep = c.lastStep;
        client->engine.slicePlaying = true;
        client->engine.sliceLength = 1000;
        client->engine.sliceElapsed = 1000 - c.left;
        client->systemInfo.ppqPos = 9.6;
        recorder.tempoModeAfterLoad = c.modeAfter;
        recorder.loads.clear();
        client->loadMIDIRemote(4);
        EXPECT_EQ((std::vector<int>{4}), recorder.slots());
        // The recorder's snapshot shows the step before the load, so the recomputation happens
        // after the load returns.
        EXPECT_EQ(c.lastStep, recorder.loads[0].lastStep);
        EXPECT_EQ(c.step, client->engine.lastStep);
        EXPECT_EQ(c.restart, client->engine.restartAtNextStep);
        EXPECT_EQ(-1, client->pendingSlot);
    }

    // The longest run counts: the Loop and Filter lanes while active.
    client->MIDIIgnoresTempo = 1;
    client->engine.slicePlaying = false;
    client->engine.lastStep = 5;
    client->engine.restartAtNextStep = false;
    // The loop has 100 - 99 = 1 sample left, too few alone, but the filter has 500 - 400 = 100, so
    // the restart is marked.
    client->engine.laneActive[1] = true;
    client->engine.loopRunLength = 100;
    client->engine.loopElapsed = 99;
    client->engine.laneActive[3] = true;
    client->engine.filterRunLength = 500;
    client->engine.filterElapsed = 400;
    client->loadMIDIRemote(4);
    EXPECT_TRUE(client->engine.restartAtNextStep);
}

TEST_F(MidiTest, AllNotesOffAndARefusedSlotStateDoNothing) {
    fillSlot(0);
    client->noteLists[60] = {40};
    client->setParameter(40, 0.7f);
    // Controller 123 applied directly as all-notes-off leaves learned parameters as they were.
    apply(kZMMidiAllNotesOff, 123, 0);
    EXPECT_FLOAT_EQ(0.7f, client->getParameter(40));
    // A slot whose words hold no state only marks the slot.
    client->systemInfo.midiProgramSlot = -1.0f;
    client->loadMIDIRemote(0);
    EXPECT_EQ(0.0f, client->systemInfo.midiProgramSlot);
    EXPECT_EQ(0, client->heldSlotNote);
}

TEST_F(MidiTest, ANewInstanceHasAnEmptyRemoteManagerAndProgramList) {
    // A new client has no listeners, no learn slot and no controller entries, and none of its
    // edit, audio or abort flags set.
    EXPECT_TRUE(client->remoteManager.getListeners().empty());
    EXPECT_EQ(nullptr, client->remoteManager.learnSlot);
    for (int c = 0; c < 128; ++c)
        EXPECT_TRUE(client->remoteManager.getControllerList(c).empty());
    EXPECT_FALSE(client->remoteManager.editInProgress.load());
    EXPECT_FALSE(client->remoteManager.audioBusy.load());
    EXPECT_FALSE(client->remoteManager.abort.load());
    // The program list starts named Default with every slot empty, and no slot name is waiting to
    // be applied.
    EXPECT_EQ("Default", client->programList.listName);
    for (int slot = 0; slot < 128; ++slot)
        EXPECT_FALSE(client->programList.hasPrg(slot));
    EXPECT_EQ(-1, client->slotProgramName.load());
}

TEST_F(MidiTest, ListsSentWithoutBlocksBetweenThemApplyInOrderAndNeverPileUp) {
    // A host that bypasses the plug-in keeps sending MIDI but no blocks.
    client->noteLists[60] = {40};
    // 256 note-ons with offsets 0 to 63 fill one list; note 61 has no learned parameter, so
    // applying them changes nothing.
    std::vector<VstMidiEvent> full;
    for (int i = 0; i < 256; ++i)
        full.push_back(midiEvent(i % 64, 0x90, 61, 100));
    // Eight full lists in a row leave the queue at 256 each time, so each new list flushes what is
    // queued before it is added.
    for (int list = 0; list < 8; ++list) {
        send(full);
        EXPECT_EQ(256u, client->eventQueue.size());
    }
    send({midiEvent(10, 0x90, 60, 64)});
    // Sending the note off applies the queued note on first, giving 64/128 = 0.5; the note off
    // stays queued until a block.
    send({midiEvent(20, 0x80, 60, 0)});  // the note-on of the list before is applied first
    EXPECT_FLOAT_EQ(0.5f, client->getParameter(40));
    block();
    // The block applies the note off and leaves the queue empty.
    EXPECT_FLOAT_EQ(0.0f, client->getParameter(40));
    EXPECT_TRUE(client->eventQueue.empty());
}
