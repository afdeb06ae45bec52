#include "tests/support/EffectDriver.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectSweep.h"
#include "tests/support/FilterResponse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;

// Logs every call the driver makes; its wet signal is the input doubled,
// its mixed signal (blockprocess) the input tripled.
class ProbeEffect : public ZMEffect {
public:
    explicit ProbeEffect(ZMSystemInfo& info) : ZMEffect(1, 3, info, nullptr) {}

    bool prepareWithTotalRunTime(double runSamples, bool continuesPrevious) override {
        log.push_back("prepare " + std::to_string(static_cast<long>(runSamples)) + (continuesPrevious ? " c" : ""));
        return true;
    }
    void blockprocessWet(float* left, float* right, int count) override {
        log.push_back("wet " + std::to_string(count));
        for (int i = 0; i < count; ++i) {
            left[i] *= 2.0f;
            right[i] *= 2.0f;
        }
    }
    void blockprocess(float* left, float* right, int count) override {
        log.push_back("block " + std::to_string(count));
        for (int i = 0; i < count; ++i) {
            left[i] *= 3.0f;
            right[i] *= 3.0f;
        }
    }
    void setParameter(unsigned index, float value) override {
        ZMEffect::setParameter(index, value);
        log.push_back("set " + std::to_string(index) + " " + std::to_string(value));
    }
    void clock() override { log.push_back("clock"); }

    std::vector<std::string> log;
};

std::string setLine(unsigned i, float v) {
    return "set " + std::to_string(i) + " " + std::to_string(v);
}

// What a driver does for total samples fed in host blocks: blocks (named
// by the call, "wet" or "block") end at every host-block end and every
// multiple of the control period; after each multiple every parameter is
// sent, then clock.
std::vector<std::string> expectedLog(long total, int hostBlock, const std::vector<float>& params,
                                     const std::string& call = "wet", long period = 32) {
    std::vector<std::string> log = {"prepare " + std::to_string(total)};
    long pos = 0;
    while (pos < total) {
        const long hostEnd = std::min(total, (pos / hostBlock + 1) * hostBlock);
        const long gridEnd = (pos / period + 1) * period;
        const long end = std::min(hostEnd, gridEnd);
        log.push_back(call + " " + std::to_string(end - pos));
        pos = end;
        if (pos % period == 0) {
            for (unsigned i = 0; i < params.size(); ++i)
                log.push_back(setLine(i, params[i]));
            log.push_back("clock");
        }
    }
    return log;
}

}  // namespace

TEST(EffectDriver, CallsInRunOrderAtEveryHostBlockSize) {
    const long total = 200;
    for (int hostBlock : {1, 31, 32, 33, 100}) {
        SCOPED_TRACE(hostBlock);
        EffectContext ctx;
        ProbeEffect probe(ctx.info);
        EffectDriver driver(probe);
        driver.setParameter(0, 0.25f);
        driver.setParameter(2, 0.75f);
        probe.log.clear();
        ASSERT_TRUE(driver.start(static_cast<double>(total)));
        auto buffer = testsupport::makeIndexRamp(static_cast<size_t>(total));
        driver.processBuffer(buffer, hostBlock);

        EXPECT_EQ(probe.log, expectedLog(total, hostBlock, {0.25f, 0.0f, 0.75f}));
        EXPECT_EQ(driver.ticks(), total / 32);
        EXPECT_EQ(driver.samples(), total);
        for (size_t i = 0; i < buffer.size(); ++i) {  // the wet signal came back in place
            ASSERT_EQ(buffer.left[i], 2.0f * static_cast<float>(i + 1)) << i;
            ASSERT_EQ(buffer.right[i], -2.0f * static_cast<float>(i + 1)) << i;
        }
    }
}

