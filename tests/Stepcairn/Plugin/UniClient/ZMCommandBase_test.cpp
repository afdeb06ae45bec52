/*
 * Tests each undo command kind against a full plug-in client. The kinds are program-list,
 * user-slot and whole-state snapshots, parameter changes, and single values restored through a
 * setter such as the tempo mode. The CommandTest fixture owns the client and pushes commands onto
 * its undo list; each test edits state after the push, undoes and redoes through the list, and
 * compares pictures of the program list, a slot or the saved state word for word. Snapshots are
 * chunks whose word 0 is their length, and a damaged snapshot must leave both state and cursor
 * alone. The last test holds a block on the audio thread to show that every step is refused while
 * the block runs and works once it lets go.
 */
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Stepcairn/Plugin/UniClient/UndoManager.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using testsupport::UniClientEnvironment;

namespace {

// The plug-in object with its setParameter calls recorded.
class ParameterLog : public ZMUniClient {
public:
    // Uses the recording harness as host. Each override logs first and then forwards, so the
    // client still changes state.
    ParameterLog() : ZMUniClient(&testsupport::RecordingHost::callback, 0, false) {}
    void setParameter(VstInt32 index, float value) override {
        calls.emplace_back(index, value);
        ZMUniClient::setParameter(index, value);
    }
    void setProgram(VstInt32 program) override {
        programCalls.push_back(program);
        ZMUniClient::setProgram(program);
    }
    std::vector<std::pair<VstInt32, float>> calls;
    std::vector<VstInt32> programCalls;
};

// A tempo client that records what it saw when told of a tempo change.
class TempoProbe : public ZMEffect {
public:
    // Joins the client's tempo clients for its whole lifetime. seenStep reads the integer step
    // length at notice time, which shows whether the step had already been updated when the
    // clients were told.
    explicit TempoProbe(ZMUniClient& client) : ZMEffect(0, 0, client.systemInfo, nullptr), client(client) {
        client.tempoClients.addClient(this);
    }
    ~TempoProbe() override { client.tempoClients.removeClient(this); }
    void onBPMChange() override {
        ++notices;
        seenStep = client.systemInfo.samplesPerStepInt;
    }
    ZMUniClient& client;
    int notices = 0;
    int seenStep = 0;
};

// Everything the program list holds: its name, then each slot's name and
// words.
struct ListPicture {
    std::string listName;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> slots;
    bool operator==(const ListPicture&) const = default;
};

// A slot without words is taken as an empty word list, so every slot has an entry in the picture.
ListPicture picture(const ZMMidiPrgList& list) {
    ListPicture p;
    p.listName = list.listName;
    for (int i = 0; i < ZMMidiPrgList::kNumSlots; ++i) {
        const ZMChunk* chunk = list.getChunk(i);
        const std::uint32_t* words = chunk->getWords();
        std::vector<std::uint32_t> kept;
        if (words)
            kept.assign(words, words + list.getWordCount(i));
        p.slots.emplace_back(list.getName(i), std::move(kept));
    }
    return p;
}

// Words that stand for a stored state in a program slot.
void fillSlot(ZMMidiPrgList& list, int slot, const std::string& name, std::uint32_t seed) {
    // Eight words, the last three varying with seed, so fills with different seeds differ.
    const std::vector<std::uint32_t> words{8, 15, 0x42F00000, 0x472C4400, 26101977, seed, seed + 1, seed * 3};
    // storeWords must accept the words; the name is set afterwards.
    ASSERT_TRUE(list.storeWords(slot, words.data(), static_cast<std::uint32_t>(words.size())));
    list.setName(slot, name);
}

// A user slot with every field away from its defaults.
ZM_SLM_SPECIAL editedSlot(int seed) {
    // Motion values, modes, two attributes and the type all depend on seed, so records made from
    // different seeds compare unequal.
    ZM_SLM_SPECIAL s;
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k) {
        ZMParamMotion& m = s.motions[k];
        m.startValue = 0.1f * static_cast<float>(k + seed % 3);
        m.endValue = 0.05f * static_cast<float>(k + 1);
        m.motionParam1 = 0.3f + 0.01f * static_cast<float>(seed);
        m.motionParam2 = 0.6f;
        m.mode = (k * 5 + seed) % 23;
    }
    s.setAttribute(0, 2 + seed);
    s.setAttribute(3, seed);
    s.type = 4 + seed;
    return s;
}

