/*
 * Tests the slot record of five motions and its attribute choices for keys 0 to 4. In its chunk
 * form, each motion is written as a mode word with start and end values. A choice follows a
 * negative mode word, and two motion parameters follow for modes 21 and 22 only. It also checks
 * per-module defaults, random slots drawn from the shared random table, attributes built from a
 * module, the effect names and the pair-list read and write. Helpers produce a record's chunk
 * words through a count pass and then a write pass, and load words back into a chunk.
 */
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <vector>

// Every motion defaults to static with end 0.5 and both parameters 0.25. Starts are 0, except
// motion 4, the mix, at 1, and no key holds a choice.
TEST(SlmSpecial, DefaultsOfARecord) {
    const ZM_SLM_SPECIAL slot;
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(k == 4 ? 1.0f : 0.0f, slot.motions[k].startValue);
        EXPECT_EQ(0.5f, slot.motions[k].endValue);
        EXPECT_EQ(0.25f, slot.motions[k].motionParam1);
        EXPECT_EQ(0.25f, slot.motions[k].motionParam2);
        EXPECT_EQ(kMotionStatic, slot.motions[k].mode);
        EXPECT_FALSE(slot.hasAttribute(k));
    }
    EXPECT_EQ(0, slot.type);
}

// A copy keeps type, motions and choices, and later edits of the source do not reach it.
TEST(SlmSpecial, CopiesAreWholeAndIndependent) {
    static_assert(std::is_trivially_copyable_v<ZM_SLM_SPECIAL>);
    ZM_SLM_SPECIAL slot;
    slot.type = 7;
    slot.motions[2] = {0.1f, 0.9f, 0.3f, 0.7f, kMotionSteppedRandom};
    slot.setAttribute(3, 5);
    ZM_SLM_SPECIAL copy = slot;
    EXPECT_EQ(slot, copy);
    slot.setAttribute(3, 6);
    slot.setAttribute(0, 1);
    slot.motions[2].startValue = 0.2f;
    slot.type = 8;
    EXPECT_EQ(std::optional<int>(5), copy.findAttribute(3));
    EXPECT_FALSE(copy.hasAttribute(0));
    EXPECT_EQ(0.1f, copy.motions[2].startValue);
    EXPECT_EQ(7, copy.type);
    copy = slot;
    EXPECT_EQ(slot, copy);
}

TEST(SlmSpecial, AttributeKeysZeroToFour) {
    ZM_SLM_SPECIAL slot;
    // A read of a missing key adds it with choice 0.
    EXPECT_EQ(0, slot.getAttribute(3));
    EXPECT_EQ(std::optional<int>(0), slot.findAttribute(3));
    slot.setAttribute(1, 4);
    slot.setAttribute(1, 2);  // overwrites
    EXPECT_EQ(2, slot.getAttribute(1));

    // Keys a chunk cannot carry are refused, reading or writing.
    const ZM_SLM_SPECIAL before = slot;
    // Keys -1, 5 and 100 lie outside 0 to 4, and setting, reading or removing them leaves the
    // record equal to before.
    for (int key : {-1, 5, 100}) {
        slot.setAttribute(key, 9);
        EXPECT_EQ(0, slot.getAttribute(key)) << key;
        EXPECT_FALSE(slot.hasAttribute(key)) << key;
        EXPECT_EQ(std::nullopt, slot.findAttribute(key)) << key;
        slot.removeAttribute(key);
    }
    EXPECT_EQ(before, slot);

    slot.resetAttributes();  // keys stay, choices 0
    EXPECT_EQ(std::optional<int>(0), slot.findAttribute(1));
    EXPECT_TRUE(slot.hasAttribute(3));
    // Key 0 was never added, so the reset does not add it.
    EXPECT_FALSE(slot.hasAttribute(0));
    slot.removeAttribute(1);
    EXPECT_FALSE(slot.hasAttribute(1));
    // Clearing removes keys, unlike the reset above.
    slot.clearAttributes();
    EXPECT_FALSE(slot.hasAttribute(3));
}

