// The FX bank: what it builds and in which order, which record and module a
// step index plays, its chunk record, and the tail modules ringing on under
// the module of the next step until they fall silent.
#include "Stepcairn/Plugin/Effects/ZM_SpecialEffects.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

constexpr int kStep = 22050;  // one step at 120 BPM, 44.1 kHz

// A bank with 20 default presets, as tests give it until the engine sets
// its table.
struct BankFixture : ::testing::Test {
    EffectContext ctx;
    std::unique_ptr<ZM_SpecialEffects> bank = std::make_unique<ZM_SpecialEffects>(ctx.info);
    std::array<ZM_SLM_SPECIAL, ZM_SpecialEffects::kNumPresets> presets{};

    BankFixture() {
        for (unsigned i = 0; i < presets.size(); ++i) {
            presets[i].type = static_cast<int>(i % kNumFXTypes);
            presets[i].createAttributes(bank->idx2FX(presets[i].type), false);
            makeDefault(presets[i], static_cast<unsigned>(presets[i].type));
        }
        bank->presetTable = presets.data();
    }

    // User slot U(n + 1) set up to play FX fx with its defaults.
    ZM_SLM_SPECIAL& userSlotOf(int n, int fx) {
        ZM_SLM_SPECIAL& slot = bank->userSlots[n];
        slot.type = fx;
        slot.createAttributes(bank->idx2FX(fx), false);
        makeDefault(slot, static_cast<unsigned>(fx));
        return slot;
    }

    // One step of index over the buffer section [from, from + count), in
    // host blocks of 512.
    void playStep(unsigned index, StereoBuffer& b, size_t from, size_t count) {
        bank->prepare(static_cast<double>(count), index);
        for (size_t pos = from; pos < from + count; pos += 512) {
            const unsigned n = static_cast<unsigned>(std::min<size_t>(512, from + count - pos));
            bank->process(b.left.data() + pos, b.right.data() + pos, n);
        }
    }
};

}  // namespace

TEST_F(BankFixture, ModulesByFxId) {
    for (int fx = 0; fx < kNumFXTypes; ++fx) {
        ZMEffect* m = bank->idx2FX(fx);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->id, fx) << fx;
    }
    for (int fx : {-1, 17, 40, 1000})
        EXPECT_EQ(bank->idx2FX(fx), static_cast<ZMEffect*>(&bank->delay)) << fx;
    EXPECT_EQ(ZM_SpecialEffects::getFXName(15), "REVERB 2");
    EXPECT_EQ(ZM_SpecialEffects::getFXName(16), "RINGMODULATOR");
    // The run keeps the three reverberant modules ringing.
    EXPECT_EQ(bank->run.tailDelay, &bank->delay);
    EXPECT_EQ(bank->run.tailReverb, &bank->reverb);
    EXPECT_EQ(bank->run.tailReverb2, &bank->reverb2);
}