struct CommandTest : ::testing::Test {
    UniClientEnvironment env;
    std::unique_ptr<ParameterLog> client{new ParameterLog};
    // A reference into the client's own undo list, which owns and deletes the commands pushed
    // here.
    UndoManager& list = client->undoList;

    void push(ZMCommandBase* command) { list.addCommand(command); }
    // Only done is kept; the needReInit answer is dropped.
    bool undo() { return list.undo(client.get()).done; }
    bool redo() { return list.redo(client.get()).done; }

    // Runs fn on this thread while a block on the audio thread holds the
    // in-process flag; the block goes on only after fn has returned. The
    // lock's waits are counted, not slept. Answers the number of waits.
    int whileABlockHoldsOn(const std::function<void()>& fn) {
        testsupport::BlockProbe probe(*client);
        std::atomic<bool> inside{false}, released{false};
        // The block calls this while it holds the in-process flag. It signals the main thread and
        // then spins until released, so fn runs entirely inside the block.
        probe.onHandshake = [&] {
            inside = true;
            while (!released)
                std::this_thread::yield();
        };
        int sleeps = 0;
        // Each wait the client's lock would sleep increments sleeps instead, so the test does not
        // stall and can count the looks.
        client->setLockSleep([](void* count) { ++*static_cast<int*>(count); }, &sleeps);
        testsupport::BlockBuffers block(64);
        std::thread audio([&] { block.process(*client); });
        // fn must not start before the block has reached the handshake.
        while (!inside)
            std::this_thread::yield();
        fn();
        released = true;
        audio.join();
        // Restores the normal sleep for later steps.
        client->setLockSleep(nullptr, nullptr);
        return sleeps;
    }
};

}  // namespace

TEST_F(CommandTest, EachKindHasItsNameAndReInitFlag) {
    ZM_SLM_SPECIAL slot;
    float value = 0.0f;
    struct Case {
        std::unique_ptr<ZMCommandBase> command;
        const char* name;
        bool reInit;
    };
    // The four snapshot and setter kinds ask for a reinit; the two parameter kinds and the
    // sequencer kind do not.
    Case cases[] = {
        {std::make_unique<ZMCommandRememberChunk>(client.get()), "Full Chunk", true},
        {std::make_unique<ZMCommandRememberPrgList>(client.get()), "PrgList", true},
        {std::make_unique<ZMCommandRememberSLM_SPECIAL>(client.get(), &slot), "SLM_SPECIAL", true},
        {std::make_unique<ZMCommandFloatValueWithSetter>(&value), "single float val", true},
        {std::make_unique<ZMCommandParameter>(1, 0.0f, 1.0f), "Parameter Change", false},
        {std::make_unique<ZMCommandParameterRemote>(client.get(), 2), "Parameter Change Remote", false},
        {std::make_unique<ZMCommandStepSeq>(), "Sequencer", false},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.name, c.command->getName());
        EXPECT_EQ(c.reInit, c.command->needReInit()) << c.name;
    }
}

