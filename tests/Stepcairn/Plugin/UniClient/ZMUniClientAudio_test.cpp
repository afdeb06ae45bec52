#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

namespace zmuniclientaudio_test {
using testsupport::BlockBuffers;
using testsupport::BlockProbe;
using testsupport::hostTime;
using testsupport::makeUniClient;

namespace {

// A tempo client that counts its notices and notes what it saw of the
// instance at the tempo notice.
class TempoProbe : public ZMEffect {
public:
    explicit TempoProbe(ZMUniClient& client) : ZMEffect(0, 0, client.systemInfo, nullptr), client(client) {
        client.tempoClients.addClient(this);
    }
    ~TempoProbe() override { client.tempoClients.removeClient(this); }
    void onBPMChange() override {
        ++bpmNotices;
        seenStep = client.systemInfo.samplesPerStep;
        seenRing = client.engine.sliceRingSize;
    }
    void onSRATEChange() override { ++rateNotices; }

    ZMUniClient& client;
    int bpmNotices = 0;
    int rateNotices = 0;
    double seenStep = 0.0;
    int seenRing = 0;
};

// One instance with a scripted host time; the main mixer in "Dry + Wet" at
// mix 1, so that processed samples come out at twice the input and samples
// that pass dry at the input.
struct AudioTest : ::testing::Test {
    void SetUp() override {
        client = makeUniClient();
        time = hostTime(120.0, 0.0, true);
        env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    }
    void doubleWhenProcessed() {
        client->mainMixer.setMode(2);
        client->mainMixer.jumpToTargets();
    }
    // An event that applies nothing (all notes off), tagged in its first
    // data byte.
    void queue(int offset, int tag) { client->eventQueue.addEvent(ZMUserEvent(offset, kZMMidiAllNotesOff, tag, 1)); }

