/*
 * Exercises AAXHostInstance against the fake gain plug-in. Each test gets a fresh collection
 * described in SetUp, and make() builds instances from it, initialising them unless asked not to.
 * The tests cover the lifecycle, the fallbacks when rate or tempo queries fail, and the errors of
 * create(). They go on to the published parameters and their lookup, bypass delivered as a packet,
 * plug-in requests answered at idle, chunk save and restore, batch processing, transport and MIDI
 * reaching the block, the MIDI node's capacity, and the editor.
 */
#include "Host/AAXHostInstance.h"

#include "tests/support/FakeGainEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

class HostInstance : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kAAXSuccess, collection.describe(&FakeGain_GetEffectDescriptions)); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only appear in functions
    // returning void; a failed create() still returns null to the caller.
    std::unique_ptr<AAXHostInstance> make(AAXHostLayout layout = AAXHostLayout::Stereo, bool init = true) {
        std::string error;
        auto instance = AAXHostInstance::create(collection, layout, &error);
        EXPECT_TRUE(instance) << error;
        if (instance && init) {
            EXPECT_EQ(kAAXSuccess, instance->initialize());
        }
        return instance;
    }

    static FakeGainParameters& fake(AAXHostInstance& instance) {
        // A reference dynamic_cast throws std::bad_cast if the effect is not the fake.
        return dynamic_cast<FakeGainParameters&>(instance.effect());
    }

    AAXHostCollection collection;
};

// Planar channels filled with a ramp, and output channels pre-filled with a marker.
struct Buffers {
    // The input ramp never reaches zero and has opposite signs on channels 0 and 1; the marker
    // shows which output samples were never written.
    Buffers(int channels, int frames, float marker = 99.0f) {
        for (int c = 0; c < channels; ++c) {
            in.emplace_back(frames);
            out.emplace_back(frames, marker);
            for (int i = 0; i < frames; ++i)
                in[c][i] = 0.01f * (i + 1) * (c == 0 ? 1.0f : -1.0f);
            inPtr.push_back(in[c].data());
            outPtr.push_back(out[c].data());
        }
    }
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPtr;
    std::vector<float*> outPtr;
};

}  // namespace

TEST_F(HostInstance, LifecycleReachesThePlugIn) {
    auto instance = make(AAXHostLayout::Mono, false);
    ASSERT_TRUE(instance);
    EXPECT_EQ(1, instance->channels());
    EXPECT_EQ(AAXHostInstance::State::Created, instance->state());
    // The sample rate and tempo are set while the instance is still in the Created state, and the
    // plug-in sees them during initialize.
    instance->setSampleRate(48000.0);
    instance->transport().setTempo(97.0);
    ASSERT_EQ(kAAXSuccess, instance->initialize());
    FakeGainParameters& f = fake(*instance);
    EXPECT_EQ(1, f.initCalls);
    EXPECT_EQ(48000.0, f.initSampleRate);
    EXPECT_EQ(97.0, f.initTempo);
    // initialize succeeds only once per instance, and uninitialize likewise succeeds only once
    // after it.
    EXPECT_EQ(kAAXErrorRefused, instance->initialize()) << "once only";
    EXPECT_EQ(kAAXSuccess, instance->uninitialize());
    EXPECT_EQ(1, f.uninitCalls);
    EXPECT_EQ(kAAXErrorRefused, instance->uninitialize());
}

TEST_F(HostInstance, MissingRateAndTempoQueriesFail) {
    struct Case {
        bool rate, tempo, transport;
        double expectRate, expectTempo;
    } cases[] = {
        {false, true, true, 44100.0, 90.0}, {true, false, true, 32000.0, 120.0}, {true, true, false, 32000.0, 120.0}};
    for (const Case& c : cases) {
        auto instance = make(AAXHostLayout::Stereo, false);
        instance->setSampleRate(32000.0);
        instance->setSampleRateAvailable(c.rate);
        instance->transport().setTempo(90.0);
        instance->transport().setTempoAvailable(c.tempo);
        instance->transport().setAvailable(c.transport);
        instance->initialize();
        EXPECT_EQ(c.expectRate, fake(*instance).initSampleRate);
        EXPECT_EQ(c.expectTempo, fake(*instance).initTempo);
    }
}