TEST_F(CommandTest, ProgramListSnapshotsAreWholeChunksWithTheFixedHeader) {
    fillSlot(client->programList, 5, "five", 5);
    auto* command = new ZMCommandRememberPrgList(client.get());
    push(command);
    ASSERT_NE(nullptr, command->before);
    const std::uint32_t* words = command->before->getWords();
    // The empty list's section is the tag, the name and 128 flags; slot 5
    // adds its name, count and words.
    const std::uint32_t expected = 5 + 1 + 3 + 127 + (1 + 2 + 1 + 8);
    // 5 + 1 + 3 + 127 + 12 = 148, so word 0 carries the total word count.
    EXPECT_EQ(expected, words[0]);
    EXPECT_GE(command->before->getBlockWords(), expected);
    EXPECT_EQ(0u, command->before->getCursor());
    // After the length come the preset version, a tempo of 120, a rate of 44100 and two fixed
    // words.
    EXPECT_EQ(static_cast<std::uint32_t>(ZMLIB::presetversion), words[1]);
    EXPECT_EQ(120.0f, std::bit_cast<float>(words[2]));
    EXPECT_EQ(44100.0f, std::bit_cast<float>(words[3]));
    EXPECT_EQ(26101977u, words[4]);
    EXPECT_EQ(1010101u, words[5]);

    // The after snapshot, taken at the undo, has the same form.
    client->programList.clearEntry(5);
    ASSERT_TRUE(undo());
    ASSERT_NE(nullptr, command->after);
    // With slot 5 cleared, all 128 slots are bare flags: 5 + 1 + 3 + 128 = 137 words.
    EXPECT_EQ(5u + 1u + 3u + 128u, command->after->getWords()[0]);
    EXPECT_EQ(26101977u, command->after->getWords()[4]);
}

TEST_F(CommandTest, ProgramListUndoAndRedoRestoreSlotsAndName) {
    ZMMidiPrgList& programs = client->programList;
    programs.listName = "Live.zmmp";
    fillSlot(programs, 0, "Intro", 1);
    fillSlot(programs, 64, "Break", 2);
    fillSlot(programs, 127, "Outro", 3);
    const ListPicture before = picture(programs);
    // Messages are cleared first so the last check can show that undo and redo post none.
    env.messages.messages.clear();

    push(new ZMCommandRememberPrgList(client.get()));
    programs.clearEntry(0);
    programs.move(64, 65);
    fillSlot(programs, 127, "Outro 2", 9);
    fillSlot(programs, 3, "New", 4);
    programs.listName = "Edited.zmmp";
    const ListPicture edited = picture(programs);
    ASSERT_NE(before, edited);

    ASSERT_TRUE(undo());
    EXPECT_EQ(before, picture(programs));
    // Each successful step asks for a redraw.
    EXPECT_TRUE(client->redrawRequested);
    client->redrawRequested = false;
    ASSERT_TRUE(redo());
    EXPECT_EQ(edited, picture(programs));
    EXPECT_TRUE(client->redrawRequested);
    EXPECT_TRUE(env.messages.messages.empty());
}

TEST_F(CommandTest, AProgramListSnapshotWithAnUnknownIdIsShownAndStillRead) {
    fillSlot(client->programList, 7, "Seven", 7);
    const ListPicture before = picture(client->programList);
    auto* command = new ZMCommandRememberPrgList(client.get());
    push(command);
    client->programList.clearEntry(7);
    // Word 4 is one of the fixed header words, and 12345 does not match it.
    command->before->getWords()[4] = 12345;
    env.messages.messages.clear();

    ASSERT_TRUE(undo());
    // The mismatch posts a message, but the rest is still read, so the list comes back as it was
    // before.
    EXPECT_EQ((std::vector<std::string>{"\t This is no valid Stepcairn format!"}), env.messages.texts());
    EXPECT_EQ(before, picture(client->programList));
}

