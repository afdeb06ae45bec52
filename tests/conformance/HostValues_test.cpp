// What the host shows after a load: whichever way a state arrives (the
// host's chunk, a preset file, a program change, undo and redo, a MIDI
// program slot), the host's parameter values at its next view-timer wake-up
// are the values in force, the republish is no edit, and the instance plays
// as the one that saved the state.
#include "tests/conformance/ConformanceRig.h"

#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace conformance {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What instance A sets before it saves: Mix, the Envelope lane's level and
// the fifth motion start of the Loop lane's slot U1.
constexpr double kMix = 0.4;
constexpr double kEnvLevel = 0.3;
constexpr double kLoopU1P5 = 0.7;
constexpr int kSlot = 5;  // the MIDI program slot that holds A's state
constexpr std::int32_t kBlock = 512;

class HostValues : public ::testing::Test {
protected:
    HostValues() {
        // Preset files go to <scratch>/Presets.
        ZMRegistry("Stepcairn").setkeyvalue("contentpath", rig.env.folders.scratch().c_str());
    }

    std::string presetFolder() const { return rig.env.folders.scratch() + "/Presets"; }

    // A plays a pattern in which the Loop lane runs slot U1 and the
    // Envelope lane a preset, with the three values set through the host.
    std::unique_ptr<AAXHostInstance> makeA() {
        auto a = rig.start();
        ZMUniClient& client = Rig::clientOf(*a);
        for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane) {
            ZMListLine* list = client.engine.getListLineDCO(lane);
            for (unsigned long c = 0; c < 16; ++c) {
                float value = 0.0f;
                if (lane == ZMGridwarpEngine::kLoop)
                    value = c % 4 == 0 ? ZMGridwarpEngine::kFirstUserValue : 0.0f;
                if (lane == ZMGridwarpEngine::kEnvelope)
                    value = static_cast<float>(1 + c % 5);
                list->setValue(0, c, value);
            }
        }
        EXPECT_EQ(kAAXSuccess, a->setParameter("2", kMix));
        EXPECT_EQ(kAAXSuccess, a->setParameter("12", kEnvLevel));
        EXPECT_EQ(kAAXSuccess, a->setParameter("20", kLoopU1P5));
        return a;
    }

    static Bytes hostState(AAXHostInstance& instance) {
        Bytes bytes;
        EXPECT_EQ(kAAXSuccess, instance.getChunk(&bytes));
        return bytes;
    }

    // The host's value of parameter id.
    static double shown(AAXHostInstance& instance, const char* id) {
        double value = -1.0;
        EXPECT_EQ(kAAXSuccess, instance.parameterValue(id, &value));
        return value;
    }

    // One block of silence at the transport's start, then noise: the output.
    static StereoBuffer play(AAXHostInstance& instance, const Session::Hook& firstBlock = {}) {
        StereoBuffer in = noiseBuffer(kBlock * 24, 3);
        std::fill(in.left.begin(), in.left.begin() + kBlock, 0.0f);
        std::fill(in.right.begin(), in.right.begin() + kBlock, 0.0f);
        StereoBuffer out;
        Session session(instance);
        session.render(in, out, {kBlock}, firstBlock);
        return out;
    }

    Rig rig;
};

// Each way a state reaches instance B: the load itself, on a fresh B whose
// editor is open.
struct LoadCase {
    const char* name;
    std::function<void(AAXHostInstance& b, const Bytes& state)> load;
};

