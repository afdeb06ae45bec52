// The command line on the real plug-in (the wrapper's registration entry).
#include "Host/HostAudioFile.h"
#include "Host/HostCommandLine.h"
#include "Host/HostDemoLoop.h"
#include "Shared/AAXWrapper/ZODIRWrapperContent.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace stepcairncommandline_test {
namespace {

// Outcome of one in-process run: the exit status and everything written to the two streams.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs HostCommandLine inside this process with argv[0] set to "stepcairn" and the plug-in's real
// GetEffectDescriptions, capturing both streams. errIsTerminal tells it whether the error stream
// counts as a terminal, which decides whether progress is drawn. The argv pointers stay valid
// because args outlives the call.
Result run(const std::vector<std::string>& args, bool errIsTerminal = false) {
    std::vector<const char*> argv{"stepcairn"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    int status = HostCommandLine::run(static_cast<int>(argv.size()), argv.data(), &GetEffectDescriptions, out, err,
                                      errIsTerminal);
    return {status, out.str(), err.str()};
}

// Runs the stepcairn program in a fresh process; its exit status (0 for
// success).
int runProgram(const std::vector<std::string>& args) {
    // The binary's path and each argument are wrapped in single quotes so that spaces reach the
    // program as one argument. All output is discarded, so only the status can be checked.
    std::string command = "'";
    command += STEPCAIRN_BINARY_DIR;
    command += "/Host/stepcairn'";
    for (const auto& a : args) {
        command += " '";
        command += a;
        command += '\'';
    }
    command += " >/dev/null 2>&1";
    // std::system returns the shell's wait status, which is 0 only when the program exits 0;
    // callers compare only against 0.
    return std::system(command.c_str());
}

// Returns the whole file as raw bytes; an unreadable path yields an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts newline characters only, so progress redrawn with carriage returns still counts as one
// line.
int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class StepcairnCommandLine : public ::testing::Test {
protected:
    // Each test starts with a 5000-frame stereo noise file and a 3000-frame mono one in a fresh
    // temporary folder; out is only a path and is not yet written.
    void SetUp() override {
        stereoIn = writeNoise("noise2.wav", 2, 5000);
        monoIn = writeNoise("noise1.wav", 1, 3000);
        out = dir.file("out.wav");
    }

    std::string writeNoise(const char* name, int channels, int frames) {
        std::vector<float> data(static_cast<std::size_t>(channels * frames));
        // The seed depends on the channel count so the two files differ. The signed value over
        // 2^31, halved, lies in [-0.5, 0.5).
        std::uint32_t seed = 99u + static_cast<std::uint32_t>(channels);
        for (auto& x : data) {
            seed = seed * 1664525u + 1013904223u;
            x = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f * 0.5f;
        }
        // A 44100 Hz float WAV, so renders that pass the audio unchanged can be compared with the
        // input bit for bit.
        HostAudioFormat f{44100, channels, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0};
        HostAudioFileWriter w;
        std::string path = dir.file(name), error;
        EXPECT_TRUE(w.open(path, f, &error) && w.write(data.data(), frames, &error) && w.commit(&error));
        return path;
    }

    // Reads every interleaved sample of a file and, when asked, its channel count.
    static std::vector<float> samples(const std::string& path, int* channels = nullptr) {
        HostAudioFormat format;
        std::vector<float> data = testsupport::readAudio(path, &format);
        if (channels)
            *channels = format.channels;
        return data;
    }

    // A quiet render of the stereo noise file into output, with the given options appended after
    // the fixed arguments.
    Result render(std::vector<std::string> options, const std::string& output) {
        std::vector<std::string> args{"render", stereoIn, output, "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }

    // Supplies the folders the plug-in uses; the factory preset and preferences tests read their
    // paths through env.folders.
    testsupport::UniClientEnvironment env;
    testsupport::TempDir dir;
    std::string stereoIn, monoIn, out;
};

}  // namespace

TEST_F(StepcairnCommandLine, RendersMatchTheirEquivalents) {
    // Lanes off and Mix 1: the plug-in passes the audio bit for bit.
    Result plain = render({}, out);
    ASSERT_EQ(0, plain.status) << plain.err;
    EXPECT_TRUE(plain.out.empty() && plain.err.empty()) << "--quiet prints nothing";
    // Comparing whole files checks the header and sample format as well as the samples.
    EXPECT_EQ(testsupport::readFileBytes(stereoIn), testsupport::readFileBytes(out));

    // A new instance's Mix reads the 1.0 it plays: setting it changes nothing.
    std::string full = dir.file("full.wav");
    ASSERT_EQ(0, render({"--set", "Mix=1"}, full).status);
    EXPECT_EQ(testsupport::readFileBytes(out), testsupport::readFileBytes(full));

    std::string byName = dir.file("name.wav"), byId = dir.file("id.wav"), bypassed = dir.file("bypass.wav");
    ASSERT_EQ(0, render({"--set", "Mix=0.5"}, byName).status);
    // Parameter id 2 is Mix, as the info listing shows, so setting it by name or by id must render
    // the same bytes.
    ASSERT_EQ(0, render({"--set", "2=0.5"}, byId).status);
    EXPECT_EQ(testsupport::readFileBytes(byName), testsupport::readFileBytes(byId));
    // Bypass wins over a Mix of 0.2: the samples come back unchanged even with 100-frame blocks.
    // Only the samples are compared here.
    ASSERT_EQ(0, render({"--set", "Mix=0.2", "--bypass", "--block", "100"}, bypassed).status);
    EXPECT_EQ(samples(stereoIn), samples(bypassed));

    // A mono instance at Mix 0.5 sounds like the left channel of a stereo
    // one fed with the same signal.
    std::string wide = dir.file("wide.wav"), narrow = dir.file("narrow.wav");
    // Without --mono the instance is stereo, so the mono file feeds both of its channels.
    ASSERT_EQ(0, run({"render", monoIn, wide, "--quiet", "--set", "Mix=0.5"}).status);
    ASSERT_EQ(0, run({"render", monoIn, narrow, "--quiet", "--mono", "--set", "Mix=0.5"}).status);
    int channels = 0;
    std::vector<float> w = samples(wide), n = samples(narrow, &channels);
    EXPECT_EQ(1, channels);
    // The stereo render holds twice the samples of the mono one, and each left-channel sample, at
    // an even index, must equal the mono sample at the same frame.
    ASSERT_EQ(w.size(), 2 * n.size());
    for (std::size_t i = 0; i < n.size(); ++i)
        ASSERT_EQ(w[2 * i], n[i]) << i;
}

TEST_F(StepcairnCommandLine, ProgressGoesToATerminalsErrorStreamUnlessQuiet) {
    // With a terminal error stream and no --quiet, progress is redrawn over a single line with
    // carriage returns and ends at 100% with one newline. With --quiet, or with a non-terminal
    // stream, nothing is printed.
    Result loud = run({"render", stereoIn, out}, true);
    ASSERT_EQ(0, loud.status) << loud.err;
    EXPECT_TRUE(loud.out.empty());
    EXPECT_EQ(1, lines(loud.err));
    EXPECT_NE(std::string::npos, loud.err.find("\rrendering " + out + ": 100%"));
    EXPECT_TRUE(run({"render", stereoIn, out, "--quiet"}, true).err.empty());
    EXPECT_TRUE(run({"render", stereoIn, out}, false).err.empty());
}

TEST_F(StepcairnCommandLine, ErrorsExitNonZeroWithOneLineAndNoFile) {
    std::string notChunk = dir.file("text.state");
    testsupport::writeFileBytes(notChunk, {'n', 'o', 't', ' ', 'a', ' ', 's', 't'});
    std::string wordChunk = dir.file("words.state");  // a word chunk that holds no state
    testsupport::writeFileWords(wordChunk, {6, 15, 0, 0, 26101977, 0});
    std::string missing = dir.file("missing.wav");

    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"render", missing, out}, 1},
        {{"render", stereoIn, out, "--load-state", notChunk}, 1},
        {{"render", stereoIn, out, "--load-state", wordChunk}, 1},
        {{"render", stereoIn, out, "--load-state", dir.file("none.state")}, 1},
        {{"render", stereoIn, out, "--load-state", wordChunk, "--save-state", dir.file("saved.state")}, 1},
        {{"render", stereoIn, out, "--preset", dir.file("none.zmS")}, 1},
        {{"render", stereoIn, out, "--preset", notChunk}, 1},
        {{"render", stereoIn, out, "--save-preset", ""}, 2},
        {{"render", stereoIn, out, "--set", "Nope=0.5"}, 2},
        {{"render", stereoIn, out, "--set", "116=0.5"}, 2},
        {{"render", stereoIn, out, "--set", "Mix=1.5"}, 2},
        {{"render", stereoIn, out, "--set", "Mix=half"}, 2},
        {{"render", stereoIn, out, "--set"}, 2},
        {{"render", stereoIn, out, "--midi", dir.file("none.mid")}, 1},
        {{"render", stereoIn, out, "--midi", notChunk}, 1},
        {{"render", stereoIn, out, "--event", "0:0x40:1:2"}, 2},
        {{"render", stereoIn, out, "--event"}, 2},
        {{"render", stereoIn, out, "--mono"}, 2},
        {{"render", stereoIn}, 2},
        {{"info", "--bypass"}, 2},
    };
    // Status 1 marks a failure while running: a missing or unreadable file, or content that does
    // not load. Status 2 marks a usage fault: a bad option, value or argument count. The listing
    // has 117 parameters, MasterBypass plus ids 0 to 115, so 116 is unknown. Every case must print
    // exactly one error line, nothing on the output stream, and never leave out.wav behind.
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        std::vector<std::string> args = c.args;
        // --quiet is appended so that the error line is the only text on the error stream.
        args.push_back("--quiet");
        Result r = run(args);
        EXPECT_EQ(c.status, r.status) << shown;
        EXPECT_EQ(1, lines(r.err)) << shown << r.err;
        EXPECT_TRUE(r.out.empty()) << shown;
        EXPECT_FALSE(testsupport::fileExists(out)) << shown;
    }
    // The run that loads a state that cannot be used and names --save-state must not write the
    // state file either.
    EXPECT_FALSE(testsupport::fileExists(dir.file("saved.state")));
}