// Every mode returns to static, and start and end values stay as they were.
TEST(SlmSpecial, ResetModesLeavesValues) {
    ZM_SLM_SPECIAL slot;
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k)
        slot.motions[k] = {0.3f, 0.6f, 0.1f, 0.2f, 10 + k};
    slot.resetModes();
    for (const ZMParamMotion& m : slot.motions) {
        EXPECT_EQ(kMotionStatic, m.mode);
        EXPECT_EQ(0.3f, m.startValue);
        EXPECT_EQ(0.6f, m.endValue);
    }
}

// ---- Chunk form, defaults, random slots, attributes from a module, pair lists.

namespace {

// One chunk word: an int or a float (compared by bit pattern).
struct Word {
    // Ints keep their two's-complement bits, so -1000 compares as the chunk stores it.
    Word(int i) : bits(static_cast<std::uint32_t>(i)) {}
    // Floats keep their exact bits, so NaN and infinity words compare equal.
    Word(float f) : bits(std::bit_cast<std::uint32_t>(f)) {}
    std::uint32_t bits;
};

std::vector<std::uint32_t> bitsOf(std::initializer_list<Word> words) {
    std::vector<std::uint32_t> out;
    for (const Word& w : words)
        out.push_back(w.bits);
    return out;
}

// The record's chunk form, written in the two passes of a chunk write.
std::vector<std::uint32_t> wordsOf(const ZM_SLM_SPECIAL& slot) {
    ZMChunk chunk;
    // The count pass only measures; the write pass must then fill exactly the counted words
    // without overrun.
    chunk.beginCountPass();
    slot.writeSlm(chunk);
    const std::uint32_t counted = chunk.getCursor();
    EXPECT_TRUE(chunk.beginWritePass());
    chunk.setCursor(0);
    slot.writeSlm(chunk);
    EXPECT_EQ(counted, chunk.getCursor());
    EXPECT_FALSE(chunk.hasOverrun());
    // Only the written block is returned.
    return {chunk.getWords(), chunk.getWords() + chunk.getBlockWords()};
}

// A memory chunk holding the words, cursor at 0.
void load(ZMChunk& chunk, const std::vector<std::uint32_t>& words) {
    // A failed copy is accepted only for an empty list, which the truncation tests load.
    ASSERT_TRUE(chunk.assignCopy(words.data(), words.size() * sizeof(std::uint32_t)) || words.empty());
    chunk.setCursor(0);
}

// A record whose every value differs, so that a word out of place shows.
ZM_SLM_SPECIAL distinctSlot() {
    ZM_SLM_SPECIAL slot;
    slot.type = 9;
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k)
        slot.motions[k] = {0.1f + 0.1f * k, 0.9f - 0.1f * k, 0.05f * (k + 1), 0.07f * (k + 1), kMotionStatic};
    return slot;
}

}  // namespace

