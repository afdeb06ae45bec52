/*
 * Tests that the engine's saved section survives a write and a read. sectionOf writes the section
 * through a chunk's counting pass and then its writing pass, and readInto feeds words back through
 * engine.read. makeDistinct gives each stored value a seed-dependent value, so a misplaced word
 * shows up as a mismatch. The tests check the version-9 layout word by word, round trips into
 * fresh engines, version 8, 7 and 6 sections, the tempo kept on MIDI program loads, and damaged
 * sections. A damaged section must either load with clamped values or leave the target exactly as
 * it was.
 */
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using Engine = ZMGridwarpEngine;
using testsupport::EngineDriver;
using Words = std::vector<std::uint32_t>;

namespace {

// Poisons settings, mixes, tempo and step values in the damaged-section cases.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Word positions in a version-9 section.
constexpr std::size_t kListWords = 22;
// One version word, then six step lists of 22 words each: 1 + 6 * 22 = 133. Each list has six
// header words (tag, 1, rows, columns, edit row, size) followed by 16 column floats.
constexpr std::size_t kRandomAt = 1 + 6 * kListWords;  // 133
// Thirteen random-setting floats come before the lane order.
constexpr std::size_t kOrderAt = kRandomAt + 13;       // 146
// Six lane-order ints come before the six lane mixes.
constexpr std::size_t kMixesAt = kOrderAt + 6;         // 152
constexpr std::size_t kTempoAt = kMixesAt + 6;         // 158
// The user slots run from word 159 to the end of the section.
constexpr std::size_t kSlotsAt = kTempoAt + 1;         // 159

std::uint32_t bitsOf(float v) {
    return std::bit_cast<std::uint32_t>(v);
}
// A plain cast, so bitsOf(-1) yields an all-ones word, which the damaged cases use as a row count.
std::uint32_t bitsOf(int v) {
    return static_cast<std::uint32_t>(v);
}
// Reinterprets a stored word as a float, so comparisons are against the exact value written.
float floatAt(const Words& w, std::size_t i) {
    return std::bit_cast<float>(w[i]);
}

// The section as a chunk write makes it: a counting pass, then the words.
Words sectionOf(Engine& engine) {
    ZMChunk chunk;
    chunk.beginCountPass();
    engine.write(chunk);
    // The counting pass's cursor gives the section length; the writing pass must end at the same
    // word or the test fails.
    const std::uint32_t counted = chunk.getCursor();
    EXPECT_TRUE(chunk.beginWritePass());
    // Writing starts again from word 0 so the block holds exactly one section.
    chunk.setCursor(0);
    engine.write(chunk);
    EXPECT_EQ(counted, chunk.getCursor());
    return {chunk.getWords(), chunk.getWords() + chunk.getBlockWords()};
}

int readInto(Engine& engine, const Words& words, bool fromMidiProgram = false) {
    ZMChunk chunk;
    // An empty vector skips assignCopy, so the "empty" case reads from a chunk with no data.
    if (!words.empty()) {
        EXPECT_TRUE(chunk.assignCopy(words.data(), words.size() * sizeof(std::uint32_t)));
    }
    chunk.setCursor(0);
    // Returns read's own result: the tests expect 1 for a loaded section and 2 for a version-6
    // one.
    return engine.read(chunk, false, fromMidiProgram);
}

// Gives every part of the engine's state a value of its own, shifted by
// seed so that two engines differ everywhere.
void makeDistinct(Engine& engine, int seed) {
    for (int lane = 0; lane < Engine::kNumLanes; ++lane) {
        // Lane 0 values wrap at 17 and the others at 27. For example, lane 1, column 3, seed 0
        // gives (5 + 3 + 0) % 27 = 8.
        const int size = lane == 0 ? 17 : 27;
        for (unsigned long c = 0; c < 16; ++c)
            engine.getListLineDCO(lane)->setValue(0, c,
                                                  static_cast<float>((lane * 5 + static_cast<int>(c) + seed) % size));
    }
    for (int k = 0; k < Engine::kNumRandomSettings; ++k)
        engine.randomSettings[k].store(static_cast<float>((k + seed) % 5));
    // Seed parity picks one of two permutations, so seeds 1 and 2 give different orders.
    const int orders[2][6] = {{2, 0, 1, 5, 3, 4}, {4, 5, 3, 1, 0, 2}};
    engine.setLaneOrder(orders[seed % 2]);
    for (int lane = 0; lane < Engine::kNumLanes; ++lane) {
        // Mixes are 0.1 per lane plus 0.01 per seed; lane 0 with seed 1 gets 0.11.
        engine.laneMixers[lane].setMix(0.1f * static_cast<float>(lane + 1) + 0.01f * static_cast<float>(seed));
        engine.laneMixers[lane].jumpToTargets();
    }
    // Seed 0 gives tempo mode 3, seed 1 gives 4, and seed 3 gives 1.
    engine.setTempoMode(static_cast<float>((seed + 3) % 5));
    for (int lane = 0; lane < Engine::kNumSlotLanes; ++lane) {
        for (int slot = 0; slot < Engine::kNumUserSlots; ++slot) {
            ZM_SLM_SPECIAL& s = *engine.getUserSlot(lane, slot);
            s.motions[0].startValue = 0.01f * static_cast<float>(lane * 4 + slot + 1 + seed);
            // Slot types wrap at 17, so neighbouring slots get different types.
            s.type = (lane + slot + seed) % 17;
        }
    }
}

}  // namespace

