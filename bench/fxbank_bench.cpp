// An FX bank playing REVERB while the DELAY and REVERB 2 tails ring
// underneath: one DELAY step and one REVERB 2 step feed the tails, then
// REVERB plays, starting a new step every 5512 samples (a sixteenth at
// 120 BPM). The tails are kept in the path for the whole measurement (their
// silent flags are cleared after each block), so every block pays for all
// three reverberant modules. Seeded stereo noise, 44.1 kHz, host blocks of
// 32 and 512 samples, FTZ/DAZ set; "per_frame" is the time per stereo frame.
// Also the decay of a DELAY and a REVERB tail into silence ("FXBank/Decay",
// below).
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Stepcairn/Plugin/Effects/ZM_SpecialEffects.h"
#include "bench/effect_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace fxbank_bench {

namespace {

constexpr int kStepSamples = 5512;

void slotFor(ZM_SpecialEffects& bank, int n, int fx) {
    ZM_SLM_SPECIAL& slot = bank.userSlots[n];
    slot.type = fx;
    slot.createAttributes(bank.idx2FX(fx), false);
    makeDefault(slot, static_cast<unsigned>(fx));
}

void keepRinging(ZMTailEffect& tail) {
    tail.silent = false;
    tail.silenceCounter = 0;
}

void runBankBench(benchmark::State& state) {
    testsupport::EffectContext ctx(44100.0f, 120.0);
    auto bank = std::make_unique<ZM_SpecialEffects>(ctx.info);
    std::vector<ZM_SLM_SPECIAL> presets(ZM_SpecialEffects::kNumPresets);
    bank->presetTable = presets.data();
    slotFor(*bank, 0, kFXDelay);
    slotFor(*bank, 1, kFXReverb2);
    slotFor(*bank, 2, kFXReverb);

    const int hostBlock = static_cast<int>(state.range(0));
    const testsupport::StereoBuffer noise = effectBenchNoise();
    testsupport::StereoBuffer block(static_cast<size_t>(hostBlock));
    ZMDenormalGuard guard;

    // Feed the two tails one step each.
    long readPos = 0;
    for (unsigned index : {20u, 21u}) {
        bank->prepare(kStepSamples, index);
        for (int done = 0; done < kStepSamples; done += hostBlock) {
            std::memcpy(block.left.data(), noise.left.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
            std::memcpy(block.right.data(), noise.right.data() + readPos,
                        sizeof(float) * static_cast<size_t>(hostBlock));
            readPos += hostBlock;
            bank->process(block.left.data(), block.right.data(), static_cast<unsigned>(hostBlock));
        }
    }

    long inStep = kStepSamples;
    for (auto _ : state) {
        if (readPos + hostBlock > kEffectBenchNoiseFrames)
            readPos = 0;
        std::memcpy(block.left.data(), noise.left.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
        std::memcpy(block.right.data(), noise.right.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
        readPos += hostBlock;
        if (inStep >= kStepSamples) {
            bank->prepare(kStepSamples, 22);
            inStep = 0;
        }
        bank->process(block.left.data(), block.right.data(), static_cast<unsigned>(hostBlock));
        inStep += hostBlock;
        keepRinging(bank->delay);
        keepRinging(bank->reverb2);
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(block.right.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * hostBlock;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

// Decaying tails: a second of noise through DELAY (much feedback), a
// second through REVERB (a long reverb time), then the run ends as an off
// step ends it (the module gone, the tails unfed) and up to 30 s of silence
// pass while the tails decay, block by block, until they have left the
// path. Counters: ring_s, the seconds the tails rang on; the mean block
// time of the first and of the last second of ringing (us) and their ratio
// decay_ratio (denormals or work that grows as the tails fade would show
// as a ratio above 1). A single pass.
void runDecayBench(benchmark::State& state) {
    testsupport::EffectContext ctx(44100.0f, 120.0);
    auto bank = std::make_unique<ZM_SpecialEffects>(ctx.info);
    std::vector<ZM_SLM_SPECIAL> presets(ZM_SpecialEffects::kNumPresets);
    bank->presetTable = presets.data();
    slotFor(*bank, 0, kFXDelay);
    slotFor(*bank, 1, kFXReverb);
    bank->userSlots[0].motions[2].startValue = 0.85f;  // DELAY feedback
    bank->userSlots[1].motions[1].startValue = 1.0f;   // REVERB time

    const int hostBlock = static_cast<int>(state.range(0));
    const long perSecond = 44100 / hostBlock;
    const testsupport::StereoBuffer noise = effectBenchNoise();
    testsupport::StereoBuffer block(static_cast<size_t>(hostBlock));
    ZMDenormalGuard guard;
    auto ringing = [&bank] {
        for (const ZMTailEffect* tail : {bank->run.tailDelay, bank->run.tailReverb, bank->run.tailReverb2})
            if (tail && tail->isRinging())
                return true;
        return false;
    };

    for (auto _ : state) {
        state.PauseTiming();
        long readPos = 0;
        for (unsigned index : {20u, 21u}) {
            bank->prepare(44100.0, index);
            for (long b = 0; b < perSecond; ++b) {
                std::memcpy(block.left.data(), noise.left.data() + readPos,
                            sizeof(float) * static_cast<size_t>(hostBlock));
                std::memcpy(block.right.data(), noise.right.data() + readPos,
                            sizeof(float) * static_cast<size_t>(hostBlock));
                readPos += hostBlock;
                bank->process(block.left.data(), block.right.data(), static_cast<unsigned>(hostBlock));
            }
        }
        bank->run.effect = nullptr;
        for (ZMTailEffect* tail : {bank->run.tailDelay, bank->run.tailReverb, bank->run.tailReverb2})
            if (tail && tail->feed)
                tail->endFeed();
        state.ResumeTiming();

        std::vector<double> times;
        times.reserve(static_cast<size_t>(30 * perSecond));
        while (static_cast<long>(times.size()) < 30 * perSecond && ringing()) {
            std::fill(block.left.begin(), block.left.end(), 0.0f);
            std::fill(block.right.begin(), block.right.end(), 0.0f);
            const auto start = std::chrono::steady_clock::now();
            bank->process(block.left.data(), block.right.data(), static_cast<unsigned>(hostBlock));
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(block.left.data());
            benchmark::ClobberMemory();
        }
        state.counters["ring_s"] = static_cast<double>(times.size()) / static_cast<double>(perSecond);
        if (static_cast<long>(times.size()) < 2 * perSecond) {
            state.SkipWithError("the tails rang for less than two seconds");
            return;
        }
        double first = 0.0, last = 0.0;
        for (long i = 0; i < perSecond; ++i) {
            first += times[static_cast<size_t>(i)];
            last += times[times.size() - 1 - static_cast<size_t>(i)];
        }
        state.counters["first_second_block_us"] = first / static_cast<double>(perSecond);
        state.counters["last_second_block_us"] = last / static_cast<double>(perSecond);
        state.counters["decay_ratio"] = last / std::max(first, 1e-9);
    }
}

}  // namespace

BENCHMARK(runBankBench)->Name("FXBank/ReverbOverDelayAndReverb2Tails")->Arg(32)->Arg(512);
BENCHMARK(runDecayBench)
    ->Name("FXBank/Decay")
    ->ArgName("block")
    ->Arg(512)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace fxbank_bench
