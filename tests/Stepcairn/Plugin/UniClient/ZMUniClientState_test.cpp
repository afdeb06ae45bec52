/*
 * Tests how ZMUniClient saves and restores its state as a chunk of words: the word layout, host
 * and file forms, version gates, range clamping, controller-map rules, refusal of damaged input,
 * and program-slot loads on the audio thread racing saves. Helpers turn a writer, a host chunk or
 * a save into word vectors. craft builds chunks field by field with the same two ZMChunk passes
 * (count, then write), so old versions and damaged words can be fed to setChunk or load. StateTest
 * gives each test a fresh client and a configured source that differs from it in every saved
 * field, and answers host time from the fixture.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/VST2/VstEvents.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zmuniclientstate_test {
using testsupport::makeUniClient;
using testsupport::midiEvent;
using testsupport::UniClientPtr;
using Words = std::vector<std::uint32_t>;

namespace {

// The float's raw IEEE bits, so expected word vectors can hold floats next to ints.
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}
std::uint32_t word(int i) {
    return static_cast<std::uint32_t>(i);
}

// The words one writer appends (both passes, without a header).
Words sectionWords(const std::function<void(ZMChunk&)>& writer) {
    ZMChunk chunk;
    chunk.beginCountPass();
    writer(chunk);
    // The count pass only sizes the block; beginWritePass must succeed before the writer runs
    // again, and the second run must write the same words as the first.
    EXPECT_TRUE(chunk.beginWritePass());
    chunk.setCursor(0);
    writer(chunk);
    // No block means the writer added nothing, so the result is empty rather than a read through a
    // null pointer.
    if (!chunk.getWords())
        return {};
    return Words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

Words textWords(const std::string& text) {
    return sectionWords([&](ZMChunk& c) { c.addString(text.c_str()); });
}

Words hostWords(ZMUniClient& client) {
    void* data = nullptr;
    // The chunk a host would receive; a non-positive size or null data gives an empty vector.
    const VstInt32 bytes = client.getChunk(&data, false);
    if (bytes <= 0 || !data)
        return {};
    const auto* w = static_cast<const std::uint32_t*>(data);
    // The byte count is divided by 4, so a trailing partial word is dropped.
    return Words(w, w + bytes / 4);
}

Words savedWords(ZMUniClient& client, bool hostForm) {
    ZMChunk chunk;
    EXPECT_TRUE(client.save(chunk, hostForm));
    return Words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

// bytes defaults to the whole vector; a smaller value lets a test cut the chunk anywhere, even
// inside a word, as with 4n − 1 bytes.
int restore(ZMUniClient& client, Words words, std::size_t bytes = SIZE_MAX) {
    if (bytes == SIZE_MAX)
        bytes = words.size() * 4;
    return client.setChunk(words.data(), static_cast<VstInt32>(bytes), false);
}

int loadWords(ZMUniClient& client, Words words, bool fromHost, bool quiet, bool fromMidi) {
    ZMChunk chunk;
    // words is a by-value copy that lives until load returns, so its storage stays valid for the
    // whole call.
    chunk.attachExternal(words.data(), static_cast<std::uint32_t>(words.size()));
    return client.load(chunk, fromHost, quiet, fromMidi);
}

// A state that differs from a new instance's in every field the chunk holds.
void configure(ZMUniClient& c) {
    c.engine.stepLists[ZMGridwarpEngine::kSlice].setValue(0, 3, 5.0f);
    c.engine.stepLists[ZMGridwarpEngine::kEnvelope].setValue(0, 1, 4.0f);
    c.mainMixer.setMode(3);
    c.setParameter(2, 0.25f);
    c.setParameter(1, 1.0f);
    c.hostSync = 0.0f;
    c.octaveOffset = 3.0f;
    c.programName = "Verse";
    c.setProgramVar(9);
    c.MIDIIgnoresTempo = 0;
    c.MIDIIgnoresMix = 0;
    c.RetrigManualClock = 0;
    c.programChanges = 1.0f;
    // The first word, 7, is the word count and matches the 7 passed to storeWords, as a full
    // save's word 0 holds its own size.
    const std::uint32_t slot[] = {7, 15, 0, 0, 26101977, 1, 2};
    ASSERT_TRUE(c.programList.storeWords(4, slot, 7));
    c.programList.setName(4, "Four");
    // Each map entry is a list, keyed by controller or note number, that holds parameter numbers;
    // a save writes it as (number, parameter) pairs, so list 7 = {40, 41} becomes 7, 40, 7, 41.
    c.controllerLists[7] = {40, 41};
    c.controllerLists[9] = {42};
    c.noteLists[64] = {43};
    c.playRemoteNote = 60;
}

// A state chunk built word by word, as older and damaged states look.
struct Craft {
    int version = 15;
    int magic = 554534;
    int mixMode = 5;
    float mix = 0.75f;
    float bypass = 1.0f;
    float hostSync = 0.0f;
    float octave = 3.0f;
    std::string name = "Crafted";
    bool hostForm = true;
    int program = 9;
    int options[3] = {0, 0, 0};
    float programChanges = 1.0f;
    int mapVersion = 100;
    int playRemote = 60;
    std::vector<std::pair<int, int>> controllers = {{7, 40}, {300, 41}, {9, 42}};
    std::vector<std::pair<int, int>> notes = {{64, 43}};
};

// Word indices of a crafted chunk's fields.
struct Where {
    // Cursor positions from the write pass: where the octave sits or would sit, the program name,
    // the start of the program list, and the start of the map.
    std::uint32_t octave = 0, name = 0, list = 0, map = 0;
};

// Writes the header, then 5, the version, 0 and the magic, then the source's engine, mix mode,
// mix, bypass and host sync. After that come the fields each version carries: the octave from 11,
// an extra word 12345 up to 8, and the program list only in host form (program from 12, three
// option words from 14, program-change switch from 15). Last is the controller and note map from
// 10, with each pair list ended by -2.
Words craft(ZMUniClient& source, const Craft& s, Where* where = nullptr) {
    ZMChunk chunk;
    Where at;
    const auto pass = [&](ZMChunk& c) {
        c.writeHeader();
        c.addInt(5);
        c.addInt(s.version);
        c.addInt(0);
        c.addInt(s.magic);
        source.engine.write(c);
        c.addInt(s.mixMode);
        c.addFloat(s.mix);
        c.addFloat(s.bypass);
        c.addFloat(s.hostSync);
        at.octave = c.getCursor();
        if (s.version >= 11)
            c.addFloat(s.octave);
        if (s.version <= 8)
            c.addInt(12345);
        at.name = c.getCursor();
        c.addString(s.name.c_str());
        c.addInt(s.hostForm ? 1 : 0);
        at.list = c.getCursor();
        if (s.hostForm) {
            source.programList.write(c);
            if (s.version >= 12)
                c.addInt(s.program);
            if (s.version >= 14)
                for (int o : s.options)
                    c.addInt(o);
            if (s.version >= 15)
                c.addFloat(s.programChanges);
        }
        at.map = c.getCursor();
        if (s.version >= 10) {
            c.addInt(s.mapVersion);
            c.addInt(s.playRemote);
            for (auto [n, p] : s.controllers) {
                c.addInt(n);
                c.addInt(p);
            }
            c.addInt(-2);
            for (auto [n, p] : s.notes) {
                c.addInt(n);
                c.addInt(p);
            }
            c.addInt(-2);
        }
    };
    // Both passes run the same lambda, so the Where values left in at come from the second,
    // writing pass.
    chunk.beginCountPass();
    pass(chunk);
    EXPECT_TRUE(chunk.beginWritePass());
    pass(chunk);
    if (where)
        *where = at;
    return Words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

struct StateTest : ::testing::Test {
    void SetUp() override {
        client = makeUniClient();
        source = makeUniClient();
        configure(*source);
        time = testsupport::hostTime(120.0, 0.0, true);
        // Each client's host callback reads the time from this member, so a test may change it.
        env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    }

    testsupport::UniClientEnvironment env;
    UniClientPtr client;
    UniClientPtr source;  // configured, different from client in every field
    VstTimeInfo time{};
};

}  // namespace

TEST_F(StateTest, TheChunkHoldsItsWordsInOrder) {
    const Words engine = sectionWords([&](ZMChunk& c) { source->engine.write(c); });
    const Words list = sectionWords([&](ZMChunk& c) { source->programList.write(c); });
    // The configured source's map: version 100, play-remote note 60, the controller pairs, -2, the
    // note pair (64, 43), -2.
    const Words map = {100, 60, 7, 40, 7, 41, 9, 42, word(-2), 64, 43, word(-2)};

    for (const bool hostForm : {true, false}) {
        SCOPED_TRACE(hostForm);
        // Header words as a save writes them: word 0 is overwritten below with the total word
        // count, then 15, the float bits of 120 and 44100, 26101977, then 5, version 15, 0 and the
        // engine magic 554534.
        Words expected = {0, 15, bits(120.0f), bits(44100.0f), 26101977, 5, 15, 0, 554534};
        expected.insert(expected.end(), engine.begin(), engine.end());
        expected.insert(expected.end(), {3, bits(0.25f), bits(1.0f), bits(0.0f), bits(3.0f)});
        const Words name = textWords("Verse");
        expected.insert(expected.end(), name.begin(), name.end());
        if (hostForm) {
            expected.push_back(1);
            expected.insert(expected.end(), list.begin(), list.end());
            // Host form only: flag 1, the program list, program 9, three option words that are 0
            // because configure cleared the three option fields, and the program-change switch
            // 1.0.
            expected.insert(expected.end(), {9, 0, 0, 0, bits(1.0f)});
        } else {
            expected.push_back(0);
        }
        expected.insert(expected.end(), map.begin(), map.end());
        expected[0] = static_cast<std::uint32_t>(expected.size());

        EXPECT_EQ(expected, savedWords(*source, hostForm));
        if (hostForm) {
            // getChunk yields exactly the host-form save.
            EXPECT_EQ(expected, hostWords(*source));
        }
    }
}

TEST_F(StateTest, AHostRestoreReproducesTheStateAndAFileLoadKeepsWhatOnlyTheHostCarries) {
    const Words saved = hostWords(*source);
    // restore returns 1 on success; a second save that gives the same words shows the restore lost
    // nothing.
    ASSERT_EQ(1, restore(*client, saved));
    EXPECT_EQ(saved, hostWords(*client));
    EXPECT_TRUE(client->programList.hasPrg(4));
    EXPECT_EQ("Four", client->programList.getName(4));
    EXPECT_EQ(9, client->getProgram());
    EXPECT_EQ(0.0f, client->hostSync);
    EXPECT_EQ(3.0f, client->octaveOffset);
    EXPECT_EQ(1.0f, client->programChanges);
    EXPECT_EQ((std::vector<int>{40, 41}), client->controllerLists[7]);
    EXPECT_EQ(60, client->playRemoteNote);
    EXPECT_EQ(5.0f, client->engine.stepLists[0].getValue(0, 3));
    EXPECT_FALSE(client->lockFlag.load());

    // A file-form state: engine, mix settings and name only (the controller
    // map too, as CCRecallLock is off here).
    auto other = makeUniClient();
    // With CCRecallLock at 0 the file load also replaces the controller and note map, so
    // noteLists[64] arrives.
    other->CCRecallLock = 0;
    const Words before = hostWords(*other);
    const int loadsBefore = other->loadCounter;
    // With fromHost false, the load leaves the program list, program, host sync, octave and
    // options at the new instance's values: no slot 4, program 0, sync 1, octave 2, MIDIIgnoresMix
    // 1.
    ASSERT_EQ(1, loadWords(*other, savedWords(*source, false), false, false, false));
    EXPECT_EQ(loadsBefore + 1, other->loadCounter);
    EXPECT_FALSE(other->lastLoadFromMidi);
    EXPECT_EQ(5.0f, other->engine.stepLists[0].getValue(0, 3));
    EXPECT_EQ(0.25f, other->getParameter(2));
    EXPECT_EQ(1.0f, other->getParameter(1));
    EXPECT_EQ(3, other->mainMixer.getMode());
    EXPECT_EQ("Verse", other->programName);
    EXPECT_EQ((std::vector<int>{43}), other->noteLists[64]);
    EXPECT_FALSE(other->programList.hasPrg(4));
    EXPECT_EQ(0, other->getProgram());
    EXPECT_EQ(1.0f, other->hostSync);
    EXPECT_EQ(2.0f, other->octaveOffset);
    EXPECT_EQ(1, other->MIDIIgnoresMix);
    // The state did change, so the fields kept above are not the result of a refused load.
    EXPECT_NE(before, hostWords(*other));
}

TEST_F(StateTest, ClientVersionsGateTheirFields) {
    struct Case {
        int version;
        bool loads, octave, program, options, programChanges, map;
    };
    // Version 7 is refused; from 8 on, each row adds the fields its version gates. craft writes a
    // version 13 chunk exactly like a 12, so there is no row for 13.
    const Case cases[] = {
        {7, false, false, false, false, false, false}, {8, true, false, false, false, false, false},
        {9, true, false, false, false, false, false},  {10, true, false, false, false, false, true},
        {11, true, true, false, false, false, true},   {12, true, true, true, false, false, true},
        {14, true, true, true, true, false, true},     {15, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto target = makeUniClient();
        const Words before = hostWords(*target);
        Craft s;
        s.version = c.version;
        env.messages.messages.clear();
        ASSERT_EQ(c.loads ? 1 : 0, restore(*target, craft(*source, s)));
        // Even the refused version 7 shows no message.
        EXPECT_TRUE(env.messages.messages.empty());
        if (!c.loads) {
            EXPECT_EQ(before, hostWords(*target));
            continue;
        }
        EXPECT_EQ("Crafted", target->programName);
        EXPECT_EQ(5.0f, target->engine.stepLists[0].getValue(0, 3));
        // Fields a version lacks keep the new instance's values: octave 2, program 0,
        // MIDIIgnoresTempo 1, program changes 0, play-remote note -1.
        EXPECT_EQ(c.octave ? 3.0f : 2.0f, target->octaveOffset);
        EXPECT_EQ(c.program ? 9 : 0, target->getProgram());
        EXPECT_EQ(c.options ? 0 : 1, target->MIDIIgnoresTempo);
        EXPECT_EQ(c.programChanges ? 1.0f : 0.0f, target->programChanges);
        EXPECT_EQ(c.map ? std::vector<int>{40} : std::vector<int>{}, target->controllerLists[7]);
        EXPECT_EQ(c.map ? 60 : -1, target->playRemoteNote);
        EXPECT_TRUE(target->programList.hasPrg(4));  // every host form carries the list
        EXPECT_EQ(0.0f, target->hostSync);
    }
}

TEST_F(StateTest, ReadValuesAreBroughtIntoRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float mix, octave, hostSync;
        int mixMode, program;
        float wantMix, wantOctave, wantSync;
        int wantMode, wantProgram;
    };
    // Second row: a NaN mix is skipped like 1.5 and leaves 1.0, a NaN octave gives 2 and a NaN
    // sync gives 0, mode 99 clamps to 6 and program 500 to 127. Third row: octave 9 clamps to 7,
    // sync -1 to 0, mode -4 and program -3 to 0. Fourth row: octave -1 gives 0. In the first row,
    // sync 0.5 reads as 1.
    const Case cases[] = {
        // A mix outside 0 to 1 is skipped; bypass and mode still apply.
        {1.5f, 3.0f, 0.5f, 2, 9, 1.0f, 3.0f, 1.0f, 2, 9},
        {nan, nan, nan, 99, 500, 1.0f, 2.0f, 0.0f, 6, 127},
        {0.5f, 9.0f, -1.0f, -4, -3, 0.5f, 7.0f, 0.0f, 0, 0},
        {0.5f, -1.0f, 0.0f, 6, 127, 0.5f, 0.0f, 0.0f, 6, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mixMode);
        auto target = makeUniClient();
        Craft s;
        s.mix = c.mix;
        s.octave = c.octave;
        s.hostSync = c.hostSync;
        s.mixMode = c.mixMode;
        s.program = c.program;
        ASSERT_EQ(1, restore(*target, craft(*source, s)));
        EXPECT_EQ(c.wantMix, target->getParameter(2));
        EXPECT_EQ(1.0f, target->getParameter(1));
        EXPECT_TRUE(target->mainMixer.isBypassed());
        EXPECT_EQ(c.wantMode, target->mainMixer.getMode());
        EXPECT_EQ(c.wantOctave, target->octaveOffset);
        EXPECT_EQ(c.wantSync, target->hostSync);
        EXPECT_EQ(c.wantProgram, target->getProgram());
        // The state written back holds the values in range.
        EXPECT_EQ(1, restore(*client, hostWords(*target)));
    }
}

TEST_F(StateTest, TheControllerMapFollowsCCRecallLockAndItsVersion) {
    struct Case {
        int lock;
        bool fromHost;
        int mapVersion;
        bool replaced;
    };
    // replaced holds only when the map version is 100 and either the lock is off or the load comes
    // from the host.
    const Case cases[] = {
        {1, false, 100, false},  // a preset keeps the learned map under the lock
        {1, true, 100, true},    // a host restore replaces it
        {0, false, 100, true},
        {0, true, 101, false},  // a newer map changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lock << c.fromHost << c.mapVersion);
        auto target = makeUniClient();
        target->CCRecallLock = c.lock;
        target->controllerLists[1] = {20};
        target->noteLists[2] = {21};
        target->pressureList = {22};
        // -2 differs from both the crafted 60 and a new instance's -1, so it shows whether the
        // play-remote note was replaced.
        target->playRemoteNote = -2;
        Craft s;
        s.mapVersion = c.mapVersion;
        s.hostForm = c.fromHost;
        ASSERT_EQ(1, loadWords(*target, craft(*source, s), c.fromHost, false, false));
        EXPECT_EQ("Crafted", target->programName);
        EXPECT_EQ(c.replaced ? std::vector<int>{} : std::vector<int>{20}, target->controllerLists[1]);
        EXPECT_EQ(c.replaced ? std::vector<int>{} : std::vector<int>{21}, target->noteLists[2]);
        EXPECT_EQ(c.replaced ? std::vector<int>{40} : std::vector<int>{}, target->controllerLists[7]);
        EXPECT_EQ(c.replaced ? std::vector<int>{43} : std::vector<int>{}, target->noteLists[64]);
        // No chunk carries pressure: an import empties it.
        EXPECT_EQ(c.replaced ? std::vector<int>{} : std::vector<int>{22}, target->pressureList);
        EXPECT_EQ(c.replaced ? 60 : -2, target->playRemoteNote);
        // The lists' edit flag must be clear again once the load ends.
        EXPECT_FALSE(target->listsBeingEdited.load());
    }
}

TEST_F(StateTest, RefusedStatesAreReportedAndChangeNothing) {
    configure(*client);
    client->programList.setName(4, "Mine");
    const Words before = hostWords(*client);
    ASSERT_FALSE(before.empty());
    const auto unchanged = [&] { EXPECT_EQ(before, hostWords(*client)); };

    // A null pointer and a zero size are both refused with 0.
    EXPECT_EQ(0, client->setChunk(nullptr, 64, false));
    EXPECT_EQ(0, client->setChunk(const_cast<std::uint32_t*>(before.data()), 0, false));
    unchanged();

    // Messages: a wrong engine magic and a foreign format, unless quiet.
    struct Message {
        int magic;
        std::int32_t format;
        bool quiet;
        std::vector<std::string> texts;
    };
    const Message messages[] = {
        {4711, 26101977, false, {"Wrong Preset Format!"}},
        {4711, 26101977, true, {}},
        {554534, 26453978, false, {"\t This is no valid Stepcairn format!"}},
        {554534, 26453978, true, {}},
    };
    for (const Message& m : messages) {
        Craft s;
        s.magic = m.magic;
        Words words = craft(*source, s);
        // Word 4 is the format word, 26101977 in a real save; any other value here brings the
        // foreign-format message.
        words[4] = static_cast<std::uint32_t>(m.format);
        env.messages.messages.clear();
        EXPECT_EQ(0, loadWords(*client, words, false, m.quiet, false));
        EXPECT_EQ(m.texts, env.messages.texts());
        unchanged();
    }
    env.messages.messages.clear();

    // Every truncation of a real host chunk, also inside a word.
    const Words full = hostWords(*source);
    // Each cut from 1 word up to one word short of the whole is refused. The state is compared
    // only at every 50th cut and at the final two cuts, where n + 3 > size.
    for (std::size_t n = 1; n < full.size(); ++n) {
        ASSERT_EQ(0, restore(*client, full, n * 4)) << n;
        if (n % 50 == 0 || n + 3 > full.size())
            unchanged();
    }
    EXPECT_EQ(0, restore(*client, full, full.size() * 4 - 1));
    unchanged();
    env.messages.messages.clear();  // the cuts inside the header were named

    // Counts and lengths that run past the end.
    Where at;
    const Words crafted = craft(*source, Craft{}, &at);
    // The word after the list's first word; at.list itself gets a newer tag, 1010102, below.
    const std::uint32_t listName = at.list + 1;
    const std::uint32_t slot4 =
        listName + static_cast<std::uint32_t>(textWords(source->programList.listName).size()) + 4;
    const std::uint32_t slot4Count = slot4 + 1 + static_cast<std::uint32_t>(textWords("Four").size());
    ASSERT_EQ(1u, crafted[slot4]);
    ASSERT_EQ(7u, crafted[slot4Count]);
    struct Damage {
        std::uint32_t at;
        std::uint32_t value;
    };
    const Damage damages[] = {
        {slot4Count, 0x7FFFFFFFu}, {slot4Count, 0xFFFFFFFFu}, {slot4 + 1, 0x7FFFFFFFu},  // slot name
        {listName, 0x7FFFFFF0u},                                                         // list name
        {at.name, 0x7FFFFFFFu},                                                          // program name
        {at.list, 1010102u},                                                             // a newer list tag
        {at.map + 8, 0x7FFFFFFFu},  // map: the controller end mark lost
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.at);
        Words words = crafted;
        words[d.at] = d.value;
        EXPECT_EQ(0, restore(*client, words));
        unchanged();
    }
    // Damaged chunks are refused without any message.
    EXPECT_TRUE(env.messages.messages.empty());
    // Every refusal must release the lock flag.
    EXPECT_FALSE(client->lockFlag.load());
}

TEST_F(StateTest, AMainThreadLoadThatCannotHoldBlocksOffChangesNothing) {
    int sleeps = 0;
    // The sleep hook counts sleeps through its context pointer instead of sleeping.
    client->setLockSleep([](void* n) { ++*static_cast<int*>(n); }, &sleeps);
    const Words before = hostWords(*client);
    // Set by hand, inProcess makes the load see an audio block that never ends.
    client->inProcess.store(true);  // a block that never ends
    EXPECT_EQ(0, restore(*client, hostWords(*source)));
    // The load looks for the lock kLockLooks times and sleeps between looks, so it sleeps one time
    // fewer than it looks, then gives up and returns 0.
    EXPECT_EQ(ZMUniClient::kLockLooks - 1, sleeps);
    client->inProcess.store(false);
    EXPECT_FALSE(client->lockFlag.load());
    EXPECT_EQ(before, hostWords(*client));
    // Once the block is over, the same restore succeeds.
    EXPECT_EQ(1, restore(*client, hostWords(*source)));
}

TEST_F(StateTest, AProgramSlotLoadTakesEngineAndMixOnly) {
    // The slot holds a file-form state cut right after its mix settings:
    // a slot load reads no further.
    Words slot = savedWords(*source, false);
    const Words engine = sectionWords([&](ZMChunk& c) { source->engine.write(c); });
    // 9 header words, the engine, then 5 words (mix mode, mix, bypass, host sync, octave);
    // everything after them is cut.
    slot.resize(9 + engine.size() + 5);
    // Word 0 must hold the new, shorter word count.
    slot[0] = static_cast<std::uint32_t>(slot.size());

    struct Case {
        int ignoresMix;
        float mix;
        int mode;
    };
    const Case cases[] = {{1, 1.0f, 0}, {0, 0.25f, 3}};  // MIDIIgnoresMix keeps the new instance's 1.0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignoresMix);
        auto target = makeUniClient();
        target->programChanges = 1.0f;
        target->MIDIIgnoresMix = c.ignoresMix;
        target->noteLists[5] = {30};
        ASSERT_TRUE(target->programList.storeWords(12, slot.data(), static_cast<std::uint32_t>(slot.size())));
        target->programList.setName(12, "Twelve");
        float marked[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        // marked is registered with the memory manager so the test can see whether a load refills
        // buffers: the slot load leaves 1.0, and the main-thread load at the end writes 0.
        target->memoryManager.addMemory(marked, sizeof marked);
        const int loads = target->loadCounter;

        testsupport::BlockBuffers block(256);
        std::vector<VstMidiEvent> midi = {midiEvent(10, 0xC0, 12, 0)};
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&midi[0]);
        target->processEvents(&list);
        block.process(*target);

        EXPECT_EQ(5.0f, target->engine.stepLists[0].getValue(0, 3));
        EXPECT_EQ(c.mix, target->getParameter(2));
        EXPECT_EQ(c.mode, target->mainMixer.getMode());
        EXPECT_EQ(loads + 1, target->loadCounter);
        EXPECT_TRUE(target->lastLoadFromMidi);
        EXPECT_EQ(1.0f, marked[0]);  // buffers are not refilled
        EXPECT_EQ(2.0f, target->octaveOffset);
        EXPECT_EQ(1.0f, target->hostSync);
        EXPECT_EQ((std::vector<int>{30}), target->noteLists[5]);
        // The load does not apply the slot's name; applySlotProgramName sets it afterwards.
        EXPECT_EQ("Default", target->programName);
        target->applySlotProgramName();
        EXPECT_EQ("Twelve", target->programName);

        // A main-thread load refills them.
        ASSERT_EQ(1, loadWords(*target, savedWords(*source, false), false, true, false));
        EXPECT_EQ(0.0f, marked[0]);
        target->memoryManager.removeMemory(marked);
    }
}

// Every load leaves the stored values at the values in force, slot starts
// written without a parameter among them, and asks the host to read them
// again: at once on the main thread, at the editor's next tick after a load
// on the audio thread. Never as an edit.
TEST_F(StateTest, LoadsTakeTheValuesInForceAndAskTheHostToReadThemAgain) {
    std::atomic_ref<float>(source->engine.getUserSlot(1, 1)->motions[0].startValue).store(0.35f);  // EnvU2P1, 41
    source->setParameter(12, 0.3f);
    const Words host = hostWords(*source);
    const Words file = savedWords(*source, false);

    struct Case {
        const char* name;
        bool audioThread;
        std::function<void(ZMUniClient&)> load;
    };
    // The host restore and the file form load on the main thread; the slot load happens inside a
    // processed block.
    const Case cases[] = {
        {"host restore", false, [&](ZMUniClient& c) { ASSERT_EQ(1, restore(c, host)); }},
        {"file form", false, [&](ZMUniClient& c) { ASSERT_EQ(1, loadWords(c, file, false, false, false)); }},
        {"program slot", true,
         [&](ZMUniClient& c) {
             c.programChanges = 1.0f;
             ASSERT_TRUE(c.programList.storeWords(3, file.data(), static_cast<std::uint32_t>(file.size())));
             std::vector<VstMidiEvent> midi = {midiEvent(0, 0xC0, 3, 0)};
             VstEvents list{};
             list.numEvents = 1;
             list.events[0] = reinterpret_cast<VstEvent*>(&midi[0]);
             c.processEvents(&list);
             testsupport::BlockBuffers block(256);
             block.process(c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = makeUniClient();
        env.host.requests.clear();
        c.load(*target);
        // An ASSERT inside a load lambda leaves only the lambda, so the fatal failure is checked
        // here to end the test.
        if (HasFatalFailure())
            return;
        EXPECT_FLOAT_EQ(0.35f, target->getParameter(41));
        EXPECT_FLOAT_EQ(0.3f, target->getParameter(12));
        EXPECT_EQ(target->mainMixer.getMix(), target->getParameter(2));
        for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
            EXPECT_EQ(target->engine.laneMixers[lane].getMix(), target->getParameter(10 + lane));
        // From kFirstMotionStart on, k / 20 gives getUserSlot's first index, k % 20 / 5 its
        // second, and k % 5 the motion. For example, k = 26 gives 1, 1 and motion 1.
        for (int p = ZMUniClient::kFirstMotionStart; p < ZMUniClient::kNumParams; ++p) {
            const int k = p - ZMUniClient::kFirstMotionStart;
            EXPECT_EQ(target->engine.getUserSlot(k / 20, k % 20 / 5)->motions[k % 5].startValue,
                      target->getParameter(p))
                << p;
        }

        // A main-thread load asks for a display update at once; a load in a block asks only after
        // the editor's timer runs and idle is called. In both cases exactly one request is made.
        const std::size_t now = c.audioThread ? 0u : 1u;
        EXPECT_EQ(now, env.host.requestsOf(audioMasterUpdateDisplay).size());
        env.loop.runFor(25000);  // the editor's timer
        env.loop.runFor(25000);
        target->getUniEditor()->idle();
        EXPECT_EQ(1u, env.host.requestsOf(audioMasterUpdateDisplay).size());
        // A load must never reach the host as a user edit.
        for (VstInt32 edit : {audioMasterAutomate, audioMasterBeginEdit, audioMasterEndEdit})
            EXPECT_FALSE(env.host.saw(edit)) << edit;
    }
}

TEST_F(StateTest, TheEditorTimerStoresTheRealFileFormStateInTheSlot) {
    configure(*client);
    client->storeKeyHeld = true;
    client->programName = "Chorus";
    ZMUserEvent note(0, kZMMidiNoteOn, 36 + 6, 100);  // octave offset 3: slot 6
    client->processEvent(&note);
    // Running the loop lets the editor's timer do the store.
    env.loop.runFor(25000);
    ASSERT_TRUE(client->programList.hasPrg(6));
    const ZMChunk& stored = *client->programList.getChunk(6);
    // The stored slot matches a fresh file-form save, and the program name "Chorus" becomes the
    // slot's name.
    EXPECT_EQ(savedWords(*client, false), Words(stored.getWords(), stored.getWords() + stored.getBlockWords()));
    EXPECT_EQ("Chorus", client->programList.getName(6));
}

TEST_F(StateTest, ALearnWaitsWhileASaveReadsTheLearnedLists) {
    client->midiLearnTarget = 17;
    client->learnedListsReading.store(true);
    ZMUserEvent controller(0, kZMMidiController, 20, 64);
    // While a save reads the learned lists, the controller is not learned and the learn target
    // stays set.
    client->processEvent(&controller);
    EXPECT_TRUE(client->controllerLists[20].empty());
    EXPECT_EQ(17, client->midiLearnTarget);
    client->learnedListsReading.store(false);
    // After the flag clears, the same controller is learned into list 20 as parameter 17.
    client->processEvent(&controller);
    EXPECT_EQ((std::vector<int>{17}), client->controllerLists[20]);
}

// A save and a MIDI program-slot load on the audio thread: a save sees the
// state either before the load or after it, never a mixture. Slot 12 holds
// the configured source's state; twin loads it with no save in the way and
// shows the state after the load.
struct SaveAgainstSlotLoadTest : StateTest {
    // Both clients get slot 12 and one block each. before comes from client; after comes from twin
    // after a program change and a block. The two must differ for the race tests to show anything.
    void SetUp() override {
        StateTest::SetUp();
        twin = makeUniClient();
        const Words slot = savedWords(*source, false);
        for (ZMUniClient* c : {client.get(), twin.get()}) {
            c->programChanges = 1.0f;
            ASSERT_TRUE(c->programList.storeWords(12, slot.data(), static_cast<std::uint32_t>(slot.size())));
            c->programList.setName(12, "Twelve");
            block(*c);
        }
        before = savedWords(*client, false);
        programChange(*twin);
        block(*twin);
        after = savedWords(*twin, false);
        ASSERT_NE(before, after);
    }
    static void programChange(ZMUniClient& c) {
        // A program change to slot 12 at frame 10.
        VstMidiEvent midi = midiEvent(10, 0xC0, 12, 0);
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&midi);
        c.processEvents(&list);
    }
    static void block(ZMUniClient& c) {
        testsupport::BlockBuffers buffers(256);
        buffers.process(c);
    }
    // Used as the lock sleep hook: one sleep spins until the slot load has ended.
    static void waitForLoadEnd(void* c) {
        while (static_cast<ZMUniClient*>(c)->slotLoadApplying.load())
            std::this_thread::yield();
    }

    UniClientPtr twin;
    Words before, after;
};

TEST_F(SaveAgainstSlotLoadTest, ALoadMeetingASaveWaitsForTheFirstBlockAfterIt) {
    // A save reads the state: the program change is taken but not applied,
    // block after block.
    client->stateReading.store(true);
    programChange(*client);
    block(*client);
    block(*client);
    client->stateReading.store(false);
    // The slice step still holds the new instance's 0, and slot 12 waits in deferredSlot.
    EXPECT_EQ(0.0f, client->engine.stepLists[ZMGridwarpEngine::kSlice].getValue(0, 3));
    EXPECT_EQ(12, client->deferredSlot);
    // A save taken while the load is still pending holds the state before it.
    EXPECT_EQ(before, savedWords(*client, false));
    // The first block after the save loads the slot, name included.
    block(*client);
    EXPECT_EQ(5.0f, client->engine.stepLists[ZMGridwarpEngine::kSlice].getValue(0, 3));
    // -1 marks that no slot is waiting.
    EXPECT_EQ(-1, client->deferredSlot);
    EXPECT_EQ(after, savedWords(*client, false));
    EXPECT_EQ("Twelve", client->programName);
}

TEST_F(SaveAgainstSlotLoadTest, ASaveThatStartsDuringALoadWaitsForItsEnd) {
    // The audio thread stops inside its slot load until the save has raised
    // its flag; the save must wait for the load to end and see all of it.
    struct HoldInLoad : ZMUniClientProbe {
        explicit HoldInLoad(ZMUniClient& c) : c(c) {}
        // Runs inside the audio thread's slot load and holds it there until the save raises
        // stateReading.
        void slotLoad(int) override {
            inLoad.store(true);
            while (!c.stateReading.load())
                std::this_thread::yield();
        }
        ZMUniClient& c;
        std::atomic<bool> inLoad{false};
    } probe(*client);
    client->setProbe(&probe);
    // One look of the save lasts until the load has ended, however slowly
    // the audio thread runs (under a thread checker it crawls).
    client->setLockSleep(&waitForLoadEnd, client.get());
    programChange(*client);
    std::thread audio([&] { block(*client); });
    // The save starts only once the audio thread is inside the load.
    while (!probe.inLoad.load())
        std::this_thread::yield();
    const Words saved = savedWords(*client, false);
    // The thread is joined before the probe is cleared, since the block calls into the probe until
    // it returns.
    audio.join();
    client->setProbe(nullptr);
    EXPECT_EQ(after, saved);
}

TEST_F(StateTest, TheDefaultProgramListIsReadAtConstruction) {
    const std::string content = env.folders.scratch() + "/content";
    // Points the content path at a scratch folder, so construction reads the list file written
    // below.
    setkeyvalue("contentpath", content.c_str());
    ZMMidiPrgList list;
    // Word 0 is the count 6, matching the count given to storeWords.
    const std::uint32_t words[] = {6, 15, 0, 0, 26101977, 3};
    ASSERT_TRUE(list.storeWords(2, words, 6));
    list.setName(2, "Two");
    std::filesystem::create_directories(content + "/Midi Prg List");
    ASSERT_TRUE(list.write((content + "/Midi Prg List/Default.zmmp").c_str()));

    auto withList = makeUniClient();
    EXPECT_TRUE(withList->programList.hasPrg(2));
    EXPECT_EQ("Two", withList->programList.getName(2));
    EXPECT_EQ("Default", withList->programList.listName);

    std::filesystem::remove(content + "/Midi Prg List/Default.zmmp");
    // Without the file, slot 2 is empty, the list name is still "Default", and no message is
    // shown.
    auto without = makeUniClient();
    EXPECT_FALSE(without->programList.hasPrg(2));
    EXPECT_EQ("Default", without->programList.listName);
    EXPECT_TRUE(env.messages.messages.empty());
}

}  // namespace zmuniclientstate_test