TEST_F(CommandTest, AProgramListSnapshotThatDoesNotReadLeavesTheListAndTheCursor) {
    client->programList.listName = "List";
    fillSlot(client->programList, 2, "Two", 2);
    auto* command = new ZMCommandRememberPrgList(client.get());
    push(command);
    client->programList.clearEntry(2);
    fillSlot(client->programList, 9, "Nine", 9);
    const ListPicture edited = picture(client->programList);
    // The good snapshot is set aside and restored at the end, so each spoiled copy starts from the
    // same words.
    std::unique_ptr<ZMDynamicWriteChunk> good = std::move(command->before);
    const std::uint32_t words = good->getWords()[0];
    // Header 5, tag 1, list name 2, slots 0 and 1 empty, slot 2: flag, name 2.
    const std::uint32_t slot2Count = 5 + 1 + 2 + 2 + 1 + 2;
    // Index 13 is slot 2's word count, which fillSlot set to 8.
    ASSERT_EQ(8u, good->getWords()[slot2Count]);

    struct Case {
        const char* what;
        std::uint32_t keep;
        std::uint32_t at;
        std::uint32_t word;
    };
    // A newer tag at word 5, a count running past the end or wrapped to -1, and copies cut to 40
    // or 3 words must all fail to read.
    const Case cases[] = {
        {"newer tag", words, 5, 1010102},
        {"count past the end", words, slot2Count, 100000},
        {"negative count", words, slot2Count, 0xFFFFFFFFu},
        {"cut short", 40, 0, words},
        {"header only", 3, 0, words},
    };
    for (const Case& c : cases) {
        auto spoiled = std::make_unique<ZMDynamicWriteChunk>(0);
        // keep words are copied as keep * 4 bytes.
        ASSERT_TRUE(spoiled->assignCopy(good->getWords(), c.keep * 4u));
        spoiled->getWords()[c.at] = c.word;
        command->before = std::move(spoiled);
        EXPECT_FALSE(undo()) << c.what;
        EXPECT_EQ(1u, list.getCursor()) << c.what;
        EXPECT_EQ(edited, picture(client->programList)) << c.what;
        EXPECT_FALSE(client->redrawRequested) << c.what;
    }
    // With the good snapshot back, the same undo succeeds and slot 2 returns.
    command->before = std::move(good);
    ASSERT_TRUE(undo());
    EXPECT_EQ("Two", client->programList.getName(2));
}

TEST_F(CommandTest, UserSlotUndoAndRedoCopyTheWholeRecord) {
    struct Case {
        int lane;
        int slot;
    };
    // Covers lanes 0, 2, 3 and 4 at different slots.
    const Case cases[] = {{0, 0}, {2, 3}, {3, 1}, {4, 2}};
    for (const Case& c : cases) {
        ZM_SLM_SPECIAL* slot = client->engine.getUserSlot(c.lane, c.slot);
        ASSERT_NE(nullptr, slot);
        *slot = editedSlot(c.lane);
        const ZM_SLM_SPECIAL before = *slot;
        push(new ZMCommandRememberSLM_SPECIAL(client.get(), slot));
        *slot = editedSlot(c.lane + 5);
        // Removing attribute 0 and adding 4 means the undo must carry the attribute set, not only
        // the motions.
        slot->removeAttribute(0);
        slot->setAttribute(4, 1);
        const ZM_SLM_SPECIAL after = *slot;
        ASSERT_NE(before, after);

        client->redrawRequested = false;
        ASSERT_TRUE(undo());
        EXPECT_EQ(before, *slot) << c.lane;
        EXPECT_TRUE(client->redrawRequested);
        client->redrawRequested = false;
        ASSERT_TRUE(redo());
        EXPECT_EQ(after, *slot) << c.lane;
        EXPECT_TRUE(client->redrawRequested);
    }
}

TEST_F(CommandTest, TempoModeUndoRestoresTheModeWithEverythingDerivedFromIt) {
    TempoProbe probe(*client);
    ASSERT_TRUE(client->setTempoMode(1.0f));
    // The kTempoMode kind makes undo and redo go through setTempoMode, so the step length, ring
    // sizes and tempo notice all follow the restored mode.
    push(new ZMCommandFloatValueWithSetter(&client->engine.tempoMode, ZMCommandFloatValueWithSetter::kTempoMode));
    ASSERT_TRUE(client->setTempoMode(3.0f));
    ASSERT_EQ(7350, client->systemInfo.samplesPerStepInt);

    struct Case {
        bool undoStep;
        float mode;
        int step;
    };
    // Undo to mode 1 (22050 per step), redo to mode 3 (7350), then undo again. Each step notifies
    // once and sizes the rings to 16 * step + 8, for example 16 * 7350 + 8 = 117608.
    const Case cases[] = {{true, 1.0f, 22050}, {false, 3.0f, 7350}, {true, 1.0f, 22050}};
    for (const Case& c : cases) {
        probe.notices = 0;
        ASSERT_TRUE(c.undoStep ? undo() : redo());
        EXPECT_EQ(c.mode, client->engine.tempoMode);
        EXPECT_EQ(c.step, client->systemInfo.samplesPerStepInt);
        EXPECT_EQ(1, probe.notices);
        EXPECT_EQ(c.step, probe.seenStep);
        EXPECT_EQ(16 * c.step + 8, client->engine.sliceRingSize);
        EXPECT_EQ(static_cast<unsigned long>(16 * c.step + 8), client->engine.sliceRingLeft.size());
        // The client's lock must be released after each step.
        EXPECT_FALSE(client->lockFlag.load());
    }
}

