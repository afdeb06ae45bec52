// The silent guards of the DSP entry points: a call with bad buffers still
// returns without touching anything, and in a test build the guard's file
// and line are recorded, so that a caller passing bad buffers is seen. A
// call with nothing to do (a count of 0) is not a bad call.
#include "Shared/ZMLib/DSP/ZMGuard.h"

#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"

#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(ZMGuard, RecordsTheSiteOfABadCallAndNothingForAGoodOne) {
#ifdef NDEBUG
    GTEST_SKIP() << "guards record only in builds with assertions";
#else
    testsupport::EffectContext ctx;
    ZMBsmallfilter filter(1, 0.11f, ctx.info);
    float left[8] = {}, right[8] = {};

    struct Case {
        const char* label;
        std::function<void()> call;
        const char* file;  // the guard's file, or null for a call that is not bad
    };
    const Case cases[] = {
        {"filter, null buffer", [&] { filter.blockprocess(nullptr, 8); }, "ZMBsmallfilter.cpp"},
        {"filter, null buffer, no samples", [&] { filter.blockprocess(nullptr, 0); }, nullptr},
        {"filter, good buffer", [&] { filter.blockprocess(left, 8); }, nullptr},
        {"non-finite scan, null right", [&] { EXPECT_FALSE(anyNonFinite(left, nullptr, 8)); }, "ZMDSPUtils.cpp"},
        {"value text, null text", [&] { EXPECT_EQ(0, ZMFormatValueText(nullptr, "%d", 1)); }, "ZMValueText.cpp"},
        {"non-finite scan, good buffers", [&] { EXPECT_FALSE(anyNonFinite(left, right, 8)); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zmGuardReset();
        c.call();
        const ZMGuardSite site = zmGuardLastSite();
        if (c.file == nullptr) {
            EXPECT_EQ(0u, zmGuardHits());
            EXPECT_EQ(nullptr, site.file);
            continue;
        }
        EXPECT_EQ(1u, zmGuardHits());
        ASSERT_NE(nullptr, site.file);
        EXPECT_TRUE(std::string(site.file).ends_with(c.file)) << site.file;
        EXPECT_GT(site.line, 0);
    }
    zmGuardReset();
#endif
}