TEST_F(StepcairnCommandLine, SavedStatesRenderAlikeAndProgramChangesSelectTheirSlots) {
    // States made on an instance of their own: Slice steps that replay the
    // recording of step 1 (silence in the first bar), and a state with those
    // in program slot 5.
    std::string lanes = dir.file("lanes.state"), slots = dir.file("slots.state");
    {
        // Row 0 of the Slice lane gets 2.0 in all 16 columns; the instance is then saved both as a
        // slot chunk and as host bytes.
        auto maker = testsupport::makeUniClient();
        for (unsigned long column = 0; column < 16; ++column)
            maker->engine.stepLists[ZMGridwarpEngine::kSlice].setValue(0, column, 2.0f);
        ZMChunk slot;
        ASSERT_TRUE(maker->save(slot, false));
        // The lambda captures maker by reference, so it reads whichever instance maker holds when
        // called. Swapping in other makes the second call write the state with slot 5 filled.
        const auto hostBytes = [&] {
            void* data = nullptr;
            const VstInt32 size = maker->getChunk(&data, false);
            const auto* begin = static_cast<const std::uint8_t*>(data);
            return std::vector<std::uint8_t>(begin, begin + size);
        };
        testsupport::writeFileBytes(lanes, hostBytes());

        auto other = testsupport::makeUniClient();
        other->programChanges = 1.0f;
        // The slots state carries programChanges at 1.0 and the saved Slice chunk in program slot
        // 5.
        ASSERT_TRUE(other->programList.storeWords(5, slot.getWords(), slot.getBlockWords()));
        maker.swap(other);
        testsupport::writeFileBytes(slots, hostBytes());
    }

    std::string first = dir.file("first.wav"), second = dir.file("second.wav"), saved = dir.file("saved.state");
    // Rendering lanes also saves the resulting state. Rendering again from that saved state must
    // give identical bytes, and the Slice steps must make the output differ from the input.
    Result r = render({"--load-state", lanes, "--save-state", saved}, first);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(samples(stereoIn), samples(first));
    r = render({"--load-state", saved}, second);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(testsupport::readFileBytes(first), testsupport::readFileBytes(second));

    // Slot 5 plays from the program change on; an empty slot changes nothing.
    std::string changed = dir.file("changed.wav"), empty = dir.file("empty.wav"), fromFile = dir.file("file.wav");
    // A program change on channel 1 to 5 at quarter 0 loads slot 5 and must match the lanes render
    // byte for byte. 0xC3 with 6 names an empty slot, and the input passes through.
    ASSERT_EQ(0, render({"--load-state", slots, "--event", "0:0xC0:5:0"}, changed).status);
    EXPECT_EQ(testsupport::readFileBytes(first), testsupport::readFileBytes(changed));
    ASSERT_EQ(0, render({"--load-state", slots, "--event", "0:0xC3:6:0"}, empty).status);
    EXPECT_EQ(samples(stereoIn), samples(empty));

    // The same program change from a Standard MIDI File.
    std::string midi = dir.file("change.mid");
    // A format 0 file with one track at 96 ticks per quarter; its track carries the same program
    // change as the --event run above.
    testsupport::writeFileBytes(midi, {'M', 'T', 'h', 'd', 0, 0, 0, 6,    0,    0, 0,    1,    0,    96,  'M',
                                       'T', 'r', 'k', 0,   0, 0, 7, 0x00, 0xC0, 5, 0x00, 0xFF, 0x2F, 0x00});
    ASSERT_EQ(0, render({"--load-state", slots, "--midi", midi}, fromFile).status);
    EXPECT_EQ(testsupport::readFileBytes(changed), testsupport::readFileBytes(fromFile));

    // A malformed file names its fault.
    testsupport::writeFileBytes(midi, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 2, 0, 1, 0, 96});
    // Only the header is present, with format 2. The MIDI error reaches the user with the
    // "stepcairn: " prefix, and the run exits 1.
    r = render({"--midi", midi}, dir.file("never.wav"));
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("stepcairn: MIDI file '" + midi + "': format 2 is not supported (only 0 and 1)\n", r.err);
}