TEST_F(HostInstance, CreateExplainsWhatIsMissing) {
    AAXHostCollection empty;
    std::string error;
    EXPECT_EQ(nullptr, AAXHostInstance::create(empty, AAXHostLayout::Stereo, &error));
    EXPECT_EQ("the plug-in describes no effect", error);

    AAXHostCollection stereoOnly;
    // Failing the first AddComponent call drops the mono component, so only a stereo instance can
    // be created.
    stereoOnly.failAddComponent(1);
    stereoOnly.describe(&FakeGain_GetEffectDescriptions);
    EXPECT_EQ(nullptr, AAXHostInstance::create(stereoOnly, AAXHostLayout::Mono, &error));
    EXPECT_EQ("the plug-in has no mono component", error);
    EXPECT_NE(nullptr, AAXHostInstance::create(stereoOnly, AAXHostLayout::Stereo, &error));
}

TEST_F(HostInstance, PublishesAndChangesParameters) {
    auto instance = make();
    std::vector<AAXHostParameter> list = instance->parameters();
    ASSERT_EQ(3u, list.size());
    // The master bypass parameter is published first, ahead of the plug-in's own parameters "0"
    // and "1".
    EXPECT_EQ(kAAXMasterBypassId, list[0].id);
    EXPECT_EQ("Master Bypass", list[0].name);
    EXPECT_TRUE(list[0].isSwitch);
    EXPECT_EQ(AAX_PARAMETER_DISCRETE, list[0].type);
    EXPECT_EQ("bypass", list[0].text);
    EXPECT_EQ("0", list[1].id);
    EXPECT_EQ("Gain", list[1].name);
    EXPECT_FALSE(list[1].isSwitch);
    // The continuous gain reports 2147483647 steps, the largest 32-bit signed value.
    EXPECT_EQ(2147483647, list[1].steps);
    EXPECT_EQ(1.0, list[1].value) << "published with the plug-in's current value";
    EXPECT_EQ(1.0, list[1].defaultValue);
    EXPECT_EQ("100.00%", list[1].text);
    EXPECT_EQ("Invert", list[2].name);
    EXPECT_EQ("Off", list[2].text);
    EXPECT_EQ(kAAXMasterBypassId, instance->masterBypassId());

    std::string id;
    struct Lookup {
        const char* text;
        const char* id;
    } lookups[] = {{"Gain", "0"},   {"0", "0"},        {"Invert", "1"}, {"Master Bypass", kAAXMasterBypassId},
                   {"00", nullptr}, {"gain", nullptr}, {"", nullptr},   {"2", nullptr}};
    for (const Lookup& l : lookups) {
        bool found = instance->findParameter(l.text, &id);
        EXPECT_EQ(l.id != nullptr, found) << l.text;
        if (found) {
            EXPECT_EQ(l.id, id) << l.text;
        }
    }

    FakeGainParameters& f = fake(*instance);
    f.updates.clear();
    EXPECT_EQ(kAAXSuccess, instance->setParameter("0", 0.25));
    EXPECT_EQ(0.25f, f.gain());
    double v = 0.0;
    instance->parameterValue("0", &v);
    EXPECT_DOUBLE_EQ(0.25, v);
    EXPECT_EQ(kAAXErrorUnknownParameter, instance->setParameter("5", 0.5));
    EXPECT_EQ(kAAXErrorInvalidArgument, instance->setParameter("0", 1.5));
    EXPECT_EQ(kAAXErrorInvalidArgument, instance->setParameter("0", std::nan("")));
    EXPECT_EQ(kAAXSuccess, instance->setBypass(true));
    // The unknown id "5" still reached the plug-in's update list, while the out-of-range 1.5 and
    // the NaN were refused before it, so "0" appears only once.
    EXPECT_EQ((std::vector<std::string>{"0", "5", kAAXMasterBypassId}), f.updates);
}