TEST_F(CommandTest, OtherSetterKindsRestoreNothing) {
    TempoProbe probe(*client);
    float value = 0.25f;
    // Kind 1 is not the tempo-mode kind, so undo only records the current value as afterValue and
    // writes nothing back.
    auto* command = new ZMCommandFloatValueWithSetter(&value, 1);
    push(command);
    value = 0.75f;
    ASSERT_TRUE(undo());
    EXPECT_EQ(0.75f, value);
    EXPECT_EQ(0.75f, command->afterValue);
    ASSERT_TRUE(redo());
    EXPECT_EQ(0.75f, value);
    // No tempo notice is sent, and the mode stays at its default of 1.
    EXPECT_EQ(0, probe.notices);
    EXPECT_EQ(1.0f, client->engine.tempoMode);
}

TEST_F(CommandTest, AParameterCommandSetsTheBeforeAndAfterValues) {
    // Built before the change, with 1.0 as the after value; the before value is the parameter's
    // 0.0 at that moment.
    push(new ZMCommandParameter(client.get(), 1, 1.0f));
    client->setParameter(1, 1.0f);
    client->calls.clear();
    ASSERT_TRUE(undo());
    ASSERT_TRUE(redo());
    ASSERT_TRUE(undo());
    // Each step is one setParameter call carrying the before or the after value.
    EXPECT_EQ((std::vector<std::pair<VstInt32, float>>{{1, 0.0f}, {1, 1.0f}, {1, 0.0f}}), client->calls);
    EXPECT_EQ(0.0f, client->getParameter(1));
}

TEST_F(CommandTest, ARemoteParameterCommandCoversAWholeDrag) {
    for (int index : {2, 10, 15}) {
        client->setParameter(index, 0.3f);
        auto* command = new ZMCommandParameterRemote(client.get(), index);
        // The before value 0.3 is taken at the push, and the drag's intermediate values are not
        // recorded.
        push(command);  // at the start of the drag
        for (float v : {0.4f, 0.55f, 0.7f})
            client->setParameter(index, v);
        // -1 marks that no after value has been captured yet; the undo then takes the current 0.7.
        EXPECT_EQ(-1.0f, command->afterValue);

        ASSERT_TRUE(undo());
        EXPECT_EQ(0.3f, client->getParameter(index)) << index;
        EXPECT_EQ(0.7f, command->afterValue);
        client->calls.clear();
        ASSERT_TRUE(redo());
        EXPECT_EQ(0.7f, client->getParameter(index)) << index;
        EXPECT_EQ((std::vector<std::pair<VstInt32, float>>{{index, 0.7f}}), client->calls);

        // A later change is what the next undo takes as its after value.
        client->setParameter(index, 0.9f);
        ASSERT_TRUE(undo());
        EXPECT_EQ(0.3f, client->getParameter(index));
        ASSERT_TRUE(redo());
        EXPECT_EQ(0.9f, client->getParameter(index)) << index;
    }
}

namespace {

// The whole state as the file form writes it.
std::vector<std::uint32_t> statePicture(ZMUniClient& client) {
    ZMChunk chunk;
    // Copies getBlockWords() words of the saved chunk, so two pictures can be compared as vectors.
    EXPECT_TRUE(client.save(chunk, false));
    const std::uint32_t* words = chunk.getWords();
    return std::vector<std::uint32_t>(words, words + chunk.getBlockWords());
}

// Learns count more controller assignments.
void learnControllers(ZMUniClient& client, int count) {
    // Appends controller numbers from 16 to 115, spreading them over the learn lists in turn.
    for (int i = 0; i < count; ++i)
        client.controllerLists[i % ZMUniClient::kNumLearnLists].push_back(16 + i % 100);
}

}  // namespace

