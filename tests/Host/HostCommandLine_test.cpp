/*
 * Drives the command-line front end in-process against the fake gain plug-in and checks exit
 * status, standard output, standard error and the files each run leaves. `run` builds an argv,
 * calls `HostCommandLine::run` with string streams, and returns what came back. The `CommandLine`
 * fixture writes two deterministic noise files into a fresh temporary folder before each test.
 * Tests then compare output files byte for byte or sample for sample with their inputs. Usage
 * errors must exit with `kExitUsage` and failed work with `kExitFailed`. Each failure prints
 * exactly one prefixed line and leaves no output file.
 */
#include "Host/HostCommandLine.h"

#include "Host/HostAudioFile.h"
#include "Host/HostDemoLoop.h"
#include "Host/HostEditorScript.h"
#include "tests/support/FakeGainEffect.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exit status of one run, with the text it wrote to standard output and standard error.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// `argv[0]` is the program name and the test arguments follow it; their `c_str` pointers stay
// valid because `args` outlives the call. `errIsTerminal` defaults to false, so no progress line
// is drawn unless a test asks for one.
Result run(const std::vector<std::string>& args, bool errIsTerminal = false) {
    std::vector<const char*> argv{"stepcairn"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    int status = HostCommandLine::run(static_cast<int>(argv.size()), argv.data(), &FakeGain_GetEffectDescriptions, out,
                                      err, errIsTerminal);
    return {status, out.str(), err.str()};
}

// Counts newline characters only: "a\n" gives 1, and a message without its final newline gives 0.
int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Each test gets its own temporary folder holding the two inputs. `out` is only a path and is
// never created here, so a test can check whether a run wrote it.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The two inputs differ in channel count, sample rate and sample format, so a test can see
        // each of the three kept: stereo 32-bit float with 3000 frames at 44.1 kHz, and mono
        // 24-bit PCM with 2000 frames at 32 kHz.
        stereoIn = writeNoise("noise2.wav", 2, 3000, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        monoIn = writeNoise("noise1.wav", 1, 2000, 32000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        out = dir.file("out.wav");
    }

    // Fills the samples from a linear congruential generator seeded with 1234 plus the channel
    // count (1236 for stereo, 1235 for mono). Each file is the same on every run, and the two
    // files differ from each other.
    std::string writeNoise(const char* name, int channels, int frames, int rate, int format) {
        std::vector<float> data(static_cast<std::size_t>(channels * frames));
        std::uint32_t seed = 1234u + static_cast<std::uint32_t>(channels);
        for (auto& x : data) {
            // Unsigned arithmetic wraps modulo 2^32, which this generator step relies on.
            seed = seed * 1664525u + 1013904223u;
            // Read as signed 32-bit and divided by 2^31, the seed lands in [-1, 1); halving it
            // keeps every sample in [-0.5, 0.5).
            x = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f * 0.5f;
        }
        HostAudioFormat f{rate, channels, format, 0};
        HostAudioFileWriter w;
        std::string path = dir.file(name), error;
        // The `&&` chain writes only after a successful open and commits only after a successful
        // write. Any failure fails the test, but the path is still returned.
        EXPECT_TRUE(w.open(path, f, &error) && w.write(data.data(), frames, &error) && w.commit(&error));
        return path;
    }

    // The samples come back interleaved, which later tests rely on by indexing `2 * i`. When
    // `format` is given it receives the file's format, including its frame count.
    static std::vector<float> samples(const std::string& path, HostAudioFormat* format = nullptr) {
        return testsupport::readAudio(path, format);
    }

    // The paths come first, then `--quiet`, then the test's options. Every render is therefore
    // silent, and its options follow the positional arguments.
    Result render(std::vector<std::string> options, const std::string& input, const std::string& output) {
        std::vector<std::string> args{"render", input, output, "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }

    testsupport::TempDir dir;
    std::string stereoIn, monoIn, out;
};

}  // namespace

TEST_F(CommandLine, UsageErrorsExitTwoWithOneLineAndNoFile) {
    // The cases cover a missing or unknown command, unknown options, options missing values or
    // given bad ones, values out of range, options from another command, and files named twice.
    // The repeated files are `out` itself, `out` reached through "/./", the input, and one file
    // used for both saves.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"render"},
        {"render", stereoIn},
        {"render", stereoIn, out, "extra"},
        {"render", stereoIn, out, "--frob"},
        {"render", stereoIn, out, "--set"},
        {"render", stereoIn, out, "--set", "Gain"},
        {"render", stereoIn, out, "--set", "=0.5"},
        {"render", stereoIn, out, "--set", "Gain=1.5"},
        {"render", stereoIn, out, "--set", "Gain=-0.1"},
        {"render", stereoIn, out, "--set", "Gain=abc"},
        {"render", stereoIn, out, "--set", "Gain=0.5x"},
        {"render", stereoIn, out, "--set", "Gain=nan"},
        {"render", stereoIn, out, "--set", "Nope=0.5"},
        {"render", stereoIn, out, "--set", "00=0.5"},
        {"render", stereoIn, out, "--set", "gain=0.5"},
        {"render", stereoIn, out, "--tempo"},
        {"render", stereoIn, out, "--tempo", "0"},
        {"render", stereoIn, out, "--tempo", "fast"},
        {"render", stereoIn, out, "--block", "0"},
        {"render", stereoIn, out, "--block", "12x"},
        {"render", stereoIn, out, "--block", "100000"},
        {"render", stereoIn, out, "--tail", "-1"},
        {"render", stereoIn, out, "--start", "inf"},
        {"render", stereoIn, out, "--load-state"},
        {"render", stereoIn, out, "--preset", ""},
        {"render", stereoIn, out, "--save-preset", ""},
        {"info", "--preset", "x.zmS"},
        {"demo", "--save-preset", "x.zmS"},
        {"render", stereoIn, out, "--mono"},
        {"info", "--tempo", "120"},
        {"info", "extra"},
        {"demo", "--set", "Gain=1"},
        {"demo", "--out"},
        {"render", stereoIn, out, "--tempo", "1000"},
        {"render", stereoIn, out, "--save-state", out},
        {"render", stereoIn, out, "--load-state", dir.path() + "/./out.wav"},
        {"render", stereoIn, out, "--save-preset", stereoIn},
        {"render", stereoIn, out, "--save-state", dir.file("s.state"), "--save-preset", dir.file("s.state")},
        {"help", "bogus"},
        {"help", "render", "demo"},
        {"--version", "render"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        // Every case must exit with the usage code and print exactly one line that starts with the
        // prefix; `rfind(prefix, 0) == 0` is a starts-with test.
        Result r = run(args);
        EXPECT_EQ(HostCommandLine::kExitUsage, r.status) << shown;
        EXPECT_EQ(1, lines(r.err)) << shown << r.err;
        EXPECT_EQ(0u, r.err.rfind("stepcairn: ", 0)) << shown;
        // Finds the first argument that begins with "--". The error line must quote it; for "--set
        // Gain=1.5" it must contain "--set". The "--version render" case is left out of this
        // check.
        const auto option =
            std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.rfind("--", 0) == 0; });
        if (option != args.end() && *option != "--version") {
            EXPECT_NE(std::string::npos, r.err.find(*option)) << "the line names the option: " << r.err;
        }
        EXPECT_TRUE(r.out.empty()) << shown;
        // No case may create `out`, not even those whose own option names `out`.
        EXPECT_FALSE(testsupport::fileExists(out)) << shown;
    }
}