TEST_F(HostInstance, BypassTravelsAsAPacketToTheNextBlock) {
    auto instance = make();
    FakeGainParameters& f = fake(*instance);
    instance->setParameter("0", 0.5);
    Buffers b(2, 64);
    instance->process(b.inPtr.data(), b.outPtr.data(), 64);
    EXPECT_FALSE(f.lastBlock.bypassed);
    // Frame 10 of channel 1 is -0.11, and gain 0.5 makes it -0.055.
    EXPECT_FLOAT_EQ(0.5f * b.in[1][10], b.out[1][10]);

    instance->setBypass(true);
    instance->process(b.inPtr.data(), b.outPtr.data(), 64);
    EXPECT_TRUE(f.lastBlock.bypassed);
    // A bypassed block copies input to output unchanged.
    EXPECT_EQ(b.in, b.out);
    instance->setBypass(false);
    instance->process(b.inPtr.data(), b.outPtr.data(), 64);
    EXPECT_FALSE(f.lastBlock.bypassed);
}

TEST_F(HostInstance, PlugInRequestsAreAnsweredAtIdle) {
    auto instance = make();
    FakeGainParameters& f = fake(*instance);
    f.requestGainOnProcess = 0.125;
    Buffers b(2, 16);
    instance->process(b.inPtr.data(), b.outPtr.data(), 16);
    // A request posted from inside process is held until the host's next idle call.
    EXPECT_EQ(1.0f, f.gain()) << "not before the host's main-thread turn";
    // A negative value stops the fake from posting further requests, so the touch and release
    // below are the only new entries.
    f.requestGainOnProcess = -1.0;
    f.TouchParameter("0");
    f.ReleaseParameter("0");
    instance->idle();
    EXPECT_EQ(0.125f, f.gain());
    double v = 0.0;
    instance->parameterValue("0", &v);
    EXPECT_DOUBLE_EQ(0.125, v);
    std::vector<AAXHostInstance::Gesture> gestures = instance->takeGestures();
    ASSERT_EQ(2u, gestures.size());
    EXPECT_TRUE(gestures[0].touch);
    EXPECT_FALSE(gestures[1].touch);
    EXPECT_EQ("0", gestures[1].id);
    EXPECT_TRUE(instance->takeGestures().empty());
}

TEST_F(HostInstance, ChunkRoundTrip) {
    auto a = make();
    a->setParameter("0", 0.375);
    a->setParameter("1", 1.0);
    std::vector<std::uint8_t> bytes;
    AAX_TypeId id = 0;
    ASSERT_EQ(kAAXSuccess, a->getChunk(&bytes, &id));
    EXPECT_EQ(fakegain::kChunkId, id);
    // The gain and invert settings save as a 28-byte chunk tagged with the fake's chunk id.
    EXPECT_EQ(28u, bytes.size());

    // A mono instance accepts a chunk saved by a stereo one.
    auto b = make(AAXHostLayout::Mono);
    ASSERT_EQ(kAAXSuccess, b->setChunk(bytes));
    EXPECT_EQ(0.375f, fake(*b).gain());
    EXPECT_TRUE(fake(*b).inverted());
    double v = 0.0;
    b->parameterValue("1", &v);
    EXPECT_EQ(1.0, v);

    std::vector<std::uint8_t> broken(bytes.begin(), bytes.end() - 4);
    // A chunk missing its last four bytes is refused, and the earlier gain stays.
    EXPECT_NE(kAAXSuccess, b->setChunk(broken));
    EXPECT_EQ(0.375f, fake(*b).gain());

    fake(*a).emptyState = true;
    EXPECT_EQ(kAAXSuccess, a->getChunk(&bytes)) << "an empty state is fetched as no bytes";
    EXPECT_TRUE(bytes.empty());
}