TEST_F(StepcairnCommandLine, PresetFilesRenderWithTheirStateAndSaveAfterTheSettings) {
    // A preset and the same state as a host chunk, made on an instance of
    // their own: Slice steps that replay the recording of step 1.
    std::string preset = dir.file("Lanes.zmS"), state = dir.file("lanes.state");
    {
        auto maker = testsupport::makeUniClient();
        for (unsigned long column = 0; column < 16; ++column)
            maker->engine.stepLists[ZMGridwarpEngine::kSlice].setValue(0, column, 2.0f);
        // The same instance is saved as a preset file and as host chunk bytes, so both describe
        // one state.
        ASSERT_TRUE(maker->save(preset.data()));
        void* data = nullptr;
        const VstInt32 size = maker->getChunk(&data, false);
        const auto* begin = static_cast<const std::uint8_t*>(data);
        testsupport::writeFileBytes(state, std::vector<std::uint8_t>(begin, begin + size));
    }

    std::string fromPreset = dir.file("preset.wav"), fromState = dir.file("state.wav");
    std::string saved = dir.file("Saved.zmS");
    // Settings apply after the preset loads and before it is saved, so Saved.zmS holds Mix 0.25
    // together with the preset's Slice steps.
    Result r = render({"--preset", preset, "--set", "Mix=0.25", "--save-preset", saved}, fromPreset);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    ASSERT_EQ(0, render({"--load-state", state, "--set", "Mix=0.25"}, fromState).status);
    EXPECT_NE(samples(stereoIn), samples(fromPreset));
    // The preset run must match the state run with the same Mix byte for byte; saving the preset
    // printed nothing.
    EXPECT_EQ(testsupport::readFileBytes(fromState), testsupport::readFileBytes(fromPreset));

    // The saved preset holds the state after the settings.
    auto check = testsupport::makeUniClient();
    // The program name comes from the saved file's name without its extension, and parameter 2 is
    // Mix.
    ASSERT_EQ(1, check->load(saved.data()));
    EXPECT_FLOAT_EQ(0.25f, check->getParameter(2));
    EXPECT_EQ("Saved", check->programName);
    EXPECT_EQ(2.0f, check->engine.stepLists[ZMGridwarpEngine::kSlice].getValue(0, 3));

    // Failures name their cause in one line and leave no output.
    std::vector<std::uint32_t> newer = testsupport::readFileWords(preset);
    // Raising word 1 of the preset makes the loader refuse it as newer. That is reported with the
    // preset's path and exit status 1.
    newer[1] = 16;
    std::string future = dir.file("Future.zmS");
    testsupport::writeFileWords(future, newer);
    std::string never = dir.file("never.wav");
    r = render({"--preset", future}, never);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("stepcairn: the preset '" + future
                  + "' did not load: preset was written with a newer version of Stepcairn\n",
              r.err);
    // A preset path inside a folder that does not exist fails at write time with the system's
    // message, and the render output is not left behind.
    const std::string nowhere = dir.file("missing/Nowhere.zmS");
    r = render({"--save-preset", nowhere}, never);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("stepcairn: cannot write preset '" + nowhere + "': No such file or directory\n", r.err);
    EXPECT_FALSE(testsupport::fileExists(never));
}