    testsupport::UniClientEnvironment env;
    testsupport::UniClientPtr client;
    VstTimeInfo time{};
};

// Samples [from, to) of the result equal factor x the input (the left
// channel only when bothChannels is false).
void expectScaled(const BlockBuffers& b, int from, int to, float factor, bool bothChannels = true) {
    for (int i = from; i < to; ++i) {
        ASSERT_EQ(factor * b.dryL[i], b.left()[i]) << i;
        if (bothChannels) {
            ASSERT_EQ(factor * b.dryR[i], b.right()[i]) << i;
        }
    }
}

void expectInputUntouched(const BlockBuffers& b) {
    if (b.inPlace)
        return;
    EXPECT_EQ(b.dryL, b.inL);
    EXPECT_EQ(b.dryR, b.inR);
}

}  // namespace

TEST_F(AudioTest, HostTempoIsFollowedWithinItsRangeAndOnlyWhenItChanges) {
    TempoProbe probe(*client);
    BlockBuffers block(64);
    struct Case {
        double tempo;
        double expected;
        int notices;
    };
    const Case cases[] = {{44.9, 120.0, 0},  {500.0, 120.0, 0}, {45.0, 45.0, 1},  {45.0, 45.0, 1},
                          {499.9, 499.9, 2}, {NAN, 499.9, 2},   {120.0, 120.0, 3}};
    for (const Case& c : cases) {
        time.tempo = c.tempo;
        block.process(*client);
        EXPECT_EQ(c.expected, client->systemInfo.tempo) << c.tempo;
        EXPECT_EQ(c.notices, probe.bpmNotices) << c.tempo;
    }
    // The tempo change at 45 BPM: step length before the clients, the step
    // buffers after them.
    time.tempo = 45.0;
    const int ringBefore = client->engine.sliceRingSize;
    block.process(*client);
    const double step = static_cast<double>(static_cast<float>(44100.0 * 60.0 / 45.0));
    EXPECT_EQ(step, client->systemInfo.samplesPerStep);
    EXPECT_EQ(step, probe.seenStep);
    EXPECT_EQ(ringBefore, probe.seenRing);
    EXPECT_EQ(16 * static_cast<int>(step) + 8, client->engine.sliceRingSize);
    EXPECT_EQ(0, probe.rateNotices);
    for (const auto& request : env.host.requestsOf(audioMasterGetTime))
        EXPECT_EQ(7682, request.value);
}

TEST_F(AudioTest, TheStretchBeforePositionZeroPassesDry) {
    // 120 BPM at 44100 Hz: 22050 samples per quarter note.
    struct Case {
        double position;
        int dry;
        bool inPlace;
    };
    const Case cases[] = {{-0.5, 512, false}, {-0.5, 512, true}, {-0.01, 220, false},
                          {-0.01, 220, true}, {0.0, 0, false},   {-512.0 / 22050.0, 512, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        doubleWhenProcessed();
        BlockProbe probe(*client);
        time.ppqPos = c.position;
        BlockBuffers block(512, c.inPlace);
        block.process(*client);
        expectScaled(block, 0, c.dry, 1.0f);
        expectScaled(block, c.dry, 512, 2.0f);
        expectInputUntouched(block);
        if (c.dry == 512) {
            EXPECT_TRUE(probe.pieces.empty());
        } else {
            ASSERT_EQ(1u, probe.pieces.size());
            EXPECT_EQ(512 - c.dry, probe.pieces[0].samples);
            EXPECT_EQ(0.0, probe.pieces[0].position);
        }
        EXPECT_FALSE(client->inProcess.load());
    }
}

TEST_F(AudioTest, EventsInThePreRollStretchComeDueAtPositionZero) {
    time.ppqPos = -0.01;  // 220 samples before 0
    queue(100, 1);        // in the stretch
    queue(300, 2);        // 80 samples after 0
    BlockProbe probe(*client);
    BlockBuffers block(512);
    block.process(*client);
    EXPECT_EQ((std::vector<int>{80, 212}), probe.pieceSizes());
    ASSERT_EQ(2u, probe.events.size());
    EXPECT_EQ((std::vector<std::size_t>{0, 1}), probe.piecesBeforeEvent);

    // A block wholly before 0 brings the events that much nearer too.
    probe.clear();
    time.ppqPos = -0.5;
    queue(600, 3);
    block.process(*client);
    EXPECT_TRUE(probe.events.empty());
    ASSERT_EQ(1u, client->eventQueue.size());
    EXPECT_EQ(88, client->eventQueue.front().delay);
}

TEST_F(AudioTest, ALockedBlockPassesDryAndLeavesQueueAndPositionAlone) {
    doubleWhenProcessed();
    client->systemInfo.ppqPos = 3.0;
    time.ppqPos = 7.0;
    queue(10, 1);
    BlockProbe probe(*client);
    ASSERT_TRUE(client->lockAudio());
    for (bool inPlace : {false, true}) {
        BlockBuffers block(256, inPlace);
        block.process(*client);
        expectScaled(block, 0, 256, 1.0f);
        expectInputUntouched(block);
    }
    EXPECT_TRUE(probe.pieces.empty());
    EXPECT_EQ(3.0, client->systemInfo.ppqPos);
    ASSERT_EQ(1u, client->eventQueue.size());
    EXPECT_EQ(10, client->eventQueue.front().delay);
    EXPECT_FALSE(env.host.saw(audioMasterGetTime));
    client->unlockAudio();

    BlockBuffers block(256);
    block.process(*client);
    expectScaled(block, 0, 256, 2.0f);
    EXPECT_DOUBLE_EQ(7.0 + 10.0 / 22050.0, client->systemInfo.ppqPos);
}

TEST_F(AudioTest, TheMainThreadWaitsForABlockThatPassedTheLockTestLate) {
    // The audio thread is held between raising the in-process flag and
    // reading the lock flag; the main thread raises the lock meanwhile. It
    // must wait, and the block must then see the lock and pass dry.
    doubleWhenProcessed();
    BlockProbe probe(*client);
    std::atomic<bool> audioHeld{false}, lockRaised{false}, blockDone{false};
    probe.onHandshake = [&] {
        audioHeld = true;
        while (!lockRaised)
            std::this_thread::yield();
    };
    struct Wait {
        std::atomic<bool>* lockRaised;
        std::atomic<bool>* blockDone;
        int sleeps;
    };
    Wait wait{&lockRaised, &blockDone, 0};
    client->setLockSleep(
        [](void* context) {
            auto* w = static_cast<Wait*>(context);
            ++w->sleeps;
            *w->lockRaised = true;  // the lock flag is up: let the block go on
            while (!*w->blockDone)
                std::this_thread::yield();
        },
        &wait);

    BlockBuffers block(128);
    std::thread audio([&] {
        block.process(*client);
        blockDone = true;
    });
    while (!audioHeld)
        std::this_thread::yield();
    const bool locked = client->lockAudio();
    audio.join();

    EXPECT_TRUE(locked);
    EXPECT_EQ(1, wait.sleeps);  // it found the block in process and waited
    EXPECT_TRUE(probe.pieces.empty());
    expectScaled(block, 0, 128, 1.0f);
    EXPECT_FALSE(client->inProcess.load());
    client->unlockAudio();
}

TEST_F(AudioTest, NestedLocksHoldUntilTheOutermostUnlock) {
    ASSERT_TRUE(client->lockAudio());
    {
        ZMUniClient::AudioLock inner(*client);
        EXPECT_TRUE(inner.isHeld());
    }
    EXPECT_TRUE(client->lockFlag.load());
    client->unlockAudio();
    EXPECT_FALSE(client->lockFlag.load());
}

TEST_F(AudioTest, EventsCutTheBlockIntoPieces) {
    struct Case {
        std::vector<int> offsets;
        std::vector<int> pieces;
        std::vector<std::size_t> before;
        int left;
    };
    const Case cases[] = {
        {{}, {512}, {}, -1},
        {{100}, {100, 412}, {1}, -1},
        {{0}, {512}, {0}, -1},
        {{100, 100}, {100, 412}, {1, 1}, -1},
        {{100, 300, 511}, {100, 200, 211, 1}, {1, 2, 3}, -1},
        {{100, 600}, {100, 412}, {1}, 88},
    };
    for (const Case& c : cases) {
        client->eventQueue.clear();
        BlockProbe probe(*client);
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            queue(c.offsets[i], static_cast<int>(i));
        BlockBuffers block(512);
        block.process(*client);
        EXPECT_EQ(c.pieces, probe.pieceSizes());
        EXPECT_EQ(c.before, probe.piecesBeforeEvent);
        for (std::size_t i = 0; i < probe.events.size(); ++i)
            EXPECT_EQ(static_cast<int>(i), probe.events[i].data1);
        if (c.left < 0) {
            EXPECT_TRUE(client->eventQueue.empty());
        } else {
            ASSERT_EQ(1u, client->eventQueue.size());
            EXPECT_EQ(c.left, client->eventQueue.front().delay);
        }
        expectScaled(block, 0, 512, 1.0f);  // Linear at mix 1 with every lane off: unchanged
    }
}

TEST_F(AudioTest, OutputsAndPositionAdvanceOnlyWhileSamplesRemain) {
    time.ppqPos = 2.0;
    doubleWhenProcessed();
    queue(100, 1);
    BlockProbe probe(*client);
    BlockBuffers block(512);
    block.process(*client);
    ASSERT_EQ(2u, probe.pieces.size());
    EXPECT_EQ(2.0, probe.pieces[0].position);
    EXPECT_DOUBLE_EQ(2.0 + 100.0 / 22050.0, probe.pieces[1].position);
    EXPECT_DOUBLE_EQ(2.0 + 100.0 / 22050.0, client->systemInfo.ppqPos);  // not moved past the last piece
    expectScaled(block, 0, 512, 2.0f);
}

TEST_F(AudioTest, TheRightOutputIsCopiedOnlyFromARightInput) {
    doubleWhenProcessed();
    BlockBuffers block(64);
    block.inputs[1] = nullptr;
    block.process(*client);
    expectScaled(block, 0, 64, 2.0f, false);  // left processed from the input
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(2.0f * BlockBuffers::kMarker, block.outR[i]) << i;
}

TEST_F(AudioTest, ALongerBlockGrowsAllFourBuffersAndRunsInOneCall) {
    BlockProbe probe(*client);
    BlockBuffers block(2048);
    block.process(*client);
    EXPECT_EQ((std::vector<int>{2048}), probe.pieceSizes());
    EXPECT_EQ(2048, client->getBlockSize());
    for (const ZMArray<float>* buffer :
         {&client->workBufferLeft, &client->workBufferRight, &client->engine.workLeft, &client->engine.workRight})
        EXPECT_EQ(2048u, buffer->size());
    expectScaled(block, 0, 2048, 1.0f);
}

TEST_F(AudioTest, HostTransportFadesTheLanesWithHostSync) {
    BlockBuffers block(256);
    ZMGridwarpEngine& engine = client->engine;
    block.process(*client);  // playing
    EXPECT_EQ(1.0f, client->systemInfo.isPlaying);

    // Stop: the first stopped block fades out; where the fade-out ends, 32
    // samples on in the same block, the lanes fade in again (however the
    // host cuts its blocks).
    time.flags = 0;
    BlockProbe probe(*client);
    block.process(*client);
    ASSERT_EQ(2u, probe.pieces.size());
    EXPECT_TRUE(probe.pieces[0].lanesBypassed);
    EXPECT_EQ(32, probe.pieces[0].samples);
    EXPECT_EQ(0.0f, probe.pieces[0].playing);
    EXPECT_FALSE(probe.pieces[1].lanesBypassed);
    EXPECT_EQ(224, probe.pieces[1].samples);
    block.process(*client);
    EXPECT_FALSE(probe.pieces[2].lanesBypassed);

    // Start: a new step at the next piece, lanes faded in.
    engine.lastStep = 5;
    engine.doFadeOut();
    time.flags = kVstTransportPlaying;
    block.process(*client);
    EXPECT_EQ(-1, probe.pieces[3].lastStep);
    EXPECT_FALSE(probe.pieces[3].lanesBypassed);
    EXPECT_EQ(1.0f, probe.pieces[3].playing);

    // Without host sync the transport leaves the lanes alone.
    client->hostSync = 0.0f;
    time.flags = 0;
    block.process(*client);
    EXPECT_FALSE(probe.pieces.back().lanesBypassed);
}

TEST_F(AudioTest, NoTimeInformationKeepsTempoPositionAndPlaying) {
    env.host.answers.erase(audioMasterGetTime);
    client->systemInfo.ppqPos = 1.5;
    client->systemInfo.isPlaying = 1.0f;
    BlockProbe probe(*client);
    BlockBuffers block(64);
    block.process(*client);
    ASSERT_EQ(1u, probe.pieces.size());
    EXPECT_EQ(1.5, probe.pieces[0].position);
    EXPECT_EQ(1.0f, probe.pieces[0].playing);
    EXPECT_EQ(120.0, client->systemInfo.tempo);
}

TEST_F(AudioTest, TheInternalClockAdvancesByTheProcessedSamples) {
    client->hostSync = 0.0f;
    time.ppqPos = 9.0;  // the host's position does not count
    BlockProbe probe(*client);
    client->setParameter(0, 1.0f);
    BlockBuffers block(512);
    queue(200, 1);
    block.process(*client);
    EXPECT_TRUE(client->clockRunning);
    EXPECT_EQ(1.0 / 22050.0, client->clockIncrement);
    EXPECT_DOUBLE_EQ(512.0 / 22050.0, client->clockPosition);
    ASSERT_EQ(2u, probe.pieces.size());
    EXPECT_EQ(0.0, probe.pieces[0].position);
    EXPECT_DOUBLE_EQ(200.0 / 22050.0, probe.pieces[1].position);
    EXPECT_EQ(1.0f, probe.pieces[1].playing);

    // Stopped, the clock stays where it stopped and nothing plays.
    client->setParameter(0, 0.0f);
    block.process(*client);
    block.process(*client);
    EXPECT_FALSE(client->clockRunning);
    EXPECT_DOUBLE_EQ(512.0 / 22050.0, probe.pieces.back().position);
    EXPECT_EQ(0.0f, probe.pieces.back().playing);
    EXPECT_DOUBLE_EQ(512.0 / 22050.0, client->clockPosition);
}

TEST_F(AudioTest, APendingSlotLoadsWhenTheLanesHaveFadedOut) {
    struct Case {
        bool restart;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.restart);
        client->hostSync = 0.0f;
        client->clockRunning = true;
        client->clockPosition = 4.0;
        client->engine.lastStep = 7;
        client->pendingSlot = 12;
        client->restartAfterLoad = c.restart;
        BlockProbe probe(*client);
        BlockBuffers block(512);
        block.process(*client);

        EXPECT_EQ((std::vector<int>{32, 480}), probe.pieceSizes());
        ASSERT_EQ(1u, probe.slotLoads.size());
        const auto& load = probe.slotLoads[0];
        EXPECT_EQ(12, load.slot);
        EXPECT_EQ(1u, load.piecesBefore);
        // The fade's piece started step 4 (position 4.0); a restart forgets it.
        EXPECT_EQ(c.restart ? -1 : 4, load.lastStep);
        EXPECT_DOUBLE_EQ(c.restart ? 0.0 : 4.0 + 32.0 / 22050.0, load.clockPosition);
        EXPECT_FALSE(load.restartAfterLoad);
        EXPECT_EQ(-1, client->pendingSlot);
        // The lanes were faded in at once after the load.
        EXPECT_TRUE(probe.pieces[0].lanesBypassed);
        EXPECT_FALSE(probe.pieces[1].lanesBypassed);
        for (const ZMDryWetMixer& mixer : client->engine.laneMixers)
            EXPECT_EQ(0, mixer.getRampCount());
    }
}

TEST_F(AudioTest, APendingSlotWaitsOverBlocksWhileTheFadeRuns) {
    client->pendingSlot = 3;
    BlockProbe probe(*client);
    BlockBuffers shortBlock(20);
    shortBlock.process(*client);
    EXPECT_EQ(3, client->pendingSlot);
    EXPECT_TRUE(probe.slotLoads.empty());
    BlockBuffers block(64);
    block.process(*client);
    EXPECT_EQ((std::vector<int>{20, 12, 52}), probe.pieceSizes());
    ASSERT_EQ(1u, probe.slotLoads.size());
    EXPECT_EQ(-1, client->pendingSlot);
}

TEST_F(AudioTest, SuspendFillsEveryRegisteredBuffer) {
    float half[5];
    float cleared[3] = {1, 2, 3};
    std::fill(std::begin(half), std::end(half), 9.0f);
    client->memoryManager.addMemory(half, sizeof half, 0.5f);
    client->memoryManager.addMemory(cleared, sizeof cleared, 0.0f);
    client->suspend();
    for (float v : half)
        EXPECT_EQ(0.5f, v);
    for (float v : cleared)
        EXPECT_EQ(0.0f, v);

    // While a block cannot be held off nothing is touched.
    half[0] = 9.0f;
    client->setLockSleep([](void*) {}, nullptr);
    ASSERT_TRUE(client->beginAudioProcess());
    client->suspend();
    EXPECT_EQ(9.0f, half[0]);
    client->endAudioProcess();
    client->memoryManager.removeMemory(half);
    client->memoryManager.removeMemory(cleared);
}

TEST_F(AudioTest, ResumeAsksForMidiAndFitsTheBuffersToTheBlockSize) {
    client->setBlockSize(300);
    client->workBufferLeft.resize(10);
    client->resume();
    ASSERT_EQ(1u, env.host.requestsOf(audioMasterWantMidi).size());
    for (const ZMArray<float>* buffer :
         {&client->workBufferLeft, &client->workBufferRight, &client->engine.workLeft, &client->engine.workRight})
        EXPECT_EQ(300u, buffer->size());

    AEffect* e = client->getAeffect();
    e->dispatcher(e, effSetBlockSize, 0, 700, nullptr, 0.0f);
    EXPECT_EQ(700, client->getBlockSize());
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(2u, env.host.requestsOf(audioMasterWantMidi).size());
}

TEST_F(AudioTest, WithBypassTheEngineRunsAndTheOutputIsTheInputAfterTheRamp) {
    doubleWhenProcessed();
    BlockProbe probe(*client);
    // Set from the audio thread (a learned MIDI control): at once.
    probe.onPiece = [&](std::size_t i) {
        if (i == 0)
            client->setParameter(1, 1.0f);
    };
    queue(100, 1);
    BlockBuffers block(512);
    block.process(*client);
    EXPECT_EQ((std::vector<int>{100, 412}), probe.pieceSizes());
    // The ramp: dry stays 1, wet falls from 1 to 0 over 32 samples.
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(block.dryL[i] * (2.0f - i / 32.0f), block.left()[i], 1e-6f) << i;
    expectScaled(block, 32, 512, 1.0f);

    // Set from the main thread: the next block takes it, the one after has
    // the ramp behind it.
    probe.onPiece = nullptr;
    client->setParameter(1, 0.0f);
    BlockBuffers next(64);
    next.process(*client);
    BlockBuffers after(64);
    after.process(*client);
    expectScaled(after, 32, 64, 2.0f);
    EXPECT_EQ(4u, probe.pieces.size());
}

TEST_F(AudioTest, SetSampleRateUpdatesRatesStepsAndBuffersUnderTheLock) {
    struct Case {
        float rate;
        float systemRate;
        int step;
    };
    const Case cases[] = {{48000.0f, 48000.0f, 24000},
                          {8000.0f, 48000.0f, 24000},
                          {44100.0f, 44100.0f, 22050},
                          {200000.0f, 44100.0f, 22050},
                          {196000.0f, 196000.0f, 98000}};
    TempoProbe probe(*client);
    int notices = 0;
    for (const Case& c : cases) {
        client->setSampleRate(c.rate);
        EXPECT_EQ(c.rate, client->getSampleRate()) << c.rate;
        EXPECT_EQ(c.systemRate, client->systemInfo.sampleRate) << c.rate;
        EXPECT_EQ(c.step, client->systemInfo.samplesPerStepInt) << c.rate;
        EXPECT_EQ(16 * c.step + 8, client->engine.sliceRingSize) << c.rate;
        EXPECT_EQ(++notices, probe.rateNotices) << c.rate;
    }
    EXPECT_EQ(0, probe.bpmNotices);

    // A block that never ends: nothing changes.
    client->setLockSleep([](void*) {}, nullptr);
    ASSERT_TRUE(client->beginAudioProcess());
    client->setSampleRate(48000.0f);
    EXPECT_EQ(196000.0f, client->getSampleRate());
    EXPECT_EQ(196000.0f, client->systemInfo.sampleRate);
    EXPECT_EQ(notices, probe.rateNotices);
    client->endAudioProcess();
}

TEST_F(AudioTest, BadBuffersAreRefusedWithoutProcessing) {
    BlockProbe probe(*client);
    BlockBuffers block(32);
    client->processReplacing(nullptr, block.outputs, 32);
    client->processReplacing(block.inputs, nullptr, 32);
    client->processReplacing(block.inputs, block.outputs, 0);
    client->processReplacing(block.inputs, block.outputs, -5);
    float* noRight[2] = {block.outL.data(), nullptr};
    client->processReplacing(block.inputs, noRight, 32);
    EXPECT_TRUE(probe.pieces.empty());
    expectScaled(block, 0, 32, 1.0f, false);  // the left output still got the dry input
    EXPECT_FALSE(client->inProcess.load());
}

TEST_F(AudioTest, TempoModesChangeUnderTheHandshake) {
    // From the main thread: under the lock, which is given back.
    EXPECT_TRUE(client->setTempoMode(3.0f));
    EXPECT_EQ(3.0f, client->engine.tempoMode);
    EXPECT_EQ(7350, client->systemInfo.samplesPerStepInt);
    EXPECT_EQ(117608, client->engine.sliceRingSize);
    EXPECT_FALSE(client->lockFlag.load());

    // A block that cannot be held off: nothing changes.
    client->setLockSleep([](void*) {}, nullptr);
    ASSERT_TRUE(client->beginAudioProcess());
    EXPECT_FALSE(client->setTempoMode(0.0f));
    EXPECT_EQ(3.0f, client->engine.tempoMode);
    EXPECT_EQ(7350, client->systemInfo.samplesPerStepInt);
    EXPECT_FALSE(client->lockFlag.load());
    client->endAudioProcess();

    // Inside a block (a program slot on the audio thread): at once.
    BlockProbe probe(*client);
    bool applied = false;
    probe.onPiece = [&](std::size_t) { applied = client->setTempoMode(2.0f); };
    BlockBuffers block(64);
    block.process(*client);
    EXPECT_TRUE(applied);
    EXPECT_EQ(2.0f, client->engine.tempoMode);
    EXPECT_EQ(11025, client->systemInfo.samplesPerStepInt);
}

// Two instances on the internal clock, one with the idle shortcuts off: a
// few steps with DELAY and REVERB, a stop whose tails ring out, lane and
// main mix changes while idle, and a start again give the same output to
// the bit.
TEST(AudioIdle, IdleShortcutsGiveTheFullResultOverStopIdleAndStart) {
    testsupport::UniClientEnvironment env;
    VstTimeInfo time = hostTime(240.0, 0.0, false);
    env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    testsupport::UniClientPtr fast = makeUniClient(), full = makeUniClient();
    full->engine.idleShortcuts = false;
    for (ZMUniClient* c : {fast.get(), full.get()}) {
        c->hostSync = 0.0f;
        const auto steps = [c](int lane, std::initializer_list<float> values) {
            unsigned long column = 0;
            for (float v : values)
                c->engine.getListLineDCO(lane)->setValue(0, column++, v);
        };
        steps(ZMGridwarpEngine::kSlice, {1, 2, 0, 3});
        steps(ZMGridwarpEngine::kFX1, {1, 26, 0});  // a DELAY preset
        steps(ZMGridwarpEngine::kFX2, {0, 1, 0});   // a REVERB preset
    }
    bool skipped = false;
    std::uint32_t seed = 20;
    const auto run = [&](int blocks, int frames) {
        for (int b = 0; b < blocks; ++b) {
            BlockBuffers one(frames, false, ++seed), other(frames, false, seed);
            one.process(*fast);
            other.process(*full);
            ASSERT_EQ(0, std::memcmp(one.outL.data(), other.outL.data(), one.outL.size() * sizeof(float))) << b;
            ASSERT_EQ(0, std::memcmp(one.outR.data(), other.outR.data(), one.outR.size() * sizeof(float))) << b;
        }
        skipped =
            skipped
            || (fast->engine.fxLaneIdle(ZMGridwarpEngine::kFX1) && fast->engine.fxLaneIdle(ZMGridwarpEngine::kFX2));
    };
    const auto both = [&](int index, float value) {
        fast->setParameter(index, value);
        full->setParameter(index, value);
    };

    both(0, 1.0f);  // start
    run(80, 512);
    both(0, 0.0f);  // stop: the lanes fade out, the tails ring on
    run(700, 512);
    EXPECT_TRUE(skipped);
    both(ZMUniClient::kFirstLaneLevel + ZMGridwarpEngine::kFX2, 0.5f);
    run(4, 512);
    both(ZMUniClient::kFirstLaneLevel + ZMGridwarpEngine::kFX2, 1.0f);
    both(2, 0.7f);  // the main mix
    run(4, 300);
    both(2, 1.0f);
    run(20, 300);
    both(0, 1.0f);  // start again
    run(60, 512);
}

}  // namespace zmuniclientaudio_test
