#pragma once
// The host side of the conformance suite: the real wrapper, made and driven
// by the command-line host's own classes (collection, instance, renderer),
// in private user folders. A Rig makes initialised instances; a Session
// renders planar audio through one of them in blocks of a given pattern,
// with the transport playing at a tempo and a hook before every block for
// automation, MIDI and transport changes.
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostRenderer.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace conformance {

// Two planar channels.
using testsupport::StereoBuffer;

inline StereoBuffer noiseBuffer(std::size_t frames, std::uint32_t seed, float peak = 0.5f) {
    StereoBuffer b(frames);
    testsupport::SeededNoise noise(seed);
    for (std::size_t i = 0; i < frames; ++i) {
        b.left[i] = peak * noise.next();
        b.right[i] = peak * noise.next();
    }
    return b;
}

inline StereoBuffer sineBuffer(std::size_t frames, double hz, double rate, float peak) {
    StereoBuffer b(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = peak * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * hz * i / rate));
        b.left[i] = v;
        b.right[i] = v;
    }
    return b;
}

// The first sample that is not finite or is subnormal; -1 when none.
inline long firstBadSample(const StereoBuffer& b, bool subnormalsToo = true) {
    for (std::size_t i = 0; i < b.size(); ++i)
        for (float v : {b.left[i], b.right[i]}) {
            if (!std::isfinite(v))
                return static_cast<long>(i);
            if (subnormalsToo && std::fpclassify(v) == FP_SUBNORMAL)
                return static_cast<long>(i);
        }
    return -1;
}

inline double peakOf(const StereoBuffer& b, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double peak = 0.0;
    for (std::size_t i = from; i < std::min(to, b.size()); ++i)
        peak = std::max({peak, std::fabs(static_cast<double>(b.left[i])), std::fabs(static_cast<double>(b.right[i]))});
    return peak;
}

inline double maxDifference(const StereoBuffer& a, const StereoBuffer& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max({d, std::fabs(static_cast<double>(a.left[i]) - b.left[i]),
                      std::fabs(static_cast<double>(a.right[i]) - b.right[i])});
    return d;
}

// The first frame where the two differ by more than tolerance; -1 when none.
inline long firstDifference(const StereoBuffer& a, const StereoBuffer& b, double tolerance = 1e-6) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::fabs(static_cast<double>(a.left[i]) - b.left[i]) > tolerance
            || std::fabs(static_cast<double>(a.right[i]) - b.right[i]) > tolerance)
            return static_cast<long>(i);
    return -1;
}

// Step patterns that keep every lane busy: presets, user slots, random
// steps, ties and off steps in every lane.
inline void patternAllLanes(ZMUniClient& client) {
    static const float slice[16] = {1, 2, 17, 4, 0, 6, 7, 17, 9, 10, 11, 0, 13, 14, 17, 16};
    static const float other[16] = {1, 26, 21, 25, 5, 0, 22, 26, 9, 24, 12, 25, 23, 0, 17, 20};
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane) {
        ZMListLine* list = client.engine.getListLineDCO(lane);
        for (unsigned long c = 0; c < 16; ++c)
            list->setValue(0, c, lane == ZMGridwarpEngine::kSlice ? slice[c] : other[(c + lane * 3) % 16]);
    }
}

// Every step of one lane the same value, the other lanes off.
inline void soloLane(ZMUniClient& client, int lane, float value) {
    for (int l = 0; l < ZMGridwarpEngine::kNumLanes; ++l) {
        ZMListLine* list = client.engine.getListLineDCO(l);
        for (unsigned long c = 0; c < 16; ++c)
            list->setValue(0, c, l == lane ? value : 0.0f);
    }
}