TEST_F(StepcairnCommandLine, InfoListsTheDescriptionAndThe117Parameters) {
    Result r = run({"info"});
    ASSERT_EQ(0, r.status) << r.err;
    // The description must open the output. The columns are id, name, type and default. From the
    // instance line to the end there are 118 lines, so dropping the instance line leaves 117
    // parameters.
    EXPECT_EQ(0u, r.out.find("effect: com.orvaneaudio.aax.Stepcairn\n"));
    EXPECT_NE(std::string::npos, r.out.find("manufacturer: Orvane Audio\n"));
    EXPECT_NE(std::string::npos, r.out.find("component: mono, native 'HMRF', AudioSuite 'HMRA'\n"));
    EXPECT_NE(std::string::npos, r.out.find("component: stereo, native 'HSRF', AudioSuite 'HSRA'\n"));
    const std::string table = "instance: stereo, 117 parameters\n"
                              "MasterBypass\tMaster Bypass\tswitch\t0\n"
                              "0\tStartStop\tswitch\t0\n"
                              "1\tBypass\tswitch\t0\n"
                              "2\tMix\tfloat\t1\n"
                              "3\tMainRandom\tswitch\t0\n";
    const std::size_t at = r.out.find(table);
    ASSERT_NE(std::string::npos, at) << r.out;
    EXPECT_EQ(117, lines(r.out.substr(at)) - 1);
    EXPECT_NE(std::string::npos, r.out.find("10\tMixSlice\tfloat\t1\n"));
    // The motion starts the user slots are built with.
    EXPECT_NE(std::string::npos, r.out.find("115\tFX2U4P5\tfloat\t0.738\n"));
    // --mono changes the instance to mono but keeps the same parameter count.
    EXPECT_NE(std::string::npos, run({"info", "--mono"}).out.find("instance: mono, 117 parameters\n"));
}