// These arguments parse but fail on reading or writing, so they must exit with `kExitFailed`,
// print one line containing the case's phrase, and leave no output.
TEST_F(CommandLine, FailedWorkExitsOneWithOneLineAndNoFile) {
    std::string notAudio = dir.file("text.wav");
    testsupport::writeFileBytes(notAudio, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    std::string empty = dir.file("empty.state");
    testsupport::writeFileBytes(empty, {});
    std::string odd = dir.file("odd.state");
    testsupport::writeFileBytes(odd, {1, 2, 3, 4, 5, 6});
    std::string wrongCount = dir.file("count.state");
    // Leading word 6 in a file of five words. The state saved in a later test has seven words led
    // by 7, so here the lead and the length disagree.
    testsupport::writeFileWords(wrongCount, {6, 15, 0, 0, 26101977});
    std::string wrongFormat = dir.file("format.state");
    // Leading word 5 agrees with its five words, unlike count.state, yet this file must still be
    // rejected as not a state file.
    testsupport::writeFileWords(wrongFormat, {5, 15, 0, 0, 26453978});
    std::string refused = dir.file("refused.state");  // a word chunk the plug-in does not take
    testsupport::writeFileWords(refused, {6, 15, 0, 0, 26101977, 0});

    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"render", dir.file("missing.wav"), out}, "missing.wav"},
        {{"render", notAudio, out}, "text.wav"},
        {{"render", stereoIn, dir.file("no/folder/out.wav")}, "out.wav"},
        {{"render", stereoIn, out, "--load-state", dir.file("none.state")}, "none.state"},
        {{"render", stereoIn, out, "--load-state", empty}, "is empty"},
        {{"render", stereoIn, out, "--load-state", odd}, "is not a state file"},
        {{"render", stereoIn, out, "--load-state", wrongCount}, "is not a state file"},
        {{"render", stereoIn, out, "--load-state", wrongFormat}, "is not a state file"},
        {{"render", stereoIn, out, "--load-state", refused}, "refused the state"},
        {{"render", stereoIn, out, "--save-state", dir.file("no/folder/s.state")}, "s.state"},
        {{"render", stereoIn, out, "--preset", dir.file("p.zmS")}, "no preset files to load"},
        {{"render", stereoIn, dir.path()}, "Is a directory"},
        {{"render", stereoIn, out, "--save-state", dir.path()}, "Is a directory"},
    };
    // `--quiet` is appended so the error line is the only thing on standard error.
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        Result r = run(args);
        EXPECT_EQ(HostCommandLine::kExitFailed, r.status) << c.says;
        EXPECT_EQ(1, lines(r.err)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
        EXPECT_FALSE(testsupport::fileExists(out)) << c.says;
    }
    // After every failure the folder holds exactly the files the test made, in this order, so no
    // temporary or partial file survives.
    EXPECT_EQ(std::vector<std::string>({"count.state", "empty.state", "format.state", "noise1.wav", "noise2.wav",
                                        "odd.state", "refused.state", "text.wav"}),
              dir.entries())
        << "no temporary file is left";

    // A save that fails after the render keeps the audio and says why.
    Result r = run({"render", stereoIn, out, "--quiet", "--save-preset", dir.file("p.zmS")});
    // Here the render itself succeeds and only the preset save fails. The exit status is failure,
    // but `out` exists and equals the input because the fake's default gain is 1.
    EXPECT_EQ(HostCommandLine::kExitFailed, r.status);
    EXPECT_EQ("stepcairn: the plug-in has no preset files to save '" + dir.file("p.zmS") + "' as\n", r.err);
    EXPECT_EQ(testsupport::readFileBytes(stereoIn), testsupport::readFileBytes(out));
}

