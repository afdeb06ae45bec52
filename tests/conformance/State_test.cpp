// The host chunk as hosts store and restore it: a randomised state survives
// a round trip byte for byte; damaged chunks of every kind are refused with
// the previous state untouched or load with every value in range; the
// plug-in's own bypass, mix and mix mode are part of the state while the
// host's master bypass is not; and chunks written by this version, kept as
// fixtures, still read as the state they recorded.
#include "tests/conformance/ConformanceRig.h"

#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace conformance {
namespace {

using Bytes = std::vector<std::uint8_t>;

class State : public ::testing::Test {
protected:
    static Bytes chunkOf(AAXHostInstance& instance) {
        Bytes bytes;
        EXPECT_EQ(kAAXSuccess, instance.getChunk(&bytes));
        return bytes;
    }
    // Everything the engine saves, as the words it writes.
    static std::vector<std::uint32_t> engineWords(ZMUniClient& client) {
        ZMChunk chunk;
        chunk.beginCountPass();
        client.engine.write(chunk);
        EXPECT_TRUE(chunk.beginWritePass());
        chunk.setCursor(0);
        client.engine.write(chunk);
        return std::vector<std::uint32_t>(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
    }
    // Every value a load brings into range.
    static void expectInRange(ZMUniClient& client) {
        for (int i = 0; i < ZMUniClient::kNumParams; ++i) {
            const float v = client.getParameter(i);
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "parameter " << i << " = " << v;
        }
        EXPECT_TRUE(client.engine.tempoMode >= 0.0f && client.engine.tempoMode <= 4.0f) << client.engine.tempoMode;
        EXPECT_TRUE(client.mainMixer.getMode() >= 0 && client.mainMixer.getMode() <= 6);
        EXPECT_TRUE(client.octaveOffset >= 0.0f && client.octaveOffset <= 7.0f) << client.octaveOffset;
        EXPECT_TRUE(client.getProgram() >= 0 && client.getProgram() <= 127);
        int order[ZMGridwarpEngine::kNumLanes];
        client.engine.getLaneOrder(order);
        bool seen[ZMGridwarpEngine::kNumLanes] = {};
        for (int lane : order) {
            ASSERT_TRUE(lane >= 0 && lane < ZMGridwarpEngine::kNumLanes);
            EXPECT_FALSE(seen[lane]);
            seen[lane] = true;
        }
        for (int lane = 1; lane < ZMGridwarpEngine::kNumLanes; ++lane)
            for (int slot = 0; slot < ZMGridwarpEngine::kNumUserSlots; ++slot)
                for (const ZMParamMotion& m : client.engine.getUserSlot(lane - 1, slot)->motions) {
                    EXPECT_TRUE(m.mode >= 0 && m.mode <= 22);
                    EXPECT_TRUE(m.startValue >= 0.0f && m.startValue <= 1.0f);
                    EXPECT_TRUE(m.endValue >= 0.0f && m.endValue <= 1.0f);
                }
    }
    // Plays a few blocks; the output must be finite.
    static void expectPlays(AAXHostInstance& instance) {
        const StereoBuffer in = noiseBuffer(4096, 1);
        StereoBuffer out;
        Session(instance).render(in, out, {512});
        EXPECT_EQ(-1, firstBadSample(out, false));
    }

    // A state with every part changed from the defaults.
    void randomise(AAXHostInstance& instance, std::uint32_t seed) {
        ZMUniClient& client = Rig::clientOf(instance);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        s_RandIndex.store(seed);
        instance.setParameter("3", 1.0);  // main random
        instance.setParameter("3", 0.0);
        for (const AAXHostParameter& p : instance.parameters())
            if (p.id != instance.masterBypassId() && !(std::atoi(p.id.c_str()) >= 3 && std::atoi(p.id.c_str()) <= 9))
                instance.setParameter(p.id, unit(random));
        for (int lane = 0; lane < ZMGridwarpEngine::kNumSlotLanes; ++lane)
            for (int slot = 0; slot < ZMGridwarpEngine::kNumUserSlots; ++slot) {
                ZM_SLM_SPECIAL* s = client.engine.getUserSlot(lane, slot);
                makeRandom(*s, 0);
                s->motions[1].mode = static_cast<int>(random() % 23);
                s->setAttribute(static_cast<int>(random() % 5), static_cast<int>(random() % 3));
            }
        int order[ZMGridwarpEngine::kNumLanes] = {0, 1, 2, 3, 4, 5};
        std::shuffle(std::begin(order), std::end(order), random);
        client.engine.setLaneOrder(order);
        client.setTempoMode(static_cast<float>(random() % 5));
        client.mainMixer.setMode(static_cast<int>(random() % 7));
    }

    Rig rig;
};

TEST_F(State, RandomisedStateSurvivesTheHostRoundTrip) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto a = rig.start();
        ASSERT_TRUE(a);
        randomise(*a, seed);
        const Bytes first = chunkOf(*a);
        ASSERT_FALSE(first.empty());
        auto b = rig.start(AAXHostLayout::Mono);
        ASSERT_TRUE(b);
        ASSERT_EQ(kAAXSuccess, b->setChunk(first));
        EXPECT_EQ(first, chunkOf(*b));
        ZMUniClient& ca = Rig::clientOf(*a);
        ZMUniClient& cb = Rig::clientOf(*b);
        EXPECT_EQ(engineWords(ca), engineWords(cb));
        // The parameters the state carries: bypass, mix and the lane mixes
        // (the user-slot starts travel as the slots, compared below).
        for (int i : {1, 2, 10, 11, 12, 13, 14, 15})
            EXPECT_EQ(ca.getParameter(i), cb.getParameter(i)) << "parameter " << i;
        EXPECT_EQ(ca.engine.tempoMode, cb.engine.tempoMode);
        EXPECT_EQ(ca.mainMixer.getMode(), cb.mainMixer.getMode());
        for (int lane = 0; lane < ZMGridwarpEngine::kNumSlotLanes; ++lane)
            for (int slot = 0; slot < ZMGridwarpEngine::kNumUserSlots; ++slot)
                EXPECT_TRUE(*ca.engine.getUserSlot(lane, slot) == *cb.engine.getUserSlot(lane, slot));
        expectPlays(*b);
    }
}

