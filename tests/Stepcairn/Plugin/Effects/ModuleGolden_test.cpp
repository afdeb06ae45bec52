// Every module's output against a reference recorded from the modules
// before their inner loops were rewritten for speed: a second of input
// (noise at -12 dBFS, a silent gap, full-scale noise) through a demanding
// setting with every parameter moving at every control tick, in host blocks
// of 100 samples (so that the module also sees blocks shorter than the
// control rate). What is compared is what a listener gets: every sample
// must be finite, every 37th output frame must lie within 1e-6 of the
// reference (a difference far below anything audible), and so must the
// level (RMS) of every 10 ms of each channel, which every sample feeds.
//
// The reference lives in data/ModuleGolden.ref beside this file. Running
// the binary with STEPCAIRN_GOLDEN_WRITE=1 rewrites it from the current
// output instead of comparing; do that only for a change of the sound that
// is meant, and say why.
#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"
#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"
#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/VinylModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

using Factory = std::function<std::unique_ptr<ZMEffect>(QXSystemInfo&)>;

struct GoldenCase {
    const char* label;
    Factory make;
    std::vector<float> params;                    // centre of each parameter's motion
    std::vector<std::pair<int, int>> attributes;  // (index, option), in order
};

constexpr int kHostBlock = 100;
constexpr std::size_t kFrameStride = 37;  // every 37th frame is compared (37 and the control rate share no factor)
constexpr std::size_t kWindow = 441;      // 10 ms
constexpr float kTolerance = 1e-6f;

const char* referencePath() {
    return STEPCAIRN_SOURCE_DIR "/tests/Stepcairn/Plugin/Effects/data/ModuleGolden.ref";
}

// A second at 44.1 kHz: half a second of noise at -12 dBFS, a quarter of
// silence, a quarter of full-scale noise.
StereoBuffer goldenInput() {
    StereoBuffer b = testsupport::makeNoise(44100, 4242, 0.25f);
    const StereoBuffer loud = testsupport::makeNoise(11025, 99, 1.0f);
    for (std::size_t i = 22050; i < 33075; ++i)
        b.left[i] = b.right[i] = 0.0f;
    for (std::size_t i = 0; i < loud.size(); ++i) {
        b.left[33075 + i] = loud.left[i];
        b.right[33075 + i] = loud.right[i];
    }
    return b;
}

// Plays a case: attributes, centre values, a run of the whole second; at
// every tick each parameter follows a triangle of its own period around
// its centre (+-0.25, held to 0 ... 1).
StereoBuffer play(const GoldenCase& c) {
    ZMDenormalGuard guard;
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = c.make(ctx.info);
    for (const auto& [index, option] : c.attributes)
        module->setAttribute(index, option);
    EffectDriver driver(*module);
    for (unsigned i = 0; i < c.params.size() && i < module->numParams; ++i)
        driver.setParameter(i, c.params[i]);
    if (auto* tail = dynamic_cast<ZMTailEffect*>(module.get()))
        tail->feed = true;
    const std::vector<float> centre(driver.params());
    driver.setTickHook([centre](long tick, std::vector<float>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const long period = 16 + 7 * static_cast<long>(i);
            const float phase =
                static_cast<float>((tick + 3 * static_cast<long>(i)) % period) / static_cast<float>(period);
            const float tri = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
            params[i] = std::clamp(centre[i] + 0.25f * tri, 0.0f, 1.0f);
        }
    });
    StereoBuffer b = goldenInput();
    driver.start(static_cast<double>(b.size()));
    driver.processBuffer(b, kHostBlock);
    return b;
}

// What is kept of one output: the sampled frames (left, right, ...), then
// the RMS of each 10 ms window of the left channel, then of the right.
std::vector<float> summary(const StereoBuffer& b) {
    std::vector<float> s;
    for (std::size_t i = 0; i < b.size(); i += kFrameStride) {
        s.push_back(b.left[i]);
        s.push_back(b.right[i]);
    }
    for (const std::vector<float>* ch : {&b.left, &b.right}) {
        for (std::size_t w = 0; w + kWindow <= ch->size(); w += kWindow) {
            double sum = 0.0;
            for (std::size_t i = w; i < w + kWindow; ++i)
                sum += static_cast<double>((*ch)[i]) * (*ch)[i];
            s.push_back(static_cast<float>(std::sqrt(sum / kWindow)));
        }
    }
    return s;
}

// The reference file: per case, a 32-bit label length, the label, a 32-bit
// value count and the values (32-bit floats), all little-endian as this
// machine writes them.
using Reference = std::map<std::string, std::vector<float>>;

