/*
 * Exercises how ZMUniClient finds, loads and saves preset files, imports and exports
 * controller-map files, and steps through host programs, all inside a scratch content folder whose
 * Presets subfolder is the preset root. FakeState replaces the client's state hook, so a test can
 * see whether a load ever reached the state, with which flags and whether the audio thread was
 * held off. PresetFile builds preset files word by word so that single header words can be bent.
 * Later tests use the client's own state and compare whole word arrays through save and load round
 * trips. ProgramTest lays out three fixed banks to trace program numbers across bank edges.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Words = std::vector<std::uint32_t>;

// Written as the fourth of the four body words, at file word 8, by both FakeState and the client's
// own state; a file with another value there is refused.
constexpr std::int32_t kMagic = 554534;

// Stands in for the state chunk: after the body's first four words a state
// is one marker word, then the program name and the form word.
class FakeState : public ZMUniClientStateHook {
public:
    // One entry per call to FakeState::load, recorded before the chunk is read, so even a refused
    // load leaves a trace.
    struct Load {
        bool fromHost, quiet, fromMidi;
        bool locked;  // the audio thread was held off
    };
    // Registers itself as the client's hook on construction and unregisters in the destructor,
    // which touches the client, so a FakeState must be destroyed before its client
    // (ProgramTest::TearDown resets them in that order).
    explicit FakeState(ZMUniClient& client) : client(client) { client.setStateHook(this); }
    ~FakeState() override { client.setStateHook(nullptr); }

    // Logs the flags and the lock state first, then reads the header, skips the four body words
    // and takes the fifth as the marker; marker only changes when the read did not overrun and
    // refuse is off, so a refused or short chunk leaves the state as it was.
    int load(ZMChunk& chunk, bool fromHost, bool quiet, bool fromMidi) override {
        loads.push_back({fromHost, quiet, fromMidi, client.lockFlag.load()});
        if (!chunk.readHeader(quiet))
            return 0;
        // Skips 5, 15, 0 and kMagic, the words write puts ahead of the marker.
        for (int i = 0; i < 4; ++i)
            chunk.getInt();
        const int value = chunk.getInt();
        if (chunk.hasOverrun() || refuse)
            return 0;
        marker = value;
        return 1;
    }
    // Answers only the file form; the host form returns false. The same words are written twice,
    // once in the counting pass that sizes the chunk and once for real, so both passes must write
    // identical words or the sizes would not match.
    bool save(ZMChunk& chunk, bool hostForm) override {
        if (hostForm)
            return false;
        chunk.beginCountPass();
        write(chunk);
        // If the chunk cannot start its write pass, nothing is written and the save reports
        // failure.
        if (!chunk.beginWritePass())
            return false;
        write(chunk);
        return true;
    }

    ZMUniClient& client;
    std::vector<Load> loads;
    int marker = 0;       // the state: written by save, set by a load
    bool refuse = false;  // loads answer 0

private:
    // Lays out the header, then the same five words PresetFile::build puts at words 5 to 9, then
    // the program name and a closing 0; load reads no further than the marker.
    void write(ZMChunk& chunk) {
        chunk.writeHeader();
        for (int word : {5, 15, 0, kMagic, marker})
            chunk.addInt(word);
        chunk.addString(client.programName.c_str());
        chunk.addInt(0);
    }
};

// Names of the entries of a folder, sorted.
std::vector<std::string> entriesOf(const std::string& folder) {
    // Sorted so that comparisons do not depend on the order the file system lists entries in.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A preset file as FakeState reads it, 12 words long unless told otherwise.
struct PresetFile {
    // Fluent builder: for example PresetFile::with(7).claiming(13u) gives a 12-word file whose
    // word 0 claims 13 words.
    int marker = 0;
    // The id the client accepts; the refusal tests swap in another id to get the format message.
    std::int32_t formatId = 26101977;
    // 15 loads; 16 is refused as written by a newer version.
    std::int32_t presetVersion = 15;
    std::optional<std::uint32_t> word0;  // none: the file's length in words
    // Total file length in words; build pads with zeros or cuts to this many.
    std::size_t words = 12;

    static PresetFile with(int marker) {
        PresetFile preset;
        preset.marker = marker;
        return preset;
    }
    PresetFile& format(std::int32_t id) {
        formatId = id;
        return *this;
    }
    PresetFile& version(std::int32_t v) {
        presetVersion = v;
        return *this;
    }
    PresetFile& claiming(std::uint32_t w) {
        word0 = w;
        return *this;
    }
    PresetFile& length(std::size_t w) {
        words = w;
        return *this;
    }

    // Words 0 to 9 are the claimed length, preset version, two float words, format id, the body
    // words 5, 15, 0, kMagic and the marker; words 10 and up are zero padding.
    Words build() const {
        Words w = {0u,
                   static_cast<std::uint32_t>(presetVersion),
                   std::bit_cast<std::uint32_t>(120.0f),
                   std::bit_cast<std::uint32_t>(44100.0f),
                   static_cast<std::uint32_t>(formatId),
                   5u,
                   15u,
                   0u,
                   static_cast<std::uint32_t>(kMagic),
                   static_cast<std::uint32_t>(marker)};
        // Cuts as well as pads: with length(4) only the length, version and two float words
        // survive, shorter than a full header.
        w.resize(words, 0u);
        // Set after the resize so the default claim matches the real length, 12 for a default
        // file.
        w[0] = word0.value_or(static_cast<std::uint32_t>(words));
        return w;
    }
};

// Each test gets its own environment; the preferences point the content folder at the scratch
// folder before any client is made.
class PresetTest : public ::testing::Test {
protected:
    UniClientEnvironment env;

    PresetTest() {
        // First use derives "presetpath" from the content folder.
        ZMRegistry("Stepcairn").setkeyvalue("contentpath", env.folders.scratch().c_str());
    }

    // The folder the client scans for banks; each subfolder of it is one bank.
    std::string root() const { return env.folders.scratch() + "/Presets"; }
    std::string path(const std::string& relative) const { return root() + "/" + relative; }

    // Creates missing parent folders so a new bank folder can be set up by writing its first
    // preset.
    std::string writePreset(const std::string& relative, const PresetFile& preset = {}) const {
        const std::string file = path(relative);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        writeFileWords(file, preset.build());
        return file;
    }

    // Bank names in bank order.
    static std::vector<std::string> bankNames(const ZMUniClient& client) {
        // Reads the banks through the bank manager in index order, which the tests expect to be
        // sorted by name.
        std::vector<std::string> names;
        for (unsigned long b = 0; b < client.bankManager->getNumBanks(); ++b)
            names.push_back(client.bankManager->getBank(b)->getName());
        return names;
    }

    static long bankOf(const ZMUniClient& client, const std::string& name) {
        return client.bankManager->getBankIndex(name);
    }

    static std::string programNameOf(ZMUniClient& client) {
        // Reads the name through the host-facing call, so it is bounded by the fixed VST string
        // buffer.
        char name[kVstStringBufferSize];
        client.getProgramName(name);
        return name;
    }
};

}  // namespace

// ---- Construction

TEST_F(PresetTest, ConstructionScansThePresetFolderIntoBanks) {
    // Two folders give two banks, Bass first by name; bank 0 is current and its two presets are
    // counted.
    writePreset("Bass/Sub.zmS", PresetFile::with(1));
    writePreset("Bass/Growl.zmS", PresetFile::with(2));
    writePreset("Drums/Kick.zmS", PresetFile::with(3));
    auto client = makeUniClient();
    EXPECT_EQ((std::vector<std::string>{"Bass", "Drums"}), bankNames(*client));
    EXPECT_EQ(2u, client->bankManager->getNumEntries(0));
    EXPECT_EQ(0, client->currentBank);
    EXPECT_EQ(2, client->getNumPresets());
    EXPECT_EQ(128, client->getNumPrograms());
    EXPECT_EQ("Default", client->programName);
}

TEST_F(PresetTest, WithoutThePresetFolderConstructionEndsWithEmptyBanks) {
    // No Presets folder at all: construction still finishes with the default name and posts no
    // message.
    auto client = makeUniClient();
    EXPECT_EQ(0u, client->bankManager->getNumBanks());
    EXPECT_EQ(0, client->getNumPresets());
    EXPECT_EQ("Default", client->programName);
    EXPECT_TRUE(env.messages.messages.empty());
}

// ---- Loading preset files

TEST_F(PresetTest, RefusedFilesGiveZeroAndLoadNothing) {
    auto client = makeUniClient();
    FakeState state(*client);
    const std::string noFormat = "\t This is no valid Stepcairn format!";
    const std::string newer = "preset was written with a newer version of Stepcairn";
    struct Case {
        const char* what;
        PresetFile preset;
        std::string message;  // empty: none
    };
    // Format and version failures post a message; the four length failures are silent. Each case
    // rewrites the same file, and the log and messages are cleared first so the cases stay apart.
    const Case cases[] = {
        {"unaccepted format id", PresetFile::with(7).format(26453978), noFormat},
        {"newer preset version", PresetFile::with(7).version(16), newer},
        {"word 0 below the header", PresetFile::with(7).claiming(4u), ""},
        {"word 0 past the end", PresetFile::with(7).claiming(13u), ""},
        {"word 0 huge", PresetFile::with(7).claiming(0xFFFFFFF0u), ""},
        {"shorter than a header", PresetFile::with(7).claiming(4).length(4), ""},
    };
    for (const Case& c : cases) {
        env.messages.messages.clear();
        state.loads.clear();
        std::string file = writePreset("Drums/Bad.zmS", c.preset);
        // load takes a writable char pointer, hence the copy into a std::string and data().
        EXPECT_EQ(0, client->load(file.data())) << c.what;
        // Every refusal happens before the state hook, so the hook log stays empty.
        EXPECT_TRUE(state.loads.empty()) << c.what;
        EXPECT_EQ(c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message},
                  env.messages.texts())
            << c.what;
        EXPECT_EQ("Default", client->programName) << c.what;
    }
    std::string missing = path("Drums/Missing.zmS");
    // A missing file and a one-letter path are refused the same quiet way.
    EXPECT_EQ(0, client->load(missing.data()));
    std::string shortPath = "a";
    EXPECT_EQ(0, client->load(shortPath.data()));
    EXPECT_TRUE(state.loads.empty());
    EXPECT_EQ(0, state.marker);
}

// A preset or controller map path may name a FIFO, a socket, a folder or a
// device, and a bank folder may hold them: a rescan, a preset load and a map
// import neither wait on them nor read them; the loads answer 0 and change
// nothing.
TEST_F(PresetTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    writePreset("Drums/Kick.zmS", PresetFile::with(3));
    auto client = makeUniClient();
    // Puts the special entries inside the Drums bank folder with the preset extension, so the scan
    // itself meets them.
    SpecialFiles special(path("Drums"), ".zmS");
    EXPECT_TRUE(returnsWithoutBlocking(special.fifo, [&] { client->rescanBankManager(); }));
    ASSERT_EQ((std::vector<std::string>{"Drums"}), bankNames(*client));
    // Only the real preset is counted as an entry of Drums.
    EXPECT_EQ(1u, client->bankManager->getNumEntries(0));
    FakeState state(*client);
    // Seeded so that an import which read anything would show up as a changed list.
    client->controllerLists[9] = {3};
    for (const std::string& file : special.paths()) {
        const auto loadBoth = [&] {
            std::string text = file;
            EXPECT_EQ(0, client->load(text.data())) << file;
            client->importMidiCCMap(text.data());
        };
        EXPECT_TRUE(returnsWithoutBlocking(special.fifo, loadBoth)) << file;
    }
    EXPECT_TRUE(state.loads.empty());
    EXPECT_EQ((std::vector<int>{3}), client->controllerLists[9]);
    EXPECT_EQ("Default", client->programName);
}

// Hat sorts before "Kick 1" in Drums, so the loaded file becomes program 1 of that bank.
TEST_F(PresetTest, ALoadedFileIsNamedAfterItsFileAndSelectsItsBank) {
    writePreset("Bass/A.zmS", PresetFile::with(1));
    writePreset("Drums/Hat.zmS", PresetFile::with(2));
    writePreset("Drums/Kick 1.zmS", PresetFile::with(3));
    auto client = makeUniClient();
    FakeState state(*client);

    // Renamed on disk: the stored name does not matter.
    std::string kick = path("Drums/Kick 1.zmS");
    // File loads pass none of the host, quiet or MIDI flags, hold the audio thread off during the
    // hook and release it afterwards.
    ASSERT_EQ(1, client->load(kick.data()));
    EXPECT_EQ(3, state.marker);
    ASSERT_EQ(1u, state.loads.size());
    EXPECT_FALSE(state.loads[0].fromHost);
    EXPECT_FALSE(state.loads[0].quiet);
    EXPECT_FALSE(state.loads[0].fromMidi);
    EXPECT_TRUE(state.loads[0].locked);
    EXPECT_FALSE(client->lockFlag.load());
    EXPECT_EQ("Kick 1", client->programName);
    EXPECT_EQ(bankOf(*client, "Drums"), client->currentBank);
    EXPECT_EQ(1, client->getProgram());
    // One display update for the whole load.
    EXPECT_EQ(1u, env.host.requestsOf(audioMasterUpdateDisplay).size());

    // A folder that is no bank (the match is exact) keeps bank and program.
    std::string other = writePreset("drums/Snare.zmS", PresetFile::with(4));
    // On a case-sensitive file system "drums" is a separate folder created after the scan, so it
    // matches no bank; the display-update count stays at one.
    ASSERT_EQ(1, client->load(other.data()));
    EXPECT_EQ(4, state.marker);
    EXPECT_EQ("Snare", client->programName);
    EXPECT_EQ(bankOf(*client, "Drums"), client->currentBank);
    EXPECT_EQ(1, client->getProgram());
    EXPECT_EQ(1u, env.host.requestsOf(audioMasterUpdateDisplay).size());
}

TEST_F(PresetTest, ARefusedStateKeepsNameBankAndProgram) {
    writePreset("Bass/A.zmS", PresetFile::with(1));
    writePreset("Drums/Kick.zmS", PresetFile::with(3));
    auto client = makeUniClient();
    FakeState state(*client);
    state.refuse = true;
    std::string kick = path("Drums/Kick.zmS");
    EXPECT_EQ(0, client->load(kick.data()));
    // The hook was reached once, but a refusal from the state leaves name and bank alone and asks
    // the host for no display update.
    EXPECT_EQ(1u, state.loads.size());
    EXPECT_EQ("Default", client->programName);
    EXPECT_EQ(0, client->currentBank);
    EXPECT_FALSE(env.host.saw(audioMasterUpdateDisplay));
}

TEST_F(PresetTest, ALoadThatCannotHoldTheAudioThreadOffChangesNothing) {
    writePreset("Drums/Kick.zmS", PresetFile::with(3));
    auto client = makeUniClient();
    FakeState state(*client);
    int looks = 0;
    // The sleep callback counts how often the load waits for the audio block to end.
    client->setLockSleep([](void* context) { ++*static_cast<int*>(context); }, &looks);
    client->inProcess = true;  // a block that never ends
    std::string kick = path("Drums/Kick.zmS");
    EXPECT_EQ(0, client->load(kick.data()));
    client->inProcess = false;
    EXPECT_EQ(ZMUniClient::kLockLooks - 1, looks);  // a sleep between two looks
    // Giving up on the lock means the file is never handed to the state and the lock flag is left
    // clear.
    EXPECT_TRUE(state.loads.empty());
    EXPECT_FALSE(client->lockFlag.load());
    EXPECT_EQ("Default", client->programName);
}

TEST_F(PresetTest, TheOpenDialogAsksForAPresetFile) {
    writePreset("Drums/Kick.zmS", PresetFile::with(3));
    auto client = makeUniClient();
    FakeState state(*client);
    ScriptedFilePanels panels;
    panels.cancel();
    panels.choose("EMPTY");
    panels.choose(path("Drums/Kick.zmS"));
    // A cancelled dialog and the "EMPTY" choice both return 1 yet load nothing; only the third,
    // real path reaches the state.
    EXPECT_EQ(1, client->load(nullptr));
    EXPECT_EQ(1, client->load(nullptr));
    EXPECT_TRUE(state.loads.empty());
    EXPECT_EQ("Default", client->programName);
    EXPECT_EQ(1, client->load(nullptr));
    EXPECT_EQ("Kick", client->programName);
    ASSERT_EQ(3u, panels.requests().size());
    const OSFilePanelRequest& request = panels.last();
    EXPECT_EQ(OSFilePanelKind::open, request.kind);
    ASSERT_EQ(1u, request.filters.size());
    EXPECT_EQ("Stepcairn Preset", request.filters[0].name);
    EXPECT_EQ("zmS", request.filters[0].extension);
    // The open dialog starts in the preset root, with a trailing slash.
    EXPECT_EQ(root() + "/", request.startFolder);
}

// ---- Saving preset files

TEST_F(PresetTest, SavingNamesTheProgramWritesTheFileAndRescansItsBank) {
    writePreset("Bass/A.zmS", PresetFile::with(1));
    writePreset("Drums/Hat.zmS", PresetFile::with(2));
    auto client = makeUniClient();
    FakeState state(*client);
    state.marker = 42;

    std::string kick = path("Drums/Kick 1.zmS");
    // The program name comes from the target file name, not from the state.
    ASSERT_TRUE(client->save(kick.data()));
    EXPECT_EQ("Kick 1", client->programName);
    const Words words = readFileWords(kick);
    ASSERT_GE(words.size(), 10u);
    // Word 0 counts the file's words, so four times it equals the byte size.
    EXPECT_EQ(readFileBytes(kick).size(), words[0] * 4u);
    EXPECT_EQ(26101977u, words[4]);
    // With FakeState's five-word body the marker lands at word 9, as in PresetFile.
    EXPECT_EQ(42u, words[9]);

    const long drums = bankOf(*client, "Drums");
    EXPECT_EQ(drums, client->currentBank);
    // After the rescan "Kick 1" follows Hat, so it is program 1 of Drums and becomes current.
    EXPECT_EQ(1, client->bankManager->getBankProgramIndex(drums, std::string("Kick 1")));
    EXPECT_EQ(1, client->getProgram());
    EXPECT_EQ(1u, env.host.requestsOf(audioMasterUpdateDisplay).size());

    // The saved file loads back.
    state.marker = 0;
    // The same file read back through load restores the saved marker, so saving and loading agree
    // on the layout.
    ASSERT_EQ(1, client->load(kick.data()));
    EXPECT_EQ(42, state.marker);
}

TEST_F(PresetTest, SavingIntoANewSubfolderListsEveryBankOnce) {
    writePreset("Bass/A.zmS", PresetFile::with(1));
    writePreset("Drums/Hat.zmS", PresetFile::with(2));
    auto client = makeUniClient();
    FakeState state(*client);
    for (const char* file : {"Pads/Warm.zmS", "Keys/Soft.zmS"}) {
        // The target folders are made first; each save then rescans, so the new folders become
        // banks.
        std::filesystem::create_directories(std::filesystem::path(path(file)).parent_path());
        std::string target = path(file);
        ASSERT_TRUE(client->save(target.data())) << file;
    }
    // Two new folders and two old ones, each listed once and sorted.
    EXPECT_EQ((std::vector<std::string>{"Bass", "Drums", "Keys", "Pads"}), bankNames(*client));
    // The last save was into Keys, whose only preset is program 0.
    EXPECT_EQ(bankOf(*client, "Keys"), client->currentBank);
    EXPECT_EQ(0, client->getProgram());

    // A file outside the preset folder: bank 0 after the rescan.
    TempDir elsewhere;
    std::string outside = elsewhere.file("Loose.zmS");
    // A bank number that is valid before the save; a file outside the root matches no bank, so the
    // rescan leaves bank 0.
    client->currentBank = 3;
    ASSERT_TRUE(client->save(outside.data()));
    EXPECT_EQ(0, client->currentBank);
    EXPECT_EQ(4u, client->bankManager->getNumBanks());
}

TEST_F(PresetTest, TheSaveDialogWritesTheChosenPathWithItsExtensionRepaired) {
    writePreset("Drums/Hat.zmS", PresetFile::with(2));
    auto client = makeUniClient();
    FakeState state(*client);
    ScriptedFilePanels panels;
    panels.cancel();
    panels.choose("EMPTY");
    panels.choose(path("Drums/Snare.old"));

    // Cancel and "EMPTY" both return false and leave Drums holding only its old file.
    EXPECT_FALSE(client->save(nullptr));
    EXPECT_FALSE(client->save(nullptr));
    EXPECT_EQ((std::vector<std::string>{"Hat.zmS"}), entriesOf(path("Drums")));
    EXPECT_EQ("Default", client->programName);

    ASSERT_TRUE(client->save(nullptr));
    // The chosen ".old" extension is replaced by ".zmS".
    EXPECT_TRUE(fileExists(path("Drums/Snare.zmS")));
    EXPECT_EQ("Snare", client->programName);
    const OSFilePanelRequest& request = panels.last();
    EXPECT_EQ(OSFilePanelKind::save, request.kind);
    EXPECT_EQ("Save File", request.title);
    // The dialog proposes the preset's own name.
    EXPECT_EQ("Default", request.defaultName);
    EXPECT_EQ(root() + "/User/", request.startFolder);  // "presetsavepath"
    // The panel opens in a folder that exists: the user's bank is made on first use.
    EXPECT_TRUE(std::filesystem::is_directory(root() + "/User/"));
    // The folder of the chosen file, with a trailing slash, is stored as the next start folder.
    char remembered[kZMPreferenceTextSize] = {};
    ASSERT_TRUE(ZMRegistry("Stepcairn").getkeyvalue("presetsavepath", remembered));
    EXPECT_EQ(path("Drums/"), remembered);

    // A nameless preset: the placeholder.
    client->programName.clear();
    panels.cancel();
    EXPECT_FALSE(client->save(nullptr));
    EXPECT_EQ("empty", panels.last().defaultName);
}

TEST_F(PresetTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    writePreset("Drums/Hat.zmS", PresetFile::with(2));
    auto client = makeUniClient();
    FakeState state(*client);
    state.marker = 9;
    const std::string hat = path("Drums/Hat.zmS");
    const std::vector<unsigned char> before = readFileBytes(hat);
    // A fault in writing, closing, renaming or creating must each leave the old file whole.
    const OSFileFaultPlan plans[] = {ScopedFileFaults::failWrite(1), ScopedFileFaults::failClose(),
                                     ScopedFileFaults::failRename(), ScopedFileFaults::failCreate()};
    for (const OSFileFaultPlan& plan : plans) {
        env.messages.messages.clear();
        ScopedFileFaults faults(plan);
        std::string target = hat;
        EXPECT_FALSE(client->save(target.data()));
        // Each failure posts exactly one message naming the target path.
        EXPECT_EQ(std::vector<std::string>{"saving preset to " + hat + " failed"}, env.messages.texts());
        EXPECT_EQ(before, readFileBytes(hat));
        // No temporary or half-written file is left next to the old one.
        EXPECT_EQ((std::vector<std::string>{"Hat.zmS"}), entriesOf(path("Drums")));
        EXPECT_EQ("Default", client->programName);
    }
}

// ---- Preset files with the real state

namespace {

// The state in host form, which carries everything a load may change.
Words hostState(ZMUniClient& client) {
    // Snapshot of the client's own state in host form, used to compare states word for word; not
    // for use while FakeState is installed, which refuses the host form.
    ZMChunk chunk;
    EXPECT_TRUE(client.save(chunk, true));
    return Words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

// Makes the state differ from a new instance's: randomised steps, a mix and
// a learned controller.
void giveAState(ZMUniClient& client, float mix) {
    // Setting parameter 3 to 1 and back to 0 changes the step data; with CCRecallLock at 0 the
    // learned controller on list 7 is part of what is kept.
    client.setParameter(3, 1.0f);
    client.setParameter(3, 0.0f);
    client.setParameter(2, mix);
    client.CCRecallLock = 0;
    client.controllerLists[7] = {2};
}

}  // namespace

TEST_F(PresetTest, APresetRoundTripsTheFileFormState) {
    writePreset("Drums/Hat.zmS", PresetFile::with(2));
    auto source = makeUniClient();
    giveAState(*source, 0.3f);
    std::string kick = path("Drums/Kick 1.zmS");
    ASSERT_TRUE(source->save(kick.data()));
    const Words file = readFileWords(kick);
    ASSERT_GE(file.size(), 10u);
    // The real state follows the same header layout as PresetFile: length, version, the format id
    // at word 4 and the four body words before its own data.
    EXPECT_EQ(file.size(), file[0]);
    EXPECT_EQ(15u, file[1]);
    EXPECT_EQ(26101977u, file[4]);
    EXPECT_EQ((Words{5u, 15u, 0u, 554534u}), Words(file.begin() + 5, file.begin() + 9));

    auto target = makeUniClient();
    // With CCRecallLock at 0 the loaded controller list replaces the target's, so the check on
    // list 7 is meaningful.
    target->CCRecallLock = 0;
    target->setProgramVar(0);
    ASSERT_EQ(1, target->load(kick.data()));
    EXPECT_FLOAT_EQ(0.3f, target->getParameter(2));
    EXPECT_EQ((std::vector<int>{2}), target->controllerLists[7]);
    EXPECT_EQ("Kick 1", target->programName);
    EXPECT_EQ(bankOf(*target, "Drums"), target->currentBank);
    EXPECT_EQ(1, target->getProgram());
    // Written again, the loaded state gives the same file.
    ZMChunk again;
    // Saving the loaded target in file form must give the source's exact words, so nothing is lost
    // or added by the round trip.
    ASSERT_TRUE(target->save(again, false));
    EXPECT_EQ(file, Words(again.getWords(), again.getWords() + again.getBlockWords()));
}

TEST_F(PresetTest, RefusedPresetFilesLeaveTheStateByteForByte) {
    auto source = makeUniClient();
    giveAState(*source, 0.8f);
    std::string good = path("Good.zmS");
    std::filesystem::create_directories(root());
    ASSERT_TRUE(source->save(good.data()));
    const Words words = readFileWords(good);

    auto client = makeUniClient();
    giveAState(*client, 0.2f);
    // Taken after giving the client its own, different state, so any partial load would show up.
    const Words before = hostState(*client);
    struct Case {
        const char* what;
        std::uint32_t index;  // the word that is changed
        std::uint32_t value;
    };
    // One bent word per case: the claimed length at word 0, the version at word 1, the format id
    // at word 4, the engine magic at word 8 and a client version word at word 6.
    const Case cases[] = {
        {"word 0 of 4", 0, 4u},
        {"word 0 past the end", 0, static_cast<std::uint32_t>(words.size() + 1)},
        {"newer preset version", 1, 16u},
        {"unaccepted format id", 4, 26453978u},
        {"wrong engine magic", 8, 554535u},
        {"old client version", 6, 7u},
    };
    for (const Case& c : cases) {
        Words bad = words;
        bad[c.index] = c.value;
        std::string file = path("Bad.zmS");
        writeFileWords(file, bad);
        EXPECT_EQ(0, client->load(file.data())) << c.what;
        EXPECT_EQ(before, hostState(*client)) << c.what;
    }
    // The file cut short of what word 0 claims.
    std::string cut = path("Cut.zmS");
    // Word 0 still claims the full length, but the file is one word short.
    writeFileWords(cut, Words(words.begin(), words.end() - 1));
    EXPECT_EQ(0, client->load(cut.data()));
    EXPECT_EQ(before, hostState(*client));
    // The same client still loads a good file afterwards, so the refusals left it usable.
    EXPECT_EQ(1, client->load(good.data()));
    EXPECT_FLOAT_EQ(0.8f, client->getParameter(2));
}

TEST_F(PresetTest, ConstructionLoadsTheDefaultPreset) {
    std::filesystem::create_directories(root());
    {
        auto source = makeUniClient();
        giveAState(*source, 0.25f);
        std::string file = path("Default.zmS");
        // Written in its own scope so that source is gone before the next client is built.
        ASSERT_TRUE(source->save(file.data()));
    }
    writePreset("Bass/Sub.zmS", PresetFile::with(1));
    auto client = makeUniClient();
    // Default.zmS sits at the root, not in a bank folder: it is loaded at construction, the name
    // stays "Default" and it adds no bank.
    EXPECT_FLOAT_EQ(0.25f, client->getParameter(2));
    EXPECT_EQ("Default", client->programName);
    EXPECT_EQ(1u, client->bankManager->getNumBanks());

    // The maker's own hosts start without it.
    env.host.vendorString = "Orvane Audio";
    auto own = makeUniClient();
    EXPECT_FLOAT_EQ(1.0f, own->getParameter(2));
    EXPECT_EQ(1u, own->bankManager->getNumBanks());
}

TEST_F(PresetTest, ProgramChangesLoadTheRealPresets) {
    std::filesystem::create_directories(path("A"));
    {
        auto source = makeUniClient();
        for (int i = 0; i < 3; ++i) {
            // Presets P0, P1 and P2 carry parameter 2 at 0.1, 0.2 and 0.3, so the value shows
            // which file was loaded.
            source->setParameter(2, 0.1f * static_cast<float>(i + 1));
            std::string file = path("A/P" + std::to_string(i) + ".zmS");
            ASSERT_TRUE(source->save(file.data()));
        }
    }
    auto client = makeUniClient();
    client->setProgram(2);
    EXPECT_FLOAT_EQ(0.3f, client->getParameter(2));
    EXPECT_EQ("P2", client->programName);
    client->setProgram(1);
    EXPECT_FLOAT_EQ(0.2f, client->getParameter(2));
    client->setProgram(-1);  // back from bank 0: the last preset of the last bank
    EXPECT_FLOAT_EQ(0.3f, client->getParameter(2));
    EXPECT_EQ(2, client->getProgram());
    // Program-step loads are quiet, and these post no message.
    EXPECT_TRUE(env.messages.messages.empty());
}

// ---- Controller-map files

TEST_F(PresetTest, AControllerMapFileRoundTrips) {
    auto source = makeUniClient();
    source->controllerLists[7] = {2, 10};
    source->controllerLists[64] = {1};
    source->noteLists[60] = {20};
    source->playRemoteNote = 36;
    TempDir maps;
    std::string file = maps.file("Map.zmm");
    source->exportMidiCCMap(file.data());
    const Words words = readFileWords(file);
    ASSERT_GE(words.size(), 7u);
    EXPECT_EQ(words.size(), words[0]);
    EXPECT_EQ(26101977u, words[4]);
    // Word 5 is the map version (101 is refused), word 6 the remote play note, then pairs of
    // controller number and target, one per list entry, with the same closing word after the
    // controller pairs and after the note pairs.
    EXPECT_EQ((Words{100u, 36u, 7u, 2u, 7u, 10u, 64u, 1u, 0xFFFFFFFEu, 60u, 20u, 0xFFFFFFFEu}),
              Words(words.begin() + 5, words.end()));

    auto target = makeUniClient();
    // Set on the target only: the import replaces all maps, so a list absent from the file ends up
    // empty.
    target->pressureList = {5};
    target->importMidiCCMap(file.data());
    EXPECT_EQ((std::vector<int>{2, 10}), target->controllerLists[7]);
    EXPECT_EQ((std::vector<int>{1}), target->controllerLists[64]);
    EXPECT_EQ((std::vector<int>{20}), target->noteLists[60]);
    EXPECT_EQ(36, target->playRemoteNote);
    EXPECT_TRUE(target->pressureList.empty());
    EXPECT_TRUE(env.messages.messages.empty());
}

TEST_F(PresetTest, RefusedControllerMapFilesChangeNothing) {
    auto source = makeUniClient();
    source->controllerLists[7] = {2};
    TempDir maps;
    std::string file = maps.file("Map.zmm");
    source->exportMidiCCMap(file.data());
    const Words words = readFileWords(file);

    auto target = makeUniClient();
    target->controllerLists[9] = {3};
    struct Case {
        const char* what;
        std::uint32_t index, value;
        std::vector<std::string> messages;
    };
    // Version and format failures post their own messages; a bad length or a newer map version is
    // silent.
    const Case cases[] = {
        {"newer preset version", 1, 16u, {"midi map was written with a newer version of Stepcairn"}},
        {"unaccepted format id", 4, 1u, {"\t This is no valid Stepcairn format!"}},
        {"word 0 past the end", 0, static_cast<std::uint32_t>(words.size() + 1), {}},
        {"newer map version", 5, 101u, {}},
    };
    for (const Case& c : cases) {
        env.messages.messages.clear();
        Words bad = words;
        bad[c.index] = c.value;
        writeFileWords(file, bad);
        target->importMidiCCMap(file.data());
        EXPECT_EQ(c.messages, env.messages.texts()) << c.what;
        EXPECT_EQ((std::vector<int>{3}), target->controllerLists[9]) << c.what;
        // The source's list 7 never reaches the target, so nothing of a refused map is applied.
        EXPECT_TRUE(target->controllerLists[7].empty()) << c.what;
    }
}

TEST_F(PresetTest, ControllerMapFilesGoThroughTheirDialogsAndKeepAnOldFileOnFailure) {
    auto client = makeUniClient();
    client->controllerLists[7] = {2};
    TempDir maps;
    ScriptedFilePanels panels;
    panels.cancel();
    panels.choose(maps.file("Chosen"));
    // Cancelled export writes nothing; the chosen name without extension gets ".zmm" added.
    client->exportMidiCCMap(nullptr);
    EXPECT_TRUE(maps.entries().empty());
    client->exportMidiCCMap(nullptr);
    ASSERT_EQ((std::vector<std::string>{"Chosen.zmm"}), maps.entries());
    EXPECT_EQ(OSFilePanelKind::save, panels.last().kind);
    EXPECT_EQ("Save File", panels.last().title);
    ASSERT_EQ(1u, panels.last().filters.size());
    EXPECT_EQ("Stepcairn CC Map", panels.last().filters[0].name);
    char remembered[kZMPreferenceTextSize] = {};
    ASSERT_TRUE(ZMRegistry("Stepcairn").getkeyvalue("cc savepath", remembered));
    // The chosen folder, with a trailing slash, is stored and becomes the start folder of the next
    // map dialog.
    EXPECT_EQ(maps.path() + "/", remembered);

    const std::string file = maps.file("Chosen.zmm");
    const std::vector<unsigned char> before = readFileBytes(file);
    client->controllerLists[8] = {4};
    {
        // Unlike a preset save, a failed map export keeps the old file and posts no message.
        ScopedFileFaults faults(ScopedFileFaults::failWrite(1));
        std::string target = file;
        client->exportMidiCCMap(target.data());
    }
    EXPECT_EQ(before, readFileBytes(file));
    EXPECT_TRUE(env.messages.messages.empty());

    client->controllerLists[7].clear();
    panels.choose(file);
    // The file still holds only list 7, because the failed export never wrote list 8, so the
    // import clears list 8.
    client->importMidiCCMap(nullptr);
    EXPECT_EQ(OSFilePanelKind::open, panels.last().kind);
    EXPECT_EQ(maps.path() + "/", panels.last().startFolder);
    EXPECT_EQ((std::vector<int>{2}), client->controllerLists[7]);
    EXPECT_TRUE(client->controllerLists[8].empty());
}

// ---- Host programs

namespace {

// Banks "A" (three presets), "B" (none) and "C" (two presets); each preset's
// marker is 10 x (bank + 1) + its place.
class ProgramTest : public PresetTest {
protected:
    // B is left as an empty folder so that program steps must cross an empty bank.
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            writePreset("A/A" + std::to_string(i) + ".zmS", PresetFile::with(10 + i));
        std::filesystem::create_directories(path("B"));
        for (int i = 0; i < 2; ++i)
            writePreset("C/C" + std::to_string(i) + ".zmS", PresetFile::with(30 + i));
        client = makeUniClient();
        // Built after the client and reset before it in TearDown, because the hook unregisters
        // from the client on destruction.
        state.emplace(*client);
    }
    void TearDown() override {
        state.reset();
        client.reset();
    }

    // Sets bank and program directly, without loading, and clears the hook log so each case sees
    // only its own loads.
    void start(int bank, int program) {
        client->currentBank = bank;
        client->setProgramVar(program);
        state->loads.clear();
        state->marker = 0;
    }

    UniClientPtr client;
    std::optional<FakeState> state;
};

}  // namespace

TEST_F(ProgramTest, ProgramNumbersWalkThroughTheBanks) {
    struct Case {
        int bank, program;  // before
        int request;
        int newBank, newProgram;
        // A marker of 31 means bank C (31 / 10 - 1 = 2) and its preset C1.
        int marker;  // loaded preset; 0 none
    };
    const Case cases[] = {
        {0, 0, 2, 0, 2, 12},   // within the bank
        {0, 2, 3, 0, 0, 10},   // past the end, next bank empty: bank 0
        {1, 0, 1, 2, 0, 30},   // past the end of an empty bank into the next
        {2, 1, 2, 0, 0, 10},   // past the last bank: the first preset of bank 0
        {0, 0, -1, 2, 1, 31},  // below bank 0: the last bank that holds presets
        {2, 0, -1, 1, 0, 0},   // back into an empty bank: nothing loaded
        {1, 0, -1, 0, 2, 12},  // back into a full bank: its last preset
        {2, 1, 5, 0, 0, 10},   // far past the end
    };
    for (const Case& c : cases) {
        start(c.bank, c.program);
        client->setProgram(c.request);
        const std::string what =
            std::to_string(c.bank) + "/" + std::to_string(c.program) + " -> " + std::to_string(c.request);
        EXPECT_EQ(c.newBank, client->currentBank) << what;
        EXPECT_EQ(c.newProgram, client->getProgram()) << what;
        EXPECT_EQ(c.marker, state->marker) << what;
        ASSERT_EQ(c.marker ? 1u : 0u, state->loads.size()) << what;
        if (c.marker) {
            const FakeState::Load& load = state->loads[0];
            EXPECT_FALSE(load.fromHost) << what;
            // Program-step loads run quiet, unlike file loads, and still hold the audio thread
            // off.
            EXPECT_TRUE(load.quiet) << what;
            EXPECT_FALSE(load.fromMidi) << what;
            EXPECT_TRUE(load.locked) << what;
            // The bank letter and place are rebuilt from the marker and must match the file name
            // the program took.
            const int bankIndex = c.marker / 10 - 1;
            EXPECT_EQ(std::string(1, char('A' + bankIndex)) + std::to_string(c.marker % 10), client->programName)
                << what;
        }
    }
}

TEST_F(ProgramTest, TheCurrentProgramAgainDoesNothing) {
    // Asking for the program that is already current does not call the hook.
    start(0, 1);
    client->setProgram(1);
    EXPECT_TRUE(state->loads.empty());
    EXPECT_EQ(1, client->getProgram());
}

TEST_F(ProgramTest, AnEntryLoadsAgainEveryTimeItIsChosen) {
    start(0, 0);
    client->setProgram(1);
    client->setProgram(0);
    client->setProgram(1);
    // Three changes give three loads; the last is A1, marker 11.
    EXPECT_EQ(3u, state->loads.size());
    EXPECT_EQ(11, state->marker);
}

TEST_F(ProgramTest, ARefusedPresetChangesNothing) {
    start(0, 0);
    client->programName = "Mine";
    state->refuse = true;
    // From bank 0, -1 would go to the last preset of C; the hook is called once, refuses, and
    // bank, program and name stay.
    client->setProgram(-1);
    EXPECT_EQ(1u, state->loads.size());
    EXPECT_EQ(0, client->currentBank);
    EXPECT_EQ(0, client->getProgram());
    EXPECT_EQ("Mine", client->programName);
}

// The count that tells the host the state was kept: each preset file saved
// or loaded and each preset a program step loads raises it; what was refused
// or failed does not.
TEST_F(ProgramTest, EveryPresetSavedOrLoadedWholeIsCounted) {
    start(0, 0);
    std::string a1 = path("A/A1.zmS"), mine = path("A/Mine.zmS");
    // The steps run in order on one client; each checks only the change it made to the count.
    const struct {
        const char* what;
        std::function<void()> act;
        int counted;
    } steps[] = {
        {"a file loaded", [&] { client->load(a1.data()); }, 1},
        {"a file saved", [&] { client->save(mine.data()); }, 1},
        {"a program step", [&] { client->setProgram(2); }, 1},
        {"a refused file",
         [&] {
             state->refuse = true;
             client->load(a1.data());
             state->refuse = false;
         },
         0},
        {"a refused program step",
         [&] {
             state->refuse = true;
             client->setProgram(0);
             state->refuse = false;
         },
         0},
        {"a failed save",
         [&] {
             ScopedFileFaults faults(ScopedFileFaults::failCreate());
             client->save(mine.data());
         },
         0},
    };
    for (const auto& step : steps) {
        const int before = client->presetFileCount;
        step.act();
        EXPECT_EQ(before + step.counted, client->presetFileCount) << step.what;
    }
}

TEST_F(PresetTest, WithoutPresetsProgramChangesEndAtProgramZero) {
    auto client = makeUniClient();
    FakeState state(*client);
    for (int request : {5, -1, 3}) {
        // The start program is chosen to differ from the request, so every change is a real one.
        client->setProgramVar(request == 3 ? 2 : 1);
        client->setProgram(request);
        EXPECT_EQ(0, client->currentBank) << request;
        EXPECT_EQ(0, client->getProgram()) << request;
    }
    EXPECT_TRUE(state.loads.empty());
}

TEST_F(ProgramTest, ProgramNamesComeFromTheCurrentBank) {
    start(0, 0);
    client->programName = "Current";
    char name[kVstStringBufferSize];
    struct Case {
        int program;
        const char* name;
    };
    // With the current program at 0, the current program and -1 both give the stored program name;
    // 1 and 2 come from the bank's file names; 3 (past A's three presets) and -2 give "empty".
    for (const Case& c :
         {Case{0, "Current"}, Case{-1, "Current"}, Case{1, "A1"}, Case{2, "A2"}, Case{3, "empty"}, Case{-2, "empty"}}) {
        client->setProgramVar(c.program);
        client->getProgramName(name);
        EXPECT_STREQ(c.name, name) << c.program;
    }
    client->setProgramVar(2);
    for (const Case& c : {Case{-1, "Current"}, Case{0, "A0"}, Case{2, "A2"}, Case{3, "empty"}, Case{-5, "empty"}}) {
        // The first argument is 7 and the names still come from the current bank; -1 gives the
        // current name, other out-of-range indexes give "empty".
        EXPECT_TRUE(client->getProgramNameIndexed(7, c.program, name)) << c.program;
        EXPECT_STREQ(c.name, name) << c.program;
    }
    // An empty bank has only the placeholder to offer.
    client->currentBank = 1;  // empty
    EXPECT_TRUE(client->getProgramNameIndexed(0, 0, name));
    EXPECT_STREQ("empty", name);
}

TEST_F(PresetTest, LongPresetNamesAreCutTo64Characters) {
    const std::string longName(100, 'n');
    writePreset("A/" + longName + ".zmS", PresetFile::with(1));
    auto client = makeUniClient();
    char name[kVstStringBufferSize];
    ASSERT_TRUE(client->getProgramNameIndexed(0, 0, name));
    // A 100-character file name and a 90-character program name both come back cut to 64.
    EXPECT_EQ(std::string(64, 'n'), name);
    client->programName = std::string(90, 'p');
    client->getProgramName(name);
    EXPECT_EQ(std::string(64, 'p'), name);
}

// ---- The preset folder

TEST_F(PresetTest, ChoosingThePresetFolderRescansIt) {
    writePreset("A/One.zmS", PresetFile::with(1));
    auto client = makeUniClient();
    TempDir other;
    for (const char* file : {"X/1.zmS", "X/2.zmS", "X/3.zmS", "Y/1.zmS"}) {
        std::filesystem::create_directories(std::filesystem::path(other.file(file)).parent_path());
        writeFileWords(other.file(file), PresetFile{}.build());
    }
    ScriptedFilePanels panels;
    panels.cancel();
    panels.choose(other.path());
    char chosen[ZMUniClient::kPresetPathSize] = "unchanged";
    // A cancelled folder dialog returns false, leaves the caller's buffer as it was and keeps the
    // old banks.
    EXPECT_FALSE(client->choosePresetDir(chosen));
    EXPECT_STREQ("unchanged", chosen);
    EXPECT_EQ((std::vector<std::string>{"A"}), bankNames(*client));

    client->currentBank = 0;
    ASSERT_TRUE(client->choosePresetDir(chosen));
    // The chosen folder is handed back and stored without a trailing slash, and the banks are
    // rescanned from it.
    EXPECT_EQ(other.path(), chosen);
    EXPECT_EQ("Choose Preset Directory", panels.last().title);
    EXPECT_EQ(OSFilePanelKind::folder, panels.last().kind);
    char stored[kZMPreferenceTextSize] = {};
    ASSERT_TRUE(ZMRegistry("Stepcairn").getkeyvalue("presetpath", stored));
    EXPECT_EQ(other.path(), stored);
    EXPECT_EQ((std::vector<std::string>{"X", "Y"}), bankNames(*client));
    // X holds three presets; the program count reported and the count in the AEffect both read 3
    // after the rescan.
    EXPECT_EQ(3, client->getNumPrograms());
    EXPECT_EQ(3, client->getAeffect()->numPrograms);
    EXPECT_TRUE(env.host.saw(audioMasterUpdateDisplay));
}

TEST_F(PresetTest, ARescanPicksUpNewBanksAndKeepsTheBankNumberInRange) {
    writePreset("A/One.zmS", PresetFile::with(1));
    writePreset("B/One.zmS", PresetFile::with(2));
    auto client = makeUniClient();
    client->currentBank = 1;
    // "0 First" sorts before A, so after the rescan bank 1 is A instead of B: the bank number is
    // kept, not the bank it named.
    writePreset("0 First/One.zmS", PresetFile::with(3));
    writePreset("0 First/Two.zmS", PresetFile::with(4));
    client->rescanBankManager();
    EXPECT_EQ((std::vector<std::string>{"0 First", "A", "B"}), bankNames(*client));
    EXPECT_EQ(1, client->currentBank);
    std::filesystem::remove_all(path("A"));
    std::filesystem::remove_all(path("B"));
    client->rescanBankManager();
    // With one bank left, bank 1 is out of range and drops to 0.
    EXPECT_EQ(0, client->currentBank);
    EXPECT_EQ(2, client->getNumPresets());
    client->currentBank = 128;
    // A bank number past the last bank reports no presets.
    EXPECT_EQ(0, client->getNumPresets());
}

TEST_F(PresetTest, NumberedPresetFoldersAreReadFromThePreferences) {
    auto client = makeUniClient();
    ZMRegistry registry("Stepcairn");
    registry.setkeyvalue("presetpath3", "/third/");
    char folder[kZMPreferenceTextSize] = "x";
    // A numbered folder is read from the matching numbered preference key.
    client->getPresetDir(folder, 3);
    EXPECT_STREQ("/third/", folder);
    client->getPresetDir(folder, 0);
    // Number 0 gives the preset root as derived from the content folder, with a trailing slash.
    EXPECT_EQ(root() + "/", folder);
    client->getPresetDir(folder, 4);
    // A number with no stored preference clears the buffer to an empty string.
    EXPECT_STREQ("", folder);
}