TEST_F(CommandTest, FullChunkUndoRestoresStateAndProgramWithoutAProgramChange) {
    // setProgramVar is used instead of setProgram, so programCalls stays empty unless a step
    // itself calls setProgram.
    client->setProgramVar(5);
    client->setParameter(2, 0.25f);
    client->programName = "Before";
    const std::vector<std::uint32_t> before = statePicture(*client);
    auto* command = new ZMCommandRememberChunk(client.get());
    push(command);
    // The push records the program number; programAfter stays 0 until the undo captures the
    // current 9.
    EXPECT_EQ(5, command->programBefore);
    EXPECT_EQ(0, command->programAfter);

    client->setParameter(2, 0.75f);
    client->setParameter(12, 0.5f);
    client->programName = "After";
    ASSERT_TRUE(client->setTempoMode(3.0f));
    client->setProgramVar(9);
    const std::vector<std::uint32_t> after = statePicture(*client);
    ASSERT_NE(before, after);

    ASSERT_TRUE(undo());
    EXPECT_EQ(before, statePicture(*client));
    EXPECT_EQ(0.25f, client->getParameter(2));
    EXPECT_EQ(1.0f, client->engine.tempoMode);
    EXPECT_EQ(5, client->getProgram());
    EXPECT_EQ(9, command->programAfter);

    client->setProgramVar(11);  // the number at the moment of the redo does not count
    ASSERT_TRUE(redo());
    EXPECT_EQ(after, statePicture(*client));
    EXPECT_EQ(3.0f, client->engine.tempoMode);
    // Redo restores 9, the program captured at the undo, not the 11 set since.
    EXPECT_EQ(9, client->getProgram());
    EXPECT_TRUE(client->programCalls.empty());
    EXPECT_FALSE(client->lockFlag.load());
}

TEST_F(CommandTest, FullChunkSnapshotsFollowAGrowingState) {
    client->CCRecallLock = 0;  // file-form loads bring the controller map
    learnControllers(*client, 4);
    const std::vector<std::uint32_t> before = statePicture(*client);
    auto* command = new ZMCommandRememberChunk(client.get());
    push(command);
    // Adds 100 more assignments; the undo must shrink the state back to the 4.
    learnControllers(*client, 100);
    ASSERT_TRUE(undo());
    EXPECT_EQ(before, statePicture(*client));
    ASSERT_TRUE(redo());

    // The state outgrows the snapshot's first block and the previous after
    // snapshot; the next undo captures all of it.
    learnControllers(*client, 3000);
    const std::vector<std::uint32_t> grown = statePicture(*client);
    ASSERT_GT(grown.size(), 2u * kZMSnapshotWords);
    ASSERT_TRUE(undo());
    EXPECT_EQ(before, statePicture(*client));
    ASSERT_TRUE(redo());
    EXPECT_EQ(grown, statePicture(*client));
    // 4 + 100 + 3000 = 3104 assignments after the redo.
    EXPECT_EQ(3104u, [&] {
        std::size_t n = 0;
        for (const auto& l : client->controllerLists)
            n += l.size();
        return n;
    }());

    // Each snapshot is a whole file-form chunk whose word 0 is its length.
    for (const ZMDynamicWriteChunk* snapshot : {command->before.get(), command->after.get()}) {
        ASSERT_NE(nullptr, snapshot);
        EXPECT_EQ(26101977u, snapshot->getWords()[4]);
        // The state ends on the controller map's last end mark.
        EXPECT_EQ(static_cast<std::uint32_t>(-2), snapshot->getWords()[snapshot->getWords()[0] - 1]);
    }
    // The after snapshot's word 0 matches the grown state's length, and the before snapshot's
    // matches the length at the push.
    EXPECT_EQ(grown.size(), command->after->getWords()[0]);
    EXPECT_EQ(before.size(), command->before->getWords()[0]);
}

