/*
 * Tests the ZMEffect base through its public fields: construction defaults, the square-root
 * dry/wet law, parameter storage and its bounds, re-sending of stored parameters, menu, name and
 * value-text fallbacks, the memory manager and tempo-client registration. RecordingEffect logs
 * each setParameter before handing it to the base, counts prepare calls and answers with a
 * settable result. ulpDistance compares floats by their bit patterns.
 */
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::EffectContext;

// Records every setParameter call; prepare answers what it is told; menus
// exist for the parameters listed in menuParams.
class RecordingEffect : public ZMEffect {
public:
    RecordingEffect(ZMSystemInfo& info, int numParams) : ZMEffect(7, numParams, info, nullptr) {}

    // The call is logged, then forwarded, so the base still stores the value.
    void setParameter(unsigned index, float value) override {
        calls.emplace_back(index, value);
        ZMEffect::setParameter(index, value);
    }
    bool prepare() override {
        ++prepares;
        return prepareResult;
    }
    // Appends one entry per matching index, so paramCanHaveMenu sees a non-empty menu only for
    // listed indices.
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override {
        for (unsigned m : menuParams)
            if (m == index)
                out.push_back("entry");
    }

    std::vector<std::pair<unsigned, float>> calls;
    bool prepareResult = true;
    int prepares = 0;
    std::vector<unsigned> menuParams;
};

// Distance in units in the last place between two non-negative floats.
std::int64_t ulpDistance(float a, float b) {
    // For non-negative floats the IEEE-754 bit patterns order like the values, so their integer
    // difference counts the representable floats between them. For example, 1.0f and the next
    // float up differ by 1.
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    // Both values are widened to 64 bits before subtracting, so the difference cannot overflow.
    return std::llabs(static_cast<std::int64_t>(ia) - static_cast<std::int64_t>(ib));
}

}  // namespace

TEST(ZMEffect, ZeroParametersHaveNullArraysAndFallbacks) {
    EffectContext ctx;
    // With zero parameters the arrays are null; every getter below must answer without reading
    // them.
    auto* effect = new ZMEffect(3, 0, ctx.info, nullptr);
    EXPECT_EQ(effect->numParams, 0u);
    EXPECT_EQ(effect->values, nullptr);
    EXPECT_EQ(effect->defaults, nullptr);
    EXPECT_EQ(effect->paramNames, nullptr);
    // 4294967295 is UINT_MAX, the largest index.
    for (unsigned index : {0u, 1u, 4u, 4294967295u}) {
        SCOPED_TRACE(index);
        char name[kZMParamNameSize];
        effect->getParameterName(index, name);
        EXPECT_STREQ(name, "unused");
        // The two overloads fall back differently: the copying form writes "unused" and the
        // pointer form returns "fail".
        EXPECT_STREQ(effect->getParameterName(index), "fail");
    }
    for (int index : {-1, 0, 1, 1000})
        EXPECT_EQ(effect->getDefaultValue(index), 0.0f) << index;
    effect->resetParameter();  // nothing to re-send
    effect->setSyncMode(ZMSyncFilterDotted);
    EXPECT_EQ(effect->syncMode, ZMSyncFilterDotted);
    delete effect;  // a clean destruction under the sanitizers
}

TEST(ZMEffect, ConstructionState) {
    EffectContext ctx;
    ZMPowerSyncList* list = getDefaultPowerSyncList();
    ZMEffect effect(11, 5, ctx.info, list);
    EXPECT_EQ(effect.id, 11);
    EXPECT_EQ(effect.numParams, 5u);
    EXPECT_EQ(effect.systemInfo, &ctx.info);
    EXPECT_EQ(effect.memoryManager, &ctx.memory);
    EXPECT_EQ(effect.syncList, list);
    EXPECT_EQ(effect.syncMode, ZMSyncFilterFull);
    EXPECT_EQ(effect.playState, 0);
    EXPECT_STREQ(effect.effectName, "ZMEffect unspecified");
    EXPECT_EQ(effect.drywet, 0.5f);
    // The default mix 0.5 gives sqrt(0.5) = 0.70710677 on both gains.
    EXPECT_EQ(effect.wetGain, 0.70710677f);
    EXPECT_EQ(effect.dryGain, 0.70710677f);
    for (unsigned i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(effect.values[i], 0.0f);
        // Values start at 0 while defaults are 0.5, so construction does not apply the defaults.
        EXPECT_EQ(effect.defaults[i], 0.5f);
        EXPECT_EQ(effect.getDefaultValue(static_cast<int>(i)), 0.5f);
        EXPECT_STREQ(effect.paramNames[i], "no name set");
        char name[kZMParamNameSize];
        effect.getParameterName(i, name);
        EXPECT_STREQ(name, "no name set");
        // The pointer form hands back the stored buffer itself.
        EXPECT_EQ(effect.getParameterName(i), effect.paramNames[i]);
    }
    // Indices outside 0 ... 4, either side, give a default of 0.
    EXPECT_EQ(effect.getDefaultValue(5), 0.0f);
    EXPECT_EQ(effect.getDefaultValue(-1), 0.0f);
    // Name buffers hold 32 bytes: a module may fill all of them.
    std::memset(effect.paramNames[4], 'n', kZMParamNameSize - 1);
    // 31 characters plus the terminator fill the whole 32-byte buffer; the copy must keep all 31.
    effect.paramNames[4][kZMParamNameSize - 1] = '\0';
    char name[kZMParamNameSize];
    effect.getParameterName(4, name);
    EXPECT_EQ(std::strlen(name), kZMParamNameSize - 1);
}