// Damaged chunks, as a table. Each is either refused with the previous
// state byte-identical, or (a change that still makes a valid state) loads
// with every value in range and plays.
TEST_F(State, DamagedChunksAreRefusedWholeOrLoadInRange) {
    auto source = rig.start();
    ASSERT_TRUE(source);
    randomise(*source, 9);
    const Bytes real = chunkOf(*source);
    ASSERT_GE(real.size(), 64u);
    auto word = [](Bytes& b, std::size_t index, std::uint32_t value) {
        for (int k = 0; k < 4; ++k)
            b[index * 4 + k] = static_cast<std::uint8_t>(value >> (8 * k));
    };
    auto wordOf = [](const Bytes& b, std::size_t index) {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<std::uint32_t>(b[index * 4 + k]) << (8 * k);
        return v;
    };

    struct Case {
        std::string name;
        Bytes bytes;
        bool mustRefuse;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, true});
    for (std::size_t n = 1; n < real.size(); n += (n < 64 ? 1 : 7))
        cases.push_back(
            {"cut to " + std::to_string(n), Bytes(real.begin(), real.begin() + static_cast<long>(n)), false});
    {
        Bytes b = real;
        word(b, 4, 12345);
        cases.push_back({"wrong format id", b, true});
    }
    {
        Bytes b = real;
        word(b, 8, 554535);
        cases.push_back({"wrong engine magic", b, true});
    }
    {
        Bytes b = real;
        word(b, 1, 9999);
        cases.push_back({"newer preset version", b, false});
    }
    {
        Bytes b = real;
        word(b, 0, 0x7FFFFFFF);
        cases.push_back({"total words beyond the data", b, false});
    }
    // Every count and length word in the chunk made huge and negative.
    for (std::size_t i = 5; i < real.size() / 4; ++i) {
        const std::uint32_t v = wordOf(real, i);
        if (v == 0 || v > 4096)
            continue;
        Bytes huge = real, negative = real;
        word(huge, i, 0x7FFFFFF0u);
        word(negative, i, 0xFFFFFFFFu - v);
        cases.push_back({"word " + std::to_string(i) + " huge", huge, false});
        cases.push_back({"word " + std::to_string(i) + " negative", negative, false});
    }

    auto target = rig.start();
    ASSERT_TRUE(target);
    randomise(*target, 10);
    ZMUniClient& client = Rig::clientOf(*target);
    int loaded = 0;
    auto check = [&](const std::string& name, const Bytes& bytes, bool mustRefuse) {
        SCOPED_TRACE(name);
        const Bytes before = chunkOf(*target);
        if (target->setChunk(bytes) != kAAXSuccess) {
            ASSERT_EQ(before, chunkOf(*target)) << "half-loaded";
            return;
        }
        EXPECT_FALSE(mustRefuse);
        ++loaded;
        expectInRange(client);
        // Back to a known state for the next case.
        ASSERT_EQ(kAAXSuccess, target->setChunk(before));
    };
    for (const Case& c : cases)
        check(c.name, c.bytes, c.mustRefuse);

    // Every single-bit flip of a small real chunk: the file form of a
    // default instance, set through the host chunk.
    auto small = rig.start();
    ASSERT_TRUE(small);
    ZMChunk fileForm;
    ASSERT_TRUE(Rig::clientOf(*small).save(fileForm, false));
    const auto* p = reinterpret_cast<const std::uint8_t*>(fileForm.getWords());
    const Bytes smallBytes(p, p + fileForm.getBlockBytes());
    for (std::size_t bit = 0; bit < smallBytes.size() * 8; bit += 3) {
        Bytes b = smallBytes;
        b[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        check("flip of bit " + std::to_string(bit), b, false);
    }
    EXPECT_GT(loaded, 0);
    expectPlays(*target);
}