TEST_F(HostInstance, ChunkRequestsRunOnTheCallingThread) {
    auto instance = make();
    AAX_CEffectParameters& e = instance->effect();
    AAX_SPlugInChunk record;
    std::vector<char> data(64);
    record.data = data.data();
    record.byteCount = 64;
    // GetChunk without a preceding GetChunkSize on this thread fails.
    EXPECT_EQ(kAAXErrorChunk, e.GetChunk(fakegain::kChunkId, &record)) << "no size asked first";

    std::uint32_t size = 0;
    instance->setParameter("0", 0.25);
    ASSERT_EQ(kAAXSuccess, e.GetChunkSize(fakegain::kChunkId, &size));
    std::vector<std::uint8_t> other;
    instance->setParameter("0", 0.75);
    // getChunk on another thread runs its own size-and-fetch pair at gain 0.75 and does not
    // disturb this thread's pending request.
    std::thread([&] { EXPECT_EQ(kAAXSuccess, instance->getChunk(&other)); }).join();
    ASSERT_EQ(kAAXSuccess, e.GetChunk(fakegain::kChunkId, &record));
    float mine = 0.0f, theirs = 0.0f;
    // Bytes 20 to 23 of this chunk hold the gain as a float.
    std::memcpy(&mine, data.data() + 20, 4);
    std::memcpy(&theirs, other.data() + 20, 4);
    EXPECT_EQ(0.25f, mine) << "the bytes of this thread's size request";
    EXPECT_EQ(0.75f, theirs);
    record.byteCount = 64;
    // The prepared bytes are handed out once; a second GetChunk without a new size request fails.
    EXPECT_EQ(kAAXErrorChunk, e.GetChunk(fakegain::kChunkId, &record)) << "handed out once";
}

// One processBatch call runs five instances of mixed layouts. Initialised ones apply their gain or
// invert. The never-initialised one passes its input through, and the uninitialised one produces
// zeros.
TEST_F(HostInstance, BatchRunsEachComponentOnceAndSkipsUninitialised) {
    auto stereoA = make();
    auto notReady = make(AAXHostLayout::Stereo, false);
    auto mono = make(AAXHostLayout::Mono);
    auto stereoB = make();
    auto finished = make();
    finished->uninitialize();
    stereoA->setParameter("0", 0.5);
    stereoB->setParameter("0", 0.25);
    mono->setParameter("1", 1.0);

    Buffers a(2, 32), n(2, 32), m(1, 32), b(2, 32), z(2, 32);
    stereoA->setBlock(a.inPtr.data(), a.outPtr.data(), 32);
    notReady->setBlock(n.inPtr.data(), n.outPtr.data(), 32);
    mono->setBlock(m.inPtr.data(), m.outPtr.data(), 32);
    stereoB->setBlock(b.inPtr.data(), b.outPtr.data(), 32);
    finished->setBlock(z.inPtr.data(), z.outPtr.data(), 32);
    AAXHostInstance* batch[] = {stereoA.get(), notReady.get(), mono.get(), stereoB.get(), finished.get()};
    AAXHostInstance::processBatch(batch, 5);

    for (int i = 0; i < 32; ++i) {
        EXPECT_FLOAT_EQ(0.5f * a.in[0][i], a.out[0][i]);
        EXPECT_FLOAT_EQ(0.25f * b.in[1][i], b.out[1][i]);
        // Parameter "1" set to 1.0 turns invert on, so the mono output is the negated input.
        EXPECT_FLOAT_EQ(-m.in[0][i], m.out[0][i]);
        // The output reads 0, not the 99 marker, so the finished instance's buffer is written even
        // though no procedure runs.
        EXPECT_EQ(0.0f, z.out[0][i]) << "no procedure runs for an uninitialised instance";
    }
    EXPECT_EQ(n.in, n.out) << "no effect pointer yet: the fake passes the input";
    EXPECT_EQ(1, fake(*stereoA).blocks);
    EXPECT_EQ(0, fake(*notReady).blocks);
    EXPECT_EQ(0, fake(*finished).blocks);
}

