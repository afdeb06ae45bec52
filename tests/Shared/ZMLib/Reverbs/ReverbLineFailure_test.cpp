/*
 * Checks that each of eleven reverb modules copes with a sample-rate factor whose delay lines
 * cannot be allocated, and then recovers. In that state the module must report play state 1 and
 * pass a 256-sample block through unchanged. Back at factor 1 it must report play state 0 and,
 * after 40 clock-and-block ticks, give finite output that differs from its input. Each case builds
 * a fresh module on its own EffectContext, so no state carries between cases.
 */
#include "Shared/ZMLib/Reverbs/RevHalvardEco.h"
#include "Shared/ZMLib/Reverbs/ZMCorpus.h"
#include "Shared/ZMLib/Reverbs/ZMDrumverb.h"
#include "Shared/ZMLib/Reverbs/ZMIvrelVerb.h"
#include "Shared/ZMLib/Reverbs/ZMOctaverb.h"
#include "Shared/ZMLib/Reverbs/ZMPianoverb.h"
#include "Shared/ZMLib/Reverbs/ZMRoomVerb.h"
#include "Shared/ZMLib/Reverbs/ZMSpringReverb.h"
#include "Shared/ZMLib/Reverbs/ZMSpringTime.h"
#include "Shared/ZMLib/Reverbs/ZMWhiteVerb.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Lines that cannot be had (a rate whose lines no allocation could hold)
// leave every block untouched; the next workable rate brings the reverb
// back.
TEST(ReverbLines, LinesThatCannotBeHadLeaveBlocksUntouched) {
    struct Case {
        std::string name;
        // The factory receives the context's ZMSystemInfo by reference, which is the same object
        // the test later changes before each onSRATEChange call.
        std::function<std::unique_ptr<ZMEffect>(ZMSystemInfo&)> make;
    };
    const std::vector<Case> cases = {
        {"SpringTime", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMSpringTime(1, i, nullptr)); }},
        {"Pianoverb", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMPianoverb(1, i, nullptr)); }},
        {"Corpus", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMCorpus(1, i, nullptr)); }},
        {"ReverbHQ", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new RevHalvardEco(1, i, nullptr)); }},
        {"ReverbHQShot",
         [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new RevHalvardEcoShot(1, i, nullptr)); }},
        {"WhiteVerb", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMWhiteVerb(1, i, nullptr)); }},
        {"Octaverb", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMOctaverb(1, i, nullptr)); }},
        {"SpringReverb", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMSpringReverb(1, i, nullptr)); }},
        {"TankVerb", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMIvrelVerb(1, i, nullptr)); }},
        {"RoomVerb", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMRoomVerb(1, i, nullptr)); }},
        {"Drumverb", [](ZMSystemInfo& i) { return std::unique_ptr<ZMEffect>(new ZMDrumverb(1, i, nullptr)); }},
    };
    for (const Case& c : cases) {
        testsupport::EffectContext ctx;
        std::unique_ptr<ZMEffect> r = c.make(ctx.info);
        // At full wet, an output bit-identical to the input can only mean the module left the
        // block alone.
        r->setdrywet(1.0f);
        r->clock();
        // A factor of 1e14 scales the line lengths beyond any allocation; the test expects
        // onSRATEChange to report this through playState rather than fail.
        ctx.info.sampleRateFactor = 1e14f;
        r->onSRATEChange();
        EXPECT_EQ(1, r->playState) << c.name;
        const testsupport::StereoBuffer in = testsupport::makeNoise(256, 2, 0.5f);
        testsupport::StereoBuffer buf = in;
        // A block and the clock after it must leave both channels bit-identical to the input.
        r->blockprocess(buf.left.data(), buf.right.data(), 256);
        r->clock();
        EXPECT_TRUE(testsupport::sameSamples(in.left, buf.left)) << c.name;
        EXPECT_TRUE(testsupport::sameSamples(in.right, buf.right)) << c.name;
        // A workable factor of 1 must bring playState back to 0.
        ctx.info.sampleRateFactor = 1.0f;
        r->onSRATEChange();
        EXPECT_EQ(0, r->playState) << c.name;
        // Control ticks at the new rate, each before its period (as the
        // effect run plays a module).
        for (int t = 0; t < 40; ++t) {
            r->clock();
            r->blockprocess(buf.left.data(), buf.right.data(), 32);
        }
        // buf is reset to the original noise so the final comparison is made against the same
        // input.
        buf = in;
        r->blockprocess(buf.left.data(), buf.right.data(), 256);
        EXPECT_TRUE(testsupport::allFinite(buf)) << c.name;
        // Only the left channel is checked for change; the finiteness check covers both.
        EXPECT_FALSE(testsupport::sameSamples(in.left, buf.left)) << c.name;
    }
}