TEST(EffectDriver, TickHookChangesTheValuesSent) {
    EffectContext ctx;
    ProbeEffect probe(ctx.info);
    EffectDriver driver(probe);
    std::vector<long> ticks;
    driver.setTickHook([&](long tick, std::vector<float>& params) {
        ticks.push_back(tick);
        if (tick == 2)
            params[1] = 0.5f;
    });
    driver.start(96, true);
    probe.log.clear();
    auto buffer = testsupport::makeSine(96, 100, 44100);
    driver.processBuffer(buffer, 96);
    EXPECT_EQ(ticks, (std::vector<long>{1, 2, 3}));
    const std::vector<std::string> expected = {"wet 32", setLine(0, 0), setLine(1, 0),    setLine(2, 0), "clock",
                                               "wet 32", setLine(0, 0), setLine(1, 0.5f), setLine(2, 0), "clock",
                                               "wet 32", setLine(0, 0), setLine(1, 0.5f), setLine(2, 0), "clock"};
    EXPECT_EQ(probe.log, expected);

    // A new run starts from the module's values and a fresh grid.
    probe.setParameter(2, 0.125f);
    probe.log.clear();
    driver.start(10, true);
    EXPECT_EQ(driver.params(), (std::vector<float>{0.0f, 0.5f, 0.125f}));
    float l[40] = {}, r[40] = {};
    driver.process(l, r, 40);
    EXPECT_EQ(probe.log.front(), "prepare 10 c");
    EXPECT_EQ(probe.log[1], "wet 32");
    EXPECT_EQ(probe.log.back(), "wet 8");
    EXPECT_EQ(driver.ticks(), 1);
}

// The Block form ticks on the module's own control period: 32 in an
// EffectContext, 200 in a system information nobody set up; the module's
// mixed signal comes back in place.
TEST(EffectDriver, BlockFormTicksOnTheModulesControlPeriod) {
    for (bool fresh : {false, true}) {
        EffectContext ctx;
        QXSystemInfo freshInfo(nullptr, &ctx.memory, &ctx.tempoClients);
        ZMSystemInfo& info = fresh ? static_cast<ZMSystemInfo&>(freshInfo) : ctx.info;
        const long period = fresh ? 200 : 32;
        for (int hostBlock : {1, 31, 200, 512}) {
            SCOPED_TRACE(std::to_string(period) + " / " + std::to_string(hostBlock));
            const long total = 3 * period + 17;
            ProbeEffect probe(info);
            EffectDriver driver(probe, EffectCallForm::Block);
            EXPECT_EQ(driver.controlRate(), period);
            driver.setParameter(1, 0.5f);
            probe.log.clear();
            driver.start(static_cast<double>(total));
            auto buffer = testsupport::makeIndexRamp(static_cast<size_t>(total));
            driver.processBuffer(buffer, hostBlock);

            EXPECT_EQ(probe.log, expectedLog(total, hostBlock, {0.0f, 0.5f, 0.0f}, "block", period));
            EXPECT_EQ(driver.ticks(), 3);
            for (size_t i = 0; i < buffer.size(); ++i)
                ASSERT_EQ(buffer.left[i], 3.0f * static_cast<float>(i + 1)) << i;
        }
    }
}

// The sweep runner and the frequency sweep play a module in the form asked
// for: the probe's mixed signal is three times the input, its wet signal
// twice.
TEST(EffectDriver, SweepsTakeTheCallingForm) {
    const testsupport::EffectFactory make = [](ZMSystemInfo& info) { return std::make_unique<ProbeEffect>(info); };
    testsupport::SweepCase c;
    c.params = {0.5f, 0.5f, 0.5f};
    for (auto [form, gain] : {std::pair{EffectCallForm::Wet, 2.0f}, std::pair{EffectCallForm::Block, 3.0f}}) {
        const auto out = testsupport::runSweepCase(make, c, testsupport::makeIndexRamp(100), form);
        EXPECT_EQ(out.left[99], gain * 100.0f);
        const auto db = testsupport::sineGains(make, {1000.0, 5000.0}, form);
        for (const auto& g : db) {
            EXPECT_NEAR(g.left, testsupport::toDb(gain), 0.01);
            EXPECT_NEAR(g.right, testsupport::toDb(gain), 0.01);
        }
    }
}
