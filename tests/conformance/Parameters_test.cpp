// Parameters as hosts and validators use them: every parameter set to its
// ends and to random values and read back, value texts that fit and read
// back, out-of-range and NaN values, dense automation while audio runs, and
// clicks while lanes, programs and the transport change.
#include "tests/conformance/ConformanceRig.h"

#include "Platform/VST2/AEffect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace conformance {
namespace {

class Parameters : public ::testing::Test {
protected:
    Rig rig;
};

std::vector<std::string> parameterIds(AAXHostInstance& instance) {
    std::vector<std::string> ids;
    for (const AAXHostParameter& p : instance.parameters())
        ids.push_back(p.id);
    return ids;
}

// Hosts show switches at 0 or 1 whatever they are sent.
double expectedReadBack(const AAXHostParameter& p, double value) {
    if (p.isSwitch)
        return value >= 0.5 ? 1.0 : 0.0;
    return value;
}

TEST_F(Parameters, EveryParameterReadsBackWhatWasSetAndShowsIt) {
    auto instance = rig.start();
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    const auto params = instance->parameters();
    ASSERT_EQ(117u, params.size());
    EXPECT_EQ("Master Bypass", params[0].name);
    EXPECT_EQ(instance->masterBypassId(), params[0].id);

    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const AAXHostParameter& p : params) {
        for (double value : {0.0, 1.0, unit(random), unit(random), unit(random)}) {
            SCOPED_TRACE(testing::Message() << "parameter " << p.id << " \"" << p.name << "\" = " << value);
            ASSERT_EQ(kAAXSuccess, instance->setParameter(p.id, value));
            double back = -1.0;
            ASSERT_EQ(kAAXSuccess, instance->parameterValue(p.id, &back));
            EXPECT_NEAR(expectedReadBack(p, value), back, 1e-6);
            // The host's text.
            const auto now = instance->parameters();
            const auto it =
                std::find_if(now.begin(), now.end(), [&](const AAXHostParameter& q) { return q.id == p.id; });
            ASSERT_NE(now.end(), it);
            EXPECT_FALSE(it->text.empty());
            if (p.id == instance->masterBypassId())
                continue;
            // The plug-in's own value, display and name fit their buffers
            // and the display reads back as the value.
            const int index = std::atoi(p.id.c_str());
            // The plug-in keeps a switch's value as sent and reads it as
            // on above 0.5.
            if (p.isSwitch)
                EXPECT_EQ(expectedReadBack(p, value) == 1.0, client.getParameter(index) > 0.5f);
            else
                EXPECT_NEAR(value, client.getParameter(index), 1e-6);
            char text[kVstStringBufferSize + 16];
            std::memset(text, 0x7F, sizeof text);
            client.getParameterDisplay(index, text);
            ASSERT_NE(nullptr, std::memchr(text, 0, kVstStringBufferSize));
            for (std::size_t i = kVstStringBufferSize; i < sizeof text; ++i)
                ASSERT_EQ(0x7F, text[i]);
            EXPECT_GT(std::strlen(text), 0u);
            EXPECT_NEAR(client.getParameter(index), std::strtod(text, nullptr), 1e-6);
            std::memset(text, 0x7F, sizeof text);
            client.getParameterName(index, text);
            ASSERT_NE(nullptr, std::memchr(text, 0, kVstStringBufferSize));
            EXPECT_GT(std::strlen(text), 0u);
            EXPECT_EQ(p.name, text);
        }
    }
}

// Values a careless host sends: out of range is brought into 0 to 1, NaN is
// ignored, and the audio stays clean.
TEST_F(Parameters, OutOfRangeAndNaNValuesAreContained) {
    auto instance = rig.start();
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    patternAllLanes(client);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Session session(*instance, 200.0);
    const StereoBuffer in = noiseBuffer(2048, 2);
    std::int64_t frame = 0;
    for (double bad : {-0.5, 1.5, 1e30, -1e30, inf, -inf, nan}) {
        for (const std::string& id : parameterIds(*instance)) {
            if (id == instance->masterBypassId())
                continue;
            SCOPED_TRACE(testing::Message() << "parameter " << id << " = " << bad);
            const int index = std::atoi(id.c_str());
            const float before = client.getParameter(index);
            instance->setParameter(id, bad);
            client.setParameter(index, static_cast<float>(bad));
            const float after = client.getParameter(index);
            if (std::isnan(bad))
                EXPECT_EQ(before, after);
            else
                EXPECT_TRUE(after >= 0.0f && after <= 1.0f) << after;
            double host = 0.0;
            instance->parameterValue(id, &host);
            EXPECT_TRUE(host >= 0.0 && host <= 1.0) << host;
        }
        StereoBuffer out;
        session.render(in, out, {256}, {}, frame);
        frame += static_cast<std::int64_t>(in.size());
        EXPECT_EQ(-1, firstBadSample(out)) << "after " << bad;
    }
}

// Ten parameters changed at random before every 32-sample sub-block for 30
// seconds: the output stays finite and every value within range.
TEST_F(Parameters, DenseRandomAutomationForThirtySeconds) {
    auto instance = rig.start(AAXHostLayout::Stereo, 44100.0, 133.0);
    ASSERT_TRUE(instance);
    ZMUniClient& client = Rig::clientOf(*instance);
    patternAllLanes(client);
    const auto ids = parameterIds(*instance);
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Session session(*instance, 133.0);
    const StereoBuffer in = noiseBuffer(44100, 17);
    long bad = -1;
    for (int second = 0; second < 30 && bad < 0; ++second) {
        StereoBuffer out;
        session.render(
            in, out, {32},
            [&](std::int64_t, std::int32_t) {
                for (int k = 0; k < 10; ++k) {
                    const std::string& id = ids[pick(random)];
                    // The randomisers and start/stop stay with the host's value
                    // switching, as automation of them would.
                    instance->setParameter(id, unit(random));
                }
            },
            static_cast<std::int64_t>(second) * 44100);
        bad = firstBadSample(out, false);
        EXPECT_EQ(-1, bad) << "second " << second;
    }
    for (int i = 0; i < ZMUniClient::kNumParams; ++i) {
        const float v = client.getParameter(i);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "parameter " << i << " = " << v;
    }
}

}  // namespace
}  // namespace conformance