// Three records are traced word by word. Static with a choice is written as -1000, since -0 equals
// 0 and could not mark a choice. Mode 21 with key 1 gives -21, then 2, then four floats.
TEST(SlmChunk, WordsOfRecordsAndTheirReadBack) {
    struct Case {
        const char* name;
        void (*edit)(ZM_SLM_SPECIAL&);
        std::vector<std::uint32_t> (*expected)(const ZM_SLM_SPECIAL&);
    };
    const Case cases[] = {
        {"mode 0 with key 0", [](ZM_SLM_SPECIAL& s) { s.setAttribute(0, 3); },
         [](const ZM_SLM_SPECIAL& s) {
             const auto* m = s.motions;
             return bitsOf({9, -1000, 3, m[0].startValue, m[0].endValue, 0, m[1].startValue, m[1].endValue, 0,
                            m[2].startValue, m[2].endValue, 0, m[3].startValue, m[3].endValue, 0, m[4].startValue,
                            m[4].endValue});
         }},
        {"mode 22 on motion 2, no attributes", [](ZM_SLM_SPECIAL& s) { s.motions[2].mode = kMotionSteppedRandom; },
         [](const ZM_SLM_SPECIAL& s) {
             const auto* m = s.motions;
             return bitsOf({9, 0, m[0].startValue, m[0].endValue, 0, m[1].startValue, m[1].endValue, 22,
                            m[2].startValue, m[2].endValue, m[2].motionParam1, m[2].motionParam2, 0, m[3].startValue,
                            m[3].endValue, 0, m[4].startValue, m[4].endValue});
         }},
        {"follower on motion 1 with key 1, curve 5 on motion 4 with key 4",
         [](ZM_SLM_SPECIAL& s) {
             s.motions[1].mode = kMotionEnvelopeFollower;
             s.setAttribute(1, 2);
             s.motions[4].mode = 5;
             s.setAttribute(4, 1);
         },
         [](const ZM_SLM_SPECIAL& s) {
             const auto* m = s.motions;
             return bitsOf({9,
                            0,
                            m[0].startValue,
                            m[0].endValue,
                            -21,
                            2,
                            m[1].startValue,
                            m[1].endValue,
                            m[1].motionParam1,
                            m[1].motionParam2,
                            0,
                            m[2].startValue,
                            m[2].endValue,
                            0,
                            m[3].startValue,
                            m[3].endValue,
                            -5,
                            1,
                            m[4].startValue,
                            m[4].endValue});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZM_SLM_SPECIAL slot = distinctSlot();
        c.edit(slot);
        const auto words = wordsOf(slot);
        EXPECT_EQ(c.expected(slot), words);

        ZMChunk chunk;
        load(chunk, words);
        ZM_SLM_SPECIAL back;
        back.setAttribute(2, 7);  // stale: the record's mode word for motion 2 removes it
        ASSERT_TRUE(back.readSlm(chunk));
        // The reader consumes every word that was written.
        EXPECT_EQ(words.size(), chunk.getCursor());
        // Motion parameters travel only with modes 21 and 22.
        for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k)
            if (slot.motions[k].mode != kMotionEnvelopeFollower && slot.motions[k].mode != kMotionSteppedRandom) {
                slot.motions[k].motionParam1 = back.motions[k].motionParam1;
                slot.motions[k].motionParam2 = back.motions[k].motionParam2;
            }
        EXPECT_EQ(slot, back);
    }
}

// A read replaces choices: a key survives only where the chunk has a negative mode word followed
// by a choice.
TEST(SlmChunk, ReadingAChoiceForAKeyAddsItAndANonNegativeWordRemovesIt) {
    ZM_SLM_SPECIAL withKey = distinctSlot();
    withKey.setAttribute(3, 4);
    ZM_SLM_SPECIAL withoutKey = distinctSlot();

    ZMChunk chunk;
    load(chunk, wordsOf(withoutKey));
    ZM_SLM_SPECIAL target = withKey;
    ASSERT_TRUE(target.readSlm(chunk));
    // withoutKey writes mode word 0 for motion 3, which drops key 3 from the target.
    EXPECT_FALSE(target.hasAttribute(3));

    load(chunk, wordsOf(withKey));
    ASSERT_TRUE(target.readSlm(chunk));
    EXPECT_EQ(std::optional<int>(4), target.findAttribute(3));
}

TEST(SlmChunk, AskingForAChoiceMakesTheNextWriteCarryIt) {
    ZM_SLM_SPECIAL slot = distinctSlot();
    slot.motions[3].mode = 12;
    const auto before = wordsOf(slot);
    // getAttribute adds key 3 with choice 0, so the mode word turns negative and a choice word
    // follows.
    EXPECT_EQ(0, slot.getAttribute(3));
    const auto after = wordsOf(slot);
    ASSERT_EQ(before.size() + 1, after.size());
    // type, then three words for each of motions 0 to 2: motion 3's word.
    EXPECT_EQ(Word(12).bits, before[10]);
    EXPECT_EQ(Word(-12).bits, after[10]);
    EXPECT_EQ(Word(0).bits, after[11]);

    slot.motions[3].mode = kMotionStatic;
    // Static mode while key 3 is still present gives -1000.
    EXPECT_EQ(Word(-1000).bits, wordsOf(slot)[10]);

    // A mode no run plays is stored as static, as the run plays it.
    slot.removeAttribute(3);
    slot.motions[3].mode = 40;
    EXPECT_EQ(Word(0).bits, wordsOf(slot)[10]);
}

TEST(SlmChunk, ValuesFromTheChunkAreBroughtIntoRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto words = bitsOf({
        40,                                               // type: kept, the bank maps unknown types
        0, 1.5f, -2.0f,                                   // values clamped
        -7, 5, nan, inf,                                  // word -7: mode 7 with choice 5; defaults for bad values
        40, 0.25f, 0.75f,                                 // mode 40: 22, no motion parameters were stored
        std::numeric_limits<int>::min(), -3, 0.5f, 0.5f,  // the most negative word: mode 22 without
                                                          // parameters; a negative choice gives 0
        22, -inf, 0.5f, 1.5f, nan,                        // mix motion: start default 1, parameters clamped/default
    });
    ZMChunk chunk;
    load(chunk, words);
    ZM_SLM_SPECIAL slot;
    // This 0.6 must survive, since mode 40 reads no parameters.
    slot.motions[2].motionParam1 = 0.6f;
    ASSERT_TRUE(slot.readSlm(chunk));
    EXPECT_EQ(words.size(), chunk.getCursor());
    EXPECT_EQ(40, slot.type);

    struct Expect {
        int mode;
        float start, end, p1, p2;
        std::optional<int> choice;
    };
    // Motion 0 clamps start 1.5 to 1 and end -2 to 0. Motion 1 keeps mode 7 with choice 5 and
    // falls back to start 0 and end 0.5 for its NaN and infinite values.
    const Expect expected[] = {
        {0, 1.0f, 0.0f, 0.25f, 0.25f, std::nullopt},   {7, 0.0f, 0.5f, 0.25f, 0.25f, 5},
        {22, 0.25f, 0.75f, 0.6f, 0.25f, std::nullopt}, {22, 0.5f, 0.5f, 0.25f, 0.25f, 0},
        {22, 1.0f, 0.5f, 1.0f, 0.25f, std::nullopt},
    };
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const ZMParamMotion& m = slot.motions[k];
        EXPECT_EQ(expected[k].mode, m.mode);
        EXPECT_EQ(expected[k].start, m.startValue);
        EXPECT_EQ(expected[k].end, m.endValue);
        EXPECT_EQ(expected[k].p1, m.motionParam1);
        EXPECT_EQ(expected[k].p2, m.motionParam2);
        EXPECT_EQ(expected[k].choice, slot.findAttribute(k));
    }
}

