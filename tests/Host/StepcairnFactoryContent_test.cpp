// The presets a fresh user gets: the first `stepcairn snapshot` writes
// "Default" and the "Factory" bank into the install folder below the user
// data folder, each of them renders with `--preset`, and later runs replace
// nothing.
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostDemoLoop.h"
#include "Host/HostRenderer.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Stepcairn/Plugin/UniClient/ZMFactoryPresets.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace stepcairnfactorycontent_test {
namespace {

using testsupport::ScopedUserFolders;

// The eight bank names in order. presetFiles adds ".zmS" to each one below Presets/Factory/, and
// with "Default" they make the nine files that the tests count.
const char* const kFactory[] = {"Broken Beat", "Half-Time Wash", "Gated Pump",          "Vowel Talk",
                                "Tape Stops",  "Crunch Grid",    "Double Time Stutter", "Dub Echoes"};

// The built binary and each argument are wrapped in single quotes, so names with spaces such as
// "Gated Pump" reach it as one argument. Output is discarded, and the result is std::system's
// status, so 0 means the program exited 0.
int runProgram(const std::vector<std::string>& args) {
    std::string command = "'" + std::string(STEPCAIRN_BINARY_DIR) + "/Host/stepcairn'";
    for (const auto& a : args)
        command += " '" + a + "'";
    command += " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// The nine preset files below an install folder, "Default" first.
std::vector<std::string> presetFiles(const std::string& install) {
    // "Default" is index 0, so renders[0] and presets[0] both refer to it.
    std::vector<std::string> files{install + "Presets/Default.zmS"};
    for (const char* name : kFactory)
        files.push_back(install + "Presets/Factory/" + name + ".zmS");
    return files;
}

// Every file below folder with its inode and modification time.
std::map<std::string, std::pair<ino_t, long long>> filesBelow(const std::string& folder) {
    std::map<std::string, std::pair<ino_t, long long>> found;
    // With the error_code overload, a missing folder gives an empty map instead of throwing, so
    // the count checks fail rather than abort.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        struct stat st {};
        // Recording the inode and nanosecond modification time makes a rewrite visible even when
        // the bytes come out the same.
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &st) == 0)
            found[entry.path().string()] = {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return found;
}

TEST(StepcairnFactoryContent, TheFirstSnapshotWritesNinePresetsThatRenderDifferently) {
    ScopedUserFolders folders;
    const std::string install = folders.installFolder();
    ASSERT_EQ(0, runProgram({"snapshot", "--out", folders.scratch() + "/a.png"}));
    for (const std::string& file : presetFiles(install))
        EXPECT_TRUE(testsupport::fileExists(file)) << file;
    // Exactly nine files means the snapshot wrote nothing beyond the presets.
    EXPECT_EQ(9u, filesBelow(install).size());

    // Two bars of the demo's drums through each preset in its own process
    // (a re-cut bar plays from the bar recorded before it).
    std::vector<float> loop = HostDemoLoop::synthesise(44100, 120.0);
    // The loop is kept as interleaved stereo: 176400 frames at 44100 Hz is 4 s, which is two 2 s
    // bars at 120 bpm, so 352800 floats.
    loop.resize(2 * 176400);
    const std::string in = folders.scratch() + "/in.wav";
    testsupport::writeAudio(in, HostAudioFormat{44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 176400}, loop);
    const std::vector<std::string> presets = presetFiles(install);
    std::vector<std::vector<float>> renders;
    for (const std::string& preset : presets) {
        const std::string out = folders.scratch() + "/out" + std::to_string(renders.size()) + ".wav";
        // Each preset renders in its own process, so no state from one render reaches the next.
        ASSERT_EQ(0, runProgram({"render", in, out, "--preset", preset, "--quiet"})) << preset;
        renders.push_back(testsupport::readAudio(out));
    }
    // Nine renders give 36 pairs, and two identical outputs fail with both preset paths named.
    for (std::size_t i = 0; i < renders.size(); ++i)
        for (std::size_t j = i + 1; j < renders.size(); ++j)
            EXPECT_NE(renders[i], renders[j]) << presets[i] << " renders as " << presets[j];

    // Later runs replace nothing, not even to restore a changed preset;
    // only a missing "Default" brings back what is missing.
    const std::string changed = install + "Presets/Factory/Gated Pump.zmS";
    // These junk bytes make a restored file show up both in its content and in its inode or time.
    testsupport::writeFileBytes(changed, {1, 2, 3, 4});
    const auto before = filesBelow(install);
    ASSERT_EQ(0, runProgram({"snapshot", "--out", folders.scratch() + "/b.png"}));
    // Map equality compares every path, inode and time, so any file the second snapshot rewrote or
    // added fails here.
    EXPECT_EQ(before, filesBelow(install));
    // Removing "Default" together with one bank preset shows that both come back, while the
    // changed file keeps its identity and its junk bytes.
    std::filesystem::remove(install + "Presets/Default.zmS");
    std::filesystem::remove(install + "Presets/Factory/Dub Echoes.zmS");
    ASSERT_EQ(0, runProgram({"snapshot", "--out", folders.scratch() + "/c.png"}));
    EXPECT_EQ(9u, filesBelow(install).size());
    EXPECT_EQ(before.at(changed), filesBelow(install).at(changed));
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4}), testsupport::readFileBytes(changed));
}

