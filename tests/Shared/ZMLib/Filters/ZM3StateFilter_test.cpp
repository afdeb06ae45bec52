// State-variable filter: the fresh and reset filter, response gains by
// type, damping and both cutoff mappings, value texts, its memory entries
// and what the types sound like.
#include "Shared/ZMLib/Filters/ZM3StateFilter.h"

#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Takes the buffer by value, so the caller's copy stays untouched while the filter's states carry
// over from call to call; the returned buffer holds only the filtered (wet) part.
StereoBuffer wet(ZM3StateFilter& f, StereoBuffer b) {
    f.blockprocessWet(b.left.data(), b.right.data(), static_cast<int>(b.size()));
    return b;
}

// Same as wet, but through blockprocess, which adds the dry input scaled by dryGain, as isDryOnly
// checks.
StereoBuffer mixed(ZM3StateFilter& f, StereoBuffer b) {
    f.blockprocess(b.left.data(), b.right.data(), static_cast<int>(b.size()));
    return b;
}

void setAll(ZM3StateFilter& f, float cutoff, float resonance, float type) {
    f.setParameter(0, cutoff);
    f.setParameter(1, resonance);
    f.setParameter(2, type);
}

// The dry part of blockprocess alone.
bool isDryOnly(const StereoBuffer& out, const StereoBuffer& in, float dryGain) {
    // Exact float comparison: a wet part that is exactly zero leaves only in times dryGain, so any
    // residue from the filter states fails.
    for (size_t i = 0; i < in.size(); ++i)
        if (out.left[i] != in.left[i] * dryGain || out.right[i] != in.right[i] * dryGain)
            return false;
    return true;
}

}  // namespace

// Building the filter registers nine 8-byte entries with fill 0, each pointing inside the object;
// destroying it removes them again, so the count returns to where it started.
TEST(StateVariableFilter, InterfaceAndMemoryEntries) {
    EffectContext ctx;
    const size_t before = ctx.memory.getNumEntries();
    {
        ZM3StateFilter f(0, ctx.info);
        EXPECT_STREQ(f.effectName, "SVF Filter");
        const char* names[] = {"Cutoff", "Resonance", "Filter type"};
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_STREQ(f.getParameterName(i), names[i]);
            EXPECT_EQ(f.values[i], 0.0f);
        }
        EXPECT_FALSE(f.needsClock());
        ASSERT_EQ(ctx.memory.getNumEntries(), before + 9);
        for (size_t i = before; i < before + 9; ++i) {
            const auto& e = ctx.memory.getEntry(i);
            EXPECT_EQ(e.size, 8u);
            EXPECT_EQ(e.fill, 0.0f);
            const auto* p = static_cast<const char*>(e.pointer);
            // The half-open range from &f to &f + 1 is the object's own bytes, so each entry
            // clears a member of this filter.
            EXPECT_TRUE(p >= reinterpret_cast<const char*>(&f) && p < reinterpret_cast<const char*>(&f + 1));
        }
    }
    EXPECT_EQ(ctx.memory.getNumEntries(), before);
}

TEST(StateVariableFilter, FreshResetAndMemoryResetFiltersAreSilent) {
    EffectContext ctx;
    ZM3StateFilter f(0, ctx.info);
    const StereoBuffer noise = testsupport::makeNoise(1000, 4);
    // A fresh filter reads 0 for every value yet its wet path plays nothing; the later
    // memory-reset case shows the gains come back only once the type parameter is sent.
    EXPECT_EQ(testsupport::peak(wet(f, noise).left), 0.0);
    EXPECT_TRUE(isDryOnly(mixed(f, noise), noise, f.dryGain));

    // The note mapping is switched on first so that reset can be seen returning the cutoff mode to
    // 0.
    f.setAttribute(0, ZM3StateFilter::kNoteCutoff);
    setAll(f, 0.5f, 0.5f, 0.3f);
    EXPECT_GT(testsupport::rms(wet(f, noise).left), 1e-3);
    f.reset();
    EXPECT_EQ(f.getF(), 0.0);
    EXPECT_EQ(f.getQ(), 0.0);
    EXPECT_EQ(f.getCutoffMode(), 0);
    EXPECT_EQ(testsupport::peak(wet(f, noise).right), 0.0);
    EXPECT_TRUE(isDryOnly(mixed(f, noise), noise, f.dryGain));

    // A memory reset clears the states and the gains: silent until the type
    // is set again.
    setAll(f, 0.5f, 0.5f, 0.3f);
    wet(f, noise);
    // fillAll writes each entry's fill value over its bytes, zeroing the states and type gains
    // held in the filter.
    ctx.memory.fillAll();
    EXPECT_EQ(testsupport::peak(wet(f, noise).left), 0.0);
    f.setParameter(2, 0.3f);
    EXPECT_GT(testsupport::rms(wet(f, noise).left), 1e-3);
}

