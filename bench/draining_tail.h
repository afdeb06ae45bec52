#pragma once
// Benchmark helper for the tail modules (DELAY, REVERB, REVERB 2): a module
// that is draining, its feed ended while its tail still rings, as the
// effect run plays it after its own run. The harness's run start only ends
// the feed (the effect run never prepares a tail module), so the tail
// rendered beforehand carries into the timed loop.
//
//   auto m = std::make_unique<DrainingTail<ZMReverb3SL>>(15, info);
//   m->ringFor(44100);   // fed with a second of seeded noise first
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"
#include "tests/support/EffectSignals.h"

#include <algorithm>
#include <utility>

template <class Module>
class DrainingTail : public Module {
public:
    template <class... Args>
    explicit DrainingTail(Args&&... args) : Module(std::forward<Args>(args)...) {}

    // Feeds frames samples of seeded noise in blocks of 32 (the module
    // clocks itself).
    void ringFor(long frames) {
        this->feed = true;
        testsupport::StereoBuffer noise = testsupport::makeNoise(static_cast<size_t>(frames), 777);
        for (long pos = 0; pos < frames; pos += 32) {
            const int n = static_cast<int>(std::min<long>(32, frames - pos));
            this->blockprocessWet(noise.left.data() + pos, noise.right.data() + pos, n);
        }
    }

    bool prepareWithTotalRunTime(double, bool) override {
        this->endFeed();
        return true;
    }
};