bool readReference(Reference& out) {
    std::ifstream in(referencePath(), std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 0;
    auto readU32 = [&](std::uint32_t& v) {
        if (bytes.size() - pos < 4)
            return false;
        std::memcpy(&v, bytes.data() + pos, 4);
        pos += 4;
        return true;
    };
    while (pos < bytes.size()) {
        std::uint32_t length = 0, count = 0;
        if (!readU32(length) || bytes.size() - pos < length)
            return false;
        std::string label(bytes.data() + pos, length);
        pos += length;
        if (!readU32(count) || (bytes.size() - pos) / 4 < count)
            return false;
        std::vector<float> values(count);
        std::memcpy(values.data(), bytes.data() + pos, 4 * static_cast<std::size_t>(count));
        pos += 4 * static_cast<std::size_t>(count);
        out[label] = std::move(values);
    }
    return true;
}

void writeReference(const std::vector<std::pair<std::string, std::vector<float>>>& all) {
    std::ofstream out(referencePath(), std::ios::binary | std::ios::trunc);
    for (const auto& [label, values] : all) {
        const auto length = static_cast<std::uint32_t>(label.size());
        const auto count = static_cast<std::uint32_t>(values.size());
        out.write(reinterpret_cast<const char*>(&length), 4);
        out.write(label.data(), length);
        out.write(reinterpret_cast<const char*>(&count), 4);
        out.write(reinterpret_cast<const char*>(values.data()), 4 * static_cast<std::streamsize>(count));
    }
    ASSERT_TRUE(out.good()) << "could not write " << referencePath();
}

template <class M>
Factory plain(long id) {
    return [id](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<M>(id, info, nullptr); };
}

template <class M>
Factory vinyl() {
    return [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<testsupport::WithVinylBuffers<M>>(info);
    };
}

const std::vector<GoldenCase>& cases() {
    static const std::vector<GoldenCase> all = {
        {"LOOPER shuffle free pitch",
         plain<ZMPanLooperSTEPCAIRN>(0),
         {0.5f, 0.5f, 0.6f, 0.8f, 0.7f},
         {{0, 0}, {2, 0}, {3, 5}}},
        {"FILTER lowpass unlinked", plain<ZMMultiModeFilter>(1), {0.5f, 0.6f, 0.4f, 0.5f, 0.7f}, {{0, 2}, {2, 0}}},
        {"FILTER 24dB BP", plain<ZMMultiModeFilter>(1), {0.5f, 0.6f, 0.4f, 0.5f, 0.7f}, {{0, 11}}},
        {"FILTER comb linked", plain<ZMMultiModeFilter>(1), {0.5f, 0.9f, 0.4f, 0.5f, 0.7f}, {{0, 3}, {2, 1}}},
        {"VOWELFILTER bandpass",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> {
             return std::unique_ptr<ZMEffect>(new ZMVowelFilter(2, info, nullptr));
         },
         {0.2f, 0.8f, 0.5f, 0.7f, 0.7f},
         {{0, 2}}},
        {"DELAY +Comb Q panned",
         plain<ZMPitchDelayQSTEPCAIRN>(3),
         {4.0f / 7.0f, 8.0f / 17.0f, 0.6f, 0.8f, 0.7f},
         {{0, 0}, {1, 1}, {3, 4}, {4, 1}}},
        {"DELAY +LP Q free",
         plain<ZMPitchDelayQSTEPCAIRN>(3),
         {0.3f, 0.7f, 0.8f, 0.3f, 0.7f},
         {{0, 2}, {1, 2}, {3, 2}, {4, 5}}},
        {"DISTORTION stereo evil", plain<ZMMetalAmpQSTEPCAIRN>(4), {0.6f, 0.5f, 0.6f, 0.4f, 0.7f}, {{0, 1}, {1, 3}}},
        {"DISTORTION mono soft", plain<ZMMetalAmpQSTEPCAIRN>(4), {0.8f, 0.3f, 0.7f, 0.9f, 0.7f}, {{0, 0}, {1, 1}}},
        {"DISTORTION stereo plain", plain<ZMMetalAmpQSTEPCAIRN>(4), {0.3f, 0.7f, 0.2f, 0.6f, 0.7f}, {{0, 1}}},
        {"DISTORTION mono hard", plain<ZMMetalAmpQSTEPCAIRN>(4), {0.5f, 0.5f, 0.5f, 0.5f, 0.7f}, {{1, 2}}},
        {"DISTORTION2", plain<ZMModelAmpASLM>(5), {0.56f}, {}},
        {"REVERB LP+ panned",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> {
             return std::unique_ptr<ZMEffect>(new ZMReverbHQSTEPCAIRN(6, info, nullptr));
         },
         {0.61f, 0.5f, 0.5489f, 1.0f, 0.6f},
         {{3, 6}, {4, 1}}},
        {"REVERB comb dry+feed",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> {
             return std::unique_ptr<ZMEffect>(new ZMReverbHQSTEPCAIRN(6, info, nullptr));
         },
         {0.3f, 0.8f, 0.3f, 0.7f, 0.4f},
         {{3, 3}, {4, 5}}},
        {"GRAIN ping pong", plain<ZMBeatStretcherQVSTEPCAIRN>(7), {0.5f, 1.0f, 0.0f, 0.0f, 0.7f}, {{1, 1}, {2, 2}}},
        {"TONALIZER BP+", plain<ZMTonalizerSTEPCAIRN>(8), {0.4f, 0.6f, 0.7f, 0.6f, 0.7f}, {{0, 8}, {1, 9}, {3, 5}}},
        {"PHASER 8 stages sync",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMQuorvexPhaser>(9, info); },
         {0.4f, 0.7f, 0.7f, 0.7f},
         {{0, 5}, {2, 1}}},
        {"AMP hi dynamic", plain<ZMAmperSTEPCAIRN>(10), {0.5f, 0.5f, 0.4f, 0.3f, 0.7f}, {{2, 1}, {3, 1}}},
        {"VINYLSTOP", vinyl<ZMVinylStop>(), {0.6f, 0.3f, 0.55f, 0.4f, 0.7f}, {{0, 0}}},
        {"VINYLSCRATCH", vinyl<ZMVinylScratch>(), {0.5f, 0.5f, 0.5f, 0.5f, 0.7f}, {{0, 1}}},
        {"VINYL", vinyl<ZMVinylStopUser>(), {0.45f, 0.6f, 0.5f, 0.3f, 0.7f}, {{0, 3}, {1, 3}}},
        {"CHAOSSYNTH",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMToneAdaptor>(14, info); },
         {0.5f, 0.48f, 0.3f, 0.4f, 0.7f},
         {{0, 6}, {1, 8}, {2, 2}, {3, 2}}},
        {"REVERB 2 panned",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMReverb3SL>(15, info); },
         {0.6f, 0.5f, 0.5f, 0.8f, 0.6f},
         {{4, 1}}},
        {"RINGMODULATOR", plain<ZMWarpiRing>(16), {0.5f, 0.8f, 0.5f, 0.2f, 0.7f}, {{1, 3}, {2, 0}, {3, 2}}},
    };
    return all;
}