TEST(ZMEffect, SetDryWetCases) {
    EffectContext ctx;
    ZMEffect effect(0, 5, ctx.info, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float mix;
        float wet, dry, stored;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, 1.0f},
        {0.5f, 0.70710677f, 0.70710677f, 0.5f},
        // Outside 0 ... 1 the mix is clamped; NaN is fully dry.
        {-1.0f, 0.0f, 1.0f, 0.0f},
        {2.0f, 1.0f, 0.0f, 1.0f},
        {nan, 0.0f, 1.0f, 0.0f},
    };
    // One effect is reused; each setdrywet must overwrite all three fields, whatever the previous
    // case left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mix);
        effect.setdrywet(c.mix);
        EXPECT_EQ(effect.wetGain, c.wet);
        EXPECT_EQ(effect.dryGain, c.dry);
        EXPECT_EQ(effect.drywet, c.stored);
    }
}

TEST(ZMEffect, SetDryWetGainsAreSquareRootsOverTheWholeRange) {
    EffectContext ctx;
    ZMEffect effect(0, 1, ctx.info, nullptr);
    // 1001 mixes in steps of 0.001. Each gain stays within 2 ulp of sqrt(mix) or sqrt(1 - mix), so
    // wet squared plus dry squared stays near 1, and the mix is stored exactly.
    for (int i = 0; i <= 1000; ++i) {
        const float mix = static_cast<float>(i) / 1000.0f;
        effect.setdrywet(mix);
        EXPECT_LE(ulpDistance(effect.wetGain, std::sqrt(mix)), 2) << mix;
        EXPECT_LE(ulpDistance(effect.dryGain, std::sqrt(1.0f - mix)), 2) << mix;
        EXPECT_EQ(effect.drywet, mix);
    }
}