// Construction order: the shared buffers exist (32 beats) before the
// modules, and the modules join the tempo-client list in bank order.
TEST_F(BankFixture, BuffersAndTempoClientsInConstructionOrder) {
    EXPECT_EQ(bank->vinylBuffer1.capacity(), static_cast<unsigned long>(22050 * 32 + 2));
    EXPECT_EQ(bank->vinylBuffer2.capacity(), static_cast<unsigned long>(22050 * 32));
    EXPECT_EQ(ctx.memory.countEntries(bank->vinylBuffer1.data()), 0u);
    EXPECT_EQ(ctx.memory.countEntries(bank->vinylBuffer2.data()), 0u);
    EXPECT_EQ(&bank->vinylStop.getBuffer(0), &bank->vinylBuffer1);
    EXPECT_EQ(&bank->vinyl.getBuffer(1), &bank->vinylBuffer2);

    const ZMEffect* const expected[] = {&bank->reverb,      &bank->grain,        &bank->delay,       &bank->distortion,
                                        &bank->distortion2, &bank->tonalizer,    &bank->looper,      &bank->phaser,
                                        &bank->vinylStop,   &bank->vinylScratch, &bank->vowelFilter, &bank->filter,
                                        &bank->vinyl};
    ASSERT_EQ(ctx.tempoClients.getNumClients(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(ctx.tempoClients.getClient(i), expected[i]) << i;
    bank.reset();
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
}

TEST_F(BankFixture, UserSlotsStartAsLooperSlots) {
    const std::array<std::optional<int>, 5> looperChoices = {1, std::nullopt, 0, 0, 0};
    for (const ZM_SLM_SPECIAL& slot : bank->userSlots) {
        EXPECT_EQ(slot.type, 0);
        EXPECT_EQ(slot.attributes, looperChoices);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(slot.motions[k].startValue, k == 4 ? 1.0f : 0.0f);
            EXPECT_EQ(slot.motions[k].endValue, 0.5f);
            EXPECT_EQ(slot.motions[k].mode, 0);
        }
    }
}

// Indexes 0 to 19 play the preset rows, 20 to 23 the user slots, anything
// larger U4; a type outside the table plays the DELAY.
TEST_F(BankFixture, StepIndexSelectsRecordAndModule) {
    struct Case {
        unsigned index;
        int type;  // written into the record the index plays
        const ZMEffect* module;
    };
    userSlotOf(2, kFXPhaser);
    const Case cases[] = {
        {0, kFXFilter, &bank->filter},
        {19, kFXVinyl, &bank->vinyl},
        {20, kFXAmp, &bank->amp},
        {22, kFXPhaser, &bank->phaser},
        {23, kFXVinylScratch, &bank->vinylScratch},
        {99, kFXVinylScratch, &bank->vinylScratch},
        {23, kFXDelay, &bank->delay},
        {99, 40, &bank->delay},
        {21, -2, &bank->delay},
    };
    for (const Case& c : cases) {
        ZM_SLM_SPECIAL* slot = bank->slotForIndex(c.index);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot, c.index < 20 ? &presets[c.index] : &bank->userSlots[std::min(c.index, 23u) - 20]);
        slot->type = c.type;
        bank->prepare(kStep, c.index);
        EXPECT_EQ(bank->run.effect, c.module) << c.index << " " << c.type;
    }
    // The record's choices reach the module.
    ZM_SLM_SPECIAL& u4 = bank->userSlots[3];
    u4.type = kFXVinylStop;
    u4.createAttributes(&bank->vinylStop, false);
    u4.setAttribute(0, 2);
    bank->prepare(kStep, 99);
    EXPECT_EQ(bank->vinylStop.getAttribute(0), 2);

    // Without a preset table a preset index leaves the run idle.
    bank->presetTable = nullptr;
    EXPECT_EQ(bank->slotForIndex(5), nullptr);
    bank->prepare(kStep, 5);
    EXPECT_EQ(bank->run.effect, nullptr);
}

TEST_F(BankFixture, ChunkRecordIsOneWord) {
    ZMChunk chunk;
    ASSERT_TRUE(saveClass(bank.get(), chunk));
    ASSERT_EQ(chunk.getBlockWords(), ZMChunk::kHeaderWords + 1);
    EXPECT_EQ(chunk.getWords()[ZMChunk::kHeaderWords], 102u);
    chunk.setCursor(ZMChunk::kHeaderWords);
    EXPECT_EQ(bank->read(chunk, false), ZM_SpecialEffects::kReadOk);
    EXPECT_EQ(chunk.getCursor(), ZMChunk::kHeaderWords + 1);
    EXPECT_FALSE(chunk.hasOverrun());
    // Any word is taken; a chunk that has ended is refused.
    chunk.getWords()[ZMChunk::kHeaderWords] = 7;
    chunk.setCursor(ZMChunk::kHeaderWords);
    EXPECT_EQ(bank->read(chunk, true), ZM_SpecialEffects::kReadOk);
    EXPECT_EQ(bank->read(chunk, false), ZM_SpecialEffects::kReadRefused);
}

// ---- Tails under the next module

