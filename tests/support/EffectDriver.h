#pragma once
// Plays any ZMEffect the way an effect run does, without motions or mixer:
//   - start(runSamples): prepareWithTotalRunTime(runSamples, continuesPrevious);
//   - process(left, right, count) with any host block size: the samples are
//     cut into blocks of at most 32 on the 32-sample control grid (the first
//     block after a tick starts on the grid), copied into 32-sample work
//     buffers, handed to blockprocessWet and copied back (the output is the
//     module's wet signal);
//   - after every 32 samples, a control tick: the tick hook (if any) may
//     change the values to send, then setParameter(i, value) for every
//     parameter in index order, then clock().
// The values sent at each tick are the driver's parameter values: the
// module's values at start(), changed by setParameter() and by the hook.
// Processing allocates nothing. Header-only, so that the benchmark programs
// use the same calling pattern.
//
//   testsupport::EffectContext ctx;
//   MyModule module(3, ctx.info, nullptr);
//   testsupport::EffectDriver driver(module);
//   driver.setParameter(0, 0.25f);
//   driver.start(22050);
//   auto buf = testsupport::makeNoise(22050, 7);
//   driver.processBuffer(buf, 512);   // host blocks of 512
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/EffectSignals.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class EffectDriver {
public:
    static constexpr int kControlRate = 32;

    // Called at every control tick before the parameters are sent: tick
    // counts from 1 since start(); params holds one value per parameter and
    // may be changed (changes stay for later ticks).
    using TickHook = std::function<void(long tick, std::vector<float>& params)>;

    explicit EffectDriver(ZMEffect& effect)
        : effect_(effect),
          params_(effect.values, effect.values + effect.numParams) {}

    // Sets the parameter on the module now and sends that value at every
    // later tick.
    void setParameter(unsigned index, float value) {
        if (index < params_.size())
            params_[index] = value;
        effect_.setParameter(index, value);
    }

    void setTickHook(TickHook hook) { hook_ = std::move(hook); }

    // Starts a run: takes the module's current values as the values to
    // send, calls prepareWithTotalRunTime and restarts the control grid.
    // Returns what the module returns.
    bool start(double runSamples, bool continuesPrevious = false) {
        std::copy(effect_.values, effect_.values + effect_.numParams, params_.begin());
        countdown_ = kControlRate;
        ticks_ = 0;
        samples_ = 0;
        return effect_.prepareWithTotalRunTime(runSamples, continuesPrevious);
    }

    // Processes count samples in place (one host block).
    void process(float* left, float* right, int count) {
        while (count > 0) {
            const int n = std::min(countdown_, count);
            std::memcpy(workL_, left, sizeof(float) * static_cast<unsigned>(n));
            std::memcpy(workR_, right, sizeof(float) * static_cast<unsigned>(n));
            effect_.blockprocessWet(workL_, workR_, n);
            std::memcpy(left, workL_, sizeof(float) * static_cast<unsigned>(n));
            std::memcpy(right, workR_, sizeof(float) * static_cast<unsigned>(n));
            left += n;
            right += n;
            count -= n;
            samples_ += n;
            countdown_ -= n;
            if (countdown_ == 0)
                tick();
        }
    }

    // Processes a whole buffer in place in host blocks of hostBlock samples
    // (the last block may be shorter).
    void processBuffer(StereoBuffer& buffer, int hostBlock) {
        const long total = static_cast<long>(buffer.size());
        for (long pos = 0; pos < total; pos += hostBlock) {
            const int n = static_cast<int>(std::min<long>(hostBlock, total - pos));
            process(buffer.left.data() + pos, buffer.right.data() + pos, n);
        }
    }

    long ticks() const { return ticks_; }      // control ticks since start()
    long samples() const { return samples_; }  // samples processed since start()
    const std::vector<float>& params() const { return params_; }

private:
    void tick() {
        countdown_ = kControlRate;
        ++ticks_;
        if (hook_)
            hook_(ticks_, params_);
        for (unsigned i = 0; i < params_.size(); ++i)
            effect_.setParameter(i, params_[i]);
        effect_.clock();
    }

    ZMEffect& effect_;
    std::vector<float> params_;
    TickHook hook_;
    int countdown_ = kControlRate;
    long ticks_ = 0;
    long samples_ = 0;
    alignas(16) float workL_[kControlRate] = {};
    alignas(16) float workR_[kControlRate] = {};
};

}  // namespace testsupport