TEST(ZMEffect, ResendsEveryParameterOnceInIndexOrder) {
    EffectContext ctx;
    RecordingEffect effect(ctx.info, 4);
    const float set[4] = {0.1f, 0.9f, 0.0f, 0.55f};
    // These sets are logged too, but the log is cleared before each case.
    for (unsigned i = 0; i < 4; ++i)
        effect.setParameter(i, set[i]);
    const std::vector<std::pair<unsigned, float>> expected = {{0, 0.1f}, {1, 0.9f}, {2, 0.0f}, {3, 0.55f}};

    struct Case {
        const char* what;
        void (*call)(RecordingEffect&);
        ZMSyncFilter modeAfter;
    } cases[] = {
        {"setSyncMode", [](RecordingEffect& e) { e.setSyncMode(ZMSyncFilterTriplets); }, ZMSyncFilterTriplets},
        {"resetParameter", [](RecordingEffect& e) { e.resetParameter(); }, ZMSyncFilterTriplets},
        {"setSyncMode again", [](RecordingEffect& e) { e.setSyncMode(ZMSyncFilterFull); }, ZMSyncFilterFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effect.calls.clear();
        c.call(effect);
        // setSyncMode and resetParameter each re-send every parameter exactly once, in index
        // order, with the stored values. resetParameter leaves the mode as it was, and no value is
        // reset to its default.
        EXPECT_EQ(effect.calls, expected);
        EXPECT_EQ(effect.syncMode, c.modeAfter);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(effect.values[i], set[i]);
    }
}

TEST(ZMEffect, PrepareWithTotalRunTimeAnswersPrepare) {
    EffectContext ctx;
    RecordingEffect effect(ctx.info, 5);
    struct Case {
        bool prepareResult;
        double runSamples;
        bool continuesPrevious;
    } cases[] = {{true, 22050.0, false}, {false, 22050.0, false}, {false, 32.0, true}, {true, 1e9, true}};
    for (const Case& c : cases) {
        effect.prepareResult = c.prepareResult;
        const int before = effect.prepares;
        // prepareWithTotalRunTime calls prepare once and returns its answer, whatever the run
        // length or the continuation flag.
        EXPECT_EQ(effect.prepareWithTotalRunTime(c.runSamples, c.continuesPrevious), c.prepareResult);
        EXPECT_EQ(effect.prepares, before + 1);
    }
}

TEST(ZMEffect, ParamCanHaveMenuExactlyWhenTheMenuFills) {
    EffectContext ctx;
    RecordingEffect effect(ctx.info, 5);
    effect.menuParams = {1, 3};
    const bool expected[] = {false, true, false, true, false, false};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(effect.paramCanHaveMenu(i), expected[i]) << i;

    ZMEffect base(0, 5, ctx.info, nullptr);
    // The base fills no menu, so no index has one.
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_FALSE(base.paramCanHaveMenu(i)) << i;
}

TEST(ZMEffect, ValueTextStaysInsideItsBuffer) {
    EffectContext ctx;
    ZMEffect effect(0, 2, ctx.info, nullptr);
    struct Case {
        float value;
        const char* text;  // whole text, or its first 31 characters when cut
    } cases[] = {
        {0.5f, "0.500000"},
        {0.0f, "0.000000"},
        {1e30f, "1000000015047466219876688855040"},  // 38 characters in full
        {-1e30f, "-100000001504746621987668885504"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {std::numeric_limits<float>::max(), "3402823466385288598117041834845"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char buffer[64];
        // The 'X' fill shows any byte written past the first kZMValueTextSize. For example, 1e30
        // prints 38 characters in full, but only 31 plus a terminator may land.
        std::memset(buffer, 'X', sizeof buffer);
        effect.getParameterValueString(0, c.value, buffer);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_LT(std::strlen(buffer), size_t{kZMValueTextSize});
        for (size_t i = kZMValueTextSize; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'X') << "written past 32 bytes at " << i;
    }
    // The short form prints the current value; past the count 0.0.
    effect.setParameter(1, 0.25f);
    char buffer[kZMValueTextSize];
    // The short form prints values[index]; index 9 is past the count and prints 0.0.
    effect.getParameterValueString(1, buffer);
    EXPECT_STREQ(buffer, "0.250000");
    effect.getParameterValueString(9, buffer);
    EXPECT_STREQ(buffer, "0.000000");
}

TEST(ZMEffect, SetParameterIgnoresIndicesPastTheCount) {
    EffectContext ctx;
    ZMEffect effect(0, 2, ctx.info, nullptr);
    effect.setParameter(1, 0.75f);
    effect.setParameter(2, 1.0f);  // would write past the values array
    // UINT_MAX is ignored just like index 2; only the in-range set lands.
    effect.setParameter(4294967295u, 1.0f);
    EXPECT_EQ(effect.values[0], 0.0f);
    EXPECT_EQ(effect.values[1], 0.75f);
}

TEST(ZMEffect, SetMemResetReplacesTheManager) {
    EffectContext ctx;
    ZMEffect effect(0, 1, ctx.info, nullptr);
    ZMMemoryManager other;
    // setMemReset stores the pointer as given, null included.
    effect.setMemReset(&other);
    EXPECT_EQ(effect.memoryManager, &other);
    effect.setMemReset(nullptr);
    EXPECT_EQ(effect.memoryManager, nullptr);
}

TEST(ZMEffect, TempoClientsAreToldThroughTheTempoClientList) {
    // A module that depends on tempo registers itself and leaves on destruction.
    struct TempoModule : ZMEffect {
        // Registering in the constructor and removing in the destructor ties the client's lifetime
        // to the list entry.
        explicit TempoModule(ZMSystemInfo& info) : ZMEffect(2, 1, info, nullptr) {
            systemInfo->bpmChangeManager->addClient(this);
        }
        ~TempoModule() override { systemInfo->bpmChangeManager->removeClient(this); }
        void onBPMChange() override { ++bpm; }
        void onSRATEChange() override { ++srate; }
        int bpm = 0, srate = 0;
    };
    EffectContext ctx;
    {
        TempoModule module(ctx.info);
        // Only the TempoModule is listed, so the count is 1.
        ZMEffect plain(0, 1, ctx.info, nullptr);  // the base registers nothing
        EXPECT_EQ(ctx.tempoClients.getNumClients(), 1u);
        ctx.tempoClients.informClientsBPM();
        ctx.tempoClients.informClientsBPM();
        ctx.tempoClients.informClientsSRate();
        EXPECT_EQ(module.bpm, 2);
        // Each inform call reaches the module once: two BPM calls, one rate call.
        EXPECT_EQ(module.srate, 1);
    }
    // After the scope closes, the destructor's removal leaves the list empty.
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
}
