// The audio thread and the main thread at work on one instance at once: the
// audio thread renders blocks (with MIDI program changes that load program
// slots on its own thread) while the main thread automates parameters, takes
// and sets the host chunk, changes the tempo mode, saves and loads preset
// files, steps through host programs and runs the editor's timer; and every
// host parameter set over and over against a steady run of blocks. Both
// sides run a fixed number of turns. Under the address sanitizer the output must
// stay finite and the final state consistent; under `make tsan` the same run
// must give no race report.
#include "tests/conformance/ConformanceRig.h"

#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

namespace {

using conformance::Rig;
using conformance::StereoBuffer;

constexpr int kMainTurns = 40;
constexpr int kMinBlocks = 400;
constexpr int kMaxBlocks = 200000;
constexpr std::int32_t kThreadBlock = 32;

// The handshake's wait without real time: a look is repeated once the audio
// thread has left its block (it does so at every block end, and at once when
// it sees the lock flag), so the wait neither sleeps nor gives up early.
void waitForBlockEnd(void* context) {
    auto* client = static_cast<ZMUniClient*>(context);
    while (client->inProcess.load())
        std::this_thread::yield();
}

TEST(Threads, AudioBlocksRunWhileTheMainThreadAutomatesSavesAndLoads) {
    Rig rig;
    auto instance = rig.start();
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    client.setLockSleep(&waitForBlockEnd, &client);
    conformance::patternAllLanes(client);

    // Program slots 0 to 2 hold states with other mixes, for the audio
    // thread's program changes.
    for (int slot = 0; slot < 3; ++slot) {
        client.setParameter(2, 0.2f + 0.3f * static_cast<float>(slot));
        ZMChunk state;
        ASSERT_TRUE(client.save(state, false));
        ASSERT_TRUE(client.programList.storeWords(slot, state.getWords(), state.getBlockWords()));
    }
    client.programChanges = 1.0f;

    // Two preset files, for file loads.
    const std::filesystem::path presets =
        std::filesystem::temp_directory_path()
        / ("stepcairn-threads-" + std::to_string(reinterpret_cast<std::uintptr_t>(&client)));
    std::filesystem::create_directories(presets);
    std::vector<std::string> presetPaths;
    for (int i = 0; i < 2; ++i) {
        client.setParameter(2, 0.4f + 0.4f * static_cast<float>(i));
        std::string path = (presets / ("Thread " + std::to_string(i) + ".zmS")).string();
        ASSERT_TRUE(client.save(path.data())) << path;
        presetPaths.push_back(path);
    }
    client.rescanBankManager();
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    ZMUniClientEditor* editor = client.getUniEditor();
    ASSERT_NE(nullptr, editor);

    std::vector<std::uint8_t> saved;
    ASSERT_EQ(kAAXSuccess, instance->getChunk(&saved));

    const StereoBuffer in = conformance::noiseBuffer(kThreadBlock, 99);
    std::atomic<bool> mainDone{false};
    std::atomic<long> badBlock{-1};
    int blocks = 0;
    std::thread audio([&] {
        StereoBuffer out(kThreadBlock);
        const float* inputs[] = {in.left.data(), in.right.data()};
        float* outputs[] = {out.left.data(), out.right.data()};
        AAXHostTransport& transport = instance->transport();
        while (blocks < kMaxBlocks && (blocks < kMinBlocks || !mainDone.load())) {
            transport.setQuarterPosition(blocks * kThreadBlock / 22050.0);
            if (blocks % 50 == 17)
                instance->midi().add(0, 0xC0, static_cast<std::uint8_t>((blocks / 50) % 3), 0);
            instance->process(inputs, outputs, kThreadBlock);
            if (badBlock.load() < 0 && conformance::firstBadSample(out, false) >= 0)
                badBlock.store(blocks);
            ++blocks;
        }
    });

    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int refusedChunks = 0;
    for (int turn = 0; turn < kMainTurns; ++turn) {
        for (const char* id : {"2", "10", "12", "16", "40"})
            instance->setParameter(id, unit(random));
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(kAAXSuccess, instance->getChunk(&bytes)) << "turn " << turn;
        if (instance->setChunk(turn % 2 ? bytes : saved) != kAAXSuccess)
            ++refusedChunks;
        EXPECT_TRUE(client.setTempoMode(static_cast<float>(turn % ZMGridwarpEngine::kNumTempoModes)))
            << "turn " << turn;
        EXPECT_EQ(1, client.load(presetPaths[static_cast<std::size_t>(turn) % presetPaths.size()].data()))
            << "turn " << turn;
        client.setProgram(turn % 3);
        char name[kVstStringBufferSize] = {};
        client.getProgramName(name);
        editor->onTimer();
        instance->idle();
    }
    mainDone.store(true);
    audio.join();

    EXPECT_EQ(0, refusedChunks);
    EXPECT_EQ(-1, badBlock.load()) << "first block with a sample that is not finite";
    // What the main thread left: every parameter in range, the state still
    // round-trips and the instance keeps rendering finite audio.
    for (int p = 0; p < ZMUniClient::kNumParams; ++p) {
        const float v = client.getParameter(p);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "parameter " << p << " = " << v;
    }
    std::vector<std::uint8_t> first, second;
    ASSERT_EQ(kAAXSuccess, instance->getChunk(&first));
    ASSERT_EQ(kAAXSuccess, instance->setChunk(first));
    ASSERT_EQ(kAAXSuccess, instance->getChunk(&second));
    EXPECT_EQ(first, second);
    const StereoBuffer noise = conformance::noiseBuffer(4096, 5);
    StereoBuffer out;
    conformance::Session(*instance).render(noise, out, {kThreadBlock});
    EXPECT_EQ(-1, conformance::firstBadSample(out, false));
    instance->closeEditor();
    std::filesystem::remove_all(presets);
}

TEST(Threads, ASecondThreadSetsEveryParameter500TimesWhileTheAudioThreadProcesses500BlocksOf32) {
    Rig rig;
    auto instance = rig.start();
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    conformance::patternAllLanes(client);
    std::vector<std::string> ids;
    for (const AAXHostParameter& parameter : instance->parameters())
        ids.push_back(parameter.id);
    ASSERT_FALSE(ids.empty());

    constexpr int kTurns = 500;
    const StereoBuffer in = conformance::noiseBuffer(kThreadBlock, 3);
    std::atomic<long> badBlock{-1};
    std::thread audio([&] {
        StereoBuffer out(kThreadBlock);
        const float* inputs[] = {in.left.data(), in.right.data()};
        float* outputs[] = {out.left.data(), out.right.data()};
        for (int block = 0; block < kTurns; ++block) {
            instance->transport().setQuarterPosition(block * kThreadBlock / 22050.0);
            instance->process(inputs, outputs, kThreadBlock);
            if (badBlock.load() < 0 && conformance::firstBadSample(out, false) >= 0)
                badBlock.store(block);
        }
    });
    for (int turn = 0; turn < kTurns; ++turn)
        for (std::size_t i = 0; i < ids.size(); ++i)
            instance->setParameter(ids[i], static_cast<double>((static_cast<std::size_t>(turn) + i) % 7) / 6.0);
    audio.join();

    EXPECT_EQ(-1, badBlock.load()) << "first block with a sample that is not finite";
    for (int p = 0; p < ZMUniClient::kNumParams; ++p) {
        const float v = client.getParameter(p);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "parameter " << p << " = " << v;
    }
}

}  // namespace