namespace {

// A state of the plug-in that plays the demo's pattern.
std::string writePatternState(const std::string& path) {
    auto maker = testsupport::makeUniClient();
    // The tempo mode and every lane's steps come from HostDemoLoop, so a render with this state
    // plays the demo's pattern.
    EXPECT_TRUE(maker->setTempoMode(HostDemoLoop::kTempoMode));
    for (int lane = 0; lane < HostDemoLoop::kLanes; ++lane)
        for (int step = 0; step < HostDemoLoop::kSteps; ++step)
            maker->engine.stepLists[lane].setValue(0, static_cast<unsigned long>(step),
                                                   static_cast<float>(HostDemoLoop::kPattern[lane][step]));
    void* data = nullptr;
    const VstInt32 size = maker->getChunk(&data, false);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    // The state is written as the plug-in's host chunk bytes, the same form --load-state reads.
    testsupport::writeFileBytes(path, std::vector<std::uint8_t>(begin, begin + size));
    return path;
}

double rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float v : samples)
        sum += static_cast<double>(v) * v;
    // An empty vector returns 0 rather than dividing by zero.
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace

TEST_F(StepcairnCommandLine, DemoWritesTwoFilesAndPrintsTheirPaths) {
    const std::string folder = dir.file("build/demo");
    // The nested build/demo folder is not created by the test; the run must write both files there
    // and print their paths, one per line.
    Result r = run({"demo", "--out", folder});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string inPath = folder + "/demo-in.wav", outPath = folder + "/demo-out.wav";
    EXPECT_EQ(inPath + "\n" + outPath + "\n", r.out);
    ASSERT_TRUE(testsupport::fileExists(inPath));
    ASSERT_TRUE(testsupport::fileExists(outPath));
    int channels = 0;
    std::vector<float> in = samples(inPath), rendered = samples(outPath, &channels);
    EXPECT_EQ(2, channels);
    // A two-second tail in stereo at 44100 Hz adds 2 * 2 * 44100 = 176400 samples to the loop's.
    EXPECT_EQ(in.size() + 2 * 2 * 44100, rendered.size()) << "the loop and its two-second tail";
    EXPECT_TRUE(std::all_of(rendered.begin(), rendered.end(), [](float x) { return std::isfinite(x); }));
    // The level is the RMS ratio in decibels, 20 log10(out/in); a ratio of about 1.41 gives +3 dB,
    // the limit.
    const double level = 20.0 * std::log10(rms(rendered) / rms(in));
    EXPECT_LT(std::fabs(level), 3.0) << "the demo is as loud as its loop, within 3 dB: " << level << " dB";
}

