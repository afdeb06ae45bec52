/*
 * Tests the host-facing parameter interface of a ZMUniClient built by makeUniClient. Parameters 0
 * to 2 are StartStop, Bypass and Mix, 3 to 9 are randomisers, 10 to 15 are lane mix levels, and 16
 * to 115 are 100 motion start values (five lanes of four user slots of five motions); other
 * indices read as "unused". Each test gets a fresh client in SetUp; env holds a fake host that
 * records begin/end edit requests and gives set answers. The tests trace each parameter from
 * setParameter to what it changes: the main mixer, the lane mixers, the engine's step rows and
 * user slots, or the internal clock seen through BlockProbe.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/VST2/VstParameterProperties.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using testsupport::BlockBuffers;
using testsupport::BlockProbe;
using testsupport::makeUniClient;

namespace {

// SetUp builds a new client for every test, so values set in one test never leak into another.
struct ParameterTest : ::testing::Test {
    void SetUp() override { client = makeUniClient(); }

    std::string name(VstInt32 index) {
        char text[kVstStringBufferSize];
        // The buffer is filled with 'x' first, so the returned text shows only what the call
        // itself wrote.
        std::memset(text, 'x', sizeof text);
        client->getParameterName(index, text);
        return text;
    }
    std::string label(VstInt32 index) {
        char text[kVstStringBufferSize];
        std::memset(text, 'x', sizeof text);
        client->getParameterLabel(index, text);
        return text;
    }
    std::string display(VstInt32 index) {
        char text[kVstStringBufferSize];
        std::memset(text, 'x', sizeof text);
        client->getParameterDisplay(index, text);
        return text;
    }

    testsupport::UniClientEnvironment env;
    testsupport::UniClientPtr client;
};

}  // namespace

TEST_F(ParameterTest, NamesLabelsAndDisplays) {
    const char* fixed[] = {"StartStop", "Bypass",       "Mix",       "MainRandom", "SliceRandom", "LoopRandom",
                           "EnvRandom", "FilterRandom", "FX1Random", "FX2Random",  "MixSlice",    "MixLoop",
                           "MixEnv",    "MixFilter",    "MixFX1",    "MixFX2"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(fixed[i], name(i)) << i;
    struct Case {
        VstInt32 index;
        const char* name;
    };
    // For index 16 and up, k = index - 16 picks lane k/20, unit (k%20)/5+1 and parameter k%5+1.
    // For example, 41 gives k = 25, so Env, U2, P1; 75 gives k = 59, so Filter, U4, P5. Indices
    // 116, 1000 and -1 give "unused".
    const Case cases[] = {{16, "LoopU1P1"}, {20, "LoopU1P5"},   {21, "LoopU2P1"},   {35, "LoopU4P5"}, {36, "EnvU1P1"},
                          {41, "EnvU2P1"},  {56, "FilterU1P1"}, {75, "FilterU4P5"}, {76, "FX1U1P1"},  {96, "FX2U1P1"},
                          {115, "FX2U4P5"}, {116, "unused"},    {1000, "unused"},   {-1, "unused"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, name(c.index)) << c.index;
    // The label is the same text as the name for every index from -1 to 117, including the unused
    // ones.
    for (VstInt32 i = -1; i <= 117; ++i)
        EXPECT_EQ(name(i), label(i)) << i;

    // The display prints the value with six decimals. Mix starts at 1, and so does the lane mix at
    // index 10.
    EXPECT_EQ("1.000000", display(2));
    client->setParameter(2, 0.5f);
    EXPECT_EQ("0.500000", display(2));
    EXPECT_EQ("1.000000", display(10));
    EXPECT_EQ("unused", display(116));
    // A null buffer is accepted by both calls and writes nothing.
    client->getParameterName(3, nullptr);  // no buffer: nothing happens
    client->getParameterDisplay(3, nullptr);
}

// Every valid index succeeds, with the switch flag only on 0, 1 and 3 to 9, reserved zeroed and
// label equal to the name. Out-of-range indices and a null pointer return false.
TEST_F(ParameterTest, PropertiesMarkTheSwitchesAndRefuseUnknownIndices) {
    for (VstInt32 i = 0; i < ZMUniClient::kNumParams; ++i) {
        VstParameterProperties p;
        std::memset(&p, 0x5A, sizeof p);
        ASSERT_TRUE(client->getParameterProperties(i, &p)) << i;
        const bool isSwitch = i == 0 || i == 1 || (i >= 3 && i <= 9);
        EXPECT_EQ(isSwitch ? kVstParameterIsSwitch : 0, p.flags) << i;
        EXPECT_EQ(0, p.reserved) << i;
        EXPECT_EQ(name(i), p.label) << i;
    }
    for (VstInt32 i : {116, 200, -1}) {
        VstParameterProperties p;
        std::memset(&p, 0x5A, sizeof p);
        EXPECT_FALSE(client->getParameterProperties(i, &p)) << i;
        // The 0x5A fill is still there, so a refused index leaves the struct untouched.
        EXPECT_EQ(0x5A5A5A5A, p.flags) << i;  // nothing written
    }
    EXPECT_FALSE(client->getParameterProperties(0, nullptr));
}

// Indices 10000 and 10013 return true without any request reaching the host. Indices 5 and 9999
// are forwarded with their index, and the host's answer is returned: 1 for begin, 0 for end.
TEST_F(ParameterTest, EditsAskTheHostOnlyForHostParameters) {
    env.host.answers[audioMasterBeginEdit] = 1;
    EXPECT_TRUE(client->beginEdit(10013));
    EXPECT_TRUE(client->endEdit(10013));
    EXPECT_FALSE(env.host.saw(audioMasterBeginEdit));
    EXPECT_FALSE(env.host.saw(audioMasterEndEdit));

    EXPECT_TRUE(client->beginEdit(5));
    ASSERT_EQ(1u, env.host.requestsOf(audioMasterBeginEdit).size());
    EXPECT_EQ(5, env.host.requestsOf(audioMasterBeginEdit)[0].index);
    EXPECT_FALSE(client->endEdit(9999));  // the host answers 0
    ASSERT_EQ(1u, env.host.requestsOf(audioMasterEndEdit).size());
    EXPECT_EQ(9999, env.host.requestsOf(audioMasterEndEdit)[0].index);

    // For the client from makeUniClient(false, nullptr), index 5 gives false while 10000 still
    // gives true.
    auto orphan = makeUniClient(false, nullptr);
    EXPECT_FALSE(orphan->beginEdit(5));
    EXPECT_TRUE(orphan->beginEdit(10000));
}

TEST_F(ParameterTest, ValuesAreStoredWithinTheirRange) {
    struct Case {
        VstInt32 index;
        float set;
        float read;
    };
    // Values are clamped to 0 to 1 and NaN becomes 0. Writes to unknown indices are dropped, and
    // reads of them give 0.
    const Case cases[] = {{2, 0.25f, 0.25f}, {2, 1.5f, 1.0f},  {2, -3.0f, 0.0f},  {2, NAN, 0.0f},
                          {12, 0.7f, 0.7f},  {60, 0.3f, 0.3f}, {116, 0.5f, 0.0f}, {-1, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        client->setParameter(c.index, c.set);
        EXPECT_EQ(c.read, client->getParameter(c.index)) << c.index << " " << c.set;
    }
    // The AEffect function pointers reach the same stored values as the member calls.
    AEffect* e = client->getAeffect();
    e->setParameter(e, 7, 0.2f);
    EXPECT_EQ(0.2f, e->getParameter(e, 7));
    EXPECT_EQ(0.0f, e->getParameter(e, 116));
}

TEST_F(ParameterTest, RandomisersFireOnRisingEdgesOnly) {
    for (VstInt32 index = ZMUniClient::kFirstRandomiser; index <= ZMUniClient::kLastRandomiser; ++index) {
        struct Step {
            float value;
            int count;
        };
        // The count rises only when a low value (0 or 0.4) is followed by a high one (1 or 0.6).
        // Repeats and falls, such as 1 then 0.5, don't fire, but the value is always stored as
        // given.
        const Step steps[] = {{1.0f, 1}, {1.0f, 1}, {0.0f, 1}, {1.0f, 2}, {0.5f, 2},
                              {0.5f, 2}, {0.4f, 2}, {0.6f, 3}, {0.9f, 3}};
        const int base = client->randomizeCount;
        for (const Step& s : steps) {
            client->setParameter(index, s.value);
            EXPECT_EQ(base + s.count, client->randomizeCount) << index << " " << s.value;
            EXPECT_EQ(s.value, client->getParameter(index));
        }
        // Resetting to 0 lets the next index start from a low value.
        client->setParameter(index, 0.0f);
    }
}

// The randomise parameters rewrite the engine's rows: 4 to 9 one lane each,
// 3 all six, and only on a rising edge.
TEST_F(ParameterTest, RandomisersRewriteTheEngineRows) {
    ZMGridwarpEngine& engine = client->engine;
    using Rows = std::vector<std::vector<float>>;
    // Snapshot of the 16 steps in row 0 of every lane.
    auto rows = [&] {
        Rows all(ZMGridwarpEngine::kNumLanes, std::vector<float>(16));
        for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
            for (unsigned long k = 0; k < 16; ++k)
                all[lane][k] = engine.stepLists[lane].getValue(0, k);
        return all;
    };
    // Marker 7 in every step, so any rewritten step shows up as changed.
    auto fill = [&] {
        for (ZMListLine& list : engine.stepLists)
            for (unsigned long k = 0; k < 16; ++k)
                list.setValue(0, k, 7.0f);
    };
    // The same calls made on the engine directly, from the same draw position.
    auto expectedAfter = [&](void (ZMGridwarpEngine::*call)()) {
        fill();
        // Both paths start from draw position 40, so the direct engine call and setParameter must
        // give equal rows and an equal end position.
        s_RandIndex.store(40);
        (engine.*call)();
        return std::make_pair(rows(), s_RandIndex.load());
    };
    engine.randomSettings[ZMGridwarpEngine::kMainRandomSetting].store(5.0f);  // "TRACK RANDOM"
    // Track modes that never write the marker value 7 on a whole row.
    const float trackModes[] = {3.0f, 3.0f, 3.0f, 2.0f, 4.0f, 4.0f};
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        engine.randomSettings[ZMGridwarpEngine::kFirstTrackRandomSetting + lane].store(trackModes[lane]);

    struct Case {
        VstInt32 index;
        void (ZMGridwarpEngine::*call)();
        int lane;
    };
    // Index 5 runs randomizeLoop on the loop lane, 7 runs randomizeFilter on the filter lane, and
    // 3 runs allRand, with -1 meaning every lane changes.
    const Case cases[] = {{5, &ZMGridwarpEngine::randomizeLoop, ZMGridwarpEngine::kLoop},
                          {7, &ZMGridwarpEngine::randomizeFilter, ZMGridwarpEngine::kFilter},
                          {3, &ZMGridwarpEngine::allRand, -1}};
    for (const Case& c : cases) {
        const auto [expected, endPosition] = expectedAfter(c.call);
        fill();
        const Rows before = rows();
        s_RandIndex.store(40);
        const int count = client->randomizeCount;
        client->setParameter(c.index, 1.0f);
        EXPECT_EQ(count + 1, client->randomizeCount) << c.index;
        EXPECT_EQ(endPosition, s_RandIndex.load()) << c.index;
        const Rows after = rows();
        EXPECT_EQ(expected, after) << c.index;
        for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
            if (c.lane < 0 || lane == c.lane)
                EXPECT_NE(before[lane], after[lane]) << c.index << " lane " << lane;
            else
                EXPECT_EQ(before[lane], after[lane]) << c.index << " lane " << lane;

        // Set again: no edge, nothing happens.
        client->setParameter(c.index, 1.0f);
        EXPECT_EQ(count + 1, client->randomizeCount) << c.index;
        EXPECT_EQ(endPosition, s_RandIndex.load()) << c.index;
        EXPECT_EQ(after, rows()) << c.index;
        // Back to 0, so the next case starts from a low value and can fire.
        client->setParameter(c.index, 0.0f);
    }
}

TEST_F(ParameterTest, BypassAndMixReachTheMainMixer) {
    // Bypass turns on at 0.7 and stays on when 0.7 is set again, but 0.5 turns it off. The raw
    // value is stored unchanged.
    client->setParameter(1, 0.7f);
    EXPECT_TRUE(client->mainMixer.isBypassed());
    client->setParameter(1, 0.7f);
    EXPECT_TRUE(client->mainMixer.isBypassed());
    EXPECT_EQ(0.7f, client->getParameter(1));
    client->setParameter(1, 0.5f);
    EXPECT_FALSE(client->mainMixer.isBypassed());

    // getMix shows the new mix at once, but the target gain changes only once blocks are
    // processed. At mix 0.3, with every lane off, the output still matches the dry input within
    // 1e-6.
    client->setParameter(2, 0.3f);
    EXPECT_EQ(0.3f, client->mainMixer.getMix());
    // The audio thread takes the mix at its next block: Linear at 0.3 with
    // every lane off still gives the input back.
    BlockBuffers block(64);
    block.process(*client);
    BlockBuffers next(64);
    next.process(*client);
    EXPECT_EQ(0.3f, client->mainMixer.getTargetGains()[2]);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(next.dryL[i], next.outL[i], 1e-6f);
}

TEST_F(ParameterTest, LaneLevelsReachTheLaneMixers) {
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane) {
        const float level = 0.1f * static_cast<float>(lane + 1);
        // Index 10 + lane sets only that lane's mixer; lanes not yet set keep their starting mix
        // of 1.
        client->setParameter(10 + lane, level);
        for (int other = 0; other < ZMGridwarpEngine::kNumLanes; ++other)
            EXPECT_EQ(other <= lane ? 0.1f * static_cast<float>(other + 1) : 1.0f,
                      client->engine.laneMixers[other].getMix())
                << lane << " " << other;
    }
}

TEST_F(ParameterTest, MotionStartsReachTheirUserSlot) {
    std::vector<ZM_SLM_SPECIAL> before;
    for (int lane = 0; lane < ZMGridwarpEngine::kNumSlotLanes; ++lane)
        for (int s = 0; s < ZMGridwarpEngine::kNumUserSlots; ++s)
            before.push_back(*client->engine.getUserSlot(lane, s));
    // Every one of the 100 parameters writes exactly its own motion.
    for (VstInt32 index = 16; index < ZMUniClient::kNumParams; ++index) {
        const int k = index - 16;
        const float value = 0.001f * static_cast<float>(k + 1);
        client->setParameter(index, value);
        const ZM_SLM_SPECIAL& slot = *client->engine.getUserSlot(k / 20, (k % 20) / 5);
        EXPECT_EQ(value, slot.motions[k % 5].startValue) << index;
    }
    struct Case {
        VstInt32 index;
        int lane;
        int slot;
        int motion;
    };
    for (const Case c : {Case{41, 1, 1, 0}, Case{115, 4, 3, 4}, Case{16, 0, 0, 0}, Case{75, 2, 3, 4}}) {
        client->setParameter(c.index, 0.875f);
        EXPECT_EQ(0.875f, client->engine.getUserSlot(c.lane, c.slot)->motions[c.motion].startValue) << c.index;
    }
    // Nothing but the start values changed.
    for (int lane = 0; lane < ZMGridwarpEngine::kNumSlotLanes; ++lane) {
        for (int s = 0; s < ZMGridwarpEngine::kNumUserSlots; ++s) {
            // The snapshot was taken lane by lane with four slots each, hence lane*4+s.
            const ZM_SLM_SPECIAL& old = before[static_cast<std::size_t>(lane * 4 + s)];
            ZM_SLM_SPECIAL slot = *client->engine.getUserSlot(lane, s);
            for (int m = 0; m < ZM_SLM_SPECIAL::kNumMotions; ++m)
                slot.motions[m].startValue = old.motions[m].startValue;
            EXPECT_EQ(old, slot) << lane << " " << s;
        }
    }
}

TEST_F(ParameterTest, StartStopDrivesTheInternalClockOnlyWithoutHostSync) {
    BlockProbe probe(*client);
    BlockBuffers block(64);

    // With host sync the value is only stored.
    client->setParameter(0, 1.0f);
    block.process(*client);
    EXPECT_FALSE(client->clockRunning);
    EXPECT_EQ(1.0f, client->getParameter(0));

    client->hostSync = 0.0f;
    client->clockPosition = 6.0;
    client->engine.lastStep = 9;
    client->engine.doFadeOut();
    // Turning on with hostSync 0 resets the position to 0 and lastStep to -1 and undoes the
    // earlier fade-out, so the lanes are no longer bypassed.
    client->setParameter(0, 1.0f);
    block.process(*client);
    EXPECT_TRUE(client->clockRunning);
    EXPECT_EQ(0.0, probe.pieces.back().position);
    EXPECT_EQ(-1, probe.pieces.back().lastStep);
    EXPECT_EQ(1.0f, probe.pieces.back().playing);
    EXPECT_FALSE(probe.pieces.back().lanesBypassed);

    // Running: on again changes nothing, even with retrigger set.
    client->RetrigManualClock = 1;
    client->setParameter(0, 0.9f);
    block.process(*client);
    // The position keeps advancing across both 64-sample blocks, so 0.9 while running caused no
    // restart, even with RetrigManualClock set.
    EXPECT_DOUBLE_EQ(128.0 / 22050.0, client->clockPosition);

    // Off stops the clock and fades the lanes out; the position stays.
    client->setParameter(0, 0.2f);
    block.process(*client);
    EXPECT_FALSE(client->clockRunning);
    EXPECT_TRUE(probe.pieces.back().lanesBypassed);
    EXPECT_DOUBLE_EQ(128.0 / 22050.0, client->clockPosition);

    // Set from the audio thread it acts within the block.
    probe.onPiece = [&](std::size_t i) {
        if (i == probe.pieces.size() - 1)
            client->setParameter(0, 1.0f);
    };
    const std::size_t before = probe.pieces.size();
    block.process(*client);
    probe.onPiece = nullptr;
    EXPECT_TRUE(client->clockRunning);
    EXPECT_EQ(before + 1, probe.pieces.size());
    // The clock restarted from 0 before the engine saw the piece: it
    // started step 0 there.
    EXPECT_DOUBLE_EQ(0.0, client->systemInfo.ppqPos);
    EXPECT_EQ(0, client->engine.lastStep);
}