TEST(StateVariableFilter, TypeGainsAndHalfResponses) {
    struct Case {
        float type;
        double low, band, high;
    };
    // Type 0.25 gives the low gain at 0.5 and 0.75 the high gain at 0.5; the gains are compared
    // exactly.
    const Case cases[] = {{0.0f, 1, 0, 0}, {0.25f, 0.5, 0, 0}, {0.5f, 0, 1, 0}, {0.75f, 0, 0, 0.5}, {1.0f, 0, 0, 1}};
    for (const Case& c : cases) {
        EffectContext ctx;
        ZM3StateFilter f(0, ctx.info);
        f.setParameter(2, c.type);
        EXPECT_EQ(f.getLowGain(), c.low) << c.type;
        EXPECT_EQ(f.getBandGain(), c.band) << c.type;
        EXPECT_EQ(f.getHighGain(), c.high) << c.type;
    }
    // 0.25 sounds as the low-pass at half gain, 0.75 as the high-pass.
    const StereoBuffer noise = testsupport::makeNoise(4000, 5);
    // With the same cutoff and resonance, halving a gain must halve every sample exactly, since
    // multiplying by 0.5 is exact in float.
    for (auto [full, half] : {std::pair{0.0f, 0.25f}, std::pair{1.0f, 0.75f}}) {
        EffectContext ctx;
        ZM3StateFilter a(0, ctx.info), b(0, ctx.info);
        setAll(a, 0.4f, 0.7f, full);
        setAll(b, 0.4f, 0.7f, half);
        const StereoBuffer ya = wet(a, noise), yb = wet(b, noise);
        for (size_t i = 0; i < noise.size(); ++i)
            ASSERT_EQ(yb.left[i], 0.5f * ya.left[i]) << full << " " << i;
    }
}

TEST(StateVariableFilter, DampingHasAFloor) {
    EffectContext ctx;
    ZM3StateFilter a(0, ctx.info), b(0, ctx.info);
    setAll(a, 0.3f, 0.005f, 0.5f);
    setAll(b, 0.3f, 0.01f, 0.5f);
    // Resonance 0.01 gives 0.99 and 0.005 gives the same value, so resonance below 0.01 acts as
    // 0.01 and the two filters play identical samples.
    EXPECT_NEAR(a.getQ(), 0.99, 1e-9);
    EXPECT_EQ(a.getQ(), b.getQ());
    const StereoBuffer noise = testsupport::makeNoise(2000, 6);
    EXPECT_TRUE(testsupport::sameSamples(wet(a, noise).left, wet(b, noise).left));
}

TEST(StateVariableFilter, CutoffMappings) {
    EffectContext ctx;
    ZM3StateFilter f(0, ctx.info);
    f.setParameter(0, 0.5f);
    // Cutoff 0.5 gives 0.498 squared (about 0.248) and cutoff 1 gives 0.988 squared; both points
    // fit (0.008 + 0.98 c) squared.
    EXPECT_NEAR(f.getF(), 0.498 * 0.498, 1e-6);

    // Converts Hz to a note number with 440 Hz as note 69; F times 44100 is read as Hz, so cutoff
    // 0 lands at about 8.67 Hz, note 1.016.
    auto note = [](double hz) { return 69.0 + 12.0 * std::log2(hz / 440.0); };
    f.setAttribute(0, ZM3StateFilter::kNoteCutoff);
    f.setParameter(0, 0.0f);
    EXPECT_NEAR(f.getF() * 44100.0, 8.67, 0.02);
    EXPECT_NEAR(note(f.getF() * 44100.0), 1.016, 0.01);
    f.setParameter(0, 1.0f);
    EXPECT_NEAR(note(f.getF() * 44100.0), 125.5, 0.05);

    f.reset();  // back to the squared mapping
    f.setParameter(0, 1.0f);
    EXPECT_NEAR(f.getF(), 0.988 * 0.988, 1e-6);
}

TEST(StateVariableFilter, ValueTexts) {
    EffectContext ctx;
    ZM3StateFilter f(0, ctx.info);
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    // Cutoff and resonance read as percent with two decimals; the type names LOW, BAND and HIGH
    // cover ranges, so 0.24 is still LOW and 7 gives HIGH. Index 3 yields an empty string, and the
    // "junk" prefill shows the text really is written.
    const Case cases[] = {{0, 0.5f, "50.00"}, {1, 0.5f, "50.00"}, {1, 1.0f, "100.00"},
                          {2, 0.0f, "LOW"},   {2, 0.5f, "BAND"},  {2, 1.0f, "HIGH"},
                          {2, 0.24f, "LOW"},  {2, 7.0f, "HIGH"},  {3, 0.5f, ""}};
    for (const Case& c : cases) {
        char text[kZMValueTextSize] = "junk";
        f.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(StateVariableFilter, LowPassAndHighPassSeparateLowAndHighSines) {
    for (float type : {0.0f, 1.0f}) {
        SCOPED_TRACE(type);
        const testsupport::EffectFactory make = [type](ZMSystemInfo& info) {
            auto f = std::make_unique<ZM3StateFilter>(0, info);
            f->setdrywet(1.0f);
            setAll(*f, 0.5f, 0.5f, type);
            return f;
        };
        // Gains at 100 Hz and 10 kHz with the mix at 1: the low-pass must pass 100 Hz at least 12
        // dB above 10 kHz, the high-pass the reverse.
        const auto db = testsupport::sineGainsDb(make, {100.0, 10000.0}, EffectCallForm::Block);
        EXPECT_GT(type == 0.0f ? db[0] - db[1] : db[1] - db[0], 12.0);
    }
}