// Covers four paths: the default render, a parameter set by its name or by its id "0", halving,
// and `--bypass`, which ignores the gain set with it.
TEST_F(CommandLine, RendersKeepFormatAndMatchTheirEquivalents) {
    // Default: the fake's gain is 1, so the output equals the input bit for bit.
    ASSERT_EQ(0, render({}, stereoIn, out).status);
    EXPECT_EQ(testsupport::readFileBytes(stereoIn), testsupport::readFileBytes(out));

    std::string byName = dir.file("name.wav"), byId = dir.file("id.wav"), bypassed = dir.file("bypass.wav");
    ASSERT_EQ(0, render({"--set", "Gain=0.5"}, stereoIn, byName).status);
    ASSERT_EQ(0, render({"--set", "0=0.5"}, stereoIn, byId).status);
    EXPECT_EQ(testsupport::readFileBytes(byName), testsupport::readFileBytes(byId));
    std::vector<float> in = samples(stereoIn), half = samples(byName);
    ASSERT_EQ(in.size(), half.size());
    // Halving a float is exact for samples in this range, so `==` is used here.
    EXPECT_EQ(0.5f * in[17], half[17]);
    ASSERT_EQ(0, render({"--set", "Gain=0.5", "--bypass"}, stereoIn, bypassed).status);
    EXPECT_EQ(in, samples(bypassed));

    // A mono 24-bit file at 32 kHz: a stereo instance writes two equal
    // channels, a mono one a single channel; rate and format stay.
    HostAudioFormat f;
    // A 0.5 s tail at 32000 Hz adds 16000 frames to the input's 2000, giving 18000.
    ASSERT_EQ(0, render({"--tail", "0.5"}, monoIn, out).status);
    std::vector<float> mono = samples(monoIn), wide = samples(out, &f);
    EXPECT_EQ(2, f.channels);
    EXPECT_EQ(32000, f.sampleRate);
    EXPECT_EQ(SF_FORMAT_WAV | SF_FORMAT_PCM_24, f.format);
    EXPECT_EQ(2000 + 16000, f.frames);
    // Interleaved stereo puts frame i at indices 2i and 2i+1; both must equal mono sample i.
    for (std::size_t i = 0; i < mono.size(); ++i)
        ASSERT_TRUE(wide[2 * i] == mono[i] && wide[2 * i + 1] == mono[i]) << i;
    // `--mono` picks the mono instance and writes one channel. With no `--tail`, the output has
    // exactly the input's frame count.
    ASSERT_EQ(0, render({"--mono"}, monoIn, out).status);
    EXPECT_EQ(mono, samples(out, &f));
    EXPECT_EQ(1, f.channels);
}

