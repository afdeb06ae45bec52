// What a listener must never hear from any setting: non-finite output, a
// NaN or infinity that stays latched in a feedback path after a burst of
// bad input, or a tail that does not die away after the input falls silent.
#include "tests/conformance/ConformanceRig.h"

#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include <gtest/gtest.h>

#include <limits>

namespace conformance {
namespace {

constexpr double kRate = 44100.0;
constexpr double kTempo = 240.0;

class AudioSanity : public ::testing::Test {
protected:
    // An instance at 240 BPM with the fastest tempo mode: 16 steps last
    // 16 x 0.25 s / 3.
    std::unique_ptr<AAXHostInstance> fast()
    {
        auto instance = rig.start(AAXHostLayout::Stereo, kRate, kTempo);
        if (instance) Rig::clientOf(*instance).setTempoMode(3.0f);
        return instance;
    }
    static std::size_t stepFrames() { return static_cast<std::size_t>(kRate * 60.0 / kTempo / 3.0); }

    // Renders the input from frame on; answers the output.
    StereoBuffer play(Session& session, const StereoBuffer& in, std::int64_t& frame)
    {
        StereoBuffer out;
        session.render(in, out, {512}, {}, frame);
        frame += static_cast<std::int64_t>(in.size());
        return out;
    }

    Rig rig;
};

// The settings a lane can play, one case each: every step value of every
// lane, every FX module in a user slot of each FX lane, and every main
// mixer mode.
struct LaneCase {
    int lane;
    float step;
    int fx;  // FX module in user slot U1, or -1
};

std::vector<LaneCase> everyLaneSetting()
{
    std::vector<LaneCase> cases;
    for (float step = 1; step <= ZMGridwarpEngine::kMaxSliceValue; ++step) cases.push_back({0, step, -1});
    for (int lane = 1; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        for (float step = 1; step <= 25; ++step) cases.push_back({lane, step, -1});
    for (int lane : {ZMGridwarpEngine::kFX1, ZMGridwarpEngine::kFX2})
        for (int fx = 0; fx < kNumFXTypes; ++fx) cases.push_back({lane, 21, fx});
    return cases;
}

void applyCase(ZMUniClient& client, const LaneCase& c)
{
    soloLane(client, c.lane, c.step);
    if (c.fx >= 0) {
        ZM_SLM_SPECIAL* slot = client.engine.getUserSlot(c.lane - 1, 0);
        slot->type = c.fx;
        makeDefault(*slot, static_cast<unsigned>(c.fx));
    }
}

TEST_F(AudioSanity, NoiseGivesFiniteOutputForEverySettingOfEveryLane)
{
    auto instance = fast();
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    Session session(*instance, kTempo);
    const StereoBuffer in = noiseBuffer(2 * stepFrames(), 31);
    std::int64_t frame = 0;
    for (const LaneCase& c : everyLaneSetting()) {
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << ", step " << c.step << ", fx " << c.fx);
        applyCase(client, c);
        EXPECT_EQ(-1, firstBadSample(play(session, in, frame), false));
    }
    // Every main mixer mode with every lane busy.
    patternAllLanes(client);
    for (int mode = 0; mode < 7; ++mode) {
        SCOPED_TRACE(testing::Message() << "mixer mode " << mode);
        client.mainMixer.setMode(mode);
        instance->setParameter("2", 0.6);
        EXPECT_EQ(-1, firstBadSample(play(session, in, frame), false));
    }
}

// A burst of NaN, infinities and 1e30 in the input: once 16 steps have
// rewritten every recording buffer and the longest tail has died away the
// output is finite again, whatever the lane plays.
TEST_F(AudioSanity, BadInputBurstsDoNotStayLatched)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const LaneCase& c : everyLaneSetting()) {
        // Every lane with its presets in turn, the FX lanes also with each
        // module.
        if (c.fx < 0 && static_cast<int>(c.step) % 4 != 1) continue;
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << ", step " << c.step << ", fx " << c.fx);
        auto instance = fast();
        ASSERT_TRUE(instance);
        ZMUniClient& client = Rig::clientOf(*instance);
        applyCase(client, c);
        Session session(*instance, kTempo);
        std::int64_t frame = 0;
        StereoBuffer burst = noiseBuffer(stepFrames(), 5);
        for (std::size_t i = 100; i < burst.size(); i += 97) {
            const float bad[] = {nan, inf, -inf, 1e30f, -1e30f};
            burst.left[i] = bad[(i / 97) % 5];
            burst.right[i + 1 < burst.size() ? i + 1 : i] = bad[(i / 97 + 2) % 5];
        }
        play(session, burst, frame);
        // 16 steps and 12 seconds of noise, then a second that must be clean.
        play(session, noiseBuffer(16 * stepFrames() + static_cast<std::size_t>(12 * kRate), 6), frame);
        EXPECT_EQ(-1, firstBadSample(play(session, noiseBuffer(static_cast<std::size_t>(kRate), 7), frame), false));
    }
}

// Silence after a loud passage: with no lane playing a module that sounds on
// its own, the output falls below -80 dBFS after 16 steps and the longest
// tail, and denormal-sized input keeps it there.
TEST_F(AudioSanity, SilenceAfterLoudPassageDiesAway)
{
    const double floor = std::pow(10.0, -80.0 / 20.0);
    for (const LaneCase& c : everyLaneSetting()) {
        if (c.fx == kFXChaosSynth) continue;
        if (c.fx < 0 && static_cast<int>(c.step) % 4 != 1) continue;
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << ", step " << c.step << ", fx " << c.fx);
        auto instance = fast();
        ASSERT_TRUE(instance);
        ZMUniClient& client = Rig::clientOf(*instance);
        applyCase(client, c);
        // Presets that play the chaos synth sound on their own.
        if (c.lane >= ZMGridwarpEngine::kFX1 && c.fx < 0 && c.step <= 20) {
            const ZM_SpecialEffects& bank = c.lane == ZMGridwarpEngine::kFX1 ? client.engine.fx1Bank : client.engine.fx2Bank;
            if (bank.presetTable[static_cast<int>(c.step) - 1].type == kFXChaosSynth) continue;
        }
        Session session(*instance, kTempo);
        std::int64_t frame = 0;
        play(session, noiseBuffer(4 * stepFrames(), 9, 1.0f), frame);
        StereoBuffer quiet(16 * stepFrames() + static_cast<std::size_t>(12 * kRate));
        play(session, quiet, frame);
        // Denormal-sized input.
        StereoBuffer tiny(static_cast<std::size_t>(kRate));
        for (std::size_t i = 0; i < tiny.size(); ++i) {
            tiny.left[i] = (i % 2 ? 1.0f : -1.0f) * 1e-39f;
            tiny.right[i] = 1e-40f;
        }
        const StereoBuffer out = play(session, tiny, frame);
        EXPECT_EQ(-1, firstBadSample(out, false));
        EXPECT_LT(peakOf(out), floor);
    }
}

} // namespace
} // namespace conformance