namespace {

// FILTER in "24dB LP" at about 800 Hz with little resonance (Q 0.85).
const std::vector<std::pair<int, float>> kLowpass = {{0, 0.35f}, {1, 0.3f}, {2, 0.35f}, {3, 0.3f}, {4, 1.0f}};

// Ratio of the first difference's RMS to the signal's: high for bright
// signals, low for dull ones.
double brightness(std::span<const float> x) {
    std::vector<float> d(x.size() > 0 ? x.size() - 1 : 0);
    for (size_t i = 1; i < x.size(); ++i)
        d[i - 1] = x[i] - x[i - 1];
    return testsupport::rms(d) / std::max(testsupport::rms(x), 1e-30);
}

struct TailCase {
    const char* label;
    int tailFx;                                     // the first step's module
    int nextFx;                                     // the second step's module
    std::vector<std::pair<int, float>> nextParams;  // start values set on the second slot
    std::vector<std::pair<int, int>> nextChoices;
};

class BankTails : public BankFixture, public ::testing::WithParamInterface<TailCase> {
public:
    // Step 1 (U1: the tail module) over a noise burst, step 2 (U2: the next
    // module, or AMP at unity for the reference) over silence. Returns the
    // second step's output.
    StereoBuffer secondStep(bool reference) {
        const TailCase& c = GetParam();
        userSlotOf(0, c.tailFx);
        ZM_SLM_SPECIAL& next = userSlotOf(1, reference ? kFXAmp : c.nextFx);
        if (reference) {
            next.motions[0].startValue = 0.5f;  // Volume: unity
            next.motions[1].startValue = 0.5f;  // Pan: centre
            next.motions[2].startValue = 0.0f;
            next.motions[3].startValue = 0.0f;
        } else {
            for (const auto& [k, v] : c.nextParams)
                next.motions[k].startValue = v;
            for (const auto& [k, v] : c.nextChoices)
                next.setAttribute(k, v);
        }
        StereoBuffer b = testsupport::makeNoise(2 * kStep, 21);
        for (size_t i = kStep / 4; i < b.size(); ++i)
            b.left[i] = b.right[i] = 0.0f;
        playStep(20, b, 0, kStep);
        playStep(21, b, kStep, kStep);
        StereoBuffer second(kStep);
        std::copy(b.left.begin() + kStep, b.left.end(), second.left.begin());
        std::copy(b.right.begin() + kStep, b.right.end(), second.right.begin());
        return second;
    }
};

}  // namespace

TEST_P(BankTails, TailSoundsThroughTheNextModuleThenEnds) {
    const TailCase& c = GetParam();
    const StereoBuffer reference = secondStep(true);
    bank = std::make_unique<ZM_SpecialEffects>(ctx.info);
    bank->presetTable = presets.data();
    const StereoBuffer heard = secondStep(false);
    auto* tail = static_cast<ZMTailEffect*>(bank->idx2FX(c.tailFx));

    // The tail reaches the output of the second step: its first part is
    // well above silence, in both the reference and the case.
    const auto early = [](const StereoBuffer& b) { return std::span<const float>(b.left).subspan(0, 8192); };
    ASSERT_GT(testsupport::rms(early(reference)), 1e-3) << c.label;
    ASSERT_GT(testsupport::rms(early(heard)), 1e-4) << c.label;
    ASSERT_TRUE(testsupport::allFinite(heard));
    if (c.nextFx == kFXAmp) {
        // Levelled: Volume 0.25 is half the unity gain (-6 dB).
        EXPECT_NEAR(testsupport::rms(early(heard)) / testsupport::rms(early(reference)), 0.5, 0.03) << c.label;
    } else {
        // Filtered: much duller than the unfiltered tail.
        EXPECT_LT(brightness(early(heard)), 0.3 * brightness(early(reference))) << c.label;
    }

    // The tail ends: silent flag set, the tail path idle, while the second
    // module keeps playing silence.
    EXPECT_FALSE(tail->feed);
    StereoBuffer quiet(512);
    long samples = 0;
    while (tail->isRinging() && samples < 60L * 44100) {
        std::fill(quiet.left.begin(), quiet.left.end(), 0.0f);
        std::fill(quiet.right.begin(), quiet.right.end(), 0.0f);
        bank->process(quiet.left.data(), quiet.right.data(), 512);
        samples += 512;
    }
    EXPECT_TRUE(tail->silent) << c.label;
    EXPECT_FALSE(tail->isRinging()) << c.label;
    EXPECT_EQ(bank->run.effect, bank->idx2FX(c.nextFx));
}