// Parameter 1 "Bypass", the mix and the mix mode are saved and restored;
// the host's "Master Bypass" is not part of the state.
TEST_F(State, BypassMixAndModeSurviveSaveAndLoad) {
    auto a = rig.start();
    ASSERT_TRUE(a);
    ZMUniClient& client = Rig::clientOf(*a);
    ASSERT_EQ(kAAXSuccess, a->setParameter("1", 1.0));
    ASSERT_EQ(kAAXSuccess, a->setParameter("2", 0.35));
    client.mainMixer.setMode(5);
    ASSERT_EQ(kAAXSuccess, a->setBypass(true));
    const Bytes saved = chunkOf(*a);
    ASSERT_EQ(kAAXSuccess, a->setBypass(false));
    EXPECT_EQ(saved, chunkOf(*a)) << "the master bypass is not part of the state";

    auto b = rig.start();
    ASSERT_TRUE(b);
    ASSERT_EQ(kAAXSuccess, b->setChunk(saved));
    ZMUniClient& restored = Rig::clientOf(*b);
    EXPECT_GT(restored.getParameter(1), 0.5f);
    EXPECT_NEAR(0.35, restored.getParameter(2), 1e-6);
    EXPECT_NEAR(0.35, restored.mainMixer.getMix(), 1e-6);
    EXPECT_EQ(5, restored.mainMixer.getMode());
    EXPECT_TRUE(restored.mainMixer.isBypassed());
    double host = 1.0;
    ASSERT_EQ(kAAXSuccess, b->parameterValue(b->masterBypassId(), &host));
    EXPECT_EQ(0.0, host);
}

// Chunks and preset files written by this version, kept under
// tests/fixtures/conformance: reading them gives the state they recorded
// (they write back byte for byte, and the values set below are there). With
// STEPCAIRN_WRITE_FIXTURES=1 the fixtures are written anew.
TEST_F(State, FixturesWrittenByThisVersionStillRead) {
    const std::filesystem::path dir =
        std::filesystem::path(STEPCAIRN_SOURCE_DIR) / "tests" / "fixtures" / "conformance";
    auto a = rig.start();
    ASSERT_TRUE(a);
    ZMUniClient& client = Rig::clientOf(*a);
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        for (unsigned long c = 0; c < 16; ++c)
            client.engine.getListLineDCO(lane)->setValue(0, c, static_cast<float>((c * 5 + lane) % 17));
    a->setParameter("2", 0.625);
    a->setParameter("13", 0.25);
    a->setParameter("57", 0.75);
    const int order[ZMGridwarpEngine::kNumLanes] = {3, 1, 4, 0, 5, 2};
    client.engine.setLaneOrder(order);
    client.setTempoMode(2.0f);
    ZMChunk preset;
    ASSERT_TRUE(client.save(preset, false));
    const auto* p = reinterpret_cast<const std::uint8_t*>(preset.getWords());
    const std::vector<std::pair<std::string, Bytes>> files = {{"host.chunk", chunkOf(*a)},
                                                              {"preset.zmS", Bytes(p, p + preset.getBlockBytes())}};
    if (std::getenv("STEPCAIRN_WRITE_FIXTURES")) {
        std::filesystem::create_directories(dir);
        for (const auto& [name, bytes] : files)
            testsupport::writeFileBytes((dir / name).string(), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const auto stored = testsupport::readFileBytes((dir / name).string());
        ASSERT_FALSE(stored.empty()) << "missing; STEPCAIRN_WRITE_FIXTURES=1 writes it";
        auto b = rig.start();
        ASSERT_TRUE(b);
        ZMUniClient& reader = Rig::clientOf(*b);
        if (name == "host.chunk") {
            ASSERT_EQ(kAAXSuccess, b->setChunk(Bytes(stored.begin(), stored.end())));
            EXPECT_EQ(Bytes(stored.begin(), stored.end()), chunkOf(*b)) << "a format change?";
        } else {
            ZMChunk chunk;
            ASSERT_TRUE(chunk.assignCopy(stored.data(), stored.size()));
            ASSERT_EQ(1, reader.load(chunk, false, true, false));
            ZMChunk again;
            ASSERT_TRUE(reader.save(again, false));
            EXPECT_EQ(stored.size(), again.getBlockBytes());
            EXPECT_EQ(0, std::memcmp(stored.data(), again.getWords(),
                                     std::min<std::size_t>(stored.size(), again.getBlockBytes())))
                << "a format change?";
        }
        EXPECT_EQ(engineWords(client), engineWords(reader));
        EXPECT_NEAR(0.625, reader.getParameter(2), 1e-6);
        EXPECT_NEAR(0.25, reader.getParameter(13), 1e-6);
        EXPECT_EQ(2.0f, reader.engine.tempoMode);
        EXPECT_EQ(9.0f, reader.engine.getListLineDCO(ZMGridwarpEngine::kFX1)->getValue(0, 1));
    }
}

}  // namespace
}  // namespace conformance