TEST_F(HostValues, EveryLoadShowsTheValuesInForceAtTheNextTimerWakeup) {
    auto a = makeA();
    const Bytes state = hostState(*a);
    ZMChunk fileForm;
    ASSERT_TRUE(Rig::clientOf(*a).save(fileForm, false));
    std::filesystem::create_directories(presetFolder() + "/Bank");
    std::string presetPath = presetFolder() + "/Bank/P0.zmS";
    ASSERT_TRUE(Rig::clientOf(*a).save(presetPath.data()));
    std::string secondPath = presetFolder() + "/Bank/P1.zmS";
    ASSERT_TRUE(Rig::clientOf(*a).save(secondPath.data()));
    const StereoBuffer reference = play(*a);

    // A fresh instance's state, for the whole-state edit that undo takes back.
    Bytes freshState;
    {
        auto fresh = rig.start();
        freshState = hostState(*fresh);
    }

    const std::vector<LoadCase> cases = {
        {"setChunk", [](AAXHostInstance& b, const Bytes& s) { ASSERT_EQ(kAAXSuccess, b.setChunk(s)); }},
        {"preset file",
         [&](AAXHostInstance& b, const Bytes&) { ASSERT_EQ(1, Rig::clientOf(b).load(presetPath.data())); }},
        {"setProgram",
         [](AAXHostInstance& b, const Bytes&) {
             ZMUniClient& client = Rig::clientOf(b);
             client.setProgram(1);
             ASSERT_EQ("P1", client.programName);
         }},
        {"undo of a state change",
         [&](AAXHostInstance& b, const Bytes& s) {
             ZMUniClient& client = Rig::clientOf(b);
             ASSERT_EQ(kAAXSuccess, b.setChunk(s));
             client.undoList.addCommand(new ZMCommandRememberChunk(&client));
             ASSERT_EQ(kAAXSuccess, b.setChunk(freshState));  // e.g. the browser loads another state
             b.idle();
             ASSERT_FLOAT_EQ(1.0f, static_cast<float>(shown(b, "2")));
             ASSERT_TRUE(client.undoList.undo(&client).done);
         }},
        {"redo of a state change",
         [](AAXHostInstance& b, const Bytes& s) {
             ZMUniClient& client = Rig::clientOf(b);
             client.undoList.addCommand(new ZMCommandRememberChunk(&client));
             ASSERT_EQ(kAAXSuccess, b.setChunk(s));
             ASSERT_TRUE(client.undoList.undo(&client).done);
             b.idle();
             ASSERT_FLOAT_EQ(1.0f, static_cast<float>(shown(b, "2")));
             ASSERT_TRUE(client.undoList.redo(&client).done);
         }},
    };

    auto expectShows = [](AAXHostInstance& b, double mix) {
        ZMUniClient& client = Rig::clientOf(b);
        EXPECT_FLOAT_EQ(static_cast<float>(mix), static_cast<float>(shown(b, "2")));
        EXPECT_FLOAT_EQ(static_cast<float>(kEnvLevel), static_cast<float>(shown(b, "12")));
        EXPECT_FLOAT_EQ(static_cast<float>(kLoopU1P5), static_cast<float>(shown(b, "20")));
        // Every parameter: the host shows the plug-in's value, the value in force.
        for (int i = 0; i < ZMUniClient::kNumParams; ++i)
            EXPECT_EQ(client.getParameter(i), static_cast<float>(shown(b, std::to_string(i).c_str()))) << i;
        EXPECT_EQ(client.engine.getUserSlot(0, 0)->motions[4].startValue, client.getParameter(20));
        EXPECT_TRUE(b.takeGestures().empty()) << "the republish is no edit";
    };

    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = rig.start();
        ASSERT_EQ(kAAXSuccess, b->openEditor());
        c.load(*b, state);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(Rig::wrapperOf(*b).parametersChanged()) << "the plug-in asked the host to read again";
        b->idle();  // the host's view timer: TimerWakeup
        expectShows(*b, kMix);
        EXPECT_EQ(-1, firstDifference(reference, play(*b), 0.0));
    }

    // A MIDI program change to a slot that holds A's state: loaded on the
    // audio thread, which calls nothing on the host; the editor's timer
    // passes the request on. Mix stays in force (MIDIIgnoresMix is on).
    SCOPED_TRACE("MIDI program slot");
    auto b = rig.start();
    ASSERT_EQ(kAAXSuccess, b->openEditor());
    ZMUniClient& client = Rig::clientOf(*b);
    ASSERT_EQ(1, client.MIDIIgnoresMix);
    client.programChanges = 1.0f;
    ASSERT_TRUE(client.programList.storeWords(kSlot, fileForm.getWords(), fileForm.getBlockWords()));
    ZODIRWrapperParameters& wrapper = Rig::wrapperOf(*b);
    const StereoBuffer in = noiseBuffer(kBlock, 3);
    StereoBuffer out(kBlock);
    Session session(*b);
    session.runIdle = false;
    b->midi().add(0, 0xC0, kSlot, 0);
    session.block(in, out, 0, kBlock);
    EXPECT_FLOAT_EQ(static_cast<float>(kLoopU1P5), client.getParameter(20)) << "stored on the audio thread";
    EXPECT_FALSE(wrapper.parametersChanged()) << "no host call from the audio thread";
    rig.env.loop.runFor(ZMUniClientEditor::kTimerIntervalMs * 1000);  // one timer tick
    EXPECT_TRUE(wrapper.parametersChanged());
    b->idle();
    expectShows(*b, 1.0);

    // With the Mix A played, B plays as A did.
    auto c = rig.start();
    ASSERT_EQ(kAAXSuccess, c->setParameter("2", kMix));
    Rig::clientOf(*c).programChanges = 1.0f;
    ASSERT_TRUE(Rig::clientOf(*c).programList.storeWords(kSlot, fileForm.getWords(), fileForm.getBlockWords()));
    const StereoBuffer viaSlot = play(*c, [&](std::int64_t frame, std::int32_t) {
        if (frame == 0)
            c->midi().add(0, 0xC0, kSlot, 0);
    });
    EXPECT_EQ(-1, firstDifference(reference, viaSlot, 0.0));
}

}  // namespace
}  // namespace conformance