TEST(EngineSection, TheLayoutWordByWord) {
    EngineDriver drive;
    Engine& engine = drive.engine;
    makeDistinct(engine, 0);
    const Words w = sectionOf(engine);

    EXPECT_EQ(9u, w[0]);
    // Lists are stored in this order, not in lane-index order.
    const int listOrder[6] = {Engine::kSlice,    Engine::kLoop,   Engine::kFX2,
                              Engine::kEnvelope, Engine::kFilter, Engine::kFX1};
    for (int i = 0; i < 6; ++i) {
        const std::size_t at = 1 + static_cast<std::size_t>(i) * kListWords;
        const int lane = listOrder[i];
        // Each list opens with the same fixed tag word, followed by 1.
        EXPECT_EQ(91851533u, w[at]);
        EXPECT_EQ(1u, w[at + 1]);
        EXPECT_EQ(1u, w[at + 2]);   // rows
        EXPECT_EQ(16u, w[at + 3]);  // columns
        EXPECT_EQ(0u, w[at + 4]);   // edit row
        // The size word is 17 for lane 0 and 26 for every other lane.
        EXPECT_EQ(lane == 0 ? 17u : 26u, w[at + 5]);
        for (unsigned long c = 0; c < 16; ++c)
            EXPECT_EQ(engine.getListLineDCO(lane)->getValue(0, c), floatAt(w, at + 6 + c)) << lane << " " << c;
    }
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(engine.randomSettings[k].load(), floatAt(w, kRandomAt + k)) << k;
    int order[6];
    engine.getLaneOrder(order);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(bitsOf(order[p]), w[kOrderAt + p]);
    for (int lane = 0; lane < 6; ++lane)
        EXPECT_EQ(engine.laneMixers[lane].getMix(), floatAt(w, kMixesAt + lane));
    EXPECT_EQ(engine.tempoMode, floatAt(w, kTempoAt));
    // The slots: U1 of Loop, Envelope, Filter, FX1, FX2, then U2 ...
    ZMChunk chunk;
    ASSERT_TRUE(chunk.assignCopy(w.data(), w.size() * 4));
    // Slots are read with readSlm from word 159, slot by slot: U1 of all five slot lanes, then U2,
    // and so on.
    chunk.setCursor(static_cast<std::uint32_t>(kSlotsAt));
    for (int slot = 0; slot < 4; ++slot) {
        for (int lane = 0; lane < 5; ++lane) {
            ZM_SLM_SPECIAL read;
            ASSERT_TRUE(read.readSlm(chunk));
            EXPECT_EQ(*engine.getUserSlot(lane, slot), read) << lane << " " << slot;
        }
    }
    // The cursor ending at the vector's size shows the 20 slots fill the rest of the section.
    EXPECT_EQ(w.size(), chunk.getCursor());  // nothing after the slots
}