// Every record cut short, from no words up to one word short, must fail and flag an overrun.
// Nothing of the partial read may show in the target.
TEST(SlmChunk, ATruncatedRecordFailsAndLeavesTheRecordAsItWas) {
    ZM_SLM_SPECIAL source = distinctSlot();
    source.motions[1].mode = kMotionEnvelopeFollower;
    source.setAttribute(1, 2);
    source.motions[4].mode = kMotionSteppedRandom;
    const auto words = wordsOf(source);

    ZM_SLM_SPECIAL target;
    target.setAttribute(0, 1);
    target.motions[2] = {0.3f, 0.4f, 0.1f, 0.2f, 3};
    const ZM_SLM_SPECIAL before = target;
    for (std::size_t cut = 0; cut < words.size(); ++cut) {
        SCOPED_TRACE(cut);
        ZMChunk chunk;
        load(chunk, std::vector<std::uint32_t>(words.begin(), words.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(target.readSlm(chunk));
        EXPECT_TRUE(chunk.hasOverrun());
        EXPECT_EQ(before, target);
    }
}

// makeDefault sets starts by module: the common set for most ids, their own sets for 14, 15 and
// 16, and no change for 5, 13, 17 and unknown ids. It also sets every mode to static and resets
// existing choices to 0. Ends, parameters, keys and type are kept.
TEST(SlmDefaults, StartValuesPerModuleModesAndChoicesCleared) {
    struct Row {
        unsigned fx;
        std::optional<std::array<float, 5>> starts;  // none: the slot keeps its starts
    };
    const std::array<float, 5> common = {0.3f, 0.5f, 0.6f, 0.5f, 1.0f};
    const Row rows[] = {
        {0, common},
        {1, common},
        {2, common},
        {3, common},
        {4, common},
        {5, std::nullopt},
        {6, common},
        {7, common},
        {8, common},
        {9, common},
        {10, common},
        {11, common},
        {12, common},
        {13, std::nullopt},
        {14, std::array<float, 5>{0.21f, 0.5f, 0.0f, 0.0f, 0.5f}},
        {15, std::array<float, 5>{0.3f, 0.5f, 0.6f, 0.3f, 0.5f}},
        {16, std::array<float, 5>{0.0f, 1.0f, 0.7f, 0.0f, 1.0f}},
        {17, std::nullopt},
        {1000, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fx);
        ZM_SLM_SPECIAL slot;
        slot.type = 4;
        for (int k = 0; k < 5; ++k)
            slot.motions[k] = {0.11f + 0.01f * k, 0.9f, 0.33f, 0.44f, 3 + k};
        slot.setAttribute(1, 3);
        slot.setAttribute(4, 2);
        const ZM_SLM_SPECIAL before = slot;

        makeDefault(slot, row.fx);
        for (int k = 0; k < 5; ++k) {
            const ZMParamMotion& m = slot.motions[k];
            EXPECT_EQ(row.starts ? (*row.starts)[static_cast<std::size_t>(k)] : before.motions[k].startValue,
                      m.startValue)
                << "motion " << k;
            EXPECT_EQ(kMotionStatic, m.mode);
            EXPECT_EQ(0.9f, m.endValue);
            EXPECT_EQ(0.33f, m.motionParam1);
            EXPECT_EQ(0.44f, m.motionParam2);
        }
        EXPECT_EQ(std::optional<int>(0), slot.findAttribute(1));
        EXPECT_EQ(std::optional<int>(0), slot.findAttribute(4));
        EXPECT_FALSE(slot.hasAttribute(0));
        EXPECT_EQ(4, slot.type);
    }
}

namespace {

// The slot makeRandom gives from table position pos, drawing a, b, c (and
// e until it is 0.2 from a) for motions 0 to 3, then a, b for the mix.
struct RandomSlot {
    ZM_SLM_SPECIAL slot;
    // The count of table entries consumed, which makeRandom must add to the shared index.
    std::uint32_t draws = 0;
};

RandomSlot expectedRandomSlot(ZM_SLM_SPECIAL slot, std::uint32_t pos) {
    RandomSlot out;
    // Positions wrap at 512 entries, so a start near 2^32 also works.
    auto draw = [&] { return s_RandVals[(pos + out.draws++) & 511u]; };
    slot.resetModes();
    slot.resetAttributes();
    for (int k = 0; k < 4; ++k) {
        const float a = draw(), b = draw(), c = draw();
        slot.motions[k].startValue = a;
        // A c below 0.4 leaves the motion static with its old end.
        if (c < 0.4)
            continue;
        // b is below 1, so b × 21.9 gives modes 0 to 21 and stepped random (22) is never drawn.
        slot.motions[k].mode = static_cast<int>(b * 21.9);
        float e = draw();
        // An end closer than 0.2 to the start is drawn again.
        while (std::fabs(a - e) < 0.2)
            e = draw();
        slot.motions[k].endValue = e;
    }
    const float a = draw(), b = draw();
    // The mix start is 1 when b > 0.4; otherwise it maps a into 0.4 to 1, e.g. a = 0.5 gives 0.7.
    slot.motions[4].startValue = b > 0.4 ? 1.0f : static_cast<float>(0.6 * a + 0.4);
    out.slot = slot;
    return out;
}

}  // namespace

// makeRandom must read the shared table in the model's draw order and advance the index by the
// number of draws. This holds across the wrap at position 0xFFFFFFF0.
TEST(SlmRandom, ValuesComeFromTheTableInDrawOrder) {
    ZM_SLM_SPECIAL base = distinctSlot();
    base.setAttribute(2, 5);
    base.motions[1].mode = 9;
    for (std::uint32_t pos : {0u, 37u, 300u, 510u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(pos);
        const RandomSlot expected = expectedRandomSlot(base, pos);
        ZM_SLM_SPECIAL slot = base;
        s_RandIndex.store(pos);
        makeRandom(slot, 3);
        EXPECT_EQ(expected.slot, slot);
        EXPECT_EQ(pos + expected.draws, s_RandIndex.load());
    }
}

// From all 512 start positions, modes stay in 0 to 21 and drawn ends lie at least 0.2 from their
// starts. The mix start stays in 0.4 to 1 with static mode.
TEST(SlmRandom, FromEveryPositionModesStayBelowSteppedRandomAndTheMixAbove04) {
    bool sawMovingMotion = false, sawFullMix = false, sawPartialMix = false;
    for (std::uint32_t pos = 0; pos < 512; ++pos) {
        ZM_SLM_SPECIAL slot;
        s_RandIndex.store(pos);
        makeRandom(slot, pos % 17);
        for (int k = 0; k < 4; ++k) {
            const ZMParamMotion& m = slot.motions[k];
            ASSERT_GE(m.mode, 0);
            ASSERT_LE(m.mode, 21) << pos;
            // The default end is 0.5, so any other end must have been drawn.
            if (m.endValue != 0.5f) {  // a drawn end
                sawMovingMotion = true;
                ASSERT_GE(std::fabs(m.startValue - m.endValue), 0.2f) << pos;
            }
        }
        const float mix = slot.motions[4].startValue;
        ASSERT_GE(mix, 0.4f) << pos;
        ASSERT_LE(mix, 1.0f) << pos;
        (mix == 1.0f ? sawFullMix : sawPartialMix) = true;
        ASSERT_EQ(kMotionStatic, slot.motions[4].mode);
    }
    EXPECT_TRUE(sawMovingMotion);
    EXPECT_TRUE(sawFullMix);
    EXPECT_TRUE(sawPartialMix);
}

namespace {

// A module offering options for some attribute indices.
class OptionsModule : public ZMEffect {
public:
    // It offers one option for each listed index and reports 10 + index as its current value, so a
    // taken value shows which index it came from.
    OptionsModule(ZMSystemInfo& info, int numParams, std::vector<int> withOptions)
        : ZMEffect(0, numParams, info, nullptr),
          withOptions_(std::move(withOptions)) {}
    void getAttributeOptions(int index, std::vector<std::string>& out) override {
        if (std::find(withOptions_.begin(), withOptions_.end(), index) != withOptions_.end())
            out.push_back("option");
    }
    int getAttribute(int index) const override { return 10 + index; }

private:
    std::vector<int> withOptions_;
};

}  // namespace

// createAttributes keeps keys only for indices 0 to 4 below the module's parameter count that
// offer options. The choice is 0, or the module's current value when takeCurrent is set. Any other
// key goes, including the 9s set beforehand.
TEST(SlmAttributes, BuiltFromAModule) {
    testsupport::EffectContext ctx;
    struct Case {
        int numParams;
        std::vector<int> withOptions;
        bool takeCurrent;
        std::array<std::optional<int>, 5> expected;
    };
    const Case cases[] = {
        {5, {0, 2}, false, {0, std::nullopt, 0, std::nullopt, std::nullopt}},
        {5, {0, 2, 4}, true, {10, std::nullopt, 12, std::nullopt, 14}},
        {4, {1, 4}, true, {std::nullopt, 11, std::nullopt, std::nullopt, std::nullopt}},     // no key 4
        {7, {3, 5, 6}, false, {std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt}},  // no keys past 4
    };
    for (const Case& c : cases) {
        OptionsModule module(ctx.info, c.numParams, c.withOptions);
        ZM_SLM_SPECIAL slot;
        slot.setAttribute(1, 9);
        slot.setAttribute(3, 9);
        if (c.numParams == 4)
            slot.removeAttribute(1);
        slot.createAttributes(&module, c.takeCurrent);
        EXPECT_EQ(c.expected, slot.attributes) << c.numParams;
    }
    ZM_SLM_SPECIAL slot;
    slot.setAttribute(2, 6);
    // A null module leaves the existing choices untouched.
    slot.createAttributes(nullptr, true);
    EXPECT_EQ(std::optional<int>(6), slot.findAttribute(2));
}

// Ids 0 to 16 each have a name; getFXName falls back to DELAY for ids past 16, including the
// largest unsigned value.
TEST(FXNames, EveryIdAndTheFallback) {
    const char* const names[] = {"LOOPER",       "FILTER", "VOWELFILTER", "DELAY",    "DISTORTION",   "DISTORTION2",
                                 "REVERB",       "GRAIN",  "TONALIZER",   "PHASER",   "AMP",          "VINYLSTOP",
                                 "VINYLSCRATCH", "VINYL",  "CHAOSSYNTH",  "REVERB 2", "RINGMODULATOR"};
    for (unsigned fx = 0; fx < 17; ++fx) {
        EXPECT_EQ(names[fx], getFXName(fx));
        EXPECT_STREQ(names[fx], s_FXNames[fx]);
    }
    EXPECT_EQ("REVERB 2", getFXName(15));
    EXPECT_EQ("DELAY", getFXName(17));
    EXPECT_EQ("DELAY", getFXName(0xFFFFFFFFu));
}

// Pairs are written as key and value words ending with -1. Reading fills only entries whose key
// matches, and a repeated key fills only its first entry. Keys with no entry, such as 7, are
// skipped, and the list never grows.
TEST(PairList, WritesPairsThenMinusOneAndReadsIntoMatchingEntries) {
    ZMChunk chunk;
    const ZMPairVec written = {{3, 30}, {1, 10}, {7, 70}};
    chunk.beginCountPass();
    writePairVec(chunk, written);
    ASSERT_TRUE(chunk.beginWritePass());
    chunk.setCursor(0);
    writePairVec(chunk, written);
    const std::vector<std::uint32_t> words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
    EXPECT_EQ(bitsOf({3, 30, 1, 10, 7, 70, -1}), words);

    ZMPairVec target = {{1, 0}, {5, 55}, {3, 0}, {3, 0}};
    chunk.setCursor(0);
    ASSERT_TRUE(readPairVec(chunk, target));
    EXPECT_EQ((ZMPairVec{{1, 10}, {5, 55}, {3, 30}, {3, 0}}), target);  // 7 matches nothing; no growth
    EXPECT_EQ(words.size(), chunk.getCursor());

    // Without its -1 the list fails at the chunk's end and changes nothing.
    for (std::size_t cut : {0u, 1u, 2u, 5u, 6u}) {
        ZMChunk part;
        load(part, std::vector<std::uint32_t>(words.begin(), words.begin() + static_cast<long>(cut)));
        ZMPairVec unchanged = {{1, 0}, {3, 0}};
        EXPECT_FALSE(readPairVec(part, unchanged)) << cut;
        EXPECT_EQ((ZMPairVec{{1, 0}, {3, 0}}), unchanged);
    }
}
