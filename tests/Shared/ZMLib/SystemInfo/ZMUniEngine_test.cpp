/*
 * Checks ZMUniEngine's defaults through a subclass that counts init calls. Each rate or tempo
 * change reinitialises the engine, and parameter queries answer zero or an empty name. Block
 * processing leaves the buffers alone, and the system info then reports a block size of 4 with no
 * managers set.
 */
#include "Shared/ZMLib/SystemInfo/ZMUniEngine.h"

#include <gtest/gtest.h>

namespace {

// Overrides init only to count its calls, so the test can see which notifications reinitialise.
struct CountingEngine : ZMUniEngine {
    void init() override { ++inits; }
    int inits = 0;
};

}  // namespace

TEST(ZMUniEngine, RateChangesReinitialiseAndDefaultsAnswerNothing) {
    CountingEngine e;
    e.onSRateChanged();
    e.onBPMChanged();
    EXPECT_EQ(2, e.inits);

    EXPECT_EQ(0.0f, e.getParameter(3));
    char text[8] = "junk";
    e.getParameterName(0, text);
    EXPECT_STREQ("", text);
    e.getParameterName(0, nullptr);

    float l[4] = {1, 2, 3, 4}, r[4] = {1, 2, 3, 4};
    e.blockprocess(l, r, 4);
    EXPECT_EQ(3.0f, l[2]);

    ZMSystemInfo& info = e.getSystemInfo();
    EXPECT_EQ(4.0f, info.blockSize);
    EXPECT_EQ(nullptr, info.memoryManager);
    EXPECT_EQ(nullptr, info.bpmChangeManager);
    EXPECT_EQ(nullptr, info.undoManager);
}