class Rig {
public:
    Rig() { EXPECT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions)); }

    // An initialised instance at the rate and tempo, transport playing.
    std::unique_ptr<AAXHostInstance> start(AAXHostLayout layout = AAXHostLayout::Stereo, double rate = 44100.0,
                                           double tempo = 120.0) {
        std::string error;
        auto instance = AAXHostInstance::create(collection, layout, &error);
        EXPECT_TRUE(instance) << error;
        if (!instance)
            return nullptr;
        instance->setSampleRate(rate);
        instance->transport().setTempo(tempo);
        instance->transport().setMeter(4, 4);
        instance->transport().setPlaying(true);
        EXPECT_EQ(kAAXSuccess, instance->initialize());
        return instance;
    }

    static ZODIRWrapperParameters& wrapperOf(AAXHostInstance& instance) {
        return dynamic_cast<ZODIRWrapperParameters&>(instance.effect());
    }
    static ZMUniClient& clientOf(AAXHostInstance& instance) { return *wrapperOf(instance).client(); }

    testsupport::UniClientEnvironment env;
    AAXHostCollection collection;
};

// Renders through one instance the way the command-line host does
// (HostRenderer::renderBlock: tempo, 4/4, playing, the position of each
// block's first sample), with a hook before every block.
class Session {
public:
    // Called before each block with the block's first frame and length;
    // may change parameters, MIDI, the transport (after the renderer set it,
    // through positionOverride) or anything else the host would.
    using Hook = std::function<void(std::int64_t frame, std::int32_t frames)>;

    Session(AAXHostInstance& instance, double tempo = 120.0, double startQuarter = 0.0)
        : instance(instance),
          settings(makeSettings(tempo, startQuarter)),
          renderer(instance, settings) {}

    // Renders in into out (same length) with blocks cycling through sizes.
    void render(const StereoBuffer& in, StereoBuffer& out, const std::vector<std::int32_t>& sizes,
                const Hook& hook = {}, std::int64_t firstFrame = 0) {
        out = StereoBuffer(in.size());
        std::size_t done = 0;
        std::size_t k = 0;
        while (done < in.size()) {
            const std::int32_t frames = static_cast<std::int32_t>(
                std::min<std::size_t>(static_cast<std::size_t>(sizes[k++ % sizes.size()]), in.size() - done));
            block(in, out, done, frames, hook, firstFrame);
            done += static_cast<std::size_t>(frames);
        }
    }

    // One block of frames at offset done of the buffers.
    void block(const StereoBuffer& in, StereoBuffer& out, std::size_t done, std::int32_t frames, const Hook& hook = {},
               std::int64_t firstFrame = 0) {
        const float* inputs[] = {in.left.data() + done, in.right.data() + done};
        float* outputs[] = {out.left.data() + done, out.right.data() + done};
        if (hook) {
            // The renderer sets the transport inside renderBlock; a hook
            // that moves it takes effect through positionOverride.
            hook(firstFrame + static_cast<std::int64_t>(done), frames);
        }
        if (positionOverride) {
            const std::int64_t frame = firstFrame + static_cast<std::int64_t>(done);
            AAXHostTransport& t = instance.transport();
            t.setTempo(settings.tempo);
            t.setPlaying(playing);
            t.setQuarterPosition(positionOverride(frame));
            instance.process(inputs, outputs, frames);
        } else {
            renderer.renderBlock(inputs, instance.channels() == 1 ? 1 : 2, outputs, frames,
                                 firstFrame + static_cast<std::int64_t>(done));
        }
        if (runIdle)
            instance.idle();
    }

    static HostRenderSettings makeSettings(double tempo, double startQuarter) {
        HostRenderSettings s;
        s.blockSize = HostRenderer::kMaxBlock;
        s.tempo = tempo;
        s.startQuarter = startQuarter;
        return s;
    }

    AAXHostInstance& instance;
    HostRenderSettings settings;
    HostRenderer renderer;
    // When set, the quarter-note position of a frame (transport jumps, loops).
    std::function<double(std::int64_t frame)> positionOverride;
    bool playing = true;
    // The host's main-thread turn after every block (off where a test
    // counts the allocations of the block alone).
    bool runIdle = true;
};

}  // namespace conformance