// The demo through the program itself, twice in fresh processes, against the
// same pattern loaded as a state: the demo is that pattern, and every lane
// of it is heard.
TEST_F(StepcairnCommandLine, TheDemoPlaysItsPatternOnEveryLaneAndRepeatsInFreshProcesses) {
    const std::string first = dir.file("demo-a"), second = dir.file("demo-b");
    // Two fresh processes must write byte-identical outputs.
    ASSERT_EQ(0, runProgram({"demo", "--out", first, "--quiet"}));
    ASSERT_EQ(0, runProgram({"demo", "--out", second, "--quiet"}));
    const std::string demoIn = first + "/demo-in.wav", demoOut = first + "/demo-out.wav";
    EXPECT_FALSE(fileBytes(demoOut).empty());
    EXPECT_EQ(fileBytes(demoOut), fileBytes(second + "/demo-out.wav"));
    const std::vector<float> rendered = samples(demoOut);

    const std::string pattern = writePatternState(dir.file("pattern.state"));
    const char* levels[] = {"MixSlice", "MixLoop", "MixEnv", "MixFilter", "MixFX1", "MixFX2"};
    // k = -1 renders the demo input with the pattern state and no change, which must reproduce the
    // demo output exactly. k = 0 to 5 each zero one lane's mix level, and each must change the
    // result, showing that lane is heard. --tail 2 matches the demo's two-second tail.
    for (int k = -1; k < 6; ++k) {
        const std::string output = dir.file("lane" + std::to_string(k) + ".wav");
        std::vector<std::string> args = {"render", demoIn, output, "--tail", "2", "--quiet", "--load-state", pattern};
        if (k >= 0) {
            args.push_back("--set");
            args.push_back(std::string(levels[k]) + "=0");
        }
        ASSERT_EQ(0, runProgram(args)) << k;
        if (k < 0)
            EXPECT_EQ(rendered, samples(output));
        else
            EXPECT_NE(rendered, samples(output)) << levels[k];
    }
}