TEST_F(HostInstance, TransportAndMidiReachTheBlock) {
    auto instance = make();
    AAXHostTransport& t = instance->transport();
    t.setTempo(133.5);
    t.setPlaying(true);
    t.setMeter(4, 4);
    t.setQuarterPosition(2.5);
    t.setLoop(true, 0, 4 * AAX_TICKS_PER_QUARTER);
    for (std::uint32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(instance->midi().add(i, 0x90, static_cast<std::uint8_t>(i % 128), 100));
    Buffers b(2, 512);
    instance->process(b.inPtr.data(), b.outPtr.data(), 512);
    const FakeGainParameters::Block& block = fake(*instance).lastBlock;
    EXPECT_EQ(512, block.frames);
    EXPECT_EQ(133.5, block.tempo);
    EXPECT_TRUE(block.playing);
    EXPECT_EQ(4, block.meterNumerator);
    EXPECT_EQ(4, block.meterDenominator);
    // 2.5 quarters at 960000 ticks per quarter give 2400000 ticks.
    EXPECT_EQ(2400000, block.ticks);
    EXPECT_EQ(960000, block.ticksPerQuarter);
    EXPECT_TRUE(block.looping);
    EXPECT_EQ(0, block.loopStart);
    // A loop of 4 quarters ends at 4 × 960000 = 3840000 ticks.
    EXPECT_EQ(3840000, block.loopEnd);
    EXPECT_EQ(300u, block.midiCount);
    EXPECT_EQ(0u, block.firstMidi.timestamp);
    EXPECT_EQ(0x90, block.firstMidi.data[0]);
    EXPECT_EQ(299u, block.lastMidi.timestamp);
    EXPECT_EQ(299 % 128, block.lastMidi.data[1]);
    EXPECT_EQ(0u, instance->midi().count()) << "the node is emptied after the block";

    t.setQuarterPosition(-0.25);
    t.setPlaying(false);
    instance->process(b.inPtr.data(), b.outPtr.data(), 512);
    // A negative position is kept: -0.25 × 960000 = -240000.
    EXPECT_EQ(-240000, fake(*instance).lastBlock.ticks);
    EXPECT_FALSE(fake(*instance).lastBlock.playing);
    EXPECT_EQ(0u, fake(*instance).lastBlock.midiCount);
}

TEST_F(HostInstance, MidiNodeHoldsItsCapacity) {
    AAXHostMidiNode node;
    for (std::uint32_t i = 0; i < AAXHostMidiNode::kCapacity; ++i)
        ASSERT_TRUE(node.add(i, 0xB0, 1, 2));
    // Once kCapacity packets are held, add refuses more; clear sets the packet count back to zero.
    EXPECT_FALSE(node.add(0, 0xB0, 1, 2));
    EXPECT_EQ(AAXHostMidiNode::kCapacity, node.Packets()->packetCount);
    node.clear();
    EXPECT_EQ(0u, node.Packets()->packetCount);
}

TEST_F(HostInstance, EditorOpensWakesAndCloses) {
    auto instance = make();
    EXPECT_EQ(nullptr, instance->editor());
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    auto* gui = dynamic_cast<FakeGainGUI*>(instance->editor());
    ASSERT_NE(nullptr, gui);
    EXPECT_EQ(1, gui->contentsCreated);
    EXPECT_EQ(1, gui->containersCreated);
    EXPECT_EQ(&fake(*instance), gui->effect);
    EXPECT_EQ(instance->viewContainer().NativeView(), gui->nativeView);
    EXPECT_EQ(fakegain::kViewWidth, instance->viewContainer().size().horizontal);
    EXPECT_EQ(fakegain::kViewHeight, instance->viewContainer().size().vertical);
    instance->idle();
    instance->idle();
    // Each idle call wakes an open editor once, so two calls give two wakeups.
    EXPECT_EQ(2, gui->wakeups);
    EXPECT_EQ(kAAXSuccess, instance->closeEditor());
    EXPECT_EQ(nullptr, instance->editor());

    // Uninitialising closes an open editor first.
    instance->openEditor();
    EXPECT_NE(nullptr, instance->editor());
    instance->uninitialize();
    EXPECT_EQ(nullptr, instance->editor());
    // After uninitialize, openEditor is refused.
    EXPECT_EQ(kAAXErrorRefused, instance->openEditor());
}
