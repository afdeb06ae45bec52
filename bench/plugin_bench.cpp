// The whole plug-in through the AAX stand-in host: a stereo instance whose
// wrapper process procedure runs exactly as a host would call it.
//
// "Plugin/WorstCase/block:B/rate:R": the transport playing at 120 BPM, all
// six lanes patterned with a step on most of the 16 columns (Slice with
// random slices, Loop, Envelope and Filter with presets, ties and user
// slots), both FX lanes stepping through user slots on their most
// expensive modules (REVERB through "LP+", DELAY with the pitched comb
// feed, REVERB 2, DISTORTION with "EvilLimit"), every slot with all five
// parameters on motion curves and ties holding runs across steps, so that
// the tails of DELAY, REVERB and REVERB 2 ring on in both FX banks while
// the next modules play. Input: seeded stereo noise at -12 dBFS. Counters:
//   per_frame        time per stereo frame (CPU time of the timed loop)
//   realtime_factor  audio seconds per second of processing (the same
//                    loop), one core
//   median_block_us, p99_block_us, max_block_us, max_late_block_us:
//                    the median, 99th-percentile and longest block time
//                    over 60 s of audio played block by block after the
//                    timed loop (10 s for blocks other than 512), and the
//                    longest after the first second, in thread CPU time
//                    (time preempted by other work is not the plug-in's)
//   wall_p99_block_us, wall_max_block_us: the same in wall-clock time
// Lanes that the engine does not play yet keep their steps and cost
// nothing; the figures then cover the lanes the engine plays. The timed
// blocks go through stepcairnBenchBlockPlugin, whose instructions `make
// bench` counts (see bench/effect_bench.h on STEPCAIRN_BENCH_ITERATIONS).
//
// "Plugin/Idle/block:512": internal clock, stopped, lanes faded out and the
// FX tails rung out (counter fx_lanes_working: 1 when an FX lane still works
// in the chain after a minute);
// "Plugin/PlainCopy/block:512": the same block copied from input to output
// (the reference the idle cost is compared with). Both count their
// instructions as the worst case does.
//
// "Plugin/InstanceScale/instances:16/block:128": sixteen worst-case
// instances (each as above, at 44.1 kHz, their noise read from different
// places) played in turn in one thread, one block of 128 each per
// iteration. Counters: per_frame (time per stereo frame of one instance)
// and instances_per_core (how many such instances one core plays in real
// time).
//
// "Plugin/ChunkGet", "Plugin/ChunkSet": the host's chunk requests with
// all 128 MIDI program slots filled (below).
//
// The decay of tails into silence is measured on the FX bank itself
// (bench/fxbank_bench.cpp, "FXBank/Decay").
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "bench/effect_bench.h"
#include "tests/support/EffectSignals.h"

#include "bench/temp_home.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace plugin_bench {

namespace {

using PrivateFolders = BenchTempHome;

constexpr long kNoiseFrames = 1 << 16;
constexpr float kNoiseAmplitude = 0.25118864f;  // -12 dBFS
constexpr std::uint32_t kNoiseSeed = 12345;
constexpr double kTempo = 120.0;
constexpr double kTicksPerQuarter = 960000.0;

// Lane numbers and step values.
using Engine = ZMGridwarpEngine;
constexpr float U1 = 21, U2 = 22, U3 = 23, U4 = 24, TIE = 26, RND = 17;

// One instance of the stand-in host with its plug-in object at hand.
class PluginRig {
public:
    PluginRig(double rate, int block)
        : block_(block),
          noise_(testsupport::makeNoise(kNoiseFrames, kNoiseSeed, kNoiseAmplitude)) {
        static PrivateFolders folders;
        static AAXHostCollection collection;
        static const bool described = collection.describe(&GetEffectDescriptions) == kAAXSuccess;
        if (!described)
            return;
        std::string error;
        instance_ = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
        if (!instance_)
            return;
        instance_->setSampleRate(rate);
        if (instance_->initialize() != kAAXSuccess) {
            instance_.reset();
            return;
        }
        auto* wrapper = dynamic_cast<ZODIRWrapperParameters*>(&instance_->effect());
        client_ = wrapper ? wrapper->client() : nullptr;
        instance_->transport().setTempo(kTempo);
        instance_->transport().setPlaying(true);
        ticksPerBlock_ = block * kTempo / 60.0 / rate * kTicksPerQuarter;
        outL_.resize(static_cast<size_t>(block));
        outR_.resize(static_cast<size_t>(block));
        silence_.assign(static_cast<size_t>(block), 0.0f);
    }