TEST_F(StepcairnCommandLine, AnIntegerOutputPastFullScaleTellsItsClippedSamples) {
    // A -6 dBFS tone through the demo's busy pattern: past full scale.
    std::vector<float> tone(2 * 4 * 44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 110.0 * static_cast<double>(i / 2) / 44100.0));
    const std::string pattern = writePatternState(dir.file("pattern.state"));
    struct Case {
        int format;
        bool warns;
    } cases[] = {{SF_FORMAT_WAV | SF_FORMAT_PCM_16, true}, {SF_FORMAT_WAV | SF_FORMAT_FLOAT, false}};
    for (const Case& c : cases) {
        const std::string in = dir.file("tone.wav"), rendered = dir.file("busy.wav");
        HostAudioFormat f{44100, 2, c.format, 0};
        HostAudioFileWriter w;
        std::string error;
        ASSERT_TRUE(w.open(in, f, &error) && w.write(tone.data(), 4 * 44100, &error) && w.commit(&error));
        // Both cases reuse the same file names, so each case overwrites the previous case's input
        // and output.
        Result r = run({"render", in, rendered, "--quiet", "--load-state", pattern, "--tail", "1"});
        ASSERT_EQ(0, r.status) << r.err;
        std::vector<float> out = samples(rendered);
        float peak = 0.0f;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        if (c.warns) {
            EXPECT_EQ(1, lines(r.err)) << r.err;
            // The warning is a single line that starts with the program's warning prefix and names
            // the clipped count, the output path and the peak above full scale.
            EXPECT_EQ(0u, r.err.find("stepcairn: warning: ")) << r.err;
            EXPECT_NE(std::string::npos, r.err.find(" samples clipped in '" + rendered + "' (peak +")) << r.err;
        } else {
            EXPECT_GT(peak, 1.0f) << "the float render keeps what passed full scale";
            EXPECT_TRUE(r.err.empty()) << r.err;
        }
    }
}

namespace {

float peakOf(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

}  // namespace

// The demo and each factory preset on the demo's loop with a two-second
// tail: every one is heard, none comes near full scale.
TEST_F(StepcairnCommandLine, TheDemoAndEveryFactoryPresetLeaveHeadroomOnTheDemoLoop) {
    const std::string folder = dir.file("demo");
    Result r = run({"demo", "--out", folder, "--quiet"});
    ASSERT_EQ(0, r.status) << r.err;
    // Writes the factory presets into the install folder so the renders below can load them by
    // path.
    const ZMFactoryPresetsResult content = ZODIRWriteFactoryContent();
    ASSERT_TRUE(content.ok) << content.error;
    std::vector<std::pair<std::string, std::string>> renders{{"the demo", folder + "/demo-out.wav"}};
    for (const char* name : kZMFactoryPresetNames) {
        const std::string output = dir.file(std::string(name) + ".wav");
        const std::string preset = env.folders.installFolder() + "Presets/Factory/" + name + ".zmS";
        r = run({"render", folder + "/demo-in.wav", output, "--preset", preset, "--tail", "2", "--quiet"});
        ASSERT_EQ(0, r.status) << r.err;
        renders.emplace_back(name, output);
    }
    // -0.5 dBFS is 10^(-0.5/20), about 0.944, and -12 dBFS is about 0.251. Each render's peak must
    // be at most the ceiling and above the floor.
    const float ceiling = std::pow(10.0f, -0.5f / 20.0f), floor = std::pow(10.0f, -12.0f / 20.0f);
    for (const auto& [name, path] : renders) {
        const float peak = peakOf(samples(path));
        EXPECT_LE(peak, ceiling) << name << " peaks at " << 20.0f * std::log10(peak) << " dBFS";
        EXPECT_GT(peak, floor) << name << " is barely heard";
    }
}

// Runs that change no setting leave the preferences file as it is (the
// first run writes it).
TEST_F(StepcairnCommandLine, RunsThatChangeNoSettingLeaveThePreferencesFileAlone) {
    // Path of the plug-in's preferences file in the test environment's store.
    const std::string prefs = env.folders.storeFile("com.orvaneaudio.Stepcairn");
    // The first run may create the file; only the runs after it are checked.
    ASSERT_EQ(0, runProgram({"render", stereoIn, out, "--quiet"}));
    const auto identity = [&prefs] {
        struct stat st {};
        EXPECT_EQ(0, ::stat(prefs.c_str(), &st)) << prefs;
        // Returns the inode and the modification time in nanoseconds: rewriting the file in place
        // changes the time, and replacing it changes the inode.
        return std::make_pair(st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
    };
    const auto before = identity();
    // A render that differs only by --tail, and an info run, must both leave the file's identity
    // unchanged.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", stereoIn, out, "--quiet", "--tail", "1"}, {"info"}}) {
        ASSERT_EQ(0, runProgram(args)) << args[0];
        EXPECT_EQ(before, identity()) << args[0] << " rewrote the preferences";
    }
}

}  // namespace stepcairncommandline_test