INSTANTIATE_TEST_SUITE_P(
    Bank, BankTails,
    ::testing::Values(
        TailCase{"DelayThenFilter", kFXDelay, kFXFilter, kLowpass, {{0, 8}}},
        TailCase{"ReverbThenAmp", kFXReverb, kFXAmp, {{0, 0.25f}, {1, 0.5f}, {2, 0.0f}, {3, 0.0f}, {4, 1.0f}}, {}},
        TailCase{"Reverb2ThenFilter", kFXReverb2, kFXFilter, kLowpass, {{0, 8}}}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.label); });

// A sample-rate change clears the tail modules' lines but starts no tail:
// a bank playing AMP at unity still passes its input unchanged afterwards,
// and REVERB, selected next, plays as it does in a bank built at that rate
// (the rate's lines and lengths, nothing of the noise before).
TEST_F(BankFixture, ASampleRateChangeStartsNoTail) {
    const auto playAmpThenReverb = [this](bool rateChange) {
        ZM_SLM_SPECIAL& amp = userSlotOf(0, kFXAmp);
        amp.motions[0].startValue = 0.5f;  // Volume: unity
        amp.motions[1].startValue = 0.5f;  // Pan: centre
        amp.motions[2].startValue = 0.0f;
        amp.motions[3].startValue = 0.0f;
        userSlotOf(1, kFXReverb);
        StereoBuffer before = testsupport::makeNoise(kStep, 4);
        playStep(20, before, 0, kStep);
        if (rateChange) {
            ctx.info.setSampleRate(48000.0f);
            ctx.tempoClients.informClientsSRate();
        }
        // The AMP run goes on over a second of noise.
        const StereoBuffer in = testsupport::makeNoise(48000, 5);
        StereoBuffer out = in;
        for (size_t pos = 0; pos < out.size(); pos += 512) {
            const auto n = static_cast<unsigned>(std::min<size_t>(512, out.size() - pos));
            bank->process(out.left.data() + pos, out.right.data() + pos, n);
        }
        double moved = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
            moved = std::max({moved, std::fabs(static_cast<double>(out.left[i]) - in.left[i]),
                              std::fabs(static_cast<double>(out.right[i]) - in.right[i])});
        StereoBuffer reverb = testsupport::makeNoise(2 * kStep, 6);
        std::fill(reverb.left.begin() + kStep / 4, reverb.left.end(), 0.0f);
        std::fill(reverb.right.begin() + kStep / 4, reverb.right.end(), 0.0f);
        playStep(21, reverb, 0, 2 * kStep);
        return std::pair{moved, reverb};
    };
    const auto [moved, reverb] = playAmpThenReverb(true);
    EXPECT_LT(moved, 1e-6);

    // The same in a bank built at 48 kHz.
    ctx.info.setSampleRate(48000.0f);
    bank = std::make_unique<ZM_SpecialEffects>(ctx.info);
    bank->presetTable = presets.data();
    const auto [freshMoved, freshReverb] = playAmpThenReverb(false);
    EXPECT_LT(freshMoved, 1e-6);
    ASSERT_GT(testsupport::rms(std::span<const float>(freshReverb.left).subspan(kStep, kStep / 2)), 1e-4);
    // The same reverb, window by window: 50 ms levels within 0.25 dB.
    constexpr size_t kWindow = 2400;
    for (size_t w = 0; w + kWindow <= reverb.size(); w += kWindow) {
        for (int ch = 0; ch < 2; ++ch) {
            const auto part = [&](const StereoBuffer& b) {
                return std::span<const float>(ch == 0 ? b.left : b.right).subspan(w, kWindow);
            };
            EXPECT_NEAR(0.0, testsupport::toDb(testsupport::rms(part(reverb)) / testsupport::rms(part(freshReverb))),
                        0.25)
                << "window " << w / kWindow << " channel " << ch;
        }
    }
}