TEST(StepcairnFactoryContent, TheFactoryPresetsRenderTheDemoLoopAtOneLoudnessBelowFullScale) {
    // The demo's drum loop and its two seconds of tail, as `stepcairn render
    // demo-in.wav OUT --preset P --tail 2` renders them, through each preset
    // of the bank in turn, in this process.
    ScopedUserFolders folders;
    AAXHostCollection collection;
    ASSERT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions));
    constexpr int kRate = 44100;
    const std::vector<float> loop = HostDemoLoop::synthesise(kRate, HostDemoLoop::kTempo);
    const std::int64_t loopFrames = static_cast<std::int64_t>(loop.size() / 2);
    // The tail adds silent input after the loop, so sound that rings on after the loop ends is
    // counted in the loudness.
    const std::int64_t frames = loopFrames + static_cast<std::int64_t>(HostDemoLoop::kTailSeconds * kRate);
    HostRenderSettings settings;
    settings.tempo = HostDemoLoop::kTempo;
    std::vector<float> in[2], out[2];
    // Both buffer pairs hold one block, and each pass fills only the first n samples.
    for (auto* channels : {in, out})
        for (int c = 0; c < 2; ++c)
            channels[c].resize(static_cast<std::size_t>(settings.blockSize));
    std::vector<double> rmsDb;
    for (const char* name : kZMFactoryPresetNames) {
        SCOPED_TRACE(name);
        std::string error;
        auto instance = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
        ASSERT_TRUE(instance) << error;
        instance->setSampleRate(kRate);
        ASSERT_EQ(kAAXSuccess, instance->initialize());
        ZMUniClient& client = *dynamic_cast<ZODIRWrapperParameters&>(instance->effect()).client();
        // The files are written once, after the first instance exists and before the first load,
        // because rmsDb is empty only on the first pass.
        if (rmsDb.empty()) {
            ASSERT_TRUE(writeMissingFactoryPresets().ok);
        }
        std::string preset = folders.installFolder() + "Presets/Factory/" + name + ".zmS";
        ASSERT_EQ(1, client.load(preset.data()));

        HostRenderer renderer(*instance, settings);
        double squares = 0.0, peak = 0.0;
        for (std::int64_t done = 0; done < frames; done += settings.blockSize) {
            // The last block can be short. For example, if frames were 1000 with a 512 block, the
            // passes would take 512 and then 488.
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(settings.blockSize, frames - done));
            for (std::int32_t i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    in[c][static_cast<std::size_t>(i)] =
                        done + i < loopFrames ? loop[static_cast<std::size_t>(2 * (done + i) + c)] : 0.f;
            const float* inputs[2] = {in[0].data(), in[1].data()};
            float* outputs[2] = {out[0].data(), out[1].data()};
            renderer.renderBlock(inputs, 2, outputs, n, done);
            // idle() runs between blocks, as a host would call it between process calls.
            instance->idle();
            for (int c = 0; c < 2; ++c)
                for (std::int32_t i = 0; i < n; ++i) {
                    const double x = out[c][static_cast<std::size_t>(i)];
                    squares += x * x;
                    peak = std::max(peak, std::fabs(x));
                }
        }
        // This is the mean square over both channels (2*frames samples) as a power ratio, so a
        // mean square of 0.01 gives -20 dBFS.
        rmsDb.push_back(10.0 * std::log10(squares / static_cast<double>(2 * frames)));
        // A -0.5 dBFS limit means no output sample may exceed about 0.944 in magnitude.
        EXPECT_LE(20.0 * std::log10(peak), -0.5);
    }
    ASSERT_EQ(kZMFactoryPresetNames.size(), rmsDb.size());
    // All factory presets must sit within 3 dB of each other, and the message names the extremes.
    const auto [quietest, loudest] = std::minmax_element(rmsDb.begin(), rmsDb.end());
    EXPECT_LE(*loudest - *quietest, 3.0) << "quietest " << kZMFactoryPresetNames[quietest - rmsDb.begin()] << " "
                                         << *quietest << " dBFS, loudest "
                                         << kZMFactoryPresetNames[loudest - rmsDb.begin()] << " " << *loudest
                                         << " dBFS";
}

TEST(StepcairnFactoryContent, XdgDataHomeMovesTheInstallFolder) {
    ScopedUserFolders folders;
    const std::string data = folders.scratch() + "/data";
    // Pointing XDG_DATA_HOME at a scratch folder should move the install folder to the vendor and
    // product folders below it.
    folders.setVariable("XDG_DATA_HOME", data);
    ASSERT_EQ(0, runProgram({"snapshot", "--out", folders.scratch() + "/a.png"}));
    for (const std::string& file : presetFiles(data + "/Orvane Audio/Stepcairn/"))
        EXPECT_TRUE(testsupport::fileExists(file)) << file;
    // The default data home must never be created, so the presets went only below the variable's
    // folder.
    EXPECT_FALSE(std::filesystem::exists(folders.dataHome()));
}

}  // namespace

}  // namespace stepcairnfactorycontent_test