TEST_F(CommandTest, AFullChunkSnapshotThatIsRefusedKeepsStateAndCursor) {
    auto* command = new ZMCommandRememberChunk(client.get());
    push(command);
    client->setParameter(2, 0.5f);
    client->setProgramVar(3);
    const std::vector<std::uint32_t> edited = statePicture(*client);
    command->before->getWords()[8] = 1;  // the engine magic
    env.messages.messages.clear();
    // The damaged word makes the load post a message and fail, so the cursor stays at 1 and both
    // state and program are untouched.
    EXPECT_FALSE(undo());
    EXPECT_EQ(1u, list.getCursor());
    EXPECT_EQ(edited, statePicture(*client));
    EXPECT_EQ(3, client->getProgram());
    EXPECT_EQ((std::vector<std::string>{"Wrong Preset Format!"}), env.messages.texts());
}

TEST_F(CommandTest, WhileABlockHoldsOnNothingChangesAndTheCursorStays) {
    client->setParameter(2, 0.2f);
    push(new ZMCommandRememberChunk(client.get()));
    client->setParameter(2, 0.8f);
    client->setProgramVar(4);
    ZM_SLM_SPECIAL* slot = client->engine.getUserSlot(3, 0);
    *slot = editedSlot(1);
    push(new ZMCommandRememberSLM_SPECIAL(client.get(), slot));
    *slot = editedSlot(2);
    fillSlot(client->programList, 1, "One", 1);
    push(new ZMCommandRememberPrgList(client.get()));
    client->programList.clearEntry(1);
    push(new ZMCommandFloatValueWithSetter(&client->engine.tempoMode));
    // Four commands are pushed, so the cursor reads 4, 3, 2 and 1 before the four undos, and 0 to
    // 3 before the redos.
    ASSERT_TRUE(client->setTempoMode(3.0f));

    // Undo each command (tempo mode, program list, user slot, whole state)
    // and then redo them, first while a block holds on, then after it has
    // let go.
    for (bool undoing : {true, true, true, true, false, false, false, false}) {
        const std::uint32_t cursor = list.getCursor();
        const float mode = client->engine.tempoMode;
        const int step = client->systemInfo.samplesPerStepInt;
        const ListPicture programs = picture(client->programList);
        const ZM_SLM_SPECIAL slotNow = *slot;
        const std::vector<std::uint32_t> state = statePicture(*client);
        const int program = client->getProgram();
        client->redrawRequested = false;

        // While the block holds on, each step must fail. The lock looks kLockLooks times and waits
        // between looks, which gives kLockLooks - 1 counted sleeps.
        const int sleeps = whileABlockHoldsOn([&] { EXPECT_FALSE(undoing ? undo() : redo()) << cursor; });
        EXPECT_EQ(ZMUniClient::kLockLooks - 1, sleeps);
        EXPECT_EQ(cursor, list.getCursor());
        EXPECT_EQ(mode, client->engine.tempoMode);
        EXPECT_EQ(step, client->systemInfo.samplesPerStepInt);
        EXPECT_EQ(programs, picture(client->programList)) << cursor;
        EXPECT_EQ(slotNow, *slot) << cursor;
        EXPECT_EQ(state, statePicture(*client)) << cursor;
        EXPECT_EQ(program, client->getProgram());
        EXPECT_FALSE(client->redrawRequested);
        EXPECT_FALSE(client->lockFlag.load());

        // Once the block has let go, the same step succeeds; for undos, the branches check the
        // value each command restored.
        ASSERT_TRUE(undoing ? undo() : redo()) << cursor;
        if (undoing && cursor == 4) {
            EXPECT_EQ(1.0f, client->engine.tempoMode);
        } else if (undoing && cursor == 3) {
            EXPECT_EQ("One", client->programList.getName(1));
        } else if (undoing && cursor == 2) {
            EXPECT_EQ(editedSlot(1), *slot);
        } else if (undoing && cursor == 1) {
            EXPECT_EQ(0.2f, client->getParameter(2));
            EXPECT_EQ(0, client->getProgram());
        }
    }
    // With all four redone, the state is the edited one again.
    EXPECT_EQ(4u, list.getCursor());
    EXPECT_EQ(0.8f, client->getParameter(2));
    EXPECT_EQ(4, client->getProgram());
    EXPECT_EQ(3.0f, client->engine.tempoMode);
    EXPECT_EQ(editedSlot(2), *slot);
    EXPECT_FALSE(client->programList.hasPrg(1));
}