TEST(ModuleGolden, OutputsMatchTheReference) {
    if (std::getenv("STEPCAIRN_GOLDEN_WRITE") != nullptr) {
        std::vector<std::pair<std::string, std::vector<float>>> all;
        for (const GoldenCase& c : cases())
            all.emplace_back(c.label, summary(play(c)));
        writeReference(all);
        GTEST_SKIP() << "reference written to " << referencePath();
    }
    Reference reference;
    ASSERT_TRUE(readReference(reference)) << "unreadable reference " << referencePath();
    for (const GoldenCase& c : cases()) {
        SCOPED_TRACE(c.label);
        const StereoBuffer out = play(c);
        ASSERT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float v) { return std::isfinite(v); }));
        ASSERT_TRUE(std::all_of(out.right.begin(), out.right.end(), [](float v) { return std::isfinite(v); }));
        const auto found = reference.find(c.label);
        ASSERT_NE(found, reference.end()) << "no reference";
        const std::vector<float> got = summary(out);
        const std::vector<float>& want = found->second;
        ASSERT_EQ(got.size(), want.size());
        std::size_t worst = 0;
        float worstExcess = 0.0f;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const float excess = std::fabs(got[i] - want[i]) - kTolerance * std::max(1.0f, std::fabs(want[i]));
            if (excess > worstExcess) {
                worstExcess = excess;
                worst = i;
            }
        }
        EXPECT_LE(worstExcess, 0.0f) << "value " << worst << " of " << got.size() << ": " << got[worst]
                                     << ", reference " << want[worst];
    }
}

// The comparison sees a change of a single sample well below audibility
// (-100 dBFS) as long as the sample is one of those compared, and sees it
// in the window level otherwise only when it is large enough to matter.
TEST(ModuleGolden, SummarySeesSmallChanges) {
    const StereoBuffer a = goldenInput();
    StereoBuffer b = a;
    b.right[kFrameStride * 100] += 1e-5f;
    const std::vector<float> sa = summary(a), sb = summary(b);
    ASSERT_EQ(sa.size(), sb.size());
    EXPECT_GT(std::fabs(sa[201] - sb[201]), kTolerance);
    StereoBuffer c = a;
    c.left[kFrameStride * 100 + 1] += 0.01f;  // not a sampled frame
    const std::vector<float> sc = summary(c);
    float largest = 0.0f;
    for (std::size_t i = 0; i < sa.size(); ++i)
        largest = std::max(largest, std::fabs(sa[i] - sc[i]));
    EXPECT_GT(largest, kTolerance);
}

}  // namespace