    bool ready() const { return instance_ && client_; }
    ZMUniClient& client() { return *client_; }
    Engine& engine() { return client_->engine; }
    AAXHostInstance& host() { return *instance_; }

    void setSteps(int lane, std::initializer_list<float> values) {
        ZMListLine* list = engine().getListLineDCO(lane);
        unsigned long column = 0;
        for (float v : values)
            list->setValue(0, column++, v);
    }

    // One host block of noise (or silence), the transport moving on.
    void block(bool silent = false) {
        const float* inputs[2] = {silent ? silence_.data() : noise_.left.data() + readPos_,
                                  silent ? silence_.data() : noise_.right.data() + readPos_};
        float* outputs[2] = {outL_.data(), outR_.data()};
        instance_->transport().setTickPosition(static_cast<std::int64_t>(ticks_));
        instance_->process(inputs, outputs, block_);
        ticks_ += ticksPerBlock_;
        readPos_ += block_;
        if (readPos_ + block_ > kNoiseFrames)
            readPos_ = 0;
        benchmark::DoNotOptimize(outL_.data());
        benchmark::DoNotOptimize(outR_.data());
        benchmark::ClobberMemory();
    }

    // The same block copied from input to output, nothing else.
    void plainCopy() {
        std::memcpy(outL_.data(), noise_.left.data() + readPos_, sizeof(float) * static_cast<size_t>(block_));
        std::memcpy(outR_.data(), noise_.right.data() + readPos_, sizeof(float) * static_cast<size_t>(block_));
        readPos_ += block_;
        if (readPos_ + block_ > kNoiseFrames)
            readPos_ = 0;
        benchmark::DoNotOptimize(outL_.data());
        benchmark::DoNotOptimize(outR_.data());
        benchmark::ClobberMemory();
    }

private:
    int block_;
    testsupport::StereoBuffer noise_;
    std::vector<float> outL_, outR_, silence_;
    std::unique_ptr<AAXHostInstance> instance_;
    ZMUniClient* client_ = nullptr;
    double ticksPerBlock_ = 0.0;
    double ticks_ = 0.0;
    long readPos_ = 0;
};

// A user slot on module fx with the given attribute choices, every one of
// its five parameters on a motion curve (curve k + 1 for parameter k, from
// the module's start value towards end), the mix at 0.7.
void setSlot(ZM_SLM_SPECIAL& slot, int fx, std::initializer_list<std::pair<int, int>> attributes) {
    slot.type = fx;
    slot.clearAttributes();
    for (const auto& [index, option] : attributes)
        slot.setAttribute(index, option);
    makeDefault(slot, static_cast<unsigned>(fx));
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k) {
        ZMParamMotion& m = slot.motions[k];
        if (k == 4)
            m.startValue = 0.7f;
        else
            m.startValue = 0.3f + 0.1f * static_cast<float>(k);
        m.endValue = 0.8f - 0.1f * static_cast<float>(k);
        m.mode = kMotionFirstCurve + 2 * k;
    }
    for (const auto& [index, option] : attributes)
        slot.setAttribute(index, option);
}

// The worst case: every lane patterned, the FX lanes on their most
// expensive modules with ties and motions.
void patternWorstCase(PluginRig& rig) {
    Engine& e = rig.engine();
    for (int lane = Engine::kFX1; lane <= Engine::kFX2; ++lane) {
        setSlot(*e.getUserSlot(lane - 1, 0), kFXReverb, {{3, 6}, {4, ZMTailEffect::kOutputWet100Panned}});
        setSlot(*e.getUserSlot(lane - 1, 1), kFXDelay,
                {{0, 0}, {1, 1}, {3, 4}, {4, ZMTailEffect::kOutputWet100Panned}});
        setSlot(*e.getUserSlot(lane - 1, 2), kFXReverb2, {{4, ZMTailEffect::kOutputWet100Panned}});
        setSlot(*e.getUserSlot(lane - 1, 3), kFXDistortion,
                {{0, ZMMetalAmpQSTEPCAIRN::kStereo}, {1, ZMMetalAmpQSTEPCAIRN::kLimitEvil}});
    }
    rig.setSteps(Engine::kSlice, {1, 2, RND, 4, 5, 6, 7, 8, RND, 10, 11, 12, 13, RND, 15, 16});
    rig.setSteps(Engine::kLoop, {1, TIE, 5, TIE, 9, 12, TIE, U1, 3, TIE, TIE, 8, 14, 15, TIE, 20});
    rig.setSteps(Engine::kEnvelope, {1, 4, TIE, 8, 2, 6, TIE, 10, 3, 5, TIE, 7, 11, TIE, 13, 9});
    rig.setSteps(Engine::kFilter, {2, TIE, 6, 9, TIE, 12, 4, TIE, 15, 1, TIE, 18, 7, TIE, 3, 20});
    rig.setSteps(Engine::kFX1, {U1, TIE, U2, TIE, U3, TIE, U4, U1, TIE, TIE, U2, U3, TIE, U4, TIE, U1});
    rig.setSteps(Engine::kFX2, {U3, TIE, U1, U2, TIE, U4, TIE, U3, U2, TIE, U1, TIE, U4, U3, TIE, TIE});
}

