#pragma once
// Golden references of module output: a second of input (noise at -12 dBFS,
// a silent gap, full-scale noise) through a demanding setting with every
// parameter moving at every control tick, in host blocks of 100 samples, is
// reduced to a summary and compared with one recorded earlier. What is
// compared is what a listener gets: every sample must be finite, every 37th
// output frame must lie within 1e-6 of the reference (a difference far below
// anything audible), and so must the level (RMS) of every 10 ms of each
// channel, which every sample feeds.
//
// A reference file holds, per case, a 32-bit label length, the label, a
// 32-bit value count and the values (32-bit floats), all little-endian as
// this machine writes them. With STEPCAIRN_GOLDEN_WRITE=1 in the environment
// checkGolden rewrites the file from the current output instead of
// comparing; do that only for a change of the sound that is meant.
// Header-only.
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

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
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

constexpr int kGoldenHostBlock = 100;
constexpr std::size_t kGoldenFrameStride = 37;  // 37 and the control rate share no factor
constexpr std::size_t kGoldenWindow = 441;      // 10 ms
constexpr float kGoldenTolerance = 1e-6f;

// A second at 44.1 kHz: half a second of noise at -12 dBFS, a quarter of
// silence, a quarter of full-scale noise.
inline StereoBuffer goldenInput() {
    StereoBuffer b = makeNoise(44100, 4242, 0.25f);
    const StereoBuffer loud = makeNoise(11025, 99, 1.0f);
    for (std::size_t i = 22050; i < 33075; ++i)
        b.left[i] = b.right[i] = 0.0f;
    for (std::size_t i = 0; i < loud.size(); ++i) {
        b.left[33075 + i] = loud.left[i];
        b.right[33075 + i] = loud.right[i];
    }
    return b;
}

// The golden motion: at every tick each parameter follows a triangle of its
// own period around its centre (+-0.25, held to 0 ... 1).
inline void moveLikeGolden(EffectDriver& driver) {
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
}

// Plays the golden input through a driver whose parameters are set: the
// golden motion, host blocks of 100.
inline StereoBuffer playGolden(EffectDriver& driver) {
    moveLikeGolden(driver);
    StereoBuffer b = goldenInput();
    driver.start(static_cast<double>(b.size()));
    driver.processBuffer(b, kGoldenHostBlock);
    return b;
}

// What is kept of one output: the sampled frames (left, right, ...), then
// the RMS of each 10 ms window of the left channel, then of the right.
inline std::vector<float> goldenSummary(const StereoBuffer& b) {
    std::vector<float> s;
    for (std::size_t i = 0; i < b.size(); i += kGoldenFrameStride) {
        s.push_back(b.left[i]);
        s.push_back(b.right[i]);
    }
    for (const std::vector<float>* ch : {&b.left, &b.right}) {
        for (std::size_t w = 0; w + kGoldenWindow <= ch->size(); w += kGoldenWindow) {
            double sum = 0.0;
            for (std::size_t i = w; i < w + kGoldenWindow; ++i)
                sum += static_cast<double>((*ch)[i]) * (*ch)[i];
            s.push_back(static_cast<float>(std::sqrt(sum / kGoldenWindow)));
        }
    }
    return s;
}

using GoldenReference = std::map<std::string, std::vector<float>>;

inline bool readGoldenReference(const std::string& path, GoldenReference& out) {
    std::ifstream in(path, std::ios::binary);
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

inline void writeGoldenReference(const std::string& path,
                                 const std::vector<std::pair<std::string, std::vector<float>>>& all) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [label, values] : all) {
        const auto length = static_cast<std::uint32_t>(label.size());
        const auto count = static_cast<std::uint32_t>(values.size());
        out.write(reinterpret_cast<const char*>(&length), 4);
        out.write(label.data(), length);
        out.write(reinterpret_cast<const char*>(&count), 4);
        out.write(reinterpret_cast<const char*>(values.data()), 4 * static_cast<std::streamsize>(count));
    }
    ASSERT_TRUE(out.good()) << "could not write " << path;
}

struct GoldenCasePlay {
    std::string label;
    std::function<StereoBuffer()> play;
};

// Compares each case's output with the reference at path (or rewrites the
// reference, see above).
inline void checkGolden(const std::string& path, const std::vector<GoldenCasePlay>& cases) {
    if (std::getenv("STEPCAIRN_GOLDEN_WRITE") != nullptr) {
        std::vector<std::pair<std::string, std::vector<float>>> all;
        for (const GoldenCasePlay& c : cases)
            all.emplace_back(c.label, goldenSummary(c.play()));
        writeGoldenReference(path, all);
        GTEST_SKIP() << "reference written to " << path;
    }
    GoldenReference reference;
    ASSERT_TRUE(readGoldenReference(path, reference)) << "unreadable reference " << path;
    for (const GoldenCasePlay& c : cases) {
        SCOPED_TRACE(c.label);
        const StereoBuffer out = c.play();
        ASSERT_TRUE(allFinite(out));
        const auto found = reference.find(c.label);
        ASSERT_NE(found, reference.end()) << "no reference";
        const std::vector<float> got = goldenSummary(out);
        const std::vector<float>& want = found->second;
        ASSERT_EQ(got.size(), want.size());
        std::size_t worst = 0;
        float worstExcess = 0.0f;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const float excess = std::fabs(got[i] - want[i]) - kGoldenTolerance * std::max(1.0f, std::fabs(want[i]));
            if (excess > worstExcess) {
                worstExcess = excess;
                worst = i;
            }
        }
        EXPECT_LE(worstExcess, 0.0f) << "value " << worst << " of " << got.size() << ": " << got[worst]
                                     << ", reference " << want[worst];
    }
}

}  // namespace testsupport
