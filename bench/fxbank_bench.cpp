// An FX bank playing REVERB while the DELAY and REVERB 2 tails ring
// underneath: one DELAY step and one REVERB 2 step feed the tails, then
// REVERB plays, starting a new step every 5512 samples (a sixteenth at
// 120 BPM). The tails are kept in the path for the whole measurement (their
// silent flags are cleared after each block), so every block pays for all
// three reverberant modules. Seeded stereo noise, 44.1 kHz, host blocks of
// 32 and 512 samples, FTZ/DAZ set; "per_frame" is the time per stereo frame.
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Stepcairn/Plugin/Effects/ZM_SpecialEffects.h"
#include "bench/effect_bench.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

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
    const testsupport::StereoBuffer noise = testsupport::makeNoise(kEffectBenchNoiseFrames, 12345);
    testsupport::StereoBuffer block(static_cast<size_t>(hostBlock));
    ZMDenormalGuard guard;

    // Feed the two tails one step each.
    long readPos = 0;
    for (unsigned index : {20u, 21u}) {
        bank->prepare(kStepSamples, index);
        for (int done = 0; done < kStepSamples; done += hostBlock) {
            std::memcpy(block.left.data(), noise.left.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
            std::memcpy(block.right.data(), noise.right.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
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

} // namespace

BENCHMARK(runBankBench)->Name("FXBank/ReverbOverDelayAndReverb2Tails")->Arg(32)->Arg(512);
