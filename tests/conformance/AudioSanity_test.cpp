// What a listener must never hear from any setting: non-finite output, a
// NaN or infinity that stays latched in a feedback path after a burst of
// bad input, or a tail that does not die away after the input falls silent.
#include "tests/conformance/ConformanceRig.h"

#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace conformance {
namespace {

constexpr double kRate = 44100.0;
constexpr double kTempo = 240.0;

class AudioSanity : public ::testing::Test {
protected:
    // An instance at 240 BPM with the fastest tempo mode: 16 steps last
    // 16 x 0.25 s / 3.
    std::unique_ptr<AAXHostInstance> fast() {
        auto instance = rig.start(AAXHostLayout::Stereo, kRate, kTempo);
        if (instance)
            Rig::clientOf(*instance).setTempoMode(3.0f);
        return instance;
    }
    static std::size_t stepFrames() { return static_cast<std::size_t>(kRate * 60.0 / kTempo / 3.0); }

    // Renders the input from frame on; answers the output.
    StereoBuffer play(Session& session, const StereoBuffer& in, std::int64_t& frame) {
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

std::vector<LaneCase> everyLaneSetting() {
    std::vector<LaneCase> cases;
    for (float step = 1; step <= ZMGridwarpEngine::kMaxSliceValue; ++step)
        cases.push_back({0, step, -1});
    for (int lane = 1; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        for (float step = 1; step <= 25; ++step)
            cases.push_back({lane, step, -1});
    for (int lane : {ZMGridwarpEngine::kFX1, ZMGridwarpEngine::kFX2})
        for (int fx = 0; fx < kNumFXTypes; ++fx)
            cases.push_back({lane, 21, fx});
    return cases;
}

void applyCase(ZMUniClient& client, const LaneCase& c) {
    soloLane(client, c.lane, c.step);
    if (c.fx >= 0) {
        ZM_SLM_SPECIAL* slot = client.engine.getUserSlot(c.lane - 1, 0);
        slot->type = c.fx;
        makeDefault(*slot, static_cast<unsigned>(c.fx));
    }
}

TEST_F(AudioSanity, NoiseGivesFiniteOutputForEverySettingOfEveryLane) {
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
// output is finite again, whatever the lane plays (also where a run goes on
// over every step and the module is never prepared again).
TEST_F(AudioSanity, BadInputBurstsDoNotStayLatched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const LaneCase& c : everyLaneSetting()) {
        // Every lane with its presets in turn, the FX lanes also with each
        // module.
        if (c.fx < 0 && static_cast<int>(c.step) % 4 != 1)
            continue;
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
TEST_F(AudioSanity, SilenceAfterLoudPassageDiesAway) {
    const double floor = std::pow(10.0, -80.0 / 20.0);
    for (const LaneCase& c : everyLaneSetting()) {
        if (c.fx == kFXChaosSynth)
            continue;
        if (c.fx < 0 && static_cast<int>(c.step) % 4 != 1)
            continue;
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << ", step " << c.step << ", fx " << c.fx);
        auto instance = fast();
        ASSERT_TRUE(instance);
        ZMUniClient& client = Rig::clientOf(*instance);
        applyCase(client, c);
        // Presets that play the chaos synth sound on their own.
        if (c.lane >= ZMGridwarpEngine::kFX1 && c.fx < 0 && c.step <= 20) {
            const ZM_SpecialEffects& bank =
                c.lane == ZMGridwarpEngine::kFX1 ? client.engine.fx1Bank : client.engine.fx2Bank;
            if (bank.presetTable[static_cast<int>(c.step) - 1].type == kFXChaosSynth)
                continue;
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

// A 220 Hz sine through the Slice and Loop lanes for 30 seconds while the
// lane order changes, program slots load, the transport stops and starts
// and parameters 0 and 2 move at random times: every change is ramped, so
// no sample-to-sample step exceeds the sine's own largest step plus
// 2 x amplitude / 32.
TEST_F(AudioSanity, ChangesAreRampedWithoutClicks) {
    constexpr double kHz = 220.0;
    constexpr float kAmp = 0.5f;
    auto instance = rig.start(AAXHostLayout::Stereo, kRate, 120.0);
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    auto pattern = [&](int variant) {
        const float slice[16] = {1, 2, 3, 4, 17, 6, 0, 8, 9, 10, 17, 12, 13, 0, 15, 16};
        const float loop[16] = {1, 26, 0, 21, 5, 0, 22, 26, 9, 0, 23, 12, 24, 0, 17, 20};
        for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
            for (unsigned long c = 0; c < 16; ++c) {
                float v = 0.0f;
                if (lane == ZMGridwarpEngine::kSlice)
                    v = slice[(c + variant) % 16];
                if (lane == ZMGridwarpEngine::kLoop)
                    v = loop[(c + 3 * variant) % 16];
                client.engine.getListLineDCO(lane)->setValue(0, c, v);
            }
    };
    // Three program slots holding states with other patterns.
    for (int slot = 0; slot < 3; ++slot) {
        pattern(slot + 1);
        ZMChunk state;
        ASSERT_TRUE(client.save(state, false));
        ASSERT_TRUE(client.programList.storeWords(slot, state.getWords(), state.getBlockWords()));
    }
    pattern(0);
    client.mainMixer.setMode(0);
    client.programChanges = 1.0f;

    const double sineStep = 2.0 * kAmp * std::sin(3.14159265358979323846 * kHz / kRate);
    const double limit = sineStep + 2.0 * kAmp / 32.0;
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Session session(*instance, 120.0);
    double quarter = 0.0;
    std::int64_t frame = 0;
    session.positionOverride = [&](std::int64_t) { return quarter; };
    // The changes made so far, for the message of a failure.
    std::vector<std::pair<std::int64_t, std::string>> changes;
    auto recent = [&](std::int64_t at) {
        std::string text = "changes before it:";
        for (const auto& [when, what] : changes)
            if (when <= at && when > at - 2 * 22050)
                text += " " + what + " at " + std::to_string(when) + ";";
        return text;
    };
    float lastL = 0.0f, lastR = 0.0f;
    for (int second = 0; second < 30; ++second) {
        StereoBuffer in(static_cast<std::size_t>(kRate));
        for (std::size_t i = 0; i < in.size(); ++i) {
            const double t = static_cast<double>(frame + static_cast<std::int64_t>(i)) / kRate;
            in.left[i] = in.right[i] = kAmp * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * kHz * t));
        }
        StereoBuffer out(in.size());
        for (std::size_t done = 0; done < in.size(); done += 64) {
            const std::int64_t at = frame + static_cast<std::int64_t>(done);
            if (unit(random) < 0.004) {
                int order[ZMGridwarpEngine::kNumLanes] = {0, 1, 2, 3, 4, 5};
                std::shuffle(std::begin(order), std::end(order), random);
                client.engine.setLaneOrder(order);
                changes.push_back({at, "lane order"});
            }
            if (unit(random) < 0.003) {
                const auto offset = static_cast<std::uint32_t>(random() % 64);
                instance->midi().add(offset, 0xC0, static_cast<std::uint8_t>(random() % 3), 0);
                changes.push_back({at + offset, "program change"});
            }
            if (unit(random) < 0.002) {
                session.playing = !session.playing;
                changes.push_back({at, session.playing ? "start" : "stop"});
            }
            if (unit(random) < 0.01) {
                instance->setParameter("0", unit(random));
                changes.push_back({at, "parameter 0"});
            }
            if (unit(random) < 0.01) {
                instance->setParameter("2", unit(random));
                changes.push_back({at, "parameter 2"});
            }
            const auto frames = static_cast<std::int32_t>(std::min<std::size_t>(64, in.size() - done));
            session.block(in, out, done, frames, {}, at);
            if (session.playing)
                quarter += frames / (kRate * 60.0 / 120.0);
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double stepL = std::fabs(static_cast<double>(out.left[i]) - lastL);
            const double stepR = std::fabs(static_cast<double>(out.right[i]) - lastR);
            const std::int64_t at = frame + static_cast<std::int64_t>(i);
            ASSERT_LE(std::max(stepL, stepR), limit)
                << "click at frame " << at << " (step " << at % 22050 << " of " << at / 22050 << "), " << recent(at);
            lastL = out.left[i];
            lastR = out.right[i];
        }
        frame += static_cast<std::int64_t>(in.size());
    }
}

}  // namespace
}  // namespace conformance
