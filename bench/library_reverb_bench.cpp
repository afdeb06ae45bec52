// The library's comb-and-all-pass and prime-length reverbs driven as their
// owner drives them (blockprocess, clock every control period), on the
// bench noise:
//   LIB_REVERB, LIB_REVERB2  Size 0.8, Cutoff 0.2, mix 0.5 (REVERB2's Dry
//                            1 - mix);
//   LIB_REVERB_HQ, LIB_REVERB_HQ_SHOT
//                            mix 1, Room Size stepping between 0.4 and 0.8
//                            every other second, so that the glides run;
//   LIB_WHITEVERB            mix 1, Size stepping likewise.
// LibReverbDecay/<NAME>: one second of noise, then 20 s of silence in
// blocks of 512; counter decay_ratio, the mean block time of the last
// second of the silence over that of the first (denormals or work that
// grows as the tail fades would show).
#include "bench/effect_bench.h"

#include "Shared/ZMLib/Reverbs/RevHalvardEco.h"
#include "Shared/ZMLib/Reverbs/ZMReverb.h"
#include "Shared/ZMLib/Reverbs/ZMReverb2.h"
#include "Shared/ZMLib/Reverbs/ZMWhiteVerb.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace library_reverb_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// A module whose size parameter steps every other second of control ticks.
template <class Module>
class SizeMoving : public Module {
public:
    explicit SizeMoving(ZMSystemInfo& info)
        : Module(0, info, nullptr),
          every_(static_cast<long>(2.0f * info.sampleRate / info.cRate)) {}
    void clock() override {
        ++tick_;
        if (tick_ % every_ == 0)
            this->setParameter(0, (tick_ / every_) % 2 == 1 ? 0.8f : 0.4f);
        Module::clock();
    }

private:
    long every_;
    long tick_ = 0;
};

template <class Module>
std::unique_ptr<ZMEffect> makeComb(ZMSystemInfo& info) {
    std::unique_ptr<Module> m(new Module(0, info, nullptr));
    m->setParameter(0, 0.8f);
    m->setParameter(1, 0.5f);
    m->setParameter(2, 0.5f);
    m->setParameter(3, 1.0f);
    m->setParameter(4, 0.2f);
    if (m->numParams > 5)
        m->setParameter(5, 0.5f);
    m->setdrywet(0.5f);
    return m;
}

template <class Module>
std::unique_ptr<ZMEffect> makeMoving(ZMSystemInfo& info) {
    std::unique_ptr<SizeMoving<Module>> m(new SizeMoving<Module>(info));
    m->setdrywet(1.0f);
    return m;
}

auto makeReverb = [](ZMSystemInfo& info) { return makeComb<ZMReverb>(info); };
auto makeReverb2 = [](ZMSystemInfo& info) { return makeComb<ZMReverb2>(info); };
auto makeHQ = [](ZMSystemInfo& info) { return makeMoving<RevHalvardEco>(info); };
auto makeHQShot = [](ZMSystemInfo& info) { return makeMoving<RevHalvardEcoShot>(info); };
auto makeWhite = [](ZMSystemInfo& info) { return makeMoving<ZMWhiteVerb>(info); };

// One second of noise, then 20 s of silence, each block timed.
template <class Make>
void decayBench(benchmark::State& state, Make make) {
    constexpr int kBlock = 512;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::EffectContext ctx;
        std::unique_ptr<ZMEffect> m = make(ctx.info);
        testsupport::EffectDriver driver(*m, testsupport::EffectCallForm::Block);
        driver.start(21.0 * 44100.0);
        testsupport::StereoBuffer noise = testsupport::makeNoise(44100, 99, 0.5f);
        driver.processBuffer(noise, kBlock);
        state.ResumeTiming();
        const long perSecond = 44100 / kBlock;
        std::vector<double> times;
        testsupport::StereoBuffer block(kBlock);
        for (long b = 0; b < 20 * perSecond; ++b) {
            std::fill(block.left.begin(), block.left.end(), 0.0f);
            std::fill(block.right.begin(), block.right.end(), 0.0f);
            const auto start = std::chrono::steady_clock::now();
            driver.process(block.left.data(), block.right.data(), kBlock);
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(block.left.data());
            benchmark::ClobberMemory();
        }
        double first = 0.0, last = 0.0;
        for (long i = 0; i < perSecond; ++i) {
            first += times[static_cast<size_t>(i)];
            last += times[times.size() - 1 - static_cast<size_t>(i)];
        }
        state.counters["decay_ratio"] = first > 0.0 ? last / first : 0.0;
    }
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_REVERB, makeReverb, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_REVERB2, makeReverb2, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_REVERB_HQ, makeHQ, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_REVERB_HQ_SHOT, makeHQShot, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_WHITEVERB, makeWhite, kOwner);

BENCHMARK_CAPTURE(decayBench, LIB_REVERB, makeReverb)
    ->Name("LibReverbDecay/LIB_REVERB")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decayBench, LIB_REVERB2, makeReverb2)
    ->Name("LibReverbDecay/LIB_REVERB2")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decayBench, LIB_REVERB_HQ, makeHQ)
    ->Name("LibReverbDecay/LIB_REVERB_HQ")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decayBench, LIB_REVERB_HQ_SHOT, makeHQShot)
    ->Name("LibReverbDecay/LIB_REVERB_HQ_SHOT")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decayBench, LIB_WHITEVERB, makeWhite)
    ->Name("LibReverbDecay/LIB_WHITEVERB")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace library_reverb_bench