TEST_F(CommandLine, QuietPrintsNothingAndProgressIsOneLine) {
    Result quiet = render({}, stereoIn, out);
    EXPECT_EQ(0, quiet.status);
    EXPECT_TRUE(quiet.out.empty());
    EXPECT_TRUE(quiet.err.empty());
    // At a 64-frame block size, 3000 frames take 47 blocks. The progress must still add only one
    // newline and end by showing 100%.
    Result loud = run({"render", stereoIn, out, "--block", "64"}, true);
    EXPECT_EQ(0, loud.status);
    EXPECT_TRUE(loud.out.empty());
    EXPECT_EQ(1, lines(loud.err));
    EXPECT_NE(std::string::npos, loud.err.find("100%"));
}

TEST_F(CommandLine, StateSavesAndLoadsBeforeTheSettings) {
    std::string state = dir.file("s.state"), first = dir.file("first.wav"), second = dir.file("second.wav");
    // Saves the state after gain 0.25 and invert on. The file must hold seven 32-bit words, the
    // first being 7, and loading it must reproduce the first render's bytes.
    ASSERT_EQ(0, render({"--set", "Gain=0.25", "--set", "Invert=1", "--save-state", state}, stereoIn, first).status);
    std::vector<std::uint32_t> words = testsupport::readFileWords(state);
    ASSERT_EQ(7u, words.size());
    EXPECT_EQ(7u, words[0]);
    ASSERT_EQ(0, render({"--load-state", state}, stereoIn, second).status);
    EXPECT_EQ(testsupport::readFileBytes(first), testsupport::readFileBytes(second));

    // The settings come after the state.
    ASSERT_EQ(0, render({"--set", "Invert=0", "--load-state", state}, stereoIn, second).status);
    std::vector<float> in = samples(stereoIn), o = samples(second);
    EXPECT_EQ(0.25f * in[5], o[5]);
}