// One timed block of the worst case, never inlined, so that `make bench`
// can count the instructions of exactly these calls.
[[gnu::noinline]] void stepcairnBenchBlockPlugin(PluginRig& rig) {
    rig.block();
}

// One timed block of the plain copy, never inlined for the same reason.
[[gnu::noinline]] void stepcairnBenchBlockCopy(PluginRig& rig) {
    rig.plainCopy();
}

// Plays count blocks one by one and returns their times in microseconds:
// thread CPU time less the clock's own cost (cpu) and wall-clock time
// (wall).
void blockTimes(PluginRig& rig, long count, std::vector<double>& cpu, std::vector<double>& wall) {
    cpu.assign(static_cast<size_t>(std::max(count, 1L)), 0.0);
    wall.assign(cpu.size(), 0.0);
    const double overhead = threadCpuOverhead();
    for (size_t i = 0; i < cpu.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMicroseconds();
        rig.block();
        cpu[i] = std::max(0.0, threadCpuMicroseconds() - cpuStart - overhead);
        wall[i] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void perFrame(benchmark::State& state, int block) {
    const double frames = static_cast<double>(state.iterations()) * block;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

void BM_WorstCase(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    PluginRig rig(rate, block);
    if (!rig.ready()) {
        state.SkipWithError("no plug-in instance");
        return;
    }
    patternWorstCase(rig);
    // Two bars first, so that every slot has played and the tails ring.
    for (long n = static_cast<long>(4.0 * rate) / block; n > 0; --n)
        rig.block();
    for (auto _ : state)
        stepcairnBenchBlockPlugin(rig);
    perFrame(state, block);
    // Seconds of audio per second of processing.
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / rate, benchmark::Counter::kIsRate);

    if (effectBenchFixedIterations() > 0)
        return;  // an instruction count: the timed blocks only
    const double seconds = block == 512 ? 60.0 : 10.0;
    const long blocks = static_cast<long>(seconds * rate) / block;
    std::vector<double> times, wall;
    blockTimes(rig, blocks, times, wall);
    state.counters["median_block_us"] = percentile(times, 0.5);
    state.counters["p99_block_us"] = percentile(times, 0.99);
    state.counters["max_block_us"] = *std::max_element(times.begin(), times.end());
    const auto firstSecond = static_cast<std::ptrdiff_t>(rate / block) + 1;
    state.counters["max_late_block_us"] = times.size() > static_cast<size_t>(firstSecond)
                                              ? *std::max_element(times.begin() + firstSecond, times.end())
                                              : 0.0;
    state.counters["wall_p99_block_us"] = percentile(wall, 0.99);
    state.counters["wall_max_block_us"] = *std::max_element(wall.begin(), wall.end());
}

void BM_InstanceScale(benchmark::State& state) {
    const int instances = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    constexpr double kRate = 44100.0;
    std::vector<std::unique_ptr<PluginRig>> rigs;
    for (int k = 0; k < instances; ++k) {
        rigs.push_back(std::make_unique<PluginRig>(kRate, block));
        if (!rigs.back()->ready()) {
            state.SkipWithError("no plug-in instance");
            return;
        }
        patternWorstCase(*rigs.back());
        // Two bars, and a different place in the noise for each instance.
        for (long n = static_cast<long>(4.0 * kRate) / block + 7L * k; n > 0; --n)
            rigs.back()->block();
    }
    for (auto _ : state)
        for (auto& rig : rigs)
            stepcairnBenchBlockPlugin(*rig);
    const double frames = static_cast<double>(state.iterations()) * block * instances;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio of all instances per second of processing.
    state.counters["instances_per_core"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void BM_Idle(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    PluginRig rig(44100.0, block);
    if (!rig.ready()) {
        state.SkipWithError("no plug-in instance");
        return;
    }
    patternWorstCase(rig);
    ZMUniClient& client = rig.client();
    client.hostSync = 0.0f;
    client.manualStartStop(true);
    for (long n = 44100 / block; n > 0; --n)
        rig.block();
    client.manualStartStop(false);
    // The fade-out, then until the FX tails have rung out (at most a minute).
    Engine& e = rig.engine();
    const auto working = [&e](int lane) { return e.laneActive[lane] && !e.fxLaneIdle(lane); };
    for (long n = 60L * 44100 / block;
         n > 0 && (n > 60L * 44100 / block - 44100 / block || working(Engine::kFX1) || working(Engine::kFX2)); --n)
        rig.block();
    // 1 when an FX lane still works in the chain after that minute (a lane
    // whose tails are silent stays in the chain until a step start, skipped).
    state.counters["fx_lanes_working"] = working(Engine::kFX1) || working(Engine::kFX2) ? 1.0 : 0.0;
    for (auto _ : state)
        stepcairnBenchBlockPlugin(rig);
    perFrame(state, block);
}

void BM_PlainCopy(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    PluginRig rig(44100.0, block);
    for (auto _ : state)
        stepcairnBenchBlockCopy(rig);
    perFrame(state, block);
}

// The host's chunk requests with all 128 MIDI program slots filled (each
// slot holds the words of a patterned instance's state, as a stored
// program would): "Plugin/ChunkGet" (size and data requests) and
// "Plugin/ChunkSet" (the same bytes set back). Counter: chunk_kib. While
// the plug-in hands out no state chunk, both report that as their error.
struct ChunkRig {
    ChunkRig() : rig(44100.0, 512) {
        if (!rig.ready())
            return;
        patternWorstCase(rig);
        std::vector<std::uint8_t> one;
        if (rig.host().getChunk(&one) != kAAXSuccess || one.size() < 4)
            return;
        std::vector<std::uint32_t> words(one.size() / 4);
        std::memcpy(words.data(), one.data(), words.size() * 4);
        for (int slot = 0; slot < 128; ++slot) {
            rig.client().programList.storeWords(slot, words.data(), static_cast<std::uint32_t>(words.size()));
            rig.client().programList.setName(slot, "Program " + std::to_string(slot));
        }
        ok = rig.host().getChunk(&bytes) == kAAXSuccess && !bytes.empty();
    }
    PluginRig rig;
    std::vector<std::uint8_t> bytes;
    bool ok = false;
};

void BM_ChunkGet(benchmark::State& state) {
    ChunkRig c;
    if (!c.ok) {
        state.SkipWithError("the plug-in hands out no state chunk");
        return;
    }
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        c.rig.host().getChunk(&bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["chunk_kib"] = static_cast<double>(c.bytes.size()) / 1024.0;
}

void BM_ChunkSet(benchmark::State& state) {
    ChunkRig c;
    if (!c.ok) {
        state.SkipWithError("the plug-in hands out no state chunk");
        return;
    }
    for (auto _ : state) {
        if (c.rig.host().setChunk(c.bytes) != kAAXSuccess) {
            state.SkipWithError("the chunk was refused");
            return;
        }
    }
    state.counters["chunk_kib"] = static_cast<double>(c.bytes.size()) / 1024.0;
}

}  // namespace

static benchmark::internal::Benchmark* const worstCase =
    effectBenchIterations(benchmark::RegisterBenchmark("Plugin/WorstCase", BM_WorstCase)
                              ->ArgNames({"block", "rate"})
                              ->ArgsProduct({{32, 64, 128, 256, 512, 1024, 4096}, {44100, 96000}})
                              ->Unit(benchmark::kMicrosecond));
static benchmark::internal::Benchmark* const instanceScale =
    effectBenchIterations(benchmark::RegisterBenchmark("Plugin/InstanceScale", BM_InstanceScale)
                              ->ArgNames({"instances", "block"})
                              ->Args({16, 128})
                              ->Unit(benchmark::kMillisecond));
static benchmark::internal::Benchmark* const idle =
    effectBenchIterations(benchmark::RegisterBenchmark("Plugin/Idle", BM_Idle)->ArgName("block")->Arg(512));
static benchmark::internal::Benchmark* const plainCopy =
    effectBenchIterations(benchmark::RegisterBenchmark("Plugin/PlainCopy", BM_PlainCopy)->ArgName("block")->Arg(512));
BENCHMARK(BM_ChunkGet)->Name("Plugin/ChunkGet")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkSet)->Name("Plugin/ChunkSet")->Unit(benchmark::kMillisecond);

}  // namespace plugin_bench