TEST(EngineSection, AReadIntoAFreshEngineRestoresEverything) {
    EngineDriver source;
    makeDistinct(source.engine, 1);
    const Words w = sectionOf(source.engine);
    EngineDriver target;
    EXPECT_EQ(1, readInto(target.engine, w));
    // Writing the target back must reproduce every word of the source.
    EXPECT_EQ(w, sectionOf(target.engine));
    EXPECT_EQ(source.engine.tempoMode, target.engine.tempoMode);
    // samplesPerStepInt matching shows the restored tempo mode also reached the host timing.
    EXPECT_EQ(source.ctx.info.samplesPerStepInt, target.ctx.info.samplesPerStepInt);
}

// Older sections are made by cutting fields out of a v9 one. v8 lacks the mixes, and v7 also lacks
// the lane order. v6 has the same words as v7 but version 6, which read answers with 2.
TEST(EngineSection, OlderVersionsReadWhatTheyHold) {
    EngineDriver source;
    makeDistinct(source.engine, 1);
    const Words v9 = sectionOf(source.engine);
    Words v8 = v9;
    v8[0] = 8;
    v8.erase(v8.begin() + kMixesAt, v8.begin() + kMixesAt + 6);
    Words v7 = v8;
    v7[0] = 7;
    v7.erase(v7.begin() + kOrderAt, v7.begin() + kOrderAt + 6);
    Words v6 = v7;
    v6[0] = 6;

    struct Case {
        const char* name;
        const Words* words;
        int result;
        bool orderRead;
    };
    const Case cases[] = {{"v8", &v8, 1, true}, {"v7", &v7, 1, false}, {"v6", &v6, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineDriver target;
        makeDistinct(target.engine, 2);
        const Words before = sectionOf(target.engine);
        EXPECT_EQ(c.result, readInto(target.engine, *c.words));
        const Words after = sectionOf(target.engine);
        // A read that does not return 1 must leave the target's whole section untouched.
        if (c.result != 1) {
            EXPECT_EQ(before, after);
            continue;
        }
        // Words from 1 up to the order (lists and settings) come from the source in every loaded
        // version.
        for (std::size_t i = 1; i < kOrderAt; ++i)
            EXPECT_EQ(v9[i], after[i]) << i;  // lists and settings
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(c.orderRead ? v9[kOrderAt + i] : before[kOrderAt + i], after[kOrderAt + i]);
        for (int lane = 0; lane < 6; ++lane)
            EXPECT_EQ(1.0f, target.engine.laneMixers[lane].getMix());
        // After is a v9 write, so tempo and slot words line up with v9's indices.
        for (std::size_t i = kTempoAt; i < v9.size(); ++i)
            EXPECT_EQ(v9[i], after[i]) << i;
    }
}

// The target's tempo mode 3 survives only when MIDIIgnoresTempo is 1 and the read comes from a
// MIDI program; every other case takes the stored mode 1. The slots load in every case.
TEST(EngineSection, ProgramSlotsMayKeepTheTempoAndStillReadTheSlots) {
    testsupport::UniClientEnvironment env;
    struct Case {
        int ignores;
        bool fromMidiProgram;
        bool tempoKept;
    };
    for (const Case c : {Case{1, true, true}, Case{1, false, false}, Case{0, true, false}}) {
        auto source = testsupport::makeUniClient();
        makeDistinct(source->engine, 3);  // tempo mode 1
        for (int k = 0; k < 6; ++k)
            source->setParameter(10 + k, 0.05f * static_cast<float>(k + 1));
        const Words w = sectionOf(source->engine);

        auto client = testsupport::makeUniClient();
        client->MIDIIgnoresTempo = c.ignores;
        // Mode 3 differs from the source's 1, so a kept tempo can be told apart.
        client->engine.setTempoMode(3.0f);
        EXPECT_EQ(1, readInto(client->engine, w, c.fromMidiProgram));
        EXPECT_EQ(c.tempoKept ? 3.0f : 1.0f, client->engine.tempoMode) << c.ignores << c.fromMidiProgram;
        for (int lane = 0; lane < 5; ++lane)
            for (int slot = 0; slot < 4; ++slot)
                EXPECT_EQ(*source->engine.getUserSlot(lane, slot), *client->engine.getUserSlot(lane, slot));
        // The mixes arrive as host parameters 10 to 15.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(0.05f * static_cast<float>(k + 1), client->getParameter(10 + k));
    }
}

TEST(EngineSection, DamagedSectionsLoadSafelyOrNotAtAll) {
    EngineDriver source;
    makeDistinct(source.engine, 1);
    const Words good = sectionOf(source.engine);
    const std::size_t sliceAt = 1;

    struct Case {
        const char* name;
        std::function<void(Words&)> damage;
        bool loads;
        // Sees the target's section before the read and the engine after it.
        std::function<void(const Words& before, Engine& after)> check;
    };
    auto noCheck = [](const Words&, Engine&) {};
    std::vector<Case> cases = {
        {"list 1 x 8",
         [](Words& w) {
             // Declares 8 columns and erases the last 8 of the 16 value words: sliceAt + 14 up to
             // sliceAt + 22.
             w[sliceAt + 3] = 8;
             w.erase(w.begin() + sliceAt + 6 + 8, w.begin() + sliceAt + 22);
         },
         true,
         [&](const Words& before, Engine& after) {
             // The stored columns 0 to 7; 8 to 15 keep their values.
             for (unsigned long c = 0; c < 16; ++c) {
                 const float expected = floatAt(c < 8 ? good : before, sliceAt + 6 + c);
                 EXPECT_EQ(expected, after.getListLineDCO(0)->getValue(0, c)) << c;
             }
         }},
        {"list 0 x 16",
         [](Words& w) {
             // Declares 0 rows and erases all 16 values; the section still loads.
             w[sliceAt + 2] = 0;
             w.erase(w.begin() + sliceAt + 6, w.begin() + sliceAt + 22);
         },
         true, noCheck},
        {"list 2^20 x 16", [](Words& w) { w[sliceAt + 2] = 1u << 20; }, false, noCheck},
        {"list -1 x 16", [](Words& w) { w[sliceAt + 2] = bitsOf(-1); }, false, noCheck},
        {"order 7", [](Words& w) { w[kOrderAt] = 7; }, true,
         [](const Words& before, Engine& after) {
             // An order entry out of range makes the read keep the target's own order.
             for (int p = 0; p < 6; ++p)
                 EXPECT_EQ(before[kOrderAt + p], bitsOf(after.getLaneAt(p)));
         }},
        {"order repeated",
         [](Words& w) {
             // A repeated lane is rejected like an out-of-range one.
             const int repeated[6] = {0, 0, 1, 2, 3, 4};
             for (int p = 0; p < 6; ++p)
                 w[kOrderAt + p] = bitsOf(repeated[p]);
         },
         true,
         [](const Words& before, Engine& after) {
             for (int p = 0; p < 6; ++p)
                 EXPECT_EQ(before[kOrderAt + p], bitsOf(after.getLaneAt(p)));
         }},
        {"tempo 9", [](Words& w) { w[kTempoAt] = bitsOf(9.0f); }, true,
         [](const Words&, Engine& after) { EXPECT_EQ(4.0f, after.tempoMode); }},
        {"tempo NaN", [](Words& w) { w[kTempoAt] = bitsOf(kNaN); }, true,
         [](const Words&, Engine& after) { EXPECT_EQ(1.0f, after.tempoMode); }},
        {"settings and mixes out of range",
         [](Words& w) {
             // Expected clamping: NaN for setting 2 becomes 3 and infinity for setting 4 becomes
             // 0. Mix 7.5 becomes 1, -2 becomes 0, and a NaN mix becomes 1.
             w[kRandomAt + 2] = bitsOf(kNaN);
             w[kRandomAt + 4] = bitsOf(std::numeric_limits<float>::infinity());
             w[kMixesAt] = bitsOf(7.5f);
             w[kMixesAt + 1] = bitsOf(-2.0f);
             w[kMixesAt + 2] = bitsOf(kNaN);
         },
         true,
         [](const Words&, Engine& after) {
             EXPECT_EQ(3.0f, after.randomSettings[2].load());
             EXPECT_EQ(0.0f, after.randomSettings[4].load());
             EXPECT_EQ(1.0f, after.laneMixers[0].getMix());
             EXPECT_EQ(0.0f, after.laneMixers[1].getMix());
             EXPECT_EQ(1.0f, after.laneMixers[2].getMix());
         }},
    };
    // Writes each bad value into all 16 columns of all six lists; the section must still load.
    for (float bad : {-3.0f, 99.0f, kNaN}) {
        cases.push_back({"step values",
                         [bad](Words& w) {
                             for (std::size_t i = 0; i < 6; ++i)
                                 for (std::size_t c = 0; c < 16; ++c)
                                     w[1 + i * kListWords + 6 + c] = bitsOf(bad);
                         },
                         true, noCheck});
    }
    // Truncates at 10, 20, 30 … words, each below the full size; every such cut must be refused.
    for (std::size_t cut = 10; cut < good.size(); cut += 10)
        cases.push_back({"cut", [cut](Words& w) { w.resize(cut); }, false, noCheck});
    cases.push_back({"cut before the last word", [](Words& w) { w.pop_back(); }, false, noCheck});
    cases.push_back({"empty", [](Words& w) { w.clear(); }, false, noCheck});

    // One target, brought back to its own state before every case.
    EngineDriver target;
    makeDistinct(target.engine, 2);
    const Words original = sectionOf(target.engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading the original section first returns the shared target to its starting state
        // before every case.
        ASSERT_EQ(1, readInto(target.engine, original));
        ASSERT_EQ(original, sectionOf(target.engine));
        Words damaged = good;
        c.damage(damaged);
        // Each case damages a fresh copy of the source's good section.
        const int result = readInto(target.engine, damaged);
        if (c.loads) {
            EXPECT_EQ(1, result) << damaged.size();
            c.check(original, target.engine);
            // A section never resizes the step lists the audio thread reads.
            for (int lane = 0; lane < Engine::kNumLanes; ++lane) {
                const ZMListLine* list = target.engine.getListLineDCO(lane);
                // One row and 16 columns must hold even after the 8-column and 0-row cases load.
                EXPECT_EQ(1u, list->rows) << lane;
                EXPECT_EQ(16u, list->columns) << lane;
            }
        } else {
            EXPECT_NE(1, result) << damaged.size();
            // A refused read must leave every word of the target as it was.
            EXPECT_EQ(original, sectionOf(target.engine));
        }
        // Audio flows.
        auto buffer = testsupport::makeNoise(static_cast<std::size_t>(target.ctx.info.samplesPerStepInt) + 100, 3);
        // Renders in blocks of 1024 frames, and every output sample must stay finite.
        target.render(buffer, 1024);
        for (float v : buffer.left)
            ASSERT_TRUE(std::isfinite(v));
    }
}