TEST_F(CommandLine, InfoListsTheDescriptionAndEveryParameter) {
    // The parameter lines are tab-separated: id, name, type and default. The default instance is
    // stereo, and `--mono` switches it.
    Result r = run({"info"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(r.err.empty());
    EXPECT_EQ(0u, r.out.find("effect: test.maker.aax.FakeGain\n"));
    EXPECT_NE(std::string::npos, r.out.find("component: mono, native 'FGMN', AudioSuite 'FGMA'\n"));
    EXPECT_NE(std::string::npos, r.out.find("component: stereo, native 'FGSN', AudioSuite 'FGSA'\n"));
    EXPECT_NE(std::string::npos, r.out.find("instance: stereo, 3 parameters\n"
                                            "MasterBypass\tMaster Bypass\tswitch\t0\n"
                                            "0\tGain\tfloat\t1\n"
                                            "1\tInvert\tswitch\t0\n"));
    Result mono = run({"info", "--mono"});
    EXPECT_NE(std::string::npos, mono.out.find("instance: mono, 3 parameters\n"));
    // `--help` and `help` print the same text; the version line starts with the program name and
    // major version 1.
    Result help = run({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.find("usage: stepcairn info"));
    EXPECT_EQ(help.out, run({"help"}).out);
    Result version = run({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(0u, version.out.find("stepcairn 1."));
}

TEST_F(CommandLine, DemoWritesTheLoopAndItsRender) {
    // The nested folder does not exist beforehand, so `demo --out` must create it. The two paths
    // are printed in order, input first.
    std::string folder = dir.file("demo/nested");
    Result r = run({"demo", "--out", folder, "--quiet"});
    ASSERT_EQ(0, r.status) << r.err;
    std::string inPath = folder + "/demo-in.wav", outPath = folder + "/demo-out.wav";
    EXPECT_EQ(inPath + "\n" + outPath + "\n", r.out);
    HostAudioFormat f;
    std::vector<float> loop = samples(inPath, &f);
    EXPECT_EQ(44100, f.sampleRate);
    EXPECT_EQ(2, f.channels);
    // Four bars of four beats at 120 BPM is 16 × 0.5 s = 8 s, which at 44100 Hz is 352800 frames.
    EXPECT_EQ(8 * 44100, f.frames) << "four bars of 4/4 at 120 BPM";
    float peak = 0.0f;
    for (float v : loop)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(HostDemoLoop::kPeak, peak, 1e-6f);
    // The loop must equal a fresh `synthesise` call with the same rate and tempo, so it is
    // identical on every run.
    EXPECT_EQ(loop, HostDemoLoop::synthesise(44100, 120.0)) << "the same loop every run";
    std::vector<float> rendered = samples(outPath);
    // The two-second tail adds 2 × 44100 frames × 2 channels = 176400 samples after the loop.
    ASSERT_EQ(loop.size() + 2 * 44100 * 2, rendered.size()) << "the loop and two seconds of tail";
    EXPECT_TRUE(std::equal(loop.begin(), loop.end(), rendered.begin())) << "the fake passes the loop unchanged";
}

namespace {

// The help text of one option: its head line and the lines indented below it.
std::string optionHelp(const std::string& help, const std::string& head) {
    // Matches a head line indented by exactly two spaces and followed directly by a newline; if
    // there is no such line, the result is empty.
    const std::size_t at = help.find("\n  " + head + "\n");
    if (at == std::string::npos)
        return {};
    // The block ends where the next option head ("\n  -") begins. The substring runs from after
    // the first newline through that closing newline, or to the end of the text when no option
    // follows.
    const std::size_t end = help.find("\n  -", at + 1);
    return help.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

TEST(CommandLineHelp, SaysWhatEachCommandDoesInItsOwnWords) {
    // Every script line the parser knows is listed with its arguments.
    const std::string snapshot = run({"help", "snapshot"}).out;
    // Each name must be followed by a space, so a command listed without its arguments fails the
    // check.
    for (const std::string& name : editorScriptCommandNames())
        EXPECT_NE(std::string::npos, snapshot.find("\n  " + name + " ")) << name << " is missing:\n" << snapshot;

    // An option shared by several commands speaks of its own command only.
    struct Case {
        const char* command;
        const char* option;
        std::vector<const char*> foreign;
    } cases[] = {
        {"render", "--save-state FILE", {"window", "script", "picture"}},
        {"edit", "--save-state FILE", {"render", "script", "picture"}},
        {"snapshot", "--save-state FILE", {"render", "window"}},
        {"info", "--mono", {"IN", "OUT"}},
    };
    for (const Case& c : cases) {
        // Cuts the option's block out of that command's help; an empty block fails the test before
        // the foreign words are checked.
        const std::string text = optionHelp(run({"help", c.command}).out, c.option);
        ASSERT_FALSE(text.empty()) << c.command;
        for (const char* word : c.foreign)
            EXPECT_EQ(std::string::npos, text.find(word)) << c.command << ": " << text;
    }

    // The option snapshot cannot run without is shown first and unbracketed.
    EXPECT_EQ(0u, snapshot.find("usage: stepcairn snapshot --out FILE.png [")) << snapshot;

    // Below the usage lines every help text fits an 80-column terminal.
    for (const char* command : {"", "info", "render", "demo", "edit", "snapshot"}) {
        const std::string help =
            run(*command ? std::vector<std::string>{"help", command} : std::vector<std::string>{"help"}).out;
        // Measuring starts after the first blank line, so the usage lines above it are exempt from
        // the 80-column limit.
        std::size_t start = help.find("\n\n") + 2;
        while (start < help.size()) {
            const std::size_t end = help.find('\n', start);
            const std::string line = help.substr(start, end - start);
            EXPECT_LE(line.size(), 80u) << "help " << command << ": " << line;
            start = end + 1;
        }
    }

    // The overview's summaries start in one column.
    const std::string overview = run({"help"}).out;
    std::size_t at = overview.find("commands:\n");
    ASSERT_NE(std::string::npos, at);
    std::set<std::size_t> columns;
    // Adding 10 skips "commands:\n", and the loop stops at the first blank line. On each line the
    // summary column is the first non-space after the first space found from index 2. For "  info
    // Lists…" the search finds the space after "info" and returns the column of "Lists".
    for (at += 10; at < overview.size() && overview[at] != '\n';) {
        const std::size_t end = overview.find('\n', at);
        const std::string line = overview.substr(at, end - at);
        columns.insert(line.find_first_not_of(' ', line.find(' ', 2)));
        at = end + 1;
    }
    // All the summary columns must coincide, so the set must hold exactly one value.
    EXPECT_EQ(1u, columns.size()) << overview;
}
